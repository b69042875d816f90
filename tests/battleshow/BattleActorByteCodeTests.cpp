// The battle sprite byte-code interpreter: frame steps and their waits, the refused bytes, operands past
// the end of the sequence, ends, holds and restarts with what the end handler hears, the waits, jumps,
// calls, loops and conditions, the camera and screen commands, part animations, the commands handed to the
// engine, the faults of commands that lack what they need, and the bound on a run that never waits.

#include "core/base/ConsoleMath.h"
#include "core/battledraw/BattleSpriteFile.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/battleshow/ActorRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FActorAssembler;
using Test::FActorProgramFile;
using Test::FActorRig;

// The two run-state bits of StepFlags, masked together because they form one state: Running while
// a sequence plays, Stopped after a hold, and neither bit after an end.
constexpr std::uint32_t RunBits = SpriteStepFlags::Stopped | SpriteStepFlags::Running;

// Stands in as the end handler. It keeps the sequence values in the order they arrive, so a test
// can compare both what was told and how often. It lives in the test, and the sprite holds just a
// pointer to it.
class FRecordingListener final : public ISpriteListener
{
  public:
    std::vector<std::uint32_t> Values;
    FSpriteEngine* ReleaseIn = nullptr; // releases the sprite when it hears of it

    void AnimationEvent(FSprite&) override {}
    void SequenceEvent(FSprite& sprite, std::uint32_t value) override
    {
        // The value is stored before the release, so it can still be checked once the sprite is
        // gone.
        Values.push_back(value);
        if (ReleaseIn != nullptr)
            ReleaseIn->Release(sprite);
    }
};

// A program and the sprite that runs it, held by reference into the rig. Tests call Start again
// and go on using the earlier pair, so the rig must keep files and sprites at fixed addresses as
// more are added.
struct FRunning
{
    FActorProgramFile& File;
    FSprite& Sprite;

    // The file position of a program position.
    std::uint32_t At(std::uint32_t programPosition) const { return File.Position(programPosition); }
};

// Writes the 12-bit speed field of AnimFlags, where 256 leaves waits as coded, 128 halves them and
// 512 doubles them. The speed is not masked, so a value above 4095 would spill into the bits above
// the field.
void SetSpeed(FSprite& sprite, std::uint32_t speed)
{
    sprite.AnimFlags = (sprite.AnimFlags & ~(0xFFFu << SpriteAnimFlags::DivisorShift)) |
                       (speed << SpriteAnimFlags::DivisorShift);
}

// The slot is split over two words: its low two bits go to bits 30 and 31 of StepFlags, the rest
// to the low two bits of AnimFlags. Slot 5 (binary 101) stores 1 in both. A slot of 16 or more
// would overwrite other animation flags.
void SetActorSlot(FSprite& sprite, std::uint32_t slot)
{
    sprite.AnimFlags = (sprite.AnimFlags & ~3u) | (slot >> 2);
    sprite.StepFlags = (sprite.StepFlags & 0x3FFFFFFFu) | ((slot & 3) << 30);
}

// Replaces the mode bits and keeps the other build flags. The mode is or-ed in unmasked, so bits
// outside the mask would stay set in BuildFlags.
void SetMode(FSprite& sprite, std::uint32_t mode)
{
    sprite.BuildFlags = (sprite.BuildFlags & ~ActorSpriteMode::Mask) | mode;
}

// Each test gets a new rig from the framework. An engine fault lasts and stops later runs, so
// tests that loop over faulting cases build their own rig inside the loop, while loops without
// faults share this one and reset what they compare.
class BattleActorByteCodeTest : public testing::Test
{
  protected:
    FActorRig Rig;

    // Adds the program as a new file and binds a sprite to it, but executes nothing: the test sets
    // up the sprite first and then calls Rig.Run.
    FRunning Start(const FActorAssembler& code)
    {
        FActorProgramFile& file = Rig.AddProgram(code.Finish());
        return {file, Rig.SpriteRunning(file)};
    }
    // Takes plain bytes through the same assembler, for programs that need no labels. Offsets in
    // such a program are written by hand.
    FRunning Start(std::initializer_list<std::uint8_t> bytes)
    {
        FActorAssembler code;
        code.Bytes(bytes);
        return Start(code);
    }
    // A sprite whose sequence data is exactly the bytes, run from position 0.
    FSprite& StartRaw(FSpriteFile& raw, FBytes bytes)
    {
        // The sprite is first bound to a valid one-byte program and then moved to the raw file,
        // which needs no headers this way. The caller owns the raw file and must keep it alive
        // while the sprite runs. Program positions equal file positions here.
        raw.Bytes = std::move(bytes);
        FSprite& sprite = Start({0x80}).Sprite;
        sprite.ProgramFile = &raw;
        sprite.Pc = 0;
        return sprite;
    }
    // Checks the code and value of the fixture's engine. Tests with a rig of their own have to
    // compare that rig's engine themselves.
    void ExpectFault(std::uint8_t code, std::uint32_t value) const
    {
        EXPECT_EQ(Rig.Engine.FaultCode, code);
        EXPECT_EQ(Rig.Engine.FaultValue, value);
    }
};

// Bytes below 0x40 are frame steps. The high digit picks the change: 0 goes one frame on, 1 steps
// the direction, 2 goes one frame back and 3 keeps the frame. The low digit plus one is the wait
// before scaling by the speed.
TEST_F(BattleActorByteCodeTest, FrameStepsChangeTheFrameAndWaitAtTheSpriteSpeed)
{
    struct FCase
    {
        std::uint8_t Code;
        std::uint32_t Speed;
        std::uint16_t Wait;
        std::uint16_t Frame; // from frame 5
    };
    // The wait is speed x (low digit + 1) / 256, rounded down and at least 1. For 0x25 at speed
    // 100 that is 100 x 6 / 256 = 2, and for 0x00 at 4095 it is 4095 / 256 = 15.
    const FCase cases[] = {
        {0x05, 256, 6, 6},   {0x05, 16, 1, 6}, // 16 x 6 / 256 = 0, raised to 1
        {0x05, 0, 1, 6},     {0x3F, 256, 16, 5}, {0x25, 100, 2, 4},
        {0x00, 4095, 15, 6}, {0x15, 512, 12, 1}, // the first direction step takes entry 0 of the list (frame
                                                 // 1)
    };
    for (const FCase& c : cases)
    {
        FRunning run = Start({c.Code, 0x80});
        FSprite& s = run.Sprite;
        s.Flags |= 1; // frames of parts
        s.Frame = 5;
        SetSpeed(s, c.Speed);
        Rig.Run(s);
        const std::string label = "code " + std::to_string(c.Code) + " speed " + std::to_string(c.Speed);
        EXPECT_EQ(s.Wait, c.Wait) << label;
        EXPECT_EQ(s.Frame, c.Frame) << label;
        // The nonzero wait ends the run, so the position rests on the 0x80 behind the step without
        // executing it.
        EXPECT_EQ(s.Pc, run.At(1)) << label;
        EXPECT_EQ(s.StepCount(), 1u) << label;
        EXPECT_EQ(Rig.Engine.FaultCode, 0) << label;
    }
}

// The index has the range 0 to 63, so one step from 63 must give 0. The run state is checked as
// well, to show that the wrap leaves it alone.
TEST_F(BattleActorByteCodeTest, TheDirectionStepWrapsInsideItsField)
{
    FSprite& s = Start({0x10, 0x10}).Sprite;
    Rig.Run(s);
    EXPECT_EQ(s.DirectionIndex(), 0u); // from 63, as the binding leaves it
    // Clearing the wait by hand lets the next Run go straight to the following command, with no
    // need to tick the wait down. Many tests below rely on this.
    s.Wait = 0;
    Rig.Run(s);
    EXPECT_EQ(s.DirectionIndex(), 1u);
    EXPECT_EQ(s.StepFlags & RunBits, SpriteStepFlags::Running);
}

// Seventy steps go seven past the limit. The step counter saturates at 63, unlike the direction
// index, which wraps to 0.
TEST_F(BattleActorByteCodeTest, TheStepCounterStaysAt63)
{
    FActorAssembler code;
    for (int i = 0; i < 70; ++i)
        code.Op(0x30);
    FSprite& s = Start(code).Sprite;
    for (std::uint32_t step = 1; step <= 70; ++step)
    {
        s.Wait = 0;
        Rig.Run(s);
        EXPECT_EQ(s.StepCount(), std::min(step, 63u)) << "step " << step;
    }
    EXPECT_EQ(s.StepFlags & RunBits, SpriteStepFlags::Running);
    // The step 0x30 changes neither frame nor direction, so the index still has the value the
    // binding gave it.
    EXPECT_EQ(s.DirectionIndex(), 63u);
}

