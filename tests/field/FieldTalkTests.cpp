// The leader's talks and touches: the facing test's edges, the direction bits a talk and a touch give,
// the platform test and the reach test that may replace its choice, box-shaped actors reached by their
// box, the actors skipped, one talk a pass, an entry already pending, the wrapping sums and products of
// far actors; the door search (with controls.walk_into_doors): its tests of the actors, the candidate
// answered from its second frame and not again until the walk turns, and its wrapping products.

#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/Sprite.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/WalkingFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::Fixed;

// First flag word.
constexpr std::uint32_t SwitchedOff = 0x1;
constexpr std::uint32_t BoxShaped = 0x2000;
constexpr std::uint32_t Player = 0x4000;
constexpr std::uint32_t TalkDisabled = 0x20000;
constexpr std::uint32_t TalkAndTouchOff = 0x200000;
constexpr std::uint32_t StateFlag23 = 0x800000;
constexpr std::uint32_t HaltsLeader = 0x8000000;
// Second flag word.
constexpr std::uint32_t Platform = 0x80;
constexpr std::uint32_t LeaderOver = 0x100;
constexpr std::uint32_t TalkedFacing = 0x40000;
constexpr std::uint32_t NothingToTalk = 0x4000000;

constexpr std::uint16_t Circle = 0x20; // the talk button
constexpr std::uint32_t DirectionBits = 0xE00;

// A thread an actor's slots hold: its entry and level.
struct FPending
{
    std::int32_t Entry = 0;
    std::uint32_t Level = 0;
    friend bool operator==(const FPending&, const FPending&) = default;
};
constexpr FPending Talk{2, 3};
constexpr FPending Touch{3, 4};

std::vector<FPending> PendingOf(const FFieldActorScript& script)
{
    std::vector<FPending> pending;
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
        if (script.SlotEntry(slot) != NoSlotEntry)
            pending.push_back({script.SlotEntry(slot), SlotLevel(script, slot)});
    return pending;
}

// A point 1,024 to 1,448 units from the origin (on the square ring of half side 1,024) whose angle toward
// (x, z) is theta by the table; none when the ring has no such point.
std::optional<std::pair<std::int32_t, std::int32_t>> PointAtAngle(const FArctangentTable& table,
                                                                  std::int32_t theta)
{
    constexpr std::int32_t Ring = 1024;
    for (std::int32_t i = -Ring; i <= Ring; ++i)
        for (const auto& [x, z] :
             {std::pair{i, -Ring}, std::pair{i, Ring}, std::pair{-Ring, i}, std::pair{Ring, i}})
            if (Atan2Fixed(z, x, table) == theta)
                return std::pair{x, z};
    return std::nullopt;
}

// Four actors on the flat walkmesh: the leader 0 at (0, 0) on the ground with a sprite (radius 16,
// height 96, heading 0, standing), and actors 1 to 3 with their script states at the defaults (radius
// 16, height 96), far off at (2000, 2000 + 100 i) on the ground, without an interaction offset. Every
// actor's scripts have entries 2 and 3 and all its slots free; no button is pressed, no window open.
struct FTalkField
{
    FTalkField() : Field(4, FBytes{0x00}, {})
    {
        Field.WithModels().WithWalkmesh(Support::MakeFlatWalkmesh()).WithArctangentTable();
        LeaderSprite = Support::MakeWalkingActor(Field, 0, 0, 0);
        Leader().SetFacing(0);
        for (std::int32_t actor = 1; actor < 4; ++actor)
        {
            (void)ResetActorScriptState(Script(actor), 0);
            Place(actor, 2000, 2000 + 100 * actor);
        }
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return Field.State->ActorScripts[static_cast<std::size_t>(actor)];
    }
    FFieldActorScript& Leader() { return Script(0); }

