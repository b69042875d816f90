// The battle sequence opcodes of the bones: each case runs one sequence on object 0 (object 1 beside it)
// from its start and checks what the instruction wrote and that the run went on after its operand words;
// then the track starters' event bits, the battle's own start of a record's streams, the sequence
// extensions and the family's slots in the table.

#include "core/battledraw/BattleObjects.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceSharedOps.h"

#include "tests/support/battledraw/SequenceRunFixture.h"
#include "tests/support/gear/GearFileWriters.h"
#include "tests/support/gear/SequenceAssembler.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
namespace Op = Support::SequenceOpcode;

using FAsm = Support::FSequenceAssembler;
using Support::ObjectsFault;
using Support::OperandBytes;

struct FAnimationFixture : Support::FSequenceRunFixture
{
    // A pool of 32 leaves a free track for each start in the one-opcode cases. Tests that need a
    // scarce pool reset it again with a smaller size, before they start a track.
    FAnimationFixture() { Objects.Tracks.Reset(32, false); }

    // A handle comes from a bone's RotationTrack or TranslationTrack. The checks assert that the
    // result is not null before they read its fields.
    const FModelTrack* Track(std::int16_t handle) { return Objects.Tracks.At(handle); }
    // A linear track of the component on bone b with owner key `key`.
    void StartTestTrack(FBattleObject& object, std::int32_t bone, std::uint8_t component, std::uint8_t key)
    {
        // Three start values, then three end values. Component 0 puts the track in the bone's
        // RotationTrack and component 1 in its TranslationTrack. The key decides which stop
        // opcodes release it later.
        const std::int16_t values[6] = {0, 0, 0, 100, 100, 100};
        Objects.StartBoneTrack(object, bone, component, 0, key, 0, values, 8);
    }
};

using FObjectStep = std::function<void(FAnimationFixture&, FBattleObject&)>;

// One row of a test table. Setup runs after both objects exist and before the sequence starts, so
// it can prepare bones, tracks and sequence state. Check runs after the fault and the position
// have been compared. Either may be null.
struct FOpcodeCase
{
    const char* Name;
    // The instruction under test without its halt; RunCases appends the halt itself, because the
    // halt's position is what it compares with.
    FAsm Code;
    FObjectStep Setup;
    FObjectStep Check;
    // The records of object 0's motion pack in index order: a record operand of 1 names the second
    // entry.
    std::vector<FBytes> Records = {};
    std::string Fault = {}; // none expected when empty
};

// Appends the low 16 bits of v, low byte first, so the same helper takes unsigned marks such as
// 0xFFFF and negative values: -21 is stored as EB FF.
void Put16(FBytes& bytes, std::int32_t v)
{
    AppendU16Le(bytes, static_cast<std::uint16_t>(v));
}

// Records of the shared writers: a single pose, and a root stream with key events.
using Support::MakePoseRecord;
using Support::MakeRootStreamRecord;
constexpr std::uint32_t KeyEventsAt = Support::RootStreamKeyEventsAt;

// Record r's position in the object's motion pack.
FSequenceReader RecordAt(const FBattleObject& object, std::int64_t r)
{
    // The offset is dereferenced without a check, so r has to be a record the pack holds.
    return {object.Motion, *object.Motion->RecordOffset(r)};
}

// Starts object 0's sequence 0 (three bones; object 1 beside it with two) and checks each case; a case that
// does not fault has gone on to the halt after its instruction.
void RunCases(const std::vector<FOpcodeCase>& cases)
{
    for (const FOpcodeCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // A fresh fixture for each case keeps tracks, faults and recorded host calls of one row
        // from reaching the next.
        FAnimationFixture f;
        FAsm code = c.Code;
        // Taken before the halt is appended, so it is the byte just past the instruction. A
        // two-word instruction gives 4, and an opcode that consumed a wrong number of operand
        // words would end somewhere else.
        const std::uint32_t halt = code.Position();
        code.Op(Op::Halt);
        FBattleObject& self = f.MakeSlot(0, f.AddPack({code}, c.Records), 3);
        // The neighbour has a sequence of its own but is never started here; it serves as the
        // target of opcodes that name another object, such as the riders'.
        f.MakeSlot(1, f.AddPack({FAsm().Op(Op::Halt)}), 2);
        if (c.Setup)
            c.Setup(f, self);
        f.Start(0);
        // A case without a fault text must leave the fault empty. Otherwise the whole message has
        // to match, with the wrapping that ObjectsFault adds.
        EXPECT_EQ(f.Objects.Fault(),
                  c.Fault.empty() ? std::nullopt : std::optional<std::string>(ObjectsFault(c.Fault)));
        // Where a faulted sequence stops is not part of the expectation, so the position is
        // compared for clean runs only.
        if (c.Fault.empty())
        {
            EXPECT_EQ(f.Where(0), halt);
        }
        // Faulting cases are checked too; several use this to show that the fault left the
        // object's state as it was.
        if (c.Check)
            c.Check(f, f.Slot(0));
    }
}

