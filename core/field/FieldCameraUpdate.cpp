// The field camera's frame: the wanted eye and target that follow the followed actor inside the camera
// region of the walkmesh (or the scripts' timed paths), the yaw's eighth turns by the shoulder buttons
// and away from pushed or locked directions, the current points' approach to the wanted ones, the shake,
// and the view with the derived views that the field's drawing reads.
//
// Every computation is the console's integer arithmetic (16.16 positions, 4.12 vectors, 4,096 to a
// turn) with the wrapping helpers where its products and sums overflow; only FieldLookAtPrecise works in
// floating point. The walkmesh comes from a disc or a mod and the camera record from a save state, so a
// missing layer, triangle or vertex never reads past the walkmesh.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/fieldscript/FieldAngles.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/FloatTransform.h"
#include "core/input/PadQueue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

// An eighth of a turn, the yaw step of a turn (64.0 a frame, 16.16) and the frames a turn takes.
constexpr std::int32_t EighthTurn = 512;
constexpr std::int32_t TurnStep = 0x400000;
constexpr std::uint16_t FramesPerTurn = 8;
// A lock or push mask of 255 switches the masks and the buttons' turns off.
constexpr std::uint8_t MaskOff = 255;
// The divisors relax toward this every fourth frame in follow mode.
constexpr std::int32_t RelaxedDivisor = 8;
// A catch-up ends after this many frames, or once both wanted points lie within this of the current.
constexpr std::int32_t CatchUpFrames = 64;
constexpr std::int32_t CatchUpReach = 128;
// The target stands this far (16.16) above the followed actor.
constexpr std::int32_t TargetLift = 32 * 65536;
// In the walkmesh's last layer, the bit that forbids layer 0 to walkers marks the camera region.
constexpr std::uint32_t CameraRegion = FloorAttributeBits::Forbidden;
constexpr std::int32_t MaxRegionCrossings = 240;
// The factor 3.0 (4.12) by which the field's views scale map space.
constexpr std::int32_t ViewScale = 0x3000;

// The integer part of a 16.16 value, in 32 bits and as the console's 16-bit map unit.
constexpr std::int32_t Whole(std::int32_t value) noexcept
{
    return ShiftRightArithmetic(value, 16);
}
constexpr std::int16_t Whole16(std::int32_t value) noexcept
{
    return Wrap16(ShiftRightArithmetic(value, 16));
}

constexpr FLongVector Plus(const FLongVector& a, const FLongVector& b) noexcept
{
    return {Add32(a.X, b.X), Add32(a.Y, b.Y), Add32(a.Z, b.Z)};
}

constexpr FShortVector Angles(std::uint16_t x, std::uint16_t y, std::uint16_t z) noexcept
{
    return {Wrap16(x), Wrap16(y), Wrap16(z)};
}

// Whether b lies within the catch-up's reach of a: Length2D of the integer x and z differences.
std::int32_t LevelDistance(const FLongVector& a, const FLongVector& b) noexcept
{
    return Length2D(Sub32(Whole(a.X), Whole(b.X)), Sub32(Whole(a.Z), Whole(b.Z)));
}

// A divisor on a fourth frame of follow mode: 8 or less becomes 8, a larger one drops by 2.
constexpr std::int32_t RelaxDivisor(std::int32_t divisor) noexcept
{
    return divisor <= RelaxedDivisor ? RelaxedDivisor : Sub32(divisor, 2);
}

// One coordinate's approach: the current value moves by difference / divisor once the integer parts
// differ and the difference's integer part, squared, is not below the divisor squared. A divisor of 0
// moves it by the console's quotient (-1 or +1), away from the wanted value.
void Approach(std::int32_t& current, std::int32_t wanted, std::int32_t divisor) noexcept
{
    if (Whole(current) == Whole(wanted))
        return;
    const std::int32_t difference = Sub32(wanted, current);
    const std::int32_t units = Whole(difference);
    if (Mul32(units, units) < Mul32(divisor, divisor))
        return;
    current = Add32(current, ConsoleDivide(difference, divisor));
}

// Eye or target: x, z, y in that order.
void ApproachPoint(FLongVector& current, const FLongVector& wanted, std::int32_t divisor) noexcept
{
    Approach(current.X, wanted.X, divisor);
    Approach(current.Z, wanted.Z, divisor);
    Approach(current.Y, wanted.Y, divisor);
}

