// Loading a battle event into the machine and resetting it for its script, the operand readers of the
// event instructions, and the small services (entry points, the ranged draw, slot, actor and target codes,
// show commands) that the runner, the instructions and the message window share.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameRandom.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

using namespace BattleEventLayout;

constexpr std::uint16_t ImmediateBit = 0x8000;
constexpr std::uint16_t ReservedOperandBits = 0x7C00; // bits 10-14 of a variable operand
constexpr std::uint32_t CodeOffset = 13;              // a code plus 13 is the actor or slot
constexpr std::uint32_t AllTargetsCode = 242;         // a target code meaning no mask, without a fault

// Every field of the machine to its default; the caller keeps what it must.
void DefaultMachine(FBattleEventMachine& events)
{
    events.Window.reset();
    events = FBattleEventMachine{};
}

} // namespace

// Only takes the event in: the script's header is not checked until ResetBattleEvents, which the
// Start mode runs on its second step. The override table is held as a bare pointer, so it must
// outlive the machine's use of it.
void StartBattleEvents(FBattleRulesState& state, FByteSpan script, FByteSpan messages,
                       std::uint8_t textVariant, const FOverriddenTable* messageOverride)
{
    FBattleEventMachine& events = state.Events;
    DefaultMachine(events);
    events.Mode = BattleEventMode::Start;
    events.Script = script;
    events.MessageOverride = messageOverride;
    events.TextVariant = textVariant;
    TResult<FMessageTable> table = FMessageTable::Parse(messages);
    // A table that does not parse raises no fault here. Messages stays empty, and
    // ShowBattleEventMessage then treats each message number as missing.
    if (table)
        events.Messages = *table;
}

// Puts the machine at the start of its script. Mode falls back to its default as well, so a caller
// that is stepping a mode has to set the runner's state again afterwards.
void ResetBattleEvents(FBattleRulesState& state)
{
    FBattleEventMachine& events = state.Events;
    // These four come from StartBattleEvents and cannot be rebuilt here, so they are carried
    // across the wipe.
    const FByteSpan script = events.Script;
    const std::optional<FMessageTable> messages = events.Messages;
    const FOverriddenTable* const messageOverride = events.MessageOverride;
    const std::uint8_t textVariant = events.TextVariant;
    DefaultMachine(events);
    events.Script = script;
    events.Messages = messages;
    events.MessageOverride = messageOverride;
    events.TextVariant = textVariant;
    state.EventVariables.fill(0);

    if (script.size() < EntryPointsAt)
    {
        state.SetFault(EBattleFault::EventScriptEnd);
        return;
    }
    const std::uint32_t count = LoadU32Le(script.data() + ActorCountAt);
    if (count > MostActors)
    {
        state.SetFault(EBattleFault::EventActorNumber);
        return;
    }
    events.ActorCount = count;
    events.CodeStart = EntryPointsAt + EntryPointBytes * count;
    // A script that ends exactly at CodeStart passes; its first code read then raises the same
    // fault.
    if (script.size() < events.CodeStart)
    {
        state.SetFault(EBattleFault::EventScriptEnd);
        return;
    }

    // Entries past the last actor hold 0xFF, a number outside the actor range.
    events.ActorOrder.fill(0xFF);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        events.ActorOrder[i] = static_cast<std::uint8_t>(i);
        FBattleEventActor& actor = events.Actors[i];
        actor.Pc.fill(0xFFFF);
        // Script 0 starts in slot 0 with precedence 0, and the other seven slots stay free. Script
        // 1, the main script, takes over slot 0 when a slot of this actor ends.
        actor.Pc[0] = EventEntryPoint(state, i, 0);
        actor.Precedence.fill(0xFF);
        actor.SlotScript.fill(0xFF);
        actor.Precedence[0] = 0;
        actor.SlotScript[0] = 0;
        actor.CurrentSlot = 0;
        actor.OrderMark = 0xFF;
        actor.PendingScript = 0xFF;
        actor.Speaker = 0xFF;
    }
    events.CursorBlink = 4;
    events.TimersLive = 1;
    events.AwaitingAdvance = 0;
    events.FinishCommandDue = 1;
}

// Clears only the runner's own position. The actors, their program counters, PassesLeft and
// EventsStopped survive, so a later pass carries on where the scripts stopped.
void MakeBattleEventsIdle(FBattleRulesState& state)
{
    FBattleEventMachine& events = state.Events;
    events.Mode = BattleEventMode::Idle;
    events.Step = 0;
    events.ActorIndex = 0;
    events.CurrentActor = 0;
    events.InstructionsLeft = 0;
    events.InstructionStep = 0;
    events.Countdown = 0;
    events.MessageX = 0;
    events.MessageY = 0;
    events.MessageFlags = 0;
    events.PortraitShown = 0;
}

