// The sequence machine's stepper: frame steps and their waits, ends, holds and restarts, calls, returns
// and loops, the register file and the stack at its limits, operand selectors and data blocks, the
// bounds on programs that never wait and on replays, and commands run from an outside stepper.

#include "core/graphics/SpriteEngine.h"
#include "tests/graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FSpriteWorld;
using SpriteTest::Program;
using SpriteTest::WithPrograms;

// Goes into the low byte of ReleaseFlags, which holds the number of the animation an end starts
// next. With its eight bits set the tests get a plain end that starts nothing.
constexpr std::uint32_t NoDefaultAnimation = 0xFF;

// The divisor sits in bits 7 to 18 of AnimFlags, and 256 leaves waits at their written length. It
// is not masked, so a value above 0xFFF would spill into bit 19 and up.
void SetDivisor(FSprite& sprite, std::uint32_t divisor)
{
    sprite.AnimFlags = (sprite.AnimFlags & ~(0xFFFu << 7)) | (divisor << 7);
}

// Steps the owner once more, as when its wait runs out.
void StepAgain(FSpriteWorld& world)
{
    world.Owner.Wait = 0;
    world.Engine.StepSequence(world.Owner);
}

// A frame step's low four bits plus one are its unscaled wait, which is multiplied by the divisor
// and divided by 256. For 0x05 that is 6, so 512 gives 12 and 128 gives 3. Divisor 16 gives 96 /
// 256, which rounds down to 0 and is raised to the least wait, 1.
TEST(SpriteSequenceTest, AFrameStepWaitsByTheSpeedDivisor)
{
    struct FCase
    {
        std::uint32_t Divisor;
        std::uint16_t Wait;
    };
    const FCase cases[] = {{256, 6}, {512, 12}, {16, 1}, {128, 3}, {1, 1}};
    for (const FCase& c : cases)
    {
        FSpriteWorld world(WithPrograms({{0x05, 0x80}}));
        FSprite& s = world.Owner;
        s.ReleaseFlags |= NoDefaultAnimation;
        // Set before the run, so the expected waits also show that starting an animation keeps the
        // divisor.
        SetDivisor(s, c.Divisor);
        world.RunOwner(0);
        EXPECT_EQ(s.Frame, 1) << c.Divisor;
        EXPECT_EQ(s.Wait, c.Wait) << c.Divisor;
        EXPECT_EQ(s.StepCount(), 1u);
        StepAgain(world);
        // The second step meets 0x80. It leaves both flags clear and Pc on the end byte, so a
        // further step would meet the same end again.
        EXPECT_EQ(s.StepFlags & (SpriteStepFlags::Running | SpriteStepFlags::Stopped), 0u) << c.Divisor;
        EXPECT_EQ(s.Pc, world.ProgramAt(0, 1)); // still on the end
        EXPECT_EQ(s.Wait, 0);
    }
}

// Bits 4 and 5 choose the movement: 0x0n adds one to the frame, 0x1n adds one to the direction
// index, 0x2n takes one from the frame and 0x3n just waits. The low four bits plus one are the
// wait, so 0x2A waits 10 + 1 = 11. The index has 64 values and stands at 63 here, which is why
// 0x10 wraps it to 0.
TEST(SpriteSequenceTest, FrameStepsMoveFramesAndDirections)
{
    struct FCase
    {
        std::uint8_t Step;
        std::uint16_t Frame;
        std::uint32_t DirectionIndex;
        std::uint16_t Wait;
    };
    const FCase cases[] = {
        {0x00, 3, 63, 1}, {0x0F, 3, 63, 16}, {0x10, 1, 0, 1}, {0x2A, 1, 63, 11}, {0x33, 2, 63, 4},
    };
    for (const FCase& c : cases)
    {
        FSpriteWorld world(WithPrograms({{c.Step, 0x80}}));
        FSprite& s = world.Owner;
        world.Engine.StartAnimation(s, 0);
        // Put in after the start, so that the step works from it: one frame forward gives 3, one
        // back gives 1, and an untouched frame is told apart from both.
        s.Frame = 2;
        s.Wait = 0;
        world.Engine.StepSequence(s);
        EXPECT_EQ(s.Frame, c.Frame) << int{c.Step};
        EXPECT_EQ(s.DirectionIndex(), c.DirectionIndex) << int{c.Step};
        EXPECT_EQ(s.Wait, c.Wait) << int{c.Step};
    }
}

