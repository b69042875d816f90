// A performer's frame, worked by hand on a one-legged performer: bones following the performer's, the
// leg solve bending, reaching, pushed out and left alone, the lift and its weight, alternative bones,
// short performer skeletons, the limb-end fix-ups, and gear A's pose turned into gear B's.

#include "core/gear/GearPerformer.h"
#include "tests/support/gear/GearPairFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using FRows = std::array<std::int16_t, 9>;
constexpr FRows Unturned{4096, 0, 0, 0, 4096, 0, 0, 0, 4096};

FFixedTransform Transform(const FRows& rows, const FLongVector& translation)
{
    FFixedTransform t;
    t.Matrix = rows;
    t.Translation = translation;
    return t;
}

// The leg at rest under a pelvis at (0, y, 0): hip on the pelvis, knee and ankle straight below it.
std::vector<FFixedTransform> StraightLeg(std::int32_t y, std::int32_t thigh = 100, std::int32_t shin = 100)
{
    return {Transform(Unturned, {0, y, 0}), Transform(Unturned, {0, y, 0}),
            Transform(Unturned, {0, y + thigh, 0}), Transform(Unturned, {0, y + thigh + shin, 0})};
}

std::vector<FFixedTransform> Worlds(const FSkeleton& drawn)
{
    std::vector<FFixedTransform> worlds;
    for (std::size_t i = 1; i < drawn.size(); ++i)
        worlds.push_back(drawn[i].World);
    return worlds;
}

double Distance(const FLongVector& a, const FLongVector& b)
{
    const double x = double(a.X) - b.X, y = double(a.Y) - b.Y, z = double(a.Z) - b.Z;
    return std::sqrt(x * x + y * y + z * z);
}

TEST(PerformerGeometryTest, AStraightLegBendsTowardPlusZ)
{
    Support::FTestLegPerformer leg;
    leg.Place(2, {0, -50, 0}); // 150 below the hip: the knee must go somewhere
    const FSkeleton drawn = leg.Frame();
    ASSERT_EQ(drawn.size(), 5u);
    // reach 150: the knee 75 along the leg and sqrt(100² - 75²) = 66.14 toward +z; the thigh turned about
    // x by the angle of cosine 0.75 (sine 0.6614: 2,709 in 4.12), the shin back by the same.
    const std::vector<FFixedTransform> expected = {
        Transform(Unturned, {0, -200, 0}),
        Transform({4096, 0, 0, 0, 3072, -2709, 0, 2709, 3072}, {0, -200, 0}),
        Transform({4096, 0, 0, 0, 3072, 2709, 0, -2709, 3072}, {0, -125, 66}),
        Transform({4096, 0, 0, 0, 3072, 2709, 0, -2709, 3072}, {0, -50, 0}),
    };
    EXPECT_EQ(Worlds(drawn), expected);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(drawn[i].Shown, 1) << i;
}

TEST(PerformerGeometryTest, TargetsWithinReachOnEverySideAreReachedWithoutLowering)
{
    const FLongVector targets[] = {{0, 0, 0},     {100, -200, 0},  {-120, -100, 0}, {0, -200, -150},
                                   {80, -60, 90}, {-50, -330, 20}, {0, -10, 0},     {140, -200, -140}};
    for (const FLongVector& target : targets)
    {
        Support::FTestLegPerformer leg;
        leg.Place(2, target);
        const FSkeleton drawn = leg.Frame();
        EXPECT_EQ(drawn[1].World.Translation, (FLongVector{0, -200, 0})) << target.X << " " << target.Z;
        EXPECT_EQ(drawn[2].World.Translation, (FLongVector{0, -200, 0}));
        EXPECT_EQ(drawn[4].World.Translation, target) << target.X << " " << target.Y << " " << target.Z;
        EXPECT_NEAR(Distance(drawn[3].World.Translation, drawn[2].World.Translation), 100.0, 1.0);
    }
}