TEST(BattleAnimationOps, TrackRowsStartAndReleaseTracksAndSetBones)
{
    const std::vector<FOpcodeCase> cases = {
        {"stop tracks", FAsm().Op(Op::StopTracks),
         [](auto& f, auto& s)
         {
             // Two tracks that differ only in bone and key: the one with key 3 must go, the pinned
             // one must survive the stop.
             f.StartTestTrack(s, 1, 0, 3);
             f.StartTestTrack(s, 2, 0, TrackOwnerKey::Pinned);
             // A frame of 0 or more means the key events are running and -1 means they are off, so
             // 5 lets the check see them being stopped.
             s.Sequence.KeyEventFrame = 5;
         },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.Skeleton[1].RotationTrack, NoTrack);
             EXPECT_NE(s.Skeleton[2].RotationTrack, NoTrack);
             EXPECT_EQ(s.Sequence.KeyEventFrame, -1);
         }},
        {"stop the tracks of a key", FAsm().Op(Op::StopTracksOfKey, 3),
         [](auto& f, auto& s)
         {
             // Keys 3 and 4 are both ordinary keys, so the survival of bone 2's track comes from
             // the key comparison and not from pinning.
             f.StartTestTrack(s, 1, 0, 3);
             f.StartTestTrack(s, 2, 0, 4);
         },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.Skeleton[1].RotationTrack, NoTrack);
             EXPECT_NE(s.Skeleton[2].RotationTrack, NoTrack);
         }},
        {"start a track",
         FAsm().Op(Op::StartTrack, 2, {OperandBytes(1, 0), OperandBytes(6, 1), 1, 2, 3, 11, 12, 13, 5}),
         nullptr,
         [](auto& f, auto& s)
         {
             // The immediate 2 is the bone, and the byte 1 of the first operand word picks its
             // translation. The bytes 6 and 1 are owner key and repeat, then come the start
             // values, the end values and the duration 5.
             const FModelTrack* track = f.Track(s.Skeleton[2].TranslationTrack);
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->Kind, TrackMode::Linear);
             EXPECT_EQ(track->OwnerKey, 6);
             EXPECT_EQ(track->Repeat, 1);
             EXPECT_EQ(track->Duration, 5);
             // The start values are on the bone at once, in the run that starts the track and
             // before any frame of it has been stepped.
             EXPECT_EQ(s.Skeleton[2].Translation, (FLongVector{1, 2, 3}));
         }},
        {"aim yaw and pitch", FAsm().Op(Op::AimTrackYawPitch, 3, {OperandBytes(4, 5)}), nullptr,
         [](auto& f, auto& s)
         {
             // An aim track goes to the root's rotation. Its operands land in the track as they
             // stand: the immediate 3 in B, then the bytes 4 in C and 5 in Duration.
             const FModelTrack* track = f.Track(s.Skeleton[0].RotationTrack);
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->Kind, TrackMode::AimYawPitch);
             EXPECT_EQ(track->B, 3);
             EXPECT_EQ(track->C, 4);
             EXPECT_EQ(track->Duration, 5);
         }},
        {"aim yaw", FAsm().Op(Op::AimTrackYaw, 3, {OperandBytes(4, 5)}), nullptr,
         [](auto& f, auto& s)
         {
             const FModelTrack* track = f.Track(s.Skeleton[0].RotationTrack);
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->Kind, TrackMode::AimYaw);
         }},
        {"show a bone", FAsm().Op(Op::SetBoneShown, 1, {2}),
         [](auto&, auto& s) { s.Skeleton[1].Shown = s.Skeleton[2].Shown = 0; },
         [](auto&, auto& s)
         {
             // The immediate is the new value and the operand word is the bone. Both bones were
             // hidden by the setup, so bone 1 staying at 0 shows that only the named bone changes.
             EXPECT_EQ(s.Skeleton[1].Shown, 0);
             EXPECT_EQ(s.Skeleton[2].Shown, 1);
         }},
        {"draw kind", FAsm().Op(Op::SetBoneDrawKind, 5, {2}), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.Skeleton[2].DrawKind, 5); }},
        {"draw kind of a missing bone",
         FAsm().Op(Op::SetBoneDrawKind, 5, {3}),
         nullptr,
         nullptr,
         {},
         "a model's script names bone 3, which its skeleton does not have"},
        {"rotation order", FAsm().Op(Op::SetBoneRotationOrder, 1, {1}), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.Skeleton[1].RotationOrder, 1); }},
        {"rotation order of a missing bone",
         FAsm().Op(Op::SetBoneRotationOrder, 1, {-1}),
         nullptr,
         nullptr,
         {},
         "a model's script names bone -1, which its skeleton does not have"},
        {"bone values", FAsm().Op(Op::SetBoneValues, 1, {2, 5, -6, 7}), nullptr,
         [](auto&, auto& s) {
             // The immediate 1 selects the translation, as it does for a track's component; the
             // operand words are bone 2 and then x, y and z, with the sign of -6 kept.
             EXPECT_EQ(s.Skeleton[2].Translation, (FLongVector{5, -6, 7}));
         }},
        {"scaled bones", FAsm().Op(Op::SetScaledBones, 7), nullptr,
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.ScaledBones, 7); }},
        {"compose the bones", FAsm().Op(Op::ComposeBones),
         [](auto&, auto& s)
         {
             // Bone 2 has no rotation of its own here, so after composing, its world matrix has to
             // equal its parent's rotation. That holds only if bone 1 is composed before bone 2.
             s.Skeleton[2].Parent = 1;
             s.Skeleton[1].Angles = {1024, 0, 0};
             s.Skeleton[1].RotationChanged = s.Skeleton[1].WorldChanged = 1;
             s.Skeleton[2].RotationChanged = 1;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.Skeleton[2].World.Matrix, MakeRotationX(1024).Matrix); }},
        {"compose scaled bones under a parent of no scale",
         FAsm().Op(Op::ComposeBones),
         [](auto&, auto& s)
         {
             // Scaling is in units of 4096, so only the parent's y scale is zero. ScaledBones has
             // to be set as well, since the division by the parent's scale belongs to scaled
             // composing; the zero must end in a fault instead of a division.
             s.Skeleton[2].Parent = 1;
             s.Sequence.ScaledBones = 1;
             s.Skeleton[1].Scale = {4096, 0, 4096};
             s.Skeleton[1].RotationChanged = 1;
         },
         nullptr,
         {},
         "object 0's scaled bones divide by a parent's scale of 0"},
    };
    RunCases(cases);
}

