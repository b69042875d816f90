// The gear performers' motion and UpdatePoses over the pose test gear (a walk of four keys and stride 40,
// the body at -100 at rest): cross-fades between motion kinds, steps, jumps, turns, the clocks of each
// locomotion and loop, and what UpdatePoses leaves in the slot model.

#include "core/fielddraw/GearPerformers.h"
#include "tests/support/fielddraw/GearPoseFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

float BodyHeight(const FPose& pose)
{
    return pose.size() > 1 ? pose[1].Translation[1] : std::numeric_limits<float>::quiet_NaN();
}

void Frame(Support::FPoseGearPerformers& f, bool passed = true)
{
    const FOptionalError fault = f.Performers.UpdatePoses(passed);
    ASSERT_FALSE(fault) << fault.ErrorText();
}

// A performer of gear `gear` already moving in `kind`, turned to `facing`.
void StartMoving(Support::FPoseGearPerformers& f, std::uint8_t kind, std::int16_t facing)
{
    FGearPerformerEntry& e = f.Entry();
    e.MotionKind = e.CurrentKind = kind;
    e.Facing = e.TurningFacing = facing;
    e.Started = 1;
}

// From standing (the base pose, its bottom 5 off the ground) to running on a walk whose keys all hold the
// body at -80 (the run's ground offset is the walk's lowest bottom, 25): pose and ground offset blend over
// six frames, and the root rises with the offset.
TEST(GearPerformerMotionTest, AChangeOfMotionKindBlendsPoseAndGroundOffsetOverSixFrames)
{
    Support::FPoseGearOptions options;
    options.Tracks.push_back({2, {{-80, -80, -80, -80}, 40}});
    Support::FPoseGearPerformers f(options);
    ASSERT_TRUE(f.Build());
    FGearPerformerEntry& e = f.Entry();
    Frame(f);
    EXPECT_EQ(BodyHeight(e.CurrentPose), -100.0f);
    EXPECT_EQ(e.CurrentGroundOffset, 5.0f);

    e.MotionKind = 3;
    for (int k = 1; k <= 7; ++k)
    {
        SCOPED_TRACE(k);
        Frame(f);
        const float done = static_cast<float>(std::min(k, 6)) / 6.0f;
        EXPECT_EQ(e.CrossFade, std::max(6 - k, 0));
        EXPECT_NEAR(BodyHeight(e.CurrentPose), -100.0f + 20.0f * done, 1e-4f);
        EXPECT_NEAR(e.CurrentGroundOffset, 5.0f + 20.0f * done, 1e-4f);
        EXPECT_EQ(e.PreviousGroundOffset, 5.0f);
        EXPECT_EQ(f.Slot().Skeleton[0].Translation.Y, -std::lround(5.0f + 20.0f * done));
        EXPECT_EQ(f.Slot().Skeleton[1].Translation.Y, std::lround(-100.0f + 20.0f * done));
    }
}

// One step of a walking performer (facing 1,024) by each displacement: it turns towards where it goes only
// with a scroll offset and a move of 4 to 256 units, its cloth step is the move cut to the stride a key
// allows (40 / 4 x 0.625), and its clock advances by the move over the stride (4 keys of 4,096 for 25
// units), but at least half a key.
TEST(GearPerformerMotionTest, AWalkTurnsStepsAndAdvancesByTheMoveUnlessItIsAJump)
{
    struct FCase
    {
        const char* Name;
        std::array<std::int32_t, 2> Scroll;
        std::optional<std::array<float, 2>> Given;
        std::array<std::int32_t, 2> Moved; // units, without a given displacement
        std::int16_t Turning;
        std::array<float, 2> Step;
        std::int32_t Clock;
    };
    const FCase cases[] = {
        {"a step of 10", {1, 1}, std::array{10.0f, 0.0f}, {}, 768, {-6.25f, 0.0f}, 6553},
        {"a step of 10 without scrolling", {0, 0}, std::array{10.0f, 0.0f}, {}, 1024, {-6.25f, 0.0f}, 6553},
        {"a step from the positions less the scroll",
         {1, 0},
         std::nullopt,
         {11, 0},
         768,
         {-6.25f, 0.0f},
         6553},
        {"a step of 256 towards -z", {1, 1}, std::array{0.0f, 256.0f}, {}, 1280, {0.0f, -6.25f}, 3932},
        {"a step of 3 is too short to turn by",
         {1, 1},
         std::array{3.0f, 0.0f},
         {},
         1024,
         {-3.0f, 0.0f},
         2048},
        {"standing", {1, 1}, std::array{0.0f, 0.0f}, {}, 1024, {0.0f, 0.0f}, 2048},
        {"a jump of 300", {1, 1}, std::array{300.0f, 0.0f}, {}, 1024, {0.0f, 0.0f}, 2048},
        {"a jump of 200 both ways", {1, 1}, std::array{200.0f, 200.0f}, {}, 1024, {0.0f, 0.0f}, 2048},
        {"a displacement that is not a number",
         {1, 1},
         std::array{std::nanf(""), 0.0f},
         {},
         1024,
         {0.0f, 0.0f},
         2048},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FPoseGearPerformers f;
        ASSERT_TRUE(f.Build());
        FGearPerformerEntry& e = f.Entry();
        StartMoving(f, 2, 1024);
        e.ScrollOffset = c.Scroll;
        e.DisplacementGiven = c.Given ? 1 : 0;
        e.Displacement = c.Given.value_or(std::array{0.0f, 0.0f});
        e.PreviousPosition = {-(1 << 16), 0, 0};
        e.Position = {(c.Moved[0] - 1) * 65536, 0, c.Moved[1] * 65536};
        StepPerformerMotion(f.Performers, e);
        EXPECT_EQ(e.TurningFacing, c.Turning);
        EXPECT_FLOAT_EQ(e.Step[0], c.Step[0]);
        EXPECT_FLOAT_EQ(e.Step[1], c.Step[1]);
        EXPECT_EQ(e.Clock, c.Clock);
        EXPECT_EQ(e.CrossFade, 0);
    }
}

