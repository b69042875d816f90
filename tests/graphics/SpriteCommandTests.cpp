// The sequence machine's commands one by one: speeds and gravity in the motion unit, moves and random
// steps in the order of their draws, colours, blending, rotations and scales of the sprite and its
// anchors, models, and the register arithmetic with its faults.

#include "core/graphics/SpriteEngine.h"
#include "tests/graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FSpriteWorld;
using SpriteTest::Program;
using SpriteTest::WithPrograms;

// Draws of the engine's generator from seed 12345, the world's seed.
constexpr std::int32_t Draws[] = {21468, 9988, 22117, 3498};

// Runs one command straight on the world's owner sprite, so no program has to carry it. The fourth
// operand field, 1, says that a file position comes with the operands; the fifth is that position,
// one byte past the program counter. Commands with relative addresses, such as 0xF5, count from
// there.
void Command(FSpriteWorld& world, std::uint8_t code, std::uint8_t o0 = 0, std::uint8_t o1 = 0,
             std::uint8_t o2 = 0)
{
    world.Engine.RunCommandOn(world.Owner, code, FSpriteOperands{o0, o1, o2, 1, world.Owner.Pc + 1});
}

// Replaces the world in the holder, so each call starts from the same seed and the same default
// state. A reference obtained from an earlier call on that holder dangles after the next one,
// which is why the tests reopen a block for each world.
FSpriteWorld& Fresh(std::unique_ptr<FSpriteWorld>& holder, ISpriteEngineHost* host = nullptr)
{
    holder = std::make_unique<FSpriteWorld>(WithPrograms({{0x80}}), host);
    return *holder;
}

TEST(SpriteCommandTest, SpeedsInTheMotionUnit)
{
    std::unique_ptr<FSpriteWorld> holder;
    {
        // x = MotionUnit x 16E x o0s = 256 x 32 x 3, tx = x / 4096 = 6, Speed = tx << 8.
        FSpriteWorld& w = Fresh(holder);
        // In this world E is 2, which turns 16E into the 32 of the formula. 0xA0 sets the speed,
        // 0xA5 adds its signed operand to it, and 0x8A clears Speed together with the SpeedX
        // derived from it.
        w.Owner.MotionUnit = 256;
        Command(w, 0xA0, 3);
        EXPECT_EQ(w.Owner.Speed, 1536);
        EXPECT_EQ(w.Owner.SpeedX, 1536); // ((1536 >> 4) << 8) / 256 x 1024 >> 6
        EXPECT_EQ(w.Owner.SpeedZ, 0);
        Command(w, 0xA5, 0xFF); // -1: tx = -8192 / 4096 = -2
        EXPECT_EQ(w.Owner.Speed, 1536 - 512);
        Command(w, 0x8A);
        EXPECT_EQ(w.Owner.Speed, 0);
        EXPECT_EQ(w.Owner.SpeedX, 0);
    }
    {
        // The vertical speed depends on whether a host is present. Without one, the saved 999
        // replaces the 1536 that operand 3 would give, and 0xA6 leaves SpeedY as it is.
        FSpriteWorld& w = Fresh(holder);
        w.Owner.MotionUnit = 256;
        Command(w, 0xA1, 3);
        EXPECT_EQ(w.Owner.SpeedY, 1536); // (1536 << 8) / 256
        w.Owner.SavedSpeed = 999;        // without a host the saved value wins
        Command(w, 0xA1, 3);
        EXPECT_EQ(w.Owner.SpeedY, 999);
        Command(w, 0xA6, 3); // only under a host
        EXPECT_EQ(w.Owner.SpeedY, 999);
    }
    {
        Support::FRecordingSpriteHost host;
        FSpriteWorld& w = Fresh(holder, &host);
        w.Owner.MotionUnit = 256;
        // Under a host the same saved value is passed over and the computed speed is used. 0xA6
        // then adds to it: (6 << 16) / 256 = 1536, which makes 3072 in all.
        w.Owner.SavedSpeed = 999;
        Command(w, 0xA1, 3);
        EXPECT_EQ(w.Owner.SpeedY, 1536);
        Command(w, 0xA6, 3);
        EXPECT_EQ(w.Owner.SpeedY, 1536 + (6 << 16) / 256);
    }
    {
        FSpriteWorld& w = Fresh(holder);
        // Bits 7 to 18 of AnimFlags hold the divisor used by the vertical speed. With all twelve
        // bits clear there is nothing to divide by, so the command has to report a fault, with its
        // own code as the value, instead of dividing by zero.
        w.Owner.AnimFlags &= ~(0xFFFu << 7);
        Command(w, 0xA1, 3);
        EXPECT_EQ(w.Engine.FaultCode, SpriteFault::Unsupported);
        EXPECT_EQ(w.Engine.FaultValue, 0xA1u);
    }
}

