// The party trail: the leader's places recorded into the ring of 32 entries, the followers replaying them
// 10 and 20 entries behind, following tight, catching up, and the party gathered onto the leader.

#include "core/field/FieldState.h"
#include "core/graphics/Sprite.h"

#include "tests/support/field/FieldFixtures.h"
#include "tests/support/field/FixedUnits.h"
#include "tests/support/field/WalkingFixtures.h"
#include "tests/support/field/WalkmeshWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Test::Fixed;

constexpr std::int16_t Walking = 1;
constexpr std::int16_t Idle = 4;

// The leader (actor 0, character 10) and its followers (actors 1 and 2, characters 11 and 12, first flag
// 0x1000000) on the stacked walkmesh of three layers (walking layers 0 at -100 and 1 at -300), standing on
// layer 0 at x -500, -600 and -700 (z -500), all walking with an idle animation of 4. Further actors have
// neither a sprite nor a character.
struct FPartyField
{
    explicit FPartyField(std::uint32_t actors = 3) : Field({}, actors)
    {
        Field.WithModels().WithWalkmesh(Support::MakeStackedWalkmesh(3));
        for (std::int32_t a = 0; a < 3; ++a)
        {
            Sprites[static_cast<std::size_t>(a)] =
                Support::MakeWalkingActor(Field, a, static_cast<std::int16_t>(-500 - 100 * a), -500);
            FFieldActorScript& script = Script(a);
            script.SetCharacterId(static_cast<std::uint16_t>(10 + a));
            script.SetAnimation(Walking);
            script.SetIdleAnimation(static_cast<std::uint8_t>(Idle));
            if (a > 0)
                script.SetControlFlags(script.ControlFlags() | 0x1000000);
        }
        State().PartyCharacters = {10, 11, 12};
        State().PartyActors = {0, 1, 2};
        State().LeaderActor = 0;
    }

    FFieldState& State() { return *Field.State; }
    // Actors 1 and 2 walk by themselves: without first flag 0x1000000 they take their layer steps.
    void StopFollowing()
    {
        for (std::int32_t a = 1; a < 3; ++a)
            Script(a).SetControlFlags(Script(a).ControlFlags() & ~0x1000000u);
    }
    FFieldActorScript& Script(std::int32_t actor)
    {
        return Field.State->ActorScripts[static_cast<std::size_t>(actor)];
    }
    std::int32_t WholeX(std::int32_t actor) { return Script(actor).Position(0) >> 16; }

    // One frame of the field: the tick clears TrailValid; the leader's layer step records its place when
    // it walks to x; then the followers step.
    bool Frame(std::optional<std::int32_t> leaderX)
    {
        State().TrailValid = false;
        if (leaderX)
        {
            Script(0).SetPosition(0, Fixed(*leaderX));
            EXPECT_TRUE(State().RecordLeaderTrail(0));
        }
        return State().StepFollowers();
    }

    Support::FFieldStateFixture Field;
    std::array<FSprite*, 3> Sprites{};
};