// Both ends of the refused range are tried. The fault value is the refused byte itself, which is
// how a script error can be told from its report.
TEST_F(BattleActorByteCodeTest, BytesFrom0x40To0x7FAreRefused)
{
    for (const std::uint8_t code : {std::uint8_t{0x40}, std::uint8_t{0x7F}})
    {
        // A new rig for each byte, because the fault of the first would keep the second from
        // running.
        FActorRig rig;
        FActorProgramFile& file = rig.AddProgram({code, 0x30});
        FSprite& s = rig.SpriteRunning(file);
        rig.Run(s);
        EXPECT_EQ(rig.Engine.FaultCode, SpriteFault::Unsupported) << int{code};
        EXPECT_EQ(rig.Engine.FaultValue, code);
        // The refused byte has been consumed, so the position is one past it. The zero wait and
        // step count show that the 0x30 there did not run.
        EXPECT_EQ(s.Pc, file.Position(1));
        EXPECT_EQ(s.Wait, 0);
        EXPECT_EQ(s.StepCount(), 0u);
    }
}

// A missing operand is no fault by itself: it reads as 0 and the command completes. The fault
// comes when the next command byte is fetched from outside the data.
TEST_F(BattleActorByteCodeTest, OperandsPastTheEndReadZeroAndTheNextRunFaults)
{
    FSpriteFile raw;
    FSprite& s = StartRaw(raw, {0xA7});
    Rig.Run(s);
    EXPECT_EQ(s.Wait, 2); // max(1, 256 x (0 + 2) / 256)
    // The position moves past the missing operand as if it were there, so it stands at 2 in data
    // of one byte. That position becomes the fault value below.
    EXPECT_EQ(s.Pc, 2u);
    EXPECT_EQ(Rig.Engine.FaultCode, 0);
    s.Wait = 0;
    Rig.Run(s);
    ExpectFault(SpriteFault::ReadOutside, 2);
    EXPECT_EQ(Rig.Engine.DescribeFault().ErrorText(), "sprite script: a read at 2 lies outside its file");
}

// The low byte 5 is present and the high byte reads as 0, giving X = 5 whole units in 16.16 fixed
// point. The command sets no wait, so the same run goes on to fetch a command at 3 and faults
// there.
TEST_F(BattleActorByteCodeTest, AnEngineCommandWithItsHighByteMissingReadsZero)
{
    FSpriteFile raw;
    FSprite& s = StartRaw(raw, {0xED, 0x05}); // x = the 16-bit operand in whole units
    Rig.Run(s);
    EXPECT_EQ(s.X, 5 << 16);
    ExpectFault(SpriteFault::ReadOutside, 3);
}

TEST_F(BattleActorByteCodeTest, EveryOtherByteGoesToTheEngineWithItsOperands)
{
    FActorAssembler code;
    // Commands with no, one and two operand bytes in a row, then one that takes its operand from
    // registers. A wrong length anywhere would shift the commands behind it, so the final position
    // checks the lengths together.
    code.Op(0x83).Op(0xAD, {7}).Op(0xED, {0x34, 0x12}).Op(0xC8, {0xEF, 2}).Op(0x30);
    FRunning run = Start(code);
    FSprite& s = run.Sprite;
    // Registers are counted from the stack pointer. With 0 here, register 2 is Work[2] with
    // Work[3] as its high byte, so 0x21 and 0x01 give 0x0121.
    s.StackPointer = 0;
    s.Work[2] = 0x21;
    s.Work[3] = 0x01;
    Rig.Run(s);
    EXPECT_EQ(s.Bounce(), 7u);
    EXPECT_EQ(s.X, 0x1234 << 16);
    EXPECT_EQ(s.Z, 0x0121 << 16); // 0xEF through the registers
    EXPECT_EQ(s.Pc, run.At(code.Here()));
    EXPECT_EQ(Rig.Engine.FaultCode, 0);
}

// The registers named by these programs raise the stack fault at stack pointer 0. The run must
// stop before the command takes effect, and the position stays on the command instead of moving
// past it.
TEST_F(BattleActorByteCodeTest, ARegisterReadThatFaultsStopsTheRun)
{
    for (const std::uint8_t code : {std::uint8_t{0xC8}, std::uint8_t{0xE8}})
    {
        FActorRig rig;
        FActorProgramFile& file = rig.AddProgram({code, 0xED, 0x7F, 0x30});
        FSprite& s = rig.SpriteRunning(file);
        s.StackPointer = 0;
        rig.Run(s);
        EXPECT_EQ(rig.Engine.FaultCode, SpriteFault::Stack) << int{code};
        EXPECT_EQ(s.Pc, file.Position(0));
        EXPECT_EQ(s.Wait, 0);
    }
}

// Bit 7 of the operand puts the wait on the engine. 0x83 leaves 4 ticks on the engine and 1 on the
// sprite, together the 3 + 2 ticks that the plain form would wait at speed 256.
TEST_F(BattleActorByteCodeTest, TheTimedWaitCanFreezeTheWholeEngine)
{
    FRunning run = Start({0xA7, 0x83, 0x00, 0x80});
    FSprite& s = run.Sprite;
    Rig.Run(s);
    EXPECT_EQ(Rig.Engine.Wait, 4);
    EXPECT_EQ(s.Wait, 1);
    EXPECT_EQ(s.Pc, run.At(2));
    // While the engine waits, the sprite's own wait must not count down. After four ticks it is
    // still 1, and the fifth tick ends it and runs the step 0x00.
    Rig.Tick(4);
    EXPECT_EQ(Rig.Engine.Wait, 0);
    EXPECT_EQ(s.Wait, 1);
    EXPECT_EQ(s.Pc, run.At(2));
    Rig.Tick();
    EXPECT_EQ(s.Pc, run.At(3));
    EXPECT_EQ(s.StepCount(), 1u);
}

TEST_F(BattleActorByteCodeTest, TheTimedWaitAtTheSpriteSpeed)
{
    struct FCase
    {
        std::uint8_t Ticks;
        std::uint32_t Speed;
        std::uint16_t Wait;
    };
    // The wait is speed x (ticks + 2) / 256, at least 1. Ten ticks at 128 give 128 x 12 / 256 = 6,
    // and at 16 give 0, raised to 1. 0x7F is the largest operand without the freeze bit: 4095 x
    // 129 / 256 = 2063.
    for (const FCase& c : {FCase{0, 256, 2}, FCase{10, 128, 6}, FCase{10, 16, 1}, FCase{0x7F, 4095, 2063}})
    {
        FRunning run = Start({0xA7, c.Ticks, 0x80});
        SetSpeed(run.Sprite, c.Speed);
        Rig.Run(run.Sprite);
        EXPECT_EQ(run.Sprite.Wait, c.Wait) << int{c.Ticks} << " at " << c.Speed;
        EXPECT_EQ(run.Sprite.Pc, run.At(2));
        EXPECT_EQ(Rig.Engine.Wait, 0);
    }
}

// An end (0x80) clears both run bits and tells the handler the sprite's control word. A hold
// (0x81) sets Stopped and tells the animation number, except for number 63, where it behaves as an
// end.
TEST_F(BattleActorByteCodeTest, EndsAndHoldsTellTheEndHandler)
{
    struct FCase
    {
        std::uint8_t Code;
        std::int32_t Tag;
        std::uint32_t RunState;
    };
    const FCase cases[] = {
        {0x80, 5, 0}, {0x81, 5, SpriteStepFlags::Stopped}, {0x81, 63, 0}, // as 0x80
    };
    for (const FCase& c : cases)
    {
        FRecordingListener listener;
        FRunning run = Start({c.Code, 0x30});
        FSprite& s = run.Sprite;
        s.Listener = &listener;
        s.SetAnimationNumber(c.Tag);
        // Copied before the run, so the comparison does not depend on what the end command may do
        // to the word. It is read after the tag is set, so it matches the state the run begins
        // with.
        const std::uint32_t control = s.AnimFlags;
        Rig.Run(s);
        const std::uint32_t heard = c.RunState == 0 ? control : static_cast<std::uint32_t>(c.Tag);
        EXPECT_EQ(listener.Values, std::vector<std::uint32_t>{heard}) << int{c.Code} << " tag " << c.Tag;
        EXPECT_EQ(s.StepFlags & RunBits, c.RunState) << int{c.Code} << " tag " << c.Tag;
        // Ends and holds leave the position on themselves with no wait, so the 0x30 behind them
        // does not run.
        EXPECT_EQ(s.Pc, run.At(0));
        EXPECT_EQ(s.Wait, 0);
    }
}

