// Sprite objects: initialisation with and without a host, animation starts and their faults, facing
// octants and quadrants with the replay they cause, speeds, gravity, the floor and bounces, the extent
// of the first frame, and bringing a saved sprite back.

#include "core/graphics/SpriteEngine.h"
#include "tests/graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FourFrames;
using SpriteTest::FSpriteWorld;
using SpriteTest::WithPrograms;

// Building FSpriteWorld has already run the initialisation and the start of animation 0. That is
// why the checks follow without an engine call of their own and why the start counter reads 1.
TEST(SpriteMotionTest, InitSpriteWithoutAHost)
{
    Support::FSpriteFileSpec spec = FourFrames();
    spec.DataTable = {9, 8, 7};
    FSpriteWorld world(spec);
    const FSprite& s = world.Owner;
    EXPECT_EQ(s.PrimitiveCode, 0x2D);
    EXPECT_EQ(s.Divisor(), 256);
    EXPECT_EQ(s.Scale, 4096);
    EXPECT_EQ(s.ScaleY, 4096);
    EXPECT_EQ(s.PartClass(), 1u);
    EXPECT_TRUE(s.Flags & SpriteFlags::TransformChanged);
    EXPECT_TRUE(s.Flags & SpriteFlags::PaletteUpload);
    EXPECT_TRUE(s.StepFlags & SpriteStepFlags::NoHost);
    EXPECT_TRUE(s.StepFlags & SpriteStepFlags::Running);
    EXPECT_EQ(s.PartCapacity, 4);
    EXPECT_EQ(s.ActiveBinding(), &s.OwnBinding);
    EXPECT_EQ(s.OwnBinding.CellAreaX, 640); // the owner's cells without a host
    EXPECT_EQ(s.OwnBinding.CellAreaY, 256);
    EXPECT_EQ(s.OwnBinding.PaletteY, 480);
    EXPECT_EQ(s.TablePos, world.Written.DataTable);
    EXPECT_EQ(s.AnimationStarts, 1u);
    EXPECT_EQ(s.Pc, world.ProgramAt(0));
    EXPECT_EQ(s.Wait, 1);
    // 63 is the place before the first entry of a direction list. The index then runs 0, 1, 2, so
    // three direction steps from here end at 2, as the replay test further down expects.
    EXPECT_EQ(s.DirectionIndex(), 63u);

    FSprite paletted;
    world.Engine.InitSprite(paletted, world.File.get(), 0, 0, 0, 0, 0x1B);
    // Only the low nibble of 0x1B counts as the set. Bits 16 to 23 hold that 0xB twice, which
    // gives 0xBB.
    EXPECT_EQ((paletted.Flags >> 16) & 0xFF, 0xBBu); // the set in both nibbles
}

// The host has to exist before the world, because initialisation picks the flags and the default
// scale by its presence. Declaring it first also makes it outlive the world that was given its
// address.
TEST(SpriteMotionTest, InitSpriteUnderAHostMovesPlainCells)
{
    Support::FRecordingSpriteHost host;
    Support::FSpriteFileSpec spec = FourFrames();
    spec.PaletteRow = 21;
    FSpriteWorld world(spec, &host);
    FSprite& s = world.Owner;
    EXPECT_FALSE(s.StepFlags & SpriteStepFlags::NoHost);
    EXPECT_EQ(world.Engine.PaletteRow, 21);
    EXPECT_EQ(s.Scale, 8192); // the engine's default scale under a host
    // The start of animation 0 gave the binding the sprite's own cell area.
    EXPECT_EQ(s.OwnBinding.CellAreaX, 0);
    // Attaching a plain file moves its cells to the host's area.
    FSpriteWorld plain(FourFrames());
    // The sprite and the engine belong to the first world, and only the file comes from the
    // second. The binding held 0 before this call, so 768 and 256 can only come from the
    // attachment.
    world.Engine.AttachFile(s, plain.File.get());
    EXPECT_EQ(s.OwnBinding.CellAreaX, 768);
    EXPECT_EQ(s.OwnBinding.CellAreaY, 256);

    // A compact file takes the cells of the palette source, or the sprite's own.
    Support::FSpriteFileSpec compact = FourFrames();
    compact.Compact = true;
    compact.CompactParts = {Support::FSpriteCompactPartSpec{}};
    FSpriteWorld other(compact, &host);
    // This sprite is put together by hand so that its own cell area is set before the start reads
    // it. The binding, the choice of that binding and the own file must all be in place before
    // StartAnimation. The values 1 to 4 are fillers that the start has to replace with 320 and
    // 128.
    FSprite s2;
    s2.CellAreaX = 320;
    s2.CellAreaY = 128;
    other.Engine.BindSequence(s2.OwnBinding, other.File.get(), 1, 2, 3, 4);
    s2.UseOwnBinding();
    s2.OwnFile = other.File.get();
    other.Engine.StartAnimation(s2, 0);
    EXPECT_EQ(s2.OwnBinding.CellAreaX, 320);
    EXPECT_EQ(s2.OwnBinding.CellAreaY, 128);
}

