// The field's actors outside their walking step: actor records from definitions, script-state defaults,
// the variables seeded from the game state, draw kinds, the rest and box tests, turning, animations,
// sprite velocities, the stick's animation-rate scaling and the gear accessors.

#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldAngles.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"
#include "core/state/GameState.h"

#include "tests/support/field/FieldFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Packs the eight words little-endian in the order flags, rotation, position, model. The casts
// keep a negative rotation's bit pattern: -20 becomes 0xFFEC and is stored as EC FF.
FFieldActorDefinition MakeDefinition(std::uint16_t flags, std::int16_t rx, std::int16_t ry, std::int16_t rz,
                                     std::uint16_t x, std::uint16_t y, std::uint16_t z, std::uint16_t model)
{
    FFieldActorDefinition definition;
    const std::array<std::uint16_t, 8> words{flags,
                                             static_cast<std::uint16_t>(rx),
                                             static_cast<std::uint16_t>(ry),
                                             static_cast<std::uint16_t>(rz),
                                             x,
                                             y,
                                             z,
                                             model};
    for (std::size_t i = 0; i < words.size(); ++i)
        StoreU16Le(&definition.Bytes[2 * i], words[i]);
    return definition;
}

// Sets up actor n's sprite in the fixture's actor model system at the normal animation rate.
FSprite& GiveSprite(Support::FFieldStateFixture& fixture, std::int32_t actor)
{
    FActorSpriteRequest request;
    request.Actor = actor;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a reference. The sprite lives in the fixture's model system, so the reference is of
    // use only as long as the fixture stands.
    EXPECT_TRUE(fixture.Models.CreateSprite(request).has_value());
    FSprite& sprite = *fixture.Models.Sprite(actor);
    // The assignment replaces the whole flag word, so a test that needs an animation number or the
    // mirror bit must set it afterwards. The rate it leaves reads back as 256.
    sprite.AnimFlags = SpriteAnimFlags::NormalSpeed;
    return sprite;
}

// A sprite file with no bytes: enough for an animation start to record its number.
const FSpriteFile& EmptySpriteFile()
{
    // Static, because a sprite holds its file by pointer and the object must outlive every sprite
    // that points to it.
    static const FSpriteFile file;
    return file;
}

Support::FFakeGearModels& GiveGearModels(FFieldState& state)
{
    auto models = std::make_unique<Support::FFakeGearModels>();
    // The reference is taken before the pointer moves into the state. Moving a unique_ptr leaves
    // the object where it is, so the reference holds until the state's GearModels is replaced or
    // the state is destroyed.
    Support::FFakeGearModels& kept = *models;
    state.GearModels = std::move(models);
    return kept;
}

TEST(FieldActorsTest, BuildFieldActorsCopiesEachDefinition)
{
    struct FCase
    {
        const char* Name;
        FFieldActorDefinition Definition;
        std::uint16_t Flags;
        FShortVector Rotation;
        FLongVector Position;
        std::uint16_t Model;
    };
    const FCase cases[] = {
        {"a map model",
         MakeDefinition(0x0210, 10, -20, 30, 100, 200, 300, 7),
         0x0210,
         {10, -20, 30},
         {100, 200, 300},
         7},
        // Flag 0x40 adds 0x20 and drops the rotation; the coordinates are unsigned words.
        {"drawn by the actor model system",
         MakeDefinition(0x0240, 10, -20, 30, 0x8000, 0xFFFF, 0x9000, 0xFFFF),
         0x0260,
         {0, 0, 0},
         {0x8000, 0xFFFF, 0x9000},
         0xFFFF},
        {"already without a map model",
         MakeDefinition(0x0060, 1, 2, 3, 0, 0, 0, 0),
         0x0060,
         {0, 0, 0},
         {0, 0, 0},
         0},
        {"0x20 alone keeps the rotation",
         MakeDefinition(0x0020, 1, 2, 3, 0, 0, 0, 0),
         0x0020,
         {1, 2, 3},
         {0, 0, 0},
         0},
    };
    std::vector<FFieldActorDefinition> definitions;
    for (const FCase& c : cases)
        definitions.push_back(c.Definition);
    const std::vector<FFieldActor> actors = BuildFieldActors(definitions);
    ASSERT_EQ(actors.size(), std::size(cases));
    for (std::size_t i = 0; i < actors.size(); ++i)
    {
        const FCase& c = cases[i];
        // The expected record starts from the defaults and the comparison covers the whole record,
        // so a builder that touches a further member fails here too. The drawn position must start
        // equal to the position.
        FFieldActor expected;
        expected.Flags = c.Flags;
        expected.Rotation = c.Rotation;
        expected.Position = c.Position;
        expected.DrawnPosition = c.Position;
        expected.ModelIndex = c.Model;
        EXPECT_EQ(actors[i], expected) << c.Name;
    }
    EXPECT_TRUE(BuildFieldActors({}).empty());
}

std::uint32_t ReadBytes(const FFieldActorScript& script, std::uint32_t offset, std::uint32_t width)
{
    // Assembles a little-endian value of 1 to 4 bytes. Three bytes are needed for the tints, whose
    // fourth byte belongs to another member. The widening to 32 bits before the shift keeps a top
    // byte such as 0xA5 << 24 out of signed arithmetic.
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < width; ++i)
        value |= std::uint32_t{script.Bytes()[offset + i]} << (8 * i);
    return value;
}

