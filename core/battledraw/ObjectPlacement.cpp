// The battle objects' frame step and placement: how many object steps a frame holds, the pulsing light and
// glow, the performer pushing others out of its way, each object's floor, skeleton, tracks, key events and
// run, riders, followed targets, and the scene's palette animation.
#include "core/battledraw/BattleObjects.h"

namespace Varnoth
{

void FBattleObjects::StepFrame(std::int32_t, std::int32_t) {}

void FBattleObjects::StepSlot(std::int32_t, std::int32_t, std::int32_t) {}

void FBattleObjects::PlaceOnFloor(FBattleObject&) {}

void FBattleObjects::PushOut(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

void FBattleObjects::PlaceRider(FBattleObject&) {}

void FBattleObjects::FollowTarget(FBattleObject&) {}

std::int32_t FBattleObjects::ObjectExtent(std::int32_t) const noexcept
{
    return 0;
}

bool FBattleObjects::GetSlotPosition(std::int32_t, FLongVector&) const noexcept
{
    return false;
}

void FBattleObjects::StartSceneClutAnimation(const std::array<std::int16_t, 4>&) {}

void FBattleObjects::StopSceneClutAnimation(std::int32_t) {}

void FBattleObjects::StepStageClutAnimations(std::int32_t) {}

} // namespace Varnoth
