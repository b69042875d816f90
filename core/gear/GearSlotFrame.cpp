// A gear slot's frame: its skeleton composed, its tracks and timeline stepped, its script run, and the
// drawing record its owner reads refilled (root matrices, part entries, shadow, cloths).
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearPerformer.h"
#include "core/gear/ModelArithmetic.h"
#include "core/gear/ModelTracks.h"
#include "core/gear/SequenceReads.h"
#include "core/gear/SequenceSharedAnimation.h"
#include "core/graphics/FixedAngle.h"

namespace Varnoth
{
namespace
{

namespace TimelineEvent
{
inline constexpr std::uint8_t PointLight = 2;
inline constexpr std::uint8_t TrailStart = 3;
inline constexpr std::uint8_t TrailStop = 4;
inline constexpr std::uint8_t ShowBone = 7;
inline constexpr std::uint8_t PlayMaskAnimations = 8;
inline constexpr std::uint8_t TextureAnimation = 9;
} // namespace TimelineEvent

std::uint8_t ReadByte(FNamedModule& module, const FSequenceReader& reader, std::uint32_t offset)
{
    return static_cast<std::uint8_t>(ReadSequenceU8(module, AdvancedReader(reader, offset)));
}

// Each coordinate keeps only its low 16 bits, so 40,000 becomes -25,536 and is not clamped.
FShortVector ToShort(const FLongVector& v) noexcept
{
    return {Wrap16(v.X), Wrap16(v.Y), Wrap16(v.Z)};
}

} // namespace

// The event's length in bytes, by which StepTimeline moves its reader. Types 2, 3, 4 and 9 have a
// short and a long form chosen by the flag: type 9 takes 6 bytes with flag 0 and 28 otherwise. A
// type 6 event ends before the flag's byte, so its flag is ignored.
std::uint32_t GearTimelineEventSize(std::uint8_t type, std::uint8_t flag) noexcept
{
    const bool flagged = flag != 0;
    switch (type)
    {
    case 1:
        return 20;
    case 2:
        return flagged ? 18 : 6;
    case 3:
    case 4:
    case 9:
        return flagged ? 28 : 6;
    case 5:
        return 8;
    case 6:
        return 4;
    case 7:
        return 6;
    case 8:
        return 10;
    default:
        // Type 0 and 10 and up are not handled: the reader stays on the event.
        return 0;
    }
}

void StartGearTimeline(FGearModels&, FGearModelSlot& slot, const FModelRecord& record, bool repeat)
{
    if (!record.Present)
    {
        // A negative frame is the stopped state: StepTimeline returns at once on it.
        slot.Timeline.Frame = -1;
        return;
    }
    SequenceAnimation::ArmKeyEventTrack(KeyEventTrackOf(slot.Timeline), record, repeat);
}

// One frame of a slot: the matrices are composed first, then come `count` steps of tracks and
// timeline, then one script run for the whole count. A slot that is not animated goes straight to
// its script with no event bits. A fault on the way keeps the script from running.
void FGearModels::StepSlot(std::int32_t n, std::int32_t count)
{
    FGearModelSlot* slot = Slot(n);
    if (slot == nullptr)
        return;
    std::int32_t eventBits = 0;
    if (slot->Animated != 0)
    {
        // Animated may be set only on a slot with bones, since bone 0 is taken here without a
        // test.
        FBone& root = slot->Skeleton[0];
        // The root is put on the floor before the matrices are composed, so that they already
        // contain the floor height.
        if (slot->FloorFree == 0)
            root.Translation.Y = slot->FloorHeight;
        if (slot->ScaledBones != 0)
        {
            if (!ComposeScaledSkeletonMatrices(slot->Skeleton, slot->ModelScale))
            {
                Fail("a gear's scaled bones divide by a parent's scale of 0");
                return;
            }
        }
        else
            ComposeSkeletonMatrices(slot->Skeleton, slot->ModelScale);
        for (std::int32_t step = 0; step < count && !HasFault(); ++step)
        {
            // The bits of all steps are gathered with OR, so the single script run below sees an
            // event from any of them. With a count of 0 nothing steps and RunScript returns at
            // once.
            eventBits |= StepModelTracks(*this, *slot);
            StepTimeline(*slot);
        }
    }
    if (!HasFault())
        RunScript(n, eventBits, count);
}

// Runs the events due on the current frame, then advances the frame and loops it if asked. Events
// have to be stored in frame order, because the first one with another frame ends the pass: with
// events at frames 0, 0 and 5, frame 0 runs two and the third waits until frame 5.
void FGearModels::StepTimeline(FGearModelSlot& slot)
{
    FGearTimeline& timeline = slot.Timeline;
    if (timeline.Frame < 0)
        return;
    while (timeline.EventIndex < timeline.EventCount && !HasFault())
    {
        const std::uint16_t frame = ReadSequenceU16(*this, timeline.Reader);
        if (HasFault() || frame != static_cast<std::uint16_t>(timeline.Frame))
            break;
        // On false the reader stays where it is while the index still counts up, so the same bytes
        // are read again until the index reaches the event count.
        if (RunTimelineEvent(slot, timeline.Reader))
        {
            const std::uint8_t type = ReadByte(*this, timeline.Reader, 2);
            const std::uint8_t flag = ReadByte(*this, timeline.Reader, 4);
            timeline.Reader.Position += GearTimelineEventSize(type, flag);
        }
        timeline.EventIndex = Add16(timeline.EventIndex, 1);
    }
    timeline.Frame = Add16(timeline.Frame, 1);
    // A negative loop frame never rewinds. With a loop frame of 30, frame 29 is the last one
    // played; reader and index go back together with the frame, as they describe the same place.
    if (timeline.LoopFrame >= 0 && timeline.Frame >= timeline.LoopFrame)
    {
        timeline.Frame = 0;
        timeline.Reader = timeline.StartReader;
        timeline.EventIndex = 0;
    }
}

// Carries out one event and returns whether the reader may move past it. Byte 2 is the type, byte
// 3 an index and byte 4 the flag, which ShowBone uses as a bone number. Types 1, 5 and 6 have no
// effect here and are stepped over by their size.
bool FGearModels::RunTimelineEvent(FGearModelSlot& slot, const FSequenceReader& reader)
{
    const std::uint8_t type = ReadByte(*this, reader, 2);
    const std::uint8_t index = ReadByte(*this, reader, 3);
    const std::uint8_t flag = ReadByte(*this, reader, 4);
    switch (type)
    {
    case TimelineEvent::PointLight:
        // Only an unflagged event for index 0 or 1 passes, and it changes nothing.
        if (flag != 0 || index >= 2)
            Fail("a gear's timeline sets a point light, which the port does not light");
        break;
    case TimelineEvent::TrailStart:
    case TimelineEvent::TrailStop:
        if (index >= slot.TrailCount)
            Fail(JoinText("a gear's timeline stops trail ", index, ", which it does not have"));
        break;
    case TimelineEvent::ShowBone:
        // A bone number the model does not have is ignored; otherwise the low bit of byte 5 shows
        // or hides the bone.
        if (FBone* bone = FindModelBone(*this, slot, flag))
            bone->Shown = ReadByte(*this, reader, 5) & 1;
        break;
    case TimelineEvent::PlayMaskAnimations:
        // Faults only if byte 5 is nonzero and at least one slot in the start mask is still
        // occupied.
        for (std::int32_t i = 0; i < 8; ++i)
            if ((slot.StartedWith & (1u << i)) != 0 && Slot(i) != nullptr && ReadByte(*this, reader, 5) != 0)
            {
                Fail("a gear's timeline starts animations on the play mask's models, choosing how by a word "
                     "the "
                     "original never writes");
                break;
            }
        break;
    case TimelineEvent::TextureAnimation:
    {
        // With a count of 2, a flagged event faults for index 0 or 1 and is passed over from 2 up;
        // an unflagged one does the reverse.
        const std::uint8_t count = slot.TextureAnimationCount;
        bool fault = false;
        if (flag != 0)
        {
            // Returning false here holds the reader on this event and raises no fault.
            if (index < count && (ReadByte(*this, reader, 6) & 0x80) != 0 && slot.Placement.ImageX < 0)
                return false;
            fault = index < count;
        }
        else
            fault = index >= count;
        if (fault)
            Fail("a gear's timeline runs a texture animation, which the port does not have");
        break;
    }
    default:
        break;
    }
    return GearTimelineEventSize(type, flag) != 0;
}

// Drops the links along with the flags, because they point into lists that the slot or its
// performer owns and must not outlive them.
void FGearModels::ResetSlotDrawState(std::int32_t n)
{
    if (n < 0 || n >= GearModelSlotCount)
        return;
    FGearSlotDrawState& state = DrawStates[static_cast<std::size_t>(n)];
    state.Drawn = 0;
    state.Shadow = 0;
    state.Parts.clear();
    state.PartsLink = nullptr;
    state.LitPartsLink = nullptr;
    state.ClothsLink = nullptr;
}

// Refills the record from the slot after its state has changed. A slot that is not animated gets
// only its links, scale and a cleared shadow. The part entries must already be in the record: they
// are updated here, not created.
void FGearModels::FillSlotDrawState(std::int32_t n)
{
    FGearModelSlot* slot = Slot(n);
    if (slot == nullptr)
        return;
    FGearSlotDrawState& state = DrawStates[static_cast<std::size_t>(n)];
    const FGearPerformer* performer = slot->Performer.get();
    state.Drawn = 1;
    state.ClothsLink = &slot->Cloths;
    state.Animated = slot->Animated;
    state.PartsLink = performer != nullptr ? &performer->DrawnPack().Parts : slot->Parts.get();
    state.LitPartsLink = performer != nullptr ? &performer->DrawnParts() : &slot->LitParts;
    state.ModelScale = slot->ModelScale;
    if (slot->Animated == 0)
    {
        state.Shadow = 0;
        return;
    }

    const FBone& root = slot->Skeleton[0];
    state.RootLocal = root.Local;
    state.RootWorld = root.World;
    state.DisplayGroups = slot->DisplayGroups;
    state.DisplayValue = slot->DisplayValue;

    // Has to come before the part loop, which reads its bones from this geometry when there is a
    // performer.
    if (performer != nullptr)
        performer->BuildFrameGeometry(slot->Skeleton, slot->PerformerGeometry);
    const FSkeleton& bones = performer != nullptr ? slot->PerformerGeometry : slot->Skeleton;
    for (FGearSlotPartEntry& entry : state.Parts)
    {
        // A performer's part list names the bones of its own skeleton; one past them is not drawn.
        if (entry.Bone >= bones.size())
        {
            entry.Shown = 0;
            continue;
        }
        const FBone& bone = bones[entry.Bone];
        entry.Shown = bone.Shown != 0 ? 1 : 0;
        entry.World = bone.World;
        entry.DrawKind = bone.DrawKind;
    }

    state.Shadow = 0;
    if ((slot->Flags & GearModelFlags::NoShadow) == 0 && slot->Skeleton.size() >= 2)
    {
        // Bone 1's matrix carries a point 4,096 ahead on Z and its own origin; their difference
        // cancels the translation and leaves the facing direction for the yaw.
        const FFixedTransform m = ComposeTransforms(root.Local, slot->Skeleton[1].World);
        const FLongVector ahead = RotateTranslate(m, FShortVector{0, 0, 4096});
        const FLongVector centre = RotateTranslate(m, FShortVector{});
        state.ShadowYaw =
            Wrap16(-std::int64_t{ModelAtan2(*this, Sub32(ahead.Z, centre.Z), Sub32(ahead.X, centre.X))});
        state.ShadowX = centre.X;
        state.ShadowZ = centre.Z;
        state.ShadowFloor = slot->FloorHeight;
        // Y grows downwards, so a root above the floor gives a positive lift. With a scale of
        // 4,096 and a root 800 above the floor, the lift is 200 and the shadow's size 3,896; it
        // reaches 0 once the lift equals the scale.
        const std::int32_t lift = Sub32(slot->FloorHeight, root.Translation.Y) / 4;
        state.ShadowSize =
            lift < slot->ModelScale ? Wrap16(std::int64_t{slot->ModelScale} - lift) : std::int16_t{0};
        state.ShadowHalfWidth = slot->HalfWidth;
        state.ShadowHalfDepth = slot->HalfDepth;
        state.Shadow = 1;
    }

    for (FCloth& cloth : slot->Cloths)
    {
        if (HasFault())
            break;
        StepSlotCloth(*slot, cloth);
    }
}

// Moves the cloth's pinned points and collision spheres to where the bones now are, then steps the
// cloth, which needs both in place.
void FGearModels::StepSlotCloth(FGearModelSlot& slot, FCloth& cloth)
{
    if (cloth.Bone < 0)
        return;
    const FBone& root = slot.Skeleton[0];
    // The push is level and a quarter turn from the root's yaw: at yaw 0 the cosine is 0 and the
    // sine 4,096, which leaves the whole of Pulse on Z.
    const std::int32_t angle = root.Angles.Y + 1024;
    const FShortVector push{Wrap16(CosFixed(angle) * -Pulse / 4096), slot.ClothPull,
                            Wrap16(Pulse * SinFixed(angle) / 4096)};
    // A bone's matrix as the drawing places it: bone 0's local transform carrying the bone's world one.
    const auto placed = [&](std::int32_t bone) -> std::optional<FFixedTransform>
    {
        const FBone* found = FindModelBone(*this, slot, bone);
        if (found == nullptr)
            return std::nullopt;
        return ComposeTransforms(root.Local, found->World);
    };
    const std::optional<FFixedTransform> anchorMatrix = placed(cloth.Bone);
    if (!anchorMatrix)
        return;
    for (std::size_t s = 0; s < cloth.Anchors.size() && s < cloth.StrandStarts.size(); ++s)
    {
        // Only the first point of each strand is pinned to its anchor; a start past the points is
        // skipped.
        const std::uint16_t first = cloth.StrandStarts[s];
        if (first >= cloth.Points.size())
            continue;
        FClothPoint& point = cloth.Points[first];
        const FShortVector at = ToShort(RotateTranslate(*anchorMatrix, cloth.Anchors[s]));
        point.X = at.X;
        point.Y = at.Y;
        point.Z = at.Z;
    }
    for (FClothSphere& sphere : cloth.Spheres)
    {
        const std::optional<FFixedTransform> sphereMatrix = placed(sphere.Bone);
        // A sphere whose bone is missing ends the work on this cloth, so its points are pinned but
        // not stepped this frame.
        if (!sphereMatrix)
            return;
        const FShortVector at = ToShort(
            RotateTranslate(*sphereMatrix, FShortVector{sphere.OffsetX, sphere.OffsetY, sphere.OffsetZ}));
        sphere.WorldX = at.X;
        sphere.WorldY = at.Y;
        sphere.WorldZ = at.Z;
    }
    if (!cloth.Step(push, static_cast<std::uint16_t>(slot.ModelScale), slot.FloorHeight))
        Fail("a gear's cloth has a point in no triangle, whose normal divides by zero");
}

} // namespace Varnoth
