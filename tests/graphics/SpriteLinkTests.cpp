// Sprites and their relations: what a spawn takes from its parent, the kinds of spawned sprites and the
// host they need, animation sprites at a point, reference points of every kind, the anchors a sprite
// takes from its parent, and the group and link commands.

#include "core/graphics/SpriteEngine.h"
#include "tests/graphics/SpriteTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using SpriteTest::FSpriteWorld;
using SpriteTest::WithPrograms;

// A file whose animation 1 spawns with the record flags given.
Support::FSpriteFileSpec SpawnRecord(std::uint8_t flags, FBytes program = {0x30, 0x80})
{
    // Animation 0 holds nothing but 0x80, so the owner does not spawn by itself. The flags go into
    // the record of animation 1, the one the tests spawn from.
    Support::FSpriteFileSpec spec = WithPrograms({{0x80}, program});
    spec.Animations[1].Flags = flags;
    return spec;
}

// Sets the owner's state to values that can be told apart, lets its program spawn one child, and
// compares field by field what was copied, what was reset and what was shared. A new inherited
// field needs its own value here, or a mix-up between two fields would pass unseen.
TEST(SpriteLinkTest, ASpawnTakesItsParentsState)
{
    // Animation 0 spawns animation 1's record through 0xE0 (its operand is relative to the operand).
    Support::FSpriteFileSpec spec = WithPrograms({FBytes(4, 0x80), {0x30, 0x80}});
    // The file is written once with a filler program just to learn where record 1 and program 0
    // land. The filler must be as long as the real program, one command byte, two operand bytes
    // and 0x30, because another length could move the record and make the operand wrong.
    const Support::FWrittenSpriteFile layout = Support::WriteSpriteFile(spec);
    // The operand sits one byte after the command byte, so its own place is Programs[0] + 1. The
    // distance from there to the record is signed, as the record may lie on either side of the
    // program.
    spec.Animations[0].Program =
        Support::SpriteCommand16(0xE0, static_cast<std::int32_t>(layout.Records[1]) -
                                           static_cast<std::int32_t>(layout.Programs[0] + 1));
    spec.Animations[0].Program.push_back(0x30);
    FSpriteWorld world(spec);
    FSprite& owner = world.Owner;
    FSprite link;
    // The start comes before the assignments because it writes sprite state itself. The values set
    // below are then the ones the spawn finds.
    world.Engine.StartAnimation(owner, 0);
    owner.X = 1 << 16;
    owner.Y = 2 << 16;
    owner.Z = 3 << 16;
    owner.SpeedX = 11;
    owner.SpeedY = 12;
    owner.SpeedZ = 13;
    owner.Speed = 14;
    owner.MoveDirection = 15;
    owner.Scale = 2048;
    owner.RotationY = 16;
    owner.ScaleZ = 17;
    owner.Link = &link;
    owner.MotionUnit = 18;
    owner.SoundBank = 4;
    owner.FloorHint = 19;
    owner.Frame = 3;
    owner.SizeFactor = 700;
    // 0x5A << 8 is 0x5A00, a mixed pattern in bits 8 to 15. The mask 0xFF18 in the check further
    // down covers those bits together with bits 3 and 4.
    owner.Flags |= SpriteFlags::MirrorX | (0x5Au << 8) | SpriteFlags::DepthByGroup;
    owner.ReleaseFlags |= SpriteReleaseFlags::SpawnSizeFactor;
    owner.StepFlags |= 0xC0000000u;
    owner.SetAnimationNumber(0);
    owner.Wait = 0;
    // One direct step with Wait at 0 runs the 0xE0 command, so the child can be examined before it
    // has had a step of its own.
    world.Engine.StepSequence(owner);

    // These two checks use ASSERT because entry 0 is dereferenced next. With an empty list the
    // test has to stop here.
    ASSERT_EQ(world.Engine.FaultCode, 0);
    ASSERT_EQ(world.Engine.EntryCount(), 1u);
    FSprite& child = *world.Engine.EntryAt(0).Sprite;
    EXPECT_EQ(child.Parent.Get(), &owner);
    EXPECT_EQ(child.Spawner.Get(), &owner);
    EXPECT_EQ(child.OwnerGroup, SpriteOwnerGroup::Spawned); // the owner's group is 0
    EXPECT_TRUE(owner.ReleaseFlags & SpriteReleaseFlags::HasSpawned);
    // The child uses the owner's binding by address and not a copy, so a later change to the
    // owner's binding is seen by the child too.
    EXPECT_EQ(child.ActiveBinding(), &owner.OwnBinding);
    EXPECT_EQ(child.File, world.File.get());
    EXPECT_EQ(child.OwnFile, world.File.get());
    EXPECT_EQ(child.ProgramFile, world.File.get());
    // The program counter is still at the first byte and Wait is 1 below: spawning sets the
    // program up but runs none of it.
    EXPECT_EQ(child.Pc, world.ProgramAt(1));
    EXPECT_EQ(child.Link.Get(), &link);
    EXPECT_EQ(child.PaletteSource.Get(), nullptr); // the owner has no host
    EXPECT_EQ(child.PartClass(), 1u);
    EXPECT_TRUE(child.Flags & SpriteFlags::FreeMotion);
    EXPECT_EQ(child.Flags & 0xFF18u, owner.Flags & 0xFF18u);
    EXPECT_EQ(child.PrimitiveCode, 0x2D);
    EXPECT_EQ(child.Divisor(), 256);
    EXPECT_EQ(child.PartCapacity, 4);
    EXPECT_EQ(child.X, owner.X);
    EXPECT_EQ(child.Z, owner.Z);
    // Speeds and rotations depend on the record's flags, which are 0 here, so 13, 14 and 16 from
    // the owner must not arrive. The move direction and the scale are passed on all the same.
    EXPECT_EQ(child.SpeedZ, 0); // the record does not keep speeds
    EXPECT_EQ(child.Speed, 0);
    EXPECT_EQ(child.MoveDirection, 15);
    EXPECT_EQ(child.Scale, 2048);
    EXPECT_EQ(child.RotationY, 0); // nor rotations
    EXPECT_EQ(child.ScaleZ, 17);
    EXPECT_EQ(child.MotionUnit, 18);
    EXPECT_EQ(child.SoundBank, 4);
    EXPECT_EQ(child.FloorHint, 19);
    EXPECT_EQ(child.Frame, 3);
    EXPECT_EQ(child.SizeFactor, 700);
    EXPECT_EQ(child.OffsetShift(), 3u);
    EXPECT_EQ(child.StepFlags & 0xC0000000u, 0xC0000000u);
    EXPECT_EQ(child.FlagRegister, 0);
    EXPECT_EQ(child.Wait, 1);
}

