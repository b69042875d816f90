/*
 * Runs the actors' event scripts by handing each instruction to a handler from the opcode table.
 * The init pass first readies every actor and then runs their entries 0 in order, giving a default
 * model to those that changed none; after that, each frame gives the actors that take part a turn
 * on one of their script slots. All of these runs share one loop, which works on CurrentActor and
 * CurrentScript, so both must be set before it starts. The loop returns a pc only when a fault
 * stopped it, and the caller turns that into an error and frees the fault slot. InInitPass and
 * InitScriptsDone decide whether a yield or a request to leave may end a run.
 */
#include "core/fieldscript/FieldScriptRun.h"

#include "core/field/FieldMovement.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The actor's entry 2 begins with End: it has nothing to talk.
constexpr std::uint32_t EndsWithEndFlag = ActorStatus::TalkEntryEnds;
constexpr std::uint32_t DefaultModelFlag = 0x800;       // the init pass gave the actor the default body
constexpr std::uint32_t TurnStartControlBit = 1u << 24; // cleared at the start of every actor's turn
constexpr std::uint16_t RunsAnyScriptFlags = 0x0F00;    // of the actor record: the actor takes part

// The run's fault worded at its pc; the fault kind is cleared, as whoever words a fault does.
FError WordRunFault(FFieldState& state, std::uint16_t pc)
{
    // Worded first, because the text is built from the kind that is wiped next. The argument stays
    // behind, but no longer counts once the kind is 0.
    FError error(DescribeFieldScriptFaultAt(state, pc, state.Fault.Kind, state.Fault.Argument));
    state.Fault.Kind = 0;
    return error;
}

// An actor of the section that one of the field's vectors lacks: fault 3, worded without a pc, as no
// run has started.
FError MissingActorFault(const FFieldState& state, std::size_t actor)
{
    return MakeError("field map ", state.MapNumber, ": ",
                     DescribeFieldScriptFault(state, static_cast<std::uint8_t>(EFieldFault::NoScriptState),
                                              static_cast<std::int32_t>(actor)));
}

// Counts the script section's entries, not the actor vectors, which is why the loops over actors
// still check those vectors' sizes.
std::size_t SectionActors(const FFieldState& state) noexcept
{
    return state.EventScripts != nullptr ? state.EventScripts->Entries.size() : 0;
}

// One nonzero byte is enough to ask for leaving. The run loop and the frame loop heed it only once
// the init scripts are done.
bool LeaveRequested(const FFieldState& state) noexcept
{
    return std::any_of(state.StopScripts.begin(), state.StopScripts.end(),
                       [](std::uint8_t b) { return b != 0; });
}

// Whether the actor stands in a party slot (255, an empty slot, names no actor).
bool IsPartyActor(const FFieldState& state, std::size_t actor) noexcept
{
    return std::any_of(state.PartyActors.begin(), state.PartyActors.end(),
                       [actor](std::uint8_t a) { return a != NoPartyMember && a == actor; });
}

// The index must already be in range. The pointer aims into ActorScripts, so it holds only while
// that storage does not move.
void MakeCurrent(FFieldState& state, std::size_t actor) noexcept
{
    state.CurrentActor = static_cast<std::int32_t>(actor);
    state.CurrentScript = &state.ActorScripts[actor];
}

// The slot of lowest level; of several, the highest. When every slot is free, slot 0 starts the actor's
// main loop (entry 1) at the base level.
void ChooseSlot(FFieldState& state, FFieldActorScript& script, std::size_t actor)
{
    std::int32_t chosen = 0;
    // One above a free slot's level, so that even a free slot replaces it.
    std::uint32_t lowest = FreeSlotLevel + 1;
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
    {
        const std::uint32_t level = SlotLevel(script, slot);
        // The equal sign lets a later slot win a tie: if slots 1 and 2 share the lowest level,
        // slot 2 runs.
        if (level <= lowest)
        {
            lowest = level;
            chosen = slot;
        }
    }
    // The tie rule would have left the last slot chosen here, so slot 0 is picked outright. An
    // actor without an entry 1 starts at offset 0.
    if (lowest == FreeSlotLevel)
    {
        chosen = 0;
        script.SetSlotPc(0, ActorEntryOffset(state, static_cast<std::int32_t>(actor), 1).value_or(0));
        SetSlotLevel(script, 0, BaseThreadLevel);
    }
    // The run moves the script's working pc and not the slot's, so the slot's pc is loaded here
    // and stored back by RunScriptsForFrame after the turn.
    script.SetCurrentSlot(static_cast<std::uint8_t>(chosen));
    script.SetPc(script.SlotPc(chosen));
}

} // namespace