TEST(GearPerformerMotionTest, TheTurnTakesTheShortWayByAtMost256AFrame)
{
    struct FCase
    {
        std::int16_t From;
        std::int16_t Facing;
        std::int16_t After;
    };
    const FCase cases[] = {
        {100, 4000, 4000}, // back through 0
        {4000, 100, 100},  // on through 0
        {0, 1000, 256},    {1000, 0, 744},      {0, 2048, 256},
        {0, 2049, 3840},   {3000, -1000, 3096}, // a facing of -1,000 is 3,096
        {10, 10, 10},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.Facing);
        Support::FPoseGearPerformers f;
        ASSERT_TRUE(f.Build());
        StartMoving(f, 1, c.From);
        f.Entry().Facing = c.Facing;
        StepPerformerMotion(f.Performers, f.Entry());
        EXPECT_EQ(f.Entry().TurningFacing, c.After);
        EXPECT_EQ(f.Entry().Clock, 0);
    }

    // Frame by frame, with the root turned a quarter on from the facing.
    Support::FPoseGearPerformers f;
    ASSERT_TRUE(f.Build());
    Frame(f);
    f.Entry().Facing = 1000;
    for (const std::int16_t turning : {256, 512, 768, 1000, 1000})
    {
        Frame(f);
        EXPECT_EQ(f.Entry().TurningFacing, turning);
        EXPECT_EQ(f.Slot().Skeleton[0].Angles,
                  (FShortVector{0, static_cast<std::int16_t>((turning + 3072) & 0xFFF), 0}));
    }
}

// Gear 7 runs its walk by 1/24 of the cycle a frame however far it moves; a run starts half way round.
TEST(GearPerformerMotionTest, LocomotionTwoAdvancesItsCycleByAFixedShareAFrame)
{
    Support::FPoseGearPerformers f(Support::FPoseGearOptions{}, 7);
    ASSERT_TRUE(f.Build());
    ASSERT_EQ(f.Set->Locomotion, 2);
    FGearPerformerEntry& e = f.Entry();
    Frame(f);
    e.MotionKind = 3;
    e.DisplacementGiven = 1;
    const std::array<float, 2> moves[] = {{0.0f, 0.0f}, {10.0f, 0.0f}, {300.0f, 0.0f}, {1.0f, 1.0f}};
    std::int32_t clock = 8192;
    for (int frame = 0; frame < 14; ++frame)
    {
        SCOPED_TRACE(frame);
        e.Displacement = moves[frame % 4];
        Frame(f);
        clock = (clock + 16384 / 24) % 16384;
        EXPECT_EQ(e.Clock, clock);
        EXPECT_EQ(e.CurrentGroundOffset, 5.0f); // its bottom, whatever the kind
    }
    EXPECT_EQ(clock, 1356); // wrapped once

    // The run's step is cut to a whole key's stride.
    e.Displacement = {20.0f, 0.0f};
    Frame(f);
    EXPECT_FLOAT_EQ(e.Step[0], -10.0f);
}