// Runs one spawn for each record flag value and checks the resulting kind, its part class, the
// calls made to the host, and the refusal when a needed host is absent.
TEST(SpriteLinkTest, SpawnedKindsAndTheirHost)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Flags;
        bool Host;
        std::uint32_t Kind;
        std::uint32_t Class;
        bool Made;
        // The calls the host is expected to record, in order. An empty list also asserts that the
        // host was not called, as for the dot, which needs a host but asks it nothing.
        std::vector<std::string> Log;
    };
    // In these cases the kind is the low three bits of the flags, plus 8 when bit 6 is set: 0x46
    // gives 6 + 8 = 14, and 0x41 gives 1 + 8 = 9. The exception is 0x03, which takes the parent's
    // kind.
    const FCase cases[] = {
        {"frames", 0x00, false, 0, 1, true, {}},
        {"no parts", 0x01, false, 1, 0, true, {}},
        {"a model", 0x02, false, 2, 2, true, {}},
        {"the parent's kind", 0x03, false, 4, 0, true, {}},
        {"a host kind without a host", 0x05, false, 5, 1, false, {}},
        {"a host kind", 0x05, true, 5, 1, true, {"BindingForKind 5"}},
        {"another host kind", 0x06, true, 6, 1, true, {"BindingForKind 6"}},
        {"a dot", 0x40, true, 8, 0, true, {}},
        {"a rectangle", 0x41, true, 9, 0, true, {}},
        {"a dot without a host", 0x40, false, 8, 0, false, {}},
        {"a special sprite", 0x42, true, 10, 1, true, {"SetUpSpecialSprite 10"}},
        {"a running placement", 0x46, true, 14, 1, true, {}},
        {"a model of the host's", 0x47, true, 15, 2, true, {}},
    };
    for (const FCase& c : cases)
    {
        // The host and its binding are declared before the world that is given their addresses, so
        // they are destroyed after it.
        Support::FRecordingSpriteHost host;
        FSequenceBinding hostBinding;
        // Both host answers point to the same binding, so one address check below serves kind 5
        // and kind 6 alike.
        host.KindFiveBinding = &hostBinding;
        host.OtherBinding = &hostBinding;
        FSpriteWorld world(SpawnRecord(c.Flags), c.Host ? &host : nullptr);
        // Kind 4 is produced by no flag value in the table, so the 0x03 case can get it from the
        // parent alone.
        world.Owner.SetKind(4);
        FSprite* child = world.Spawn(1);
        ASSERT_EQ(child != nullptr, c.Made) << c.Name;
        EXPECT_EQ(host.Log, c.Log) << c.Name;
        // A refused spawn returns null, leaves its fault code and value, and adds no entry. The
        // remaining checks would dereference null, so the loop moves on.
        if (!c.Made)
        {
            EXPECT_EQ(world.Engine.FaultCode, SpriteFault::Unsupported) << c.Name;
            EXPECT_EQ(world.Engine.FaultValue, SpriteFaultValue::Spawn) << c.Name;
            EXPECT_EQ(world.Engine.EntryCount(), 0u) << c.Name;
            continue;
        }
        EXPECT_EQ(child->Kind(), c.Kind) << c.Name;
        EXPECT_EQ(child->PartClass(), c.Class) << c.Name;
        // Sprites of class 1 and class 2 start with a rotation, while those of class 0, the dots
        // and rectangles among them, have none.
        EXPECT_EQ(child->HasRotation, c.Class != 0 ? 1 : 0) << c.Name;
        if (c.Kind == 5 || c.Kind == 6)
        {
            EXPECT_EQ(child->ActiveBinding(), &hostBinding) << c.Name;
        }
        if (c.Kind == 8)
        {
            EXPECT_EQ(child->PrimitiveCode, 0x68);
        }
        if (c.Kind == 9)
        {
            EXPECT_EQ(child->PrimitiveCode, 0x60);
            EXPECT_EQ(child->HeightTop, 3);
        }
        if (c.Kind == 8 || c.Kind == 9)
        {
            EXPECT_EQ(child->Frame, 1);
        }
        // The whole condition chooses between 4 and 0, since the conditional operator binds last.
        // Kinds 0, 10 and 14 expect 4. Kinds 5 and 6 are of class 1 too but expect 0 with this
        // host binding, which was never bound to a file.
        EXPECT_EQ(child->PartCapacity, c.Class == 1 && c.Kind != 5 && c.Kind != 6 ? 4 : 0) << c.Name;
    }
}

