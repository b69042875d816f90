// The battle objects' model camera: nine tracks of the module's pool that move the seven camera values and
// the camera's target and eye points over frames, the eye pushed out of the combatants' bodies and kept
// above the stage floor.
//
// A camera track is an FModelTrack of the pool, used as follows:
//   InUse 1, Repeat 0;
//   Kind      the mode: bit 0 approaches the target, bits 1-3 (any set) make the target a fixed point;
//   OwnerKey  the tag (tracks whose tag is the watched one report in the event bits);
//   A, B, C   the start value (in approach mode the current value, moved each step);
//   X, Y, Z   the target: a fixed point, or when following the object to follow, a height and a second
//             object (-1 none);
//   Frame     the frame counter; Duration the duration in frames. The readers stay cleared.
// Value tracks 0-6 use only the first component.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleCamera.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/StageFloor.h"
#include "core/gear/ModelArithmetic.h"
#include "core/graphics/FixedAngle.h"

#include <algorithm>
#include <cstddef>

namespace Varnoth
{
namespace
{

constexpr std::size_t CameraTrackCount = 9;
constexpr std::size_t TargetPointTrack = 7;
constexpr std::size_t EyePointTrack = 8;
constexpr std::uint32_t LastCameraSlot = 31;
constexpr std::int32_t PushedSlots = 11; // the combatants' objects, 0-10

// The channels tracks 0-6 write.
constexpr std::size_t EyeYaw = 0;
constexpr std::size_t TargetYaw = 1;
constexpr std::size_t EyePitch = 2;
constexpr std::size_t EyeDistance = 3;
constexpr std::size_t TargetDistance = 4;
constexpr std::size_t TargetHeight = 5;
constexpr std::size_t EyeHeight = 6;

constexpr std::uint8_t ApproachMode = 0x01;
constexpr std::uint8_t FixedTargetModes = 0x0E;
constexpr std::uint8_t NoWatchedTag = 255;
constexpr std::uint8_t WatchedRunning = 0x01;
constexpr std::uint8_t WatchedValueEnded = 0x02;

constexpr std::int16_t NoSecondObject = -1;
constexpr std::int32_t DirectionLength = 512; // the push's direction and the look point's reach
constexpr std::int32_t BodyMargin = 128;      // added to an object's extent around its centre
constexpr std::int32_t CentreShift = 6;       // the centre lies a sixth of the direction toward the eye
constexpr std::int32_t FloorTries = 5;

// Bounds of the stage record's floor rectangle, in the order it keeps them.
constexpr std::size_t FloorMaximumX = 0;
constexpr std::size_t FloorMinimumX = 1;
constexpr std::size_t FloorMinimumZ = 2;
constexpr std::size_t FloorMaximumZ = 3;

// Products with a 4.12 value, rounded toward zero (they fit 32 bits: 4,096 times 16-bit values).
std::int32_t Fraction(std::int32_t fixed, std::int32_t value) noexcept
{
    return fixed * value / 4096;
}

// Whether track `track` counts for the watched tag.
bool IsWatched(const FObjectCameraState& camera, const FModelTrack& track) noexcept
{
    return camera.WatchedTag != NoWatchedTag && track.OwnerKey == camera.WatchedTag;
}

} // namespace

void FBattleObjects::StartCameraTrack(std::int32_t track, std::uint8_t mode, std::uint8_t tag,
                                      const std::array<std::int16_t, 6>& values, std::int16_t duration)
{
    if (Camera != nullptr && Camera->Lock != 0)
        return;
    if (static_cast<std::uint32_t>(track) >= CameraTrackCount)
    {
        Fail(JoinText("the model camera starts track ", track, ", past its nine"));
        return;
    }
    std::int16_t& handle = ModelCamera.Tracks[static_cast<std::size_t>(track)];
    if (Tracks.At(handle) == nullptr)
    {
        handle = AcquireTrack();
        if (handle == NoTrack)
            return;
    }
    FModelTrack* record = Tracks.At(handle);
    if (record == nullptr)
    {
        handle = NoTrack;
        return;
    }
    // A running track is simply overwritten.
    *record = FModelTrack{};
    record->InUse = 1;
    record->Repeat = 0;
    record->Kind = mode;
    record->OwnerKey = tag;
    record->A = values[0];
    record->B = values[1];
    record->C = values[2];
    record->X = values[3];
    record->Y = values[4];
    record->Z = values[5];
    record->Frame = 0;
    record->Duration = duration;
}

void FBattleObjects::ResetCameraTracks()
{
    for (std::int16_t& handle : ModelCamera.Tracks)
        ReleaseTrack(handle);
}

void FBattleObjects::StepCamera(std::int32_t steps, std::int32_t floorKey)
{
    FObjectCameraState& state = ModelCamera;
    state.EventBits = 0;
    for (std::int32_t step = 0; step < steps; ++step)
    {
        for (std::size_t t = 0; t < CameraTrackCount; ++t)
        {
            if (HasFault())
                return;
            FModelTrack* track = Tracks.At(state.Tracks[t]);
            if (track == nullptr)
                continue;
            const bool isPoint = t == TargetPointTrack || t == EyePointTrack;
            if (isPoint && Camera == nullptr)
            {
                Fail(JoinText("the model camera steps track ", t, " without the camera"));
                return;
            }

            // 1. The target: a fixed point, or the followed object (halfway to a second one) raised.
            FShortVector target{track->X, track->Y, track->Z};
            if ((track->Kind & FixedTargetModes) == 0)
            {
                const std::optional<FShortVector> followed = CameraFollowPosition(track->X);
                if (!followed)
                    return;
                const std::int32_t height = track->Y;
                target = {followed->X, Wrap16(std::int32_t{followed->Y} - height), followed->Z};
                if (track->Z != NoSecondObject)
                {
                    // The second object's root as it is (an object without bones at 0), or its place; none
                    // counts as the origin.
                    FLongVector second;
                    if (IsInUse(track->Z))
                        GetSlotPosition(track->Z, second);
                    else
                    {
                        const std::optional<FShortVector> place = CameraFollowPosition(track->Z);
                        if (HasFault())
                            return;
                        if (place)
                            second = {place->X, place->Y, place->Z};
                    }
                    target.X = Wrap16(Add32(followed->X, second.X) / 2);
                    target.Y = Wrap16(Sub32(Add32(followed->Y, second.Y), 2 * height) / 2);
                    target.Z = Wrap16(Add32(followed->Z, second.Z) / 2);
                }
            }

            if (t == TargetPointTrack)
            {
                // 2. The target point sits off the target by the target height, distance and yaw.
                const std::int32_t yaw = state.Channels[TargetYaw];
                const std::int32_t distance = state.Channels[TargetDistance];
                target.Y = Wrap16(std::int32_t{target.Y} - state.Channels[TargetHeight]);
                target.X = Wrap16(std::int32_t{target.X} - Fraction(SinFixed(yaw), distance));
                target.Z = Wrap16(std::int32_t{target.Z} - Fraction(CosFixed(yaw), distance));
            }
            else if (t == EyePointTrack)
            {
                // 3. The eye looks at the target from the eye distance, pitch, yaw and height; it is kept out
                // of the combatants and above the floor.
                const std::int32_t pitch = state.Channels[EyePitch];
                const std::int32_t yaw = state.Channels[EyeYaw];
                const std::int32_t distance = state.Channels[EyeDistance];
                const std::int32_t h = Fraction(CosFixed(pitch), distance);
                target.Y = Wrap16(std::int32_t{target.Y} - state.Channels[EyeHeight] -
                                  Fraction(SinFixed(pitch), distance));
                target.X = Wrap16(std::int32_t{target.X} - Fraction(SinFixed(yaw), h));
                target.Z = Wrap16(std::int32_t{target.Z} - Fraction(CosFixed(yaw), h));
                PushCameraOutOfObjects(Camera->Target, target);
                if (HasFault())
                    return;
                target.Y = std::min(target.Y, CameraFloorHeight(floorKey));
                if (HasFault())
                    return;
            }

            // 4. A snap puts the points on their targets at once.
            if (isPoint && state.Snap != 0)
            {
                track->A = target.X;
                track->B = target.Y;
                track->C = target.Z;
            }

            // 5. The move.
            FShortVector value;
            if ((track->Kind & ApproachMode) != 0)
            {
                const std::int16_t dx =
                    Wrap16(ModelDivide(*this, std::int32_t{target.X} - track->A, track->Duration));
                const std::int16_t dy =
                    Wrap16(ModelDivide(*this, std::int32_t{target.Y} - track->B, track->Duration));
                const std::int16_t dz =
                    Wrap16(ModelDivide(*this, std::int32_t{target.Z} - track->C, track->Duration));
                if (dx == 0 && dy == 0 && dz == 0)
                    track->Frame = track->Duration;
                else
                {
                    track->Frame = 0;
                    track->A = Add16(track->A, dx);
                    track->B = Add16(track->B, dy);
                    track->C = Add16(track->C, dz);
                }
                value = {track->A, track->B, track->C};
            }
            else
            {
                const std::int32_t done = std::int32_t{track->Frame} + 1;
                const auto along = [&](std::int16_t start, std::int16_t end)
                {
                    const std::int32_t moved = Mul32(std::int32_t{end} - start, done);
                    return Wrap16(std::int32_t{start} + ModelDivide(*this, moved, track->Duration));
                };
                value = {along(track->A, target.X), along(track->B, target.Y), along(track->C, target.Z)};
            }
            if (HasFault())
                return;

            // 6. The count: the points follow for ever, the value tracks end.
            track->Frame = Add16(track->Frame, 1);
            if (track->Frame < track->Duration)
            {
                if (IsWatched(state, *track))
                    state.EventBits |= WatchedRunning;
                if (t == TargetPointTrack)
                    Camera->Target = value;
                else if (t == EyePointTrack)
                    Camera->Eye = value;
                else
                    state.Channels[t] = value.X;
            }
            else if (isPoint)
            {
                track->Frame = Sub16(track->Duration, 1);
                if (t == TargetPointTrack)
                    Camera->Target = value;
                else
                    Camera->Eye = value;
            }
            else
            {
                if (IsWatched(state, *track))
                    state.EventBits |= WatchedValueEnded;
                ReleaseTrack(state.Tracks[t]);
                state.Channels[t] = value.X;
            }
        }
    }
    if (!HasFault())
        state.Snap = 0;
}

std::optional<FShortVector> FBattleObjects::CameraFollowPosition(std::int32_t slot)
{
    if (static_cast<std::uint32_t>(slot) > LastCameraSlot)
    {
        Fail(JoinText("the model camera follows slot ", slot, ", past the objects' slots"));
        return std::nullopt;
    }
    if (IsInUse(slot))
    {
        // An object without bones has no root to follow.
        FLongVector root;
        if (!GetSlotPosition(slot, root))
            return std::nullopt;
        return FShortVector{Wrap16(root.X), Wrap16(root.Y), Wrap16(root.Z)};
    }
    return ReadSlotPlace(slot);
}

void FBattleObjects::PushCameraOutOfObjects(const FShortVector& target, FShortVector& eye)
{
    // The direction from the eye toward the target, 512 long.
    const std::int32_t dx = std::int32_t{target.X} - eye.X;
    const std::int32_t dz = std::int32_t{target.Z} - eye.Z;
    const std::int32_t length = Add32(ModelDistance(*this, dx, 0, dz), 1);
    const std::int32_t ux = ModelDivide(*this, dx * DirectionLength, length);
    const std::int32_t uz = ModelDivide(*this, dz * DirectionLength, length);

    bool taken = false;
    std::int32_t takenReach = 0;
    std::int32_t pushedX = 0;
    std::int32_t pushedZ = 0;
    for (std::int32_t slot = 0; slot < PushedSlots && !HasFault(); ++slot)
    {
        if (!IsInUse(slot))
            continue;
        const FBattleObject& object = *Slots[static_cast<std::size_t>(slot)];
        if (object.Animated == 0 || object.Skeleton.empty())
            continue;
        const FLongVector& root = object.Skeleton[0].Translation;
        // Only an eye lower than the object's top can be inside it.
        if (Sub32(root.Y, ObjectSize(slot)) >= eye.Y)
            continue;
        const std::int32_t reach = Add32(ObjectExtent(slot), BodyMargin);
        if (taken && reach <= takenReach)
            continue;
        const std::int32_t centreX = Sub32(root.X, ux / CentreShift);
        const std::int32_t centreZ = Sub32(root.Z, uz / CentreShift);
        const std::int32_t vx = Sub32(eye.X, centreX);
        const std::int32_t vz = Sub32(eye.Z, centreZ);
        const std::int32_t m = Add32(ModelDistance(*this, vx, 0, vz), 1);
        if (HasFault() || m >= reach)
            continue;
        // The reach times the offset passes 31 bits for the largest extents: it wraps as the console's did.
        taken = true;
        takenReach = reach;
        pushedX = Add32(centreX, ModelDivide(*this, Mul32(reach, vx), m));
        pushedZ = Add32(centreZ, ModelDivide(*this, Mul32(reach, vz), m));
    }
    if (taken && !HasFault())
    {
        eye.X = Wrap16(pushedX);
        eye.Z = Wrap16(pushedZ);
    }
}

std::int16_t FBattleObjects::CameraFloorHeight(std::int32_t key)
{
    FObjectCameraState& state = ModelCamera;
    if (Camera == nullptr || Stage == nullptr)
        return state.FloorHeight;

    // The point a little ahead of the eye, toward the target.
    const FShortVector& eye = Camera->Eye;
    const FShortVector& target = Camera->Target;
    const std::int32_t dx = std::int32_t{target.X} - eye.X;
    const std::int32_t dy = (std::int32_t{target.Y} - eye.Y) / 4;
    const std::int32_t dz = std::int32_t{target.Z} - eye.Z;
    const std::int32_t length = Add32(ModelDistance(*this, dx, dy, dz), 1);
    FShortVector look{Wrap16(eye.X + ModelDivide(*this, dx * DirectionLength, length)),
                      Wrap16(eye.Y + ModelDivide(*this, dy * DirectionLength, length)),
                      Wrap16(eye.Z + ModelDivide(*this, dz * DirectionLength, length))};
    if (HasFault())
        return state.FloorHeight;

    const std::array<std::int16_t, 4> bounds = Stage->Record.GetFloorBounds();
    const bool inside = bounds[FloorMinimumX] < look.X && look.X < bounds[FloorMaximumX] &&
                        bounds[FloorMinimumZ] < look.Z && look.Z < bounds[FloorMaximumZ];
    const std::int16_t frameKey = Wrap16(key);
    if (!inside || frameKey == state.FloorKey)
        return state.FloorHeight;
    state.FloorKey = frameKey;
    if (Floor == nullptr)
        return state.FloorHeight;
    std::int32_t triangle = Floor->Locate(look, state.FloorTriangle, FloorTries).Triangle;
    if (triangle < 0)
        triangle = Floor->FindTriangle(look);
    if (triangle < 0)
        return state.FloorHeight;
    state.FloorTriangle = Wrap16(triangle);
    Floor->PlaceOnTriangle(look, triangle);
    state.FloorHeight = look.Y;
    return state.FloorHeight;
}

} // namespace Varnoth