// The count stops at 63 instead of wrapping to 0. From 62 the first step reaches 63 and the next
// two leave it there. The program has one frame step for each round of the loop; a fourth round
// would meet the end.
TEST(SpriteSequenceTest, TheStepCountSaturates)
{
    FSpriteWorld world(WithPrograms({{0x30, 0x30, 0x30, 0x80}}));
    FSprite& s = world.Owner;
    world.Engine.StartAnimation(s, 0);
    s.SetStepCount(62);
    for (std::uint32_t expected : {63u, 63u, 63u})
    {
        StepAgain(world);
        EXPECT_EQ(s.StepCount(), expected);
    }
}

// Without EventsAllowed the engine faults on an event byte and reports the byte itself, 0x45 = 69.
// With it the event counts as a step, and its wait is the engine's EventWait of 7, not the low
// four bits plus one, which would be 6.
TEST(SpriteSequenceTest, EventBytesNeedTheEnginesLeave)
{
    FSpriteWorld world(WithPrograms({{0x45, 0x80}}));
    world.RunOwner(0);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(world.Engine.FaultValue, 69u);

    FSpriteWorld allowed(WithPrograms({{0x45, 0x80}}));
    allowed.Engine.EventsAllowed = 1;
    allowed.Engine.EventWait = 7;
    allowed.RunOwner(0);
    EXPECT_EQ(allowed.Engine.FaultCode, 0);
    EXPECT_EQ(allowed.Owner.Wait, 7);
    EXPECT_EQ(allowed.Owner.StepCount(), 1u);
}

// Without a listener an end starts the animation named in ReleaseFlags but leaves its first
// command for a later step: Pc stands on the start of animation 1, not past its 0x30. With a
// listener the end is reported once and the default, still 1, is not started.
TEST(SpriteSequenceTest, EndStartsTheDefaultAnimationOrTellsTheListener)
{
    FSpriteWorld world(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSprite& s = world.Owner;
    // The low byte is emptied first, since OR alone would mix the 1 with a default already there;
    // the flags above it are kept.
    s.ReleaseFlags = (s.ReleaseFlags & ~0xFFu) | 1; // default animation 1
    world.RunOwner(0);
    EXPECT_EQ(s.AnimationNumber(), 1);
    EXPECT_EQ(s.Pc, world.ProgramAt(1));
    EXPECT_EQ(s.StepFlags & SpriteStepFlags::Running, 0u); // cleared again after the start

    Support::FCountingSpriteListener listener;
    s.Listener = &listener;
    world.RunOwner(0);
    EXPECT_EQ(listener.Events[&s], 1);
    EXPECT_EQ(s.AnimationNumber(), 0); // the listener decides, not the default animation
}

// A hold sets Stopped, clears Running, tells the listener and leaves Pc on the 0x81, so the 0x30
// behind it is not reached. Wait stays 0: a held sprite is known by its flag, not by a count.
TEST(SpriteSequenceTest, HoldStaysOnItsCommand)
{
    FSpriteWorld world(WithPrograms({{0x81, 0x30}}));
    FSprite& s = world.Owner;
    Support::FCountingSpriteListener listener;
    s.Listener = &listener;
    world.RunOwner(0);
    EXPECT_EQ(s.Pc, world.ProgramAt(0));
    EXPECT_TRUE(s.StepFlags & SpriteStepFlags::Stopped);
    EXPECT_FALSE(s.StepFlags & SpriteStepFlags::Running);
    EXPECT_EQ(listener.Events[&s], 1);
    EXPECT_EQ(s.Wait, 0);

    // Animation 63 ends instead of holding.
    FSpriteWorld last(WithPrograms({{0x81}}));
    last.Owner.ReleaseFlags |= NoDefaultAnimation;
    last.Engine.StartAnimation(last.Owner, 0);
    // The file has a single program, so animation 0 is started and just its number is changed. Pc
    // still points at the 0x81, which now acts as an end.
    last.Owner.SetAnimationNumber(63);
    StepAgain(last);
    EXPECT_FALSE(last.Owner.StepFlags & SpriteStepFlags::Stopped);
    EXPECT_FALSE(last.Owner.StepFlags & SpriteStepFlags::Running);
}

// A restart does not finish the step; the stepper carries on from the animation's start. The first
// program has no wait, so one call runs up to the command bound. In the second, the step that
// meets 0x82 goes on through the 0x30 at offset 0 and stops at offset 1.
TEST(SpriteSequenceTest, RestartRunsTheAnimationAgainInTheSameStep)
{
    FSpriteWorld world(WithPrograms({{0xAD, 0x05, 0x82}}));
    world.RunOwner(0);
    // One restart, then the bounce again: the stepper runs on until the bound.
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::EndlessRun);
    EXPECT_EQ(world.Engine.DescribeFault()->What(),
              "sprite script: it runs more than 65536 commands without waiting");

    FSpriteWorld waiting(WithPrograms({{0x30, 0x82}}));
    waiting.RunOwner(0);
    // Written between the two steps, so that a restart which reset the sprite's motion would show.
    waiting.Owner.SpeedY = 0x1234;
    StepAgain(waiting);
    EXPECT_EQ(waiting.Engine.FaultCode, 0);
    EXPECT_EQ(waiting.Owner.Pc, waiting.ProgramAt(0, 1)); // restarted and waiting after its first step
    EXPECT_EQ(waiting.Owner.SpeedY, 0x1234);              // kept across the restart
}