TEST(SpriteCommandTest, GravityCommandWrapsAsTheConsole)
{
    struct FCase
    {
        std::int16_t MotionUnit;
        std::uint8_t Operand;
        std::uint32_t Divisor;
        std::int32_t ExtraSteps;
        std::int32_t SavedGravity;
        std::int32_t Gravity;
    };
    // The two closing factors of 2 in the first case come from ExtraSteps = 1. With ExtraSteps = 0
    // both are 1, so the second case gives -128 x 256 x 32 / 256 = -4096. The third case pins
    // 32-bit wrapping: 65,536 squared is 2^32, and a wider intermediate would give a large gravity
    // instead of 0.
    const FCase cases[] = {
        {4096, 2, 256, 1, 0, 16384},    // a = 128, b = 256^2 / 256 = 256, 128 x 256 x 32 / 256 x 2 x 2
        {4096, 0xFE, 256, 0, 0, -4096}, // a = -128
        {4096, 2, 1, 1, 0, 0},          // (65,536 / 1)^2 wraps to 0
        {4096, 2, 256, 1, 77, 77},      // the saved gravity without a host
    };
    for (const FCase& c : cases)
    {
        std::unique_ptr<FSpriteWorld> holder;
        FSpriteWorld& w = Fresh(holder);
        w.Engine.ExtraSteps = c.ExtraSteps;
        w.Owner.MotionUnit = c.MotionUnit;
        w.Owner.SavedGravity = c.SavedGravity;
        // Only the divisor's twelve bits are replaced, so the sprite's other animation flags keep
        // their defaults. A case's divisor must stay below 4096 or it would spill into the flags
        // above.
        w.Owner.AnimFlags = (w.Owner.AnimFlags & ~(0xFFFu << 7)) | (c.Divisor << 7);
        Command(w, 0xA3, c.Operand);
        // The operand is widened to int because a stream prints an 8-bit integer as a character.
        EXPECT_EQ(w.Owner.Gravity, c.Gravity) << int{c.Operand} << " at divisor " << c.Divisor;
    }
}

TEST(SpriteCommandTest, TurnsMovesAndPlacements)
{
    std::unique_ptr<FSpriteWorld> holder;
    FSpriteWorld& w = Fresh(holder);
    FSprite& s = w.Owner;
    s.MoveDirection = 100;
    // One operand step is 16 direction units: 0xFE is -2, so the direction goes from 100 to 100 -
    // 32 = 68.
    Command(w, 0xA8, 0xFE);
    EXPECT_EQ(s.MoveDirection, 68);
    s.Scale = 8192;
    Command(w, 0xA9, 3); // 8192 x 3 / 4096 = 6 units
    EXPECT_EQ(s.X, 6 << 16);
    // Mirroring reverses the relative x step, so the same operand takes the sprite from 6 back to
    // 0. The flag stays set for the rest of the test, and the y and z steps and the absolute
    // placements below show no change of sign.
    s.AnimFlags |= SpriteAnimFlags::FacingMirrored;
    Command(w, 0xA9, 3);
    EXPECT_EQ(s.X, 0);
    Command(w, 0xAA, 0xFF); // y: -2
    EXPECT_EQ(s.Y, -2 << 16);
    s.SizeFactor = 512;
    Command(w, 0xAB, 3); // z: 6 x 512 / 1024 = 3
    EXPECT_EQ(s.Z, 3 << 16);
    // The operand is read as unsigned here; read as a signed byte, 200 would come out as -56.
    Command(w, 0xAD, 200);
    EXPECT_EQ(s.Bounce(), 200u);
    // Absolute placements take a 16-bit word, low byte first: 0xFB, 0xFF is 0xFFFB, or -5. Neither
    // the doubled scale nor mirroring alters x, and z is likewise taken as it stands. Only the
    // height below is scaled, because it is measured from the floor: 10 + 8 = 18, with no halving
    // by the size factor.
    Command(w, 0xED, 0xFB, 0xFF); // x = -5
    EXPECT_EQ(s.X, -5 << 16);
    Command(w, 0xEF, 0x10, 0x00);
    EXPECT_EQ(s.Z, 16 << 16);
    s.Floor = 10;
    Command(w, 0xEE, 4, 0); // floor + 4 x 8192 / 4096
    EXPECT_EQ(s.Y, 18 << 16);

    // Repeated motion: o0 / E steps.
    s.SizeFactor = 0;
    // With E = 2, operand 5 gives 5 / 2 = 2 whole steps and the remainder is dropped. Two steps at
    // 0x10000 move x by two units. The size factor is back at 0, which leaves the movement
    // unscaled.
    s.X = 0;
    s.SpeedX = 0x10000;
    s.Flags |= SpriteFlags::FreeMotion;
    Command(w, 0xC5, 5);
    EXPECT_EQ(s.X, 2 << 16);
}