TEST(FieldActorsTest, ResetActorScriptStateWritesTheDefaultsAndNothingElse)
{
    // Every byte starts at 0xA5: the masked members keep their bits of it, every member the reset does
    // not name keeps it whole.
    FFieldActorScript script;
    // 0xA5 is 1010 0101, with ones and zeros in both nibbles, so a member that is wrongly cleared
    // and one that is wrongly filled both show.
    for (std::uint8_t& byte : script.Bytes())
        byte = 0xA5;
    // The result 0x8000 is the same value the reset stores in the three direction words below. The
    // second argument, 0x1234, ends up in the \"random value\" row.
    EXPECT_EQ(ResetActorScriptState(script, 0x1234), 0x8000);

    namespace L = ActorScriptLayout;
    struct FField
    {
        const char* Name;
        std::uint32_t Offset;
        std::uint32_t Width;
        std::uint32_t Value;
    };
    // Most values replace the old bytes whole. A masked member mixes old and new: the ride flags
    // are 0xA5 AND 0x1F = 0x05, and the draw flags lose bit 5 of their low byte, so 0xA5 becomes
    // 0x85 and the upper three bytes stay.
    std::vector<FField> fields = {
        {"first flags", L::ControlFlags, 4, 0xB0},
        {"second flags", L::StatusFlags, 4, 0x800},
        {"triangles 0-1", L::FloorTriangles, 4, 0},
        {"triangles 2-3", L::FloorTriangles + 4, 4, 0},
        {"layer", L::Layer, 2, 0},
        {"floor attribute", L::FloorAttribute, 4, 0},
        {"half extent x", L::CollisionSize, 2, 16},
        {"height", L::CollisionSize + 2, 2, 96},
        {"half extent z", L::CollisionSize + 4, 2, 16},
        {"radius", L::CollisionSize + 6, 2, 16},
        {"move x", L::MoveStep, 4, 0},
        {"move y", L::MoveStep + 4, 4, 0},
        {"move z", L::MoveStep + 8, 4, 0},
        {"pending x", L::GlideVelocity, 4, 0},
        {"pending y", L::GlideVelocity + 4, 4, 0},
        {"pending z", L::GlideVelocity + 8, 4, 0},
        {"normal x", L::FloorNormal, 4, 0},
        {"normal y", L::FloorNormal + 4, 4, 0},
        {"normal z", L::FloorNormal + 8, 4, 0},
        {"floor height", L::FloorHeight, 2, 0},
        {"platform", L::PlatformActor, 1, 255},
        {"ridden", L::RiddenActor, 1, 255},
        {"speed", L::Speed, 2, 256},
        {"turn speed", L::TurnSpeed, 2, 512},
        {"steps total", L::StepsTotal, 2, 0},
        {"step counter", L::StepCounter, 2, 0},
        {"stuck frames", L::StuckFrames, 2, 0},
        {"positional sound mode", L::ActorSoundMode, 1, 255},
        {"gear joint", L::GearJoint, 4, 0xFFFFFFFF},
        {"attached to", L::AttachedTo, 1, 255},
        {"character", L::CharacterId, 2, 255},
        {"walk direction", L::Heading, 2, 0x8000},
        {"heading", L::Facing, 2, 0x8000},
        {"facing", L::ShownFacing, 2, 0x8000},
        {"extra animation set", L::ExtAnimFile, 4, 0xFFFFFFFF},
        {"scale x", L::Scale, 2, 4096},
        {"scale y", L::Scale + 2, 2, 4096},
        {"scale z", L::Scale + 4, 2, 4096},
        {"random value", L::DrawValue, 2, 0x1234},
        {"tint a", L::TintA, 3, 0x808080},
        {"tint b", L::TintB, 3, 0x808080},
        {"requested animation", L::AnimOverride, 2, 255},
        {"push counter", L::PushCounter, 1, 0},
        {"ride flags: bits 5-7 cleared", L::RideFlags, 1, 0x05},
        {"draw mode of the extra draws cleared", L::DrawFlags, 4, 0xA5A5A585},
        // 0xA5A5A5A5 AND 0xF000E000: the gear slot (bits 13-15) and the sprite kind's nibble.
        {"model word", L::TextureBits, 4, 0xA000A000},
        {"next word", L::TextureBits2, 4, 0xA0000000},
    };
    // Each slot is a pair of words written alike, so the rows are generated from the layout's slot
    // count and size and follow it if it changes.
    for (std::uint32_t slot = 0; slot < L::SlotCount; ++slot)
    {
        const std::uint32_t at = L::Slots + slot * L::SlotBytes;
        fields.push_back({"slot first word", at, 4, 0xFF00FFFF});
        // 0xA5A5A5A5: bits 25-31 kept (0xA4), bits 16-17 and 22-24 cleared, 0-15 and 18-21 set.
        fields.push_back({"slot second word", at + 4, 4, 0xA43CFFFF});
    }

    // Marks the bytes that some row accounts for; the loop at the end demands 0xA5 in all others.
    // A default added to the reset therefore needs a row here, or the test fails at its byte
    // offset.
    std::array<bool, L::RecordBytes> written{};
    for (const FField& field : fields)
    {
        EXPECT_EQ(ReadBytes(script, field.Offset, field.Width), field.Value) << field.Name;
        for (std::uint32_t i = 0; i < field.Width; ++i)
            written[field.Offset + i] = true;
    }
    for (std::uint32_t offset = 0; offset < L::RecordBytes; ++offset)
        if (!written[offset])
        {
            EXPECT_EQ(script.Bytes()[offset], 0xA5) << "byte " << offset;
        }
}

TEST(FieldActorsTest, LoadFieldVariablesSeedsTheLowerHalf)
{
    FGameState game;
    SetStateWord(game, 0, 0x1111);
    SetStateWord(game, 7, 0xFFFF);
    SetStateWord(game, 511, 0x2222);
    SetStateWord(game, 512, 0x3333); // past the words the field takes
    std::array<std::uint16_t, 1024> variables;
    // The filler is neither 0 nor one of the state words, so a zero found afterwards must have
    // been written. Variable 512 also shows that the upper half is cleared and not copied, since
    // state word 512 holds 0x3333.
    variables.fill(0x7777);
    LoadFieldVariables(variables, game);
    EXPECT_EQ(variables[0], 0x1111);
    EXPECT_EQ(variables[1], 0);
    EXPECT_EQ(variables[7], 0xFFFF);
    EXPECT_EQ(variables[511], 0x2222);
    for (std::size_t i = 512; i < variables.size(); ++i)
        EXPECT_EQ(variables[i], 0) << i;
}

TEST(FieldActorsTest, DrawKindOfEveryFlagUnderTheFog)
{
    struct FCase
    {
        std::uint16_t Flags;
        std::uint16_t Clear; // fog off
        std::uint16_t Fogged;
    };
    // Without fog the flags rank: 0x4 or 0x8 gives 1, else 0x4000 gives 3, else 0x10 gives 2, else
    // 0. So 0x4010 is 3 and 0x0014 is 1. Under fog 0x10 alone decides between 5 and 4. 0xBFE3 sets
    // all bits but these four and still gives 0.
    const FCase cases[] = {
        {0x0000, 0, 4}, {0x0004, 1, 4}, {0x0008, 1, 4}, {0x0010, 2, 5}, {0x4000, 3, 4}, {0x4004, 1, 4},
        {0x4010, 3, 5}, {0x0018, 1, 5}, {0x0014, 1, 5}, {0x0200, 0, 4}, {0xBFE3, 0, 4}, {0xFFFF, 1, 5},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(ActorDrawKind(c.Flags, false), c.Clear) << std::hex << c.Flags;
        EXPECT_EQ(ActorDrawKind(c.Flags, true), c.Fogged) << std::hex << c.Flags;
    }

    // Only the actors drawn as map models take their kind.
    std::vector<FFieldActor> actors(3);
    actors[0].Flags = 0x10;
    actors[1].Flags = 0x50;
    // 9 is no kind the flags can produce, so it shows whether the record was touched. Flag 0x40 in
    // 0x50 takes the actor out, although its 0x10 would give 2 or 5.
    actors[1].DrawKind = 9;
    actors[2].Flags = 0x4000;
    ApplyFogToActors(actors, true);
    EXPECT_EQ(actors[0].DrawKind, 5);
    EXPECT_EQ(actors[1].DrawKind, 9);
    EXPECT_EQ(actors[2].DrawKind, 4);
    // The kind is worked out anew from the flags, not from the kind stored before, so switching
    // the fog off brings back 2 and 3.
    ApplyFogToActors(actors, false);
    EXPECT_EQ(actors[0].DrawKind, 2);
    EXPECT_EQ(actors[1].DrawKind, 9);
    EXPECT_EQ(actors[2].DrawKind, 3);
}

