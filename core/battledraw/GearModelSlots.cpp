/*
 * Brings battle models into object slots: gear models from bytes in memory, party gears through
 * queued tasks, the special model, and the sequence extensions an object may hold. A party gear
 * passes through QueueGearModelLoad, a task run that reads its files into PartyGearFiles, and a
 * later run that makes the model in a free video memory place. GearFilesWaiting holds back the
 * next read until the waiting files are used, and GearLoadsQueued shows when the last model is
 * made, which TakePendingSignal then reports once. An extension goes from RequestHostRecord
 * through ReadExtensionImages to ReleaseSlotModel. Problems go to Fail, and the method returns at
 * once.
 */
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleObjectsHost.h"
#include "core/state/TextCodeOptions.h"

#include <algorithm>
#include <string>
#include <utility>

namespace Varnoth
{
namespace
{

// The palette row of party gear N's model: 448 + N.
constexpr std::int16_t PartyGearClutRow = 448;
constexpr std::int32_t PartyGearPlaceCount = 3;
// The special model's place in VRAM.
constexpr FModelPlacement SpecialModelPlacement{768, 256, 0, 475};
// Where an extension's images go: page images from (896, 256), palettes from (0, 464).
constexpr FModelPlacement ExtensionImagePlacement{896, 256, 0, 464};
// The gear whose model is drawn over gear 2's skeleton while the fix switches' fourth byte is on.
constexpr std::uint8_t PairedOverSecondGear = 10;
constexpr std::int32_t SecondGear = 2;
constexpr std::int32_t LastCombatantSlot = 10;

bool IsPartySlot(std::int32_t slot) noexcept
{
    return slot >= 0 && slot < static_cast<std::int32_t>(PartySlotCount);
}

// The variant of party member N's gear: the byte after its gear number in its combatant record (which the
// rules count as a usage step).
std::int32_t MemberGearVariant(const FBattleRulesState& rules, std::int32_t slot) noexcept
{
    return rules.Combatants[static_cast<std::size_t>(slot)].UsageStepA();
}

// The bytes from start to end of a file, both clipped to it.
FByteSpan ClippedRange(FByteSpan bytes, std::uint32_t start, std::uint32_t end) noexcept
{
    // With 100 bytes, a range of 90 to 120 gives the last 10; a range that starts past the end, or
    // ends before it starts, gives an empty span.
    const std::size_t from = std::min<std::size_t>(start, bytes.size());
    const std::size_t to = std::min<std::size_t>(end, bytes.size());
    return to > from ? bytes.subspan(from, to - from) : FByteSpan{};
}

// The 16-bit effect set id at sound start + 20 of an extension's bytes, when they reach sound start + 22.
std::optional<std::uint16_t> ExtensionEffectSetId(const FExtensionRecord& extension) noexcept
{
    const FByteSpan bytes = extension.Extension.MotionPack.Bytes;
    const std::uint64_t start = extension.SoundStart();
    // The sum is made in 64 bits, so a start near the 32-bit limit can't wrap round and pass the
    // check.
    if (start + 22 > bytes.size())
        return std::nullopt;
    return LoadU16Le(bytes.data() + start + 20);
}

// A place word plus an offset, in the 16 bits VRAM coordinates keep.
std::int16_t OffsetPlace(std::int16_t place, std::int16_t offset) noexcept
{
    // Adding as unsigned keeps the low 16 bits, so a negative offset still works: 896 plus -128
    // gives 768.
    return static_cast<std::int16_t>(
        static_cast<std::uint16_t>(static_cast<std::uint16_t>(place) + static_cast<std::uint16_t>(offset)));
}

} // namespace

// Settles the model first, then the motion, and hands both to MakeObject. With ShareModel set,
// modelBytes is not read at all.
void FBattleObjects::ReadGearModelSlot(std::int32_t slot, std::uint32_t flags, FByteSpan motionBytes,
                                       FByteSpan modelBytes, std::int16_t imageX, std::int16_t imageY,
                                       std::int16_t clutY)
{
    std::shared_ptr<const FGearModelPack> model;
    if ((flags & MakeFlag::ShareModel) != 0)
    {
        // LastModel is set only when the previous object was made with KeepModel; without that
        // flag it is emptied below, and sharing fails here.
        if (LastModel == nullptr)
        {
            Fail(JoinText("slot ", slot, " shares a model the last object made let go"));
            return;
        }
        model = LastModel;
    }
    else
    {
        TResult<FGearModelPack> parsed = ParseGearModelPack(modelBytes);
        if (!parsed)
        {
            Fail(JoinText("slot ", slot, "'s model: ", parsed.ErrorText()));
            return;
        }
        model = std::make_shared<const FGearModelPack>(std::move(*parsed));
    }

    FGearMotionPack* motion = nullptr;
    // The cached motion is matched by the address of its bytes, not their contents, so equal bytes
    // held elsewhere are parsed again.
    if ((flags & MakeFlag::ReuseMotion) != 0 && CachedMotion != nullptr &&
        CachedMotionBytes.data() == motionBytes.data())
    {
        motion = CachedMotion;
    }
    else
    {
        TResult<FGearMotionPack> parsed = ParseGearMotionPack(FBytes(motionBytes.begin(), motionBytes.end()));
        if (!parsed)
        {
            Fail(JoinText("slot ", slot, "'s sequences: ", parsed.ErrorText()));
            return;
        }
        motion = AddMotionRecord(std::move(*parsed));
        CachedMotion = motion;
        CachedMotionBytes = motionBytes;
    }

    // LastModel must take its share before the call below moves the pointer away, or it would be
    // left null.
    if ((flags & MakeFlag::KeepModel) != 0)
        LastModel = model;
    else
        LastModel.reset();
    MakeObject(slot, flags, motion, std::move(model), FModelPlacement{imageX, imageY, 0, clutY});
}

void FBattleObjects::QueueGearModelLoad(std::int32_t partySlot)
{
    if (Tasks == nullptr)
    {
        Fail("a gear's model is queued without the kernel's tasks to load it");
        return;
    }
    // The list holds each task through its own pointer, so a task's address stays the same when
    // the list grows while the kernel refers to it.
    FGearModelLoadTask& task =
        *QueuedLoads.emplace_back(std::make_unique<FGearModelLoadTask>(*this, partySlot));
    // The entry is added with NewEntriesActive at 0, and the earlier value is put back so that
    // entries added later by others aren't affected.
    const std::uint8_t taskFlag = Tasks->NewEntriesActive;
    Tasks->NewEntriesActive = 0;
    Tasks->AddTask(task, nullptr);
    Tasks->NewEntriesActive = taskFlag;
    ++GearLoadsQueued;
}

// Works over two runs: the first one to find no files waiting reads this gear's files and sets
// Done, and the next one removes the task and makes the model.
void FGearModelLoadTask::Run()
{
    if (Done != 0)
    {
        // The engine's tick steps past a task entry removed while it runs, and the task itself lives on in
        // the module's list of queued loads.
        if (Objects->Tasks != nullptr)
            Objects->Tasks->RemoveTask(*this);
        Objects->MakePartyGearModel(PartySlot);
        return;
    }
    // Only one gear's files wait at a time. With three tasks queued, the first read raises the
    // count to 1 and the others return here until MakePartyGearModel lowers it.
    if (Objects->GearFilesWaiting != 0)
        return;
    Objects->ReadPartyGearModelFiles(PartySlot);
    Done = 1;
}

void FBattleObjects::ReadPartyGearModelFiles(std::int32_t partySlot)
{
    if (!IsPartySlot(partySlot))
    {
        Fail(JoinText("a gear model is read for slot ", partySlot, ", past the party's"));
        return;
    }
    if (Rules == nullptr || Host == nullptr)
    {
        Fail(JoinText("a gear model is read for slot ", partySlot, " without the rules or the host"));
        return;
    }

    const FTextCodeOptions options = Rules->GetCharacterOptions();
    const std::uint8_t gear = Rules->Combatants[static_cast<std::size_t>(partySlot)].GearNumber();

    // A null FixSwitches counts as switched on. Gear 10 then loads gear 2, variant 0, as the main
    // files, and its own files become the partner.
    const bool pairedOverSecond =
        gear == PairedOverSecondGear && (FixSwitches == nullptr || (*FixSwitches)[3] != 0);
    const std::int32_t mainGear = pairedOverSecond ? SecondGear : RemapTextCode(options, gear);
    const std::int32_t variant = pairedOverSecond ? 0 : MemberGearVariant(*Rules, partySlot);
    TResult<FBattleModel> files = Host->ReadGearVariant(mainGear, variant);
    if (!files)
    {
        Fail(files.ErrorText());
        return;
    }

    // Moves the second set's packs into the main files, so `second` must not be used afterwards.
    // The last argument is 1 only for a partner that comes from a scene.
    const auto takePartner = [&](FBattleModel& second, std::uint8_t selfPairing)
    {
        files->Partner =
            FPerformerPartner{static_cast<std::uint8_t>(mainGear), gear, std::move(second.ModelPack),
                              std::move(second.MotionPack), selfPairing};
    };
    if (pairedOverSecond || IsFlaggedTextCode11(options, gear))
    {
        TResult<FBattleModel> second = Host->ReadGearVariant(gear, 0);
        if (!second)
        {
            Fail(second.ErrorText());
            return;
        }
        takePartner(*second, 0);
    }
    else if (options.D != 0 && (gear == 0 || gear == 1 || gear == 15))
    {
        // A gear with no entry in the pairing table goes on without a partner; this is not a
        // failure.
        if (const FGearPairing* pairing = FindSingleGearPairing(gear))
        {
            TResult<FBattleModel> second = Host->ReadSceneModels(pairing->Scene, pairing->SceneEntry);
            if (!second)
            {
                Fail(second.ErrorText());
                return;
            }
            takePartner(*second, 1);
        }
    }

    // Reached only when all the reads succeeded, so a failed read leaves both the slot's files and
    // the count as they were.
    PartyGearFiles[static_cast<std::size_t>(partySlot)] = std::move(*files);
    ++GearFilesWaiting;
}

void FBattleObjects::MakePartyGearModel(std::int32_t partySlot)
{
    if (!IsPartySlot(partySlot) || !PartyGearFiles[static_cast<std::size_t>(partySlot)])
    {
        Fail(JoinText("a gear model is made for slot ", partySlot, " without its files read"));
        return;
    }
    // Takes the lowest clear bit: with GearPlaceBits at 5 (places 0 and 2 taken) the loop stops at
    // 1 and the bits become 7.
    std::int32_t place = 0;
    while (place < PartyGearPlaceCount && (GearPlaceBits & (1u << place)) != 0)
        ++place;
    if (place == PartyGearPlaceCount)
    {
        Fail("a fourth gear model takes a VRAM place past the three");
        return;
    }
    if (GearPlaces == nullptr)
    {
        Fail(JoinText("a gear model is made for slot ", partySlot, " without the gear places"));
        return;
    }
    GearPlaceBits = static_cast<std::uint16_t>(GearPlaceBits | (1u << place));
    PartyGearPlaces[static_cast<std::size_t>(partySlot)] = static_cast<std::int8_t>(place);

    // The image position follows the place found, but the palette row follows the party slot: slot
    // 2 in place 0 still uses row 450.
    const std::array<std::int16_t, 4>& gearPlace = (*GearPlaces)[static_cast<std::size_t>(place)];
    const FModelPlacement placement{gearPlace[0], gearPlace[1], 0,
                                    static_cast<std::int16_t>(PartyGearClutRow + partySlot)};
    // Moving out of the optional leaves it engaged, so the reset is what makes the check at the
    // top refuse to make this model twice.
    FBattleModel files = std::move(*PartyGearFiles[static_cast<std::size_t>(partySlot)]);
    PartyGearFiles[static_cast<std::size_t>(partySlot)].reset();
    LoadObjectModel(partySlot, std::move(files), placement);
    if (Host != nullptr)
        Host->CreateSlotActor(static_cast<std::uint8_t>(partySlot));
    --GearFilesWaiting;
    // Tested before the decrement, so 1 means this is the last queued load. With three queued, the
    // first two leave the signal alone and the third raises it.
    if (GearLoadsQueued == 1)
        GearModelsReady = 1;
    --GearLoadsQueued;
}

// Keeps the files in SpecialModelFiles for MakeSpecialModel to use; a failed read leaves what was
// there before.
void FBattleObjects::RequestHostRecordAt(std::int32_t model, std::int32_t)
{
    if (Host == nullptr)
    {
        Fail(JoinText("special model ", model, " is read without the host"));
        return;
    }
    TResult<FBattleModel> files = Host->ReadSpecialModel(model);
    if (!files)
    {
        Fail(files.ErrorText());
        return;
    }
    SpecialModelFiles = std::move(*files);
}

void FBattleObjects::MakeSpecialModel(std::int32_t sequence, std::uint16_t mask)
{
    // Only sequence 2 loads the model, using up the files read earlier. Any other sequence is
    // performed directly on what the slot already holds.
    if (sequence == 2)
    {
        if (!SpecialModelFiles)
        {
            Fail("a special model is made without its files read");
            return;
        }
        FBattleModel files = std::move(*SpecialModelFiles);
        SpecialModelFiles.reset();
        LoadObjectModel(SpecialModelSlot, std::move(files), SpecialModelPlacement);
    }
    PerformSequence(SpecialModelSlot, mask, sequence);
}

void FBattleObjects::RequestHostRecord(FBattleObject& object, std::int32_t extension, std::int32_t)
{
    if (Host == nullptr)
    {
        Fail(JoinText("sequence extension ", extension, " is read without the host"));
        return;
    }
    TResult<FSequenceExtension> read = Host->ReadSequenceExtension(extension);
    if (!read)
    {
        Fail(read.ErrorText());
        return;
    }
    // The object only points at the record. It is set after a successful read, so a failure leaves
    // the earlier pointer in place.
    object.Extension = AddExtensionRecord(FExtensionRecord{std::move(*read), 0});
}

// Handles images, sound effects and sprites in that order; a section whose start equals its end is
// absent. ExtensionRead is set only once images and sounds have passed.
void FBattleObjects::ReadExtensionImages(FBattleObject& object)
{
    FExtensionRecord* const extension = object.Extension;
    if (extension == nullptr || Host == nullptr)
        return;
    const FByteSpan bytes = extension->Extension.MotionPack.Bytes;

    if (extension->ImageStart() != extension->ImageEnd())
    {
        TResult<std::vector<FModelTexture>> textures = ParseGearTextureList(bytes, extension->ImageStart());
        if (!textures)
        {
            Fail(JoinText("an extension's images: ", textures.ErrorText()));
            return;
        }
        for (FModelTexture& texture : *textures)
        {
            // Palettes and page images have separate origins: a palette with offset (16, 2) goes
            // to (16, 466), a page image with the same offset to (912, 258).
            const bool clut = texture.IsClut();
            FVramImage image;
            image.X = static_cast<std::uint16_t>(OffsetPlace(
                clut ? ExtensionImagePlacement.ClutX : ExtensionImagePlacement.ImageX, texture.OffsetX));
            image.Y = static_cast<std::uint16_t>(OffsetPlace(
                clut ? ExtensionImagePlacement.ClutY : ExtensionImagePlacement.ImageY, texture.OffsetY));
            image.Width = texture.Width;
            image.Height = texture.Height;
            image.Units = std::move(texture.Texels);
            Host->UploadImage(image, static_cast<std::int16_t>(image.X), static_cast<std::int16_t>(image.Y));
        }
    }

    // Cleared first, so nothing from an earlier extension is taken for this one's.
    object.ExtensionEffectsLoaded = 0;
    object.ExtensionEffectSetPresent = 0;
    if (const std::optional<std::uint16_t> id = ExtensionEffectSetId(*extension))
    {
        object.ExtensionEffectSet = *id;
        object.ExtensionEffectSetPresent = 1;
    }

    if (extension->SoundStart() != extension->SoundEnd())
    {
        if (object.ExtensionEffectSetPresent == 0)
        {
            Fail("an extension's sound effects lie past it");
            return;
        }
        // A set the host already has isn't loaded again, and ExtensionEffectsLoaded stays 0, so
        // ReleaseSlotModel won't unload a set this object didn't load.
        if (!Host->HasEffectSet(object.ExtensionEffectSet))
        {
            Host->LoadEffectSet(ClippedRange(bytes, extension->SoundStart(), extension->SoundEnd()), 0, 0);
            object.ExtensionEffectsLoaded = 1;
        }
    }

    object.ExtensionRead = 1;

    if (extension->SpriteStart() != extension->SpriteEnd())
        Host->LoadEventSprites(FSpriteSourceRecord{bytes, extension->SpriteStart(), extension->SpriteEnd()});
}

void FBattleObjects::ReleaseSlotModel(FBattleObject& object)
{
    FExtensionRecord* const extension = object.Extension;
    if (extension == nullptr)
        return;
    // The unload must come before LetGoModel, because the range passed is a view into the motion
    // pack's own bytes.
    if (object.ExtensionEffectsLoaded != 0 && object.ExtensionEffectSetPresent != 0)
    {
        if (Host != nullptr)
            Host->UnloadEffectSet(ClippedRange(extension->Extension.MotionPack.Bytes, extension->SoundStart(),
                                               extension->SoundEnd()),
                                  0, 0);
        object.ExtensionEffectsLoaded = 0;
    }
    LetGoModel(&extension->Extension.MotionPack);
    object.Extension = nullptr;
    object.ExtensionRead = 0;
}

void FBattleObjects::ReleaseAllSlotModels()
{
    // Slots 0 to 10 inclusive; the loop ends at the first fault, leaving later slots as they are.
    for (std::int32_t slot = 0; slot <= LastCombatantSlot && !HasFault(); ++slot)
    {
        FObjectSlot& object = Slots[static_cast<std::size_t>(slot)];
        if (object && IsInUse(slot) && object->Extension != nullptr)
            ReleaseSlotModel(*object);
    }
}

std::uint8_t FBattleObjects::TakePendingSignal() noexcept
{
    // Reading clears the signal, so each raise is seen by one caller only.
    return std::exchange(GearModelsReady, std::uint8_t{0});
}

} // namespace Varnoth
