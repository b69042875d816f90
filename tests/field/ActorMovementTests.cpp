/*
 * Runs single frames of actor movement on a small flat walkmesh and compares the resulting move,
 * animation, speeds and flags with values worked out by hand. A test builds an FMovingField, gives
 * an actor a sprite with Walker, and only then changes that actor's script state. It calls
 * MoveActor for the whole frame or ApplyFloorPush for the ground's share alone. Input is either a
 * pending move written by SetPending or a heading with a sprite speed; a completed move empties
 * the pending move and leaves its result in the move step. Table rows get a field of their own, so
 * no state carries over between them.
 */
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/graphics/SpriteFile.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/WalkingFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FTriple = std::array<std::int32_t, 3>;

constexpr std::int32_t Unit = 0x10000; // one map unit in 16.16
// This is a bit and not a single value: a heading such as 0x8123 also means that the actor is not
// walking, and its lower bits stay stored. Tests of a heading therefore mask with it instead of
// comparing.
constexpr std::uint16_t NoDirection = 0x8000;

// Reads the move that is waiting to be carried out, in 16.16 along x, y and z. MoveActor clears it
// once it has used it; for an actor that is held or does not walk it stays as it was.
FTriple Pending(const FFieldActorScript& script)
{
    return {script.GlideVelocity(0), script.GlideVelocity(1), script.GlideVelocity(2)};
}

// Reads what MoveActor settled on for this frame, after slope, walls and bounds. Zero on the three
// axes means that the actor stays where it is.
FTriple Step(const FFieldActorScript& script)
{
    return {script.MoveStep(0), script.MoveStep(1), script.MoveStep(2)};
}

void SetPending(FFieldActorScript& script, const FTriple& move)
{
    for (std::int32_t axis = 0; axis < 3; ++axis)
        script.SetGlideVelocity(axis, move[static_cast<std::size_t>(axis)]);
}

// The whole x + z of the point where this frame's move takes the actor: the flat walkmesh's first triangle
// holds the points with x + z <= 0.
std::int32_t TargetSum(const FFieldActorScript& script)
{
    // Each coordinate is cut to whole units before the two are added, rounding down for negative
    // values. From (-1, -1) a move of 4 units along both axes gives 3 + 3 = 6, above 0 and so
    // inside the second triangle.
    return ((script.Position(0) + script.MoveStep(0)) >> 16) +
           ((script.Position(2) + script.MoveStep(2)) >> 16);
}

// Four actors on the flat walkmesh (Support::MakeFlatWalkmesh), with the actor model system and the
// arctangent table.
struct FMovingField
{
    // The two arguments are the attribute words of the walkmesh's two triangles. The default of 0
    // is plain ground, so a test names an attribute just where the ground itself matters.
    explicit FMovingField(std::uint32_t first = 0, std::uint32_t second = 0) : Field({}, 4)
    {
        Field.WithModels().WithArctangentTable().WithWalkmesh(Support::MakeFlatWalkmesh(first, second));
    }

    FFieldState& State() { return *Field.State; }
    // The index is not checked, so the actor must have a script state. Tests that shrink the list
    // have to look at its size before they call this again, and a reference taken earlier does not
    // survive a resize that moves the list.
    FFieldActorScript& Script(std::int32_t actor)
    {
        return Field.State->ActorScripts[static_cast<std::size_t>(actor)];
    }
    // Places an actor at whole map units and returns its sprite. The tests stop on a null result
    // before using it, since nearly everything after that depends on the sprite.
    FSprite* Walker(std::int32_t actor, std::int16_t x, std::int16_t z)
    {
        return Support::MakeWalkingActor(Field, actor, x, z);
    }
    // The gears' models, with the model of every slot given loaded.
    Support::FFakeGearModels& Gears()
    {
        // The fake is made on the first call, so a field on which nobody calls this has no gear
        // models at all; the row for a gear without models relies on that. The cast below holds as
        // long as no other kind of model object has been put there.
        if (State().GearModels == nullptr)
            State().GearModels = std::make_unique<Support::FFakeGearModels>();
        return static_cast<Support::FFakeGearModels&>(*State().GearModels);
    }

    Support::FFieldStateFixture Field;
};

// A sprite file whose animation table counts the given animations (only the table's first byte is read).
FSpriteFile FileWithAnimations(std::uint8_t count)
{
    FSpriteFile file;
    file.Bytes = {count};
    file.AnimationTable = 0;
    return file;
}

TEST(ActorMovementTest, OnlyWalkingActorsWithBothRecordsMove)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Kind;
        std::uint32_t Status;
        bool Moves;
    };
    // The kind is judged by several bits together: 0x280 and 0x600 both contain 0x200 and still do
    // not move. In the status word 0x200 stops the actor, but 0x400 outweighs it, so 0x600 moves.
    const FCase cases[] = {
        {"a walker drawn by the model system", 0x240, 0x800, true},
        {"a walker drawn as a map model", 0x200, 0x800, true},
        {"keep-height with the walking bit", 0x280, 0x800, false},
        {"two walking kinds", 0x600, 0x800, false},
        {"a sprite actor that does not walk", 0x40, 0x800, false},
        {"off screen", 0x240, 0x200, false},
        {"off screen, kept moving", 0x240, 0x600, true},
        {"only the second off-screen bit", 0x240, 0x400, true},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        FFieldActorScript& script = field.Script(1);
        field.State().Actors[1].Flags = c.Kind;
        // This overwrites the whole status word instead of adding bits, so the row's value is
        // exactly what the move sees.
        script.SetStatusFlags(c.Status);
        SetPending(script, {4 * Unit, 0, 0});

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        // Four units straight along x on flat ground keep their length through the slope correction.
        EXPECT_EQ(Step(script), (c.Moves ? FTriple{4 * Unit, 0, 0} : FTriple{})) << c.Name;
        // A completed move uses up the pending one. An actor that was passed over keeps it
        // unchanged, which also tells an actor that was skipped from one that was moved by zero.
        EXPECT_EQ(Pending(script), (c.Moves ? FTriple{} : FTriple{4 * Unit, 0, 0})) << c.Name;
    }
}

// The move keeps the position it starts from, held or not, so that the next frame's stuck and still
// counters see whether it made progress; an actor that does not walk keeps nothing.
TEST(ActorMovementTest, TheMoveKeepsThePositionItStartsFrom)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Kind;
        std::uint32_t Control;
        bool Kept;
    };
    const FCase cases[] = {
        {"a walker", 0x240, 0, true},
        {"a held walker", 0x240, 0x1, true},
        {"a sprite actor that does not walk", 0x40, 0, false},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -60), nullptr);
        FFieldActorScript& script = field.Script(1);
        field.State().Actors[1].Flags = c.Kind;
        script.SetControlFlags(script.ControlFlags() | c.Control);
        // The height is -6.5. Whole units are taken by rounding down, so -7 is kept; cutting
        // toward zero would give -6.
        script.SetPosition(1, -7 * Unit + 0x8000);
        // 999 is no coordinate used here, so finding it afterwards shows that the position was not
        // written at all.
        for (std::int32_t axis = 0; axis < 3; ++axis)
            script.SetLastPosition(axis, 999);
        SetPending(script, {4 * Unit, 0, 0});

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        const std::array<std::int16_t, 3> last{script.LastPosition(0), script.LastPosition(1),
                                               script.LastPosition(2)};
        // The held walker does not move, yet its start is kept like that of a free one. Otherwise
        // the counters would compare its position with one from before it was held.
        EXPECT_EQ(last, (c.Kept ? std::array<std::int16_t, 3>{-100, -7, -60}
                                : std::array<std::int16_t, 3>{999, 999, 999}))
            << c.Name;
    }
}