TEST(FieldActorsTest, CanRestRefusesEachReason)
{
    // An actor that may rest: standing on plain ground after the first tick, on nothing and carrying
    // nothing.
    const auto resting = []
    {
        FFieldActorScript script;
        // 255 stands for no actor, because 0 is a valid actor number: the case \"on a platform\"
        // sets 0 and must be refused.
        script.SetPlatformActor(255);
        script.SetRiddenActor(255);
        script.SetFloorAttribute(~0x420000u); // every bit but the sliding ones
        // The bits left out are 0x800, 0x1000 and 0x400000, each of which has a case of its own
        // below. Setting all the others proves that none of them keeps an actor from resting.
        script.SetControlFlags(~0x401800u);
        script.SetStatusFlags(~0x38u); // every bit but the floor-off bits of layers 0-2
        return script;
    };
    EXPECT_TRUE(resting().CanRest(1));
    EXPECT_TRUE(resting().CanRest(255));
    EXPECT_FALSE(resting().CanRest(0)) << "before the first tick";

    struct FCase
    {
        const char* Name;
        void (*Change)(FFieldActorScript&);
        bool Rests;
    };
    // A change overwrites its whole member in an otherwise resting state, so the bit it names is
    // the single reason for a refusal. The three moves differ in sign and size, down to one
    // fractional unit: any nonzero step counts.
    const FCase cases[] = {
        {"sliding ground 0x20000", [](FFieldActorScript& s) { s.SetFloorAttribute(0x20000); }, false},
        {"sliding ground 0x400000", [](FFieldActorScript& s) { s.SetFloorAttribute(0x400000); }, false},
        {"moved in x", [](FFieldActorScript& s) { s.SetMoveStep(0, 1); }, false},
        {"moved in y", [](FFieldActorScript& s) { s.SetMoveStep(1, -1); }, false},
        {"moved in z", [](FFieldActorScript& s) { s.SetMoveStep(2, 0x10000); }, false},
        {"on a platform", [](FFieldActorScript& s) { s.SetPlatformActor(0); }, false},
        {"ridden", [](FFieldActorScript& s) { s.SetRiddenActor(3); }, false},
        {"under the move settings", [](FFieldActorScript& s) { s.SetControlFlags(0x800); }, false},
        {"falling", [](FFieldActorScript& s) { s.SetControlFlags(0x1000); }, false},
        {"not yet landed", [](FFieldActorScript& s) { s.SetControlFlags(0x400000); }, false},
        {"layer 0's floor off", [](FFieldActorScript& s) { s.SetStatusFlags(0x08); }, false},
        {"layer 2's floor off",
         [](FFieldActorScript& s)
         {
             // Layer n looks at bit 0x08 << n, which for layer 2 is 0x20.
             s.SetLayer(2);
             s.SetStatusFlags(0x20);
         },
         false},
        {"layer 3 has no such test",
         [](FFieldActorScript& s)
         {
             // 0x78 also holds 0x40, the bit that 0x08 << 3 would reach. The actor still rests, so
             // the test must stop at layer 2.
             s.SetLayer(3);
             s.SetStatusFlags(0x78);
         },
         true},
        {"another layer's floor off",
         [](FFieldActorScript& s)
         {
             // 0x28 carries the bits of layers 0 and 2 but not 0x10, the one for layer 1.
             s.SetLayer(1);
             s.SetStatusFlags(0x28);
         },
         true},
        {"a negative layer",
         [](FFieldActorScript& s)
         {
             // A negative layer must skip the test rather than serve as a shift count.
             s.SetLayer(-1);
             s.SetStatusFlags(0x78);
         },
         true},
    };
    for (const FCase& c : cases)
    {
        FFieldActorScript script = resting();
        c.Change(script);
        EXPECT_EQ(script.CanRest(1), c.Rests) << c.Name;
    }
}

TEST(FieldActorsTest, BoxContainsItsEdgesByTheWalkmeshRule)
{
    struct FCase
    {
        std::int16_t X, Z;
        bool Inside;
    };
    // Around (100.9, 50.0) with half extents 10 and 6 and a margin of 2: x 88 to 112, z 42 to 58.
    FFieldActorScript script;
    // 0xE666 is a fraction of about 0.9 that the box ignores: it stands around 100, not 101. In x
    // it reaches 10 + 2 = 12 to either side, in z 6 + 2 = 8.
    script.SetPosition(0, (100 << 16) | 0xE666);
    script.SetPosition(2, 50 << 16);
    script.SetCollisionSize(0, 10);
    script.SetCollisionSize(2, 6);
    const FCase positive[] = {
        {88, 42, true},  {112, 58, true},  {88, 58, true},   {112, 42, true},  {100, 50, true},
        {87, 50, false}, {113, 50, false}, {100, 41, false}, {100, 59, false}, {113, 59, false},
    };
    for (const FCase& c : positive)
        EXPECT_EQ(script.BoxContains(c.X, c.Z, 2), c.Inside) << c.X << ", " << c.Z;
    EXPECT_FALSE(script.BoxContains(112, 50, 1)) << "the margin widens the box";
    EXPECT_TRUE(script.BoxContains(111, 50, 1));

    // Around the origin, half extents 10: points of negative z are packed one lower in x, so the side
    // edges lean by one unit between z = -10 and z = 10. On the right edge (10, 0) falls outside and
    // (10, -1) inside; on the left edge (-10, 0) inside and (-10, -1) outside.
    FFieldActorScript origin;
    origin.SetCollisionSize(0, 10);
    origin.SetCollisionSize(2, 10);
    // Packed, the right edge runs from (9, -10) to (10, 10) and crosses z = 0 at x 9.5, so (10, 0)
    // lies outside. (10, -1) is packed as (9, -1) and lies inside. The left edge runs from (-11,
    // -10) to (-10, 10): (-10, 0) is right of its -10.5, while (-10, -1), packed as (-11, -1), is
    // left of it.
    const FCase straddling[] = {
        {10, 10, true},  {10, -10, true}, {-10, 10, true},  {-10, -10, true}, {10, 0, false},
        {10, -1, true},  {-10, 0, true},  {-10, -1, false}, {-11, 0, false},  {0, -10, true},
        {0, -11, false}, {0, 10, true},   {0, 11, false},   {9, 0, true},     {-9, -1, true},
    };
    for (const FCase& c : straddling)
        EXPECT_EQ(origin.BoxContains(c.X, c.Z, 0), c.Inside) << c.X << ", " << c.Z;

    // A negative position's integer part rounds down: x -0.5 stands at -1, so the box runs -11 to 9.
    origin.SetPosition(0, static_cast<std::int32_t>(0xFFFF8000u));
    // With z at 20 the box spans z 10 to 30. No corner has a negative z, so the side edges stand
    // straight and the rounding of x is tested by itself.
    origin.SetPosition(2, 20 << 16);
    EXPECT_TRUE(origin.BoxContains(-11, 20, 0));
    EXPECT_FALSE(origin.BoxContains(10, 20, 0));
    EXPECT_TRUE(origin.BoxContains(9, 20, 0));
}

