/*
 * Holds gear models in a fixed row of slots, builds a slot from a model pack and a motion pack,
 * and moves the placed gears on. Building queues texture uploads and makes the skeleton, cloths
 * and lit parts before the slot is put in the row; the queue then waits until ClearPendingUploads.
 * Advance turns elapsed blanks into script steps, carries attached gears on their hosts and
 * refills the draw states, while StepFrame refreshes matrices and draw states alone. Errors are
 * recorded through Fail, and the placing, playing and stepping methods do nothing while a fault
 * stands.
 */
#include "core/gear/GearModels.h"

#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/gear/GearPerformer.h"
#include "core/graphics/FixedAngle.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// The primitive kind the field's gear drawing cannot make texels for.
constexpr std::uint8_t EnvironmentMappedKind = 16;
// Added to the pulse phase per step: StepFrame takes one step, Advance as many as its blanks
// yield.
constexpr std::int16_t PulsePhaseStep = 56;

// One such primitive in one part is enough for BuildSlot to refuse the model; a model without
// parts passes.
bool HasEnvironmentMappedPolygons(const FMdlModel& parts) noexcept
{
    return std::any_of(parts.begin(), parts.end(),
                       [](const FMdlPart& part)
                       {
                           return std::any_of(part.Primitives.begin(), part.Primitives.end(),
                                              [](const FMdlPrimitive& p)
                                              { return p.Kind == EnvironmentMappedKind; });
                       });
}

// Keeps the entries in step with the lit parts, index for index. Earlier entries are dropped, and
// fields other than the bone and part start again at their defaults.
void RebuildPartEntries(FGearSlotDrawState& state, const std::vector<FModelLitPart>& parts)
{
    state.Parts.clear();
    state.Parts.reserve(parts.size());
    for (const FModelLitPart& part : parts)
    {
        FGearSlotPartEntry entry;
        entry.Bone = part.Bone;
        entry.Part = part.Part;
        state.Parts.push_back(entry);
    }
}

} // namespace

FGearModels::FGearModels() : FNamedModule(GearModelsModuleName) {}
FGearModels::~FGearModels() = default;

// Compares addresses, not contents: an equal copy of a slot's motion pack is not its own, and a
// null pointer matches nothing.
bool FGearModels::IsOwnModel(const FGearMotionPack* pack) const
{
    for (const auto& slot : Slots)
        if (slot && pack == &slot->Motion)
            return true;
    return false;
}

// Null means either a number out of range or an empty slot, so callers need one test for both. The
// row keeps ownership, and the pointer is dead once the slot is freed or Begin runs.
FGearModelSlot* FGearModels::Slot(std::int32_t n) noexcept
{
    return n >= 0 && n < GearModelSlotCount ? Slots[static_cast<std::size_t>(n)].get() : nullptr;
}

const FGearModelSlot* FGearModels::Slot(std::int32_t n) const noexcept
{
    return n >= 0 && n < GearModelSlotCount ? Slots[static_cast<std::size_t>(n)].get() : nullptr;
}

std::optional<std::string> FGearModels::Begin(std::int32_t channels, std::uint8_t growable)
{
    BlankAccumulator = 0;
    PulsePhase = 0;
    Growable = growable;
    // The slots go without their tracks being released: the pool is made anew.
    for (auto& slot : Slots)
        slot.reset();
    // The slots were emptied without FreeModel, which would have counted them down, so the count
    // is set directly.
    LoadedCount = 0;
    // The console left the draw states of a refused pool pointing at the slots just destroyed; they are
    // reset in either case here, so that no owner's drawing reads a freed slot.
    for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
        ResetSlotDrawState(n);
    // Tested after the clearing above, so a refused channel count still leaves the module without
    // models.
    if (channels > 0)
        Tracks.Reset(static_cast<std::uint16_t>(channels), growable != 0);
    else
        Fail(JoinText("a pool of ", channels, " channels leaves the module no pool"));
    return Fault();
}

