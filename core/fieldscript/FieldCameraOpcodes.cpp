// The camera's settings and their animations: pitch, screen distance, zoom and yaw, smoothing, follow mode,
// bounds, tilt, flags, the saved registers and the reads back into variables.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterCameraOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