TEST(SpriteMotionTest, StartAnimationFaultsOutsideTheFile)
{
    FSpriteWorld world(FourFrames());
    FSpriteEngine& engine = world.Engine;
    const std::uint32_t table = world.Written.AnimationTable;
    // Guards the premise of the next call. Entries are two bytes wide and begin two bytes into the
    // table, so entry 100 lies at table + 2 + 200. The file must end before that for the read to
    // fail.
    ASSERT_LT(world.Written.Bytes.size(), table + 200u);
    engine.StartAnimation(world.Owner, 100); // the table entry lies past the file
    EXPECT_EQ(engine.FaultCode, SpriteFault::ReadOutside);
    EXPECT_EQ(engine.FaultValue, table + 2 + 200);
    // A failed start drops the program, with Pc 0 standing for none, but keeps the number that was
    // asked for.
    EXPECT_EQ(world.Owner.Pc, 0u);
    EXPECT_EQ(world.Owner.AnimationNumber(), 100);

    // An entry inside the file naming a record past it.
    engine.ClearFault();
    FBytes bytes = world.Written.Bytes;
    // Entries count from the start of the table, so this one puts the record of animation 0 three
    // bytes before the end of the file. The record begins inside the file but does not fit, and
    // the fault reports where the record begins, not the first missing byte.
    StoreU16Le(&bytes[table + 2], static_cast<std::uint16_t>(bytes.size() - 3 - table));
    FSpriteFile broken;
    broken.Bytes = bytes;
    broken.AnimationTable = table;
    broken.FrameTable = world.File->FrameTable;
    FSprite sprite;
    engine.InitSprite(sprite, &broken, 0, 0, 0, 0, 0);
    EXPECT_EQ(engine.FaultCode, SpriteFault::ReadOutside);
    EXPECT_EQ(engine.FaultValue, bytes.size() - 3);

    // Without an own file a start leaves no program.
    engine.ClearFault();
    FSprite bare;
    // A Pc other than 0 shows that the start really clears it. A missing own file is an ordinary
    // state here and raises no fault.
    bare.Pc = 5;
    engine.StartAnimation(bare, 0);
    EXPECT_EQ(bare.Pc, 0u);
    EXPECT_EQ(engine.FaultCode, 0);
}

// The number -2 becomes 1, as in -(-2) - 1. The sprite's own file holds a single program, so
// animation 1 can only be found in the alternative one. AnimationNumber keeps the sign, and File
// and ProgramFile change together. Starting animation 0 afterwards leads back to the own file.
TEST(SpriteMotionTest, NegativeAnimationsComeFromTheAlternativeFile)
{
    FSpriteWorld world(WithPrograms({{0x80}}));
    FSpriteWorld alternative(WithPrograms({{0x80}, {0x30, 0x80}}));
    FSprite& s = world.Owner;
    s.AltFile = alternative.File.get();
    world.Engine.StartAnimation(s, -2); // the alternative's animation 1
    EXPECT_EQ(s.File, alternative.File.get());
    EXPECT_EQ(s.ProgramFile, alternative.File.get());
    EXPECT_EQ(s.Pc, alternative.ProgramAt(1));
    EXPECT_EQ(s.AnimationNumber(), -2);
    world.Engine.StartAnimation(s, 0);
    EXPECT_EQ(s.File, world.File.get());
    EXPECT_TRUE(s.ReleaseFlags & SpriteReleaseFlags::AltFileAttached); // what it was before the start
}