// An occupied slot or a number out of range is passed over without a fault, so a return without an
// error does not prove that the model was placed. Free the slot first to replace its model.
std::optional<std::string> FGearModels::PlaceModel(std::int32_t n, FGearModelPack modelPack,
                                                   FGearMotionPack motionPack,
                                                   const FModelPlacement& placement,
                                                   const FShortVector& rootPosition)
{
    if (HasFault() || n < 0 || n >= GearModelSlotCount || Slot(n) != nullptr)
        return Fault();
    // Refused before BuildSlot, so no uploads are queued and no place is counted.
    if (motionPack.HasSoundEffects)
    {
        Fail(JoinText("gear model in slot ", n, " brings sound effects, which the port's gears do not play"));
        return Fault();
    }
    // The script starts after the build because StartScript is given slot numbers, and the slot
    // must be in the row to be found by its number.
    if (BuildSlot(n, std::move(modelPack), std::move(motionPack), placement, rootPosition))
        StartScript(n, n, 0);
    return Fault();
}

// The same build with the root at the origin, but no script is started, and a motion pack with
// sound effects is not refused.
std::optional<std::string> FGearModels::PlaceModelPack(std::int32_t n, FGearModelPack modelPack,
                                                       FGearMotionPack motionPack,
                                                       const FModelPlacement& placement)
{
    if (HasFault() || n < 0 || n >= GearModelSlotCount || Slot(n) != nullptr)
        return Fault();
    (void)BuildSlot(n, std::move(modelPack), std::move(motionPack), placement, FShortVector{});
    return Fault();
}

// Works on a slot outside the row and moves it in as the last step, so a refused build leaves the
// row as it was. The caller has checked that the number is in range and the slot empty.
bool FGearModels::BuildSlot(std::int32_t n, FGearModelPack modelPack, FGearMotionPack motionPack,
                            const FModelPlacement& placement, const FShortVector& rootPosition)
{
    // Tested before the count is raised, so this exit has nothing to give back and does not go
    // through refuse.
    if (LoadedCount >= GearModelsLoadedLimit)
    {
        Fail("a ninth model's parts, where the original has eight tables");
        return false;
    }
    ++LoadedCount;
    // Gives back the place counted just above. A failing exit further down has to go through here,
    // or the place would stay taken with no slot to free it.
    const auto refuse = [&](std::string_view why)
    {
        Fail(JoinText("gear model in slot ", n, why));
        --LoadedCount;
        return false;
    };

    // The slot lives on the heap from the start, so the address of its motion pack, by which
    // IsOwnModel knows it, stays the same when the pointer moves into the row.
    auto slot = std::make_unique<FGearModelSlot>();
    slot->Motion = std::move(motionPack);
    slot->Motion.OwnerSlot = n;
    const FGearModelHeader& header = modelPack.Header;
    slot->HalfWidth = header.HalfWidth;
    slot->HalfDepth = header.HalfDepth;
    slot->DefaultRecord = header.DefaultRecord;
    slot->Flags = header.Flags;

    // The uploads stay queued whatever happens to the build from here on.
    const std::optional<FModelPlacement> texturePlacement = PackTexturePlacement(modelPack, placement);
    QueueTextureUploads(modelPack.Textures, texturePlacement);

    // Bone 0 is the root set in front of the pack's entries, so entry 0 of the pack becomes bone
    // 1. The root carries the gear's position.
    BuildSkeleton(modelPack.Skeleton, slot->Skeleton);
    slot->Skeleton[0].Translation = {rootPosition.X, rootPosition.Y, rootPosition.Z};

    slot->Placement = placement;
    slot->ModelScale = header.ModelScale;
    slot->TrailCount = header.TrailCount;
    slot->TextureAnimationCount = header.TextureAnimationCount;

    // Cloths take the placement given even when the images keep their own places.
    std::optional<std::vector<FCloth>> cloths = BuildGearCloths(modelPack, placement);
    if (!cloths)
        return refuse(" has a cloth whose making divides by zero or leaves triangles unmade");
    slot->Cloths = std::move(*cloths);

    // Comes after the cloths because their triangles draw from texture regions too.
    const std::vector<FTextureRegion> regions =
        CollectGearModelTextureRegions(modelPack.Parts, &slot->Cloths, texturePlacement);
    slot->TextureIdentities = std::make_shared<const std::vector<FTextureUse>>(
        IdentifyGearModelTextures(modelPack, texturePlacement, regions, {}, std::nullopt));

    if (HasEnvironmentMappedPolygons(modelPack.Parts))
        return refuse(
            " has environment-mapped polygons, whose texels the field's gear drawing does not make: no "
            "gear the field loads has them");

    TResult<std::vector<FModelLitPart>> lit =
        RelightModelPolygons(modelPack.Parts, slot->Skeleton, 2, texturePlacement, Light);
    if (!lit)
        return refuse(JoinText(": ", lit.ErrorText()));

    slot->LitParts = std::move(lit).Value();
    // The parts are moved out this late because the regions, the kind check and the lighting above
    // read them from the pack.
    slot->Parts = std::make_shared<const FMdlModel>(std::move(modelPack.Parts));
    slot->SlotNumber = n;
    // Has to run before the slot is moved into the row, as the local pointer is null afterwards.
    RebuildPartEntries(DrawStates[static_cast<std::size_t>(n)], slot->LitParts);

    Slots[static_cast<std::size_t>(n)] = std::move(slot);
    ++ChangeCounter;
    return true;
}

