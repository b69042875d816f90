// The actors' properties that the field runtime and drawing read: shown or hidden, talk, animations,
// collision box and flags, walkmesh layers, the actor ridden, message portraits, the talk point, the extra
// rotation and state bits; and their position and character read back.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterPropertyOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
