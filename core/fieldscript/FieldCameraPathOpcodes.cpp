// The camera's four points, the orbits around them and the straight paths between them.
//
// The points (the record's ExtraPoints) are the target path's start and end (0 and 1) and the eye path's
// start and end (2 and 3), 16.16 map units kept as x, y, z; scripts give and read them as x, z, y, the
// integer parts being the high 16 bits. CameraPathMove starts a path, which the field runtime then plays
// frame by frame into the camera's current target or eye, so every step stored here is the one it steps
// by. The opcodes marked free let the run start one more instruction in the frame.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldAngles.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"

#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The camera's point numbers: the target path's start and end, the eye path's start and end.
constexpr std::uint32_t TargetPathStart = 0;
constexpr std::uint32_t TargetPathEnd = 1;
constexpr std::uint32_t EyePathStart = 2;
constexpr std::uint32_t EyePathEnd = 3;
constexpr std::uint32_t CameraPointCount = 4;

// The orbit scale of 1.0 (4.12) that GetCameraOrbit sets.
constexpr std::uint16_t OrbitScaleOne = 4096;

// The integer parts of each axis of a - b, the difference taken in 16.16 and wrapping in 32 bits.
FLongVector WholeDifference(const FLongVector& a, const FLongVector& b) noexcept
{
    return {FixedIntegerPart(Sub32(a.X, b.X)), FixedIntegerPart(Sub32(a.Y, b.Y)), FixedIntegerPart(Sub32(a.Z, b.Z))};
}

FLongVector& CameraPoint(FFieldState& state, std::uint32_t point) noexcept
{
    return state.Camera.ExtraPoints[point];
}

// The three integer parts of a 16.16 point into the variables at `offset` and the two words after it, in
// the scripts' order x, z, y.
void StorePoint(FFieldState& state, std::uint32_t offset, const FLongVector& point)
{
    StoreOperandVariable(state, offset, FixedIntegerPart(point.X));
    StoreOperandVariable(state, offset + 2, FixedIntegerPart(point.Z));
    StoreOperandVariable(state, offset + 4, FixedIntegerPart(point.Y));
}

// A free instruction completes.
void CompleteFree(FFieldState& state, std::uint32_t length) noexcept
{
    ExtendRunBudget(state, 1);
    Advance(state, length);
}

// The angle of (x, y) by the field's arctangent table; 0 without one (only a field state made by hand
// lacks it), as the field's own directions take it.
std::int32_t FieldAngle(const FFieldState& state, std::int32_t y, std::int32_t x) noexcept
{
    return state.ArctanTable != nullptr ? Atan2Fixed(y, x, *state.ArctanTable) : 0;
}

// CamTargetFrom, CamTargetTo, CamEyeFrom, CameraSetEyeEnd x z y (61, 63, 65, A3: o80 o40 o20 f): the
// point = the three whole units << 16. Free.
template <std::uint32_t Point> void SetPointFromOperands(FFieldState& state)
{
    const std::int32_t x = OperandFlagged(state, 1, 7, 0x80);
    const std::int32_t z = OperandFlagged(state, 3, 7, 0x40);
    const std::int32_t y = OperandFlagged(state, 5, 7, 0x20);
    CameraPoint(state, Point) = {ShiftLeft32(x, 16), ShiftLeft32(y, 16), ShiftLeft32(z, 16)};
    CompleteFree(state, 8);
}

// CamTargetFromCurrent (60): point 0 = the wanted target (TargetGoal); CamEyeFromCurrent (64): point 2 =
// the wanted eye (EyeGoal). Free.
template <std::uint32_t Point, FLongVector FFieldCamera::*Goal> void SetPointFromGoal(FFieldState& state)
{
    CameraPoint(state, Point) = state.Camera.*Goal;
    CompleteFree(state, 1);
}