TEST(ActorMovementTest, ActorsMissingARecordAreNotWalkers)
{
    struct FCase
    {
        const char* Name;
        std::size_t Records;
        std::size_t Scripts;
        std::int32_t Actor;
    };
    // An actor counts only if its index is inside both lists. The last two rows leave the lists
    // whole and use an index outside them, on either side.
    const FCase cases[] = {
        {"no actor record", 1, 4, 1},
        {"no script state", 4, 1, 1},
        {"negative", 4, 4, -1},
        {"past both", 4, 4, 4},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        SetPending(field.Script(1), {4 * Unit, 0, 0});
        // The lists are cut after the walker has been set up, so actor 1 has a sprite and a
        // pending move and just the one record is missing.
        field.State().Actors.resize(c.Records);
        field.State().ActorScripts.resize(c.Scripts);

        const FOptionalError error = field.State().MoveActor(c.Actor);
        // A missing record is not an error: the actor is passed over without a message. This
        // differs from a walker that needs something it does not have, which the fault tests
        // cover.
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        // With a single script state left there is no actor 1 to look at, and Script(1) would
        // reach past the end of the list.
        if (c.Scripts > 1)
        {
            EXPECT_EQ(Pending(field.Script(1)), (FTriple{4 * Unit, 0, 0})) << c.Name;
        }
    }
}

TEST(ActorMovementTest, HeldActorsOnlyFollowTheirAnimationRequests)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Control;
        std::uint32_t Status;
        std::int16_t Requested;
        std::int16_t Animation;     // afterwards
        std::int16_t RequestAfter;  // the requested animation afterwards
        std::uint32_t SpriteStarts; // animations the sprite started
    };
    // The rows combine two ways of being held, control 0x1 and 0x10000, with two status bits,
    // 0x200000 for following requests and 0x1000000 for turning by the move direction. With 0x1
    // and 0x1000000 a new request ends as animation 2, and the request itself is overwritten with
    // 2. With 0x10000 the request stays 5.
    const FCase cases[] = {
        {"held", 0x1, 0, 5, 1, 5, 0},
        {"held, following requests", 0x1, 0x200000, 5, 5, 5, 1},
        // The animation becomes current, but a sprite turned by its move direction plays nothing.
        {"held with its animation, following requests", 0x10000, 0x1200000, 5, 5, 5, 0},
        {"held, turned by its move direction", 0x1, 0x1000000, 5, 2, 2, 1},
        {"held, turned by its move direction, following requests", 0x1, 0x1200000, 5, 2, 2, 1},
        {"held with its animation, turned by its move direction", 0x10000, 0x1000000, 5, 1, 5, 0},
        {"held, turned by its move direction, nothing new asked", 0x1, 0x1000000, 1, 1, 1, 0},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        FFieldActorScript& script = field.Script(1);
        script.SetControlFlags(script.ControlFlags() | c.Control);
        script.SetStatusFlags(c.Status);
        // The actor plays animation 1 and is asked for another. The last row asks for 1 again, and
        // then nothing may start: a restart every frame would keep the animation at its beginning.
        script.SetAnimation(1);
        script.SetAnimOverride(c.Requested);
        SetPending(script, {4 * Unit, 0, 0});
        // Setting up the walker may already have started animations, so only the difference from
        // here on is compared.
        const std::uint32_t starts = sprite->AnimationStarts;

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ(script.Animation(), c.Animation) << c.Name;
        EXPECT_EQ(script.AnimOverride(), c.RequestAfter) << c.Name;
        EXPECT_EQ(sprite->AnimationStarts - starts, c.SpriteStarts) << c.Name;
        EXPECT_EQ(Pending(script), (FTriple{4 * Unit, 0, 0})) << c.Name << ": a held actor does not move";
        EXPECT_EQ(Step(script), FTriple{}) << c.Name;
    }
}

TEST(ActorMovementTest, GearActorsPlayTheGearAnimationOfTheRequest)
{
    // Field animation n plays gear animation {1, 2, 2, 2, 0, 0, 0, 6, 0, 0, 0, 0, 4, 0, 8, 0}[n] below 16,
    // n - 16 from 16 on.
    struct FCase
    {
        std::int16_t Requested;
        std::int32_t Gear;
    };
    // The rows cover both sides of the border: 15 still comes from the table and gives 0, 16 gives
    // 16 - 16 = 0 and 20 gives 4. Reading the table with 16 or more would run past its end.
    const FCase cases[] = {{0, 1}, {3, 2}, {7, 6}, {12, 4}, {14, 8}, {15, 0}, {16, 0}, {20, 4}};
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        FFieldActorScript& script = field.Script(1);
        field.Gears().Slots[2] = FFieldGearSlotModel{};
        // The slot number sits in the texture bits from bit 13 up, so slot 2 is 0x4000. The model
        // is put in the same slot of the fake; the two must agree for the animation to be played.
        script.SetTextureBits(2u << 13); // gear slot 2
        script.SetControlFlags(script.ControlFlags() | 0x1);
        script.SetStatusFlags(0x2000 | 0x200000); // a gear, held, following requests
        // No row asks for 255, so every request differs from the current animation and has to be
        // played.
        script.SetAnimation(255);
        script.SetAnimOverride(c.Requested);

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << c.Requested << ": " << error.ErrorText();
        ASSERT_EQ(field.Gears().Played.size(), 1u) << c.Requested;
        EXPECT_EQ(field.Gears().Played[0], (Support::FFakeGearModels::FPlay{2, c.Gear})) << c.Requested;
        // Two numbers are kept: the gear's own animation in the slot's record and the field's
        // number in the script. Request 7 leaves 6 in the first and 7 in the second, and later
        // comparisons with a request need the second.
        EXPECT_EQ(field.State().GearLastAnimations[2], c.Gear) << c.Requested;
        EXPECT_EQ(script.Animation(), c.Requested);
    }

    // Through the walking step: a gear at rest takes its idle animation 7, which plays gear animation 6.
    FMovingField field;
    ASSERT_NE(field.Walker(1, -100, -100), nullptr);
    FFieldActorScript& script = field.Script(1);
    // The texture bits are left alone here and the model is loaded in slot 0, the slot that the
    // play below is expected to name.
    field.Gears().Slots[0] = FFieldGearSlotModel{};
    script.SetStatusFlags(script.StatusFlags() | 0x2000);
    script.SetIdleAnimation(7);
    const FOptionalError error = field.State().MoveActor(1);
    EXPECT_FALSE(error) << error.ErrorText();
    ASSERT_EQ(field.Gears().Played.size(), 1u);
    EXPECT_EQ(field.Gears().Played[0], (Support::FFakeGearModels::FPlay{0, 6}));
    EXPECT_EQ(script.Animation(), 7);
}