TEST(BattleAnimationOps, RecordRowsPoseAndPlayTheObjectsRecords)
{
    // Record 0 moves the root by -300 and has two key events, record 1 is a single pose for bone
    // 1, and record 2 has a root stream with neither travel nor key events. The record operands
    // below refer to these indices, and 3 is the first one missing.
    const std::vector<FBytes> streams = {
        MakeRootStreamRecord(-300, 2), MakePoseRecord({100, 200, 300}, {-4, 5, 6}), MakeRootStreamRecord(0)};
    const std::vector<FOpcodeCase> cases = {
        {"pose from a record", FAsm().Op(Op::PoseFromRecord, 1), nullptr,
         [](auto&, auto& s)
         {
             // The pose's one set of values goes to bone 1, the first bone after the root.
             EXPECT_EQ(s.Skeleton[1].Angles, (FShortVector{100, 200, 300}));
             EXPECT_EQ(s.Skeleton[1].Translation, (FLongVector{-4, 5, 6}));
         },
         streams},
        {"pose from a missing record", FAsm().Op(Op::PoseFromRecord, 5), nullptr, nullptr, streams,
         "object 0 plays animation 5, past its tables"},
        {"play a record", FAsm().Op(Op::PlayRecord, 0, {OperandBytes(9, 1)}),
         [](auto&, auto& s) { s.Skeleton[0].Scale.Z = 2048; },
         [](auto& f, auto& s)
         {
             // The track is found on the root because the record has one stream, the root's.
             // Operand bytes 9 and 1 become the owner key and the repeat.
             const FModelTrack* track = f.Track(s.Skeleton[0].RotationTrack);
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->OwnerKey, 9);
             EXPECT_EQ(track->Repeat, 1);
             // The stream begins after the 24 bytes of the record's header and the 6 bytes of its
             // single bone entry: 24 + 6 = 30.
             EXPECT_EQ(track->StreamStart, AdvancedReader(RecordAt(s, 0), 30));
             // The threshold is the scaled travel without its sign: -300 x 2048 >> 12 is -150, the
             // model scale leaves that as it is, and 150 is stored.
             EXPECT_EQ(s.Sequence.DistanceThreshold, 150);
             // The key-event track loops at the record's duration.
             EXPECT_EQ(s.Sequence.KeyEventFrame, 0);
             EXPECT_EQ(s.Sequence.KeyEventLimit, 4);
             EXPECT_EQ(s.Sequence.KeyEventIndex, 0);
             EXPECT_EQ(s.Sequence.KeyEventCount, 2);
             EXPECT_EQ(s.Sequence.KeyEventReader, AdvancedReader(RecordAt(s, 0), KeyEventsAt));
             // The loop reader starts equal to the event reader, which gives a looping record the
             // place to return to at its limit.
             EXPECT_EQ(s.Sequence.LoopReader, s.Sequence.KeyEventReader);
         },
         streams},
        {"play a record once", FAsm().Op(Op::PlayRecord, 0, {OperandBytes(9, 0)}),
         [](auto&, auto& s) { s.Sequence.KeyEventIndex = 3; },
         [](auto&, auto& s)
         {
             // With repeat 0 the limit is -1, meaning no loop. The index is reset to 0 even though
             // an earlier record had left it at 3.
             EXPECT_EQ(s.Sequence.KeyEventFrame, 0);
             EXPECT_EQ(s.Sequence.KeyEventLimit, -1);
             EXPECT_EQ(s.Sequence.KeyEventIndex, 0);
         },
         streams},
        {"play a record without key events", FAsm().Op(Op::PlayRecord, 2, {0}),
         [](auto&, auto& s) { s.Sequence.KeyEventFrame = 5; },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.KeyEventFrame, -1); }, streams},
        {"the travel's product wraps as the console's",
         FAsm().Op(Op::PlayRecord, 0, {0}),
         [](auto&, auto& s)
         {
             // The largest 16-bit travel and scales. The first product, shifted, is 262128;
             // multiplied by 32767 it becomes 8589148176, which no longer fits 32 bits. Wider
             // arithmetic would therefore give another threshold.
             s.Skeleton[0].Scale.Z = 32767;
             s.ModelScale = 32767;
         },
         // (32767 x 32767 >> 12) x 32767 wraps to -786416, >> 12 is -192.
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.DistanceThreshold, 192); },
         {MakeRootStreamRecord(32767)}},
        {"play the stance record", FAsm().Op(Op::PlayRecord, 254, {0}),
         [](auto&, auto& s) { s.Sequence.StanceRecord = 2; },
         [](auto&, auto& s)
         {
             // Record operand 254 is replaced by the object's StanceRecord, here 2. That record
             // has a root stream, so a track starts, and no travel, so the threshold is 0.
             EXPECT_NE(s.Skeleton[0].RotationTrack, NoTrack);
             EXPECT_EQ(s.Sequence.DistanceThreshold, 0);
         },
         streams},
        {"the repeating stance record does nothing", FAsm().Op(Op::PlayRecord, 254, {0}),
         [](auto&, auto& s)
         {
             // With the value 0x80 in StanceRecord, operand 254 plays nothing. The 3 and 5 are
             // marks that a play would have overwritten.
             s.Sequence.StanceRecord = 0x80;
             s.Sequence.DistanceThreshold = 3;
             s.Sequence.KeyEventFrame = 5;
         },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.Skeleton[0].RotationTrack, NoTrack);
             EXPECT_EQ(s.Sequence.DistanceThreshold, 3);
             EXPECT_EQ(s.Sequence.KeyEventFrame, 5);
         },
         streams},
        {"play a missing record", FAsm().Op(Op::PlayRecord, 3, {0}), nullptr, nullptr, streams,
         "object 0 plays animation 3, past its tables"},
        {"play an extension's record without one", FAsm().Op(Op::PlayRecordNoKeys, 64, {0}), nullptr, nullptr,
         streams, "object 0 plays animation 64, past its tables"},
        {"play a record without its key events", FAsm().Op(Op::PlayRecordNoKeys, 0, {OperandBytes(9, 1)}),
         [](auto&, auto& s)
         {
             // The frame 5 stands for key events already running from elsewhere. This opcode sets
             // the threshold and the tracks just as the full play does but must leave those events
             // alone.
             s.Skeleton[0].Scale.Z = 2048;
             s.Sequence.KeyEventFrame = 5;
         },
         [](auto& f, auto& s)
         {
             const FModelTrack* track = f.Track(s.Skeleton[0].RotationTrack);
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->OwnerKey, 9);
             EXPECT_EQ(s.Sequence.DistanceThreshold, 150);
             EXPECT_EQ(s.Sequence.KeyEventFrame, 5);
         },
         streams},
        {"a single pose without key events", FAsm().Op(Op::PlayRecordNoKeys, 1, {0}),
         [](auto& f, auto& s)
         {
             // Bone 2's translation track has an ordinary key and is released by the pose. The
             // pinned one on bone 1 stays and blocks the pose's angles, while the bone's
             // translation, which no pinned track holds, is still set.
             f.StartTestTrack(s, 2, 1, 3);
             f.StartTestTrack(s, 1, 0, TrackOwnerKey::Pinned);
         },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.Skeleton[2].TranslationTrack, NoTrack);
             EXPECT_NE(s.Skeleton[1].RotationTrack, NoTrack);
             EXPECT_EQ(s.Skeleton[1].Angles, FShortVector{}); // the pinned track keeps its bone's angles
             EXPECT_EQ(s.Skeleton[1].Translation, (FLongVector{-4, 5, 6}));
         },
         streams},
        {"key pose tracks", FAsm().Op(Op::PlayKeyPose, 1, {OperandBytes(1, 7), OperandBytes(0, 4)}),
         [](auto&, auto& s) { s.Sequence.KeyEventFrame = 2; },
         [](auto& f, auto& s)
         {
             // The low byte of the first operand word is the record and its high byte the key 7;
             // the 4 in the next word is the duration. The bone chases the pose over those frames
             // instead of taking it at once.
             const FModelTrack* track = f.Track(s.Skeleton[1].RotationTrack);
             ASSERT_NE(track, nullptr);
             EXPECT_EQ(track->Kind, TrackMode::Chase);
             EXPECT_EQ(track->OwnerKey, 7);
             EXPECT_EQ(track->Duration, 4);
             // Key events that ran before the pose are stopped, as the pose brings none of its
             // own.
             EXPECT_EQ(s.Sequence.KeyEventFrame, -1);
         },
         streams},
        {"key pose of a missing record", FAsm().Op(Op::PlayKeyPose, 1, {OperandBytes(9, 7), 0}), nullptr,
         nullptr, streams, "object 0 plays animation 9, past its tables"},
        {"arm looping key events", FAsm().Op(Op::ArmKeyEvents, 0, {1}), nullptr,
         [](auto&, auto& s)
         {
             // The key-event fields end up as they do after a looping PlayRecord of the same
             // record: limit 4 from its duration and two events.
             EXPECT_EQ(s.Sequence.KeyEventFrame, 0);
             EXPECT_EQ(s.Sequence.KeyEventLimit, 4);
             EXPECT_EQ(s.Sequence.KeyEventCount, 2);
             EXPECT_EQ(s.Sequence.KeyEventReader, AdvancedReader(RecordAt(s, 0), KeyEventsAt));
             EXPECT_EQ(s.Sequence.LoopReader, s.Sequence.KeyEventReader);
             EXPECT_EQ(s.Skeleton[0].RotationTrack, NoTrack); // no tracks start
         },
         streams},
        {"arm the key events of a record without", FAsm().Op(Op::ArmKeyEvents, 2, {0}),
         [](auto&, auto& s) { s.Sequence.KeyEventFrame = 3; },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.KeyEventFrame, -1); }, streams},
        {"key events of a missing record", FAsm().Op(Op::ArmKeyEvents, 7, {1}),
         [](auto&, auto& s) { s.Sequence.KeyEventFrame = 3; },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.KeyEventFrame, 3); }, streams,
         "object 0 plays animation 7, past its tables"},
        {"stop key events", FAsm().Op(Op::StopKeyEvents),
         [](auto&, auto& s) { s.Sequence.KeyEventFrame = 2; },
         [](auto&, auto& s) { EXPECT_EQ(s.Sequence.KeyEventFrame, -1); }},
        {"inline key events",
         FAsm().Op(Op::InlineKeyEvents, 2).To("past").Word(0x1111).Word(0x2222).Label("past"),
         [](auto&, auto& s)
         {
             // Marks of an earlier looping record. Limit and index must be reset, but the loop
             // reader must keep its 1234, since inline events play once and have nowhere to loop
             // to.
             s.Sequence.KeyEventLimit = 9;
             s.Sequence.KeyEventIndex = 4;
             s.Sequence.LoopReader = {s.Motion, 1234};
         },
         [](auto&, auto& s)
         {
             EXPECT_EQ(s.Sequence.KeyEventFrame, 0);
             EXPECT_EQ(s.Sequence.KeyEventLimit, -1);
             EXPECT_EQ(s.Sequence.KeyEventIndex, 0);
             EXPECT_EQ(s.Sequence.KeyEventCount, 2);
             // The events lie in the sequence itself: one opcode word and one jump word come
             // first, so they begin at byte 4. The jump to "past" takes the run over the two event
             // words to the halt at byte 8.
             EXPECT_EQ(s.Sequence.KeyEventReader, AdvancedReader(Support::SequenceEntry(s.Motion, 0), 4));
             EXPECT_EQ(s.Sequence.LoopReader, (FSequenceReader{s.Motion, 1234}));
         }},
    };
    RunCases(cases);
}

