// The actors' activity: frozen and unfrozen, removed from the map, stopped once or for good, wandering at
// random; their walking speed, movement mode and positional sound.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterActivityOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
