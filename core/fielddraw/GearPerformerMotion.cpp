// The gear performers' motion: each drawn performer stands, walks or runs where its sprite is, turns
// towards where it goes and plays the pose its sprite's motion kind asks for, cross-faded over six frames.

#include "core/base/ConsoleMath.h"
#include "core/fielddraw/GearPerformers.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{
namespace
{

namespace MotionKind
{
inline constexpr std::uint8_t Walk = 2;
inline constexpr std::uint8_t Run = 3;
inline constexpr std::uint8_t HeldStride = 4;
inline constexpr std::uint8_t PoseKindLoop = 5;
inline constexpr std::uint8_t ExtraLoop = 6;
} // namespace MotionKind

constexpr std::int32_t CrossFadeFrames = 6;
constexpr float WalkBlend = 0.625f;
// 4,096 facing units over 2 pi.
constexpr float FacingPerRadian = 651.8986f;
// A move longer than 256 units in a frame (its square past 65,536) is a jump, not a step.
constexpr float LongestStepSquared = 65536.0f;
constexpr float ShortestTurningStepSquared = 16.0f;
constexpr std::int32_t TurnPerFrame = 256;
// A loop of more keys than a 32-bit clock holds is played over its first keys only.
constexpr std::size_t MostLoopKeys = 0x7FFFFFFF / PoseTrackKeyTime;

// K x 4,096: the clock's length of a loop of K keys.
std::int64_t LoopLength(std::size_t keys) noexcept
{
    return static_cast<std::int64_t>(std::min(keys, MostLoopKeys)) * PoseTrackKeyTime;
}

// The clock moved on by `step` within a loop of that length; 0 for a loop without keys.
std::int32_t AdvanceClock(std::int32_t clock, std::int64_t step, std::int64_t length) noexcept
{
    if (length <= 0)
        return 0;
    return static_cast<std::int32_t>((std::int64_t{clock} + step) % length);
}

bool IsMoving(std::uint8_t kind) noexcept
{
    return kind == MotionKind::Walk || kind == MotionKind::Run;
}

FGearModelSlot* SlotModelOf(FGearPerformers& performers, const FGearPerformerEntry& entry) noexcept
{
    if (entry.ModelSet < 0 || static_cast<std::size_t>(entry.ModelSet) >= performers.ModelSets.size())
        return nullptr;
    FGearModels* models = performers.ModelSets[static_cast<std::size_t>(entry.ModelSet)].Models.get();
    return models != nullptr ? models->Slot(entry.Slot) : nullptr;
}

// The pose the entry's current kind plays, in one of the scratch poses or the pose set's own.
const FPose& KindPose(const FGearPoseSet& set, const FGearPerformerEntry& entry,
                      std::array<FPose, 2>& scratch)
{
    switch (entry.CurrentKind)
    {
    case MotionKind::Walk:
        SamplePoseTrack(set.Track2.Track, entry.Clock, scratch[0]);
        BlendPoses(set.BasePose, scratch[0], WalkBlend, scratch[1]);
        return scratch[1];
    case MotionKind::Run:
        if (set.Locomotion == 0)
            return set.Track25Pose;
        SamplePoseTrack(set.Track2.Track, entry.Clock, scratch[0]);
        return scratch[0];
    case MotionKind::HeldStride:
        return set.Track3Pose;
    case MotionKind::PoseKindLoop:
        SamplePoseTrack(set.PoseKindTrack.Track, entry.Clock, scratch[0]);
        return scratch[0];
    case MotionKind::ExtraLoop:
        SamplePoseTrack(set.ExtraTrack.Track, entry.Clock, scratch[0]);
        return scratch[0];
    default:
        return set.BasePose;
    }
}

// How far below the root the kind's pose reaches, which the root is lifted by.
float KindGroundOffset(const FGearPoseSet& set, std::uint8_t kind) noexcept
{
    if (set.Locomotion == 2)
        return static_cast<float>(set.Bottom);
    if (kind == MotionKind::Walk)
        return static_cast<float>(set.BlendedBottomMost);
    if (kind == MotionKind::Run && set.Locomotion == 1)
        return static_cast<float>(set.StrideBottomMost);
    return static_cast<float>(set.Bottom);
}

// Cloth points lie in world space; they are carried along with the performer's step.
void MoveCloths(FGearModelSlot& slot, const std::array<float, 2>& step) noexcept
{
    const std::int32_t x = RoundToInt32(step[0]);
    const std::int32_t z = RoundToInt32(step[1]);
    for (FCloth& cloth : slot.Cloths)
        for (FClothPoint& point : cloth.Points)
        {
            point.X = Add16(point.X, x);
            point.Z = Add16(point.Z, z);
        }
}

// The slot model posed by the kind's pose (cross-faded from the last kind's), turned to the entry's facing,
// lifted off the ground by the pose's reach below the root and placed at the entry's scale.
void PoseSlot(FGearPerformerEntry& entry, FGearModelSlot& slot, const FPose& pose)
{
    const FGearPoseSet& set = *entry.PoseSet;
    const float kindGround = KindGroundOffset(set, entry.CurrentKind);
    const std::int32_t fading = entry.CrossFade;
    float ground = kindGround;
    if (fading > 0)
    {
        const float done = static_cast<float>(CrossFadeFrames - std::int64_t{fading});
        BlendPoses(entry.PreviousPose, pose, done / static_cast<float>(CrossFadeFrames), entry.CurrentPose);
        ground = (kindGround - entry.PreviousGroundOffset) * done / static_cast<float>(CrossFadeFrames) +
                 entry.PreviousGroundOffset;
    }
    else
        entry.CurrentPose = pose;
    entry.CurrentGroundOffset = ground;

    ApplyPoseToSkeleton(entry.CurrentPose, slot.Skeleton);
    if (!slot.Skeleton.empty())
    {
        FBone& root = slot.Skeleton[0];
        root.Angles = {0, static_cast<std::int16_t>((std::int32_t{entry.TurningFacing} + 3072) & 0xFFF), 0};
        root.RotationChanged = 1;
        root.WorldChanged = 1;
        const float y = static_cast<float>(entry.Position[1]) / 65536.0f;
        const float lift =
            (y - static_cast<float>(entry.GroundHeight) - entry.HeightOffset) / entry.Scale - ground;
        root.Translation = {0, RoundToInt32(lift), 0};
    }

    slot.FloorHeight = 0;
    slot.Visible = 1;
    const float s = entry.Scale;
    slot.FloatTransform.Matrix = {s, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, s};
    slot.FloatTransform.Translation = {static_cast<float>(entry.Position[0]) / 65536.0f,
                                       static_cast<float>(entry.GroundHeight),
                                       static_cast<float>(entry.Position[2]) / 65536.0f};
    slot.HasFloatTransform = 1;
}

} // namespace