// CamTargetToActor a (62): point 1 = the actor's position; CamEyeToActor a (66): point 3. An empty party
// slot stands for the leader's slot; an actor without a script state is fault 3 and the pc stays. Free.
template <std::uint32_t Point> void SetPointFromActor(FFieldState& state)
{
    std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor == NoActor)
        actor = state.PartyActors[0];
    const FFieldActorScript* script = ScriptOfActor(state, actor);
    if (script == nullptr)
        return;
    CameraPoint(state, Point) = {script->Position(0), script->Position(1), script->Position(2)};
    CompleteFree(state, 2);
}

// CameraPathFromCurrent (AB): both target points = the wanted target, both eye points = the wanted eye.
// Free.
void CameraPathFromCurrent(FFieldState& state)
{
    FFieldCamera& camera = state.Camera;
    camera.ExtraPoints[TargetPathStart] = camera.WantedTarget;
    camera.ExtraPoints[TargetPathEnd] = camera.WantedTarget;
    camera.ExtraPoints[EyePathStart] = camera.WantedEye;
    camera.ExtraPoints[EyePathEnd] = camera.WantedEye;
    CompleteFree(state, 1);
}

// CopyCameraSlot s d (EE b b): point d = point s. A destination of 4 or more copies nothing; a source
// above 3 (with a destination below 4) is fault 9 (s) and the pc stays. Free.
void CopyCameraSlot(FFieldState& state)
{
    const std::uint8_t source = OperandByte(state, 1);
    const std::uint8_t destination = OperandByte(state, 2);
    if (destination < CameraPointCount)
    {
        if (source >= CameraPointCount)
        {
            state.Fault.Record(EFieldFault::IndexPastTable, source);
            return;
        }
        CameraPoint(state, destination) = CameraPoint(state, source);
    }
    CompleteFree(state, 3);
}

// GetCameraSlot b V V V (ED): the integer parts of point b as x, z, y; b above 3 is fault 9 (b) and the
// pc stays. Free.
void GetCameraSlot(FFieldState& state)
{
    const std::uint8_t point = OperandByte(state, 1);
    if (point >= CameraPointCount)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, point);
        return;
    }
    StorePoint(state, 2, CameraPoint(state, point));
    CompleteFree(state, 8);
}

// GetCameraParams V V V (F0): the yaw, pitch and distance registers. Free.
void GetCameraParams(FFieldState& state)
{
    const FFieldCamera& camera = state.Camera;
    StoreOperandVariable(state, 1, camera.ScriptYaw);
    StoreOperandVariable(state, 3, camera.ScriptPitch);
    StoreOperandVariable(state, 5, camera.ScriptDistance);
    CompleteFree(state, 7);
}

// GetCameraOrbit V V V (F3): the yaw, the pitch in degrees and the half distance of the eye path's end
// (point 3) seen from the target path's end (point 1), the orbit that OrbitCameraSlot turns back into a
// point; the orbit scale becomes 1.0. An overflowing length is fault 8 and the pc stays. Free.
void GetCameraOrbit(FFieldState& state)
{
    const FLongVector& target = CameraPoint(state, TargetPathEnd);
    const FLongVector& eye = CameraPoint(state, EyePathEnd);
    const FLongVector offset = WholeDifference(eye, target);
    const std::optional<std::int32_t> distance = state.FieldVectorLength(offset.X, offset.Y, offset.Z);
    if (!distance)
        return;
    state.Camera.ScaleWord = OrbitScaleOne;
    const std::int32_t heading = FieldAngle(state, Sub32(target.Z, eye.Z), Sub32(target.X, eye.X));
    const std::int32_t level = Length2D(offset.X, offset.Z);
    const std::int32_t slope = FieldAngle(state, level, FixedIntegerPart(Sub32(target.Y, eye.Y)));
    StoreOperandVariable(state, 1, Sub32(Neg32(heading), 1024) & 0xFFF);
    StoreOperandVariable(state, 3, Add32(91, ShiftRightArithmetic(Mul32(slope, -360), 12)));
    StoreOperandVariable(state, 5, ShiftRightArithmetic(*distance, 1));
    CompleteFree(state, 7);
}

