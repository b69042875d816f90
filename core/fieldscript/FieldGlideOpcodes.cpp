// Glides: the running actor moves in a straight line toward a point, one step a frame, until it arrives
// or its frames run out.
//
// A glide is the three-dimensional sister of a walk (FieldWalkOpcodes.cpp): the instruction runs again
// each frame, yields, and ends when the actor is close enough or its frame counter has run out. Where a
// walk only turns the actor, a glide works out the move of the frame: GlideVelocity (x and z, 16.16) and
// GlideHeight (the integer height after it), which the field's actor movement then carries out. The slot's
// word keeps the kind of target (its walk phase) and the frame counter, and WalkStart the point the
// target is measured from, so that a glide a more urgent slot interrupts resumes where it stood.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// Control flags a glide sets: the actor glides (the walks' flag too), and a step of the glide is under
// way this frame.
constexpr std::uint32_t GlidingFlag = 0x400000;
constexpr std::uint32_t GlideStepFlag = 0x40000;
// The travel direction a glide gives Heading and Facing carries the standing bit: the actor moves by
// its velocity, not along its heading.
constexpr std::uint16_t TravelAngleBit = 0x8000;
// A glide in a direction heads for the point this many units from WalkStart.
constexpr std::int32_t DirectionReach = 32;

// Operands of the point glides (4C, 4D, 50, 51): x (o80) at 1, z (o40) at 3, the flag byte at 5, y (o20)
// at 6. The glides toward an actor (54, 55): the actor at 1, y (o80) at 2, the flag byte at 4. The glide
// in a direction (45): the angle (v) at 1, the height offset (o80) at 3, the flag byte at 7.
constexpr std::uint32_t PointX = 1;
constexpr std::uint32_t PointZ = 3;
constexpr std::uint32_t PointFlags = 5;
constexpr std::uint32_t PointY = 6;
constexpr std::uint32_t ActorOperand = 1;
constexpr std::uint32_t ActorY = 2;
constexpr std::uint32_t ActorFlags = 4;
constexpr std::uint32_t DirectionAngle = 1;
constexpr std::uint32_t DirectionHeight = 3;
constexpr std::uint32_t DirectionFlags = 7;

// The point the running slot's glide heads for, by its walk phase (read from the operands of the
// instruction under the pc, whichever glide it is), and how much nearer than the arrival margin the
// actor need not come. None when a fault stops the step (fault 3: no such actor; fault 4: a variable
// past the variables); `ended` when the target actor is an empty party slot.
struct FGlideTarget
{
    std::array<std::int32_t, 3> Point{}; // x, y, z in whole units
    std::int32_t Reach = 0;
    bool Ended = false;
};

std::optional<FGlideTarget> GlideTarget(FFieldState& state, FFieldActorScript& script)
{
    FGlideTarget target;
    std::array<std::int32_t, 3>& point = target.Point;
    switch (RunningWalkPhase(script))
    {
    case WalkToPointPhase:
    case WalkByOffsetPhase:
        point[0] = OperandFlagged(state, PointX, PointFlags, 0x80);
        point[2] = OperandFlagged(state, PointZ, PointFlags, 0x40);
        point[1] = OperandFlagged(state, PointY, PointFlags, 0x20);
        if (RunningWalkPhase(script) == WalkByOffsetPhase)
            for (std::size_t axis = 0; axis < 3; ++axis)
                point[axis] = Add32(script.WalkStart(static_cast<std::int32_t>(axis)), point[axis]);
        break;
    case WalkToActorPhase:
    {
        // The preparation took the other actor's point into WalkStart by the plain index; here the
        // code is resolved, for the party slots and the reaches.
        const std::int32_t actor = ResolveActorCode(state, OperandByte(state, ActorOperand));
        if (actor == NoActor)
        {
            target.Ended = true;
            return target;
        }
        const FFieldActorScript* other = ScriptOfActor(state, actor);
        if (other == nullptr)
            return std::nullopt;
        point[0] = script.WalkStart(0);
        point[1] = OperandFlagged(state, ActorY, ActorFlags, 0x80);
        point[2] = script.WalkStart(2);
        const std::int32_t reaches = std::int32_t{other->CollisionSize(3)} + script.CollisionSize(3);
        target.Reach = SquareRootFixed(Mul32(reaches, reaches));
        break;
    }
    case WalkInDirectionPhase:
    {
        const std::int32_t angle = OperandValue(state, DirectionAngle) & 0xFFF;
        point[0] =
            Add32(script.WalkStart(0), ShiftRightArithmetic(Mul32(CosFixed(angle), DirectionReach), 12));
        point[1] = Add32(script.WalkStart(1), OperandFlagged(state, DirectionHeight, DirectionFlags, 0x80));
        point[2] = Add32(script.WalkStart(2),
                         ShiftRightArithmetic(Mul32(Neg32(SinFixed(angle)), DirectionReach), 12));
        break;
    }
    }
    if (state.Fault.IsSet())
        return std::nullopt;
    return target;
}

