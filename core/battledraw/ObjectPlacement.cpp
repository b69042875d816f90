// The battle objects' frame step and placement: how many object steps a frame holds, the pulsing light and
// glow, the performer pushing others out of its way, each object's floor, skeleton, tracks, key events and
// run, riders, followed targets, and the scene's palette animation.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battledraw/StageFloor.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/ModelTracks.h"
#include "core/graphics/FixedAngle.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{
namespace
{

constexpr std::int32_t SlotCount = static_cast<std::int32_t>(BattleObjectSlotCount);
constexpr std::int32_t PushedSlots = 11; // the combatants' objects, 0-10
constexpr std::uint8_t NoRideHost = 255;
constexpr std::size_t StageSlot = StageObjectSlot;

// Ticks the step keeps until they make a step (two a step), at most three steps a frame.
constexpr std::int32_t MostBankedTicks = 6;
constexpr std::int32_t MostStepsAFrame = 3;

constexpr std::int32_t LightAngleStep = 56;
constexpr std::int32_t GlowAngleStep = 128;
constexpr std::int32_t FloorTries = 4;

// Header flags.
constexpr std::int16_t ExtentAlongX = 0x08;
constexpr std::int16_t KeepsOwnActiveFlag = 0x10;
constexpr std::int16_t PushesNothing = 0x20;

// Follow modes.
constexpr std::int16_t FollowFirstTarget = 255;
constexpr std::int16_t FollowPerformer = 254;
constexpr std::int16_t FollowOwnNumber = 253;
constexpr std::int16_t FollowOwner = 252;
constexpr std::int16_t FollowStage = 250;
constexpr std::int16_t LastFollowedNumber = 127; // modes 1-127 name object mode - 1

// The scene palette animation: a blend whose first colours are read from video memory at the rectangle
// and whose second colours the stage's animations feed.
constexpr std::uint32_t SceneClutFlags = ClutFlag::First | ClutFlag::Second | ClutSourceRectangle;

std::int32_t DivideBy4096(std::int32_t value) noexcept
{
    return ConsoleDivide(value, 4096);
}

// The transform that carries an offset on bone `bone` of a skeleton: the root's, composed with the bone's
// world transform for a bone other than 0. The bone lies inside the skeleton.
FFixedTransform BoneCarrier(const FSkeleton& skeleton, std::size_t bone) noexcept
{
    return bone == 0 ? skeleton[0].Local : ComposeTransforms(skeleton[0].Local, skeleton[bone].World);
}

FShortVector ToShort(const FLongVector& v) noexcept
{
    return {Wrap16(v.X), Wrap16(v.Y), Wrap16(v.Z)};
}

} // namespace

