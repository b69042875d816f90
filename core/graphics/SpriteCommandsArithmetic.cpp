// Register commands: pushes and stack reservations, the data block, and the byte arithmetic between
// operand selectors (a register, or a data byte). A failed resolution or read ends a command silently,
// the read having recorded its fault; results are written as their low byte, 16-bit results as two.

#include "core/graphics/SpriteCommands.h"
#include "core/graphics/SpriteEngineDetail.h"

namespace Varnoth::SpriteCommands
{
namespace
{

using namespace SpriteDetail;

// A resolved place together with the byte read from it, so a command can compute on Value and
// write back without resolving its selector twice. SetWord fills only Place, as it never needs the
// old byte.
struct FOperand
{
    FSpriteOperandPlace Place;
    std::uint8_t Value = 0;
};

// Resolves a selector and reads its byte.
std::optional<FOperand> Read(FContext& c, std::uint8_t selector)
{
    FOperand operand;
    operand.Place = c.Engine.RunCommandOperand(c.Sprite, selector);
    if (!operand.Place.Ok)
        return std::nullopt;
    const std::optional<std::uint8_t> value = c.Engine.ReadOperand(c.Sprite, operand.Place, 0);
    if (!value)
        return std::nullopt;
    operand.Value = *value;
    return operand;
}

void Write(FContext& c, const FOperand& destination, std::int32_t value)
{
    // The cast keeps the low eight bits: 200 + 100 = 300 is stored as 44, and -3 as 253.
    c.Engine.WriteOperand(c.Sprite, destination.Place, static_cast<std::uint8_t>(value), 0);
}

void WriteWord(FContext& c, const FOperand& destination, std::uint32_t value)
{
    // Low byte first at index 0, high byte at index 1, and the high one only if the low write
    // succeeded. 0x1234 is written as 0x34, then 0x12.
    if (c.Engine.WriteOperand(c.Sprite, destination.Place, static_cast<std::uint8_t>(value), 0))
        c.Engine.WriteOperand(c.Sprite, destination.Place, static_cast<std::uint8_t>(value >> 8), 1);
}

EFlow Push(FContext& c) // 0xB4
{
    // The push's result is not looked at, so the program advances either way. Loop (0xE4) pops
    // such a byte as its count: a pushed 3 makes it jump three times, then fall through on 0.
    c.Engine.PushByte(c.Sprite, c.Operands.O0);
    return EFlow::Advance;
}

EFlow Reserve(FContext& c) // 0xB8
{
    // Only the pointer moves, downwards; the reserved bytes are not cleared.
    c.Sprite.StackPointer = Wrap8(c.Sprite.StackPointer - c.Operands.O0);
    return EFlow::Advance;
}

EFlow AddUserValue(FContext& c) // 0xBB
{
    c.Sprite.UserValue = Wrap16(c.Sprite.UserValue + c.O0s());
    return EFlow::Advance;
}

EFlow SetDataBlock(FContext& c) // 0xCC
{
    c.Sprite.HasDataBlock = 1;
    // The offset counts from the command's own position, not from the one after it; Call relies on
    // the same when it stacks Pc + 3 as the return position.
    c.Sprite.DataBlockPos = Add32(static_cast<std::int32_t>(c.Sprite.Pc), c.S16());
    return EFlow::Advance;
}

// dst op src, both selectors.
EFlow BetweenSelectors(FContext& c) // 0xD0-0xD3, 0xD5, 0xDD, 0xDE
{
    // The destination is resolved and read before the source, so when both would fail only the
    // destination's attempt is made. Either failure leaves the destination unwritten.
    const std::optional<FOperand> destination = Read(c, c.Operands.O0);
    if (!destination)
        return EFlow::Advance;
    const std::optional<FOperand> source = Read(c, c.Operands.O1);
    if (!source)
        return EFlow::Advance;
    const std::uint32_t dst = destination->Value;
    const std::uint32_t src = source->Value;
    // Both bytes are unsigned here, so 200 / 7 gives 28. A further code given to this handler
    // without its own case would add.
    switch (c.Code)
    {
    case 0xD1:
        Write(c, *destination, static_cast<std::int32_t>(dst * src));
        break;
    case 0xD2:
    case 0xD5:
        // Integer division by zero is undefined in C++, so it must be ruled out before the
        // quotient is formed.
        if (src == 0)
            return c.Unsupported();
        Write(c, *destination, static_cast<std::int32_t>(dst / src));
        break;
    default: // 0xD0, 0xD3, 0xDD, 0xDE
        Write(c, *destination, static_cast<std::int32_t>(dst + src));
        break;
    }
    return EFlow::Advance;
}

// dst op k, a selector and a constant.
EFlow WithConstant(FContext& c) // 0xD6-0xDC, 0xDF
{
    const std::optional<FOperand> destination = Read(c, c.Operands.O0);
    if (!destination)
        return EFlow::Advance;
    const std::int32_t dst = destination->Value;
    const std::uint8_t k = c.Operands.O1;
    // Keeps the count within 0 to 31, since shifting a 32-bit value by 32 or more is undefined; k
    // = 33 shifts by 1.
    const unsigned shift = k & 31;
    switch (c.Code)
    {
    case 0xD6:
        // A large k acts as a subtraction, because only the low byte is kept: 5 + 255 = 260 is
        // stored as 4.
        Write(c, *destination, dst + k);
        break;
    case 0xD7:
        Write(c, *destination, dst * k);
        break;
    case 0xD8:
        if (k == 0)
            return c.Unsupported();
        // Only the divisor is signed: 200 with k = 254 is 200 / -2 = -100, stored as 156.
        Write(c, *destination, dst / static_cast<std::int8_t>(k));
        break;
    case 0xD9:
        Write(c, *destination, ShiftLeft32(dst, shift));
        break;
    case 0xDA:
        // The byte is sign-extended first, so its sign survives the shift: 0xF0 is -16, and
        // shifted by 2 becomes -4, stored as 0xFC.
        Write(c, *destination, ShiftRightArithmetic(static_cast<std::int8_t>(dst), shift));
        break;
    case 0xDB:
    case 0xDC:
    {
        // The second byte is read only for the two word shifts; the other codes never touch it.
        const std::optional<std::uint8_t> high = c.Engine.ReadOperand(c.Sprite, destination->Place, 1);
        if (!high)
            return EFlow::Advance;
        const std::uint32_t word = static_cast<std::uint32_t>(dst) | (std::uint32_t{*high} << 8);
        // With 0x80 low and 0x01 high the word is 0x0180: 0xDB by 1 stores 0x0300, 0xDC by 1
        // stores 0x00C0. Bits shifted above the sixteenth are dropped by WriteWord.
        WriteWord(c, *destination,
                  c.Code == 0xDB
                      ? static_cast<std::uint32_t>(ShiftLeft32(static_cast<std::int32_t>(word), shift))
                      : ShiftRightLogical(word, shift));
        break;
    }
    default: // 0xDF
        // The old byte is not used, yet it was read above, so a destination that cannot be read is
        // not set either.
        Write(c, *destination, k);
        break;
    }
    return EFlow::Advance;
}

EFlow RandomValue(FContext& c) // 0xE5: a random byte up to k
{
    const FSpriteOperandPlace place = c.Engine.RunCommandOperand(c.Sprite, c.Operands.O0);
    if (!place.Ok)
        return EFlow::Advance;
    // Drawn only after the place resolves, so a failed command uses up no random number. The
    // result stays below a non-zero k: for k = 10 the largest is 255 * 10 >> 8 = 9.
    const std::int32_t r = c.Engine.Random() & 0xFF;
    c.Engine.WriteOperand(c.Sprite, place, static_cast<std::uint8_t>((r * c.Operands.O1) >> 8), 0);
    return EFlow::Advance;
}

EFlow SetWord(FContext& c) // 0xE6: k and a high byte of 0
{
    FOperand destination;
    destination.Place = c.Engine.RunCommandOperand(c.Sprite, c.Operands.O0);
    if (!destination.Place.Ok)
        return EFlow::Advance;
    WriteWord(c, destination, c.Operands.O1);
    return EFlow::Advance;
}

} // namespace

void AddArithmeticCommands(FTable& table)
{
    Slot(table, 0xB4) = &Push;
    Slot(table, 0xB8) = &Reserve;
    Slot(table, 0xBB) = &AddUserValue;
    Slot(table, 0xCC) = &SetDataBlock;
    // These handlers branch on c.Code again, so a code added to either list also needs its case
    // there, or it takes the default.
    for (std::uint8_t code : {0xD0, 0xD1, 0xD2, 0xD3, 0xD5, 0xDD, 0xDE})
        Slot(table, code) = &BetweenSelectors;
    for (std::uint8_t code : {0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDF})
        Slot(table, code) = &WithConstant;
    Slot(table, 0xE5) = &RandomValue;
    Slot(table, 0xE6) = &SetWord;
}

} // namespace Varnoth::SpriteCommands
