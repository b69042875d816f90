// The battle sprite byte-code's sub-commands, group by group: motion and speeds, aims and placements,
// drawing flags and parts, the camera, the tasks' entry points, the relays to the show and the show-side
// bytes, each with the faults of its group; then the command forms that reach them (0xC3, 0xEC, 0xF9 with a
// data position, 0xE8 without) and the two waits that run a 0xC3 again.

#include "core/base/ConsoleMath.h"
#include "core/battleshow/BattleSpriteActors.h"
#include "core/battleshow/ScreenFade.h"

#include "tests/support/battleshow/ActorRig.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using namespace Test;

// A fault as a test expects it, compared with the code and value the engine recorded. Code 0 means
// no fault, so a row that leaves this at its default still checks that nothing was recorded.
struct FFault
{
    std::uint8_t Code = 0;
    std::uint32_t Value = 0;
};

// The fault value is a base plus the sub-command number. The 0xE8 test further down spells one
// out: 49965 for sub-command 45, which puts the base at 49920.
constexpr FFault SubFault(std::uint32_t number)
{
    return {SpriteFault::Unsupported, ActorFault::SubCommandFault + number};
}

// Builds the operand block for a direct call: three operand bytes, HasPosition set, and position
// 0. The flag is set so that a handler's position check passes; tests of that check clear it
// themselves. Operands are raw bytes, so negative ones are written in two's complement, such as
// 0xFE for -2.
constexpr FActorOperands Ops(std::uint8_t o0 = 0, std::uint8_t o1 = 0, std::uint8_t o2 = 0)
{
    return {o0, o1, o2, 1, 0};
}

// Writes a slot number the way a sprite stores it, split over two words. The upper two bits go to
// bits 0-1 of AnimFlags and the lower two to bits 30-31 of StepFlags. Slot 9 (binary 1001) leaves
// 2 in AnimFlags and 1 in the top of StepFlags.
void SetSlot(FSprite& sprite, std::uint32_t slot)
{
    // The upper part is ORed in without a mask, so the slot must stay below 16; a larger one would
    // spill into the neighbouring AnimFlags bits, which the line otherwise keeps.
    sprite.AnimFlags = (sprite.AnimFlags & ~3u) | (slot >> 2);
    sprite.StepFlags = (sprite.StepFlags & 0x3FFFFFFFu) | ((slot & 3) << 30);
}

// A rig and one effect sprite running a program (by default one that ends at once), with sub-commands
// run on it directly.
class FSubBench
{
  public:
    // The default program is the single opcode 0x8E. The sprite needs a program to stand on, but
    // the tests here call the sub-command directly instead of running it.
    explicit FSubBench(const FBytes& program = FActorAssembler().Op(0x8E).Finish())
        : File(Rig.AddProgram(program)), Sprite(Rig.SpriteRunning(File))
    {
        // Its transform drawn already, so that a sub-command's change shows.
        Sprite.Flags &= ~SpriteFlags::TransformChanged;
    }

    // Must stay declared before File and Sprite: members are initialised in declaration order, and
    // both references are obtained through the rig.
    FActorRig Rig;
    FActorProgramFile& File;
    FSprite& Sprite;

    // Calls the handler without the byte-code interpreter, so neither operand decoding nor the
    // program counter's advance takes part. What changes afterwards is the sub-command's own
    // doing.
    void Sub(std::uint32_t number, const FActorOperands& operands = Ops())
    {
        Rig.Actors.RunSubCommand(Sprite, number, operands);
    }
    // A further sprite on the same program, used as a linked sprite, a target, the current actor
    // or the occupant of a slot.
    FSprite& Another() { return Rig.SpriteRunning(File); }
    // The service calls the rig recorded, as text and in order. Comparing the whole list also
    // catches a call too many, not just a missing one.
    const std::vector<std::string>& Calls() const { return Rig.Services.Calls; }
};

// Compares the recorded fault with the expected one. FaultValue is looked at only when a fault is
// expected, since without one the value says nothing.
void ExpectFault(const FSubBench& bench, const FFault& fault)
{
    EXPECT_EQ(bench.Rig.Engine.FaultCode, fault.Code);
    if (fault.Code != 0)
    {
        EXPECT_EQ(bench.Rig.Engine.FaultValue, fault.Value);
    }
}

// One row: a set-up, the sub-command, the fault it records (none by default) and what it leaves.
struct FCase
{
    const char* Name;
    std::uint32_t Number;
    FActorOperands Operands = Ops();
    // Setup and Check may be empty or nullptr; RunCases tests both before calling them. A row
    // without a Check still verifies the fault.
    std::function<void(FSubBench&)> Setup = {};
    std::function<void(FSubBench&)> Check = {};
    FFault Fault = {};
};

// Gives each row a bench of its own, so no flag, speed or fault carries over to the next. The
// fault is compared before the row's Check, and SCOPED_TRACE puts the row's name into failures
// from either.
void RunCases(std::span<const FCase> cases)
{
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSubBench bench;
        if (c.Setup)
            c.Setup(bench);
        bench.Sub(c.Number, c.Operands);
        ExpectFault(bench, c.Fault);
        if (c.Check)
            c.Check(bench);
    }
}

// Data for a sub-command at the end of an ending program: the operands whose D lands on its first byte.
struct FDataBench : FSubBench
{
    // The ending opcode takes one byte, so the data starts at position 1 of the program. DataOps
    // relies on that distance; a longer program in front would need a different offset there.
    explicit FDataBench(std::initializer_list<std::uint8_t> data)
        : FSubBench(FActorAssembler().Op(0x8E).Label("data").Bytes(data).Finish())
    {
    }
    // P = the program's start, offset = 1 (the data follows the one-byte program).
    FActorOperands DataOps() const { return {1, 0, 0, 1, File.Position(0)}; }
};

// Makes a Setup that gives the sprite its three speeds. The values are captured by copy, as the
// returned function runs long after this call has ended.
std::function<void(FSubBench&)> Speeds(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return [=](FSubBench& b)
    {
        b.Sprite.SpeedX = x;
        b.Sprite.SpeedY = y;
        b.Sprite.SpeedZ = z;
    };
}

// The matching Check. It compares the three axes together, so a sub-command meant for one axis
// also has to leave the other two as Speeds set them.
std::function<void(FSubBench&)> ExpectSpeeds(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return [=](FSubBench& b)
    {
        EXPECT_EQ(b.Sprite.SpeedX, x);
        EXPECT_EQ(b.Sprite.SpeedY, y);
        EXPECT_EQ(b.Sprite.SpeedZ, z);
    };
}

TEST(BattleActorSubCommandsTest, MotionAndSpeeds)
{
    // Wraps another Setup and first replaces the world scale, so that rounding shows. With scale
    // 100 and operand -3, -300 / 256 is -1.17 and k becomes -1, giving -256; rounding down would
    // give k = -2 and -512.
    const auto scale = [](std::int16_t unit, std::function<void(FSubBench&)> then)
    {
        return [=](FSubBench& b)
        {
            b.Sprite.MotionUnit = unit;
            then(b);
        };
    };
    // Operands are signed: 0x81 is -127, so k = -127 x 32 = -4064 and x = -4064 x 256 = -1040384.
    // The setting forms use 256 for x but 4096 for y and z, while the adding forms use 256 on each
    // axis. Negating INT32_MIN yields INT32_MIN again, because its positive counterpart does not
    // fit in 32 bits.
    const FCase cases[] = {
        // k = trunc(op0 x world scale / 256): 32 at the actors' 8,192.
        {"40 sets x to k x 256", 40, Ops(1), Speeds(5, 5, 5), ExpectSpeeds(8192, 5, 5)},
        {"42 sets y to k x 4096", 42, Ops(1), Speeds(5, 5, 5), ExpectSpeeds(5, 131072, 5)},
        {"33 sets z to k x 4096", 33, Ops(1), Speeds(5, 5, 5), ExpectSpeeds(5, 5, 131072)},
        {"40 with a negative operand", 40, Ops(0x81), Speeds(0, 0, 0), ExpectSpeeds(-1040384, 0, 0)},
        {"41 adds k x 256 to x", 41, Ops(2), Speeds(100, 0, 0), ExpectSpeeds(16484, 0, 0)},
        {"43 adds k x 256 to y", 43, Ops(0xFE), Speeds(0, 100, 0), ExpectSpeeds(0, -16284, 0)},
        {"34 adds k x 256 to z", 34, Ops(1), Speeds(0, 0, -8192), ExpectSpeeds(0, 0, 0)},
        {"k truncates toward zero", 40, Ops(0xFD), scale(100, Speeds(0, 0, 0)), ExpectSpeeds(-256, 0, 0)},
        {"k of a small scale", 42, Ops(3), scale(100, Speeds(0, 0, 0)), ExpectSpeeds(0, 4096, 0)},
        {"k of a zero scale", 33, Ops(0x7F), scale(0, Speeds(1, 1, 1)), ExpectSpeeds(1, 1, 0)},
        {"23 scales by op0 / 64", 23, Ops(32), Speeds(1000, -1000, 3), ExpectSpeeds(500, -500, 1)},
        {"23 with a negative factor", 23, Ops(0xC0), Speeds(1000, -1000, 3), ExpectSpeeds(-1000, 1000, -3)},
        {"23 wraps its product", 23, Ops(0x7F), Speeds(0x7FFFFFFF, 0, 0), ExpectSpeeds(-1, 0, 0)},
        {"9 negates the speeds", 9, Ops(), Speeds(1, -2, INT32_MIN), ExpectSpeeds(-1, 2, INT32_MIN)},
        {"13 turns the speed a quarter about z", 13, Ops(64), Speeds(4096, 0, 0), ExpectSpeeds(0, 4096, 0)},
        {"27 copies the linked sprite's speeds", 27, Ops(),
         [](FSubBench& b)
         {
             // The speeds come through Parent here; the aiming and camera sub-commands in later
             // tests go through Link instead. Without a Parent the sub-command faults and the
             // sprite keeps its own speeds.
             FSprite& linked = b.Another();
             linked.SpeedX = 7, linked.SpeedY = -8, linked.SpeedZ = 9;
             b.Sprite.Parent = &linked;
         },
         ExpectSpeeds(7, -8, 9)},
        {"27 without a linked sprite", 27, Ops(), Speeds(1, 2, 3), ExpectSpeeds(1, 2, 3), SubFault(27)},
    };
    RunCases(cases);
}