// Kind 5 loops the pose kind's track (two keys: the body at -100, -90), kind 6 the extra pose's (record 5:
// -100, -95, -90), a key a frame.
TEST(GearPerformerMotionTest, KindsFiveAndSixLoopTheirTracksAKeyAFrame)
{
    struct FCase
    {
        std::uint8_t Kind;
        std::vector<std::int32_t> Clocks;
        std::vector<float> Heights;
    };
    const FCase cases[] = {
        {5, {0, 4096, 0, 4096}, {-100.0f, -90.0f, -100.0f, -90.0f}},
        {6, {0, 4096, 8192, 0}, {-100.0f, -95.0f, -90.0f, -100.0f}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int{c.Kind});
        Support::FPoseGearPerformers f;
        FKnownGearSprite row;
        row.PartyGear = 1;
        row.ExtraPose = 5;
        ASSERT_TRUE(f.Build(&row));
        f.Entry().MotionKind = c.Kind;
        for (std::size_t frame = 0; frame < c.Clocks.size(); ++frame)
        {
            Frame(f);
            EXPECT_EQ(f.Entry().Clock, c.Clocks[frame]) << frame;
            EXPECT_EQ(BodyHeight(f.Entry().CurrentPose), c.Heights[frame]) << frame;
        }
    }
}

