/*
 * Checks how battle objects are stepped and placed in a frame, from the tick count that decides
 * the number of steps to the riders and followed targets that depend on other objects' bones.
 * Tests build a new fixture, put bodies into slots of the shared Objects module, change the few
 * fields a case is about and then call StepFrame or a single stage such as PushOut, StepSlot,
 * PlaceRider or FollowTarget. StepFrame tests cover the order of the stages; direct calls skip
 * composition, so there the root matrices are filled in by hand where they matter. The last tests
 * cover the scene palette animation, whose texels go through a recording host. Most tests end by
 * checking the module's fault state, because a fault stops later stepping.
 */
#include "core/battledraw/BattleObjects.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/ModelTracks.h"
#include "tests/support/battledraw/BattleObjectsFixture.h"
#include "tests/support/battledraw/StageFloorBuilder.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using FColours = std::vector<std::uint16_t>;
using Test::FRecordedHostCall;
using Test::FRecordingBattleObjectsHost;

// Byte offset in the stage record of the 16-bit little-endian track count. Tests that start or
// acquire tracks draw on the pool of 64 this asks for.
constexpr std::size_t TrackCountField = 840;
// Byte offset of the ambient colour: three consecutive bytes, one per channel.
constexpr std::size_t AmbientField = 1140;
// Heights grow downwards, so a floor at -40 lies above y 0. Bodies put at y 0 therefore show a
// visible change when they are placed on it.
constexpr std::int16_t FloorY = -40;

// Gives a fault's full text as the module reports it, with the module name in front, so the tests
// compare whole messages and not fragments.
std::string Fault(const std::string& message)
{
    return std::string(BattleObjectsModuleName) + ": " + message;
}

// The objects over a stage with a track pool, an ambient colour of (10, 100, 250) and no obstacles, a flat
// floor at y -40 over x and z 0-400, the test arctangent table and a sequence table whose every opcode parks
// the run (so that a run does its motion and follow step and waits); the objects are not drawn.
struct FPlacementFixture : Test::FBattleObjectsFixture
{
    // The stage record is filled in before SetUpStage is called, and the tables and drawing switch
    // are set on the module after it. A fault during set-up would turn the later steps into
    // no-ops, so it is caught here and not in the individual tests.
    FPlacementFixture()
    {
        EXPECT_TRUE(WriteU16Le(Stage.Record.Bytes, TrackCountField, 64));
        Stage.Record.Bytes[AmbientField] = 10;
        Stage.Record.Bytes[AmbientField + 1] = 100;
        Stage.Record.Bytes[AmbientField + 2] = 250;
        Stage.Record.Obstacles.clear();
        Objects.SetUpStage(Stage);
        Floor = Test::MakeGridFloor(4, 4, 100, FloorY).Build();
        Objects.ArctangentTable = &Arctangents;
        Objects.SequenceTable = &ParkingTable;
        // The bodies here have bones but no model to draw: the frame step places them without drawing.
        Objects.DrawingOn = 0;
        EXPECT_FALSE(Objects.HasFault());
    }

    // An object in the slot with `bones` bones (bone 0 the root, the others top-level), unscaled, its root
    // at the point.
    FBattleObject& Body(std::int32_t slot, const FLongVector& at, std::size_t bones = 1)
    {
        FBattleObject& object = Objects.Slots[static_cast<std::size_t>(slot)].Make();
        const std::vector<std::uint32_t> entries(bones - 1, 0xFFFF0000u);
        BuildSkeleton(entries, object.Skeleton);
        object.ModelScale = 4096;
        object.Sequence.OwnNumber = static_cast<std::uint8_t>(slot);
        object.Skeleton[0].Translation = at;
        return object;
    }

    // Bone 0's matrices as a composition leaves them for an unscaled root turned by the rotation, at the
    // point.
    static void SetRootTransform(FBattleObject& object, const FFixedTransform& rotation,
                                 const FLongVector& at)
    {
        FBone& root = object.Skeleton[0];
        root.Translation = at;
        root.Local = rotation;
        root.Local.Translation = at;
        root.World = root.Local;
    }

    // Dereferences the slot, so it must be in use and its object must have at least one bone.
    FLongVector Root(std::int32_t slot) const
    {
        return Objects.Slots[static_cast<std::size_t>(slot)]->Skeleton[0].Translation;
    }

    // Objects holds plain pointers to this table and to the parking table below, so both are
    // fixture members and live as long as the tests use the module.
    FArctangentTable Arctangents = Test::MakeTestArctangentTable();
    FBattleSequenceTable ParkingTable;
};

// An unrotated transform at the point, used for bones that hang straight below or above their
// root.
FFixedTransform Moved(const FLongVector& at)
{
    FFixedTransform transform = FFixedTransform::Identity();
    transform.Translation = at;
    return transform;
}

// A linear track moving the root's x by +10 a step (the start taken from where the root is).
void StartRootSlide(FBattleObjects& objects, FBattleObject& object)
{
    // The 100 in x is spread over the 10 steps passed below, which gives 10 a step. After five
    // steps the root is 50 further on and the track is still running.
    const std::int16_t values[6] = {0, 0, 0, 100, 0, 0};
    objects.StartBoneTrack(object, 0, 0x01 | 0x20 | 0x40, 0, TrackOwnerKey::Direct, 0, values, 10);
}

// --- The step phase, light and glow -------------------------------------------------------------------

