// Battle sequence opcodes of the bones: the objects' animation records and their key-event track, bone
// tracks and poses, bone values, riders on bones, the sequence extensions and the bones' composition.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleSequenceOps.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedAnimation.h"
#include "core/gear/SequenceSharedOps.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace BattleSequence;

// The object's key-event track, as the shared opcodes see it.
FKeyEventTrack KeyEventTrackOf(FObjectSequenceState& state) noexcept
{
    return {state.KeyEventFrame, state.KeyEventLimit,  state.KeyEventIndex,
            state.KeyEventCount, state.KeyEventReader, state.LoopReader};
}

// The fault of an animation record that the object's tables lack, unless the look-up has faulted itself.
void FailMissingRecord(FBattleObjects& objects, const FBattleObject& self, std::int32_t record)
{
    if (!objects.HasFault())
        objects.Fail(
            JoinText("object ", self.Sequence.OwnNumber, " plays animation ", record, ", past its tables"));
}

// Animation record r of the object (255 its stance, 254 its stance record, 64-253 its extension's, 0-63 its
// motion pack's), with the fault when there is none.
FModelRecord FindObjectRecordChecked(FBattleObjects& objects, FBattleObject& self, std::int32_t record)
{
    bool mirrored = false;
    const FModelRecord found = objects.FindObjectAnimation(self, record, mirrored);
    if (!found.Present)
        FailMissingRecord(objects, self, record);
    return found;
}

// Opcode 18's start of a record's streams. A single-pose record releases the unpinned tracks and sets its
// pose. Otherwise bones 0 to min(R + 1, bone count) - 1 each take their rotation stream, then their
// translation stream: bones past the root first take the next initial value of that kind from the record's
// pose while the record has them (its flags) and fewer than its count were taken (one reader, the two
// kinds counted apart). A stream that is absent (0xFFFF) or whose component holds a pinned track gets no
// track, and its initial value is dropped; otherwise the initial value goes straight into the bone and the
// component's track (its own, else a new one; none when the pool is full) plays the stream. Unlike the
// record start of the tracks, an absent stream leaves the bone's track as it is.
void StartBattleAnimationTracks(FNamedModule& module, FSequencedModel& model, const FModelRecord& record,
                                std::uint8_t repeat, std::uint8_t key)
{
    if (!record.Present)
        return;
    if (record.SinglePose)
    {
        module.ReleaseUnpinnedTracks(model);
        module.ApplyRecordPose(model, record);
        return;
    }
    // Positions wrap in 32 bits as the console's do: a negative count reads past the pack, which faults.
    const std::uint32_t r = static_cast<std::uint32_t>(std::int32_t{record.RotationKeys});
    const std::uint32_t t = static_cast<std::uint32_t>(std::int32_t{record.TranslationKeys});
    const bool rotationValues = (record.Flags & ModelRecordFlags::NoRotationKeys) == 0;
    const bool translationValues = (record.Flags & ModelRecordFlags::NoTranslationKeys) == 0;
    const std::uint32_t poseStart = 30u + 6u * r;
    const std::uint32_t streamBase =
        poseStart + (rotationValues ? 6u * r : 0u) + (translationValues ? 6u * t : 0u);
    FSequenceReader pose = AdvancedReader(record.Reader, poseStart);
    std::array<std::int32_t, 2> valuesLeft{rotationValues ? record.RotationKeys : 0,
                                           translationValues ? record.TranslationKeys : 0};

    const std::int64_t bones = std::min<std::int64_t>(std::int64_t{record.RotationKeys} + 1,
                                                      static_cast<std::int64_t>(model.Skeleton.size()));
    for (std::int64_t h = 0; h < bones && !module.HasFault(); ++h)
    {
        FBone& bone = model.Skeleton[static_cast<std::size_t>(h)];
        const FSequenceReader entry =
            AdvancedReader(record.Reader, ModelRecordHeaderBytes + 6u * static_cast<std::uint32_t>(h));
        for (std::uint32_t c = 0; c < 2 && !module.HasFault(); ++c)
        {
            const bool rotation = c == 0;
            bool taken = false;
            std::array<std::int16_t, 3> value{};
            if (h != 0 && valuesLeft[c] > 0)
            {
                --valuesLeft[c];
                taken = true;
                for (std::int16_t& v : value)
                {
                    v = static_cast<std::int16_t>(ReadSequenceU16(module, pose));
                    pose = AdvancedReader(pose, 2);
                }
            }
            const std::uint16_t offset = ReadSequenceU16(module, AdvancedReader(entry, 2u * c));
            const auto kind =
                static_cast<std::uint8_t>(ReadSequenceU8(module, AdvancedReader(entry, 4u + c)));
            std::int16_t& handle = rotation ? bone.RotationTrack : bone.TranslationTrack;
            if (module.HasFault() || offset == 0xFFFF || IsPinnedTrack(module, handle))
                continue;
            if (taken)
            {
                if (rotation)
                {
                    bone.Angles = {value[0], value[1], value[2]};
                    bone.RotationChanged = 1;
                }
                else
                    bone.Translation = {value[0], value[1], value[2]};
                bone.WorldChanged = 1;
            }
            FModelTrack* track = TakeTrack(module, handle);
            if (track == nullptr)
                continue;
            track->InUse = 1;
            track->Repeat = repeat & 1;
            track->OwnerKey = key;
            track->Kind = kind;
            track->Frame = 0;
            track->Duration = (repeat & 1) != 0 ? record.Duration : Sub16(record.Duration, 1);
            track->StreamStart = AdvancedReader(record.Reader, streamBase + offset);
            track->Current = track->StreamStart;
        }
    }
}