// The edge of triangle `here` that the walk toward `target` leaves by (0: V0-V1, 1: V1-V2, 2: V2-V0), as
// the walk step chooses it: the windings of the target in packed form, a corner decided against the
// start point. None when the triangle holds the target or every winding is negative.
std::optional<std::size_t> ExitEdge(const std::array<FWalkmeshPoint, 3>& points, const FWalkmeshPoint& target,
                                    const FWalkmeshPoint& start) noexcept
{
    std::int32_t m = (WalkmeshWinding(points[0], points[1], target) < 0 ? 1 : 0) |
                     (WalkmeshWinding(points[1], points[2], target) < 0 ? 2 : 0) |
                     (WalkmeshWinding(points[2], points[0], target) < 0 ? 4 : 0);
    if (m == 3)
        m = WalkmeshWinding(points[1], target, start) < 0 ? 1 : 2;
    else if (m == 5)
        m = WalkmeshWinding(points[0], target, start) < 0 ? 4 : 1;
    else if (m == 6)
        m = WalkmeshWinding(points[2], target, start) < 0 ? 2 : 4;
    switch (m)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    default: // 0 inside, 7 every winding negative
        return std::nullopt;
    }
}

// Whether triangle `index` of the layer exists and lies in the camera region (an attribute index past
// the walkmesh's words lies outside).
bool InCameraRegion(const FWalkmesh& walkmesh, const FWalkmeshLayer& layer, std::int32_t index) noexcept
{
    if (index < 0 || static_cast<std::size_t>(index) >= layer.Triangles.size())
        return false;
    const std::size_t attribute = layer.Triangles[static_cast<std::size_t>(index)].Attribute;
    return attribute < walkmesh.Attributes.size() && (walkmesh.Attributes[attribute] & CameraRegion) != 0;
}

// The point where the line from the target (x, z) toward the start point meets the edge A-B.
FCameraConfinement ConfineToEdge(const FShortVector& a, const FShortVector& b, std::int16_t startX,
                                 std::int16_t startZ, std::int16_t x, std::int16_t z) noexcept
{
    const FLongVector e = NormalizeVector({Sub32(b.X, a.X), 0, Sub32(b.Z, a.Z)});
    const FLongVector s = NormalizeVector({Sub32(startX, x), 0, Sub32(startZ, z)});
    const std::int32_t c = Sub32(Mul32(e.Z, s.X), Mul32(e.X, s.Z));
    std::int32_t t = 0;
    if (static_cast<std::uint32_t>(c) >= 4096)
        t = ConsoleDivide(Sub32(Mul32(e.X, Sub32(z, a.Z)), Mul32(e.Z, Sub32(x, a.X))),
                          ShiftRightArithmetic(c, 12));
    return {false, Wrap16(Add32(x, ShiftRightArithmetic(Mul32(s.X, t), 12))),
            Wrap16(Add32(z, ShiftRightArithmetic(Mul32(s.Z, t), 12)))};
}

} // namespace

std::int32_t FindFreeDirection(std::uint8_t mask, std::int32_t octant, std::int32_t sense) noexcept
{
    if ((mask & DirectionMaskBit(octant)) == 0)
        return 0;
    for (std::int32_t k = 1; k <= 7; ++k)
        if ((mask & DirectionMaskBit(Add32(octant, Mul32(k, sense)))) == 0)
            return k;
    return 0;
}

