// The show command processor's routines: effect files and effect sets, the party cleared and restored
// around an effect, actor cues and turns, a battle event's effects and voice sets; and their helpers.

#include "core/battleshow/BattlePerformance.h"

#include "core/battleshow/BattleShow.h"

namespace Varnoth
{

void FBattlePerformance::BeginEvent(const FBattleEventProgram*) {}
std::int32_t FBattlePerformance::EffectId(std::int32_t, bool)
{
    return 0;
}
FSprite* FBattlePerformance::ActorInSlotChecked(std::int32_t)
{
    return nullptr;
}
void FBattlePerformance::LoadEventObject(std::int32_t, std::int32_t) {}
void FBattlePerformance::HoldCamera(bool) {}
void FBattlePerformance::StartActorAnimation(std::int32_t, std::int32_t) {}
bool FBattlePerformance::StartEffectSet()
{
    return false;
}

std::uint8_t FBattlePerformance::StepRecordEffect(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepActorCue(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepLoadEffectFile(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepClearParty(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepRestoreParty(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepPlayEffectFile(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepReloadSoundBank(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepTurnAndAnimate(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepEventEffect(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

std::uint8_t FBattlePerformance::StepVoiceSet(FRoutineFrame&)
{
    return RoutineResult::Finished;
}

} // namespace Varnoth
