// The performance routines on the begun show: the route walk and the stop point beside the goal, a
// walker that passes its point, the playback's start, the records on sprites (delays, remapped codes,
// effect codes), the collapse, the end of a turn, the looks, the status markers, the attack file and the
// end of a battle. Records and statuses are written straight into the rules state; a routine stepped
// on a frame of its own leaves what it pushes on the command stack unrun.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/battleshow/BattlePerformance.h"
#include "core/battleshow/BattleShow.h"
#include "core/graphics/FixedTransform.h"
#include "tests/support/battledraw/BattleSpriteFileWriter.h"
#include "tests/support/battleshow/BattleShowFixture.h"
#include "tests/support/graphics/SpriteFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleShowDiscSpec;
using Test::FBattleShowFixture;
using Test::FBattleSpriteDisc;
using Test::FGameDiscBuilder;
using Test::PlaceBattleSpriteDisc;
using Test::WriteBattleSpriteFile;

// Sprite positions X and Z carry 16 fraction bits, so 120 units are stored as 7864320. The target
// points in a sprite's Words are whole units, which is why the tests scale one and not the other
// when they compare the two.
constexpr std::int32_t Whole = 65536;
constexpr std::int32_t NextAnimation = 1;
// The pose a fallen actor is left in. The collapse tells from this animation number that a slot
// needs no new start, and the battle's end leaves it alone.
constexpr std::int32_t CollapsedAnimation = 21;
constexpr std::int32_t AttacksFile = 7; // directory 45
constexpr std::uint8_t StepActorCueKind = static_cast<std::uint8_t>(ERoutineKind::StepActorCue);

// EWalkState is a scoped enumeration while the performance keeps WalkState as a plain number, so
// comparisons and assignments need this conversion.
std::int32_t State(EWalkState state)
{
    return static_cast<std::int32_t>(state);
}

// The mask bit of slot or status bit n. The cast keeps the low 16 bits, so n must lie in 0 to 15:
// 15 gives 0x8000, while 16 would give 0 and select nothing.
std::uint16_t Bit(std::int32_t n)
{
    return static_cast<std::uint16_t>(1u << n);
}

// A sprite file of 33 animations whose programs end at once; a marked file has bit 7 of its animation
// table's second byte set.
FSpriteFile MakeActorFile(bool marked)
{
    // The 33 animations are numbered 0 to 32. 32 is the highest number a test here expects, for
    // the replacement sprite's animation, so a shorter file would not hold it.
    Test::FSpriteFileSpec spec;
    spec.Animations.assign(33, Test::FSpriteAnimationSpec{});
    TResult<FSpriteFile> file = Test::ParseWrittenSpriteFile(spec);
    if (!file)
        throw std::runtime_error("the actors' sprite file does not parse");
    if (marked)
        file->Bytes.at(file->AnimationTable + 1) |= 0x80;
    // The file sits inside the result object, so a plain return would copy it; the move hands its
    // bytes over instead.
    return std::move(*file);
}

// The fixture's show begun, with actors made from the sprite files above (their next animation 1) and an
// empty route.
struct FRoutineBench
{
    // A failed setup throws because the fatal assertions of the test library return from the
    // function they stand in and cannot be used in a constructor. The exception ends the test
    // before it works on a show that has not begun.
    explicit FRoutineBench(const FBattleShowDiscSpec& disc = {}) : Fixture(1, disc)
    {
        Fixture.Prepare();
        if (!Show.Begun || Show.State.FaultCode != 0)
            throw std::runtime_error("the show does not begin");
        // A default waypoint stands at (-1, -1), which the walk takes as the end of the route. A
        // test that writes no waypoint therefore gets a walk straight to the stop point beside the
        // goal.
        Rules.MarkerSlots.fill(FRouteWaypoint{});
    }

    // Places an actor in the slot at whole-unit coordinates on the floor plane. The slot number
    // decides the role a test gives it: the tests put performers in low slots and goals or enemies
    // from slot 4, or 3, upward. The sprite keeps a pointer to one of the bench's two files, so
    // the bench must outlive it.
    FSprite& Actor(std::int32_t slot, std::int16_t x = 0, std::int16_t z = 0, bool marked = false)
    {
        FActorPlacement placement;
        placement.NextAnimation = NextAnimation;
        FSprite* sprite = Actors.CreatePartyActor(slot, marked ? &MarkedFile : &File, placement);
        if (sprite == nullptr)
            throw std::runtime_error("no actor");
        sprite->X = x * Whole;
        sprite->Z = z * Whole;
        return *sprite;
    }

    // A routine on a frame of its own, stepped until it finishes, waits or pushes a routine.
    std::uint8_t Step(ERoutineKind kind, std::int32_t a = 0, std::int32_t b = 0)
    {
        // The frame starts at step 0 and is not put on the command stack. What the routine pushes
        // thus ends up on top of the stack, where Pushed finds it, and the step the routine would
        // resume at can be read from Frame afterwards.
        Frame = {static_cast<std::uint8_t>(kind), 0, a, b};
        // The count before the first step shows whether the routine pushed something. Without this
        // stop the loop would go on to the step meant to follow the pushed routine, although that
        // routine has not run.
        const std::int32_t count = Performance.CommandStack.Count;
        std::uint8_t result = RoutineResult::Finished;
        do
            result = Performance.StepRoutine(Frame);
        while (result != RoutineResult::Finished && result != RoutineResult::Wait &&
               Performance.CommandStack.Count == count);
        return result;
    }

    // The newest frame on the command stack. An empty stack must be refused first, since Count - 1
    // would turn into a huge index when cast to an unsigned size.
    const FRoutineFrame& Pushed() const
    {
        const FRoutineStack& stack = Performance.CommandStack;
        if (stack.Count == 0)
            throw std::runtime_error("nothing was pushed");
        return stack.Frames[static_cast<std::size_t>(stack.Count - 1)];
    }