TEST(BattleActorSubCommandsTest, DirectionsAimsAndGravity)
{
    // Puts the sprite at (10, 0, -5) and its target point at that place plus (x, y, z), so the
    // arguments are the direction to aim in. Starting away from the origin matters: a handler that
    // took the target point itself for the direction would miss. Positions hold whole units in the
    // upper 16 bits, target words are plain 16-bit units.
    const auto aim = [](std::int16_t x, std::int16_t y, std::int16_t z)
    {
        return [=](FSubBench& b)
        {
            b.Sprite.X = ShiftLeft32(10, 16), b.Sprite.Y = 0, b.Sprite.Z = ShiftLeft32(-5, 16);
            b.Sprite.Words = {Add16(x, 10), y, Add16(z, -5)};
            b.Sprite.Speed = 128000;
        };
    };
    // Both angles are checked because sub-command 35 writes both. A full turn is 4096: +z reads
    // 3072 and -x reads 2048, on the same scale that makes half a turn 2048 for sub-command 9.
    const auto facing = [](std::int32_t move, std::int32_t facing)
    {
        return [=](FSubBench& b)
        {
            EXPECT_EQ(b.Sprite.MoveDirection, move);
            EXPECT_EQ(b.Sprite.Facing, facing);
        };
    };
    // Builds a row for sub-command 52 under a given number of extra steps. Steps count twice in
    // the result, once as a factor and once in the 32 or 64, so going from one step to two
    // multiplies gravity by four: 128 becomes 512.
    const auto gravity = [](std::int32_t ticks, std::int32_t expected)
    {
        return FCase{"52 gravity", 52, Ops(1), [=](FSubBench& b) { b.Rig.Engine.ExtraSteps = ticks; },
                     [=](FSubBench& b) { EXPECT_EQ(b.Sprite.Gravity, expected); }};
    };
    // Sub-command 9 adds 2048 and keeps 16 bits: 32000 + 2048 = 34048, which reads as -31488. The
    // result is not reduced to one turn.
    const FCase cases[] = {
        {"9 turns the direction around", 9, Ops(), [](FSubBench& b) { b.Sprite.MoveDirection = 2000; },
         [](FSubBench& b) { EXPECT_EQ(b.Sprite.MoveDirection, 4048); }},
        {"9 wraps the direction in 16 bits", 9, Ops(), [](FSubBench& b) { b.Sprite.MoveDirection = 32000; },
         [](FSubBench& b) { EXPECT_EQ(b.Sprite.MoveDirection, -31488); }},
        {"14 sets the direction to 16 x op0 and splits the speed", 14, Ops(0xC0),
         [](FSubBench& b) { b.Sprite.Speed = 4096; },
         [](FSubBench& b)
         {
             // 0xC0 is -64 as a signed byte, and 16 x -64 = -1024, three quarters of a turn. That
             // points along +z, hence no x speed and a positive z speed.
             EXPECT_EQ(b.Sprite.MoveDirection, -1024);
             EXPECT_EQ(b.Sprite.SpeedX, 0);
             EXPECT_GT(b.Sprite.SpeedZ, 0);
         }},
        {"15 clears the mirror bits and the direction", 15, Ops(),
         [](FSubBench& b)
         {
             // The mirror bits are 0x0C in AnimFlags and 0x18 in Flags. The set-up also raises
             // neighbouring bits, 0x21 in both words, which have to survive.
             b.Sprite.MoveDirection = 700;
             b.Sprite.AnimFlags |= 0x2D;
             b.Sprite.Flags |= 0x39;
         },
         [](FSubBench& b)
         {
             EXPECT_EQ(b.Sprite.MoveDirection, 0);
             EXPECT_EQ(b.Sprite.AnimFlags & 0x2D, 0x21u);
             EXPECT_EQ(b.Sprite.Flags & 0x39, 0x21u);
         }},
        {"28 aims the speed along x", 28, Ops(), aim(100, 0, 0), ExpectSpeeds(128000, 0, 0)},
        {"28 aims the speed along z", 28, Ops(), aim(0, 0, 100), ExpectSpeeds(0, 0, 128000)},
        {"28 aims the speed upward", 28, Ops(), aim(0, -100, 0), ExpectSpeeds(0, -128000, 0)},
        {"35 faces the target point", 35, Ops(), aim(0, 0, 100), facing(3072, 3072)},
        {"35 faces backward along x", 35, Ops(), aim(-100, 0, 0), facing(2048, 2048)},
        gravity(0, 128), // (1 x 8,192 x 2 / 4,096) x 1 x 32
        gravity(1, 512), // 4 x 2 x 64
        {"52 with a negative operand", 52, Ops(0xFF), nullptr,
         [](FSubBench& b) { EXPECT_EQ(b.Sprite.Gravity, -128); }},
    };
    RunCases(cases);
}

TEST(BattleActorSubCommandsTest, AimsAndPlacements)
{
    // Compares the raw fixed-point position, with whole units in the upper 16 bits: a camera
    // target y of -20 must arrive as -20 x 65536 = -1310720.
    const auto position = [](std::int32_t x, std::int32_t y, std::int32_t z)
    {
        return [=](FSubBench& b)
        {
            EXPECT_EQ(b.Sprite.X, x);
            EXPECT_EQ(b.Sprite.Y, y);
            EXPECT_EQ(b.Sprite.Z, z);
        };
    };
    // Sub-command 38 takes the animation from operand 0 and the slot from operand 1. Slot 11
    // faults even though slot 10 is occupied, so the number is refused and not pulled back to a
    // neighbour. Sub-command 51 without an own file is quieter: no fault, and the program counter
    // stays where it was.
    const FCase cases[] = {
        {"16 places at the camera's target", 16, Ops(),
         [](FSubBench& b) {
             b.Rig.Camera.Target = {10, -20, 30};
         },
         position(10 << 16, -20 * 65536, 30 << 16)},
        {"47 names the pending performer", 47, Ops(), nullptr,
         [](FSubBench& b) { EXPECT_EQ(b.Rig.Actors.PendingPerformer, &b.Sprite); }},
        {"38 plays on the sprite of a slot", 38, Ops(0, 4),
         [](FSubBench& b)
         {
             // The actor's Pc is moved off the program's start first; otherwise the sprite would
             // already stand where the animation begins and the check would pass without any work
             // done.
             FSprite& actor = b.Another();
             actor.Pc = 0;
             b.Rig.Actors.Slots[4] = &actor;
         },
         [](FSubBench& b) { EXPECT_EQ(b.Rig.Actors.Slots[4]->Pc, b.File.Position(0)); }},
        {"38 on an empty slot", 38, Ops(0, 4), nullptr, nullptr, SubFault(38)},
        {"38 on slot 11", 38, Ops(0, 11), [](FSubBench& b) { b.Rig.Actors.Slots[10] = &b.Another(); },
         nullptr, SubFault(38)},
        {"51 plays its own animation", 51, Ops(0), [](FSubBench& b) { b.Sprite.Pc = 0; },
         [](FSubBench& b) { EXPECT_EQ(b.Sprite.Pc, b.File.Position(0)); }},
        {"51 without a sprite file", 51, Ops(0), [](FSubBench& b) { b.Sprite.OwnFile = nullptr; },
         [](FSubBench& b) { EXPECT_EQ(b.Sprite.Pc, b.File.Position(0)); }},
    };
    RunCases(cases);
}

