// The gear performers' pose sets: which set a gear gets (the gear table, a known sprite's overrides, the
// cache), what a build reads and measures on the pose test gear, the bend of a joint, and a paired gear's
// poses mapped through its performer.

#include "core/fielddraw/GearPerformers.h"
#include "tests/support/fielddraw/GearPoseFixtures.h"
#include "tests/support/gear/GearPairFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

FGearRecord& AddRecord(FGearPerformers& performers, FGearRecordKey key)
{
    performers.Records.push_back(std::make_unique<FGearRecord>());
    performers.Records.back()->Key = key;
    return *performers.Records.back();
}

float BodyHeight(const FPose& pose)
{
    return pose.size() > 1 ? pose[1].Translation[1] : std::numeric_limits<float>::quiet_NaN();
}

TEST(GearPoseSetsTest, APoseSetTakesTheGearTableRowUnlessTheSpritesRowOverridesIt)
{
    FKnownGearSprite bent; // a gear's own row with a pose kind, blend and bend of its own
    bent.Gear = 1;
    bent.PoseKind = 0;
    bent.Blend = 0.25f;
    bent.BendJoints = {6, 15};
    bent.BendAngle = 100;
    bent.ExtraPose = 9;
    FKnownGearSprite party; // a party gear's row: the gear and pose kind are the party's
    party.Gear = 2;
    party.PartyGear = 1;
    party.ExtraPose = 3;
    FKnownGearSprite scene; // a battle scene's model
    scene.Source = 1;
    scene.Gear = 16;
    scene.PoseKind = 6;
    scene.Blend = 0.5f;

    struct FCase
    {
        const char* Name;
        FGearRecordKey First;
        std::optional<FGearRecordKey> Second;
        const FKnownGearSprite* Row;
        std::int32_t Gear;
        std::uint8_t PoseKind;
        float Blend;
        std::uint8_t Locomotion;
        std::array<std::int16_t, 2> KeepJoints;
        std::array<std::int16_t, 2> BendJoints;
        std::int16_t BendAngle;
        std::uint8_t ExtraPose;
    };
    const FCase cases[] = {
        {"gear 11 keeps two joints", {0, 11, 0}, {}, nullptr, 11, 4, 0.3f, 0, {6, 16}, {-1, -1}, 0, 0},
        {"gear 7 walks by its own clock", {0, 7, 0}, {}, nullptr, 7, 1, 1.0f, 2, {-1, -1}, {-1, -1}, 0, 0},
        {"a gear past the table", {0, 17, 0}, {}, nullptr, 17, 0, 0.0f, 0, {-1, -1}, {-1, -1}, 0, 0},
        {"a row's own gear, pose and bend", {0, 1, 0}, {}, &bent, 8, 0, 0.25f, 1, {-1, -1}, {6, 15}, 100, 9},
        {"a party row takes the gear given", {0, 8, 0}, {}, &party, 8, 1, 1.0f, 1, {-1, -1}, {-1, -1}, 0, 3},
        {"a pairing takes the performer's row",
         {0, 11, 0},
         FGearRecordKey{0, 3, 0},
         nullptr,
         11,
         4,
         0.5f,
         1,
         {-1, -1},
         {-1, -1},
         0,
         0},
        // A scene model alone walks as no gear does; drawn over a gear it walks as that gear.
        {"a scene model alone", {1, 16, 0}, {}, &scene, 0, 6, 0.5f, 0, {-1, -1}, {-1, -1}, 0, 0},
        {"a scene model over gear 0",
         {1, 74, 0},
         FGearRecordKey{0, 0, 0},
         nullptr,
         0,
         1,
         0.3f,
         1,
         {-1, -1},
         {-1, -1},
         0,
         0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGearPerformers performers(nullptr, nullptr);
        FGearRecord& first = AddRecord(performers, c.First);
        FGearRecord* second = c.Second ? &AddRecord(performers, *c.Second) : nullptr;
        const FGearPoseSet& set = FindPoseSet(performers, first, c.Row, c.Gear, second);
        EXPECT_EQ(set.First, &first);
        EXPECT_EQ(set.Second, second);
        EXPECT_EQ(set.PoseKind, c.PoseKind);
        EXPECT_EQ(set.Blend, c.Blend);
        EXPECT_EQ(set.Locomotion, c.Locomotion);
        EXPECT_EQ(set.KeepJoints, c.KeepJoints);
        EXPECT_EQ(set.BendJoints, c.BendJoints);
        EXPECT_EQ(set.BendAngle, c.BendAngle);
        EXPECT_EQ(set.ExtraPose, c.ExtraPose);
        EXPECT_EQ(set.Built + set.Failed, 0);
    }
}

TEST(GearPoseSetsTest, PoseSetsAreCachedByRecordsAndWhatTheRowGives)
{
    FGearPerformers performers(nullptr, nullptr);
    FGearRecord& first = AddRecord(performers, {0, 1, 0});
    FGearRecord& other = AddRecord(performers, {0, 2, 0});
    FKnownGearSprite row;
    row.Gear = 1;
    row.PoseKind = 4;
    row.Blend = 0.5f;

    FGearPoseSet* plain = &FindPoseSet(performers, first, nullptr, 1, nullptr);
    // The same records, pose kind, blend, bend and extra pose: the same set, whatever row or gear gives them.
    EXPECT_EQ(&FindPoseSet(performers, first, nullptr, 1, nullptr), plain);
    FKnownGearSprite party;
    party.PartyGear = 1;
    EXPECT_EQ(&FindPoseSet(performers, first, &party, 1, nullptr), plain);
    EXPECT_EQ(performers.PoseSets.size(), 1u);

    FGearPoseSet* overridden = &FindPoseSet(performers, first, &row, 1, nullptr);
    EXPECT_NE(overridden, plain);
    EXPECT_EQ(&FindPoseSet(performers, first, &row, 1, nullptr), overridden);
    for (const auto change :
         {+[](FKnownGearSprite& r) { r.Blend = 0.75f; }, +[](FKnownGearSprite& r) { r.BendJoints[1] = 3; },
          +[](FKnownGearSprite& r) { r.BendAngle = 1; }, +[](FKnownGearSprite& r) { r.ExtraPose = 1; }})
    {
        FKnownGearSprite changed = row;
        change(changed);
        EXPECT_NE(&FindPoseSet(performers, first, &changed, 1, nullptr), overridden);
    }
    EXPECT_NE(&FindPoseSet(performers, other, nullptr, 1, nullptr), plain);
    EXPECT_NE(&FindPoseSet(performers, first, nullptr, 1, &other), plain);
    EXPECT_EQ(performers.PoseSets.size(), 8u);
}

// The pose test gear at two model scales: the extents scale with the model, the walk's bottoms are the
// lowest of its keys (the body at -80) and of those keys blended 0.625 in from the base pose (-87.5,
// rounded to -88).
TEST(GearPoseSetsTest, ABuildMeasuresTheBasePoseAndTheWalkOnTheSlotModel)
{
    struct FCase
    {
        std::int16_t Scale;
        std::int32_t Height, Bottom, StrideBottom, BlendedBottom;
        float Stride;
    };
    for (const FCase& c : {FCase{4096, 135, 5, 25, 17, 40.0f}, FCase{8192, 270, 10, 50, 34, 80.0f}})
    {
        SCOPED_TRACE(c.Scale);
        Support::FPoseGearPerformers f;
        f.Slot().ModelScale = c.Scale;
        ASSERT_TRUE(f.Build());
        const FGearPoseSet& set = *f.Set;
        EXPECT_EQ(set.Built, 1);
        EXPECT_EQ(set.Height, c.Height);
        EXPECT_EQ(set.Bottom, c.Bottom);
        EXPECT_EQ(set.StrideBottomMost, c.StrideBottom);
        EXPECT_EQ(set.BlendedBottomMost, c.BlendedBottom);
        EXPECT_EQ(set.JointExtent, 0);
        EXPECT_EQ(set.Stride, c.Stride);
        EXPECT_EQ(set.Track2.Value, 40);
        // Gear 0 blends 0.3 of its pose kind's first key, which is the rest pose.
        EXPECT_EQ(BodyHeight(set.BasePose), -100.0f);
        EXPECT_EQ(set.Track2.Track.size(), 4u);
        EXPECT_EQ(set.PoseKindTrack.Track.size(), 2u);
        EXPECT_EQ(set.ExtraTrack.Track.size(), 1u); // record 0, the rest pose
        EXPECT_EQ(BodyHeight(set.Track25Pose), -60.0f);
        EXPECT_EQ(BodyHeight(set.Track3Pose), -70.0f);
        EXPECT_TRUE(set.BoneVisibility.empty());
        EXPECT_FALSE(set.Paired.has_value());
        // The slot's root was cleared before measuring.
        EXPECT_EQ(f.Slot().Skeleton[0].Translation, FLongVector{});
    }
}

TEST(GearPoseSetsTest, TheBasePoseBlendsTheFirstKeyAndTheRunsHeldPoseKeepsTheKeepJoints)
{
    Support::FPoseGearOptions options;
    options.Tracks.push_back({1, {{-80, -90}}});
    Support::FPoseGearPerformers f(options);
    FGearPoseSet& set = FindPoseSet(f.Performers, *f.Record, nullptr, 0, nullptr);
    set.KeepJoints = {1, -1}; // the body and everything on it
    ASSERT_TRUE(BuildPoseSet(f.Performers, set, f.Slot()));
    // -100 + (-80 + 100) x 0.3.
    EXPECT_FLOAT_EQ(BodyHeight(set.BasePose), -94.0f);
    EXPECT_EQ(set.Track25Pose, set.BasePose);
    EXPECT_EQ(set.Bottom, 11);
    EXPECT_EQ(set.Height, 135);
}

// The extent of the parts under the bend joints, from the base pose (a bend of 0 degrees turns nothing);
// every bone lies under the root, joint 0.
TEST(GearPoseSetsTest, TheJointExtentIsTheTopOfThePartsUnderTheBendJoints)
{
    struct FCase
    {
        std::array<std::int16_t, 2> Joints;
        std::int32_t Extent;
    };
    for (const FCase& c : {FCase{{2, -1}, 50}, FCase{{3, 4}, 130}, FCase{{0, -1}, 130}, FCase{{-1, 2}, 0}})
    {
        SCOPED_TRACE(c.Joints[0]);
        Support::FPoseGearPerformers f;
        FKnownGearSprite row;
        row.PartyGear = 1;
        row.BendJoints = c.Joints;
        ASSERT_TRUE(f.Build(&row));
        EXPECT_EQ(f.Set->JointExtent, c.Extent);
        // The build leaves the slot in the walk's last pose.
        ApplyPoseToSkeleton(f.Set->BasePose, f.Slot().Skeleton);
        ComposeSkeletonMatrices(f.Slot().Skeleton, f.Slot().ModelScale);
        EXPECT_EQ(ModelExtent(f.Slot(), c.Joints).first, c.Joints[0] == -1 ? 50 : c.Extent);
    }
}

TEST(GearPoseSetsTest, ABuildFailsOnAMissingOrEmptyTrackOrAWalkWithoutStride)
{
    struct FCase
    {
        const char* Name;
        void (*Break)(Support::FGearMotionPackSpec&, FKnownGearSprite&);
    };
    const FCase cases[] = {
        {"no record 25", [](Support::FGearMotionPackSpec& m, FKnownGearSprite&) { m.Records.resize(25); }},
        {"an empty held stride", [](Support::FGearMotionPackSpec& m, FKnownGearSprite&)
         { m.Records[3] = Support::WriteLiftTrackRecord({}); }},
        {"an empty pose kind track", [](Support::FGearMotionPackSpec& m, FKnownGearSprite&)
         { m.Records[1] = Support::WriteLiftTrackRecord({}); }},
        {"a walk of stride 0",
         [](Support::FGearMotionPackSpec& m, FKnownGearSprite&) {
             m.Records[2] = Support::WriteLiftTrackRecord({-100, -90}, 0);
         }},
        {"a pose kind past the bank",
         [](Support::FGearMotionPackSpec&, FKnownGearSprite& r) { r.PoseKind = 40; }},
        {"an extra pose past the bank",
         [](Support::FGearMotionPackSpec&, FKnownGearSprite& r) { r.ExtraPose = 26; }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FGearMotionPackSpec motion = Support::MakePoseGearMotionSpec();
        FKnownGearSprite row;
        row.PartyGear = 1;
        c.Break(motion, row);
        Support::FPoseGearPerformers f(Support::MakePoseGearModelSpec(), motion, 0);
        EXPECT_FALSE(f.Build(&row));
        EXPECT_EQ(f.Set->Built, 0);
        EXPECT_EQ(f.Entry().PoseSet, nullptr);
    }

    // Nothing to see: built, but of no height.
    Support::FPoseGearPerformers hidden;
    for (FBone& bone : hidden.Slot().Skeleton)
        bone.Shown = 0;
    EXPECT_FALSE(hidden.Build());
    EXPECT_EQ(hidden.Set->Built, 1);
    EXPECT_EQ(hidden.Set->Height, 0);
    EXPECT_EQ(ModelExtent(hidden.Slot(), {}), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

// Joint 1 of a chain 1 - 2 - 3, with bone 4 on joint 1 too: the bone farthest below the joint decides which
// way the joint turns about z, together with the side of the model the joint stands on.
TEST(GearPoseSetsTest, ABendTurnsAwayFromTheSideTheFarthestBoneHangsTo)
{
    const std::vector<std::uint32_t> entries = {
        Support::GearSkeletonEntry(0, GearNoParent), Support::GearSkeletonEntry(1, 0),
        Support::GearSkeletonEntry(2, 1), Support::GearSkeletonEntry(3, 0)};
    struct FCase
    {
        const char* Name;
        float JointX;
        float Chain;  // bones 2 and 3 each this far below their parent
        float Branch; // bone 4 this far below the joint
        float Sign;
    };
    const FCase cases[] = {
        {"hanging down on the right", 10.0f, 20.0f, 5.0f, -1.0f},
        {"hanging down on the left", -10.0f, 20.0f, 5.0f, 1.0f},
        {"reaching up on the right", 10.0f, -20.0f, 5.0f, 1.0f},
        {"reaching up on the left", -10.0f, -20.0f, 5.0f, -1.0f},
        {"on the middle counts as the right", 0.0f, 20.0f, 5.0f, -1.0f},
        {"the farther branch wins", 10.0f, 5.0f, -30.0f, 1.0f},
        {"a level limb", 10.0f, 0.0f, 0.0f, 1.0f},
    };
    const float angle = 100.0f * 3.14159265f / 180.0f;
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPose pose = MakeRestPose(5);
        pose[1].Translation = {c.JointX, -100.0f, 0.0f};
        pose[2].Translation = pose[3].Translation = {3.0f, c.Chain, 0.0f};
        pose[4].Translation = {0.0f, c.Branch, 0.0f};
        BendJoint(pose, entries, 1, angle);
        EXPECT_FLOAT_EQ(pose[1].Rotation.Z, c.Sign * std::sin(angle / 2.0f));
        EXPECT_FLOAT_EQ(pose[1].Rotation.W, std::cos(angle / 2.0f));
        EXPECT_EQ(pose[2].Rotation, FQuaternion{});
    }

    // Joint 2 is turned in the world: its parent's turn is undone around it.
    FPose turned = MakeRestPose(5);
    turned[1].Rotation = {0.0f, 0.0f, std::sin(0.5f), std::cos(0.5f)};
    turned[3].Translation = {0.0f, 20.0f, 0.0f};
    FPose expected = turned;
    // Bone 3 hangs below joint 2, which stands on the middle: the turn is negative.
    RotateJointInWorld(expected, entries, 2, {0.0f, 0.0f, -std::sin(0.25f), std::cos(0.25f)});
    BendJoint(turned, entries, 2, 0.5f);
    EXPECT_EQ(turned, expected);

    for (const std::int32_t joint : {0, -1, 5})
    {
        FPose pose = MakeRestPose(5);
        BendJoint(pose, entries, joint, angle);
        EXPECT_EQ(pose, MakeRestPose(5)) << joint;
    }
}

// Gear 15 drawn over its own skeleton by scene 70's model: the performer's tracks are read on its own
// skeleton and mapped onto the drawn model's, and the height is the performer's own at the slot's scale
// (every piece of the pair's models on bone 1, reaching 46 below it).
TEST(GearPoseSetsTest, ASelfPairingMapsItsPosesAndTakesThePerformersHeight)
{
    const FGearPairing& pairing = GearPairings()[4];
    ASSERT_EQ(FindSingleGearPairing(15), &pairing);
    Support::FGearPairSpecs specs = Support::MakeGearPairSpecs(pairing);
    specs.MotionA.Records.resize(26, specs.MotionA.Records[0]);
    specs.MotionA.Records[2] = Support::WriteLiftTrackRecord({-100, -90, -80}, 30);
    specs.MotionA.Records[4] = Support::WriteLiftTrackRecord({-100, -95});

    struct FCase
    {
        const char* Name;
        std::int16_t SceneEntry;
        std::int16_t Scale;
        bool Built;
        std::int32_t Height;
    };
    const FCase cases[] = {
        {"at scale 1", 0, 4096, true, 46},
        {"at scale 2", 0, 8192, true, 92},
        {"another scene entry", 1, 4096, false, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FPoseGearPerformers f(specs.PackB, specs.MotionB, 0);
        FGearRecord& first = *f.Record;
        first.Key = {1, pairing.Scene, c.SceneEntry};
        FGearRecord& second = *f.Performers.Records.emplace_back(std::make_unique<FGearRecord>(
            Support::MakePoseGearRecord({0, 15, 0}, specs.PackA, specs.MotionA)));
        ASSERT_EQ(second.Failed, 0);
        second.ModelRecord = {}; // every bone shown
        f.Slot().ModelScale = c.Scale;
        FGearPoseSet& set = FindPoseSet(f.Performers, first, nullptr, 15, &second);
        ASSERT_EQ(set.PoseKind, 4);
        EXPECT_EQ(BuildPoseSet(f.Performers, set, f.Slot()), c.Built);
        if (!c.Built)
        {
            EXPECT_FALSE(set.Paired.has_value());
            continue;
        }
        ASSERT_TRUE(set.Paired.has_value());
        EXPECT_EQ(set.HeightOverride, c.Height);
        EXPECT_EQ(set.Height, c.Height);
        EXPECT_EQ(set.Stride, 30.0f * c.Scale / 4096.0f);
        const std::size_t drawnBones = pairing.FollowTable.size();
        EXPECT_EQ(set.BoneVisibility.size(), drawnBones);
        EXPECT_EQ(set.BasePose.size(), drawnBones);
        EXPECT_EQ(set.Track25Pose.size(), drawnBones);
        EXPECT_EQ(set.Track3Pose.size(), drawnBones);
        ASSERT_EQ(set.Track2.Track.size(), 3u);
        for (const FPoseTrack* track : {&set.Track2.Track, &set.PoseKindTrack.Track, &set.ExtraTrack.Track})
            for (const FPose& key : *track)
                EXPECT_EQ(key.size(), drawnBones);
        // The drawn model keeps its own height (the pairing's offset mode): the walk's keys lift it as they
        // lift the performer.
        EXPECT_NEAR(BodyHeight(set.Track2.Track[2]) - BodyHeight(set.Track2.Track[0]), 20.0f, 0.01f);
    }
}

TEST(GearPoseSetsTest, ThePairedHeightCountsOnlyVisibleBonesWithParts)
{
    const FGearPairing& pairing = GearPairings()[4];
    TResult<Support::FGearPair> pair = Support::MakeGearPair(pairing);
    ASSERT_TRUE(pair) << pair.ErrorText();
    FBattleModel files{pair->PackA, pair->MotionA, {}, {}};
    TResult<FPose> rest = ReadGearPose(files.ModelPack.Skeleton, files.MotionPack, 0);
    ASSERT_TRUE(rest);
    std::vector<std::uint8_t> visible(files.ModelPack.Skeleton.size() + 1, 1);
    EXPECT_EQ(PairedModelHeight(files, *rest, visible, 4096), 46);
    EXPECT_EQ(PairedModelHeight(files, *rest, {}, 4096), 46);
    // Bone 2 lowered by 60: its piece reaches 60 further down than the others'.
    FPose lowered = *rest;
    lowered[2].Translation[1] += 60.0f;
    EXPECT_EQ(PairedModelHeight(files, lowered, visible, 4096), 106);
    visible[2] = 0;
    EXPECT_EQ(PairedModelHeight(files, lowered, visible, 4096), 46);
    std::fill(visible.begin(), visible.end(), 0);
    EXPECT_EQ(PairedModelHeight(files, *rest, visible, 4096), 0);
    files.ModelPack.Parts.clear();
    EXPECT_EQ(PairedModelHeight(files, *rest, {}, 4096), 0);
}

} // namespace
} // namespace Varnoth