TEST(ObjectPlacementTest, StepPhaseGivesOneStepPerTwoTicksAndAtMostThree)
{
    // A call adds its extra ticks plus one to the phase and takes one step for every two ticks,
    // keeping the odd one. From phase 1, three extra ticks give 1 + 4 = 5: two steps and a phase
    // of 1. A sum above 6 is cut to three steps and the phase is cleared, so ticks beyond that are
    // dropped and not caught up later.
    struct FCall
    {
        std::int32_t ExtraTicks;
        std::int32_t Steps;
        std::int32_t Phase;
    };
    struct FCase
    {
        const char* Name;
        std::vector<FCall> Calls;
    };
    // The last case shows a phase below zero being carried over: -3 gives 0 - 2 = -2 and no step,
    // then 4 gives -2 + 5 = 3, which is one step and a phase of 1.
    const std::vector<FCase> cases = {
        {"no extra ticks: a step every second call", {{0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}}},
        {"five extra ticks: three steps and the phase reset", {{5, 3, 0}, {5, 3, 0}}},
        {"six extra ticks: above six, three steps", {{6, 3, 0}}},
        {"one extra tick: one step", {{1, 1, 0}, {1, 1, 0}}},
        {"two extra ticks keep a tick", {{2, 1, 1}, {0, 1, 0}}},
        {"a phase of 5 from a kept tick", {{2, 1, 1}, {3, 2, 1}}},
        {"a huge count still gives three", {{1000000, 3, 0}}},
        {"a negative count steps nothing and keeps the phase", {{-3, 0, -2}, {4, 1, 1}}},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FStagePulse& pulse = fx.Objects.StagePulse;
        // Running total of the expected light angle over the calls of one case. The light turns by
        // 56 for each step, while the glow turns by 128 for each call however many steps it has,
        // which is why the glow is worked out from the call index instead.
        std::int32_t angle = 0;
        for (std::size_t k = 0; k < c.Calls.size(); ++k)
        {
            fx.Objects.StepFrame(c.Calls[k].ExtraTicks, 0);
            angle += 56 * c.Calls[k].Steps;
            EXPECT_EQ(pulse.StepPhase, c.Calls[k].Phase) << c.Name << ", call " << k;
            EXPECT_EQ(pulse.LightAngle, angle) << c.Name << ", call " << k;
            EXPECT_EQ(pulse.GlowAngle, 128 * static_cast<std::int32_t>(k + 1)) << c.Name << ", call " << k;
        }
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

// Ties the step phase to actual motion. The first and third calls only raise the phase to 1, so x
// stays; the second and fourth reach 2 and slide by 10. The fifth starts from phase 0 and adds 6,
// so three steps move x from 20 to 50.
TEST(ObjectPlacementTest, ObjectsMoveOnEverySecondCallAndThreeStepsAtFiveExtraTicks)
{
    FPlacementFixture fx;
    fx.Objects.Floor = nullptr;
    FBattleObject& object = fx.Body(0, {0, 0, 0});
    StartRootSlide(fx.Objects, object);
    const std::vector<std::pair<std::int32_t, std::int32_t>> calls = {
        {0, 0}, {0, 10}, {0, 10}, {0, 20}, {5, 50}};
    for (const auto& [ticks, x] : calls)
    {
        fx.Objects.StepFrame(ticks, 0);
        EXPECT_EQ(object.Skeleton[0].Translation.X, x) << "after a call with " << ticks << " extra ticks";
    }
    EXPECT_FALSE(fx.Objects.HasFault());
}

TEST(ObjectPlacementTest, LightWaveGlowAndObjectsAmbient)
{
    // The starting angles are those before the call. StepFrame advances them first and then reads
    // the cosine, so a case that wants half a turn starts one advance short of 2048.
    struct FCase
    {
        const char* Name;
        std::int16_t LightAngle;
        std::int16_t GlowAngle;
        std::int32_t ExtraTicks;
        std::int16_t LightWave;
        std::int16_t Glow;
        std::array<std::uint8_t, 3> Ambient;
    };
    // The glow is added to each ambient channel and the sum stops at 255: in the first case 10 +
    // 31 = 41 and 100 + 31 = 131, but 250 + 31 = 281 becomes 255. The third case has no step, yet
    // its glow still advances by 128 to reach 1024, and 128 x 32 / 256 = 16 is added.
    const std::vector<FCase> cases = {
        // cos 56 = 4,081: 8,177 / 800 + 4; cos 128 = 4,017: 8,113 / 32 = 253, adding 253 x 32 / 256 = 31.
        {"from the start", 0, 0, 1, 14, 253, {41, 131, 255}},
        // The light at half a turn: 0 / 800 + 4; the glow at half a turn adds nothing.
        {"at half a turn", 2048 - 56, 2048 - 128, 1, 4, 0, {10, 100, 250}},
        // No step: the light stays at a quarter turn, (0 + 4096) / 800 + 4; the glow at a quarter turn, 128.
        {"without a step", 1024, 1024 - 128, 0, 9, 128, {26, 116, 255}},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FStagePulse& pulse = fx.Objects.StagePulse;
        pulse.LightAngle = c.LightAngle;
        pulse.GlowAngle = c.GlowAngle;
        fx.Objects.StepFrame(c.ExtraTicks, 0);
        EXPECT_EQ(pulse.LightWave, c.LightWave) << c.Name;
        EXPECT_EQ(pulse.Glow, c.Glow) << c.Name;
        EXPECT_EQ(pulse.ObjectsAmbient, c.Ambient) << c.Name;
    }
}

// A missing stage counts as an ambient of zero and is not a fault. After one call the glow is 253,
// so 253 x 32 / 256 = 31 is left in each channel.
TEST(ObjectPlacementTest, WithoutAStageTheAmbientIsTheGlowAlone)
{
    FPlacementFixture fx;
    fx.Objects.Stage = nullptr;
    fx.Objects.StepFrame(1, 0);
    EXPECT_EQ(fx.Objects.StagePulse.ObjectsAmbient, (std::array<std::uint8_t, 3>{31, 31, 31}));
    EXPECT_FALSE(fx.Objects.HasFault());
}

// The body stands over the floor at y 0, so even a call without motion would have lifted it to
// -40. Five extra ticks would also have changed the light and glow angles, so a partly run frame
// would show up here. The first fault's message has to survive the call.
TEST(ObjectPlacementTest, AFaultedModuleStepsNothing)
{
    FPlacementFixture fx;
    FBattleObject& object = fx.Body(0, {50, 0, 50});
    fx.Objects.Fail("an earlier fault");
    const FStagePulse before = fx.Objects.StagePulse;
    fx.Objects.StepFrame(5, 0);
    EXPECT_EQ(fx.Objects.StagePulse.StepPhase, before.StepPhase);
    EXPECT_EQ(fx.Objects.StagePulse.LightAngle, before.LightAngle);
    EXPECT_EQ(fx.Objects.StagePulse.GlowAngle, before.GlowAngle);
    EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{50, 0, 50}));
    EXPECT_EQ(fx.Objects.Fault(), Fault("an earlier fault"));
}

// --- Pushing --------------------------------------------------------------------------------------------

TEST(ObjectPlacementTest, PushOutFollowsTheWorkedCaseOnBothSidesOfTheFacing)
{
    // The facings sit on both sides of the two limits, a quarter turn (1024) and three quarters
    // (3072), where a full turn is 4096. The new x does not depend on the facing: 10 x 30 / 11 =
    // 27. Only the sideways slide of k = 30 - 11 = 19 along z changes sign.
    struct FCase
    {
        std::int16_t Facing;
        FLongVector Expected;
    };
    // From (0, 0) an object at x 10, z 0 with a distance of 30: d 11, k 19, e 0; facing away from the point
    // (1,025 to 3,071) g is half a turn and the object slides to +z.
    const std::vector<FCase> cases = {
        {0, {27, 0, -19}},   {1024, {27, 0, -19}}, {1025, {27, 0, 19}},
        {2048, {27, 0, 19}}, {3071, {27, 0, 19}},  {3072, {27, 0, -19}},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& object = fx.Body(4, {10, 0, 0});
        object.Skeleton[0].Angles.Y = c.Facing;
        fx.Objects.PushOut(4, 0, 0, 30);
        EXPECT_EQ(object.Skeleton[0].Translation, c.Expected) << "facing " << c.Facing;
        EXPECT_FALSE(fx.Objects.HasFault());
    }
}

// d as the push measures it: the console's root of the squares, plus 1 (the root is the table's, not exact).
std::int32_t PushMeasure(std::int32_t dx, std::int32_t dz)
{
    // ModelDistance takes a module as its first argument; this one exists only for that and has
    // nothing to do with the fixture's objects.
    FPoseTrackModule scratch(nullptr);
    return ModelDistance(scratch, dx, 0, dz) + 1;
}

// The comparison is strict: an object exactly d away stays, and only a larger distance moves it.
// The case at the point itself has a root of 0, so d is 1 and a distance of 1 still leaves it
// alone. The added 1 also keeps the division by d away from zero.
TEST(ObjectPlacementTest, PushOutMovesOnlyAnObjectNearerThanTheDistance)
{
    struct FCase
    {
        FLongVector At;
        std::int32_t PastD; // the distance minus d
        bool Moved;
    };
    const std::vector<FCase> cases = {
        {{29, 7, 0}, 0, false},    {{29, 7, 0}, -5, false},   {{29, 7, 0}, 10, true},
        {{-100, 7, 60}, 0, false}, {{-100, 7, 60}, 10, true}, {{0, 7, 0}, 0, false},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& object = fx.Body(4, c.At);
        // The differences are taken as point minus object, the way the push takes them, hence the
        // minus signs. The distance is built from the measured d so that the cases sit exactly on
        // the limit whatever the table's root gives.
        fx.Objects.PushOut(4, 0, 0, PushMeasure(-c.At.X, -c.At.Z) + c.PastD);
        EXPECT_EQ(object.Skeleton[0].Translation != c.At, c.Moved) << c.At.X << ", " << c.PastD;
        EXPECT_EQ(object.Skeleton[0].Translation.Y, 7);
        EXPECT_FALSE(fx.Objects.HasFault());
    }
}