void FBattleObjects::StepFrame(std::int32_t extraTicks, std::int32_t cameraValue)
{
    if (HasFault())
        return;

    // Objects move one step per two ticks.
    FStagePulse& pulse = StagePulse;
    pulse.StepPhase = Add32(pulse.StepPhase, Add32(extraTicks, 1));
    std::int32_t steps = 0;
    if (pulse.StepPhase > MostBankedTicks)
    {
        steps = MostStepsAFrame;
        pulse.StepPhase = 0;
    }
    else if (pulse.StepPhase >= 2)
    {
        steps = pulse.StepPhase / 2;
        pulse.StepPhase %= 2;
    }

    // The light and the glow.
    pulse.LightAngle = Add16(pulse.LightAngle, steps * LightAngleStep);
    pulse.LightWave = static_cast<std::int16_t>((CosFixed(pulse.LightAngle) + 4096) / 800 + 4);
    pulse.GlowAngle = Add16(pulse.GlowAngle, GlowAngleStep);
    pulse.Glow = static_cast<std::int16_t>((CosFixed(pulse.GlowAngle) + 4096) / 32);
    const FStageColour ambient = Stage != nullptr ? ReadStageAmbientColour(Stage->Record) : FStageColour{};
    for (std::size_t c = 0; c < ambient.size(); ++c)
        pulse.ObjectsAmbient[c] =
            static_cast<std::uint8_t>(std::min(255, std::int32_t{ambient[c]} + pulse.Glow * 32 / 256));

    // The performing object makes its way past the others and the stage's obstacles.
    const std::int32_t performer = pulse.PerformingObject;
    if (IsInUse(performer) && !Slots[static_cast<std::size_t>(performer)]->Skeleton.empty() &&
        (Slots[static_cast<std::size_t>(performer)]->HeaderFlags & PushesNothing) == 0)
    {
        const FBattleObject& pushing = *Slots[static_cast<std::size_t>(performer)];
        for (std::int32_t i = 0; i < PushedSlots && !HasFault(); ++i)
        {
            if (i == performer || !IsInUse(i))
                continue;
            const FBattleObject& other = *Slots[static_cast<std::size_t>(i)];
            if (other.Skeleton.empty() || other.Sequence.AttachParent != NoRideHost ||
                (pulse.PerformValue & (1u << i)) != 0 || other.Animated == 0)
                continue;
            const FLongVector& at = other.Skeleton[0].Translation;
            const std::int32_t pushingY = pushing.Skeleton[0].Translation.Y;
            if (Sub32(at.Y, ObjectSize(i)) < pushingY && Sub32(pushingY, ObjectSize(performer)) < at.Y)
                PushOut(performer, at.X, at.Z, Add32(ObjectExtent(performer), ObjectExtent(i)));
        }
        if (Stage != nullptr)
        {
            // An obstacle is x, z and its radius.
            for (const FShortVector& obstacle : Stage->Record.Obstacles)
            {
                if (HasFault())
                    break;
                PushOut(performer, obstacle.X, obstacle.Y, Add32(obstacle.Z, ObjectExtent(performer)));
            }
        }
    }
    if (HasFault())
        return;

    for (std::int32_t i = 0; i < SlotCount && !HasFault(); ++i)
        if (IsInUse(i))
            StepSlot(i, steps, extraTicks);
    if (HasFault())
        return;

    // The model camera, while a sequence drives it; the camera value is the floor query's key.
    if (ModelCamera.Mode != 0)
        StepCamera(steps, cameraValue);
    if (HasFault())
        return;

    for (std::int32_t i = 0; i < SlotCount && !HasFault(); ++i)
        if (IsInUse(i) && Slots[static_cast<std::size_t>(i)]->Sequence.AttachParent != NoRideHost)
            PlaceRider(*Slots[static_cast<std::size_t>(i)]);
    if (HasFault())
        return;

    // The point lights follow their bones, and the lit models are shaded with the objects' colour matrix.
    PlacePointLights();
    if (HasFault())
        return;
    if (Geometry != nullptr)
        Geometry->ColourMatrix.Matrix = ColourMatrix;

    // The objects' drawing for the frame, through the camera the frame began with.
    if (pulse.StageReady != 0 && DrawingOn != 0)
        for (std::int32_t i = 0; i < StageObjectSlot && !HasFault(); ++i)
            if (IsInUse(i))
                DrawObject(i, FrameLists.Camera, extraTicks);
    if (!HasFault())
        StepTrailSegments(FrameLists.Camera, steps);
}

void FBattleObjects::StepSlot(std::int32_t object, std::int32_t steps, std::int32_t motionCount)
{
    if (HasFault() || !IsInUse(object))
        return;
    FBattleObject& record = *Slots[static_cast<std::size_t>(object)];
    std::int32_t eventBits = 0;
    if (record.Animated != 0)
    {
        PlaceOnFloor(record);
        if (record.Sequence.ScaledBones != 0)
        {
            if (!ComposeScaledSkeletonMatrices(record.Skeleton, record.ModelScale))
            {
                Fail(JoinText("object ", object, "'s scaled bones divide by a parent's scale of 0"));
                return;
            }
        }
        else
            ComposeSkeletonMatrices(record.Skeleton, record.ModelScale);
        for (std::int32_t step = 0; step < steps && !HasFault(); ++step)
        {
            eventBits |= StepModelTracks(*this, record);
            RunKeyEvents(object);
        }
    }
    if (!HasFault() && IsInUse(object))
        RunSequence(object, eventBits, steps, motionCount);
}