// The count adds up over ticks and is not reset between them: two sprites for two ticks give 4.
TEST(SpriteLinkTest, CountedSpritesAreCountedEachTick)
{
    Support::FRecordingSpriteHost host;
    FSpriteWorld world(SpawnRecord(0x07, {0x30, 0x30, 0x30, 0x80}), &host);
    // The engine is made with the host's address, so the pointer back from host to engine can only
    // be set once the world exists.
    host.Engine = &world.Engine;
    world.Spawn(1);
    world.Spawn(1);
    world.Engine.Tick();
    world.Engine.Tick();
    EXPECT_EQ(world.Engine.CountedSprites, 4);
}

// Follows the palette source down two generations. The first child has the owner as parent and
// takes the owner itself. The second has the first child as parent and takes that child's source,
// not the child.
TEST(SpriteLinkTest, ASpawnUnderAHostTakesItsPaletteSource)
{
    Support::FRecordingSpriteHost host;
    FSpriteWorld world(SpawnRecord(0x00), &host);
    FSprite* first = world.Spawn(1);
    FSprite* second = world.Spawn(1, first);
    EXPECT_EQ(first->PaletteSource.Get(), &world.Owner);
    EXPECT_EQ(second->PaletteSource.Get(), &world.Owner); // the parent's source, passed on

    // A parent whose task is detached spawns a sprite of no spawner's group.
    world.Owner.TaskDetached = 1;
    FSprite* loose = world.Spawn(1);
    EXPECT_EQ(loose->Spawner.Get(), nullptr);
    EXPECT_EQ(loose->Parent.Get(), &world.Owner);
}