// One frame of the running slot's glide: true when it has ended (the handler then advances the pc),
// false while it goes on (the run yields) or when a fault stops it (nothing has moved; the pc stays).
// `faceTravelAtEnd`: a glide that ends leaves the actor facing its travel direction, not at rest.
bool GlideToward(FFieldState& state, bool faceTravelAtEnd)
{
    FSprite* sprite = state.CurrentActorSprite();
    if (sprite == nullptr)
        return false;
    FFieldActorScript& script = *state.CurrentScript;
    const auto speedFactor = static_cast<std::int32_t>(state.WalkStepSpeed());
    sprite->Speed = speedFactor;
    const std::int32_t margin = FixedMagnitude(ShiftRightArithmetic(speedFactor, 15));

    const std::optional<FGlideTarget> target = GlideTarget(state, script);
    if (!target)
        return false;
    if (target->Ended)
    {
        // Toward an empty party slot: the glide ends where it is, and as every glide ends (the walks too),
        // so the slot's next walk or glide does not start from this one's phase and frame count.
        SetRunningWalkPhase(script, WalkToPointPhase);
        SetRunningWaitCounter(script, IdleWaitCounter);
        return true;
    }

    // From the target to the actor, each component in signed 16 bits. Its length is the distance to go
    // (the distance from the actor to the target has the same squares), and a sum of squares past
    // 0x7FFFFFFF is fault 8.
    FLongVector away;
    away.X = Wrap16(Sub32(FixedIntegerPart(script.Position(0)), target->Point[0]));
    away.Y = Wrap16(Sub32(FixedIntegerPart(script.Position(1)), target->Point[1]));
    away.Z = Wrap16(Sub32(FixedIntegerPart(script.Position(2)), target->Point[2]));
    const std::optional<std::int32_t> distance = state.FieldVectorLength(away.X, away.Y, away.Z);
    if (!distance)
        return false;

    // The frame's move: the unit vector (4,096) scaled by the speed factor's k = f >> 8, in 32 bits as
    // the console multiplies (a gear actor of Speed 1 has k = 2^19, whose product with a whole unit
    // component wraps).
    const FLongVector unit = NormalizeVector(away);
    const std::int32_t k = ShiftRightArithmetic(speedFactor, 8);
    const auto along = [k](std::int32_t component) { return ShiftRightArithmetic(Mul32(k, component), 4); };
    const std::int32_t velocityX = Neg32(along(unit.X));
    const std::int32_t velocityZ = Neg32(along(unit.Z));
    script.SetGlideVelocity(0, velocityX);
    script.SetGlideVelocity(1, 0);
    script.SetGlideVelocity(2, velocityZ);

    script.SetControlFlags(script.ControlFlags() | GlidingFlag);
    const auto travel = static_cast<std::uint16_t>(state.DirectionTo(velocityX, velocityZ) | TravelAngleBit);
    // A velocity with both x and z in 0 to 65,535 (under one unit, not negative) leaves the facing alone.
    const bool turns = ShiftRightArithmetic(velocityX | velocityZ, 16) != 0;
    const std::int16_t height = Wrap16(FixedIntegerPart(Sub32(script.Position(1), along(unit.Y))));

    const std::uint16_t frames = RunningWaitCounter(script);
    if (frames != 0 && *distance > margin + 1 + target->Reach)
    {
        if (turns)
        {
            script.SetHeading(travel);
            script.SetFacing(travel);
        }
        script.SetControlFlags(script.ControlFlags() | GlideStepFlag);
        script.SetGlideHeight(height);
        YieldRun(state);
        SetRunningWaitCounter(script, static_cast<std::uint16_t>(frames - 1));
        return false;
    }
    if (turns)
    {
        const std::uint16_t facing = faceTravelAtEnd ? travel : script.RestingFacing(script.ControlFlags());
        script.SetHeading(facing);
        script.SetFacing(facing);
    }
    script.SetGlideHeight(height);
    SetRunningWalkPhase(script, WalkToPointPhase);
    SetRunningWaitCounter(script, IdleWaitCounter);
    return true;
}