TEST(ActorMovementTest, FaultsComeBackAsOneSentenceAndLeaveTheSlotEmpty)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Actor;
        std::function<void(FMovingField&)> Arrange;
        std::string Error;
    };
    // Actor 3 a walker on the walkmesh without a sprite.
    const auto withoutSprite = [](FMovingField& field)
    {
        // Actor 3 is set up by hand because Walker would give it a sprite. It gets the kind 0x240,
        // a reset script state and a place on the walkmesh, so the missing sprite is the first
        // thing that stops it. The ASSERT leaves just this lambda, not the test.
        FFieldState& state = field.State();
        state.Actors[3].Flags = 0x240;
        (void)ResetActorScriptState(field.Script(3), 0);
        ASSERT_TRUE(state.PlaceActorAt(3, -100, -100, false));
    };
    // A message starts with the map and the actor being moved and then gives the cause. The actor
    // named in the cause can be another one, such as a platform or a party member, so both numbers
    // are needed to find the place.
    const FCase cases[] = {
        {"no sprite", 3, withoutSprite,
         "field map 12, moving actor 3: actor 3 needs a sprite, and no actor model system is attached"},
        {"no sprite on a negative map", 3,
         [&](FMovingField& field)
         {
             withoutSprite(field);
             field.State().MapNumber = -5;
         },
         "field map -5, moving actor 3: actor 3 needs a sprite, and no actor model system is attached"},
        {"a layer past the walkmesh", 1, [](FMovingField& field) { field.Script(1).SetLayer(2); },
         "field map 12, moving actor 1: the map's walkmesh does not hold the actor's floor (layer or "
         "triangle 2)"},
        {"a triangle past the layer", 1, [](FMovingField& field) { field.Script(1).SetFloorTriangles(0, 7); },
         "field map 12, moving actor 1: the map's walkmesh does not hold the actor's floor (layer or "
         "triangle 0)"},
        {"no walkmesh", 1, [](FMovingField& field) { field.State().Walkmesh = nullptr; },
         "field map 12, moving actor 1: the map's walkmesh does not hold the actor's floor (layer or "
         "triangle 0)"},
        {"a platform past the script states", 1,
         [](FMovingField& field) { field.Script(1).SetPlatformActor(9); },
         "field map 12, moving actor 1: actor 9 has no script state"},
        {"a carrying platform without an actor record", 1,
         [](FMovingField& field)
         {
             // Six script states against four actor records give actor 5 a script state but no
             // record. Its status 0xC0 makes it a platform that carries its riders, so the move
             // has to look for its record.
             field.State().ActorScripts.resize(6);
             field.Script(5).SetStatusFlags(0xC0);
             field.Script(1).SetPlatformActor(5);
         },
         "field map 12, moving actor 1: actor 5 has no script state"},
        {"a gear moved by its model without gear models", 1,
         [](FMovingField& field) { field.Script(1).SetStatusFlags(0x22000); },
         "field map 12, moving actor 1: actor 1's gear has no model loaded, where the original works on the "
         "gears' module's memory as it is"},
        {"the leader's party member past the script states", 0,
         [](FMovingField& field)
         {
             // Party slot 1 names actor 9 while the field has four script states, so looking up
             // that follower for the leader's move has to fail.
             ASSERT_NE(field.Walker(0, -100, -100), nullptr);
             field.State().PartyActors = {0, 9, NoPartyMember};
             SetPending(field.Script(0), {4 * Unit, 0, 0});
         },
         "field map 12, moving actor 0: actor 9 has no script state"},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        // The map number is set before Arrange runs, so the row for the negative map can replace
        // it.
        field.State().MapNumber = 12;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        c.Arrange(field);

        const FOptionalError error = field.State().MoveActor(c.Actor);
        EXPECT_EQ(error.ErrorText(), c.Error) << c.Name;
        // MoveActor hands the fault back as its return value and leaves the state's fault slot
        // clear, so one actor's fault cannot be taken for the next one's. ApplyFloorPush, called
        // directly, leaves its fault in the slot, as the gear model test shows.
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
    }
}

TEST(ActorMovementTest, AnActorThatMayRestStopsWithItsIdleAnimation)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t TickRan;
        std::uint32_t Control;
        bool Stops;
    };
    // Resting needs both that a tick has run and that the actor is not at a fixed height, control
    // bit 0x40000. The two other rows each break one of these conditions.
    const FCase cases[] = {
        {"may rest", 1, 0, true},
        {"before the first tick", 0, 0, false},
        {"at a fixed height", 1, 0x40000, false},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        FFieldActorScript& script = field.Script(1);
        field.State().TickRan = c.TickRan;
        script.SetControlFlags(script.ControlFlags() | c.Control);
        script.SetHeading(0x8123);
        script.SetIdleAnimation(5);
        script.SetAnimation(1);
        // The slide speed starts at 3 so that its reset can be seen: a stop sets it back to 1
        // unit, not to 0. The sprite's x and z speeds do go to 0.
        script.SetSlideSpeed(3 * Unit);
        sprite->SpeedX = 0x1000;
        sprite->SpeedZ = 0x2000;
        // The idle animation 5 differs from the current 1, so exactly one start is expected,
        // whether the actor stops or not.
        const std::uint32_t starts = sprite->AnimationStarts;

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        // With no walk direction the actor takes its idle animation either way.
        EXPECT_EQ(script.Animation(), 5) << c.Name;
        EXPECT_EQ(sprite->AnimationStarts - starts, 1u) << c.Name;
        EXPECT_EQ(script.Heading(), 0x8123) << c.Name;
        EXPECT_EQ(Step(script), FTriple{}) << c.Name;
        EXPECT_EQ(script.SlideSpeed(), c.Stops ? Unit : 3 * Unit) << c.Name;
        EXPECT_EQ(sprite->SpeedX, c.Stops ? 0 : 0x1000) << c.Name;
        EXPECT_EQ(sprite->SpeedZ, c.Stops ? 0 : 0x2000) << c.Name;
    }
}

TEST(ActorMovementTest, PushCounterCountsDownToEight)
{
    // The counter loses one per frame while it is above 8 and then stays. Values already below are
    // left as they are: 0 is neither raised to 8 nor taken below zero, which would wrap to 255 in
    // a byte.
    const std::array<std::array<std::uint8_t, 2>, 4> cases{{{10, 9}, {9, 8}, {8, 8}, {0, 0}}};
    for (const auto& [before, after] : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        field.Script(1).SetPushCounter(before);
        EXPECT_FALSE(field.State().MoveActor(1));
        // The conversion to int is for the message: a byte would be printed as a character and not
        // as a number.
        EXPECT_EQ(field.Script(1).PushCounter(), after) << int{before};
    }
}

