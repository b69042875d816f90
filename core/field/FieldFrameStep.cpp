// The session's frame step: the frame's length and pad feed, the phase table, the running frame, the entry
// and pause phases, the requests to the host.

#include "core/field/FieldSession.h"

namespace Varnoth
{

} // namespace Varnoth