TEST(BattleActorSubCommandsTest, PlacementsFromData)
{
    {
        // Three little-endian signed words: 0xF6, 0xFF is -10 and 0x34, 0x12 is 0x1234.
        // Sub-commands 45 and 46 read the same data; 45 writes it to the position, shifted up 16
        // bits, and 46 writes it unshifted to the target words.
        FDataBench b({10, 0, 0xF6, 0xFF, 0x34, 0x12});
        b.Sub(45, b.DataOps());
        EXPECT_EQ(b.Sprite.X, 10 << 16);
        EXPECT_EQ(b.Sprite.Y, -10 * 65536);
        EXPECT_EQ(b.Sprite.Z, 0x1234 << 16);
        b.Sub(46, b.DataOps());
        EXPECT_EQ(b.Sprite.Words, (std::array<std::int16_t, 3>{10, -10, 0x1234}));
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
    }
    {
        // A negative offset counts back from P.
        FDataBench b({1, 0, 2, 0, 3, 0});
        // P lies 300 bytes past the data and the offset is -300, or 0xFED4, passed as low byte
        // 0xD4 and high byte 0xFE. Reading the pair as unsigned would add 65236 instead and miss
        // the data.
        const std::uint32_t p = b.File.Position(1) + 300;
        b.Sub(46, {static_cast<std::uint8_t>(-300 & 0xFF), static_cast<std::uint8_t>((-300 >> 8) & 0xFF), 0,
                   1, p});
        EXPECT_EQ(b.Sprite.Words, (std::array<std::int16_t, 3>{1, 2, 3}));
    }
    {
        // Past the end of the sequence data the bytes read 0, the high byte of a word alone too.
        FDataBench b({});
        b.Sprite.X = 5;
        // With P on the last byte and offset 0, the first word takes its low byte from the data
        // and its high byte from beyond, so it equals that last byte alone. The following two
        // words lie wholly outside and read 0.
        const std::uint32_t last = static_cast<std::uint32_t>(b.File.File.Bytes.size() - 1);
        b.Sprite.Words = {9, 9, 9};
        b.Sub(46, {0, 0, 0, 1, last});
        EXPECT_EQ(b.Sprite.Words, (std::array<std::int16_t, 3>{b.File.File.Bytes.back(), 0, 0}));
        // Offset 0x40 puts the entire read past the end. X was set to 5 above, so the 0 shows that
        // the position really was written.
        b.Sub(45, {0x40, 0, 0, 1, last});
        EXPECT_EQ(b.Sprite.X, 0);
    }
    // Without a data position both sub-commands must fault before they write anything: X keeps its
    // 5 and the target words stay zero.
    for (const std::uint32_t number : {45u, 46u})
    {
        SCOPED_TRACE(number);
        FDataBench b({10, 0, 20, 0, 30, 0});
        b.Sprite.X = 5;
        FActorOperands ops = b.DataOps();
        ops.HasPosition = 0;
        b.Sub(number, ops);
        ExpectFault(b, SubFault(number));
        EXPECT_EQ(b.Sprite.X, 5);
        EXPECT_EQ(b.Sprite.Words, (std::array<std::int16_t, 3>{}));
    }
}

TEST(BattleActorSubCommandsTest, StepBesideTargetFromItsHomeSide)
{
    struct FRow
    {
        const char* Name;
        std::int16_t TargetX;
        std::int16_t HomeX;
        bool Mirrored;
        std::int16_t Expected;
    };
    // d = 8,192 x 10 / 4,096 = 20.
    const FRow rows[] = {
        {"left of its home", 50, 100, true, 30},
        {"right of its home", 150, 100, false, 170},
        {"at its home, not mirrored", 100, 100, false, 80},
        {"at its home, mirrored", 100, 100, true, 120},
        {"right of a negative home (signed reading)", -50, -100, false, -30},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FSubBench b;
        FSprite& target = b.Another();
        SetSlot(target, 4);
        // The extra 0x8000 is half a unit, which has to drop out of the result. For the target at
        // -50 it makes -49.5, and taking the upper 16 bits gives -50 again, whereas rounding
        // toward zero would give -49.
        target.X = ShiftLeft32(row.TargetX, 16) + 0x8000;
        target.Z = ShiftLeft32(77, 16);
        b.Rig.Rules->Slots[4].PlaceX = row.HomeX;
        b.Sprite.Link = &target;
        if (row.Mirrored)
            b.Sprite.AnimFlags |= SpriteAnimFlags::FacingMirrored;
        b.Sub(97, Ops(10));
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
        EXPECT_EQ(b.Sprite.Words, (std::array<std::int16_t, 3>{row.Expected, 0, 77}));
    }
    // No Link is set here, so there is no target to step beside: the sub-command faults and leaves
    // the sprite's place alone.
    FSubBench b;
    b.Sprite.Y = 3;
    b.Sub(97, Ops(10));
    ExpectFault(b, SubFault(97));
    EXPECT_EQ(b.Sprite.Y, 3);
}

TEST(BattleActorSubCommandsTest, DrawingFlags)
{
    struct FRow
    {
        std::uint32_t Number;
        std::uint32_t Flags, Build, Anim; // before
        std::uint32_t ExpectedFlags, ExpectedBuild, ExpectedAnim;
    };
    // Rows that clear a bit start from a word full of ones, and some that set one start with
    // another bit already up, so a handler that overwrote the word would be caught. For example,
    // 54 turns 0xFFFFFFFF into 0xF7FFFFFF, taking out just the 0x8000000 that 53 sets.
    const FRow rows[] = {
        {21, 0, 0, 0, 0x1000000, 0, 0},           {22, 0, 0, 0, 0x2000000, 0, 0},
        {53, 1, 0, 0, 0x8000001, 0, 0},           {54, 0xFFFFFFFF, 0, 0, 0xF7FFFFFF, 0, 0},
        {59, 0, 0, 0, 0x20000000, 0, 0},          {60, 0xFFFFFFFF, 0, 0, 0xDFFFFFFF, 0, 0},
        {63, 0, 0, 0, 0x4000000, 0, 0},           {31, 0xFFFFFFFF, 0, 0, 0xFBFFFFFF, 0, 0},
        {67, 0, 0, 0, 0x80000000, 0, 0},          {72, 0, 0x100, 0, 0, 0x101, 0},
        {76, 0, 0x100, 0, 0, 0x102, 0},           {8, 0, 0x100, 0, 0, 0x80100, 0},
        {66, 0, 0, 0xFFFFFFFF, 0, 0, 0xFFFFFFDF}, {83, 0xFF, 0, 0xFF, 0xE7, 0, 0xF3},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Number);
        FSubBench b;
        // The three flag words are assigned outright, replacing whatever the rig set, because the
        // expectations further down compare whole words and not single bits.
        b.Sprite.Flags = row.Flags, b.Sprite.BuildFlags = row.Build, b.Sprite.AnimFlags = row.Anim;
        b.Sprite.HasRotation = 0; // 8 leaves the anchors alone without parts
        b.Sub(row.Number);
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
        EXPECT_EQ(b.Sprite.Flags, row.ExpectedFlags);
        EXPECT_EQ(b.Sprite.BuildFlags, row.ExpectedBuild);
        EXPECT_EQ(b.Sprite.AnimFlags, row.ExpectedAnim);
    }
}

