// Glides: the running actor moves in a straight line toward a point, one step a frame, until it arrives
// or its frames run out.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterGlideOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
