#pragma once

// The bone and record opcodes that the battle objects' sequences and the gear slots' scripts have in
// common: the key-event track that a played record arms, the distance a record travels, riders on a bone,
// composing the bones, and the handlers of the bone tracks and bone values that touch only the shared part
// of the record. The two records keep the key-event track and the rider's fields under their own names; a
// table hands them over (FKeyEventTrack, the rider's state), so that one piece of code serves both.

#include "core/gear/GearModels.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedOps.h"
#include "core/gear/Skeleton.h"
#include "core/graphics/FixedTransform.h"

#include <cstdint>

namespace Varnoth
{

// A model's key-event track: the frame (-1 off), the frame limit (-1 none; at the limit the frame returns
// to 0 and the reader to the loop reader), the next event's index, the event count and the two readers.
struct FKeyEventTrack
{
    std::int16_t& Frame;
    std::int16_t& Limit;
    std::int16_t& Index;
    std::int16_t& Count;
    FSequenceReader& Reader;
    FSequenceReader& LoopReader;
};

// A gear slot's timeline as a key-event track.
inline FKeyEventTrack KeyEventTrackOf(FGearTimeline& timeline) noexcept
{
    return {timeline.Frame,      timeline.LoopFrame, timeline.EventIndex,
            timeline.EventCount, timeline.Reader,    timeline.StartReader};
}

namespace SequenceAnimation
{

// The key-event track of a present record: with key events (a non-zero count) frame 0, the limit the
// record's duration when `repeat` is set else -1, index 0, the record's count, and both readers at the
// record's position plus its key-event offset. A record without key events turns the track off.
void ArmKeyEventTrack(const FKeyEventTrack& track, const FModelRecord& record, bool repeat) noexcept;

// 8: the unpinned tracks are released and the key-event track turns off.
void StopTracks(FNamedModule& module, FSequencedModel& model, const FKeyEventTrack& track);

// 99: a key-event track of b events written after this instruction's operand (the loop reader stays); the
// run goes on at J, past them.
void ArmInlineKeyEvents(FNamedModule& module, FSequenceStep& step, const FKeyEventTrack& track,
                        const FSequenceReader& operands);

// 17, 18: the distance threshold a played record leaves: the absolute value of its travel in the model's
// scale (wrapping as the console's arithmetic does), kept in 16 bits.
std::int16_t RecordTravel(const FSequencedModel& model, const FModelRecord& record) noexcept;

// 37 with b bit 0: the offsets at which a rider whose root stands at `riderRoot` rides on a host's bone,
// measured across the pairs of rows (1, 0), (0, 2) and (2, 1) of the bone's world matrix from the bone's
// world translation, in the host's scale (32-bit differences wrapping; 16-bit stores).
FShortVector PresentAttachOffset(FNamedModule& module, const FBone& bone, const FLongVector& riderRoot,
                                 std::int32_t hostScale);

// 37: the rider rides on bone `bone` of the host (numbered `hostNumber`): its attach bone, parent, the
// floor-free flag and the attach kind (b bit 1) are set; its offsets are the given ones, or with b bit 0
// where it stands now (a bone the host lacks stops there, with the look-up's fault). The rider's state has
// the fields AttachBone, AttachParent, FloorFree, AttachKind and AttachOffset.
template <class TRiderState>
void AttachRider(FNamedModule& module, FSequencedModel& host, std::uint8_t hostNumber,
                 const FSequencedModel& rider, TRiderState& state, std::uint8_t flags, std::uint8_t bone,
                 const FShortVector& given)
{
    state.AttachBone = bone;
    state.AttachParent = hostNumber;
    state.FloorFree = 1;
    state.AttachKind = static_cast<std::uint8_t>(flags & 2);
    if ((flags & 1) == 0)
    {
        state.AttachOffset = given;
        return;
    }
    const FBone* found = FindModelBone(module, host, bone);
    if (found == nullptr || rider.Skeleton.empty())
        return;
    state.AttachOffset = PresentAttachOffset(module, *found, rider.Skeleton[0].Translation, host.ModelScale);
}

// 39: composes the model's bone matrices, with each bone's own scale when `scaled` is set; false when a
// parent's scale of 0 stops the scaled composition.
[[nodiscard]] bool ComposeBones(FSequencedModel& model, bool scaled) noexcept;

// Handlers both tables hold as they are: they touch only the step and the shared part of the record.
// 29: a track on bone b: w1 low byte the flags (the component, relative starts and ends, the bones below),
// high byte the mode (the track kind minus 3); w2 low byte the key, high byte the repeat; w3-w8 the starts
// and ends; w9 the frames. The event bits become -1.
void StartTrack(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 35: bone w1's shown flag from b bit 0 (bit 7: the bones below too).
void SetBoneShown(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                  FSequenceReader operands);
// 56, 57: an aim track on the root toward the target point (yaw and pitch; yaw only): b the base speed,
// w1 low byte the factor, high byte the frame increment.
void AimTrackYawPitch(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                      FSequenceReader operands);
void AimTrackYaw(FNamedModule& module, FSequenceStep& step, FSequencedModel& model, FSequenceReader operands);
// 93, 107: bone w1's draw kind (rotation order) := b; nothing for a bone the model lacks (the look-up's
// fault).
void SetBoneDrawKind(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                     FSequenceReader operands);
void SetBoneRotationOrder(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                          FSequenceReader operands);
// 98: sets (or with flag 0x20 adds to) a component of bone w1: b the flags, w2-w4 the values.
void SetBoneValues(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                   FSequenceReader operands);

} // namespace SequenceAnimation
} // namespace Varnoth
