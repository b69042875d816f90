// Poses: quaternions of the 24 axis-aligned rotations and back into the skeleton's matrices, rounding of
// written translations, blends (a fraction of 1, mismatched sizes, a negative fraction, opposite signs, in
// place) with values pinned to their float bits, sampling looping tracks at wrapping times, poses from a
// skeleton's angles and world matrices, and the joint operations worked by hand with half turns, outside
// the pose and the table, on tables that go round and on a chain too deep to recurse on a small stack.

#include "core/gear/Pose.h"
#include "tests/support/base/SmallStack.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::GearSkeletonEntry;

constexpr std::uint16_t None = 0xFFFF;
const FQuaternion Identity{0.0f, 0.0f, 0.0f, 1.0f};
const FQuaternion HalfX{1.0f, 0.0f, 0.0f, 0.0f};
const FQuaternion HalfZ{0.0f, 0.0f, 1.0f, 0.0f};

// The 24 rotations that take axes to axes: signed permutation matrices of determinant 1, in 4.12.
std::vector<FFixedTransform> AxisRotations()
{
    std::vector<FFixedTransform> out;
    std::array<int, 3> order = {0, 1, 2};
    do
    {
        for (int signs = 0; signs < 8; ++signs)
        {
            FFixedTransform m;
            for (int row = 0; row < 3; ++row)
                m.At(row, order[static_cast<std::size_t>(row)]) = (signs >> row) & 1 ? -4096 : 4096;
            const auto e = [&m](int r, int c) { return static_cast<std::int64_t>(m.At(r, c)); };
            const std::int64_t determinant = e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
                                             e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
                                             e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
            if (determinant > 0)
                out.push_back(m);
        }
    } while (std::next_permutation(order.begin(), order.end()));
    return out;
}

std::uint32_t Bits(float value)
{
    return std::bit_cast<std::uint32_t>(value);
}

FPose PoseOf(std::vector<FPoseBone> bones)
{
    return FPose(std::move(bones));
}

TEST(PoseTest, TheAxisRotationsGoToQuaternionsAndBackExactly)
{
    const std::vector<FFixedTransform> rotations = AxisRotations();
    ASSERT_EQ(rotations.size(), 24u);
    for (std::size_t n = 0; n < rotations.size(); ++n)
    {
        const FQuaternion q = MatrixToQuaternion(rotations[n]);
        EXPECT_NEAR(q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W, 1.0f, 1e-6f) << n;
        FSkeleton skeleton(2);
        ApplyPoseToSkeleton(PoseOf({{}, {q, {}}}), skeleton);
        EXPECT_EQ(skeleton[1].Local.Matrix, rotations[n].Matrix) << n;
    }
    // Half turns come out exact.
    const struct
    {
        std::array<std::int16_t, 9> Matrix;
        FQuaternion Expected;
    } halves[] = {
        {{4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, Identity},
        {{4096, 0, 0, 0, -4096, 0, 0, 0, -4096}, HalfX},
        {{-4096, 0, 0, 0, 4096, 0, 0, 0, -4096}, {0.0f, 1.0f, 0.0f, 0.0f}},
        {{-4096, 0, 0, 0, -4096, 0, 0, 0, 4096}, HalfZ},
    };
    for (const auto& half : halves)
    {
        FFixedTransform m;
        m.Matrix = half.Matrix;
        EXPECT_EQ(MatrixToQuaternion(m), half.Expected);
    }
}

TEST(PoseTest, WritingAPoseMarksTheWorldAndRoundsTranslations)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    FSkeleton skeleton(3);
    skeleton[1].Angles = {11, 22, 33};
    skeleton[1].RotationChanged = 1;
    skeleton[2].Translation = {9, 9, 9};
    const FPose pose = PoseOf({{HalfX, {5.0f, 5.0f, 5.0f}}, {Identity, {2.5f, -2.5f, 1e10f}}});
    ApplyPoseToSkeleton(pose, skeleton); // the shorter of the two decides
    EXPECT_EQ(skeleton[0], FBone{});     // bone 0 is never written
    EXPECT_EQ(skeleton[1].Local.Matrix, FFixedTransform::Identity().Matrix);
    EXPECT_EQ(skeleton[1].Translation, (FLongVector{3, -3, std::numeric_limits<std::int32_t>::max()}));
    EXPECT_EQ(skeleton[1].Angles, (FShortVector{11, 22, 33}));
    EXPECT_EQ(skeleton[1].WorldChanged, 1);
    EXPECT_EQ(skeleton[1].RotationChanged, 0);
    EXPECT_EQ(skeleton[2].Translation, (FLongVector{9, 9, 9}));

    ApplyPoseToSkeleton(PoseOf({{}, {Identity, {NaN, -1e10f, -0.49f}}}), skeleton);
    EXPECT_EQ(skeleton[1].Translation, (FLongVector{0, std::numeric_limits<std::int32_t>::min(), 0}));
}

