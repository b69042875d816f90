// Variables, flags and arithmetic: assignment and the two-operand operations on the script variables,
// the accumulator (variable word 0), single-bit flags, the field timer, the field's random numbers,
// reads of data stored in the bytecode, fixed-point trigonometry and distances, a scaled ratio, a step
// toward an angle, and money and items in the game state. None of them yields.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldAngles.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/state/GameState.h"

#include <limits>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// A V operand's raw 16 bits (fault 4 and 0 past the variables).
std::uint16_t RawVariable(FFieldState& state, std::uint32_t offset)
{
    return static_cast<std::uint16_t>(OperandVariable(state, offset));
}

// The o40 operand of V o40 f as the plain arithmetic takes it: an immediate's whole word, or the
// variable's raw word.
std::uint16_t RawFlaggedOperand(FFieldState& state)
{
    return static_cast<std::uint16_t>(OperandFlagged(state, 3, 5, 0x40));
}

void SetVar(FFieldState& state)
{
    const std::int32_t value = OperandFlagged(state, 3, 5, 0x40);
    StoreOperandVariable(state, 1, value);
    Advance(state, 6);
}

template <std::int32_t Value> void SetVarTo(FFieldState& state)
{
    StoreOperandVariable(state, 1, Value);
    Advance(state, 3);
}

template <std::int32_t Step> void StepVar(FFieldState& state)
{
    const std::uint16_t value = RawVariable(state, 1);
    StoreOperandVariable(state, 1, value + Step);
    Advance(state, 3);
}

// V o40 f on the raw 16 bits: the destination is read first, then the operand; the pc advances also
// after a fault.
template <std::uint32_t (*Operation)(std::uint32_t, std::uint32_t)> void CombineVar(FFieldState& state)
{
    const std::uint16_t value = RawVariable(state, 1);
    const std::uint16_t operand = RawFlaggedOperand(state);
    StoreOperandVariable(state, 1, static_cast<std::int32_t>(Operation(value, operand) & 0xFFFF));
    Advance(state, 6);
}

std::uint32_t Plus(std::uint32_t a, std::uint32_t b)
{
    return a + b;
}
std::uint32_t Minus(std::uint32_t a, std::uint32_t b)
{
    return a - b;
}
std::uint32_t Times(std::uint32_t a, std::uint32_t b)
{
    return a * b;
}
std::uint32_t BitAnd(std::uint32_t a, std::uint32_t b)
{
    return a & b;
}
std::uint32_t BitOr(std::uint32_t a, std::uint32_t b)
{
    return a | b;
}
std::uint32_t BitXor(std::uint32_t a, std::uint32_t b)
{
    return a ^ b;
}
// SetVarBit and ClearVarBit take the operand's low byte as the bit number; 16 to 31 change nothing.
std::uint32_t SetBit(std::uint32_t a, std::uint32_t b)
{
    return a | (1u << (b & 31));
}
std::uint32_t ClearBit(std::uint32_t a, std::uint32_t b)
{
    return a & ~(1u << (b & 31));
}

// Both read with their signedness; a divisor of 0 divides by 1.
void DivVar(FFieldState& state)
{
    const std::int32_t value = OperandVariable(state, 1);
    const std::int32_t divisor = OperandFlagged(state, 3, 5, 0x40);
    StoreOperandVariable(state, 1, ConsoleDivide(value, divisor == 0 ? 1 : divisor));
    Advance(state, 6);
}

void SetAcc(FFieldState& state)
{
    WriteFieldVariable(state, 0, OperandValue(state, 1));
    ExtendRunBudget(state, 32);
    Advance(state, 3);
}

void StoreAcc(FFieldState& state)
{
    StoreOperandVariable(state, 1, static_cast<std::uint16_t>(ReadFieldVariable(state, 0)));
    Advance(state, 3);
}

void SwapVars(FFieldState& state)
{
    const std::uint16_t first = RawVariable(state, 1);
    const std::uint16_t second = RawVariable(state, 3);
    StoreOperandVariable(state, 3, first);
    StoreOperandVariable(state, 1, second);
    Advance(state, 5);
}