TEST(ObjectPlacementTest, PushOutWrapsAProductPast31Bits)
{
    // dx x distance = -40,000 x 60,000 wraps to 1,894,967,296 (as on the console), which is divided by d.
    FPlacementFixture fx;
    // The true product is -2,400,000,000; adding 2 to the 32nd gives the 1,894,967,296 above. The
    // wrap flips its sign, so the object lands on the negative side of the point, at about -47,000
    // instead of near +60,000.
    FBattleObject& object = fx.Body(4, {40000, 0, 0});
    fx.Objects.PushOut(4, 0, 0, 60000);
    const std::int32_t d = PushMeasure(-40000, 0);
    // Without d below the distance there would be no push, and the expected position would mean
    // nothing. It is asserted first because d comes from the table's root and not from exact
    // arithmetic.
    ASSERT_LT(d, 60000);
    EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{-(1894967296 / d), 0, -(60000 - d)}));
    EXPECT_FALSE(fx.Objects.HasFault());
}

// A free slot, the first number past the 32 slots and a negative number are reported the same way.
// Callers of PushOut therefore have to test the slot first, unlike callers of StepSlot, which
// ignores such slots.
TEST(ObjectPlacementTest, PushingAnEmptySlotFaults)
{
    for (const std::int32_t slot : {5, 32, -1})
    {
        FPlacementFixture fx;
        fx.Objects.PushOut(slot, 0, 0, 30);
        EXPECT_EQ(fx.Objects.Fault(), Fault(JoinText("the empty slot ", slot, " is pushed out")));
    }
}