// An untimed glide: the counter idle on every execution, so that only arriving ends it.
void GlideUntilThere(FFieldState& state, std::uint32_t length)
{
    SetRunningWaitCounter(*state.CurrentScript, IdleWaitCounter);
    if (GlideToward(state, false))
        Advance(state, length);
}

// A timed glide: the limit in frames from the v operand at framesOffset (latched while the counter is
// idle); a limit that reads 0 ends it at once, facing its travel direction.
void GlideForFrames(FFieldState& state, std::uint32_t framesOffset, std::uint32_t length)
{
    state.LatchWaitCounter(framesOffset);
    const bool faceTravel = OperandValue(state, framesOffset) == 0;
    if (GlideToward(state, faceTravel))
        Advance(state, length);
}

// The glides toward an actor, on every execution: phase 2, and WalkStart = the integer parts of the
// position of the actor that the operand byte names as a plain index (251 to 255 are no codes here).
// False, with fault 3 (the byte), when it is not below both the actor records and the script states.
bool AimAtActor(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    SetRunningWalkPhase(script, WalkToActorPhase);
    const std::int32_t actor = OperandByte(state, ActorOperand);
    const FFieldActorScript* other = ScriptOfActor(state, actor);
    if (other == nullptr || RecordOfActor(state, actor) == nullptr)
        return false;
    for (std::int32_t axis = 0; axis < 3; ++axis)
        script.SetWalkStart(axis, FixedIntegerPart(other->Position(axis)));
    return true;
}

// GlideTo o80 o40 f o20: to the point (x, y, z).
void GlideTo(FFieldState& state)
{
    GlideUntilThere(state, 8);
}

// GlideToTimed o80 o40 f o20 v: to the point, for at most v frames.
void GlideToTimed(FFieldState& state)
{
    GlideForFrames(state, 8, 10);
}

// GlideBy o80 o40 f o20: by (x, y, z) from where the glide began.
void GlideBy(FFieldState& state)
{
    state.CurrentScript->BeginWalk(WalkByOffsetPhase);
    GlideUntilThere(state, 8);
}

// GlideByTimed o80 o40 f o20 v: by the offset, for at most v frames.
void GlideByTimed(FFieldState& state)
{
    state.CurrentScript->BeginWalk(WalkByOffsetPhase);
    GlideForFrames(state, 8, 10);
}

// GlideToActor a o80 f: to the actor's x and z at the height y, until within both actors' reach.
void GlideToActor(FFieldState& state)
{
    SetRunningWaitCounter(*state.CurrentScript, IdleWaitCounter);
    if (!AimAtActor(state))
        return;
    if (GlideToward(state, false))
        Advance(state, 5);
}

// GlideToActorTimed a o80 f v: toward the actor, for at most v frames.
void GlideToActorTimed(FFieldState& state)
{
    if (!AimAtActor(state))
        return;
    GlideForFrames(state, 5, 7);
}

// GlideDirectionTimed v o80 v f: toward the point 32 units from the start in the direction of the first
// v (12 bits), the o80 above or below it, for the second v frames.
void GlideDirectionTimed(FFieldState& state)
{
    state.CurrentScript->BeginWalk(WalkInDirectionPhase);
    GlideForFrames(state, 5, 8);
}

} // namespace

void RegisterGlideOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x45, &GlideDirectionTimed);
    registry.Set(0x4C, &GlideTo);
    registry.Set(0x4D, &GlideToTimed);
    registry.Set(0x50, &GlideBy);
    registry.Set(0x51, &GlideByTimed);
    registry.Set(0x54, &GlideToActor);
    registry.Set(0x55, &GlideToActorTimed);
}

} // namespace Varnoth
