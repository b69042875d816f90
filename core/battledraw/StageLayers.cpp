#include "core/battledraw/StageLayers.h"

namespace Varnoth
{
} // namespace Varnoth