TEST(PartyTrailTest, ResetPartyTrailFillsTheRingWithTheLeadersState)
{
    FPartyField field;
    FFieldState& state = field.State();
    FFieldActorScript& leader = field.Script(0);
    FSprite& sprite = *field.Sprites[0];
    leader.SetControlFlags(0x4801);
    leader.SetStatusFlags(0x30);
    leader.SetPosition(0, Fixed(-500) - 1); // the integer part of a negative position rounds down
    leader.SetPosition(1, Fixed(-100) + 0x8000);
    leader.SetAnimation(7);
    leader.SetFacing(0x1ABC);
    leader.SetHeading(0x8000);
    leader.SetFloorTriangles(1, 1);
    leader.SetFloorTriangles(2, -1);
    leader.SetFloorTriangles(3, 5);
    leader.SetFloorNormal(0, 1);
    leader.SetFloorNormal(1, -4096);
    leader.SetFloorNormal(2, 2);
    leader.SetFloorAttribute(0x123);
    leader.SetLayer(2);
    sprite.Floor = -123;
    sprite.SpeedX = 0x12345;
    sprite.SpeedY = -0x100;
    sprite.SpeedZ = 7;
    state.AnimationRateFactor = 300;
    state.TrailHead = 5;
    state.TrailCursors = {7, 9};

    FTrailEntry expected;
    expected.ControlFlags = 0x4801;
    expected.StatusFlags = 0x30;
    expected.Position = {-501, -100, -500};
    expected.GroundHeight = -123;
    expected.Animation = 7;
    expected.Heading = 0xABC; // the facing, low 12 bits
    expected.FloorTriangles = {0, 1, -1, 5};
    expected.Velocity = {0x12345, -0x100, 7};
    expected.FloorNormal = {1, -4096, 2};
    expected.FloorAttribute = 0x123;
    expected.Layer = 2;
    expected.AnimationRateFactor = 300;

    EXPECT_TRUE(state.ResetPartyTrail());
    EXPECT_EQ(state.TrailHead, 0);
    EXPECT_EQ(state.TrailCursors, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_TRUE(state.TrailValid);
    for (std::size_t i = 0; i < state.FollowerTrail.size(); ++i)
        EXPECT_EQ(state.FollowerTrail[i], expected) << "entry " << i;
}

TEST(PartyTrailTest, ResetPartyTrailWithoutTheLeaderOrWhileGathering)
{
    {
        FPartyField field;
        field.State().ActorModels = nullptr;
        EXPECT_FALSE(field.State().ResetPartyTrail()) << "no leader sprite";
    }
    {
        FPartyField field;
        field.State().LeaderActor = 3;
        EXPECT_FALSE(field.State().ResetPartyTrail()) << "no leader script state";
    }
    {
        // While the party gathers nothing is recorded: only the head and cursors go back to 0.
        FPartyField field;
        FFieldState& state = field.State();
        state.PartyGathered = true;
        state.ActorModels = nullptr;
        state.TrailHead = 5;
        state.TrailCursors = {7, 9};
        EXPECT_TRUE(state.ResetPartyTrail());
        EXPECT_EQ(state.TrailHead, 0);
        EXPECT_EQ(state.TrailCursors, (std::array<std::int32_t, 2>{0, 0}));
        EXPECT_FALSE(state.TrailValid);
        for (const FTrailEntry& entry : state.FollowerTrail)
            EXPECT_EQ(entry, FTrailEntry{});
    }
}

TEST(PartyTrailTest, RecordLeaderTrailRecordsOnlyTheLeaderOutsideAGathering)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldState&)> Arrange;
        std::int32_t Actor;
        bool Answer;
        bool Recorded;
    };
    const FCase cases[] = {
        {"the leader", [](FFieldState&) {}, 0, true, true},
        {"another actor", [](FFieldState&) {}, 1, true, false},
        {"the leader while the party gathers", [](FFieldState& s) { s.PartyGathered = true; }, 0, true,
         false},
        {"the leader without a sprite", [](FFieldState& s) { s.ActorModels = nullptr; }, 0, false, false},
        {"a leader without a script state", [](FFieldState& s) { s.LeaderActor = 7; }, 7, false, false},
    };
    for (const FCase& c : cases)
    {
        FPartyField field;
        c.Arrange(field.State());
        EXPECT_EQ(field.State().RecordLeaderTrail(c.Actor), c.Answer) << c.Name;
        EXPECT_EQ(field.State().TrailValid, c.Recorded) << c.Name;
        // The head steps back from 0 to 31 after writing entry 0.
        EXPECT_EQ(field.State().TrailHead, c.Recorded ? 31 : 0) << c.Name;
        EXPECT_EQ(field.State().FollowerTrail[0].Position.X, c.Recorded ? -500 : 0) << c.Name;
    }
}

