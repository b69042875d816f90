#pragma once

// Pose tracks and poses read out of a gear's motion pack: one record run through the same track machinery
// as a live model, frame by frame, keeping one pose per frame.

#include "core/base/Result.h"
#include "core/gear/Pose.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

struct FGearMotionPack;

struct FGearPoseTrack
{
    FPoseTrack Track;
    std::int32_t Value = 0; // the record's length, as a magnitude; 0 for a single pose

    friend bool operator==(const FGearPoseTrack&, const FGearPoseTrack&) = default;
};

// Poses a track may hold in all (frames times bones): a record's duration and a mod's skeleton could
// otherwise ask for 32,767 poses of 32,767 bones.
inline constexpr std::uint64_t MaxPoseTrackBonePoses = std::uint64_t{1} << 21;

// Record `record` played on a skeleton built from the entries, after the pose of `baseRecord` (below 0:
// none). Faults are "a gear's pose track: " and the message.
TResult<FGearPoseTrack> ReadGearPoseTrack(std::span<const std::uint32_t> entries, FGearMotionPack& pack,
                                          std::int32_t record, std::int32_t baseRecord);
// The pose of record `record` on a skeleton built from the entries.
TResult<FPose> ReadGearPose(std::span<const std::uint32_t> entries, FGearMotionPack& pack,
                            std::int32_t record);

} // namespace Varnoth
