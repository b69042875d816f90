// The player's control of the leader, the followers' behaviour, the player's actor, and the party's scripted
// walks to the leader or to points of the map.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{

void RegisterPartyMoveOpcodes(FFieldOpcodeRegistry& registry)
{
    (void)registry;
}

} // namespace Varnoth