TEST(PartyTrailTest, FollowersReplayOneEntryPerRecordedStepTenAndTwentyBehind)
{
    FPartyField field;
    FFieldState& state = field.State();
    ASSERT_TRUE(state.ResetPartyTrail());
    // Recorded step r puts the leader at x -500 + 4r into entry (1 - r) AND 31. Follower 1 waits until
    // its cursor 0 is 10 past the head, (0 - r + 10) AND 31 = 0 at r = 10, and from then on replays one
    // entry per step: the leader's place of step r - 9. Follower 2 starts at r = 20 with step r - 19.
    for (std::int32_t r = 1; r <= 25; ++r)
    {
        ASSERT_TRUE(field.Frame(-500 + 4 * r)) << r;
        const std::int32_t first = r < 10 ? -600 : -500 + 4 * (r - 9);
        const std::int32_t second = r < 20 ? -700 : -500 + 4 * (r - 19);
        EXPECT_EQ(field.WholeX(1), first) << "step " << r;
        EXPECT_EQ(field.WholeX(2), second) << "step " << r;
        EXPECT_EQ(field.Sprites[1]->X, Fixed(first)) << "step " << r;
        EXPECT_EQ(state.Actors[1].Position.X, first) << "step " << r;

        if (r == 12)
        {
            // The leader stands still for a frame: the followers on their floors wait in their idle
            // animation, and the next step goes on where they were.
            ASSERT_TRUE(field.Frame(std::nullopt));
            EXPECT_EQ(field.WholeX(1), first);
            EXPECT_EQ(field.WholeX(2), -700);
            EXPECT_EQ(field.Script(1).Animation(), Idle);
            EXPECT_EQ(field.Script(2).Animation(), Idle);
        }
    }
    // 25 steps back from 0; follower 1 replayed 16 entries, follower 2 six.
    EXPECT_EQ(state.TrailHead, 7);
    EXPECT_EQ(state.TrailCursors, (std::array<std::int32_t, 2>{16, 26}));
    EXPECT_EQ(field.Script(1).Animation(), Walking) << "the leader's animation, replayed";
}

TEST(PartyTrailTest, AFollowerThatReachesTheHeadStopsInItsIdleAnimation)
{
    FPartyField field;
    FFieldState& state = field.State();
    ASSERT_TRUE(state.ResetPartyTrail());
    state.FollowerTrail[2].Position.X = -520;
    state.FollowerTrail[1].Position.X = -510;
    state.TrailCursors[0] = 2;
    // On sliding ground follower 1 never waits for the leader, who stands still.
    field.Script(1).SetFloorAttribute(0x20000);

    ASSERT_TRUE(field.Frame(std::nullopt));
    EXPECT_EQ(field.WholeX(1), -520);
    ASSERT_TRUE(field.Frame(std::nullopt));
    EXPECT_EQ(field.WholeX(1), -510);
    EXPECT_EQ(state.TrailCursors[0], 0);
    EXPECT_EQ(field.Script(1).Animation(), Walking);

    field.Script(1).SetControlFlags(field.Script(1).ControlFlags() | 0x800);
    ASSERT_TRUE(field.Frame(std::nullopt));
    EXPECT_EQ(field.WholeX(1), -510);
    EXPECT_EQ(state.TrailCursors[0], 0);
    EXPECT_EQ(field.Script(1).Animation(), Idle);
    EXPECT_EQ(field.Script(1).ControlFlags() & 0x800, 0u);
}

TEST(PartyTrailTest, FollowingTightKeepsTheFollowersOneEntryBehindTheHead)
{
    FPartyField field;
    FFieldState& state = field.State();
    ASSERT_TRUE(state.ResetPartyTrail());
    state.FollowTight = true;
    // Step 1 writes entry 0 and the head goes to 31: both followers replay entry 0 at once.
    ASSERT_TRUE(field.Frame(-480));
    EXPECT_EQ(field.WholeX(1), -480);
    EXPECT_EQ(field.WholeX(2), -480);
    EXPECT_EQ(state.TrailCursors, (std::array<std::int32_t, 2>{31, 31}));
    ASSERT_TRUE(field.Frame(-470));
    EXPECT_EQ(field.WholeX(1), -470);
    EXPECT_EQ(field.WholeX(2), -470);
    // Standing still, they replay the leader's last place again.
    ASSERT_TRUE(field.Frame(std::nullopt));
    EXPECT_EQ(field.WholeX(1), -470);
    EXPECT_EQ(state.TrailCursors, (std::array<std::int32_t, 2>{30, 30}));
}

