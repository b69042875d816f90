// Gear script opcodes of the bone tracks, the records' poses and the key-event track.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedAnimation.h"

namespace Varnoth
{
namespace
{

using namespace GearScript;

// The slot's own record `record` (254 and 255 its default record), with the gear look-up's fault when
// there is none.
FModelRecord FindSlotRecord(FNamedModule& module, FGearModelSlot& slot, std::int32_t record)
{
    bool repeat = false;
    return FindGearRecord(module, &slot.Motion, slot.DefaultRecord, record, repeat);
}

// 8: releases the unpinned tracks; the key-event track stops.
void StopTracks(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    SequenceAnimation::StopTracks(module, model, KeyEventTrackOf(SlotOf(model).Timeline));
}

// 16: sets record b's pose at once.
void PoseFromRecord(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader)
{
    const FModelRecord record = FindSlotRecord(module, SlotOf(model), step.OperandByte);
    if (record.Present)
        module.ApplyRecordPose(model, record);
}

// 17: plays record b: w1's high byte the repeat (bit 0) and the key-event track's repeat, its low byte the
// tracks' owner key. The default record (254, 255) with its repeat bit set does nothing more. The distance
// threshold becomes the record's travel in the model's scale.
void PlayRecord(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModelSlot& slot = SlotOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    bool repeatBit = false;
    const FModelRecord record =
        FindModelRecord(module, &slot.Motion, slot.DefaultRecord, step.OperandByte, repeatBit);
    if (repeatBit)
        return;
    if (!record.Present)
    {
        (void)FindSlotRecord(module, slot, step.OperandByte); // its fault
        return;
    }
    module.StartRecordTracks(model, record, HighByte(w1), LowByte(w1));
    step.EventBits = -1;
    slot.DistanceThreshold = SequenceAnimation::RecordTravel(slot, record);
    SequenceAnimation::ArmKeyEventTrack(KeyEventTrackOf(slot.Timeline), record, HighByte(w1) != 0);
}

// 19: w1 low byte the record, high byte the key; w2 high byte the frames, low byte the repeat; b chases.
// With the module's direct poses the pose is set at once, else key-pose tracks move the bones to it.
void PlayKeyPose(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModelSlot& slot = SlotOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const std::uint16_t w2 = SequenceOperand(module, operands, 2);
    ContinueAfter(step, 2);
    step.EventBits = -1;
    const FModelRecord record = FindSlotRecord(module, slot, LowByte(w1));
    if (record.Present)
    {
        if (Gears(module).DirectPoses != 0)
            module.ApplyRecordPose(model, record);
        else
            module.StartKeyPoseTracks(model, record, HighByte(w2), step.OperandByte, LowByte(w2),
                                      HighByte(w1));
    }
    StopKeyEvents(slot);
}

// 24: the key-event track of record b (looping at its duration when w1 is non-zero); a record without
// key events stops it.
void ArmKeyEvents(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    FGearModelSlot& slot = SlotOf(model);
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    const FModelRecord record = FindSlotRecord(module, slot, step.OperandByte);
    if (record.Present)
        SequenceAnimation::ArmKeyEventTrack(KeyEventTrackOf(slot.Timeline), record, w1 != 0);
}

// 25
void StopKeyEventTrack(FNamedModule&, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    StopKeyEvents(SlotOf(model));
}

// 39: composes the bone matrices now, with each bone's own scale when the scaled-bones flag is set.
void ComposeBones(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    if (!SequenceAnimation::ComposeBones(model, SlotOf(model).ScaledBones != 0))
        module.Fail("a gear's scaled bones divide by a parent's scale of 0");
}

} // namespace

void AddGearAnimationOps(FGearScriptTable& table)
{
    table.Set(8, &StopTracks);
    table.Set(10, &SequenceOps::StopBoneTracks);
    table.Set(11, &SequenceOps::ResetBones);
    table.Set(13, &SequenceOps::StopBoneRotation);
    table.Set(14, &SequenceOps::StopBoneTranslation);
    table.Set(16, &PoseFromRecord);
    table.Set(17, &PlayRecord);
    table.Set(19, &PlayKeyPose);
    table.Set(24, &ArmKeyEvents);
    table.Set(25, &StopKeyEventTrack);
    table.Set(29, &SequenceAnimation::StartTrack);
    table.Set(35, &SequenceAnimation::SetBoneShown);
    table.Set(39, &ComposeBones);
    table.Set(56, &SequenceAnimation::AimTrackYawPitch);
    table.Set(57, &SequenceAnimation::AimTrackYaw);
    table.Set(93, &SequenceAnimation::SetBoneDrawKind);
    table.Set(98, &SequenceAnimation::SetBoneValues);
    table.Set(107, &SequenceAnimation::SetBoneRotationOrder);
}

} // namespace Varnoth
