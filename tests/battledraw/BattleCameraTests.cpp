/*
 * Checks the battle camera from goal selection to the final view, using table rows and hand-built
 * cameras. Actor snapshots and a slot mask go into ComputeFraming, which sets a distance, an eye
 * goal and a target goal; Focus adds the mode change and the sprite release around it. Step then
 * refreshes the goals according to the mode, eases the eye and target toward them and measures
 * distance, yaw and pitch. Lock, mode and motion decide which of these stages may change anything.
 * Expected values are exact integers, so rounding direction, 16-bit truncation and 32-bit
 * wraparound are part of what is pinned.
 */
#include "core/battledraw/BattleCamera.h"

#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

// Converts whole units to 16.16 fixed point, so Fixed(5) is 0x50000. The argument has to stay
// within -32768 to 32767, because a larger one takes the product out of 32 bits.
constexpr std::int32_t Fixed(std::int32_t whole)
{
    return whole * 65536;
}

// Counts the release calls the camera makes, so a test can tell one call from none or from a
// repeated one. The camera is given its address, so it has to be alive during each call that may
// notify it.
struct FReleaseRecorder final : ICameraSpriteListener
{
    int Releases = 0;
    void ReleaseCameraSprites() override { ++Releases; }
};

// The projection distance of 512 fixes the expected distances: up to the fit radius the camera
// stands 2 x 512 = 1024 away. Changing it invalidates the framing rows below.
FGeometryState BattleGeometry()
{
    FGeometryState g;
    g.ScreenOffsetX = Fixed(160);
    g.ScreenOffsetY = Fixed(164);
    g.ProjectionDistance = 512;
    return g;
}

// Builds a slot that counts for framing. Positions are raw 16.16 values, so callers wrap whole
// units in Fixed and pass bare integers only to test fractions. Height and skip fields keep their
// defaults unless a row sets them.
FActorSnapshot At(std::int32_t x, std::int32_t y, std::int32_t z)
{
    FActorSnapshot s;
    s.Present = 1;
    s.Position = {x, y, z};
    return s;
}

TEST(FramingDistance, GrowsWithTheSpreadPastTheFitRadius)
{
    struct FRow
    {
        std::int32_t Root;
        std::uint16_t ProjectionDistance;
        std::int32_t Expected;
    };
    // The root is held at 120 or more, then the result is root x projection distance / 60,
    // truncated: 128 x 512 / 60 gives 1092, and 119 counts as 120 and gives 1024. In the last row
    // the exact quotient would be 6,553,500, so -100 shows that the wrapped result is the expected
    // one.
    const FRow rows[] = {
        {0, 512, 1024},  {119, 512, 1024}, {120, 512, 1024},    {128, 512, 1092}, {240, 512, 2048},
        {119, 300, 600}, {360, 100, 600},  {6000, 65535, -100}, // the products wrap in 32 bits
    };
    for (const FRow& row : rows)
        EXPECT_EQ(FramingDistance(row.Root, row.ProjectionDistance), row.Expected)
            << "root " << row.Root << ", projection distance " << row.ProjectionDistance;
}