// An animation sprite has a binding and a point but no parent sprite. Its inherited state comes
// from the host's reference sprite, which is therefore filled with values that differ from the
// owner's.
TEST(SpriteLinkTest, AnimationSpritesAtAPoint)
{
    Support::FRecordingSpriteHost host;
    FSpriteWorld world(SpawnRecord(0x00), &host);
    FSequenceBinding& binding = world.Owner.OwnBinding;
    FSprite reference;
    FSprite looked;
    reference.Link = &looked;
    reference.Scale = 1234;
    reference.Speed = 55;
    reference.Flags = 0x1A18;
    reference.SoundBank = 9;
    reference.AnimFlags = SpriteAnimFlags::NormalSpeed; // animation sprites take its speed divisor
    reference.SetAnimationNumber(6);
    host.Reference = &reference;

    // The point is in whole units, while sprite positions carry 16 fraction bits, so 4 must arrive
    // as 4 << 16.
    FSprite* sprite = world.Engine.SpawnAnimationSprite(&binding, 1, FLongVector{4, -5, 6});
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->X, 4 << 16);
    EXPECT_EQ(sprite->Y, -5 << 16);
    EXPECT_EQ(sprite->MotionUnit, 8192);
    EXPECT_EQ(sprite->Spawner.Get(), nullptr);
    EXPECT_EQ(sprite->OwnerGroup, SpriteOwnerGroup::Spawned);
    EXPECT_EQ(sprite->Link.Get(), &looked);
    EXPECT_EQ(sprite->Scale, 8192); // the animation start under a host gives the default scale
    // The reference sprite's speed of 55 is not taken over, although its flags, sound bank and
    // link are.
    EXPECT_EQ(sprite->Speed, 0);
    // The leading 1 is the part class. 0x1A18 lies wholly inside the bits 0xFF18 that a normal
    // spawn inherits, so it arrives complete, and the two named flags are added by the spawn.
    EXPECT_EQ(sprite->Flags, 1u | 0x1A18u | SpriteFlags::FreeMotion | SpriteFlags::TransformChanged);
    EXPECT_EQ(sprite->PaletteSource.Get(), &reference);
    EXPECT_EQ(sprite->SoundBank, 9);
    // This is the reference sprite's animation number, set to 6 above.
    EXPECT_EQ(sprite->FlagRegister, 6);
    EXPECT_EQ(sprite->Pc, world.ProgramAt(1));

    struct FRefused
    {
        const char* Name;
        std::int32_t Animation;
        std::uint8_t Flags;
        std::uint8_t Fault;
    };
    // The file has animations 0 and 1, so -1 and 200 fall outside on either side. Flags 0x03 ask
    // for the parent's kind, and here there is no parent to give one.
    const FRefused refused[] = {
        {"a negative animation", -1, 0x00, SpriteFault::ReadOutside},
        {"an animation past the file", 200, 0x00, SpriteFault::ReadOutside},
        {"the parent's kind", 1, 0x03, SpriteFault::Unsupported},
    };
    for (const FRefused& r : refused)
    {
        FSpriteWorld other(SpawnRecord(r.Flags), &host);
        EXPECT_EQ(other.Engine.SpawnAnimationSprite(&other.Owner.OwnBinding, r.Animation, FLongVector{}),
                  nullptr)
            << r.Name;
        EXPECT_EQ(other.Engine.FaultCode, r.Fault) << r.Name;
        EXPECT_EQ(other.Engine.EntryCount(), 0u) << r.Name;
    }
    // A host kind fails without a host on this path as well, with the same fault value as an
    // ordinary spawn.
    FSpriteWorld hostless(SpawnRecord(0x05));
    EXPECT_EQ(hostless.Engine.SpawnAnimationSprite(&hostless.Owner.OwnBinding, 1, FLongVector{}), nullptr);
    EXPECT_EQ(hostless.Engine.FaultValue, SpriteFaultValue::Spawn);
}

