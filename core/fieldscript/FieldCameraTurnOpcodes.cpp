// Camera turns by eighths and screen shakes.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterCameraTurnOpcodes(FFieldOpcodeRegistry&) {}

} // namespace Varnoth
