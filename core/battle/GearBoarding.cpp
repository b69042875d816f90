// A party member on foot boards its gear: its gear place, the values it takes into the gear, and the
// BoardGear flow task.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::AllocGearPlace(std::uint8_t) {}

void FBattleRulesState::PrepareBoarding(std::uint8_t) {}

void FBattleRulesState::FinishBoarding(std::uint8_t) {}

std::uint8_t BoardGearTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
