// The player's camera adjustment: the input's commit, the turning limits, the blend toward and away from
// the adjustment, the steady follow, the four-frame smoothing, the orbit of the eye and the frame's view.
//
// Positions are the field camera's 16.16 map units; the adjustment works in floating point (degrees and
// factors) and every conversion back to an integer rounds and saturates at the 32-bit range, so that a
// camera record from a save state, however odd, gives a defined view.

#include "core/fielddraw/PlayerCamera.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/FloatTransform.h"
#include "core/settings/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace Varnoth
{
namespace
{

constexpr float ZoomMin = 0.5f;
constexpr float ZoomMax = 2.0f;
constexpr float TiltMin = -10.0f;
constexpr float TiltMax = 20.0f;
constexpr float ResetZoom = 1.25f;
// The blend's change and the turn's usual step in one normal frame.
constexpr float BlendStep = 0.0625f;
constexpr float YawStep = 5.625f;
// A scene that locks the player for more normal frames than this holds the adjustment.
constexpr std::uint32_t HeldFramesBeforeYield = 30;
// A lock or push mask of 255 switches the buttons' turns off.
constexpr std::uint8_t MaskOff = 255;
constexpr float DegreesPerDirection = 45.0f;
// A point that moves further than this (16.16: 256 units) in a frame restarts the smoothing.
constexpr std::int64_t HistoryJump = 0x1000000;
// The steady follow takes its target once closer than this.
constexpr std::int64_t FollowReach = 3;
// The pivot stands this far (16.16) above the followed actor, where the field camera aims.
constexpr std::int32_t PivotLift = 32 * 65536;
// The pitch can raise the eye to this elevation (degrees), and no further.
constexpr double HighestElevation = 85.0;
constexpr double FixedOne = 65536.0;
// The far limit moves by this much for each unit that the adjustment lengthens the eye's distance.
constexpr double DepthShiftPerUnit = 0.1875;

// The adjustment's values, or the field camera's own view when there are no settings.
struct FAdjustment
{
    float Zoom = 1.0f;
    float Tilt = 0.0f;
    float Turn = 0.0f;
    bool YieldsToScenes = true;
    bool SteadyFollow = false;
};

FAdjustment AdjustmentOf(const FPlayerCamera& camera) noexcept
{
    if (camera.Settings == nullptr)
        return {};
    const FGameSettings& settings = *camera.Settings;
    return {settings.CameraZoom, settings.CameraTilt, settings.CameraTurn, settings.CameraYieldsToScenes != 0,
            settings.CameraSteadyFollow != 0};
}

// The smoothstep of the blend: the weight of the adjustment.
float BlendWeight(float blend) noexcept
{
    return (3.0f - 2.0f * blend) * blend * blend;
}

// Input the host hands over is taken only when it is a number; anything else counts as no input.
float Finite(float value) noexcept
{
    return std::isfinite(value) ? value : 0.0f;
}

float ZoomedBy(float zoom, float step) noexcept
{
    return std::clamp(zoom * std::exp2(-step), ZoomMin, ZoomMax);
}

float TiltedBy(float tilt, float step) noexcept
{
    return std::clamp(tilt + step, TiltMin, TiltMax);
}

// The turn setting after a turn input of `step` degrees (not 0) within the limits.
float TurnedBy(float turn, float step, const FYawLimits& limits) noexcept
{
    if (limits.FullCircle)
        return WrapDegrees(WrapDegrees(turn) + step);
    const float within = std::clamp(WrapDegrees(turn), limits.Min, limits.Max);
    return std::clamp(within + step, limits.Min, limits.Max);
}

// `from` moved toward `to` by at most `step`: the shorter way round, wrapped, on a full circle. Within the
// limits the result stays between the two (the sum's rounding could pass `to`, and so the limit).
float YawToward(float from, float to, float step, bool fullCircle) noexcept
{
    if (fullCircle)
        return WrapDegrees(from + std::clamp(WrapDegrees(to - from), -step, step));
    return std::clamp(from + std::clamp(to - from, -step, step), std::min(from, to), std::max(from, to));
}

std::int32_t Saturate32(std::int64_t value) noexcept
{
    return static_cast<std::int32_t>(Clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                         std::numeric_limits<std::int32_t>::max()));
}

std::array<std::int32_t, 3> WholeUnits(const FLongVector& v) noexcept
{
    return {ShiftRightArithmetic(v.X, 16), ShiftRightArithmetic(v.Y, 16), ShiftRightArithmetic(v.Z, 16)};
}

double DistanceBetween(const FLongVector& a, const FLongVector& b) noexcept
{
    const double dx = double(a.X) - double(b.X);
    const double dy = double(a.Y) - double(b.Y);
    const double dz = double(a.Z) - double(b.Z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

FLongVector Shifted(const FLongVector& v, const FLongVector& by) noexcept
{
    return {Add32(v.X, by.X), Add32(v.Y, by.Y), Add32(v.Z, by.Z)};
}

// A scripted camera move under way: an animation of the zoom, elevation or distance with frames to go
// and a step, a shake, or a turn the buttons did not start.
bool ScriptedMoveRuns(const FFieldCamera& camera) noexcept
{
    const auto animates = [&camera](std::uint32_t flag, const FFieldCameraAnimation& animation)
    { return (camera.Flags & flag) != 0 && animation.Frames > 1 && animation.Step != 0; };
    return animates(CameraFlagZoomAnimation, camera.ZoomAnimation) ||
           animates(CameraFlagElevationAnimation, camera.ElevationAnimation) ||
           animates(CameraFlagDistanceAnimation, camera.DistanceAnimation) || camera.ShakeOn != 0 ||
           (camera.TurnFrames != 0 && camera.TurnByButton == 0);
}

// One coordinate of the steady follow: returns the weighted offset from the target to the follow point.
std::int32_t FollowAxis(std::int32_t& follow, std::int32_t target, std::int32_t wanted, bool snap,
                        bool normalFrame, float weight) noexcept
{
    if (snap)
    {
        follow = target;
    }
    else if (normalFrame)
    {
        const std::int64_t gap = std::int64_t{wanted} - follow;
        follow = std::llabs(gap) < FollowReach ? wanted : static_cast<std::int32_t>(follow + gap / 3);
    }
    return RoundToInt32(double(weight) * (double(follow) - double(target)));
}

// p eased toward the average by `ease` (0 to 1).
std::int32_t Eased(std::int32_t p, std::int64_t average, double ease) noexcept
{
    return Saturate32(p + RoundToInt<std::int64_t>(double(average - p) * ease));
}

// A point turned by the angle (its cosine and sine) about the vertical through the pivot.
FLongVector TurnedAbout(const FLongVector& p, const FLongVector& pivot, double cosine, double sine) noexcept
{
    const double x = double(p.X) - double(pivot.X);
    const double z = double(p.Z) - double(pivot.Z);
    return {Saturate32(RoundToInt<std::int64_t>(x * cosine + z * sine) + pivot.X), p.Y,
            Saturate32(RoundToInt<std::int64_t>(z * cosine - x * sine) + pivot.Z)};
}

} // namespace

float WrapDegrees(float x) noexcept
{
    float wrapped = std::fmod(x, 360.0f);
    if (wrapped <= -180.0f)
        wrapped += 360.0f;
    else if (wrapped > 180.0f)
        wrapped -= 360.0f;
    return wrapped;
}

FYawLimits YawLimits(const FFieldCamera& camera) noexcept
{
    if ((camera.Flags & CameraFlagNoButtonRotation) != 0 || camera.LockMask == MaskOff ||
        camera.PushMask == MaskOff)
        return {};
    const std::uint8_t blocked = camera.LockMask | camera.PushMask;
    if (blocked == 0)
        return {-180.0f, 180.0f, true};
    const std::int32_t direction = ShiftRightArithmetic(camera.TargetYaw, 9) & 7;
    if ((blocked & DirectionMaskBit(direction)) != 0)
        return {};
    const auto freeSteps = [&](std::int32_t sense)
    {
        std::int32_t count = 0;
        while (count < 7 && (blocked & DirectionMaskBit(direction + sense * (count + 1))) == 0)
            ++count;
        return static_cast<float>(count);
    };
    return {-std::min(DegreesPerDirection * freeSteps(-1), 180.0f),
            std::min(DegreesPerDirection * freeSteps(1), 180.0f), false};
}

void CommitCameraInput(FPlayerCamera& camera, const FFieldCamera& working, bool held)
{
    const float yaw = Finite(camera.PendingYaw);
    const float pitch = Finite(camera.PendingPitch);
    const float zoom = Finite(camera.PendingZoom);
    const bool reset = camera.ResetPending != 0;
    camera.PendingYaw = 0.0f;
    camera.PendingPitch = 0.0f;
    camera.PendingZoom = 0.0f;
    camera.ResetPending = 0;
    camera.PendingExtra = 0.0f;
    if (camera.Settings == nullptr)
        return;

    FGameSettings& settings = *camera.Settings;
    if (reset)
    {
        settings.CameraZoom = ResetZoom;
        settings.CameraTurn = 0.0f;
        return;
    }
    if (held)
        return;
    settings.CameraZoom = ZoomedBy(settings.CameraZoom, zoom);
    settings.CameraTilt = TiltedBy(settings.CameraTilt, pitch);
    if (yaw != 0.0f)
    {
        settings.CameraTurn = TurnedBy(settings.CameraTurn, yaw, YawLimits(working));
        camera.YawInputThisFrame += std::fabs(yaw);
    }
}

FLongVector SteadyFollow(FPlayerCamera& camera, const FFieldCamera& working, bool instant, bool normalFrame,
                         float weight)
{
    const bool snap = instant || !AdjustmentOf(camera).SteadyFollow;
    const std::int32_t x =
        FollowAxis(camera.FollowX, working.Target.X, working.WantedTarget.X, snap, normalFrame, weight);
    const std::int32_t z =
        FollowAxis(camera.FollowZ, working.Target.Z, working.WantedTarget.Z, snap, normalFrame, weight);
    return {x, 0, z};
}

FCameraPoints SmoothCameraHistory(FPlayerCamera& camera, const FCameraPoints& points, bool instant,
                                  bool normalFrame, float weight)
{
    const auto parts = [](const FCameraPoints& p)
    { return std::array<std::int32_t, 6>{p.Eye.X, p.Eye.Y, p.Eye.Z, p.Target.X, p.Target.Y, p.Target.Z}; };
    const std::array<std::int32_t, 6> now = parts(points);
    const std::array<std::int32_t, 6> newest = parts(camera.History[0]);
    bool jumped = false;
    for (std::size_t k = 0; k < now.size(); ++k)
        jumped = jumped || std::llabs(std::int64_t{now[k]} - newest[k]) > HistoryJump;

    if (instant || jumped)
    {
        camera.History.fill(points);
    }
    else if (normalFrame)
    {
        std::copy_backward(camera.History.begin(), camera.History.end() - 1, camera.History.end());
        camera.History[0] = points;
    }

    std::array<std::int64_t, 6> sums{};
    for (const FCameraPoints& record : camera.History)
    {
        const std::array<std::int32_t, 6> values = parts(record);
        for (std::size_t k = 0; k < sums.size(); ++k)
            sums[k] += values[k];
    }
    const double ease = 1.0 - double(weight);
    std::array<std::int32_t, 6> eased{};
    for (std::size_t k = 0; k < eased.size(); ++k)
        eased[k] = Eased(now[k], sums[k] / 4, ease);
    return {{eased[0], eased[1], eased[2]}, {eased[3], eased[4], eased[5]}};
}

FCameraPoints OrbitEye(const FLongVector& eye, const FLongVector& target, const FLongVector& pivot,
                       float zoom, float pitch, float yaw) noexcept
{
    FCameraPoints out{eye, target};
    if (yaw != 0.0f)
    {
        const double angle = double(yaw) * std::numbers::pi / 180.0;
        const double cosine = std::cos(angle);
        const double sine = std::sin(angle);
        out.Eye = TurnedAbout(eye, pivot, cosine, sine);
        out.Target = TurnedAbout(target, pivot, cosine, sine);
    }

    const double dx = (double(out.Eye.X) - double(out.Target.X)) / FixedOne;
    const double dy = (double(out.Eye.Y) - double(out.Target.Y)) / FixedOne;
    const double dz = (double(out.Eye.Z) - double(out.Target.Z)) / FixedOne;
    const double level = std::sqrt(dx * dx + dz * dz);
    std::array<double, 3> offset{dx * zoom, dy * zoom, dz * zoom};
    if (level > 1.0 / FixedOne)
    {
        // y grows downward: an eye above its target has a negative dy and a positive elevation.
        const double elevation = std::atan2(-dy, level) * 180.0 / std::numbers::pi;
        const double raised = std::min(elevation + double(pitch), std::max(elevation, HighestElevation));
        const double radians = raised * std::numbers::pi / 180.0;
        const double distance = std::sqrt(dy * dy + level * level) * double(zoom);
        const double across = distance * std::cos(radians);
        offset = {across * dx / level, -distance * std::sin(radians), across * dz / level};
    }
    out.Eye = {RoundToInt32(double(out.Target.X) + offset[0] * FixedOne),
               RoundToInt32(double(out.Target.Y) + offset[1] * FixedOne),
               RoundToInt32(double(out.Target.Z) + offset[2] * FixedOne)};
    return out;
}

FPlayerCameraAngles FPlayerCamera::View() const
{
    const float yaw = Finite(PendingYaw);
    const float pitch = Finite(PendingPitch);
    const float zoom = Finite(PendingZoom);
    if (HasView == 0 || Held != 0 || ResetPending != 0 || Settings == nullptr ||
        (yaw == 0.0f && pitch == 0.0f && zoom == 0.0f))
        return {FrameView.Zoom, FrameView.Pitch, FrameView.Yaw};

    const FAdjustment adjustment = AdjustmentOf(*this);
    const FYawLimits limits{YawMin, YawMax, FullCircle != 0};
    float turn = adjustment.Turn;
    if (yaw != 0.0f)
        turn = TurnedBy(turn, yaw, limits);
    // Ahead of the committed turn by no more than the input's own size.
    turn = YawToward(CurrentYaw, turn, std::fabs(yaw), limits.FullCircle);
    const float weight = BlendWeight(Blend);
    return {std::pow(ZoomedBy(adjustment.Zoom, zoom), weight), weight * TiltedBy(adjustment.Tilt, pitch),
            weight * turn};
}

std::array<float, 12> FPlayerCamera::Apply(float zoom, float pitch, float yaw) const
{
    const FCameraLookSource& source = InputFrozen != 0 ? KeptSource : Source;
    const FCameraPoints orbited = OrbitEye(source.Eye, source.Target, source.Pivot, zoom, pitch, yaw);
    return FFloatTransform::ToMatrix3x4(FieldLookAtPrecise(Camera, orbited.Eye, orbited.Target)).M;
}

std::int16_t FPlayerCamera::YawAngle12() const
{
    return Wrap16(-std::int64_t{RoundToInt32(double(View().Yaw) * 4096.0 / 360.0)});
}

void BuildPlayerView(FPlayerCamera& camera, float zoom, float pitch, float yaw)
{
    FFieldView& view = camera.FrameView;
    const FFieldCamera& own = camera.Camera;
    view.Zoom = zoom;
    view.Pitch = pitch;
    view.Yaw = yaw;
    view.ConsoleView = zoom == 1.0f && pitch == 0.0f && yaw == 0.0f && camera.FollowShifted == 0;
    view.FloatLookAt = camera.Apply(zoom, pitch, yaw);
    view.HasFloatLookAt = true;

    if (view.ConsoleView)
    {
        view.DerivedViews = own.DerivedViews;
        view.Distance = own.DerivedDistance;
        view.Eye = WholeUnits(own.Eye);
        view.Target = WholeUnits(own.Target);
        view.DepthShift = 0;
        return;
    }

    // The rotation comes from the look-at source as Apply turns it, the positions from the frame's camera
    // turned about the frame's pivot.
    const FCameraLookSource& source = camera.InputFrozen != 0 ? camera.KeptSource : camera.Source;
    const FCameraPoints looked = OrbitEye(source.Eye, source.Target, source.Pivot, zoom, pitch, yaw);
    const FCameraPoints placed = OrbitEye(own.Eye, own.Target, camera.KeptSource.Pivot, zoom, pitch, yaw);
    FFieldCamera moved = own;
    moved.Eye = placed.Eye;
    moved.Target = placed.Target;
    BuildCameraViews(moved, FieldLookAt(looked.Eye, looked.Target));
    view.DerivedViews = moved.DerivedViews;
    view.Distance = moved.DerivedDistance;
    view.Eye = WholeUnits(placed.Eye);
    view.Target = WholeUnits(placed.Target);
    const double lengthened =
        DistanceBetween(placed.Eye, placed.Target) - DistanceBetween(own.Eye, own.Target);
    view.DepthShift = RoundToInt32(lengthened / FixedOne * DepthShiftPerUnit);
}

const FFieldView& UpdatePlayerCamera(FPlayerCamera& camera, const FFieldState& state, bool normalFrame,
                                     bool newMap)
{
    FFieldCamera working = state.Camera;
    const FAdjustment adjustment = AdjustmentOf(camera);

    // Normal frames with the player locked; the count stops at its largest value rather than start over.
    if (normalFrame && state.PlayerLock == 0)
        camera.HeldFrames = 0;
    else if (normalFrame && camera.HeldFrames < std::numeric_limits<std::uint32_t>::max())
        camera.HeldFrames += 1;
    const bool held = working.Mode == CameraModePaths ||
                      (state.PlayerLock != 0 && ScriptedMoveRuns(working)) ||
                      (adjustment.YieldsToScenes && camera.HeldFrames > HeldFramesBeforeYield);

    CommitCameraInput(camera, working, held);
    const FAdjustment committed = AdjustmentOf(camera);
    const FYawLimits limits = YawLimits(working);
    camera.YawMin = limits.Min;
    camera.YawMax = limits.Max;
    camera.FullCircle = limits.FullCircle ? 1 : 0;
    camera.Held = held ? 1 : 0;

    float targetYaw = WrapDegrees(committed.Turn);
    if (!limits.FullCircle)
        targetYaw = std::clamp(targetYaw, limits.Min, limits.Max);

    // The blend and the turn: at once on the first frame, a map entry or frozen input, else by steps.
    const bool instant = camera.HasView == 0 || newMap || state.InputFreeze != 0;
    const float blendGoal = held ? 0.0f : 1.0f;
    if (instant)
    {
        camera.Blend = blendGoal;
        camera.CurrentYaw = targetYaw;
    }
    else
    {
        if (normalFrame)
            camera.Blend += std::clamp(blendGoal - camera.Blend, -BlendStep, BlendStep);
        const float step = (normalFrame ? YawStep : 0.0f) + camera.YawInputThisFrame;
        camera.CurrentYaw = YawToward(camera.CurrentYaw, targetYaw, step, limits.FullCircle);
    }
    camera.YawInputThisFrame = 0.0f;
    const float weight = BlendWeight(camera.Blend);

    // The steady follow's lead, the smoothing and the shake.
    const FLongVector lead = SteadyFollow(camera, working, instant, normalFrame, weight);
    working.Eye = Shifted(working.Eye, lead);
    working.Target = Shifted(working.Target, lead);
    const FCameraPoints smoothed =
        SmoothCameraHistory(camera, {working.Eye, working.Target}, instant, normalFrame, weight);
    working.Eye = Shifted(smoothed.Eye, working.ShakeOffset);
    working.Target = Shifted(smoothed.Target, working.ShakeOffset);
    camera.FollowShifted = lead.X != 0 || lead.Z != 0 ? 1 : 0;

    // The pivot: the target on paths or without the followed actor's script state, else the actor lifted
    // to where the field camera aims.
    FLongVector pivot = working.Target;
    if (working.Mode != CameraModePaths && working.FollowedActor < state.ActorScripts.size())
    {
        const FFieldActorScript& actor = state.ActorScripts[working.FollowedActor];
        pivot = {actor.Position(0), Sub32(actor.Position(1), PivotLift), actor.Position(2)};
    }
    const FCameraLookSource made{working.Eye, working.Target, pivot};
    if (instant)
        camera.Source = made;
    else if (normalFrame)
        camera.Source = camera.NextSource;
    camera.NextSource = made;

    camera.HasView = 1;
    camera.Camera = working;
    camera.KeptSource = made;
    camera.InputFrozen = state.InputFreeze != 0 ? 1 : 0;

    camera.AppliedYaw = weight * camera.CurrentYaw;
    BuildPlayerView(camera, std::pow(committed.Zoom, weight), weight * committed.Tilt, camera.AppliedYaw);
    return camera.FrameView;
}

} // namespace Varnoth