    void Place(std::int32_t actor, std::int32_t x, std::int32_t z, std::int32_t y = 0)
    {
        Script(actor).SetPosition(0, Fixed(x));
        Script(actor).SetPosition(1, Fixed(y));
        Script(actor).SetPosition(2, Fixed(z));
    }
    void AddControl(std::int32_t actor, std::uint32_t bits)
    {
        Script(actor).SetControlFlags(Script(actor).ControlFlags() | bits);
    }
    void AddStatus(std::int32_t actor, std::uint32_t bits)
    {
        Script(actor).SetStatusFlags(Script(actor).StatusFlags() | bits);
    }
    std::vector<FPending> Pending(std::int32_t actor) { return PendingOf(Script(actor)); }
    // The actor's talk or touch script has run to its end.
    void EndScripts(std::int32_t actor)
    {
        for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
            FreeSlot(Script(actor), slot);
    }

    Support::FFieldStateFixture Field;
    FSprite* LeaderSprite = nullptr;
};

TEST(FieldTalkTests, NoLeaderOrNoArctangentTableChecksNothing)
{
    for (const bool withoutLeader : {true, false})
    {
        SCOPED_TRACE(withoutLeader ? "no leader" : "no arctangent table");
        FTalkField field;
        FFieldState& state = field.State();
        field.Place(1, 10, 0);
        state.PadPressed = Circle;
        if (withoutLeader)
            state.LeaderActor = 4; // past the four script states
        else
            state.ArctanTable = nullptr;
        state.TalkCandidate = 2;
        EXPECT_FALSE(state.CheckTalkAndTouch());
        EXPECT_TRUE(field.Pending(1).empty());
        EXPECT_EQ(state.TalkCandidate, 2); // the door search did not run either
    }
}

// The leader (heading c) faces the actor at angle theta when (c + theta) AND 0xFFF is below 700 or at
// least 3,397: a talk then, with Circle; none otherwise, and no touch in its place.
TEST(FieldTalkTests, FacingTestEdges)
{
    struct FCase
    {
        std::uint16_t Heading;
        std::int32_t Theta; // Atan2Fixed's answer, -2,048 to 2,048
        bool Talks;
    };
    const FCase cases[] = {
        {0, 699, true},    {0, 700, false},    {0, -699, true}, // -699 is 3,397
        {0, -700, false},                                       // 3,396
        {0, 0, true},      {0, 2048, false},   {100, 599, true},    {100, 600, false},
        {100, -799, true}, {100, -800, false}, {0x8000, 699, true}, // the heading's bit 15 does not count
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "heading " << c.Heading << ", theta " << c.Theta);
        FTalkField field;
        FFieldState& state = field.State();
        const auto point = PointAtAngle(field.Field.Arctangent, c.Theta);
        ASSERT_TRUE(point.has_value());
        field.Place(1, point->first, point->second);
        field.Script(1).SetCollisionSize(3, 1500); // within the talk and touch reaches
        field.Leader().SetFacing(c.Heading);
        state.PadPressed = Circle;
        EXPECT_TRUE(state.CheckTalkAndTouch());
        EXPECT_EQ(field.Pending(1), c.Talks ? std::vector<FPending>{Talk} : std::vector<FPending>{});
    }
}

// A talk turns the actor by ((-theta) >> 9) AND 7, a touch by (-(theta >> 9)) AND 7, in bits 9-11 of
// its model word; the other bits stay.
TEST(FieldTalkTests, DirectionBitsOfTalksAndTouches)
{
    struct FCase
    {
        std::int32_t Theta;
        bool Talk;
        std::uint32_t Bits;
    };
    const FCase cases[] = {
        {100, false, 0},  {100, true, 7},    {-100, false, 1}, {-100, true, 0},
        {512, false, 7},  {512, true, 7},    {1000, false, 7}, {1000, true, 6},
        {2048, false, 4}, {-2047, false, 4}, {-2047, true, 3},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "theta " << c.Theta << (c.Talk ? ", talk" : ", touch"));
        FTalkField field;
        FFieldState& state = field.State();
        const auto point = PointAtAngle(field.Field.Arctangent, c.Theta);
        ASSERT_TRUE(point.has_value());
        field.Place(1, point->first, point->second);
        field.Script(1).SetCollisionSize(3, 1500);
        // A facing leader for the talks: (heading + theta) AND 0xFFF is 0.
        field.Leader().SetFacing(static_cast<std::uint16_t>(-c.Theta & 0xFFF));
        field.Script(1).SetTextureBits(0xA5A5A5A5u);
        state.PadPressed = c.Talk ? Circle : 0;
        ASSERT_TRUE(state.CheckTalkAndTouch());
        ASSERT_EQ(field.Pending(1), std::vector<FPending>{c.Talk ? Talk : Touch});
        EXPECT_EQ(field.Script(1).TextureBits() & DirectionBits, c.Bits << 9);
        EXPECT_EQ(field.Script(1).TextureBits() & ~DirectionBits, 0xA5A5A5A5u & ~DirectionBits);
    }
}