// With no handler, ReleaseFlags decides what follows an end: 0 starts an animation and 0xFF starts
// none.
TEST_F(BattleActorByteCodeTest, AnEndWithoutHandlerPlaysTheNextAnimation)
{
    for (const std::uint8_t next : {std::uint8_t{0}, std::uint8_t{0xFF}})
    {
        FRunning run = Start({0x30, 0x80});
        FSprite& s = run.Sprite;
        s.ReleaseFlags = next;
        Rig.Run(s);
        s.Wait = 0;
        const std::uint32_t starts = s.AnimationStarts;
        Rig.Run(s);
        EXPECT_EQ(s.StepFlags & RunBits, 0u) << int{next};
        if (next == 0)
        {
            // The new animation is bound, with its position at the first byte and a wait of 1, but
            // its first step is left to a later run. A restart by 0x82 differs: it goes on in the
            // same run.
            EXPECT_EQ(s.AnimationStarts, starts + 1);
            EXPECT_EQ(s.Pc, run.At(0));
            EXPECT_EQ(s.Wait, 1);
        }
        else
        {
            // Nothing was started, so the position stays on the 0x80 at 1.
            EXPECT_EQ(s.AnimationStarts, starts);
            EXPECT_EQ(s.Pc, run.At(1));
        }
    }
}

TEST_F(BattleActorByteCodeTest, RestartPlaysTheTagAgainKeepingTheRisingSpeed)
{
    FRecordingListener listener;
    FRunning run = Start({0x30, 0x82});
    FSprite& s = run.Sprite;
    Rig.Run(s);
    s.Wait = 0;
    s.Listener = &listener;
    // Negative Y points up, so this is a rising speed, the one the restart has to carry over the
    // binding.
    s.SpeedY = -3 << 16;
    s.SpeedX = 1 << 16;
    const std::uint32_t control = s.AnimFlags;
    const std::uint32_t starts = s.AnimationStarts;
    Rig.Run(s);
    EXPECT_EQ(listener.Values, std::vector<std::uint32_t>{control});
    EXPECT_EQ(s.AnimationStarts, starts + 1);
    EXPECT_EQ(s.SpeedY, -3 << 16);
    EXPECT_EQ(s.SpeedX, 0);     // the binding clears the speeds
    EXPECT_EQ(s.Pc, run.At(1)); // the restarted sequence ran its first step in the same run
    // Two steps have run in all, one in each run, yet the count is 1: the binding reset it before
    // the restarted sequence took its first step.
    EXPECT_EQ(s.StepCount(), 1u);
}

// A hold, a restart and the command that passes a value to the handler each call out in the middle
// of a run. After the call the interpreter has to notice that its sprite is gone and stop without
// touching it.
TEST_F(BattleActorByteCodeTest, AHandlerThatReleasesTheSpriteEndsTheRun)
{
    for (const std::uint8_t code : {std::uint8_t{0x81}, std::uint8_t{0x82}, std::uint8_t{0xD4}})
    {
        FActorRig rig;
        FRecordingListener listener;
        listener.ReleaseIn = &rig.Engine;
        FActorProgramFile& file = rig.AddProgram({code, 3, 0, 0x30});
        FSprite& s = rig.SpriteRunning(file);
        s.Listener = &listener;
        // The handle turns empty when the sprite is released. After the run the test asks the
        // handle and leaves the reference s alone, since it may no longer refer to a live sprite.
        const FSpriteHandle handle = &s;
        rig.Run(s);
        EXPECT_FALSE(handle) << int{code};
        EXPECT_EQ(listener.Values.size(), 1u) << int{code};
        EXPECT_EQ(rig.Engine.FaultCode, 0) << int{code};
    }
}

// Position 0 stands for a sprite with no sequence. Both commands set it, but 0x8E leaves the
// sprite marked as running, while 0x8F also clears the run bits and adds one to the Ended count.
TEST_F(BattleActorByteCodeTest, EndsThatLeaveNoSequence)
{
    for (const std::uint8_t code : {std::uint8_t{0x8E}, std::uint8_t{0x8F}})
    {
        FActorRig rig;
        FActorProgramFile& file = rig.AddProgram({code, 0x30});
        FSprite& s = rig.SpriteRunning(file);
        rig.Run(s);
        EXPECT_EQ(s.Pc, 0u) << int{code};
        EXPECT_EQ(s.Wait, 0);
        EXPECT_EQ(rig.Actors.Ended, code == 0x8F ? 1 : 0);
        EXPECT_EQ(s.StepFlags & RunBits, code == 0x8F ? 0u : SpriteStepFlags::Running);
    }
}

// A command that stays is tried again after one tick. Y grows downwards and the floor is at 0
// here, so -1 << 16 is one unit in the air, and a sprite below the floor counts as landed.
TEST_F(BattleActorByteCodeTest, WaitsThatStayOnTheirCommand)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Code;
        std::int32_t SpeedY;
        std::int32_t Y;
        bool Stays;
    };
    const FCase cases[] = {
        {"rising", 0x86, -1, 0, true},
        {"at the apex", 0x86, 0, 0, false},
        {"above the floor", 0x87, 0, -(1 << 16), true},
        {"on the floor", 0x87, 0, 0, false},
        {"below the floor", 0x87, 0, 1 << 16, false},
        {"face-off in the air", 0x97, 0, -(1 << 16), true},
        {"halt", 0x9E, 0, 0, true},
    };
    for (const FCase& c : cases)
    {
        FRunning run = Start({c.Code, 0x30});
        FSprite& s = run.Sprite;
        // The face-off command faults without a target, so the sprites of these cases are all
        // given one.
        s.Link = Start({0x80}).Sprite.Handle();
        s.SpeedY = c.SpeedY;
        s.Y = c.Y;
        Rig.Run(s);
        // The wait is 1 whether the command stayed or the 0x30 behind it ran, so the position
        // alone tells the two apart: 0 for staying, 2 for having passed the frame step.
        EXPECT_EQ(s.Pc, run.At(c.Stays ? 0 : 2)) << c.Name;
        EXPECT_EQ(s.Wait, 1) << c.Name;
        EXPECT_EQ(Rig.Engine.FaultCode, 0) << c.Name;
    }
}

// There are three outcomes. The command stays at 0 while the parent runs animation 9. It moves to
// 1 with a wait of one tick when the parent plays another animation or is held. With no parent it
// passes at once and the frame step brings the position to 2.
TEST_F(BattleActorByteCodeTest, WaitForTheLinkedSprite)
{
    struct FCase
    {
        const char* Name;
        bool Linked;
        std::int32_t LinkedTag;
        std::uint32_t LinkedRunState;
        std::uint32_t Pc;
        std::uint16_t Wait;
    };
    const FCase cases[] = {
        {"no linked sprite", false, 0, 0, 2, 1}, // runs on to the frame step
        {"running the flag register's animation", true, 9, SpriteStepFlags::Running, 0, 1},
        {"another animation", true, 8, SpriteStepFlags::Running, 1, 1}, // stopped by its wait of 1
        {"held", true, 9, SpriteStepFlags::Stopped, 1, 1},
    };
    for (const FCase& c : cases)
    {
        FRunning run = Start({0x98, 0x30});
        FSprite& s = run.Sprite;
        s.FlagRegister = 9;
        if (c.Linked)
        {
            FSprite& linked = Start({0x80}).Sprite;
            linked.SetAnimationNumber(c.LinkedTag);
            linked.StepFlags = (linked.StepFlags & ~RunBits) | c.LinkedRunState;
            // This command looks at Parent, whereas the target commands use Link.
            s.Parent = &linked;
        }
        Rig.Run(s);
        EXPECT_EQ(s.Pc, run.At(c.Pc)) << c.Name;
        EXPECT_EQ(s.Wait, c.Wait) << c.Name;
    }
}

