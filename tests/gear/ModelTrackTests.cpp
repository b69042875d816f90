// Model tracks: the linear, chase, stream, key-pose, aim and direct starts by hand, the event bits, pinned
// tracks, walks down the tree, and pose tracks read out of a motion pack.

#include "core/gear/GearMotionPack.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/PoseTrackRead.h"
#include "core/gear/SequenceReads.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/TestModelModule.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The low byte goes first, so 0x1234 is written as 34 12, the order in which the streams below
// spell their words.
void Put16(FBytes& bytes, std::uint16_t v)
{
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A stream record over bones 0 to R: per bone (rotation offset, translation offset, kinds), then the
// pose words, then the stream bytes.
FBytes StreamRecord(std::int16_t duration, std::int16_t flags, std::int16_t translationKeys,
                    const std::vector<std::array<std::uint16_t, 4>>& table,
                    const std::vector<std::uint16_t>& pose, const FBytes& streams, std::int16_t length = 0)
{
    // The rotation key count is the table's size less one, because the table also holds an entry
    // for the root, bone 0. A caller therefore passes at least that entry. An offset of 0xFFFF
    // stands for a bone without that stream.
    Support::FGearRecordSpec spec{.Duration = duration,
                                  .Flags = flags,
                                  .RotationKeys = static_cast<std::int16_t>(table.size() - 1),
                                  .TranslationKeys = translationKeys,
                                  .Length = length};
    // Each entry takes six bytes: two 16-bit offsets, then two kinds cut to a byte each. Offsets
    // count from the start of the stream bytes, so {0, 4, ...} puts the rotation at byte 0 and the
    // translation at byte 4.
    for (const auto& entry : table)
    {
        Put16(spec.Body, entry[0]);
        Put16(spec.Body, entry[1]);
        spec.Body.push_back(static_cast<std::uint8_t>(entry[2]));
        spec.Body.push_back(static_cast<std::uint8_t>(entry[3]));
    }
    for (std::uint16_t word : pose)
        Put16(spec.Body, word);
    spec.Body.insert(spec.Body.end(), streams.begin(), streams.end());
    return Support::WriteGearRecord(spec);
}

// Returns the pack by value. A test keeps it in a local of its own, because the module's Owned
// list holds only its address.
FGearMotionPack PackOf(std::vector<FBytes> records)
{
    Support::FGearMotionPackSpec spec = Support::MakeTestGearMotionPackSpec(3);
    spec.Records = std::move(records);
    TResult<FGearMotionPack> pack = ParseGearMotionPack(Support::WriteGearMotionPack(spec));
    // EXPECT rather than ASSERT, since gtest's fatal assertions return without a value and so
    // compile only in functions returning void.
    EXPECT_TRUE(pack) << pack.ErrorText();
    return std::move(pack).Value();
}

// A module, a model and an arctangent table wired together. The module points at the fixture's own
// table, so a copied fixture would still refer to the table of the one it was copied from.
struct FTrackFixture
{
    Support::FTestModelModule Module;
    FSequencedModel Model;
    FArctangentTable Table = Support::MakeTestArctangentTable();

    // Entry i becomes bone i + 1 because the skeleton adds a root as bone 0. The default single
    // entry thus gives two bones, and most tests move bone 1.
    explicit FTrackFixture(std::vector<std::uint32_t> entries = {Support::GearSkeletonEntry(0, GearNoParent)},
                           std::uint32_t tracks = 16)
    {
        Module.Tracks.Reset(tracks, false);
        Module.ArctangentTable = &Table;
        BuildSkeleton(entries, Model.Skeleton);
    }
    FBone& Bone(std::size_t i) { return Model.Skeleton[i]; }
    FModelTrack* Track(std::int16_t handle) { return Module.Tracks.At(handle); }
};

constexpr std::int32_t Running = TrackEvent::Running | TrackEvent::OwnRunning;
constexpr std::int32_t Ended = TrackEvent::Ended | TrackEvent::OwnEnded;
constexpr std::int32_t Restarted = TrackEvent::Restarted | TrackEvent::OwnRestarted;

// A track of 1024 over 4 steps adds 256 a step, starting with the first. When it ends, its slot is
// released, so a fifth step reports 0 and leaves the angle at 1024. When it repeats, the fourth
// step still shows 1024 and the next one shows 0 before the climb starts again. A track whose key
// differs from the model's current key reports one bit instead of the pair.
TEST(ModelTrackTest, LinearTracksEndOrRestart)
{
    struct FCase
    {
        std::uint8_t Repeat;
        std::uint8_t Key; // the model's current key is 0
        std::vector<std::int16_t> Angles;
        std::vector<std::int32_t> Events;
    };
    const FCase cases[] = {
        {0, 0, {256, 512, 768, 1024, 1024}, {Running, Running, Running, Ended, 0}},
        {1,
         0,
         {256, 512, 768, 1024, 0, 256, 512},
         {Running, Running, Running, Restarted, Running, Running, Running}},
        {0, 9, {256, 512, 768, 1024}, {0x100, 0x100, 0x100, 0x200}},
    };
    for (const FCase& c : cases)
    {
        FTrackFixture f;
        // The arguments after the bone are the channel (0 rotation, 1 translation, 2 scale), the
        // mode (0 linear, 1 chase, 2 acceleration), the key and the repeat flag. The six values
        // are a start and then, for a linear track, the whole change, but for a chase the target
        // itself. The last argument is the duration.
        f.Module.StartBoneTrack(f.Model, 1, 0, 0, c.Key, c.Repeat, {0, 0, 0, 1024, 0, 0}, 4);
        for (std::size_t step = 0; step < c.Angles.size(); ++step)
        {
            EXPECT_EQ(StepModelTracks(f.Module, f.Model), c.Events[step]) << step;
            EXPECT_EQ(f.Bone(1).Angles.X, c.Angles[step]) << step;
        }
        // The repeating track still holds slot 0, the first the pool gave out.
        EXPECT_EQ(f.Bone(1).RotationTrack, c.Repeat != 0 ? 0 : NoTrack);
        EXPECT_FALSE(f.Module.HasFault());
    }
}

TEST(ModelTrackTest, ChaseTracksMoveByAShareAndSnapWhenTheShareIsZero)
{
    FTrackFixture f;
    // Translation from 0 toward 100 over 4: a quarter of what is left each step, the frame back to 0.
    f.Module.StartBoneTrack(f.Model, 1, 1, 1, 0, 0, {0, 0, 0, 100, -3, 0}, 4);
    EXPECT_EQ(StepModelTracks(f.Module, f.Model), Running);
    EXPECT_EQ(f.Bone(1).Translation, (FLongVector{25, 0, 0}));
    EXPECT_EQ(f.Track(f.Bone(1).TranslationTrack)->Frame, 1);
    // Left 75, -3: steps of 18 and 0.
    EXPECT_EQ(StepModelTracks(f.Module, f.Model), Running);
    // 75 / 4 truncates to 18, and 25 + 18 = 43. The share of y, -3 / 4, truncates to 0, yet y is
    // not snapped to -3 because x is still moving.
    EXPECT_EQ(f.Bone(1).Translation, (FLongVector{43, 0, 0}));

    FTrackFixture g;
    g.Module.StartBoneTrack(g.Model, 1, 1, 1, 0, 0, {0, 0, 0, 3, -3, 2}, 4);
    // With 3, -3 and 2 left over 4, every share truncates to 0. Without the snap the chase would
    // stand still short of its target and never end.
    EXPECT_EQ(StepModelTracks(g.Module, g.Model), Ended);
    EXPECT_EQ(g.Bone(1).Translation, (FLongVector{3, -3, 2}));
    EXPECT_EQ(g.Bone(1).TranslationTrack, NoTrack);

    // A scale chase keeps its current value in the track.
    FTrackFixture s;
    s.Module.StartBoneTrack(s.Model, 1, 2, 1, 0, 1, {4096, 4096, 4096, 2048, 4096, 8192}, 2);
    StepModelTracks(s.Module, s.Model);
    // Half of what is left each step: 4096 - 2048 / 2 = 3072 and 4096 + 4096 / 2 = 6144.
    EXPECT_EQ(s.Bone(1).Scale, (FShortVector{3072, 4096, 6144}));
    EXPECT_EQ(s.Track(s.Bone(1).ScaleTrack)->A, 3072);
}

TEST(ModelTrackTest, AccelerationAndADurationOfZero)
{
    FTrackFixture f;
    // The first three values are a velocity and the last three its change per frame. The frame is
    // already 1 at the first step, so x moves by 1 + 10 and then 1 + 20, 32 in all. The duration
    // of 3 does not divide the motion.
    f.Module.StartBoneTrack(f.Model, 1, 1, 2, 0, 0, {1, 0, -2, 10, 0, 0}, 3);
    StepModelTracks(f.Module, f.Model);
    StepModelTracks(f.Module, f.Model);
    // Velocities 11 then 21; -2 then -2.
    EXPECT_EQ(f.Bone(1).Translation, (FLongVector{32, 0, -4}));

    FTrackFixture z;
    // A linear step divides by the duration, so a duration of 0 ends in a fault recorded in the
    // module, not in a processor trap.
    z.Module.StartBoneTrack(z.Model, 1, 0, 0, 0, 0, {0, 0, 0, 100, 0, 0}, 0);
    StepModelTracks(z.Module, z.Model);
    EXPECT_EQ(z.Module.Fault(),
              "the gears' models: a model's arithmetic divides by zero, which stops the original");
}

TEST(ModelTrackTest, StreamsAbsoluteByteDeltasWithTheEscapeAndSkippedComponents)
{
    // Bone 1's rotation in mode 1 skipping y and z; its translation in mode 0 skipping x.
    const FBytes streams = {0x05, 0x80, 0x34, 0x12, 0xFF, 0xFE, 0x07, 0x00, 0x09, 0x00, 0x0A, 0x00};
    FGearMotionPack pack =
        PackOf({StreamRecord(3, 3, 0, {{0xFFFF, 0xFFFF, 0, 0}, {0, 4, 0x61, 0x10}}, {}, streams)});
    FTrackFixture f;
    // Stream tracks read their bytes from the pack at each step, and a read is refused unless the
    // pack is listed here.
    f.Module.Owned = {&pack};
    const FModelRecord record = FindPackRecord(f.Module, pack, 0);
    f.Module.StartRecordTracks(f.Model, record, 0, 0);
    const FModelTrack* track = f.Track(f.Bone(1).RotationTrack);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->Duration, 2); // not repeating: one step short
    EXPECT_EQ(track->Kind, 0x61);
    EXPECT_EQ(StepModelTracks(f.Module, f.Model), Running);
    // Mode 1 adds the byte 0x05 to the angle's 0.
    EXPECT_EQ(f.Bone(1).Angles.X, 5);
    // The words at 4 and 6: FF FE is 0xFEFF, or -257, and 07 00 is 7. The skipped x takes no bytes
    // from the stream.
    EXPECT_EQ(f.Bone(1).Translation, (FLongVector{0, -257, 7}));
    EXPECT_EQ(StepModelTracks(f.Module, f.Model), Ended);
    // The byte 0x80 is the escape: the word after it, 34 12, replaces the angle instead of being
    // added to it.
    EXPECT_EQ(f.Bone(1).Angles.X, 0x1234);
    EXPECT_EQ(f.Bone(1).Translation, (FLongVector{0, 9, 10}));
    EXPECT_FALSE(f.Module.HasFault()) << *f.Module.Fault();
}

