// Skeletons: the bones a table builds, composition of bone 0 alone and of changed bones down their chains
// with quarter turns worked by hand, top-level bones, what composition leaves alone, and the scaled
// composition with scales of 2 and 1/2, a parent scale of 1 and a zero parent scale.

#include "core/gear/Skeleton.h"
#include "tests/support/gear/GearFileWriters.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::GearSkeletonEntry;

constexpr std::uint16_t None = 0xFFFF;
constexpr std::int16_t QuarterTurn = 1024;

FFixedTransform Rotation(std::array<std::int16_t, 9> m, FLongVector t = {})
{
    FFixedTransform out;
    out.Matrix = m;
    out.Translation = t;
    return out;
}

FFixedTransform Diagonal(std::int16_t x, std::int16_t y, std::int16_t z, FLongVector t = {})
{
    return Rotation({x, 0, 0, 0, y, 0, 0, 0, z}, t);
}

// A quarter turn about z takes x to y.
const std::array<std::int16_t, 9> QuarterZ = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
// A quarter turn about y takes z to x.
const std::array<std::int16_t, 9> QuarterY = {0, 0, 4096, 0, 4096, 0, -4096, 0, 0};

// Three bones in a chain under bone 0: bone 1 top level, bone 2 under 1, bone 3 under 2.
FSkeleton MakeChain()
{
    const std::vector<std::uint32_t> entries = {GearSkeletonEntry(0, None), GearSkeletonEntry(1, 0),
                                                GearSkeletonEntry(2, 1)};
    FSkeleton skeleton;
    BuildSkeleton(entries, skeleton);
    return skeleton;
}

TEST(SkeletonTest, ATableBuildsTheRootAndABonePerEntry)
{
    const std::vector<std::uint32_t> entries = {GearSkeletonEntry(4, None), GearSkeletonEntry(7, 0),
                                                GearSkeletonEntry(-1, 1)};
    FSkeleton skeleton(9); // replaced
    BuildSkeleton(entries, skeleton);
    ASSERT_EQ(skeleton.size(), 4u);

    FBone root;
    root.WorldChanged = 1;
    root.RotationChanged = 1;
    root.RotationOrder = 1;
    root.Index = 4;
    EXPECT_EQ(skeleton[0], root);
    const struct
    {
        std::int16_t Parent;
        std::uint16_t Part;
    } bones[] = {{-1, 4}, {1, 7}, {2, 0xFFFF}};
    for (std::uint16_t i = 1; i < 4; ++i)
    {
        FBone bone;
        bone.Parent = bones[i - 1].Parent;
        bone.Part = bones[i - 1].Part;
        bone.Index = i;
        bone.WorldChanged = 1;
        bone.RotationChanged = 1;
        bone.Shown = 1;
        EXPECT_EQ(skeleton[i], bone) << i;
    }
    EXPECT_EQ(skeleton[1].Scale, (FShortVector{4096, 4096, 4096}));
    EXPECT_EQ(skeleton[1].RotationTrack, -1);

    // A parent at or after its own entry (which the pack's reader refuses) is taken as none.
    BuildSkeleton(std::vector<std::uint32_t>{GearSkeletonEntry(0, 0), GearSkeletonEntry(0, 5)}, skeleton);
    ASSERT_EQ(skeleton.size(), 3u);
    EXPECT_EQ(skeleton[1].Parent, -1);
    EXPECT_EQ(skeleton[2].Parent, -1);
}

TEST(SkeletonTest, ATableOfNoEntriesComposesBoneZeroOnly)
{
    FSkeleton skeleton;
    BuildSkeleton({}, skeleton);
    ASSERT_EQ(skeleton.size(), 1u);
    EXPECT_EQ(skeleton[0].Index, 1);
    FBone& root = skeleton[0];
    root.Scale = {4096, 8192, 2048};
    root.Translation = {1, -2, 3};
    ComposeSkeletonMatrices(skeleton, 2048);
    // Local: the rotation times the scale times the model scale; world: the rotation alone.
    EXPECT_EQ(root.Local, Diagonal(2048, 4096, 1024, {1, -2, 3}));
    EXPECT_EQ(root.World, Diagonal(4096, 4096, 4096, {1, -2, 3}));
    EXPECT_EQ(root.WorldChanged, 1); // bone 0 keeps its flags
    EXPECT_EQ(root.RotationChanged, 1);

    // Bone 0 turns as Y.X.Z; a quarter turn about y scales its columns.
    root.Angles = {0, QuarterTurn, 0};
    root.Scale = {4096, 4096, 4096};
    ComposeSkeletonMatrices(skeleton, 8192);
    EXPECT_EQ(root.World, Rotation(QuarterY, {1, -2, 3}));
    EXPECT_EQ(root.Local, Rotation({0, 0, 8192, 0, 8192, 0, -8192, 0, 0}, {1, -2, 3}));
}

TEST(SkeletonTest, ATopLevelBonesWorldIsItsLocalWithoutBoneZero)
{
    FSkeleton skeleton = MakeChain();
    skeleton[0].Translation = {1000, 0, 0};
    skeleton[0].Angles = {0, QuarterTurn, 0};
    skeleton[1].Translation = {5, 6, 7};
    skeleton[1].Angles = {0, 0, QuarterTurn};
    ComposeSkeletonMatrices(skeleton, 4096);
    EXPECT_EQ(skeleton[1].Local, Rotation(QuarterZ, {5, 6, 7}));
    EXPECT_EQ(skeleton[1].World, skeleton[1].Local);
}