TEST(BattleActorSubCommandsTest, PartsAnglesAndPoses)
{
    // Besides the angles it requires TransformChanged to be up. FSubBench clears that flag at the
    // start, so finding it set means the sub-command asked for a redraw.
    const auto angles = [](std::int16_t x, std::int16_t y, std::int16_t z)
    {
        return [=](FSubBench& b)
        {
            EXPECT_EQ(b.Sprite.RotationX, x);
            EXPECT_EQ(b.Sprite.RotationY, y);
            EXPECT_EQ(b.Sprite.RotationZ, z);
            EXPECT_NE(b.Sprite.Flags & SpriteFlags::TransformChanged, 0u);
        };
    };
    // HasRotation 0 is how a sprite without parts looks to these sub-commands. It is applied
    // before the wrapped Setup, which then sets the angles that must survive.
    const auto noParts = [](std::function<void(FSubBench&)> then)
    {
        return [=](FSubBench& b)
        {
            b.Sprite.HasRotation = 0;
            then(b);
        };
    };
    const auto unchanged = [](FSubBench& b)
    {
        EXPECT_EQ(b.Sprite.RotationX, 1);
        EXPECT_EQ(b.Sprite.RotationY, 1);
        EXPECT_EQ(b.Sprite.RotationZ, 1);
        EXPECT_EQ(b.Sprite.Flags & SpriteFlags::TransformChanged, 0u);
    };
    const auto ones = [](FSubBench& b) { b.Sprite.RotationX = b.Sprite.RotationY = b.Sprite.RotationZ = 1; };
    // Fills the anchors with distinct pairs, (1, -1) for anchor 0 up to (8, -8) for anchor 7, so
    // that a wrong index shows in the value. The hot spot of (50, 60) matches none of them.
    const auto withAnchors = [](FSubBench& b)
    {
        b.Sprite.Flags |= 1; // part kind 1
        for (std::size_t i = 0; i < b.Sprite.Anchors.size(); ++i)
            b.Sprite.Anchors[i] = {static_cast<std::int8_t>(i + 1), static_cast<std::int8_t>(-1 - int(i))};
        b.Sprite.OffsetX = 50, b.Sprite.OffsetY = 60;
    };
    // Samples the last anchor and the hot spot's x. Clearing the anchors would turn the 8 into 0,
    // and taking the hot spot from an anchor would replace the 50 with a value from 1 to 8.
    const auto anchorsKept = [](FSubBench& b)
    {
        EXPECT_EQ(b.Sprite.Anchors[7].Dx, 8);
        EXPECT_EQ(b.Sprite.OffsetX, 50);
    };
    // Angles count 4096 to the turn, so equal x and y speeds give 512, an eighth. A z speed of 255
    // is below one whole unit of 256 and counts as zero. Without parts, 10, 11 and 12 fault, but
    // 75 just does nothing. Sub-commands 8 and 1 also differ when a part animation is set and no
    // pose is valid: 8 faults, 1 quietly keeps the anchors.
    const FCase cases[] = {
        {"10 aligns z with the x-y speed", 10, Ops(), Speeds(100 * 256, 100 * 256, 0), angles(0, 0, 512)},
        {"11 aligns x with the x-z speed", 11, Ops(), Speeds(0, 0, 100 * 256), angles(1024, 0, 0)},
        {"12 aligns y and z with the speed", 12, Ops(), Speeds(0, 64 * 256, 64 * 256), angles(0, -1024, 512)},
        {"12 takes 4 for a zero z speed", 12, Ops(), Speeds(0, 0, 255), angles(0, -1024, 0)},
        {"10 without parts", 10, Ops(), noParts(ones), unchanged, SubFault(10)},
        {"11 without parts", 11, Ops(), noParts(ones), unchanged, SubFault(11)},
        {"12 without parts", 12, Ops(), noParts(ones), unchanged, SubFault(12)},
        {"73 adds to x", 73, Ops(0xFE), ones, angles(-1, 1, 1)},
        {"74 adds to y", 74, Ops(5), ones, angles(1, 6, 1)},
        {"75 adds to z", 75, Ops(0x80), ones, angles(1, 1, -127)},
        {"75 without parts", 75, Ops(5), noParts(ones), unchanged},
        {"8 clears the pose's anchors and hot spot", 8, Ops(), withAnchors,
         [](FSubBench& b)
         {
             EXPECT_EQ(b.Sprite.Anchors, (std::array<FSpriteAnchor, 8>{}));
             EXPECT_EQ(b.Sprite.OffsetX, 0);
             EXPECT_EQ(b.Sprite.OffsetY, 0);
             EXPECT_NE(b.Sprite.BuildFlags & 0x80000, 0u);
         }},
        {"8 with a part animation and no pose",
         8,
         Ops(),
         [=](FSubBench& b)
         {
             // AnchorsPresent must be cleared after withAnchors and before the Model is set: the
             // combination of no valid pose and a part animation is what sends sub-command 8 to
             // its fault.
             withAnchors(b);
             b.Sprite.AnchorsPresent = 0;
             b.Sprite.Model = &b.File.File;
         },
         anchorsKept,
         {SpriteFault::AnchorsReplaced, 0}},
        {"48 takes the hot spot from an anchor", 48, Ops(3), withAnchors,
         [](FSubBench& b)
         {
             EXPECT_EQ(b.Sprite.OffsetX, 4);
             EXPECT_EQ(b.Sprite.OffsetY, -4);
         }},
        {"48 for a sprite not of part kind 1", 48, Ops(3),
         [=](FSubBench& b)
         {
             withAnchors(b);
             // The low two bits of Flags hold the part kind. With them at 0, sub-command 48 leaves
             // the hot spot as it is and records no fault, unlike the anchor number 8 in the next
             // row, which lies past the last anchor, 7.
             b.Sprite.Flags &= ~3u;
         },
         anchorsKept},
        {"48 with anchor 8", 48, Ops(8), withAnchors, anchorsKept, SubFault(48)},
        {"1 marks a fresh pose", 1, Ops(),
         [=](FSubBench& b)
         {
             withAnchors(b);
             b.Sprite.AnchorsPresent = 0;
         },
         [](FSubBench& b)
         {
             EXPECT_EQ(b.Sprite.AnchorsPresent, 1);
             EXPECT_EQ(b.Sprite.Anchors, (std::array<FSpriteAnchor, 8>{}));
         }},
        {"1 keeps a valid pose", 1, Ops(), withAnchors, anchorsKept},
        {"1 keeps the anchors of a part animation", 1, Ops(),
         [=](FSubBench& b)
         {
             withAnchors(b);
             b.Sprite.AnchorsPresent = 0;
             b.Sprite.Model = &b.File.File;
         },
         [=](FSubBench& b)
         {
             anchorsKept(b);
             EXPECT_EQ(b.Sprite.AnchorsPresent, 0);
         }},
    };
    RunCases(cases);
}

TEST(BattleActorSubCommandsTest, PalettesCellsAndModelVectors)
{
    {
        FSubBench b;
        // Two parts count as built, although the array holds more. The loop gives them all the
        // same palette, so part 2 can show that sub-command 39 stops after the built ones.
        b.Sprite.SetBuiltParts(2);
        for (FSpritePart& part : b.Sprite.Parts)
            part.Clut = (10 << 6) | 3;
        // A palette word keeps its row above bit 6 and its column in the low six bits. Column 63 +
        // 2 = 65 overflows into the row's lowest bit. Row 11 has that bit set already, so ORing
        // leaves row 11, column 1; adding would have reached row 12.
        b.Sprite.Parts[1].Clut = (10 << 6) | 0x3F;
        b.Sub(39, Ops(2, 1));
        EXPECT_EQ(b.Sprite.Parts[0].Clut, (11 << 6) | 5);
        EXPECT_EQ(b.Sprite.Parts[1].Clut, (11 << 6) | 1); // the column's carry is ORed into the row
        EXPECT_EQ(b.Sprite.Parts[2].Clut, (10 << 6) | 3);
    }
    {
        FSubBench b;
        b.Sprite.LastPose = 1;
        // The source places follow from these fields. Page 0x15 starts at (5 x 64, 256) = (320,
        // 256); U 40 is 10 words at four texels a word, so x is 330, and y is 256 + 7 = 263. The
        // palette word gives x = 12 x 16 = 192 and y = 300.
        b.Sprite.Parts[0].Texpage = 0x15;
        b.Sprite.Parts[0].U = 40;
        b.Sprite.Parts[0].V = 7;
        b.Sprite.Parts[0].Clut = (300 << 6) | 12;
        b.Sub(61);
        EXPECT_EQ(b.Calls(), (std::vector<std::string>{"CopyVramArea 330 263 8 8 1008 496",
                                                       "CopyVramArea 192 300 16 1 1008 494"}));
    }
    {
        // Here LastPose is not set, so there is no drawn cell to copy from: the sub-command faults
        // and no VRAM copy goes out.
        FSubBench b;
        b.Sub(61);
        ExpectFault(b, SubFault(61));
        EXPECT_TRUE(b.Calls().empty());
    }
    struct FRow
    {
        std::uint32_t Number;
        FShortVector A, B;
    };
    // The data holds (1, -2, 3). Sub-commands 91 and 92 store it in VectorA and VectorB, while 93
    // and 94 add it to them, turning 100 into 101, 98 and 103. The other vector has to keep its
    // 100s.
    const FRow rows[] = {
        {91, {1, -2, 3}, {100, 100, 100}},
        {92, {100, 100, 100}, {1, -2, 3}},
        {93, {101, 98, 103}, {100, 100, 100}},
        {94, {100, 100, 100}, {101, 98, 103}},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Number);
        FDataBench b({1, 0, 0xFE, 0xFF, 3, 0});
        b.Sprite.SetKind(2);
        b.Sprite.VectorA = b.Sprite.VectorB = {100, 100, 100};
        b.Sub(row.Number, b.DataOps());
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
        EXPECT_EQ(b.Sprite.VectorA, row.A);
        EXPECT_EQ(b.Sprite.VectorB, row.B);

        // This bench lacks SetKind(2), so the vectors do not apply to its sprite. The data
        // position is valid, which leaves the kind as the sole cause of the fault.
        FDataBench wrongKind({1, 0, 2, 0, 3, 0});
        wrongKind.Sub(row.Number, wrongKind.DataOps());
        ExpectFault(wrongKind, SubFault(row.Number));
        EXPECT_EQ(wrongKind.Sprite.VectorA, FShortVector{});

        FDataBench noPosition({1, 0, 2, 0, 3, 0});
        // The reverse case: the kind is right and the position is missing. Both checks must come
        // before the write, or a vector would no longer be zero.
        noPosition.Sprite.SetKind(2);
        FActorOperands ops = noPosition.DataOps();
        ops.HasPosition = 0;
        noPosition.Sub(row.Number, ops);
        ExpectFault(noPosition, SubFault(row.Number));
        EXPECT_EQ(noPosition.Sprite.VectorB, FShortVector{});
    }
}