// The pc is kept apart because it lives in the actor's own state, which a nested run of the same
// actor would move. The fault slot and InInitPass are not part of what is kept.
FFieldScriptRunState SaveScriptRun(const FFieldState& state) noexcept
{
    return {state.CurrentActor, state.CurrentScript, state.Yield, state.RunBudget,
            state.CurrentScript != nullptr ? state.CurrentScript->Pc() : std::uint16_t{0}};
}

// The saved script pointer is written through, so ActorScripts must not have been resized since
// the save.
void RestoreScriptRun(FFieldState& state, const FFieldScriptRunState& run) noexcept
{
    state.CurrentActor = run.Actor;
    state.CurrentScript = run.Script;
    state.Yield = run.Yield;
    state.RunBudget = run.Budget;
    if (run.Script != nullptr)
        run.Script->SetPc(run.Pc);
}

// Answers nothing when the run ends normally and the faulting instruction's pc when it does not.
// The pc is read before the handler is called, so it names the start of that instruction even if
// the handler has moved on.
std::optional<std::uint16_t> FFieldState::RunCurrentActorScript(std::int32_t budget)
{
    Yield = false;
    RunBudget = budget;
    // No budget is no fault: nothing runs, though Yield has already been cleared.
    if (budget <= 0)
        return std::nullopt;
    if (CurrentScript == nullptr)
    {
        Fault.Record(EFieldFault::NoScriptState, CurrentActor);
        return std::uint16_t{0};
    }
    const FFieldOpcodeTables& tables = GetFieldOpcodeTables();
    for (std::int32_t executed = 0;;)
    {
        const std::uint16_t pc = CurrentScript->Pc();
        if (pc >= BytecodeLength(*this))
        {
            Fault.Record(EFieldFault::PcOutsideBytecode, pc);
            return pc;
        }
        // The loop itself never moves the pc; a handler that leaves it in place is run again.
        tables.Main[BytecodeByte(*this, pc)](*this);
        // Tested before the other ways to stop, so a handler that both yields and faults is still
        // reported.
        if (Fault.IsSet())
            return pc;
        // Undoes whatever budget a handler has set, so an init script is not cut short by it;
        // RunInstructionCap still bounds the run.
        if (InInitPass)
            RunBudget = RunToEndBudget;
        if (InitScriptsDone && LeaveRequested(*this))
            return std::nullopt;
        // An init script runs on past its yields, since no later frame would resume it within the
        // pass.
        if (Yield && !InInitPass)
            return std::nullopt;
        ++executed;
        // The budget is read afresh each round, as handlers can change it. With a budget of 8 the
        // run stops after the eighth instruction. A handler may also have left no current script
        // to go on with.
        if (executed >= RunBudget || executed >= RunInstructionCap || CurrentScript == nullptr)
            return std::nullopt;
    }
}

// Starts at the pc the actor's state already holds. The run counts as part of the init pass, so
// yields do not end it, and InInitPass stays set afterwards.
std::optional<std::uint16_t> FFieldState::RunActorScript(std::int32_t actor)
{
    // The console made any index current; one without a script state is fault 3 here, and nothing runs.
    if (actor < 0 || static_cast<std::size_t>(actor) >= ActorScripts.size())
    {
        Fault.Record(EFieldFault::NoScriptState, actor);
        return CurrentScript != nullptr ? CurrentScript->Pc() : std::uint16_t{0};
    }
    MakeCurrent(*this, static_cast<std::size_t>(actor));
    InInitPass = true;
    return RunCurrentActorScript(RunToEndBudget);
}