// The request goes to the show and the run ends with a wait of 1 right behind the command, so the
// frame step at 1 has not run yet.
TEST_F(BattleActorByteCodeTest, TheWaitRequestAsksTheShowAndStopsAtTheNextStep)
{
    FRunning run = Start({0x95, 0x30});
    Rig.Run(run.Sprite);
    EXPECT_EQ(Rig.Services.Calls, std::vector<std::string>{"RequestWait"});
    EXPECT_EQ(run.Sprite.Wait, 1);
    EXPECT_EQ(run.Sprite.Pc, run.At(1));
}

// Jump offsets count from the command byte itself. The first 0xD4 jumps 3 bytes, just its own
// length, and tells 3. The second also skips the two bytes 0x40 and tells 5. Those bytes would
// fault if they were reached.
TEST_F(BattleActorByteCodeTest, JumpsCallsReturnsAndLoops)
{
    FRecordingListener listener;
    FActorAssembler code;
    code.Label("loop")
        .ToLabel(0xD4, "next") // tells the handler 3
        .Label("next")
        .ToLabel(0xE4, "loop")
        .ToLabel(0xE2, "sub")
        .ToLabel(0xE1, "end")
        .Label("sub")
        .ToLabel(0xD4, "back") // tells the handler 5
        .Bytes({0x40, 0x40})
        .Label("back")
        .Op(0x85)
        .Label("end")
        .Op(0x30);
    FRunning run = Start(code);
    FSprite& s = run.Sprite;
    s.Listener = &listener;
    // The stack grows downwards and is empty at 16. Starting at 15 places one byte on it, the
    // count that the loop command uses.
    s.StackPointer = 15;
    s.Work[15] = 2; // the loop's count
    Rig.Run(s);
    // A count of 2 gives three passes: the loop command jumps back at 2 and at 1 and falls through
    // at 0. The call then runs the subroutine once, which adds the 5.
    EXPECT_EQ(listener.Values, (std::vector<std::uint32_t>{3, 3, 3, 5}));
    EXPECT_EQ(s.Pc, run.At(code.At("end") + 1));
    // Back to empty: the finished loop removed its count, and the return removed what the call had
    // pushed.
    EXPECT_EQ(s.StackPointer, 16);
    EXPECT_EQ(Rig.Engine.FaultCode, 0);
}

TEST_F(BattleActorByteCodeTest, TheRegisterConditionJumpsOnANonzeroFirstByte)
{
    for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{1}})
    {
        FActorAssembler code;
        code.JumpIfRegister(3, "yes").Op(0x30).Label("yes").Op(0x31);
        FRunning run = Start(code);
        FSprite& s = run.Sprite;
        s.StackPointer = 0;
        s.Work[3] = value;
        Rig.Run(s);
        // The command is 4 bytes long, so without a jump the frame step at 4 runs and leaves the
        // position at 5. The condition tests below have the same layout and the same 5.
        EXPECT_EQ(s.Pc, run.At(value != 0 ? code.At("yes") + 1 : 5)) << int{value};
    }
}

TEST_F(BattleActorByteCodeTest, BattleConditionsOnTheTargetsResult)
{
    struct FCase
    {
        std::uint8_t Condition;
        std::uint8_t Result;
        bool Jumps;
    };
    // A condition below 7 compares with the target's result, and 4 accepts 7 as well as 4. Bit 7
    // negates: 0x82 jumps on result 3 because condition 2 fails there. Condition 10 is not met, so
    // 0x8A jumps.
    const FCase cases[] = {
        {4, 4, true},    {4, 7, true}, {4, 5, false}, {2, 2, true},   {2, 3, false},
        {0x82, 3, true}, {0, 0, true}, {6, 6, true},  {10, 0, false}, {0x8A, 0, true},
    };
    for (const FCase& c : cases)
    {
        FActorAssembler code;
        code.ToLabel(0xF8, "yes", {c.Condition}).Op(0x30).Label("yes").Op(0x31);
        FRunning run = Start(code);
        FSprite& s = run.Sprite;
        FSprite& target = Start({0x80}).Sprite;
        // The result is looked up by the target's slot. Slot 4 keeps the case apart from slot 0,
        // which is read when there is no target.
        SetActorSlot(target, 4);
        s.Link = &target;
        // The current performance counts from 1 and the array from 0, so 2 selects
        // Performances[1].
        Rig.Actors.CurrentPerformance = 2;
        Rig.Rules->Performances[1].ResultKind[4] = c.Result;
        Rig.Run(s);
        const std::string label =
            "condition " + std::to_string(c.Condition) + " result " + std::to_string(c.Result);
        EXPECT_EQ(s.Pc, run.At(c.Jumps ? code.At("yes") + 1 : 5)) << label;
        // The rig is shared by the cases, so one that does not jump after one that did also shows
        // that the status goes back to 0.
        EXPECT_EQ(Rig.Actors.RunStatus, c.Jumps ? 1 : 0) << label;
        EXPECT_EQ(Rig.Engine.FaultCode, 0) << label;
    }
}

// With no Link the lookup falls back to slot 0 and does not fault, unlike the case of no current
// performance, which does.
TEST_F(BattleActorByteCodeTest, BattleConditionsWithoutATargetReadSlot0)
{
    FActorAssembler code;
    code.ToLabel(0xF8, "yes", {3}).Op(0x30).Label("yes").Op(0x31);
    FRunning run = Start(code);
    Rig.Actors.CurrentPerformance = 1;
    Rig.Rules->Performances[0].ResultKind[0] = 3;
    Rig.Run(run.Sprite);
    EXPECT_EQ(run.Sprite.Pc, run.At(code.At("yes") + 1));
}

TEST_F(BattleActorByteCodeTest, BattleConditionsOnTheRulesAndTheCurrentActor)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Condition;
        bool SpecialResult;
        bool TargetIsCurrent;
        bool Jumps;
    };
    const FCase cases[] = {
        {"special result", 8, true, false, true},
        {"no special result", 8, false, false, false},
        {"negated, no special result", 0x88, false, false, true},
        {"target is the current actor", 9, false, true, true},
        {"target is another sprite", 9, false, false, false},
    };
    for (const FCase& c : cases)
    {
        FActorAssembler code;
        code.ToLabel(0xF8, "yes", {c.Condition}).Op(0x30).Label("yes").Op(0x31);
        FRunning run = Start(code);
        FSprite& s = run.Sprite;
        FSprite& target = Start({0x80}).Sprite;
        s.Link = &target;
        Rig.Rules->SpecialResult = c.SpecialResult ? 1 : 0;
        // In the case that must not match, the current actor is the running sprite itself. The
        // condition therefore has to compare the target, not the sprite that asks.
        Rig.Actors.CurrentActor = c.TargetIsCurrent ? &target : &s;
        Rig.Run(s);
        EXPECT_EQ(s.Pc, run.At(c.Jumps ? code.At("yes") + 1 : 5)) << c.Name;
        EXPECT_EQ(Rig.Actors.RunStatus, c.Jumps ? 1 : 0) << c.Name;
    }
}

// The condition has a side effect: it moves Link to the entry after the present target, or clears
// it at the end of the list. Bit 7 turns round the jump but not the move, so 0x87 on entry 1 does
// not jump and still moves on to entry 2.
TEST_F(BattleActorByteCodeTest, TheNextTargetConditionWalksTheTargetList)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Condition;
        std::int32_t TargetIndex; // -1: a sprite outside the list
        bool Jumps;
        std::int32_t NextIndex; // -1: no target
    };
    const FCase cases[] = {
        {"another follows", 7, 0, true, 1},
        {"the last one", 7, 2, false, -1},
        {"negated on the last one", 0x87, 2, true, -1},
        {"negated with another following", 0x87, 1, false, 2},
        {"outside the list", 7, -1, false, 0},
    };
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FActorAssembler code;
        code.ToLabel(0xF8, "yes", {c.Condition}).Op(0x30).Label("yes").Op(0x31);
        FActorProgramFile& file = rig.AddProgram(code.Finish());
        FSprite& s = rig.SpriteRunning(file);
        FActorProgramFile& idle = rig.AddProgram({0x80});
        for (std::size_t i = 0; i < 3; ++i)
            rig.Actors.Targets[i] = &rig.SpriteRunning(idle);
        rig.Actors.TargetCount = 3;
        s.Link = c.TargetIndex < 0 ? rig.SpriteRunning(idle).Handle()
                                   : rig.Actors.Targets[static_cast<std::size_t>(c.TargetIndex)];
        rig.Run(s);
        EXPECT_EQ(s.Pc, file.Position(c.Jumps ? code.At("yes") + 1 : 5)) << c.Name;
        EXPECT_EQ(rig.Actors.RunStatus, c.Jumps ? 1 : 0) << c.Name;
        const FSprite* expected =
            c.NextIndex < 0 ? nullptr : rig.Actors.Targets[static_cast<std::size_t>(c.NextIndex)].Get();
        EXPECT_EQ(s.Link.Get(), expected) << c.Name;
    }
}