TEST(SkeletonTest, AParentsTurnRecomposesItsDescendants)
{
    FSkeleton skeleton = MakeChain();
    skeleton[2].Translation = {100, 0, 0};
    skeleton[3].Translation = {0, 50, 0};
    ComposeSkeletonMatrices(skeleton, 4096);
    EXPECT_EQ(skeleton[3].World, Diagonal(4096, 4096, 4096, {100, 50, 0}));
    for (std::size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(skeleton[i].WorldChanged, 0) << i;
        EXPECT_EQ(skeleton[i].RotationChanged, 0) << i;
    }

    // Only bone 1 is marked; its children follow in the same call.
    skeleton[1].Angles = {0, 0, QuarterTurn};
    skeleton[1].WorldChanged = 1;
    skeleton[1].RotationChanged = 1;
    ComposeSkeletonMatrices(skeleton, 4096);
    EXPECT_EQ(skeleton[2].World, Rotation(QuarterZ, {0, 100, 0}));
    EXPECT_EQ(skeleton[3].World, Rotation(QuarterZ, {-50, 100, 0}));
    EXPECT_EQ(skeleton[3].WorldChanged, 0);
}

TEST(SkeletonTest, CompositionLeavesUnchangedBonesAsTheyAre)
{
    FSkeleton skeleton = MakeChain();
    ComposeSkeletonMatrices(skeleton, 4096);
    const FFixedTransform sentinel = Rotation({7, 7, 7, 7, 7, 7, 7, 7, 7}, {7, 7, 7});
    skeleton[2].World = sentinel;
    // Bone 0 is composed whatever its flags.
    skeleton[0].WorldChanged = 0;
    skeleton[0].Angles = {0, QuarterTurn, 0};
    // A turn marked on the rotation only rebuilds the local rotation; the world waits for a later mark.
    skeleton[2].Angles = {0, 0, QuarterTurn};
    skeleton[2].RotationChanged = 1;
    ComposeSkeletonMatrices(skeleton, 4096);
    EXPECT_EQ(skeleton[0].World, Rotation(QuarterY));
    EXPECT_EQ(skeleton[2].Local, Rotation(QuarterZ));
    EXPECT_EQ(skeleton[2].World, sentinel);
    EXPECT_EQ(skeleton[3].World, Diagonal(4096, 4096, 4096));
}

TEST(SkeletonTest, ScaledCompositionUndoesTheParentsScaleOnItsChildren)
{
    FSkeleton skeleton = MakeChain();
    skeleton[1].Scale = {8192, 8192, 8192}; // 2
    skeleton[2].Scale = {2048, 2048, 2048}; // 1/2
    skeleton[2].Translation = {100, 0, 0};
    ASSERT_TRUE(ComposeScaledSkeletonMatrices(skeleton, 4096));
    EXPECT_EQ(skeleton[1].Local, Diagonal(8192, 8192, 8192));
    // 1/2 times the parent's reciprocal 0x1000000 / 8192 = 2048: a quarter.
    EXPECT_EQ(skeleton[2].Local, Diagonal(1024, 1024, 1024, {100, 0, 0}));
    EXPECT_EQ(skeleton[2].World, Diagonal(2048, 2048, 2048, {200, 0, 0}));
    for (std::size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(skeleton[i].WorldChanged, 0) << i;
        EXPECT_EQ(skeleton[i].RotationChanged, 0) << i;
    }

    // A parent's changed rotation rebuilds its children's.
    skeleton[2].Local = {};
    skeleton[1].Angles = {0, 0, QuarterTurn};
    skeleton[1].RotationChanged = 1;
    skeleton[1].WorldChanged = 1;
    ASSERT_TRUE(ComposeScaledSkeletonMatrices(skeleton, 4096));
    EXPECT_EQ(skeleton[2].Local, Diagonal(1024, 1024, 1024, {100, 0, 0}));
    EXPECT_EQ(skeleton[2].World, Rotation({0, -2048, 0, 2048, 0, 0, 0, 0, 2048}, {0, 200, 0}));
}

TEST(SkeletonTest, AParentScaleOfOneKeepsNothingOfTheReciprocal)
{
    FSkeleton skeleton = MakeChain();
    skeleton[1].Scale = {1, 4096, 8192}; // 1/4096: 0x1000000, whose low 16 bits are 0
    skeleton[2].Scale = {2048, 2048, 2048};
    ASSERT_TRUE(ComposeScaledSkeletonMatrices(skeleton, 4096));
    EXPECT_EQ(skeleton[2].Local, Diagonal(0, 2048, 1024));
}

TEST(SkeletonTest, AZeroParentScaleStopsWithItsFlagsRaised)
{
    FSkeleton skeleton = MakeChain();
    skeleton[2].Scale = {4096, 0, 4096};
    EXPECT_FALSE(ComposeScaledSkeletonMatrices(skeleton, 4096));
    for (std::size_t i = 1; i < 4; ++i)
    {
        EXPECT_EQ(skeleton[i].WorldChanged, 1) << i;
        EXPECT_EQ(skeleton[i].RotationChanged, 1) << i;
    }
    EXPECT_EQ(skeleton[3].World, FFixedTransform{}); // never reached
    // The plain composition does not look at scales.
    ComposeSkeletonMatrices(skeleton, 4096);
    EXPECT_EQ(skeleton[3].World, Diagonal(4096, 4096, 4096));
}

} // namespace
} // namespace Varnoth