TEST(PerformerGeometryTest, TargetsBeyondReachLowerTheModelByTheirWeight)
{
    struct FCase
    {
        const char* Name;
        double LegReach, SoleLift;
        FLongVector PerformerAnkle;
        std::vector<FFixedTransform> Expected;
    };
    const FCase cases[] = {
        // 300 below the hip with full weight: lowered by 100 and reached with a straight leg.
        {"below, full weight", 200, 0, {0, 100, 0}, StraightLeg(-100)},
        // The sole raised 300 (y = -300) gives no weight; the foot stands 400 lower: not lowered, the leg
        // reaches down as far as it goes.
        {"below, no weight", 200, 400, {0, -300, 0}, StraightLeg(-200)},
        // A rest reach past the two lengths is cut to them.
        {"reach past the bones", 300, 400, {0, -300, 0}, StraightLeg(-200)},
        // A shorter rest reach bends the leg: reach 150 as in the bending test.
        {"reach short of the bones",
         150,
         400,
         {0, -300, 0},
         {Transform(Unturned, {0, -200, 0}),
          Transform({4096, 0, 0, 0, 3072, -2709, 0, 2709, 3072}, {0, -200, 0}),
          Transform({4096, 0, 0, 0, 3072, 2709, 0, -2709, 3072}, {0, -125, 66}),
          Transform({4096, 0, 0, 0, 3072, 2709, 0, -2709, 3072}, {0, -50, 0})}},
        // The sole at -200: half the weight, lowered by (100 + 200 - 200) / 2.
        {"half weight", 200, 300, {0, -200, 0}, StraightLeg(-150)},
    };
    for (const FCase& c : cases)
    {
        Support::FTestLegPerformer leg;
        leg.Performer.Feet[0].LegReach = c.LegReach;
        leg.Performer.Feet[0].SoleLift = c.SoleLift;
        leg.Place(2, c.PerformerAnkle);
        EXPECT_EQ(Worlds(leg.Frame()), c.Expected) << c.Name;
    }

    // To the side and below: lowered until the hip lies exactly the reach from the target,
    // 300 - sqrt(200² - 150²) = 167.7, then reached.
    Support::FTestLegPerformer leg;
    leg.Place(2, {0, 100, 150});
    const FSkeleton drawn = leg.Frame();
    EXPECT_EQ(drawn[1].World.Translation, (FLongVector{0, -32, 0}));
    EXPECT_EQ(drawn[4].World.Translation, (FLongVector{0, 100, 150}));
}

TEST(PerformerGeometryTest, TargetsNearerThanTheShortestReachArePushedOut)
{
    // A thigh of 100 and a shin of 60 reach no nearer than 41.
    Support::FTestLegPerformer leg(100.0, 60.0);
    leg.Place(2, {0, -180, 0});
    const FSkeleton drawn = leg.Frame();
    EXPECT_EQ(drawn[1].World.Translation, (FLongVector{0, -200, 0}));
    EXPECT_EQ(drawn[4].World.Translation, (FLongVector{0, -159, 0}));
    EXPECT_NEAR(Distance(drawn[3].World.Translation, drawn[2].World.Translation), 100.0, 1.0);
    EXPECT_NEAR(Distance(drawn[4].World.Translation, drawn[3].World.Translation), 60.0, 1.0);
}

TEST(PerformerGeometryTest, ATargetOnTheHipLeavesTheLegAsItWas)
{
    Support::FTestLegPerformer leg;
    leg.Place(2, {0, -200, 0});
    EXPECT_EQ(Worlds(leg.Frame()), StraightLeg(-200));

    // A target that is not a number (a sole lift of infinity under no weight) likewise.
    Support::FTestLegPerformer unreachable;
    unreachable.Performer.Feet[0].SoleLift = std::numeric_limits<double>::infinity();
    unreachable.Place(2, {0, -300, 0});
    EXPECT_EQ(Worlds(unreachable.Frame()), StraightLeg(-200));
}

TEST(PerformerGeometryTest, AThighOfNoLengthKeepsItsRotationAndTurnsTheShin)
{
    // The knee on the hip: the thigh has no direction to turn, the shin turns toward the target.
    Support::FTestLegPerformer leg(0.0, 100.0);
    leg.Place(2, {30, -200, 40});
    const FSkeleton drawn = leg.Frame();
    EXPECT_EQ(drawn[2].World, Transform(Unturned, {0, -200, 0}));
    EXPECT_EQ(drawn[3].World.Translation, (FLongVector{0, -200, 0}));
    EXPECT_EQ(drawn[4].World.Translation, (FLongVector{60, -200, 80}));
    // The shin's rotation turns the down axis to (0.6, 0, 0.8).
    EXPECT_EQ(drawn[3].World.At(0, 1), 2458);
    EXPECT_EQ(drawn[3].World.At(1, 1), 0);
    EXPECT_EQ(drawn[3].World.At(2, 1), 3277);
    EXPECT_EQ(drawn[4].World.Matrix, drawn[3].World.Matrix);
}