TEST(BattleActorSubCommandsTest, LineStylesAndTheLeadersDrawStyle)
{
    struct FRow
    {
        std::uint32_t Number;
        std::uint8_t Style;
        bool Line;
    };
    // Sub-commands 5 and 30 also turn the sprite into a line, seen as frame word 1 and primitive
    // code 64. Sub-command 44 changes the style alone.
    const FRow rows[] = {{5, 1, true}, {30, 2, true}, {44, 3, false}};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Number);
        FSubBench b;
        b.Sub(row.Number);
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
        EXPECT_EQ(b.Sprite.DrawStyle, row.Style); // an effect sprite leads its own group
        EXPECT_EQ(b.Sprite.FrameWord, row.Line ? 1 : 0);
        EXPECT_EQ(b.Sprite.PrimitiveCode, row.Line ? 64 : 45);

        FSubBench detached;
        // The style belongs to the group's leader, and the write to it is refused once the task is
        // detached. The fault then carries the bare sub-command number, without the base SubFault
        // adds. The frame word is still 1 for the line forms, so the sprite's own fields are
        // written in spite of the fault.
        detached.Sprite.TaskDetached = 1;
        detached.Sub(row.Number);
        ExpectFault(detached, {SpriteFault::TaskDetached, row.Number});
        EXPECT_EQ(detached.Sprite.DrawStyle, 0);
        EXPECT_EQ(detached.Sprite.FrameWord, row.Line ? 1 : 0);

        FSubBench leaderless;
        // With no leader there is nothing to write the style to, and the sub-command passes over
        // it silently. TaskDetached is set as well, which shows that the leader is looked for
        // before the detached state can fault.
        leaderless.Sprite.Leader.Reset();
        leaderless.Sprite.TaskDetached = 1;
        leaderless.Sub(row.Number);
        EXPECT_EQ(leaderless.Rig.Engine.FaultCode, 0);
        EXPECT_EQ(leaderless.Sprite.DrawStyle, 0);
    }
}

TEST(BattleActorSubCommandsTest, CameraFileAndScaleFromTheCamera)
{
    const auto mask = [](std::int32_t expected)
    { return [=](FSubBench& b) { EXPECT_EQ(b.Rig.Camera.Mask, expected); }; };
    // Sets up who can be framed: the current actor in slot 2, the linked target in slot 5 and a
    // target mask of 0x300. Their bits are disjoint, so the resulting mask tells exactly which of
    // them went in, such as 0x304 for the actor plus the targets.
    const auto actors = [](bool current, bool target)
    {
        return [=](FSubBench& b)
        {
            b.Rig.Actors.TargetMask = 0x300;
            if (current)
            {
                FSprite& actor = b.Another();
                SetSlot(actor, 2);
                b.Rig.Actors.CurrentActor = &actor;
            }
            if (target)
            {
                FSprite& linked = b.Another();
                SetSlot(linked, 5);
                b.Sprite.Link = &linked;
            }
        };
    };
    const auto distance = [](std::uint16_t d)
    {
        return [=](FSubBench& b)
        {
            b.Rig.Camera.LastDistance = d;
            b.Sprite.BuildFlags = 0x1C00;
        };
    };
    // A factor of 0 stands for "not scaled", in which case TransformChanged must stay down as
    // well. The 0x200 release bit is checked apart from that, because sub-command 100 sets it
    // whether or not the distance passes.
    const auto scaled = [](std::uint16_t factor, std::uint32_t build, std::uint32_t release)
    {
        return [=](FSubBench& b)
        {
            EXPECT_EQ(b.Sprite.SizeFactor, factor);
            EXPECT_EQ(b.Sprite.BuildFlags, build);
            EXPECT_EQ(b.Sprite.ReleaseFlags & 0x200, release);
            EXPECT_EQ((b.Sprite.Flags & SpriteFlags::TransformChanged) != 0, factor != 0);
        };
    };
    // The distance must exceed 512: 513 is taken over as the size factor and turns build flags
    // 0x1C00 into 0x300, while 512 changes neither. With no current actor, sub-command 6 falls
    // back to a mask of 1 and records no fault.
    const FCase cases[] = {
        {"6 frames the current actor", 6, Ops(), actors(true, true), mask(1 << 2)},
        {"6 without a current actor frames slot bit 1", 6, Ops(), actors(false, true), mask(1)},
        {"7 frames the target", 7, Ops(), actors(true, true), mask(1 << 5)},
        {"65 frames both", 65, Ops(), actors(true, true), mask((1 << 5) | (1 << 2))},
        {"85 frames the current actor and the targets", 85, Ops(), actors(true, true), mask(0x304)},
        {"101 frames the targets", 101, Ops(), actors(true, true), mask(0x300)},
        {"99 at distance 513", 99, Ops(), distance(513), scaled(513, 0x300, 0)},
        {"99 at distance 512", 99, Ops(), distance(512), scaled(0, 0x1C00, 0)},
        {"100 at distance 600", 100, Ops(), distance(600), scaled(600, 0x300, 0x200)},
        {"100 at distance 512", 100, Ops(), distance(512), scaled(0, 0x1C00, 0x200)},
        {"102 sets the skip-heights byte", 102, Ops(), nullptr,
         [](FSubBench& b) { EXPECT_EQ(b.Rig.Camera.SkipHeights, 1); }},
        {"49 centres the screen at (160, 112)", 49, Ops(), nullptr,
         [](FSubBench& b)
         {
             EXPECT_EQ(b.Rig.Geometry.ScreenOffsetX, 160 << 16);
             EXPECT_EQ(b.Rig.Geometry.ScreenOffsetY, 112 << 16);
         }},
        {"50 centres the screen at (160, 164)", 50, Ops(), nullptr,
         [](FSubBench& b)
         {
             EXPECT_EQ(b.Rig.Geometry.ScreenOffsetX, 160 << 16);
             EXPECT_EQ(b.Rig.Geometry.ScreenOffsetY, 164 << 16);
         }},
    };
    RunCases(cases);

    struct FFileRow
    {
        std::uint32_t Number;
        bool ControlBit31;
        bool FlagBefore;
        bool Second;
    };
    // Sub-command 104 picks the second file when bit 31 of AnimFlags is set, and 105 when it is
    // clear; otherwise the sprite goes back to its first file. Bit 0x400 of ReleaseFlags records
    // that the second one is in use.
    const FFileRow fileRows[] = {
        {104, true, false, true},
        {104, false, true, false},
        {105, false, true, true},
        {105, true, false, false},
    };
    for (const FFileRow& row : fileRows)
    {
        SCOPED_TRACE(row.Number);
        FSubBench b;
        const FActorProgramFile& second = b.Rig.AddProgram(FActorAssembler().Op(0x8E).Finish());
        b.Sprite.AltFile = &second.File;
        // Rows that should end on the first file start on the second, and the other way round,
        // with FlagBefore opposite to the outcome too. A sub-command that did nothing would
        // therefore fail each row.
        if (!row.Second)
            b.Sprite.File = &second.File;
        if (row.ControlBit31)
            b.Sprite.AnimFlags |= 0x80000000u;
        b.Sprite.ReleaseFlags = row.FlagBefore ? 0x400 : 0;
        b.Sub(row.Number);
        EXPECT_EQ(b.Sprite.File, row.Second ? &second.File : &b.File.File);
        EXPECT_EQ(b.Sprite.ReleaseFlags, row.Second ? 0x400u : 0u);
    }
}