// A stream step reads its values without a test each when all their bytes lie inside the pack, and
// tests each read otherwise: streams cut short at every length near their end read what fits and record
// the first read past the end; a pack let go mid-stream is refused.
TEST(ModelTrackTest, StreamsNearThePacksEndReadWhatFitsAndStopAtTheFirstReadPast)
{
    const FBytes streams = {0x05, 0x80, 0x34, 0x12, 0xFF, 0xFE, 0x07, 0x00, 0x09, 0x00, 0x0A, 0x00};
    struct FCase
    {
        std::size_t Kept;        // of the stream's bytes (past 12: zeros after it)
        std::int32_t FaultAt;    // in the stream, -1 for none
        std::int16_t FirstAngle; // bone 1's angle x after the first step
    };
    // Step 1 reads the byte at 0 and the words at 4 and 6; step 2 the escape at 1, its word at 2 and the
    // words at 8 and 10.
    const FCase cases[] = {{40, -1, 5}, {12, -1, 5}, {11, 10, 5}, {10, 10, 5}, {9, 8, 5}, {8, 8, 5},
                           {3, 4, 5},   {7, 6, 5},   {4, 4, 5},   {1, 4, 5},   {0, 0, 0}};
    // A word needs both of its bytes, and its fault names the first of them. With 11 bytes kept
    // the word at 10 lacks its second byte and faults at 10. With 3 kept, step 1 still reads the
    // byte at 0, which gives the angle 5, and then faults at 4.
    for (const FCase& c : cases)
    {
        FGearMotionPack pack =
            PackOf({StreamRecord(3, 3, 0, {{0xFFFF, 0xFFFF, 0, 0}, {0, 4, 0x61, 0x10}}, {}, streams)});
        // The stream's place is found by its content, so these twelve bytes must not occur earlier
        // in the pack.
        const auto at = std::search(pack.Bytes.begin(), pack.Bytes.end(), streams.begin(), streams.end());
        ASSERT_NE(at, pack.Bytes.end());
        const std::size_t start = static_cast<std::size_t>(at - pack.Bytes.begin());
        FTrackFixture f;
        f.Module.Owned = {&pack};
        f.Module.StartRecordTracks(f.Model, FindPackRecord(f.Module, pack, 0), 0, 0);
        ASSERT_FALSE(f.Module.HasFault()) << *f.Module.Fault();
        // The cut comes after the tracks have started, so that only the steps meet the short pack.
        // The record's table lies before the streams and stays whole. Growing the vector may move
        // its bytes, so a track cannot rely on a pointer into them.
        pack.Bytes.resize(start + c.Kept);
        StepModelTracks(f.Module, f.Model);
        EXPECT_EQ(f.Bone(1).Angles.X, c.FirstAngle) << c.Kept;
        // A case that faults in step 1 is not stepped again, so the message checked below is that
        // of its first failing read.
        if (!f.Module.HasFault())
            StepModelTracks(f.Module, f.Model);
        if (c.FaultAt < 0)
        {
            EXPECT_FALSE(f.Module.HasFault()) << *f.Module.Fault();
            EXPECT_EQ(f.Bone(1).Angles.X, 0x1234);
            EXPECT_EQ(f.Bone(1).Translation, (FLongVector{0, 9, 10}));
        }
        else
            EXPECT_EQ(f.Module.Fault(), JoinText("the gears' models: a model reads past its motion pack, at ",
                                                 start + static_cast<std::size_t>(c.FaultAt)))
                << c.Kept;
    }

    FGearMotionPack pack =
        PackOf({StreamRecord(3, 3, 0, {{0xFFFF, 0xFFFF, 0, 0}, {0, 4, 0x61, 0x10}}, {}, streams)});
    FTrackFixture f;
    f.Module.Owned = {&pack};
    f.Module.StartRecordTracks(f.Model, FindPackRecord(f.Module, pack, 0), 0, 0);
    // The pack itself is still alive and whole; only its listing is gone, so the refusal rests on
    // Owned and not on the bytes.
    f.Module.Owned.clear();
    StepModelTracks(f.Module, f.Model);
    EXPECT_EQ(f.Module.Fault(), "the gears' models: a model reads a motion pack no longer loaded");
}