TEST(SpriteMotionTest, GravityOfAnAnimation)
{
    struct FCase
    {
        std::int8_t Step;
        std::int16_t MotionUnit;
        std::int32_t Divisor;
        std::int32_t ExtraSteps;
        std::int32_t Gravity;
    };
    // h = (g x (unit x e^2 / 4096) x ((65536 / d)^2 / 256)) << 10 in 32 bits, Gravity = h / 256.
    const FCase cases[] = {
        {4, 4096, 256, 1, 16384},   // (4 x 4 x 256) << 10 / 256
        {-3, 4096, 256, 0, -3072},  // (-3 x 1 x 256) << 10 / 256
        {31, 8192, 512, 0, 15872},  // (31 x 2 x 64) << 10 / 256
        {1, 4096, 3, 0, 7456312},   // 21845^2 / 256 = 1864078
        {-1, 4096, 3, 0, -7456312}, // rounds towards zero
        {4, 4096, 1, 1, 0},         // (65,536 / 1)^2 is 2^32: 0
        {1, 4096, 2, 0, 0},         // 2^22 << 10 is 2^32: 0
        {0, 4096, 256, 1, 0},
    };
    // Building the world has already started animation 0 with the default inputs, so each case
    // sets its own and starts it again. In the formula above, e is ExtraSteps + 1: in the first
    // case e is 2, and 4096 x 4 / 4096 gives the second factor 4.
    for (const FCase& c : cases)
    {
        Support::FSpriteFileSpec spec = WithPrograms({{0x80}});
        spec.Animations[0].GravityStep = c.Step;
        FSpriteWorld world(spec);
        world.Engine.ExtraSteps = c.ExtraSteps;
        FSprite& s = world.Owner;
        s.MotionUnit = c.MotionUnit;
        // The divisor fills twelve bits of AnimFlags from bit 7 up. The old value has to be
        // cleared before the new one is put in, or 3 on top of the default 256 would read back as
        // 259.
        s.AnimFlags = (s.AnimFlags & ~(0xFFFu << 7)) | (static_cast<std::uint32_t>(c.Divisor) << 7);
        world.Engine.StartAnimation(s, 0);
        EXPECT_EQ(s.Gravity, c.Gravity) << int{c.Step} << " at divisor " << c.Divisor;
    }
}

// Speeds and gravity are divided by this divisor, so with zero the engine reports Unsupported in
// place of dividing. The fault is cleared before the last call so that its check cannot pass on an
// earlier one.
TEST(SpriteMotionTest, ASpeedDivisorOfZeroFaults)
{
    FSpriteWorld world(WithPrograms({{0x80}}));
    FSprite& s = world.Owner;
    s.AnimFlags &= ~(0xFFFu << 7);
    world.Engine.UpdateVelocity(s);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(world.Engine.FaultValue, 0u);
    world.Engine.ClearFault();
    s.MoveDirection = 0;
    world.Engine.SetMoveDirection(s, 1024);
    EXPECT_EQ(s.MoveDirection, 1024); // set even so
    world.Engine.ClearFault();
    // A marker value: finding the program's address afterwards proves that BindAnimation wrote Pc
    // before it met the zero divisor. Unlike the start with a bad table entry, this fault leaves a
    // program bound.
    s.Pc = 1;
    world.Engine.BindAnimation(s, world.File.get(), world.Written.Records[0]);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(s.Pc, world.ProgramAt(0)); // the program is bound, nothing after it
}