    // The text is empty while nothing has failed, so comparing it with "" checks that a routine
    // ran through without a fault.
    const std::string& Fault() const { return Show.State.FaultText; }

    // Member order matters from here on. The two files come before the fixture, so they are
    // destroyed after it and the actors' file pointers stay valid through its teardown. The
    // references come after the fixture because they bind to objects inside it.
    FSpriteFile File = MakeActorFile(false);
    FSpriteFile MarkedFile = MakeActorFile(true);
    FBattleShowFixture Fixture;
    FBattleShow& Show = *Fixture.Show;
    FBattlePerformance& Performance = Show.State.Performance;
    FBattleSpriteActors& Actors = Show.State.SpriteActors;
    FBattleRulesState& Rules = Fixture.Rules.Rules();
    FRoutineFrame Frame;
};

// Calls WalkRoute directly, once per case. A waypoint that is set becomes the target point and
// moves the route index on; an unset one makes the walker head for a point 80 units from the goal
// on its own side, leaving the index as it is.
TEST(PerformanceRoutinesTest, TheRouteIsWalkedWaypointByWaypointToAStopPointBesideTheGoal)
{
    using FPoint = std::array<std::int16_t, 3>;
    struct FCase
    {
        const char* Name;
        std::int32_t Index;      // the route index, with the waypoint there
        FRouteWaypoint Waypoint; // the walker starts at (X, 0, Z), its goal stands at (200, 0, 50)
        std::int16_t X, Z;
        FPoint Point; // the target point afterwards
        std::int32_t Animation;
        EWalkState Walk;
        std::int32_t IndexAfter;
        std::int32_t Squared; // the distance squared, -1 when LastDistance stays
        std::string Fault;
    };
    const std::string past = "a walk goes past the route's last waypoint";
    using enum EWalkState;
    // The stop point is 80 units from the goal at x 200: 120 for a walker coming from the left,
    // 280 for one from the right. From (0, 0) to (120, 50) the squared distance is 14400 + 2500 =
    // 16900; to (30, 40) it is 900 + 1600 = 2500. 0x80 in a waypoint's third value selects
    // animation 3, its absence animation 2.
    const std::vector<FCase> cases = {
        {"waypoint 1 at (-1, -1): the stop point", 1, {}, 0, 0, {120, 0, 50}, 3, Approach, 1, 16900, ""},
        {"a walked waypoint", 1, {30, 40, 0, 0}, 0, 0, {30, 0, 40}, 2, RouteLeg, 2, 2500, ""},
        {"a run waypoint", 3, {-30, 40, 0x80, 0}, 0, 0, {-30, 0, 40}, 3, RouteLeg, 4, 2500, ""},
        {"right of the goal", 1, {}, 300, 50, {280, 0, 50}, 3, Approach, 1, 400, ""},
        {"a stop point at the walker", 1, {}, 120, 50, {120, 0, 50}, 1, AwaitArrival, 1, -1, ""},
        {"route index 9", 9, {}, 0, 0, {7, 7, 7}, 0, None, 9, -1, past},
        {"no goal", 1, {}, 0, 0, {0, 0, 0}, 0, None, 1, -1, "a walk has no target to go to"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench;
        FBattlePerformance& performance = bench.Performance;
        FSprite& walker = bench.Actor(1, c.X, c.Z);
        FSprite& goal = bench.Actor(4, 200, 50);
        // The case without a goal is told by its expected fault text, so that text and the one in
        // the case table must stay the same.
        const bool withGoal = c.Fault != "a walk has no target to go to";
        walker.Link = withGoal ? &goal : nullptr;
        // Values no case would produce: a point still at (7, 7, 7) shows that the walk left it
        // alone, as at route index 9. Without a goal it reads (0, 0, 0), so there the point has
        // been written before the fault.
        walker.Words = {7, 7, 7};
        walker.Facing = 123;
        // Route index 9 lies past the last waypoint, so that case has no slot to fill and tests
        // the walk's own range check.
        if (c.Index <= 8)
            bench.Rules.MarkerSlots[static_cast<std::size_t>(c.Index)] = c.Waypoint;
        performance.RouteIndex = c.Index;
        performance.WalkState = 0;
        performance.Arrived = false;
        // No real distance is negative, so -1 afterwards means that the walk measured none, either
        // because of a fault or because the walker already stood on its stop point.
        performance.LastDistance = -1;

        performance.WalkRoute(walker);
        EXPECT_EQ(walker.Words, c.Point);
        EXPECT_EQ(walker.AnimationNumber(), c.Animation);
        EXPECT_EQ(performance.WalkState, State(c.Walk));
        EXPECT_EQ(performance.RouteIndex, c.IndexAfter);
        // Distances are kept as fixed-point square roots. The expected value goes through the same
        // function, so both sides round alike and can be compared exactly.
        EXPECT_EQ(performance.LastDistance, c.Squared < 0 ? -1 : SquareRootFixed(c.Squared));
        EXPECT_EQ(bench.Fault(), c.Fault);
        const bool arrived = c.Walk == EWalkState::AwaitArrival;
        EXPECT_EQ(performance.Arrived, arrived);
        if (arrived)
        {
            // Without a walk animation on the stop point, facing the goal (+x), which faces back.
            EXPECT_EQ(walker.X, 120 * Whole);
            EXPECT_EQ(walker.Z, 50 * Whole);
            EXPECT_EQ(walker.Facing, 0);
            // A full turn is 4096 steps, so 2048 is the direction opposite to the walker's 0 and
            // the two face each other.
            EXPECT_EQ(goal.Facing, 2048);
        }
    }
}

// Runs one playback step per case with the walker 10 units from its point. The step compares the
// present distance with LastDistance: a larger one means the point has been passed, and the walker
// is then set on it and moves to the next walk state.
TEST(PerformanceRoutinesTest, AWalkerWhoseDistanceGrowsHasPassedItsPointAndIsPutOnIt)
{
    // The walker stands 10 units short of its target point (110, 0, 0); its goal at (300, 0, 0).
    const std::int32_t d = SquareRootFixed(100);
    struct FCase
    {
        const char* Name;
        EWalkState Walk;
        std::int32_t LastDistance;
        std::int32_t X; // afterwards
        EWalkState WalkAfter;
        std::int32_t LastDistanceAfter;
        std::int16_t PointX;
        std::int32_t Animation;
    };
    // The distance is d in each case, so LastDistance alone decides. An equal value still counts
    // as closing in; d - 1 makes the distance look one unit of the fraction larger and ends the
    // leg. From the waypoint at 110 the next stop is 300 - 80 = 220, another 110 units away, hence
    // the square root of 110 * 110.
    const std::vector<FCase> cases = {
        {"closing on the stop point", EWalkState::Approach, d, 100, EWalkState::Approach, d, 110, 0},
        {"past the stop point", EWalkState::Approach, d - 1, 110, EWalkState::AwaitArrival, d - 1, 110, 1},
        {"closing on a waypoint", EWalkState::RouteLeg, d + 2, 100, EWalkState::RouteLeg, d, 110, 0},
        // Put on the waypoint, the walker heads for the stop point beside its goal.
        {"past the waypoint", EWalkState::RouteLeg, d - 1, 110, EWalkState::Approach,
         SquareRootFixed(110 * 110), 220, 3},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench;
        FBattlePerformance& performance = bench.Performance;
        FSprite& walker = bench.Actor(1, 100, 0);
        FSprite& goal = bench.Actor(4, 300, 0);
        walker.Words = {110, 0, 0};
        // The step takes its walker from Performer and the goal from the first target. The test
        // leaves Walker and WalkGoal unset, so the checks on them below show that the step itself
        // filled them in.
        bench.Actors.Performer = &walker;
        bench.Actors.Targets[0] = &goal;
        // The walk is set up by hand as if already under way, since the step is to judge the
        // distance and not begin a playback.
        performance.PlaybackActive = true;
        performance.WalkState = State(c.Walk);
        performance.LastDistance = c.LastDistance;
        performance.Arrived = false;

        EXPECT_EQ(bench.Step(ERoutineKind::StepPlayback), RoutineResult::Finished);
        EXPECT_EQ(walker.X, c.X * Whole);
        EXPECT_EQ(performance.WalkState, State(c.WalkAfter));
        EXPECT_EQ(performance.LastDistance, c.LastDistanceAfter);
        EXPECT_EQ(walker.Words, (std::array<std::int16_t, 3>{c.PointX, 0, 0}));
        EXPECT_EQ(walker.AnimationNumber(), c.Animation);
        EXPECT_EQ(performance.Arrived, c.WalkAfter == EWalkState::AwaitArrival);
        EXPECT_EQ(performance.Walker.Get(), &walker);
        EXPECT_EQ(performance.WalkGoal.Get(), &goal);
        EXPECT_EQ(bench.Fault(), "");
    }
}

// A routine can be resumed after the actor it worked on is gone. The show holds actors through
// handles that turn null on release, and this test checks which steps accept a null handle and
// which one reports it.
TEST(PerformanceRoutinesTest, StepsResumedAfterTheirActorWasReleasedEndWithoutAFault)
{
    FRoutineBench bench;
    FBattlePerformance& performance = bench.Performance;
    performance.Walker = &bench.Actor(4);
    performance.PlaybackActive = true;
    bench.Actors.ReleaseActorGroup(4);
    // The later steps depend on this: the handle must read as null after the release and not keep
    // pointing at a freed sprite.
    ASSERT_EQ(performance.Walker.Get(), nullptr);
    const std::uint8_t kind = static_cast<std::uint8_t>(ERoutineKind::StepPlayback);

    // Step 2 follows a pushed routine (the end of the turn, a record) and ends the step.
    FRoutineFrame resumed{kind, 2, 0, 0};
    EXPECT_EQ(performance.StepRoutine(resumed), RoutineResult::Finished);
    EXPECT_EQ(bench.Show.State.FaultCode, 0);

    // A record's step after its effect counts the record without its actor.
    performance.RecordActor = performance.Walker;
    FRoutineFrame record{static_cast<std::uint8_t>(ERoutineKind::PerformRecord), 3, 0, 0};
    EXPECT_EQ(performance.StepRoutine(record), RoutineResult::Finished);
    EXPECT_EQ(bench.Actors.CurrentPerformance, 1);
    EXPECT_EQ(bench.Show.State.FaultCode, 0);

    // A new frame's step looks for its performer.
    FRoutineFrame next{kind, 0, 0, 0};
    // The faulting step comes last, so that the checks for fault code 0 above are made while
    // nothing has failed.
    EXPECT_EQ(performance.StepRoutine(next), RoutineResult::Finished);
    EXPECT_EQ(bench.Fault(), "a playback's step has no performer");
}

// Runs the whole start through the show's own routine stack, once with the walk and once without.
// Both ways find the performer and its target; they differ in whether the route is entered and
// whether the arrival notice is attached.
TEST(PerformanceRoutinesTest, APlaybackWaitsTwoFramesThenWalksItsPerformerOnTheRoute)
{
    for (const bool noWalk : {false, true})
    {
        SCOPED_TRACE(noWalk);
        FRoutineBench bench;
        FBattlePerformance& performance = bench.Performance;
        FSprite& actor = bench.Actor(1);
        FSprite& target = bench.Actor(4, 200, 0);
        bench.Rules.Performances[0].Actor = 1;
        // The target is given as a slot mask in the record. The start resolves it to the sprite in
        // slot 4 and links the performer to it, which the walk needs as its goal.
        bench.Rules.Performances[0].TargetBits = Bit(4);
        bench.Rules.MarkerSlots[1] = {50, 0, 0x80, 0};
        bench.Rules.DownSlots = Bit(1) | Bit(4);
        // The performer's attack file is loaded already.
        performance.CurrentEffect = std::make_unique<FBattleSpriteFile>();
        performance.EffectSlot = 1;

        // False means that the routine is still pending. Of the arguments, 1 is the playback's
        // slot and 9 its tail, as the checks below read them back.
        EXPECT_FALSE(bench.Show.StartPlayback(noWalk ? 1 : 0, 1, 0, 9));
        EXPECT_FALSE(bench.Show.RunRoutines());
        EXPECT_FALSE(performance.PlaybackActive);
        EXPECT_TRUE(bench.Show.RunRoutines());
        EXPECT_TRUE(performance.PlaybackActive);
        EXPECT_EQ(performance.PlaybackSlot, 1);
        EXPECT_EQ(performance.PlaybackTail, 9);
        // The start takes the performer's own bit out of DownSlots and leaves the target's bit 4,
        // so a slot marked as down can still perform.
        EXPECT_EQ(bench.Rules.DownSlots, Bit(4));
        EXPECT_EQ(bench.Actors.Performer.Get(), &actor);
        EXPECT_EQ(actor.Link.Get(), &target);
        EXPECT_EQ(bench.Show.State.Camera.Pitch, 192);
        if (noWalk)
        {
            // Without the walk the playback counts as arrived, so no waypoint is used up and the
            // route index stays 1. With the walk the first waypoint has been taken and the index
            // has moved on to 2.
            EXPECT_EQ(performance.WalkState, State(EWalkState::AwaitArrival));
            EXPECT_EQ(performance.RouteIndex, 1);
            EXPECT_EQ(actor.Listener, nullptr);
        }
        else
        {
            EXPECT_EQ(performance.WalkState, State(EWalkState::RouteLeg));
            EXPECT_EQ(performance.RouteIndex, 2);
            EXPECT_EQ(actor.Words, (std::array<std::int16_t, 3>{50, 0, 0}));
            EXPECT_EQ(actor.AnimationNumber(), 3);
            EXPECT_EQ(actor.Listener, &performance.ArrivalNotice);
        }
        EXPECT_EQ(bench.Fault(), "");
    }
}

// Code 247 makes its record's Message a number of steps to skip. The delay record itself is
// counted at once; the following steps count the delay down to 0 before the next record is
// performed.
TEST(PerformanceRoutinesTest, ADelayRecordMakesTheNextRecordStepsFinishWithoutPerforming)
{
    FRoutineBench bench;
    FBattlePerformance& performance = bench.Performance;
    FSprite& actor = bench.Actor(1);
    performance.RecordActor = &actor;
    // A slot other than the actor's 1, so that the actor is not the playback's performer and plays
    // the plain code instead of one from its second file.
    performance.PlaybackSlot = 9;
    bench.Rules.Performances[0] = {};
    bench.Rules.Performances[0].Kind = 247;
    bench.Rules.Performances[0].Message = 2;
    bench.Rules.Performances[1] = {};
    bench.Rules.Performances[1].Kind = 6;

    EXPECT_EQ(bench.Step(ERoutineKind::PerformRecord), RoutineResult::Finished);
    EXPECT_EQ(performance.DelayFrames, 2);
    EXPECT_EQ(bench.Actors.CurrentPerformance, 1);
    for (std::int32_t skipped = 1; skipped <= 2; ++skipped)
    {
        SCOPED_TRACE(skipped);
        // Set before each skipped step to show that a skip leaves it alone; the step that really
        // performs must clear it, since it waits for a new arrival notice.
        performance.Arrived = true;
        EXPECT_EQ(bench.Step(ERoutineKind::PerformRecord), RoutineResult::Finished);
        EXPECT_EQ(performance.DelayFrames, 2 - skipped);
        EXPECT_EQ(bench.Actors.CurrentPerformance, 1);
        EXPECT_EQ(actor.AnimationNumber(), 0);
        EXPECT_TRUE(performance.Arrived);
    }
    // The delay is used up, so record 1 is performed at last: its code 6 starts animation 6 and
    // the count of performed records goes from 1 to 2.
    EXPECT_EQ(bench.Step(ERoutineKind::PerformRecord), RoutineResult::Finished);
    EXPECT_EQ(actor.AnimationNumber(), 6);
    EXPECT_EQ(bench.Actors.CurrentPerformance, 2);
    EXPECT_FALSE(performance.Arrived);
    EXPECT_EQ(actor.Listener, &performance.ArrivalNotice);
    EXPECT_EQ(bench.Fault(), "");
}

// The record holds code 5 throughout. An engaged remap of the actor's slot replaces it by the
// map's entry before the code is acted on, so a remap can also turn a plain animation into a
// special code.
TEST(PerformanceRoutinesTest, APartyMemberWithARemapPerformsTheRemappedCode)
{
    struct FCase
    {
        const char* Name;
        bool Engaged;
        std::uint8_t Mapped; // the map's entry for code 5
        std::int32_t PlaybackSlot;
        std::int32_t Animation;
        std::int32_t Performance;
    };
    // The performer of the playback, slot 1, plays code 9 as -10, that is -9 - 1; the extra 1
    // keeps code 0 apart from its counterpart in the other file. Mapped to 249 the actor shows
    // animation 5 and the record is not counted.
    const std::vector<FCase> cases = {
        {"no remap", false, 9, 7, 5, 1},
        {"a remapped animation", true, 9, 7, 9, 1},
        {"the performer plays from its second file", true, 9, 1, -10, 1},
        {"a remapped special code", true, 249, 7, 5, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench;
        FSprite& actor = bench.Actor(1);
        FSprite& target = bench.Actor(4);
        actor.Link = &target;
        bench.Performance.RecordActor = &actor;
        bench.Performance.PlaybackSlot = c.PlaybackSlot;
        FPerformanceRecord& record = bench.Rules.Performances[0];
        record = {};
        record.Kind = 5;
        // Results are indexed by the target's slot. The actor's linked target stands in slot 4, so
        // this entry is the one that must reach the actor's first work register.
        record.ResultKind[4] = 0x42;
        FAbilityRemap& remap = bench.Rules.AbilityRemaps[1];
        remap.Engaged = c.Engaged ? 1 : 0;
        remap.Map[5] = c.Mapped;

        EXPECT_EQ(bench.Step(ERoutineKind::PerformRecord), RoutineResult::Finished);
        EXPECT_EQ(actor.AnimationNumber(), c.Animation);
        EXPECT_EQ(bench.Actors.CurrentPerformance, c.Performance);
        if (c.Mapped != 249 || !c.Engaged)
        {
            // The reaction of the actor's target goes into the actor's first register.
            EXPECT_EQ(actor.Work[0], 0x42);
            EXPECT_EQ(bench.Actors.CurrentActor.Get(), &actor);
        }
        EXPECT_EQ(bench.Fault(), "");
    }
}

// The replacement sprite is used when three things hold together: the sequence is marked, OptionD
// is not 0 and the member is on foot. The last three cases each break one of them and get the code
// itself, although AfterKind offers 7.
TEST(PerformanceRoutinesTest, AMarkedSequencePlaysItsOwnAnimationsOrTheReplacementSpritesOnFoot)
{
    struct FCase
    {
        const char* Name;
        bool Marked;
        std::uint8_t OptionD;
        std::uint8_t Form; // 0 on foot
        std::uint8_t Code;
        std::uint8_t AfterKind;
        std::int32_t Animation;
    };
    // An AfterKind of 255 means that the record has no alternate animation. With 7 it has one, and
    // on the replacement sprite that wins over the code 5.
    const std::vector<FCase> cases = {
        {"the replacement sprite's animation for the code", true, 1, 0, 5, 255, 32},
        {"the record's alternate animation", true, 1, 0, 5, 7, 7},
        {"an effect code on the replacement sprite is an effect", true, 1, 0, 20, 255, 17},
        {"a marked sequence plays the code itself", true, 0, 0, 5, 7, 5},
        {"a member in its gear plays the code itself", true, 1, 1, 5, 7, 5},
        {"an unmarked sequence plays the code", false, 1, 0, 5, 7, 5},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench;
        const FTextCodeOptions options{0, 0, 0, c.OptionD};
        bench.Rules.CharacterOptionBytes = &options;
        bench.Rules.SlotRecords[1].SlotInGear = c.Form;
        bench.Rules.Slots[1].Character = 3;
        FSprite& actor = bench.Actor(1, 0, 0, c.Marked);
        bench.Performance.RecordActor = &actor;
        bench.Performance.PlaybackSlot = 7;
        FPerformanceRecord& record = bench.Rules.Performances[0];
        record = {};
        record.Kind = c.Code;
        record.AfterKind = c.AfterKind;

        // The result is not checked because it differs by case: an effect code pushes a routine
        // and stops there, while a plain animation finishes.
        bench.Step(ERoutineKind::PerformRecord);
        EXPECT_EQ(bench.Performance.IsSequenceMarked(actor), c.Marked);
        EXPECT_EQ(bench.Performance.UsesReplacementSprite(actor), c.Marked && c.OptionD != 0 && c.Form == 0);
        EXPECT_EQ(actor.AnimationNumber(), c.Animation);
        EXPECT_EQ(bench.Fault(), "");
        // The options are declared after the bench and so are destroyed before it. Clearing the
        // pointer keeps the bench's teardown from seeing a dead object.
        bench.Rules.CharacterOptionBytes = nullptr;
    }
}

// Effect numbers start at the caster's own first number from the program's record. Code 20 is the
// fifth effect code here, so character 3 with first number 100 gets effect 104.
TEST(PerformanceRoutinesTest, AnEffectCodeTakesItsEffectFromTheCastersTable)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Character;
        std::uint16_t Limit; // the first effect number of character 3 is 100
        std::int32_t Tag;
        std::string Fault;
    };
    // Effect 104 is below a limit of 105 and plays animation 28; with the limit at 104 it is no
    // longer below and plays 17. The limit changes the animation, not the effect number.
    const std::vector<FCase> cases = {
        {"below the limit", 3, 105, 28, ""},
        {"at the limit", 3, 104, 17, ""},
        {"a caster of character 12", 12, 105, 0, "an effect code's caster has no effect table"},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench;
        FBattleProgram program;
        // Both tables hold one 16-bit word per character, so character 3 is found 2 * 3 bytes past
        // each table's start.
        ASSERT_TRUE(WriteU16Le(program.Record(), FBattleProgram::WordsAAt + 2 * 3, 100));
        ASSERT_TRUE(WriteU16Le(program.Record(), FBattleProgram::WordsBAt + 2 * 3, c.Limit));
        bench.Rules.Program = &program;
        bench.Rules.Slots[0].Character = c.Character;
        FSprite& actor = bench.Actor(0);
        bench.Performance.RecordActor = &actor;
        bench.Performance.SelectedSlot = 6;
        bench.Rules.Performances[0] = {};
        bench.Rules.Performances[0].Kind = 20;

        // The 1 is neither Finished nor Wait: the bench stopped stepping because the routine had
        // pushed the effect's cue.
        EXPECT_EQ(bench.Step(ERoutineKind::PerformRecord), c.Fault.empty() ? 1 : RoutineResult::Finished);
        EXPECT_EQ(bench.Fault(), c.Fault);
        EXPECT_EQ(actor.AnimationNumber(), c.Tag);
        // The record is not counted yet. The frame stands at step 4, where it goes on after the
        // effect.
        EXPECT_EQ(bench.Actors.CurrentPerformance, 0);
        if (c.Fault.empty())
        {
            EXPECT_EQ(bench.Pushed(), (FRoutineFrame{StepActorCueKind, 0, 104, 6}));
            EXPECT_EQ(bench.Frame.Step, 4);
        }
        else
        {
            EXPECT_EQ(bench.Performance.CommandStack.Count, 0);
        }
        bench.Rules.Program = nullptr;
    }
}

