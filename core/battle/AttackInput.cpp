// The attack input on foot: the walk up to the target, the face buttons as attacks paid with action
// points, the combo patterns that become learned techniques, and character 0's automatic chain; and what
// the gear's attack input shares with it.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::uint8_t FBattleRulesState::FindCombo() const noexcept
{
    return 13;
}

std::uint8_t FBattleRulesState::NearestTargetInDirection(std::uint8_t slot, std::uint8_t)
{
    return slot;
}

void FBattleRulesState::MoveAttackTarget(std::uint8_t, std::uint8_t) {}

std::uint8_t FBattleRulesState::ShowAttackDirections(std::uint8_t)
{
    return 1;
}

void FBattleRulesState::BeginAttack(std::uint8_t) {}

bool FBattleRulesState::AppendAttack(std::uint8_t, std::uint8_t, bool)
{
    return true;
}

void FBattleRulesState::RunComboChain(std::uint8_t) {}

std::uint8_t FBattleRulesState::CloseRequestPanel(std::uint8_t)
{
    return 1;
}

std::uint8_t ApproachTargetTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

std::uint8_t FootComboTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