TEST(SpriteCommandTest, RandomCommandsDrawInTheirOrder)
{
    std::unique_ptr<FSpriteWorld> holder;
    {
        FSpriteWorld& w = Fresh(holder);
        w.Owner.MoveDirection = 1000;
        // Subtracting half the operand centres the random turn on zero. Here 220 x 64 >> 8 = 55,
        // and 16 x (55 - 32) = 368, so the direction becomes 1368.
        Command(w, 0xAC, 64); // r = 21468 & 0xFF = 220: 16 x ((220 x 64 >> 8) - 32)
        EXPECT_EQ(w.Owner.MoveDirection, 1000 + 16 * (((220 * 64) >> 8) - 32));
    }
    {
        FSpriteWorld& w = Fresh(holder);
        Command(w, 0xC0, 100); // m = (220 x 100 >> 8) = 85, then the direction draw
        const std::int32_t m = (220 * 100) >> 8;
        // The second draw is the angle, and z takes the negative sine. The length must be drawn
        // first: with the draws swapped, both the length and the angle would differ.
        EXPECT_EQ(w.Owner.X, CosFixed(Draws[1]) * m * 16);
        EXPECT_EQ(w.Owner.Z, -SinFixed(Draws[1]) * m * 16);
    }
    {
        // The length draw, then the x angle, then the y angle.
        FSpriteWorld& w = Fresh(holder);
        w.Owner.X = 7 << 16;
        w.Owner.Y = -3 << 16;
        Command(w, 0xC1, 100);
        const std::int16_t m = (220 * 100) >> 8;
        // Rebuilds the expected point for a given pair of angles: the vector (m, 0, 0) is rotated,
        // then moved to the sprite's starting place in whole units. Taking the angles as
        // parameters allows the swapped pair to be computed as well.
        const auto at = [&](std::int32_t ax, std::int32_t ay)
        {
            FFixedTransform t = MakeRotationMatrixXyz(
                FShortVector{static_cast<std::int16_t>(ax), static_cast<std::int16_t>(ay), 0});
            t.Translation = FLongVector{7, -3, 0};
            return RotateTranslateShort(t, FShortVector{m, 0, 0});
        };
        const FShortVector expected = at(Draws[1], Draws[2]);
        // Proves that the order of the two angle draws matters for these values. If both orders
        // led to the same point, the checks below would pass even with x and y exchanged.
        ASSERT_NE(expected, at(Draws[2], Draws[1]));
        EXPECT_EQ(w.Owner.X, expected.X * 65536);
        EXPECT_EQ(w.Owner.Y, expected.Y * 65536);
        EXPECT_EQ(w.Owner.Z, expected.Z * 65536);
    }
    {
        FSpriteWorld& w = Fresh(holder);
        w.Owner.SpeedX = 0x10000;
        Command(w, 0xC4, 64);
        // The speed vector is turned about z by the same centred angle as in the first block, 368
        // units. The last check makes sure that the turn is a real one, since an unturned speed
        // would leave SpeedY at 0.
        const FLongVector turned =
            ApplyMatrixToLongVector(MakeRotationMatrixXyz(FShortVector{
                                        0, 0, static_cast<std::int16_t>(16 * (((220 * 64) >> 8) - 32))}),
                                    FLongVector{0x10000, 0, 0});
        EXPECT_EQ(w.Owner.SpeedX, turned.X);
        EXPECT_EQ(w.Owner.SpeedY, turned.Y);
        EXPECT_NE(w.Owner.SpeedY, 0);
    }
}