TEST(FieldActorsTest, ActorDistanceOfTheIntegerPositions)
{
    Support::FFieldStateFixture fixture({}, 3);
    FFieldState& state = *fixture.State;
    // The largest fraction still counts as 10; rounding to the nearest unit would give 11 and
    // change the distance.
    state.ActorScripts[0].SetPosition(0, (10 << 16) | 0xFFFF);
    state.ActorScripts[0].SetPosition(2, -(5 << 16) - 0x8000); // -5.5 stands at -6
    state.ActorScripts[1].SetPosition(0, 40 << 16);
    state.ActorScripts[1].SetPosition(2, 34 << 16);
    // (40 - 10, 34 - -6) = (30, 40): 2500 by the square-root table, index 2500 >> 4 = 156 and shift 5:
    // floor(sqrt(156) x 512) = 6394, x 32 >> 12 = 49.
    EXPECT_EQ(state.ActorDistance(0, 1), 49);
    EXPECT_EQ(state.ActorDistance(1, 0), 49);
    // 0 is the answer both for an actor measured against itself and for a number without a script
    // state, and the latter raises no fault. A caller cannot tell the two apart from the result.
    EXPECT_EQ(state.ActorDistance(2, 2), 0);
    EXPECT_EQ(state.ActorDistance(0, 3), 0) << "an actor without a script state";
    EXPECT_EQ(state.ActorDistance(-1, 0), 0);
    EXPECT_FALSE(state.Fault.IsSet());
}

TEST(FieldActorsTest, TurnTowardTakesTheShorterWay)
{
    struct FCase
    {
        std::int32_t Current, Target, Step, Result;
    };
    // With d = (current - target) in 12 bits, bit 11 set means turning up, otherwise down. From
    // 4000 to 100, d = 3900: up, with 196 left to go, so a step of 200 lands on 100. From 100 to
    // 3000, d = 1196: down, and 100 - 200 wraps to 3996.
    const FCase cases[] = {
        // The TurnAngleToward opcode's table.
        {4000, 100, 200, 100},
        {100, 150, 200, 150},
        {100, 1000, 200, 300},
        {1000, 100, 200, 800},
        {100, 4000, 200, 4000},
        {100, 3000, 200, 3996},
        {3000, 100, 200, 3200},
        {5, 5, 0, 5},
        // d = 2048 has bit 11: a half turn goes up; d = 2047 goes down.
        {2048, 0, 100, 2148},
        {2047, 0, 100, 1947},
        // A step that reaches the target exactly, or passes it, lands on it.
        {100, 0, 100, 0},
        {100, 0, 150, 0},
        {0, 100, 100, 100},
        // Past 4,095 the angle wraps: 4050 + 100 = 4150, 54 in 12 bits.
        {4050, 100, 100, 54},
        // Only the low 12 bits of the current angle count: 0x800A is 10, turned up by 5.
        {0x800A, 20, 5, 15},
        // A zero step never arrives.
        {100, 200, 0, 100},
        // A step beyond a half turn: d - step or d + step changes side, so the target.
        {0, 1000, 3000, 1000},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(TurnToward(c.Current, c.Target, c.Step), c.Result)
            << c.Current << " toward " << c.Target << " by " << c.Step;
}

TEST(FieldActorsTest, TurnActorsTurnsEachFacingTowardItsTarget)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Kind;
        std::uint32_t Control;
        std::uint32_t Status;
        std::uint32_t Attribute;
        std::int32_t InputFreeze;
        std::uint16_t Facing; // the shown facing before
        std::uint16_t Heading;
        std::int16_t TurnSpeed;
        std::uint16_t Result;
    };
    // Several cases that expect no turn freeze the input on purpose: a turn made by mistake would
    // then jump straight to 1000 instead of moving by a step. Status 0x200 stops the turning, but
    // not when 0x400 is set with it. Kind 0x40 turns alone, yet not with 0x20 beside it, as in
    // 0x260.
    const FCase cases[] = {
        {"by the turn speed", 0x200, 0, 0, 0, 0, 100, 1000, 200, 300},
        {"a kind flag of 0x40", 0x40, 0, 0, 0, 0, 100, 1000, 200, 300},
        {"a kind flag of 0x800", 0x800, 0, 0, 0, 0, 100, 1000, 200, 300},
        {"with 0x600 both set", 0x200, 0, 0x600, 0, 0, 100, 1000, 200, 300},
        {"jumps while the input is frozen", 0x200, 0, 0, 0, 1, 100, 1000, 200, 1000},
        {"a gear at the model turn speed (128)", 0x200, 0, 0x2000, 0, 0, 100, 1000, 200, 228},
        // Ladder ground 1: ((1 - 2) AND 7) x 512 = 3584, by 512: 100 - 512 wraps to 3684.
        {"ladder ground", 0x200, 0, 0, 0x200000 | (1u << 11), 0, 100, 1000, 200, 3684},
        // Ladder ground 6: 2048, within 512 of 2000.
        {"ladder ground within a step", 0x200, 0, 0, 0x200000 | (6u << 11), 0, 2000, 1000, 10, 2048},
        {"ladder ground while frozen", 0x200, 0, 0, 0x200000 | (1u << 11), 1, 100, 1000, 200, 3584},
        {"ladder ground while falling", 0x200, 0x1000, 0, 0x200000 | (1u << 11), 0, 100, 1000, 200, 300},
        {"ladder ground under the move settings", 0x200, 0x800, 0, 0x200000, 0, 100, 1000, 200, 300},
        {"the facing cut to 12 bits", 0x200, 0, 0, 0, 1, 100, 0x8123, 200, 0x123},
        {"no turning: only the cut", 0x200, 0x8000, 0, 0, 1, 0x1234, 1000, 200, 0x234},
        {"not turned", 0x200, 0, 0x100000, 0, 1, 100, 1000, 200, 100},
        {"off screen", 0x200, 0, 0x200, 0, 1, 100, 1000, 200, 100},
        {"no turning kind", 0x4 | 0x10 | 0x80, 0, 0, 0, 1, 100, 1000, 200, 100},
        {"no model of the map", 0x260, 0, 0, 0, 1, 100, 1000, 200, 100},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture({}, 1);
        FFieldState& state = *fixture.State;
        state.InputFreeze = c.InputFreeze;
        state.Actors[0].Flags = c.Kind;
        FFieldActorScript& script = state.ActorScripts[0];
        script.SetControlFlags(c.Control);
        script.SetStatusFlags(c.Status);
        script.SetFloorAttribute(c.Attribute);
        script.SetShownFacing(c.Facing);
        // The case's Heading goes into the script's Facing, which is the target. TurnActors moves
        // the shown facing toward it, and that is the member the test reads back.
        script.SetFacing(c.Heading);
        script.SetTurnSpeed(c.TurnSpeed);
        state.TurnActors();
        EXPECT_EQ(script.ShownFacing(), c.Result) << c.Name;
    }
}

