// Performance records: each action's amounts and results per slot with the turn's running totals, applied
// to the combatants, merged for a technique chain, and the turn-end losses.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

FPerformanceRecord* FBattleRulesState::CurrentRecord() noexcept
{
    return nullptr;
}
void FBattleRulesState::AllocRecord(std::uint8_t, std::uint8_t, std::uint16_t) {}
void FBattleRulesState::FinishAttackRecords(std::uint8_t) {}
void FBattleRulesState::PointRecordsAt(std::uint8_t, std::uint32_t) {}
void FBattleRulesState::ClearRecord() {}
void FBattleRulesState::ResetTurnTotals() {}
void FBattleRulesState::AccumulateRecord(std::uint32_t) {}
void FBattleRulesState::ApplyRecordAmounts(std::uint32_t) {}
void FBattleRulesState::MergeChainRecords(std::uint32_t, std::span<const std::uint8_t>, std::uint8_t) {}
void FBattleRulesState::ApplyTurnEndEffects(std::uint8_t) {}

} // namespace Varnoth