// Pitch 0 looks straight along +z, so a framed point at (dx, dy) from the centre and 4,096 ahead lands
// dx / 8, dy / 8 pixels from the screen centre.
TEST(BattleCameraFraming, PlacesTheGoalsBackFromTheCentreOfTheFramedSlots)
{
    struct FRow
    {
        std::string Name;
        std::function<void(FActorSnapshots&)> Fill;
        std::int32_t Mask;
        // Set to 1, this makes framing ignore slot heights; the last-but-one pair of rows runs the
        // same slot with it off and on.
        std::uint8_t SkipHeights;
        std::int32_t Distance;
        FShortVector EyeGoal;
        FShortVector TargetGoal;
    };
    const std::vector<FRow> rows = {
        {"inside the fit radius",
         [](FActorSnapshots& s)
         {
             // The two slots lie 128 either side of x = 1000, which keeps them inside the fit
             // radius. The distance stays 1024 and the eye goal's z is 300 - 1024 = -724.
             s[0] = At(Fixed(872), Fixed(50), Fixed(300));
             s[1] = At(Fixed(1128), Fixed(50), Fixed(300));
         },
         -1,
         0,
         1024,
         {1000, 50, -724},
         {1000, 50, 300}},
        {"wider than the fit radius",
         [](FActorSnapshots& s)
         {
             // Now each slot is 256 from the centre, or 32 pixels on screen. The distance grows to
             // 1092, the value FramingDistance gives for root 128, and the eye goal's z becomes
             // 300 - 1092 = -792.
             s[0] = At(Fixed(744), Fixed(50), Fixed(300));
             s[1] = At(Fixed(1256), Fixed(50), Fixed(300));
         },
         -1,
         0,
         1092,
         {1000, 50, -792},
         {1000, 50, 300}},
        {"unmasked, skipped and absent slots do not count",
         [](FActorSnapshots& s)
         {
             // Slots 0 and 1 repeat the first row, and each further slot is ruled out by exactly
             // one condition. If any of them counted, its far-off x would shift the centre away
             // from 1000.
             s[0] = At(Fixed(872), Fixed(50), Fixed(300));
             s[1] = At(Fixed(1128), Fixed(50), Fixed(300));
             s[2] = At(Fixed(9000), Fixed(50), Fixed(300)); // outside the mask
             s[3] = At(Fixed(-9000), 0, 0);
             s[3].Skip = 1;
             s[4] = At(Fixed(5000), 0, 0);
             s[4].Present = 0;
         },
         0b11011,
         0,
         1024,
         {1000, 50, -724},
         {1000, 50, 300}},
        {"the height reaches above the slot",
         [](FActorSnapshots& s)
         {
             // A single slot has no spread, so the growth to 1092 comes from the height alone: 256
             // units up weigh the same as 256 units sideways. The target goal stays at the slot's
             // own position, so the height widens the distance without moving the centre.
             s[5] = At(0, 0, 0);
             s[5].HasHeight = 1;
             s[5].Size = 256;
         },
         -1,
         0,
         1092,
         {0, 0, -1092},
         {0, 0, 0}},
        {"skip heights ignores the height",
         [](FActorSnapshots& s)
         {
             s[5] = At(0, 0, 0);
             s[5].HasHeight = 1;
             s[5].Size = 256;
         },
         -1,
         1,
         1024,
         {0, 0, -1024},
         {0, 0, 0}},
        {"the centre halves toward zero before the shift",
         [](FActorSnapshots& s)
         {
             // The sum is -131073. Halving toward zero gives -65536, which shifts down to -1;
             // halving by a shift would give -65537 and end at -2.
             s[0] = At(-65537, 0, 0);
             s[1] = At(-65536, 0, 0);
         },
         -1,
         0,
         1024,
         {-1, 0, -1024},
         {-1, 0, 0}},
    };
    for (const FRow& row : rows)
    {
        // Slots start out absent, so a mask of -1 selects them all yet only the filled ones count.
        FActorSnapshots snapshots{};
        row.Fill(snapshots);
        FBattleCamera camera;
        camera.SkipHeights = row.SkipHeights;
        camera.ComputeFraming(row.Mask, snapshots, BattleGeometry());
        EXPECT_EQ(camera.Mask, row.Mask) << row.Name;
        EXPECT_EQ(camera.Distance, row.Distance) << row.Name;
        EXPECT_EQ(camera.EyeGoal, row.EyeGoal) << row.Name;
        EXPECT_EQ(camera.TargetGoal, row.TargetGoal) << row.Name;
    }
}