// The orbit position around P at a yaw, a pitch in degrees and a half distance, scaled by the orbit scale
// k (signed 4.12): with c = ((pitch x 2,912) >> 8) + 3,072 (the pitch as 4,096ths of a turn, plus three
// quarters), the offset dy = (k x (((-(cos c x dist)) << 5) >> 16)) << 4 and dz likewise of sin c x dist
// gives Q = P + (0, dy, dz); (P - Q) turned by the yaw about y is r, and the position is
// (P.x + r.x, Q.y, P.z + r.z). Every step wraps in 32 bits as the console's did.
FLongVector OrbitPosition(const FFieldState& state, const FLongVector& centre, std::int32_t yaw,
                          std::int32_t pitch, std::int32_t distance) noexcept
{
    const std::int32_t scale = static_cast<std::int16_t>(state.Camera.ScaleWord);
    const std::int32_t angle = Add32(ShiftRightArithmetic(Mul32(pitch, 2912), 8), 3072);
    const auto scaled = [&](std::int32_t component)
    { return ShiftLeft32(Mul32(scale, ShiftRightArithmetic(ShiftLeft32(component, 5), 16)), 4); };
    const std::int32_t dy = scaled(Neg32(Mul32(CosFixed(angle), distance)));
    const std::int32_t dz = scaled(Mul32(SinFixed(angle), distance));
    const FLongVector lifted{centre.X, Add32(centre.Y, dy), Add32(centre.Z, dz)};
    const FFixedTransform turn = MakeRotationMatrixXyz({0, Wrap16(yaw), 0});
    const FLongVector turned = ApplyMatrixToLongVector(
        turn, {Sub32(centre.X, lifted.X), Sub32(centre.Y, lifted.Y), Sub32(centre.Z, lifted.Z)});
    return {Add32(centre.X, turned.X), lifted.Y, Add32(centre.Z, turned.Z)};
}

// OrbitCameraSlot b yaw pitch distance V V V (EC b o80 o40 o20 f V V V): the orbit position around point
// b into the variables as x, z, y; b above 3 is fault 9 (b) and the pc stays. Free.
void OrbitCameraSlot(FFieldState& state)
{
    const std::uint8_t point = OperandByte(state, 1);
    if (point >= CameraPointCount)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, point);
        return;
    }
    const std::int32_t yaw = OperandFlagged(state, 2, 8, 0x80);
    const std::int32_t pitch = OperandFlagged(state, 4, 8, 0x40);
    const std::int32_t distance = OperandFlagged(state, 6, 8, 0x20);
    StorePoint(state, 9, OrbitPosition(state, CameraPoint(state, point), yaw, pitch, distance));
    CompleteFree(state, 15);
}

// OrbitPoint x z y yaw pitch distance V V V (EB o80 o40 o20 o10 o08 o04 f V V V): the same around the
// point of the whole units given. Free.
void OrbitPoint(FFieldState& state)
{
    const std::int32_t x = OperandFlagged(state, 1, 13, 0x80);
    const std::int32_t z = OperandFlagged(state, 3, 13, 0x40);
    const std::int32_t y = OperandFlagged(state, 5, 13, 0x20);
    const std::int32_t yaw = OperandFlagged(state, 7, 13, 0x10);
    const std::int32_t pitch = OperandFlagged(state, 9, 13, 0x08);
    const std::int32_t distance = OperandFlagged(state, 11, 13, 0x04);
    const FLongVector centre{ShiftLeft32(x, 16), ShiftLeft32(y, 16), ShiftLeft32(z, 16)};
    StorePoint(state, 14, OrbitPosition(state, centre, yaw, pitch, distance));
    CompleteFree(state, 20);
}