TEST(BattleActorSubCommandsTest, TaskEntryPoints)
{
    const FCase cases[] = {
        {"24 copies the screen before it breaks", 24, Ops(), nullptr,
         [](FSubBench& b)
         {
             // An ASSERT, because front() on an empty list is undefined. It returns from this
             // lambda only, so the test itself carries on.
             ASSERT_FALSE(b.Calls().empty());
             EXPECT_EQ(b.Calls().front(), "CopyVramArea 0 0 320 224 704 256");
         }},
    };
    RunCases(cases);

    for (const bool detached : {false, true})
    {
        SCOPED_TRACE(detached);
        FSubBench b;
        b.Sprite.TaskDetached = detached ? 1 : 0;
        // One child under the sprite and one under another sprite: sub-command 26 may end the
        // first but never the second. The handles turn false once their sprite is gone, which is
        // how the outcome is read.
        const FSpriteHandle child = b.Rig.Engine.CreateChild(&b.Sprite);
        const FSpriteHandle other = b.Rig.Engine.CreateChild(&b.Another());
        b.Sub(26);
        // A detached task makes the sub-command fault with its bare number, and the child then
        // survives.
        ExpectFault(b, detached ? FFault{SpriteFault::TaskDetached, 26} : FFault{});
        EXPECT_EQ(static_cast<bool>(child), detached);
        EXPECT_TRUE(other);
        EXPECT_EQ(b.Sprite.Pc, b.File.Position(0));
    }
}

TEST(BattleActorSubCommandsTest, ServiceRelaysAndTheirSoundNumbers)
{
    struct FRow
    {
        const char* Name;
        std::uint32_t Number;
        FActorOperands Operands;
        std::int32_t SpriteSet;
        std::int32_t ActorsSet;
        std::vector<std::string> Calls;
    };
    // A sound number is set x 65536 + operand: 2 x 65536 + 5 = 131077. The operand is unsigned
    // there, so 0xFF in set 2 gives 131327, whereas sub-command 71 reads its kind signed and
    // passes 0xFE on as -2. A negative set, -1 or -2, means no call and no fault.
    const FRow rows[] = {
        {"77 stops a sound of the sprite's set", 77, Ops(5), 2, 3, {"StopSoundEffect 131077"}},
        {"77 without a sprite set", 77, Ops(5), -1, 3, {}},
        {"78 stops a sound of the actors' set", 78, Ops(5), 2, 3, {"StopSoundEffect 196613"}},
        {"78 without an actors' set", 78, Ops(5), 2, -1, {}},
        {"79 plays a system sound", 79, Ops(0xFF), 2, 3, {"SystemSoundEffect 131327"}},
        {"82 plays on a channel", 82, Ops(5, 4), 2, 3, {"SoundEffectOnChannel 131077 4"}},
        {"82 without a sprite set", 82, Ops(5, 4), -2, 3, {}},
        {"81 frees object slot 11", 81, Ops(), -1, -1, {"FreeObjectSlot11"}},
        {"87 switches the objects on", 87, Ops(), -1, -1, {"ObjectSwitch 1"}},
        {"88 switches them off", 88, Ops(), -1, -1, {"ObjectSwitch 0"}},
        {"107 restores the gear places", 107, Ops(), -1, -1, {"RestoreGearPlaces"}},
        {"106 fades the battle sound", 106, Ops(), -1, -1, {"SequenceFade 0 120"}},
        {"36 starts a show effect", 36, Ops(1, 2, 3), -1, -1, {"ShowEffect 36 [ 1 2 3 1 0 ] 0 0 0 0 0 0"}},
        {"37 starts a show effect", 37, Ops(), -1, -1, {"ShowEffect 37 [ 0 0 0 1 0 ] 0 0 0 0 0 0"}},
        {"84 starts a show effect", 84, Ops(), -1, -1, {"ShowEffect 84 [ 0 0 0 1 0 ] 0 0 0 0 0 0"}},
        {"70 asks for a host record", 70, Ops(9, 1), -1, -1, {"HostRecord 9 70 [ 9 1 0 1 0 ]"}},
        {"71 with the target mask", 71, Ops(5), -1, -1, {"SpecialModel 5 48"}},
        {"71 with a negative kind", 71, Ops(0xFE), -1, -1, {"SpecialModel -2 48"}},
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Name);
        FSubBench b;
        b.Sprite.SoundBank = row.SpriteSet;
        b.Rig.Actors.SoundSetNumber = row.ActorsSet;
        b.Rig.Actors.TargetMask = 48;
        // Both counters start at 3 so that sub-command 70, which asks for a host record, can be
        // seen to reset them.
        b.Rig.Actors.SignalCounter = b.Rig.Actors.SecondCounter = 3;
        b.Sub(row.Number, row.Operands);
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
        EXPECT_EQ(b.Calls(), row.Calls);
        if (row.Number == 70)
        {
            EXPECT_EQ(b.Rig.Actors.SignalCounter, 0);
            EXPECT_EQ(b.Rig.Actors.SecondCounter, 0);
        }
    }
    {
        // For kind 2 the mask comes from the current actor: slot 9 gives 1 << 9 = 512. Once that
        // handle is reset the sub-command faults, and the call count stays at one, so nothing was
        // passed on before the check.
        FSubBench b;
        FSprite& actor = b.Another();
        SetSlot(actor, 9);
        b.Rig.Actors.CurrentActor = &actor;
        b.Sub(71, Ops(2));
        EXPECT_EQ(b.Calls(), (std::vector<std::string>{"SpecialModel 2 512"}));
        b.Rig.Actors.CurrentActor.Reset();
        b.Sub(71, Ops(2));
        ExpectFault(b, SubFault(71));
        EXPECT_EQ(b.Calls().size(), 1u);
    }
}

TEST(BattleActorSubCommandsTest, ShowEffectsAndUploadsFromData)
{
    // Sub-command 25 scales the bytes differently: 3 x 16 = 48, 200 unsigned and unscaled, then
    // the signed bytes times 8, so 0xFF gives -8, 10 gives 80 and 0x80 gives -1024, and finally 7
    // as it stands.
    const std::initializer_list<std::uint8_t> data = {3, 200, 0xFF, 10, 0x80, 7};
    {
        FDataBench b(data);
        b.Sub(25, b.DataOps());
        const std::string ops = "[ 1 0 0 1 " + std::to_string(b.File.Position(0)) + " ]";
        EXPECT_EQ(b.Calls(), (std::vector<std::string>{"ShowEffect 25 " + ops + " 48 200 -8 80 -1024 7"}));
    }
    struct FRow
    {
        std::uint16_t Factor;
        const char* Record;
    };
    // v = 5 | (-2 x 8) = -11.
    const FRow rows[] = {
        {0, "-352 32768 49152 144 44 0"},
        {512, "-1280 131072 196608 144 44 0"}, // (-11 x 512 / 1,024 = -5) x 256
    };
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(row.Factor);
        FDataBench b({5, 0xFE, 4, 6, 9, 11});
        b.Sprite.SizeFactor = row.Factor;
        // Model, its position and the last pose are given values first, since sub-command 29 also
        // drops the sprite's part animation and pose after starting its effect.
        b.Sprite.Model = &b.File.File;
        b.Sprite.ModelPos = 12;
        b.Sprite.LastPose = 3;
        b.Sub(29, b.DataOps());
        const std::string ops = "[ 1 0 0 1 " + std::to_string(b.File.Position(0)) + " ]";
        EXPECT_EQ(b.Calls(), (std::vector<std::string>{"ShowEffect 29 " + ops + " " + row.Record}));
        EXPECT_EQ(b.Sprite.Model, nullptr);
        EXPECT_EQ(b.Sprite.ModelPos, 0u);
        EXPECT_EQ(b.Sprite.AnchorsPresent, 0);
        EXPECT_EQ(b.Sprite.LastPose, 0u);
    }
    {
        FDataBench b(data);
        b.Sub(56, b.DataOps());
        EXPECT_EQ(b.Calls(),
                  (std::vector<std::string>{"UploadImageSet " + std::to_string(b.File.File.Bytes.size()) +
                                            " " + std::to_string(b.File.Position(1))}));
    }
    // The position check has to come first in all four: no service call goes out, and LastPose
    // keeps its 3, which sub-command 29 would otherwise have cleared.
    for (const std::uint32_t number : {25u, 29u, 56u, 58u})
    {
        SCOPED_TRACE(number);
        FDataBench b(data);
        b.Sprite.LastPose = 3;
        FActorOperands ops = b.DataOps();
        ops.HasPosition = 0;
        b.Sub(number, ops);
        ExpectFault(b, SubFault(number));
        EXPECT_TRUE(b.Calls().empty());
        EXPECT_EQ(b.Sprite.LastPose, 3u);
    }
    FDataBench tint(data); // the stage tint's check passes with a position
    tint.Sub(58, tint.DataOps());
    EXPECT_EQ(tint.Rig.Engine.FaultCode, 0);
}