void FGearModels::QueueTextureUploads(const std::vector<FModelTexture>& textures,
                                      const std::optional<FModelPlacement>& placement)
{
    for (const FModelTexture& texture : textures)
    {
        // An image without texels (a width or height of 0 or below) has nothing to upload; the instance
        // writer passes over it too.
        if (!texture.HasTexels())
            continue;
        // The place holds x in the low half and y in the high half: 0x01000280 is x 640, y 256.
        // Width and height are above 0 here, so their casts keep the value.
        const std::uint32_t place = texture.PackedPlace(placement);
        Uploads.push_back({.X = static_cast<std::uint16_t>(place & 0xFFFF),
                           .Y = static_cast<std::uint16_t>(place >> 16),
                           .Width = static_cast<std::uint16_t>(texture.Width),
                           .Height = static_cast<std::uint16_t>(texture.Height),
                           .Texels = texture.Texels});
    }
}

// Hands the slot over to a performer: the uploads, texture identities and part entries now come
// from what the performer draws, while the slot's own parts and lit parts stay. An empty slot or a
// null performer changes nothing and gives false.
bool FGearModels::QueueModelTextures(std::int32_t n, std::shared_ptr<const FGearPerformer> performer)
{
    FGearModelSlot* slot = Slot(n);
    if (slot == nullptr || performer == nullptr)
        return false;
    const FGearModelPack& pack = performer->DrawnPack();
    // The place is the one the slot was built with, but the drawn pack's header decides whether
    // its images keep their own.
    QueueTextureUploads(pack.Textures, PackTexturePlacement(pack, slot->Placement));
    slot->TextureIdentities = performer->SharedTextureRecords();
    RebuildPartEntries(DrawStates[static_cast<std::size_t>(n)], performer->DrawnParts());
    // Moved last, because the calls above still go through this pointer.
    slot->Performer = std::move(performer);
    ++ChangeCounter;
    return true;
}

// To be called once both queues have been worked off; whatever is still in them is lost.
void FGearModels::ClearPendingUploads()
{
    Uploads.clear();
    CopyRequests.clear();
}

// Tracks are released while the slot still exists, since both releases work on it, and the draw
// state is reset once it is gone. An empty slot returns early, so freeing twice does not lower the
// count twice. Gears attached to this one are left alone here: the next Advance detaches them if
// the slot is still empty.
void FGearModels::FreeModel(std::int32_t n)
{
    FGearModelSlot* slot = Slot(n);
    if (slot == nullptr)
        return;
    ReleaseUnpinnedTracks(*slot);
    ReleaseTracksOfKey(*slot, TrackOwnerKey::Pinned);
    --LoadedCount;
    Slots[static_cast<std::size_t>(n)].reset();
    ResetSlotDrawState(n);
    ++ChangeCounter;
}

// Goes through FreeModel so that the count and draw states follow, and clears the pool afterwards
// because those calls still release tracks into it.
void FGearModels::FreeAllModels()
{
    for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
        FreeModel(n);
    Tracks.Clear();
}

// The other bones' World transforms leave out the root's placement, so the root's Local is put in
// front of them; the root itself gives its Local alone. An empty slot or an unknown bone gives no
// value.
std::optional<FFixedTransform> FGearModels::GetBoneMatrix(std::int32_t n, std::int32_t bone) const
{
    const FGearModelSlot* slot = Slot(n);
    if (slot == nullptr || bone < 0 || static_cast<std::size_t>(bone) >= slot->Skeleton.size())
        return std::nullopt;
    const FBone& root = slot->Skeleton[0];
    if (bone == 0)
        return root.Local;
    return ComposeTransforms(root.Local, slot->Skeleton[static_cast<std::size_t>(bone)].World);
}