// CameraPathMove b v (AC): starts the target path (bit 0 of b clear: points 0 to 1) or the eye path
// (bit 0 set: points 2 to 3) from its start. Timed (bit 1 clear), over v frames with the step
// (end - start) / v per axis; 0 frames are 1, and the path's smoothing divisor becomes 1. At speed (bit 1
// set), v units a frame along the unit vector of the whole-unit difference, for length / v frames
// (0xFFFF at speed 0); an overflowing length is fault 8 and the pc stays. Bit 7 puts the camera's current
// target or eye on the start at once. Bits 2 or 3 make the instruction do nothing.
void CameraPathMove(FFieldState& state)
{
    const std::uint8_t mode = OperandByte(state, 1);
    if ((mode & 0x0C) != 0)
    {
        Advance(state, 4);
        return;
    }
    const std::int32_t value = OperandValue(state, 2);
    FFieldCamera& camera = state.Camera;
    const bool eyePath = (mode & 0x01) != 0;
    FFieldCameraPath& path = eyePath ? camera.EyePath : camera.TargetPath;
    const FLongVector& start = camera.ExtraPoints[eyePath ? EyePathStart : TargetPathStart];
    const FLongVector& end = camera.ExtraPoints[eyePath ? EyePathEnd : TargetPathEnd];
    const std::uint16_t runs = eyePath ? CameraEyePathRuns : CameraTargetPathRuns;

    if ((mode & 0x02) == 0)
    {
        std::int32_t frames = value;
        if (frames == 0)
        {
            frames = 1;
            (eyePath ? camera.EyeDivisor : camera.TargetDivisor) = 1;
        }
        path.FramesLeft = static_cast<std::uint16_t>(frames);
        path.Step = {ConsoleDivide(Sub32(end.X, start.X), frames),
                     ConsoleDivide(Sub32(end.Y, start.Y), frames),
                     ConsoleDivide(Sub32(end.Z, start.Z), frames)};
    }
    else
    {
        const FLongVector away = WholeDifference(start, end);
        const std::optional<std::int32_t> length = state.FieldVectorLength(away.X, away.Y, away.Z);
        if (!length)
            return;
        const FLongVector unit = NormalizeVector(away);
        const auto step = [&](std::int32_t component)
        { return ShiftLeft32(Neg32(Mul32(component, value)), 4); };
        path.Step = {step(unit.X), step(unit.Y), step(unit.Z)};
        path.FramesLeft = static_cast<std::uint16_t>(value != 0 ? ConsoleDivide(*length, value) : 0xFFFF);
    }
    path.Position = start;
    camera.PathFlags |= runs;
    if ((mode & 0x80) != 0)
        (eyePath ? camera.Eye : camera.Target) = start;
    Advance(state, 4);
}

// WaitCameraPath v (EF): yields, and waits while a path that v selects runs (bit 0 the target path,
// bit 1 the eye path, by their frames left).
void WaitCameraPath(FFieldState& state)
{
    const FFieldCamera& camera = state.Camera;
    const std::int32_t busy =
        (camera.TargetPath.FramesLeft != 0 ? 1 : 0) + (camera.EyePath.FramesLeft != 0 ? 2 : 0);
    YieldRun(state);
    if ((OperandValue(state, 1) & busy) != 0)
        return;
    Advance(state, 3);
}

} // namespace

void RegisterCameraPathOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x61, &SetPointFromOperands<TargetPathStart>);
    registry.Set(0x63, &SetPointFromOperands<TargetPathEnd>);
    registry.Set(0x65, &SetPointFromOperands<EyePathStart>);
    registry.Set(0xA3, &SetPointFromOperands<EyePathEnd>);
    registry.Set(0x60, &SetPointFromGoal<TargetPathStart, &FFieldCamera::WantedTarget>);
    registry.Set(0x64, &SetPointFromGoal<EyePathStart, &FFieldCamera::WantedEye>);
    registry.Set(0x62, &SetPointFromActor<TargetPathEnd>);
    registry.Set(0x66, &SetPointFromActor<EyePathEnd>);
    registry.Set(0xAB, &CameraPathFromCurrent);
    registry.Set(0xEE, &CopyCameraSlot);
    registry.Set(0xED, &GetCameraSlot);
    registry.Set(0xF0, &GetCameraParams);
    registry.Set(0xF3, &GetCameraOrbit);
    registry.Set(0xEC, &OrbitCameraSlot);
    registry.Set(0xEB, &OrbitPoint);
    registry.Set(0xAC, &CameraPathMove);
    registry.Set(0xEF, &WaitCameraPath);
}

} // namespace Varnoth