TEST_F(BattleActorByteCodeTest, SubCommandsTakeTheirOperandsByForm)
{
    FActorAssembler code;
    // A frame step follows each form, so each of the three runs below executes one sub-command and
    // its result can be checked alone.
    code.Sub(14, {4}) // movement direction 16 x op0
        .Op(0x30)
        .SubFromRegisters(14, 5) // op0 from the registers
        .Op(0x30)
        .SubWithData(45, "place") // the position from the data after P
        .Op(0x30)
        .Label("place")
        .Bytes({3, 0, 0xFE, 0xFF, 7, 0});
    FRunning run = Start(code);
    FSprite& s = run.Sprite;
    s.StackPointer = 0;
    s.Work[5] = 2;
    Rig.Run(s);
    EXPECT_EQ(s.MoveDirection, 64);
    s.Wait = 0;
    Rig.Run(s);
    EXPECT_EQ(s.MoveDirection, 32);
    s.Wait = 0;
    Rig.Run(s);
    // The data holds three 16-bit words, low byte first and signed: 3, 0xFFFE = -2, and 7. They
    // become whole units of X, Y and Z.
    EXPECT_EQ(s.X, 3 << 16);
    EXPECT_EQ(s.Y, -(2 << 16));
    EXPECT_EQ(s.Z, 7 << 16);
    // The data starts right behind the last frame step, so the position rests on it. It is read
    // through its label and must not be run as commands.
    EXPECT_EQ(s.Pc, run.At(code.At("place")));
    EXPECT_EQ(Rig.Engine.FaultCode, 0);
}

TEST_F(BattleActorByteCodeTest, ASubCommandThroughTheRegistersHasNoData)
{
    FRunning run = Start(FActorAssembler().SubFromRegisters(45, 0).Op(0x30));
    Rig.Run(run.Sprite);
    // Sub-command 45 takes its position from data behind the command, which the register form does
    // not supply. The fault value joins the command byte and the number: 0xC3 x 256 + 45 = 49965.
    ExpectFault(SpriteFault::Unsupported, 49965);
}

TEST_F(BattleActorByteCodeTest, ASubCommandMayHoldItsCommandInPlace)
{
    for (const std::int32_t signals : {0, 1})
    {
        FActorRig rig;
        FActorProgramFile& file = rig.AddProgram({0xC3, 80, 0x30});
        FSprite& s = rig.SpriteRunning(file);
        rig.Actors.SignalCounter = signals;
        rig.Run(s);
        // With no signal the command holds its place. With one signal it uses it up and moves
        // behind itself. Both ways it leaves a wait of 1, so the 0x30 at 2 is not run; otherwise
        // the position would be 3.
        EXPECT_EQ(s.Pc, file.Position(signals == 0 ? 0 : 2)) << signals;
        EXPECT_EQ(s.Wait, 1) << signals;
        EXPECT_EQ(rig.Actors.SignalCounter, 0) << signals;
    }
}

// With a colour mode set, the 28-byte record must lie inside a file listed among the sprite
// sources. It starts at the command's position + 13 + offset, so 0x10 gives p + 29 and 0x7F gives
// p + 140.
TEST_F(BattleActorByteCodeTest, APartAnimationWithAColourModeNeedsASpriteSourceRecord)
{
    struct FCase
    {
        const char* Name;
        bool Source;
        std::uint8_t Offset;
        bool Starts;
    };
    const FCase cases[] = {
        {"a record in a sprite source", true, 0x10, true},
        {"not a sprite source", false, 0x10, false},
        {"a record past the end of the source", true, 0x7F, false},
    };
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FActorAssembler code;
        code.Op(0xF3, {c.Offset, 0, 0}).Op(0x30);
        FBytes program = code.Finish();
        program.resize(program.size() + 48); // room for a 28-byte record at p + 29
        FActorProgramFile& file = rig.AddProgram(program);
        FSpriteFile& source = file.File;
        if (c.Source)
            rig.Actors.SpriteSources.push_back(&source);
        FSprite& s = rig.SpriteRunning(file);
        s.Flags |= 2u << SpriteFlags::BlendShift;
        // Works out the bounds again from the file that was built, in 64 bits so the sum cannot
        // wrap. The assertion below stops the test if the file layout ever changes which case
        // fits.
        const bool inside = std::uint64_t{file.Position(0)} + 13 + c.Offset + 28 <= source.Size();
        ASSERT_EQ(inside, c.Offset == 0x10) << c.Name;
        rig.Run(s);
        // The mode is taken from the sprite's blend bits even when the start is refused, so it is
        // stored before the record is checked.
        EXPECT_EQ(s.PartColourMode, 2) << c.Name;
        EXPECT_EQ(rig.Actors.PartAnimationCounter, c.Starts ? 1 : 0) << c.Name;
        EXPECT_EQ(rig.Engine.FaultCode, c.Starts ? 0 : SpriteFault::Unsupported) << c.Name;
        EXPECT_EQ(rig.Engine.FaultValue, c.Starts ? 0u : 0xF3u) << c.Name;
    }
}

// No colour mode is set here, so the refusal comes from the conversion and not from the check that
// the test above covers.
TEST_F(BattleActorByteCodeTest, APartConversionThatFailsSkipsThePartAnimation)
{
    FRunning run = Start({0xF3, 0x10, 0, 0, 0x30});
    FSprite& s = run.Sprite;
    s.SizeFactor = 1024; // the records must be converted first, and the file is no sprite source
    Rig.Run(s);
    EXPECT_EQ(s.Model, nullptr);
    EXPECT_EQ(Rig.Actors.PartAnimationCounter, 0);
    ExpectFault(SpriteFault::Unsupported, 0xF3);
}

// Each program names one command and withholds one thing it uses: the target, the parts, the frame
// table, the performance or the source record. The fault is the same in all cases, and its value
// is the command byte.
TEST_F(BattleActorByteCodeTest, CommandsThatLackWhatTheyNeedFault)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint8_t> Program;
        bool NoParts;
        bool PartSprite;
    };
    const FCase cases[] = {
        {"face-off without a target", {0x97}, false, false},
        {"reaction without a target", {0xA4, 1}, false, false},
        {"step beside no target", {0xC2, 1}, false, false},
        {"animation for no target", {0xE3, 0, 0}, false, false},
        {"camera angles without parts", {0x99}, true, false},
        {"orbit without parts", {0x9A}, true, false},
        {"camera orbit without parts", {0x9C}, true, false},
        {"part animation without parts", {0xF3, 1, 0, 0}, true, false},
        {"frame table missing", {0xBE, 0x01, 0x80}, false, true},
        {"numbers without a performance", {0x8B}, false, false},
        {"condition without a performance", {0xF8, 4, 0, 2}, false, false},
        {"part record outside the sprite sources", {0xF3, 1, 0, 0}, false, false},
    };
    for (const FCase& c : cases)
    {
        FActorRig rig;
        FBytes program(c.Program.begin(), c.Program.end());
        program.push_back(0x30);
        FActorProgramFile& file = rig.AddProgram(program);
        FSprite& s = rig.SpriteRunning(file);
        // Clearing HasRotation is what makes the commands treat the sprite as one without parts.
        if (c.NoParts)
            s.HasRotation = 0;
        if (c.PartSprite)
            s.Flags |= 1;
        s.Flags |= 1u << SpriteFlags::BlendShift; // colour mode 1 for the part animation
        rig.Run(s);
        EXPECT_EQ(rig.Engine.FaultCode, SpriteFault::Unsupported) << c.Name;
        EXPECT_EQ(rig.Engine.FaultValue, c.Program[0]) << c.Name;
        EXPECT_EQ(s.Wait, 0) << c.Name; // the frame step after it never ran
    }
}