FOptionalError FFieldState::RunScriptsForFrame()
{
    std::size_t actors = SectionActors(*this);
    // In this mode only the first actor gets a turn.
    if (MovieMode == 1)
        actors = std::min<std::size_t>(actors, 1);
    if (actors == 0)
        return std::nullopt;
    // The old flag has to be copied before it is cleared. A section without actors returns earlier
    // and leaves both as they were.
    ControlWasActive = ControlActive;
    ControlActive = false;
    WindowsOpenedThisFrame = 0;

    for (std::size_t i = 0; i < actors; ++i)
    {
        if (i >= Actors.size() || i >= ActorScripts.size())
            return MissingActorFault(*this, i);
        FFieldActorScript& script = ActorScripts[i];
        // Any one of the four bits is enough: flags of 0x0200 take part, 0x00FF do not.
        if ((Actors[i].Flags & RunsAnyScriptFlags) == 0 || (script.StatusFlags() & ActorRemovedFlag) != 0)
            continue;
        // The actor whose script asked to leave still gets its pc stored at the end of its turn;
        // the next one that takes part ends the frame here.
        if (InitScriptsDone && LeaveRequested(*this))
            return std::nullopt;
        MakeCurrent(*this, i);
        // Comes before the party and frozen tests, so actors that are then held back lose the bit
        // too.
        script.SetControlFlags(script.ControlFlags() & ~TurnStartControlBit);
        if (PartyGathered && IsPartyActor(*this, i))
            continue;
        ChooseSlot(*this, script, i);
        // Makes yields count again after an init run has left the flag set.
        InInitPass = false;
        // A frozen actor still has its slot chosen; the pc loaded from it is stored back
        // unchanged.
        if ((script.ControlFlags() & ActorFrozenFlag) == 0)
        {
            if (const std::optional<std::uint16_t> pc = RunCurrentActorScript(FrameRunBudget))
                return WordRunFault(*this, *pc);
        }
        // A handler may have switched the slot.
        if (CurrentScript != nullptr)
            CurrentScript->SetSlotPc(CurrentScript->CurrentSlot(), CurrentScript->Pc());
    }
    return std::nullopt;
}

FOptionalError FFieldState::RunInitScripts()
{
    // Stays false if an error ends the pass early. While it is false, requests to leave do not
    // stop a run.
    InitScriptsDone = false;
    ResetPartyVariables();
    const std::size_t actors = SectionActors(*this);
    if (actors == 0)
    {
        InitScriptsDone = true;
        return std::nullopt;
    }
    // All actors are readied before any script runs, so an init script that touches a later actor
    // finds its pc and talk flag in place.
    for (std::size_t i = 0; i < actors; ++i)
    {
        if (i >= ActorScripts.size())
            return MissingActorFault(*this, i);
        MakeCurrent(*this, i);
        const std::uint16_t talk = EventScripts->Entries[i][2];
        if (talk >= BytecodeLength(*this))
            return FError(DescribeFieldScriptFaultAt(
                *this, talk, static_cast<std::uint8_t>(EFieldFault::PcOutsideBytecode), talk));
        if (BytecodeByte(*this, talk) == 0)
            CurrentScript->SetStatusFlags(CurrentScript->StatusFlags() | EndsWithEndFlag);
        CurrentScript->SetPc(EventScripts->Entries[i][0]);
    }
    for (std::size_t j = 0; j < actors; ++j)
    {
        MakeCurrent(*this, j);
        // Counted afresh for each actor, as PrepareActorScriptEntry reads it to learn whether this
        // one's script changed its model.
        ModelChangeCount = 0;
        InInitPass = true;
        if (const std::optional<std::uint16_t> pc = RunCurrentActorScript(RunToEndBudget))
            return WordRunFault(*this, *pc);
        if (!PrepareActorScriptEntry(static_cast<std::int32_t>(j)))
            return WordRunFault(*this, ActorScripts[j].Pc());
    }
    InitScriptsDone = true;
    return std::nullopt;
}