TEST(BattleCameraFraming, TiltRaisesTheEyeGoalAlongThePitch)
{
    // An eighth of a turn: the eye goal lies back along the tilted axis, above the target (y up is
    // negative) by distance x sin and back by distance x cos.
    FActorSnapshots snapshots{};
    snapshots[0] = At(0, 0, 0);
    FBattleCamera camera;
    camera.Pitch = 512;
    camera.ComputeFraming(-1, snapshots, BattleGeometry());
    // The expected goals below are built with a literal 1024, so they mean nothing if the distance
    // differs; the test stops here in that case.
    ASSERT_EQ(camera.Distance, 1024);
    // Sine and cosine carry 12 fractional bits, with 4096 as one. Taking them from the same
    // functions instead of writing literals keeps the expectation in step with their rounding.
    const std::int32_t sine = SinFixed(512);
    const std::int32_t cosine = CosFixed(512);
    EXPECT_EQ(camera.EyeGoal, (FShortVector{0, static_cast<std::int16_t>(-(1024 * sine >> 12)),
                                            static_cast<std::int16_t>(-(1024 * cosine >> 12))}));
    EXPECT_EQ(camera.TargetGoal, (FShortVector{0, 0, 0}));
}

TEST(BattleCameraFraming, ExtremePositionsWrap)
{
    FActorSnapshots snapshots{};
    // Without the wrap, the centre would come out as 32767 in x and -32768 in y, so the expected
    // -1 and 0 can only come from 32-bit wrapping sums.
    snapshots[0] = At(INT32_MAX, INT32_MIN, 0);
    snapshots[1] = At(INT32_MAX, INT32_MIN, 0);
    FBattleCamera camera;
    camera.ComputeFraming(-1, snapshots, BattleGeometry());
    // x: min + max = 0x7FFFFFFE + 0x7FFFFFFF wraps to -3, halved to -1; y: the sum wraps to 0.
    EXPECT_EQ(camera.TargetGoal, (FShortVector{-1, 0, 0}));
}

TEST(BattleCameraFraming, NoCountedSlotKeepsGoalsAndDistanceButTakesTheMask)
{
    FActorSnapshots snapshots{};
    snapshots[0] = At(Fixed(100), 0, 0);
    snapshots[0].Present = 0;
    snapshots[2] = At(Fixed(200), 0, 0);
    snapshots[2].Skip = 1;
    snapshots[1] = At(Fixed(300), 0, 0); // present but outside the mask
    FBattleCamera camera;
    camera.EyeGoal = {1, 2, 3};
    camera.TargetGoal = {4, 5, 6};
    // Wider than 16 bits on purpose: Focus returns and stores in LastDistance only the low half,
    // 0x2345, while Distance keeps the full value.
    camera.Distance = 0x12345;
    FReleaseRecorder listener;
    camera.Listener = &listener;

    // Finding nothing to frame is not a refusal. The mask, mode, motion and sprite release all
    // take effect, and the old goals remain in force.
    EXPECT_EQ(camera.Focus(0b101, snapshots, BattleGeometry()), 0x2345);
    EXPECT_EQ(camera.Mask, 0b101);
    EXPECT_EQ(camera.EyeGoal, (FShortVector{1, 2, 3}));
    EXPECT_EQ(camera.TargetGoal, (FShortVector{4, 5, 6}));
    EXPECT_EQ(camera.Distance, 0x12345);
    EXPECT_EQ(camera.LastDistance, 0x2345);
    EXPECT_EQ(camera.Mode, BattleCameraMode::Framing);
    EXPECT_EQ(camera.Motion, BattleCameraMotion::Ease);
    EXPECT_EQ(listener.Releases, 1);
}