// Four slots are asked to collapse, and each stands for a different rule: 1 collapses, 4 is
// already in the collapsed mask, 5 is shown down and 6 already has the pose. Slot 5 does not enter
// the mask, while slot 6 does without a restart.
TEST(PerformanceRoutinesTest, CollapseSkipsSlotsShownDownAndSlotsCollapsedAlready)
{
    FRoutineBench bench;
    FBattlePerformance& performance = bench.Performance;
    std::array<FSprite*, 7> actors{};
    for (const std::int32_t slot : {1, 4, 5, 6})
        actors[static_cast<std::size_t>(slot)] = &bench.Actor(slot);
    bench.Show.State.SpriteEngine.PlayAnimation(*actors[6], CollapsedAnimation);
    // Taken after the test's own start of the pose, so any further start by the routine would
    // raise the counter above it.
    const std::uint32_t startsOf6 = actors[6]->AnimationStarts;
    bench.Rules.MessageBlockMask = Bit(1) | Bit(4) | Bit(5) | Bit(6);
    performance.CollapsedMask = Bit(4);
    bench.Rules.DownSlots = Bit(5);

    const std::uint8_t collapseKind = static_cast<std::uint8_t>(ERoutineKind::Collapse);
    // False means that the collapse is still waiting on the stack for a sequence. The last call of
    // this test returns true, since with nothing to do the routine ends at once.
    EXPECT_FALSE(performance.PushRoutineNow(collapseKind, 0, 0));
    EXPECT_EQ(actors[1]->AnimationNumber(), CollapsedAnimation);
    EXPECT_EQ(actors[4]->AnimationNumber(), 0);
    EXPECT_EQ(actors[5]->AnimationNumber(), 0);
    // Slot 6 shows the collapsed pose already and is not started again.
    EXPECT_EQ(actors[6]->AnimationStarts, startsOf6);
    EXPECT_EQ(performance.CollapsedMask, Bit(1) | Bit(4) | Bit(6));
    EXPECT_EQ(performance.CollapseSlots,
              (std::array<std::int32_t, 12>{1, -1, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    // The collapse waits while the collapsing sprite's sequence waits.
    performance.CollapseCount = 9;
    EXPECT_FALSE(bench.Show.RunRoutines());
    // Stands in for the sequence reaching its end, as the test does not advance the sprites. The
    // next run then finishes and sets the count from the planted 9 to the 2 slots taken up, 1 and
    // 6.
    actors[1]->Wait = 0;
    EXPECT_TRUE(bench.Show.RunRoutines());
    EXPECT_EQ(performance.CollapseCount, 2);
    EXPECT_EQ(bench.Fault(), "");

    // Nothing is left to collapse.
    EXPECT_TRUE(performance.PushRoutineNow(collapseKind, 0, 0));
    EXPECT_EQ(performance.CollapseCount, 0);
}

TEST(PerformanceRoutinesTest, ACollapsingModelNeedsItsObject)
{
    FRoutineBench bench;
    // The gear flag makes slot 7 count as a model, whose collapse works on an object. The test
    // gives the slot a sprite actor but no object, which leads to the fault.
    bench.Rules.Slots[7].GearFlag = 1;
    ASSERT_NE(bench.Actors.CreateSlotActor(7, 64), nullptr);
    bench.Rules.MessageBlockMask = Bit(7);
    EXPECT_EQ(bench.Step(ERoutineKind::Collapse), RoutineResult::Finished);
    EXPECT_EQ(bench.Fault(), "a collapsing model's slot holds no object");
}

// The acting slot's party member decides whether the turn's end is announced. With an announcement
// the pending command is cleared and the collapse comes two frames later; without one the command
// stays pending and the collapse starts at once.
TEST(PerformanceRoutinesTest, AnAnnouncedMemberHoldsTheTurnsEndTwoFramesBeforeTheCollapse)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Member; // character 4 with a pending command is announced
        std::int32_t CollapseRun;
        std::uint8_t Pending;
    };
    const std::vector<FCase> cases = {
        {"an announced member", 4, 3, 0},
        {"no announcement", 2, 1, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench;
        bench.Actor(4);
        bench.Rules.MessageBlockMask = Bit(4);
        bench.Rules.ActingSlot = 0;
        bench.Rules.PartyMembers[0] = c.Member;
        bench.Rules.Flow.HudCommandPending = 1;
        bench.Rules.Flow.QuietTurnStart = 0;

        bench.Performance.PushRoutineNow(static_cast<std::uint8_t>(ERoutineKind::EndTurn), 0, 0);
        // PushRoutineNow already makes the first run, so counting starts at 1 and an announced
        // collapse is seen on run 3. The limit of 5 keeps a collapse that does not come from
        // looping forever.
        std::int32_t run = 1;
        while ((bench.Performance.CollapsedMask & Bit(4)) == 0 && run < 5)
        {
            EXPECT_EQ(bench.Rules.Flow.HudCommandPending, 1);
            bench.Show.RunRoutines();
            ++run;
        }
        EXPECT_EQ(run, c.CollapseRun);
        EXPECT_EQ(bench.Rules.Flow.HudCommandPending, c.Pending);
        EXPECT_EQ(bench.Rules.TurnAnnounced, 1);
    }
}

// The looks are tried in a fixed order and the first hit wins. Several cases also set statuses of
// lower rank, so a change in the order shows up as a wrong number.
TEST(PerformanceRoutinesTest, TheFirstMatchingStatusGivesTheLook)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t A, B, Group5, Group7, Hp, HpMax;
        std::int32_t Look;
    };
    // The order is status A bits 14, 15 and 13, B bits 12 and 13, A bits 11, 12 and 1, then the
    // two group words, then low hit points. An eighth of 100 is rounded down to 12, so 11 gives
    // look 5 and 12 gives none. The group words count as negative from 0x8000 on, and 0x7FFF does
    // not.
    const std::vector<FCase> cases = {
        {"nothing", 0, 0, 0, 0, 100, 100, 0},
        {"bit 14 before every other", 0xE802, 0x3000, 0x8000, 0, 1, 100, 8},
        {"bit 15", 0xA002, 0, 0, 0, 100, 100, 1},
        {"bit 13", 0x2000, 0x3000, 0, 0, 100, 100, 2},
        {"B bit 12", 0x1800, 0x3000, 0, 0, 100, 100, 3},
        {"B bit 13", 0x1800, 0x2000, 0, 0, 100, 100, 4},
        {"A bit 11", 0x1802, 0, 0, 0, 100, 100, 5},
        {"A bit 12", 0x1002, 0, 0x8000, 0, 100, 100, 6},
        {"A bit 1", 0x0002, 0, 0x8000, 0, 1, 100, 3},
        {"a negative group-5 word", 0, 0, 0x8000, 0, 1, 100, 7},
        {"a negative group-7 word", 0, 0, 0, 0x8000, 100, 100, 7},
        {"hit points below an eighth", 0, 0, 0x7FFF, 0x7FFF, 11, 100, 5},
        {"hit points at an eighth", 0, 0, 0, 0, 12, 100, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench;
        FCombatant& combatant = bench.Rules.Combatants[2];
        combatant.Status() = c.A;
        combatant.StatusB() = c.B;
        // The array counts from 0, so group 5 is entry 4 and group 7 entry 6.
        combatant.Char124[4] = c.Group5;
        combatant.Char124[6] = c.Group7;
        combatant.Hp = c.Hp;
        combatant.HpMax = c.HpMax;
        EXPECT_EQ(bench.Performance.LookOfSlot(2), c.Look);
    }
}

// Status bit 14 is the look number 8, which stands for having no look. Such a slot neither holds
// up the wait for the looks nor is changed by their restoring, whatever animation it shows.
TEST(PerformanceRoutinesTest, ASlotWithoutALookKeepsWhatItShows)
{
    for (const bool withoutLook : {true, false})
    {
        SCOPED_TRACE(withoutLook);
        FRoutineBench bench;
        FSprite& actor = bench.Actor(2);
        bench.Show.State.SpriteEngine.PlayAnimation(actor, 9);
        bench.Rules.Combatants[2].Status() = withoutLook ? 0x4000 : 0;
        // Full hit points keep the low hit point look out, so the status alone separates the two
        // runs.
        bench.Rules.Combatants[2].Hp = bench.Rules.Combatants[2].HpMax = 10;
        // Animation 9 is no rest animation, no look and not the next animation.
        EXPECT_EQ(bench.Step(ERoutineKind::AwaitLooks),
                  withoutLook ? RoutineResult::Finished : RoutineResult::Wait);
        if (!withoutLook)
            continue;
        EXPECT_TRUE(bench.Show.State.Performance.PushRestoreLooks());
        EXPECT_EQ(actor.AnimationNumber(), 9);
        EXPECT_EQ(bench.Fault(), "");
    }
}

// Calls the update with changing statuses on one actor. Each call brings the spawned children in
// line with the present status: missing markers are spawned, markers whose status is gone are
// released, and those already shown stay.
TEST(PerformanceRoutinesTest, StatusMarkersAreSpawnedAndReleasedAsTheStatusChanges)
{
    FRoutineBench bench;
    FSpriteEngine& engine = bench.Show.State.SpriteEngine;
    FSequenceBinding& source = bench.Actors.EnemyRecord;
    engine.BindSequence(source, &bench.File, 896, 0, 0, 465);
    FSprite& actor = bench.Actor(2);
    FCombatant& combatant = bench.Rules.Combatants[2];
    // Collects the animation numbers of the sprites spawned by the actor. Entries may hold no
    // sprite, hence the null check, and sorting makes the result independent of which entry a
    // marker was given.
    const auto children = [&]
    {
        std::vector<std::int32_t> tags;
        for (std::size_t i = 0; i < engine.EntryCount(); ++i)
        {
            const FSprite* sprite = engine.EntryAt(i).Sprite.get();
            if (sprite != nullptr && sprite->Spawner == &actor)
                tags.push_back(sprite->AnimationNumber());
        }
        std::sort(tags.begin(), tags.end());
        return tags;
    };
    // Set to 1 so that the later check can tell whether the update leaves the engine's setting as
    // it found it.
    engine.NewEntriesActive = 1;

    // Status A bit 11 and status B bit 12 show markers 9 and 11, once.
    combatant.Status() = Bit(11);
    combatant.StatusB() = Bit(12);
    bench.Performance.UpdateStatusMarkers(actor, 2);
    // The second call with the same status must find both markers and add none; the list below
    // would otherwise hold 9 and 11 twice.
    bench.Performance.UpdateStatusMarkers(actor, 2);
    EXPECT_EQ(children(), (std::vector<std::int32_t>{9, 11}));
    const FSprite* marker = engine.FindSpawnedChild(actor, &source, 11);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->Link.Get(), &actor);
    EXPECT_NE(marker->ReleaseFlags & 0x100, 0u);
    EXPECT_EQ(engine.NewEntriesActive, 1);

    combatant.Status() = 0;
    // Clearing A bit 11 releases marker 9, B bit 13 adds marker 10, and marker 11 stays because B
    // bit 12 is still set.
    combatant.StatusB() = Bit(12) | Bit(13);
    bench.Performance.UpdateStatusMarkers(actor, 2);
    EXPECT_EQ(children(), (std::vector<std::int32_t>{10, 11}));

    // A fallen combatant shows none.
    combatant.Status() = Bit(15);
    bench.Performance.UpdateStatusMarkers(actor, 2);
    EXPECT_EQ(children(), (std::vector<std::int32_t>{}));
    EXPECT_EQ(bench.Fault(), "");

    // Without the common source a marker cannot be shown.
    source.File = nullptr;
    // This also drops bit 15. With the combatant still fallen no marker would be wanted, and the
    // missing source would go unnoticed.
    combatant.Status() = Bit(11);
    bench.Performance.UpdateStatusMarkers(actor, 2);
    EXPECT_EQ(bench.Show.State.FaultCode, ShowFault::MissingFile);
}