// The product is taken in 64 bits, so a large step count cannot overflow before the wrap to 16
// bits. A cosine of 4096 gives a pulse of 8192 / 800 + 4 = 14, one of 0 gives 9 and one of -4096
// gives 4.
void FGearModels::AdvancePulse(std::int32_t steps)
{
    PulsePhase = Wrap16(std::int64_t{PulsePhase} + std::int64_t{PulsePhaseStep} * steps);
    Pulse = static_cast<std::int16_t>((CosFixed(PulsePhase) + 4096) / 800 + 4);
}

// Neither steps scripts nor moves attached gears. A gear that is not animated keeps its matrices,
// but its draw state is filled all the same.
std::optional<std::string> FGearModels::StepFrame()
{
    if (HasFault())
        return Fault();
    AdvancePulse(1);
    for (std::int32_t n = 0; n < GearModelSlotCount && !HasFault(); ++n)
    {
        FGearModelSlot* slot = Slot(n);
        if (slot == nullptr)
            continue;
        if (slot->Animated != 0)
            ComposeSkeletonMatrices(slot->Skeleton, slot->ModelScale);
        FillSlotDrawState(n);
    }
    return Fault();
}

// Two units make a step, each call adds one unit of its own, and an odd unit is carried over. From
// an empty accumulator, 1 blank makes 2 units and one step; 2 blanks make 3 units, one step and 1
// left over.
std::int32_t FGearModels::TakeAnimationSteps(std::int32_t blanks)
{
    // The console added in 32 bits and compared signed: a count near 2^31 wraps the accumulator negative,
    // which gives no step until the next call wraps it back.
    BlankAccumulator = Add32(BlankAccumulator, Add32(blanks, 1));
    // A long gap is not caught up: 7 units or more give 3 steps and the rest is thrown away. As 6
    // units also give 3, no call returns more.
    if (BlankAccumulator > 6)
    {
        BlankAccumulator = 0;
        return 3;
    }
    if (BlankAccumulator >= 2)
    {
        const std::int32_t steps = BlankAccumulator / 2;
        BlankAccumulator %= 2;
        return steps;
    }
    return 0;
}

// The argument counts blanks, not a slot. The passes must stay apart: scripts step first so that a
// host in a higher slot has moved before its guest is put on it, and movement is measured last so
// that it includes being carried. With 0 steps the passes still run.
std::optional<std::string> FGearModels::Advance(std::int32_t n)
{
    if (HasFault())
        return Fault();
    const std::int32_t steps = TakeAnimationSteps(n);
    AdvancePulse(steps);
    for (std::int32_t i = 0; i < GearModelSlotCount && !HasFault(); ++i)
        if (FGearModelSlot* slot = Slot(i))
        {
            slot->PreviousRoot = slot->Skeleton[0].Translation;
            StepSlot(i, steps);
        }
    // Slots go in rising order, so a host that is itself attached has been carried before its
    // guest if it has the lower number.
    for (std::int32_t i = 0; i < GearModelSlotCount && !HasFault(); ++i)
        if (FGearModelSlot* slot = Slot(i); slot != nullptr && slot->AttachParent != GearSlotNotAttached)
            FollowHostBone(*slot);
    for (std::int32_t i = 0; i < GearModelSlotCount && !HasFault(); ++i)
        if (FGearModelSlot* slot = Slot(i))
        {
            const FLongVector& root = slot->Skeleton[0].Translation;
            // Old position minus new: a root going from x 100 to 130 records -30.
            slot->RootMovement = {Sub32(slot->PreviousRoot.X, root.X), Sub32(slot->PreviousRoot.Y, root.Y),
                                  Sub32(slot->PreviousRoot.Z, root.Z)};
            FillSlotDrawState(i);
        }
    return Fault();
}