TEST(BattleCameraFocus, FramesTheMaskAndReturnsTheDistance)
{
    FActorSnapshots snapshots{};
    snapshots[3] = At(Fixed(-256), 0, 0);
    snapshots[4] = At(Fixed(256), 0, 0);
    FBattleCamera camera;
    // Starting frozen and still makes the switch to framing and easing visible; the camera's
    // defaults could hide a missing write.
    camera.Motion = BattleCameraMotion::Still;
    camera.Mode = BattleCameraMode::Frozen;
    FReleaseRecorder listener;
    camera.Listener = &listener;

    EXPECT_EQ(camera.Focus(0b11000, snapshots, BattleGeometry()), 1092);
    EXPECT_EQ(camera.LastDistance, 1092);
    EXPECT_EQ(camera.EyeGoal, (FShortVector{0, 0, -1092}));
    EXPECT_EQ(camera.Mode, BattleCameraMode::Framing);
    EXPECT_EQ(camera.Motion, BattleCameraMotion::Ease);
    EXPECT_EQ(listener.Releases, 1);
}

TEST(BattleCameraLock, BlocksFocusResumeAndFreeze)
{
    FActorSnapshots snapshots{};
    snapshots[0] = At(Fixed(500), 0, 0);
    struct FRow
    {
        std::string Name;
        std::function<void(FBattleCamera&)> Call;
    };
    // Each call would alter at least one preset field on an unlocked camera. A locked Focus still
    // returns a value, the low 16 bits of the distance it already had: 0x15678 gives 0x5678.
    const std::vector<FRow> rows = {
        {"focus",
         [&snapshots](FBattleCamera& c) { EXPECT_EQ(c.Focus(1, snapshots, BattleGeometry()), 0x5678); }},
        {"resume framing", [](FBattleCamera& c) { c.ResumeFraming(); }},
        {"freeze", [](FBattleCamera& c) { c.Freeze(); }},
    };
    for (const FRow& row : rows)
    {
        FBattleCamera camera;
        FReleaseRecorder listener;
        camera.Listener = &listener;
        camera.Lock = 1;
        camera.Mode = BattleCameraMode::FixedGoals;
        camera.Motion = BattleCameraMotion::Ease;
        camera.Mask = 0b110;
        camera.Distance = 0x15678;
        camera.EyeGoal = {7, 8, 9};
        row.Call(camera);
        EXPECT_EQ(camera.Mode, BattleCameraMode::FixedGoals) << row.Name;
        EXPECT_EQ(camera.Motion, BattleCameraMotion::Ease) << row.Name;
        EXPECT_EQ(camera.Mask, 0b110) << row.Name;
        EXPECT_EQ(camera.Distance, 0x15678) << row.Name;
        EXPECT_EQ(camera.EyeGoal, (FShortVector{7, 8, 9})) << row.Name;
        EXPECT_EQ(listener.Releases, 0) << row.Name;
    }
}

TEST(BattleCameraModes, ResetResumeAndFreezeWhenUnlocked)
{
    FBattleCamera camera;
    FReleaseRecorder listener;
    camera.Listener = &listener;
    camera.Eye = {1, 2, 3};
    camera.EaseFactor = 4096;
    camera.Mask = 0b1;
    camera.Motion = BattleCameraMotion::Still;
    camera.Mode = BattleCameraMode::Frozen;

    // Reset restores the ease factor, mask, motion and mode but leaves the eye where it was, so
    // the camera does not jump. The release count runs on through the whole test, which is why
    // later checks expect totals.
    camera.Reset();
    EXPECT_EQ(camera.EaseFactor, 512);
    EXPECT_EQ(camera.Mask, -1);
    EXPECT_EQ(camera.Motion, BattleCameraMotion::Ease);
    EXPECT_EQ(camera.Mode, BattleCameraMode::Idle);
    EXPECT_EQ(camera.Eye, (FShortVector{1, 2, 3}));
    EXPECT_EQ(listener.Releases, 1);

    // Freezing stops the motion without releasing the sprites, so the count stays at 1.
    camera.Freeze();
    EXPECT_EQ(camera.Mode, BattleCameraMode::Frozen);
    EXPECT_EQ(camera.Motion, BattleCameraMotion::Still);
    EXPECT_EQ(listener.Releases, 1);

    // Resuming must reuse whatever mask is set, unlike Reset, which widens it to all slots.
    camera.Mask = 0b1010;
    camera.ResumeFraming();
    EXPECT_EQ(camera.Mode, BattleCameraMode::Framing);
    EXPECT_EQ(camera.Motion, BattleCameraMotion::Ease);
    EXPECT_EQ(camera.Mask, 0b1010);
    EXPECT_EQ(listener.Releases, 2);

    // The listener is optional: both calls below would notify one, and must work without it.
    camera.Listener = nullptr;
    camera.Reset();
    camera.SetMode(BattleCameraMode::Idle);
    EXPECT_EQ(camera.Mode, BattleCameraMode::Idle);
}