// Reads at an offset from CodeStart: with CodeStart 100, at 5 reads script byte 105. The 0
// returned on a fault is also a valid opcode, so callers must test HasFault before using it.
std::uint8_t EventCodeByte(FBattleRulesState& state, std::uint64_t at)
{
    const FBattleEventMachine& events = state.Events;
    const std::uint64_t offset = events.CodeStart + at;
    // The first test catches a sum that wrapped past 64 bits, which would otherwise look like a
    // small, valid offset.
    if (offset < at || !RangeInside(events.Script.size(), offset, 1))
    {
        state.SetFault(EBattleFault::EventScriptEnd);
        return 0;
    }
    return events.Script[offset];
}

std::uint16_t EventCodeWord(FBattleRulesState& state, std::uint64_t at)
{
    const FBattleEventMachine& events = state.Events;
    const std::uint64_t offset = events.CodeStart + at;
    if (offset < at || !RangeInside(events.Script.size(), offset, 2))
    {
        state.SetFault(EBattleFault::EventScriptEnd);
        return 0;
    }
    return LoadU16Le(events.Script.data() + offset);
}

std::uint16_t* EventVariable(FBattleRulesState& state, std::uint32_t n)
{
    if (n >= VariableCount)
    {
        state.SetFault(EBattleFault::EventVariableNumber);
        return nullptr;
    }
    return &state.EventVariables[n];
}

// Instructions name a variable by its byte offset, so the word is halved: 6 gives variable 3, and
// 7 gives 3 too because the low bit drops out.
std::uint16_t* EventVariablePointer(FBattleRulesState& state, std::uint64_t pc)
{
    const std::uint16_t word = EventCodeWord(state, pc + 1);
    if (state.HasFault())
        return nullptr;
    return EventVariable(state, word >> 1);
}

// Bit 0x80 of the flags makes the first word an immediate and 0x40 the second; a clear bit makes
// the word a variable's byte offset. Immediates keep all 16 bits here, unlike those of
// ReadEventOperands. If the second operand fails, the first has already been stored.
bool ReadEventConditionOperands(FBattleRulesState& state, std::uint64_t pc)
{
    const std::uint16_t first = EventCodeWord(state, pc + 1);
    const std::uint16_t second = EventCodeWord(state, pc + 3);
    const std::uint8_t flags = EventCodeByte(state, pc + 5);
    if (state.HasFault())
        return false;
    const std::uint16_t words[2] = {first, second};
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        if ((flags & (0x80u >> i)) != 0)
        {
            state.Events.Operands[i] = words[i];
            continue;
        }
        const std::uint16_t* variable = EventVariable(state, words[i] >> 1);
        if (variable == nullptr)
            return false;
        state.Events.Operands[i] = *variable;
    }
    return true;
}

// Decodes words that carry their own kind in the top bit: 0x8005 is the number 5, 0x0006 is
// variable 3, and 0x0400 is a fault. Immediates therefore reach 0x7FFF at most. A count above the
// size of Operands is cut down to it.
bool ReadEventOperands(FBattleRulesState& state, std::uint64_t pc, std::uint32_t count)
{
    const std::uint32_t n =
        std::min<std::uint32_t>(count, static_cast<std::uint32_t>(state.Events.Operands.size()));
    for (std::uint32_t i = 0; i < n; ++i)
    {
        const std::uint16_t word = EventCodeWord(state, pc + 1 + 2 * std::uint64_t{i});
        if (state.HasFault())
            return false;
        std::uint16_t& operand = state.Events.Operands[i];
        if ((word & ImmediateBit) != 0)
        {
            operand = static_cast<std::uint16_t>(word & 0x7FFF);
            continue;
        }
        if ((word & ReservedOperandBits) != 0)
        {
            operand = 0;
            state.SetFault(EBattleFault::EventVariableNumber);
            return false;
        }
        const std::uint16_t* variable = EventVariable(state, word >> 1);
        if (variable == nullptr)
            return false;
        operand = *variable;
    }
    return true;
}

// Entry points are words in a block per actor ahead of the code, and the value found is an offset
// from CodeStart. Only the script's end is checked, so a caller must keep n within the actor's own
// block.
std::uint16_t EventEntryPoint(FBattleRulesState& state, std::uint32_t actor, std::uint32_t n)
{
    const std::uint64_t at = EntryPointsAt + EntryPointBytes * std::uint64_t{actor} + 2 * std::uint64_t{n};
    const FByteSpan script = state.Events.Script;
    if (!RangeInside(script.size(), at, 2))
    {
        state.SetFault(EBattleFault::EventScriptEnd);
        return 0;
    }
    return LoadU16Le(script.data() + at);
}