TEST(SpriteCommandTest, FaceTheLink)
{
    // Angles are counted in 4096 units a turn, and entry k holds the arctangent of k / 1024. Equal
    // distances in x and z give a ratio of 1, whose angle is 45 degrees, or 512 units. The table
    // is declared before the world, so it outlives the engine's pointer to it.
    FArctangentTable table{};
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = static_cast<std::int16_t>(
            std::lround(std::atan(static_cast<double>(k) / 1024.0) * 4096.0 / (2.0 * std::numbers::pi)));
    std::unique_ptr<FSpriteWorld> holder;
    FSpriteWorld& w = Fresh(holder);
    FSprite target;
    target.X = 10 << 16;
    target.Z = 10 << 16;
    Command(w, 0x8C);
    EXPECT_EQ(w.Engine.FaultCode, SpriteFault::Unsupported); // no link
    EXPECT_EQ(w.Engine.FaultValue, 0x8Cu);
    // Both refusals carry the same fault code. Without clearing the first, the check for the
    // absent table would pass on the old fault.
    w.Engine.ClearFault();
    w.Owner.Link = &target;
    Command(w, 0x8C);
    EXPECT_EQ(w.Engine.FaultCode, SpriteFault::Unsupported); // no table
    w.Engine.ClearFault();
    w.Engine.ArctangentTable = &table;
    Command(w, 0x8C);
    EXPECT_EQ(w.Engine.FaultCode, 0);
    // The angle is negated because z runs against the sine, as in the 0xC0 test: from direction
    // 3584 the sine is negative, so z grows towards the target at (10, 10). The result is kept
    // within one turn, 0 to 4095.
    EXPECT_EQ(w.Owner.MoveDirection, 4096 - 512); // the eighth turn, negated
    EXPECT_EQ(w.Owner.Facing, 4096 - 512);
}

TEST(SpriteCommandTest, ColoursClampAndModelColoursGoToTheHost)
{
    std::unique_ptr<FSpriteWorld> holder;
    {
        FSpriteWorld& w = Fresh(holder);
        FSprite& s = w.Owner;
        s.Red = 100;
        s.Green = 250;
        s.Blue = 5;
        s.SetBuiltParts(2);
        // 0xF2 adds signed bytes and clamps each channel to 0 to 255: 100 - 128 = -28 becomes 0,
        // 250 + 10 = 260 becomes 255, and 5 - 3 = 2 stays. Two parts count as built, so the new
        // colour must reach them too.
        Command(w, 0xF2, 0x80, 10, 0xFD);
        EXPECT_EQ(s.Red, 0);
        EXPECT_EQ(s.Green, 255);
        EXPECT_EQ(s.Blue, 2);
        EXPECT_EQ(s.Parts[1].Colour, s.Colour()); // class 1: the parts take the colour
        Command(w, 0xF1, 1, 2, 3);
        // The word holds red in its lowest byte, then green and blue, with the primitive code on
        // top. 0x91 and 0x92 change only bit 0 of that code, 0x2C against 0x2D.
        EXPECT_EQ(s.Parts[0].Colour, 0x2D030201u);
        Command(w, 0x91); // texture modulated by the colour
        EXPECT_EQ(s.Parts[0].Colour >> 24, 0x2Cu);
        Command(w, 0x92); // raw texture
        EXPECT_EQ(s.Parts[0].Colour >> 24, 0x2Du);
    }
    {
        Support::FRecordingSpriteHost host;
        FSpriteWorld& w = Fresh(holder, &host);
        FSprite& s = w.Owner;
        // With class 2, kind 15 and a model set, the same commands work on ModelColour instead of
        // the sprite's own channels. The change is also copied and reported to the host, which
        // sees the unclamped values.
        s.Flags = (s.Flags & ~SpriteFlags::ClassMask) | 2;
        s.SetKind(15);
        s.Model = w.File.get();
        s.ModelColour = {100, 250, 5};
        Command(w, 0xF2, 0x80, 10, 0xFD);
        EXPECT_EQ(s.ModelColour, (std::array<std::int16_t, 3>{-28, 260, 2})); // models take no clamp
        EXPECT_EQ(s.ModelColourCopy, s.ModelColour);
        EXPECT_EQ(host.Log, (std::vector<std::string>{"ModelColourChanged -28 260 2"}));
        // A private model colour is still changed but no longer reported, so the log keeps its
        // single entry.
        s.BuildFlags |= SpriteBuildFlags::ModelColourPrivate;
        Command(w, 0xF2, 1, 1, 1);
        EXPECT_EQ(host.Log.size(), 1u);
        Command(w, 0xF1, 7, 8, 9);
        EXPECT_EQ(s.ModelColour, (std::array<std::int16_t, 3>{7, 8, 9}));
    }
}