// The load goes from the slot to its character and from there to the number of the attack file.
// Slot 1 holds character 3, whose entry is pointed at file 7, which is on the disc, and then at
// file 8, which is not.
TEST(PerformanceRoutinesTest, TheAttackFileOfTheSlotsCharacterBecomesTheCurrentEffect)
{
    FBattleShowDiscSpec disc;
    disc.AddFiles = [](FGameDiscBuilder& builder)
    {
        FBattleSpriteDisc files;
        files.CharacterFiles[AttacksFile] = WriteBattleSpriteFile({}).Bytes;
        PlaceBattleSpriteDisc(builder, files);
    };
    for (const std::int32_t file : {AttacksFile, AttacksFile + 1})
    {
        SCOPED_TRACE(file);
        FRoutineBench bench(disc);
        FBattlePerformance& performance = bench.Performance;
        bench.Fixture.SpriteFiles.Characters[3].Attacks = static_cast<std::uint32_t>(file);
        bench.Rules.Slots[1].Character = 3;
        // The routine ends at once in both cases, so its result does not tell success from
        // failure; the fault code and the current effect do.
        EXPECT_TRUE(
            performance.PushRoutineNow(static_cast<std::uint8_t>(ERoutineKind::LoadAttackFile), 1, 0));
        if (file != AttacksFile)
        {
            EXPECT_EQ(bench.Show.State.FaultCode, ShowFault::MissingFile);
            EXPECT_EQ(performance.CurrentEffect, nullptr);
            continue;
        }
        ASSERT_NE(performance.CurrentEffect, nullptr);
        EXPECT_TRUE(performance.CurrentEffect->Attacks);
        EXPECT_EQ(performance.EffectSlot, 1);
        EXPECT_EQ(performance.EffectLoads, 1);
        // The loaded sprite must also be listed among the sources, and by the address inside the
        // current effect, because actors play from the registered file.
        EXPECT_EQ(bench.Actors.SpriteSources.back(), &performance.CurrentEffect->Sprite);
        EXPECT_EQ(bench.Show.State.FaultCode, 0);
    }
}

