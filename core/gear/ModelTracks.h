#pragma once

// Stepping a skeletal model's tracks once per animation step. Each bone holds one track handle per
// component (angles, translation, scale); a track reads a stream of values out of an animation record,
// moves linearly, chases a target, accelerates, or (on the root) turns toward a point. A step reports what
// happened as event bits, which the sequences wait on. The starts, setters and releases are members of
// FNamedModule, whose pool holds the tracks.

#include "core/gear/NamedModule.h"
#include "core/gear/Skeleton.h"

#include <cstdint>

namespace Varnoth
{

namespace TrackEvent
{
inline constexpr std::int32_t Running = 0x100;    // some track still runs
inline constexpr std::int32_t Ended = 0x200;      // some track ended and was released
inline constexpr std::int32_t Restarted = 0x400;  // some track reached its duration and started again
inline constexpr std::int32_t OwnRunning = 0x001; // the same for a track of the model's current key
inline constexpr std::int32_t OwnEnded = 0x002;
inline constexpr std::int32_t OwnRestarted = 0x004;
} // namespace TrackEvent

// Track modes (the kind's low four bits).
namespace TrackMode
{
inline constexpr std::uint8_t Absolute = 0; // streams
inline constexpr std::uint8_t ByteDeltas = 1;
inline constexpr std::uint8_t Relative = 2;
inline constexpr std::uint8_t Linear = 3;
inline constexpr std::uint8_t Chase = 4;
inline constexpr std::uint8_t Accelerate = 5;
inline constexpr std::uint8_t AimYawPitch = 7;
inline constexpr std::uint8_t AimYaw = 8;
} // namespace TrackMode

// One step of the bone's track on that component (nothing for a handle of none); its event bits.
std::int32_t StepRotationTrack(FNamedModule& module, FSequencedModel& model, std::size_t bone);
std::int32_t StepTranslationTrack(FNamedModule& module, FSequencedModel& model, std::size_t bone);
std::int32_t StepScaleTrack(FNamedModule& module, FSequencedModel& model, std::size_t bone);
// Every bone's rotation, translation and scale tracks in bone order, while the module has no fault.
std::int32_t StepModelTracks(FNamedModule& module, FSequencedModel& model);

// Whether the track a handle names is pinned (owner key 255): the record starts leave it alone.
bool IsPinnedTrack(FNamedModule& module, std::int16_t handle) noexcept;
// The track a handle names, else one from the module's pool (the handle keeps it); none when the pool is
// out.
FModelTrack* TakeTrack(FNamedModule& module, std::int16_t& handle);

// The 12-bit difference from one angle to another taken the shorter way (-2048 to 2047).
constexpr std::int16_t ShorterAngleDifference(std::int32_t from, std::int32_t to) noexcept
{
    const std::int32_t d = (to - from) & 0xFFF;
    return static_cast<std::int16_t>(d >= 0x800 ? d - 0x1000 : d);
}

} // namespace Varnoth
