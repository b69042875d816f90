// The battle end: its event pass and the show's end stages, then the end machine with the rewards, the
// item stocks, the drops and the result screen's pages and tallies.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::PrepareBattleEnd() {}

void FBattleRulesState::StartEndEventPass() {}

bool FBattleRulesState::RunEndEvents()
{
    return false;
}

void FBattleRulesState::BeginBattleEnd() {}

bool FBattleRulesState::RunBattleEnd(FByteSpan growthTable, std::uint8_t mode)
{
    (void)growthTable;
    (void)mode;
    return false;
}

bool FBattleRulesState::GiveRewards(FByteSpan growthTable)
{
    GrowthTable = growthTable;
    return false;
}

void FBattleRulesState::AfterBattle() {}

void FBattleRulesState::StoreItemStocks() {}

void FBattleRulesState::CollectDrops() {}

void FBattleRulesState::AddToStateList(std::int32_t list, std::uint8_t item, std::uint8_t count)
{
    (void)list;
    (void)item;
    (void)count;
}

void FBattleRulesState::FinishTallies() {}

bool FBattleRulesState::StepTallies()
{
    return false;
}

void FBattleRulesState::PlayLevelUpSounds() {}

} // namespace Varnoth