FCameraConfinement ConfineCameraTarget(const FWalkmesh& walkmesh, const std::array<std::int16_t, 4>& bounds,
                                       std::int16_t x, std::int16_t z) noexcept
{
    const FCameraConfinement stands{true, x, z};
    if (walkmesh.Layers.empty() || walkmesh.Layers.back().Triangles.empty())
        return stands;
    const FWalkmeshLayer& layer = walkmesh.Layers.back();

    // The start point: x held to x0 .. x0 + width, z to z0 + depth .. z0 (the depth is stored negated).
    const std::int32_t x0 = bounds[0];
    const std::int32_t z0 = bounds[1];
    const std::int16_t startX = x < x0 ? Wrap16(x0) : Wrap16(std::min<std::int32_t>(x0 + bounds[2], x));
    const std::int16_t startZ = z > z0 ? Wrap16(z0) : Wrap16(std::max<std::int32_t>(z, z0 + bounds[3]));
    const FWalkmeshPoint target = PackWalkmeshPoint(x, z);
    const FWalkmeshPoint start = PackWalkmeshPoint(startX, startZ);

    // FindWalkmeshFloor answers triangle 0 when no triangle holds the start point.
    std::int32_t triangle = FindWalkmeshFloor(layer, startX, startZ).Triangle;
    for (std::int32_t crossings = 0;; ++crossings)
    {
        const FWalkmeshTriangle& here = layer.Triangles[static_cast<std::size_t>(triangle)];
        std::array<FShortVector, 3> corners;
        std::array<FWalkmeshPoint, 3> points;
        for (std::size_t j = 0; j < 3; ++j)
        {
            if (here.Vertices[j] >= layer.Vertices.size())
                return stands;
            corners[j] = layer.Vertices[here.Vertices[j]];
            points[j] = PackWalkmeshPoint(corners[j].X, corners[j].Z);
        }
        const std::optional<std::size_t> edge = ExitEdge(points, target, start);
        if (!edge)
            return stands;
        const std::int32_t next = here.Neighbours[*edge];
        if (crossings < MaxRegionCrossings && InCameraRegion(walkmesh, layer, next))
        {
            triangle = next;
            continue;
        }
        return ConfineToEdge(corners[*edge], corners[(*edge + 1) % 3], startX, startZ, x, z);
    }
}

void FFieldCamera::PathStep(FFieldCameraPath& path, std::uint16_t bit, FLongVector& out) noexcept
{
    if ((PathFlags & bit) == 0)
        return;
    // The frame count is signed: -1 holds the path where it stands.
    const std::int16_t frames = static_cast<std::int16_t>(path.FramesLeft);
    if (frames > 0)
    {
        path.Position = Plus(path.Position, path.Step);
        path.FramesLeft = static_cast<std::uint16_t>(frames - 1);
        if (path.FramesLeft == 0)
            PathFlags = static_cast<std::uint16_t>(PathFlags & ~bit);
    }
    else if (frames == 0)
    {
        path.FramesLeft = 0xFFFF;
    }
    out = path.Position;
}

void FFieldCamera::RotateStep(std::uint16_t buttons) noexcept
{
    if (LockMask != MaskOff && PushMask != MaskOff && TurnFrames == 0)
    {
        const auto startTurn = [this](std::int32_t sense, bool byButton)
        {
            TargetYaw = Add32(TargetYaw, Mul32(sense, EighthTurn));
            YawStep = Mul32(sense, TurnStep);
            TurnFrames = FramesPerTurn;
            TurnByButton = byButton ? 1 : 0;
        };
        const std::int32_t octant = (Yaw >> 9) & 7;
        const std::uint8_t bit = DirectionMaskBit(octant);
        if ((PushMask & bit) != 0)
        {
            // The push keeps a turn of the usual speed going its way; any other step turns up an eighth.
            startTurn(YawStep == -TurnStep ? -1 : 1, false);
        }
        else if ((LockMask & bit) != 0)
        {
            const std::int32_t up = FindFreeDirection(LockMask, octant, 1);
            const std::int32_t down = FindFreeDirection(LockMask, octant, -1);
            startTurn(down < up ? -1 : 1, false);
        }

        if (TurnFrames == 0 && (Flags & CameraFlagNoButtonRotation) == 0)
        {
            if ((buttons & GameButtons::L1) != 0 && (LockMask & DirectionMaskBit(octant - 1)) == 0)
                startTurn(-1, true);
            else if ((buttons & GameButtons::R1) != 0 && (LockMask & DirectionMaskBit(octant + 1)) == 0)
                startTurn(1, true);
        }
    }

    if (TurnFrames != 0)
    {
        YawFixed = Add32(YawFixed, YawStep);
        Yaw = static_cast<std::uint16_t>(Whole(YawFixed));
        --TurnFrames;
        if (TurnFrames == 0)
            Yaw = static_cast<std::uint16_t>(TargetYaw);
    }
    else
    {
        Yaw = static_cast<std::uint16_t>(TargetYaw);
    }
}

