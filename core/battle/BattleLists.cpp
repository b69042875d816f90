// The ether, item and gear special lists that the HUD shows for a party member: their frames, the
// cursor and the scroll, and the choice handed to target selection.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

const FAbilityRecord& FBattleRulesState::EtherRecord(std::uint8_t, std::uint32_t)
{
    static const FAbilityRecord empty{};
    return empty;
}

void FBattleRulesState::MoveListCursor(std::uint8_t, std::uint8_t) {}

void FBattleRulesState::StepListScroll() {}

std::uint8_t EtherListTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

std::uint8_t ItemListTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

std::uint8_t GearSpecialListTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
