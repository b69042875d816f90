// The camera's four points, the orbits around them and the straight paths between them.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterCameraPathOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
