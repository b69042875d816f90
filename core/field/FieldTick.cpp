// The field tick: one step of the field's game logic in its fixed order, the scripts-and-actors half, the
// layer-step check and the tick's close.

#include "core/field/FieldSession.h"

namespace Varnoth
{

} // namespace Varnoth
