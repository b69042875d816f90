// The bone matrices' inline products and rotations against the geometry library's, and the skeleton's
// composition against its plain form, over random matrices of the whole 16-bit range and random
// skeletons (parents before, after and none, changed and unchanged bones, any angles, scales and
// translations).

#include "core/gear/BoneMatrices.h"
#include "core/gear/Skeleton.h"
#include "tests/support/gear/SkeletonPlain.h"

#include <gtest/gtest.h>

#include <random>

namespace Varnoth
{
namespace
{

// Draws repeatable random input and checks the fast bone maths against slower reference forms,
// requiring exactly equal results. One test covers single matrix products, compositions and
// rotations; the other composes whole skeletons over several frames, so state left by one frame
// feeds the next. Every value comes from one seeded engine, so adding, removing or reordering a
// draw changes all the input after it.
class FRandomMatrices
{
  public:
    explicit FRandomMatrices(std::uint32_t seed) : Random(seed) {}

    std::int32_t Between(std::int32_t low, std::int32_t high)
    {
        return std::uniform_int_distribution<std::int32_t>(low, high)(Random);
    }
    // Now and then an end of the range, which saturates the products.
    std::int16_t Short()
    {
        // Of eight equally likely picks, one gives each end, one a value within 4096 of zero, and
        // five the full range.
        switch (Between(0, 7))
        {
        case 0:
            return -32768;
        case 1:
            return 32767;
        case 2:
            return static_cast<std::int16_t>(Between(-4096, 4096));
        default:
            return static_cast<std::int16_t>(Between(-32768, 32767));
        }
    }
    std::int32_t Long()
    {
        // Half the draws take the engine's raw 32 bits as signed; the rest stay within 70000 of
        // zero, just beyond what 16 bits hold.
        return Between(0, 1) == 0 ? static_cast<std::int32_t>(Random()) : Between(-70000, 70000);
    }
    FShortVector Vector() { return {Short(), Short(), Short()}; }
    FFixedTransform Transform()
    {
        FFixedTransform t;
        for (std::int16_t& m : t.Matrix)
            m = Short();
        t.Translation = {Long(), Long(), Long()};
        return t;
    }

  private:
    std::mt19937 Random;
};

TEST(BoneMatricesTest, ProductsAndRotationsMatchTheGeometryLibrary)
{
    FRandomMatrices random(0x113F);
    for (int round = 0; round < 200000; ++round)
    {
        const FFixedTransform a = random.Transform();
        const FFixedTransform b = random.Transform();
        ASSERT_EQ(MultiplyBoneMatrix(a, b), MultiplyMatrix(a, b)) << "round " << round;
        ASSERT_EQ(ComposeBoneTransforms(a, b), ComposeTransforms(a, b)) << "round " << round;
        // Starts with random contents, so an element the call fails to write shows up as a
        // mismatch.
        FFixedTransform into = random.Transform();
        ComposeBoneTransformsInto(a, b, into);
        ASSERT_EQ(into, ComposeTransforms(a, b)) << "round " << round;

        const FShortVector angles = random.Vector();
        const std::uint8_t order = static_cast<std::uint8_t>(random.Between(0, 2));
        FFixedTransform rotated = random.Transform();
        FFixedTransform expected = MakeBoneRotation(angles, order);
        // Copied before the call below, so the comparison also requires SetBoneRotation to leave
        // the translation alone.
        expected.Translation = rotated.Translation;
        SetBoneRotation(angles, order, rotated);
        ASSERT_EQ(rotated, expected) << "round " << round;
    }
}

TEST(BoneMatricesTest, SkeletonsComposeAsThePlainForm)
{
    FRandomMatrices random(0x5E1E);
    for (int round = 0; round < 3000; ++round)
    {
        // Zero bones is a valid draw, so the empty skeleton is covered too.
        const int bones = random.Between(0, 70);
        FSkeleton plain(static_cast<std::size_t>(bones));
        for (int i = 0; i < bones; ++i)
        {
            FBone& bone = plain[static_cast<std::size_t>(i)];
            const int pick = random.Between(0, 9);
            // One in ten has no parent, and one in ten may name itself, a later bone or an index
            // outside the skeleton. The rest draw from the bones before: bone 5 gets 0 to 4. The
            // max keeps the range valid for bone 0, which then names itself.
            bone.Parent = static_cast<std::int16_t>(pick == 0   ? -1
                                                    : pick == 1 ? random.Between(-3, bones + 3)
                                                                : random.Between(0, std::max(0, i - 1)));
            bone.Index = static_cast<std::uint16_t>(i == 0 ? random.Between(0, bones + 2) : i);
            // The flags also take 2, so both forms must treat a nonzero value other than 1 alike.
            bone.WorldChanged = static_cast<std::uint8_t>(random.Between(0, 2));
            bone.RotationChanged = static_cast<std::uint8_t>(random.Between(0, 2));
            bone.RotationOrder = static_cast<std::uint8_t>(random.Between(0, 1));
            bone.Angles = random.Vector();
            bone.Scale = random.Vector();
            bone.Translation = {random.Long(), random.Long(), random.Long()};
            // Random old matrices reveal a bone that one form rebuilds and the other leaves as it
            // was.
            bone.Local = random.Transform();
            bone.World = random.Transform();
        }
        FSkeleton fast = plain;
        // Several frames, the angles and translations turning between them as tracks would.
        for (int frame = 0; frame < 3; ++frame)
        {
            const std::int16_t scale = random.Short();
            Varnoth::Test::ComposeSkeletonMatricesPlain(plain, scale);
            ComposeSkeletonMatrices(fast, scale);
            ASSERT_EQ(fast, plain) << "round " << round << ", frame " << frame;
            // About half the bones change; the others keep the flags and matrices the composition
            // left them.
            for (std::size_t i = 0; i < plain.size(); ++i)
                if (random.Between(0, 1) == 0)
                {
                    plain[i].Angles = random.Vector();
                    plain[i].Translation.X = random.Long();
                    plain[i].RotationChanged = 1;
                    plain[i].WorldChanged = 1;
                    // The bones were equal before this change, so copying the whole bone passes on
                    // just the new values without drawing again.
                    fast[i] = plain[i];
                }
        }
    }
}

} // namespace
} // namespace Varnoth