std::int16_t FBattleObjects::FloorHeightUnder(FBattleObject& object)
{
    const FLongVector& root = object.Skeleton[0].Translation;
    FShortVector point = ToShort(root);
    // Without a floor nothing is found: no triangle, and the height is the root's own (as 16 bits).
    std::int32_t triangle = -1;
    if (Floor != nullptr)
    {
        triangle = Floor->Locate(point, object.Sequence.FloorHint, FloorTries).Triangle;
        if (triangle < 0)
            triangle = Floor->FindTriangle(point);
        Floor->PlaceOnTriangle(point, triangle);
    }
    object.Sequence.FloorHint = Wrap16(triangle);
    return point.Y;
}

void FBattleObjects::PlaceOnFloor(FBattleObject& object)
{
    if (object.Skeleton.empty())
        return;
    object.FloorHeight = FloorHeightUnder(object);
    if (object.Sequence.FloorFree == 0)
        object.Skeleton[0].Translation.Y = object.FloorHeight;
}

void FBattleObjects::PushOut(std::int32_t object, std::int32_t x, std::int32_t z, std::int32_t distance)
{
    if (!IsInUse(object))
    {
        Fail(JoinText("the empty slot ", object, " is pushed out"));
        return;
    }
    FBattleObject& record = *Slots[static_cast<std::size_t>(object)];
    if (record.Skeleton.empty())
        return;
    FBone& root = record.Skeleton[0];
    const std::int32_t dx = Sub32(x, root.Translation.X);
    const std::int32_t dz = Sub32(z, root.Translation.Z);
    const std::int32_t d = Add32(ModelDistance(*this, dx, 0, dz), 1);
    if (HasFault() || d >= distance)
        return;
    const std::int32_t e = ModelAtan2(*this, dz, Sub32(root.Translation.X, x));
    if (HasFault())
        return;
    // Facing away from the point, the object slides the other way round it.
    const std::int32_t facing = (root.Angles.Y - e) & 0xFFF;
    const std::int32_t g = facing >= 1025 && facing <= 3071 ? e + 2048 : e;
    const std::int32_t k = Sub32(distance, d);
    // The products wrap in 32 bits as the console's do.
    const std::int32_t newX =
        Sub32(Sub32(x, DivideBy4096(Mul32(k, SinFixed(g)))), ModelDivide(*this, Mul32(dx, distance), d));
    const std::int32_t newZ =
        Sub32(Sub32(z, DivideBy4096(Mul32(k, CosFixed(g)))), ModelDivide(*this, Mul32(dz, distance), d));
    root.Translation.X = newX;
    root.Translation.Z = newZ;
}

void FBattleObjects::PlaceRider(FBattleObject& rider)
{
    FObjectSequenceState& state = rider.Sequence;
    const std::int32_t hostNumber = state.AttachParent;
    if (!IsInUse(hostNumber) || Slots[static_cast<std::size_t>(hostNumber)]->Skeleton.empty())
    {
        state.AttachParent = NoRideHost;
        return;
    }
    const FBattleObject& host = *Slots[static_cast<std::size_t>(hostNumber)];
    if ((rider.HeaderFlags & KeepsOwnActiveFlag) == 0)
        rider.Animated = host.Animated;
    if (rider.Animated == 0 || rider.Skeleton.empty())
        return;
    const std::int32_t bone = state.AttachBone;
    if (bone < 0 || static_cast<std::size_t>(bone) >= host.Skeleton.size())
    {
        Fail(JoinText("an object rides bone ", bone, ", which its host does not have"));
        return;
    }
    CarryOnHostBone(rider.Skeleton[0], host.Skeleton, static_cast<std::size_t>(bone), state.AttachKind != 0,
                    state.AttachOffset);
}