TEST(ModelTrackTest, RelativeStreamsAddAnglesAndMoveInTheBonesAxes)
{
    // Bone 1: rotation in mode 2 (x only), translation a velocity (100, -50, 8) in its own axes.
    const FBytes streams = {0x10, 0x00, 0x64, 0x00, 0xCE, 0xFF, 0x08, 0x00};
    FGearMotionPack pack =
        PackOf({StreamRecord(9, 3, 0, {{0xFFFF, 0xFFFF, 0, 0}, {0, 2, 0x62, 0x02}}, {}, streams)});
    FTrackFixture f;
    f.Module.Owned = {&pack};
    f.Model.ModelScale = 8192;
    f.Bone(1).Angles.X = 4090;
    f.Bone(1).Scale.X = 2048;
    f.Bone(1).Translation = {1, 2, 3};
    // The step turns the velocity by World as it finds it, and nothing in this test computes
    // World, so it is set by hand.
    f.Bone(1).World = FFixedTransform::Identity();
    f.Bone(1).World.At(0, 0) = -4096; // the bone's x axis points the other way
    f.Module.StartRecordTracks(f.Model, FindPackRecord(f.Module, pack, 0), 0, 0);
    StepModelTracks(f.Module, f.Model);
    EXPECT_EQ(f.Bone(1).Angles.X, 4106); // angles keep 16 bits, not 12
    // (100 x 2048 >> 12, -50, 8) turned: (-50, -50, 8); doubled by the model scale.
    EXPECT_EQ(f.Bone(1).Translation, (FLongVector{-99, -98, 19}));
}