// The count of the shifts: the low byte of the v operand, & 31.
std::uint32_t ShiftCount(FFieldState& state)
{
    return static_cast<std::uint32_t>(OperandValue(state, 3)) & 0xFF & 31;
}

void ShiftLeftVar(FFieldState& state)
{
    const std::uint16_t value = RawVariable(state, 1);
    const std::uint32_t count = ShiftCount(state);
    StoreOperandVariable(state, 1, static_cast<std::int32_t>((std::uint32_t{value} << count) & 0xFFFF));
    Advance(state, 5);
}

// Arithmetic for a signed variable, logical for an unsigned one (it reads zero-extended).
void ShiftRightVar(FFieldState& state)
{
    const std::int32_t value = OperandVariable(state, 1);
    const std::uint32_t count = ShiftCount(state);
    StoreOperandVariable(state, 1, ShiftRightArithmetic(value, count));
    Advance(state, 5);
}

// A flag number: the variable's byte address in bits 4-15, the bit in bits 0-3.
template <bool Set> void ChangeFlag(FFieldState& state)
{
    const std::uint16_t flag = OperandWord(state, 1);
    const std::uint32_t address = flag >> 4u;
    if (address >= FieldVariableAddressLimit)
        state.Fault.Record(EFieldFault::VariablePastEnd, static_cast<std::int32_t>(address));
    else
    {
        std::uint16_t& word = state.Variables[address / 2];
        const auto bit = static_cast<std::uint16_t>(1u << (flag & 15));
        word = static_cast<std::uint16_t>(Set ? word | bit : word & ~bit);
    }
    Advance(state, 3);
}

void IfFlag(FFieldState& state)
{
    const std::uint16_t flag = OperandWord(state, 1);
    const std::int32_t value = ReadFieldVariable(state, flag >> 4u);
    if ((value >> (flag & 15)) & 1)
        Advance(state, 5);
    else
        JumpTo(state, OperandWord(state, 3));
}

void Random(FFieldState& state)
{
    StoreOperandVariable(state, 1, DrawFieldRandom(state));
    Advance(state, 3);
}

// ((n + 1) x r) >> 15: uniform over 0 to n.
void RandomUpTo(FFieldState& state)
{
    const std::int32_t n = OperandValue(state, 3);
    const std::int32_t r = DrawFieldRandom(state);
    StoreOperandVariable(state, 1, ShiftRightArithmetic(Mul32(Add32(n, 1), r), 15));
    Advance(state, 5);
}

void TimerSet(FFieldState& state)
{
    const std::int32_t high = OperandValue(state, 1);
    const std::int32_t low = OperandValue(state, 3);
    WriteFieldVariable(state, 10, ShiftLeft32(high, 8) | (low & 0xFF));
    state.Timer.State = 255;
    state.Timer.Time = 0;
    Advance(state, 5);
}

void TimerStart(FFieldState& state)
{
    state.Timer.State = OperandByte(state, 1);
    Advance(state, 2);
}

void TimerStop(FFieldState& state)
{
    state.Timer.State = 255;
    state.Timer.Time = 0;
    Advance(state, 1);
}

// ReadScriptByte w V v and ReadScriptWord w V v b: data at w + v (in 16 bits) of the bytecode; a read
// past its end is fault 6 and the pc stays.
template <std::uint32_t Bytes, std::uint32_t Length> void ReadScriptData(FFieldState& state)
{
    const auto offset = static_cast<std::uint16_t>(OperandWord(state, 1) + OperandValue(state, 5));
    if (BytecodeLength(state) < std::uint64_t{offset} + Bytes)
    {
        state.Fault.Record(EFieldFault::ReadPastBytecode, offset);
        return;
    }
    std::uint32_t value = BytecodeByte(state, offset);
    if constexpr (Bytes == 2)
        value |= std::uint32_t{BytecodeByte(state, std::uint64_t{offset} + 1)} << 8;
    StoreOperandVariable(state, 3, static_cast<std::int32_t>(value));
    Advance(state, Length);
}