TEST(ActorMovementTest, TheGaitFollowsControlRunningAndFalling)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Control;
        bool ControlActive;
        std::uint8_t AlwaysRun;
        std::uint16_t Pad;
        std::int16_t Animation; // before
        std::int16_t Requested;
        std::int16_t Expected;
    };
    // Under the player's control, which takes bit 0x4000 and an active control state, the run
    // button turns the always-run setting round: one of the two alone runs, both together walk.
    // Falling, bit 0x1000, keeps a run that was under way and otherwise walks. A request of 255
    // stands for none, and any other wins over the gait.
    const FCase cases[] = {
        {"a walker walks", 0, false, 0, 0, 0, 255, 1},
        {"the run button runs", 0x4000, true, 0, 0x40, 0, 255, 2},
        {"always running runs", 0x4000, true, 1, 0, 0, 255, 2},
        {"the run button walks while always running", 0x4000, true, 1, 0x40, 0, 255, 1},
        {"no running before the player's control ran", 0x4000, false, 1, 0, 0, 255, 1},
        {"no running without the player's control", 0, true, 1, 0, 0, 255, 1},
        {"falling keeps running", 0x1000, false, 0, 0, 2, 255, 2},
        {"falling from a stand walks", 0x1000, false, 0, 0, 5, 255, 1},
        {"a requested animation wins", 0x4000, true, 1, 0, 0, 9, 9},
        {"no automatic animation", 0x2000000, false, 0, 0, 4, 255, 4},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        FFieldActorScript& script = field.Script(1);
        FFieldState& state = field.State();
        state.ControlActive = c.ControlActive;
        state.AlwaysRun = c.AlwaysRun;
        state.PadButtons = c.Pad;
        script.SetControlFlags(script.ControlFlags() | c.Control);
        script.SetAnimation(c.Animation);
        script.SetAnimOverride(c.Requested);
        // Heading 0 has no 0x8000 bit, so the actor counts as walking, and the move comes from the
        // sprite's speed instead of from a pending move.
        script.SetHeading(0); // walking toward +x
        sprite->Speed = 4 * Unit;

        const FOptionalError error = state.MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ(script.Animation(), c.Expected) << c.Name;
        // The sprite's velocity from its speed of 4 at the normal rate: (4 << 16 >> 4 << 8) / 256 x 1,024
        // >> 6 = 4 units along x, which flat ground keeps.
        EXPECT_EQ(Step(script), (FTriple{4 * Unit, 0, 0})) << c.Name;
        // The walk turns the actor to face its heading, and the heading itself is not used up, so
        // the next frame walks on in the same direction.
        EXPECT_EQ(script.Facing(), 0) << c.Name;
        EXPECT_EQ(script.Heading(), 0) << c.Name;
    }
}

TEST(ActorMovementTest, AnActionInTheAirMovesTheSpriteByItsMotionUnit)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Control;
        bool InTheAir;
        std::uint16_t SecondWord; // MoveSettings word 1
        std::int32_t Speed;       // the sprite's speed afterwards
    };
    // With word 1 at 0 the speed is set from the motion unit of 100: nothing on the ground, 48 x
    // 100 in the air and 96 x 100 when running. Another value in word 1 leaves the sprite's 777
    // alone. Always-run is on throughout, but only the row with control bit 0x4000 runs.
    const FCase cases[] = {
        {"on the ground", 0x800, false, 0, 0},
        {"in the air", 0x800, true, 0, 48 * 100},
        {"running in the air", 0x4800, true, 0, 96 * 100},
        {"another action", 0x800, true, 1, 777},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        FFieldActorScript& script = field.Script(1);
        FFieldState& state = field.State();
        // Word 0 is the animation that the action plays, which is why 3 is expected in each row
        // whatever happens to the speed.
        state.MoveSettings = {3, c.SecondWord, 0, 0};
        state.ControlActive = true;
        state.AlwaysRun = 1;
        script.SetControlFlags(script.ControlFlags() | c.Control);
        sprite->MotionUnit = 100;
        sprite->Speed = 777;
        // Negative y is up and the walkmesh is flat, so this puts the sprite 10 units above the
        // ground.
        if (c.InTheAir)
            sprite->Y = -10 * Unit;

        const FOptionalError error = state.MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ(sprite->Speed, c.Speed) << c.Name;
        EXPECT_EQ(script.Animation(), 3) << c.Name << ": the animation of the move settings";
        // The move reads the action bit and leaves it set, so the action goes on in the next
        // frame.
        EXPECT_NE(script.ControlFlags() & 0x800, 0u) << c.Name;
    }
}

TEST(ActorMovementTest, TheStickPacesTheWalkOfThePlayer)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Control;
        bool ControlActive;
        std::uint8_t AlwaysRun;
        std::uint16_t Pad;
        bool Valid;
        std::int32_t Magnitude;
        // The factor divides the sprite's speed, so a larger one is slower: 256 is the normal
        // rate, 512 half of it and 768 a third. Since the pace is raised to at least 1,365, a walk
        // is never slower than that.
        std::int32_t Factor; // AnimationRateFactor and the sprite's rate (from 256)
    };
    const FCase cases[] = {
        // 0x100000 / (2,048 x 4,096 / 4,096) = 512.
        {"half way", 0x4000, true, 0, 0, true, 2048, 512},
        // A stick below two thirds walks with always-run: 2,048 x 4,096 / 2,730 = 3,072; 0x100000 / 3,072 =
        // 341.
        {"half way, always running, walking", 0x4000, true, 1, 0, true, 2048, 341},
        // There the run button runs, and a run takes no pace.
        {"half way, always running, the run button", 0x4000, true, 1, 0x40, true, 2048, 256},
        // From two thirds on always-run runs: 2,730 is not below 2,730.
        {"two thirds, always running", 0x4000, true, 1, 0, true, 2730, 256},
        // 1,000 x 4,096 / 4,096 is raised to 1,365; 0x100000 / 1,365 = 768.
        {"barely", 0x4000, true, 0, 0, true, 1000, 768},
        {"full", 0x4000, true, 0, 0, true, 4096, 256},
        {"running", 0x4000, true, 0, 0x40, true, 2048, 256},
        {"not the stick", 0x4000, true, 0, 0, false, 2048, 256},
        {"before the player's control ran", 0x4000, false, 0, 0, true, 2048, 256},
        {"not under the player's control", 0, true, 0, 0, true, 2048, 256},
        {"falling", 0x5000, true, 0, 0, true, 2048, 256},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        FFieldActorScript& script = field.Script(1);
        FFieldState& state = field.State();
        state.ControlActive = c.ControlActive;
        state.AlwaysRun = c.AlwaysRun;
        state.PadButtons = c.Pad;
        // The stick holds an angle, a magnitude and whether it is the stick that steers. The angle
        // stays 0 and the heading is set by hand below, so the rows differ in magnitude and
        // conditions only.
        state.Stick = {0, c.Magnitude, c.Valid};
        script.SetControlFlags(script.ControlFlags() | c.Control);
        // The walk is already playing, so the change of rate does not depend on a new animation
        // being started.
        script.SetAnimation(1);
        script.SetHeading(0);
        sprite->Speed = 4 * Unit;

        const FOptionalError error = state.MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        // The field's factor and the sprite's divisor must agree: the first is what was worked out
        // for the frame and the second is what slows both the animation and the velocity.
        EXPECT_EQ(state.AnimationRateFactor, c.Factor) << c.Name;
        EXPECT_EQ(sprite->Divisor(), c.Factor) << c.Name;
    }

    // The slower rate slows the sprite's velocity of this frame: (4 << 16 >> 4 << 8) / 512 x 1,024 >> 6 =
    // 2 units.
    FMovingField field;
    FSprite* sprite = field.Walker(1, -100, -100);
    ASSERT_NE(sprite, nullptr);
    field.State().ControlActive = true;
    // A magnitude of 2,048 without always-run gives the factor 512 of the first row. The step
    // below shows that the rate is set before the velocity is taken from it; the other order would
    // still move 4 units in this frame.
    field.State().Stick = {0, 2048, true};
    field.Script(1).SetControlFlags(field.Script(1).ControlFlags() | 0x4000);
    field.Script(1).SetHeading(0);
    sprite->Speed = 4 * Unit;
    EXPECT_FALSE(field.State().MoveActor(1));
    EXPECT_EQ(Step(field.Script(1)), (FTriple{2 * Unit, 0, 0}));
}

