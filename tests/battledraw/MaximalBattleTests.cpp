// The full battle's objects that the benchmarks step: it sets up whole, and a long run of frames keeps every
// object at the instruction its sequence waits on while its tracks and key events loop.

#include "tests/support/battledraw/MaximalBattle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FMaximalBattle;

TEST(MaximalBattle, SetsUpEverySlotItNamesWithoutAFault)
{
    FMaximalBattle battle;
    ASSERT_FALSE(battle.Objects.HasFault()) << *battle.Objects.Fault();
    EXPECT_EQ(FMaximalBattle::FilledSlots().size(), 24u);
    for (const std::int32_t slot : FMaximalBattle::FilledSlots())
    {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(battle.Objects.IsInUse(slot));
        const FBattleObject& object = *battle.Objects.Slots[static_cast<std::size_t>(slot)];
        EXPECT_EQ(object.Skeleton.size(), FMaximalBattle::Bones);
        EXPECT_EQ(object.Sequence.Main, battle.ParkedAt(slot));
        EXPECT_NE(object.Sequence.Main.Pack, nullptr);
        EXPECT_EQ(object.CurrentKey, FMaximalBattle::TrackKey);
        // Every bone but the root plays the looping record.
        for (std::size_t bone = 1; bone < object.Skeleton.size(); ++bone)
        {
            ASSERT_NE(object.Skeleton[bone].RotationTrack, NoTrack) << bone;
            ASSERT_NE(object.Skeleton[bone].TranslationTrack, NoTrack) << bone;
        }
    }
    for (const std::int32_t slot : {11, 12, 13, 14, 15, 16, 17, 18})
        EXPECT_FALSE(battle.Objects.IsInUse(slot)) << slot;
    // The clones are of the combatants, in slot order, the twelfth of combatant 0 again.
    for (std::int32_t clone = FirstCloneSlot; clone <= LastCloneSlot; ++clone)
        EXPECT_EQ(battle.Objects.Slots[static_cast<std::size_t>(clone)]->Sequence.OwnerNumber,
                  (clone - FirstCloneSlot) % 11)
            << clone;
}

TEST(MaximalBattle, ThreeHundredFramesKeepEverySequenceParkedAndEveryTrackLooping)
{
    FMaximalBattle battle;
    ASSERT_FALSE(battle.Objects.HasFault()) << *battle.Objects.Fault();
    bool lit = false;
    bool sounded = false;
    for (int frame = 0; frame < 300; ++frame)
    {
        battle.Step();
        ASSERT_FALSE(battle.Objects.HasFault()) << "frame " << frame << ": " << *battle.Objects.Fault();
        // Frame 0 of the key-event track lights both lights; frame 1 plays each object's two sounds.
        if (frame % FMaximalBattle::KeyEventLoop == 0)
            lit = lit || (battle.Objects.PointLights[0].Strength != 0 &&
                          battle.Objects.PointLights[1].Strength != 0);
        if (frame % FMaximalBattle::KeyEventLoop == 1)
            sounded = sounded || battle.Host.CallsOf(19).size() >= 2 * FMaximalBattle::FilledSlots().size();
    }
    EXPECT_TRUE(lit);
    EXPECT_TRUE(sounded);
    for (const std::int32_t slot : FMaximalBattle::FilledSlots())
    {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(battle.Objects.IsInUse(slot));
        const FBattleObject& object = *battle.Objects.Slots[static_cast<std::size_t>(slot)];
        EXPECT_EQ(object.Sequence.Main, battle.ParkedAt(slot));
        EXPECT_EQ(object.Sequence.HeldCount, 0);
        // 300 steps are 75 whole loops: the track is back at its start, the bone hidden by frame 2.
        EXPECT_EQ(object.Sequence.KeyEventFrame, 0);
        EXPECT_EQ(object.Sequence.KeyEventIndex, 0);
        EXPECT_EQ(object.Sequence.KeyEventReader, object.Sequence.LoopReader);
        EXPECT_EQ(object.Skeleton[FMaximalBattle::ShownBone].Shown, 0);
        for (std::size_t bone = 1; bone < object.Skeleton.size(); ++bone)
            ASSERT_NE(object.Skeleton[bone].RotationTrack, NoTrack) << bone;
    }
    EXPECT_EQ(battle.Objects.PointLights[0].Strength, 0);
    EXPECT_EQ(battle.Objects.PointLights[1].Strength, 0);
}

TEST(MaximalBattle, TheFrameStepRunsTheModelCameraAndDrawsTheObjects)
{
    FMaximalBattle battle;
    battle.Objects.ThreeDDrawing = 1; // no screen-space culling: every shown bone with a part is drawn
    battle.Objects.ModelCamera.Mode = 1;
    // Eye yaw from 0 to 1,000 over ten frames, linearly.
    battle.Objects.StartCameraTrack(0, 2, 0, {0, 0, 0, 1000, 0, 0}, 10);
    FFixedTransform camera = FFixedTransform::Identity();
    camera.Translation = {0, 0, 4000};
    battle.Step(camera);
    ASSERT_FALSE(battle.Objects.HasFault()) << *battle.Objects.Fault();
    EXPECT_EQ(battle.Objects.ModelCamera.Channels[0], 100);

    const FBattleFrameLists& lists = battle.Objects.FrameLists;
    EXPECT_EQ(lists.Camera, camera);
    std::vector<std::uint8_t> drawnObjects;
    for (const FBoneDrawRecord& record : lists.BoneRecords)
        if (drawnObjects.empty() || drawnObjects.back() != record.Object)
            drawnObjects.push_back(record.Object);
    // The stage first (the frame's beginning), then objects 0-10 and the clones in slot order.
    ASSERT_FALSE(drawnObjects.empty());
    EXPECT_EQ(drawnObjects.front(), StageObjectSlot);
    EXPECT_TRUE(std::is_sorted(drawnObjects.begin() + 1, drawnObjects.end()));
    EXPECT_FALSE(lists.DrawOrder.empty());
}

} // namespace
} // namespace Varnoth