// V o40 o20 f: (radius x the angle's cosine or sine) >> 12; angle at 3, radius at 5, flags at 7.
template <std::int32_t (*Function)(std::int32_t)> void Trigonometry(FFieldState& state)
{
    const std::int32_t angle = OperandFlagged(state, 3, 7, 0x40);
    const std::int32_t radius = OperandFlagged(state, 5, 7, 0x20);
    StoreOperandVariable(state, 1, ShiftRightArithmetic(Mul32(radius, Function(angle)), 12));
    Advance(state, 8);
}

// The angle of (b, a): 0 along +b, 1,024 along +a. The table is the boot executable's; without one
// (only a field state made by hand lacks it) the variable keeps its value.
void Atan2(FFieldState& state)
{
    const std::int32_t a = OperandFlagged(state, 3, 7, 0x40);
    const std::int32_t b = OperandFlagged(state, 5, 7, 0x20);
    if (state.ArctanTable != nullptr)
        StoreOperandVariable(state, 1, Atan2Fixed(a, b, *state.ArctanTable));
    Advance(state, 8);
}

// The field's vector length of the differences into the variable; an overflowing sum is fault 8 and the pc
// stays.
void StoreDistance(FFieldState& state, std::int32_t dx, std::int32_t dy, std::int32_t dz, std::uint32_t length)
{
    const std::optional<std::int32_t> distance = state.FieldVectorLength(dx, dy, dz);
    if (!distance)
        return;
    StoreOperandVariable(state, 1, *distance);
    Advance(state, length);
}

// Distance2D V o40 o20 o10 o08 f: x1, z1, x2, z2 at 3, 5, 7, 9, flags at 11.
void Distance2D(FFieldState& state)
{
    const std::int32_t x1 = OperandFlagged(state, 3, 11, 0x40);
    const std::int32_t z1 = OperandFlagged(state, 5, 11, 0x20);
    const std::int32_t x2 = OperandFlagged(state, 7, 11, 0x10);
    const std::int32_t z2 = OperandFlagged(state, 9, 11, 0x08);
    StoreDistance(state, Sub32(x2, x1), 0, Sub32(z2, z1), 12);
}

// Distance3D V o40 o20 o20 o10 o08 o08 f: x1, y1, z1, x2, y2, z2 at 3 to 13, flags at 15; the second and
// third operand of each point share one flag bit.
void Distance3D(FFieldState& state)
{
    const std::int32_t x1 = OperandFlagged(state, 3, 15, 0x40);
    const std::int32_t y1 = OperandFlagged(state, 5, 15, 0x20);
    const std::int32_t z1 = OperandFlagged(state, 7, 15, 0x20);
    const std::int32_t x2 = OperandFlagged(state, 9, 15, 0x10);
    const std::int32_t y2 = OperandFlagged(state, 11, 15, 0x08);
    const std::int32_t z2 = OperandFlagged(state, 13, 15, 0x08);
    StoreDistance(state, Sub32(x2, x1), Sub32(y2, y1), Sub32(z2, z1), 16);
}

// ScaleRatio2 v v v v v v V V: with e = (c << 16) / p and g = (d << 16) / q in the console's division,
// (a x e) >> 16 and (b x g) >> 16 into the two variables.
void ScaleRatio2(FFieldState& state)
{
    const std::int32_t a = OperandValue(state, 1);
    const std::int32_t b = OperandValue(state, 3);
    const std::int32_t p = OperandValue(state, 5);
    const std::int32_t q = OperandValue(state, 7);
    const std::int32_t c = OperandValue(state, 9);
    const std::int32_t d = OperandValue(state, 11);
    const std::int32_t e = ConsoleDivide(ShiftLeft32(c, 16), p);
    const std::int32_t g = ConsoleDivide(ShiftLeft32(d, 16), q);
    StoreOperandVariable(state, 13, ShiftRightArithmetic(Mul32(a, e), 16));
    StoreOperandVariable(state, 15, ShiftRightArithmetic(Mul32(b, g), 16));
    Advance(state, 17);
}

