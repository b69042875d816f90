// Sliding and swinging doors: each opcode a small state machine in the door actor's script state that
// steps once an execution until the frame's budget is spent.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterDoorOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