TEST(SpriteCommandTest, BlendGoesIntoTheParts)
{
    std::unique_ptr<FSpriteWorld> holder;
    FSpriteWorld& w = Fresh(holder);
    FSprite& s = w.Owner;
    s.SetBuiltParts(1);
    // Bits 5 and 6 hold the semi-transparency. Starting with both set shows that the command
    // replaces them: mode 3 gives 2 << 5 with the low bits 0x1F kept, or 0x5F. A plain OR would
    // leave 0x7F.
    s.Parts[0].Texpage = 0x7F;
    Command(w, 0xBA, 3);
    EXPECT_EQ(s.BlendMode(), 3u);
    EXPECT_EQ(s.PrimitiveCode & 2, 2);
    EXPECT_EQ(s.Parts[0].Texpage, 0x5F); // mode 3 is semi-transparency 2
    Command(w, 0xBA, 0);
    EXPECT_EQ(s.Parts[0].Texpage, 0x1F);
    EXPECT_EQ(s.PrimitiveCode & 2, 0);
}

TEST(SpriteCommandTest, RotationsAndScales)
{
    std::unique_ptr<FSpriteWorld> holder;
    FSpriteWorld& w = Fresh(holder);
    FSprite& s = w.Owner;
    // The flag is cleared first so that the check after the command proves that the rotation
    // itself raised it.
    s.Flags &= ~SpriteFlags::TransformChanged;
    Command(w, 0xAE, 2);
    EXPECT_EQ(s.RotationZ, 32);
    EXPECT_TRUE(s.Flags & SpriteFlags::TransformChanged);
    s.AnimFlags |= SpriteAnimFlags::FacingMirrored;
    Command(w, 0xAE, 2);
    EXPECT_EQ(s.RotationZ, 0);
    Command(w, 0xAF, 1);
    EXPECT_EQ(s.RotationZ, -16);
    // One step is again 16 units. These byte commands for x and y ignore mirroring, which is still
    // on; the word form for y further down is negated by it.
    Command(w, 0xB6, 0xFF);
    EXPECT_EQ(s.RotationX, -16);
    Command(w, 0xB7, 4);
    EXPECT_EQ(s.RotationY, 64);
    // Rotation words: 8 x (w & 0x1FF), added unless bit 12, negated for y and z when mirrored.
    Command(w, 0xCD, 0x10, 0x00);
    EXPECT_EQ(s.RotationX, -16 + 128);
    Command(w, 0xCD, 0x10, 0x10);
    EXPECT_EQ(s.RotationX, 128);
    Command(w, 0xCE, 0x10, 0x00);
    EXPECT_EQ(s.RotationY, 64 - 128);
    // Bits 9 to 11 choose the target, with 0 for the sprite itself. The word 0x1410 has bit 12 set
    // and group 2, and its value 0x10 gives 128, negated by mirroring. The word 0x0601 has bit 12
    // clear and group 3, so running it twice adds 8 + 8 = 16.
    Command(w, 0xCF, 0x10, 0x14); // anchor group 2, set
    EXPECT_EQ(s.Anchors[2].AngleZ, -128);
    Command(w, 0xCD, 0x01, 0x06); // anchor group 3, added
    Command(w, 0xCD, 0x01, 0x06);
    EXPECT_EQ(s.Anchors[3].AngleX, 16);

    // The byte sets both scales in units of 256: 0x10 x 256 = 4096. The word commands add twice
    // their operand: 0xE7 raises both scales by 200, and 0xEA then lowers only the y scale by 200.
    Command(w, 0xB5, 0x10);
    EXPECT_EQ(s.Scale, 4096);
    EXPECT_EQ(s.ScaleY, 4096);
    Command(w, 0xE7, 100, 0);
    EXPECT_EQ(s.Scale, 4296);
    Command(w, 0xEA, 0x9C, 0xFF); // -100
    EXPECT_EQ(s.ScaleY, 4296 - 200);

    // Without rotation these leave the sprite alone.
    s.HasRotation = 0;
    const std::int16_t x = s.RotationX;
    Command(w, 0xB6, 5);
    Command(w, 0xCD, 0x10, 0x10);
    Command(w, 0xE9, 5, 0);
    Command(w, 0xB5, 0x20);
    EXPECT_EQ(s.RotationX, x);
    EXPECT_EQ(s.Scale, 4296);

    // An anchor word for a sprite whose anchors a model replaced.
    s.HasRotation = 1;
    s.AnchorsPresent = 0;
    s.Model = w.File.get();
    // The word 0x0210 names anchor group 1, and that number becomes the fault's value.
    Command(w, 0xCF, 0x10, 0x02);
    EXPECT_EQ(w.Engine.FaultCode, SpriteFault::AnchorsReplaced);
    EXPECT_EQ(w.Engine.FaultValue, 1u);
}