// TurnAngleToward V o40 o20 o10 f: angle a turned toward b by at most c, the shorter way, landing on b
// when b lies within c.
void TurnAngleToward(FFieldState& state)
{
    const std::int32_t a = OperandFlagged(state, 3, 9, 0x40);
    const std::int32_t b = OperandFlagged(state, 5, 9, 0x20);
    const std::int32_t c = OperandFlagged(state, 7, 9, 0x10);
    StoreOperandVariable(state, 1, TurnToward(a, b, c));
    Advance(state, 10);
}

// SubMoney v: money less the value (a negative variable adds), never below 0, in 64 bits; the console's
// 32-bit subtraction could wrap.
void SubMoney(FFieldState& state)
{
    if (state.GameState == nullptr)
    {
        state.Fault.Record(EFieldFault::NoGameState, 0);
        return;
    }
    AddFieldMoney(*state.GameState, -std::int64_t{OperandValue(state, 1)},
                  std::numeric_limits<std::uint32_t>::max());
    Advance(state, 3);
}

// TakeItem v: the list in the value's high byte, the item in its low byte; lists 0 to 4.
void TakeItem(FFieldState& state)
{
    if (state.GameState == nullptr)
    {
        state.Fault.Record(EFieldFault::NoGameState, 0);
        return;
    }
    const std::optional<FFieldItemCode> code = FieldItemCode(state, OperandValue(state, 1));
    if (!code)
        return;
    (void)TakeOneFromStateList(*state.GameState, code->List, code->Item);
    Advance(state, 3);
}

} // namespace

void RegisterVariableOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x35, &SetVar);
    registry.Set(0x36, &SetVarTo<1>);
    registry.Set(0x37, &SetVarTo<0>);
    registry.Set(0x3C, &StepVar<1>);
    registry.Set(0x3D, &StepVar<-1>);
    registry.Set(0x38, &CombineVar<&Plus>);
    registry.Set(0x39, &CombineVar<&Minus>);
    registry.Set(0xDE, &CombineVar<&Times>);
    registry.Set(0xDF, &DivVar);
    registry.Set(0x3E, &CombineVar<&BitAnd>);
    registry.Set(0x3F, &CombineVar<&BitOr>);
    registry.Set(0x40, &CombineVar<&BitXor>);
    registry.Set(0x87, &SetAcc);
    registry.Set(0x88, &StoreAcc);
    registry.Set(0xDC, &SwapVars);
    registry.Set(0x41, &ShiftLeftVar);
    registry.Set(0x42, &ShiftRightVar);
    registry.Set(0x3A, &CombineVar<&SetBit>);
    registry.Set(0x3B, &CombineVar<&ClearBit>);
    registry.Set(0xFE0A, &ChangeFlag<true>);
    registry.Set(0xFE0B, &ChangeFlag<false>);
    registry.Set(0xFB, &IfFlag);
    registry.Set(0x43, &Random);
    registry.Set(0x94, &TimerSet);
    registry.Set(0x95, &TimerStart);
    registry.Set(0x96, &TimerStop);
    registry.Set(0xA8, &RandomUpTo);
    registry.Set(0x48, &ReadScriptData<1, 7>);
    registry.Set(0x49, &ReadScriptData<2, 8>);
    registry.Set(0x6E, &Trigonometry<&CosFixed>);
    registry.Set(0x6D, &Trigonometry<&SinFixed>);
    registry.Set(0xCA, &Atan2);
    registry.Set(0xFE73, &Distance2D);
    registry.Set(0xFE76, &Distance3D);
    registry.Set(0xFED3, &ScaleRatio2);
    registry.Set(0xFE72, &TurnAngleToward);
    registry.Set(0x90, &SubMoney);
    registry.Set(0x8D, &TakeItem);
}

} // namespace Varnoth
