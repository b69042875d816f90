// Gear model records: script 0's opening commands read into hidden parts and bone modes, their ends, and
// the record applied to skeletons, down to a chain of as many bones as a pack can hold.

#include "core/gear/GearModelPack.h"
#include "core/gear/GearModelRecord.h"
#include "tests/support/base/SmallStack.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/GearRecordFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A motion pack written with `script` as its script 0 (and another script behind it).
FGearMotionPack PackWithScript0(FBytes script)
{
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(6);
    spec.Scripts[0] = std::move(script);
    TResult<FGearMotionPack> pack = ParseGearMotionPack(Support::WriteGearMotionPack(spec));
    EXPECT_TRUE(pack) << pack.ErrorText();
    return pack ? std::move(*pack) : FGearMotionPack{};
}

// A pack of the bytes alone, script 0 at their start: its end is the script's end.
FGearMotionPack PackEndingWith(FBytes script)
{
    FGearMotionPack pack;
    pack.Bytes = std::move(script);
    pack.ScriptTable = {0, 0};
    return pack;
}

FBytes Repeated(FBytes command, int times)
{
    FBytes out;
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), command.begin(), command.end());
    return out;
}

FBytes Joined(std::initializer_list<FBytes> pieces)
{
    FBytes out;
    for (const FBytes& piece : pieces)
        out.insert(out.end(), piece.begin(), piece.end());
    return out;
}

TEST(GearModelRecordTest, OpeningCommandsAndTheirEnds)
{
    struct FCase
    {
        const char* Name;
        FGearMotionPack Pack;
        FGearModelRecord Expected;
    };
    const FBytes skip = {10, 0x33};
    const FCase cases[] = {
        {"97 first", PackWithScript0({97, 35, 1, 5, 0}), {{}, {}, 1}},
        {"64 skipped commands, then a 35 that is not read",
         PackWithScript0(Joined({Repeated(skip, 64), {35, 0x81, 5, 0, 97}})),
         {{}, {}, 0}},
        {"63 skipped commands, then the 64th",
         PackWithScript0(Joined({Repeated(skip, 63), {35, 0x81, 5, 0, 97}})),
         {{{5, 1, 1}}, {}, 0}},
        {"every listed code stepped over, in order",
         PackWithScript0(
             {10, 35, 12, 93, 16, 97, 72, 0, 74, 0, 100, 35, 93, 97, 35, 0x80, 7, 0, 93, 0xFF, 3, 0, 97}),
         {{{7, 0, 1}}, {{3, 255}}, 1}},
        {"entries in order, then another code ending without 97",
         PackWithScript0({35, 1, 2, 0, 93, 4, 2, 0, 35, 0x7E, 0xFE, 0xFF, 0x55, 35, 0, 1, 0}),
         {{{2, 1, 0}, {-2, 0, 0}}, {{2, 4}}, 0}},
        {"the flags' other bits ignored, bones signed",
         PackWithScript0({35, 0xFF, 0x00, 0x80, 96}),
         {{{-32768, 1, 1}}, {}, 0}},
        {"a 35 cut short by the pack's end", PackEndingWith({93, 6, 1, 0, 35, 1, 5}), {{}, {{1, 6}}, 0}},
        {"a 97 alone at the pack's end", PackEndingWith({10, 0, 97}), {{}, {}, 0}},
        {"no script 0", FGearMotionPack{}, {{}, {}, 0}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ReadGearModelRecord(c.Pack), c.Expected) << c.Name;
}

// Bones 1 and 5 head two trees; bone 3 names 5 as its parent but comes before it, so no walk from 5
// reaches it; bone 9 stands apart between 5's children.
const std::vector<std::int16_t> TreeParents = {-1, -1, 1, 5, 2, -1, 5, 6, 5, -1, 8, 5};

std::vector<std::uint8_t> ShownFlags(const FSkeleton& skeleton)
{
    std::vector<std::uint8_t> shown;
    for (const FBone& bone : skeleton)
        shown.push_back(bone.Shown);
    return shown;
}

TEST(GearModelRecordTest, HiddenPartsAndBoneModesOnATree)
{
    struct FCase
    {
        const char* Name;
        std::vector<FGearHiddenPart> Parts;
        std::vector<FGearBoneMode> BoneModes;
        std::vector<std::uint8_t> Shown;
        std::vector<std::pair<std::size_t, std::int16_t>> Modes = {};
    };
    const FCase cases[] = {
        {"bone 5 with the bones below", {{5, 0, 1}}, {}, {1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 0, 0}},
        {"bone 5 alone", {{5, 0, 0}}, {}, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1}},
        {"bones outside the skeleton",
         {{12, 0, 1}, {-1, 0, 1}, {32767, 0, 0}},
         {{12, 7}, {-1, 7}},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a later entry wins; shown alone, the bones below stay hidden",
         {{5, 0, 1}, {5, 1, 0}},
         {},
         {1, 1, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0}},
        {"a tree hidden, one branch shown again",
         {{1, 0, 1}, {2, 1, 1}},
         {},
         {1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"the root with the bones below: nothing hangs from it",
         {{0, 0, 1}},
         {},
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"modes, a later one winning",
         {},
         {{7, 3}, {0, 9}, {7, 255}},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {{7, 255}, {0, 9}}},
    };
    for (const FCase& c : cases)
    {
        FSkeleton skeleton = Support::MakeSkeletonOfParents(TreeParents);
        ApplyHiddenParts({c.Parts, c.BoneModes, 0}, skeleton);
        EXPECT_EQ(ShownFlags(skeleton), c.Shown) << c.Name;
        std::vector<std::int16_t> modes(skeleton.size(), 0);
        for (const auto& [bone, mode] : c.Modes)
            modes[bone] = mode;
        for (std::size_t b = 0; b < skeleton.size(); ++b)
        {
            EXPECT_EQ(skeleton[b].DrawKind, modes[b]) << c.Name << ", bone " << b;
            EXPECT_EQ(skeleton[b].Parent, TreeParents[b]) << c.Name << ", bone " << b;
        }
    }

    FSkeleton none;
    ApplyHiddenParts({{{0, 0, 1}}, {{0, 1}}, 0}, none);
    SetBoneVisibleBelow(none, 0, 0, true);
    EXPECT_TRUE(none.empty());
}

TEST(GearModelRecordTest, ARecordReadFromAPackHidesItsGearsParts)
{
    const FGearMotionPack pack = PackWithScript0({35, 0x80, 5, 0, 93, 2, 6, 0, 35, 1, 8, 0, 97});
    FSkeleton skeleton = Support::MakeSkeletonOfParents(TreeParents);
    ApplyHiddenParts(ReadGearModelRecord(pack), skeleton);
    EXPECT_EQ(ShownFlags(skeleton), (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0}));
    EXPECT_EQ(skeleton[6].DrawKind, 2);
}