// A full turn is 4096, and sine and cosine are scaled by 4096 as well. At angle 0 the result is
// 4096 x 1024 / 64 = 0x10000, the whole speed along x. A quarter turn, 1024, sends the same amount
// along negative z.
TEST(SpriteMotionTest, MoveDirectionSplitsTheSpeed)
{
    struct FCase
    {
        std::int32_t Angle;
        std::int32_t SpeedX;
        std::int32_t SpeedZ;
    };
    // Speed 0x10000 at divisor 256: c = ((0x10000 >> 4) << 8) / 256 = 4096.
    const FCase cases[] = {
        {0, (4096 * (4096 >> 2)) >> 6, 0},
        {1024, 0, -(4096 * (4096 >> 2)) >> 6},
        {2048, (4096 * (-4096 >> 2)) >> 6, 0},
        {3072, 0, (4096 * (4096 >> 2)) >> 6},
    };
    for (const FCase& c : cases)
    {
        FSpriteWorld world(WithPrograms({{0x80}}));
        FSprite& s = world.Owner;
        // Setting the field alone moves nothing. SetMoveDirection is what splits it into SpeedX
        // and SpeedZ.
        s.Speed = 0x10000;
        world.Engine.SetMoveDirection(s, c.Angle);
        EXPECT_EQ(s.SpeedX, c.SpeedX) << c.Angle;
        EXPECT_EQ(s.SpeedZ, c.SpeedZ) << c.Angle;
    }
}

// Free motion ignores the floor and so needs no host. Floor-bound motion depends on the host for
// its vertical part: without one that part faults and leaves Y alone, while the horizontal move
// still takes place.
TEST(SpriteMotionTest, FreeMotionMovesWithoutAHostAndFloorBoundMotionFaults)
{
    FSpriteWorld world(WithPrograms({{0x80}}));
    FSprite& s = world.Owner;
    s.SpeedX = 0x1000F; // the low four bits are dropped
    s.SpeedY = 0x20000;
    s.SpeedZ = -0x30000;
    s.Gravity = 0x100;
    s.Flags |= SpriteFlags::FreeMotion;
    world.Engine.ApplyVelocity(s);
    EXPECT_EQ(s.X, 0x10000);
    EXPECT_EQ(s.Y, 0x20000);
    EXPECT_EQ(s.Z, -0x30000);
    // Gravity is added after the move. Y went forward by the old 0x20000, and 0x20100 counts from
    // the next move on.
    EXPECT_EQ(s.SpeedY, 0x20100);

    s.Flags &= ~SpriteFlags::FreeMotion;
    world.Engine.ApplyVelocity(s);
    EXPECT_EQ(s.Y, 0x20000); // no vertical move
    EXPECT_EQ(s.X, 0x20000);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(world.Engine.FaultValue, SpriteFaultValue::VerticalMoveWithoutHost);
}

TEST(SpriteMotionTest, SizeFactorScalesTheMoves)
{
    FSpriteWorld world(WithPrograms({{0x80}}));
    FSprite& s = world.Owner;
    s.Flags |= SpriteFlags::FreeMotion;
    // Full size is 1024 for moves, so 0x10000 x 512 / 1024 = 0x8000, with the sign kept.
    // FreeMotion is set so that the vertical part works without a host.
    s.SizeFactor = 512; // half
    s.SpeedX = 0x10000;
    s.SpeedY = -0x10000;
    s.SpeedZ = 0x8000;
    world.Engine.ApplyVelocity(s);
    EXPECT_EQ(s.X, 0x8000);
    EXPECT_EQ(s.Y, -0x8000);
    EXPECT_EQ(s.Z, 0x4000);
}

