// Making the battle's objects: from parsed packs, from a gear's model files (with its performer, extension
// and sub-objects), as clones of a bone subtree of another object, and the stage object; the battle loaders'
// disc file reader and the texture catalogue's visit of a battle model's textures.

#include "core/battledraw/BattleObjects.h"

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSceneGraphics.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/battledraw/SceneImages.h"
#include "core/battledraw/StageLayers.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/GameFile.h"
#include "core/disc/Iso9660.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Varnoth
{
namespace
{

// Fills the fixed array of object slots that the battle runs on. MakeObject is the common step: it
// turns a free slot into an object from a parsed pack, and both LoadObjectModel and
// LoadStageSequences go through it before adding what is special to a gear or to the stage.
// CloneObject instead copies a slot that is already made and hands over some of its bones.
// Problems are recorded with Fail, and the making methods do nothing once HasFault reports one, so
// callers check the slot after a call. ReadSceneImageSets stands apart: it reads models from disc
// into a VRAM image and returns their texture list without touching a slot.
constexpr std::uint64_t EffectSetIdOffset = 20;
// End of the 16-bit id at offset 20, so a range check of this length from the sound start covers
// the id's last byte.
constexpr std::uint64_t EffectSetIdEnd = 22;
constexpr std::uint8_t NoKey = 255;
// Marks an object that is attached to no other; any other value is the slot number of the object
// it rides on.
constexpr std::uint8_t RidesOnNothing = 255;
constexpr std::uint8_t DefaultDepthShade = 107;
constexpr std::uint8_t PartyGearRide = 2;
// Passed to CloneObject to make a clone without starting a sequence on it.
constexpr std::int32_t NoSequence = 255;
constexpr std::uint8_t LitMode = 2;
constexpr std::uint8_t UnlitMode = 0;
// Slots 0 to 10 have an entry in the rules state that decides whether they are animated; higher
// slots are never looked up there.
constexpr std::int32_t CombatantSlots = 11;
constexpr std::uint64_t ArchiveCountBytes = 4;
// Count word plus the first offset word; a shorter archive has no first entry to read.
constexpr std::uint64_t ArchiveFirstEntryBytes = 8;

constexpr std::int16_t SceneImageRow = 256;
constexpr std::int16_t SceneClutRow = 451;
constexpr std::int16_t GearClutRow = 448;
constexpr FModelPlacement SpecialModelPlacement{768, 256, 0, 475};

bool OwnPlaces(const FGearModelPack& pack) noexcept
{
    // A pack with this flag ignores the caller's placement: callers then pass an empty placement,
    // and its textures go where the pack itself says.
    return (pack.Header.Flags & GearModelFlags::OwnTexturePlaces) != 0;
}

// The bytes from `start` to `end`, both clipped to the bytes (empty when they cross).
FByteSpan ClippedRange(const FBytes& bytes, std::uint32_t start, std::uint32_t end) noexcept
{
    // With 30 bytes, a range of 10 to 50 gives the 20 bytes from 10 on, while 40 to 50 clips to 30
    // and 30 and gives an empty span.
    const std::size_t from = std::min<std::size_t>(start, bytes.size());
    const std::size_t to = std::min<std::size_t>(end, bytes.size());
    return to > from ? FByteSpan(bytes).subspan(from, to - from) : FByteSpan{};
}

// The texture as an image at its packed place (row << 16 | column).
FVramImage TextureImage(const FModelTexture& texture, std::uint32_t place)
{
    FVramImage image;
    // A place of 0x01000300 splits into column 0x300 (768) and row 0x100 (256).
    image.X = static_cast<std::uint16_t>(place & 0xFFFF);
    image.Y = static_cast<std::uint16_t>(place >> 16);
    image.Width = texture.Width;
    image.Height = texture.Height;
    image.Units = texture.Texels;
    return image;
}

// Slot 22 (or 23 when `extraRows`) for each texture that has texels, at its packed place.
void UploadTextures(IBattleObjectsHost* host, std::span<const FModelTexture> textures,
                    const std::optional<FModelPlacement>& placement, bool extraRows = false)
{
    // Without a host there is nowhere to upload to, but objects are still made and their texture
    // lists still filled.
    if (host == nullptr)
        return;
    for (const FModelTexture& texture : textures)
    {
        // An image without texels has nothing to write.
        if (!texture.HasTexels())
            continue;
        const FVramImage image = TextureImage(texture, texture.PackedPlace(placement));
        const auto x = static_cast<std::int16_t>(image.X);
        const auto y = static_cast<std::int16_t>(image.Y);
        if (extraRows)
            host->WriteImage(image, x, y);
        else
            host->UploadImage(image, x, y);
    }
}

// The motion state of a newly made object: still, no key, riding on nothing, no sequence running.
void ResetMotionState(FBattleObject& object, FGearMotionPack* motion)
{
    object.Motion = motion;
    object.TargetPoint = {};
    object.Sequence.RotationVelocity = {};
    object.Sequence.RotationAcceleration = {};
    object.Sequence.MovementVelocity = {};
    object.Sequence.MovementAcceleration = {};
    object.CurrentKey = NoKey;
    // Clears any ride, so a sub-object's attachment has to be written after MakeObject, which
    // calls this.
    object.Sequence.AttachParent = RidesOnNothing;
    object.AnswerBit = 0;
    object.DepthShade = DefaultDepthShade;
    object.Extension = nullptr;
    object.Sequence.Main = {};
    object.Sequence.DistanceWait = {};
    object.Sequence.TimerWait = {};
    object.Sequence.LandingWait = {};
}

std::vector<FTextureRegion> RegionsOf(const std::shared_ptr<const std::vector<FTextureUse>>& list)
{
    // Keeps the list's order and its duplicates; a missing list gives no regions.
    std::vector<FTextureRegion> regions;
    if (list == nullptr)
        return regions;
    regions.reserve(list->size());
    for (const FTextureUse& identity : *list)
        regions.push_back(identity.Region);
    return regions;
}

// Takes `more` by value so that its elements can be moved out without touching a list the caller
// still holds.
void Append(std::vector<FTextureUse>& list, std::vector<FTextureUse> more)
{
    list.insert(list.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// A model's placed textures in the VRAM image, with those of its extension: an extension with a pack of
// its own lists that pack and its image textures (at the placement unless the pack keeps its own places);
// one without (a texture swap) lists its image textures with the model's pack.
std::vector<FTextureUse> ListModelTextures(FVram& vram, const FBattleModel& model,
                                           const FModelPlacement& placement)
{
    const std::optional<FGearVariantParts>& extension = model.Variant;
    // A texture swap has no pack to decide about places, so its textures always go at the
    // placement, in the same call as the model's own pack.
    if (extension && !extension->ModelPack)
        return InstantiateGearModel(vram, model.ModelPack, placement, extension->Textures, placement);
    std::vector<FTextureUse> list = InstantiateGearModel(vram, model.ModelPack, placement, {}, std::nullopt);
    if (extension)
    {
        // The extension's pack decides for its image textures by its own flag, independently of
        // the main model's pack, which may be flagged differently.
        const FGearModelPack& pack = *extension->ModelPack;
        const std::optional<FModelPlacement> texturePlacement =
            OwnPlaces(pack) ? std::nullopt : std::optional<FModelPlacement>(placement);
        Append(list, InstantiateGearModel(vram, pack, placement, extension->Textures, texturePlacement));
    }
    return list;
}

} // namespace

void FBattleObjects::MakeObject(std::int32_t slot, std::uint32_t flags, FGearMotionPack* motion,
                                std::shared_ptr<const FGearModelPack> parts, const FModelPlacement& placement)
{
    // A slot past the stage object's is ignored without a fault, whereas a negative one is
    // recorded as a fault below.
    if (HasFault() || slot > StageObjectSlot)
        return;
    if (slot < 0)
    {
        Fail(JoinText("an object is made in slot ", slot));
        return;
    }
    FObjectSlot& entry = Slots[static_cast<std::size_t>(slot)];
    // An object already in the slot is kept as it is. The call then changes nothing and reports
    // nothing, so a slot in use afterwards does not prove that this call made it.
    if (entry.IsInUse() || parts == nullptr)
        return;
    const FGearModelPack& pack = *parts;

    // The record is made in use only once its sound effects are in; until then it is the free slot's.
    std::uint8_t effectsLoaded = 0;
    if ((flags & MakeFlag::NoSoundEffects) == 0 && motion != nullptr && motion->HasSoundEffects)
    {
        // The id is read before the slot is made, so sound data that lies past the archive leaves
        // the slot free.
        const std::optional<std::uint16_t> id = ReadOptionalTrailerWord(*motion);
        if (!id)
        {
            Fail(JoinText("object ", slot, "'s sound effects lie past its archive"));
            return;
        }
        // A set the host already has is not loaded again, and then EffectsLoaded stays 0: the flag
        // marks only the object whose making brought the set in.
        if (Host != nullptr && !Host->HasEffectSet(*id))
        {
            Host->LoadEffectSet(ClippedRange(motion->Bytes, motion->SoundStart, motion->SoundEnd), 0, 0);
            effectsLoaded = 1;
        }
    }

    // From here on the slot is in use, even if a later step fails and returns with the object half
    // filled.
    FBattleObject& object = entry.Make();
    object.EffectsLoaded = effectsLoaded;
    object.HeaderValue = pack.Header.Value;
    object.ExtentX = pack.Header.HalfWidth;
    object.ExtentZ = pack.Header.HalfDepth;
    object.DefaultRecord = pack.Header.DefaultRecord;
    object.HeaderFlags = pack.Header.Flags;

    const bool unscaled = (flags & MakeFlag::Unscaled) != 0;
    // Two things take the placement away: a pack with its own places, and an unscaled make. The
    // same choice is passed to the upload, the relighting and the texture list, which must agree
    // on where the textures lie.
    const bool placed = !OwnPlaces(pack) && !unscaled;
    const std::optional<FModelPlacement> texturePlacement =
        placed ? std::optional<FModelPlacement>(placement) : std::nullopt;
    // With TexturesInPlace nothing is uploaded here, and further down the object does not record
    // the placement either.
    if ((flags & MakeFlag::TexturesInPlace) == 0)
        UploadTextures(Host, pack.Textures, texturePlacement);

    // Must come before the relighting, which reads the finished skeleton.
    BuildSkeleton(pack.Skeleton, object.Skeleton);

    FModelLightState light;
    // Without a geometry block the light state stays marked as not given.
    if (Geometry != nullptr)
    {
        light.Block = *Geometry;
        light.Given = true;
    }
    TResult<std::vector<FModelLitPart>> lit = RelightModelPolygons(
        pack.Parts, object.Skeleton, unscaled ? UnlitMode : LitMode, texturePlacement, light);
    if (!lit)
    {
        Fail(JoinText("object ", slot, "'s parts: ", lit.ErrorText()));
        return;
    }
    // Held as shared and constant, so an object copied from this one can point to the same relit
    // parts.
    object.RelitParts = std::make_shared<const std::vector<FModelLitPart>>(std::move(lit).Value());

    if ((flags & MakeFlag::TexturesInPlace) == 0)
        object.Placement = placement;
    // An object owns its motion only when it has one and neither flag is set; a clone or a stage
    // object never does.
    object.OwnsMotion = motion != nullptr && (flags & (MakeFlag::NoSoundEffects | MakeFlag::NotOwner)) == 0;

    // Without a stage record the stage's scale counts as 1.
    const std::int32_t stageScale = Stage != nullptr ? Stage->Record.GetWord836() : 4096;
    // Both scales count 4096 as 1. A stage scale of 2048 with a model scale of 4096 gives 2048 *
    // 4096 >> 12 = 2048, half size. An unscaled object takes the pack's value as it is.
    object.ModelScale = unscaled ? pack.Header.ModelScale
                                 : static_cast<std::int16_t>((stageScale * pack.Header.ModelScale) >> 12);

    object.Trails.resize(pack.Header.TrailCount);
    object.ClutAnimations.resize(pack.Header.TextureAnimationCount);

    // An empty result means a cloth could not be made, not that there are none; a pack without
    // cloths is expected to give an empty vector.
    std::optional<std::vector<FCloth>> cloths = BuildGearCloths(pack, placement);
    if (!cloths)
    {
        Fail(JoinText("object ", slot,
                      " has a cloth whose making divides by zero or leaves triangles unmade"));
        return;
    }
    object.Cloths = std::move(*cloths);
    // Follows the cloths, because their regions are collected together with those of the parts.
    const std::vector<FTextureRegion> regions =
        CollectGearModelTextureRegions(pack.Parts, &object.Cloths, texturePlacement);
    object.Textures = std::make_shared<const std::vector<FTextureUse>>(
        IdentifyGearModelTextures(pack, texturePlacement, regions, {}, std::nullopt));

    object.Loaded = 0;
    object.Sequence.OwnNumber = static_cast<std::uint8_t>(slot);
    object.Animated = 1;
    // Animated starts as 1 and is cleared only for a slot below 11 whose Byte7 in the rules state
    // is not zero.
    if (slot < CombatantSlots && Rules != nullptr)
        object.Animated = Rules->Slots[static_cast<std::size_t>(slot)].Byte7 == 0 ? 1 : 0;
    object.Parts = std::move(parts);

    // An unscaled object gets no motion state and no first sequence here. LoadStageSequences does
    // both itself, once the bones are placed and its sequence table is built.
    if (unscaled)
        return;
    ResetMotionState(object, motion);
    object.Started = 1;
    StartSequence(slot, slot, 0);
    // The slot is tested again because the sequence started just above may have left it free;
    // placing the object on the floor needs it to still be there.
    if (Slots[static_cast<std::size_t>(slot)].IsInUse())
        PlaceOnFloor(*Slots[static_cast<std::size_t>(slot)]);
}

void FBattleObjects::LoadObjectModel(std::int32_t slot, FBattleModel files, const FModelPlacement& placement)
{
    if (HasFault())
        return;
    // The record is added first because the performer is built from it and the object then points
    // to it.
    FGearMotionPack* motion = AddMotionRecord(std::move(files.MotionPack));

    std::shared_ptr<const FGearPerformer> performer;
    if (files.Partner)
    {
        FPerformerPartner& partner = *files.Partner;
        // A self-paired partner is looked up by its one gear, any other by both. No pairing found
        // means no performer, and the object is made in the plain way.
        const FGearPairing* pairing = partner.SelfPairing != 0
                                          ? FindSingleGearPairing(partner.GearA)
                                          : FindGearPairing(partner.GearA, partner.GearB);
        if (pairing != nullptr)
        {
            TResult<FGearPerformer> built = BuildGearPerformer(
                *pairing, files.ModelPack, *motion, partner.ModelPack, partner.MotionPack, placement);
            // A performer that cannot be built is dropped: the object is made without one.
            if (built)
                performer = std::make_shared<const FGearPerformer>(std::move(built).Value());
        }
    }
    if (performer != nullptr)
    {
        // Cleared after the performer is built from the pack and before MakeObject receives it, so
        // MakeObject uploads none of the model's own textures over the performer's.
        files.ModelPack.Textures.clear();
        if (performer->Pack != nullptr)
        {
            const FGearModelPack& drawn = *performer->Pack;
            UploadTextures(Host, drawn.Textures,
                           OwnPlaces(drawn) ? std::nullopt : std::optional<FModelPlacement>(placement));
        }
        UploadTextures(Host, performer->KeptTextures, performer->KeptPlacement, true);
    }

    MakeObject(slot, 0, motion, std::make_shared<const FGearModelPack>(std::move(files.ModelPack)),
               placement);
    // Takes a 64-bit number and checks its range first, so a computed sub-object slot can be
    // tested before it is used as an index.
    const auto made = [this](std::int64_t n)
    { return n >= 0 && n <= StageObjectSlot && Slots[static_cast<std::size_t>(n)].IsInUse(); };
    if (made(slot))
    {
        FBattleObject& object = *Slots[static_cast<std::size_t>(slot)];
        // MakeObject leaves both this and Loaded at 0, so they can be set only after it.
        object.AnswerBit = 1;
        object.Loaded = 1;
        if (performer != nullptr)
        {
            // Replaces the list MakeObject built, which came from a pack whose textures had been
            // cleared.
            object.Textures = performer->SharedTextureRecords();
            object.Performer = performer;
        }
    }
    if (!files.Variant)
        return;
    FGearVariantParts& extension = *files.Variant;

    // No sub-objects means a texture swap: the new images are uploaded after the model's own, and
    // the object's list is rebuilt to include them.
    if (extension.Parts.empty())
    {
        UploadTextures(Host, extension.Textures, placement);
        if (made(slot))
            BuildObjectTextureList(*Slots[static_cast<std::size_t>(slot)], placement, extension.Textures,
                                   placement);
        return;
    }
    // The variant reader gives every variant with sub-objects its packs; one built without them has none
    // to make.
    if (!extension.MotionPack || !extension.ModelPack)
        return;
    FGearMotionPack* subMotion = AddMotionRecord(std::move(*extension.MotionPack));
    const auto subParts = std::make_shared<const FGearModelPack>(std::move(*extension.ModelPack));
    const std::size_t count = extension.Parts.size();
    for (std::size_t i = 0; i < count && !HasFault(); ++i)
    {
        // Every slot has two places of its own. Slot 3 uses FirstSubObjectSlot + 6 and + 7; a
        // third sub-object would land on + 8, the first place of slot 4. The sum is 64-bit so that
        // it is checked before it is narrowed.
        const std::int64_t sub = FirstSubObjectSlot + 2 * std::int64_t{slot} + static_cast<std::int64_t>(i);
        if (sub > StageObjectSlot)
        {
            Fail(JoinText("a sub-object of slot ", slot, " lies past the objects' slots"));
            return;
        }
        const bool last = i + 1 == count;
        // A lone sub-object gets 0. Of two, the first gets 2 and the last 5; with three, the
        // middle one gets 7. The values are combined MakeFlag bits.
        const std::uint32_t flags = last ? (i > 0 ? 5u : 0u) : (i > 0 ? 7u : 2u);
        MakeObject(static_cast<std::int32_t>(sub), flags, subMotion, subParts, placement);
        if (!made(sub))
        {
            Fail(JoinText("sub-object slot ", sub,
                          " was not made, where the original writes into a missing object"));
            return;
        }
        FBattleObject& rider = *Slots[static_cast<std::size_t>(sub)];
        // Word 0 is the bone to ride on, and words 1 to 3 are the offset from it, all read as
        // signed 16-bit values.
        const std::array<std::uint16_t, 4>& words = extension.Parts[i].Words;
        rider.Sequence.AttachBone = static_cast<std::int16_t>(words[0]);
        rider.Sequence.AttachParent = static_cast<std::uint8_t>(slot);
        rider.Sequence.AttachKind = PartyGearRide;
        rider.Sequence.FloorFree = 1;
        rider.Sequence.AttachOffset = {static_cast<std::int16_t>(words[1]),
                                       static_cast<std::int16_t>(words[2]),
                                       static_cast<std::int16_t>(words[3])};
    }
    if (HasFault() || !made(slot))
        return;
    // The sub-objects share one pack, so its textures are added to the main object's list once,
    // after the loop.
    BuildObjectTextureList(*Slots[static_cast<std::size_t>(slot)], placement, subParts->Textures,
                           OwnPlaces(*subParts) ? std::nullopt : std::optional<FModelPlacement>(placement));
}

void FBattleObjects::CloneObject(std::int32_t source, std::int32_t bone, std::int32_t sequence)
{
    // Only the running object clones, which is always in use; any other source has nothing to copy.
    if (HasFault() || source < 0 || source > StageObjectSlot || !Slots[static_cast<std::size_t>(source)])
        return;
    // Takes the lowest free clone slot; the search ends one past the last when all are taken.
    std::int32_t clone = FirstCloneSlot;
    while (clone <= LastCloneSlot && Slots[static_cast<std::size_t>(clone)].IsInUse())
        ++clone;
    if (clone > LastCloneSlot)
    {
        Fail("a sequence clones an object with every clone slot taken, where the original writes through a "
             "stale pointer");
        return;
    }
    FBattleObject& from = *Slots[static_cast<std::size_t>(source)];
    if (std::any_of(from.Skeleton.begin(), from.Skeleton.end(),
                    [](const FBone& b) { return b.ScaleTrack != NoTrack; }))
    {
        Fail(
            "a sequence clones an object whose bones have scale tracks, which the clone would share with it");
        return;
    }

    // Starts as a full copy of the source; the lines below reset what must not be carried over,
    // such as motion ownership, waits, keys and the ride.
    FBattleObject& to = Slots[static_cast<std::size_t>(clone)].Make(from);
    to.Placement.ImageX = -1;
    to.PlacementWord = -1;
    to.CurrentKey = NoKey;
    to.Sequence.WaitFrames = 0;
    to.Sequence.LoopCounter = 0;
    to.Sequence.AttachParent = RidesOnNothing;
    to.EffectsLoaded = 0;
    to.OwnsMotion = 0;
    to.DepthShade = DefaultDepthShade;
    to.Sequence.Main = {};
    // Remembers the source by its slot number, while OwnNumber becomes the clone's own slot.
    to.Sequence.OwnerNumber = from.Sequence.OwnNumber;
    to.Sequence.OwnNumber = static_cast<std::uint8_t>(clone);
    to.Cloths.clear();
    to.ClutAnimations.clear();
    // Keeps the number of trails but starts each one empty, so the clone does not continue the
    // source's trails.
    to.Trails.assign(from.Trails.size(), FObjectTrail{});
    // The copied track numbers still name the source's tracks, which are released below for the
    // moved bones. The clone drops them all and starts with every bone hidden.
    for (FBone& b : to.Skeleton)
    {
        b.Shown = 0;
        b.RotationTrack = NoTrack;
        b.TranslationTrack = NoTrack;
    }

    if (bone < 0 || static_cast<std::size_t>(bone) >= from.Skeleton.size())
    {
        Fail(JoinText("a sequence clones bone ", bone, ", which its object does not have"));
        return;
    }
    // The root carries every top-level bone (on the console their parent word + 1 wraps to bone 0).
    std::vector<std::uint32_t> walk;
    if (bone == 0)
    {
        walk.push_back(0);
        // A bone is top-level when its parent is negative or not an earlier bone. With parents -1,
        // -1, 1, -1 the walk holds bone 0 and the subtrees of bones 1 and 3; bone 2 is not
        // top-level, as its parent 1 comes before it.
        for (std::size_t b = 1; b < from.Skeleton.size(); ++b)
            if (from.Skeleton[b].Parent < 0 || static_cast<std::size_t>(from.Skeleton[b].Parent) >= b)
            {
                const std::vector<std::uint32_t> subtree = BoneSubtree(from.Skeleton, b);
                walk.insert(walk.end(), subtree.begin(), subtree.end());
            }
    }
    else
        walk = BoneSubtree(from.Skeleton, static_cast<std::size_t>(bone));
    for (const std::uint32_t b : walk)
    {
        // Each walked bone changes hands: hidden and without tracks in the source, shown in the
        // clone. The numbering is the same in both, since the clone keeps the whole skeleton.
        FBone& moved = from.Skeleton[b];
        moved.Shown = 0;
        ReleaseTrack(moved.RotationTrack);
        ReleaseTrack(moved.TranslationTrack);
        ReleaseTrack(moved.ScaleTrack);
        to.Skeleton[b].Shown = 1;
    }
    if (sequence != NoSequence)
        StartSequence(clone, clone, sequence);
}

void FBattleObjects::LoadStageSequences(const FBattleStageGraphics& stage)
{
    SceneClutAnimation = FClutAnimation{};
    // The stage brings no motion pack of its own, so none is passed; its sequences are read from
    // the stage record below.
    MakeObject(StageObjectSlot, MakeFlag::NoSoundEffects | MakeFlag::Unscaled | MakeFlag::NotOwner, nullptr,
               std::make_shared<const FGearModelPack>(stage.Model.Pack), FModelPlacement{});
    FObjectSlot& entry = Slots[StageObjectSlot];
    if (!entry || HasFault())
        return;
    FBattleObject& object = *entry;

    std::vector<FTextureUse> textures;
    if (object.Textures != nullptr)
        textures = *object.Textures;
    // The shared list is constant, so it is copied, extended with the layers' textures and stored
    // as a new one.
    Append(textures, CollectStageLayerTextures(ReadSceneImageEntries(stage.Record), stage, FUploadLog{}));
    object.Textures = std::make_shared<const std::vector<FTextureUse>>(std::move(textures));

    const std::vector<FStageBonePlace>& places = stage.Model.BonePlaces;
    // Bone 0 has no place of its own: place 0 belongs to bone 1, place 1 to bone 2. The loop ends
    // with the shorter of the two lists.
    for (std::size_t b = 1; b < object.Skeleton.size() && b - 1 < places.size(); ++b)
    {
        const FStageBonePlace& place = places[b - 1];
        object.Skeleton[b].Translation = {place.X, place.Y, place.Z};
        object.Skeleton[b].DrawKind = place.DrawKind;
    }

    FGearMotionPack archive;
    archive.Bytes = stage.Record.Bytes;
    const std::uint32_t at = stage.Record.GetArchiveOffset();
    if (!RangeInside(archive.Bytes.size(), at, ArchiveCountBytes))
    {
        Fail("the stage record's sequence archive lies past the record");
        return;
    }
    // Laid out as the motion pack reader lays out a script table: entry 0 (where a pack's animation bank
    // lies, here the obstacles and scrolls) and then the sequences, all absolute. The entries are the
    // record's checked offsets; the count at the archive's position is the reader's.
    archive.ScriptTablePosition = at;
    // The first offset counts from the archive's start: with the archive at 256 and a word of 32
    // the entry is 288. If the record ends before that word, the archive's start stands in.
    const std::uint32_t first = RangeInside(archive.Bytes.size(), at, ArchiveFirstEntryBytes)
                                    ? at + LoadU32Le(archive.Bytes.data() + at + ArchiveCountBytes)
                                    : at;
    archive.ScriptTable.reserve(stage.Record.Sequences.size() + 1);
    archive.ScriptTable.push_back(first);
    // Sequence n therefore lies at table entry n + 1.
    archive.ScriptTable.insert(archive.ScriptTable.end(), stage.Record.Sequences.begin(),
                               stage.Record.Sequences.end());
    FGearMotionPack* motion = AddMotionRecord(std::move(archive));

    ResetMotionState(object, motion);
    StartSequence(StageObjectSlot, StageObjectSlot, 0);
    // Done last, so that the matrices include the bone places set above and whatever the first
    // sequence changed.
    if (Slots[StageObjectSlot])
        ComposeSkeletonMatrices(Slots[StageObjectSlot]->Skeleton, Slots[StageObjectSlot]->ModelScale);
}

void FBattleObjects::BuildObjectTextureList(FBattleObject& object, const FModelPlacement& placement,
                                            std::span<const FModelTexture> extra,
                                            const std::optional<FModelPlacement>& extraPlacement)
{
    if (object.Parts == nullptr)
        return;
    const FGearModelPack& pack = *object.Parts;
    // The regions come from the object's present list, so this can run only after MakeObject, or
    // the performer, has set one; an object without a list gives no regions.
    const std::vector<FTextureRegion> regions = RegionsOf(object.Textures);
    object.Textures = std::make_shared<const std::vector<FTextureUse>>(IdentifyGearModelTextures(
        pack, OwnPlaces(pack) ? std::nullopt : std::optional<FModelPlacement>(placement), regions, extra,
        extraPlacement));
}

std::optional<std::uint16_t> ReadOptionalTrailerWord(const FGearMotionPack& motion) noexcept
{
    // With the sound start at 100 the id is bytes 120 and 121, so the pack must hold at least 122
    // bytes.
    if (!RangeInside(motion.Bytes.size(), motion.SoundStart, EffectSetIdEnd))
        return std::nullopt;
    return LoadU16Le(motion.Bytes.data() + motion.SoundStart + EffectSetIdOffset);
}

TResult<FBytes> ReadDiscFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                             std::int64_t file, bool wholeSectors)
{
    if (!wholeSectors)
        return ReadGameFile(disc, index, directory, file);
    const std::string missing = JoinText("the disc lacks file ", file, " of directory ", directory);
    // File numbers start at 1, and the upper limit is checked before the 64-bit number is narrowed
    // for the sector read.
    if (file < 1 || file > std::numeric_limits<std::int32_t>::max())
        return FError(missing);
    return ReadGameFileSectors(disc, index, directory, static_cast<std::int32_t>(file), missing);
}

std::array<std::array<std::int16_t, 4>, 3> GearPlaceRecords(const FBattleObjectTables& tables) noexcept
{
    std::array<std::array<std::int16_t, 4>, 3> places{};
    for (std::size_t p = 0; p < places.size(); ++p)
    {
        const FModelPlacement& placement = tables.GearPlacements[p];
        // The order within a record is fixed, as ReadSceneImageSets reads the image column and row
        // by index.
        places[p] = {placement.ImageX, placement.ImageY, placement.ClutX, placement.ClutY};
    }
    return places;
}

TResult<std::vector<FTextureUse>>
ReadSceneImageSets(const FIso9660& disc, const FDiscFileIndex& index, const FBattleObjectTables& tables,
                   const std::array<std::array<std::int16_t, 4>, 3>& gearPlaces, std::int32_t kind,
                   std::int32_t a, std::int32_t b, FVram& vram)
{
    // `a` picks the stage, scene, gear or special model according to the kind; `b` is read only
    // for a gear variant. An unknown kind gives an empty list, not an error.
    switch (kind)
    {
    case 0:
    {
        TResult<FBattleStageGraphics> stage = LoadBattleStageGraphics(disc, index, a);
        if (!stage)
            return std::move(stage).Error();
        std::vector<FTextureUse> list =
            InstantiateGearModel(vram, stage->Model.Pack, std::nullopt, {}, std::nullopt);
        Append(list, CollectStageLayerTextures(ReadSceneImageEntries(stage->Record), *stage, FUploadLog{}));
        return list;
    }
    case 1:
    {
        TResult<FBattleSceneGraphics> scene = ReadBattleSceneGraphics(disc, index, a);
        if (!scene)
            return std::move(scene).Error();
        const FSceneColumns columns = PlaceSceneGraphics(*scene);
        // Every entry must have a column before the loop below indexes the columns by entry
        // number.
        if (!columns.Ok || columns.Columns.size() < scene->Entries.size())
            return MakeError("scene ", a, "'s image sets run past its file");
        std::vector<FTextureUse> list;
        for (std::size_t i = 0; i < scene->Entries.size(); ++i)
        {
            const FBattleSceneGraphicsEntry& entry = scene->Entries[i];
            // Entries without a model or without data are skipped, but they still count in `i`, so
            // the ones after them keep their columns and CLUT rows.
            if (entry.ModelFlag() == 0 || entry.DataOffset() <= FBattleSceneGraphicsEntry::NoOffset)
                continue;
            TResult<FBattleModel> model = ReadSceneModelEntry(*scene, static_cast<std::int64_t>(i));
            if (!model)
                return std::move(model).Error();
            // The CLUT row follows the entry number: entry 2 uses row 451 + 2 = 453.
            const FModelPlacement placement{static_cast<std::int16_t>(columns.Columns[i]), SceneImageRow, 0,
                                            static_cast<std::int16_t>(SceneClutRow + i)};
            Append(list, ListModelTextures(vram, *model, placement));
        }
        return list;
    }
    case 2:
    {
        TResult<FBattleModel> model = ReadGearVariant(disc, index, tables, a, b);
        if (!model)
            return std::move(model).Error();
        // Only the image column and row come from the first gear place; the CLUT is put at column
        // 0 of row 448 instead of the place's own.
        const FModelPlacement placement{gearPlaces[0][0], gearPlaces[0][1], 0, GearClutRow};
        return ListModelTextures(vram, *model, placement);
    }
    case 3:
    {
        TResult<FBattleModel> model = ReadSpecialModel(disc, index, a);
        if (!model)
            return std::move(model).Error();
        return ListModelTextures(vram, *model, SpecialModelPlacement);
    }
    default:
        return std::vector<FTextureUse>{};
    }
}

} // namespace Varnoth
