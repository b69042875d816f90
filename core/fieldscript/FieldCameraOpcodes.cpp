// The camera's settings and their animations: pitch, screen distance, zoom and yaw, smoothing, follow mode,
// bounds, tilt, flags, the saved registers and the reads back into variables.
//
// The handlers only write the field's camera record; the field runtime plays its animations frame by frame,
// so each stored value is the one the runtime steps from. Scripts give triples as x, z, y; the record keeps
// x, y, z. The opcodes marked free let the run start one more instruction in the frame.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

#include <array>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The camera flag bit that CameraScreenDistance clears.
constexpr std::uint32_t CameraFlagScreenDistanceCleared = 0x2000;
// The number of snap frames a change of no length adds.
constexpr std::int32_t SnapFramesOfInstantChange = 2;
// CameraScriptMode: the 4.12 orbit scale of 1.0 and the smoothing divisors it sets.
constexpr std::uint16_t OrbitScaleOne = 4096;
constexpr std::int32_t ScriptModeSmoothing = 12;
// CameraFollowMode's advance when it leaves the armed mode: twice its length, as the disc's scripts ran.
constexpr std::uint32_t FollowModeDisarmAdvance = 6;

// An animation from the current value toward the target over `frames` frames (not 0): the value and
// the target's difference in 16.16, the difference's low 16 bits only, divided truncating.
void StartAnimation(FFieldCameraAnimation& animation, std::int32_t current, std::int32_t target,
                    std::int32_t frames) noexcept
{
    animation.Frames = static_cast<std::uint16_t>(frames);
    animation.Value = ShiftLeft32(current, 16);
    animation.Step = ConsoleDivide(ShiftLeft32(Sub32(target, current), 16), frames);
}

// CameraSet p q r (A0): Pitch = q; the yaw code (p - 4) AND 7 in eighths of a turn; ScreenDistance and
// the frame's projection distance = r.
void CameraSet(FFieldState& state)
{
    const std::int32_t yawCode = OperandValue(state, 1);
    const std::int32_t pitch = OperandValue(state, 3);
    const std::int32_t distance = OperandValue(state, 5);
    FFieldCamera& camera = state.Camera;
    const std::int32_t eighth = Sub32(yawCode, 4) & 7;
    camera.Elevation = static_cast<std::uint16_t>(pitch);
    camera.Yaw = static_cast<std::uint16_t>(eighth * 512);
    camera.TargetYaw = eighth * 512;
    camera.YawFixed = ShiftLeft32(eighth, 25);
    camera.Distance = distance;
    state.ProjectionDistance = Wrap16(distance);
    Advance(state, 7);
}

// CameraPitch t f (A4 o80 f): the pitch (Elevation) animates to t over (f AND 0x7F) frames; 0 frames
// snap: SnapFrames = 2 and the whole difference in one frame.
void CameraPitch(FFieldState& state)
{
    const std::uint16_t target = static_cast<std::uint16_t>(OperandFlagged(state, 1, 3, 0x80));
    std::int32_t frames = OperandByte(state, 3) & 0x7F;
    FFieldCamera& camera = state.Camera;
    if (frames == 0)
    {
        camera.SnapFrames = SnapFramesOfInstantChange;
        frames = 1;
    }
    camera.Flags |= CameraFlagElevationAnimation;
    StartAnimation(camera.ElevationAnimation, camera.Elevation, target, frames);
    Advance(state, 4);
}

// CameraScreenDistance t n (B6): the screen distance animates to t over n frames, or takes t at once
// with 2 snap frames more when n is 0.
void CameraScreenDistance(FFieldState& state)
{
    const std::int32_t target = OperandValue(state, 1);
    const std::int32_t frames = OperandValue(state, 3);
    FFieldCamera& camera = state.Camera;
    if (frames != 0)
    {
        StartAnimation(camera.DistanceAnimation, camera.Distance, target, frames);
        camera.Flags |= CameraFlagDistanceAnimation;
    }
    else
    {
        camera.SnapFrames = Add32(camera.SnapFrames, SnapFramesOfInstantChange);
        camera.Distance = target;
        camera.DistanceAnimation.Frames = 0;
    }
    camera.Flags &= ~CameraFlagScreenDistanceCleared;
    Advance(state, 5);
}

// CameraZoom t n (9D v b): the zoom animates to t over n frames; 0 frames add 2 snap frames and take 1.
void CameraZoom(FFieldState& state)
{
    const std::int32_t target = OperandValue(state, 1);
    std::int32_t frames = OperandByte(state, 3);
    FFieldCamera& camera = state.Camera;
    if (frames == 0)
    {
        camera.SnapFrames = Add32(camera.SnapFrames, SnapFramesOfInstantChange);
        frames = 1;
    }
    camera.Flags |= CameraFlagZoomAnimation;
    StartAnimation(camera.ZoomAnimation, camera.Zoom, target, frames);
    Advance(state, 4);
}