// Bounce is a fraction of 256 taken from the speed before gravity is added: landing at 0x30000
// with 128 gives -0x18000, not half of 0x34000. Landing means reaching the floor from above within
// this move. A sprite already at 100 stays there and keeps its speed.
TEST(SpriteMotionTest, GravityLandsAndBounces)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Y;
        std::int32_t SpeedY;
        std::int32_t Gravity;
        std::uint32_t Bounce;
        std::int32_t ExpectedY;
        std::int32_t ExpectedSpeedY;
    };
    // The floor lies at y 100.
    const FCase cases[] = {
        {"falling, above the floor", 90 << 16, 0x30000, 0x4000, 128, 93 << 16, 0x34000},
        {"landing and bouncing up", 99 << 16, 0x30000, 0x4000, 128, 100 << 16, -0x18000},
        {"landing too slowly to bounce", (100 << 16) - 0x1000, 0x6000, 0x4000, 128, 100 << 16, 0},
        {"landing without bounce", 99 << 16, 0x30000, 0x4000, 0, 100 << 16, 0},
        {"resting on the floor", 100 << 16, 0x30000, 0x4000, 128, 100 << 16, 0x30000},
        {"rising", 95 << 16, -0x20000, 0x4000, 128, 93 << 16, -0x1C000},
        {"rising slowly", 99 << 16, -0x10, 0, 0, (99 << 16) - 0x10, -0x10},
        {"moving down without gravity is held at the floor", 99 << 16, 0x20000, 0, 0, 100 << 16, 0x20000},
    };
    for (const FCase& c : cases)
    {
        Support::FRecordingSpriteHost host;
        host.Floor = 100;
        FSpriteWorld world(WithPrograms({{0x80}}), &host);
        FSprite& s = world.Owner;
        s.Y = c.Y;
        s.SpeedY = c.SpeedY;
        s.Gravity = c.Gravity;
        s.SetBounce(c.Bounce);
        world.Engine.ApplyVerticalMotion(s);
        EXPECT_EQ(s.Y, c.ExpectedY) << c.Name;
        EXPECT_EQ(s.SpeedY, c.ExpectedSpeedY) << c.Name;
        // The host's floor height is noted on the sprite in the rising cases too, not just on
        // landing.
        EXPECT_EQ(s.Floor, 100) << c.Name;
        EXPECT_EQ(world.Engine.FaultCode, 0) << c.Name;
    }
}

// In mode 2 the octant is (angle + 1280) >> 9, modulo 8, so 2600 gives 3880 >> 9 = 7. Octants 0 to
// 4 have lists of their own, while 5, 6 and 7 borrow lists 3, 2 and 1 mirrored, so five lists
// serve eight directions. Mode 0 has one list and only mirrors it: -1024 is still unmirrored, 1025
// is mirrored.
TEST(SpriteMotionTest, FacingChoosesTheDirectionList)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::int32_t Angle;
        std::uint32_t List;
        std::uint32_t ListIndex;
        bool Mirrored;
    };
    const FCase cases[] = {
        {2, 1024, 4, 4, false}, // octant 4
        {2, 2600, 1, 1, true},  // octant 7: list (7 - 5) xor 3
        {2, 0, 2, 2, false},    // octant 2
        {2, 1800, 2, 2, true},  // octant 6: list 1 xor 3
        {2, 3000, 0, 0, false}, // octant 0 after wrapping: (3000 + 1280) >> 9 = 8
        {1, 2048, 1, 3, true},  // quadrant 3 mirrors list 1
        {1, 0, 1, 1, false},     {1, -1536, 0, 0, false}, {0, 500, 0, 0, false},
        {0, -1024, 0, 0, false}, {0, 1025, 0, 0, true},  // facing left
        {0, 3000, 0, 0, true},   {3, 2000, 0, 0, false}, // one list whatever the facing: nothing changes
    };
    for (const FCase& c : cases)
    {
        Support::FSpriteFileSpec spec = WithPrograms({{0x80}});
        spec.Animations[0].DirectionMode = c.Mode;
        spec.Animations[0].Lists = {{1}, {2}, {3}, {4}, {5}};
        FSpriteWorld world(spec);
        FSprite& s = world.Owner;
        world.Engine.SetFacing(s, c.Angle);
        EXPECT_EQ(s.DirectionListPos, world.Written.Lists[0][c.List]) << int{c.Mode} << " at " << c.Angle;
        // The stored index need not be the list in use. Mode 1 keeps the quadrant, 3 where list 1
        // is shown, while mode 2 keeps the list, 1 for octant 7.
        EXPECT_EQ(s.ListIndex(), c.ListIndex) << int{c.Mode} << " at " << c.Angle;
        EXPECT_EQ(s.FacingMirrored(), c.Mirrored) << int{c.Mode} << " at " << c.Angle;
        EXPECT_EQ((s.Flags & SpriteFlags::MirrorX) != 0, c.Mirrored) << int{c.Mode} << " at " << c.Angle;
        // The angle is stored as given, without wrapping: 3000 stays 3000.
        EXPECT_EQ(s.Facing, static_cast<std::int16_t>(c.Angle));
    }
}