// Bits below 9 hold the frame, bits 9 and 10 the two flips, bits 11 to 14 the wait less one, and
// bit 15 asks for the frame table. In 0x1603 that is frame 3, both flips, and 2 + 1 = 3 ticks.
TEST_F(BattleActorByteCodeTest, TheFrameWordSetsFrameFlipsAndDuration)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Word;
        bool PartSprite;
        bool Mirrored;
        std::uint16_t Frame;
        std::uint16_t Wait;
        bool FrameFlip;
        bool FlipY;
        bool MirrorX;
    };
    // On a mirrored sprite the frame's flip and the facing cancel out, so MirrorX ends up clear.
    // Table entries count from 1: number 2 reads 42 from {7, 42, 9}, and 0 stays 0 without a
    // lookup. A sprite without parts ignores the flips but keeps the wait, 15 + 1 = 16.
    const FCase cases[] = {
        {"frame 3, flipped, second flag, 3 ticks", 0x1603, true, false, 3, 3, true, true, true},
        {"flipped on a mirrored sprite", 0x0203, true, true, 3, 1, true, false, false},
        {"from the frame table", 0x8002, true, false, 42, 1, false, false, false},
        {"table flag on frame 0", 0x8000, true, false, 0, 1, false, false, false},
        {"a sprite without parts keeps the number", 0x7E05, false, false, 5, 16, false, false, false},
    };
    for (const FCase& c : cases)
    {
        // The table sits in another file than the running program, so the test also shows that the
        // lookup goes through TableFile and TablePos.
        FActorProgramFile& data = Rig.AddProgram({0x80}, {7, 42, 9});
        FRunning run =
            Start({0xBE, static_cast<std::uint8_t>(c.Word), static_cast<std::uint8_t>(c.Word >> 8), 0x30});
        FSprite& s = run.Sprite;
        if (c.PartSprite)
            s.Flags |= 1;
        if (c.Mirrored)
            s.AnimFlags |= SpriteAnimFlags::FacingMirrored;
        // The data follows the animation table, which has a 2-byte head and then 2 bytes for each
        // animation. The assertion below checks this by reading the second entry.
        s.TableFile = &data.File;
        s.TablePos =
            data.File.AnimationTable + 2 + 2 * static_cast<std::uint32_t>(data.File.AnimationCount());
        ASSERT_EQ(data.File.U8(s.TablePos + 1), 42) << "the data table follows the animation table";
        Rig.Run(s);
        EXPECT_EQ(s.Frame, c.Frame) << c.Name;
        EXPECT_EQ(s.Wait, c.Wait) << c.Name;
        EXPECT_EQ(s.Pc, run.At(3)) << c.Name;
        EXPECT_EQ((s.AnimFlags & SpriteAnimFlags::FrameMirrored) != 0, c.FrameFlip) << c.Name;
        EXPECT_EQ((s.Flags & SpriteFlags::FlipY) != 0, c.FlipY) << c.Name;
        EXPECT_EQ((s.Flags & SpriteFlags::MirrorX) != 0, c.MirrorX) << c.Name;
    }
}

TEST_F(BattleActorByteCodeTest, CameraAnglesScaleAndPlacement)
{
    Rig.Camera.PitchAngle = 300;
    Rig.Camera.YawAngle = -700;
    Rig.Camera.LastDistance = 1000;
    Rig.Camera.FullDistance = 2000;
    FRunning run = Start({0x99, 0x9B, 0x9D, 0x30});
    FSprite& s = run.Sprite;
    SetMode(s, ActorSpriteMode::Eye);
    s.X = 12 << 16;
    s.Y = -(34 << 16);
    // The largest possible fraction, so rounding instead of dropping it would give 57 for the
    // camera's Z.
    s.Z = (56 << 16) + 0xFFFF;
    Rig.Run(s);
    EXPECT_EQ(s.RotationX, 300);
    EXPECT_EQ(s.RotationY, -700);
    EXPECT_EQ(s.RotationZ, 0);
    // The scale is 4096 x last distance / full distance = 4096 x 1000 / 2000.
    EXPECT_EQ(s.Scale, 2048);
    EXPECT_EQ(Rig.Camera.Eye, (FShortVector{12, -34, 56}));
    // In eye mode the placement command leaves the camera's target alone. The second sprite keeps
    // the rig's default mode and writes the target instead.
    EXPECT_EQ(Rig.Camera.Target, FShortVector{});

    FRunning other = Start({0x9D, 0x30});
    other.Sprite.X = 7 << 16;
    Rig.Run(other.Sprite);
    EXPECT_EQ(Rig.Camera.Target, (FShortVector{7, 0, 0}));
}

// A full distance of 0 must neither trap nor be skipped. The console's divide gives -1 for a
// dividend that is not negative over zero, and the scale takes that value.
TEST_F(BattleActorByteCodeTest, ScaleFromACameraWithoutDistanceTakesTheConsoleDivision)
{
    Rig.Camera.LastDistance = 1000;
    Rig.Camera.FullDistance = 0;
    FRunning run = Start({0x9B, 0x30});
    Rig.Run(run.Sprite);
    EXPECT_EQ(run.Sprite.Scale, -1);
}

TEST_F(BattleActorByteCodeTest, OrbitPlacementAroundTheCameraPoints)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Code;
        std::uint32_t Mode;
        std::int16_t Scale;
        std::int32_t X; // whole units
    };
    // Angles 0: the rotated vector is (radius, 0, 0).
    const FCase cases[] = {
        {"eye behind the target by the full distance", 0x9A, ActorSpriteMode::Eye, 4096, 100 - 300},
        {"target ahead of the eye", 0x9A, ActorSpriteMode::Target, 4096, 50 + 300},
        {"eye by the last distance at half scale", 0x9C, ActorSpriteMode::Eye, 8192, 100 - 20},
        {"a scale of 0 gives radius -1", 0x9C, ActorSpriteMode::Eye, 0, 100 + 1},
        {"other modes stay", 0x9A, 0x8000, 4096, 9},
    };
    for (const FCase& c : cases)
    {
        // The radius comes from the low 16 bits alone, so 0x10000 + 300 must act as 300.
        Rig.Camera.FullDistance = 0x10000 + 300; // its low 16 bits
        Rig.Camera.LastDistance = 40;
        Rig.Camera.PitchAngle = 0;
        Rig.Camera.YawAngle = 0;
        Rig.Camera.TargetPoint = {100 << 16, 2 << 16, 3 << 16};
        Rig.Camera.EyePoint = {50 << 16, 5 << 16, 6 << 16};
        FRunning run = Start({c.Code, 0x30});
        FSprite& s = run.Sprite;
        SetMode(s, c.Mode);
        s.Scale = c.Scale;
        s.X = 9 << 16;
        s.RotationX = s.RotationY = s.RotationZ = 0;
        // The rig is shared by the cases, so the status is cleared to show that each run sets it
        // again, even in a mode where the sprite stays put.
        Rig.Actors.RunStatus = 0;
        Rig.Run(s);
        EXPECT_EQ(s.X, c.X << 16) << c.Name;
        EXPECT_EQ(Rig.Actors.RunStatus, 1) << c.Name;
        // Z shows which point was the centre: 3 comes from the target point, 6 from the eye point,
        // and 0 means that the sprite was not moved.
        EXPECT_EQ(s.Z, c.Mode == ActorSpriteMode::Eye      ? 3 << 16
                       : c.Mode == ActorSpriteMode::Target ? 6 << 16
                                                           : 0)
            << c.Name;
    }
}

