// The sprite actors' tasks (distance and approach watches, anchor links, trails, the screen shatter) and
// their motion arithmetic (jumps and arcs to the target point, homing, landing heights, anchor points).

#include "core/battleshow/BattleSpriteActors.h"

namespace Varnoth
{

void FActorTask::End() {}
void FActorDistanceWatch::Tick() {}
void FActorAnchorLink::Tick() {}
void FActorTrail::Tick() {}
void FActorApproachWatch::Tick() {}
void FScreenEffectTask::Tick() {}

void FBattleSpriteActors::StartDistanceWatch(FSprite&, std::int32_t, std::uint32_t) {}
void FBattleSpriteActors::StartAnchorLink(FSprite&, std::uint8_t) {}
void FBattleSpriteActors::StartTrail(FSprite&, std::uint8_t) {}
void FBattleSpriteActors::EndOwnTrail(FSprite&) {}
void FBattleSpriteActors::EndAnchorLinks() {}
void FBattleSpriteActors::StartScreenEffect() {}
void FBattleSpriteActors::StartOrbit(FSprite&) {}
std::int32_t FBattleSpriteActors::StartApproachWatch(FSprite&, std::int32_t)
{
    return 0;
}
std::optional<FActorRibbon> FBattleSpriteActors::TrailOf(const ISpriteTask&)
{
    return std::nullopt;
}
std::int32_t FBattleSpriteActors::TaskKindOf(const ISpriteTask*) noexcept
{
    return 0;
}
std::int32_t FBattleSpriteActors::DistanceToTarget(const FSprite&) noexcept
{
    return 0;
}
std::int16_t FBattleSpriteActors::LandingHeight(FSprite&)
{
    return 0;
}
void FBattleSpriteActors::StartJumpToTarget(FSprite&) {}
void FBattleSpriteActors::StartArcToTarget(FSprite&) {}
void FBattleSpriteActors::AimAtTarget(FSprite&, std::int32_t) {}
std::optional<std::array<FShortVector, 5>> FBattleSpriteActors::AnchorPointsOf(const FSprite&) const
{
    return std::nullopt;
}
std::int32_t FBattleSpriteActors::DirectionTo(const FSprite&, const FSprite&) const
{
    return 0;
}

} // namespace Varnoth