TEST(BattleActorSubCommandsTest, StageTintFromData)
{
    // Offsets -3, 2, -128 (signed bytes 0-2), duration 4 (byte 3), mode 3 (byte 4), target 24 (byte 5).
    FDataBench b({0xFD, 2, 0x80, 4, 3, 24});
    FStageEffectChannels records;
    FStageTintTask tint(b.Rig.Engine, records);
    // The tint task has to be attached before the sub-command runs. The previous test shows that
    // without it, 58 passes its check and records no fault.
    b.Rig.Actors.Tint = &tint;
    b.Sub(58, b.DataOps());
    ExpectFault(b, {});
    EXPECT_EQ(tint.Tint.Active, 1);
    EXPECT_EQ(tint.Tint.Target, 24);
    // The duration byte 4 arrives as a total of 8, so the task counts in halves of the data's
    // unit.
    EXPECT_EQ(tint.Tint.Total, 8);
    EXPECT_EQ(tint.Tint.Mode, 3);
    EXPECT_EQ(tint.Tint.Offsets, (std::array<std::int16_t, 3>{-3, 2, -128}));
    // The product is -672, divided by 32 it is -21, and 24 - 21 leaves 3: the tint already has a
    // current level when the sub-command returns, before the task has run.
    EXPECT_EQ(tint.Tint.Current, 3); // 24 + (-28 x 24) / 32
    EXPECT_TRUE(b.Rig.Engine.HasTask(tint));
    // The tint goes to its task inside the engine and not through the show's services.
    EXPECT_TRUE(b.Calls().empty());
}

TEST(BattleActorSubCommandsTest, BattleCryOncePerSlot)
{
    struct FRow
    {
        std::uint8_t Kind;
        std::int32_t Effect;
    };
    // Maps a combatant's kind to its cry. The full number adds the actors' sound set, so kind 9 in
    // set 2 plays 2 x 65536 + 84 = 131156.
    const FRow rows[] = {{9, 84}, {10, 88}, {8, 97}, {5, 87}, {0, 82}};
    for (const FRow& row : rows)
    {
        SCOPED_TRACE(int{row.Kind});
        FSubBench b;
        SetSlot(b.Sprite, 3);
        b.Rig.Rules->Combatants[3].Kind = row.Kind;
        b.Rig.Actors.CryBankLoaded = 1;
        b.Rig.Actors.SoundSetNumber = 2;
        // Bit 0 is already set, as if slot 0 had cried. The mask must end as 1 | (1 << 3) = 9: the
        // new bit is added and the old one kept. The second call finds bit 3 set and stays silent;
        // clearing the mask lets the slot cry again.
        b.Rig.Actors.CryMask = 1;
        const std::string cry = "SoundEffect " + std::to_string(2 * 65536 + row.Effect);
        b.Sub(86);
        b.Sub(86);
        EXPECT_EQ(b.Calls(), (std::vector<std::string>{cry}));
        EXPECT_EQ(b.Rig.Actors.CryMask, 9);
        b.Rig.Actors.CryMask = 0;
        b.Sub(86);
        EXPECT_EQ(b.Calls(), (std::vector<std::string>{cry, cry}));
    }
    {
        // The bank is checked before the mask is touched, so the slot can still cry once a bank is
        // loaded.
        FSubBench b; // no cry bank
        b.Rig.Actors.SoundSetNumber = 2;
        b.Sub(86);
        EXPECT_TRUE(b.Calls().empty());
        EXPECT_EQ(b.Rig.Actors.CryMask, 0);
    }
    {
        FSubBench b; // no sound set: the slot has cried all the same
        b.Rig.Actors.CryBankLoaded = 1;
        b.Sub(86);
        EXPECT_TRUE(b.Calls().empty());
        EXPECT_EQ(b.Rig.Actors.CryMask, 1);
    }
    {
        FSubBench b; // a slot past the combatants
        // Slot 15 has no combatant to take a kind from. The sub-command must give up without
        // reading one, and without a fault.
        SetSlot(b.Sprite, 15);
        b.Rig.Actors.CryBankLoaded = 1;
        b.Rig.Actors.SoundSetNumber = 2;
        b.Sub(86);
        EXPECT_TRUE(b.Calls().empty());
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
    }
}

