// Walks on the walkmesh: to a point, by an offset from where the walk began, toward another actor or in
// a direction, with or without a limit in frames. The opcodes do not move the actor: each frame the
// instruction runs again, turns the actor toward its target and yields, and the field's actor movement
// carries it along its heading. The walk keeps its phase and frame counter in the running slot's word
// and its start point in the script state, so a walk that a more urgent slot interrupts resumes where
// it stood; FFieldState::WalkToward (FieldMotion.cpp) is the step they share.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// An untimed walk: the counter idle on every call, so that only arriving ends it; the actor faces its
// resting facing at the end.
void WalkUntilThere(FFieldState& state, std::uint32_t length)
{
    SetRunningWaitCounter(*state.CurrentScript, IdleWaitCounter);
    if (state.WalkToward(false))
        Advance(state, length);
}

// A timed walk: the limit in frames from the v operand at limitOffset (latched while the counter is
// idle); a limit of 0 only turns the actor toward its target, and a walk stopped by its limit faces the
// target only when that limit reads 0.
void WalkForFrames(FFieldState& state, std::uint32_t limitOffset, std::uint32_t length)
{
    state.LatchWaitCounter(limitOffset);
    const bool turnToTarget = OperandValue(state, limitOffset) == 0;
    if (state.WalkToward(turnToTarget))
        Advance(state, length);
}

// WalkTo o80 o40 f: to the point (x, z).
void WalkTo(FFieldState& state)
{
    SetRunningWalkPhase(*state.CurrentScript, WalkToPointPhase);
    WalkUntilThere(state, 6);
}

// WalkToTimed o80 o40 f v: to the point, for at most v frames.
void WalkToTimed(FFieldState& state)
{
    SetRunningWalkPhase(*state.CurrentScript, WalkToPointPhase);
    WalkForFrames(state, 6, 8);
}

// WalkBy o80 o40 f: by (x, z) from where the walk began.
void WalkBy(FFieldState& state)
{
    state.CurrentScript->BeginWalk(WalkByOffsetPhase);
    WalkUntilThere(state, 6);
}

// WalkByTimed o80 o40 f v: by the offset, for at most v frames.
void WalkByTimed(FFieldState& state)
{
    state.CurrentScript->BeginWalk(WalkByOffsetPhase);
    WalkForFrames(state, 6, 8);
}

// WalkToActor a: until the actor is within both actors' reach.
void WalkToActor(FFieldState& state)
{
    SetRunningWalkPhase(*state.CurrentScript, WalkToActorPhase);
    WalkUntilThere(state, 2);
}

// WalkToActorTimed a v: toward the actor, for at most v frames.
void WalkToActorTimed(FFieldState& state)
{
    SetRunningWalkPhase(*state.CurrentScript, WalkToActorPhase);
    WalkForFrames(state, 2, 4);
}

// WalkDirectionTimed v v: in the direction of the first v (12 bits), for the second v frames.
void WalkDirectionTimed(FFieldState& state)
{
    state.CurrentScript->BeginWalk(WalkInDirectionPhase);
    WalkForFrames(state, 3, 5);
}

} // namespace

void RegisterWalkOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x44, &WalkDirectionTimed);
    registry.Set(0x4A, &WalkTo);
    registry.Set(0x4B, &WalkToTimed);
    registry.Set(0x4E, &WalkBy);
    registry.Set(0x4F, &WalkByTimed);
    registry.Set(0x52, &WalkToActor);
    registry.Set(0x53, &WalkToActorTimed);
}

} // namespace Varnoth