TEST(ActorMovementTest, MovingGroundPushesByItsTables)
{
    // The push: distance {4, 8, 16, 32}[attribute bits 9-10] x scale x 16 >> 12 along angle {3072, 3584,
    // 0, 512, 1024, 1536, 2048, 2560}[bits 11-13] + the offset, as (s cos, 0, -s sin) in 16.16.
    struct FCase
    {
        const char* Name;
        std::uint32_t Attribute;
        std::uint32_t Control;
        std::uint32_t ConstantWord;
        FTriple Push;
    };
    // The constant word holds the scale in its upper half and the angle offset in its lower. For
    // 0x10000000 the distance is 4 x 4,096 x 16 >> 12 = 64, and 64 times a cosine of 4,096 is 4
    // units in 16.16. Attribute 0x8000 pushes free actors. 0x4000 pushes those at a fixed height,
    // acting or falling, control bits 0x40000, 0x800 and 0x1000. Neither pushes the other group.
    const FCase cases[] = {
        {"4 units at angle 0", 0x8000 | 0x1000, 0, 0x10000000, {4 * Unit, 0, 0}},
        {"8 units at angle 3072", 0x8000 | 0x200, 0, 0x10000000, {0, 0, 8 * Unit}},
        {"16 units at angle 1024", 0x8000 | 0x400 | 0x2000, 0, 0x10000000, {0, 0, -16 * Unit}},
        {"32 units at angle 2048", 0x8000 | 0x600 | 0x3000, 0, 0x10000000, {-32 * Unit, 0, 0}},
        {"turned by the offset", 0x8000 | 0x1000, 0, 0x10000400, {0, 0, -4 * Unit}},
        {"the angle keeps 12 bits", 0x8000 | 0x1000, 0, 0x10001C00, {0, 0, 4 * Unit}},
        {"half the scale", 0x8000 | 0x600 | 0x1000, 0, 0x08000000, {16 * Unit, 0, 0}},
        {"ground that does not push", 0x1000, 0, 0x10000000, {}},
        {"ground that pushes only the held", 0x4000 | 0x1000, 0, 0x10000000, {}},
        {"fixed height on ground that pushes the free", 0x8000 | 0x1000, 0x40000, 0x10000000, {}},
        {"fixed height on ground that pushes the held",
         0x4000 | 0x1000,
         0x40000,
         0x10000000,
         {4 * Unit, 0, 0}},
        {"acting on ground that pushes the held", 0x4000 | 0x1000, 0x800, 0x10000000, {4 * Unit, 0, 0}},
        {"falling on ground that pushes the held", 0x4000 | 0x1000, 0x1000, 0x10000000, {4 * Unit, 0, 0}},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        FFieldActorScript& script = field.Script(1);
        field.State().ConstantWord = c.ConstantWord;
        script.SetControlFlags(script.ControlFlags() | c.Control);
        script.SetFloorAttribute(c.Attribute);
        // The small values on the three axes show that the push is added to the pending move and
        // does not replace it, and that y is left alone.
        SetPending(script, {0x100, 0x200, 0x300});

        // The push is called by itself so that the pending move can be read before MoveActor would
        // use it up and correct it for the slope.
        field.State().ApplyFloorPush(1);
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(Pending(script), (FTriple{0x100 + c.Push[0], 0x200, 0x300 + c.Push[2]})) << c.Name;
    }

    // Ground that would push reads as attribute 0 while the party gathers and where the actor's floor of
    // its layer is switched off; a free actor on a platform is not pushed.
    const std::function<void(FMovingField&)> unpushed[] = {
        [](FMovingField& field) { field.State().PartyGathered = true; },
        [](FMovingField& field) { field.Script(1).SetStatusFlags(0x8); },
        [](FMovingField& field) { field.Script(1).SetPlatformActor(2); },
    };
    for (const auto& arrange : unpushed)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        ASSERT_NE(field.Walker(2, -200, -200), nullptr);
        field.Script(1).SetFloorAttribute(0x8000 | 0x1000);
        arrange(field);
        field.State().ApplyFloorPush(1);
        EXPECT_EQ(Pending(field.Script(1)), FTriple{});
    }
}