TEST(FieldActorsTest, TurnActorsFacesTheSpritesOrSetsTheirMoveDirection)
{
    // Three records and two script states: the third record is no actor to turn.
    Support::FFieldStateFixture fixture({}, 2);
    fixture.WithModels();
    FFieldState& state = *fixture.State;
    state.Actors.resize(3);
    // 0x240 has the turning kinds 0x200 and 0x40 without 0x20, so these actors turn and are also
    // drawn by sprites.
    for (FFieldActor& actor : state.Actors)
        actor.Flags = 0x240;
    // With the input frozen the shown facing reaches its target in one call, so the sums below can
    // use the full 2000 and 300 whatever the turn speed is.
    state.InputFreeze = 1;
    state.ViewAngle = 100;
    state.Camera.ViewYaw = 3000;
    FSprite& faced = GiveSprite(fixture, 0);
    FSprite& moved = GiveSprite(fixture, 1);
    FSprite& spare = GiveSprite(fixture, 2);
    state.ActorScripts[0].SetFacing(2000);
    state.ActorScripts[1].SetFacing(300);
    // This status bit chooses what the sprite receives: its move direction takes the actor's
    // facing as it is, without the view angle and the camera's yaw. The checks below also make
    // sure that the other member stays 0 in each sprite.
    state.ActorScripts[1].SetStatusFlags(0x1000000);
    state.TurnActors();
    // 100 + 3000 + 2000 = 5100: the sprite's facing takes the sum in 16 bits.
    EXPECT_EQ(faced.Facing, 5100);
    EXPECT_EQ(faced.MoveDirection, 0);
    EXPECT_EQ(moved.MoveDirection, 300);
    EXPECT_EQ(moved.Facing, 0);
    EXPECT_EQ(spare.Facing, 0);

    // While the party's sprites change, the facings turn but the sprites are left alone.
    state.PartySpritesChanged = 1;
    state.ActorScripts[0].SetFacing(10);
    state.ActorScripts[1].SetFacing(20);
    state.TurnActors();
    EXPECT_EQ(state.ActorScripts[0].ShownFacing(), 10);
    EXPECT_EQ(state.ActorScripts[1].ShownFacing(), 20);
    EXPECT_EQ(faced.Facing, 5100);
    EXPECT_EQ(moved.MoveDirection, 300);
}

TEST(FieldActorsTest, SetActorAnimationPlaysTheSprite)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Kind;
        std::uint32_t Status;
        std::int32_t Animation;
        std::int32_t Played; // -100: nothing played
    };
    const FCase cases[] = {
        {"an animation", 0x40, 0, 5, 5},
        {"255 asks for 0", 0x40, 0, 255, 0},
        {"a negative one of the alternative file", 0x40, 0, -2, -2},
        {"turned by its move direction", 0x40, 0x1000000, 5, -100},
        {"a map model", 0x200, 0, 5, -100},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture({}, 1);
        fixture.WithModels();
        FFieldState& state = *fixture.State;
        state.Actors[0].Flags = c.Kind;
        state.ActorScripts[0].SetStatusFlags(c.Status);
        FSprite& sprite = GiveSprite(fixture, 0);
        sprite.OwnFile = &EmptySpriteFile();
        // 9 is played in none of the cases, so finding it afterwards proves that the number was
        // left alone. The start counter additionally catches a restart that would record the same
        // number.
        sprite.SetAnimationNumber(9);
        state.SetActorAnimation(0, c.Animation);
        if (c.Played == -100)
        {
            EXPECT_EQ(sprite.AnimationStarts, 0u) << c.Name;
            EXPECT_EQ(sprite.AnimationNumber(), 9) << c.Name;
        }
        else
        {
            EXPECT_EQ(sprite.AnimationStarts, 1u) << c.Name;
            EXPECT_EQ(sprite.AnimationNumber(), c.Played) << c.Name;
        }
        EXPECT_FALSE(state.Fault.IsSet()) << c.Name;
    }

    // Without a sprite, an actor model system, or a record or script state, nothing happens.
    Support::FFieldStateFixture fixture({}, 2);
    FFieldState& state = *fixture.State;
    state.Actors.resize(3);
    for (FFieldActor& actor : state.Actors)
        actor.Flags = 0x40;
    // Four gaps in turn: no actor model system, a model system without a sprite for the actor, a
    // record without a script state, and a number below the first actor.
    state.SetActorAnimation(0, 1);
    fixture.WithModels();
    state.SetActorAnimation(0, 1);
    state.SetActorAnimation(2, 1);
    state.SetActorAnimation(-1, 1);
    EXPECT_FALSE(state.Fault.IsSet());
}

TEST(FieldActorsTest, SetActorAnimationLeavesTheMoveSettingsOnlyForTheirAnimation)
{
    struct FCase
    {
        std::uint16_t Word0, Word1;
        std::int32_t Animation;
        bool Kept;
    };
    // The flag 0x800 stays when the animation, with 255 read as 0, equals word 0 and, while word 1
    // is 0, is also 3. {5, 0, 5} meets the first condition but not the second; {5, 1, 5} passes
    // because word 1 lifts the second.
    const FCase cases[] = {
        {3, 0, 3, true},                      // 3 while word 1 is 0, and word 0's animation
        {3, 0, 1, false},                     // not 3 while word 1 is 0
        {3, 0, 255, false}, {5, 0, 5, false}, // word 0's animation, but not 3 while word 1 is 0
        {5, 1, 5, true},    {5, 1, 3, false}, // not word 0's animation
        {0, 1, 255, true},                    // 255 read as 0
        {0, 0, 3, false},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture({}, 1);
        FFieldState& state = *fixture.State;
        state.MoveSettings[0] = c.Word0;
        state.MoveSettings[1] = c.Word1;
        state.Actors[0].Flags = 0x40;
        // 0x4801 surrounds the flag 0x800 with bits 0 and 14, which must survive: clearing leaves
        // 0x4001.
        state.ActorScripts[0].SetControlFlags(0x4801);
        // This fixture has no actor model system, so no sprite can play. The flag must be cleared
        // nevertheless, which means that step may not depend on a sprite being found.
        state.SetActorAnimation(0, c.Animation);
        EXPECT_EQ(state.ActorScripts[0].ControlFlags(), c.Kept ? 0x4801u : 0x4001u)
            << c.Word0 << ", " << c.Word1 << ": " << c.Animation;
    }

    // An actor not drawn through the actor model system keeps the flag.
    Support::FFieldStateFixture fixture({}, 1);
    FFieldState& state = *fixture.State;
    state.ActorScripts[0].SetControlFlags(0x800);
    state.SetActorAnimation(0, 1);
    EXPECT_EQ(state.ActorScripts[0].ControlFlags(), 0x800u);
}