// The platform test by the actor's second flag word, with the actor out of reach: its choice stands.
TEST(FieldTalkTests, PlatformTestChoices)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Status;
        std::uint32_t Control;
        std::uint16_t Pressed;
        std::uint16_t Windows;
        bool ReadyBefore;
        std::vector<FPending> Expected;
        bool ReadyAfter;
    };
    const FCase cases[] = {
        {"neither bit", 0, 0, Circle, 0, true, {}, true},
        {"a platform the leader is not over", Platform, 0, Circle, 0, true, {}, false},
        {"over it, with Circle: a talk", Platform | LeaderOver, 0, Circle, 0, false, {Talk}, false},
        {"over it without the platform bit", LeaderOver, 0, Circle, 0, true, {Talk}, true},
        {"a talk with a window open", LeaderOver, 0, Circle, 1, false, {}, false},
        {"a talk of an actor whose talk is off", LeaderOver, TalkDisabled, Circle, 0, false, {}, false},
        {"a talk of an actor with 0x200000", LeaderOver, TalkAndTouchOff, Circle, 0, false, {}, false},
        {"a talk with state flag 23 is a talk", LeaderOver, StateFlag23, Circle, 0, false, {Talk}, false},
        {"nothing to talk: a touch", LeaderOver | NothingToTalk, 0, Circle, 0, false, {Touch}, true},
        {"no Circle: a touch, which latches", Platform | LeaderOver, 0, 0, 0, false, {Touch}, true},
        {"a touch with a window open", LeaderOver, 0, 0, 1, false, {Touch}, true},
        {"a touch of an actor whose talk is off", LeaderOver, TalkDisabled, 0, 0, false, {}, false},
        {"a touch of an actor with 0x200000", LeaderOver, TalkAndTouchOff, 0, 0, false, {}, false},
        {"a touch with state flag 23", LeaderOver, StateFlag23, 0, 0, false, {}, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTalkField field;
        FFieldState& state = field.State();
        field.AddStatus(1, c.Status);
        field.AddControl(1, c.Control);
        state.PadPressed = c.Pressed;
        state.OpenWindowMask = c.Windows;
        state.TalkReady = c.ReadyBefore;
        ASSERT_TRUE(state.CheckTalkAndTouch());
        EXPECT_EQ(field.Pending(1), c.Expected);
        EXPECT_EQ(state.TalkReady, c.ReadyAfter);
    }
}

// The platform test's first touch of an actor with 0x8000000 stops the leader's sprite rising or
// falling; a touch while the latch is already set leaves it.
TEST(FieldTalkTests, FirstPlatformTouchHaltsTheLeader)
{
    struct FCase
    {
        std::uint32_t Control;
        bool ReadyBefore;
        std::int32_t SpeedAfter;
    };
    const FCase cases[] = {
        {HaltsLeader, false, 0},
        {HaltsLeader, true, Fixed(3)},
        {0, false, Fixed(3)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "control " << c.Control << ", latched " << c.ReadyBefore);
        FTalkField field;
        FFieldState& state = field.State();
        field.AddStatus(1, LeaderOver);
        field.AddControl(1, c.Control);
        state.TalkReady = c.ReadyBefore;
        field.LeaderSprite->SpeedY = Fixed(3);
        ASSERT_TRUE(state.CheckTalkAndTouch());
        EXPECT_EQ(field.Pending(1), std::vector<FPending>{Touch});
        EXPECT_EQ(field.LeaderSprite->SpeedY, c.SpeedAfter);
        EXPECT_TRUE(state.TalkReady);
    }
}

