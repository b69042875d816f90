// The battle-event instructions 24-75: the show's commands and exchanges, the outcome fields the battle
// end reads, the overlay, the scripted boarding and the game-state writes.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::int32_t RunBattleEventInstruction(FBattleRulesState& state, std::uint8_t actor, std::uint8_t opcode,
                                       std::uint64_t pc)
{
    (void)actor;
    (void)opcode;
    (void)pc;
    state.SetFault(EBattleFault::EventOpcode);
    return 0;
}

} // namespace Varnoth