// A call pushes the 24-bit address of the command after it, low byte at the lowest position. The
// stack grows down from 16, so three bytes leave the pointer at 13. Neither command finishes a
// step: the call runs on into the 0x31 at offset 6, and the return into the 0x30 at offset 3.
TEST(SpriteSequenceTest, CallAndReturn)
{
    // 0: call 6; 3: wait; 4: end; 6: wait 2; 7: return.
    FSpriteWorld world(
        WithPrograms({Program({Support::SpriteCommand16(0xE2, 6), {0x30, 0x80, 0x83, 0x31, 0x85}})}));
    FSprite& s = world.Owner;
    world.RunOwner(0);
    EXPECT_EQ(s.Pc, world.ProgramAt(0, 7));
    EXPECT_EQ(s.StackPointer, 13);
    const std::uint32_t back = world.ProgramAt(0, 3);
    EXPECT_EQ(s.Work[13], static_cast<std::uint8_t>(back));
    EXPECT_EQ(s.Work[14], static_cast<std::uint8_t>(back >> 8));
    EXPECT_EQ(s.Work[15], static_cast<std::uint8_t>(back >> 16));
    StepAgain(world);
    EXPECT_EQ(s.Pc, world.ProgramAt(0, 4)); // returned after the call and stepped its wait
    EXPECT_EQ(s.StackPointer, 16);
}

// The loop command finds its counter on the stack, tests it before lowering it and drops it when
// it falls through. Pushed as 3 it goes 3, 2, 1, 0, so the body runs four times, once more than
// the number pushed. The operand counts from the loop command's own offset: 3 - 1 = 2.
TEST(SpriteSequenceTest, LoopJumpsBackWhileItsCounterLasts)
{
    // 0: push 3; 2: wait; 3: loop to 2; 6: end.
    FSpriteWorld world(
        WithPrograms({Program({{0xB4, 3, 0x30}, Support::SpriteCommand16(0xE4, -1), {0x80}})}));
    FSprite& s = world.Owner;
    s.ReleaseFlags |= NoDefaultAnimation;
    world.RunOwner(0);
    int waits = 1;
    // The limit of 10 keeps a loop that does not fall through from hanging the test. The other
    // condition needs Pc to rest on the end at 6, hence NoDefaultAnimation above.
    while (s.Pc != world.ProgramAt(0, 6) && waits < 10)
    {
        StepAgain(world);
        ++waits;
    }
    EXPECT_EQ(waits, 5); // jumped back three times, fell through the fourth
    EXPECT_EQ(s.StepCount(), 4u);
    EXPECT_EQ(s.StackPointer, 16);
}

// Selector 0 names the byte at the stack pointer. Reserving 4 moves the pointer from 16 to 12, so
// the write and the test both reach Work[12]. The jump counts from its own offset, 5 + 6 = 11, and
// the waits of 1 and 4 tell which way it went. The value 9 shows that the test is for not zero,
// not for 1.
TEST(SpriteSequenceTest, JumpIfSetReadsItsSelector)
{
    for (const std::uint8_t value : {std::uint8_t{0}, std::uint8_t{9}})
    {
        // 0: reserve 4; 2: set work 12; 5: jump by 6 if set; 9: wait 1; 10: end; 11: wait 4.
        FSpriteWorld world(WithPrograms({{0xB8, 4, 0xDF, 0, value, 0xFA, 0, 6, 0, 0x30, 0x80, 0x33}}));
        world.RunOwner(0);
        EXPECT_EQ(world.Owner.Wait, value != 0 ? 4 : 1) << int{value};
    }
}