void StepPerformerMotion(FGearPerformers&, FGearPerformerEntry& entry)
{
    if (entry.PoseSet == nullptr)
        return;
    const FGearPoseSet& set = *entry.PoseSet;
    const std::size_t keys = set.Track2.Track.size();
    const std::int64_t cycle = LoopLength(keys);

    if (entry.MotionKind != entry.CurrentKind)
    {
        entry.PreviousPose = entry.CurrentPose;
        entry.PreviousGroundOffset = entry.CurrentGroundOffset;
        entry.CurrentKind = entry.MotionKind;
        entry.CrossFade = CrossFadeFrames;
        entry.Clock = set.Locomotion == 2 && entry.CurrentKind == MotionKind::Run
                          ? static_cast<std::int32_t>(cycle / 2)
                          : 0;
    }
    const std::uint8_t kind = entry.CurrentKind;
    const bool moving = IsMoving(kind);

    float dx = 0.0f;
    float dz = 0.0f;
    if (entry.DisplacementGiven != 0)
    {
        dx = entry.Displacement[0];
        dz = entry.Displacement[1];
    }
    else
    {
        dx = static_cast<float>(Sub32(entry.Position[0], entry.PreviousPosition[0])) / 65536.0f -
             static_cast<float>(entry.ScrollOffset[0]);
        dz = static_cast<float>(Sub32(entry.Position[2], entry.PreviousPosition[2])) / 65536.0f -
             static_cast<float>(entry.ScrollOffset[1]);
    }
    const float squared = dx * dx + dz * dz;

    std::int32_t target = entry.Facing;
    if ((entry.ScrollOffset[0] != 0 || entry.ScrollOffset[1] != 0) && moving &&
        squared >= ShortestTurningStepSquared && squared <= LongestStepSquared)
        target = RoundToInt32(std::atan2(-dz, dx) * FacingPerRadian) & 0xFFF;

    // The step the cloths are carried by: the move, no longer than the track's stride allows.
    const float fraction = kind == MotionKind::Walk ? WalkBlend : 1.0f;
    const float distance = std::sqrt(squared);
    entry.Step = {0.0f, 0.0f};
    if (moving && distance > 0.0f && squared <= LongestStepSquared && entry.Scale > 0.0f)
    {
        float reach = distance / entry.Scale;
        if (keys > 0)
            reach = std::min(reach, set.Stride / static_cast<float>(keys) * fraction);
        const float t = reach / distance;
        entry.Step = {-t * dx, -t * dz};
    }

    if (kind == MotionKind::PoseKindLoop || kind == MotionKind::ExtraLoop)
    {
        const FPoseTrack& track =
            kind == MotionKind::PoseKindLoop ? set.PoseKindTrack.Track : set.ExtraTrack.Track;
        entry.Clock = AdvanceClock(entry.Clock, PoseTrackKeyTime, LoopLength(track.size()));
    }
    else if (set.Locomotion == 2 && moving)
        entry.Clock = AdvanceClock(entry.Clock, cycle / 24, cycle);
    else if (kind == MotionKind::Walk || (kind == MotionKind::Run && set.Locomotion == 1))
    {
        // The cycle advances with the distance walked, but never by less than half a key a frame.
        std::int32_t advance = 0;
        const float denominator = entry.Scale * set.Stride * fraction;
        if (!(squared > LongestStepSquared) && denominator > 0.0f)
            advance = FloatToInt32(distance * static_cast<float>(cycle) / denominator);
        entry.Clock = AdvanceClock(entry.Clock, std::max(2048, advance), cycle);
    }

    std::int32_t turn = (target - entry.TurningFacing) % 4096;
    if (turn < 0)
        turn += 4096;
    if (turn > 2048)
        turn -= 4096;
    turn = Clamp(turn, -TurnPerFrame, TurnPerFrame);
    entry.TurningFacing = static_cast<std::int16_t>((std::int32_t{entry.TurningFacing} + turn) & 0xFFF);

    if (entry.CrossFade > 0)
        --entry.CrossFade;
}

