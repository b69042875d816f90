#include "core/graphics/Matrix4.h"

namespace Varnoth
{

// Filled in with the camera corrections.

} // namespace Varnoth
