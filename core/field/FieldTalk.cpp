// The leader's talks and touches: the actors it faces, stands over or walks into get their talk or touch
// entries.

#include "core/field/FieldSession.h"

namespace Varnoth
{

} // namespace Varnoth