// CameraSetSmoothing p q (9B): the target's and the eye's smoothing divisors; a divisor of 0 is 1 (no
// smoothing). Free.
void CameraSetSmoothing(FFieldState& state)
{
    const std::int32_t target = OperandValue(state, 1);
    const std::int32_t eye = OperandValue(state, 3);
    state.Camera.TargetDivisor = target == 0 ? 1 : target;
    state.Camera.EyeDivisor = eye == 0 ? 1 : eye;
    ExtendRunBudget(state, 1);
    Advance(state, 5);
}

// CameraFollowMode v (9A), by the follow mode (the record's Mode): off, the buttons may turn the camera
// again; armed, v != 0 starts following with smoothing v, v = 0 disarms and snaps; following (or any
// other mode), the instruction repeats without a yield until the mode changes or the budget is spent.
void CameraFollowMode(FFieldState& state)
{
    FFieldCamera& camera = state.Camera;
    if (camera.Mode == CameraModeFollow)
    {
        camera.Flags &= ~CameraFlagNoButtonRotation;
        Advance(state, 3);
        return;
    }
    if (camera.Mode != CameraModePaths)
        return;
    const std::int32_t smoothing = OperandValue(state, 1);
    if (smoothing != 0)
    {
        camera.Mode = CameraModeCatchUp;
        camera.TargetDivisor = smoothing;
        camera.EyeDivisor = smoothing;
        Advance(state, 3);
        return;
    }
    camera.Flags &= ~CameraFlagNoButtonRotation;
    camera.Mode = CameraModeFollow;
    camera.SnapFrames = SnapFramesOfInstantChange;
    Advance(state, FollowModeDisarmAdvance);
}

// CameraScriptMode (99): the camera is armed for the scripts, with the registers taken from the yaw,
// the pitch and the zoomed distance; the run may start 4 more instructions.
void CameraScriptMode(FFieldState& state)
{
    ExtendRunBudget(state, 4);
    FFieldCamera& camera = state.Camera;
    camera.Mode = CameraModePaths;
    Advance(state, 1);
    camera.ScaleWord = OrbitScaleOne;
    camera.TargetDivisor = ScriptModeSmoothing;
    camera.EyeDivisor = ScriptModeSmoothing;
    camera.ScriptYaw = camera.Yaw;
    camera.ScriptPitch = camera.Elevation;
    camera.ScriptDistance = ShiftRightArithmetic(Mul32(camera.Zoom, camera.Distance), 12);
    camera.Flags |= CameraFlagNoButtonRotation;
}

// SetCameraFollowActor a (FEAA): the actor the camera follows; an empty party slot gives 255.
void SetCameraFollowActor(FFieldState& state)
{
    state.Camera.FollowedActor = static_cast<std::uint8_t>(ResolveActorCode(state, OperandByte(state, 1)));
    Advance(state, 2);
}

// SetCameraFollowY b (FE25): whether the target keeps the actor's height outside the camera region.
void SetCameraFollowY(FFieldState& state)
{
    state.Camera.FollowY = OperandByte(state, 1);
    Advance(state, 2);
}

// SetCameraLockMask v (A1): the eight directions the buttons cannot turn to; the low byte.
void SetCameraLockMask(FFieldState& state)
{
    state.Camera.LockMask = static_cast<std::uint8_t>(OperandValue(state, 1));
    Advance(state, 3);
}

// SetCameraBounds x0 z0 width depth (E6 h h h h): the depth is kept negated.
void SetCameraBounds(FFieldState& state)
{
    std::array<std::int16_t, 4>& bounds = state.Camera.Bounds;
    for (std::uint32_t i = 0; i < 3; ++i)
        bounds[i] = static_cast<std::int16_t>(OperandWord(state, 1 + 2 * i));
    bounds[3] = Wrap16(Neg32(static_cast<std::int16_t>(OperandWord(state, 7))));
    Advance(state, 9);
}

// The three angles x, z, y of o80 o40 o20 f as x, y, z (an FE opcode: offsets from its second byte).
FShortVector ScriptAngles(FFieldState& state)
{
    const std::int16_t x = Wrap16(OperandFlagged(state, 1, 7, 0x80));
    const std::int16_t z = Wrap16(OperandFlagged(state, 3, 7, 0x40));
    const std::int16_t y = Wrap16(OperandFlagged(state, 5, 7, 0x20));
    return {x, y, z};
}

// SetCameraTilt x z y (FE48).
void SetCameraTilt(FFieldState& state)
{
    state.Camera.Tilt = ScriptAngles(state);
    Advance(state, 8);
}

// SetSceneRotation x z y (FE6F).
void SetSceneRotation(FFieldState& state)
{
    state.Camera.SceneRotation = ScriptAngles(state);
    Advance(state, 8);
}

