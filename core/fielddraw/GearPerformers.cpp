// The gear performer set: its entries, records, model sets and texture places, and the prepare steps that
// decide each frame whether a sprite actor is drawn as its gear.

#include "core/fielddraw/GearPerformers.h"

#include "core/battle/BattleSceneGraphics.h"
#include "core/field/FieldSession.h"
#include "core/fielddraw/PartySprites.h"
#include "core/gear/SceneModels.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/Vram.h"
#include "core/state/GameState.h"
#include "core/state/TextCodeOptions.h"

#include <cmath>
#include <limits>

namespace Varnoth
{
namespace
{

// The Battle program's table holds gears 0 to 18.
constexpr std::int32_t TableGears = 19;
// A sprite whose state word's low byte is below this has no parts built.
constexpr std::uint32_t BuiltSpriteState = 4;
// The sprite's flag byte: bit 0 the world map draws the gear untinted, bit 1 never a gear.
constexpr std::uint8_t UntintedGear = 1;
constexpr std::uint8_t NeverAGear = 2;
// Frame durations are measured against the console's 12,288 (three quarters of 16,384).
constexpr float DurationUnit = 12288.0f;
// On the world map a sequence's frame at least this fraction of the sequence's shortest runs at full pace.
constexpr float FullPace = 0.85f;

// The model sets light their parts by the back colour alone (60 in the light setup's bytes, times 16).
FModelLightState PerformerLight() noexcept
{
    FModelLightState light;
    light.Block.BackColour = {960, 960, 960};
    light.Given = true;
    return light;
}

FTextCodeOptions OptionsOf(const std::array<std::uint8_t, 4>& bytes) noexcept
{
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// The gear code through the options' remap (11 and 16 to 3 while the first is set); a code past a byte is
// no gear the options know.
std::int32_t RemapGear(const FTextCodeOptions& options, std::int32_t gear) noexcept
{
    if (gear < 0 || gear > 255)
        return gear;
    return RemapTextCode(options, static_cast<std::uint8_t>(gear));
}

// 2^shift as a float (shift 0-31), so that a shifted duration or length cannot overflow.
float ShiftFactor(std::uint32_t shift) noexcept
{
    return std::ldexp(1.0f, static_cast<int>(shift & 31));
}

// The motion kind of a party gear's sequence n: its first four sequences are kinds 1-4; a later one takes
// the kind of the first of sequences 0, 2, 3, 1 and 0 it repeats (by its program, then by its first
// frame); 0 for a sequence past the table or of a table of four sequences or fewer.
std::uint8_t PartyMotionKind(const FSpriteAnimationBytes& a, std::int32_t n) noexcept
{
    if (n < 4)
        return static_cast<std::uint8_t>(n + 1);
    const std::int32_t count = a.File->U8(a.SequenceTable) & 0x3F;
    if (n >= count || count <= 3)
        return 0;
    if (SequenceDataStart(a, n) == SequenceDataStart(a, 0))
        return 1;
    const std::int32_t frame = SequenceFirstFrame(a, n, 0);
    for (const std::int32_t k : {2, 3, 1, 0})
        if (SequenceFirstFrame(a, k, 0) == frame)
            return static_cast<std::uint8_t>(k + 1);
    return n == 4 ? 1 : 0;
}

} // namespace

FModelPlacement PerformerTexturePlacement(std::int32_t place) noexcept
{
    const std::int32_t x = place < 8 ? (place + 8) * 64 : (place - 8) * 64;
    const std::int32_t y = place < 8 ? 512 : 768;
    return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0,
            static_cast<std::int16_t>(place + 520)};
}

const FModelLightSetup& DefaultLightSetup() noexcept
{
    static const FModelLightSetup setup = []
    {
        FModelLightSetup made;
        made.LightMatrix.At(0, 0) = 504;
        made.LightMatrix.At(0, 1) = -4083;
        made.LightMatrix.At(0, 2) = -504;
        for (int row = 0; row < 3; ++row)
            made.ColourMatrix.At(row, 0) = 2048;
        made.BackColour = {60, 60, 60};
        return made;
    }();
    return setup;
}

FGearPerformers::FGearPerformers(const FIso9660* disc, const FDiscFileIndex* index,
                                 std::span<const FKnownGearSprite> knownSprites)
    : Disc(disc), Index(index), KnownRows(knownSprites)
{
}

FGearPerformers::~FGearPerformers() = default;

void FGearPerformers::BeginFrame() noexcept
{
    for (FGearPerformerEntry& entry : Entries)
    {
        entry.DrawnLastFrame = entry.DrawnThisFrame;
        entry.DrawnThisFrame = 0;
    }
}

void FGearPerformers::Clear()
{
    for (FPerformerModelSet& set : ModelSets)
        for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
            set.Models->FreeModel(n);
    Entries.clear();
    for (const std::unique_ptr<FGearRecord>& record : Records)
        record->TexturePlace = -1;
    TexturePlacesUsed = 0;
    KnownSprites.clear();
    KnownSpritesSerial = -1;
}

std::uint32_t FGearPerformers::ChangeKey() const noexcept
{
    auto key = static_cast<std::uint32_t>(ChangeCounter);
    for (const FPerformerModelSet& set : ModelSets)
        key += static_cast<std::uint32_t>(set.Models->ChangeCounter);
    return key;
}

std::optional<std::int32_t> FGearPerformers::SlotIdOf(std::int32_t key) const noexcept
{
    const FGearPerformerEntry* entry = FindEntry(key);
    if (entry == nullptr || entry->ModelSet < 0 || entry->Slot < 0)
        return std::nullopt;
    return 10 * entry->ModelSet + 10 + entry->Slot;
}

std::pair<const FGearPerformerEntry*, bool> FGearPerformers::IsRunning(std::int32_t key) const noexcept
{
    const FGearPerformerEntry* entry = FindEntry(key);
    const bool running = entry != nullptr && entry->DrawnThisFrame != 0 && entry->PoseSet != nullptr &&
                         entry->MotionKind == 3 && entry->PoseSet->Locomotion != 0;
    return {entry, running};
}

std::pair<const FGearPerformerEntry*, bool> FGearPerformers::IsStriding(std::int32_t key) const noexcept
{
    const FGearPerformerEntry* entry = FindEntry(key);
    const bool striding =
        entry != nullptr && entry->DrawnThisFrame != 0 && entry->PoseSet != nullptr && entry->GearByte >= 0 &&
        ((entry->MotionKind == 3 && entry->PoseSet->Locomotion == 0) || entry->MotionKind == 4);
    return {entry, striding};
}

FGearPerformerEntry* FGearPerformers::FindEntry(std::int32_t key) noexcept
{
    for (FGearPerformerEntry& entry : Entries)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

const FGearPerformerEntry* FGearPerformers::FindEntry(std::int32_t key) const noexcept
{
    for (const FGearPerformerEntry& entry : Entries)
        if (entry.Key == key)
            return &entry;
    return nullptr;
}

FGearPerformerEntry& FGearPerformers::AddEntry(std::int32_t key)
{
    Entries.emplace_back();
    Entries.back().Key = key;
    return Entries.back();
}

void FGearPerformers::RebuildPerformer(FGearPerformerEntry& entry, const FSprite& sprite, FVram& vram)
{
    // 1. What the entry had goes.
    if (entry.ModelSet >= 0 && static_cast<std::size_t>(entry.ModelSet) < ModelSets.size())
        ModelSets[static_cast<std::size_t>(entry.ModelSet)].Models->FreeModel(entry.Slot);
    entry.ModelSet = -1;
    entry.Slot = -1;
    entry.PoseSet = nullptr;
    entry.Started = 0;
    entry.NotReady = 1;

    // 2. The gear records: the row's own gear, or the party's gear drawn over its pairing's scene model, or
    // drawn through another gear, or as itself.
    const FKnownGearSprite* row = entry.Row;
    FGearRecord* first = nullptr;
    FGearRecord* second = nullptr;
    std::int32_t poseGear = entry.GearByte;
    if (row != nullptr && row->PartyGear == 0)
        first = &GearRecordFor(row->Source, row->Gear, row->Variant);
    else
    {
        const std::int32_t gear = row != nullptr ? entry.MappedGear : entry.GearByte;
        // A gear past 16 bits names no gear of the table (nor a record key).
        if (gear < std::numeric_limits<std::int16_t>::min() ||
            gear > std::numeric_limits<std::int16_t>::max())
            return;
        const FTextCodeOptions options = OptionsOf(entry.Options);
        const auto remapped = static_cast<std::int16_t>(RemapGear(options, gear));
        const FGearPairing* pairing = entry.Options[3] != 0 && (gear == 0 || gear == 1 || gear == 15)
                                          ? FindSingleGearPairing(gear)
                                          : nullptr;
        if (pairing != nullptr && pairing->GearA == gear && pairing->GearB == gear)
        {
            first = &GearRecordFor(1, pairing->Scene, pairing->SceneEntry);
            second = &GearRecordFor(0, remapped, 0);
            poseGear = gear;
        }
        else if (gear == 11 && IsFlaggedTextCode11(options, 11))
        {
            first = &GearRecordFor(0, 11, 0);
            second = &GearRecordFor(0, remapped, 0);
            poseGear = gear;
        }
        else
        {
            first = &GearRecordFor(0, remapped, 0);
            poseGear = remapped;
        }
    }

    // 3. and 4. Files read and a pose set that has not failed.
    const std::optional<FSpriteAnimationBytes> animation = SpriteAnimationOf(sprite);
    if (first->Failed != 0 || (second != nullptr && second->Failed != 0) || !animation)
        return;
    FGearPoseSet& poses = FindPoseSet(*this, *first, row, poseGear, second);
    if (poses.Failed != 0)
        return;

    // 5. A texture place for a record not yet placed.
    const bool newPlace = first->TexturePlace < 0;
    if (newPlace && TexturePlacesUsed >= PerformerTexturePlaces)
        return;

    // 6. The lowest free slot of the first set with room, or slot 0 of a new set.
    std::int32_t setIndex = -1;
    std::int32_t slot = -1;
    for (std::size_t m = 0; m < ModelSets.size() && setIndex < 0; ++m)
    {
        const FGearModels& models = *ModelSets[m].Models;
        if (models.LoadedCount >= GearModelsLoadedLimit || models.HasFault())
            continue;
        for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
            if (models.Slot(n) == nullptr)
            {
                setIndex = static_cast<std::int32_t>(m);
                slot = n;
                break;
            }
    }
    if (setIndex < 0)
    {
        FPerformerModelSet made;
        made.Models = std::make_unique<FGearModels>();
        if (made.Models->Begin(1, 0))
            return;
        made.Tints.fill(NeutralTint);
        ModelSets.push_back(std::move(made));
        ChangeCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(ChangeCounter) + 1);
        setIndex = static_cast<std::int32_t>(ModelSets.size() - 1);
        slot = 0;
    }
    FGearModels& models = *ModelSets[static_cast<std::size_t>(setIndex)].Models;

    // 7. and 8. The first record's model placed at its texture place.
    models.Light = PerformerLight();
    const std::int32_t place = newPlace ? TexturePlacesUsed : first->TexturePlace;
    const std::optional<std::string> fault = models.PlaceModelPack(
        slot, first->Files.ModelPack, first->Files.MotionPack, PerformerTexturePlacement(place));
    FGearModelSlot* model = models.Slot(slot);
    if (fault || model == nullptr)
    {
        models.ClearFault();
        models.FreeModel(slot);
        models.ClearPendingUploads();
        first->Failed = 1;
        return;
    }

    // 9. A new place's textures go into the port's own rows.
    if (newPlace)
    {
        FVramImage image;
        for (const FGearTextureUpload& upload : models.Uploads)
        {
            image.X = upload.X;
            image.Y = upload.Y;
            image.Width = static_cast<std::int16_t>(upload.Width);
            image.Height = static_cast<std::int16_t>(upload.Height);
            image.Units.assign(upload.Texels.begin(), upload.Texels.end());
            vram.WriteRect(image);
        }
        first->TexturePlace = place;
        ++TexturePlacesUsed;
    }
    models.ClearPendingUploads();

    // 10. and 11. The model's hidden parts, then the pose set built over it and its bones' visibility.
    ApplyHiddenParts(first->ModelRecord, model->Skeleton);
    if (poses.Built == 0 && !BuildPoseSet(*this, poses, *model))
    {
        poses.Failed = 1;
        models.FreeModel(slot);
        return;
    }
    for (std::size_t bone = 1; bone < poses.BoneVisibility.size() && bone < model->Skeleton.size(); ++bone)
        model->Skeleton[bone].Shown = poses.BoneVisibility[bone];

    // 12. The sprite's frame durations; a sprite whose frames last nothing keeps no slot.
    entry.AverageDuration = AverageFrameDuration(*animation, 0);
    entry.SmallestDuration = MinFrameDuration(*animation);
    if (entry.AverageDuration <= 0)
    {
        models.FreeModel(slot);
        return;
    }
    model->StateWord |= 1;
    model->Visible = 0;
    model->FloorFree = 1;
    entry.PoseSet = &poses;
    entry.ModelSet = setIndex;
    entry.Slot = slot;
    entry.NotReady = 0;
}

FGearRecord& FGearPerformers::GearRecordFor(std::uint8_t source, std::int16_t a, std::int16_t b)
{
    const FGearRecordKey key{source, a, b};
    for (const std::unique_ptr<FGearRecord>& record : Records)
        if (record->Key == key)
            return *record;
    Records.push_back(std::make_unique<FGearRecord>());
    FGearRecord& record = *Records.back();
    record.Key = key;
    record.Failed = 1;
    if (Disc == nullptr || Index == nullptr)
        return record;

    std::optional<FBattleModel> model;
    if (source == 1)
    {
        const TResult<FBattleSceneGraphics> graphics = ReadBattleSceneGraphics(*Disc, *Index, a);
        if (graphics)
            if (TResult<FBattleModel> read = ReadSceneModelEntry(*graphics, b))
                model = std::move(read).Value();
    }
    else if (source == 0)
    {
        // The Battle program's tables are read once; a failure is not retried.
        if (!Files && FilesFailed == 0)
        {
            if (TResult<FGearFileSource> opened = OpenGearFileSource(*Disc, *Index))
                Files.emplace(std::move(opened).Value());
            else
                FilesFailed = 1;
        }
        if (Files && a >= 0 && a < TableGears)
            if (TResult<FBattleModel> read = Files->ReadGearVariant(a, 0))
                model = std::move(read).Value();
    }
    if (!model)
        return record;
    record.ModelRecord = ReadGearModelRecord(model->MotionPack);
    record.Files = std::move(*model);
    record.Failed = record.ModelRecord.EndsAt97 != 0 ? 0 : 1;
    return record;
}

bool PrepareFieldGearPerformer(FGearPerformers& performers, FFieldSession& session, std::int32_t actor,
                               const FSprite& sprite, const FFixedTransform& transform, FVram& vram,
                               std::optional<std::int32_t> gear)
{
    // 1. A built sprite of a script actor with a file of its own.
    if ((sprite.BuildFlags & 0xFF) < BuiltSpriteState || actor < 0 ||
        static_cast<std::size_t>(actor) >= session.State.ActorScripts.size() || sprite.OwnFile == nullptr)
        return false;

    // 2. and 3. The gear byte: the one given, or that of the party's gear sprite the sprite uses; without
    // one the sprite must be a known gear.
    std::int32_t gearByte = -1;
    if (gear)
        gearByte = *gear;
    else if (const FPartySprites* party = session.Environment.PartySprites)
        for (std::size_t k = 0; k < party->Slots.size(); ++k)
            if (sprite.OwnFile == &party->Slots[k])
            {
                const std::int32_t code = party->SlotCodes[k];
                if (code >= PartySpriteGearCodes && code != NoPartySprite)
                    gearByte = code - PartySpriteGearCodes;
                break;
            }
    const FKnownGearSprite* row = nullptr;
    if (gearByte < 0)
    {
        row = performers.KnownSpriteOf(session, sprite);
        if (row == nullptr)
            return false;
    }

    // 4. An actor drawn twice in a frame is its gear at once.
    FGearPerformerEntry* entry = performers.FindEntry(actor);
    if (entry != nullptr && entry->DrawnThisFrame != 0)
        return true;

    // 5. to 7. The motion kind of the sprite's sequence.
    const std::optional<FSpriteAnimationBytes> animation = SpriteAnimationOf(sprite);
    if ((sprite.AnimFlags & 0x80000000u) != 0 || !animation)
        return false;
    const auto sequence = static_cast<std::int32_t>(sprite.AnimFlags >> 24);
    std::uint8_t kind = 0;
    if (row != nullptr)
    {
        if (sequence > 10)
            return false;
        kind = row->MotionKinds[static_cast<std::size_t>(sequence)];
    }
    else
        kind = PartyMotionKind(*animation, sequence);
    if (kind == 0 || (sprite.GearFlags & NeverAGear) != 0)
        return false;

    // 8. to 11. The entry, rebuilt when what it draws changed.
    if (entry == nullptr)
        entry = &performers.AddEntry(actor);
    std::array<std::uint8_t, 4> options{};
    if ((row == nullptr || row->PartyGear != 0) && session.State.TextCodeOptions != nullptr)
    {
        const FTextCodeOptions& held = *session.State.TextCodeOptions;
        options = {held.A, held.B, held.C, held.D};
    }
    std::int16_t mapped = -1;
    if (row != nullptr && row->PartyGear != 0)
    {
        mapped = row->Gear;
        if (mapped == 2 && session.State.GameState != nullptr &&
            GetCharacterByte(*session.State.GameState, 1) == std::optional<std::uint8_t>(10))
            mapped = 10;
    }
    if (entry->Row != row || entry->GearByte != gearByte || entry->MappedGear != mapped ||
        entry->Options != options)
    {
        entry->Row = row;
        entry->GearByte = gearByte;
        entry->MappedGear = mapped;
        entry->Options = options;
        performers.RebuildPerformer(*entry, sprite, vram);
    }
    // A pose set of no height gives no scale: such a gear is not drawn (a built set always has one).
    if (entry->NotReady != 0 || entry->PoseSet == nullptr || entry->PoseSet->Height <= 0)
        return false;

    // 12. Drawn this frame where the sprite stands, at the sprite's size.
    FPerformerModelSet& set = performers.ModelSets[static_cast<std::size_t>(entry->ModelSet)];
    if (session.State.ArctanTable != nullptr)
        set.Models->ArctangentTable = session.State.ArctanTable;
    entry->DrawnThisFrame = 1;
    entry->MotionKind = kind;
    entry->Position = {sprite.X, sprite.Y, sprite.Z};
    entry->DisplacementGiven = 0;
    const FFieldScreen& screen = session.State.Screen;
    entry->ScrollOffset = (screen.SceneryScrollMode & 0x7F) < 2
                              ? std::array<std::int32_t, 2>{screen.SceneryScroll.X, screen.SceneryScroll.Z}
                              : std::array<std::int32_t, 2>{};
    entry->GroundHeight = sprite.Floor;
    entry->Facing =
        static_cast<std::int16_t>(session.State.ActorScripts[static_cast<std::size_t>(actor)].Facing());

    const auto column = [&transform](int row)
    {
        const auto value = static_cast<float>(transform.At(row, 1));
        return value * value;
    };
    const float length = std::sqrt(column(0) + column(1) + column(2));
    const float shift = ShiftFactor(sprite.OffsetShift());
    const FGearPoseSet& poses = *entry->PoseSet;
    entry->Scale = static_cast<float>(entry->AverageDuration) * shift * length / DurationUnit /
                   static_cast<float>(poses.Height);
    entry->HeightOffset = 0.0f;
    const std::int64_t span = std::int64_t{poses.Bottom} + poses.JointExtent;
    if (row != nullptr && row->BendJoints[0] != -1 && row->SpanHigh > row->SpanLow && span > 0)
    {
        const float shifted = length * shift;
        entry->Scale = static_cast<float>(row->SpanHigh - row->SpanLow) * shifted / DurationUnit /
                       static_cast<float>(span);
        entry->HeightOffset = static_cast<float>(row->SpanLow) * shifted / DurationUnit;
    }

    // 13. Tinted by the sprite's colour.
    set.Tints[static_cast<std::size_t>(entry->Slot)] = {sprite.Red, sprite.Green, sprite.Blue};
    return true;
}

bool PrepareGearPerformer(FGearPerformers& performers, std::int32_t key, const FSprite& sprite,
                          const FGearPerformerRequest& request, const FArctangentTable& table, FVram& vram)
{
    if ((sprite.BuildFlags & 0xFF) < BuiltSpriteState || sprite.OwnFile == nullptr || request.Gear < 0)
        return false;
    FGearPerformerEntry* entry = performers.FindEntry(key);
    if (entry != nullptr && entry->DrawnThisFrame != 0)
        return true;
    const std::optional<FSpriteAnimationBytes> animation = SpriteAnimationOf(sprite);
    if ((sprite.AnimFlags & 0x80000000u) != 0 || !animation || (sprite.GearFlags & NeverAGear) != 0)
        return false;

    if (entry == nullptr)
        entry = &performers.AddEntry(key);
    if (entry->Row != nullptr || entry->GearByte != request.Gear || entry->Options != request.Options)
    {
        entry->Row = nullptr;
        entry->GearByte = request.Gear;
        entry->MappedGear = -1;
        entry->Options = request.Options;
        performers.RebuildPerformer(*entry, sprite, vram);
    }
    if (entry->NotReady != 0 || entry->PoseSet == nullptr || entry->PoseSet->Height <= 0)
        return false;

    // A standing sprite in a later sequence runs at the pace of its current frame against the sequence's
    // shortest.
    float pace = 1.0f;
    if (request.Moving == 0 && sprite.AnimFlags >= 0x1000000u)
    {
        const FSpriteFile& file = *animation->File;
        const std::uint64_t frames = animation->FrameTable;
        if (sprite.Frame < (file.U16(frames) & 0x1FF) && entry->SmallestDuration >= 1)
        {
            pace =
                static_cast<float>(file.U8(frames + file.U16(frames + 2 * std::uint64_t{sprite.Frame}) + 3)) /
                static_cast<float>(entry->SmallestDuration);
            if (pace >= FullPace)
                pace = 1.0f;
        }
    }

    FPerformerModelSet& set = performers.ModelSets[static_cast<std::size_t>(entry->ModelSet)];
    set.Models->ArctangentTable = &table;
    entry->DrawnThisFrame = 1;
    entry->MotionKind = request.Moving != 0 ? 3 : 1;
    entry->Position = request.Position;
    entry->DisplacementGiven = 1;
    entry->Displacement = request.Displacement;
    entry->ScrollOffset = {};
    entry->GroundHeight = request.GroundHeight;
    entry->Facing = request.Facing;
    entry->Scale = static_cast<float>(entry->AverageDuration) * ShiftFactor(sprite.OffsetShift()) * pace *
                   request.Scale / static_cast<float>(entry->PoseSet->Height);
    entry->HeightOffset = 0.0f;
    set.Tints[static_cast<std::size_t>(entry->Slot)] =
        (sprite.GearFlags & UntintedGear) != 0 ? NeutralTint
                                               : FModelTint{sprite.Red, sprite.Green, sprite.Blue};
    return true;
}

} // namespace Varnoth