TEST(PoseTest, BlendsCopyTakeTheSourceOrGoTheShortWay)
{
    const FQuaternion quarterZ{0.0f, 0.0f, std::sqrt(0.5f), std::sqrt(0.5f)};
    const FPose from = PoseOf({{}, {Identity, {1.0f, 2.0f, 3.0f}}});
    const FPose to = PoseOf({{}, {quarterZ, {4.0f, 6.0f, 8.0f}}});
    FPose out = PoseOf({{HalfX, {}}});

    for (const float fraction : {1.0f, 1.5f, std::numeric_limits<float>::infinity()})
    {
        BlendPoses(from, to, fraction, out);
        EXPECT_EQ(out, to) << fraction;
    }
    const FPose longer = PoseOf({{}, {}, {HalfZ, {1.0f, 1.0f, 1.0f}}});
    BlendPoses(from, longer, 0.5f, out);
    EXPECT_EQ(out, longer);
    for (const float fraction : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        BlendPoses(from, to, fraction, out);
        EXPECT_EQ(out, from) << fraction;
    }

    // A quarter turn given with the opposite sign blends through the eighth turn, not round the long way.
    const FPose negated = PoseOf({{}, {{-0.0f, -0.0f, -quarterZ.Z, -quarterZ.W}, {4.0f, 6.0f, 8.0f}}});
    FPose shortWay;
    BlendPoses(from, negated, 0.5f, shortWay);
    FPose direct;
    BlendPoses(from, to, 0.5f, direct);
    EXPECT_EQ(shortWay, direct);
    EXPECT_NEAR(direct[1].Rotation.Z, std::sin(std::acos(-1.0) / 8), 1e-6);
    EXPECT_NEAR(direct[1].Rotation.W, std::cos(std::acos(-1.0) / 8), 1e-6);
    // Pinned bits: the same on every build.
    EXPECT_EQ(Bits(direct[1].Rotation.Z), 0x3EC3EF15u);
    EXPECT_EQ(Bits(direct[1].Rotation.W), 0x3F6C835Eu);
    EXPECT_EQ(direct[1].Translation, (FFloatVector{2.5f, 4.0f, 5.5f}));
    FPose third;
    BlendPoses(from, to, 0.3f, third);
    EXPECT_EQ(Bits(third[1].Rotation.Z), 0x3E67F55Cu);
    EXPECT_EQ(Bits(third[1].Rotation.W), 0x3F795876u);
    EXPECT_EQ(Bits(third[1].Translation[0]), 0x3FF33334u);

    // In place.
    FPose inPlace = from;
    BlendPoses(inPlace, to, 0.3f, inPlace);
    EXPECT_EQ(inPlace, third);
    FPose target = to;
    BlendPoses(from, target, 0.3f, target);
    EXPECT_EQ(target, third);
}

TEST(PoseTest, SamplingATrackLoopsAndWrapsNegativeTimes)
{
    const auto key = [](float x) { return PoseOf({{}, {Identity, {x, 0.0f, 0.0f}}}); };
    const FPoseTrack track = {key(0.0f), key(4096.0f), key(8192.0f)};
    const struct
    {
        std::int32_t Time;
        float X;
    } cases[] = {
        {0, 0.0f},
        {2048, 2048.0f},
        {4096, 4096.0f},
        {10240, 8192.0f - 4096.0f},                          // key 2 towards key 0, halfway
        {-1, 2.0f},                                          // key 2 towards key 0 by 4095/4096
        {3 * 4096 + 1024, 1024.0f},                          // round again
        {std::numeric_limits<std::int32_t>::min(), 4096.0f}, // -2^31 is key 1 of a 3-key loop
    };
    FPose out;
    for (const auto& c : cases)
    {
        SamplePoseTrack(track, c.Time, out);
        ASSERT_EQ(out.size(), 2u) << c.Time;
        EXPECT_EQ(out[1].Translation[0], c.X) << c.Time;
    }
    SamplePoseTrack({}, 5, out);
    EXPECT_TRUE(out.empty());
    SamplePoseTrack({key(3.0f)}, -77, out);
    EXPECT_EQ(out, key(3.0f));
}

