// Carrying out a chosen ether or item: the UseEther and UseItem flow tasks, and the items' effects on
// their targets.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::ApplyItem(std::uint8_t, std::uint16_t, std::uint32_t) {}

void FBattleRulesState::ApplyItemEffect(std::uint8_t, std::uint8_t, const FItemRecord&) {}

void FBattleRulesState::SetItemStatusCounters(std::uint8_t, std::uint8_t, std::uint8_t, std::uint16_t,
                                              std::uint8_t)
{
}

std::uint8_t UseEtherTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

std::uint8_t UseItemTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