TEST(BattleActorSubCommandsTest, ShowSideBytes)
{
    // Rows that clear a byte set it to 1 first, so the zero is the sub-command's work. Sub-command
    // 96 derives its selector from the sprite's slot: 10 + 2 = 12.
    const FCase cases[] = {
        {"17 freezes the actors", 17, Ops(), nullptr,
         [](FSubBench& b) { EXPECT_EQ(b.Rig.Actors.Freeze, 1); }},
        {"19 thaws them", 19, Ops(), [](FSubBench& b) { b.Rig.Actors.Freeze = 1; },
         [](FSubBench& b) { EXPECT_EQ(b.Rig.Actors.Freeze, 0); }},
        {"55 sets the hold byte", 55, Ops(), nullptr, [](FSubBench& b) { EXPECT_EQ(b.Rig.Actors.Hold, 1); }},
        {"95 selects 1", 95, Ops(), nullptr, [](FSubBench& b) { EXPECT_EQ(b.Rig.Actors.ShowSelector, 1); }},
        {"96 selects the slot + 2", 96, Ops(), [](FSubBench& b) { SetSlot(b.Sprite, 10); },
         [](FSubBench& b) { EXPECT_EQ(b.Rig.Actors.ShowSelector, 12); }},
        {"106 ends the set's run", 106, Ops(), [](FSubBench& b) { b.Rig.Actors.SetRunning = 1; },
         [](FSubBench& b)
         {
             EXPECT_EQ(b.Rig.Actors.SetRunning, 0);
             EXPECT_EQ(b.Rig.Actors.HudMode, 1);
         }},
        {"90 locks the fade", 90, Ops(), nullptr, [](FSubBench& b) { EXPECT_EQ(b.Rig.Fade.Fade.Lock, 1); }},
        {"89 unlocks it", 89, Ops(), [](FSubBench& b) { b.Rig.Fade.Fade.Lock = 1; },
         [](FSubBench& b) { EXPECT_EQ(b.Rig.Fade.Fade.Lock, 0); }},
        {"98 with a current performance", 98, Ops(),
         [](FSubBench& b) { b.Rig.Actors.CurrentPerformance = 1; }},
        {"98 without one", 98, Ops(), nullptr, nullptr, SubFault(98)},
    };
    RunCases(cases);

    // Sub-commands 18 and 20 form a pair and need one bench for both. The first keeps the fog
    // colour aside, blackens it and pauses the objects; the second brings back (10, 20, 30) and
    // resumes them. Run on separate benches, 20 would have no saved colour to restore.
    FSubBench b;
    FBattleSpriteActors& a = b.Rig.Actors;
    a.FogFlag = 0;
    a.FogColour = {10, 20, 30};
    b.Sub(18);
    EXPECT_EQ(a.FogFlag, 1);
    EXPECT_EQ(a.FogColour, (std::array<std::uint8_t, 3>{}));
    EXPECT_EQ(a.ObjectsPaused, 1);
    b.Sub(20);
    EXPECT_EQ(a.FogFlag, 0);
    EXPECT_EQ(a.FogColour, (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(a.ObjectsPaused, 0);
}

TEST(BattleActorSubCommandsTest, NumbersWithoutASubCommandDoNothing)
{
    // These numbers are ignored, not refused: no fault, no service call, and speed, flags and
    // program counter untouched. Programs that contain them therefore keep running.
    for (const std::uint32_t number : {0u, 57u, 68u, 69u, 108u, 200u, 255u})
    {
        SCOPED_TRACE(number);
        FSubBench b;
        b.Sprite.SpeedX = 1;
        const std::uint32_t flags = b.Sprite.Flags;
        b.Sub(number, Ops(1, 2, 3));
        EXPECT_EQ(b.Rig.Engine.FaultCode, 0);
        EXPECT_TRUE(b.Calls().empty());
        EXPECT_EQ(b.Sprite.SpeedX, 1);
        EXPECT_EQ(b.Sprite.Flags, flags);
        EXPECT_EQ(b.Sprite.Pc, b.File.Position(0));
    }
    // Only the low 8 bits name the sub-command.
    FSubBench b;
    // 256 + 40 = 296 has 40 in its low byte, so it sets the x speed to 32 x 256 = 8192 exactly as
    // 40 does.
    b.Sub(256 + 40, Ops(1));
    EXPECT_EQ(b.Sprite.SpeedX, 8192);
}

// --- Through the byte-code --------------------------------------------------------------------------------

TEST(BattleActorSubCommandsTest, CommandFormsHandOverTheirOperands)
{
    {
        // 0xC3 and 0xEC / 0xF9 with operands; 0 and 108 let the run go on.
        FActorRig rig;
        // The trailing sub-command 95 serves as a marker: its selector can only become 1 if the
        // run got past those before it, including 0 and 108, which have no effect.
        FActorProgramFile& file = rig.AddProgram(
            FActorAssembler().Sub(0).Sub(108).Sub(40, {1}).Sub(82, {5, 3}).Sub(95).Op(0x8E).Finish());
        FSprite& sprite = rig.SpriteRunning(file);
        sprite.SoundBank = 1;
        rig.Run(sprite);
        EXPECT_EQ(rig.Engine.FaultCode, 0);
        EXPECT_EQ(sprite.SpeedX, 8192);
        EXPECT_EQ(rig.Actors.ShowSelector, 1);
        EXPECT_EQ(rig.Services.Calls, (std::vector<std::string>{"SoundEffectOnChannel 65541 3"}));
    }
    {
        // 0xF9 with a data position: D counts from the byte after the sub-command number.
        FActorRig rig;
        // The position should come out as (10, -10, 30). The data stands behind the ending opcode,
        // so it is never run as code.
        FActorProgramFile& file = rig.AddProgram(FActorAssembler()
                                                     .SubWithData(45, "place")
                                                     .Op(0x8E)
                                                     .Label("place")
                                                     .Bytes({10, 0, 0xF6, 0xFF, 30, 0})
                                                     .Finish());
        FSprite& sprite = rig.SpriteRunning(file);
        rig.Run(sprite);
        EXPECT_EQ(rig.Engine.FaultCode, 0);
        EXPECT_EQ(sprite.X, 10 << 16);
        EXPECT_EQ(sprite.Y, -10 * 65536);
        EXPECT_EQ(sprite.Z, 30 << 16);
    }
    {
        // 0xE8 reads its operands through a selector and gives no data position.
        FActorRig rig;
        // Selector 0 with the stack pointer at 0 reads Work[0], which holds 2, so sub-command 40
        // gives 2 x 32 x 256 = 16384. Sub-command 45 then has no data position: it faults with its
        // number, 45, added to the base, and X keeps its 7.
        FActorProgramFile& file = rig.AddProgram(
            FActorAssembler().SubFromRegisters(40, 0).SubFromRegisters(45, 0).Op(0x8E).Finish());
        FSprite& sprite = rig.SpriteRunning(file);
        sprite.StackPointer = 0;
        sprite.Work[0] = 2;
        sprite.X = 7;
        rig.Run(sprite);
        EXPECT_EQ(sprite.SpeedX, 16384);
        EXPECT_EQ(rig.Engine.FaultCode, SpriteFault::Unsupported);
        EXPECT_EQ(rig.Engine.FaultValue, 49965u);
        EXPECT_EQ(sprite.X, 7);
    }
}

TEST(BattleActorSubCommandsTest, SubCommand80WaitsForASignal)
{
    FActorRig rig;
    // A loop: wait for a signal, add 8192 to the x speed, jump back. The speed therefore counts
    // how often the wait let the program through.
    FActorProgramFile& file =
        rig.AddProgram(FActorAssembler().Label("top").Sub(80).Sub(41, {1}).ToLabel(0xE1, "top").Finish());
    FSprite& sprite = rig.SpriteRunning(file);
    // One run from a cleared wait. It must end with Wait at 1 again, so the program gives up
    // control in each run, whether or not a signal was there; otherwise the loop would never
    // return.
    const auto run = [&]
    {
        sprite.Wait = 0;
        rig.Run(sprite);
        EXPECT_EQ(sprite.Wait, 1);
    };
    for (int i = 0; i < 3; ++i)
        run();
    EXPECT_EQ(sprite.Pc, file.Position(0)); // the 0xC3 runs again
    EXPECT_EQ(sprite.SpeedX, 0);
    rig.Actors.SignalCounter = 2;
    // More runs than signals: two signals allow two passes, and the remaining runs must neither
    // add speed nor push the counter below zero.
    for (int i = 0; i < 5; ++i)
        run();
    EXPECT_EQ(rig.Actors.SignalCounter, 0);
    EXPECT_EQ(sprite.SpeedX, 2 * 8192); // once per signal
    EXPECT_EQ(sprite.Pc, file.Position(0));
    EXPECT_EQ(rig.Engine.FaultCode, 0);
}

TEST(BattleActorSubCommandsTest, SubCommand103WaitsForTheCamera)
{
    struct FRow
    {
        FShortVector EyeOffset;
        FShortVector TargetOffset;
        bool Passes;
    };
    // The camera counts as arrived when both the eye and the target are within 3 of their goals,
    // measured by a truncated square root. The offsets (2, 2, 2) give 12 and root 3; a lone -4 on
    // the target gives 4 and is enough to hold the wait.
    const FRow rows[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{2, 2, 2}, {-2, 2, -2}, true}, // the root of 12 is 3
        {{3, 3, 0}, {0, 0, 0}, false},  // the root of 18 is 4
        {{0, 0, 0}, {0, -4, 0}, false},
        {{-32768, -32768, -32768}, {0, 0, 0}, false}, // 3 x 2^30 does not wrap round to near
    };
    for (const FRow& row : rows)
    {
        // The loop variable is a reference into the array, so the subtraction gives the row's
        // index. With a copy it would be meaningless.
        SCOPED_TRACE(&row - rows);
        FActorRig rig;
        FActorProgramFile& file = rig.AddProgram(FActorAssembler().Sub(103).Sub(95).Op(0x9E).Finish());
        FSprite& sprite = rig.SpriteRunning(file);
        rig.Camera.EyeGoal = {100, -50, 300};
        rig.Camera.TargetGoal = {0, 10, -20};
        // Eye and target are placed at goal plus offset, with 16-bit wrapping. In the last row the
        // eye's y wraps from -32818 to 32718. The three squares add up to 3221225472, which is
        // beyond a signed 32-bit number and would turn negative there, looking close.
        rig.Camera.Eye = {Add16(100, row.EyeOffset.X), Add16(-50, row.EyeOffset.Y),
                          Add16(300, row.EyeOffset.Z)};
        rig.Camera.Target = {row.TargetOffset.X, Add16(10, row.TargetOffset.Y),
                             Add16(-20, row.TargetOffset.Z)};
        rig.Run(sprite);
        // Even when the camera has arrived, the run ends here. The difference is in the program
        // counter: past the two bytes of sub-command 103, or still on it. Sub-command 95 therefore
        // takes effect only in the second run.
        EXPECT_EQ(sprite.Wait, 1);
        EXPECT_EQ(sprite.Pc, file.Position(row.Passes ? 2 : 0));
        sprite.Wait = 0;
        rig.Run(sprite);
        EXPECT_EQ(rig.Actors.ShowSelector, row.Passes ? 1 : 0);
    }
}

} // namespace
} // namespace Varnoth