// 0x86 and 0x87 keep Pc on themselves while their condition holds, so that a later step tests it
// again. Once it has cleared they cost no time: the same step goes on through the 0x30 and stops
// at offset 2.
TEST(SpriteSequenceTest, WaitsForRisingLandingAndTheParent)
{
    {
        FSpriteWorld world(WithPrograms({{0x86, 0x30}}));
        world.Engine.StartAnimation(world.Owner, 0);
        world.Owner.SpeedY = -1;
        StepAgain(world);
        EXPECT_EQ(world.Owner.Pc, world.ProgramAt(0));
        EXPECT_EQ(world.Owner.Wait, 1);
        world.Owner.SpeedY = 0;
        StepAgain(world);
        EXPECT_EQ(world.Owner.Pc, world.ProgramAt(0, 2));
    }
    {
        FSpriteWorld world(WithPrograms({{0x87, 0x30}}));
        world.Owner.Floor = 10;
        // Y carries 16 fraction bits while Floor is in whole units. At 9 the sprite is still above
        // the floor; at 10, equal to it, it has landed.
        world.Owner.Y = 9 << 16;
        world.RunOwner(0);
        EXPECT_EQ(world.Owner.Pc, world.ProgramAt(0));
        world.Owner.Y = 10 << 16;
        StepAgain(world);
        EXPECT_EQ(world.Owner.Pc, world.ProgramAt(0, 2));
    }
    {
        // The child waits while its parent runs the animation it was spawned from.
        FSpriteWorld world(WithPrograms({{0x30, 0x80}, {0x98, 0x30}}));
        world.Engine.StartAnimation(world.Owner, 0);
        FSprite* child = world.Spawn(1);
        child->Wait = 0;
        world.Engine.StepSequence(*child);
        EXPECT_EQ(child->Pc, world.ProgramAt(1));
        EXPECT_EQ(child->Wait, 1);
        // 0x98 differs from the two waits above: even when the parent no longer holds it back it
        // takes a wait of 1, so the child passes the command in one step and runs its 0x30 in a
        // later one.
        world.Owner.StepFlags |= SpriteStepFlags::Stopped; // no longer just running
        child->Wait = 0;
        world.Engine.StepSequence(*child);
        EXPECT_EQ(child->Pc, world.ProgramAt(1, 1)); // advanced, and stopped by the wait of 1
        child->Parent.Reset();
        child->Wait = 0;
        world.Engine.StepSequence(*child);
        EXPECT_EQ(child->Pc, world.ProgramAt(1, 2));
    }
}

// Bit 7 of the operand chooses who waits. Set, it is the engine: 0x85 gives 5 + 1 = 6. Clear, it
// is the sprite, for the operand plus one. Run from a program, the sprite's wait is one higher in
// each row: 6 against 5 for 0x04, and 1 against 0 for 0x85.
TEST(SpriteSequenceTest, WaitCommandAndTheEngineWait)
{
    struct FCase
    {
        std::uint8_t Operand;
        bool Outside; // through RunCommandOn
        std::uint16_t SpriteWait;
        std::int32_t EngineWait;
    };
    const FCase cases[] = {
        {0x85, false, 1, 6}, {0x04, false, 6, 0}, {0x00, false, 2, 0},
        {0x85, true, 0, 6},  {0x04, true, 5, 0},  {0x00, true, 1, 0},
    };
    for (const FCase& c : cases)
    {
        FSpriteWorld world(WithPrograms({{0xA7, c.Operand, 0x80}}));
        FSprite& s = world.Owner;
        if (c.Outside)
        {
            // Starts from a known 0, so that the wait seen afterwards is the command's own, and
            // the row with 0x85 shows that it leaves the sprite's wait alone.
            s.Wait = 0;
            world.Engine.RunCommandOn(s, 0xA7, FSpriteOperands{c.Operand, 0, 0, 1, s.Pc + 1});
        }
        else
        {
            world.RunOwner(0);
            EXPECT_EQ(s.Pc, world.ProgramAt(0, 2));
        }
        EXPECT_EQ(s.Wait, c.SpriteWait) << int{c.Operand} << (c.Outside ? " outside" : "");
        EXPECT_EQ(world.Engine.Wait, c.EngineWait) << int{c.Operand} << (c.Outside ? " outside" : "");
    }
}

