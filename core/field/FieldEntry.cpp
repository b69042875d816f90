// The session's map entry: the map loaded with its scripts, sprite files and messages, a fresh field state,
// the actors on their floors, the init scripts, the party placed and the first phase.

#include "core/field/FieldSession.h"

namespace Varnoth
{

} // namespace Varnoth