TEST(SpriteMotionTest, AChangedListReplaysTheProgramToItsStep)
{
    // Direction steps over eight directions; after three steps a turn to another list starts the new
    // list at the same step.
    Support::FSpriteFileSpec spec = WithPrograms({{0x10, 0x10, 0x10, 0x10, 0x80}});
    spec.Animations[0].DirectionMode = 2;
    // Lists 0 to 3 are alike and list 4 runs backwards. At the third step, frame 3 therefore means
    // one of the first four lists and frame 2 means list 4.
    spec.Animations[0].Lists = {{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {4, 3, 2, 1}};
    FSpriteWorld world(spec);
    world.Engine.ExtraSteps = 0;
    FSprite& s = world.Owner;
    for (int step = 0; step < 3; ++step)
    {
        // The wait is cleared by hand so that the call goes on with the program. Each round then
        // takes one step, as the step count of 3 confirms.
        s.Wait = 0;
        world.Engine.StepSequence(s);
    }
    ASSERT_EQ(s.StepCount(), 3u);
    ASSERT_EQ(s.Frame, 3);
    const std::uint32_t pc = s.Pc;
    // A marker that the turn has to carry through. The replay works on this same sprite, and a
    // changed wait would shift the timing of the animation.
    s.Wait = 9;
    world.Engine.SetFacing(s, 1024); // list 4
    EXPECT_EQ(world.Engine.FaultCode, 0);
    EXPECT_EQ(s.Pc, pc);
    EXPECT_EQ(s.StepCount(), 3u);
    EXPECT_EQ(s.DirectionIndex(), 2u);
    EXPECT_EQ(s.Frame, 2); // the third entry of the new list
    EXPECT_EQ(s.Wait, 9);  // the wait is kept
}

TEST(SpriteMotionTest, DirectionFramesOutsideTheFileFault)
{
    FSpriteWorld world(WithPrograms({{0x80}}));
    FSprite& s = world.Owner;
    // List entries are two bytes wide, so one that begins at the last byte is half outside. A
    // bounds check on the first byte alone would miss it. The fault reports the address of the
    // entry.
    s.DirectionListPos = static_cast<std::uint32_t>(world.Written.Bytes.size() - 1);
    s.SetDirectionIndex(0);
    world.Engine.SelectDirectionFrame(s);
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::DirectionEntry);
    EXPECT_EQ(world.Engine.FaultValue, world.Written.Bytes.size() - 1);

    world.Engine.ClearFault();
    s.DirectionListPos = world.Written.Lists[0][0];
    s.SetDirectionIndex(1);
    world.Engine.SelectDirectionFrame(s);
    EXPECT_EQ(s.Frame, 2);
}

TEST(SpriteMotionTest, FirstFrameExtentScalesTheFirstFrame)
{
    Support::FSpriteFileSpec spec = WithPrograms({{0x80}});
    spec.Animations[0].Lists = {{0x0203}}; // frame 3 (the low byte), mirrored bit ignored
    FSpriteWorld world(spec);
    FSprite& s = world.Owner;
    // The scale is changed after initialisation, so the extent must use the current one: 60, 90
    // and 30 times 2048 / 4096.
    s.Scale = 2048;
    const FLongVector extent = world.Engine.FirstFrameExtent(s);
    EXPECT_EQ(extent, (FLongVector{60 / 2, 90 / 2, 30 / 2}));

    // A frame number past the file's frames, or 0, measures frame 1.
    for (const std::uint16_t entry : {std::uint16_t{0}, std::uint16_t{200}})
    {
        Support::FSpriteFileSpec other = WithPrograms({{0x80}});
        other.Animations[0].Lists = {{entry}};
        FSpriteWorld w(other);
        EXPECT_EQ(w.Engine.FirstFrameExtent(w.Owner), (FLongVector{20, 30, 10})) << entry;
    }
}