// Starting a record replaces the tracks of the bones it covers, with two exceptions: a pinned
// track stays even where the record has a stream for it, and the root stays untouched. Bone 2 has
// the same empty table entry as the root but loses its track.
TEST(ModelTrackTest, RecordStartsLeavePinnedTracksAndTheRootsTracks)
{
    FGearMotionPack pack = PackOf({StreamRecord(
        5, 3, 0, {{0xFFFF, 0xFFFF, 0, 0}, {0, 0, 0, 0}, {0xFFFF, 0xFFFF, 0, 0}}, {}, FBytes(16, 0))});
    FTrackFixture f(
        {Support::GearSkeletonEntry(0, GearNoParent), Support::GearSkeletonEntry(0, GearNoParent)});
    f.Module.Owned = {&pack};
    f.Module.StartBoneTrack(f.Model, 1, 0, 0, TrackOwnerKey::Pinned, 1, {0, 0, 0, 8, 0, 0}, 4);
    f.Module.StartBoneTrack(f.Model, 0, 1, 0, 7, 1, {0, 0, 0, 8, 0, 0}, 4);
    f.Module.StartBoneTrack(f.Model, 2, 0, 0, 7, 1, {0, 0, 0, 8, 0, 0}, 4);
    // The last two arguments are the repeat flag and the key that the new tracks carry.
    f.Module.StartRecordTracks(f.Model, FindPackRecord(f.Module, pack, 0), 1, 3);
    EXPECT_EQ(f.Track(f.Bone(1).RotationTrack)->OwnerKey, TrackOwnerKey::Pinned);
    EXPECT_EQ(f.Track(f.Bone(1).RotationTrack)->Kind, TrackMode::Linear);
    EXPECT_EQ(f.Track(f.Bone(1).TranslationTrack)->OwnerKey, 3);
    EXPECT_EQ(f.Track(f.Bone(1).TranslationTrack)->Duration, 5); // repeating: the whole duration
    EXPECT_NE(f.Bone(0).TranslationTrack, NoTrack);              // the root keeps its tracks
    EXPECT_EQ(f.Bone(2).RotationTrack, NoTrack);                 // a bone without a stream loses its own

    // Unlike the start of a record, this release includes the root and spares only pinned tracks.
    // Those go when their own key is named, as below.
    f.Module.ReleaseUnpinnedTracks(f.Model);
    EXPECT_NE(f.Bone(1).RotationTrack, NoTrack);
    EXPECT_EQ(f.Bone(1).TranslationTrack, NoTrack);
    EXPECT_EQ(f.Bone(0).TranslationTrack, NoTrack);
    f.Module.ReleaseTracksOfKey(f.Model, TrackOwnerKey::Pinned);
    EXPECT_EQ(f.Bone(1).RotationTrack, NoTrack);
    // All the tracks are free again, so the pool's hint is back at its first slot.
    EXPECT_EQ(f.Module.Tracks.Hint(), 0);
}