// Both commands read a record at their label. The fade's time is halved and then counted in
// half-steps, so 9 gives 4 x 2 = 8, while the shake's 6 gives 12. The fade's last byte 3 becomes
// blend mode 2 with the flag set.
TEST_F(BattleActorByteCodeTest, ScreenFadeAndShakeFromTheirRecords)
{
    FActorAssembler code;
    code.ToLabel(0xCA, "fade").ToLabel(0xCB, "shake").Op(0x30);
    code.Label("fade").Bytes({0, 255, 128, 0, 9, 3});
    code.Label("shake").Bytes({0, 3, 4, 5, 6});
    FRunning run = Start(code);
    Rig.Run(run.Sprite);
    const FScreenFade& fade = Rig.Fade.Fade;
    EXPECT_EQ(fade.Target, (std::array<std::uint8_t, 3>{255, 128, 0}));
    EXPECT_EQ(fade.Total, 8); // duration 9 / 2 in half-steps
    EXPECT_EQ(fade.BlendMode, 2);
    EXPECT_EQ(fade.Flag, 1);
    const FScreenShake& shake = Rig.Shake.Shake;
    EXPECT_EQ(shake.Target, (FShortVector{3, 4, 5}));
    EXPECT_EQ(shake.Total, 12);
    EXPECT_EQ(Rig.Actors.RunStatus, 1);
    // Two commands of 3 bytes and the frame step make 7, so the records behind them were read as
    // data and not run.
    EXPECT_EQ(run.Sprite.Pc, run.At(7));
}

// A last byte of 0 names no blend mode. A fade that is already running keeps its mode, 3 here, and
// without one the mode becomes 1.
TEST_F(BattleActorByteCodeTest, AFadeWithoutModeKeepsTheRunningOne)
{
    struct FCase
    {
        bool Running;
        std::uint8_t Mode;
    };
    for (const FCase& c : {FCase{false, 1}, FCase{true, 3}})
    {
        FActorRig rig;
        if (c.Running)
            rig.Fade.Start(10, 3, 1, 1, 1, 0);
        FActorAssembler code;
        code.ToLabel(0xCA, "fade").Op(0x30).Label("fade").Bytes({0, 10, 10, 10, 4, 0});
        FActorProgramFile& file = rig.AddProgram(code.Finish());
        rig.Run(rig.SpriteRunning(file));
        EXPECT_EQ(rig.Fade.Fade.BlendMode, c.Mode) << c.Running;
    }
}

TEST_F(BattleActorByteCodeTest, TheTargetReactsByAnimationOrThroughTheShow)
{
    FRunning run = Start({0xA4, 0xFE, 0xA4, 0x00, 0x30});
    FSprite& s = run.Sprite;
    FSprite& target = Start({0x80}).Sprite;
    s.Link = &target;
    SetActorSlot(s, 2);
    SetActorSlot(target, 5);
    target.SetAnimationNumber(5);
    // The run starts at the second reaction, the one with operand 0, so the target starts one
    // animation, and its number changes from 5 to 0.
    s.Pc = run.At(2);
    const std::uint32_t starts = target.AnimationStarts;
    Rig.Run(s);
    EXPECT_EQ(target.AnimationStarts, starts + 1);
    EXPECT_EQ(target.AnimationNumber(), 0);
    EXPECT_TRUE(Rig.Services.Calls.empty());

    target.OwnFile = nullptr; // no sprite file: the battle object reacts
    s.Pc = run.At(0);
    s.Wait = 0;
    Rig.Run(s);
    // The first number is the target's slot, and the last is the operand read as a signed byte, so
    // 0xFE arrives as -2. Both reactions run this time because the position was set back to 0.
    EXPECT_EQ(Rig.Services.Calls,
              (std::vector<std::string>{"ObjectReaction 5 4 -2", "ObjectReaction 5 4 0"}));
    EXPECT_EQ(Rig.Engine.FaultCode, 0);
}

// The point lies d = 20 units to one side of the target's X of -30: -50 normally, and -10 when the
// sprite is mirrored. Z is the target's own.
TEST_F(BattleActorByteCodeTest, StepBesideTheTargetSetsTheTargetPoint)
{
    for (const bool mirrored : {false, true})
    {
        FRunning run = Start({0xC2, 10, 0x30});
        FSprite& s = run.Sprite;
        FSprite& target = Start({0x80}).Sprite;
        target.X = -(30 << 16);
        target.Z = 40 << 16;
        s.Link = &target;
        s.Floor = -5;
        if (mirrored)
            s.AnimFlags |= SpriteAnimFlags::FacingMirrored;
        Rig.Run(s);
        // d = 8,192 x 10 / 4,096
        EXPECT_EQ(s.Words,
                  (std::array<std::int16_t, 3>{static_cast<std::int16_t>(mirrored ? -10 : -50), 0, 40}));
        // Y is set one whole unit above the sprite's floor of -5, since negative is up.
        EXPECT_EQ(s.Y, -(6 << 16));
    }
}

// The sprite starts at height 0, on its floor, so the command completes; in the air it would stay
// in place. It stops the sprite, turns it to the target, and turns the target to face it as well.
TEST_F(BattleActorByteCodeTest, FaceOffStopsTheSpriteOnItsFloor)
{
    FRunning run = Start({0x97, 0x30});
    FSprite& s = run.Sprite;
    FSprite& target = Start({0x80}).Sprite;
    target.X = 100 << 16;
    target.Z = 100 << 16;
    s.Link = &target;
    s.Speed = 5 << 16;
    s.SpeedX = 3 << 16;
    Rig.Run(s);
    EXPECT_EQ(Rig.Actors.RunStatus, 1);
    EXPECT_EQ(s.Speed, 0);
    EXPECT_EQ(s.SpeedX, 0);
    EXPECT_EQ(s.MoveDirection, Wrap16(Rig.Actors.DirectionTo(target, s)));
    EXPECT_EQ(s.Facing, Wrap16(Rig.Actors.DirectionTo(target, s)));
    EXPECT_EQ(target.Facing, Wrap16(Rig.Actors.DirectionTo(s, target)));
    EXPECT_NE(s.Facing, target.Facing); // they face each other
    EXPECT_EQ(s.Pc, run.At(2));
}

TEST_F(BattleActorByteCodeTest, HandingAnAnimationToTheTarget)
{
    // The offset from the command to the program's own animation record, found from a first build.
    const FActorProgramFile& probe = Rig.AddProgram({0xE3, 0, 0, 0x30});
    FSprite& probeSprite = Rig.SpriteRunning(probe);
    // The subtraction is unsigned, and the cast keeps the low 16 bits that the two operand bytes
    // carry, low byte first. The real program has the same length as the probe, so its file has
    // the same layout and the offset still fits.
    const auto offset = static_cast<std::uint16_t>(probeSprite.AnimationPos - probe.Position(0));
    FRunning run =
        Start({0xE3, static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8), 0x30});
    FSprite& s = run.Sprite;
    FSprite& target = Start({0x31, 0x80}).Sprite;
    // The target is made idle first, so the wait of 1 and the Running bit checked below must come
    // from the command.
    target.Wait = 0;
    target.StepFlags &= ~RunBits;
    s.Link = &target;
    Rig.Run(s);
    // An animation handed over this way gets number 63, and the target then runs from the giver's
    // file, not its own. That file has to stay alive as long as the target plays it.
    EXPECT_EQ(target.AnimationNumber(), 63);
    EXPECT_EQ(target.ProgramFile, &run.File.File);
    EXPECT_EQ(target.AnimationPos, s.AnimationPos);
    EXPECT_EQ(target.Pc, run.At(0));
    EXPECT_EQ(target.Wait, 1);
    EXPECT_EQ(target.StepFlags & RunBits, SpriteStepFlags::Running);
    EXPECT_EQ(s.Pc, run.At(4));
}

TEST_F(BattleActorByteCodeTest, ASpriteThatIsItsOwnTargetRunsTheAnimationItHandsOver)
{
    // The leading 0x9F puts the command at 1, so the start of the bound animation (0) differs from
    // the command's own position. Beginning the run at 1 skips that byte.
    const FActorProgramFile& probe = Rig.AddProgram({0x9F, 0xE3, 0, 0, 0x30});
    FSprite& probeSprite = Rig.SpriteRunning(probe);
    const auto offset = static_cast<std::uint16_t>(probeSprite.AnimationPos - probe.Position(1));
    FRunning run =
        Start({0x9F, 0xE3, static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(offset >> 8), 0x30});
    FSprite& s = run.Sprite;
    s.Link = &s;
    s.Pc = run.At(1);
    Rig.Run(s);
    EXPECT_EQ(s.AnimationNumber(), 63);
    EXPECT_EQ(s.Pc, run.At(0)); // the bound animation's start, not 3 bytes past it
    // The wait ends the run as soon as the animation is bound. Without it the program would reach
    // the same command again and bind itself over and over.
    EXPECT_EQ(s.Wait, 1);
}