// The cue's low byte picks the kind of ending, and the kind decides the standing member's pose and
// how long the enemies stay. A fallen member keeps its collapsed pose in each case.
TEST(PerformanceRoutinesTest, TheBattlesEndFreesTheEnemiesAfterThePosesOfItsKind)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::int32_t Pose; // of the standing member
        std::int32_t Frames;
        bool Fade;
    };
    const std::vector<FCase> cases = {
        {"kind 1 frees the enemies at once without poses", 1, 0, 0, false},
        {"victory poses", 0, 24, 0, false},
        {"a white fade of 40 frames", 2, 5, 40, true},
    };
    FBattleShowDiscSpec disc;
    disc.AddFiles = [](FGameDiscBuilder& builder)
    {
        FBattleSpriteDisc files;
        files.CommonFiles[5] = FBytes(40, 0x11); // the common sound bank
        PlaceBattleSpriteDisc(builder, files);
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRoutineBench bench(disc);
        FBattleShowState& state = bench.Show.State;
        FSprite& standing = bench.Actor(0);
        FSprite& fallen = bench.Actor(1);
        state.SpriteEngine.PlayAnimation(fallen, CollapsedAnimation);
        for (std::int32_t slot = 3; slot <= 10; ++slot)
            bench.Actor(slot);
        state.Ready = 1;
        const auto enemiesLeft = [&]
        {
            std::int32_t left = 0;
            for (std::uint32_t slot = 3; slot <= 10; ++slot)
                left += bench.Actors.ActorSprite(slot) != nullptr ? 1 : 0;
            return left;
        };

        // The show is performing afterwards only when the kind has frames to wait for; kinds 0 and
        // 1 have done their work by the time the cue returns.
        bench.Show.Cue(1, 0x100 | c.Kind);
        EXPECT_EQ(bench.Show.IsPerforming(), c.Frames != 0);
        EXPECT_EQ(standing.AnimationNumber(), c.Pose);
        EXPECT_EQ(fallen.AnimationNumber(), CollapsedAnimation);
        // The begin's own fade runs too: only the white fade of 40 frames is new.
        const FScreenFade& fade = state.ScreenFade.Fade;
        // The show keeps the 40-frame fade with a Total of 80, so the total and the white target
        // together tell it from the fade of the begin.
        EXPECT_EQ(fade.Active != 0 && fade.Total == 80 &&
                      fade.Target == (std::array<std::uint8_t, 3>{255, 255, 255}),
                  c.Fade);
        // Runs 1 to 39 must leave the routine pending with the 8 enemies of slots 3 to 10 in
        // place. The 40th run, made below, finishes it and frees them.
        for (std::int32_t frame = 1; frame < c.Frames; ++frame)
            EXPECT_FALSE(bench.Show.RunRoutines());
        EXPECT_EQ(enemiesLeft(), c.Frames == 0 ? 0 : 8);
        if (c.Frames != 0)
        {
            EXPECT_TRUE(bench.Show.RunRoutines());
        }
        EXPECT_EQ(enemiesLeft(), 0);
        EXPECT_NE(bench.Actors.ActorSprite(0), nullptr);
        EXPECT_EQ(state.Ready, 0);
        EXPECT_EQ(state.FaultCode, 0);
    }
}

} // namespace
} // namespace Varnoth
