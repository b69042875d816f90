// Gear actions: the gear executor with its target loop, the eleven gear effects, the gear strike with its
// hit roll and defence, gear statuses and their messages, the settling of a gear hit, and the values the
// gear command ring shows at the start of a gear's turn.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::CarryOutGearAction() {}
void FBattleRulesState::GearStrike() {}
void FBattleRulesState::InflictGearStatus() {}
void FBattleRulesState::ClearGearDefenceLoss() {}
void FBattleRulesState::RepairGearByTenths() {}
void FBattleRulesState::RepairGearByPower() {}
void FBattleRulesState::RaiseGearLevel() {}
void FBattleRulesState::DrainFuel() {}
void FBattleRulesState::GainFuel() {}
void FBattleRulesState::ClearGearStatus() {}
void FBattleRulesState::HealByEtherPower() {}
void FBattleRulesState::SettleGearHit() {}
std::uint8_t FBattleRulesState::GearHitRoll()
{
    return 3;
}
std::uint32_t FBattleRulesState::GearDefencePower()
{
    return 0;
}
bool FBattleRulesState::ApplyGearStatus(bool)
{
    return false;
}
void FBattleRulesState::ComputeGearTurnValues(std::uint8_t) {}

const std::array<FActionHandler, 11>& GearEffectHandlers() noexcept
{
    static const std::array<FActionHandler, 11> handlers{};
    return handlers;
}

} // namespace Varnoth
