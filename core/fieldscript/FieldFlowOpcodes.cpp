// Flow control, calls and waits: the end of a thread, jumps, the general comparison If and the three
// accumulator tests, subroutine calls and returns, the frame wait, the yield, the budget extension, the
// jump table, and the opcodes that do nothing (the hangs repeat until the run's budget is spent).

#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// Whether variable address a is read zero-extended; an address past the variables reads signed.
bool IsUnsignedAddress(const FFieldState& state, std::uint16_t address) noexcept
{
    return address < FieldVariableAddressLimit && state.EventScripts != nullptr &&
           state.EventScripts->IsUnsignedVariable(address / 2u);
}

std::int32_t Extend(std::uint16_t word, bool unsignedWord) noexcept
{
    return unsignedWord ? std::int32_t{word} : std::int32_t{static_cast<std::int16_t>(word)};
}

bool Compare(std::uint8_t code, std::int32_t a, std::int32_t b) noexcept
{
    switch (code)
    {
    case 0:
        return a == b;
    case 1:
    case 7:
        return a != b;
    case 2:
        return a > b;
    case 3:
        return a < b;
    case 4:
        return a >= b;
    case 5:
        return a <= b;
    case 6:
    case 9:
        return (a & b) != 0;
    case 8:
        return (a | b) != 0;
    case 10:
        return (b & ~a) != 0;
    default:
        return false;
    }
}

// End of the running thread: its slot is free and empty; the pc stays.
void EndThread(FFieldState& state)
{
    EndSlot(*state.CurrentScript, state.CurrentScript->CurrentSlot());
    YieldRun(state);
}

void End(FFieldState& state)
{
    EndThread(state);
}

void Jump(FFieldState& state)
{
    JumpTo(state, OperandWord(state, 1));
}

// If o80 o40 f j: the jump is taken when the comparison fails.
void If(FFieldState& state)
{
    const std::uint16_t first = OperandWord(state, 1);
    const std::uint16_t second = OperandWord(state, 3);
    const std::uint8_t flags = OperandByte(state, 5);
    std::int32_t a = 0;
    std::int32_t b = 0;
    if ((flags & 0x30) == 0)
    {
        switch (flags & 0xC0)
        {
        case 0x00:
            a = ReadFieldVariable(state, first);
            b = Extend(static_cast<std::uint16_t>(ReadFieldVariable(state, second)),
                       IsUnsignedAddress(state, first));
            break;
        case 0x40:
            a = ReadFieldVariable(state, first);
            b = Extend(second, IsUnsignedAddress(state, first));
            break;
        case 0x80:
            a = Extend(first, IsUnsignedAddress(state, second));
            b = ReadFieldVariable(state, second);
            break;
        default:
            a = static_cast<std::int16_t>(first);
            b = static_cast<std::int16_t>(second);
            break;
        }
    }
    if (Compare(flags & 15, a, b))
        Advance(state, 8);
    else
        JumpTo(state, OperandWord(state, 6));
}

template <bool (*Test)(std::int32_t, std::int32_t)> void IfAccumulator(FFieldState& state)
{
    const std::int32_t accumulator = ReadFieldVariable(state, 0);
    if (Test(accumulator, OperandValue(state, 1)))
        Advance(state, 5);
    else
        JumpTo(state, OperandWord(state, 3));
}

bool Less(std::int32_t a, std::int32_t b)
{
    return a < b;
}
bool Greater(std::int32_t a, std::int32_t b)
{
    return a > b;
}
bool Equal(std::int32_t a, std::int32_t b)
{
    return a == b;
}

// Pushes the return address and jumps; with four calls open the call waits for a later frame.
void PushCall(FFieldState& state, std::uint32_t length)
{
    if (!PushCallFrame(state, static_cast<std::uint16_t>(RunningPc(state) + length), OperandWord(state, 1)))
        YieldRun(state);
}

void Call(FFieldState& state)
{
    PushCall(state, 3);
}

void CallSkip2(FFieldState& state)
{
    PushCall(state, 5);
}

void Return(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint32_t depth = CallDepth(script);
    if (depth == 0)
    {
        EndThread(state);
        return;
    }
    SetCallDepth(script, depth - 1);
    JumpTo(state, script.ReturnStack(static_cast<std::int32_t>(depth - 1)));
}

// Wait v: loads the slot's delay counter with the value's low byte, counts it down a frame at a time,
// and goes on once it is 0; yields every time.
void Wait(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint8_t slot = script.CurrentSlot();
    std::uint8_t counter = script.SlotDelayCounter(slot);
    if (counter != 0)
        --counter;
    else
        counter = static_cast<std::uint8_t>(OperandValue(state, 1));
    script.SetSlotDelayCounter(slot, counter);
    if (counter == 0)
        Advance(state, 3);
    YieldRun(state);
}

void Yield(FFieldState& state)
{
    YieldRun(state);
    Advance(state, 1);
}

void ExtendBudget(FFieldState& state)
{
    ExtendRunBudget(state, 32);
    Advance(state, 1);
}

// JumpTable v: entry v of the three-byte entries after the instruction, with no bound.
void JumpTable(FFieldState& state)
{
    const std::int32_t entry = OperandValue(state, 1);
    JumpTo(state, static_cast<std::uint16_t>(RunningPc(state) + 3 * entry + 3));
}

void Nop(FFieldState& state)
{
    Advance(state, 1);
}

// DebugPrintVar V and NopWord w: the pc passes the operand (counted from the second opcode byte).
void SkipWordOperand(FFieldState& state)
{
    Advance(state, 3);
}

// Hang, Hang2, EndExt and the invalid FE opcodes: nothing; the instruction repeats until the run's
// budget is spent.
void Hang(FFieldState&) {}

} // namespace

void RegisterFlowControlOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x00, &End);
    registry.Set(0x01, &Jump);
    registry.Set(0x02, &If);
    registry.Set(0x84, &IfAccumulator<&Less>);
    registry.Set(0x85, &IfAccumulator<&Greater>);
    registry.Set(0x86, &IfAccumulator<&Equal>);
    registry.Set(0x05, &Call);
    registry.Set(0x06, &CallSkip2);
    registry.Set(0x0D, &Return);
    registry.Set(0x26, &Wait);
    registry.Set(0xC3, &Yield);
    registry.Set(0xC6, &ExtendBudget);
    registry.Set(0xA6, &JumpTable);
    for (const std::uint16_t opcode : {0x0E, 0x0F, 0x13, 0xFD, 0xFF})
        registry.Set(opcode, &Nop);
    registry.Set(0xFE74, &SkipWordOperand);
    registry.Set(0xFED2, &SkipWordOperand);
    for (const std::uint16_t opcode : {0xD1, 0xE4, 0xFE00})
        registry.Set(opcode, &Hang);
    for (std::uint16_t opcode = 0xFE78; opcode <= 0xFE7E; ++opcode)
        registry.Set(opcode, &Hang);
}

} // namespace Varnoth
