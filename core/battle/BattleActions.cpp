// Carrying out an action: the set-up, the target loop with its counterattacks, the settling of each hit,
// the follow-up effects, and what the action leaves for the show (amounts, results, the last ability's
// bytes), the ammunition it spends and the usage counters it raises.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::SetUpAction(std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t) {}
void FBattleRulesState::CarryOutAction() {}
FCombatant& FBattleRulesState::StatAttackerRecord() noexcept
{
    return Combatants[0];
}
FAbilityRecord& FBattleRulesState::CurrentAbility() noexcept
{
    return Abilities[0];
}
void FBattleRulesState::RollSpecialResult() {}
void FBattleRulesState::SettleHit() {}
void FBattleRulesState::HalveOrReflectHit(const FCombatant&, std::int32_t&) {}
void FBattleRulesState::ConsumeItemStock(std::uint32_t) {}
void FBattleRulesState::ConsumeGearAmmunitionStock(std::uint32_t) {}
std::uint8_t FBattleRulesState::ReadItemStock(std::uint32_t)
{
    return 0;
}
std::uint8_t FBattleRulesState::ReadGearAmmunitionStock(std::uint32_t)
{
    return 0;
}

} // namespace Varnoth
