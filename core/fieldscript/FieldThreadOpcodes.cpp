// Script threads: starting another actor's script in one of its free slots (and waiting until it has
// begun or ended), ending the current thread, and emptying every slot. They are how scripts talk to
// each other: a door's script starts the leader's walk and waits for it to end.
//
// The start opcodes take an actor code and a script byte (the entry in bits 0-4, the new thread's level
// in bits 5-7). A waiting thread keeps its state in its own slot's wait mode (1 waiting for the start, 2
// for the end) and in StartedSlot, and holds the started slot with the held mark so that no other
// script takes it before the waiting thread has seen it end.

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint32_t StartLength = 3;

struct FStartTarget
{
    std::int32_t Actor = NoActor;
    FFieldActorScript* Script = nullptr;
};

// Starts the script in the target's first free slot; the slot used, or none when no slot is free.
std::optional<std::int32_t> StartTargetScript(FFieldState& state, const FStartTarget& target,
                                              std::uint8_t script)
{
    const std::uint8_t entry = script & 31;
    return StartInFreeSlot(*target.Script, ActorEntryOffset(state, target.Actor, entry).value_or(0), entry,
                           script >> 5);
}

void SetWaitMode(FFieldActorScript& script, std::uint32_t mode)
{
    const std::uint8_t slot = script.CurrentSlot();
    script.SetSlotWord(slot, WithWaitMode(script.SlotWord(slot), mode));
}

// The wait ends: the current thread's wait mode and the started slot's held mark are cleared (a
// StartedSlot of 8 or more, which a save state may bring back, names no slot) and the pc moves on.
void EndWait(FFieldState& state, const FStartTarget& target)
{
    SetWaitMode(*state.CurrentScript, 0);
    SetSlotHeld(*target.Script, state.CurrentScript->StartedSlot(), false);
    Advance(state, StartLength);
}

bool IsRemoved(const FFieldActorScript& script)
{
    return (script.StatusFlags() & ActorRemovedFlag) != 0;
}

// The actor the start opcodes start a script in, or none when the instruction is over without it: an
// empty party slot skips the instruction; an actor without a script state (or without a row of entries)
// is fault 3; an actor removed from the field ends the current thread's wait and the instruction.
std::optional<FStartTarget> TargetToStart(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor == NoActor)
    {
        Advance(state, StartLength);
        return std::nullopt;
    }
    FFieldActorScript* script = ScriptOfActor(state, actor);
    if (script == nullptr)
        return std::nullopt;
    if (!ActorEntryOffset(state, actor, 0))
    {
        state.Fault.Record(EFieldFault::NoScriptState, actor);
        return std::nullopt;
    }
    const FStartTarget target{actor, script};
    if (IsRemoved(*script))
    {
        EndWait(state, target);
        return std::nullopt;
    }
    return target;
}

void StartScript(FFieldState& state)
{
    const std::optional<FStartTarget> target = TargetToStart(state);
    if (!target)
        return;
    const std::uint8_t script = OperandByte(state, 2);
    if (!SlotsHoldEntry(*target->Script, script & 31) && !StartTargetScript(state, *target, script))
        return; // no free slot: the instruction runs again
    Advance(state, StartLength);
}

template <bool UntilEnd> void StartScriptAndWait(FFieldState& state)
{
    const std::optional<FStartTarget> target = TargetToStart(state);
    if (!target)
        return;
    FFieldActorScript& self = *state.CurrentScript;
    const std::uint32_t mode = WaitModeOf(self.SlotWord(self.CurrentSlot()));
    const std::int32_t started = self.StartedSlot();
    if (mode == 0)
    {
        const std::uint8_t script = OperandByte(state, 2);
        if (SlotsHoldEntry(*target->Script, script & 31))
        {
            Advance(state, StartLength);
            return;
        }
        const std::optional<std::int32_t> slot = StartTargetScript(state, *target, script);
        if (!slot)
            return;
        SetSlotHeld(*target->Script, *slot, true);
        self.SetStartedSlot(static_cast<std::uint8_t>(*slot));
        SetWaitMode(self, 1);
        return;
    }
    if (mode == 1 || !UntilEnd)
    {
        const bool begun =
            started == target->Script->CurrentSlot() || SlotLevel(*target->Script, started) == FreeSlotLevel;
        if (!begun)
            YieldRun(state);
        else if (UntilEnd)
            SetWaitMode(self, 2);
        else
            EndWait(state, *target);
        return;
    }
    if (SlotLevel(*target->Script, started) != FreeSlotLevel)
        YieldRun(state);
    else
        EndWait(state, *target);
}

// Base threads (level 7) start their loop from the top when they next run; the current thread ends.
void EndAndRestartLoop(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint16_t loop = ActorEntryOffset(state, state.CurrentActor, 1).value_or(0);
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
        if (SlotLevel(script, slot) == BaseThreadLevel)
            script.SetSlotPc(slot, loop);
    EndSlot(script, script.CurrentSlot());
    YieldRun(state);
}

// Every slot empty, the call depth and the window options cleared; the next frame starts the main loop
// afresh.
void ResetThreads(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
        FreeSlot(script, slot);
    script.SetCurrentSlot(0);
    SetCallDepth(script, 0);
    script.SetWindowFlags(0);
    YieldRun(state);
}

} // namespace

void RegisterThreadOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x07, &StartScript);
    registry.Set(0x08, &StartScriptAndWait<false>);
    registry.Set(0x09, &StartScriptAndWait<true>);
    registry.Set(0x04, &EndAndRestartLoop);
    registry.Set(0x92, &ResetThreads);
}

} // namespace Varnoth