// Each frame's drawn flag, when no frame passed, is last frame's; a performer not drawn is hidden and starts
// again (kind, facing, clock, cross-fade) when it is drawn once more; only a passed frame steps it.
TEST(GearPerformerMotionTest, UpdatePosesHidesPerformersNotDrawnAndStepsOnlyWhenAFramePassed)
{
    struct FCase
    {
        const char* Name;
        bool Passed;
        std::uint8_t Last, This;
        bool Drawn, Stepped;
    };
    const FCase cases[] = {
        {"a frame passed, drawn", true, 0, 1, true, true},
        {"a frame passed, not drawn", true, 1, 0, false, false},
        {"no frame passed, drawn last frame", false, 1, 0, true, false},
        {"no frame passed, not drawn last frame", false, 0, 1, false, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FPoseGearPerformers f;
        ASSERT_TRUE(f.Build());
        FGearPerformerEntry& e = f.Entry();
        Frame(f);
        ASSERT_EQ(e.Started, 1);
        ASSERT_EQ(f.Slot().Visible, 1);
        e.MotionKind = 3;
        e.Facing = 500;
        e.Position = {3 << 16, 0, 0};
        e.DrawnLastFrame = c.Last;
        e.DrawnThisFrame = c.This;
        Frame(f, c.Passed);
        EXPECT_EQ(e.DrawnThisFrame, c.Drawn ? 1 : 0);
        EXPECT_EQ(f.Slot().Visible, c.Drawn ? 1 : 0);
        EXPECT_EQ(e.Started, c.Drawn ? 1 : 0);
        EXPECT_EQ(e.CurrentKind, c.Stepped ? 3 : 1);
        EXPECT_EQ(e.TurningFacing, c.Stepped ? 256 : 0);
        EXPECT_EQ(e.PreviousPosition[0], c.Drawn ? 3 << 16 : 0);
        if (c.Drawn)
            continue;
        // Drawn again: started afresh in the kind it now has.
        e.DrawnThisFrame = e.DrawnLastFrame = 1;
        e.Clock = 999;
        e.CrossFade = 4;
        Frame(f);
        EXPECT_EQ(f.Slot().Visible, 1);
        EXPECT_EQ(e.CurrentKind, 3);
        EXPECT_EQ(e.TurningFacing, 500);
        EXPECT_EQ(e.Clock, 0);
        EXPECT_EQ(e.CrossFade, 0);
    }
}

// The slot model stands where the entry is, at its scale: the root lifted by (y - ground height - height
// offset) / scale less the ground offset (the bottom, 5), turned a quarter on from the facing, and a float
// transform of the scale at (x, ground height, z). A scale of 0, or one that is not a number, saturates or
// gives 0 rather than leaving the 32 bits.
TEST(GearPerformerMotionTest, UpdatePosesPlacesTheSlotModelAtTheEntrysPositionAndScale)
{
    struct FCase
    {
        float Scale;
        std::int32_t Y;
        std::int32_t RootY;
    };
    const FCase cases[] = {
        {2.0f, -20, -15}, // (-20 + 3 - 2) / 2 - 5 = -14.5
        {1.0f, 0, -4},
        {0.0f, -20, std::numeric_limits<std::int32_t>::min()},
        {0.0f, 0, std::numeric_limits<std::int32_t>::max()},
        {std::nanf(""), 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Scale);
        Support::FPoseGearPerformers f;
        ASSERT_TRUE(f.Build());
        FGearPerformerEntry& e = f.Entry();
        e.Position = {5 << 16, c.Y * 65536, 7 << 16};
        e.GroundHeight = -3;
        e.HeightOffset = 2.0f;
        e.Scale = c.Scale;
        e.Facing = 100;
        f.Slot().FloorHeight = 40;
        Frame(f);
        const FGearModelSlot& slot = f.Slot();
        EXPECT_EQ(slot.Skeleton[0].Angles, (FShortVector{0, 3172, 0}));
        EXPECT_EQ(slot.Skeleton[0].Translation, (FLongVector{0, c.RootY, 0}));
        EXPECT_EQ(slot.Skeleton[1].Translation, (FLongVector{0, -100, 0}));
        EXPECT_EQ(slot.HasFloatTransform, 1);
        if (!std::isnan(c.Scale))
        {
            EXPECT_EQ(slot.FloatTransform.Matrix,
                      (std::array<float, 9>{c.Scale, 0, 0, 0, c.Scale, 0, 0, 0, c.Scale}));
        }
        EXPECT_EQ(slot.FloatTransform.Translation, (FFloatVector{5.0f, -3.0f, 7.0f}));
        EXPECT_EQ(slot.FloorHeight, 0);
        EXPECT_EQ(slot.Visible, 1);
        EXPECT_EQ(f.Models().DrawStates[0].Animated, 1); // the model set was stepped
    }
}

// A walking performer's cloth points (in world space) are carried by its rounded step, wrapping in 16
// bits; a move of (6, 8) makes a step of (-3.75, -5).
TEST(GearPerformerMotionTest, ClothPointsMoveByTheRoundedStep)
{
    Support::FPoseGearPerformers f;
    ASSERT_TRUE(f.Build());
    FGearPerformerEntry& e = f.Entry();
    e.MotionKind = 2;
    Frame(f);
    ASSERT_FALSE(f.Slot().Cloths.empty());
    for (FCloth& cloth : f.Slot().Cloths)
        cloth.Bone = -1; // so that the model set's own cloth step leaves them
    f.Slot().Cloths[0].Points[0].X = -32768;
    const std::vector<FCloth> before = f.Slot().Cloths;
    e.DisplacementGiven = 1;
    e.Displacement = {6.0f, 8.0f};
    Frame(f);
    Frame(f);
    ASSERT_EQ(f.Slot().Cloths.size(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k)
        for (std::size_t i = 0; i < before[k].Points.size(); ++i)
        {
            const FClothPoint& was = before[k].Points[i];
            const FClothPoint& now = f.Slot().Cloths[k].Points[i];
            EXPECT_EQ(now.X, static_cast<std::int16_t>(was.X - 8));
            EXPECT_EQ(now.Y, was.Y);
            EXPECT_EQ(now.Z, static_cast<std::int16_t>(was.Z - 10));
        }
    EXPECT_EQ(f.Slot().Cloths[0].Points[0].X, 32760);
}

// Every model set is stepped in order and the first fault comes back; entries without a set, a slot or a
// pose set are passed over.
TEST(GearPerformerMotionTest, UpdatePosesReturnsTheFirstModelSetsStepFault)
{
    Support::FPoseGearPerformers f;
    ASSERT_TRUE(f.Build());
    f.Performers.ModelSets.emplace_back();
    for (const char* text : {"the first", "the second"})
    {
        FPerformerModelSet& set = f.Performers.ModelSets.emplace_back();
        set.Models = std::make_unique<FGearModels>();
        set.Models->Fail(text);
    }
    for (const std::int32_t modelSet : {-1, 1, 2, 9})
    {
        FGearPerformerEntry& other = f.Performers.AddEntry(modelSet);
        other.ModelSet = modelSet;
        other.Slot = 0;
        other.PoseSet = f.Set;
        other.DrawnThisFrame = 1;
    }
    FGearPerformerEntry& withoutPoses = f.Performers.AddEntry(20);
    withoutPoses.ModelSet = 0;
    withoutPoses.Slot = 0;
    withoutPoses.DrawnThisFrame = 0;

    const FOptionalError fault = f.Performers.UpdatePoses(true);
    EXPECT_EQ(fault.ErrorText(), "the gears' models: the first");
    EXPECT_EQ(f.Models().PulsePhase, 56);
    EXPECT_EQ(f.Slot().Visible, 1);
    for (std::size_t i = 1; i < f.Performers.Entries.size(); ++i)
        EXPECT_EQ(f.Performers.Entries[i].Started, 0) << i;
}

} // namespace
} // namespace Varnoth
