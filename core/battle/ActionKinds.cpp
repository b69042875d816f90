// The action kinds but the strike (healing, statuses, transfers, fixed amounts, cures, revival, gear
// repair), the follow-up effects after a hit, and the table of the eight handlers by kind.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::HealByPower() {}
void FBattleRulesState::InflictAbilityStatus() {}
void FBattleRulesState::Transfer() {}
void FBattleRulesState::FixedAmount() {}
void FBattleRulesState::CureStatus() {}
void FBattleRulesState::Revive() {}
void FBattleRulesState::HealGearByMax() {}
void FBattleRulesState::AttackerAddedStatus() {}
void FBattleRulesState::RemoveBuffs() {}

const std::array<FActionHandler, 8>& ActionKindHandlers() noexcept
{
    static const std::array<FActionHandler, 8> handlers{};
    return handlers;
}

} // namespace Varnoth
