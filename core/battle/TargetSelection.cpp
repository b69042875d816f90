// Target selection: the candidate lists of a targeting request, the ChooseTarget flow task, and the
// counter records and AI hit records of the slots an action aims at.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::uint8_t FBattleRulesState::BuildSideList(std::uint8_t, bool, bool)
{
    return 255;
}

void FBattleRulesState::BuildTargetList(std::uint16_t, std::uint8_t, std::uint8_t) {}

std::uint8_t FBattleRulesState::PushChooseTarget(std::uint16_t, std::uint8_t, std::uint8_t)
{
    return 0;
}

void FBattleRulesState::AddCounterRecord(std::uint16_t, std::uint8_t) {}

void FBattleRulesState::ReactToHits(std::uint8_t) {}

std::uint8_t ChooseTargetTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