// 4: group w1 of the Battle program's extension table, from file b on, is read through the host, unless
// the object holds an extension already.
void LoadExtensionGroup(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                        FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t group = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    if (self.Extension != nullptr)
        return;
    if (objects.ObjectTables == nullptr)
    {
        objects.Fail(
            JoinText("a sequence loads extension group ", group, " without the Battle program's tables"));
        return;
    }
    const std::optional<std::int32_t> file =
        ExtensionFileNumber(*objects.ObjectTables, step.OperandByte, group);
    if (!file)
    {
        objects.Fail(JoinText("a sequence loads extension group ", group, ", past the program's table"));
        return;
    }
    objects.RequestHostRecord(self, *file, group);
}

// 5: waits one run while the extension's images are read: with the images-read flag set it is cleared and
// the run goes on; else an object with an extension reads its images, sets the flag and yields here.
void WaitExtensionImages(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    if (self.ExtensionRead != 0)
    {
        self.ExtensionRead = 0;
        return;
    }
    if (self.Extension == nullptr)
        return;
    if (objects.Host == nullptr)
    {
        objects.Fail(
            JoinText("object ", self.Sequence.OwnNumber, " reads its extension's images without the host"));
        return;
    }
    objects.ReadExtensionImages(self);
    self.ExtensionRead = 1;
    YieldHere(step);
}

// 6: the object gives up its extension.
void ReleaseModel(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    ObjectsOf(module).ReleaseSlotModel(ObjectOf(model));
}

// 8: releases the unpinned tracks; the key-event track stops.
void StopTracks(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    SequenceAnimation::StopTracks(module, model, KeyEventTrackOf(ObjectOf(model).Sequence));
}

// 9: releases the tracks of owner key b.
void StopTracksOfKey(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    module.ReleaseTracksOfKey(model, step.OperandByte);
}

// 16: sets record b's pose at once.
void PoseFromRecord(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    const FModelRecord record = FindObjectRecordChecked(ObjectsOf(module), ObjectOf(model), step.OperandByte);
    if (record.Present)
        module.ApplyRecordPose(model, record);
}

// 17 (with its key-event track) and 18 (through the battle's own start of the streams, no key events):
// plays record b, w1's high byte the repeat (bit 0), its low byte the tracks' owner key. A stance record
// that repeats (bit 7, records 254 and 255) does nothing more. The distance threshold becomes the record's
// travel in the model's scale.
template <bool KeyEvents>
void PlayRecord(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    bool mirrored = false;
    const FModelRecord record = objects.FindObjectAnimation(self, step.OperandByte, mirrored);
    if (mirrored)
        return;
    if (!record.Present)
    {
        FailMissingRecord(objects, self, step.OperandByte);
        return;
    }
    if constexpr (KeyEvents)
        module.StartRecordTracks(model, record, HighByte(w1), LowByte(w1));
    else
        StartBattleAnimationTracks(module, model, record, HighByte(w1), LowByte(w1));
    step.EventBits = -1;
    self.Sequence.DistanceThreshold = SequenceAnimation::RecordTravel(self, record);
    if constexpr (KeyEvents)
        SequenceAnimation::ArmKeyEventTrack(KeyEventTrackOf(self.Sequence), record, HighByte(w1) != 0);
}

// 19: key-pose tracks move the bones to record w1 low byte's pose (w1 high byte the key; w2 high byte the
// frames, low byte the repeat; b chases); the key-event track stops.
void PlayKeyPose(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const std::uint16_t w2 = SequenceOperand(module, operands, 2);
    ContinueAfter(step, 2);
    step.EventBits = -1;
    const FModelRecord record = FindObjectRecordChecked(ObjectsOf(module), self, LowByte(w1));
    if (record.Present)
        module.StartKeyPoseTracks(model, record, HighByte(w2), step.OperandByte, LowByte(w2), HighByte(w1));
    self.Sequence.KeyEventFrame = -1;
}