TEST(BattleCameraModes, SetModeRows)
{
    struct FRow
    {
        std::int32_t Mode;
        std::int32_t Motion;
        int Releases;
        bool TakesPoints;
    };
    // Modes 2 and 4 are the ones that release nothing, and 4 alone stops the motion. The unnamed
    // values 3 and 7 behave like 0 and 1, and the number is stored as given.
    const FRow rows[] = {
        {0, BattleCameraMotion::Ease, 1, false},  {1, BattleCameraMotion::Ease, 1, false},
        {2, BattleCameraMotion::Ease, 0, true},   {3, BattleCameraMotion::Ease, 1, false},
        {4, BattleCameraMotion::Still, 0, false}, {7, BattleCameraMotion::Ease, 1, false},
    };
    for (const FRow& row : rows)
    {
        FBattleCamera camera;
        FReleaseRecorder listener;
        camera.Listener = &listener;
        // A motion that no row expects, so every row proves that SetMode wrote the field.
        camera.Motion = 3;
        camera.EyeGoal = {-32768, -1, 5};
        camera.TargetGoal = {32767, 0, -7};
        camera.EyePoint = {11, 12, 13};
        camera.SetMode(row.Mode);
        EXPECT_EQ(camera.Mode, row.Mode);
        EXPECT_EQ(camera.Motion, row.Motion) << "mode " << row.Mode;
        EXPECT_EQ(listener.Releases, row.Releases) << "mode " << row.Mode;
        if (row.TakesPoints)
        {
            // Entering mode 2 turns the current goals into 16.16 points, -1 becoming -65536. Step
            // later shifts the points back down to goals, so the switch by itself leaves the goals
            // unchanged.
            EXPECT_EQ(camera.EyePoint, (FLongVector{INT32_MIN, -65536, Fixed(5)}));
            EXPECT_EQ(camera.TargetPoint, (FLongVector{Fixed(32767), 0, Fixed(-7)}));
        }
        else
            EXPECT_EQ(camera.EyePoint, (FLongVector{11, 12, 13})) << "mode " << row.Mode;
    }
}

TEST(EaseTowards, StepsByTheFactorAndSnapsWhenEveryStepIsZero)
{
    struct FRow
    {
        std::string Name;
        FShortVector Point;
        FShortVector Goal;
        std::int32_t Factor;
        FShortVector Expected;
    };
    // Each axis moves by difference x factor >> 12, an eighth at 512. The shift rounds down: 7 x
    // 512 gives 0, but -7 x 512 gives -1. Small rises therefore stall while small falls keep
    // moving, and the snap closes the remaining gap once all three steps are 0. The clamp limits
    // the step, not the overshoot: 30000 at factor 8192 asks for 60000 and lands on 32767, past
    // the goal.
    const std::vector<FRow> rows = {
        {"differences of at most 7 snap", {0, 0, 0}, {7, 7, 7}, 512, {7, 7, 7}},
        {"a difference of 8 moves that axis by 1", {0, 0, 0}, {8, 3, 5}, 512, {1, 0, 0}},
        {"-7 rounds down to a step of -1", {7, 0, 0}, {0, 0, 0}, 512, {6, 0, 0}},
        {"-1 steps onto the goal", {0, 0, 1}, {0, 0, 0}, 512, {0, 0, 0}},
        {"a small rise does not snap once another axis moves", {0, 0, 7}, {-16, 0, 10}, 512, {-2, 0, 7}},
        {"factor 4096 takes the whole difference", {100, -200, 300}, {0, 0, 0}, 4096, {0, 0, 0}},
        {"the step clamps to 16 bits", {0, 0, 0}, {30000, 0, 0}, 8192, {32767, 0, 0}},
        {"equal points stay", {5, 6, 7}, {5, 6, 7}, 512, {5, 6, 7}},
    };
    for (const FRow& row : rows)
    {
        FShortVector point = row.Point;
        EaseTowards(point, row.Goal, row.Factor);
        EXPECT_EQ(point, row.Expected) << row.Name;
    }
}