// The operand is one word, low byte first, so 03 1E is 0x1E03. A frame word sets the frame
// outright and waits, yet it does not raise the step count as a frame step does.
TEST(SpriteSequenceTest, FrameWordSetsFrameMirrorFlipAndWait)
{
    Support::FSpriteFileSpec spec = WithPrograms({{0xBE, 0x03, 0x1E, 0x80}, {0xBE, 0x02, 0x80, 0x80}});
    spec.DataTable = {9, 4, 7};
    FSpriteWorld world(spec);
    FSprite& s = world.Owner;
    world.RunOwner(0);
    // 0x1E03: frame 3, bit 9 mirrored, bit 10 flipped, wait ((0x1E03 >> 11) & 15) + 1 = 4.
    EXPECT_EQ(s.Frame, 3);
    EXPECT_TRUE(s.AnimFlags & SpriteAnimFlags::FrameMirrored);
    EXPECT_TRUE(s.Flags & SpriteFlags::FlipY);
    EXPECT_TRUE(s.Flags & SpriteFlags::MirrorX);
    EXPECT_EQ(s.Wait, 4);
    EXPECT_EQ(s.Pc, world.ProgramAt(0, 3));
    EXPECT_EQ(s.StepCount(), 0u);

    // The word is 0x8002. Its number is looked up counting from 1, so 2 picks the 4 in {9, 4, 7}.
    world.RunOwner(1); // bit 15: frame 2 through the data table's second byte
    EXPECT_EQ(s.Frame, 4);

    // The lookup goes through the sprite's TableFile; without one the command faults and reports
    // its own address. This comes last because a fault stays with the engine.
    s.TableFile = nullptr;
    world.RunOwner(1);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::OwnData);
    EXPECT_EQ(world.Engine.FaultValue, world.ProgramAt(1));
}

// One range of byte positions covers the sprite's state: -2 is the stack pointer, -1 the flag
// register, 0 to 15 the work bytes, 16 and 17 the wait, 18 to 23 the three words, low byte first.
// Word 1 holds -2, or 0xFFFE, so position 20 reads 0xFE and 21 reads 0xFF.
TEST(SpriteSequenceTest, RegistersMapTheWaitAndTheWords)
{
    FSpriteEngine engine;
    FSprite s;
    s.Wait = 0x1234;
    s.Words = {0x0102, -2, 0x7F00};
    s.StackPointer = 16;
    s.FlagRegister = 0x55;
    struct FCase
    {
        std::int32_t Position;
        std::uint8_t Value;
    };
    const FCase cases[] = {{-2, 16},   {-1, 0x55}, {16, 0x34}, {17, 0x12}, {18, 0x02},
                           {19, 0x01}, {20, 0xFE}, {21, 0xFF}, {22, 0x00}, {23, 0x7F}};
    for (const FCase& c : cases)
        EXPECT_EQ(engine.ReadRegister(s, c.Position), c.Value) << c.Position;
    // A write replaces one byte and keeps its neighbour: the high half of 0x1234 becomes 0xAB and
    // the 0x34 stays.
    EXPECT_TRUE(engine.WriteRegister(s, 17, 0xAB));
    EXPECT_EQ(s.Wait, 0xAB34);
    EXPECT_TRUE(engine.WriteRegister(s, 21, 0x80));
    EXPECT_EQ(s.Words[1], static_cast<std::int16_t>(0x80FE));
    for (const std::int32_t outside : {-3, 24, 200})
    {
        // A new engine for each position, so that a fault from the round before cannot pass for
        // this one. The position is reported unsigned: -3 comes back as 0xFFFFFFFD.
        FSpriteEngine fresh;
        EXPECT_FALSE(fresh.ReadRegister(s, outside));
        EXPECT_EQ(fresh.FaultCode, SpriteFault::Stack);
        EXPECT_EQ(fresh.FaultValue, static_cast<std::uint32_t>(outside));
    }
}