TEST(PerformerGeometryTest, AnAlternativeBoneIsFollowedWhileTheFollowedOneIsHidden)
{
    // Drawn bone 1 follows performer bone 1, else bone 2. Performer bone 1 is turned a quarter about z,
    // bone 2 a quarter about x; the alternative's follow rotation a quarter about y.
    const FRows aboutZ{0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
    const FRows aboutX{4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
    struct FCase
    {
        std::uint8_t FollowedShown, AlternativeShown;
        FRows Rotation;
        std::uint8_t Shown;
    };
    // Rx . Ry: rows (0, 0, 1), (1, 0, 0), (0, 1, 0).
    const FRows alternative{0, 0, 4096, 4096, 0, 0, 0, 4096, 0};
    const FCase cases[] = {
        {1, 1, aboutZ, 1},
        {1, 0, aboutZ, 1},
        {0, 1, alternative, 1},
        {0, 0, alternative, 0}, // followed while hidden too
    };
    for (const FCase& c : cases)
    {
        Support::FTestLegPerformer leg;
        leg.Follow[1] = {1, 2, 0};
        leg.Performer.Follows[1].AltFollowRotation = {0, 0, 1, 0, 1, 0, -1, 0, 0};
        leg.PerformerSkeleton[1].World.Matrix = aboutZ;
        leg.PerformerSkeleton[2].World.Matrix = aboutX;
        leg.PerformerSkeleton[1].Shown = c.FollowedShown;
        leg.PerformerSkeleton[2].Shown = c.AlternativeShown;
        const FSkeleton drawn = leg.Frame();
        EXPECT_EQ(drawn[1].World.Matrix, c.Rotation) << int(c.FollowedShown) << int(c.AlternativeShown);
        EXPECT_EQ(drawn[1].Shown, c.Shown) << int(c.FollowedShown) << int(c.AlternativeShown);
        // Without an alternative only the followed bone counts; a hidden entry is never shown.
        EXPECT_EQ(drawn[2].Shown, c.FollowedShown);
    }
    Support::FTestLegPerformer hidden;
    hidden.Follow[3].Hidden = 1;
    EXPECT_EQ(hidden.Frame()[3].Shown, 0);
}

TEST(PerformerGeometryTest, BonesPastAShortPerformerSkeletonAreHiddenAndAtRest)
{
    // Without bone 2 the foot's target is the origin: the leg stands at rest.
    Support::FTestLegPerformer leg;
    leg.Follow[2] = {2, 0, 0};
    leg.PerformerSkeleton.resize(2);
    FSkeleton drawn = leg.Frame();
    EXPECT_EQ(Worlds(drawn), StraightLeg(-200));
    EXPECT_EQ(drawn[2].Shown, 0);
    EXPECT_EQ(drawn[1].Shown, 1);

    // Without bone 1 either: the model at the origin, nothing shown.
    leg.PerformerSkeleton.resize(1);
    drawn = leg.Frame();
    for (std::size_t i = 1; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i].Shown, 0) << i;
    EXPECT_EQ(drawn[1].World.Translation, (FLongVector{0, 0, 0}));
    leg.PerformerSkeleton.clear();
    EXPECT_EQ(leg.Frame().size(), 5u);
}

TEST(PerformerGeometryTest, ADrawnSkeletonOfAnotherCountIsRebuilt)
{
    Support::FTestLegPerformer leg;
    FSkeleton drawn(9);
    leg.Performer.BuildFrameGeometry(leg.PerformerSkeleton, drawn);
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[3].Parent, 2);
    EXPECT_EQ(Worlds(drawn), StraightLeg(-200));
    // Of the right count it is written over, its other fields kept.
    drawn[3].DrawKind = 7;
    leg.Place(2, {0, -50, 0});
    leg.Performer.BuildFrameGeometry(leg.PerformerSkeleton, drawn);
    EXPECT_EQ(drawn[3].DrawKind, 7);
    EXPECT_EQ(drawn[4].World.Translation, (FLongVector{0, -50, 0}));
}