// Axis directions of power-of-two length normalise to exactly 4,096 (other lengths land a few units off
// by the console's table).
TEST(LookAtTransform, RowsAreRightUpForwardAndTheEyeMovesToTheOrigin)
{
    struct FRow
    {
        FShortVector Eye;
        FShortVector Target;
        std::array<std::int16_t, 9> Matrix;
        FLongVector Translation;
    };
    // The translation is minus the eye measured along each matrix row. In the third row right is
    // -z, up is +y and forward is +x, so the eye (10, 20, 30) gives 30, -20 and -10.
    const FRow rows[] = {
        {{0, 0, 0}, {0, 0, 128}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 0}},
        {{0, 0, -1024}, {0, 0, 0}, {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 1024}},
        {{10, 20, 30}, {138, 20, 30}, {0, 0, -4096, 0, 4096, 0, 4096, 0, 0}, {30, -20, -10}},
        {{10, 20, 30}, {10, 20, -98}, {-4096, 0, 0, 0, 4096, 0, 0, 0, -4096}, {10, -20, 30}},
    };
    for (const FRow& row : rows)
    {
        const FFixedTransform view = LookAtTransform(row.Eye, row.Target, {0, 4096, 0});
        EXPECT_EQ(view.Matrix, row.Matrix) << row.Target.X << "," << row.Target.Z;
        EXPECT_EQ(view.Translation, row.Translation) << row.Target.X << "," << row.Target.Z;
    }
}

TEST(BattleCameraView, BuildViewAddsTheOffsetToTheTranslation)
{
    FBattleCamera camera;
    camera.Eye = {0, 0, -1024};
    camera.Target = {0, 0, 0};
    // The offset is added after the rotation, in view space: the eye's 1024 plus 5 gives a z of
    // 1029.
    camera.BuildView({3, -4, 5});
    EXPECT_EQ(camera.View.Matrix, FFixedTransform::Identity().Matrix);
    EXPECT_EQ(camera.View.Translation, (FLongVector{3, -4, 1029}));
}

