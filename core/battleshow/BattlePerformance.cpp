#include "core/battleshow/BattlePerformance.h"

#include "core/battledraw/BattleEventProgram.h"

namespace Varnoth
{

void FBattlePerformance::ResetForBattle() noexcept
{
    PlaybackActive = 0;
    PendingRecords = 0;
    PendingEffect = 0;
    PendingEffectDone = false;
    EventProgram = nullptr;
    EventSetLoaded = false;
}

std::int32_t FBattlePerformance::EventSetId() const noexcept
{
    if (EventProgram == nullptr || !EventSetLoaded)
        return -1;
    const FBytes& set = EventProgram->EffectSet;
    return set.size() < 22 ? 0 : LoadU16Le(set.data() + 20);
}

bool FBattlePerformance::RunRoutines() noexcept
{
    return true;
}

bool FBattlePerformance::RunTurnRoutines() noexcept
{
    return true;
}

} // namespace Varnoth