TEST(ObjectPlacementTest, ThePerformerPushesOnlyActiveBystandersItsHeightMeets)
{
    // The performer (slot 0, extent 10) at x 10 next to an object at the origin (extent 20): pushed, it
    // ends at (27, -19) as in the worked case.
    struct FCase
    {
        // The performer is the one that gets moved; the bystander stays where it is. Each case
        // starts from a pair that is pushed, and its Change alters only what the case is about.
        const char* Name;
        std::int32_t OtherSlot;
        std::function<void(FPlacementFixture&, FBattleObject& performer, FBattleObject& other)> Change;
        bool Pushed;
    };
    // Bystanders that count are in slots up to 10, active, not riding, not among the targets and
    // overlapping the performer in height. PerformValue holds the targets as bits, bit 3 for slot
    // 3. A rider is known by its AttachParent value alone, since slot 2 is free here. Both heights
    // are 100, so an object at y 99 still overlaps the performer at y 0 by one, while 500 either
    // way does not.
    const std::vector<FCase> cases = {
        {"an active bystander", 3, [](auto&, auto&, auto&) {}, true},
        {"a party member", 1, [](auto&, auto&, auto&) {}, true},
        {"the last enemy", 10, [](auto&, auto&, auto&) {}, true},
        {"a target", 3,
         [](FPlacementFixture& fx, auto&, auto&) { fx.Objects.StagePulse.PerformValue = 1u << 3; }, false},
        {"another object's target", 3,
         [](FPlacementFixture& fx, auto&, auto&) { fx.Objects.StagePulse.PerformValue = 1u << 4; }, true},
        {"a rider", 3, [](auto&, auto&, FBattleObject& other) { other.Sequence.AttachParent = 2; }, false},
        {"an inactive object", 3, [](auto&, auto&, FBattleObject& other) { other.Animated = 0; }, false},
        {"the special model", 11, [](auto&, auto&, auto&) {}, false},
        {"a clone", 19, [](auto&, auto&, auto&) {}, false},
        {"the stage", 31, [](auto&, auto&, auto&) {}, false},
        {"an object high above", 3,
         [](auto&, auto&, FBattleObject& other) { other.Skeleton[0].Translation.Y = -500; }, false},
        {"an object far below", 3,
         [](auto&, auto&, FBattleObject& other) { other.Skeleton[0].Translation.Y = 500; }, false},
        {"an object just below", 3,
         [](auto&, auto&, FBattleObject& other) { other.Skeleton[0].Translation.Y = 99; }, true},
        {"an object of no height", 3, [](auto&, auto&, FBattleObject& other) { other.HeaderValue = 0; },
         false},
        {"a performer that pushes nothing", 3,
         [](auto&, FBattleObject& performer, auto&) { performer.HeaderFlags = 0x20; }, false},
        {"a performer whose extent is along x", 3,
         [](auto&, FBattleObject& performer, auto&) { performer.HeaderFlags = 0x08; }, true},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        // Without a floor the bodies keep the y the case gives them. Otherwise both would be put
        // at -40 in the step and the height cases would depend on when that happens.
        fx.Objects.Floor = nullptr;
        fx.Objects.StagePulse.PerformingObject = 0;
        FBattleObject& performer = fx.Body(0, {10, 0, 0});
        performer.HeaderValue = 100;
        // Both extents are 10, so the case whose flag picks the x extent still reaches 10 + 20 =
        // 30 and the same end point.
        performer.ExtentX = 10;
        performer.ExtentZ = 10;
        FBattleObject& other = fx.Body(c.OtherSlot, {0, 0, 0});
        other.HeaderValue = 100;
        other.ExtentZ = 20;
        c.Change(fx, performer, other);
        // From phase 0 this call gives no step, which shows that the push belongs to the frame and
        // does not wait for a step.
        fx.Objects.StepFrame(0, 0);
        const FLongVector expected = c.Pushed ? FLongVector{27, 0, -19} : FLongVector{10, 0, 0};
        EXPECT_EQ(fx.Root(0), expected) << c.Name;
        // Some cases set the bystander's y, so y is compared with itself; the check is that x and
        // z were left alone.
        EXPECT_EQ(fx.Root(c.OtherSlot), (FLongVector{0, other.Skeleton[0].Translation.Y, 0})) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

// A performer number that names a free slot, or one past the slots, means that nobody is
// performing. StepFrame has to catch this before it pushes, because PushOut faults on an empty
// slot.
TEST(ObjectPlacementTest, NoPushWithoutAPerformerInUse)
{
    for (const std::uint16_t performing : {5, 32, 0xFFFF})
    {
        FPlacementFixture fx;
        fx.Objects.Floor = nullptr;
        fx.Objects.StagePulse.PerformingObject = performing;
        fx.Body(3, {0, 0, 0}).HeaderValue = 100;
        fx.Objects.StepFrame(0, 0);
        EXPECT_EQ(fx.Root(3), (FLongVector{0, 0, 0})) << performing;
        EXPECT_FALSE(fx.Objects.HasFault()) << performing;
    }
}

TEST(ObjectPlacementTest, ThePerformerKeepsOutOfTheStagesObstacles)
{
    // An obstacle is x, z and radius: radius 20 plus the performer's extent 10 gives the worked case; the far
    // obstacle does not reach it.
    FPlacementFixture fx;
    fx.Objects.Floor = nullptr;
    // Set after the fixture has already handed the stage to the module, so the test relies on the
    // obstacles being read from the record during the frame. The far one stands first, so the
    // search has to go on past an obstacle that does not reach: it is about 417 away and its reach
    // is 50 + 10 = 60.
    fx.Stage.Record.Obstacles = {{300, 300, 50}, {0, 0, 20}};
    fx.Objects.StagePulse.PerformingObject = 2;
    FBattleObject& performer = fx.Body(2, {10, 0, 0});
    performer.ExtentZ = 10;
    fx.Objects.StepFrame(0, 0);
    EXPECT_EQ(fx.Root(2), (FLongVector{27, 0, -19}));
    EXPECT_FALSE(fx.Objects.HasFault());
}

// --- The object step --------------------------------------------------------------------------------------

TEST(ObjectPlacementTest, StepSlotPlacesOnTheFloorThenComposesThenStepsTracksAndKeyEvents)
{
    // Root and Composed differ on purpose: the matrices keep the place the object had after the
    // floor step, and the tracks then move Translation on for the next frame. Swapping composition
    // and tracks would make the two equal.
    struct FCase
    {
        const char* Name;
        FLongVector At;
        std::uint8_t Active;
        std::uint8_t FloorFree;
        bool Floor;
        std::int32_t Steps;
        FLongVector Root;     // after the step
        FLongVector Composed; // bone 0's local translation
        std::int16_t FloorHeight;
        std::int16_t FloorHint;
        std::int16_t KeyFrame;
    };
    // The slide's track sets the root's y back to where it started (0) and moves x by 10 a step; the key
    // events' frame (no events, no loop) grows by 1 a step. The root is composed after the floor and before
    // the tracks.
    constexpr std::int16_t Y = FloorY;
    // With no step the floor and the composition still run, so y stays at -40 because no track
    // resets it. A floor-free object still learns its floor height but keeps its own y. The square
    // at (250, 170) is column 2, row 1; two triangles a square and the second half give 2 x 6 + 1
    // = 13. An inactive object is not even composed, so its local translation is still zero.
    const std::vector<FCase> cases = {
        {"active", {50, 0, 50}, 1, 0, true, 1, {60, 0, 50}, {50, Y, 50}, Y, 0, 1},
        {"two steps", {50, 0, 50}, 1, 0, true, 2, {70, 0, 50}, {50, Y, 50}, Y, 0, 2},
        {"no step", {50, 0, 50}, 1, 0, true, 0, {50, Y, 50}, {50, Y, 50}, Y, 0, 0},
        {"floor-free", {50, 0, 50}, 1, 1, true, 1, {60, 0, 50}, {50, 0, 50}, Y, 0, 1},
        {"another square",
         {250, 0, 170},
         1,
         0,
         true,
         1,
         {260, 0, 170},
         {250, Y, 170},
         Y,
         2 * (1 * 4 + 2) + 1,
         1},
        {"no floor linked", {50, 0, 50}, 1, 0, false, 1, {60, 0, 50}, {50, 0, 50}, 0, -1, 1},
        {"off the floor", {1000, 7, 50}, 1, 0, true, 1, {1010, 7, 50}, {1000, 7, 50}, 7, -1, 1},
        {"inactive", {50, 0, 50}, 0, 0, true, 3, {50, 0, 50}, {}, 0, -1, 0},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& object = fx.Body(6, c.At);
        object.Animated = c.Active;
        object.Sequence.FloorFree = c.FloorFree;
        object.Sequence.KeyEventFrame = 0;
        if (!c.Floor)
            fx.Objects.Floor = nullptr;
        // Started before the step, while y is still the case's own value. The track therefore
        // remembers that y and writes it back over the floor height when it steps.
        StartRootSlide(fx.Objects, object);
        fx.Objects.StepSlot(6, c.Steps, 0);
        EXPECT_EQ(object.Skeleton[0].Translation, c.Root) << c.Name;
        EXPECT_EQ(object.Skeleton[0].Local.Translation, c.Composed) << c.Name;
        EXPECT_EQ(object.FloorHeight, c.FloorHeight) << c.Name;
        EXPECT_EQ(object.Sequence.FloorHint, c.FloorHint) << c.Name;
        EXPECT_EQ(object.Sequence.KeyEventFrame, c.KeyFrame) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

// The floor has 4 x 4 squares of two triangles, so hints 0 to 31 are real triangles and 500 is
// not. The hint affects only where the search starts: each one ends at triangle 1 with the same
// height.
TEST(ObjectPlacementTest, PlaceOnFloorStartsFromTheHint)
{
    // A hint next to the triangle walks to it; a stale hint far away falls back on the search of all.
    for (const std::int16_t hint : {0, 1, 31, 500})
    {
        FPlacementFixture fx;
        FBattleObject& object = fx.Body(6, {50, 3, 60});
        object.Sequence.FloorHint = hint;
        fx.Objects.PlaceOnFloor(object);
        EXPECT_EQ(object.Sequence.FloorHint, 1) << hint;
        EXPECT_EQ(object.FloorHeight, FloorY) << hint;
        EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{50, FloorY, 60})) << hint;
    }
}

TEST(ObjectPlacementTest, WithoutAFloorNothingIsFoundAsOffTheFloor)
{
    // Nothing found: the hint becomes -1 and the height is the root's own y taken as 16 bits, kept in the
    // floor height and (unless floor-free) put back into the root.
    struct FCase
    {
        // A y of 40,000 does not fit in 16 bits and becomes 40,000 - 65,536 = -25,536. The floor
        // height takes that value in any case, and the root takes it too unless it is floor-free,
        // so the last case ends with two different heights.
        const char* Name;
        bool Floor;
        FLongVector At;
        std::uint8_t FloorFree;
        std::int16_t FloorHeight;
        std::int32_t RootY;
    };
    const std::vector<FCase> cases = {
        {"no floor linked", false, {50, 7, 60}, 0, 7, 7},
        {"off the floor", true, {5000, 7, 60}, 0, 7, 7},
        {"no floor, a y past 16 bits", false, {50, 40000, 60}, 0, -25536, -25536},
        {"off the floor, a y past 16 bits", true, {5000, 40000, 60}, 0, -25536, -25536},
        {"no floor, floor-free", false, {50, 40000, 60}, 1, -25536, 40000},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        if (!c.Floor)
            fx.Objects.Floor = nullptr;
        FBattleObject& object = fx.Body(6, c.At);
        // This hint and the height of 99 below are values the call has to overwrite, so a return
        // without doing anything would not pass.
        object.Sequence.FloorHint = 3;
        object.Sequence.FloorFree = c.FloorFree;
        object.FloorHeight = 99;
        fx.Objects.PlaceOnFloor(object);
        EXPECT_EQ(object.Sequence.FloorHint, -1) << c.Name;
        EXPECT_EQ(object.FloorHeight, c.FloorHeight) << c.Name;
        EXPECT_EQ(object.Skeleton[0].Translation, (FLongVector{c.At.X, c.RootY, c.At.Z})) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
    // A record without bones has nothing to place.
    FPlacementFixture fx;
    fx.Objects.Floor = nullptr;
    // A record straight from Make has an empty skeleton. PlaceOnFloor must return before it
    // touches bone 0, which the unchanged 99 shows.
    FBattleObject& bare = fx.Objects.Slots[6].Make();
    bare.FloorHeight = 99;
    fx.Objects.PlaceOnFloor(bare);
    EXPECT_EQ(bare.FloorHeight, 99);
    EXPECT_EQ(bare.Sequence.FloorHint, -1);
}

TEST(ObjectPlacementTest, AnInactiveObjectsSequenceStillRuns)
{
    // Object 3's run follows object 0 (follow mode 1): its target point shows that the run took place.
    struct FCase
    {
        // The active flag guards placing, composing and tracks but not the sequence, which runs
        // whenever there is at least one step. This lets an inactive object's run go on, and with
        // it the target it follows.
        const char* Name;
        std::uint8_t Active;
        std::int32_t Steps;
        bool Ran;
    };
    const std::vector<FCase> cases = {{"active", 1, 1, true},
                                      {"inactive", 0, 1, true},
                                      {"inactive, no step", 0, 0, false},
                                      {"active, no step", 1, 0, false}};
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FGearMotionPack pack;
        // A small motion record so that the object has a run to step. The parking table stops that
        // run at its first opcode, so the follow step is the only effect to look at.
        pack.Bytes = {0, 0};
        FBattleObject& leader = fx.Body(0, {100, 0, 200});
        // Only slot 3 is stepped below, so the leader is never composed in this test and its
        // matrices have to be set here.
        FPlacementFixture::SetRootTransform(leader, FFixedTransform::Identity(), {100, 0, 200});
        FBattleObject& object = fx.Body(3, {0, 0, 0});
        object.Animated = c.Active;
        object.Sequence.Main = {fx.Objects.AddMotionRecord(std::move(pack)), 0};
        object.Sequence.FollowedObject = 1;
        object.TargetPoint = {1, 2, 3};
        fx.Objects.StepSlot(3, c.Steps, 0);
        EXPECT_EQ(object.TargetPoint, (c.Ran ? FShortVector{100, 0, 200} : FShortVector{1, 2, 3})) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

TEST(ObjectPlacementTest, ScaledBonesUnderAZeroScaleFault)
{
    FPlacementFixture fx;
    FBattleObject& object = fx.Objects.Slots[7].Make();
    const std::vector<std::uint32_t> entries = {0xFFFF0000u, 0x00000000u}; // bone 2 hangs from bone 1
    BuildSkeleton(entries, object.Skeleton);
    object.ModelScale = 4096;
    // Scaled bones undo their parent's scale by dividing by it, and a zero on one axis is enough
    // to fault. The divisor here belongs to bone 1, the parent of bone 2.
    object.Sequence.ScaledBones = 1;
    object.Skeleton[1].Scale = {4096, 0, 4096};
    StartRootSlide(fx.Objects, object);
    fx.Objects.StepSlot(7, 1, 0);
    EXPECT_EQ(fx.Objects.Fault(), Fault("object 7's scaled bones divide by a parent's scale of 0"));
    // Composition comes before the tracks, so its fault ends the step with the slide already
    // started but not yet moved.
    EXPECT_EQ(object.Skeleton[0].Translation.X, 0); // no track stepped
}

// Free slots and numbers outside the table are skipped without a fault, so a caller may run
// through slot numbers without testing them first.
TEST(ObjectPlacementTest, StepSlotOfAFreeSlotDoesNothing)
{
    FPlacementFixture fx;
    for (const std::int32_t slot : {5, 32, -1})
        fx.Objects.StepSlot(slot, 1, 0);
    EXPECT_FALSE(fx.Objects.HasFault());
}

// --- Riders ---------------------------------------------------------------------------------------------

TEST(ObjectPlacementTest, ARiderIsCarriedByItsHostsBone)
{
    // The host at (100, 0, 200), turned a quarter about y in one case; bone 1 at (0, -50, 0) under its root.
    // The offset (1, 2, 3) is carried by the root composed with the bone.
    struct FCase
    {
        // The expected place is the host root's translation plus the bone's and the carried
        // offset: for bone 1 unturned, y is 0 - 50 + 2 = -48. The host's rotation always turns the
        // offset, but it reaches the rider's own matrices only when the rider takes rotation.
        const char* Name;
        bool Turned;
        std::int16_t Bone;
        std::uint8_t TakesRotation;
        FLongVector Place;
        bool RiderTurned;
    };
    const FFixedTransform quarter = MakeRotationY(1024);
    // Worked out with the same matrix functions the module's maths provides, so the test does not
    // fix which way a positive angle turns. A turn about y leaves the offset's y at 2.
    const FLongVector turnedOffset = ApplyMatrix(quarter, {1, 2, 3});
    const std::vector<FCase> cases = {
        {"root", false, 0, 0, {101, 2, 203}, false},
        {"bone", false, 1, 0, {101, -48, 203}, false},
        {"turned root", true, 0, 0, {100 + turnedOffset.X, 2, 200 + turnedOffset.Z}, false},
        {"turned bone, rotation taken", true, 1, 1, {100 + turnedOffset.X, -48, 200 + turnedOffset.Z}, true},
        {"unturned, rotation taken", false, 1, 1, {101, -48, 203}, false},
    };
    // If the quarter turn left x as it was, the turned cases could pass without the host's
    // rotation being used.
    ASSERT_NE(turnedOffset.X, 1);
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& host = fx.Body(0, {}, 2);
        FPlacementFixture::SetRootTransform(host, c.Turned ? quarter : FFixedTransform::Identity(),
                                            {100, 0, 200});
        // A bone's World here leaves the root out: it is the place below the root, not in the
        // stage. PlaceRider has to compose it with the root, while for bone 0 the root must be
        // used just once.
        host.Skeleton[1].World = Moved({0, -50, 0});
        FBattleObject& rider = fx.Body(13, {});
        FPlacementFixture::SetRootTransform(rider, FFixedTransform::Identity(), {});
        rider.Sequence.AttachParent = 0;
        rider.Sequence.AttachBone = c.Bone;
        rider.Sequence.AttachKind = c.TakesRotation;
        rider.Sequence.AttachOffset = {1, 2, 3};
        fx.Objects.PlaceRider(rider);
        const FBone& root = rider.Skeleton[0];
        EXPECT_EQ(root.Translation, c.Place) << c.Name;
        EXPECT_EQ(root.Local.Translation, c.Place) << c.Name;
        const FFixedTransform rotation = c.RiderTurned ? quarter : FFixedTransform::Identity();
        EXPECT_EQ(root.Local.Matrix, rotation.Matrix) << c.Name;
        EXPECT_EQ(root.World.Matrix, rotation.Matrix) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

TEST(ObjectPlacementTest, ARiderFollowsItsHostsActiveFlagUnlessItKeepsItsOwn)
{
    struct FCase
    {
        // Flag 0x10 in the rider's header separates the two rules: without it the rider copies its
        // host's active flag, with it the rider keeps its own. The resulting flag then decides
        // whether the rider is placed at all.
        const char* Name;
        std::uint8_t HostActive;
        std::int16_t RiderFlags;
        std::uint8_t RiderActive;
        std::uint8_t ActiveAfter;
        bool Moved;
    };
    const std::vector<FCase> cases = {
        {"active host", 1, 0, 0, 1, true},
        {"inactive host", 0, 0, 1, 0, false},
        {"inactive host, own flag kept", 0, 0x10, 1, 1, true},
        {"active host, own inactive flag kept", 1, 0x10, 0, 0, false},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& host = fx.Body(1, {}, 1);
        FPlacementFixture::SetRootTransform(host, FFixedTransform::Identity(), {100, 0, 200});
        host.Animated = c.HostActive;
        FBattleObject& rider = fx.Body(15, {5, 5, 5});
        rider.HeaderFlags = c.RiderFlags;
        rider.Animated = c.RiderActive;
        rider.Sequence.AttachParent = 1;
        fx.Objects.PlaceRider(rider);
        EXPECT_EQ(rider.Animated, c.ActiveAfter) << c.Name;
        EXPECT_EQ(rider.Skeleton[0].Translation, (c.Moved ? FLongVector{100, 0, 200} : FLongVector{5, 5, 5}))
            << c.Name;
        // An inactive host only pauses the rider. The link stays, so the rider can be carried
        // again once the host is active.
        EXPECT_EQ(rider.Sequence.AttachParent, 1) << c.Name;
    }
}

TEST(ObjectPlacementTest, ARiderWhoseHostIsGoneStopsRiding)
{
    // Each change takes the host away in a different manner after the link was made. The frame has
    // to drop the link by setting it to 255, and must not fault or move the rider.
    struct FCase
    {
        const char* Name;
        std::function<void(FPlacementFixture&)> Change;
    };
    const std::vector<FCase> cases = {
        {"freed host", [](FPlacementFixture& fx) { fx.Objects.FreeSlot(4); }},
        {"host without bones", [](FPlacementFixture& fx) { fx.Objects.Slots[4]->Skeleton.clear(); }},
        {"host past the slots",
         [](FPlacementFixture& fx) { fx.Objects.Slots[14]->Sequence.AttachParent = 40; }},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        fx.Objects.Floor = nullptr;
        fx.Body(4, {100, 0, 200});
        FBattleObject& rider = fx.Body(14, {5, 5, 5});
        // Slot 4 is in use with one bone at this point, so the riding is valid until Change runs.
        rider.Sequence.AttachParent = 4;
        c.Change(fx);
        fx.Objects.StepFrame(1, 0);
        EXPECT_EQ(rider.Sequence.AttachParent, 255) << c.Name;
        EXPECT_EQ(rider.Skeleton[0].Translation, (FLongVector{5, 5, 5})) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

TEST(ObjectPlacementTest, TheFrameStepPlacesRidersAfterTheObjectsStep)
{
    // The host's root slides to x 110 in the frame's step; its rider is carried to the moved root.
    FPlacementFixture fx;
    fx.Objects.Floor = nullptr;
    FBattleObject& host = fx.Body(0, {100, 0, 200});
    StartRootSlide(fx.Objects, host);
    FBattleObject& rider = fx.Body(13, {});
    rider.Sequence.AttachParent = 0;
    rider.Sequence.AttachOffset = {1, 2, 3};
    fx.Objects.StepFrame(1, 0);
    // The host was composed before its track moved it: the rider rides the composed root at x 100.
    EXPECT_EQ(rider.Skeleton[0].Translation, (FLongVector{101, 2, 203}));
    // The step now composes the host at x 110 before sliding it to 120, and the rider takes 110 +
    // 1. A rider on a sliding root therefore trails the root's Translation by one step.
    fx.Objects.StepFrame(1, 0);
    EXPECT_EQ(rider.Skeleton[0].Translation, (FLongVector{111, 2, 203}));
    EXPECT_FALSE(fx.Objects.HasFault());
}

// The host has bones 0 and 1, so 2 is the first number past them. A missing bone is a fault, while
// a missing host merely ends the ride; the rider is not moved in either case.
TEST(ObjectPlacementTest, RidingABonePastTheHostsFaults)
{
    for (const std::int16_t bone : {2, 3, -1})
    {
        FPlacementFixture fx;
        fx.Body(0, {}, 2);
        FBattleObject& rider = fx.Body(13, {5, 5, 5});
        rider.Sequence.AttachParent = 0;
        rider.Sequence.AttachBone = bone;
        fx.Objects.PlaceRider(rider);
        EXPECT_EQ(fx.Objects.Fault(),
                  Fault(JoinText("an object rides bone ", bone, ", which its host does not have")));
        EXPECT_EQ(rider.Skeleton[0].Translation, (FLongVector{5, 5, 5}));
    }
}

// --- Following a target -----------------------------------------------------------------------------------

TEST(ObjectPlacementTest, FollowModesNameTheirObjects)
{
    // Objects 0-13 and 31 in use, object k's root at (10 k + 10, 0, 0), except that slot 5 is free and slot 6
    // has no bones; the follower is object 8, started with targets 3, 4 and 6, and its owner is object 2. A
    // free or boneless object, or the follower itself, gives the rules' place of that slot, (-k, 0, k) here.
    struct FCase
    {
        // Modes 1 to 127 are slot numbers plus one. Higher values name an object by its part in
        // the scene, and the remaining ones, along with negatives, fall back on slot 0. Root x is
        // 10 k + 10, so the resulting target tells which slot was chosen: mode 250 gives slot 31
        // and x 320.
        const char* Name;
        std::int16_t Mode;
        std::int32_t Followed;
        bool Place;
    };
    const std::vector<FCase> cases = {
        {"object 1 - 1", 1, 0, false},
        {"object 10 - 1", 10, 9, false},
        {"object 32 - 1", 32, 31, false},
        {"200 follows object 0", 200, 0, false},
        {"249 follows object 0", 249, 0, false},
        {"251 follows object 0", 251, 0, false},
        {"a negative mode follows object 0", -3, 0, false},
        {"the stage", 250, 31, false},
        {"the owner", 252, 2, false},
        {"the performer", 254, 4, false},
        {"the first target", 255, 3, false},
        {"a free slot", 6, 5, true},
        {"an object without bones", 7, 6, true},
        {"its own number", 253, 8, true},
        {"itself by number", 9, 8, true},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        for (std::int32_t k = 0; k < 32; ++k)
        {
            // Leaves slots 14 to 30 free, with slot 31 built for the stage case.
            if (k > 13 && k != 31)
                continue;
            FBattleObject& object = fx.Body(k, {});
            FPlacementFixture::SetRootTransform(object, FFixedTransform::Identity(), {10 * k + 10, 0, 0});
        }
        for (std::int32_t k = 0; k < 11; ++k)
        {
            // The x and z of a place differ in sign and depend on the slot, so neither a swapped
            // axis nor the wrong slot's place would match.
            fx.Objects.Rules->Slots[static_cast<std::size_t>(k)].PlaceX = static_cast<std::int16_t>(-k);
            fx.Objects.Rules->Slots[static_cast<std::size_t>(k)].PlaceZ = static_cast<std::int16_t>(k);
        }
        fx.Objects.FreeSlot(5);
        fx.Objects.Slots[6]->Skeleton.clear();
        fx.Objects.StagePulse.PerformingObject = 4;
        FBattleObject& follower = *fx.Objects.Slots[8];
        follower.Sequence.OwnerNumber = 2;
        // Bits 3, 4 and 6. The first target is the lowest set bit, hence slot 3 for mode 255.
        follower.Sequence.StartedMask = 0b1011000;
        follower.Sequence.FollowedObject = c.Mode;
        follower.TargetPoint = {7, 7, 7};
        fx.Objects.FollowTarget(follower);
        const auto f = static_cast<std::int16_t>(c.Followed);
        // Following itself gives the place from the rules as well, not the follower's own root.
        // For slot 8 that is (-8, 0, 8) and not x 90.
        const FShortVector expected = c.Place ? FShortVector{static_cast<std::int16_t>(-f), 0, f}
                                              : FShortVector{Wrap16(10 * f + 10), 0, 0};
        EXPECT_EQ(follower.TargetPoint, expected) << c.Name;
        EXPECT_FALSE(fx.Objects.HasFault()) << c.Name;
    }
}

TEST(ObjectPlacementTest, FollowingNoTargetGivesSlot13)
{
    // No target bit: object 13, here a sub-object in use.
    FPlacementFixture fx;
    FBattleObject& sub = fx.Body(13, {});
    FPlacementFixture::SetRootTransform(sub, FFixedTransform::Identity(), {-300, 20, 40});
    FBattleObject& follower = fx.Body(20, {});
    follower.Sequence.FollowedObject = 255;
    // The search looks at bits 0 to 12 and ends at 13 when none is set. These are bits 13 to 15,
    // so the answer is slot 13 because the search ran out, not because bit 13 was found.
    follower.Sequence.StartedMask = 0xE000; // bits past 12 do not count
    fx.Objects.FollowTarget(follower);
    EXPECT_EQ(follower.TargetPoint, (FShortVector{-300, 20, 40}));
    EXPECT_FALSE(fx.Objects.HasFault());
}

TEST(ObjectPlacementTest, FollowingASlotPastTheObjectsFaults)
{
    struct FCase
    {
        std::int16_t Mode;
        std::uint16_t Performing;
        std::int32_t Slot;
    };
    // Mode 33 is the first number past the 32 slots, as 33 - 1 = 32. The performer number is
    // unsigned, so 0xFFFF is reported as 65,535 and not as -1. Past the slots is a fault, whereas
    // a free slot inside them falls back on its place.
    const std::vector<FCase> cases = {{33, 0, 32}, {127, 0, 126}, {254, 40, 40}, {254, 0xFFFF, 0xFFFF}};
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        fx.Objects.StagePulse.PerformingObject = c.Performing;
        FBattleObject& follower = fx.Body(20, {});
        follower.Sequence.FollowedObject = c.Mode;
        follower.TargetPoint = {7, 7, 7};
        fx.Objects.FollowTarget(follower);
        EXPECT_EQ(fx.Objects.Fault(),
                  Fault(JoinText("an object's target follows slot ", c.Slot, ", past the objects' slots")))
            << c.Mode;
        EXPECT_EQ(follower.TargetPoint, (FShortVector{7, 7, 7})) << c.Mode;
    }
}

TEST(ObjectPlacementTest, FollowingABoneCarriesTheOffset)
{
    struct FCase
    {
        std::int16_t Bone;
        std::optional<FShortVector> Target; // none: the fault
    };
    // Object 0's root at (100, 0, 200) turned a quarter about y; bone 2 at (0, -50, 0) under it; offset
    // (1, 2, 3).
    const FFixedTransform quarter = MakeRotationY(1024);
    const FLongVector turned = ApplyMatrix(quarter, {1, 2, 3});
    // Target points hold 16-bit coordinates, while the turned offset is worked out in 32 bits.
    const auto at = [](std::int32_t x, std::int32_t y, std::int32_t z)
    {
        return FShortVector{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                            static_cast<std::int16_t>(z)};
    };
    // The leader has three bones, so bone 3 is the first missing one. The y of bone 2 is -50 + 2 =
    // -48, with the root at height 0.
    const std::vector<FCase> cases = {
        {0, at(100 + turned.X, 2, 200 + turned.Z)},
        {2, at(100 + turned.X, -48, 200 + turned.Z)},
        {3, std::nullopt},
        {-1, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& leader = fx.Body(0, {}, 3);
        FPlacementFixture::SetRootTransform(leader, quarter, {100, 0, 200});
        leader.Skeleton[2].World = Moved({0, -50, 0});
        FBattleObject& follower = fx.Body(20, {});
        follower.Sequence.FollowedObject = 1;
        follower.Sequence.FollowBone = c.Bone;
        follower.Sequence.FollowOffset = {1, 2, 3};
        fx.Objects.FollowTarget(follower);
        if (c.Target)
        {
            EXPECT_EQ(follower.TargetPoint, *c.Target) << c.Bone;
            EXPECT_FALSE(fx.Objects.HasFault()) << c.Bone;
        }
        else
            EXPECT_EQ(fx.Objects.Fault(), Fault(JoinText("an object's target follows bone ", c.Bone,
                                                         ", which its object does not have")));
    }
}

TEST(ObjectPlacementTest, AnAimTrackOnTheRootTakesTheNewTarget)
{
    struct FCase
    {
        std::uint8_t Kind;
        bool Takes;
    };
    // The whole Kind value is compared: aim yaw with the extra bit 0x10 set is not treated as an
    // aim track. The target point is updated in each case; only the copy into the track depends on
    // the kind.
    const std::vector<FCase> cases = {{TrackMode::AimYawPitch, true},
                                      {TrackMode::AimYaw, true},
                                      {TrackMode::Linear, false},
                                      {TrackMode::AimYaw | 0x10, false}};
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& leader = fx.Body(0, {});
        FPlacementFixture::SetRootTransform(leader, FFixedTransform::Identity(), {100, 0, 200});
        FBattleObject& follower = fx.Body(20, {});
        follower.Sequence.FollowedObject = 1;
        follower.Skeleton[0].RotationTrack = fx.Objects.AcquireTrack();
        // The bone stores a track index and not a pointer, so the track is looked up in the pool
        // before its fields are set.
        FModelTrack* track = fx.Objects.Tracks.At(follower.Skeleton[0].RotationTrack);
        ASSERT_NE(track, nullptr);
        track->InUse = 1;
        track->Kind = c.Kind;
        // A mark in the track's own target: it stays (1, 0, 0) when the track is left alone and
        // becomes the leader's place when the track takes the new one.
        track->X = 1;
        fx.Objects.FollowTarget(follower);
        EXPECT_EQ(follower.TargetPoint, (FShortVector{100, 0, 200}));
        EXPECT_EQ((FShortVector{track->X, track->Y, track->Z}),
                  (c.Takes ? follower.TargetPoint : FShortVector{1, 0, 0}))
            << static_cast<int>(c.Kind);
    }
}

// --- Queries ----------------------------------------------------------------------------------------------

TEST(ObjectPlacementTest, ObjectExtentScalesTheExtentOfItsAxis)
{
    struct FCase
    {
        // Scales are fixed point with 4096 as one. Flag 0x08 picks the x extent and the x scale
        // together; without it both come from z, as the case with flag 0x04 shows.
        const char* Name;
        std::int16_t Flags;
        std::int16_t ModelScale;
        FShortVector Scale;
        std::int16_t ExtentX;
        std::int16_t ExtentZ;
        std::int32_t Extent;
    };
    // Scales of 8192 and 2048 cancel out, so 100 stays 100; 50 x 6144 / 4096 = 75. In the last
    // case 32,767 x 32,767 / 4096 = 262,128, and that times 32,767 wraps in 32 bits to -786,416.
    // Dropping 12 bits rounds down to -192, where a division towards zero would give -191.
    const std::vector<FCase> cases = {
        {"z, unscaled", 0, 4096, {4096, 4096, 4096}, 10, 30, 30},
        {"x, unscaled", 0x08, 4096, {4096, 4096, 4096}, 10, 30, 10},
        {"x by both scales", 0x08, 8192, {2048, 4096, 4096}, 100, 30, 100},
        {"z by its own scale", 0x04, 4096, {4096, 4096, 6144}, 10, 50, 75},
        {"a negative extent", 0, 4096, {4096, 4096, 4096}, 10, -30, -30},
        {"a product that wraps", 0, 32767, {0, 0, 32767}, 0, 32767, -192},
    };
    for (const FCase& c : cases)
    {
        FPlacementFixture fx;
        FBattleObject& object = fx.Body(4, {});
        object.HeaderFlags = c.Flags;
        object.ModelScale = c.ModelScale;
        object.Skeleton[0].Scale = c.Scale;
        object.ExtentX = c.ExtentX;
        object.ExtentZ = c.ExtentZ;
        EXPECT_EQ(fx.Objects.ObjectExtent(4), c.Extent) << c.Name;
    }
    FPlacementFixture fx;
    fx.Body(4, {}).ExtentZ = 30;
    // In use, but with no bone 0 to read a scale from. Its extent counts as 0, the same as for a
    // free slot or a number outside the table.
    fx.Objects.Slots[6].Make().ExtentZ = 30; // no bones
    for (const std::int32_t slot : {5, 6, 32, -1})
        EXPECT_EQ(fx.Objects.ObjectExtent(slot), 0) << slot;
}

TEST(ObjectPlacementTest, GetSlotPositionGivesTheRoot)
{
    // Coordinates past 16 bits show that the root comes back in full, with no narrowing as in a
    // target point. On failure the result is false and the output keeps its old contents, so
    // callers have to look at the return value.
    FPlacementFixture fx;
    fx.Body(31, {-70000, 12, 90000});
    fx.Objects.Slots[6].Make(); // no bones
    FLongVector out{1, 2, 3};
    EXPECT_TRUE(fx.Objects.GetSlotPosition(31, out));
    EXPECT_EQ(out, (FLongVector{-70000, 12, 90000}));
    for (const std::int32_t slot : {5, 6, 32, -1})
    {
        FLongVector untouched{1, 2, 3};
        EXPECT_FALSE(fx.Objects.GetSlotPosition(slot, untouched)) << slot;
        EXPECT_EQ(untouched, (FLongVector{1, 2, 3})) << slot;
    }
}

// --- The scene palette animation --------------------------------------------------------------------------

FClutAnimation ActiveEntry(std::int16_t link)
{
    FClutAnimation animation;
    animation.Active = 1;
    animation.Link = link;
    return animation;
}

void PutRow(FRecordingBattleObjectsHost& host, std::int32_t x, std::int32_t y, const FColours& colours)
{
    // Texels are stored row after row, so a position is y x VramWidth + x. The colours have to fit
    // in the rest of the row; a longer list would run on into the next one.
    for (std::size_t i = 0; i < colours.size(); ++i)
        host.Vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x) + i] =
            colours[i];
}

// Reads texels back in the order PutRow writes them, so the two can be compared directly.
FColours ReadRow(const FRecordingBattleObjectsHost& host, std::int32_t x, std::int32_t y, std::size_t count)
{
    FColours colours(count);
    for (std::size_t i = 0; i < count; ++i)
        colours[i] =
            host.Vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x) + i];
    return colours;
}

FBytes TexelBytes(const FColours& colours)
{
    // Gives the two little-endian bytes per colour in which the recording host keeps an upload's
    // data.
    FBytes bytes;
    for (const std::uint16_t colour : colours)
        AppendU16Le(bytes, colour);
    return bytes;
}

TEST(ObjectPlacementTest, TheSceneAnimationStartsAsABlendOfTheRectangleAndTheStagesFeeds)
{
    for (const bool stage : {true, false})
    {
        FPlacementFixture fx;
        const FColours palette = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666};
        // Only three texels a row are written. The fourth column that the even width adds is read
        // from VRAM as it stands, which is where the two zeros in the first colours come from.
        PutRow(fx.Host, 64, 480, FColours(palette.begin(), palette.begin() + 3));
        PutRow(fx.Host, 64, 481, FColours(palette.begin() + 3, palette.end()));
        if (stage)
        {
            FClutAnimation inactive = ActiveEntry(ClutLinkNone);
            inactive.Active = 0;
            // The third entry starts with a link of its own, 0, to show that an active entry is
            // relinked whatever it was linked to. The inactive one has to be passed over.
            fx.Objects.Slots[StageObjectSlot].Make().ClutAnimations = {ActiveEntry(ClutLinkNone), inactive,
                                                                       ActiveEntry(0)};
        }
        fx.Objects.StartSceneClutAnimation({64, 480, 3, 2});
        const FClutAnimation& scene = fx.Objects.SceneClutAnimation;
        EXPECT_EQ(scene.Active, 1);
        EXPECT_EQ(scene.Kind, ClutBlend);
        EXPECT_EQ(scene.Link, ClutLinkNone);
        EXPECT_EQ(scene.MatrixFeed, 0);
        EXPECT_EQ((std::array<std::int16_t, 4>{scene.X, scene.Y, scene.Width, scene.Rows}),
                  (std::array<std::int16_t, 4>{64, 480, 4, 2})); // widths are even
        // No speed and no base level, so straight after the start the animation holds the captured
        // palette as its first colours and zeros as its second.
        EXPECT_EQ((std::array<std::int16_t, 3>{scene.Speed, scene.Divisor, scene.BaseLevel}),
                  (std::array<std::int16_t, 3>{0, 0, 0}));
        EXPECT_EQ(scene.Curve, 0);
        EXPECT_EQ(scene.HasFirst, 1);
        EXPECT_EQ(scene.HasSecond, 1);
        EXPECT_EQ(scene.HasOutput, 0);
        EXPECT_EQ(scene.FirstColours, (FColours{0x1111, 0x2222, 0x3333, 0, 0x4444, 0x5555, 0x6666, 0}));
        EXPECT_EQ(scene.SecondColours, FColours(8, 0));
        const std::vector<FRecordedHostCall> reads = fx.Host.CallsOf(25);
        ASSERT_EQ(reads.size(), 1u);
        // One read covers the whole rectangle: x, y, the rounded width, the rows and 4 x 2 = 8
        // colours.
        EXPECT_EQ(reads[0].Args, (std::vector<std::int64_t>{64, 480, 4, 2, 8}));
        // Without a stage object there is nothing to link, yet the scene animation starts just the
        // same.
        if (stage)
        {
            const std::vector<FClutAnimation>& entries = fx.Objects.Slots[StageObjectSlot]->ClutAnimations;
            EXPECT_EQ(entries[0].Link, ClutLinkScene);
            EXPECT_EQ(entries[1].Link, ClutLinkNone);
            EXPECT_EQ(entries[2].Link, ClutLinkScene);
        }
        EXPECT_FALSE(fx.Objects.HasFault());
    }
}

TEST(ObjectPlacementTest, StoppingTheSceneAnimationPutsThePaletteBack)
{
    FPlacementFixture fx;
    const FColours palette = {0x0101, 0x0202, 0x0303, 0x0404};
    PutRow(fx.Host, 128, 490, palette);
    FClutAnimation inactive = ActiveEntry(ClutLinkScene);
    // It has the scene link but is not active, so stopping must not touch it, just as starting
    // does not.
    inactive.Active = 0;
    fx.Objects.Slots[StageObjectSlot].Make().ClutAnimations = {ActiveEntry(ClutLinkNone), inactive};
    fx.Objects.StartSceneClutAnimation({128, 490, 4, 1});
    PutRow(fx.Host, 128, 490, {9, 9, 9, 9}); // as the stage's feeds left it
    // Drops the read recorded by the start, so the calls looked at below belong to the stop.
    fx.Host.Calls.clear();

    fx.Objects.StopSceneClutAnimation(7);
    EXPECT_EQ(fx.Objects.SceneClutAnimation.Active, 0);
    EXPECT_EQ(ReadRow(fx.Host, 128, 490, 4), palette);
    const std::vector<FRecordedHostCall> uploads = fx.Host.CallsOf(26);
    // The number of uploads is left open on purpose: at least one is needed, and each must carry
    // the palette captured at the start, not the nines now in VRAM.
    ASSERT_FALSE(uploads.empty());
    for (const FRecordedHostCall& upload : uploads)
    {
        EXPECT_EQ(upload.Args, (std::vector<std::int64_t>{128, 490, 4, 1}));
        EXPECT_EQ(upload.Bytes, TexelBytes(palette));
    }
    const std::vector<FClutAnimation>& entries = fx.Objects.Slots[StageObjectSlot]->ClutAnimations;
    EXPECT_EQ(entries[0].Link, ClutLinkNone);
    EXPECT_EQ(entries[1].Link, ClutLinkScene); // inactive: left as it was

    // Stopped, it stops no more.
    fx.Host.Calls.clear();
    // Linked by hand to show that a second stop returns before it reaches the entries, not only
    // before the upload. Otherwise this link would be reset.
    fx.Objects.Slots[StageObjectSlot]->ClutAnimations[0].Link = ClutLinkScene;
    fx.Objects.StopSceneClutAnimation(7);
    EXPECT_TRUE(fx.Host.Calls.empty());
    EXPECT_EQ(fx.Objects.Slots[StageObjectSlot]->ClutAnimations[0].Link, ClutLinkScene);
    EXPECT_FALSE(fx.Objects.HasFault());
}

// The palette cannot be read without a host, so the first colours are zeros, as many as the
// rectangle has (2 x 1). Starting and stopping still change the state without a fault.
TEST(ObjectPlacementTest, TheSceneAnimationWithoutAHost)
{
    FPlacementFixture fx;
    fx.Objects.Host = nullptr;
    fx.Objects.StartSceneClutAnimation({0, 500, 2, 1});
    EXPECT_EQ(fx.Objects.SceneClutAnimation.Active, 1);
    EXPECT_EQ(fx.Objects.SceneClutAnimation.FirstColours, FColours(2, 0));
    fx.Objects.StopSceneClutAnimation(0);
    EXPECT_EQ(fx.Objects.SceneClutAnimation.Active, 0);
    EXPECT_FALSE(fx.Objects.HasFault());
}

TEST(ObjectPlacementTest, TheStagesAnimationsStepWhileTheStageObjectExists)
{
    // A fade of two colours at its level 16 on the falling curve: a step moves its phase by (frames + 1)
    // x its speed.
    const auto fade = [](std::uint8_t active)
    {
        FClutAnimation animation;
        animation.Active = active;
        animation.Kind = ClutFade;
        animation.Speed = 3;
        animation.Divisor = 100;
        animation.BaseLevel = 16;
        animation.Curve = 2;
        animation.X = 0;
        animation.Y = 500;
        animation.Width = 2;
        animation.Rows = 1;
        // Has to agree with width times rows, 2 x 1, and with the sizes of the two colour lists
        // below.
        animation.ColourCount = 2;
        animation.FirstColours = {0x7FFF, 0x7FFF};
        animation.OutputColours = {0, 0};
        animation.HasFirst = 1;
        animation.HasOutput = 1;
        return animation;
    };
    for (const bool stage : {true, false})
    {
        FPlacementFixture fx;
        FBattleObject& object = fx.Objects.Slots[StageObjectSlot].Make();
        object.ClutAnimations = {fade(1), fade(0), fade(1)};
        if (!stage)
            fx.Objects.Slots[StageObjectSlot].Free();
        // Two frames give (2 + 1) x 3 = 9 on the phase of an entry that is stepped.
        fx.Objects.StepStageClutAnimations(2);
        for (std::size_t i = 0; i < object.ClutAnimations.size(); ++i)
        {
            const bool stepped = stage && object.ClutAnimations[i].Active != 0;
            EXPECT_EQ(object.ClutAnimations[i].Phase, stepped ? 9 : 0) << stage << ", entry " << i;
        }
        // One upload for each of the two active entries. The inactive entry uploads nothing, and
        // neither does a stage whose object has been freed.
        EXPECT_EQ(fx.Host.CallsOf(26).size(), stage ? 2u : 0u);
        EXPECT_FALSE(fx.Objects.HasFault());
    }
}

} // namespace
} // namespace Varnoth