// Pushes and pops use the register positions, so -2 to 23 are valid and the stack can run into the
// flag register and its own pointer. The pointer may come to rest at 24, but nothing can be read
// there.
TEST(SpriteSequenceTest, TheStackAtItsLimits)
{
    {
        // From 0 a three-byte push aims at -3, -2 and -1: the fault comes before anything is written.
        FSpriteEngine engine;
        FSprite s;
        s.StackPointer = 0;
        s.FlagRegister = 0x11;
        EXPECT_FALSE(engine.PushThree(s, 0x0A0B0C));
        EXPECT_EQ(engine.FaultCode, SpriteFault::Stack);
        EXPECT_EQ(engine.FaultValue, static_cast<std::uint32_t>(-3));
        EXPECT_EQ(s.FlagRegister, 0x11);
    }
    {
        // From 1 the first byte lands on the stack pointer itself, the others where it then points.
        FSpriteEngine engine;
        FSprite s;
        s.StackPointer = 1;
        // The low byte goes first, to 1 - 3 = -2, and sets the pointer to 12. The next two are
        // placed from the new pointer, at 12 + 1 and 12 + 2. Working out the three positions
        // beforehand would give another result.
        EXPECT_TRUE(engine.PushThree(s, 0x0A0B0C));
        EXPECT_EQ(s.StackPointer, 0x0C);
        EXPECT_EQ(s.Work[13], 0x0B);
        EXPECT_EQ(s.Work[14], 0x0A);
        EXPECT_EQ(engine.FaultCode, 0);
    }
    struct FPop
    {
        std::int8_t Pointer;
        bool Ok;
        std::int32_t Fault;
    };
    // A pop reads the pointer's position and the two above it, and the fault names the first one
    // out of range. From 22 that is 24, after 22 and 23; from -2 the reads are -2, -1 and 0, which
    // are valid.
    const FPop pops[] = {{21, true, 0}, {22, false, 24}, {23, false, 24},
                         {-2, true, 0}, {-3, false, -3}, {24, false, 24}};
    for (const FPop& p : pops)
    {
        FSpriteEngine engine;
        FSprite s;
        s.StackPointer = p.Pointer;
        EXPECT_EQ(engine.PopThree(s).has_value(), p.Ok) << int{p.Pointer};
        if (!p.Ok)
            EXPECT_EQ(engine.FaultValue, static_cast<std::uint32_t>(p.Fault)) << int{p.Pointer};
        else
            EXPECT_EQ(s.StackPointer, p.Pointer + 3);
    }
    {
        FSpriteEngine engine;
        FSprite s;
        s.StackPointer = -2;
        // A push lowers the pointer before it writes, so from -2 it aims at -3. A pop reads at the
        // pointer and must not move it when the read fails.
        EXPECT_FALSE(engine.PushByte(s, 7));
        EXPECT_EQ(engine.FaultValue, static_cast<std::uint32_t>(-3));
        FSprite t;
        t.StackPointer = 24;
        FSpriteEngine other;
        EXPECT_FALSE(other.PopByte(t));
        EXPECT_EQ(t.StackPointer, 24);
    }
}

// 0xC8 runs the command named by its first operand on the bytes its selector points at. With bit 7
// clear the selector counts from the stack pointer, so 0x00 is Work[12]; with bit 7 set it counts
// from the data block, so 0x80 is the block's first byte.
TEST(SpriteSequenceTest, IndirectCommandsTakeTheirOperandsFromASelector)
{
    // 0: reserve 4; 2: work 12 = 7; 5: command 0xAD with the bytes at work 12-14; 8: wait.
    FSpriteWorld world(WithPrograms({{0xB8, 4, 0xDF, 0, 7, 0xC8, 0xAD, 0x00, 0x30}}));
    world.RunOwner(0);
    EXPECT_EQ(world.Owner.Bounce(), 7u);
    EXPECT_EQ(world.Owner.Pc, world.ProgramAt(0, 9));

    // A data selector without a data block.
    FSpriteWorld noBlock(WithPrograms({{0xC8, 0xAD, 0x81, 0x30}}));
    noBlock.RunOwner(0);
    EXPECT_EQ(noBlock.Engine.FaultCode, SpriteFault::OwnData);
    // The fault value is the selector, 0x81 = 129, and Pc is still on the command that failed.
    EXPECT_EQ(noBlock.Engine.FaultValue, 129u);
    EXPECT_EQ(noBlock.Owner.Pc, noBlock.ProgramAt(0));

    // Through a data block: the bytes after the block's start.
    FSpriteWorld block(WithPrograms(
        {Program({Support::SpriteCommand16(0xCC, 8), {0xC8, 0xAD, 0x80, 0x30, 0x80, 0x05, 0, 0}})}));
    block.RunOwner(0);
    EXPECT_EQ(block.Engine.FaultCode, 0);
    EXPECT_EQ(block.Owner.Bounce(), 5u);
}

// Without a host the write faults with the address of the byte it was meant for. With one it lands
// in the host's copy at the same offset, where 40 + 5 = 45.
TEST(SpriteSequenceTest, DataBlockWritesGoOnlyToTheHostsCopy)
{
    // 0: data block at 10; 3: data byte 0 += 5; 6: wait; 7: end; 10: the block.
    const FBytes program =
        Program({Support::SpriteCommand16(0xCC, 10), {0xD6, 0x80, 5, 0x30, 0x80, 0x83, 0x83, 40, 41}});
    FSpriteWorld world(WithPrograms({program}));
    world.RunOwner(0);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::OwnData);
    EXPECT_EQ(world.Engine.FaultValue, world.ProgramAt(0, 10));
    EXPECT_EQ(world.File->U8(world.ProgramAt(0, 10)), 40);

    Support::FRecordingSpriteHost host;
    FSpriteWorld hosted(WithPrograms({program}), &host);
    // The order matters: the world takes the host when it is built, the host can be given the
    // engine just after that, and its copy of the file must be in place before the program writes.
    host.Engine = &hosted.Engine;
    host.Writable[hosted.File.get()] = hosted.File->Bytes;
    hosted.RunOwner(0);
    EXPECT_EQ(hosted.Engine.FaultCode, 0);
    EXPECT_EQ(host.Writable[hosted.File.get()][hosted.ProgramAt(0, 10)], 45);
    EXPECT_EQ(hosted.File->U8(hosted.ProgramAt(0, 10)), 40); // the file itself stays
}