TEST(SpriteLinkTest, SpawnFromTheHostsKindFiveFile)
{
    Support::FRecordingSpriteHost host;
    FSpriteWorld world(SpawnRecord(0x00), &host);
    // This second world serves as the owner of another file. It has an animation 2, which the
    // first world's file lacks, so the program counter check below shows which file was read.
    FSpriteWorld effects(WithPrograms({{0x80}, {0x80}, {0x31, 0x80}}));
    FSequenceBinding binding;
    world.Engine.BindSequence(binding, effects.File.get(), 0, 0, 0, 0);
    host.KindFiveBinding = &binding;
    world.Engine.RunCommandOn(world.Owner, 0xBD, FSpriteOperands{2, 0, 0, 1, 0});
    ASSERT_EQ(world.Engine.EntryCount(), 1u);
    const FSprite& child = *world.Engine.EntryAt(0).Sprite;
    EXPECT_EQ(child.ProgramFile, effects.File.get());
    EXPECT_EQ(child.Pc, effects.ProgramAt(2));
    // Just the program comes from the host's file. The child still uses its parent's binding, so
    // the two point to different files.
    EXPECT_EQ(child.ActiveBinding(), &world.Owner.OwnBinding);
}

// Shared scene for the reference point tests: an owner with a link, a parent and a reference
// sprite at positions far enough apart that a result shows its source. The owner and the host keep
// addresses of members, so an instance must stay where it was built. Host stands before World
// because members are destroyed in reverse order.
struct FPointWorld
{
    Support::FRecordingSpriteHost Host;
    std::unique_ptr<FSpriteWorld> World;
    FSprite Link, Parent, Reference;

    explicit FPointWorld(bool withHost)
    {
        World = std::make_unique<FSpriteWorld>(WithPrograms({{0x80}}), withHost ? &Host : nullptr);
        FSpriteEngine& engine = World->Engine;
        FSprite& owner = World->Owner;
        owner.X = 1 << 16;
        owner.Y = 2 << 16;
        owner.Z = 3 << 16;
        // The words differ from the position 1, 2, 3, so a result written to the wrong place is
        // noticed.
        owner.Words = {-1, -2, -3};
        // InitSprite must run before the values below are set, as it resets the sprite. A scale of
        // 4096 leaves anchor offsets at their own size: the link's anchor 2 of (2, 3) gives 10 + 2
        // = 12 and 20 + 3 = 23.
        for (FSprite* s : {&Link, &Parent, &Reference})
        {
            engine.InitSprite(*s, World->File.get(), 0, 0, 0, 0, 0);
            s->Scale = 4096;
        }
        Link.X = 10 << 16;
        Link.Y = 20 << 16;
        Link.Z = 30 << 16;
        // With the link at y 20, the top is 20 - 8 = 12 and the middle 20 - 4 = 16. The upper
        // middle, 14, is halfway between those two, and the lower middle, 18, is halfway between
        // the middle and the position.
        Link.HeightTop = 8;
        Link.HeightMid = 4;
        Link.Anchors[1] = {1, 1, 0, 0, 0};
        Link.Anchors[2] = {2, 3, 0, 0, 0};
        Link.Anchors[3] = {-4, 0, 0, 0, 0};
        Parent.X = 100 << 16;
        Parent.Y = 200 << 16;
        Parent.Z = 300 << 16;
        // Twice 4096, so the parent's anchor offsets count double: anchor 2 of (10, -4) moves the
        // point by (20, -8), and anchor 1 of (-6, 0) by -12, from 100 to 88.
        Parent.Scale = 8192;
        Parent.Anchors[1] = {-6, 0, 0, 0, 0};
        Parent.Anchors[2] = {10, -4, 0, 0, 0};
        Reference.X = -10 << 16;
        Reference.Y = -20 << 16;
        Reference.Z = -30 << 16;
        Reference.HeightTop = 6;
        Reference.HeightMid = 2;
        Reference.Anchors[1] = {5, 5, 0, 0, 0};
        owner.Link = &Link;
        owner.Parent = &Parent;
        Host.Reference = &Reference;
        // Just points 2, 23 and 38 exist. Point 4 is left out so that a selector can ask for a
        // missing one.
        Host.Points[2] = FShortVector{7, 8, 9};
        Host.Points[23] = FShortVector{-7, -8, -9};
        Host.Points[38] = FShortVector{70, 80, 90};
    }
};

