// Camera turns by eighths and screen shakes.
//
// A turn is only set up here: the field runtime plays it frame by frame from the yaw step, and the turn
// opcodes wait (yielding) while one is under way. In the map's init scripts CameraRotate takes effect at
// once. A shake sets three amplitude steps that the runtime applies over its frames. Every stored value
// is the one the runtime steps from, so the 16.16 steps keep the console's wrapped 32-bit arithmetic.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptFault.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The snap frames that a turn of no length adds.
constexpr std::int32_t SnapFramesOfInstantTurn = 2;
// One eighth of a turn is 512 angle units: 1 << 25 in 16.16.
constexpr std::int32_t EighthUnits = 512;
constexpr unsigned EighthFixedShift = 25;
// The largest code of a direction and a yaw code together (eight by eight).
constexpr std::uint32_t LargestTurnCode = 63;
// A shake fading out lasts two frames more.
constexpr std::int32_t ShakeFadeExtraFrames = 2;

// The yaw of yaw code d: ((d + 4) AND 7) x 512, as (d x 512 + 2,048) AND 0xE00.
std::int32_t YawOfCode(std::int32_t code) noexcept
{
    return Add32(Mul32(code, EighthUnits), 4 * EighthUnits) & 0xE00;
}

// A turn's length: 0 frames add 2 to SnapFrames and become 1.
std::int32_t TurnLength(FFieldCamera& camera, std::int32_t frames) noexcept
{
    if (frames != 0)
        return frames;
    camera.SnapFrames = Add32(camera.SnapFrames, SnapFramesOfInstantTurn);
    return 1;
}

// CameraRotate d n (B5 v v): turn to yaw code d over n frames; always yields.
void CameraRotate(FFieldState& state)
{
    const std::int32_t code = OperandValue(state, 1);
    const std::int32_t frames = OperandValue(state, 3);
    FFieldCamera& camera = state.Camera;
    YieldRun(state);
    if (!state.InitScriptsDone)
    {
        // The map's init: the yaw at once; the 16.16 yaw too when the fix is on, else the runtime swings
        // the camera there from the old yaw.
        camera.Yaw = static_cast<std::uint16_t>(YawOfCode(code));
        camera.TargetYaw = YawOfCode(code);
        if (state.FixFlags[FieldFixInitTurnTurnsWhole] != 0)
            camera.YawFixed = Add32(ShiftLeft32(code, EighthFixedShift), 0x8000000) & 0xE000000;
        Advance(state, 5);
        return;
    }
    if (camera.TurnFrames != 0)
        return;
    // g: the camera's current eighth counted the other way (Direction), e = d + 8g.
    const std::int32_t direction = static_cast<std::int16_t>(camera.WantedViewYaw);
    const std::int32_t eighth = (7 - ShiftRightArithmetic(Sub32(direction, 256), 9)) & 7;
    const std::int32_t turnCode = Add32(code, 8 * eighth);
    if (static_cast<std::uint32_t>(turnCode) > LargestTurnCode)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, turnCode);
        return;
    }
    const std::int32_t length = TurnLength(camera, frames);
    // The signed eighths from the current direction to the new one, -3 to +4 (half a turn the positive
    // way).
    const std::int32_t eighths = (((turnCode % 8) - (turnCode / 8) + 3) & 7) - 3;
    camera.TurnFrames = static_cast<std::uint16_t>(length);
    camera.TurnByButton = 0;
    camera.TargetYaw = YawOfCode(code);
    camera.YawStep = ConsoleDivide(ShiftLeft32(eighths, EighthFixedShift), length);
    Advance(state, 5);
}

// CameraTurnStep n (C7 v) and CameraTurnStep2 (C8 v): one eighth further over n frames; always yields.
void CameraTurnStep(FFieldState& state)
{
    const std::int32_t frames = OperandValue(state, 1);
    FFieldCamera& camera = state.Camera;
    YieldRun(state);
    if (camera.TurnFrames != 0)
        return;
    const std::int32_t length = TurnLength(camera, frames);
    camera.TargetYaw = Add32(camera.TargetYaw, EighthUnits);
    camera.TurnFrames = static_cast<std::uint16_t>(length);
    camera.TurnByButton = 0;
    camera.YawStep = ConsoleDivide(ShiftLeft32(1, EighthFixedShift), length);
    Advance(state, 3);
}

// The per-frame step from an amplitude to a target in whole units over m frames.
std::int32_t ShakeStep(std::int32_t target, std::int32_t amplitude, std::int32_t frames) noexcept
{
    return ConsoleDivide(Sub32(ShiftLeft32(target, 16), amplitude), frames);
}

// CameraShake a b c n (F2 v v v v): the amplitudes move to x a, y c, z b over n frames; all three 0
// fades the shake out over two frames more.
void CameraShake(FFieldState& state)
{
    const std::int32_t x = OperandValue(state, 1);
    const std::int32_t z = OperandValue(state, 3);
    const std::int32_t y = OperandValue(state, 5);
    const std::int32_t frames = OperandValue(state, 7);
    Advance(state, 9);
    FFieldCamera& camera = state.Camera;
    const std::int32_t length = frames != 0 ? frames : 1;
    camera.ShakeFrames = static_cast<std::uint16_t>(length);
    camera.ShakeOn = 1;
    // Without the fix the depth's step starts from the height's amplitude.
    const std::int32_t depthBase =
        state.FixFlags[FieldFixShakeDepthFromItsOwn] != 0 ? camera.ShakeAmplitude.Z : camera.ShakeAmplitude.Y;
    camera.ShakeAmplitudeStep.X = ShakeStep(x, camera.ShakeAmplitude.X, length);
    camera.ShakeAmplitudeStep.Y = ShakeStep(y, camera.ShakeAmplitude.Y, length);
    camera.ShakeAmplitudeStep.Z = ShakeStep(z, depthBase, length);
    const bool fadesOut = x == 0 && y == 0 && z == 0;
    if (fadesOut)
        camera.ShakeFrames = static_cast<std::uint16_t>(length + ShakeFadeExtraFrames);
    camera.ShakeStopWhenDone = fadesOut ? 1 : 0;
}

} // namespace

void RegisterCameraTurnOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xB5, &CameraRotate);
    registry.Set(0xC7, &CameraTurnStep);
    registry.Set(0xC8, &CameraTurnStep);
    registry.Set(0xF2, &CameraShake);
}

} // namespace Varnoth