TEST(ActorMovementTest, SlidingGroundSpeedsUpToItsCap)
{
    // The floor normal (1024, -4096, 0) lays flat as (4,194,304 >> 15, 1, 0 made 1) = (128, 1, 1), whose
    // unit vector is (4096, 32, 32) (16,386 takes table entry 64 and shift 7). A slide speed w before the
    // frame slides (4096 (w >> 17) << 4, 0, 32 (w >> 17) << 4) = ((w >> 17) units, 0, (w >> 17) << 9).
    // The sprite's gravity of 0.5 is the growth.
    struct FCase
    {
        const char* Name;
        std::uint32_t Attribute;
        std::uint8_t Platform;
        std::int32_t Before;
        std::int32_t After;
        std::int32_t Slides; // slide steps added to the pending move
        bool TakesTheWalk;
    };
    // The slide uses the speed from before the frame, and the growth of 0x8000 comes afterwards.
    // The cap is tested on the old speed too: 0xBC000 is below 12 and becomes 0xC4000, and the
    // next frame brings that down to 0xC0000. The steep cap is 24, or 0x180000. With both
    // attributes the actor slides twice, but the speed grows once.
    const FCase cases[] = {
        {"sliding ground", 0x20000, 255, 0x40000, 0x48000, 1, false},
        {"sliding ground, on a platform", 0x20000, 2, 0x40000, 0x48000, 0, false},
        {"steep sliding ground", 0x400000, 255, 0x40000, 0x48000, 1, true},
        {"steep sliding ground, on a platform", 0x400000, 2, 0x40000, 0x48000, 1, true},
        {"both", 0x420000, 255, 0x40000, 0x48000, 2, true},
        // Below 12 it grows, even past 12; from 12 on it is 12.
        {"crossing the cap", 0x20000, 255, 0xBC000, 0xC4000, 1, false},
        {"past the cap", 0x20000, 255, 0xC4000, 0xC0000, 1, false},
        {"at the cap", 0x20000, 255, 0xC0000, 0xC0000, 1, false},
        {"far past the cap", 0x20000, 255, 0x140000, 0xC0000, 1, false},
        {"steep, below its cap", 0x400000, 255, 0x140000, 0x148000, 1, true},
        {"steep, crossing its cap", 0x400000, 255, 0x17C000, 0x184000, 1, true},
        {"steep, at its cap", 0x400000, 255, 0x180000, 0x180000, 1, true},
        {"steep, past its cap", 0x400000, 255, 0x1E0000, 0x180000, 1, true},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(field.Walker(2, -200, -200), nullptr);
        FFieldActorScript& script = field.Script(1);
        script.SetFloorAttribute(c.Attribute);
        script.SetFloorNormal(0, 1024);
        script.SetFloorNormal(1, -4096);
        script.SetFloorNormal(2, 0);
        // 255 stands for no platform. On actor 2 plain sliding ground no longer moves the actor,
        // though its slide speed still grows; steep ground moves it all the same.
        script.SetPlatformActor(c.Platform);
        script.SetSlideSpeed(c.Before);
        script.SetHeading(0x0100);
        sprite->Gravity = 0x8000;

        field.State().ApplyFloorPush(1);
        // Shifting by 17 instead of 16 halves the speed as it drops the fraction: 0x40000, a speed
        // of 4, reaches 2 units. For one slide that is 2 units along x and 2 << 9 = 1,024, a 64th
        // of a unit, along z.
        const std::int32_t reach = c.Before >> 17;
        EXPECT_EQ(script.SlideSpeed(), c.After) << c.Name;
        // The downward speed is half of the new slide speed, so it follows the cap as well:
        // 0xC0000 gives 0x60000.
        EXPECT_EQ(sprite->SpeedY, c.After >> 1) << c.Name;
        EXPECT_EQ(Pending(script), (FTriple{c.Slides * reach * Unit, 0, c.Slides * (reach << 9)})) << c.Name;
        // Steep ground takes the walk away by setting the 0x8000 bit. The direction below it,
        // 0x0100, is kept.
        EXPECT_EQ(script.Heading(), c.TakesTheWalk ? 0x8100 : 0x0100) << c.Name;
    }

    // An actor walking along (here falling) does not slide.
    FMovingField field;
    FSprite* sprite = field.Walker(1, -100, -100);
    ASSERT_NE(sprite, nullptr);
    FFieldActorScript& script = field.Script(1);
    // Falling is one of the states in which sliding is left out. The slide speed, the sprite's 5
    // and the pending move must then all stay as they are, so the growth is skipped along with the
    // slide.
    script.SetControlFlags(script.ControlFlags() | 0x1000);
    script.SetFloorAttribute(0x420000);
    script.SetFloorNormal(0, 1024);
    script.SetFloorNormal(1, -4096);
    script.SetSlideSpeed(0x40000);
    sprite->Gravity = 0x8000;
    sprite->SpeedY = 5;
    field.State().ApplyFloorPush(1);
    EXPECT_EQ(script.SlideSpeed(), 0x40000);
    EXPECT_EQ(sprite->SpeedY, 5);
    EXPECT_EQ(Pending(script), FTriple{});
}

TEST(ActorMovementTest, ARiderTurnsWithItsPlatformAtTheSameDistance)
{
    // The platform (actor 2) stands 100 units along +x from the rider (actor 1): the angle to it is 0,
    // and the rider goes to the platform + distance x (cos m, sin m) with m = (0 - (f - l) - 2048) & 0xFFF.
    struct FCase
    {
        const char* Name;
        std::int16_t Facing;      // the platform's
        std::uint16_t LastFacing; // the rider's record of it
        std::uint16_t Heading;
        std::uint16_t Distance; // afterwards
        FTriple Pending;
    };
    // In the first row m = (0 - 1,024 - 2,048) & 0xFFF = 1,024. The rider then belongs at (100 +
    // 0, 0 + 100), and since it stands at (0, 0) the pending move is that point itself. The facing
    // of -1,024 gives 3,072 through the mask, the same as turning back from 1,024 to 0.
    const FCase cases[] = {
        // m = 1024: the rider goes to (100, 100), a quarter turn round the platform.
        {"a quarter turn", 1024, 0, NoDirection, 100, {100 * Unit, 0, 100 * Unit}},
        // m = 2048: the rider stays where it is.
        {"no turn", 1024, 1024, NoDirection, 100, {0, 0, 0}},
        // m = 3072: to (100, -100).
        {"a quarter turn back", 0, 1024, NoDirection, 100, {100 * Unit, 0, -100 * Unit}},
        {"a quarter turn back through a negative facing",
         -1024,
         0,
         NoDirection,
         100,
         {100 * Unit, 0, -100 * Unit}},
        // A walking rider measures its distance afresh: Length2D(100, 0) takes the square root of 10,000
        // from table entry 156 (6,394 << 6 >> 12), 99.
        {"a quarter turn while walking", 1024, 0, 0, 99, {100 * Unit, 0, 99 * Unit}},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, 0, 0), nullptr);
        ASSERT_NE(field.Walker(2, 100, 0), nullptr);
        FFieldActorScript& rider = field.Script(1);
        // 0xC0 is 0x80 and 0x40 together; the rider is turned only when both are set, as the last
        // part of this test shows.
        field.Script(2).SetStatusFlags(0xC0);
        field.State().Actors[2].Rotation.Y = c.Facing;
        rider.SetPlatformActor(2);
        rider.SetLastPlatformFacing(c.LastFacing);
        // A standing rider keeps using this stored distance. Measuring again each frame would lose
        // a little every time, as the walking row shows by going from 100 to 99, and the rider
        // would creep toward the platform's middle.
        rider.SetRideDistance(100);
        rider.SetHeading(c.Heading);

        field.State().ApplyFloorPush(1);
        EXPECT_FALSE(field.State().Fault.IsSet()) << c.Name;
        EXPECT_EQ(Pending(rider), c.Pending) << c.Name;
        EXPECT_EQ(rider.RideDistance(), c.Distance) << c.Name;
        // The platform's facing is stored for the next frame, which then turns the rider by the
        // new difference alone. It is kept as an unsigned word, so -1,024 is stored as 64,512.
        EXPECT_EQ(rider.LastPlatformFacing(), static_cast<std::uint16_t>(c.Facing)) << c.Name;
        EXPECT_EQ(rider.RideFlags() & 0x80, 0x80) << c.Name;
    }

    // A platform that does not carry its riders (0x80 without 0x40) leaves the rider alone.
    FMovingField field;
    ASSERT_NE(field.Walker(1, 0, 0), nullptr);
    ASSERT_NE(field.Walker(2, 100, 0), nullptr);
    field.Script(2).SetStatusFlags(0x80);
    // The platform has turned by the same quarter as in the first row, so an unmoved rider is due
    // to the missing 0x40. The ride flags and the stored facing stay 0 too, which means that the
    // whole step was skipped.
    field.State().Actors[2].Rotation.Y = 1024;
    field.Script(1).SetPlatformActor(2);
    field.Script(1).SetRideDistance(100);
    field.State().ApplyFloorPush(1);
    EXPECT_EQ(Pending(field.Script(1)), FTriple{});
    EXPECT_EQ(field.Script(1).RideFlags(), 0);
    EXPECT_EQ(field.Script(1).LastPlatformFacing(), 0);
}