// With bit 7 set, the low six bits of a selector are an index, so 0x97 is index 23, and bit 6
// sends the result to the words. Without bit 7 the selector is the number of one of the parent's
// anchors.
TEST(SpriteLinkTest, ReferencePoints)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Selector;
        std::function<void(FPointWorld&)> Setup;
        FLongVector Position;    // whole units, or the words when the selector has bit 6
        std::uint32_t Fault = 0; // fault code; 1 carries 188
        bool Host = true;
    };
    const auto none = [](FPointWorld&) {};
    // A case that fails expects the owner's own position, 1, 2, 3: a fault must leave it unmoved.
    // The midway case shows the rounding: x is (1 - 10) / 2 = -4.5, and dropping the fraction bits
    // by a right shift rounds down to -5. In the same way z is -13.5 and reads as -14.
    const FCase cases[] = {
        {"the parent's anchor 2", 0x02, none, {100 + 20, 200 - 8, 300}},
        {"a mirrored parent's anchor 2",
         0x02,
         [](FPointWorld& w) { w.Parent.Flags |= SpriteFlags::MirrorX; },
         {100 - 20, 200 - 8, 300}},
        {"a parent anchor past 7", 0x08, none, {1, 2, 3}, 1},
        {"a parent without rotation", 0x02, [](FPointWorld& w) { w.Parent.HasRotation = 0; }, {1, 2, 3}},
        {"a parent whose model replaced its anchors",
         0x02,
         [](FPointWorld& w)
         {
             w.Parent.AnchorsPresent = 0;
             w.Parent.Model = w.World->File.get();
         },
         {1, 2, 3},
         6},
        {"the link", 0x80, none, {10, 20, 30}},
        {"no link: the default point",
         0x80,
         [](FPointWorld& w) { w.World->Owner.Link.Reset(); },
         {0, 0x275A, 0x0340}},
        {"the link into the words", 0xC0, none, {10, 20, 30}},
        {"the reference sprite", 0x81, none, {-10, -20, -30}},
        {"no host: the default point", 0x81, none, {0, 0x275A, 0x0340}, 0, false},
        {"midway to the reference sprite", 0x83, none, {-5, -9, -14}},
        {"the link's anchors 2, 1, 3", 0x88, none, {12, 23, 30}},
        {"the link's anchor 1", 0x89, none, {11, 21, 30}},
        {"the link's anchor 3", 0x8A, none, {6, 20, 30}},
        {"no link: the sprite's own position",
         0x88,
         [](FPointWorld& w) { w.World->Owner.Link.Reset(); },
         {1, 2, 3}},
        {"no link: the words stay", 0xC8, [](FPointWorld& w) { w.World->Owner.Link.Reset(); }, {-1, -2, -3}},
        {"the parent's anchor 1", 0x8B, none, {88, 200, 300}},
        {"the link's top", 0x92, none, {10, 12, 30}},
        {"the link's upper middle", 0x93, none, {10, 14, 30}},
        {"the link's middle", 0x94, none, {10, 16, 30}},
        {"the link's lower middle", 0x95, none, {10, 18, 30}},
        {"the parent's position", 0x96, none, {100, 200, 300}},
        {"the host's point 23", 0x97, none, {-7, -8, -9}},
        {"the host's missing point 23", 0x97, [](FPointWorld& w) { w.Host.Points.erase(23); }, {1, 2, 3}, 1},
        {"the sprite's own position", 0x98, none, {1, 2, 3}},
        {"the reference sprite's anchor 1", 0x99, none, {-5, -15, -30}},
        {"the reference sprite's top", 0xA0, none, {-10, -26, -30}},
        {"the host's point 2", 0x82, none, {7, 8, 9}},
        {"the host's point 38", 0xA6, none, {70, 80, 90}},
        {"the host's missing point 4", 0x84, none, {1, 2, 3}, 1},
        {"a host point without a host", 0x82, none, {1, 2, 3}, 1, false},
        {"index 39", 0xA7, none, {1, 2, 3}, 1},
        {"index 63", 0xBF, none, {1, 2, 3}, 1},
        {"through the host's transform",
         0x80,
         [](FPointWorld& w)
         {
             // The flag asks for the transform and the host supplies it. The link's 10, 20, 30
             // plus 5, 6, 7 gives 15, 26, 37. Keeping all of 0x10005 would add another 65536 to x.
             w.World->Owner.Flags |= SpriteFlags::ThroughHostTransform;
             FFixedTransform t = FFixedTransform::Identity();
             t.Translation = FLongVector{0x10005, 6, 7}; // only the low 16 bits count
             w.Host.Transform = t;
         },
         {15, 26, 37}},
        {"points stored at once pass by the transform",
         0x96,
         [](FPointWorld& w)
         {
             w.World->Owner.Flags |= SpriteFlags::ThroughHostTransform;
             w.Host.Transform = FFixedTransform::Identity();
             // The translation is not zero so that a wrongly applied transform shows: it would
             // give 105, 206, 307.
             w.Host.Transform->Translation = FLongVector{5, 6, 7};
         },
         {100, 200, 300}},
        {"a transform without one",
         0x80,
         [](FPointWorld& w) { w.World->Owner.Flags |= SpriteFlags::ThroughHostTransform; },
         {1, 2, 3},
         1},
    };
    for (const FCase& c : cases)
    {
        // Each case gets a new scene, because the setups change sprites, host points and flags
        // that later cases rely on.
        FPointWorld w(c.Host);
        c.Setup(w);
        FSprite& owner = w.World->Owner;
        w.World->Engine.MoveToReferencePoint(owner, c.Selector);
        EXPECT_EQ(w.World->Engine.FaultCode, c.Fault) << c.Name;
        // The value is compared for code 1 alone. The replaced anchors case, with code 6, has just
        // its code checked.
        if (c.Fault == 1)
        {
            EXPECT_EQ(w.World->Engine.FaultValue, SpriteFaultValue::ReferencePoint) << c.Name;
        }
        // Bit 6 means the words only together with bit 7, as in 0xC0 and 0xC8. The owner's x is
        // checked as well, to show that the position stayed as it was.
        if (c.Selector & 0x40 && c.Selector & 0x80)
        {
            EXPECT_EQ(owner.Words, (std::array<std::int16_t, 3>{static_cast<std::int16_t>(c.Position.X),
                                                                static_cast<std::int16_t>(c.Position.Y),
                                                                static_cast<std::int16_t>(c.Position.Z)}))
                << c.Name;
            EXPECT_EQ(owner.X, 1 << 16) << c.Name;
        }
        else
        {
            EXPECT_EQ((FLongVector{owner.X >> 16, owner.Y >> 16, owner.Z >> 16}), c.Position) << c.Name;
        }
    }
}