// A host that is gone ends the attachment quietly, and the gear stays where it was last carried.
// Slot gives null for a number out of range, so it can be asked before the range is tested.
void FGearModels::FollowHostBone(FGearModelSlot& slot)
{
    const FGearModelSlot* host = Slot(slot.AttachParent);
    if (slot.AttachParent >= GearModelSlotCount || host == nullptr)
    {
        slot.AttachParent = GearSlotNotAttached;
        return;
    }
    // Unless its flag says otherwise, a guest takes over its host's animated state, so on a host
    // that stands still it is not moved either.
    if ((slot.Flags & GearModelFlags::KeepsAnimatedFlag) == 0)
        slot.Animated = host->Animated;
    if (slot.Animated == 0)
        return;
    const std::int32_t bone = slot.AttachBone;
    // Unlike a missing host, a bone the host does not have is a fault and stops the module.
    if (bone < 0 || static_cast<std::size_t>(bone) >= host->Skeleton.size())
    {
        Fail(JoinText("a gear is attached to bone ", bone, ", which its host does not have"));
        return;
    }
    CarryOnHostBone(slot.Skeleton[0], host->Skeleton, static_cast<std::size_t>(bone), slot.AttachKind != 0,
                    slot.AttachOffset);
}

// The slot and mask are stored before the script starts, because ResolveSlotOperand reads them for
// operands 254 and 255. They are stored for an empty slot too, which plays nothing. A negative
// number is passed over in the same way, while one past the row is a fault.
std::optional<std::string> FGearModels::PlayAnimation(std::int32_t slot, std::int16_t mask,
                                                      std::int32_t script)
{
    if (HasFault())
        return Fault();
    CurrentSlot = static_cast<std::uint16_t>(slot);
    SlotMask = mask;
    if (slot >= GearModelSlotCount)
        Fail(JoinText("an animation is played on slot ", slot, ", past the models' slots"));
    else if (Slot(slot) != nullptr)
        StartScript(slot, slot, script);
    return Fault();
}

// Half width goes with the root's x scale, half depth with its z scale. Both scales are 4.12, so
// each product is shifted back by 12: a model scale of 4096 and a root scale of 8192 make 8192,
// and a half width of 50 becomes 100. An empty slot gives 0.
std::int32_t FGearModels::ScaledExtent(std::int32_t n) const
{
    const FGearModelSlot* slot = Slot(n);
    if (slot == nullptr)
        return 0;
    const FBone& root = slot->Skeleton[0];
    const bool alongX = (slot->Flags & GearModelFlags::ExtentFromHalfWidth) != 0;
    const std::int32_t scale =
        ShiftRightArithmetic(Mul32(slot->ModelScale, alongX ? root.Scale.X : root.Scale.Z), 12);
    return ShiftRightArithmetic(Mul32(scale, alongX ? slot->HalfWidth : slot->HalfDepth), 12);
}

// Operands without a case of their own stand for themselves. The bit goes with the result: 3 gives
// 0x0008, 17 falls outside the 16 bits and gives 0, and 35 gives 0x0008 again.
std::int32_t FGearModels::ResolveSlotOperand(std::int32_t slot, std::uint8_t operand, std::uint16_t& bit)
{
    std::int32_t resolved = operand;
    switch (operand)
    {
    // Slot 3 gives 15 here and 14 for operand 248, so neighbouring slots get separate pairs from 8
    // upwards.
    case 247:
        resolved = (2 * slot + 9) & 0xFF;
        break;
    case 248:
        resolved = (2 * slot + 8) & 0xFF;
        break;
    case 249:
    case 253:
        resolved = slot;
        break;
    case 250:
        resolved = 10;
        break;
    // The fault does not cut the call short: 0 and its bit still come back, so the caller has to
    // look at the fault before using them.
    case 252:
        Fail("a gear's script names its model's parent, which only a clone has");
        resolved = 0;
        break;
    case 254:
        resolved = CurrentSlot & 0xFF;
        break;
    // The lowest slot in the mask wins: 0x28 has bits 3 and 5 and gives 3. With none of the low
    // eight bits set the result is 8.
    case 255:
    {
        resolved = 8;
        for (std::int32_t b = 0; b < 8; ++b)
            if ((SlotMask & (1 << b)) != 0)
            {
                resolved = b;
                break;
            }
        break;
    }
    default:
        break;
    }
    // The console's shift takes the low five bits of its count; the bit is kept in 16 bits.
    bit = static_cast<std::uint16_t>(1u << (static_cast<std::uint32_t>(resolved) & 31));
    return resolved;
}

} // namespace Varnoth