void FBattleObjects::FollowTarget(FBattleObject& object)
{
    const FObjectSequenceState& state = object.Sequence;
    const std::int16_t mode = state.FollowedObject;
    std::int32_t followed = 0;
    if (mode == FollowFirstTarget)
        followed = LowestTargetOf(state.StartedMask);
    else if (mode == FollowPerformer)
        followed = StagePulse.PerformingObject;
    else if (mode == FollowOwnNumber)
        followed = state.OwnNumber;
    else if (mode == FollowOwner)
        followed = state.OwnerNumber;
    else if (mode == FollowStage)
        followed = StageObjectSlot;
    else if (mode >= 1 && mode <= LastFollowedNumber)
        followed = mode - 1;

    if (followed >= SlotCount)
    {
        Fail(JoinText("an object's target follows slot ", followed, ", past the objects' slots"));
        return;
    }
    if (!IsInUse(followed) || Slots[static_cast<std::size_t>(followed)]->Skeleton.empty() ||
        followed == state.OwnNumber)
    {
        if (const std::optional<FShortVector> place = ReadSlotPlace(followed))
            object.TargetPoint = *place;
        return;
    }

    const FSkeleton& bones = Slots[static_cast<std::size_t>(followed)]->Skeleton;
    const std::int32_t bone = state.FollowBone;
    if (bone < 0 || static_cast<std::size_t>(bone) >= bones.size())
    {
        Fail(JoinText("an object's target follows bone ", bone, ", which its object does not have"));
        return;
    }
    object.TargetPoint =
        ToShort(RotateTranslate(BoneCarrier(bones, static_cast<std::size_t>(bone)), state.FollowOffset));

    // An aim track on the root turns toward the new point.
    if (object.Skeleton.empty())
        return;
    FModelTrack* track = Tracks.At(object.Skeleton[0].RotationTrack);
    if (track != nullptr && (track->Kind == TrackMode::AimYawPitch || track->Kind == TrackMode::AimYaw))
    {
        track->X = object.TargetPoint.X;
        track->Y = object.TargetPoint.Y;
        track->Z = object.TargetPoint.Z;
    }
}

std::int32_t FBattleObjects::ObjectExtent(std::int32_t slot) const noexcept
{
    if (!IsInUse(slot))
        return 0;
    const FBattleObject& object = *Slots[static_cast<std::size_t>(slot)];
    if (object.Skeleton.empty())
        return 0;
    const bool alongX = (object.HeaderFlags & ExtentAlongX) != 0;
    const FShortVector& scale = object.Skeleton[0].Scale;
    // The first product always fits; the second wraps as the console's did.
    const std::int32_t scaled = (std::int32_t{alongX ? scale.X : scale.Z} * object.ModelScale) >> 12;
    return ShiftRightArithmetic(Mul32(scaled, alongX ? object.ExtentX : object.ExtentZ), 12);
}

bool FBattleObjects::GetSlotPosition(std::int32_t slot, FLongVector& out) const noexcept
{
    if (!IsInUse(slot) || Slots[static_cast<std::size_t>(slot)]->Skeleton.empty())
        return false;
    out = Slots[static_cast<std::size_t>(slot)]->Skeleton[0].Translation;
    return true;
}

void FBattleObjects::StartSceneClutAnimation(const std::array<std::int16_t, 4>& record)
{
    // The stage's animations feed the scene's from now on.
    if (IsInUse(StageObjectSlot))
        for (FClutAnimation& animation : Slots[StageSlot]->ClutAnimations)
            if (animation.Active != 0)
                animation.Link = ClutLinkScene;
    FClutAnimationDesc desc;
    desc.Kind = ClutBlend;
    desc.Flags = SceneClutFlags;
    desc.Link = ClutLinkNone;
    desc.MatrixFeed = 0;
    desc.FirstSource = {record[0], record[1], 0};
    desc.SecondSource = {};
    desc.X = record[0];
    desc.Y = record[1];
    desc.Width = record[2];
    desc.Rows = record[3];
    StartClutAnimation(SceneClutAnimation, desc);
}

void FBattleObjects::StopSceneClutAnimation([[maybe_unused]] std::int32_t value)
{
    FClutAnimation& scene = SceneClutAnimation;
    if (scene.Active == 0)
        return;
    if (IsInUse(StageObjectSlot))
        for (FClutAnimation& animation : Slots[StageSlot]->ClutAnimations)
            if (animation.Active != 0)
                animation.Link = ClutLinkNone;
    // The palette goes back as it was before the scene's animation.
    if (Host != nullptr)
        Host->UploadTexels({scene.X, scene.Y, scene.Width, scene.Rows}, scene.FirstColours);
    StopClutAnimation(scene);
}

void FBattleObjects::StepStageClutAnimations(std::int32_t frames)
{
    if (!IsInUse(StageObjectSlot))
        return;
    FBattleObject& stage = *Slots[StageSlot];
    for (FClutAnimation& animation : stage.ClutAnimations)
    {
        if (HasFault())
            break;
        StepClutAnimations(stage, animation, frames);
    }
}

} // namespace Varnoth