TEST(PerformerGeometryTest, APairingWithoutFeetFollowsTheRootAndItsOffset)
{
    const FGearPairing& pairing = GearPairings()[4]; // 15 over 15
    TResult<Support::FGearPair> pair = Support::MakeGearPair(pairing);
    ASSERT_TRUE(pair) << pair.ErrorText();
    TResult<FGearPerformer> built =
        BuildGearPerformer(pairing, pair->PackA, pair->MotionA, pair->PackB, pair->MotionB, std::nullopt);
    ASSERT_TRUE(built) << built.ErrorText();
    FSkeleton performer;
    BuildSkeleton(pair->PackA.Skeleton, performer);
    performer[1].Angles = {0, 0, 1024};
    performer[1].Translation = {7, -100, 3};
    ComposeSkeletonMatrices(performer, 4096);
    FSkeleton drawn;
    built->BuildFrameGeometry(performer, drawn);
    ASSERT_EQ(drawn.size(), 37u);
    // Every bone of the fixture rests on bone 1 and every performer bone hangs from its bone 1.
    for (std::size_t i = 1; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i].World, Transform({0, -4096, 0, 4096, 0, 0, 0, 0, 4096}, {7, -150, 3})) << i;
}

TEST(PerformerGeometryTest, LimbEndFixupsCloseTheGap)
{
    struct FCase
    {
        const char* Name;
        FRows RotationB;
        FVector3 DownB;
        std::uint8_t Reverse;
        FLongVector Moved; // bones 2 and 3 started at (0, 110, 0) and (5, 5, 5)
    };
    const FRows aboutX{4096, 0, 0, 0, 0, -4096, 0, 4096, 0};
    const FCase cases[] = {
        // End A at (0, 100, 0), end B at (0, 110, 0): B's subtree moves up by the gap.
        {"straight", Unturned, {0, 1, 0}, 0, {0, -10, 0}},
        {"straight, the other way", Unturned, {0, 1, 0}, 1, {0, 10, 0}},
        // B bent a quarter: its down axis is +z, cos 0, the shift sqrt(0.5) x 10 along it.
        {"bent", aboutX, {0, 1, 0}, 0, {0, -10, -7}},
        {"bent, the other way", aboutX, {0, 1, 0}, 1, {0, 10, 7}},
        // A down axis of no length counts as unbent.
        {"no axis", aboutX, {0, 0, 0}, 0, {0, -10, 0}},
    };
    for (const FCase& c : cases)
    {
        FGearPerformer performer;
        FLimbEndFixup fixup;
        fixup.BoneA = 1;
        fixup.BoneB = 2;
        fixup.CentreA = {0, 100, 0};
        fixup.DownA = {0, 1, 0};
        fixup.DownB = c.DownB;
        fixup.Radius = 10;
        fixup.Reverse = c.Reverse;
        fixup.MovedBones = {2, 3, 9}; // a bone past the skeleton is passed over
        performer.LimbEnds = {fixup};
        FSkeleton drawn(4);
        drawn[1].World = Transform(Unturned, {0, 0, 0});
        drawn[2].World = Transform(c.RotationB, {0, 110, 0});
        drawn[3].World = Transform(Unturned, {5, 5, 5});
        ApplyLimbEndFixups(performer, drawn);
        EXPECT_EQ(drawn[2].World.Translation, (FLongVector{c.Moved.X, 110 + c.Moved.Y, c.Moved.Z})) << c.Name;
        EXPECT_EQ(drawn[3].World.Translation, (FLongVector{5 + c.Moved.X, 5 + c.Moved.Y, 5 + c.Moved.Z}))
            << c.Name;
        EXPECT_EQ(drawn[1].World.Translation, (FLongVector{0, 0, 0})) << c.Name;
    }

    // Each fix-up sees the bones the ones before it moved; translations wrap as 32-bit values.
    FGearPerformer performer;
    FLimbEndFixup first;
    first.BoneA = 1;
    first.BoneB = 2;
    first.MovedBones = {2};
    FLimbEndFixup second = first;
    second.BoneA = 2;
    second.BoneB = 3;
    second.MovedBones = {3};
    performer.LimbEnds = {first, second};
    FSkeleton drawn(4);
    drawn[1].World = Transform(Unturned, {-2147483647 - 1, 0, 0});
    drawn[2].World = Transform(Unturned, {2147483647, 0, 0});
    drawn[3].World = Transform(Unturned, {0, 4, 0});
    ApplyLimbEndFixups(performer, drawn);
    // The gap of -2^32 + 1 saturates at -2^31 and wraps bone 2 to -1; bone 3 then meets it.
    EXPECT_EQ(drawn[2].World.Translation, (FLongVector{-1, 0, 0}));
    EXPECT_EQ(drawn[3].World.Translation, (FLongVector{-1, 0, 0}));
}

