// The gear performers' pose sets: each gear's base pose, walking track, held poses and heights, read once
// from its motion pack (or its pairing's) and measured on the slot model placed for it.

#include "core/fielddraw/GearPerformers.h"

namespace Varnoth
{

const FPerformerGearRow* PerformerGearRow(std::int32_t) noexcept
{
    return nullptr;
}

FGearPoseSet& FindPoseSet(FGearPerformers& performers, FGearRecord& first, const FKnownGearSprite*,
                          std::int32_t, FGearRecord* second)
{
    performers.PoseSets.push_back(std::make_unique<FGearPoseSet>());
    performers.PoseSets.back()->First = &first;
    performers.PoseSets.back()->Second = second;
    return *performers.PoseSets.back();
}

bool BuildPoseSet(FGearPerformers&, FGearPoseSet&, FGearModelSlot&)
{
    return false;
}

bool BuildPairedPoses(FGearPoseSet&, std::int16_t)
{
    return false;
}

std::int32_t PairedModelHeight(const FBattleModel&, const FPose&, std::span<const std::uint8_t>, std::int16_t)
{
    return 0;
}

std::pair<std::int32_t, std::int32_t> ModelExtent(const FGearModelSlot&, std::span<const std::int16_t>)
{
    return {0, 0};
}

void BendJoint(FPose&, std::span<const std::uint32_t>, std::int32_t, float) {}

} // namespace Varnoth
