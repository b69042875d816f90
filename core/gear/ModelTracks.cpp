/*
 * Starts, steps and releases the tracks that animate a model's bones. The start methods fill a
 * pooled track and leave its handle in the bone; StepModelTracks then runs once per step, and
 * StepTrack picks the stepper by the low four bits of Kind, writes the bone's values and releases
 * a track that has run out. A track's A, B, C and X, Y, Z change meaning with the mode, so whoever
 * starts a track and its stepper must agree on them. A fault recorded on the module stops the
 * walks over the bones.
 */
#include "core/gear/ModelTracks.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/gear/GearMotionPack.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/SequenceReads.h"

#include <algorithm>
#include <array>

namespace Varnoth
{
namespace
{

enum class EComponent : std::uint8_t
{
    Rotation,
    Translation,
    Scale,
};

// Gives the handle by reference, because TakeTrack writes a newly acquired handle straight into
// the bone.
std::int16_t& HandleOf(FBone& bone, EComponent component) noexcept
{
    switch (component)
    {
    case EComponent::Rotation:
        return bone.RotationTrack;
    case EComponent::Translation:
        return bone.TranslationTrack;
    default:
        return bone.ScaleTrack;
    }
}

// A component's three values as the tracks see them: angles and scales whole, translations as int32.
std::array<std::int32_t, 3> ValuesOf(const FBone& bone, EComponent component) noexcept
{
    switch (component)
    {
    case EComponent::Rotation:
        return {bone.Angles.X, bone.Angles.Y, bone.Angles.Z};
    case EComponent::Translation:
        return {bone.Translation.X, bone.Translation.Y, bone.Translation.Z};
    default:
        return {bone.Scale.X, bone.Scale.Y, bone.Scale.Z};
    }
}

// Angles and scales keep their low 16 bits.
void SetValues(FBone& bone, EComponent component, const std::array<std::int32_t, 3>& v) noexcept
{
    switch (component)
    {
    case EComponent::Rotation:
        bone.Angles = {Wrap16(v[0]), Wrap16(v[1]), Wrap16(v[2])};
        break;
    case EComponent::Translation:
        bone.Translation = {v[0], v[1], v[2]};
        break;
    default:
        bone.Scale = {Wrap16(v[0]), Wrap16(v[1]), Wrap16(v[2])};
        break;
    }
}

// A moved bone keeps its rotation, so a translation marks the world matrix alone; angles and
// scales mark both.
void MarkChanged(FBone& bone, EComponent component) noexcept
{
    bone.WorldChanged = 1;
    if (component != EComponent::Translation)
        bone.RotationChanged = 1;
}

// Rests on the numbering of the modes: those that read a stream are numbered up to Relative, and a
// mode with a higher number is taken as one that keeps its state in the track.
bool IsStreamMode(std::uint8_t mode) noexcept
{
    return mode <= TrackMode::Relative;
}

// One stream value: a 16-bit word, or for mode 1 a signed byte delta whose -128 escapes to a word. The
// word comes back in `word` with `isWord` set; a delta in `delta`. `Checked` false reads without the
// module's test, for a reader whose next StreamValueMostBytes bytes were found readable.
template <bool Checked>
void ReadStreamValue(FNamedModule& module, FSequenceReader& reader, std::uint8_t mode, bool& isWord,
                     std::uint16_t& word, std::int32_t& delta)
{
    isWord = true;
    delta = 0;
    word = 0;
    if (mode == TrackMode::ByteDeltas)
    {
        // In this mode the byte 05 adds 5 to the value, while 80 34 12 is the escape followed by
        // the word 0x1234, which replaces the value. The reader moves by 1 byte in the first case
        // and by 3 in the second.
        const std::int8_t byte = Checked ? ReadSequenceU8(module, reader)
                                         : static_cast<std::int8_t>(reader.Pack->Bytes[reader.Position]);
        reader = AdvancedReader(reader, 1);
        if (byte != -128)
        {
            isWord = false;
            delta = byte;
            return;
        }
    }
    word = Checked ? ReadSequenceU16(module, reader) : LoadU16Le(reader.Pack->Bytes.data() + reader.Position);
    reader = AdvancedReader(reader, 2);
}

// The most bytes one stream value reads: an escaping byte and its word.
constexpr std::uint32_t StreamValueMostBytes = 3;

// CanReadSequence's test without recording a fault: the pack is the module's and `bytes` bytes lie inside
// it from the reader's position. Ownership comes first, so a pack no longer loaded is not looked at.
bool IsReadableSequence(const FNamedModule& module, const FSequenceReader& reader, std::uint32_t bytes)
{
    // The sum is taken in 64 bits because a position near the top of 32 bits would otherwise wrap
    // to a small number and pass.
    return reader.Pack != nullptr && module.IsOwnModel(reader.Pack) &&
           std::uint64_t{reader.Position} + bytes <= reader.Pack->Bytes.size();
}

// Reads one value per axis that is not skipped and moves track.Current past it, so the stream
// holds no index: a step must consume exactly the bytes of its frame or the later frames are read
// from the wrong place. Byte deltas build on the bone's present value, so the result also depends
// on what else has written the bone since the last step.
void StepStream(FNamedModule& module, FSequencedModel& model, FBone& bone, FModelTrack& track,
                EComponent component, std::uint8_t mode)
{
    // Scale has no stream form; nothing is read and the reader stays where it is, though StepTrack
    // still counts the frame.
    if (component == EComponent::Scale)
        return;
    std::array<std::int32_t, 3> values = ValuesOf(bone, component);
    std::array<std::int32_t, 3> velocity{};
    // When the three values' bytes lie inside the pack (nearly always) they are read without a test each;
    // otherwise each read is tested and the first that fails records its fault.
    const bool readable = IsReadableSequence(module, track.Current, 3 * StreamValueMostBytes);
    for (int axis = 0; axis < 3; ++axis)
    {
        // A skipped axis has no bytes in the stream and keeps its value. With Kind 0x20 the stream
        // holds x and z, one after the other.
        if ((track.Kind & (0x10 << axis)) != 0)
            continue;
        bool isWord = false;
        std::uint16_t word = 0;
        std::int32_t delta = 0;
        if (readable)
            ReadStreamValue<false>(module, track.Current, mode, isWord, word, delta);
        else
            ReadStreamValue<true>(module, track.Current, mode, isWord, word, delta);
        const std::int32_t signedWord = static_cast<std::int16_t>(word);
        // A relative word is added to an angle at once, but for a translation it is a velocity
        // that needs all three axes before it can be turned, so it is put aside for the block
        // after the loop.
        if (mode == TrackMode::Relative)
        {
            if (component == EComponent::Rotation)
                values[axis] = Add32(values[axis], signedWord);
            else
                velocity[axis] = signedWord;
        }
        else if (isWord)
            values[axis] = component == EComponent::Rotation ? std::int32_t{word} : signedWord;
        else
            values[axis] = Add32(values[axis], delta);
    }
    // Scales have 12 fraction bits: a velocity of 100 on a bone with scale 2048 becomes 100 * 2048
    // >> 12 = 50. The bone's world matrix is the one in place when the step begins, so the angles
    // stepped just before do not turn this movement unless the matrix has been composed again.
    if (mode == TrackMode::Relative && component == EComponent::Translation)
    {
        // A velocity in the bone's own axes, scaled by the bone, turned by its world matrix and scaled by
        // the model.
        const FLongVector local{ShiftRightArithmetic(velocity[0] * bone.Scale.X, 12),
                                ShiftRightArithmetic(velocity[1] * bone.Scale.Y, 12),
                                ShiftRightArithmetic(velocity[2] * bone.Scale.Z, 12)};
        const FLongVector turned = ApplyMatrixToLongVector(bone.World, local);
        const std::array<std::int32_t, 3> moved{turned.X, turned.Y, turned.Z};
        for (int axis = 0; axis < 3; ++axis)
            values[axis] =
                Add32(values[axis], ShiftRightArithmetic(Mul32(moved[axis], model.ModelScale), 12));
    }
    SetValues(bone, component, values);
}

std::array<std::int16_t*, 3> StartsOf(FModelTrack& track) noexcept
{
    return {&track.A, &track.B, &track.C};
}

std::array<std::int16_t*, 3> EndsOf(FModelTrack& track) noexcept
{
    return {&track.X, &track.Y, &track.Z};
}

// Computes each value anew from the start, so that truncation does not add up. From 100 with a
// delta of 50 over 4 steps, the first gives 100 + 50 * 1 / 4 = 112 and the fourth 100 + 50 * 4 / 4
// = 150, exactly the end. X, Y, Z must therefore hold differences, not end values.
void StepLinear(FNamedModule& module, FBone& bone, FModelTrack& track, EComponent component)
{
    // Counts from 1 on a fresh track, whose Frame is 0. After a restart Frame is -1, so t is 0 and
    // the start values themselves are shown for one step.
    const std::int32_t t = Wrap16(std::int32_t{track.Frame} + 1);
    const auto starts = StartsOf(track);
    const auto deltas = EndsOf(track);
    std::array<std::int32_t, 3> values{};
    for (int axis = 0; axis < 3; ++axis)
        values[axis] = Add32(*starts[axis], ModelDivide(module, *deltas[axis] * t, track.Duration));
    SetValues(bone, component, values);
}

// Closes a fraction of the remaining way at each step, so Duration is a divisor here and not a
// length. From 0 to 100 with 4 the values run 25, 43, 57, 67 and on to 97, where 3 / 4 gives no
// step and the target is set. X, Y, Z hold the targets themselves.
void StepChase(FNamedModule& module, FBone& bone, FModelTrack& track, EComponent component)
{
    const auto own = StartsOf(track);
    const auto targets = EndsOf(track);
    std::array<std::int32_t, 3> current = ValuesOf(bone, component);
    // A scale is chased from the track's own copy in A, B, C, which is written back below; the
    // bone's scale is not read, so a change made to it from elsewhere is overwritten at the next
    // step.
    if (component == EComponent::Scale)
        current = {track.A, track.B, track.C};
    std::array<std::int32_t, 3> steps{};
    bool moving = false;
    for (int axis = 0; axis < 3; ++axis)
    {
        steps[axis] = ModelDivide(module, Sub32(*targets[axis], current[axis]), track.Duration);
        moving = moving || (steps[axis] & 0xFFFF) != 0;
    }
    std::array<std::int32_t, 3> values{};
    // The jump to the targets waits until no axis has a step left. An axis that has none while
    // another still moves stays where it is, a little short of its target.
    for (int axis = 0; axis < 3; ++axis)
        values[axis] = moving ? Add32(current[axis], steps[axis]) : std::int32_t{*targets[axis]};
    // Steers the count that StepTrack makes next: 0 keeps the track running while it moves (a
    // Duration of 1 ends it, having covered the whole way in one step), and Duration makes that
    // count reach the end.
    track.Frame = moving ? std::int16_t{0} : track.Duration;
    if (component == EComponent::Scale)
        for (int axis = 0; axis < 3; ++axis)
            *own[axis] = Wrap16(values[axis]);
    SetValues(bone, component, values);
}

// A, B, C are the velocities and X, Y, Z what is added to them. The velocity grows before it is
// used, so from rest with an acceleration of 10 a value moves by 10, then 20, then 30.
void StepAccelerate(FBone& bone, FModelTrack& track, EComponent component)
{
    const auto velocities = StartsOf(track);
    const auto accelerations = EndsOf(track);
    std::array<std::int32_t, 3> values = ValuesOf(bone, component);
    for (int axis = 0; axis < 3; ++axis)
    {
        *velocities[axis] = Add16(*velocities[axis], *accelerations[axis]);
        values[axis] = Add32(values[axis], *velocities[axis]);
    }
    SetValues(bone, component, values);
}

// Turns an angle toward a target by at most `speed` (12-bit difference, bit 11 the sign).
std::int16_t TurnToward(std::int16_t angle, std::int32_t target, std::int32_t speed) noexcept
{
    const std::int32_t difference = ShorterAngleDifference(angle, target);
    // Closer than one step, the angle lands on the target instead of swinging past it. From 0
    // toward 100 at speed 30 it goes 30, 60, 90, 100.
    if ((difference < 0 ? -difference : difference) < speed)
        return Add16(angle, difference);
    return Add16(angle, difference < 0 ? Neg32(speed) : speed);
}

// Turns the bone toward model.TargetPoint as it stands now, so a target that moves is followed.
// The track's fields are used in their own way: A is the distance at the start plus 1, B the base
// speed, C the factor, and Duration what Frame grows by at each step.
void StepAim(FNamedModule& module, FSequencedModel& model, FBone& bone, FModelTrack& track, bool pitch)
{
    const FShortVector& target = model.TargetPoint;
    const std::int32_t dx = Sub32(target.X, bone.Translation.X);
    const std::int32_t dy = Sub32(target.Y, bone.Translation.Y);
    const std::int32_t dz = Sub32(target.Z, bone.Translation.Z);
    const std::int32_t distance = ModelDistance(module, dx, dy, dz);
    // With A = 1000, B = 16 and C = 64, a target still 999 away on the first step gives 16 + (0 +
    // 1 + 999) * 64 / 1000 = 80. At a distance of 499 it gives 48. A growing Frame raises the
    // speed again, so the turn can catch up.
    const std::int32_t speed =
        Add32(track.B, ModelDivide(module, Mul32(Add32(Add32(track.Frame, 1), distance), track.C), track.A));
    bone.Angles.Y = TurnToward(bone.Angles.Y, ModelAtan2(module, Neg32(dx), Neg32(dz)), speed);
    // The pitch is taken against the distance in the ground plane (dy left out), which keeps it
    // independent of the heading.
    if (pitch)
        bone.Angles.X =
            TurnToward(bone.Angles.X, ModelAtan2(module, dy, ModelDistance(module, dx, 0, dz)), speed);
    // Frame is a 16-bit count, so it is no longer raised once it has reached 32000.
    if (track.Frame < 32000)
        track.Frame = Add16(track.Frame, track.Duration);
}

// Runs one component of one bone for a step and tells what became of its track: 0 without a track
// or while aiming, else Running, Restarted or Ended, each joined by its Own form when the track
// was started under the model's current key. The values are written before the count is tested, so
// even a track with Duration 0 acts once.
std::int32_t StepTrack(FNamedModule& module, FSequencedModel& model, std::size_t boneIndex,
                       EComponent component)
{
    FBone& bone = model.Skeleton[boneIndex];
    std::int16_t& handle = HandleOf(bone, component);
    FModelTrack* track = module.Tracks.At(handle);
    if (track == nullptr)
        return 0;
    const std::uint8_t mode = track->Kind & 0xF;
    // Marked before the mode is looked at, so a bone with a track counts as changed even on a step
    // that leaves its values alone.
    MarkChanged(bone, component);
    if (mode == TrackMode::AimYawPitch || mode == TrackMode::AimYaw)
    {
        // An aiming track leaves here without being counted: its Duration is no length, so it does
        // not end by itself and lasts until it is released or taken over. On another component
        // nothing is turned and the count below runs.
        if (component == EComponent::Rotation)
        {
            StepAim(module, model, bone, *track, mode == TrackMode::AimYawPitch);
            return 0;
        }
    }
    else if (IsStreamMode(mode))
        StepStream(module, model, bone, *track, component, mode);
    else if (mode == TrackMode::Linear)
        StepLinear(module, bone, *track, component);
    else if (mode == TrackMode::Chase)
        StepChase(module, bone, *track, component);
    else if (mode == TrackMode::Accelerate)
        StepAccelerate(bone, *track, component);

    // Taken while the track is still held; after the release below, its fields may no longer be
    // relied on.
    const bool own = track->OwnerKey == model.CurrentKey;
    track->Frame = Add16(track->Frame, 1);
    if (track->Frame < track->Duration)
        return TrackEvent::Running | (own ? TrackEvent::OwnRunning : 0);
    if (track->Repeat != 0)
    {
        // A stream starts over from its first byte with Frame 0, which gives Duration steps to
        // each round. The other modes go back to -1, which adds the step in which StepLinear shows
        // its start values.
        if (IsStreamMode(mode) && component != EComponent::Scale)
        {
            track->Frame = 0;
            track->Current = track->StreamStart;
        }
        else
        {
            track->Frame = -1;
            // From the second round on the velocities stay as they are: the bone coasts at the
            // speed it reached instead of gaining more.
            if (mode == TrackMode::Accelerate)
                track->X = track->Y = track->Z = 0;
        }
        return TrackEvent::Restarted | (own ? TrackEvent::OwnRestarted : 0);
    }
    module.ReleaseTrack(handle);
    return TrackEvent::Ended | (own ? TrackEvent::OwnEnded : 0);
}

// The bone, and with `below` every bone under it in the console's visiting order (`BoneSubtree`); the
// order decides which bones get the pool's last tracks. The walk stops at a fault.
template <class TVisit>
void VisitBones(FNamedModule& module, FSkeleton& skeleton, std::size_t bone, bool below, TVisit visit)
{
    if (!below)
    {
        visit(skeleton[bone]);
        return;
    }
    for (const std::uint32_t next : BoneSubtree(skeleton, bone))
    {
        // Tested before each bone, because the visit to the previous one may have recorded the
        // fault.
        if (module.HasFault())
            return;
        visit(skeleton[next]);
    }
}

// Values from 2 to 7 all mean scale; the higher bits of the flags are for the callers.
EComponent ComponentOfFlags(std::uint8_t flags) noexcept
{
    switch (flags & 7)
    {
    case 0:
        return EComponent::Rotation;
    case 1:
        return EComponent::Translation;
    default:
        return EComponent::Scale;
    }
}

void ReleaseUnlessPinned(FNamedModule& module, std::int16_t& handle)
{
    if (!IsPinnedTrack(module, handle))
        module.ReleaseTrack(handle);
}

// A key pose's reads: rotation keys while fewer than R were read and the record has them, translation
// keys the same with T.
struct FPoseKeys
{
    FSequenceReader Reader;
    std::int32_t RotationLeft = 0;
    std::int32_t TranslationLeft = 0;
};

// Places the reader on the first key. A single pose has its keys right behind the header; other
// records have a table of 6-byte entries in between, so with 10 rotation keys they begin at 30 +
// 60 = 90. Counts start at 0 for a kind of key that the flags say is absent, which makes ReadKey
// pass over it without moving.
FPoseKeys OpenPose(const FModelRecord& record)
{
    FPoseKeys keys;
    const std::uint32_t start = record.SinglePose
                                    ? ModelRecordHeaderBytes
                                    : 30u + 6u * static_cast<std::uint32_t>(record.RotationKeys);
    keys.Reader = AdvancedReader(record.Reader, start);
    keys.RotationLeft = (record.Flags & ModelRecordFlags::NoRotationKeys) == 0 ? record.RotationKeys : 0;
    keys.TranslationLeft =
        (record.Flags & ModelRecordFlags::NoTranslationKeys) == 0 ? record.TranslationKeys : 0;
    return keys;
}

// Both kinds of key come from the one reader: callers ask for a bone's rotation key and then its
// translation key, so the keys alternate in the pack until one kind runs out. When none is left,
// neither the reader nor `key` is touched.
bool ReadKey(FNamedModule& module, FSequenceReader& reader, std::int32_t& left,
             std::array<std::int16_t, 3>& key)
{
    if (left <= 0)
        return false;
    --left;
    for (std::int16_t& value : key)
    {
        value = static_cast<std::int16_t>(ReadSequenceU16(module, reader));
        reader = AdvancedReader(reader, 2);
    }
    return true;
}

// The modes started this way keep their state in the track itself, so a reused track must not hold
// on to a place in a pack from its earlier use.
void ClearReaders(FModelTrack& track) noexcept
{
    track.StreamStart = {};
    track.Current = {};
}

} // namespace

bool IsPinnedTrack(FNamedModule& module, std::int16_t handle) noexcept
{
    const FModelTrack* track = module.Tracks.At(handle);
    return track != nullptr && track->OwnerKey == TrackOwnerKey::Pinned;
}

// Hands back the bone's present track if it has one, with its old contents, so the caller has to
// set the fields its mode uses. It does not look at the owner key: callers that must respect a
// pinned track ask IsPinnedTrack first. Null means that none could be had.
FModelTrack* TakeTrack(FNamedModule& module, std::int16_t& handle)
{
    if (FModelTrack* track = module.Tracks.At(handle))
        return track;
    handle = module.AcquireTrack();
    return module.Tracks.At(handle);
}

std::int32_t StepRotationTrack(FNamedModule& module, FSequencedModel& model, std::size_t bone)
{
    return StepTrack(module, model, bone, EComponent::Rotation);
}

std::int32_t StepTranslationTrack(FNamedModule& module, FSequencedModel& model, std::size_t bone)
{
    return StepTrack(module, model, bone, EComponent::Translation);
}

std::int32_t StepScaleTrack(FNamedModule& module, FSequencedModel& model, std::size_t bone)
{
    return StepTrack(module, model, bone, EComponent::Scale);
}

// The events of all tracks are joined into one word, so Running and Ended can both be set when one
// track goes on and another stops. A fault is tested between bones, which means the three
// components of the bone where it arose are still stepped.
std::int32_t StepModelTracks(FNamedModule& module, FSequencedModel& model)
{
    std::int32_t events = 0;
    const std::size_t count = ComposedBoneCount(model.Skeleton);
    for (std::size_t bone = 0; bone < count && !module.HasFault(); ++bone)
    {
        events |= StepRotationTrack(module, model, bone);
        events |= StepTranslationTrack(module, model, bone);
        events |= StepScaleTrack(module, model, bone);
    }
    return events;
}

void FNamedModule::StartRecordTracks(FSequencedModel& model, const FModelRecord& record, std::uint8_t mode,
                                     std::uint8_t key)
{
    if (!record.Present)
        return;
    // A single pose has no streams to start: the unpinned tracks go first, so that none of them
    // moves the bones away from the pose at the next step.
    if (record.SinglePose)
    {
        ReleaseUnpinnedTracks(model);
        ApplyRecordPose(model, record);
        return;
    }
    const std::uint32_t r = static_cast<std::uint32_t>(static_cast<std::int32_t>(record.RotationKeys));
    const std::uint32_t t = static_cast<std::uint32_t>(static_cast<std::int32_t>(record.TranslationKeys));
    // The streams begin behind the table and the keys, and the entries' offsets count from there.
    // With 10 rotation and 2 translation keys, both present, the base is 30 + 60 + 60 + 12 = 162.
    std::uint32_t base = 30u + 6u * r;
    if ((record.Flags & ModelRecordFlags::NoRotationKeys) == 0)
        base += 6u * r;
    if ((record.Flags & ModelRecordFlags::NoTranslationKeys) == 0)
        base += 6u * t;
    // The table has an entry for the root too, hence one more than there are rotation keys; a
    // skeleton with fewer bones cuts the walk short.
    const std::int64_t bones = std::min<std::int64_t>(std::int64_t{record.RotationKeys} + 1,
                                                      static_cast<std::int64_t>(model.Skeleton.size()));
    const std::uint8_t repeat = mode & 1;
    for (std::int64_t h = 0; h < bones && !HasFault(); ++h)
    {
        FBone& bone = model.Skeleton[static_cast<std::size_t>(h)];
        const FSequenceReader entry =
            AdvancedReader(record.Reader, ModelRecordHeaderBytes + 6u * static_cast<std::uint32_t>(h));
        for (int c = 0; c < 2 && !HasFault(); ++c)
        {
            const EComponent component = c == 0 ? EComponent::Rotation : EComponent::Translation;
            std::int16_t& handle = HandleOf(bone, component);
            // An entry is two 16-bit stream offsets, rotation then translation, followed by their
            // two kind bytes at 4 and 5.
            const std::uint16_t offset =
                ReadSequenceU16(*this, AdvancedReader(entry, 2u * static_cast<std::uint32_t>(c)));
            if (offset == 0xFFFF)
            {
                // The record has no stream for this component, so what an earlier start left on it
                // is stopped. The root is excepted: a turn or an aim running on it goes on across
                // a new record.
                if (h != 0 && handle != NoTrack)
                    ReleaseUnlessPinned(*this, handle);
                continue;
            }
            const std::uint8_t kind = static_cast<std::uint8_t>(
                ReadSequenceU8(*this, AdvancedReader(entry, 4u + static_cast<std::uint32_t>(c))));
            if (IsPinnedTrack(*this, handle))
                continue;
            FModelTrack* track = TakeTrack(*this, handle);
            if (track == nullptr)
                continue;
            track->Kind = kind;
            track->Frame = 0;
            track->Repeat = repeat;
            // A record of 30 repeats every 30 steps but plays through once in 29. A record of 1
            // played once gets Duration 0 and still takes its one step.
            track->Duration = repeat != 0 ? record.Duration : Sub16(record.Duration, 1);
            track->InUse = 1;
            track->OwnerKey = key;
            track->StreamStart = AdvancedReader(record.Reader, base + offset);
            track->Current = track->StreamStart;
        }
    }
}

// Moves the bones from where they are to a record's key pose, by a linear track or, with bit 0 of
// `chase`, by one that slows as it nears the pose. The root is left out, since the keys begin with
// bone 1. A bone that is already at its key, or has none, loses its unpinned track and stays put.
void FNamedModule::StartKeyPoseTracks(FSequencedModel& model, const FModelRecord& record, std::int32_t frames,
                                      std::uint8_t chase, std::uint8_t repeat, std::uint8_t key)
{
    if (!record.Present)
        return;
    // Both steppers divide by the duration, so a request for 0 frames is carried out in 1.
    const std::int16_t duration = frames == 0 ? std::int16_t{1} : Wrap16(frames);
    const bool chasing = (chase & 1) != 0;
    FPoseKeys keys = OpenPose(record);
    for (std::size_t i = 1; i < model.Skeleton.size() && !HasFault(); ++i)
    {
        FBone& bone = model.Skeleton[i];
        std::array<std::int16_t, 3> value{};
        const auto start = [&](std::int16_t& handle, const std::array<std::int32_t, 3>& current,
                               const std::array<std::int16_t, 3>& ends)
        {
            // Asked only after the key was read, because a pinned bone's key still has to be
            // passed for the next bone to find its own.
            if (IsPinnedTrack(*this, handle))
                return;
            FModelTrack* track = TakeTrack(*this, handle);
            if (track == nullptr)
                return;
            track->InUse = 1;
            track->Kind = chasing ? TrackMode::Chase : TrackMode::Linear;
            track->Repeat = repeat;
            track->OwnerKey = key;
            track->Duration = duration;
            track->Frame = 0;
            ClearReaders(*track);
            track->A = Wrap16(current[0]);
            track->B = Wrap16(current[1]);
            track->C = Wrap16(current[2]);
            track->X = ends[0];
            track->Y = ends[1];
            track->Z = ends[2];
        };

        const bool rotationKey = ReadKey(*this, keys.Reader, keys.RotationLeft, value);
        const std::array<std::int32_t, 3> angles = ValuesOf(bone, EComponent::Rotation);
        if (rotationKey && (value[0] != angles[0] || value[1] != angles[1] || value[2] != angles[2]))
        {
            std::array<std::int16_t, 3> ends{};
            for (int axis = 0; axis < 3; ++axis)
            {
                // Goes the shorter way round a turn of 4,096: from 4000 to a key of 100 the
                // difference is 196, not -3900. A linear track stores 196; a chase stores 4196
                // rather than 100, since StepChase subtracts plainly and would otherwise turn back
                // the long way.
                const std::int16_t difference = ShorterAngleDifference(angles[axis], value[axis]);
                ends[axis] = chasing ? Add16(angles[axis], difference) : difference;
            }
            start(bone.RotationTrack, angles, ends);
        }
        else
            ReleaseUnlessPinned(*this, bone.RotationTrack);

        const bool translationKey = ReadKey(*this, keys.Reader, keys.TranslationLeft, value);
        const std::array<std::int32_t, 3> position = ValuesOf(bone, EComponent::Translation);
        if (translationKey && (value[0] != position[0] || value[1] != position[1] || value[2] != position[2]))
        {
            std::array<std::int16_t, 3> ends{};
            // From 50 to a key of 80 a chase stores the target 80 and a linear track the way to
            // it, 30.
            for (int axis = 0; axis < 3; ++axis)
                ends[axis] = chasing ? value[axis] : Sub16(value[axis], position[axis]);
            start(bone.TranslationTrack, position, ends);
        }
        else
            ReleaseUnlessPinned(*this, bone.TranslationTrack);
    }
}

void FNamedModule::ApplyRecordPose(FSequencedModel& model, const FModelRecord& record)
{
    if (!record.Present)
        return;
    FPoseKeys keys = OpenPose(record);
    for (std::size_t i = 1; i < model.Skeleton.size() && !HasFault(); ++i)
    {
        FBone& bone = model.Skeleton[i];
        std::array<std::int16_t, 3> value{};
        // ReadKey has to stand first in the condition, as it moves the reader. Were the pin or the
        // comparison able to skip it, the following bones would take the wrong keys.
        if (ReadKey(*this, keys.Reader, keys.RotationLeft, value) &&
            FShortVector{value[0], value[1], value[2]} != bone.Angles &&
            !IsPinnedTrack(*this, bone.RotationTrack))
        {
            bone.Angles = {value[0], value[1], value[2]};
            MarkChanged(bone, EComponent::Rotation);
        }
        if (ReadKey(*this, keys.Reader, keys.TranslationLeft, value) &&
            FLongVector{value[0], value[1], value[2]} != bone.Translation &&
            !IsPinnedTrack(*this, bone.TranslationTrack))
        {
            bone.Translation = {value[0], value[1], value[2]};
            MarkChanged(bone, EComponent::Translation);
        }
    }
}

// With one frame or fewer the angles are set at once and no track is taken. Otherwise a linear
// track makes the turn, replacing whatever the root's rotation track was doing, pinned or not.
void FNamedModule::TurnRoot(FSequencedModel& model, std::int32_t frames, std::int16_t x, std::int16_t y,
                            std::int16_t z)
{
    if (model.Skeleton.empty())
        return;
    FBone& root = model.Skeleton[0];
    if (frames <= 1)
    {
        root.Angles = {x, y, z};
        root.RotationChanged = 1;
        return;
    }
    if (root.Angles == FShortVector{x, y, z})
        return;
    FModelTrack* track = TakeTrack(*this, root.RotationTrack);
    if (track == nullptr)
        return;
    track->InUse = 1;
    track->Repeat = 0;
    track->Kind = TrackMode::Linear;
    track->OwnerKey = TrackOwnerKey::Direct;
    track->Duration = Wrap16(frames);
    track->Frame = 0;
    ClearReaders(*track);
    track->A = root.Angles.X;
    track->B = root.Angles.Y;
    track->C = root.Angles.Z;
    // Differences, as StepLinear expects, taken the shorter way: from 0 to 3072 the track goes by
    // -1024 and ends on -1024, the same direction as 3072.
    track->X = ShorterAngleDifference(root.Angles.X, x);
    track->Y = ShorterAngleDifference(root.Angles.Y, y);
    track->Z = ShorterAngleDifference(root.Angles.Z, z);
}

// Gives a bone, or with flag 0x80 its whole subtree, a track from two triples of values. The low
// three bits choose the component; 0x20 and 0x40 make the first and the second triple relative to
// the bone's present values. Pinned tracks are taken over as well.
void FNamedModule::StartBoneTrack(FSequencedModel& model, std::int32_t bone, std::uint8_t flags,
                                  std::uint8_t mode, std::uint8_t key, std::uint8_t repeat,
                                  const std::int16_t (&values)[6], std::int16_t duration)
{
    FBone* found = FindModelBone(*this, model, bone);
    if (found == nullptr)
        return;
    const EComponent component = ComponentOfFlags(flags);
    VisitBones(*this, model.Skeleton, static_cast<std::size_t>(bone), (flags & 0x80) != 0,
               [&](FBone& b)
               {
                   FModelTrack* track = TakeTrack(*this, HandleOf(b, component));
                   if (track == nullptr)
                       return;
                   std::array<std::int32_t, 3> current = ValuesOf(b, component);
                   track->InUse = 1;
                   track->Repeat = repeat;
                   track->Kind = static_cast<std::uint8_t>(mode + 3);
                   track->OwnerKey = key;
                   ClearReaders(*track);
                   track->Frame = 0;
                   track->Duration = duration;
                   const auto starts = StartsOf(*track);
                   const auto ends = EndsOf(*track);
                   std::array<std::int32_t, 3> set{};
                   for (int axis = 0; axis < 3; ++axis)
                   {
                       // A translation counts only its low 16 bits here.
                       const std::int16_t now = Wrap16(current[axis]);
                       // With a present value of 100, values 10 and 60 and both flags set, this
                       // gives from 110 and to 160, and mode 0 stores the difference 50. Angles
                       // are not brought to the shorter way here, so a track can make a turn of
                       // more than half a circle.
                       const std::int16_t from = Add16(values[axis], (flags & 0x20) != 0 ? now : 0);
                       const std::int16_t to = Add16(values[axis + 3], (flags & 0x40) != 0 ? now : 0);
                       *starts[axis] = from;
                       *ends[axis] = mode == 0 ? Sub16(to, from) : to;
                       set[axis] = from;
                   }
                   // In modes 0 and 1 the first triple is a place to start from, so the bone is
                   // put there at once. In higher modes it is left where it is.
                   if (mode <= 1)
                       SetValues(b, component, set);
               });
}

void FNamedModule::StartAimTrack(FSequencedModel& model, bool yawOnly, std::int16_t baseSpeed,
                                 std::int16_t factor, std::int16_t increment)
{
    if (model.Skeleton.empty())
        return;
    // The 1 matches the one StepAim adds to its own distance, so the factor counts in full on the
    // first step if nothing has moved, and a target at the bone's own place gives the divisor 1
    // instead of 0.
    const std::int16_t distance = Wrap16(Add32(ModelTargetDistance(*this, model), 1));
    FModelTrack* track = TakeTrack(*this, model.Skeleton[0].RotationTrack);
    if (track == nullptr)
        return;
    track->InUse = 1;
    track->Repeat = 0;
    track->Kind = yawOnly ? TrackMode::AimYaw : TrackMode::AimYawPitch;
    track->OwnerKey = TrackOwnerKey::Direct;
    track->A = distance;
    track->B = baseSpeed;
    track->C = factor;
    track->X = model.TargetPoint.X;
    track->Y = model.TargetPoint.Y;
    track->Z = model.TargetPoint.Z;
    ClearReaders(*track);
    track->Frame = 0;
    // StepAim adds this to Frame at every step; it sets no end to the track.
    track->Duration = increment;
}

// Writes the values directly, added to the present ones with flag 0x20. No track is started or
// released, so one that is running on the component works on from there or writes over it.
void FNamedModule::SetBonePose(FSequencedModel& model, std::int32_t bone, std::uint8_t flags, std::int16_t x,
                               std::int16_t y, std::int16_t z)
{
    if (FindModelBone(*this, model, bone) == nullptr)
        return;
    const EComponent component = ComponentOfFlags(flags);
    VisitBones(*this, model.Skeleton, static_cast<std::size_t>(bone), (flags & 0x80) != 0,
               [&](FBone& b)
               {
                   std::array<std::int32_t, 3> values{x, y, z};
                   if ((flags & 0x20) != 0)
                   {
                       const std::array<std::int32_t, 3> current = ValuesOf(b, component);
                       for (int axis = 0; axis < 3; ++axis)
                           values[axis] = Add32(current[axis], values[axis]);
                   }
                   SetValues(b, component, values);
                   b.WorldChanged = 1;
                   b.RotationChanged = 1;
               });
}

// Bit 0 of the flags is the new state, 0x80 extends it to the bones below.
void FNamedModule::ShowBone(FSequencedModel& model, std::int32_t bone, std::uint8_t flags)
{
    if (FindModelBone(*this, model, bone) == nullptr)
        return;
    VisitBones(*this, model.Skeleton, static_cast<std::size_t>(bone), (flags & 0x80) != 0,
               [&](FBone& b) { b.Shown = flags & 1; });
}

// Bits 0, 1 and 2 of the mask stand for rotation, translation and scale. A bone out of range is
// passed over without a fault, and pinned tracks are released like the rest.
void FNamedModule::ReleaseBoneTracks(FSequencedModel& model, std::int32_t bone, std::uint8_t mask)
{
    if (bone < 0 || static_cast<std::size_t>(bone) >= model.Skeleton.size())
        return;
    FBone& b = model.Skeleton[static_cast<std::size_t>(bone)];
    if ((mask & 1) != 0)
        ReleaseTrack(b.RotationTrack);
    if ((mask & 2) != 0)
        ReleaseTrack(b.TranslationTrack);
    if ((mask & 4) != 0)
        ReleaseTrack(b.ScaleTrack);
}

namespace
{

// Goes over the whole skeleton, root included, and asks `test` about the owner key of the tracks
// it finds; handles without a track are passed over.
template <class TTest> void ReleaseTracksWhere(FNamedModule& module, FSequencedModel& model, TTest test)
{
    for (FBone& bone : model.Skeleton)
        for (std::int16_t* handle : {&bone.RotationTrack, &bone.TranslationTrack, &bone.ScaleTrack})
            if (const FModelTrack* track = module.Tracks.At(*handle);
                track != nullptr && test(track->OwnerKey))
                module.ReleaseTrack(*handle);
}

} // namespace

// A key of TrackOwnerKey::Pinned is not excepted, so this can also release the pinned tracks.
void FNamedModule::ReleaseTracksOfKey(FSequencedModel& model, std::uint8_t key)
{
    ReleaseTracksWhere(*this, model, [key](std::uint8_t owner) { return owner == key; });
}

void FNamedModule::ReleaseUnpinnedTracks(FSequencedModel& model)
{
    ReleaseTracksWhere(*this, model, [](std::uint8_t owner) { return owner != TrackOwnerKey::Pinned; });
}

} // namespace Varnoth