TEST(PerformerGeometryTest, RotationsBetweenDirections)
{
    struct FCase
    {
        FVector3 A, B;
        FMatrix3 Expected;
    };
    const FCase cases[] = {
        {{0, 2, 0}, {0, 0, 5}, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {{3, 0, 0}, {3, 0, 0}, IdentityMatrix3},
        // Half turns about an axis across a: z for a along x or y.
        {{1, 0, 0}, {-4, 0, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}},
        // No direction to turn from or to.
        {{0, 0, 0}, {0, 1, 0}, IdentityMatrix3},
        {{1, 0, 0}, {0, 0, 0}, IdentityMatrix3},
        {{std::nan(""), 0, 0}, {0, 1, 0}, IdentityMatrix3},
    };
    for (const FCase& c : cases)
    {
        const FMatrix3 turn = RotationBetween(c.A, c.B);
        for (std::size_t k = 0; k < 9; ++k)
            EXPECT_NEAR(turn[k], c.Expected[k], 1e-12) << c.A[0] << c.A[1] << c.A[2] << " " << k;
    }
    EXPECT_EQ(RotateByFixedMatrix(Transform({0, -4096, 0, 4096, 0, 0, 0, 0, 2048}, {9, 9, 9}), {1, 2, 3}),
              (FVector3{-2, 1, 1.5}));
}

TEST(PerformerGeometryTest, APoseTurnsIntoTheDrawnModelsPose)
{
    const FGearPairing& pairing = GearPairings()[4]; // 15 over 15: drawn bone 2 follows performer bone 14
    TResult<Support::FGearPair> pair = Support::MakeGearPair(pairing);
    ASSERT_TRUE(pair) << pair.ErrorText();
    TResult<FGearPerformer> built =
        BuildGearPerformer(pairing, pair->PackA, pair->MotionA, pair->PackB, pair->MotionB, std::nullopt);
    ASSERT_TRUE(built) << built.ErrorText();
    FPose pose = MakeRestPose(71);
    const float h = std::sqrt(0.5f);
    pose[1].Rotation = {0.0f, 0.0f, h, h};
    pose[1].Translation = {7.0f, -100.0f, 3.0f};
    std::vector<std::uint8_t> visibility(20, 1);
    visibility[14] = 0;
    std::vector<std::uint8_t> drawnVisibility;
    const FPose drawn = ApplyPose(*built, pose, visibility, &drawnVisibility);
    ASSERT_EQ(drawn.size(), 37u);
    ASSERT_EQ(drawnVisibility.size(), 37u);
    EXPECT_EQ(drawnVisibility[2], 0);
    EXPECT_EQ(drawnVisibility[1], 1);
    EXPECT_EQ(drawnVisibility[30], 1); // past the bytes given: shown
    // Bone 1 keeps its world values; the others rest on it.
    EXPECT_NEAR(drawn[1].Rotation.Z, h, 1e-4);
    EXPECT_NEAR(drawn[1].Rotation.W, h, 1e-4);
    EXPECT_EQ(drawn[1].Translation, (FFloatVector{7.0f, -150.0f, 3.0f}));
    for (std::size_t i = 2; i < drawn.size(); ++i)
    {
        EXPECT_EQ(drawn[i].Translation, (FFloatVector{0.0f, 0.0f, 0.0f})) << i;
        EXPECT_NEAR(drawn[i].Rotation.W, 1.0f, 1e-6) << i;
    }
    // Quaternions of no length or far past length 1 give finite poses.
    for (const FQuaternion q : {FQuaternion{0, 0, 0, 0}, FQuaternion{1e30f, -1e30f, 1e30f, 1e30f}})
    {
        FPose odd = MakeRestPose(71);
        for (FPoseBone& bone : odd)
        {
            bone.Rotation = q;
            bone.Translation = {1e30f, -1e30f, 0.0f};
        }
        for (const FPoseBone& bone : ApplyPose(*built, odd, {}, nullptr))
            for (const float v : {bone.Rotation.X, bone.Rotation.Y, bone.Rotation.Z, bone.Rotation.W,
                                  bone.Translation[0], bone.Translation[1], bone.Translation[2]})
                EXPECT_TRUE(std::isfinite(v));
    }
}

} // namespace
} // namespace Varnoth