bool FFieldState::PrepareActorScriptEntry(std::int32_t actor)
{
    // A nonzero count means that the init script has already dealt with the model, so the default
    // must not replace it.
    if (ModelChangeCount != 0)
        return true;
    if (!SetActorModel(actor, 0, 0, 0, 0x80, 0))
        return false;
    FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
    script.SetStatusFlags(script.StatusFlags() | DefaultModelFlag);
    return true;
}

FOptionalError FFieldState::RunFirstActorScript(std::int32_t entry)
{
    if (ActorScripts.empty())
        return MakeError("field map ", MapNumber, ": the first actor has no script state to run its script ",
                         entry, " with");
    const std::optional<std::uint16_t> start = ActorEntryOffset(*this, 0, entry);
    if (!start)
        return MakeError("field map ", MapNumber, ": the map's scripts hold no script ", entry,
                         " of the first actor");

    MakeCurrent(*this, 0);
    // A full copy, taken before the slots are freed, so that the interrupted scripts can be put
    // back afterwards.
    const FFieldActorScript kept = ActorScripts[0];
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
        FreeSlot(ActorScripts[0], slot);
    // Together these two flags let the entry run through yields and requests to leave.
    InitScriptsDone = false;
    InInitPass = true;
    ActorScripts[0].SetPc(*start);
    FOptionalError error;
    if (const std::optional<std::uint16_t> pc = RunCurrentActorScript(RunToEndBudget))
        error = WordRunFault(*this, *pc);
    InitScriptsDone = true;

    // The kept state comes back but for its last fields (the move bounds, the model part values and what
    // follows them), which keep what the run wrote.
    const FByteSpan before = kept.Bytes();
    std::copy(before.begin(), before.begin() + ActorScriptLayout::MoveBounds,
              ActorScripts[0].Bytes().begin());
    return error;
}

bool FFieldState::StartActorScript(std::int32_t actor, std::int32_t entry, std::int32_t level)
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= ActorScripts.size())
        return false;
    const std::optional<std::uint16_t> start = ActorEntryOffset(*this, actor, entry);
    if (!start)
        return false;
    FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
    const auto slotEntry = static_cast<std::uint8_t>(entry); // 0 to 31: the section has the entry
    // The entry is looked for first, so asking again for a script that is already in a slot takes
    // no second one. False also covers an actor with no free slot.
    return !SlotsHoldEntry(script, slotEntry) &&
           StartInFreeSlot(script, *start, slotEntry, static_cast<std::uint32_t>(level)).has_value();
}

void FFieldState::ResetPartyVariables()
{
    Variables[8] = 0;
    // Party slot 0 goes to variable 31, slot 1 to 32 and so on.
    for (std::size_t slot = 0; slot < PartyCharacters.size(); ++slot)
        Variables[31 + slot] = PartyCharacters[slot];
}

void FFieldState::LatchWaitCounter(std::uint32_t operandOffset)
{
    const std::uint8_t slot = CurrentScript->CurrentSlot();
    const std::uint32_t word = CurrentScript->SlotWord(slot);
    // All ones means that no wait is loaded. Any other value is a count under way, which must
    // survive when the same instruction runs again.
    if ((word & SlotWordBits::WaitCounter) != SlotWordBits::WaitCounter)
        return;
    // The counter takes the value's 16 bits, whatever the variable's signedness.
    const auto count =
        static_cast<std::uint32_t>(OperandValue(*this, operandOffset)) & SlotWordBits::WaitCounter;
    // Only the counter's bits change; the rest of the slot word is kept. A value of 30 stores 30,
    // and -2 stores 65534.
    CurrentScript->SetSlotWord(slot, (word & ~SlotWordBits::WaitCounter) | count);
}

} // namespace Varnoth