TEST(FieldActorsTest, SetActorAnimationPlaysTheGearAnimation)
{
    struct FCase
    {
        std::int32_t Animation;
        std::int32_t Gear;
    };
    // The table below 16, n - 16 from there.
    const FCase cases[] = {{0, 1},  {1, 2},  {3, 2},  {4, 0},  {7, 6},    {12, 4},
                           {14, 8}, {15, 0}, {16, 0}, {20, 4}, {255, 239}};
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture({}, 2);
        FFieldState& state = *fixture.State;
        Support::FFakeGearModels& gears = GiveGearModels(state);
        gears.Slots[2] = FFieldGearSlotModel{};
        state.Actors[1].Flags = 0x40;
        state.ActorScripts[1].SetStatusFlags(0x2000);
        // The slot sits in bits 13-15 of this word, so 2 << 13 selects slot 2. Slot and actor
        // number differ here, which exposes a mix-up of the two.
        state.ActorScripts[1].SetTextureBits(2u << 13);
        state.SetActorAnimation(1, c.Animation);
        EXPECT_EQ(gears.Played, (std::vector<Support::FFakeGearModels::FPlay>{{2, c.Gear}})) << c.Animation;
        EXPECT_EQ(state.GearLastAnimations[2], c.Gear) << c.Animation;
        EXPECT_FALSE(state.Fault.IsSet()) << c.Animation;
    }

    struct FFaultCase
    {
        const char* Name;
        std::int32_t Animation;
        std::uint32_t Slot;
        bool Models;
        bool Refuse;
        FFieldScriptFault Fault;
        std::size_t Plays;
    };
    // Plays counts the requests that reach the gear models. A negative animation is stopped before
    // them, while a refusal and a free slot are found out by asking. Slot 5 is loaded and accepts
    // its animation; the fault arises afterwards, because the list of last animations has four
    // entries.
    const FFaultCase faults[] = {
        {"a negative animation", -1, 2, true, false, {15, 1}, 0},
        {"no gear models", 7, 2, false, false, {15, 1}, 0},
        {"a refusal", 7, 2, true, true, {15, 1}, 1},
        {"a free slot", 7, 3, true, false, {15, 1}, 1},
        {"a slot past the four", 7, 5, true, false, {16, 5}, 1},
    };
    for (const FFaultCase& c : faults)
    {
        Support::FFieldStateFixture fixture({}, 2);
        FFieldState& state = *fixture.State;
        Support::FFakeGearModels* gears = nullptr;
        if (c.Models)
        {
            gears = &GiveGearModels(state);
            gears->Slots[2] = FFieldGearSlotModel{};
            gears->Slots[5] = FFieldGearSlotModel{};
            gears->Refuse = c.Refuse;
        }
        // No case may leave a number behind: the last animation is recorded after a successful
        // play, and for slot 5 there is no entry to write. -1 makes a stray write visible.
        state.GearLastAnimations = {-1, -1, -1, -1};
        state.Actors[1].Flags = 0x40;
        state.ActorScripts[1].SetStatusFlags(0x2000);
        state.ActorScripts[1].SetTextureBits(c.Slot << 13);
        state.SetActorAnimation(1, c.Animation);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_EQ(state.GearLastAnimations, (std::array<std::int16_t, 4>{-1, -1, -1, -1})) << c.Name;
        // Without gear models there is no fake to ask, and the fault alone is checked.
        if (gears != nullptr)
        {
            EXPECT_EQ(gears->Played.size(), c.Plays) << c.Name;
        }
    }
}