// An actor the leader stands over and reaches: the platform test's talk makes the reach test give a
// touch, which replaces it when the actor is within the touch reach; the reach test's choices leave the
// latch alone.
TEST(FieldTalkTests, ReachTestReplacesThePlatformChoice)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Status;
        std::int32_t Distance; // straight ahead of the leader
        std::uint16_t Pressed;
        std::vector<FPending> Expected;
    };
    const FCase cases[] = {
        // The leader's reaches: touch 16 + 16 + 8 = 40, talk 16 + 16 + 32 = 64 (squared distances below).
        {"over it and within the touch reach", LeaderOver, 39, Circle, {Touch}},
        {"over it, within the talk reach only", LeaderOver, 40, Circle, {Talk}},
        {"not over it, within the talk reach", 0, 63, Circle, {Talk}},
        {"not over it, at the talk reach", 0, 64, Circle, {}},
        {"not over it, within the touch reach, no Circle", 0, 39, 0, {Touch}},
        {"not over it, at the touch reach, no Circle", 0, 40, 0, {}},
        {"a platform not under the leader, within reach", Platform, 39, 0, {Touch}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        for (const bool latched : {false, true})
        {
            FTalkField field;
            FFieldState& state = field.State();
            field.Place(1, c.Distance, 0);
            field.AddStatus(1, c.Status);
            state.PadPressed = c.Pressed;
            state.TalkReady = latched;
            ASSERT_TRUE(state.CheckTalkAndTouch());
            EXPECT_EQ(field.Pending(1), c.Expected);
            // Only a platform the leader is not over clears the latch here.
            EXPECT_EQ(state.TalkReady, c.Status == Platform ? false : latched);
        }
    }
}

// A talked-to actor turned toward the leader by the platform test (the talk's form, 7 at theta 100)
// and then touched by the reach test keeps the touch's form (0).
TEST(FieldTalkTests, ReachTouchAfterPlatformTalkTurnsByTheTouchForm)
{
    FTalkField field;
    FFieldState& state = field.State();
    const auto point = PointAtAngle(field.Field.Arctangent, 100);
    ASSERT_TRUE(point.has_value());
    field.Place(1, point->first, point->second);
    field.Script(1).SetCollisionSize(3, 1500);
    field.AddStatus(1, LeaderOver);
    field.Leader().SetFacing(4096 - 100);
    state.PadPressed = Circle;
    ASSERT_TRUE(state.CheckTalkAndTouch());
    EXPECT_EQ(field.Pending(1), std::vector<FPending>{Touch});
    EXPECT_EQ(field.Script(1).TextureBits() & DirectionBits, 0u);
}

// One talk a pass: the first actor that is talked to makes every later test a touch.
TEST(FieldTalkTests, OneTalkAPass)
{
    FTalkField field;
    FFieldState& state = field.State();
    field.Place(1, 30, 0);
    field.Place(2, 20, 5);
    field.Place(3, 50, 0); // within the talk reach only
    state.PadPressed = Circle;
    ASSERT_TRUE(state.CheckTalkAndTouch());
    EXPECT_EQ(field.Pending(1), std::vector<FPending>{Talk});
    EXPECT_EQ(field.Pending(2), std::vector<FPending>{Touch});
    EXPECT_TRUE(field.Pending(3).empty());
}