TEST(PoseTest, PosesFromAnglesAndFromWorldMatrices)
{
    // Bone 1 turned half about z at (10, 0, 0); bone 2 under it turned half about x at (0, 5, 0).
    FSkeleton skeleton;
    BuildSkeleton(std::vector<std::uint32_t>{GearSkeletonEntry(0, None), GearSkeletonEntry(1, 0)}, skeleton);
    skeleton[1].Angles = {0, 0, 2048};
    skeleton[1].Translation = {10, 0, 0};
    skeleton[2].Angles = {2048, 0, 0};
    skeleton[2].Translation = {0, 5, 0};
    skeleton[0].Translation = {999, 999, 999}; // bone 0 stays at rest in a pose

    const FPose expected = PoseOf({{}, {HalfZ, {10.0f, 0.0f, 0.0f}}, {HalfX, {0.0f, 5.0f, 0.0f}}});
    EXPECT_EQ(PoseFromSkeleton(skeleton), expected);
    ComposeSkeletonMatrices(skeleton, 4096);
    EXPECT_EQ(skeleton[2].World.Translation, (FLongVector{10, -5, 0}));
    EXPECT_EQ(PoseFromWorldMatrices(skeleton), expected);
}

// Joints 1 to 5: 1 <- 2 <- 3, and 4 <- 5.
const std::vector<std::uint32_t> TreeEntries = {GearSkeletonEntry(0, None), GearSkeletonEntry(0, 0),
                                                GearSkeletonEntry(0, 1), GearSkeletonEntry(0, None),
                                                GearSkeletonEntry(0, 3)};

FPose MakeTreePose()
{
    return PoseOf({{},
                   {HalfZ, {10.0f, 0.0f, 0.0f}},
                   {Identity, {1.0f, 0.0f, 0.0f}},
                   {Identity, {0.0f, 2.0f, 0.0f}},
                   {HalfX, {0.0f, 0.0f, 7.0f}},
                   {Identity, {0.0f, 1.0f, 0.0f}}});
}