// The first program jumps to its own offset, the second goes back to the start, and the third goes
// from offset 1 to 1 - 1 = 0. The bound counts the commands of one step and is itself the fault
// value. Without it such a program would not return from StepSequence.
TEST(SpriteSequenceTest, ProgramsThatNeverWaitStopAtTheBound)
{
    const FBytes programs[] = {
        Support::SpriteCommand16(0xE1, 0), // a jump to itself
        {0x82},                            // a restart that restarts
        Program({{0x83}, Support::SpriteCommand16(0xD4, -1)}),
    };
    for (const FBytes& program : programs)
    {
        FSpriteWorld world(WithPrograms({program}));
        Support::FCountingSpriteListener listener;
        world.Owner.Listener = &listener;
        world.RunOwner(0);
        EXPECT_EQ(world.Engine.FaultCode, SpriteFault::EndlessRun) << int{program[0]};
        EXPECT_EQ(world.Engine.FaultValue, 65536u);
        // The stepper does nothing more once the engine has its fault.
        const std::uint32_t pc = world.Owner.Pc;
        StepAgain(world);
        EXPECT_EQ(world.Owner.Pc, pc);
    }
    // A lower bound of the owner's.
    FSpriteWorld lower(WithPrograms({Support::SpriteCommand16(0xE1, 0)}));
    // The bound belongs to the engine, and the fault text quotes the one in force.
    lower.Engine.MaxCommandsPerStep = 100;
    lower.RunOwner(0);
    EXPECT_EQ(lower.Engine.DescribeFault()->What(),
              "sprite script: it runs more than 100 commands without waiting");
}

TEST(SpriteSequenceTest, ProgramsRunningPastTheFileFault)
{
    Support::FSpriteFileSpec spec = WithPrograms({{0x83}});
    // Written separately to learn the size, which relies on the writer giving the same bytes for
    // the same spec. The size is also the first offset outside the file.
    const Support::FWrittenSpriteFile written = Support::WriteSpriteFile(spec);
    FSpriteWorld world(spec);
    FSprite& s = world.Owner;
    world.Engine.StartAnimation(s, 0);
    s.Pc = static_cast<std::uint32_t>(written.Bytes.size());
    s.Wait = 0;
    world.Engine.StepSequence(s);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::ReadOutside);
    EXPECT_EQ(world.Engine.FaultValue, written.Bytes.size());
}

// Ends, holds, calls, loops and jumps act on the stepper's place in its program. Through
// RunCommandOn they must leave Pc and the stack pointer alone and raise no fault, while 0xAD,
// which sets a value on the sprite, still takes effect.
TEST(SpriteSequenceTest, OutsideSteppersRunOnlyTheMachinesCommands)
{
    FSpriteWorld world(WithPrograms({{0x30, 0x80}}));
    FSprite& s = world.Owner;
    world.Engine.StartAnimation(s, 0);
    const std::uint32_t pc = s.Pc;
    for (const std::uint8_t code :
         {0x80, 0x81, 0x82, 0x85, 0x86, 0x87, 0x8E, 0x98, 0xBE, 0xC8, 0xD4, 0xE1, 0xE2, 0xE4, 0xFA, 0xFD})
    {
        world.Engine.RunCommandOn(s, code, FSpriteOperands{0x10, 0x10, 0, 1, pc + 1});
        EXPECT_EQ(s.Pc, pc) << int{code};
        EXPECT_EQ(s.StackPointer, 16) << int{code};
    }
    EXPECT_EQ(world.Engine.FaultCode, 0);
    world.Engine.RunCommandOn(s, 0xAD, FSpriteOperands{9, 0, 0, 0, 0});
    EXPECT_EQ(s.Bounce(), 9u);
}

