// Pad, zone, floor, screen and distance tests: the script branches on the world around it.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterWorldTestOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