TEST(PoseTest, JointsInTheWorldByHand)
{
    const FPose pose = MakeTreePose();
    EXPECT_EQ(JointWorldRotation(pose, TreeEntries, 3), HalfZ);
    EXPECT_EQ(JointWorldRotation(pose, TreeEntries, 5), HalfX);
    const struct
    {
        std::int32_t Joint;
        FFloatVector Position;
    } positions[] = {
        {1, {10.0f, 0.0f, 0.0f}}, {2, {9.0f, 0.0f, 0.0f}}, // (1, 0, 0) turned half about z
        {3, {9.0f, -2.0f, 0.0f}},                          // and (0, 2, 0)
        {4, {0.0f, 0.0f, 7.0f}},  {5, {0.0f, -1.0f, 7.0f}},
    };
    for (const auto& p : positions)
        EXPECT_EQ(JointWorldPosition(pose, TreeEntries, p.Joint), p.Position) << p.Joint;

    // A half turn about x in the world is one about -x under the parent's half turn about z.
    FPose turned = pose;
    RotateJointInWorld(turned, TreeEntries, 2, HalfX);
    EXPECT_EQ(turned[2].Rotation, (FQuaternion{-1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(JointWorldRotation(turned, TreeEntries, 2), (FQuaternion{0.0f, -1.0f, 0.0f, 0.0f}));

    FPose copy = MakeRestPose(6);
    CopyJointPose(pose, TreeEntries, 2, copy);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(copy[i], i == 2 || i == 3 ? pose[i] : FPoseBone{}) << i;

    const struct
    {
        std::int32_t Bone, Ancestor;
        bool Under;
    } under[] = {{3, 1, true},  {3, 3, true}, {3, 2, true},  {2, 3, false},   {5, 4, true},
                 {5, 1, false}, {3, 0, true}, {0, 0, false}, {-1, -1, false}, {6, 6, false}};
    for (const auto& u : under)
        EXPECT_EQ(IsBoneUnder(TreeEntries, u.Bone, u.Ancestor), u.Under) << u.Bone << " under " << u.Ancestor;
}

TEST(PoseTest, JointsOutsideThePoseOrTheTableAreLeftAlone)
{
    const FPose pose = MakeTreePose();
    const std::vector<std::uint32_t> shortTable(TreeEntries.begin(), TreeEntries.begin() + 2); // joints 1, 2
    for (const std::int32_t joint : {0, -1, 6, 1000})
    {
        EXPECT_EQ(JointWorldRotation(pose, TreeEntries, joint), Identity) << joint;
        EXPECT_EQ(JointWorldPosition(pose, TreeEntries, joint), (FFloatVector{0.0f, 0.0f, 0.0f})) << joint;
        FPose turned = pose;
        RotateJointInWorld(turned, TreeEntries, joint, HalfX);
        EXPECT_EQ(turned, pose) << joint;
        FPose copy = MakeRestPose(6);
        CopyJointPose(pose, TreeEntries, joint, copy);
        EXPECT_EQ(copy, MakeRestPose(6)) << joint;
    }
    // Past the table: joint 3 of a two-entry table.
    EXPECT_EQ(JointWorldPosition(pose, shortTable, 3), (FFloatVector{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(IsBoneUnder(shortTable, 3, 3));
    FPose turned = pose;
    RotateJointInWorld(turned, shortTable, 3, HalfX);
    EXPECT_EQ(turned, pose);
    // Poses of different sizes are not copied between.
    FPose smaller = MakeRestPose(5);
    CopyJointPose(pose, TreeEntries, 1, smaller);
    EXPECT_EQ(smaller, MakeRestPose(5));
    // A pose shorter than the chain ends the walk: joint 3's rotation past a pose of three records.
    const FPose three(pose.begin(), pose.begin() + 3);
    EXPECT_EQ(JointWorldRotation(three, TreeEntries, 3), Identity);
}

TEST(PoseTest, ATableThatGoesRoundEndsItsWalks)
{
    // Entry 1 names itself and entry 0 names entry 1: the pack's reader refuses both.
    const std::vector<std::uint32_t> entries = {GearSkeletonEntry(0, 1), GearSkeletonEntry(0, 1)};
    const FPose pose = PoseOf({{}, {HalfZ, {1.0f, 0.0f, 0.0f}}, {HalfX, {0.0f, 1.0f, 0.0f}}});
    EXPECT_EQ(JointWorldRotation(pose, entries, 2), HalfX);
    EXPECT_EQ(JointWorldPosition(pose, entries, 2), (FFloatVector{0.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(IsBoneUnder(entries, 2, 1));
    FPose copy = MakeRestPose(3);
    CopyJointPose(pose, entries, 1, copy);
    EXPECT_EQ(copy[2], FPoseBone{});
    EXPECT_EQ(copy[1], pose[1]);
}

TEST(PoseTest, AChainTooDeepToRecurseOnASmallStack)
{
    constexpr std::size_t Depth = 5000;
    std::vector<std::uint32_t> entries{GearSkeletonEntry(0, None)};
    for (std::size_t i = 1; i < Depth; ++i)
        entries.push_back(GearSkeletonEntry(0, static_cast<std::uint16_t>(i - 1)));
    FPose pose = MakeRestPose(Depth + 1);
    for (std::size_t i = 1; i <= Depth; ++i)
        pose[i].Translation = {1.0f, 0.0f, 0.0f};
    pose[1].Rotation = HalfZ; // every bone below turns back along -x
    FFloatVector position{};
    bool under = false;
    ASSERT_TRUE(Support::RunOnSmallStack(
        [&]
        {
            position = JointWorldPosition(pose, entries, static_cast<std::int32_t>(Depth));
            under = IsBoneUnder(entries, static_cast<std::int32_t>(Depth), 1);
        }));
    EXPECT_EQ(position, (FFloatVector{1.0f - (Depth - 1), 0.0f, 0.0f}));
    EXPECT_TRUE(under);
}

} // namespace
} // namespace Varnoth