void FFieldCamera::EyeFromTarget() noexcept
{
    // Degrees to the 4,096 circle (91 / 8 a degree), plus three quarters of a turn.
    const std::int32_t a = Add32(ShiftRightArithmetic(Mul32(Elevation, 91), 3), 3072);
    const std::int32_t dy =
        Mul32(Mul32(ShiftRightArithmetic(Neg32(Mul32(Mul32(CosFixed(a), Distance), 32)), 16), Zoom), 16);
    const std::int32_t dz =
        Mul32(Mul32(ShiftRightArithmetic(Mul32(Mul32(SinFixed(a), Distance), 32), 16), Zoom), 16);
    const FLongVector eye{WantedTarget.X, Add32(WantedTarget.Y, dy), Add32(WantedTarget.Z, dz)};
    const FLongVector toTarget{Sub32(WantedTarget.X, eye.X), Sub32(WantedTarget.Y, eye.Y),
                               Sub32(WantedTarget.Z, eye.Z)};
    const FLongVector turned =
        ApplyMatrixToLongVector(MakeRotationMatrixXyz(Angles(EyeAngleX, Yaw, EyeAngleZ)), toTarget);
    WantedEye = {Add32(WantedTarget.X, turned.X), eye.Y, Add32(WantedTarget.Z, turned.Z)};
}

void FFieldCamera::FollowTarget(const FWalkmesh& walkmesh, const FFieldActorScript& actor)
{
    const FCameraConfinement confined =
        ConfineCameraTarget(walkmesh, Bounds, Whole16(actor.Position(0)), Whole16(actor.Position(2)));
    const std::int32_t liftedY = Sub32(actor.Position(1), TargetLift);
    if (confined.Inside)
    {
        WantedTarget = {actor.Position(0), liftedY, actor.Position(2)};
        TargetHeightTaken = 0;
    }
    else
    {
        WantedTarget.X = ShiftLeft32(confined.X, 16);
        WantedTarget.Z = ShiftLeft32(confined.Z, 16);
        if (FollowY != 0)
        {
            WantedTarget.Y = liftedY;
        }
        else if (TargetHeightTaken == 0)
        {
            WantedTarget.Y = ShiftLeft32(actor.FloorHeight(), 16);
            TargetHeightTaken = 1;
        }
    }
    EyeFromTarget();

    if ((Flags & CameraFlagZoomAnimation) != 0 && ZoomAnimation.Frames != 0)
    {
        ZoomAnimation.Value = Add32(ZoomAnimation.Value, ZoomAnimation.Step);
        Zoom = Wrap16(Whole(ZoomAnimation.Value));
        if (--ZoomAnimation.Frames == 0)
            Flags &= ~CameraFlagZoomAnimation;
    }
    // The elevation steps without a test of its frames: an animation of 0 frames runs 65,535 more.
    if ((Flags & CameraFlagElevationAnimation) != 0)
    {
        ElevationAnimation.Value = Add32(ElevationAnimation.Value, ElevationAnimation.Step);
        Elevation = static_cast<std::uint16_t>(Whole(ElevationAnimation.Value));
        if (--ElevationAnimation.Frames == 0)
            Flags &= ~CameraFlagElevationAnimation;
    }
}

void FFieldCamera::FollowStep(const FWalkmesh& walkmesh, const FFieldActorScript& actor,
                              std::uint16_t buttons)
{
    if (Mode == CameraModeFollow)
    {
        CatchUpCounter = 0;
        if ((FrameCounter & 3) == 0)
        {
            TargetDivisor = RelaxDivisor(TargetDivisor);
            EyeDivisor = RelaxDivisor(EyeDivisor);
        }
        FrameCounter = Add32(FrameCounter, 1);
    }
    else if (Mode == CameraModeCatchUp)
    {
        CatchUpCounter = Add32(CatchUpCounter, 1);
        FrameCounter = 0;
        if (CatchUpCounter > CatchUpFrames)
            Mode = CameraModeFollow;
    }

    RotateStep(buttons);
    FollowTarget(walkmesh, actor);
    if ((Flags & CameraFlagNoGroundClamp) == 0)
        WantedEye = ClampToTopLayerFloor(walkmesh, WantedEye);

    if (Mode == CameraModeCatchUp && LevelDistance(WantedTarget, Target) <= CatchUpReach &&
        LevelDistance(WantedEye, Eye) <= CatchUpReach)
        Mode = CameraModeFollow;
}