template <std::uint32_t Bit> void SetCameraFlag(FFieldState& state)
{
    state.Camera.Flags |= Bit;
    Advance(state, 1);
}

template <std::uint32_t Bit> void ClearCameraFlag(FFieldState& state)
{
    state.Camera.Flags &= ~Bit;
    Advance(state, 1);
}

// WaitCameraFlags b (A2): the instruction repeats while any flag of b is set (no yield).
void WaitCameraFlags(FFieldState& state)
{
    if ((OperandByte(state, 1) & state.Camera.Flags) != 0)
        return;
    Advance(state, 2);
}

// CameraYawReg, CameraPitchReg, CameraDistanceReg w b (AF, B0, B1): b != 0 sets the register to the word w
// itself; b = 0 stores the register into the variable at address w (its low 16 bits). Free.
template <typename TRegister, TRegister FFieldCamera::*Register> void CameraRegister(FFieldState& state)
{
    const std::uint16_t word = OperandWord(state, 1);
    TRegister& reg = state.Camera.*Register;
    if (OperandByte(state, 3) != 0)
        reg = static_cast<TRegister>(word);
    else
        WriteFieldVariable(state, word, static_cast<std::int32_t>(reg));
    ExtendRunBudget(state, 1);
    Advance(state, 4);
}

// The integer parts of a 16.16 point into the variables V V V in the scripts' order x, z, y. Free.
template <FLongVector FFieldCamera::*Point, std::uint32_t Length> void GetCameraPoint(FFieldState& state)
{
    const FLongVector& point = state.Camera.*Point;
    StoreOperandVariable(state, 1, FixedIntegerPart(point.X));
    StoreOperandVariable(state, 3, FixedIntegerPart(point.Z));
    StoreOperandVariable(state, 5, FixedIntegerPart(point.Y));
    ExtendRunBudget(state, 1);
    Advance(state, Length);
}

// GetCameraDirection V (A5): the wanted view's eighth of a turn, counted the other way:
// NOT((direction - 256) >> 9) AND 7 of the signed 16-bit direction.
void GetCameraDirection(FFieldState& state)
{
    const std::int32_t direction = static_cast<std::int16_t>(state.Camera.WantedViewYaw);
    StoreOperandVariable(state, 1, ~ShiftRightArithmetic(Sub32(direction, 256), 9) & 7);
    Advance(state, 3);
}

// GetCameraZoom V (FE22): the screen distance.
void GetCameraZoom(FFieldState& state)
{
    StoreOperandVariable(state, 1, state.Camera.Distance);
    Advance(state, 3);
}

} // namespace

void RegisterCameraOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xA0, &CameraSet);
    registry.Set(0xA4, &CameraPitch);
    registry.Set(0xB6, &CameraScreenDistance);
    registry.Set(0x9D, &CameraZoom);
    registry.Set(0x9B, &CameraSetSmoothing);
    registry.Set(0x9A, &CameraFollowMode);
    registry.Set(0x99, &CameraScriptMode);
    registry.Set(0xFEAA, &SetCameraFollowActor);
    registry.Set(0xFE25, &SetCameraFollowY);
    registry.Set(0xA1, &SetCameraLockMask);
    registry.Set(0xE6, &SetCameraBounds);
    registry.Set(0xFE48, &SetCameraTilt);
    registry.Set(0xFE6F, &SetSceneRotation);
    registry.Set(0xB7, &SetCameraFlag<CameraFlagNoGroundClamp>);
    registry.Set(0xB8, &ClearCameraFlag<CameraFlagNoGroundClamp>);
    registry.Set(0x77, &SetCameraFlag<CameraFlagNoButtonRotation>);
    registry.Set(0x76, &ClearCameraFlag<CameraFlagNoButtonRotation>);
    registry.Set(0xA2, &WaitCameraFlags);
    registry.Set(0xAF, &CameraRegister<std::uint16_t, &FFieldCamera::ScriptYaw>);
    registry.Set(0xB0, &CameraRegister<std::uint16_t, &FFieldCamera::ScriptPitch>);
    registry.Set(0xB1, &CameraRegister<std::int32_t, &FFieldCamera::ScriptDistance>);
    registry.Set(0xAE, &GetCameraPoint<&FFieldCamera::WantedEye, 7>);
    registry.Set(0xAD, &GetCameraPoint<&FFieldCamera::WantedTarget, 7>);
    registry.Set(0xFEA9, &GetCameraPoint<&FFieldCamera::Eye, 7>);
    registry.Set(0xFEA8, &GetCameraPoint<&FFieldCamera::Target, 7>);
    registry.Set(0xA5, &GetCameraDirection);
    registry.Set(0xFE22, &GetCameraZoom);
}

} // namespace Varnoth