TEST(ModelTrackTest, KeyPosesAndTurnsTakeTheShorterWay)
{
    // Bone 1's rotation key (100, 0, 0) and translation key (5, 0, -5).
    FGearMotionPack pack = PackOf({StreamRecord(1, 0, 1, {{0xFFFF, 0xFFFF, 0, 0}, {0xFFFF, 0xFFFF, 0, 0}},
                                                {100, 0, 0, 5, 0, 0xFFFB}, {})});
    // Both modes go the same way round. From 4000 to 100 is -3900 directly but +196 through 4096,
    // the full turn. The linear track stores that change, 196, while the chase stores a target
    // past the turn, 4000 + 196 = 4196, so that its difference keeps the short direction.
    for (std::uint8_t chase : {0, 1})
    {
        FTrackFixture f;
        f.Module.Owned = {&pack};
        f.Bone(1).Angles.X = 4000;
        f.Bone(1).Translation = {0x10001, 0, 0};
        f.Module.StartKeyPoseTracks(f.Model, FindPackRecord(f.Module, pack, 0), 0, chase, 0, 2);
        const FModelTrack& rotation = *f.Track(f.Bone(1).RotationTrack);
        EXPECT_EQ(rotation.Kind, chase != 0 ? TrackMode::Chase : TrackMode::Linear);
        // One less than the 2 passed in, as with a record that does not repeat.
        EXPECT_EQ(rotation.Duration, 1);
        EXPECT_EQ(rotation.A, 4000);
        EXPECT_EQ(rotation.X, chase != 0 ? 4196 : 196);
        const FModelTrack& translation = *f.Track(f.Bone(1).TranslationTrack);
        EXPECT_EQ(translation.A, 1); // the low 16 bits
        // The chase stores the key's 5, the linear track the change from 1 to 5.
        EXPECT_EQ(translation.X, chase != 0 ? 5 : 4);
        EXPECT_EQ(translation.Z, -5);
    }

    FTrackFixture t;
    t.Bone(0).Angles = {4000, 0, 0};
    // With a duration of 1 the angles are set at once and no track is taken.
    t.Module.TurnRoot(t.Model, 1, 100, 2, 3);
    EXPECT_EQ(t.Bone(0).Angles, (FShortVector{100, 2, 3}));
    EXPECT_EQ(t.Bone(0).RotationTrack, NoTrack);
    t.Module.TurnRoot(t.Model, 4, 100, 2, 3); // already there
    EXPECT_EQ(t.Bone(0).RotationTrack, NoTrack);
    t.Module.TurnRoot(t.Model, 4, 4000, 2, 3);
    // From 100 to 4000 is +3900 directly, so the shorter way is 3900 - 4096 = -196.
    EXPECT_EQ(t.Track(t.Bone(0).RotationTrack)->X, -196);
    EXPECT_EQ(t.Track(t.Bone(0).RotationTrack)->OwnerKey, TrackOwnerKey::Direct);

    FTrackFixture a;
    a.Module.ApplyRecordPose(a.Model, FindPackRecord(a.Module, pack, 0)); // a pack it does not own
    EXPECT_EQ(a.Module.Fault(), "the gears' models: a model reads a motion pack no longer loaded");
}