// Box-shaped actors are reached by their box widened by 16, not by their radius.
TEST(FieldTalkTests, BoxShapedActorsReachedByTheirBox)
{
    struct FCase
    {
        const char* Name;
        std::int32_t LeaderX;
        std::uint16_t Heading; // theta toward the talk point is 0
        std::uint32_t Status;
        std::uint32_t Control;
        std::uint16_t Pressed;
        std::uint16_t Windows;
        std::int32_t ActorY;
        std::vector<FPending> Expected;
    };
    // The actor at x 120 with half extents 100: its widened box reaches from x 4 to 236.
    const FCase cases[] = {
        {"inside the widened box, Circle", 4, 0, 0, BoxShaped, Circle, 0, 0, {Talk}},
        {"just outside it", 3, 0, 0, BoxShaped, Circle, 0, 0, {}},
        {"inside it, no Circle", 4, 0, 0, BoxShaped, 0, 0, 0, {Touch}},
        {"not box-shaped: out of radius reach", 4, 0, 0, 0, Circle, 0, 0, {}},
        {"facing away, talked to without 0x40000", 4, 2048, 0, BoxShaped, Circle, 0, 0, {Talk}},
        {"facing away, with 0x40000", 4, 2048, TalkedFacing, BoxShaped, Circle, 0, 0, {}},
        {"facing it, with 0x40000", 4, 0, TalkedFacing, BoxShaped, Circle, 0, 0, {Talk}},
        {"a window open", 4, 0, 0, BoxShaped, Circle, 1, 0, {}},
        {"talk off", 4, 0, 0, BoxShaped | TalkDisabled, Circle, 0, 0, {}},
        {"a touch with state flag 23", 4, 0, 0, BoxShaped | StateFlag23, 0, 0, 0, {}},
        // The spans: the leader from -96 to 0, the actor from y - 96 to y.
        {"below the leader's feet", 4, 0, 0, BoxShaped, Circle, 0, 97, {}},
        {"its top at the leader's feet", 4, 0, 0, BoxShaped, Circle, 0, 96, {Talk}},
        {"above the leader's head", 4, 0, 0, BoxShaped, Circle, 0, -97, {}},
        {"its bottom at the leader's head", 4, 0, 0, BoxShaped, Circle, 0, -96, {Talk}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTalkField field;
        FFieldState& state = field.State();
        field.Leader().SetPosition(0, Fixed(c.LeaderX));
        field.Leader().SetFacing(c.Heading);
        FFieldActorScript& box = field.Script(1);
        box.SetCollisionSize(0, 100);
        box.SetCollisionSize(2, 100);
        field.Place(1, 120, 0, c.ActorY);
        box.SetInteractOffset(0, 200); // the talk point ahead of the leader, past the box
        field.AddStatus(1, c.Status);
        field.AddControl(1, c.Control);
        state.PadPressed = c.Pressed;
        state.OpenWindowMask = c.Windows;
        ASSERT_TRUE(state.CheckTalkAndTouch());
        EXPECT_EQ(field.Pending(1), c.Expected);
    }
}

// The height offset (the 16-bit Height member) moves an actor's span: an actor 200 units up is reached
// when its offset brings it down to the leader.
TEST(FieldTalkTests, HeightOffsetMovesTheSpan)
{
    for (const std::int16_t offset : {std::int16_t{0}, std::int16_t{200}, std::int16_t{-200}})
    {
        SCOPED_TRACE(offset);
        FTalkField field;
        FFieldState& state = field.State();
        field.Place(1, 30, 0, -200);
        field.Script(1).SetHeight(static_cast<std::uint16_t>(offset));
        ASSERT_TRUE(state.CheckTalkAndTouch());
        EXPECT_EQ(field.Pending(1), offset == 200 ? std::vector<FPending>{Touch} : std::vector<FPending>{});
    }
}

TEST(FieldTalkTests, SkippedActors)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FTalkField&)> Change;
    };
    const FCase cases[] = {
        {"switched off", [](FTalkField& f) { f.AddControl(1, SwitchedOff); }},
        {"switched off, over it",
         [](FTalkField& f)
         {
             f.AddControl(1, SwitchedOff);
             f.AddStatus(1, LeaderOver);
         }},
        {"ridden by the leader", [](FTalkField& f) { f.Leader().SetRiddenActor(1); }},
        {"ridden by the leader, over it",
         [](FTalkField& f)
         {
             f.Leader().SetRiddenActor(1);
             f.AddStatus(1, LeaderOver);
         }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTalkField field;
        FFieldState& state = field.State();
        field.Place(1, 10, 0);
        field.Place(2, 0, 20); // the next actor is still tested
        c.Change(field);
        ASSERT_TRUE(state.CheckTalkAndTouch());
        EXPECT_TRUE(field.Pending(1).empty());
        EXPECT_EQ(field.Pending(2), std::vector<FPending>{Touch});
    }

    // The leader is never reached by its own reach test.
    FTalkField field;
    field.State().PadPressed = Circle;
    ASSERT_TRUE(field.State().CheckTalkAndTouch());
    EXPECT_TRUE(field.Pending(0).empty());
}