TEST(SpriteCommandTest, ModelsTakeTheRememberedCellArea)
{
    std::unique_ptr<FSpriteWorld> holder;
    FSpriteWorld& w = Fresh(holder);
    FSprite& s = w.Owner;
    // The cell area is first remembered in the engine and then handed to the next model set by
    // 0xF5. Handing it over clears the engine's mark, so a later model does not inherit it.
    Command(w, 0x8D);
    EXPECT_EQ(w.Engine.ModelCellsSet, 1);
    EXPECT_EQ(w.Engine.ModelCellAreaX, 640);
    const std::uint32_t position = s.Pc + 1;
    Command(w, 0xF5, 0x10, 0x00, 0xFF); // s24 = -0xFFF0
    EXPECT_EQ(s.Model, w.File.get());
    // The 24-bit offset is sign-extended and counted from the operand position, not from the start
    // of the file. The expected value is unsigned, so it wraps if that position is below 0xFFF0.
    EXPECT_EQ(s.ModelPos, position - 0xFFF0);
    EXPECT_EQ(s.ModelCellsSet, 1);
    EXPECT_EQ(s.ModelCellAreaX, 640);
    EXPECT_EQ(w.Engine.ModelCellsSet, 0);
    // Taking a model gives up the sprite's parts and anchors. An anchor rotation after this leads
    // to the AnchorsReplaced fault tested above.
    EXPECT_EQ(s.AnchorsPresent, 0);
    EXPECT_EQ(s.PartCapacity, 0);

    w.Engine.RunCommandOn(s, 0xF5, FSpriteOperands{}); // without a position
    EXPECT_EQ(w.Engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(w.Engine.FaultValue, 0xF5u);
}

TEST(SpriteCommandTest, CommandsThatFaultAsUnsupported)
{
    struct FCase
    {
        std::uint8_t Code;
        bool WithPosition;
        std::uint32_t Value;
    };
    // Value is simply the command's code in decimal. 0xFC and 0xE0 run without a file position
    // here, while the sound commands 0xB0 and 0xB9 have a position but no host; under the
    // recording host of the sound test they play.
    const FCase cases[] = {
        {0xFC, false, 252}, {0xF6, true, 246}, {0xF7, true, 247}, {0xE0, false, 224},
        {0xA4, true, 164},  {0xB0, true, 176}, {0xB9, true, 185}, {0xBD, true, 189},
    };
    for (const FCase& c : cases)
    {
        std::unique_ptr<FSpriteWorld> holder;
        FSpriteWorld& w = Fresh(holder);
        w.Engine.RunCommandOn(
            w.Owner, c.Code, FSpriteOperands{1, 0, 0, c.WithPosition ? std::uint8_t{1} : std::uint8_t{0}, 0});
        EXPECT_EQ(w.Engine.FaultCode, SpriteFault::Unsupported) << int{c.Code};
        EXPECT_EQ(w.Engine.FaultValue, c.Value) << int{c.Code};
    }
}

TEST(SpriteCommandTest, SmallSettings)
{
    std::unique_ptr<FSpriteWorld> holder;
    FSpriteWorld& w = Fresh(holder);
    FSprite& s = w.Owner;
    Command(w, 0xA2, 0x5A);
    EXPECT_EQ((s.Flags >> 8) & 0xFF, 0x5Au);
    // Only the low part of the operand counts: 0x47 gives direction 7.
    Command(w, 0xB3, 0x47);
    EXPECT_EQ(s.DirectionIndex(), 7u);
    Command(w, 0xBB, 0xFE);
    Command(w, 0xBB, 0xFE);
    EXPECT_EQ(s.UserValue, -4);
    Command(w, 0xBF, 200);
    EXPECT_EQ(s.HeightTop, 200);
    Command(w, 0xC6, 0x81);
    EXPECT_EQ(s.Tag, 0x81);
    // The word is 0x9234, low byte first. The tag is a signed 16-bit value, so the expected number
    // needs the cast to compare equal. The single-byte form above is not sign-extended: 0x81 stays
    // 129.
    Command(w, 0xC9, 0x34, 0x92);
    EXPECT_EQ(s.Tag, static_cast<std::int16_t>(0x9234));
    s.StepFlags &= ~SpriteStepFlags::NoHost; // tags only without a host
    Command(w, 0xC6, 1);
    EXPECT_EQ(s.Tag, static_cast<std::int16_t>(0x9234));
    // The stack grows downwards from 16. Reserving 5 bytes leaves the pointer at 11, and the push
    // then lowers it to 10 before it stores its byte.
    Command(w, 0xB8, 5);
    EXPECT_EQ(s.StackPointer, 11);
    Command(w, 0xB4, 0x66);
    EXPECT_EQ(s.Work[10], 0x66);

    // Switching files between the own and the alternative one.
    FSpriteWorld alternative(WithPrograms({{0x80}}));
    // 0x90 is a toggle, and the release flag records which of the two files is in use. The second
    // world serves only to provide and keep alive another file.
    s.AltFile = alternative.File.get();
    Command(w, 0x90);
    EXPECT_EQ(s.File, alternative.File.get());
    EXPECT_TRUE(s.ReleaseFlags & SpriteReleaseFlags::AltFileAttached);
    Command(w, 0x90);
    EXPECT_EQ(s.File, w.File.get());
    EXPECT_FALSE(s.ReleaseFlags & SpriteReleaseFlags::AltFileAttached);
}

TEST(SpriteCommandTest, SoundsGoToTheHost)
{
    Support::FRecordingSpriteHost host;
    std::unique_ptr<FSpriteWorld> holder;
    FSpriteWorld& w = Fresh(holder, &host);
    // The bank 3 must show up only in the second log line: 0xB0 leaves the bank to the host, while
    // 0xB9 names the sprite's own.
    w.Owner.SoundBank = 3;
    Command(w, 0xB0, 7);
    Command(w, 0xB9, 9);
    EXPECT_EQ(host.Log, (std::vector<std::string>{"PlaySound 7 host bank", "PlaySound 9 bank 3"}));
}

struct FArithmeticCase
{
    const char* Name;
    std::uint8_t A, B; // work bytes 12 and 13
    FBytes Command;    // with selector 0 for byte 12 and 1 for byte 13
    std::uint8_t Expected12, Expected13;
    std::uint32_t Fault = 0; // fault 1's value
};

TEST(SpriteCommandTest, RegisterArithmetic)
{
    // Byte results wrap at 256: 200 + 100 gives 44 and 20 x 13 gives 4. In the signed division
    // only the divisor is signed: 200 / -2 = -100, stored as 0x9C. Shift counts keep five bits, so
    // 33 acts as 1. The 16-bit forms treat byte 13 as the high half: 0x0181 << 4 = 0x1810.
    // Division by zero leaves the register untouched.
    const FArithmeticCase cases[] = {
        {"add", 200, 100, {0xD0, 0, 1}, 44, 100},
        {"add (0xD3)", 1, 2, {0xD3, 0, 1}, 3, 2},
        {"add (0xDD)", 1, 2, {0xDD, 0, 1}, 3, 2},
        {"add (0xDE)", 255, 2, {0xDE, 0, 1}, 1, 2},
        {"multiply", 20, 13, {0xD1, 0, 1}, 4, 13},
        {"divide", 200, 7, {0xD2, 0, 1}, 28, 7},
        {"divide (0xD5)", 255, 16, {0xD5, 0, 1}, 15, 16},
        {"divide by zero", 200, 0, {0xD2, 0, 1}, 200, 0, 0xD2},
        {"add a constant", 250, 0, {0xD6, 0, 10}, 4, 0},
        {"multiply by a constant", 16, 0, {0xD7, 0, 17}, 16, 0},
        {"signed division", 200, 0, {0xD8, 0, 0xFE}, 0x9C, 0},
        {"signed division by zero", 200, 0, {0xD8, 0, 0}, 200, 0, 0xD8},
        {"shift left", 0x81, 0, {0xD9, 0, 1}, 0x02, 0},
        {"shift left by a count past 31", 0x81, 0, {0xD9, 0, 33}, 0x02, 0},
        {"arithmetic shift right", 0x80, 0, {0xDA, 0, 1}, 0xC0, 0},
        {"16-bit shift left", 0x81, 0x01, {0xDB, 0, 4}, 0x10, 0x18},
        {"16-bit logical shift right", 0x01, 0x80, {0xDC, 0, 4}, 0x00, 0x08},
        {"set", 1, 2, {0xDF, 0, 0x77}, 0x77, 2},
        {"16-bit set", 1, 2, {0xE6, 0, 0x33}, 0x33, 0},
        {"a random byte up to k", 1, 2, {0xE5, 0, 200}, 171, 2}, // (220 x 200) >> 8
        {"a selector past the registers", 1, 2, {0xD0, 0x7F, 1}, 1, 2},
    };
    for (const FArithmeticCase& c : cases)
    {
        // Reserving 4 bytes moves the stack pointer from 16 to 12, which is why selectors 0 and 1
        // reach work bytes 12 and 13. Both are loaded before the command under test runs, and the
        // wait after it ends the step.
        const FBytes program = Program({{0xB8, 4, 0xDF, 0, c.A, 0xDF, 1, c.B}, c.Command, {0x30, 0x80}});
        FSpriteWorld world(WithPrograms({program}));
        world.RunOwner(0);
        EXPECT_EQ(world.Owner.Work[12], c.Expected12) << c.Name;
        EXPECT_EQ(world.Owner.Work[13], c.Expected13) << c.Name;
        if (c.Fault != 0)
        {
            EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Unsupported) << c.Name;
            // The selector case is recognised by its operand, since the table's Fault field covers
            // only unsupported commands.
            EXPECT_EQ(world.Engine.FaultValue, c.Fault) << c.Name;
        }
        else if (c.Command[1] == 0x7F)
            EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Stack) << c.Name;
        else
            EXPECT_EQ(world.Engine.FaultCode, 0) << c.Name;
    }
}

TEST(SpriteCommandTest, ArithmeticReadsDataBytes)
{
    // 0: data block at 14; 3: reserve 4; 5: work 12 = 3; 8: work 12 += data byte 1; 11: wait; 12: end;
    // 14: the block, 10 and 20.
    const FBytes program = Program(
        {Support::SpriteCommand16(0xCC, 14), {0xB8, 4, 0xDF, 0, 3, 0xD0, 0, 0x81, 0x30, 0x80, 0x83, 10, 20}});
    // The top bit of selector 0x81 turns the read from the work bytes to the data block, and the
    // rest is the index. Byte 1 of the block is 20, so work byte 12 becomes 3 + 20 = 23. The block
    // lies behind the end command and is never run.
    FSpriteWorld world(WithPrograms({program}));
    world.RunOwner(0);
    EXPECT_EQ(world.Engine.FaultCode, 0);
    EXPECT_EQ(world.Owner.Work[12], 23);
}

} // namespace
} // namespace Varnoth
