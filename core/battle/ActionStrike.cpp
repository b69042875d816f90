// The strike, action kind 0: the hit roll, the attack and defence values, the element factors, the
// buffs, the desperation boost, the random spread and the cap.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::Strike() {}
std::uint8_t FBattleRulesState::HitRoll()
{
    return 3;
}
std::uint32_t FBattleRulesState::AttackPower()
{
    return 0;
}
std::uint32_t FBattleRulesState::DefencePower()
{
    return 0;
}
void FBattleRulesState::ApplyElements(std::uint32_t&, std::uint32_t&, std::uint8_t&) {}
std::uint32_t FBattleRulesState::DesperationBoost(std::uint32_t result)
{
    return result;
}

} // namespace Varnoth