void FFieldCamera::SmoothStep(FFieldState& field)
{
    if ((Flags & CameraFlagDistanceAnimation) != 0)
    {
        if (DistanceAnimation.Frames != 0)
        {
            DistanceAnimation.Value = Add32(DistanceAnimation.Value, DistanceAnimation.Step);
            Distance = Whole(DistanceAnimation.Value);
            --DistanceAnimation.Frames;
        }
        else
        {
            Flags &= ~CameraFlagDistanceAnimation;
        }
    }

    if (SnapFrames > 0)
    {
        EyeDivisor = 1;
        TargetDivisor = 1;
        --SnapFrames;
    }

    ApproachPoint(Eye, WantedEye, EyeDivisor);
    ApproachPoint(Target, WantedTarget, TargetDivisor);

    ShakeOffset = {};
    if (ShakeOn == 0)
        return;
    if (ShakeFrames != 0)
    {
        ShakeAmplitude = Plus(ShakeAmplitude, ShakeAmplitudeStep);
    }
    else if (ShakeStopWhenDone != 0)
    {
        ShakeAmplitude = {};
        ShakeOn = 0;
        ShakeStopWhenDone = 0;
    }
    // Three draws a frame while the shake was on, x, y, z in turn: the order of draws is behaviour.
    const auto shake = [&field](std::int32_t& amplitude, std::int32_t& offset)
    {
        offset = Mul32(Whole16(amplitude), FieldScript::DrawFieldRandom(field));
        if (offset < 0)
        {
            offset = 0;
            amplitude = 0;
        }
    };
    shake(ShakeAmplitude.X, ShakeOffset.X);
    shake(ShakeAmplitude.Y, ShakeOffset.Y);
    shake(ShakeAmplitude.Z, ShakeOffset.Z);
    if (ShakeFrames != 0)
        --ShakeFrames;
}

FFixedTransform FieldLookAt(const FLongVector& eye, const FLongVector& target) noexcept
{
    const FLongVector f = NormalizeVector({ShiftRightArithmetic(Sub32(target.X, eye.X), 16),
                                           ShiftRightArithmetic(Sub32(target.Y, eye.Y), 16),
                                           ShiftRightArithmetic(Sub32(target.Z, eye.Z), 16)});
    const FLongVector r = NormalizeVector(CrossProductFixed({0, 4096, 0}, f));
    const FLongVector u = NormalizeVector(CrossProductFixed(f, r));
    FFixedTransform view;
    const std::array<FLongVector, 3> rows{r, u, f};
    for (int row = 0; row < 3; ++row)
    {
        const FLongVector& v = rows[static_cast<std::size_t>(row)];
        view.At(row, 0) = Wrap16(v.X);
        view.At(row, 1) = Wrap16(v.Y);
        view.At(row, 2) = Wrap16(v.Z);
    }
    const FShortVector scaledEye{Wrap16(Mul32(3, Whole(eye.X))), Wrap16(Mul32(3, Whole(eye.Y))),
                                 Wrap16(Mul32(3, Whole(eye.Z)))};
    const FLongVector moved = ApplyMatrix(view, scaledEye);
    view.Translation = {Neg32(moved.X), Neg32(moved.Y), Neg32(moved.Z)};
    return view;
}

FFloatTransform FieldLookAtPrecise(const FFieldCamera& camera, const FLongVector& eye,
                                   const FLongVector& target) noexcept
{
    using FVector = std::array<double, 3>;
    const auto normalised = [](FVector v)
    {
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length > 0)
            for (double& c : v)
                c /= length;
        return v;
    };
    const FVector d = normalised({(double(target.X) - double(eye.X)) / 65536.0,
                                  (double(target.Y) - double(eye.Y)) / 65536.0,
                                  (double(target.Z) - double(eye.Z)) / 65536.0});
    const FVector h = normalised({d[2], 0.0, -d[0]});
    const FVector a =
        normalised({d[1] * h[2] - d[2] * h[1], d[2] * h[0] - d[0] * h[2], d[0] * h[1] - d[1] * h[0]});
    const std::array<FVector, 3> look{h, a, d};

    const FFloatTransform tilt = ToFloatMatrix(MakeRotationMatrixXyz(camera.Tilt));
    std::array<double, 9> rotation{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += double(tilt.At(r, k)) * look[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
            rotation[static_cast<std::size_t>(r * 3 + c)] = sum;
        }

    const FVector scaledEye{3.0 * double(eye.X) / 65536.0, 3.0 * double(eye.Y) / 65536.0,
                            3.0 * double(eye.Z) / 65536.0};
    FFloatTransform out;
    for (int r = 0; r < 3; ++r)
    {
        double moved = 0;
        for (int c = 0; c < 3; ++c)
        {
            const double entry = rotation[static_cast<std::size_t>(r * 3 + c)];
            out.At(r, c) = static_cast<float>(entry * 3.0);
            moved += entry * scaledEye[static_cast<std::size_t>(c)];
        }
        out.Translation[static_cast<std::size_t>(r)] = static_cast<float>(-moved);
    }
    return out;
}