// The first command starts a part animation at its own position + 13 + 0x10, and the second, with
// offset 0, ends it. With colour mode 0 the start needs no listed sprite source.
TEST_F(BattleActorByteCodeTest, PartAnimationsStartAndEnd)
{
    FRunning run = Start({0xF3, 0x10, 0, 0, 0x30, 0xF3, 0, 0, 0, 0x30});
    FSprite& s = run.Sprite;
    s.Flags |= 1;
    // Leftovers from an earlier animation are planted here so that the start can be seen to clear
    // them.
    s.LastPose = 9;
    s.PartCounters = {4, 5};
    s.AnchorsPresent = 1;
    Rig.Actors.PartAnimationCounter = 6;
    Rig.Run(s);
    EXPECT_EQ(s.Model, &run.File.File);
    EXPECT_EQ(s.ModelPos, run.At(0) + 13 + 0x10);
    EXPECT_EQ(s.PartColourMode, 0);
    EXPECT_EQ(s.PartSemiTransparent, 1); // the effect sprites' GPU code 45
    EXPECT_EQ(s.PartCounters, (std::array<std::int32_t, 2>{0, 0}));
    // The shared counter is raised from 6 first, and the sprite takes the new value as its serial.
    EXPECT_EQ(s.PartSerial, 7);
    EXPECT_EQ(Rig.Actors.PartAnimationCounter, 7);
    EXPECT_EQ(s.AnchorsPresent, 0);
    EXPECT_EQ(s.LastPose, 0u);

    s.Wait = 0;
    s.AnchorsPresent = 1;
    Rig.Run(s);
    EXPECT_EQ(s.Model, nullptr);
    EXPECT_EQ(s.ModelPos, 0u);
    EXPECT_EQ(s.AnchorsPresent, 0);
    EXPECT_EQ(s.Pc, run.At(10));
    EXPECT_EQ(Rig.Engine.FaultCode, 0);
}

// The bound covers one whole run, whatever the commands are. Restarting the animation must not
// begin the count anew, or the program made of a lone 0x82 would not end.
TEST_F(BattleActorByteCodeTest, ALoopWithoutWaitStopsAtTheBound)
{
    FActorAssembler jump;
    jump.Label("top").Op(0x9F).ToLabel(0xE1, "top");
    FActorAssembler restart;
    restart.Op(0x82);
    for (const FActorAssembler* code : {&jump, &restart})
    {
        FActorRig rig;
        FActorProgramFile& file = rig.AddProgram(code->Finish());
        FSprite& s = rig.SpriteRunning(file);
        rig.Run(s);
        EXPECT_EQ(rig.Engine.FaultCode, SpriteFault::EndlessRun);
        EXPECT_EQ(rig.Engine.FaultValue, 65536u);
        EXPECT_EQ(rig.Engine.DescribeFault().ErrorText(),
                  "sprite script: it runs more than 65536 commands without waiting");

        // Later runs of the engine's sprites stop at once.
        FActorProgramFile& other = rig.AddProgram({0x30, 0x80});
        FSprite& next = rig.SpriteRunning(other);
        rig.Run(next);
        EXPECT_EQ(next.Pc, other.Position(0));
        EXPECT_EQ(next.Wait, 0);
        EXPECT_EQ(next.StepCount(), 0u);
    }
}

TEST(ReadScriptU16Test, BytesPastTheEndReadZero)
{
    const std::uint8_t bytes[] = {0x34, 0x12, 0x56};
    EXPECT_EQ(ReadScriptU16(bytes, 0), 0x1234);
    EXPECT_EQ(ReadScriptU16(bytes, 2), 0x0056); // the high byte alone missing
    EXPECT_EQ(ReadScriptU16(bytes, 3), 0);
    // At the largest position the high byte's position wraps to 0. A check of the wrapped value
    // alone would accept it and return 0x3400 from the first byte.
    EXPECT_EQ(ReadScriptU16(bytes, ~std::uint64_t{0}), 0);
    EXPECT_EQ(ReadScriptU16({}, 0), 0);
}

TEST(FindSpriteFileRecordTest, TheRecordLiesInsideTheFileForADrawingColourMode)
{
    FSpriteFile file;
    file.Bytes.resize(40);
    struct FCase
    {
        std::uint32_t Position;
        std::uint32_t Mode;
        bool Found;
    };
    // A 28-byte record in a 40-byte file can start at 12 at the latest, and modes 1 to 7 are
    // accepted. 0xFFFFFFF0 + 28 would wrap to 12 in 32 bits and seem to fit, so the bounds must be
    // checked without that wrap.
    const FCase cases[] = {
        {12, 1, true},  {12, 7, true},  {0, 4, true},   {13, 1, false},
        {12, 0, false}, {12, 8, false}, {40, 1, false}, {0xFFFFFFF0u, 1, false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FindSpriteFileRecord(file, c.Position, c.Mode), c.Found)
            << c.Position << " mode " << c.Mode;
}

} // namespace
} // namespace Varnoth

namespace Varnoth
{
namespace
{

// A command that starts another animation on the running sprite itself (sub-command 51, command 0xA4 on a
// sprite that is its own target) leaves the run at the new program's first byte, not the command's length
// past it.
TEST(BattleActorByteCodeRebindTest, AProgramStartedOnTheSpriteItselfRunsFromItsFirstByte)
{
    struct FCase
    {
        const char* Name;
        FActorAssembler First;
    };
    FActorAssembler bySubCommand;
    bySubCommand.Sub(51, {1}).Op(0x30);
    FActorAssembler byReaction;
    byReaction.Op(0xA4, {1}).Op(0x30);
    for (const FCase& c : {FCase{"sub-command 51", bySubCommand}, FCase{"command 0xA4", byReaction}})
    {
        FActorRig rig;
        Varnoth::Test::FSpriteFileSpec spec;
        // The second program starts with two different frame steps, so a run that began past its
        // first byte would show in the position.
        spec.Animations = {Varnoth::Test::FSpriteAnimationSpec{.Program = c.First.Finish()},
                           Varnoth::Test::FSpriteAnimationSpec{.Program = {0x05, 0x06, 0x80}}};
        const Varnoth::Test::FWrittenSpriteFile written = Varnoth::Test::WriteSpriteFile(spec);
        TResult<FSpriteFile> parsed = ParseSpriteFile(written.Bytes);
        // A fatal check, because the result is dereferenced just below.
        ASSERT_TRUE(parsed) << c.Name;
        FActorProgramFile file;
        file.File = std::move(*parsed);
        file.ProgramStart = written.Programs[0];
        FSprite& sprite = rig.SpriteRunning(file);
        // The sprite becomes its own target, which is what makes command 0xA4 start the animation
        // on the sprite that is running it.
        sprite.Link = &sprite;
        rig.Run(sprite);
        EXPECT_EQ(rig.Engine.FaultCode, 0) << c.Name;
        EXPECT_EQ(sprite.AnimationNumber(), 1) << c.Name;
        // The position is the first byte of the second program. Adding the two bytes of command
        // 0xA4 would land on the closing 0x80 instead.
        EXPECT_EQ(sprite.Pc, written.Programs[1]) << c.Name;
    }
}

// An animation started on the sprite itself that cannot start (the sprite has no file of its own) leaves
// it without a sequence: the run ends there instead of reading on from the file's start.
TEST(BattleActorByteCodeRebindTest, AnAnimationThatCannotStartEndsTheRun)
{
    FActorRig rig;
    FActorAssembler code;
    code.Sub(38, {1, 0}).Op(0x9F).Op(0x30);
    FActorProgramFile& file = rig.AddProgram(code.Finish());
    FSprite& sprite = rig.SpriteRunning(file);
    sprite.OwnFile = nullptr;
    // Sub-command 38 finds the sprite through its slot, so the running sprite is registered there
    // to act on itself.
    rig.Actors.Slots[0] = &sprite;
    rig.Run(sprite);
    EXPECT_EQ(rig.Engine.FaultCode, 0);
    // Position 0 marks a sprite without a sequence, and this is no fault. The zero wait shows that
    // neither the rest of the old program nor a frame step was run.
    EXPECT_EQ(sprite.Pc, 0u);
    EXPECT_EQ(sprite.Wait, 0);
}

} // namespace
} // namespace Varnoth