TEST(FieldActorsTest, SetActorHeadingSetsTheSpriteVelocity)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Kind;
        std::uint32_t Status;
        // Works as a divisor, so a larger value makes the actor slower: 256 gives a velocity of
        // 0x80000 and 512 gives 0x40000.
        std::uint16_t Speed;
        std::int16_t ScaleX, ScaleZ;
        std::uint16_t Direction;
        std::int32_t SpriteSpeed; // the sprite's Speed before
        std::int32_t SpeedX, SpeedZ;
        std::int32_t Rate; // the sprite's Speed afterwards
    };
    // Bit 15 of the direction means that no walk is asked: both velocities become 0 and the
    // sprite's own speed stays. Otherwise direction 0 gives a positive SpeedX, 1024 a negative
    // SpeedZ and 2048 a negative SpeedX. The gear's flag 0x2000 doubles the velocity for kind 0x40
    // but not for a map model, and status 0x80000 is the one case that also rewrites the sprite's
    // speed.
    const FCase cases[] = {
        {"no walk asked", 0x200, 0, 256, 4096, 4096, 0x8000, 0x12345, 0, 0, 0x12345},
        {"no walk asked, bit 15 with a direction", 0x40, 0, 256, 4096, 4096, 0x8400, 0x12345, 0, 0, 0x12345},
        // e = 0x40000 / 256 = 1024, e >> 8 = 4: ((4096 x 4) << 5) >> 12 = 128, x 4096 = 0x80000.
        {"a map model", 0x200, 0, 256, 4096, 4096, 0, 0x12345, 0x80000, 0, 0x12345},
        // 128 x 1000 = 128000 = 0x1F400, its low 12 bits dropped: 0x1F000.
        {"a map model's scale", 0x200, 0, 256, 1000, 4096, 0, 0x12345, 0x1F000, 0, 0x12345},
        // -(4096 x 4) << 5 >> 12 = -128, x 1000 = -128000, rounded down to a multiple of 4096: -131072.
        {"a map model going +z", 0x200, 0, 256, 4096, 1000, 1024, 0x12345, 0, -131072, 0x12345},
        {"a map model going -x", 0x200, 0, 256, 1000, 4096, 2048, 0x12345, -131072, 0, 0x12345},
        // e = 512, e >> 8 = 2: 64 x 4096.
        {"a map model at speed 512", 0x200, 0, 512, 4096, 4096, 0, 0x12345, 0x40000, 0, 0x12345},
        // e = -1 (the unsigned division by 0), e >> 8 = -1: (-4096 << 5) >> 12 = -32, x 4096.
        {"a map model at speed 0", 0x200, 0, 0, 4096, 4096, 0, 0x12345, -131072, 0, 0x12345},
        {"a map model with a gear's flag", 0x200, 0x2000, 256, 4096, 4096, 0, 0x12345, 0x80000, 0, 0x12345},
        // e = 0x80000 / 256 = 2048, e >> 8 = 8: 256 x 4096.
        {"a gear", 0x40, 0x2000, 256, 4096, 4096, 0, 0x12345, 0x100000, 0, 0x12345},
        {"a gear at speed 0", 0x40, 0x2000, 0, 4096, 4096, 0, 0x12345, -131072, 0, 0x12345},
        {"a large velocity", 0x40, 0x80000, 256, 4096, 4096, 0, 0x12345, 0x80000, 0, 0x40000},
        {"a large velocity at speed 0", 0x40, 0x80000, 0, 4096, 4096, 0, 0x12345, -131072, 0, -1},
        // e = 0x40000 / 3 = 87381, >> 8 = 341: (4096 x 341) << 5 >> 12 = 10912, x 1000 = 10912000,
        // 10911744 without its low 12 bits; the rate 0x4000000 / 3 = 22369621.
        {"a large velocity at speed 3", 0x40, 0x80000, 3, 1000, 4096, 0, 0x12345, 10911744, 0, 22369621},
        // The sprite's own speed 0x40010 by its move direction: c = (0x4001 << 8) / 256 = 0x4001;
        // x: 0x4001 x 1024 >> 6 = 0x40010, cut to 0x40000.
        {"by the sprite's move direction", 0x40, 0, 256, 4096, 4096, 0, 0x40010, 0x40000, 0, 0x40010},
        // z: -(0x4001 x 1024) >> 6 = -0x40010, rounded down to -0x41000.
        {"by the sprite's move direction, +z", 0x40, 0, 256, 4096, 4096, 1024, 0x40010, 0, -0x41000, 0x40010},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture({}, 2);
        fixture.WithModels();
        FFieldState& state = *fixture.State;
        state.Actors[1].Flags = c.Kind;
        FFieldActorScript& script = state.ActorScripts[1];
        script.SetStatusFlags(c.Status);
        script.SetSpeed(c.Speed);
        script.SetScale(0, c.ScaleX);
        script.SetScale(2, c.ScaleZ);
        FSprite& sprite = GiveSprite(fixture, 1);
        // The fillers show that both components are written each time: a walk along x must set
        // SpeedZ to 0, not leave 0x6666 there.
        sprite.SpeedX = 0x5555;
        sprite.SpeedZ = 0x6666;
        sprite.Speed = c.SpriteSpeed;
        state.SetActorHeading(1, c.Direction);
        EXPECT_EQ(sprite.SpeedX, c.SpeedX) << c.Name;
        EXPECT_EQ(sprite.SpeedZ, c.SpeedZ) << c.Name;
        EXPECT_EQ(sprite.Speed, c.Rate) << c.Name;
        EXPECT_FALSE(state.Fault.IsSet()) << c.Name;
    }
}

TEST(FieldActorsTest, SetActorHeadingOfAGearMovedByItsModel)
{
    struct FCase
    {
        const char* Name;
        bool Models;
        std::optional<FFieldGearSlotModel> Model;
        std::int32_t SpeedX, SpeedZ;
        FFieldScriptFault Fault;
    };
    // The offsets are negated and shifted up by 16 bits: 3 becomes -3 x 65536 = -196608, and -2
    // becomes 131072. An offset of 0x10000 has no bits left after the shift and gives 0. When
    // there is no model to ask, the fault is raised and the fillers stay in the sprite.
    const FCase cases[] = {
        {"the model's offsets negated", true, FFieldGearSlotModel{3, -2}, -196608, 131072, {}},
        // -40000 x 65536 wraps: 0x100000000 - 0x9C400000 = 0x63C00000.
        {"a large offset wraps", true, FFieldGearSlotModel{40000, 0x10000}, 0x63C00000, 0, {}},
        {"a free slot", true, std::nullopt, 0x5555, 0x6666, {15, 1}},
        {"no gear models", false, std::nullopt, 0x5555, 0x6666, {15, 1}},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture fixture({}, 2);
        fixture.WithModels();
        FFieldState& state = *fixture.State;
        if (c.Models)
            GiveGearModels(state).Slots[6] = c.Model;
        state.Actors[1].Flags = 0x40;
        // 0x22000 joins the gear's flag 0x2000 with 0x20000, the bit that takes the velocity from
        // the model's offsets instead of the direction and the script's speed.
        state.ActorScripts[1].SetStatusFlags(0x22000);
        state.ActorScripts[1].SetTextureBits(6u << 13);
        FSprite& sprite = GiveSprite(fixture, 1);
        sprite.SpeedX = 0x5555;
        sprite.SpeedZ = 0x6666;
        state.SetActorHeading(1, 0);
        EXPECT_EQ(sprite.SpeedX, c.SpeedX) << c.Name;
        EXPECT_EQ(sprite.SpeedZ, c.SpeedZ) << c.Name;
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
    }

    // Without a sprite, a record or a script state nothing is set and nothing faults.
    Support::FFieldStateFixture fixture({}, 1);
    fixture.WithModels();
    FFieldState& state = *fixture.State;
    state.ActorScripts[0].SetStatusFlags(0x22000);
    // Actor 0 has no sprite and actor 1 neither record nor script state. Actor 2 then gets a
    // record and a sprite but still no script state, so its SpeedX has to remain 0.
    state.SetActorHeading(0, 0);
    state.SetActorHeading(1, 0);
    state.Actors.resize(3);
    GiveSprite(fixture, 2);
    state.SetActorHeading(2, 0);
    EXPECT_EQ(fixture.Models.Sprite(2)->SpeedX, 0);
    EXPECT_FALSE(state.Fault.IsSet());
}