TEST(ModelTrackTest, WalksDownTheTreeInTheConsolesOrder)
{
    // Bones 1 and 3 top level; 2 under 1, 4 under 2, 5 under 1.
    FTrackFixture f({Support::GearSkeletonEntry(0, GearNoParent), Support::GearSkeletonEntry(0, 0),
                     Support::GearSkeletonEntry(0, GearNoParent), Support::GearSkeletonEntry(0, 1),
                     Support::GearSkeletonEntry(0, 0)},
                    3);
    // Adding 0x80 to the channel extends the start to all the bones below the named one. The pool
    // holds only three tracks, which makes the order visible: bone 5, visited last, goes without,
    // and bone 3 lies outside the subtree.
    f.Module.StartBoneTrack(f.Model, 1, 0x80, 0, 0, 0, {0, 0, 0, 1, 0, 0}, 2);
    // Pre-order 1, 2, 4, 5: the pool's three tracks go to 1, 2 and 4.
    const std::int16_t expected[] = {NoTrack, 0, 1, NoTrack, 2, NoTrack};
    for (std::size_t b = 0; b < 6; ++b)
        EXPECT_EQ(f.Bone(b).RotationTrack, expected[b]) << b;

    // Here too 0x80 means the whole subtree, and the remaining bits, 0, hide it. Bone 5 hangs from
    // bone 1 and stays shown.
    f.Module.ShowBone(f.Model, 2, 0x80);
    EXPECT_EQ(f.Bone(2).Shown + f.Bone(4).Shown, 0);
    EXPECT_EQ(f.Bone(5).Shown, 1);
    f.Module.SetBonePose(f.Model, 1, 0xA1, 1, -2, 3);
    EXPECT_EQ(f.Bone(5).Translation, (FLongVector{1, -2, 3}));
    EXPECT_EQ(f.Bone(3).Translation, (FLongVector{}));
    // Five entries and the root give bones 0 to 5, so 6 is the first number out of range.
    f.Module.ShowBone(f.Model, 6, 1);
    EXPECT_EQ(f.Module.Fault(),
              "the gears' models: a model's script names bone 6, which its skeleton does not have");

    // A chain of 32,766 bones from a mod walks without the call stack.
    std::vector<std::uint32_t> chain{Support::GearSkeletonEntry(0, GearNoParent)};
    // Entry i names entry i - 1 as its parent, so the tree is a single line and its last bone the
    // deepest.
    for (std::uint16_t i = 1; i < MaxGearSkeletonEntries; ++i)
        chain.push_back(Support::GearSkeletonEntry(0, static_cast<std::uint16_t>(i - 1)));
    FTrackFixture deep(chain);
    deep.Module.ShowBone(deep.Model, 1, 0x80);
    EXPECT_EQ(deep.Model.Skeleton.back().Shown, 0);
}

