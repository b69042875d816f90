// The performance routines of a playback: its set-up and per-frame step, the walk along the route and
// home, the records on sprite actors and on model slots, the collapse, the end of a turn, the numbers,
// the looks, the call of a gear and the end of a battle.

#include "core/battleshow/BattlePerformance.h"

#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattlePerformance::WalkToTarget(FSprite&, FSprite*) {}
void FBattlePerformance::WalkRoute(FSprite&) {}
void FBattlePerformance::StartWalk(FSprite&, std::int32_t) {}
void FBattlePerformance::Arrive(FSprite&, FSprite*) {}
std::int32_t FBattlePerformance::LookOfSlot(std::int32_t) const
{
    return 0;
}
void FBattlePerformance::UpdateStatusMarkers(FSprite&, std::int32_t) {}
bool FBattlePerformance::UsesReplacementSprite(const FSprite&) const
{
    return false;
}
bool FBattlePerformance::IsSequenceMarked(const FSprite&) const
{
    return false;
}

std::uint8_t FBattlePerformance::StepPlayback(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::PrepareRecord(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::PerformRecord(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::PerformModelRecord(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::Collapse(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::AwaitLooks(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::EndTurn(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::LoadAttackFile(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::BeginPlayback(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::ShowNumbers(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::RestoreLooks(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::EndBattle(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::CallGear(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

} // namespace Varnoth