// Indexes 36 and 37 name no point. They set and clear the mark that keeps a sprite from a group
// release, and the position stays at 5. On a sprite whose task is detached the call faults
// instead.
TEST(SpriteLinkTest, ReferencePointsMarkTheGroupRelease)
{
    FPointWorld w(true);
    FSpriteEngine& engine = w.World->Engine;
    FSprite* leader = w.World->Spawn(0);
    leader->X = 5 << 16;
    engine.MoveToReferencePoint(*leader, 0xA4); // 36
    EXPECT_TRUE(leader->OwnerGroup & SpriteOwnerGroup::KeptFromGroupRelease);
    EXPECT_EQ(leader->X, 5 << 16);
    engine.MoveToReferencePoint(*leader, 0xA5); // 37
    EXPECT_FALSE(leader->OwnerGroup & SpriteOwnerGroup::KeptFromGroupRelease);
    leader->TaskDetached = 1;
    engine.MoveToReferencePoint(*leader, 0xA4);
    EXPECT_EQ(engine.FaultCode, SpriteFault::TaskDetached);
    EXPECT_EQ(engine.FaultValue, SpriteFaultValue::ReferencePoint);
}

// Command 0x93 copies the parent's anchors and offsets, changes the kind and queues a rebuild. It
// needs usable anchors on both sides, so the fault is tried first with the child's replaced and
// then with the parent's.
TEST(SpriteLinkTest, ASpawnTakesItsParentsAnchors)
{
    FSpriteWorld world(SpawnRecord(0x00));
    FSprite& owner = world.Owner;
    owner.Anchors[3] = {7, 8, 9, 10, 11};
    owner.OffsetX = 5;
    owner.OffsetY = -5;
    FSprite* child = world.Spawn(1);
    // The frame is written directly because SetFrame would queue the sprite. The one queue entry
    // below therefore comes from the command.
    child->Frame = 2;
    world.Engine.RunCommandOn(*child, 0x93, FSpriteOperands{});
    EXPECT_EQ(child->Kind(), 14u); // a plain file: the running cell placement
    EXPECT_EQ(child->AnchorsPresent, 1);
    EXPECT_EQ(child->Anchors[3], owner.Anchors[3]);
    EXPECT_EQ(child->OffsetX, 5);
    EXPECT_EQ(child->OffsetY, -5);
    ASSERT_EQ(world.Engine.RebuildQueue().size(), 1u);
    EXPECT_EQ(world.Engine.RebuildQueue()[0].Get(), child);

    // Anchors a model replaced cannot be taken or given.
    child->AnchorsPresent = 0;
    // No anchors together with a model is the state that counts as replaced. Any non-null file
    // does as the model here.
    child->Model = world.File.get();
    world.Engine.RunCommandOn(*child, 0x93, FSpriteOperands{});
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::AnchorsReplaced);
    EXPECT_EQ(world.Engine.FaultValue, 0u);
    // Cleared so that the same code seen again below must come from the second command.
    world.Engine.ClearFault();
    FSprite* other = world.Spawn(1);
    owner.AnchorsPresent = 0;
    owner.Model = world.File.get();
    world.Engine.RunCommandOn(*other, 0x93, FSpriteOperands{});
    EXPECT_EQ(world.Engine.FaultCode, SpriteFault::AnchorsReplaced);
}

