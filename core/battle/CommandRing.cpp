// A party member's command ring: the MemberCommand flow task, the ring's set-up from the member's
// blocked commands, the moves on the ring by its table, and the commands its entries start.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

bool FBattleRulesState::IsCommandBlocked(std::uint32_t slot, std::uint32_t command) const noexcept
{
    if (slot >= CommandBlocked.size() || command >= FBattleFlowBlock::CommandCount)
        return true;
    return CommandBlocked[slot][command] != 0;
}

void FBattleRulesState::SetUpCommandRing(std::uint8_t) {}

std::uint8_t FBattleRulesState::MoveOnRing(std::uint8_t)
{
    return 1;
}

std::uint8_t FBattleRulesState::SelectRingEntry(std::uint8_t, std::uint8_t)
{
    return 1;
}

std::uint8_t MemberCommandTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
