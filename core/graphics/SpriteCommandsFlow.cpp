// The stepper's own commands: ends, holds and restarts, the waits, frames by word, indirect commands,
// jumps, calls, returns and loops. Through RunCommand (an outside stepper's commands) they do nothing,
// except 0xA7, whose wait is one tick shorter there.

#include "core/graphics/SpriteCommands.h"
#include "core/graphics/SpriteEngineDetail.h"

namespace Varnoth::SpriteCommands
{
namespace
{

using namespace SpriteDetail;

constexpr std::uint32_t RunBits = SpriteStepFlags::Stopped | SpriteStepFlags::Running;

void Notify(FSprite& sprite)
{
    if (sprite.Listener != nullptr)
        sprite.Listener->AnimationEvent(sprite);
}

std::uint32_t Jump(std::uint32_t pc, std::int32_t offset)
{
    return pc + static_cast<std::uint32_t>(offset);
}

// The program's end: the listener hears of it; without one the default animation, if any, starts.
void EndProgram(FContext& c)
{
    FSprite& s = c.Sprite;
    s.StepFlags &= ~RunBits;
    if (s.Listener != nullptr)
    {
        s.Listener->AnimationEvent(s);
        return;
    }
    const std::int32_t fallback = s.DefaultAnimation();
    if (fallback >= 0)
    {
        c.Engine.StartAnimation(s, fallback);
        s.StepFlags &= ~RunBits;
    }
}

EFlow End(FContext& c) // 0x80
{
    if (!c.Stepping)
        return EFlow::Advance;
    EndProgram(c);
    return EFlow::Stop;
}

EFlow Hold(FContext& c) // 0x81: stays on this command until an animation is started
{
    if (!c.Stepping)
        return EFlow::Advance;
    FSprite& s = c.Sprite;
    if (s.AnimationNumber() == 63)
    {
        EndProgram(c);
        return EFlow::Stop;
    }
    s.Wait = 0;
    Notify(s);
    s.StepFlags = (s.StepFlags & ~SpriteStepFlags::Running) | SpriteStepFlags::Stopped;
    return EFlow::Stop;
}

EFlow Restart(FContext& c) // 0x82: the animation again from its start, in the same step
{
    if (!c.Stepping)
        return EFlow::Advance;
    FSprite& s = c.Sprite;
    Notify(s);
    const std::int32_t speedY = s.SpeedY;
    c.Engine.StartAnimation(s, s.AnimationNumber());
    s.SpeedY = speedY;
    s.Wait = 0;
    // A sprite whose animation could not start has no program left.
    return s.Pc == 0 ? EFlow::Stop : EFlow::Continue;
}

EFlow Return(FContext& c) // 0x85
{
    if (!c.Stepping)
        return EFlow::Advance;
    const std::optional<std::uint32_t> pc = c.Engine.PopThree(c.Sprite);
    if (!pc)
        return EFlow::Stop;
    c.Sprite.Pc = *pc;
    return EFlow::Continue;
}

EFlow WaitWhileRising(FContext& c) // 0x86
{
    if (!c.Stepping)
        return EFlow::Advance;
    if (c.Sprite.SpeedY < 0)
    {
        c.Sprite.Wait = 1;
        return EFlow::Stop;
    }
    return EFlow::Advance;
}

EFlow WaitUntilLanded(FContext& c) // 0x87
{
    if (!c.Stepping)
        return EFlow::Advance;
    if (Whole(c.Sprite.Y) < c.Sprite.Floor)
    {
        c.Sprite.Wait = 1;
        return EFlow::Stop;
    }
    return EFlow::Advance;
}

EFlow EndAndRelease(FContext& c) // 0x8E: the tick releases a sprite without a program
{
    if (!c.Stepping)
        return EFlow::Advance;
    c.Sprite.Pc = 0;
    return EFlow::Stop;
}

EFlow WaitForParent(FContext& c) // 0x98: while the parent runs the animation in the flag register
{
    if (!c.Stepping)
        return EFlow::Advance;
    FSprite& s = c.Sprite;
    if (const FSprite* parent = s.Parent.Get())
    {
        s.Wait = 1;
        if (static_cast<std::uint8_t>(parent->AnimationNumber()) == s.FlagRegister &&
            (parent->StepFlags & RunBits) == SpriteStepFlags::Running)
            return EFlow::Stop;
    }
    return EFlow::Advance;
}

EFlow WaitTicks(FContext& c) // 0xA7: bit 7 pauses the whole engine
{
    FSprite& s = c.Sprite;
    const std::uint8_t o0 = c.Operands.O0;
    if (!c.Stepping)
    {
        if (o0 & 0x80)
            c.Engine.Wait = (o0 & 0x7F) + 1;
        else
            s.Wait = static_cast<std::uint16_t>(s.Wait + std::max(1, Mul32(o0 + 1, s.Divisor()) >> 8));
        return EFlow::Advance;
    }
    s.Pc += 2;
    if (o0 & 0x80)
    {
        c.Engine.Wait = (o0 & 0x7F) + 1;
        s.Wait = static_cast<std::uint16_t>(s.Wait + 1);
    }
    else
    {
        s.Wait = static_cast<std::uint16_t>(s.Wait + std::max(1, Mul32(o0 + 2, s.Divisor()) >> 8));
    }
    return EFlow::Stop;
}

EFlow SetFrameWord(FContext& c) // 0xBE: frame, mirror, flip and wait in one word
{
    if (!c.Stepping)
        return EFlow::Advance;
    FSprite& s = c.Sprite;
    if (!c.Engine.ApplyFrameWord(s, c.Operands.O0 | (std::uint32_t{c.Operands.O1} << 8)))
    {
        c.Engine.SetFault(SpriteFault::OwnData, s.Pc);
        return EFlow::Stop;
    }
    s.Pc += 3;
    return EFlow::Stop;
}

EFlow Indirect(FContext& c) // 0xC8 cc s: command cc with three bytes read through selector s
{
    if (!c.Stepping)
        return EFlow::Advance;
    const std::optional<std::uint32_t> bytes = c.Engine.ReadThreeBytes(c.Sprite, c.Operands.O1);
    if (!bytes)
        return EFlow::Stop;
    const FSpriteOperands operands{static_cast<std::uint8_t>(*bytes), static_cast<std::uint8_t>(*bytes >> 8),
                                   static_cast<std::uint8_t>(*bytes >> 16), 0, 0};
    c.Engine.RunCommand(c.Sprite, c.Operands.O0, operands);
    return EFlow::Advance;
}

EFlow JumpAndReport(FContext& c) // 0xD4
{
    if (!c.Stepping)
        return EFlow::Advance;
    c.Sprite.Pc = Jump(c.Sprite.Pc, c.S16());
    Notify(c.Sprite);
    return EFlow::Continue;
}

EFlow JumpBy(FContext& c) // 0xE1
{
    if (!c.Stepping)
        return EFlow::Advance;
    c.Sprite.Pc = Jump(c.Sprite.Pc, c.S16());
    return EFlow::Continue;
}

EFlow Call(FContext& c) // 0xE2: the return position goes on the stack
{
    if (!c.Stepping)
        return EFlow::Advance;
    if (!c.Engine.PushThree(c.Sprite, c.Sprite.Pc + 3))
        return EFlow::Stop;
    c.Sprite.Pc = Jump(c.Sprite.Pc, c.S16());
    return EFlow::Continue;
}

EFlow Loop(FContext& c) // 0xE4: counts the stacked byte down, jumping while it was not 0
{
    if (!c.Stepping)
        return EFlow::Advance;
    const std::optional<std::uint8_t> count = c.Engine.PopByte(c.Sprite);
    if (!count)
        return EFlow::Stop;
    if (*count == 0)
    {
        c.Sprite.Pc += 3;
        return EFlow::Continue;
    }
    if (!c.Engine.PushByte(c.Sprite, static_cast<std::uint8_t>(*count - 1)))
        return EFlow::Stop;
    c.Sprite.Pc = Jump(c.Sprite.Pc, c.S16());
    return EFlow::Continue;
}

EFlow JumpIfSet(FContext& c) // 0xFA s o1 o2
{
    if (!c.Stepping)
        return EFlow::Advance;
    const FSpriteOperandPlace place = c.Engine.RunCommandOperand(c.Sprite, c.Operands.O0);
    if (!place.Ok)
        return EFlow::Stop;
    const std::optional<std::uint8_t> value = c.Engine.ReadOperand(c.Sprite, place, 0);
    if (!value)
        return EFlow::Stop;
    if (*value != 0)
        c.Sprite.Pc = Jump(c.Sprite.Pc, static_cast<std::int16_t>(c.Operands.O1 | (c.Operands.O2 << 8)));
    else
        c.Sprite.Pc += 4;
    return EFlow::Continue;
}

} // namespace

void AddFlowCommands(FTable& table)
{
    Slot(table, 0x80) = &End;
    Slot(table, 0x81) = &Hold;
    Slot(table, 0x82) = &Restart;
    Slot(table, 0x85) = &Return;
    Slot(table, 0x86) = &WaitWhileRising;
    Slot(table, 0x87) = &WaitUntilLanded;
    Slot(table, 0x8E) = &EndAndRelease;
    Slot(table, 0x98) = &WaitForParent;
    Slot(table, 0xA7) = &WaitTicks;
    Slot(table, 0xBE) = &SetFrameWord;
    Slot(table, 0xC8) = &Indirect;
    Slot(table, 0xD4) = &JumpAndReport;
    Slot(table, 0xE1) = &JumpBy;
    Slot(table, 0xE2) = &Call;
    Slot(table, 0xE4) = &Loop;
    Slot(table, 0xFA) = &JumpIfSet;
}

} // namespace Varnoth::SpriteCommands

namespace Varnoth
{

bool FSpriteEngine::ApplyFrameWord(FSprite& s, std::uint32_t word)
{
    using SpriteDetail::SetBit;
    const std::int32_t wait = ScaledWait(static_cast<std::int32_t>((word >> 11) & 15) + 1, s.Divisor());
    std::uint32_t frame = word & 0x1FF;
    if (s.PartClass() == 1)
    {
        if ((word & 0x8000) && frame != 0)
        {
            if (s.TableFile == nullptr)
                return false;
            frame = s.TableFile->U8(std::uint64_t{s.TablePos} + frame - 1);
        }
        const bool frameMirrored = (word & 0x200) != 0;
        SetBit(s.AnimFlags, SpriteAnimFlags::FrameMirrored, frameMirrored);
        SetBit(s.Flags, SpriteFlags::FlipY, (word & 0x400) != 0);
        SetBit(s.Flags, SpriteFlags::MirrorX, frameMirrored != s.FacingMirrored());
        SetFrame(s, frame);
    }
    else
    {
        s.Frame = static_cast<std::uint16_t>(frame);
    }
    s.Wait = static_cast<std::uint16_t>(s.Wait + wait);
    return true;
}

} // namespace Varnoth