TEST(FieldActorsTest, ScaleSpriteAnimationRateKeepsThreeRatesToGiveBack)
{
    Support::FFieldStateFixture fixture({}, 8);
    fixture.WithModels();
    FFieldState& state = *fixture.State;
    std::array<FSprite*, 4> sprites{};
    for (std::int32_t actor = 0; actor < 4; ++actor)
    {
        sprites[static_cast<std::size_t>(actor)] = &GiveSprite(fixture, actor);
        // The animation number and the mirror bit share the motion word with the rate.
        sprites[static_cast<std::size_t>(actor)]->SetAnimationNumber(5);
        sprites[static_cast<std::size_t>(actor)]->AnimFlags |= SpriteAnimFlags::FacingMirrored;
    }
    const auto rateOf = [&](std::int32_t actor)
    { return sprites[static_cast<std::size_t>(actor)]->Divisor(); };
    const auto setRate = [&](std::int32_t actor, std::uint32_t rate)
    {
        FSprite& sprite = *sprites[static_cast<std::size_t>(actor)];
        // The rate is a 12-bit field in bits 7-18. The old value has to be masked out first, or
        // its bits would mix with the new ones, and a rate above 4095 would spill into bit 19.
        sprite.AnimFlags = (sprite.AnimFlags & ~(0xFFFu << 7)) | (rate << 7);
    };
    setRate(1, 300);
    setRate(2, 1024);

    state.ScaleSpriteAnimationRate(0, *sprites[0], 256);
    EXPECT_EQ(state.SavedAnimationRates[0], (FSavedAnimationRate{-1, 0})) << "256 does nothing";
    EXPECT_EQ(rateOf(0), 256);

    // The original rate is saved before the first scaling, and later scalings start from it. That
    // is why 384 gives 384 x 256 >> 8 = 384 further down, and not 384 x 512 >> 8 = 768.
    state.ScaleSpriteAnimationRate(0, *sprites[0], 512);
    EXPECT_EQ(state.SavedAnimationRates[0], (FSavedAnimationRate{0, 256}));
    EXPECT_EQ(rateOf(0), 512);
    EXPECT_EQ(sprites[0]->AnimationNumber(), 5);
    EXPECT_TRUE(sprites[0]->FacingMirrored());
    // Again in the same frame: from the saved rate, not the scaled one.
    state.ScaleSpriteAnimationRate(0, *sprites[0], 384);
    EXPECT_EQ(state.SavedAnimationRates[0], (FSavedAnimationRate{0, 256}));
    EXPECT_EQ(rateOf(0), 384);

    state.ScaleSpriteAnimationRate(1, *sprites[1], 128); // 128 x 300 >> 8 = 150
    EXPECT_EQ(state.SavedAnimationRates[1], (FSavedAnimationRate{1, 300}));
    EXPECT_EQ(rateOf(1), 150);
    state.ScaleSpriteAnimationRate(2, *sprites[2], 1023); // 1023 x 1024 = 0xFFC00, >> 8 = 4092
    EXPECT_EQ(rateOf(2), 4092);
    // The second scaling uses the saved 1024 again, not the 4092 now in the sprite. The product
    // shifted down would be 4096, one more than the 12-bit field holds, hence the limit.
    state.ScaleSpriteAnimationRate(2, *sprites[2], 1024); // 0x100000 exceeds 0xFFFFF: 4095
    EXPECT_EQ(state.SavedAnimationRates[2], (FSavedAnimationRate{2, 1024}));
    EXPECT_EQ(rateOf(2), 4095);
    // With three entries in use there is nowhere to save a fourth rate. The sprite keeps its 256,
    // since a rate that was changed but not saved could not be given back.
    state.ScaleSpriteAnimationRate(3, *sprites[3], 512); // every entry taken
    EXPECT_EQ(rateOf(3), 256);

    // Restoring also resets the shared factor to 256, the value that scales nothing, so a factor
    // left over from one round does not carry into the next.
    state.AnimationRateFactor = 500;
    state.RestoreSpriteAnimationRates();
    EXPECT_EQ(rateOf(0), 256);
    EXPECT_EQ(rateOf(1), 300);
    EXPECT_EQ(rateOf(2), 1024);
    EXPECT_EQ(sprites[0]->AnimationNumber(), 5);
    for (const FSavedAnimationRate& saved : state.SavedAnimationRates)
        EXPECT_EQ(saved, (FSavedAnimationRate{-1, 0}));
    EXPECT_EQ(state.AnimationRateFactor, 256);

    // The first free entry; an actor whose sprite is gone, or no actor model system, only frees it.
    state.SavedAnimationRates[1] = {7, 100};
    state.ScaleSpriteAnimationRate(3, *sprites[3], 512);
    EXPECT_EQ(state.SavedAnimationRates[0], (FSavedAnimationRate{3, 256}));
    state.RestoreSpriteAnimationRates();
    EXPECT_EQ(rateOf(3), 256);
    EXPECT_EQ(state.SavedAnimationRates[1], (FSavedAnimationRate{-1, 0}));
    state.ScaleSpriteAnimationRate(3, *sprites[3], 512);
    // Without the model system the sprite cannot be looked up, so its rate stays at the scaled 512
    // although the entry is given up.
    state.ActorModels = nullptr;
    state.RestoreSpriteAnimationRates();
    EXPECT_EQ(rateOf(3), 512);
    EXPECT_EQ(state.SavedAnimationRates[0], (FSavedAnimationRate{-1, 0}));
}

TEST(FieldActorsTest, GearAccessorsReachTheLoadedSlots)
{
    Support::FFieldStateFixture fixture({}, 1);
    FFieldState& state = *fixture.State;
    EXPECT_EQ(state.GearModelOfSlot(0), std::nullopt) << "no gear models";
    EXPECT_EQ(state.GearJointPoint(0, 0), std::nullopt);

    Support::FFakeGearModels& gears = GiveGearModels(state);
    // Slots 3 and 9 hold different offsets, so an answer from the wrong slot shows. 9 is the last
    // slot that can be asked for; 10 and -1 must give nothing instead of reaching outside the
    // slots.
    gears.Slots[3] = FFieldGearSlotModel{5, -7};
    gears.Slots[9] = FFieldGearSlotModel{1, 2};
    EXPECT_EQ(state.GearModelOfSlot(3), (FFieldGearSlotModel{5, -7}));
    EXPECT_EQ(state.GearModelOfSlot(9), (FFieldGearSlotModel{1, 2}));
    EXPECT_EQ(state.GearModelOfSlot(4), std::nullopt) << "a free slot";
    EXPECT_EQ(state.GearModelOfSlot(10), std::nullopt) << "above 9";
    EXPECT_EQ(state.GearModelOfSlot(-1), std::nullopt);

    // The fake answers with the slot and the joint number as the translation, so (3, 2, 0)
    // confirms that both arguments arrive, and in the right order.
    const std::optional<FFixedTransform> joint = state.GearJointPoint(3, 2);
    ASSERT_TRUE(joint.has_value());
    EXPECT_EQ(joint->Translation, (FLongVector{3, 2, 0}));
    EXPECT_EQ(state.GearJointPoint(3, 8), std::nullopt) << "past the skeleton";
    EXPECT_EQ(state.GearJointPoint(4, 0), std::nullopt) << "a free slot";
}

} // namespace
} // namespace Varnoth