TEST(ActorMovementTest, AGearMovedByItsModelTakesTheModelsInOrder)
{
    // The pending move loses (offset x 65536 / speed) x 256 in x and z.
    struct FCase
    {
        const char* Name;
        std::uint32_t StepWord;
        std::optional<FFieldGearSlotModel> Model; // of the slot the step word names
        std::uint16_t Speed;
        FTriple Pending;
        std::uint32_t StepWordAfter;
        bool Fault;
    };
    // The step word picks the slot and goes up by one for each gear handled, so gears take the
    // models in the order in which they are moved. A slot without a model or past the last raises
    // a fault; the word and the pending move then stay as they were.
    const FCase cases[] = {
        // (2 x 65536 / 256) x 256 = 131,072; (-3 x 65536 / 256) x 256 = -196,608.
        {"speed 256", 0, FFieldGearSlotModel{2, -3}, 256, {-131072, 0, 196608}, 1, false},
        {"the second gear takes slot 1", 1, FFieldGearSlotModel{5, 0}, 256, {-327680, 0, 0}, 2, false},
        // 65536 / 3 = 21,845 and -65536 / 3 = -21,845 (toward zero), x 256.
        {"speed 3", 0, FFieldGearSlotModel{1, -1}, 3, {-5592320, 0, 5592320}, 1, false},
        // A speed of 0 gives -1 for an offset of 2 and 1 for an offset of -3.
        {"speed 0", 0, FFieldGearSlotModel{2, -3}, 0, {256, 0, -256}, 1, false},
        // 0x4001 x 65536 x 256 keeps its low 32 bits, 0x01000000; 0x8000 x 65536 is -2^31, which x 256 is 0.
        {"wrapping", 0, FFieldGearSlotModel{0x4001, 0x8000}, 1, {-0x01000000, 0, 0}, 1, false},
        {"a free slot", 3, std::nullopt, 256, {}, 3, true},
        {"past the slots", 10, std::nullopt, 256, {}, 10, true},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, -100, -100), nullptr);
        FFieldActorScript& script = field.Script(1);
        script.SetStatusFlags(0x22000);
        script.SetSpeed(c.Speed);
        // There are ten slots, so 10 must not be used as an index. The other branch still creates
        // the gear models, so that the row fails for its slot number and not because no models
        // exist.
        if (c.StepWord < 10)
            field.Gears().Slots[c.StepWord] = c.Model;
        else
            field.Gears();
        field.State().ActorStepWord = c.StepWord;

        field.State().ApplyFloorPush(1);
        EXPECT_EQ(Pending(script), c.Pending) << c.Name;
        EXPECT_EQ(field.State().ActorStepWord, c.StepWordAfter) << c.Name;
        // Called directly, ApplyFloorPush returns no error, so the fault is read from the state.
        // Kind 0 stands for none.
        EXPECT_EQ(field.State().Fault.Kind, c.Fault ? 15 : 0) << c.Name;
    }
}

TEST(ActorMovementTest, LadderGroundPlaysTheLadderAnimationUnlessTheFixAsksForTheSpritesOwn)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Fix;
        std::int32_t Animations; // of the sprite's file; -1 none
        std::int16_t Animation;  // before
        bool Walking;
        std::int16_t Expected;
        bool Holds; // second flag 0x1000
    };
    // Animations are counted from 0, so a file with six has no number 6 and needs seven to hold
    // the ladder animation. With the flag on, an actor without it takes its idle 0 or walks with
    // 1. The hold is set only for an actor that stands and was already playing 6: the first frame
    // starts the animation and the next one holds it.
    const FCase cases[] = {
        {"fix off, six animations", 0, 6, 0, false, 6, false},
        {"fix off, six animations, already climbing", 0, 6, 6, false, 6, true},
        {"fix off, no file", 0, -1, 6, false, 6, true},
        {"fix on, six animations", 1, 6, 0, false, 0, false},
        {"fix on, six animations, climbing", 1, 6, 6, false, 0, false},
        {"fix on, seven animations", 1, 7, 0, false, 6, false},
        {"fix on, seven animations, already climbing", 1, 7, 6, false, 6, true},
        {"fix on, no file", 1, -1, 0, false, 0, false},
        {"fix on, seven animations, walking", 1, 7, 6, true, 6, false},
        {"fix on, six animations, walking", 1, 6, 1, true, 1, false},
    };
    for (const FCase& c : cases)
    {
        // Both triangles carry the ladder attribute, so the ground is the same whichever of them
        // the actor stands on.
        FMovingField field(0x200000, 0x200000);
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        FFieldActorScript& script = field.Script(1);
        field.State().FixFlags[FieldFixLadderOnlyWithItsAnimation] = c.Fix;
        // A count of -1 means that no file is attached. It is replaced by 0 here because converted
        // to a byte it would become 255 animations.
        const FSpriteFile file =
            FileWithAnimations(static_cast<std::uint8_t>(c.Animations < 0 ? 0 : c.Animations));
        if (c.Animations >= 0)
            sprite->File = &file;
        script.SetAnimation(c.Animation);
        if (c.Walking)
        {
            script.SetHeading(0);
            sprite->Speed = 4 * Unit;
        }

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ(script.Animation(), c.Expected) << c.Name;
        EXPECT_EQ((script.StatusFlags() & 0x1000) != 0, c.Holds) << c.Name;
        // The ladder decides the animation and not the distance: a walking actor still moves its
        // full 4 units.
        EXPECT_EQ(Step(script), (c.Walking ? FTriple{4 * Unit, 0, 0} : FTriple{})) << c.Name;
        // The file is a local declared after the field and so is destroyed first. Without this
        // line the sprite would point to a file that no longer exists while the field is torn
        // down.
        sprite->File = nullptr;
    }

    // Off the ladder the hold is let go.
    FMovingField field;
    ASSERT_NE(field.Walker(1, -100, -100), nullptr);
    // The hold is set by hand on plain ground, so its absence afterwards shows that the move
    // clears it as soon as the ladder ends.
    field.Script(1).SetStatusFlags(field.Script(1).StatusFlags() | 0x1000);
    EXPECT_FALSE(field.State().MoveActor(1));
    EXPECT_EQ(field.Script(1).StatusFlags() & 0x1000, 0u);
}

