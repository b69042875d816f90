#pragma once

// The detailed pilots: while the party rides its gears, each member's actor shows a small pilot sprite of
// the map's. With the setting "field.detailed_pilots" on, the field draws that actor instead with the
// member's own full field sprite (the party sprite file it uses on foot) at a quarter of its size, through
// a pool of three sprite slots. The field drawing makes the object when the setting is switched on, frees
// it when it is switched off and asks it for a copy while it draws each actor's sprite.

#include "core/fielddraw/SpriteSlots.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FFieldState;

// The characters whose own field sprite a pilot can be drawn with (0 to 10), and where those files are:
// directory 4, file character + 5.
inline constexpr std::int32_t DetailedPilotCharacters = 11;
inline constexpr std::int32_t DetailedPilotSlotCount = 3;
// The copy's drawing frame is a quarter of the source's size (CopySpriteDrawingFrame with this scale).
inline constexpr std::int32_t DetailedPilotScale = 1024;

class FDetailedPilots
{
  public:
    // Over the disc the character files are read from (either null: none can be read).
    FDetailedPilots(const FIso9660* disc, const FDiscFileIndex* index);
    FDetailedPilots(const FDetailedPilots&) = delete;
    FDetailedPilots& operator=(const FDetailedPilots&) = delete;

    // Every pilot sprite released (a new map's scenery was built).
    void ReleaseAll();

    // The copy to draw for actor n instead of its sprite S this frame, or null (the actor is then drawn
    // with its own small pilot sprite). `mapFiles` are the map's sprite files (the ones the actor model
    // system makes map sprites from); the overrides are what the party looks give for the actor: the
    // character it shows, and the file and the image place to show it with.
    FSprite* PilotSpriteFor(const FFieldState& field, std::span<const FSpriteFile> mapFiles,
                            std::int32_t actor, const FSprite& sprite, std::uint32_t step, FVram& vram,
                            std::optional<std::int32_t> overrideCharacter, const FSpriteFile* overrideFile,
                            const FVramImage* overrideImage);

    // Character c's own field sprite file, read once; null when it is missing, does not parse or keeps
    // its cells in video memory already (placed cells), and then it is not read again.
    const FSpriteFile* CharacterFile(std::int32_t character);

    // The character that slot k showed last (0 at first).
    std::int32_t ShownCharacter(std::int32_t slot) const noexcept
    {
        return slot >= 0 && slot < DetailedPilotSlotCount ? ShownCharacters[static_cast<std::size_t>(slot)]
                                                          : 0;
    }

  private:
    const FIso9660* Disc;
    const FDiscFileIndex* Index;
    std::array<std::unique_ptr<FSpriteFile>, DetailedPilotCharacters> CharacterFiles;
    std::array<std::uint8_t, DetailedPilotCharacters> Unusable{};
    // After the files: the slot sprites point into them.
    FFieldSpriteSlots Slots;
    std::array<std::int32_t, DetailedPilotSlotCount> ShownCharacters{};
};

} // namespace Varnoth
