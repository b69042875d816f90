// The battle-event machine's modes and its pass runner, with the flow, request and arithmetic
// instructions (opcodes 0-23) that the runner carries out itself.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameRandom.h"

namespace Varnoth
{

namespace
{

using namespace BattleEventLayout;

constexpr std::uint8_t FreeSlot = 0xFF;
constexpr std::uint8_t NoScript = 0xFF;
constexpr std::uint16_t EmptyPc = 0xFFFF;
constexpr std::uint8_t MainScript = 1;
constexpr std::uint8_t MainPrecedence = 7;
// An actor runs at most this many instructions before the next actor gets its turn.
constexpr std::uint8_t InstructionsPerTurn = 4;
// A PassesLeft of 3 allows the current pass and one more. A value of 1 drops to 0 without ending
// anything, and 0 sets no limit.
constexpr std::uint8_t LastPass = 2; // a countdown that ends the sequence after the current pass

// The runner's steps in mode 2.
constexpr std::uint8_t BeginPass = 0;
constexpr std::uint8_t NextActor = 1;
constexpr std::uint8_t ChooseSlot = 2;
constexpr std::uint8_t Execute = 3;
constexpr std::uint8_t EndPass = 4;

// The show commands of the finish.
constexpr std::uint8_t CloseOverlay = 11;
constexpr std::uint8_t OverlayClosed = 12;
constexpr std::uint8_t EventsFinished = 32;

// The opcodes the runner treats apart.
constexpr std::uint8_t EndSlot = 0;

std::uint16_t Wrap(std::uint32_t value) noexcept
{
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

// Opcode 0: the running slot freed and slot 0 given the main script from its entry point.
std::int32_t EndRunningSlot(FBattleRulesState& state, std::uint8_t actorNumber)
{
    FBattleEventActor& actor = state.Events.Actors[actorNumber];
    // The mask keeps the index within the eight slots whatever CurrentSlot holds.
    const std::uint8_t slot = actor.CurrentSlot & (BattleEventScriptSlots - 1);
    actor.Precedence[slot] = FreeSlot;
    actor.SlotScript[slot] = NoScript;
    actor.Pc[slot] = EmptyPc;
    const std::uint16_t entry = EventEntryPoint(state, actorNumber, MainScript);
    if (state.HasFault())
        return 0;
    // Slot 0 restarts from the main script's entry even when another slot ended, so a script that
    // was interrupted in slot 0 loses its place. CurrentScript still names the ended script until
    // ChooseActorSlot runs again, and opcode 5 relies on that.
    actor.SlotScript[0] = MainScript;
    actor.Precedence[0] = MainPrecedence;
    actor.Pc[0] = entry;
    actor.CurrentSlot = 0;
    actor.PendingScript = NoScript;
    return 0;
}

// The comparison of opcode 2 by the low four bits of its flags.
bool Compare(std::uint8_t kind, std::uint16_t a, std::uint16_t b) noexcept
{
    // The ordering tests are signed, so 0xFFFF counts as -1 and is less than 0.
    const auto sa = static_cast<std::int16_t>(a);
    const auto sb = static_cast<std::int16_t>(b);
    const std::uint32_t bit = b & 0xFF;
    switch (kind)
    {
    case 0:
        return a == b;
    case 1:
    case 7:
        return a != b;
    case 2:
        return sa > sb;
    case 3:
        return sa < sb;
    case 4:
        return sa >= sb;
    case 5:
        return sa <= sb;
    case 6:
        return (a & b) != 0;
    case 8:
        return (a | b) != 0;
    case 9:
        // Kinds 9 and 10 test the bit of a that b numbers: a of 4 with b of 2 satisfies kind 9.
        // Bit numbers of 16 and up count as clear, which keeps the two kinds exact opposites.
        return bit < 16 && ((std::uint32_t{a} >> bit) & 1) != 0;
    case 10:
        return bit >= 16 || ((std::uint32_t{a} >> bit) & 1) == 0;
    // Kinds 11 to 15 do not hold, so opcode 2 takes its jump.
    default:
        return false;
    }
}

// Opcode 2: 8 when the comparison holds, else a jump to the word at pc + 6.
std::int32_t CompareAndJump(FBattleRulesState& state, FBattleEventActor& actor, std::uint64_t pc)
{
    if (!ReadEventConditionOperands(state, pc))
        return 0;
    const std::uint8_t flags = EventCodeByte(state, pc + 5);
    // The 8 covers the whole instruction: opcode, two operand words, flags byte and jump word.
    if (Compare(flags & 0x0F, state.Events.Operands[0], state.Events.Operands[1]))
        return 8;
    const std::uint16_t target = EventCodeWord(state, pc + 6);
    if (state.HasFault())
        return 0;
    // The target replaces the program counter as an offset from CodeStart, and the returned 0
    // keeps the runner from moving past it.
    actor.Pc[actor.CurrentSlot & (BattleEventScriptSlots - 1)] = target;
    return 0;
}

// The request of opcodes 3-5: script s & 31 of actor T in its first free slot among 1 to 7. False when T
// has no free slot (nothing changes) or on a fault.
bool RequestScript(FBattleRulesState& state, std::uint8_t actorNumber, std::uint8_t target, std::uint8_t s)
{
    if (target >= MostActors)
    {
        state.SetFault(EBattleFault::EventActorNumber);
        return false;
    }
    // The low five bits name the script and the top three its precedence: 0x45 asks for script 5
    // with precedence 2.
    const auto script = static_cast<std::uint8_t>(s & 31);
    FBattleEventActor& to = state.Events.Actors[target];
    // Slot 0 is left out because EndRunningSlot puts the main script there.
    for (std::size_t slot = 1; slot < BattleEventScriptSlots; ++slot)
    {
        if (to.Precedence[slot] != FreeSlot)
            continue;
        // The entry is read before anything is written, so a fault leaves both actors as they
        // were.
        const std::uint16_t entry = EventEntryPoint(state, target, script);
        if (state.HasFault())
            return false;
        to.Precedence[slot] = static_cast<std::uint8_t>(s >> 5);
        to.SlotScript[slot] = script;
        to.Pc[slot] = entry;
        FBattleEventActor& from = state.Events.Actors[actorNumber];
        // The requester remembers what it asked for; opcodes 4 and 5 recognise their own request
        // by it when they run again.
        from.PendingScript = script;
        from.PendingTarget = target;
        return true;
    }
    return false;
}

bool TargetHoldsScript(const FBattleEventActor& target, std::uint8_t script) noexcept
{
    for (const std::uint8_t slotScript : target.SlotScript)
        if (slotScript == script)
            return true;
    return false;
}

// Opcodes 3-5: a request, a request waited on until it starts (4) or until it ends (5).
std::int32_t RunRequest(FBattleRulesState& state, std::uint8_t actorNumber, std::uint8_t opcode,
                        std::uint64_t pc)
{
    const std::uint8_t target = EventCodeByte(state, pc + 1);
    const std::uint8_t s = EventCodeByte(state, pc + 2);
    if (state.HasFault())
        return 0;
    // With no free slot the advance is 0, so the same instruction runs again and retries. Each
    // attempt uses up one of the actor's instructions for the turn.
    if (opcode == 3)
        return RequestScript(state, actorNumber, target, s) ? 3 : 0;

    const auto script = static_cast<std::uint8_t>(s & 31);
    FBattleEventActor& actor = state.Events.Actors[actorNumber];
    const bool namesTarget = state.FixSwitches.EventSwitch(0) != 0;
    // Opcodes 4 and 5 work over several runs: the first files the request, later ones find it
    // pending and only test its progress. A request that found no free slot is not recorded as
    // pending, so it is filed again. With event switch 0 off, a pending request for the same
    // script number matches whichever actor it went to.
    if (actor.PendingScript != script || (namesTarget && actor.PendingTarget != target))
    {
        RequestScript(state, actorNumber, target, s);
        return 0;
    }
    // A pending match skips the range check in RequestScript, so the target is checked here before
    // it is used as an index.
    if (target >= MostActors)
    {
        state.SetFault(EBattleFault::EventActorNumber);
        return 0;
    }
    const FBattleEventActor& to = state.Events.Actors[target];
    // Opcode 4 ends once the target is running the script. Opcode 5 also needs the target to have
    // moved on to another script, since a freed slot alone leaves CurrentScript unchanged.
    const bool done = opcode == 4 ? to.CurrentScript == script
                                  : !TargetHoldsScript(to, script) && to.CurrentScript != script;
    if (!done)
        return 0;
    actor.PendingScript = NoScript;
    return 3;
}

// Opcodes 6, 9-12, 15-17, 22 and 23: the destination variable at pc + 1 with the condition operands.
std::int32_t RunArithmetic(FBattleRulesState& state, std::uint8_t opcode, std::uint64_t pc)
{
    if (!ReadEventConditionOperands(state, pc))
        return 0;
    std::uint16_t* const var = EventVariablePointer(state, pc);
    if (var == nullptr)
        return 0;
    // The word at pc + 1 serves twice: it names the destination, and it is the first operand too.
    // So a equals v when flag 0x80 is clear, and is the raw word when it is set. Only opcodes 22
    // and 23 use a.
    const std::uint16_t a = state.Events.Operands[0];
    const std::uint16_t b = state.Events.Operands[1];
    const std::uint16_t v = *var;
    switch (opcode)
    {
    case 6:
        *var = b;
        break;
    case 9:
        *var = Wrap(std::uint32_t{v} + b);
        break;
    // Results wrap to 16 bits: 3 minus 5 stores 0xFFFE.
    case 10:
        *var = Wrap(std::uint32_t{v} - b);
        break;
    case 11:
    case 16:
        *var = static_cast<std::uint16_t>(v | b);
        break;
    case 12:
        *var = static_cast<std::uint16_t>(v & ~b);
        break;
    case 15:
        *var = static_cast<std::uint16_t>(v & b);
        break;
    case 17:
        *var = static_cast<std::uint16_t>(v ^ b);
        break;
    // The multiplication is done in 32 unsigned bits because two 16-bit values would be promoted
    // to int, where a large product overflows.
    case 22:
        *var = Wrap(std::uint32_t{a} * b);
        break;
    // Division is unsigned, and dividing by zero stores 0xFFFF instead of raising a fault.
    default: // 23
        *var = b == 0 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(a / b);
        break;
    }
    return 6;
}

// Opcodes 7, 8, 13, 14 and 20: the destination variable at pc + 1 only.
std::int32_t RunSingle(FBattleRulesState& state, std::uint8_t opcode, std::uint64_t pc)
{
    std::uint16_t* const var = EventVariablePointer(state, pc);
    if (var == nullptr)
        return 0;
    switch (opcode)
    {
    case 7:
        *var = 1;
        break;
    case 8:
        *var = 0;
        break;
    case 13:
        *var = Wrap(std::uint32_t{*var} + 1);
        break;
    case 14:
        *var = Wrap(std::uint32_t{*var} - 1);
        break;
    // The draw ranges from 0 to 0x7FFF, so it is not negative in the signed comparisons.
    default: // 20
        *var = static_cast<std::uint16_t>((AdvanceRandomSeed(EventSeed(state)) >> 16) & 0x7FFF);
        break;
    }
    return 3;
}

// Opcodes 18 and 19: both operands variables (words at pc + 1 and pc + 3).
std::int32_t RunShift(FBattleRulesState& state, std::uint8_t opcode, std::uint64_t pc)
{
    const std::uint16_t first = EventCodeWord(state, pc + 1);
    const std::uint16_t second = EventCodeWord(state, pc + 3);
    if (state.HasFault())
        return 0;
    std::uint16_t* const var = EventVariable(state, first >> 1);
    const std::uint16_t* const by = EventVariable(state, second >> 1);
    if (var == nullptr || by == nullptr)
        return 0;
    // The count is taken modulo 32, which keeps the shift defined for a 32-bit value: 33 shifts by
    // 1. Counts from 16 to 31 leave 0 in either direction.
    const std::uint32_t shift = *by & 31u;
    const std::uint32_t value = *var;
    *var = Wrap(opcode == 18 ? value << shift : value >> shift);
    return 5;
}

// Opcode 21: the bound at pc + 1, the destination variable named by the word at pc + 3.
std::int32_t RunRandomBelow(FBattleRulesState& state, std::uint64_t pc)
{
    // The bound is a literal word, not a variable, and it is inclusive: 9 gives 0 to 9. A bound of
    // 0 stores 0 without a draw.
    const std::uint16_t bound = EventCodeWord(state, pc + 1);
    const std::uint16_t word = EventCodeWord(state, pc + 3);
    if (state.HasFault())
        return 0;
    std::uint16_t* const var = EventVariable(state, word >> 1);
    if (var == nullptr)
        return 0;
    *var = EventRandomBetween(EventSeed(state), 0, bound);
    return 5;
}

// Opcodes 0-23 for the running actor: the advance (see RunBattleEventInstruction).
std::int32_t RunFlowInstruction(FBattleRulesState& state, std::uint8_t actorNumber, std::uint8_t opcode,
                                std::uint64_t pc)
{
    FBattleEventActor& actor = state.Events.Actors[actorNumber];
    switch (opcode)
    {
    case EndSlot:
        return EndRunningSlot(state, actorNumber);
    case 1:
    {
        const std::uint16_t target = EventCodeWord(state, pc + 1);
        // The jump is written only after the word was read without a fault, so a bad read cannot
        // send the script to offset 0.
        if (!state.HasFault())
            actor.Pc[actor.CurrentSlot & (BattleEventScriptSlots - 1)] = target;
        return 0;
    }
    case 2:
        return CompareAndJump(state, actor, pc);
    case 3:
    case 4:
    case 5:
        return RunRequest(state, actorNumber, opcode, pc);
    case 7:
    case 8:
    case 13:
    case 14:
    case 20:
        return RunSingle(state, opcode, pc);
    case 18:
    case 19:
        return RunShift(state, opcode, pc);
    case 21:
        return RunRandomBelow(state, pc);
    default: // 6, 9-12, 15-17, 22, 23
        return RunArithmetic(state, opcode, pc);
    }
}

// Step 2: the actor's highest slot in use; false with fault 26 when it has none.
bool ChooseActorSlot(FBattleRulesState& state, FBattleEventActor& actor)
{
    // The highest slot number wins; the stored precedence is used only to tell a free slot from a
    // used one. A requested script in slots 1 to 7 therefore runs ahead of slot 0.
    for (std::size_t slot = BattleEventScriptSlots; slot-- > 0;)
    {
        if (actor.Precedence[slot] == FreeSlot)
            continue;
        actor.CurrentSlot = static_cast<std::uint8_t>(slot);
        actor.CurrentScript = actor.SlotScript[slot];
        // The next instruction has to begin at its own first step, not at one left by the
        // instruction before it.
        state.Events.InstructionStep = 0;
        return true;
    }
    state.SetFault(EBattleFault::EventActorSlot);
    return false;
}

} // namespace

void RequestBattleEventPass(FBattleRulesState& state)
{
    // The runner's fields are cleared first because this also sets the mode to idle; the new mode
    // must be written after it.
    MakeBattleEventsIdle(state);
    state.Events.Mode = BattleEventMode::Pass;
}

void RequestBattleEventFinish(FBattleRulesState& state)
{
    MakeBattleEventsIdle(state);
    state.Events.Mode = BattleEventMode::Finish;
}

// Advances the current mode by one call and returns true while it needs another. False means the
// mode is over, the machine is idle or a fault is set.
bool StepBattleEvents(FBattleRulesState& state)
{
    if (state.HasFault())
        return false;
    FBattleEventMachine& events = state.Events;
    switch (events.Mode)
    {
    case BattleEventMode::Start:
        if (events.Step == 0)
        {
            events.Step = 1;
            return true;
        }
        ResetBattleEvents(state);
        // The show is told of the event only when the script's header was accepted.
        if (!state.HasFault() && state.Show != nullptr)
            state.Show->BeginBattleEvent();
        MakeBattleEventsIdle(state);
        return false;
    case BattleEventMode::Pass:
        return RunBattleEvents(state);
    case BattleEventMode::Finish:
        // With an overlay open the commands go out on three successive calls, 11, 12 and 32, and a
        // fourth call ends the mode. Without one, 32 goes out on the first call and the second
        // ends it.
        if (events.Step == 0)
        {
            if (events.OverlayOpen != 0)
            {
                SendShowCommand(state, CloseOverlay, {});
                events.Step = 1;
                return true;
            }
            events.Step = 2;
        }
        if (events.Step == 1)
        {
            SendShowCommand(state, OverlayClosed, {});
            events.Step = 2;
            return true;
        }
        if (events.Step == 2 && events.FinishCommandDue != 0)
        {
            SendShowCommand(state, EventsFinished, {});
            events.Step = 3;
            return true;
        }
        // Clearing the mark keeps a later finish from sending the command again.
        if (events.Step == 3)
            events.FinishCommandDue = 0;
        MakeBattleEventsIdle(state);
        return false;
    default:
        return false;
    }
}

// Loops through the steps until it has to give control back: true at the start of an actor's turn
// or while an instruction waits, false when the sequence ends or a fault is set. Step and the
// other runner fields hold the place between calls.
bool RunBattleEvents(FBattleRulesState& state)
{
    FBattleEventMachine& events = state.Events;
    for (;;)
    {
        if (state.HasFault())
            return false;
        switch (events.Step)
        {
        // Runs once per requested sequence, since EndPass goes straight back to NextActor.
        case BeginPass:
            if (state.Show != nullptr)
                state.Show->LoadSoundBank();
            state.SetTargetMarker(0);
            if (events.EventsStopped != 0)
            {
                MakeBattleEventsIdle(state);
                return false;
            }
            events.ActorIndex = 0;
            events.Step = NextActor;
            break;
        case NextActor:
            if (events.ActorIndex >= events.ActorCount || events.ActorIndex >= events.ActorOrder.size())
            {
                events.Step = EndPass;
                break;
            }
            events.CurrentActor = events.ActorOrder[events.ActorIndex];
            if (events.CurrentActor >= MostActors)
            {
                state.SetFault(EBattleFault::EventActorNumber);
                return false;
            }
            events.InstructionsLeft = InstructionsPerTurn;
            events.Step = ChooseSlot;
            return true;
        case ChooseSlot:
        case Execute:
        {
            // Repeated here because a later call can enter at this step directly, without passing
            // through NextActor.
            if (events.CurrentActor >= MostActors)
            {
                state.SetFault(EBattleFault::EventActorNumber);
                return false;
            }
            FBattleEventActor& actor = events.Actors[events.CurrentActor];
            // A waiting instruction comes back at Execute and skips the choice, so it keeps its
            // slot and InstructionStep even if a higher slot has been filled in the meantime.
            if (events.Step == ChooseSlot && !ChooseActorSlot(state, actor))
                return false;
            // The slot is fixed before the instruction runs because opcode 0 changes CurrentSlot
            // to 0.
            const std::uint8_t slot = actor.CurrentSlot & (BattleEventScriptSlots - 1);
            const std::uint16_t pc = actor.Pc[slot];
            const std::uint8_t opcode = EventCodeByte(state, pc);
            if (state.HasFault())
                return false;
            const std::int32_t advance =
                opcode < FirstInstructionOpcode
                    ? RunFlowInstruction(state, events.CurrentActor, opcode, pc)
                    : RunBattleEventInstruction(state, events.CurrentActor, opcode, pc);
            if (state.HasFault())
                return false;
            // A negative advance means the instruction is not finished: the program counter and
            // InstructionsLeft stay as they are, and the next call runs the same instruction
            // again.
            if (advance < 0)
            {
                events.Step = Execute;
                return true;
            }
            // The counter is read afresh because a jump may have rewritten it. Jumps and opcode 0
            // return 0, so the value they stored stands.
            actor.Pc[slot] = Wrap(std::uint32_t{actor.Pc[slot]} + static_cast<std::uint32_t>(advance));
            if (opcode == EndSlot)
            {
                // Ending a slot gives up the rest of the turn; the main script first runs on the
                // actor's next turn.
                ++events.ActorIndex;
                events.InstructionsLeft = 0;
                events.InstructionStep = 0;
                events.Step = NextActor;
                break;
            }
            events.InstructionStep = 0;
            if (events.InstructionsLeft != 0)
                --events.InstructionsLeft;
            if (events.InstructionsLeft != 0)
            {
                // The slot is chosen again between instructions, so a script newly requested for
                // this actor can take over within the same turn.
                events.Step = ChooseSlot;
                break;
            }
            ++events.ActorIndex;
            events.Step = NextActor;
            break;
        }
        case EndPass:
        {
            const std::uint8_t passes = events.PassesLeft;
            if (passes != 0)
            {
                events.PassesLeft = static_cast<std::uint8_t>(passes - 1);
                // The test uses the value from before the decrement, so a sequence that ends here
                // leaves PassesLeft at 1.
                if (passes == LastPass)
                {
                    MakeBattleEventsIdle(state);
                    return false;
                }
            }
            // Repeated passes end once an instruction has stopped the events (32, 55), as every later pass
            // would end at once: otherwise a countdown of 0 would keep a stopped event passing for good.
            if (events.EventsStopped != 0)
            {
                MakeBattleEventsIdle(state);
                return false;
            }
            // With no actors no turn would ever return control, and the loop would spin inside
            // this call. A countdown still at 2 or more is let through because it ends the loop
            // itself.
            if (events.ActorCount == 0 && events.PassesLeft < LastPass)
            {
                state.SetFault(EBattleFault::EventActorSlot);
                return false;
            }
            events.ActorIndex = 0;
            events.Step = NextActor;
            break;
        }
        default:
            MakeBattleEventsIdle(state);
            return false;
        }
    }
}

// Numbers past the last actor are ignored without a fault.
void FBattleRules::MarkSlot(FBattleRulesState& state, std::uint32_t n) noexcept
{
    if (n < BattleEventActorCount)
        state.Events.Actors[n].Handshake = 1;
}

void FBattleRules::ClearSlotFlag(FBattleRulesState& state, std::uint32_t n) noexcept
{
    if (n < state.Events.SlotBusy.size())
        state.Events.SlotBusy[n] = 0;
}

} // namespace Varnoth
