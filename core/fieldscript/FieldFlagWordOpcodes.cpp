// The actors' two flag words read into variables or tested, for the running actor or another.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterFlagWordOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