TEST(PartyTrailTest, ANewLeaderLeavesTheFollowersStandingIdle)
{
    FPartyField field;
    FFieldState& state = field.State();
    ASSERT_TRUE(state.ResetPartyTrail());
    state.FollowTight = true;
    state.LeaderChanged = true;
    field.Script(2).SetAnimation(Idle);
    const std::uint32_t starts1 = field.Sprites[1]->AnimationStarts;
    const std::uint32_t starts2 = field.Sprites[2]->AnimationStarts;
    ASSERT_TRUE(field.Frame(-480));
    EXPECT_EQ(field.WholeX(1), -600);
    EXPECT_EQ(field.WholeX(2), -700);
    EXPECT_EQ(state.TrailCursors, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(field.Script(1).Animation(), Idle);
    EXPECT_EQ(field.Sprites[1]->AnimationStarts, starts1 + 1);
    EXPECT_EQ(field.Sprites[2]->AnimationStarts, starts2) << "already idle";
}

TEST(PartyTrailTest, OnlyFollowersOfThePartyAreStepped)
{
    // Actor 3 has no sprite: stepping it fails the followers' pass.
    struct FCase
    {
        const char* Name;
        std::function<void(FPartyField&)> Arrange;
        bool Stepped;
    };
    const FCase cases[] = {
        {"a follower of party slot 1", [](FPartyField&) {}, true},
        {"an actor without the follower flag",
         [](FPartyField& f) { f.Script(3).SetControlFlags(f.Script(3).ControlFlags() & ~0x1000000u); },
         false},
        {"the leader", [](FPartyField& f) { f.State().LeaderActor = 3; }, false},
        {"an actor without a map model", [](FPartyField& f) { f.State().Actors[3].Flags |= 0x20; }, false},
        {"a script state without an actor record", [](FPartyField& f) { f.State().Actors.resize(3); }, false},
        {"the character 255", [](FPartyField& f) { f.Script(3).SetCharacterId(255); }, false},
        {"a character outside the party", [](FPartyField& f) { f.Script(3).SetCharacterId(20); }, false},
        {"a character after an empty party slot",
         [](FPartyField& f) {
             f.State().PartyCharacters = {10, 255, 11};
         },
         false},
    };
    for (const FCase& c : cases)
    {
        FPartyField field(4);
        ASSERT_TRUE(field.State().ResetPartyTrail());
        field.State().FollowTight = true;
        field.Script(3).SetControlFlags(0x1000000);
        field.Script(3).SetCharacterId(11);
        c.Arrange(field);
        EXPECT_EQ(field.Frame(-480), !c.Stepped) << c.Name;
    }
}

TEST(PartyTrailTest, AFollowerWithTheCharacter255NeverMoves)
{
    FPartyField field;
    FFieldState& state = field.State();
    ASSERT_TRUE(state.ResetPartyTrail());
    state.FollowTight = true;
    field.Script(1).SetCharacterId(255);
    for (const std::int32_t x : {-480, -470, -460})
        ASSERT_TRUE(field.Frame(x));
    EXPECT_EQ(field.WholeX(1), -600);
    EXPECT_EQ(field.Sprites[1]->X, Fixed(-600));
    EXPECT_EQ(state.TrailCursors[0], 0);
    EXPECT_EQ(field.WholeX(2), -460);
}

TEST(PartyTrailTest, GatheringPlacesThePartyAtTheLeaderAndRefillsTheTrail)
{
    for (const bool atOwnHeights : {false, true})
    {
        FPartyField field;
        FFieldState& state = field.State();
        state.TickRan = 0; // nobody rests before the first tick
        field.StopFollowing();
        // Party member 1 stands on layer 1's floor, 200 units above the leader.
        FFieldActorScript& first = field.Script(1);
        first.SetLayer(1);
        first.SetPosition(1, Fixed(-300));
        field.Sprites[1]->Y = Fixed(-300);
        field.Sprites[1]->Floor = -300;
        state.TrailHead = 9;

        EXPECT_EQ(state.GatherPartyAtLeader(atOwnHeights), (FFieldState::FGatherResult{-1, false}))
            << atOwnHeights;
        for (std::size_t a = 1; a < 3; ++a)
        {
            EXPECT_EQ(field.Sprites[a]->X, Fixed(-500)) << a;
            EXPECT_EQ(field.Sprites[a]->Y, Fixed(-100)) << a;
            EXPECT_EQ(field.Sprites[a]->Z, Fixed(-500)) << a;
            EXPECT_EQ(state.Actors[a].Position, (FLongVector{-500, -100, -500})) << a;
        }
        // The script states keep their own places; with the switch they stand at the leader's height.
        EXPECT_EQ(first.Position(0), Fixed(-600));
        EXPECT_EQ(first.Position(1), atOwnHeights ? Fixed(-100) : Fixed(-300)) << atOwnHeights;
        EXPECT_EQ(first.Layer(), 1);
        EXPECT_EQ(state.TrailHead, 0);
        EXPECT_EQ(state.TrailCursors, (std::array<std::int32_t, 2>{0, 0}));
        for (const FTrailEntry& entry : state.FollowerTrail)
            EXPECT_EQ(entry.Position, (FShortVector{-500, -100, -500}));
    }
}

TEST(PartyTrailTest, AGatheringFailsAtTheActorThatCannotStand)
{
    // Actors 1 and 2 walk by themselves; actor 3 has no sprite; a layer of 3 lies past the walking layers
    // and the camera's ground.
    struct FCase
    {
        const char* Name;
        std::function<void(FPartyField&)> Arrange;
        FFieldState::FGatherResult Result;
    };
    const auto offTheLayers = [](std::int32_t actor)
    { return [=](FPartyField& f) { f.Script(actor).SetLayer(3); }; };
    const FCase cases[] = {
        {"a leader without a script state", [](FPartyField& f) { f.State().LeaderActor = 5; }, {5, true}},
        {"a leader without a sprite", [](FPartyField& f) { f.State().LeaderActor = 3; }, {3, true}},
        {"the leader off its layers", offTheLayers(0), {0, true}},
        {"follower 1 off its layers", offTheLayers(1), {1, true}},
        {"follower 2 off its layers", offTheLayers(2), {2, true}},
        // A follower takes no layer step at all (first flag 0x1000000), so its layer is not looked at.
        {"a following member off its layers",
         [](FPartyField& f)
         {
             f.Script(1).SetControlFlags(f.Script(1).ControlFlags() | 0x1000000);
             f.Script(1).SetLayer(3);
         },
         {-1, false}},
        {"a walking party member without a sprite",
         [](FPartyField& f)
         {
             f.State().Actors[3].Flags = 0x240;
             f.Script(3).SetCharacterId(12);
         },
         {3, true}},
        // Not gathered, so never placed: an actor that does not walk, one without a map model, the
        // character of the leader's slot.
        {"a party member that does not walk",
         [](FPartyField& f)
         {
             f.State().Actors[3].Flags = 0x40;
             f.Script(3).SetCharacterId(12);
         },
         {-1, false}},
        {"a party member without a map model",
         [](FPartyField& f)
         {
             f.State().Actors[3].Flags = 0x260;
             f.Script(3).SetCharacterId(12);
         },
         {-1, false}},
        {"the leader's character",
         [](FPartyField& f)
         {
             f.State().Actors[3].Flags = 0x240;
             f.Script(3).SetCharacterId(10);
         },
         {-1, false}},
    };
    for (const FCase& c : cases)
    {
        FPartyField field(4);
        field.State().TickRan = 0;
        field.StopFollowing();
        c.Arrange(field);
        EXPECT_EQ(field.State().GatherPartyAtLeader(false), c.Result) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
