// The sprite sequence machine: the register file and its stack, operand selectors, the stepper, the
// command entry for outside steppers and the quick replay after a change of direction list.

#include "core/graphics/SpriteCommands.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteEngineDetail.h"

#include <algorithm>

namespace Varnoth
{

using namespace SpriteDetail;

namespace SpriteCommands
{
namespace
{
// Advance makes the stepper skip the command by its length, so a code without a handler costs its
// bytes and nothing else.
EFlow NoEffect(FContext&)
{
    return EFlow::Advance;
}
} // namespace

const FTable& Table()
{
    // Built once, on first use, and indexed by code - 0x80. The fill has to come first, because
    // the Add functions then overwrite the entries they handle.
    static const FTable table = []
    {
        FTable built;
        built.fill(&NoEffect);
        AddFlowCommands(built);
        AddMotionCommands(built);
        AddAppearanceCommands(built);
        AddArithmeticCommands(built);
        AddLinkCommands(built);
        return built;
    }();
    return table;
}
} // namespace SpriteCommands

namespace
{
// The registers form one run of bytes: -2 is the stack pointer, -1 the flag register, 0 to 15
// Work, 16 and 17 the two bytes of Wait, and 18 to 23 the three Words, low byte first. The stack
// lives in this same run, so pushes and operand writes can reach any of them.
constexpr std::int32_t FirstRegister = -2;
constexpr std::int32_t LastRegister = 23;
} // namespace

std::optional<std::uint8_t> FSpriteEngine::ReadRegister(FSprite& sprite, std::int32_t position)
{
    if (position < FirstRegister || position > LastRegister)
    {
        SetFault(SpriteFault::Stack, static_cast<std::uint32_t>(position));
        return std::nullopt;
    }
    if (position == -2)
        return static_cast<std::uint8_t>(sprite.StackPointer);
    if (position == -1)
        return sprite.FlagRegister;
    if (position < 16)
        return sprite.Work[static_cast<std::size_t>(position)];
    if (position < 18)
        return static_cast<std::uint8_t>(sprite.Wait >> (8 * (position - 16)));
    // Position 21 is the high byte of Words[1]: (21 - 18) / 2 is 1 and the odd remainder selects
    // the shift by 8. The unsigned cast keeps the sign out of that shift.
    const std::uint16_t word =
        static_cast<std::uint16_t>(sprite.Words[static_cast<std::size_t>((position - 18) / 2)]);
    return static_cast<std::uint8_t>(word >> (8 * ((position - 18) & 1)));
}

// Changes one byte and keeps its neighbour: writing 0xAB to position 19 turns Words[0] from 0x1234
// into 0xAB34. A write to 16 or 17 alters Wait, which can end the current run of the stepper.
bool FSpriteEngine::WriteRegister(FSprite& sprite, std::int32_t position, std::uint8_t value)
{
    if (position < FirstRegister || position > LastRegister)
    {
        SetFault(SpriteFault::Stack, static_cast<std::uint32_t>(position));
        return false;
    }
    if (position == -2)
        sprite.StackPointer = static_cast<std::int8_t>(value);
    else if (position == -1)
        sprite.FlagRegister = value;
    else if (position < 16)
        sprite.Work[static_cast<std::size_t>(position)] = value;
    else if (position < 18)
    {
        const unsigned shift = 8 * static_cast<unsigned>(position - 16);
        sprite.Wait =
            static_cast<std::uint16_t>((sprite.Wait & ~(0xFFu << shift)) | (std::uint32_t{value} << shift));
    }
    else
    {
        std::int16_t& word = sprite.Words[static_cast<std::size_t>((position - 18) / 2)];
        const unsigned shift = 8 * static_cast<unsigned>((position - 18) & 1);
        const std::uint32_t bits = static_cast<std::uint16_t>(word);
        word = static_cast<std::int16_t>((bits & ~(0xFFu << shift)) | (std::uint32_t{value} << shift));
    }
    return true;
}

bool FSpriteEngine::PushByte(FSprite& sprite, std::uint8_t value)
{
    // The stack grows downward and the pointer moves before the write, so it stays moved even when
    // the write faults.
    sprite.StackPointer = Wrap8(sprite.StackPointer - 1);
    return WriteRegister(sprite, sprite.StackPointer, value);
}

bool FSpriteEngine::PushThree(FSprite& sprite, std::uint32_t value)
{
    // The low byte ends up at the lowest position, as PopThree expects. With the pointer at 16,
    // pushing 0x012345 moves it to 13 and puts 0x45, 0x23 and 0x01 into Work[13] to Work[15].
    sprite.StackPointer = Wrap8(sprite.StackPointer - 3);
    // The stack pointer is read again before each byte: a push that reaches position -2 writes the
    // pointer itself, and the bytes after it go where the new pointer says.
    for (std::int32_t i = 0; i < 3; ++i)
        if (!WriteRegister(sprite, sprite.StackPointer + i, static_cast<std::uint8_t>(value >> (8 * i))))
            return false;
    return true;
}

std::optional<std::uint8_t> FSpriteEngine::PopByte(FSprite& sprite)
{
    // The pointer moves only after a successful read, so a faulting pop leaves it unchanged.
    const std::optional<std::uint8_t> value = ReadRegister(sprite, sprite.StackPointer);
    if (value)
        sprite.StackPointer = Wrap8(sprite.StackPointer + 1);
    return value;
}

std::optional<std::uint32_t> FSpriteEngine::PopThree(FSprite& sprite)
{
    // The start is taken once and all three positions are checked before any is read. That makes
    // the unchecked dereference below valid and leaves the pointer alone on a fault: with the
    // pointer at 22, position 24 faults.
    const std::int32_t top = sprite.StackPointer;
    for (std::int32_t i = 0; i < 3; ++i)
        if (top + i < FirstRegister || top + i > LastRegister)
        {
            SetFault(SpriteFault::Stack, static_cast<std::uint32_t>(top + i));
            return std::nullopt;
        }
    std::uint32_t value = 0;
    for (std::int32_t i = 0; i < 3; ++i)
        value |= std::uint32_t{*ReadRegister(sprite, top + i)} << (8 * i);
    sprite.StackPointer = Wrap8(top + 3);
    return value;
}

// Resolves a selector to a place without reading it. With bit 7 clear it is a register counted
// from the current stack pointer, so pointer 12 and selector 5 give position 17, the high byte of
// Wait. The range is checked only when ReadRegister or WriteRegister uses the place.
FSpriteOperandPlace FSpriteEngine::RunCommandOperand(FSprite& sprite, std::uint8_t selector)
{
    FSpriteOperandPlace place;
    if ((selector & 0x80) == 0)
    {
        place.Ok = true;
        place.Register = sprite.StackPointer + selector;
        return place;
    }
    if (!sprite.HasDataBlock)
    {
        SetFault(SpriteFault::OwnData, selector);
        return place;
    }
    place.Ok = true;
    place.IsData = true;
    place.DataFile = sprite.ProgramFile;
    // The low seven bits reach bytes 0 to 127 of the data block, which lies in the sprite's own
    // program file.
    place.DataPosition = std::int64_t{sprite.DataBlockPos} + (selector & 0x7F);
    return place;
}

std::optional<std::uint8_t> FSpriteEngine::ReadOperand(FSprite& sprite, const FSpriteOperandPlace& place,
                                                       std::int32_t offset)
{
    if (!place.IsData)
        return ReadRegister(sprite, place.Register + offset);
    // A negative offset can point before the start of the file; such a byte reads as 0.
    const std::int64_t position = place.DataPosition + offset;
    return position < 0 ? std::uint8_t{0}
                        : FileOrEmpty(place.DataFile).U8(static_cast<std::uint64_t>(position));
}

bool FSpriteEngine::WriteOperand(FSprite& sprite, const FSpriteOperandPlace& place, std::uint8_t value,
                                 std::int32_t offset)
{
    if (!place.IsData)
        return WriteRegister(sprite, place.Register + offset, value);
    // A file's bytes are shared by every sprite that uses it: a write goes only into the copy that the
    // host keeps writable for it.
    const std::int64_t position = place.DataPosition + offset;
    FBytes* block = Host != nullptr ? Host->WritableBlock(place.DataFile) : nullptr;
    if (block == nullptr)
    {
        SetFault(SpriteFault::OwnData, static_cast<std::uint32_t>(position));
        return false;
    }
    // A position outside the block drops the write but still reports success, so the program goes
    // on.
    if (position >= 0 && static_cast<std::uint64_t>(position) < block->size())
        (*block)[static_cast<std::size_t>(position)] = value;
    return true;
}

std::optional<std::uint32_t> FSpriteEngine::ReadThreeBytes(FSprite& sprite, std::uint8_t selector)
{
    const FSpriteOperandPlace place = RunCommandOperand(sprite, selector);
    if (!place.Ok)
        return std::nullopt;
    std::uint32_t value = 0;
    for (std::int32_t i = 0; i < 3; ++i)
    {
        const std::optional<std::uint8_t> byte = ReadOperand(sprite, place, i);
        if (!byte)
            return std::nullopt;
        value |= std::uint32_t{*byte} << (8 * i);
    }
    return value;
}

// Reads the byte at Pc without moving Pc; the caller advances. The caller also owns the counter,
// which allows exactly bound fetches before the next one sets the fault it chose.
std::optional<std::uint8_t> FSpriteEngine::FetchProgramByte(FSprite& sprite, std::int64_t& units,
                                                            std::int64_t bound, std::uint8_t overBound)
{
    if (units++ >= bound)
    {
        SetFault(overBound, static_cast<std::uint32_t>(bound));
        return std::nullopt;
    }
    ++CommandsRun;
    const FSpriteFile& bytes = FileOrEmpty(sprite.ProgramFile);
    if (sprite.Pc >= bytes.Size())
    {
        SetFault(SpriteFault::ReadOutside, sprite.Pc);
        return std::nullopt;
    }
    return bytes.U8(sprite.Pc);
}

// The high four bits choose the change and the low four give the ticks less one: 0x23 goes back
// one frame and returns 4. Both callers pass codes below 0x40, so the default case is 0x30 to
// 0x3F. The ticks come back unscaled, because only StepOwnSequence scales them.
std::int32_t FSpriteEngine::ChangeFrameForStep(FSprite& sprite, std::uint8_t code)
{
    switch (code >> 4)
    {
    case 0:
        SetFrame(sprite, static_cast<std::uint16_t>(sprite.Frame + 1));
        break;
    case 1:
        // The mask takes direction 63 round to 0.
        sprite.SetDirectionIndex((sprite.DirectionIndex() + 1) & 63);
        SelectDirectionFrame(sprite);
        break;
    case 2:
        SetFrame(sprite, static_cast<std::uint16_t>(sprite.Frame - 1));
        break;
    default: // a pause
        break;
    }
    return (code & 15) + 1;
}

void FSpriteEngine::CountStep(FSprite& sprite)
{
    // The count saturates at 63.
    const std::uint32_t count = (sprite.StepCount() + 1) & 63;
    // 63 + 1 masks to 0, which is put back to 63, so the count never falls back to 0 in a long
    // run.
    sprite.SetStepCount(count == 0 ? 63 : count);
}

std::int32_t FSpriteEngine::ScaledWait(std::int32_t ticks, std::int32_t divisor) noexcept
{
    // The divisor works as a factor in 256ths: 256 keeps the ticks, 128 turns 4 into 2. One tick
    // at 128 would divide to 0, and the minimum of 1 keeps a frame step from passing without a
    // wait.
    return std::max(1, ConsoleDivide(Mul32(ticks, divisor), 256));
}

// With a host the step is handed over whole; the engine's own stepper runs only without one.
void FSpriteEngine::StepSequence(FSprite& sprite)
{
    if (Host != nullptr)
    {
        Host->RunSpriteProgram(sprite);
        return;
    }
    StepOwnSequence(sprite);
}

void FSpriteEngine::StepOwnSequence(FSprite& sprite)
{
    using namespace SpriteCommands;
    // Wait is only tested here, not counted down.
    if (sprite.Wait != 0)
        return;
    // A command may remove the sprite it runs on. The handle is tested before the sprite is
    // touched again.
    const FSpriteHandle self = &sprite;
    std::int64_t run = 0;
    while (FaultCode == 0)
    {
        // A program that jumps to itself, or restarts itself, would never give the tick back.
        const std::optional<std::uint8_t> fetched =
            FetchProgramByte(sprite, run, MaxCommandsPerStep, SpriteFault::EndlessRun);
        if (!fetched)
            return;
        const std::uint8_t code = *fetched;
        const FSpriteFile& bytes = FileOrEmpty(sprite.ProgramFile);
        const std::uint64_t pc = sprite.Pc;
        if (code < 0x80)
        {
            // A frame step: the next or previous frame, the next direction, a pause or an event; then
            // the wait, and the step count.
            sprite.Pc += 1;
            // Codes 0x40 to 0x7F are events. They use this fixed wait, and fault when events are
            // not allowed, with Pc already past the code.
            std::int32_t ticks = EventWait;
            if (code < 0x40)
                ticks = ChangeFrameForStep(sprite, code);
            else if (!EventsAllowed)
            {
                SetFault(SpriteFault::Unsupported, code);
                return;
            }
            sprite.Wait = static_cast<std::uint16_t>(sprite.Wait + ScaledWait(ticks, sprite.Divisor()));
            CountStep(sprite);
            return;
        }
        // Three bytes are read whatever the command's length; CommandLength alone decides how far
        // Pc moves.
        const FSpriteOperands operands{bytes.U8(pc + 1), bytes.U8(pc + 2), bytes.U8(pc + 3), 1,
                                       sprite.Pc + 1};
        FContext context{*this, sprite, code, operands, true};
        const EFlow flow = Table()[static_cast<std::size_t>(code - 0x80)](context);
        if (!self || flow == EFlow::Stop)
            return;
        // After any other result Pc stays as the command left it, so a command that sets Pc itself
        // must not return Advance.
        if (flow == EFlow::Advance)
            sprite.Pc += CommandLength(code);
        // A command that set Wait ends this tick's run; otherwise the next command follows at
        // once.
        if (sprite.Wait != 0)
            return;
    }
}

void FSpriteEngine::RunCommand(FSprite& sprite, std::uint8_t code, const FSpriteOperands& operands)
{
    using namespace SpriteCommands;
    // Codes outside this range are ignored without a fault. The handler's flow result is dropped
    // and Pc is not advanced here, since the caller keeps its own place in the program.
    if (code < 0x8A || code > 0xFC)
        return;
    FContext context{*this, sprite, code, operands, false};
    Table()[static_cast<std::size_t>(code - 0x80)](context);
}

void FSpriteEngine::RunCommandOn(FSprite& sprite, std::uint8_t code, const FSpriteOperands& operands)
{
    ++CommandsRun;
    RunCommand(sprite, code, operands);
}

// Replays the program from the current Pc, applying only what frame, direction, wait and return
// addresses need; other commands are stepped over unrun.
void FSpriteEngine::SeekStep(FSprite& sprite, std::uint32_t targetPc, std::uint32_t targetCount)
{
    using SpriteCommands::CommandLength;
    std::int32_t previousTicks = 0;
    std::int64_t units = 0;
    // The replay stops at its target, at the first fault (a call that jumps backwards fills the stack and
    // faults), and past a bound that no real program comes near.
    while (FaultCode == 0)
    {
        // Both must match, because a program that loops passes the same Pc at several step counts.
        if (sprite.Pc == targetPc && sprite.StepCount() == targetCount)
            return;
        const std::optional<std::uint8_t> fetched =
            FetchProgramByte(sprite, units, MaxReplayUnits, SpriteFault::EndlessReplay);
        if (!fetched)
            return;
        const std::uint8_t code = *fetched;
        const FSpriteFile& bytes = FileOrEmpty(sprite.ProgramFile);
        const std::uint64_t pc = sprite.Pc;
        if (code < 0x80)
        {
            // Unscaled waits; an event adds the previous step's.
            sprite.Pc += 1;
            // An event before the first frame step adds 0, as there is no earlier wait yet. Codes
            // 0x03 then 0x45 add 4 and 4.
            const std::int32_t ticks = code < 0x40 ? ChangeFrameForStep(sprite, code) : previousTicks;
            previousTicks = ticks;
            sprite.Wait = static_cast<std::uint16_t>(sprite.Wait + ticks);
            CountStep(sprite);
            continue;
        }
        const std::uint8_t o0 = bytes.U8(pc + 1);
        const std::uint8_t o1 = bytes.U8(pc + 2);
        switch (code)
        {
        // These codes end the replay even when the target was not reached, and set no fault.
        case 0x80:
        case 0x81:
        case 0x82:
            return;
        case 0x86:
        case 0x87:
        case 0x97:
            // At these codes the position alone is enough to stop; the step count need not match.
            if (sprite.Pc == targetPc)
                return;
            break;
        case 0xB3:
            // Only the index is stored; unlike a direction step, no frame is selected here.
            sprite.SetDirectionIndex(o0 & 63);
            break;
        case 0xBE:
        {
            // The word holds the frame in bits 0 to 8, the mirror in bit 9 and the wait less one
            // in bits 11 to 14. Bytes 0x05 and 0x1A make 0x1A05: frame 5, mirrored, 4 ticks.
            const std::uint32_t word = o0 | (std::uint32_t{o1} << 8);
            const std::uint32_t frame = word & 0x1FF;
            if (sprite.PartClass() == 1)
            {
                const bool frameMirrored = (word & 0x200) != 0;
                SetBit(sprite.AnimFlags, SpriteAnimFlags::FrameMirrored, frameMirrored);
                // The two mirrorings cancel: a mirrored frame on a sprite that faces mirrored is
                // drawn unmirrored.
                SetBit(sprite.Flags, SpriteFlags::MirrorX, frameMirrored != sprite.FacingMirrored());
                if (frame != sprite.Frame)
                    SetFrame(sprite, frame);
            }
            else
            {
                sprite.Frame = static_cast<std::uint16_t>(frame);
            }
            // The wait grows here but the step count does not, so frame words do not count toward
            // targetCount.
            sprite.Wait = static_cast<std::uint16_t>(sprite.Wait + ((o1 >> 3) & 15) + 1);
            sprite.Pc += 3; // a frame word takes three bytes, one more than its range would give
            continue;
        }
        case 0xE2:
            // The return address is the byte after this three-byte command, while the signed
            // offset counts from the command itself. At Pc 100, bytes 0xF6 and 0xFF mean -10: 103
            // is pushed and the replay goes on at 90.
            if (!PushThree(sprite, sprite.Pc + 3))
                return;
            sprite.Pc += static_cast<std::uint32_t>(static_cast<std::int16_t>(o0 | (o1 << 8)));
            continue;
        default:
            break;
        }
        sprite.Pc += CommandLength(code);
    }
}

void FSpriteEngine::ResetTextureSlots(FSprite& sprite, std::int32_t count)
{
    sprite.TextureSlots = {};
    sprite.TextureSlotCount = count;
    // Slot 0 takes the binding's cell area. Without an active binding it stays cleared like the
    // rest, though the count is still stored.
    if (const FSequenceBinding* binding = sprite.ActiveBinding())
        sprite.TextureSlots[0] = {binding->CellAreaX, binding->CellAreaY};
}

} // namespace Varnoth