TEST(SpriteMotionTest, RestoreReplaysToTheSavedStep)
{
    FSpriteWorld world(WithPrograms({{0x30, 0x31, 0x32, 0x33, 0x34, 0x80}}));
    FSpriteEngine& engine = world.Engine;
    FSprite& s = world.Owner;
    for (int step = 0; step < 3; ++step)
    {
        s.Wait = 0;
        engine.StepSequence(s);
    }
    s.X = 0x123456;
    s.SavedSpeed = 17;
    // The replay is driven by the step count: RestoreSprite runs the program again up to that
    // step, and this is how the restored sprite arrives at the same Pc.
    const FSpriteSnapshot snapshot(s);
    EXPECT_EQ(snapshot.StepCount, 3);

    // The target must be initialised first, because the replay runs on the file and the program
    // that it is given here.
    FSprite restored;
    engine.InitSprite(restored, world.File.get(), 0, 480, 640, 256, 0);
    engine.RestoreSprite(restored, snapshot);
    EXPECT_EQ(engine.FaultCode, 0);
    EXPECT_EQ(restored.StepCount(), 3u);
    EXPECT_EQ(restored.Pc, s.Pc);
    EXPECT_EQ(restored.X, 0x123456);
    EXPECT_EQ(restored.SavedSpeed, 17);
    // The engine serves other sprites as well, so a value left over from the replay would alter
    // how they step afterwards.
    EXPECT_EQ(engine.ExtraSteps, 1); // put back

    // A snapshot taken at the animation's start restores without stepping.
    FSprite fresh;
    engine.InitSprite(fresh, world.File.get(), 0, 480, 640, 256, 0);
    const FSpriteSnapshot atStart(fresh);
    FSprite again;
    engine.InitSprite(again, world.File.get(), 0, 480, 640, 256, 0);
    engine.RestoreSprite(again, atStart);
    EXPECT_EQ(engine.FaultCode, 0);
    EXPECT_EQ(again.Pc, world.ProgramAt(0));
}

// Whether a saved step can be reached only shows while the program is replayed, so the replay must
// be able to give up. It then reports the wanted step in FaultValue and still sets the position,
// so an unusable step count does not cost the sprite its place.
TEST(SpriteMotionTest, RestoreOfAStepNeverReachedFaultsAndStillPlacesTheSprite)
{
    struct FCase
    {
        const char* Name;
        FBytes Program;
        std::uint16_t Steps;
        std::int16_t DefaultAnimation;
    };
    // The first program takes two steps and ends, short of 5. Where a program restarts, or its end
    // starts default animation 0 again, the count begins anew each round and never gets to 3 or 5.
    // Only a limit on the replay ends those cases.
    const FCase cases[] = {
        {"the program ends first", {0x30, 0x30, 0x80}, 5, -1},
        {"a count above what programs reach", {0x30, 0xE1, 0xFF, 0xFF}, 64, -1},
        {"a restart before the step", {0x30, 0x82}, 3, -1},
        {"an end that starts the default animation again", {0x30, 0x30, 0x80}, 5, 0},
        // Every step runs many commands and then restarts: bounded by the commands as well.
        {"long steps that restart", {0xB4, 0xFF, 0x83, 0xE4, 0xFF, 0xFF, 0x30, 0x80}, 5, 0},
    };
    for (const FCase& c : cases)
    {
        FSpriteWorld world(WithPrograms({c.Program}));
        FSpriteEngine& engine = world.Engine;
        FSpriteSnapshot snapshot;
        snapshot.X = 0x50000;
        snapshot.Y = -0x60000;
        snapshot.Z = 0x70000;
        snapshot.StepCount = c.Steps;
        snapshot.DefaultAnimation = c.DefaultAnimation;
        snapshot.Scale = 4096;
        FSprite& s = world.Owner;
        engine.RestoreSprite(s, snapshot);
        EXPECT_EQ(engine.FaultCode, SpriteFault::RestoreShort) << c.Name;
        EXPECT_EQ(engine.FaultValue, c.Steps) << c.Name;
        EXPECT_EQ(s.X, 0x50000) << c.Name;
        EXPECT_EQ(s.Y, -0x60000) << c.Name;
        EXPECT_EQ(s.Z, 0x70000) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