// The console's square root rounds down by its table: sqrt(8192) is 90.
TEST(BattleCameraStep, MeasuresDistanceYawAndPitch)
{
    const FArctangentTable table = Varnoth::Test::MakeTestArctangentTable();
    struct FRow
    {
        FShortVector Eye;
        FShortVector Target;
        std::int32_t FullDistance;
        std::int16_t Yaw;
        std::int16_t Pitch;
    };
    // A full turn is 4096. Yaw is 0 along +x and -1024 along +z, and straight along -x reads
    // -2048, not 2048. Pitch is positive when the target is above the eye, that is at a smaller y,
    // so a camera raised by a positive Pitch setting measures a negative PitchAngle. Coinciding
    // points give 0 for all three.
    const FRow rows[] = {
        {{0, 0, 0}, {64, 0, 64}, 90, -512, 0},
        {{0, 0, 0}, {0, -64, 64}, 90, -1024, 512},
        {{10, 20, 30}, {10, 20, -226}, 256, 1024, 0},
        {{0, 0, 0}, {-64, 64, 0}, 90, -2048, -512},
        {{5, 5, 5}, {5, 5, 5}, 0, 0, 0},
    };
    for (const FRow& row : rows)
    {
        FBattleCamera camera;
        // Standing still keeps Step from easing the points away before it measures them.
        camera.Motion = BattleCameraMotion::Still;
        camera.Eye = row.Eye;
        camera.Target = row.Target;
        camera.Step(FActorSnapshots{}, BattleGeometry(), table);
        EXPECT_EQ(camera.FullDistance, row.FullDistance) << row.Target.X << "," << row.Target.Y;
        EXPECT_EQ(camera.YawAngle, row.Yaw) << row.Target.X << "," << row.Target.Y;
        EXPECT_EQ(camera.PitchAngle, row.Pitch) << row.Target.X << "," << row.Target.Y;
        EXPECT_EQ(camera.Eye, row.Eye);
    }
}

TEST(BattleCameraStep, GoalsComeFromTheModeAndTheCameraEasesTowardThem)
{
    const FArctangentTable table = Varnoth::Test::MakeTestArctangentTable();
    FActorSnapshots snapshots{};
    snapshots[0] = At(Fixed(-128), 0, 0);
    snapshots[1] = At(Fixed(128), 0, 0);

    // Mode 1 frames the kept mask.
    FBattleCamera framing;
    framing.Mode = BattleCameraMode::Framing;
    framing.Mask = 0b11;
    // A factor of 4096 covers the whole difference in one step, so the eye can be compared with
    // the goal directly.
    framing.EaseFactor = 4096;
    framing.Step(snapshots, BattleGeometry(), table);
    EXPECT_EQ(framing.EyeGoal, (FShortVector{0, 0, -1024}));
    EXPECT_EQ(framing.Eye, (FShortVector{0, 0, -1024}));
    EXPECT_EQ(framing.FullDistance, 1024);

    // Mode 2 takes the integer parts of the 16.16 points.
    FBattleCamera fixed;
    fixed.Mode = BattleCameraMode::FixedGoals;
    fixed.EaseFactor = 4096;
    // The shift rounds down: 0x58000 is 5.5 and becomes 5, while -1, a tiny fraction below zero,
    // becomes -1 and not 0.
    fixed.EyePoint = {0x58000, -1, -Fixed(1)};
    fixed.TargetPoint = {INT32_MAX, 0, Fixed(100)};
    fixed.Step(snapshots, BattleGeometry(), table);
    EXPECT_EQ(fixed.EyeGoal, (FShortVector{5, -1, -1}));
    EXPECT_EQ(fixed.TargetGoal, (FShortVector{32767, 0, 100}));
    EXPECT_EQ(fixed.Eye, (FShortVector{5, -1, -1}));
    EXPECT_EQ(fixed.Target, (FShortVector{32767, 0, 100}));

    // Mode 0 keeps the goals; motion 1 eases by the factor, motion 5 stands still.
    FBattleCamera idle;
    // This camera relies on its defaults, idle mode and easing at 512, so one step covers an
    // eighth of 80, which is 10. Were it still easing, the second step would move the eye on by 70
    // x 512 >> 12 = 8, to 18.
    idle.EyeGoal = {80, 0, 0};
    idle.TargetGoal = {0, -80, 0};
    idle.Step(snapshots, BattleGeometry(), table);
    EXPECT_EQ(idle.Eye, (FShortVector{10, 0, 0}));
    EXPECT_EQ(idle.Target, (FShortVector{0, -10, 0}));
    idle.Motion = BattleCameraMotion::Still;
    idle.Step(snapshots, BattleGeometry(), table);
    EXPECT_EQ(idle.Eye, (FShortVector{10, 0, 0}));
}

} // namespace
} // namespace Varnoth
