// The show's services to its sprite actors: the world position of a battle object's bone.

#include "core/battleshow/BattleShow.h"
#include "core/gear/Skeleton.h"
#include "tests/support/battle/RecordingBattleSound.h"
#include "tests/support/battleshow/RecordingBattleHud.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

struct FServicesRig
{
    FServicesRig() : Show(std::make_unique<FBattleShow>(FBattleShowLinks{}, &Sound, &Hud)) {}

    // Slot 5 holds a model of three bones: the root at (100, -50, 200) scaled by 2, bone 1 at (10, 0, 0)
    // turned a quarter about y, bone 2 under bone 1 at (0, 20, 0). The floor under it lies at -77.
    FBattleObject& BuildObject()
    {
        FBattleObject& object = Show->State.Objects.Slots[5].Make();
        object.ModelScale = 4096;
        const std::vector<std::uint32_t> entries{0xFFFF0000u, 0x00000001u};
        BuildSkeleton(entries, object.Skeleton);
        FSkeleton& bones = object.Skeleton;
        bones[0].Translation = {100, -50, 200};
        bones[0].Scale = {8192, 8192, 8192};
        bones[1].Angles = {0, 1024, 0};
        bones[1].Translation = {10, 0, 0};
        bones[2].Translation = {0, 20, 0};
        ComposeSkeletonMatrices(bones, object.ModelScale);
        object.FloorHeight = -77;
        return object;
    }

    Test::FRecordingBattleSound Sound;
    Test::FRecordingBattleHud Hud;
    std::unique_ptr<FBattleShow> Show;
};

TEST(BattleShowActorServicesTest, BonePositionOnABuiltObject)
{
    struct FRow
    {
        const char* Name;
        std::int32_t Bone;
        FShortVector Offset;
        bool Ground;
        FLongVector Expected;
    };
    const FRow rows[] = {
        {"root", 0, {4, 3, 0}, false, {108, -44, 200}},
        {"root on the ground", 0, {4, 3, 0}, true, {108, -77, 200}},
        // (4, 3, 0) turned by bone 1 is (0, 3, -4); from (10, 0, 0) that is (10, 3, -4), then scaled by 2
        // and moved by the root.
        {"child bone", 1, {4, 3, 0}, false, {120, -44, 192}},
        {"child bone on the ground", 1, {4, 3, 0}, true, {120, -77, 192}},
        // Bone 2 sits 20 below bone 1, turned with it.
        {"grandchild bone", 2, {4, 0, 0}, false, {120, -10, 192}},
    };
    for (const FRow& row : rows)
    {
        FServicesRig rig;
        rig.BuildObject();
        FLongVector out{-1, -1, -1};
        EXPECT_TRUE(rig.Show->BonePosition(5, row.Bone, row.Offset, row.Ground, out)) << row.Name;
        EXPECT_EQ(out, row.Expected) << row.Name;
    }
}

TEST(BattleShowActorServicesTest, BonePositionWithoutTheBoneOrTheObject)
{
    struct FRow
    {
        const char* Name;
        std::int32_t Slot;
        std::int32_t Bone;
    };
    const FRow rows[] = {
        {"bone past the count", 5, 3}, {"negative bone", 5, -1}, {"free slot", 6, 0},
        {"slot above 31", 32, 0},      {"negative slot", -1, 0},
    };
    for (const FRow& row : rows)
    {
        FServicesRig rig;
        rig.BuildObject();
        FLongVector out{-1, -2, -3};
        EXPECT_FALSE(rig.Show->BonePosition(row.Slot, row.Bone, {1, 1, 1}, false, out)) << row.Name;
        EXPECT_EQ(out, FLongVector(-1, -2, -3)) << row.Name;
    }

    // The bone count is the root's: bones held past it are not the object's.
    FServicesRig rig;
    FBattleObject& object = rig.BuildObject();
    object.Skeleton[0].Index = 2;
    FLongVector out;
    EXPECT_TRUE(rig.Show->BonePosition(5, 1, {}, false, out));
    EXPECT_FALSE(rig.Show->BonePosition(5, 2, {}, false, out));
    rig.Show->State.Objects.Slots[5].Free();
    EXPECT_FALSE(rig.Show->BonePosition(5, 0, {}, false, out));
}

} // namespace
} // namespace Varnoth