// Draws from low to high inclusive: 10 and 12 give 10, 11 or 12. The three early exits leave the
// seed untouched, so they do not shift later draws.
std::uint16_t EventRandomBetween(std::uint32_t& seed, std::uint16_t low, std::uint16_t high) noexcept
{
    if (low == 0xFFFF)
        return 0xFFFF;
    if (high == 0)
        return 0;
    if (low == high)
        return low;
    const std::uint32_t r = (AdvanceRandomSeed(seed) >> 16) & 0x7FFF;
    // The span as the console computes it: high - low in 32 bits, so a low above high gives a huge span.
    const std::uint32_t span = static_cast<std::uint32_t>(high) - static_cast<std::uint32_t>(low);
    // This also keeps the remainder below from dividing by zero: low 11 with high 10 gives a span
    // of 0xFFFFFFFF, and adding 1 would wrap it to 0. Such ranges return the raw draw, 0 to
    // 0x7FFF.
    if (span >= 0xFFFF)
        return static_cast<std::uint16_t>(r);
    return static_cast<std::uint16_t>(low + r % (span + 1));
}

// Draws advance the battle's seed in place. Without one they use a scratch seed per thread, so the
// reference is valid either way.
std::uint32_t& EventSeed(FBattleRulesState& state) noexcept
{
    static thread_local std::uint32_t scratch = 0;
    return state.Random != nullptr ? *state.Random : scratch;
}

void SendShowCommand(FBattleRulesState& state, std::uint8_t kind,
                     std::initializer_list<std::uint16_t> arguments)
{
    if (state.Show != nullptr)
        state.Show->DispatchCommand(FBattleShowCommand(kind, arguments), 0);
}

// With no show attached nothing is ever busy, so a wait on the show ends at once.
bool IsShowBusy(FBattleRulesState& state)
{
    return state.Show != nullptr && state.Show->IsPerforming();
}

// Code 16 gives slot 3. Codes up to 15 are looked up among the party members, and one that is not
// there gives slot 0 without a fault. Large codes can pass the last slot, which IsEventSlotValid
// tests.
std::uint32_t EventSlotOfCode(const FBattleRulesState& state, std::uint32_t code) noexcept
{
    if (code > 15)
        return code - CodeOffset;
    for (std::uint32_t k = 0; k < PartySlotCount; ++k)
        if (state.PartyMembers[k] == code)
            return k;
    return 0;
}

bool IsEventSlotValid(FBattleRulesState& state, std::uint32_t slot) noexcept
{
    if (slot < BattleSlotCount)
        return true;
    state.SetFault(EBattleFault::BadSlot);
    return false;
}

// The sum wraps within a byte: code 243 is actor 0 and code 250 is actor 7. On a fault the bad
// number is still returned, so test HasFault before indexing with it.
std::uint32_t EventActorOfCode(FBattleRulesState& state, std::uint32_t code) noexcept
{
    const std::uint32_t actor = ((code & 0xFF) + CodeOffset) & 0xFF;
    if (actor >= MostActors)
        state.SetFault(EBattleFault::EventActorNumber);
    return actor;
}

// Codes 243 to 255 and 0 to 2 give bits 0 to 15 upwards; codes 3 to 18 give the bits in reverse,
// from 0x8000 for 3 down to 0x0001 for 18.
std::uint16_t EventTargetMask(FBattleRulesState& state, std::uint32_t code) noexcept
{
    const std::uint32_t c = code & 0xFF;
    const std::uint32_t n = (c + CodeOffset) & 0xFF;
    if (n < 16)
        return static_cast<std::uint16_t>(1u << n);
    if (n < 32)
        return static_cast<std::uint16_t>(0x8000u >> (n - 16));
    if (c != AllTargetsCode)
        state.SetFault(EBattleFault::StackOrRange);
    return 0;
}

// Resets the first record only: amounts and totals to 0, kinds to 0xFF.
void ClearEventActionRecord(FBattleRulesState& state) noexcept
{
    state.PerformanceCount = 0;
    FPerformanceRecord& record = state.Performances[0];
    record.Amount16.fill(0);
    record.Amount32.fill(0);
    record.Total16.fill(0);
    record.Total32.fill(0);
    record.ResultKind.fill(0xFF);
    record.Total32Kind.fill(0xFF);
    record.Total16Kind.fill(0xFF);
}

} // namespace Varnoth