// A queued entry stops the actor (bit 15 on its heading, its walk direction the same); an actor that
// already holds the entry gets no second one and keeps walking.
TEST(FieldTalkTests, PendingEntryIsNotAskedTwice)
{
    for (const bool pending : {false, true})
    {
        SCOPED_TRACE(pending ? "already pending" : "free");
        FTalkField field;
        FFieldState& state = field.State();
        field.Place(1, 30, 0);
        field.Script(1).SetFacing(0x0123);
        field.Script(1).SetHeading(0x0400);
        if (pending)
        {
            ASSERT_TRUE(state.StartActorScript(1, 2, 3));
        }
        state.PadPressed = Circle;
        ASSERT_TRUE(state.CheckTalkAndTouch());
        EXPECT_EQ(field.Pending(1), std::vector<FPending>{Talk});
        EXPECT_EQ(field.Script(1).Facing(), pending ? 0x0123 : 0x8123);
        EXPECT_EQ(field.Script(1).Heading(), pending ? 0x0400 : 0x8123);
    }
}

// Squared distances reach 2^31 and the reaches are 16-bit sums: the console's wrapped values decide.
TEST(FieldTalkTests, FarActorsWrapAsTheConsoleDoes)
{
    struct FCase
    {
        const char* Name;
        std::int32_t LeaderX;
        std::int32_t ActorX, ActorZ;
        std::int16_t OffsetX, OffsetZ;
        std::uint16_t Radius;
        std::vector<FPending> Expected;
    };
    const FCase cases[] = {
        // Differences cut to 16 bits: 65,536 units off is the leader's own place.
        {"a talk point 65,536 units off", -30000, 30000, 0, 5536, 0, 16, {Touch}},
        {"a talk point 65,535 units off", -30000, 30000, 0, 5535, 0, 16, {Touch}}, // -1 in 16 bits
        {"a talk point 65,636 units off: 100 in 16 bits", -30000, 30000, 0, 5636, 0, 100, {Touch}},
        {"a talk point 32,767 units off", -30000, 2767, 0, 0, 0, 16, {}},
        // -32,768 in both: 2^30 + 2^30 wraps to the most negative value, below every reach.
        {"-32,768 in x and z", 0, 30000, 30000, 2768, 2768, 16, {Touch}},
        {"32,767 in x and z", 0, 30000, 30000, 2767, 2767, 16, {}},
        // The radius 65,535 plus the leader's reaches 24 and 48 cuts to 23 and 47.
        {"a huge radius: 22 units off", 0, 22, 0, 0, 0, 65535, {Touch}},
        {"a huge radius: 23 units off", 0, 23, 0, 0, 0, 65535, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTalkField field;
        FFieldState& state = field.State();
        field.Leader().SetPosition(0, Fixed(c.LeaderX));
        field.Place(1, c.ActorX, c.ActorZ);
        field.Script(1).SetInteractOffset(0, c.OffsetX);
        field.Script(1).SetInteractOffset(1, c.OffsetZ);
        field.Script(1).SetCollisionSize(3, c.Radius);
        ASSERT_TRUE(state.CheckTalkAndTouch());
        EXPECT_EQ(field.Pending(1), c.Expected);
    }
}

// The door search's field: the leader walks along +x (walk direction 0) under the player's control with
// controls.walk_into_doors on and has not moved this tick; actor 1 is a door whose talk point (offset 0,
// 36 in z) lies 50 units straight ahead of the leader, across its way.
struct FDoorField : FTalkField
{
    FDoorField()
    {
        FFieldState& state = State();
        state.WalkIntoDoors = 1;
        AddControl(0, Player);
        Leader().SetHeading(0);
        Door(1, 50, 0);
        Moved(0, 0);
    }

    // The actor's talk point at (x, z), its offset (offsetX, offsetZ).
    void Door(std::int32_t actor, std::int32_t x, std::int32_t z, std::int16_t offsetZ = 36,
              std::int16_t offsetX = 0)
    {
        Place(actor, x - offsetX, z - offsetZ);
        Script(actor).SetInteractOffset(0, offsetX);
        Script(actor).SetInteractOffset(1, offsetZ);
    }
    // The leader's move of this tick, in 1/4,096 units.
    void Moved(std::int32_t mx, std::int32_t mz)
    {
        State().LeaderFramePosition = {Leader().Position(0) - mx * 16, Leader().Position(2) - mz * 16};
    }
};

TEST(FieldTalkTests, DoorSearchCandidates)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FDoorField&)> Change;
        std::int16_t Candidate;
    };
    const FCase cases[] = {
        {"the door ahead", [](FDoorField&) {}, 1},
        {"controls.walk_into_doors off", [](FDoorField& f) { f.State().WalkIntoDoors = 0; }, -1},
        {"not under the player's control",
         [](FDoorField& f) { f.Leader().SetControlFlags(f.Leader().ControlFlags() & ~Player); }, -1},
        {"no walk asked", [](FDoorField& f) { f.Leader().SetHeading(0x8000); }, -1},
        {"switched off", [](FDoorField& f) { f.AddControl(1, SwitchedOff); }, -1},
        {"no interaction offset", [](FDoorField& f) { f.Script(1).SetInteractOffset(1, 0); }, -1},
        {"nothing to talk", [](FDoorField& f) { f.AddStatus(1, NothingToTalk); }, -1},
        {"above the leader's head", [](FDoorField& f) { f.Script(1).SetPosition(1, Fixed(-97)); }, -1},
        {"its bottom at the leader's head", [](FDoorField& f) { f.Script(1).SetPosition(1, Fixed(-96)); }, 1},
        {"an offset along the walk",
         [](FDoorField& f)
         {
             f.Place(1, 14, 0);
             f.Script(1).SetInteractOffset(0, 36);
             f.Script(1).SetInteractOffset(1, 0);
         },
         -1},
        {"the offset the other way", [](FDoorField& f) { f.Door(1, 50, 0, -36); }, 1},
        {"behind the leader", [](FDoorField& f) { f.Door(1, -50, 0); }, -1},
        // Ahead by at most both radii and 32: 64.
        {"64 ahead", [](FDoorField& f) { f.Door(1, 64, 0); }, 1},
        {"65 ahead", [](FDoorField& f) { f.Door(1, 65, 0); }, -1},
        // Aside by at most the leader's radius and 36: 52.
        {"52 aside", [](FDoorField& f) { f.Door(1, 50, 52); }, 1},
        {"53 aside", [](FDoorField& f) { f.Door(1, 50, -53); }, -1},
        {"walking forward", [](FDoorField& f) { f.Moved(64, 0); }, -1},
        // Forward against 4 x aside, along a door's offset (64, 17), which the move does not approach.
        {"forward below 4 x aside",
         [](FDoorField& f)
         {
             f.Door(1, 50, 0, 17, 64);
             f.Moved(64, 17);
         },
         1},
        {"forward at 4 x aside",
         [](FDoorField& f)
         {
             f.Door(1, 50, 0, 17, 64);
             f.Moved(64, 16);
         },
         -1},
        // The approach q = 4 x 100: q^2 against 100^2 + mz^2.
        {"an approach of a quarter of the move", [](FDoorField& f) { f.Moved(100, 400); }, 1},
        {"an approach past a quarter of the move", [](FDoorField& f) { f.Moved(100, 380); }, -1},
        // q = 32,768: q^2 = 2^30 above the move's square; q = 65,536: q^2 wraps to 0.
        {"an approach of 8,192", [](FDoorField& f) { f.Moved(8192, 4096); }, -1},
        {"an approach of 16,384: q^2 wraps", [](FDoorField& f) { f.Moved(16384, 8192); }, 1},
        {"the nearer of two doors", [](FDoorField& f) { f.Door(2, 40, 0); }, 2},
        {"the earlier of two as near", [](FDoorField& f) { f.Door(2, 50, 0); }, 1},
        {"the earlier aside as near",
         [](FDoorField& f)
         {
             f.Door(2, 50, 0);
             f.Door(1, 30, 40);
         },
         1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FDoorField field;
        c.Change(field);
        EXPECT_EQ(field.State().FindTalkTarget(field.Leader()), nullptr); // a first frame answers none
        EXPECT_EQ(field.State().TalkCandidate, c.Candidate);
    }
}

