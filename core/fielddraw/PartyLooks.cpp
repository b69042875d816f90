// The party's looks: the per-position looks worked out once a frame, the look sprites drawn in the party
// and gear actors' places, and the formation that lets the drawing show the stored party order.

#include "core/fielddraw/PartyLooks.h"

#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/formats/PaletteRecolour.h"
#include "core/state/GameRecord.h"
#include "core/state/TextCodeOptions.h"

namespace Varnoth
{

namespace
{

// Directory 4: a character's own field sprite is file c + 5 (a gear's 16 + g + 5).
constexpr std::int32_t LookFileDirectory = 4;
constexpr std::int32_t LookFileBase = 5;
// The characters that have a look of their own.
constexpr std::int32_t LookCharacters = 11;
// The animations a look copy may play: a party member's fifteen, a gear's or a map pilot's first four.
constexpr std::int32_t PartyAnimationLimit = 15;
constexpr std::int32_t GearAnimationLimit = 4;
constexpr std::int32_t LookScale = 4096;
// Formation frames after which a steady formation shows the stored order again.
constexpr std::int32_t SteadyFramesNeeded = 8;
// An actor record's flag that hides it from the formation.
constexpr std::uint16_t HiddenActor = 0x20;

bool IsSet(std::uint8_t option) noexcept
{
    return option != 0;
}

// The script state of actor n, or null (none for the 255 of an empty party entry).
const FFieldActorScript* ScriptOf(const FFieldState& field, std::int32_t actor) noexcept
{
    if (actor < 0 || actor == NoPartyMember || static_cast<std::size_t>(actor) >= field.ActorScripts.size())
        return nullptr;
    return &field.ActorScripts[static_cast<std::size_t>(actor)];
}

const FFieldActor* ActorRecordOf(const FFieldState& field, std::int32_t actor) noexcept
{
    if (actor < 0 || actor == NoPartyMember || static_cast<std::size_t>(actor) >= field.Actors.size())
        return nullptr;
    return &field.Actors[static_cast<std::size_t>(actor)];
}

// Whether party slot k holds a gear's sprite (the member rides).
bool Riding(const FFieldState& field, std::size_t k) noexcept
{
    if (field.PartySprites == nullptr)
        return false;
    const std::int32_t code = field.PartySprites->SlotCodes[k];
    return code != NoPartySprite && code >= PartySpriteGearCodes;
}

// The map's sprite file of a number, or null.
const FSpriteFile* MapFileOf(std::span<const FSpriteFile> files, std::optional<std::int32_t> number) noexcept
{
    if (!number || *number < 0 || static_cast<std::size_t>(*number) >= files.size())
        return nullptr;
    return &files[static_cast<std::size_t>(*number)];
}

bool FormationHolds(const FFieldState& field)
{
    const FFieldActorScript* leader = ScriptOf(field, field.PartyActors[0]);
    if (leader == nullptr || (leader->ControlFlags() & ActorControl::Player) == 0 || field.LeaderChanged)
        return false;
    for (std::size_t k = 1; k < 3; ++k)
    {
        if (field.PartyCharacters[k] == NoPartyMember)
            continue;
        const FFieldActorScript* script = ScriptOf(field, field.PartyActors[k]);
        const FFieldActor* actor = ActorRecordOf(field, field.PartyActors[k]);
        if (script == nullptr || actor == nullptr || (script->ControlFlags() & ActorControl::Follower) == 0 ||
            (actor->Flags & HiddenActor) != 0)
            return false;
    }
    for (const FFieldMessageWindow& window : field.MessageWindows)
    {
        if (!window.InUse)
            continue;
        for (std::size_t k = 0; k < 3; ++k)
            if (field.PartyCharacters[k] != NoPartyMember && window.Owner == field.PartyActors[k])
                return false;
    }
    return true;
}

} // namespace

std::optional<std::int32_t> PartyPositionOf(const FFieldState& field, std::int32_t actor) noexcept
{
    // 255 marks an empty entry, never an actor.
    if (actor < 0 || actor == NoPartyMember)
        return std::nullopt;
    for (std::size_t k = 0; k < 3; ++k)
        if (field.PartyActors[k] == actor || field.GearActorOf[k] == actor)
            return static_cast<std::int32_t>(k);
    return std::nullopt;
}

FPartyLooks::FPartyLooks(const FIso9660* disc, const FDiscFileIndex* index)
    : Disc(disc), Index(index),
      Slots(PartyLookSlotCount, PartyLookCellsX, PartyLookCellsY, PartyLookClutX, PartyLookClutY)
{
}

const FSpriteFile* FPartyLooks::LookFile(std::int32_t file, bool recolour)
{
    const std::uint32_t key = static_cast<std::uint32_t>(file) + (recolour ? RecolouredLookKey : 0);
    if (const auto found = LookFiles.find(key); found != LookFiles.end())
        return found->second.get();
    std::unique_ptr<FSpriteFile>& entry = LookFiles[key];
    if (Disc == nullptr || Index == nullptr)
        return nullptr;
    TResult<FSpriteFile> loaded = LoadSpriteFile(*Disc, *Index, LookFileDirectory, file);
    if (!loaded || loaded->IsCompact())
        return nullptr;
    if (recolour)
        RecolourSpriteFilePalettes(loaded->Bytes);
    entry = std::make_unique<FSpriteFile>(std::move(loaded).Value());
    return entry.get();
}

const FPilotPersonaSprite* FPartyLooks::PilotPersonaSprite()
{
    if (PilotLoaded == 0 && PilotFailed == 0)
    {
        TResult<FPilotPersonaSprite> loaded = Disc != nullptr && Index != nullptr
                                                  ? LoadMap682PilotSprite(*Disc, *Index)
                                                  : TResult<FPilotPersonaSprite>(FError("no disc"));
        if (loaded)
        {
            PilotPersona = std::move(loaded).Value();
            PilotLoaded = 1;
        }
        else
            PilotFailed = 1;
    }
    return PilotPersona ? &*PilotPersona : nullptr;
}

void FPartyLooks::Update(const FFieldState& field, const FPartyOrder& order, const FTextCodeOptions& options,
                         bool inStoredOrder)
{
    // 1. Nothing shown differently.
    Replacement.fill(-1);
    Display.fill(-1);
    Recolour.fill(0);
    Pilot.fill(0);

    // 2-3. The party as it is drawn: the stored order arranged within the walking and the riding members.
    FPartyOrder::FSlots riding{};
    for (std::size_t k = 0; k < 3; ++k)
        riding[k] = Riding(field, k) ? 1 : 0;
    const FPartyOrder::FSlots party =
        inStoredOrder ? order.ArrangeSlots(field.PartyCharacters, riding) : field.PartyCharacters;

    // 4. Each position whose new character differs from the field's, or whose look an option changes.
    for (std::size_t k = 0; k < 3; ++k)
    {
        const std::uint8_t x = party[k];
        if (x >= LookCharacters)
            continue;
        const std::uint8_t o = field.PartyCharacters[k];
        if (x != o)
            Replacement[k] = x;
        const std::uint8_t s = MapTextControlCode(options, x);
        const bool recolour = x == 1 && IsSet(options.C);
        const bool pilot = x == 0 && IsSet(options.D);
        if (s != o || recolour || pilot)
        {
            Display[k] = s;
            Recolour[k] = recolour ? 1 : 0;
            Pilot[k] = pilot ? 1 : 0;
        }
    }
}

std::optional<FLookSprite> FPartyLooks::LookSpriteFor(FFieldState& field,
                                                      std::span<const FSpriteFile> mapFiles,
                                                      std::int32_t actor, const FSprite& sprite,
                                                      bool pilotsPresent, std::uint32_t step, FVram& vram)
{
    // 1. A party position that shows another look, and a sprite that shows a frame of a file.
    const std::optional<std::int32_t> position = PartyPositionOf(field, actor);
    if (!position || Display[static_cast<std::size_t>(*position)] < 0)
        return std::nullopt;
    const auto k = static_cast<std::size_t>(*position);
    const FSpriteFile* own = sprite.OwnFile;
    if (sprite.BuiltParts() == 0 || own == nullptr || field.PartySprites == nullptr ||
        field.GameState == nullptr)
        return std::nullopt;

    const FSpriteFile* look = nullptr;
    const FVramImage* place = nullptr;
    std::int32_t limit = PartyAnimationLimit;
    std::int32_t value = Display[k];
    bool gear = false;
    std::int32_t slot = *position;
    if (own == &field.PartySprites->Slots[k])
    {
        // 2. The actor shows its party sprite: the member's or its gear's.
        const std::int32_t code = field.PartySprites->SlotCodes[k];
        if (code == NoPartySprite)
            return std::nullopt;
        if (code >= PartySpriteGearCodes)
        {
            if (Replacement[k] < 0)
                return std::nullopt;
            const std::optional<std::int32_t> gearCode =
                PartySpriteFileOf(*field.GameState, Replacement[k], true);
            if (!gearCode)
                return std::nullopt;
            look = LookFile(*gearCode + LookFileBase, false);
            limit = GearAnimationLimit;
            value = *gearCode - PartySpriteGearCodes;
            gear = true;
        }
        else if (Pilot[k] != 0)
        {
            if (const FPilotPersonaSprite* persona = PilotPersonaSprite())
            {
                look = &persona->File;
                place = &persona->Image;
            }
        }
        else
            look = LookFile(Display[k] + LookFileBase, Recolour[k] != 0);
    }
    else
    {
        // 3. A riding member's map pilot sprite, unless the detailed pilots draw the pilots.
        if (pilotsPresent || field.GearMode == 0 || actor != field.PartyActors[k])
            return std::nullopt;
        const FSpriteFile* oldFile =
            MapFileOf(mapFiles, SpriteFileOfPartySlot(field.PartyCharacters[k], field.GearMode));
        const FSpriteFile* newFile = MapFileOf(mapFiles, SpriteFileOfPartySlot(Display[k], field.GearMode));
        if (oldFile == nullptr || newFile == nullptr || own != oldFile)
            return std::nullopt;
        look = newFile;
        slot = *position + 3;
        limit = GearAnimationLimit;
    }

    // 4. The actor's animation, from its own file, within the limit and in both files.
    if (look == nullptr)
        return std::nullopt;
    const FSequenceBinding* binding = sprite.ActiveBinding();
    const std::int32_t h = sprite.AnimationNumber();
    if (binding == nullptr || binding->File != own || h < 0 || h >= limit || own->AnimationCount() <= h ||
        look->AnimationCount() <= h)
        return std::nullopt;

    // 5. The copy, stepped unless the actor's animation is held.
    bool advance = true;
    if (const FFieldActorScript* script = ScriptOf(field, actor))
        advance = (script->StatusFlags() & ActorStatus::OnLadder) == 0 &&
                  (script->ControlFlags() & ActorControl::Held) == 0;
    FSprite* copy =
        Slots.SetSlot(slot, look, h, sprite, advance, LookScale, step, field.ArctanTable, vram, place);
    if (copy == nullptr)
        return std::nullopt;
    return FLookSprite{copy, value, gear};
}

FLookFileChoice FPartyLooks::LookFileFor(const FFieldState& field, std::int32_t actor)
{
    const std::optional<std::int32_t> position = PartyPositionOf(field, actor);
    if (!position || Display[static_cast<std::size_t>(*position)] < 0)
        return {};
    const auto k = static_cast<std::size_t>(*position);
    if (Pilot[k] != 0)
    {
        if (const FPilotPersonaSprite* persona = PilotPersonaSprite())
            return {&persona->File, &persona->Image};
        return {};
    }
    if (Recolour[k] != 0)
        return {LookFile(Display[k] + LookFileBase, true), nullptr};
    return {};
}

std::optional<std::int32_t> FPartyLooks::DisplayCharacterOf(const FFieldState& field,
                                                            std::int32_t actor) const
{
    const std::optional<std::int32_t> position = PartyPositionOf(field, actor);
    if (!position || Display[static_cast<std::size_t>(*position)] < 0)
        return std::nullopt;
    return Display[static_cast<std::size_t>(*position)];
}

void FPartyLooks::ReleaseAll()
{
    Slots.ReleaseAll();
}

void UpdatePartyFormationState(FPartyFormationState& state, const FFieldState& field)
{
    if (!FormationHolds(field))
    {
        state.SteadyFrames = 0;
        state.Shown = 0;
    }
    else if (state.Known == 0 || field.InputFreeze != 0)
    {
        state.SteadyFrames = SteadyFramesNeeded;
        state.Shown = 1;
    }
    else
    {
        state.SteadyFrames =
            state.SteadyFrames < SteadyFramesNeeded ? state.SteadyFrames + 1 : SteadyFramesNeeded;
        if (state.SteadyFrames >= SteadyFramesNeeded)
            state.Shown = 1;
    }
    state.Known = 1;
}

} // namespace Varnoth
