/*
 * Carries out the animation opcodes by reading their operand words, moving the step past them and
 * passing the values to the module or the model's bones. A played record's header supplies the
 * key-event track and the travel distance, while an inline track takes its events from the script
 * itself. FKeyEventTrack holds references, so arming or stopping a track writes straight into the
 * record that owns the fields. Operands are copied out before the module call that uses them.
 */
#include "core/gear/SequenceSharedAnimation.h"

#include "core/base/ConsoleMath.h"
#include "core/gear/ModelArithmetic.h"

namespace Varnoth::SequenceAnimation
{
namespace
{

// A field of bone w1 := b.
template <auto Field>
void SetBoneByte(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    // The step moves on before the look-up, so a missing bone still leaves the run's next place
    // set past the operand.
    const std::int16_t bone = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    if (FBone* found = FindModelBone(module, model, bone))
        found->*Field = step.OperandByte;
}

// The aim track of 56 and 57.
void AimTrack(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands,
              bool yawOnly)
{
    // One word carries two values: 0x0310 gives a factor of 0x10 and a frame increment of 3.
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    module.StartAimTrack(model, yawOnly, step.OperandByte, LowByte(w1), HighByte(w1));
}

} // namespace

void ArmKeyEventTrack(const FKeyEventTrack& track, const FModelRecord& record, bool repeat) noexcept
{
    // Frame alone marks the track as off; the other fields keep their old values until a track is
    // armed again.
    if (record.KeptValue16 == 0)
    {
        track.Frame = -1;
        return;
    }
    track.Frame = 0;
    // A repeating record of duration 30 loops at frame 30; otherwise -1 leaves the track without a
    // limit.
    track.Limit = repeat ? record.Duration : std::int16_t{-1};
    track.Index = 0;
    track.Count = record.KeptValue16;
    // The offset counts from the record's start, not from the end of its header: a record at 0x400
    // with offset 0x60 has its events at 0x460.
    track.Reader = AdvancedReader(record.Reader, static_cast<std::uint32_t>(record.KeptValue32));
    track.LoopReader = track.Reader;
}

void StopTracks(FNamedModule& module, FSequencedModel& model, const FKeyEventTrack& track)
{
    module.ReleaseUnpinnedTracks(model);
    // Turning off the frame is enough; the count and readers are left as they were.
    track.Frame = -1;
}

void ArmInlineKeyEvents(FNamedModule& module, FSequenceStep& step, const FKeyEventTrack& track,
                        const FSequenceReader& operands)
{
    track.Frame = 0;
    // With no limit the track does not return to its loop reader, so that reader can keep its old
    // value.
    track.Limit = -1;
    track.Index = 0;
    track.Count = step.OperandByte;
    // The events follow the instruction word and one operand word, two bytes each: for an
    // instruction at 100 they begin at 104.
    track.Reader = OffsetReader(step.Instruction, 4);
    // The run has to jump over the events; going on after the operand would take their bytes for
    // instructions.
    step.Next = JumpTarget(step, SequenceOperand(module, operands, 1));
}

std::int16_t RecordTravel(const FSequencedModel& model, const FModelRecord& record) noexcept
{
    const std::int32_t travel = ScaledLength(model, record.Length);
    // The sign is dropped in 32 bits before the cut to 16, so the result can still be negative: a
    // travel of -40000 becomes 40000, then -25536.
    return Wrap16(travel < 0 ? Neg32(travel) : travel);
}

FShortVector PresentAttachOffset(FNamedModule& module, const FBone& bone, const FLongVector& riderRoot,
                                 std::int32_t hostScale)
{
    const FLongVector from{Sub32(riderRoot.X, bone.World.Translation.X),
                           Sub32(riderRoot.Y, bone.World.Translation.Y),
                           Sub32(riderRoot.Z, bone.World.Translation.Z)};
    const auto row = [&](int r) {
        return FLongVector{bone.World.At(r, 0), bone.World.At(r, 1), bone.World.At(r, 2)};
    };
    const auto across = [&](int u, int v)
    { return Wrap16(ModelPlaneDistance(module, from, row(u), row(v), hostScale)); };
    // Each component is measured with the pair of rows that leaves one out: row 2 for X, row 1 for
    // Y and row 0 for Z.
    return {across(1, 0), across(0, 2), across(2, 1)};
}

bool ComposeBones(FSequencedModel& model, bool scaled) noexcept
{
    // Only the scaled composition can report failure; the plain one always gives true.
    if (scaled)
        return ComposeScaledSkeletonMatrices(model.Skeleton, model.ModelScale);
    ComposeSkeletonMatrices(model.Skeleton, model.ModelScale);
    return true;
}

void StartTrack(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::uint16_t w1 = SequenceOperand(module, operands, 1);
    const std::uint16_t w2 = SequenceOperand(module, operands, 2);
    std::int16_t values[6];
    // Index 0 to 5 reads operand words 3 to 8, which leaves word 9 for the frames.
    for (std::uint32_t v = 0; v < 6; ++v)
        values[v] = SignedSequenceOperand(module, operands, 3 + v);
    const std::int16_t frames = SignedSequenceOperand(module, operands, 9);
    ContinueAfter(step, 9);
    // WaitFrames and WaitLoops test for this value, so a wait reached while it stands yields
    // without counting.
    step.EventBits = -1;
    module.StartBoneTrack(model, step.OperandByte, LowByte(w1), HighByte(w1), LowByte(w2), HighByte(w2),
                          values, frames);
}

void SetBoneShown(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    const std::int16_t bone = SignedSequenceOperand(module, operands, 1);
    ContinueAfter(step, 1);
    // The bone number and the whole operand byte go on as they are; no bone is looked up here,
    // unlike in SetBoneByte.
    module.ShowBone(model, bone, step.OperandByte);
}

void AimTrackYawPitch(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                      FSequenceReader operands)
{
    AimTrack(module, step, model, operands, false);
}

void AimTrackYaw(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands)
{
    AimTrack(module, step, model, operands, true);
}

void SetBoneDrawKind(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands)
{
    SetBoneByte<&FBone::DrawKind>(module, step, model, operands);
}

void SetBoneRotationOrder(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                          FSequenceReader operands)
{
    SetBoneByte<&FBone::RotationOrder>(module, step, model, operands);
}

void SetBoneValues(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands)
{
    const std::int16_t bone = SignedSequenceOperand(module, operands, 1);
    const std::int16_t x = SignedSequenceOperand(module, operands, 2);
    const std::int16_t y = SignedSequenceOperand(module, operands, 3);
    const std::int16_t z = SignedSequenceOperand(module, operands, 4);
    ContinueAfter(step, 4);
    // The values stay signed, so a component can be set or moved in either direction.
    module.SetBonePose(model, bone, step.OperandByte, x, y, z);
}

} // namespace Varnoth::SequenceAnimation