TEST(ModelTrackTest, AimTracksTurnByTheirSpeedAndStopCountingAt32000)
{
    FTrackFixture f;
    f.Model.TargetPoint = {0, 0, -64};
    f.Bone(0).Angles.Y = 1000;
    // Speed = 10 + (frame + 1 + 64) x 0 / a.
    f.Module.StartAimTrack(f.Model, true, 10, 0, 1000);
    // One more than the 64 units between the root and the target.
    EXPECT_EQ(f.Track(f.Bone(0).RotationTrack)->A, 65);
    // An aim track reports no event bits, even in a step that turns the root.
    EXPECT_EQ(StepModelTracks(f.Module, f.Model), 0);
    EXPECT_EQ(f.Bone(0).Angles.Y, 990); // toward the yaw of (0, 64): 0
    for (int i = 0; i < 40; ++i)
        StepModelTracks(f.Module, f.Model);
    // 41 steps of 10 in all: 1000 - 410 = 590. The speed's second term is multiplied by 0, so the
    // growing frame does not change it.
    EXPECT_EQ(f.Bone(0).Angles.Y, 590);
    EXPECT_EQ(f.Track(f.Bone(0).RotationTrack)->Frame, 32000);
    // Only 5 from the wanted yaw: a full step of 10 would overshoot to -5, and the root would
    // swing about its target.
    f.Bone(0).Angles.Y = 5;
    StepModelTracks(f.Module, f.Model);
    EXPECT_EQ(f.Bone(0).Angles.Y, 0); // closer than the speed: applied whole
}