TEST(BattleAnimationOps, RidersTakeTheirBoneParentKindAndOffsets)
{
    const std::vector<FOpcodeCase> cases = {
        {"at the given offsets", FAsm().Op(Op::AttachToBone, 2, {OperandBytes(1, 2), 5, -6, 7}), nullptr,
         [](auto& f, auto&)
         {
             // The operand bytes name rider 1 and bone 2. The attachment is written on the rider
             // and not on the running object, which only appears there as AttachParent 0.
             const FObjectSequenceState& rider = f.Slot(1).Sequence;
             EXPECT_EQ(rider.AttachBone, 2);
             EXPECT_EQ(rider.AttachParent, 0);
             EXPECT_EQ(rider.FloorFree, 1);
             EXPECT_EQ(rider.AttachKind, 2);
             EXPECT_EQ(rider.AttachOffset, (FShortVector{5, -6, 7}));
         }},
        {"where it stands", FAsm().Op(Op::AttachToBone, 1, {OperandBytes(1, 2), 5, -6, 7}),
         [](auto& f, auto& s)
         {
             // 8192 is a scale of 2 in units of 4096. The bone is placed 4096 below the rider on z
             // and level with it on x and y, so the distance along one axis is the whole offset.
             s.ModelScale = 8192;
             s.Skeleton[2].World.Translation = {10, 20, -4096 + 30};
             f.Slot(1).Skeleton[0].Translation = {10, 20, 30};
         },
         [](auto& f, auto&)
         {
             // The rider stands 4096 along the bone's z: its distance from the bone's x-y plane, in the
             // host's scale of 2 (the console's truncations take one off).
             const FObjectSequenceState& rider = f.Slot(1).Sequence;
             // The operand offsets 5, -6 and 7 are ignored in this mode: the measured distance
             // takes their place, and the kind is stored as 0 although the immediate was 1.
             EXPECT_EQ(rider.AttachOffset, (FShortVector{-2047, 0, 0}));
             EXPECT_EQ(rider.AttachKind, 0);
         }},
        {"differences that wrap", FAsm().Op(Op::AttachToBone, 1, {OperandBytes(1, 1), 0, 0, 0}),
         [](auto& f, auto& s)
         {
             // The two positions differ by 4294967295, which is more than 32 bits can hold with a
             // sign. The case asks only that the subtraction wraps and the rider is still
             // attached; the offset itself is not checked.
             s.Skeleton[1].World.Translation = {std::numeric_limits<std::int32_t>::max(), 0, 0};
             f.Slot(1).Skeleton[0].Translation = {std::numeric_limits<std::int32_t>::min(), 0, 0};
         },
         [](auto& f, auto&) { EXPECT_EQ(f.Slot(1).Sequence.AttachParent, 0); }},
        {"a missing bone",
         FAsm().Op(Op::AttachToBone, 1, {OperandBytes(1, 9), 0, 0, 0}),
         nullptr,
         nullptr,
         {},
         "a model's script names bone 9, which its skeleton does not have"},
        {"itself", FAsm().Op(Op::AttachToBone, 0, {OperandBytes(253, 1), 1, 2, 3}), nullptr,
         [](auto&, auto& s)
         {
             // The reference 253 names the running object, so object 0 becomes its own parent.
             EXPECT_EQ(s.Sequence.AttachParent, 0);
             EXPECT_EQ(s.Sequence.AttachOffset, (FShortVector{1, 2, 3}));
         }},
        {"no rider past object 12", FAsm().Op(Op::AttachToBone, 0, {OperandBytes(13, 1), 1, 2, 3}),
         [](auto& f, auto&) { f.MakeSlot(13, nullptr); },
         [](auto& f, auto&) { EXPECT_EQ(f.Slot(13).Sequence.AttachParent, 255); }},
        {"no free rider", FAsm().Op(Op::AttachToBone, 0, {OperandBytes(2, 1), 1, 2, 3}), nullptr,
         [](auto& f, auto&) { EXPECT_EQ(f.Slot(2).Sequence.AttachParent, 255); }},
        {"detach", FAsm().Op(Op::DetachRiders, 1),
         [](auto& f, auto&) { f.Slot(1).Sequence.AttachParent = 0; },
         [](auto& f, auto&) { EXPECT_EQ(f.Slot(1).Sequence.AttachParent, 255); }},
        {"detach nothing past object 12", FAsm().Op(Op::DetachRiders, 13),
         [](auto& f, auto&)
         {
             // Object 13 exists and is attached by hand, so only the limit at object 12 can be
             // what keeps its parent at 0. A parent of 255 would mean detached.
             f.MakeSlot(13, nullptr);
             f.Slot(13).Sequence.AttachParent = 0;
         },
         [](auto& f, auto&) { EXPECT_EQ(f.Slot(13).Sequence.AttachParent, 0); }},
    };
    RunCases(cases);
}