TEST(SpriteLinkTest, GroupAndLinkCommands)
{
    FSpriteWorld world(SpawnRecord(0x00));
    FSpriteEngine& engine = world.Engine;
    FSprite* leader = world.Spawn(1);
    FSprite* member = world.Spawn(1, leader);
    // Command 0x96 releases the sprites the leader spawned, which leaves the raw pointer member
    // dangling. The handle turns false on release, so it is the one to ask afterwards.
    const FSpriteHandle memberHandle = member;
    engine.RunCommandOn(*leader, 0x96, FSpriteOperands{});
    EXPECT_FALSE(memberHandle);
    leader->TaskDetached = 1;
    engine.RunCommandOn(*leader, 0x96, FSpriteOperands{});
    EXPECT_EQ(engine.FaultCode, SpriteFault::TaskDetached);
    EXPECT_EQ(engine.FaultValue, 0x96u);

    engine.ClearFault();
    FSprite* looked = world.Spawn(1);
    leader->Link = looked;
    // Spawning may already have counted a start, so the check compares with the count before the
    // command and not with a fixed number.
    const std::uint32_t starts = looked->AnimationStarts;
    // The command is run on the leader but acts on its link: the first operand is the animation
    // the linked sprite starts.
    engine.RunCommandOn(*leader, 0xA4, FSpriteOperands{1, 0, 0, 1, 0});
    EXPECT_EQ(looked->AnimationStarts, starts + 1);
    EXPECT_EQ(looked->AnimationNumber(), 1);
    EXPECT_EQ(looked->Pc, world.ProgramAt(1));

    // 0x94 turns a model with its parent's move direction.
    leader->Flags = (leader->Flags & ~SpriteFlags::ClassMask) | 2;
    // The leader was spawned without a parent argument, so its parent is the world's owner. Once
    // that parent is reset, the same command has no direction to take and faults with its own
    // number as the value.
    world.Owner.MoveDirection = 777;
    engine.RunCommandOn(*leader, 0x94, FSpriteOperands{});
    EXPECT_EQ(leader->RotationY, 777);
    leader->Parent.Reset();
    engine.RunCommandOn(*leader, 0x94, FSpriteOperands{});
    EXPECT_EQ(engine.FaultCode, SpriteFault::Unsupported);
    EXPECT_EQ(engine.FaultValue, 0x94u);
}

} // namespace
} // namespace Varnoth
