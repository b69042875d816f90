// The detailed pilots: a riding party member's pilot sprite copied with the member's own field sprite.

#include "core/fielddraw/DetailedPilots.h"

#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/fielddraw/PartySprites.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/fieldscript/FieldActorScript.h"

#include <utility>

namespace Varnoth
{
namespace
{

// The pool's places: slot k's cells at (32 k, 512), its palette at (256, 512 + k).
constexpr std::int16_t PilotCellsX = 0;
constexpr std::int16_t PilotCellsY = 512;
constexpr std::int16_t PilotClutX = 256;
constexpr std::int16_t PilotClutY = 512;
// The disc directory of the party's own sprite files, and the first file of it that holds one.
constexpr std::int32_t CharacterFileDirectory = 4;
constexpr std::int32_t FirstCharacterFile = 5;
// The first flag word's on-foot walk mask, which the party members' own actors carry.
constexpr std::uint32_t PartyMemberActorFlag = 0x400;
// Animations below this number are the pilot sprite's own moves and are copied as they are; a higher one
// is copied only as animation 0, when it is animation 0 under another number.
constexpr std::int32_t CopiedAnimations = 4;

// The position of animation h's record in the file (0 for a number past its table, as the reads give).
std::uint64_t AnimationRecord(const FSpriteFile& file, std::int32_t h) noexcept
{
    const std::uint64_t table = file.AnimationTable;
    return table + file.U16(table + 2 * static_cast<std::uint64_t>(h) + 2);
}

} // namespace

FDetailedPilots::FDetailedPilots(const FIso9660* disc, const FDiscFileIndex* index)
    : Disc(disc), Index(index),
      Slots(DetailedPilotSlotCount, PilotCellsX, PilotCellsY, PilotClutX, PilotClutY)
{
}

void FDetailedPilots::ReleaseAll()
{
    Slots.ReleaseAll();
}

const FSpriteFile* FDetailedPilots::CharacterFile(std::int32_t character)
{
    if (character < 0 || character >= DetailedPilotCharacters)
        return nullptr;
    const auto c = static_cast<std::size_t>(character);
    if (CharacterFiles[c] != nullptr || Unusable[c] != 0)
        return CharacterFiles[c].get();
    Unusable[c] = 1; // until the file proves usable
    if (Disc == nullptr || Index == nullptr)
        return nullptr;
    TResult<FSpriteFile> loaded =
        LoadSpriteFile(*Disc, *Index, CharacterFileDirectory, FirstCharacterFile + character);
    // A file whose frames draw from cells placed in video memory beforehand has nothing to draw from here.
    if (!loaded || loaded->IsCompact())
        return nullptr;
    CharacterFiles[c] = std::make_unique<FSpriteFile>(std::move(*loaded));
    Unusable[c] = 0;
    return CharacterFiles[c].get();
}

FSprite* FDetailedPilots::PilotSpriteFor(const FFieldState& field, std::span<const FSpriteFile> mapFiles,
                                         std::int32_t actor, const FSprite& sprite, std::uint32_t step,
                                         FVram& vram, std::optional<std::int32_t> overrideCharacter,
                                         const FSpriteFile* overrideFile, const FVramImage* overrideImage)
{
    // 1. A drawn pilot sprite of a riding party member's own actor.
    if (sprite.BuiltParts() == 0 || field.GearMode == 0 || actor < 0 ||
        static_cast<std::size_t>(actor) >= field.ActorScripts.size())
        return nullptr;
    const FFieldActorScript& script = field.ActorScripts[static_cast<std::size_t>(actor)];
    if ((script.ControlFlags() & PartyMemberActorFlag) == 0)
        return nullptr;

    // 2. The actor shows the map's pilot sprite of its character, and stands in a party slot.
    const std::optional<std::int32_t> pilotFile =
        SpriteFileOfPartySlot(script.PartyCharacterOf(), field.GearMode);
    if (!pilotFile || *pilotFile < 0 || static_cast<std::size_t>(*pilotFile) >= mapFiles.size() ||
        sprite.OwnFile != &mapFiles[static_cast<std::size_t>(*pilotFile)])
        return nullptr;
    std::int32_t slot = -1;
    for (std::int32_t k = 0; k < DetailedPilotSlotCount && slot < 0; ++k)
        if (field.PartyActors[static_cast<std::size_t>(k)] == actor)
            slot = k;
    if (slot < 0)
        return nullptr;

    // 3. The animation the copy plays.
    const std::int32_t h = sprite.AnimationNumber();
    const FSequenceBinding* binding = sprite.ActiveBinding();
    if (h < 0 || binding == nullptr || binding->File == nullptr)
        return nullptr;
    std::int32_t animation = h;
    if (h >= CopiedAnimations)
    {
        const FSpriteFile& played = *binding->File;
        if (h >= played.AnimationCount() || AnimationRecord(played, h) != AnimationRecord(played, 0))
            return nullptr;
        animation = 0;
    }

    // 4. The character and the file it is drawn with.
    const std::int32_t character = overrideCharacter ? *overrideCharacter : script.PartyCharacterOf();
    const FSpriteFile* file = overrideFile != nullptr ? overrideFile : CharacterFile(character);
    if (file == nullptr)
        return nullptr;

    // 5. and 6. The copy, stepped unless the actor's animation is held.
    ShownCharacters[static_cast<std::size_t>(slot)] = character;
    const bool held = (script.StatusFlags() & ActorStatus::OnLadder) != 0 ||
                      (script.ControlFlags() & ActorControl::Held) != 0;
    return Slots.SetSlot(slot, file, animation, sprite, !held, DetailedPilotScale, step, field.ArctanTable,
                         vram, overrideImage);
}

} // namespace Varnoth