// A wait has to see tracks that were started earlier in the same run. If a starter did not report
// them, the second wait would let the sequence go on to the halt before the animation had played.
TEST(BattleAnimationOps, TrackStartersMakeTheWaitsAfterThemInTheRunYield)
{
    struct FCase
    {
        const char* Name;
        FAsm Starter;
    };
    // One starter of each kind: a stream record with and without its key events, a pose to chase,
    // and a single track given by operands. The record operands fit the two records that the loop
    // below puts in the pack.
    const FCase cases[] = {
        {"play a record", FAsm().Op(Op::PlayRecord, 0, {0})},
        {"play a record without key events", FAsm().Op(Op::PlayRecordNoKeys, 0, {0})},
        {"key pose", FAsm().Op(Op::PlayKeyPose, 0, {1, OperandBytes(0, 4)})},
        {"start a track", FAsm().Op(Op::StartTrack, 1, {0, 0, 0, 0, 0, 10, 10, 10, 4})},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAnimationFixture f;
        FAsm code = FAsm().Op(Op::WaitTracksDone);
        code.Append(c.Starter);
        // Starters differ in length, so the second wait's position is measured and not written as
        // a constant.
        const std::uint32_t second = code.Position();
        code.Op(Op::WaitTracksDone).Op(Op::Halt);
        f.MakeSlot(0, f.AddPack({code}, {MakeRootStreamRecord(0), MakePoseRecord({1, 2, 3}, {4, 5, 6})}), 2);
        f.Start(0);
        // The start leaves the sequence on its first wait. The next run passes that wait, executes
        // the starter and must stop at the second wait, one word short of the halt.
        EXPECT_EQ(f.Where(0), 0);
        f.Run(0, 0);
        ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
        EXPECT_EQ(f.Where(0), second);
    }
}

// A record of three bones' streams (R = 2, T = 1) for opcode 18: bone 0 a rotation stream, bone 1 a
// translation stream (no rotation stream), bone 2 a rotation stream; with the initial values (in the order
// they are taken: bone 1's rotation and translation, bone 2's rotation) unless the flags leave them out.
FBytes ThreeBoneRecord(std::int16_t flags)
{
    // The body follows the record's header in this order: one 6-byte entry for each bone, the
    // initial values, then the stream data. The offsets in the entries count from the start of the
    // stream data, so leaving out values does not change them.
    Support::FGearRecordSpec spec{.Duration = 6, .Flags = flags, .RotationKeys = 2, .TranslationKeys = 1};
    for (const auto& entry :
         {std::array<std::int32_t, 4>{0, 0xFFFF, 0x10, 0}, std::array<std::int32_t, 4>{0xFFFF, 6, 0, 0x01},
          std::array<std::int32_t, 4>{12, 0xFFFF, 0x20, 0}})
    {
        // An entry is the offset of the rotation stream, the offset of the translation stream, and
        // one byte each for the kinds of track they start. 0xFFFF marks a stream the bone does not
        // have.
        Put16(spec.Body, entry[0]);
        Put16(spec.Body, entry[1]);
        spec.Body.push_back(static_cast<std::uint8_t>(entry[2]));
        spec.Body.push_back(static_cast<std::uint8_t>(entry[3]));
    }
    std::vector<std::int16_t> values;
    // Flag 1 leaves out rotation values and flag 2 translation values. The same test is made for
    // bone 1 and bone 2 separately because the translation of bone 1 lies between their rotations.
    if ((flags & 1) == 0)
        values.insert(values.end(), {11, 12, 13});
    if ((flags & 2) == 0)
        values.insert(values.end(), {-21, 22, 23});
    if ((flags & 1) == 0)
        values.insert(values.end(), {31, 32, 33});
    for (const std::int16_t v : values)
        Put16(spec.Body, v);
    // Eighteen words of stream, 36 bytes, enough to cover the offsets 0, 6 and 12. The numbers
    // rise so that the words can be told apart.
    for (std::int32_t n = 0; n < 18; ++n)
        Put16(spec.Body, n);
    return Support::WriteGearRecord(spec);
}