void BuildCameraViews(FFieldCamera& camera, const FFixedTransform& view) noexcept
{
    const FLongVector threeTimes{ViewScale, ViewScale, ViewScale};
    std::array<FFixedTransform, 6>& views = camera.DerivedViews;
    views[2] = MakeRotationMatrixXyz(camera.Tilt);
    views[4] = ComposeTransforms(views[2], view);
    views[0] = ScaleMatrixColumns(views[4], threeTimes);
    views[1] = ComposeTransforms(views[0], MakeRotationMatrixXyz(camera.SceneRotation));

    const std::int32_t dx = Sub32(Whole(camera.Eye.X), Whole(camera.Target.X));
    const std::int32_t dz = Sub32(Whole(camera.Eye.Z), Whole(camera.Target.Z));
    const std::int32_t level = SquareRootFixed(Add32(Mul32(dx, dx), Mul32(dz, dz)));
    views[5] = FieldLookAt({0, Sub32(camera.Eye.Y, camera.Target.Y), Neg32(ShiftLeft32(level, 16))}, {});
    views[3] = ScaleMatrixColumns(views[5], threeTimes);
    views[3].Translation = {};
    camera.DerivedDistance = camera.Distance;
}

bool FFieldState::UpdateCamera()
{
    FFieldCamera& camera = Camera;
    camera.SceneRotationMatrix = MakeRotationMatrixXyz(camera.SceneRotation);

    const bool following = camera.Mode == CameraModeFollow || camera.Mode == CameraModeCatchUp;
    if (following && (camera.FollowedActor >= ActorScripts.size() || Walkmesh == nullptr ||
                      Walkmesh->Layers.empty() || Walkmesh->Layers.back().Triangles.empty()))
        return false;

    // Without the game's arctangent the directions are unknown and the last ones stay.
    if (ArctanTable != nullptr)
    {
        const FArctangentTable& table = *ArctanTable;
        const std::int32_t dx = Sub32(camera.Target.X, camera.Eye.X);
        const std::int32_t dy = Sub32(camera.Target.Y, camera.Eye.Y);
        const std::int32_t dz = Sub32(camera.Target.Z, camera.Eye.Z);
        camera.ViewYaw = static_cast<std::uint16_t>(Sub32(Atan2Fixed(dz, dx, table), 1024));
        camera.WantedViewYaw = static_cast<std::uint16_t>(
            Sub32(Atan2Fixed(Sub32(camera.WantedTarget.Z, camera.WantedEye.Z),
                             Sub32(camera.WantedTarget.X, camera.WantedEye.X), table),
                  1024));
        camera.Pitch = Atan2Fixed(Length2D(Whole(dx), Whole(dz)), Whole(dy), table);
    }

    if (camera.Mode == CameraModePaths)
    {
        camera.FrameCounter = 0;
        camera.CatchUpCounter = 0;
        camera.PathStep(camera.TargetPath, CameraTargetPathRuns, camera.WantedTarget);
        camera.PathStep(camera.EyePath, CameraEyePathRuns, camera.WantedEye);
    }
    else if (following)
    {
        camera.FollowStep(*Walkmesh, ActorScripts[camera.FollowedActor],
                          static_cast<std::uint16_t>(PadButtons & ~PadExtra));
    }

    camera.SmoothStep(*this);
    camera.Yaw &= 0xFFF;

    // The shake moves only this frame's view, not the camera's points.
    const FFixedTransform view =
        FieldLookAt(Plus(camera.Eye, camera.ShakeOffset), Plus(camera.Target, camera.ShakeOffset));
    const FFixedTransform previous = InputFreeze != 0 ? view : camera.View;
    camera.View = view;
    BuildCameraViews(camera, previous);
    return true;
}

} // namespace Varnoth