FOptionalError FGearPerformers::UpdatePoses(bool framePassed)
{
    for (FGearPerformerEntry& entry : Entries)
    {
        if (!framePassed)
            entry.DrawnThisFrame = entry.DrawnLastFrame;
        FGearModelSlot* slot = SlotModelOf(*this, entry);
        if (slot == nullptr || entry.PoseSet == nullptr)
            continue;
        if (entry.DrawnThisFrame == 0)
        {
            slot->Visible = 0;
            entry.Started = 0;
            continue;
        }
        if (entry.Started == 0)
        {
            entry.CurrentKind = entry.MotionKind;
            entry.TurningFacing = entry.Facing;
            entry.Clock = 0;
            entry.CrossFade = 0;
            entry.Started = 1;
        }
        else if (framePassed)
        {
            StepPerformerMotion(*this, entry);
            MoveCloths(*slot, entry.Step);
        }
        entry.PreviousPosition = entry.Position;
        PoseSlot(entry, *slot, KindPose(*entry.PoseSet, entry, ScratchPoses));
    }

    FOptionalError first;
    for (FPerformerModelSet& set : ModelSets)
    {
        if (set.Models == nullptr)
            continue;
        const std::optional<std::string> fault = set.Models->StepFrame();
        if (fault && !first)
            first = FError(*fault);
    }
    return first;
}

} // namespace Varnoth