// The console walks down the bones by recursion, one call per level; a chain as long as a pack can hold
// runs 32,766 levels deep, which must not reach the call stack: the walk runs on a small one.
TEST(GearModelRecordTest, TheLongestChainIsWalkedToItsEnd)
{
    std::vector<std::uint32_t> entries{Support::GearSkeletonEntry(0, 0xFFFF)};
    while (entries.size() < MaxGearSkeletonEntries)
        entries.push_back(Support::GearSkeletonEntry(0, static_cast<std::uint16_t>(entries.size() - 1)));
    FSkeleton skeleton;
    BuildSkeleton(entries, skeleton);
    ASSERT_EQ(skeleton.size(), 32767u);

    FSkeleton hidden = skeleton;
    FSkeleton halfShown;
    ASSERT_TRUE(Support::RunOnSmallStack(
        [&]
        {
            ApplyHiddenParts({{{1, 0, 1}}, {}, 0}, hidden);
            halfShown = hidden;
            SetBoneVisibleBelow(halfShown, 16000, 1, true);
        }));
    for (std::size_t b = 1; b < skeleton.size(); ++b)
    {
        ASSERT_EQ(hidden[b].Shown, 0) << b;
        ASSERT_EQ(halfShown[b].Shown, b >= 16000 ? 1 : 0) << b;
    }
}

// The walk's order is the console's: a bone, then each child in index order with all below it.
TEST(GearModelRecordTest, BonesAreVisitedInTheConsolesOrder)
{
    const FSkeleton skeleton = Support::MakeSkeletonOfParents(TreeParents);
    EXPECT_EQ(BoneSubtree(skeleton, 5), (std::vector<std::uint32_t>{5, 6, 7, 8, 10, 11}));
    EXPECT_EQ(BoneSubtree(skeleton, 1), (std::vector<std::uint32_t>{1, 2, 4}));
    EXPECT_EQ(BoneSubtree(skeleton, 3), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(BoneSubtree(skeleton, 12).empty());
    // A parent naming itself or a later bone is no parent.
    const FSkeleton odd = Support::MakeSkeletonOfParents(std::vector<std::int16_t>{-1, 1, 3, 1, 2});
    EXPECT_EQ(BoneSubtree(odd, 1), (std::vector<std::uint32_t>{1, 3}));
}

} // namespace
} // namespace Varnoth