// A replay runs forward until address and step count both match. On the way to offset 8 it counts
// three steps, 0x02, 0x45 and 0x10, but not 0xB3 and 0xBE. The event byte passes although
// EventsAllowed is not set, unlike in a normal step.
TEST(SpriteSequenceTest, SeekStepReplaysToItsTarget)
{
    // Frame steps add their unscaled waits; events add the previous step's; 0xBE sets its frame.
    Support::FSpriteFileSpec spec =
        WithPrograms({{0x02, 0x45, 0xB3, 0x05, 0xBE, 0x04, 0x1A, 0x10, 0x30, 0x86, 0x30}});
    spec.Animations[0].Lists = {{1, 2, 3, 4, 1, 2, 0x0203, 4}};
    FSpriteWorld world(spec);
    FSprite& s = world.Owner;
    SetDivisor(s, 512); // replays take no divisor
    world.Engine.StartAnimation(s, 0);
    s.Wait = 0;
    s.Frame = 0;
    world.Engine.SeekStep(s, world.ProgramAt(0, 8), 3);
    EXPECT_EQ(world.Engine.FaultCode, 0);
    EXPECT_EQ(s.Pc, world.ProgramAt(0, 8));
    EXPECT_EQ(s.StepCount(), 3u);
    // 3 for 0x02, 3 again for the event, 3 + 1 = 4 for the word 0x1A04 and 1 for 0x10: 11
    // together, added to the 0 set above.
    EXPECT_EQ(s.Wait, 3 + 3 + ((0x1A >> 3) & 15) + 1 + 1);
    EXPECT_EQ(s.DirectionIndex(), 6u); // set to 5, then one direction step
    // The frame word had set frame 4; the direction step then replaced it with the entry for index
    // 6, 0x0203, which is frame 3 with bit 9 for mirrored.
    EXPECT_EQ(s.Frame, 3);             // entry 6 of the list
    EXPECT_TRUE(s.AnimFlags & SpriteAnimFlags::FrameMirrored);

    // 0x86 at the target stops the replay even at another step count; an end stops it too.
    world.Engine.StartAnimation(s, 0);
    // Just four steps lie before offset 9, so the count of 40 cannot be met there.
    world.Engine.SeekStep(s, world.ProgramAt(0, 9), 40);
    EXPECT_EQ(s.Pc, world.ProgramAt(0, 9));
    FSpriteWorld ending(WithPrograms({{0x30, 0x80, 0x30}}));
    ending.Engine.StartAnimation(ending.Owner, 0);
    ending.Engine.SeekStep(ending.Owner, ending.ProgramAt(0, 2), 2);
    EXPECT_EQ(ending.Owner.Pc, ending.ProgramAt(0, 1));
    EXPECT_EQ(ending.Engine.FaultCode, 0);
}

// A target that cannot be reached must still finish in a fault. Each round of the first program
// pushes three bytes that nothing pops, so the pointer goes 16, 13, 10, 7, 4, 1 and then runs into
// the registers below the work bytes.
TEST(SpriteSequenceTest, SeekStepOfABackwardCallStopsAtItsFirstFault)
{
    // A call to itself: the replay never reaches its target and fills the stack.
    FSpriteWorld world(WithPrograms({Program({{0x30}, Support::SpriteCommand16(0xE2, -1)})}));
    FSprite& s = world.Owner;
    world.Engine.StartAnimation(s, 0);
    world.Engine.SeekStep(s, world.ProgramAt(0, 20), 60);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Stack);

    // A replay longer than its bound.
    FSpriteWorld longer(WithPrograms({FBytes(64, 0x30)}));
    longer.Engine.MaxReplayUnits = 10;
    longer.Engine.StartAnimation(longer.Owner, 0);
    longer.Engine.SeekStep(longer.Owner, longer.ProgramAt(0, 40), 40);
    EXPECT_EQ(longer.Engine.FaultCode, SpriteFault::EndlessReplay);
    EXPECT_EQ(longer.Engine.FaultValue, 10u);

    // A replay past the file: the file's last byte (0x7F of a colour) is an event step.
    FSpriteWorld past(WithPrograms({{0x30, 0x30}}));
    past.Engine.StartAnimation(past.Owner, 0);
    const std::uint32_t size = static_cast<std::uint32_t>(past.Written.Bytes.size());
    // Asserted because the rest depends on this byte: it has to pass as a step, so that the next
    // read is the one at the file's size.
    ASSERT_EQ(past.Written.Bytes.back(), 0x7F);
    past.Owner.Pc = size - 1;
    past.Engine.SeekStep(past.Owner, 0, 5);
    EXPECT_EQ(past.Engine.FaultCode, SpriteFault::ReadOutside);
    EXPECT_EQ(past.Engine.FaultValue, size);
}

} // namespace
} // namespace Varnoth