TEST(ActorMovementTest, TheLeaderWalksOnlyWhereItsFollowersMay)
{
    // The leader (actor 0) at (-1, -1) moves 4 units along x and z toward the second triangle, whose
    // attribute word 0xE0 refuses walk mask bits 8 to 10. Refused, the move runs square on into the edge
    // between the triangles and stops dead.
    struct FCase
    {
        const char* Name;
        std::uint8_t Leader;
        std::uint32_t FirstMember;  // its first flag word; 0 no member in party slot 1
        std::uint32_t SecondMember; // in party slot 2
        bool Enters;
    };
    // The leader borrows bits 0x200 and 0x400 from its followers' first flag word for the move.
    // 0x100 would be refused by this ground as well, but it is not borrowed, so the leader enters.
    // With actor 3 as the leader, actor 0 borrows nothing even though it is in party slot 0.
    const FCase cases[] = {
        {"alone", 0, 0, 0, true},
        {"the member behind may not", 0, 0x200, 0, false},
        {"the last member may not", 0, 0, 0x400, false},
        {"a mask the leader does not borrow", 0, 0x100, 0, true},
        {"another actor leads", 3, 0x200, 0x400, true},
    };
    for (const FCase& c : cases)
    {
        FMovingField field(0, 0xE0);
        ASSERT_NE(field.Walker(0, -1, -1), nullptr);
        FFieldState& state = field.State();
        state.LeaderActor = c.Leader;
        // Slot 0 is the leader itself, and the others start empty so that a row fills just the
        // slots it needs. The second member can be present without the first.
        state.PartyActors = {0, NoPartyMember, NoPartyMember};
        if (c.FirstMember != 0)
        {
            state.PartyActors[1] = 1;
            field.Script(1).SetControlFlags(c.FirstMember | 0x1000000);
        }
        if (c.SecondMember != 0)
        {
            state.PartyActors[2] = 2;
            field.Script(2).SetControlFlags(c.SecondMember | 0x1000000);
        }
        FFieldActorScript& leader = field.Script(0);
        SetPending(leader, {4 * Unit, 0, 4 * Unit});

        const FOptionalError error = state.MoveActor(0);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        if (c.Enters)
        {
            // Being past the edge is enough here; the exact step also depends on the slope
            // correction, which is not what this test is about.
            EXPECT_GT(TargetSum(leader), 0) << c.Name;
        }
        else
        {
            EXPECT_EQ(Step(leader), FTriple{}) << c.Name;
        }
        // The borrowed bits must not stay on the leader. Left there, they would go on closing
        // ground to it after the follower has left the party. The follower's own bits must be
        // unchanged too.
        EXPECT_EQ(leader.ControlFlags() & 0x600, 0u) << c.Name << ": the borrowed masks go back";
        EXPECT_EQ(field.Script(1).ControlFlags() & 0x600, c.FirstMember & 0x600) << c.Name;
    }
}

TEST(ActorMovementTest, GroundWithBit8HalvesTheMove)
{
    struct FCase
    {
        std::uint16_t Direction;
        std::uint32_t Attribute;
        FTriple Step;
    };
    // The rows come in pairs, without and with bit 0x100, along +x, -x and -z. The negative
    // directions show that halving works for a move below zero: -4 becomes -2.
    const FCase cases[] = {
        {0, 0, {4 * Unit, 0, 0}},         {0, 0x100, {2 * Unit, 0, 0}}, {2048, 0, {-4 * Unit, 0, 0}},
        {2048, 0x100, {-2 * Unit, 0, 0}}, {1024, 0, {0, 0, -4 * Unit}}, {1024, 0x100, {0, 0, -2 * Unit}},
    };
    for (const FCase& c : cases)
    {
        FMovingField field(c.Attribute, c.Attribute);
        FSprite* sprite = field.Walker(1, -100, -100);
        ASSERT_NE(sprite, nullptr);
        // The move comes from the heading and the sprite's speed here, so it is the walk itself
        // that is halved. Direction 1024 leads toward negative z.
        field.Script(1).SetHeading(c.Direction);
        sprite->Speed = 4 * Unit;

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << error.ErrorText();
        EXPECT_EQ(Step(field.Script(1)), c.Step) << c.Direction << " on " << c.Attribute;
    }
}

TEST(ActorMovementTest, MoveBoundsKeepTheTargetInsideOrOnTheirEdges)
{
    // The corners in the walkmesh's winding: (x0, z0), (x0, z1), (x1, z1), (x1, z0). The actor moves 4
    // units along x to the target.
    struct FCase
    {
        const char* Name;
        std::array<std::int16_t, 8> Bounds;
        bool BoundsOn;
        std::int16_t X; // the actor, 4 units short of the target
        std::int16_t Z;
        bool Moves;
    };
    constexpr std::array<std::int16_t, 8> Positive{-50, 10, -50, 90, 50, 90, 50, 10};
    constexpr std::array<std::int16_t, 8> Crossing{-50, -50, -50, 10, 50, 10, 50, -50};
    constexpr std::array<std::int16_t, 8> Negative{-50, -90, -50, -10, 50, -10, 50, -90};
    constexpr std::array<std::int16_t, 8> Reversed{-50, 10, 50, 10, 50, 90, -50, 90};
    // The target decides, not the actor's own place: from x = -54 it is -50, on the edge and
    // allowed, from -55 it is -51 and refused. At the far side 46 leads to 50 and is allowed, 47
    // leads to 51 and is not. Corners wound the other way refuse even a target in the middle.
    const FCase cases[] = {
        {"inside", Positive, true, -24, 50, true},
        {"on the edge", Positive, true, -54, 50, true},
        {"outside", Positive, true, -55, 50, false},
        {"outside without bounds", Positive, false, -55, 50, true},
        {"on the far edge", Positive, true, 46, 50, true},
        {"past the far edge", Positive, true, 47, 50, false},
        // Negative z packs x one less: along an edge from z -50 to z 10 the point on x = -50 at z -20
        // (packed -51) lies outside, while all-negative corners shift with the point.
        {"on the edge at a negative z, corners either side of 0", Crossing, true, -54, -20, false},
        {"on the edge at a negative z, corners below 0", Negative, true, -54, -50, true},
        {"corners wound the other way", Reversed, true, -24, 50, false},
    };
    for (const FCase& c : cases)
    {
        FMovingField field;
        ASSERT_NE(field.Walker(1, c.X, c.Z), nullptr);
        FFieldActorScript& script = field.Script(1);
        // The eight values are stored whether or not the row uses them. Texture bit 0x1000 alone
        // switches the bounds on, so the row without it moves although its target lies outside.
        for (std::int32_t i = 0; i < 8; ++i)
            script.SetMoveBounds(i, c.Bounds[static_cast<std::size_t>(i)]);
        if (c.BoundsOn)
            script.SetTextureBits(script.TextureBits() | 0x1000);
        script.SetSlideSpeed(3 * Unit);
        SetPending(script, {4 * Unit, 0, 0});

        const FOptionalError error = field.State().MoveActor(1);
        EXPECT_FALSE(error) << c.Name << ": " << error.ErrorText();
        EXPECT_EQ(Step(script), (c.Moves ? FTriple{4 * Unit, 0, 0} : FTriple{})) << c.Name;
        // A refused move stops the actor as resting does and sets the slide speed back to 1 unit.
        // An allowed move leaves it at 3.
        EXPECT_EQ(script.SlideSpeed(), c.Moves ? 3 * Unit : Unit) << c.Name;
        EXPECT_NE(script.Heading() & NoDirection, 0) << c.Name;
        // The pending move is used up even when it is refused, unlike that of a held actor. If it
        // stayed, later frames would keep adding to a move that cannot be made.
        EXPECT_EQ(Pending(script), FTriple{}) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
