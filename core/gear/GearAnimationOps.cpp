// Gear script opcodes of the bone tracks, the records' poses and the key-event track.
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearScriptOps.h"
#include "core/gear/GearScriptTable.h"
#include "core/gear/SequenceReads.h"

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
    module.ReleaseUnpinnedTracks(model);
    StopKeyEvents(SlotOf(model));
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
    const std::int32_t travel = ScaledLength(slot, record.Length);
    slot.DistanceThreshold = Wrap16(travel < 0 ? Neg32(travel) : travel);
    StartGearTimeline(Gears(module), slot, record, HighByte(w1) != 0);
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
        StartGearTimeline(Gears(module), slot, record, w1 != 0);
}

// 25
void StopKeyEventTrack(FNamedModule&, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    StopKeyEvents(SlotOf(model));
}

// 29: a track on bone b: w1 low byte the component flags, high byte the mode; w2 low byte the key, high
// byte the repeat; w3-w8 the starts and ends; w9 the frames.
void StartTrack(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const std::uint16_t w2 = SequenceOperand(module, operands, 2);
    std::int16_t values[6];
    for (std::uint32_t v = 0; v < 6; ++v)
        values[v] = SignedSequenceOperand(module, operands, 3 + v);
    const std::int16_t frames = SignedSequenceOperand(module, operands, 9);
    ContinueAfter(step, 9);
    step.EventBits = -1;
    module.StartBoneTrack(model, step.OperandByte, LowByte(w1), HighByte(w1), LowByte(w2), HighByte(w2),
                          values, frames);
}

// 35: bone w1's shown flag from b bit 0 (bit 7: the bones below too).
void SetBoneShown(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::int16_t bone = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    module.ShowBone(model, bone, step.OperandByte);
}

// 39: composes the bone matrices now, with each bone's own scale when the scaled-bones flag is set.
void ComposeBones(FNamedModule& module, FSequenceStep&, FSequencedModel& model, FSequenceReader)
{
    FGearModelSlot& slot = SlotOf(model);
    if (slot.ScaledBones == 0)
        ComposeSkeletonMatrices(slot.Skeleton, slot.ModelScale);
    else if (!ComposeScaledSkeletonMatrices(slot.Skeleton, slot.ModelScale))
        module.Fail("a gear's scaled bones divide by a parent's scale of 0");
}

// 56, 57: an aim track on the root toward the target point (yaw and pitch; yaw only): b the base speed,
// w1 low byte the factor, high byte the frame increment.
template <bool YawOnly>
void AimTrack(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    module.StartAimTrack(model, YawOnly, step.OperandByte, LowByte(w1), HighByte(w1));
}

// 93, 107: bone w1's draw kind (rotation order) := b.
template <auto Field>
void SetBoneByte(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::int16_t bone = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    if (FBone* found = FindModelBone(module, model, bone))
        found->*Field = step.OperandByte;
}

// 98: sets (or with flag 0x20 adds to) a component of bone w1: b the flags, w2-w4 the values.
void SetBoneValues(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands)
{
    const std::int16_t bone = SignedSequenceOperand(module, operands, 1);
    const std::int16_t x = SignedSequenceOperand(module, operands, 2);
    const std::int16_t y = SignedSequenceOperand(module, operands, 3);
    const std::int16_t z = SignedSequenceOperand(module, operands, 4);
    ContinueAfter(step, 4);
    module.SetBonePose(model, bone, step.OperandByte, x, y, z);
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
    table.Set(29, &StartTrack);
    table.Set(35, &SetBoneShown);
    table.Set(39, &ComposeBones);
    table.Set(56, &AimTrack<false>);
    table.Set(57, &AimTrack<true>);
    table.Set(93, &SetBoneByte<&FBone::DrawKind>);
    table.Set(98, &SetBoneValues);
    table.Set(107, &SetBoneByte<&FBone::RotationOrder>);
}

} // namespace Varnoth