TEST(ModelTrackTest, PoseTracksReadFrameByFrame)
{
    // Bone 1's x angle streamed absolute: 512, 1024, 1536; record 1 a single pose, record 2 sets bone 1's
    // translation as a base.
    const FBytes streams = {0x00, 0x02, 0x00, 0x04, 0x00, 0x06};
    FGearMotionPack pack = PackOf(
        {StreamRecord(3, 3, 0, {{0xFFFF, 0xFFFF, 0, 0}, {0, 0xFFFF, 0x60, 0}}, {}, streams, -40),
         Support::WriteGearRecord({.SinglePose = 1, .RotationKeys = 1, .Body = {0x00, 0x04, 0, 0, 0, 0}}),
         Support::WriteGearRecord(
             {.Flags = 1, .SinglePose = 1, .TranslationKeys = 1, .Body = {7, 0, 0, 0, 0, 0}})});
    const std::vector<std::uint32_t> entries = {Support::GearSkeletonEntry(0, GearNoParent)};

    // The last argument names a record whose pose is laid under each frame, or -1 for none. Record
    // 0 streams no translation, so the 7 from record 2 shows in all three poses.
    TResult<FGearPoseTrack> read = ReadGearPoseTrack(entries, pack, 0, 2);
    ASSERT_TRUE(read) << read.ErrorText();
    // The record's length is -40, and the track gives it with its sign turned.
    EXPECT_EQ(read.Value().Value, 40);
    ASSERT_EQ(read.Value().Track.size(), 3u);
    for (std::int16_t frame = 0; frame < 3; ++frame)
    {
        FSkeleton expected;
        BuildSkeleton(entries, expected);
        expected[1].Angles.X = static_cast<std::int16_t>(512 * (frame + 1));
        expected[1].Translation = {7, 0, 0};
        EXPECT_EQ(read.Value().Track[static_cast<std::size_t>(frame)], PoseFromSkeleton(expected)) << frame;
    }

    TResult<FGearPoseTrack> single = ReadGearPoseTrack(entries, pack, 1, -1);
    ASSERT_TRUE(single);
    EXPECT_EQ(single.Value().Value, 0);
    ASSERT_EQ(single.Value().Track.size(), 1u);
    TResult<FPose> pose = ReadGearPose(entries, pack, 1);
    ASSERT_TRUE(pose);
    EXPECT_EQ(single.Value().Track[0], pose.Value());
    // Without this, the comparison above would also pass if both reads had left the skeleton at
    // rest.
    EXPECT_NE(pose.Value(), MakeRestPose(2));

    // The pack has three records, so 3 is the first index past them; the negative index below is
    // refused in the same way.
    EXPECT_EQ(ReadGearPoseTrack(entries, pack, 3, -1).ErrorText(),
              "a gear's pose track: record 3 is past the pack's bank");
    EXPECT_EQ(ReadGearPose(entries, pack, -1).ErrorText(),
              "a gear's pose track: record -1 is past the pack's bank");
}

TEST(ModelTrackTest, PoseTracksRefuseMorePosesThanTheyMayHold)
{
    FGearMotionPack pack = PackOf({StreamRecord(32767, 3, 0, {{0xFFFF, 0xFFFF, 0, 0}}, {}, {})});
    // 100 entries and the root make 101 bones, and 101 x 32,767 = 3,309,467 poses, over the limit
    // of 2,097,152. At 101 bones that limit leaves room for 20,763 frames.
    const std::vector<std::uint32_t> entries(100, Support::GearSkeletonEntry(0, GearNoParent));
    EXPECT_EQ(ReadGearPoseTrack(entries, pack, 0, -1).ErrorText(),
              "a gear's pose track: record 0 plays 32767 frames of 101 bones, past the 2097152 poses a track "
              "may hold");
}

} // namespace
} // namespace Varnoth