TEST(BattleAnimationOps, PlayRecordNoKeysTakesInitialValuesAndLeavesAbsentStreamsTracks)
{
    // The defaults describe the plain case: record 0 played once on three bones with plenty of
    // tracks. Each row changes just the fields it is about.
    struct FCase
    {
        const char* Name;
        std::uint8_t Record = 0; // 0 all initial values, 1 without rotations
        std::uint8_t Repeat = 0;
        std::size_t Bones = 3;
        bool PinBone2 = false;
        std::uint32_t PoolSize = 32;
    };
    // A pool of 2 has one track left once bone 1's test track is started, and the root takes it,
    // so the streams of bones 1 and 2 find none. With two bones the record describes one bone more
    // than the skeleton has.
    const FCase cases[] = {
        {"every initial value"},
        {"repeating", 0, 1},
        {"without rotation values", 1},
        {"bone 2 pinned", 0, 0, 3, true},
        {"a pool with one free track", 0, 0, 3, false, 2},
        {"two bones", 0, 0, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAnimationFixture f;
        FAsm code = FAsm().Op(Op::PlayRecordNoKeys, c.Record, {OperandBytes(5, c.Repeat)}).Op(Op::Halt);
        FBattleObject& s = f.MakeSlot(
            0, f.AddPack({code}, {ThreeBoneRecord(0), ThreeBoneRecord(ModelRecordFlags::NoRotationKeys)}),
            c.Bones);
        // The pool is resized before any track is started, since the handles stored on the bones
        // below belong to the pool as it is then.
        f.Objects.Tracks.Reset(c.PoolSize, false);
        // Bone 1's rotation track is left alone: its stream is absent.
        f.StartTestTrack(s, 1, 0, 3);
        const std::int16_t bone1Rotation = s.Skeleton[1].RotationTrack;
        if (c.PinBone2)
            f.StartTestTrack(s, 2, 0, TrackOwnerKey::Pinned);
        // Set after the test tracks, because starting a track writes its start values to the bone.
        // Any bone whose angles are still 1, 1, 1 at the end was not touched by the play.
        for (FBone& bone : s.Skeleton)
            bone.Angles = {1, 1, 1};
        // Cleared so that a flag found set afterwards can only come from the opcode.
        for (FBone& bone : s.Skeleton)
            bone.WorldChanged = bone.RotationChanged = 0;
        f.Start(0);
        ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
        EXPECT_EQ(f.Where(0), 4);

        // Where the stream data starts: 24 bytes of header, 18 of bone entries and 18 for three
        // sets of initial values make 60. Without the two rotation sets it is 24 + 18 + 6 = 48.
        const std::uint32_t streams = c.Record == 0 ? 60u : 48u;
        const FSequenceReader record = RecordAt(s, c.Record);
        const auto expectTrack = [&](std::int16_t handle, std::uint8_t kind, std::uint32_t offset)
        {
            const FModelTrack* track = f.Track(handle);
            ASSERT_NE(track, nullptr);
            EXPECT_EQ(track->InUse, 1);
            EXPECT_EQ(track->Kind, kind);
            EXPECT_EQ(track->OwnerKey, 5);
            EXPECT_EQ(track->Repeat, c.Repeat);
            EXPECT_EQ(track->Frame, 0);
            // A repeating track keeps the record's duration of 6, while one that plays once runs
            // to 5, one less.
            EXPECT_EQ(track->Duration, c.Repeat != 0 ? 6 : 5);
            EXPECT_EQ(track->StreamStart, AdvancedReader(record, streams + offset));
            EXPECT_EQ(track->Current, track->StreamStart);
        };
        // The root takes no initial value.
        expectTrack(s.Skeleton[0].RotationTrack, 0x10, 0);
        // The angles set before the start are still there although the root got a rotation track.
        EXPECT_EQ(s.Skeleton[0].Angles, (FShortVector{1, 1, 1}));
        EXPECT_EQ(s.Skeleton[0].TranslationTrack, NoTrack);

        // Bone 1: its rotation value is dropped with the absent stream, its translation value is set.
        EXPECT_EQ(s.Skeleton[1].RotationTrack, bone1Rotation);
        EXPECT_EQ(f.Track(bone1Rotation)->OwnerKey, 3);
        EXPECT_EQ(s.Skeleton[1].Angles, (FShortVector{1, 1, 1}));
        // The right numbers here prove that the rotation value in front was read and skipped;
        // without that step the bone would get 11, 12, 13. The translation is set even when no
        // free track is left for the stream.
        EXPECT_EQ(s.Skeleton[1].Translation, (FLongVector{-21, 22, 23}));
        EXPECT_EQ(s.Skeleton[1].WorldChanged, 1);
        EXPECT_EQ(s.Skeleton[1].RotationChanged, 0);
        if (c.PoolSize > 2)
            expectTrack(s.Skeleton[1].TranslationTrack, 0x01, 6);
        else
        {
            // An exhausted pool is no fault: the bone simply stays without a track.
            EXPECT_EQ(s.Skeleton[1].TranslationTrack, NoTrack);
        }

        // The play ends with the skeleton's last bone, so there is no bone 2 to look at in the
        // two-bone case.
        if (c.Bones < 3)
            continue;
        const FBone& bone2 = s.Skeleton[2];
        if (c.PinBone2)
        {
            // A pinned track keeps both its place and its bone's angles; the record's value and
            // stream for that rotation are dropped.
            EXPECT_EQ(f.Track(bone2.RotationTrack)->OwnerKey, TrackOwnerKey::Pinned);
            EXPECT_EQ(bone2.Angles, (FShortVector{1, 1, 1}));
        }
        else
        {
            // Record 1 has no rotation values, so the angles stay as they were and the changed
            // flag stays 0, yet the rotation stream still starts its track.
            EXPECT_EQ(bone2.Angles, c.Record == 0 ? (FShortVector{31, 32, 33}) : (FShortVector{1, 1, 1}));
            EXPECT_EQ(bone2.RotationChanged, c.Record == 0 ? 1 : 0);
            if (c.PoolSize > 2)
                expectTrack(bone2.RotationTrack, 0x20, 12);
            else
            {
                EXPECT_EQ(bone2.RotationTrack, NoTrack);
            }
        }
        EXPECT_EQ(bone2.TranslationTrack, NoTrack);
    }
}

const Support::FGearDiscFiles& Disc()
{
    // Built on the first call and then shared by the tests that need real extension files, so the
    // returned reference stays valid through the whole run.
    static const std::unique_ptr<Support::FGearDiscFiles> disc = Support::MakeBuildableGearDisc(1, {});
    return *disc;
}

// The argument lists of the calls made to one host slot, in the order they came. An empty result
// means the slot was never called.
std::vector<std::vector<std::int64_t>> ArgsOf(const Support::FRecordingBattleObjectsHost& host,
                                              std::int32_t slot)
{
    std::vector<std::vector<std::int64_t>> args;
    for (const Support::FRecordedHostCall& call : host.CallsOf(slot))
        args.push_back(call.Args);
    return args;
}

TEST(BattleAnimationOps, AnExtensionGroupIsReadOnceFromTheHost)
{
    FAnimationFixture f;
    // Both sources are needed: the tables turn the group into a file number, and the host reads
    // that file from the disc.
    f.Host.Files = &*Disc().Files;
    f.Objects.ObjectTables = &Disc().Tables;
    FBattleObject& s = f.MakeSlot(
        0, f.AddPack(
               {FAsm().Op(Op::LoadExtensionGroup, 1, {2}).Op(Op::LoadExtensionGroup, 1, {3}).Op(Op::Halt)}));
    f.Start(0);
    ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
    // One call for two load instructions: the second finds an extension already held and asks
    // nothing, although it names group 3. The argument is the immediate 1 plus the table's entry
    // for group 2.
    EXPECT_EQ(ArgsOf(f.Host, 29),
              (std::vector<std::vector<std::int64_t>>{{1 + Disc().Tables.ExtensionGroups[2]}}));
    ASSERT_EQ(f.Objects.ExtensionRecords.size(), 1u);
    // The object points at the entry in ExtensionRecords and has no copy, so the entry has to stay
    // in place while the object uses it.
    EXPECT_EQ(s.Extension, &f.Objects.ExtensionRecords[0]);
    // Two instructions of two words each, so the halt is at byte 8 and neither load made the
    // sequence wait.
    EXPECT_EQ(f.Where(0), 8);
}

TEST(BattleAnimationOps, ExtensionImagesAreWaitedForOneRunAndTheExtensionReleased)
{
    FAnimationFixture f;
    FBattleObject& s =
        f.MakeSlot(0, f.AddPack({FAsm().Op(Op::WaitExtensionImages).Op(Op::ReleaseModel).Op(Op::Halt)}));
    // The extension is put in place by hand, so the wait and the release can be tested without
    // reading files.
    FExtensionRecord* extension = &f.Objects.ExtensionRecords.emplace_back();
    s.Extension = extension;
    f.Start(0);
    ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
    // The first run reads the images, notes that in ExtensionRead and stays on the wait
    // instruction.
    EXPECT_EQ(s.ExtensionRead, 1);
    EXPECT_EQ(f.Where(0), 0);

    f.Run(0);
    ASSERT_FALSE(f.Objects.HasFault()) << *f.Objects.Fault();
    // The second run finds the note, clears it for the next wait and goes on through the release
    // to the halt: two instructions of one word each.
    EXPECT_EQ(f.Where(0), 4);
    EXPECT_EQ(s.ExtensionRead, 0);
    EXPECT_EQ(s.Extension, nullptr);
    // The release also puts the extension's motion pack on the LetGo list, identified by its
    // address.
    EXPECT_EQ(f.Objects.LetGo, (std::vector<const FGearMotionPack*>{&extension->Extension.MotionPack}));
}

TEST(BattleAnimationOps, ExtensionRowsAskNothingTwiceAndFaultWithoutTheirSources)
{
    const std::vector<FOpcodeCase> cases = {
        {"an extension held already", FAsm().Op(Op::LoadExtensionGroup, 1, {2}),
         [](auto& f, auto& s) { s.Extension = &f.Objects.ExtensionRecords.emplace_back(); },
         [](auto& f, auto&) { EXPECT_TRUE(f.Host.CallsOf(29).empty()); }},
        {"a group past the table",
         FAsm().Op(Op::LoadExtensionGroup, 1, {17}),
         nullptr,
         [](auto& f, auto&) { EXPECT_TRUE(f.Host.CallsOf(29).empty()); },
         {},
         "a sequence loads extension group 17, past the program's table"},
        {"without the tables",
         FAsm().Op(Op::LoadExtensionGroup, 1, {2}),
         [](auto& f, auto&) { f.Objects.ObjectTables = nullptr; },
         nullptr,
         {},
         "a sequence loads extension group 2 without the Battle program's tables"},
        {"the host's answer",
         FAsm().Op(Op::LoadExtensionGroup, 7, {3}),
         [](auto& f, auto&) { f.Tables.ExtensionGroups[3] = 5; },
         [](auto& f, auto& s)
         {
             // The request is the immediate 7 plus the table entry 5. It was recorded although the
             // host then failed to answer, and the failure leaves the object without an extension.
             EXPECT_EQ(ArgsOf(f.Host, 29), (std::vector<std::vector<std::int64_t>>{{12}}));
             EXPECT_EQ(s.Extension, nullptr);
         },
         {},
         "the test host has no gear files"},
        {"images read: the wait ends", FAsm().Op(Op::WaitExtensionImages),
         [](auto&, auto& s) { s.ExtensionRead = 1; }, [](auto&, auto& s) { EXPECT_EQ(s.ExtensionRead, 0); }},
        {"no extension: no wait", FAsm().Op(Op::WaitExtensionImages), nullptr,
         [](auto& f, auto&) { EXPECT_TRUE(f.Host.Calls.empty()); }},
        {"images without the host",
         FAsm().Op(Op::WaitExtensionImages),
         [](auto& f, auto& s)
         {
             // An extension has to be present, since without one the wait asks nothing and the
             // absent host would not be noticed.
             s.Extension = &f.Objects.ExtensionRecords.emplace_back();
             f.Objects.Host = nullptr;
         },
         [](auto&, auto& s) { EXPECT_EQ(s.ExtensionRead, 0); },
         {},
         "object 0 reads its extension's images without the host"},
        {"release without an extension", FAsm().Op(Op::ReleaseModel), nullptr,
         [](auto& f, auto&) { EXPECT_TRUE(f.Objects.LetGo.empty()); }},
    };
    RunCases(cases);
}

// Random operands on the family's opcodes, over records of every shape, a rider without bones and a small
// track pool: every run ends, and the sanitizers check that nothing is read or written out of bounds.
TEST(BattleAnimationOps, RandomOperandsNeverReachOutsideTheirRecords)
{
    // Opcode 4 is left out: the test host reads no extension files.
    const std::array<std::pair<std::uint8_t, std::uint32_t>, 26> lengths = {{
        {5, 1},  {6, 1},  {8, 1},  {9, 1},  {10, 1}, {11, 1},  {13, 1}, {14, 1},  {16, 1},
        {17, 2}, {18, 2}, {19, 3}, {24, 2}, {25, 1}, {29, 10}, {30, 1}, {35, 2},  {37, 5},
        {38, 1}, {39, 1}, {56, 2}, {57, 2}, {93, 2}, {98, 5},  {99, 2}, {107, 2},
    }};
    // The seed is fixed and carries on from round to round, so a failing round can be repeated
    // exactly by running the test again.
    std::uint32_t seed = 12345;
    const auto next = [&seed]
    {
        // A linear congruential generator on unsigned arithmetic, where overflow wraps by
        // definition. The low bits of such a generator repeat after short periods, so the lowest
        // eight are dropped before the callers take remainders.
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (std::int32_t round = 0; round < 200; ++round)
    {
        SCOPED_TRACE(round);
        FAsm code;
        for (std::int32_t n = 0; n < 24; ++n)
        {
            const auto& [opcode, length] = lengths[next() % lengths.size()];
            // Small operand values most of the time, so that bones, records and refs are often found.
            const auto operand = [&]
            { return static_cast<std::int32_t>(next() % 8 == 0 ? next() : next() % 4); };
            // The lengths count the opcode's own word, which carries the immediate, so the loop
            // below adds length - 1 operand words: nine for opcode 29 and none for opcode 5.
            code.Op(opcode, static_cast<std::uint8_t>(operand()));
            for (std::uint32_t w = 1; w < length; ++w)
                code.Word(operand());
        }
        code.Op(Op::WaitTracksDone).Op(Op::Halt);
        // The fields take odd values on purpose. The key counts run from -1 to 4, as next() % 6 -
        // 1 wraps for a remainder of 0 and the cast turns it into -1. Braced initializers are
        // evaluated in order, which keeps the sequence of random numbers the same everywhere.
        Support::FGearRecordSpec random{.Duration = static_cast<std::int16_t>(next()),
                                        .Flags = static_cast<std::int16_t>(next() % 4),
                                        .SinglePose = static_cast<std::int16_t>(next() % 2),
                                        .RotationKeys = static_cast<std::int16_t>(next() % 6 - 1),
                                        .TranslationKeys = static_cast<std::int16_t>(next() % 6 - 1),
                                        .Length = static_cast<std::int16_t>(next()),
                                        .KeptValue16 = static_cast<std::int16_t>(next() % 3),
                                        .KeptValue32 = static_cast<std::int32_t>(next())};
        // Only 40 bytes follow the header, so random entries can easily give stream offsets far
        // past the record's end.
        for (std::int32_t b = 0; b < 40; ++b)
            random.Body.push_back(static_cast<std::uint8_t>(next()));
        FAnimationFixture f;
        // Four tracks for four bones with up to two tracks each, so starts also meet an empty
        // pool.
        f.Objects.Tracks.Reset(4, false);
        // Four records and four bones match the usual operand values 0 to 3, so most instructions
        // find their target and get past the first checks.
        FBattleObject& self =
            f.MakeSlot(0,
                       f.AddPack({code}, {MakeRootStreamRecord(-300, 2), MakePoseRecord({1, 2, 3}, {4, 5, 6}),
                                          ThreeBoneRecord(0), Support::WriteGearRecord(random)}),
                       4);
        // Bones 1, 2 and 3 form a chain, which gives composing several levels of parents to walk.
        self.Skeleton[2].Parent = 1;
        self.Skeleton[3].Parent = 2;
        f.MakeSlot(1, nullptr).Skeleton.clear();
        f.MakeSlot(2, nullptr, 2);
        f.Start(0);
        // A fault is an accepted end for a round and stops its runs; the test does not compare any
        // state afterwards. The second argument varies as well, from 0 to 2047.
        for (std::int32_t run = 0; run < 8 && !f.Objects.HasFault(); ++run)
            f.Run(0, static_cast<std::int32_t>(next() % 0x800));
    }
}

TEST(BattleAnimationOps, FillsItsSlotsWithTheGearTablesSharedHandlers)
{
    // The 27 opcodes this family owns. A new opcode in AddBattleAnimationOps has to be added here
    // too, or the comparison of the slots below fails.
    const std::set<std::uint32_t> family = {4,  5,  6,  8,  9,  10, 11, 13, 14, 16, 17, 18, 19, 24,
                                            25, 29, 30, 35, 37, 38, 39, 56, 57, 93, 98, 99, 107};
    FBattleSequenceTable table;
    AddBattleAnimationOps(table);
    EXPECT_TRUE(table.Misassigned.empty());
    // Going over the whole table catches both directions: an opcode of the family left empty and a
    // slot filled that belongs to another family.
    for (std::uint32_t opcode = 0; opcode < FBattleSequenceTable::Slots; ++opcode)
        EXPECT_EQ(table.Filled.test(opcode), family.contains(opcode)) << opcode;
    const FBattleSequenceTable& built = GetBattleSequenceTable();
    // The complete table must hold the same handlers as the family alone, which shows that no
    // other family's registration replaced them.
    for (const std::uint32_t opcode : family)
        EXPECT_EQ(built.At(opcode), table.At(opcode)) << opcode;
    const FGearScriptTable& gear = GetGearScriptTable();
    // These eleven opcodes run the very same handler functions in battle and gear scripts, so a
    // change to one of those handlers changes both.
    for (const std::uint32_t opcode : {10u, 11u, 13u, 14u, 29u, 35u, 56u, 57u, 93u, 98u, 107u})
        EXPECT_EQ(table.At(opcode), gear.At(opcode)) << opcode;
}

} // namespace
} // namespace Varnoth