// 24: the key-event track of record b (looping at its duration when w1 is non-zero); a record without key
// events stops it.
void ArmKeyEvents(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    const FModelRecord record = FindObjectRecordChecked(ObjectsOf(module), self, step.OperandByte);
    if (record.Present)
        SequenceAnimation::ArmKeyEventTrack(KeyEventTrackOf(self.Sequence), record, w1 != 0);
}

// 25
void StopKeyEvents(FNamedModule&, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    ObjectOf(model).Sequence.KeyEventFrame = -1;
}

// 30: the objects' step composes the bones with their own scales while b is non-zero.
void SetScaledBones(FNamedModule&, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    ObjectOf(model).Sequence.ScaledBones = step.OperandByte;
}

// The object 0-12 in use that an operand byte names; none otherwise.
FBattleObject* RefObject(FBattleObjects& objects, const FBattleObject& self, std::uint8_t code)
{
    const std::int32_t number = ResolveRef(objects, self, code);
    if (number < 0 || number > LastRefObject || !objects.IsInUse(number))
        return nullptr;
    return &*objects.Slots[static_cast<std::size_t>(number)];
}

// 37: the object w1 low byte names rides on bone w1 high byte of this one: with b bit 0 at the offsets
// where it stands now, measured across the bone's axes in this model's scale, else at w2-w4; b bit 1 makes
// it follow the bone's rotation too. The objects' step places it each frame.
void AttachToBone(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FBattleObjects& objects = ObjectsOf(module);
    FBattleObject& self = ObjectOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const FShortVector given{SignedSequenceOperand(module, operands, 2),
                             SignedSequenceOperand(module, operands, 3),
                             SignedSequenceOperand(module, operands, 4)};
    ContinueAfter(step, 4);
    FBattleObject* rider = RefObject(objects, self, LowByte(w1));
    if (rider == nullptr)
        return;
    SequenceAnimation::AttachRider(module, self, self.Sequence.OwnNumber, *rider, rider->Sequence,
                                   step.OperandByte, HighByte(w1), given);
}

// 38: the object b names rides on nothing.
void DetachRiders(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    if (FBattleObject* rider = RefObject(ObjectsOf(module), ObjectOf(model), step.OperandByte))
        rider->Sequence.AttachParent = 255;
}

// 39: composes the bone matrices now, with each bone's own scale when the scaled-bones flag is set.
void ComposeBones(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    FBattleObject& self = ObjectOf(model);
    if (!SequenceAnimation::ComposeBones(model, self.Sequence.ScaledBones != 0))
        module.Fail(
            JoinText("object ", self.Sequence.OwnNumber, "'s scaled bones divide by a parent's scale of 0"));
}

// 99: a key-event track of b events written after this instruction; the run goes on at J, past them.
void InlineKeyEvents(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands)
{
    SequenceAnimation::ArmInlineKeyEvents(module, step, KeyEventTrackOf(ObjectOf(model).Sequence), operands);
}

} // namespace

void AddBattleAnimationOps(FBattleSequenceTable& table)
{
    table.Set(4, &LoadExtensionGroup);
    table.Set(5, &WaitExtensionImages);
    table.Set(6, &ReleaseModel);
    table.Set(8, &StopTracks);
    table.Set(9, &StopTracksOfKey);
    table.Set(10, &SequenceOps::StopBoneTracks);
    table.Set(11, &SequenceOps::ResetBones);
    table.Set(13, &SequenceOps::StopBoneRotation);
    table.Set(14, &SequenceOps::StopBoneTranslation);
    table.Set(16, &PoseFromRecord);
    table.Set(17, &PlayRecord<true>);
    table.Set(18, &PlayRecord<false>);
    table.Set(19, &PlayKeyPose);
    table.Set(24, &ArmKeyEvents);
    table.Set(25, &StopKeyEvents);
    table.Set(29, &SequenceAnimation::StartTrack);
    table.Set(30, &SetScaledBones);
    table.Set(35, &SequenceAnimation::SetBoneShown);
    table.Set(37, &AttachToBone);
    table.Set(38, &DetachRiders);
    table.Set(39, &ComposeBones);
    table.Set(56, &SequenceAnimation::AimTrackYawPitch);
    table.Set(57, &SequenceAnimation::AimTrackYaw);
    table.Set(93, &SequenceAnimation::SetBoneDrawKind);
    table.Set(98, &SequenceAnimation::SetBoneValues);
    table.Set(99, &InlineKeyEvents);
    table.Set(107, &SequenceAnimation::SetBoneRotationOrder);
}

} // namespace Varnoth