// The cross products times 4,096 wrap: with an offset of 8,192 and a radius of 15 the bound is
// 2^25 x 63, and a door 128 units ahead gives 128 x 2^25 = 2^32, which wraps to 0 and passes.
TEST(FieldTalkTests, DoorSearchProductsWrap)
{
    struct FCase
    {
        std::int32_t Ahead;
        std::int16_t Candidate;
    };
    for (const FCase c : {FCase{63, 1}, FCase{64, -1}, FCase{100, -1}, FCase{128, 1}})
    {
        SCOPED_TRACE(c.Ahead);
        FDoorField field;
        field.Door(1, c.Ahead, 0, 8192);
        field.Script(1).SetCollisionSize(3, 15);
        (void)field.State().FindTalkTarget(field.Leader());
        EXPECT_EQ(field.State().TalkCandidate, c.Candidate);
    }
}

// The door ahead is talked to from the second frame in a row it is the candidate, without Circle, and
// not again (its talk script having ended) until the leader's walk direction changes; a frame without
// it starts the count again.
TEST(FieldTalkTests, WalkingIntoADoorTalksFromTheSecondFrame)
{
    FDoorField field;
    FFieldState& state = field.State();
    const auto frame = [&]
    {
        EXPECT_TRUE(state.CheckTalkAndTouch());
        const bool talked = field.Pending(1) == std::vector<FPending>{Talk};
        field.EndScripts(1);
        return talked;
    };
    EXPECT_FALSE(frame());
    EXPECT_TRUE(frame());
    EXPECT_EQ(state.TalkTarget, 1);
    EXPECT_EQ(state.TalkFacing, 0);
    EXPECT_FALSE(frame());
    EXPECT_FALSE(frame());
    field.Leader().SetHeading(1); // a new walk direction, still into the door
    EXPECT_TRUE(frame());
    EXPECT_EQ(state.TalkFacing, 1);
    EXPECT_FALSE(frame());

    // The leader stops for one frame: the count starts again, and so does the talk.
    field.Leader().SetHeading(0x8000);
    EXPECT_FALSE(frame());
    EXPECT_EQ(state.TalkTarget, -1);
    field.Leader().SetHeading(1);
    EXPECT_FALSE(frame());
    EXPECT_TRUE(frame());
}

// The walked-into actor is talked to without the facing test, and the door search's target is the
// only actor talked to without Circle.
TEST(FieldTalkTests, WalkedIntoActorSkipsTheFacingTest)
{
    FDoorField field;
    FFieldState& state = field.State();
    field.Leader().SetFacing(2048); // facing away from the door
    field.Place(2, 20, 10);         // touched meanwhile
    EXPECT_TRUE(state.CheckTalkAndTouch());
    EXPECT_TRUE(field.Pending(1).empty());
    field.EndScripts(2);
    EXPECT_TRUE(state.CheckTalkAndTouch());
    EXPECT_EQ(field.Pending(1), std::vector<FPending>{Talk});
    EXPECT_EQ(field.Pending(2), std::vector<FPending>{Touch});
}

} // namespace
} // namespace Varnoth
