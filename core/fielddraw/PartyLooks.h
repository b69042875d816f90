#pragma once

// The party's looks: which character's sprite each party position shows, and the formation the party
// walks in.
//
// The field's scripts build the party actors' sprites from the party as the console game knows it. The
// player may change how the party looks without the scripts knowing: the party may be drawn in the stored
// member order (FPartyOrder) instead of the slots' order, and four look options (the game record's text-code
// options A to D) replace some characters' looks:
//   A  character 9 is drawn as character 2          B  character 10 is drawn as character 6
//   C  character 1 is drawn with its palettes recoloured
//   D  character 0 is drawn with the pilot persona Yzq's field sprite
// Once per drawn frame Update works out, per party position, the character that stands there and the one
// whose look it shows; while each party or gear actor is drawn, LookSpriteFor gives a sprite slot's copy
// that shows that character with the actor's current animation. Every failure (a missing or unusable file,
// a pilot persona sprite that failed its check, a slot that failed) only means that the actor is drawn with
// its own sprite.

#include "core/fielddraw/PilotPersonaSprite.h"
#include "core/fielddraw/SpriteSlots.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FSprite;
class FVram;
struct FFieldState;
struct FPartyOrder;
struct FTextCodeOptions;

// The look pool: slots 0 to 2 for the party positions' own sprites (party members and their gears), 3 to
// 5 for the riding members' map pilot sprites. Slot k's cells at (32 k, 576), its palette at (320, 512 + k).
inline constexpr std::int32_t PartyLookSlotCount = 6;
inline constexpr std::int16_t PartyLookCellsX = 0;
inline constexpr std::int16_t PartyLookCellsY = 576;
inline constexpr std::int16_t PartyLookClutX = 320;
inline constexpr std::int16_t PartyLookClutY = 512;
// Added to a look file's number in the cache when its palettes are recoloured.
inline constexpr std::uint32_t RecolouredLookKey = 0x10000;

// The copy to draw instead of an actor's sprite: the slot's sprite, the character (or gear) it shows, and
// whether it is a gear's.
struct FLookSprite
{
    FSprite* Sprite = nullptr;
    std::int32_t Value = 0;
    bool Gear = false;
};

// What the detailed pilots draw a party position's pilot with instead of their own file (both null: their
// own).
struct FLookFileChoice
{
    const FSpriteFile* File = nullptr;
    const FVramImage* Image = nullptr;
};

class FPartyLooks
{
  public:
    // Either may be null: then no look file and no pilot persona sprite can be loaded.
    FPartyLooks(const FIso9660* disc, const FDiscFileIndex* index);
    FPartyLooks(const FPartyLooks&) = delete;
    FPartyLooks& operator=(const FPartyLooks&) = delete;

    // Sprite file `file` of directory 4, palettes recoloured when asked; null when it cannot be read or
    // places its cells itself. Loaded once: a file that failed stays null.
    const FSpriteFile* LookFile(std::int32_t file, bool recolour);
    // Yzq's sprite, loaded from map 682 on the first call; null for good once that failed.
    const FPilotPersonaSprite* PilotPersonaSprite();

    // Once per drawn frame, before the first actor: every position's look from the field's party, the
    // party order (used when `inStoredOrder`) and the look options.
    void Update(const FFieldState& field, const FPartyOrder& order, const FTextCodeOptions& options,
                bool inStoredOrder);
    // The copy to draw actor n with instead of its sprite S this frame, or none. `mapFiles` are the map's
    // sprite files (the session's, which the actors' sprites point into); `pilotsPresent` says that the
    // detailed pilots draw the riding members' pilots.
    std::optional<FLookSprite> LookSpriteFor(FFieldState& field, std::span<const FSpriteFile> mapFiles,
                                             std::int32_t actor, const FSprite& sprite, bool pilotsPresent,
                                             std::uint32_t step, FVram& vram);
    // For the detailed pilots: the pilot persona's file and image, or the recoloured look file, of the
    // actor's party position when that position shows such a look.
    FLookFileChoice LookFileFor(const FFieldState& field, std::int32_t actor);
    // The character whose look the actor's party position shows, when it shows another.
    std::optional<std::int32_t> DisplayCharacterOf(const FFieldState& field, std::int32_t actor) const;
    // Every slot freed (a map's scenery was built); the cached files stay.
    void ReleaseAll();

    const FIso9660* Disc = nullptr;
    const FDiscFileIndex* Index = nullptr;
    std::map<std::uint32_t, std::unique_ptr<FSpriteFile>> LookFiles; // null: unusable
    std::optional<FPilotPersonaSprite> PilotPersona;
    std::uint8_t PilotLoaded = 0;
    std::uint8_t PilotFailed = 0;
    // Per party position, rebuilt by Update.
    std::array<std::int32_t, 3> Replacement{-1, -1, -1}; // the character that now stands there, -1 none
    std::array<std::int32_t, 3> Display{-1, -1, -1};     // the character whose look it shows, -1 none
    std::array<std::uint8_t, 3> Recolour{};
    std::array<std::uint8_t, 3> Pilot{};
    FFieldSpriteSlots Slots;
};

// The party position (0 to 2) of an actor: the first k whose party actor or gear actor it is; none for
// other actors.
std::optional<std::int32_t> PartyPositionOf(const FFieldState& field, std::int32_t actor) noexcept;

// Whether the party walks in its formation, as the sprite pass sees it each frame. While Shown is set the
// drawing may show the party in the stored order.
struct FPartyFormationState
{
    std::uint8_t Shown = 0;
    std::uint8_t Known = 0;
    std::int32_t SteadyFrames = 0; // 0 to 8

    friend bool operator==(const FPartyFormationState&, const FPartyFormationState&) = default;
};

// Once per drawn frame, before FPartyLooks::Update. A broken formation drops the stored order at once; an
// intact one shows it at once on the first frame and while the map entry's input freeze counts, and else
// after eight frames in a row.
void UpdatePartyFormationState(FPartyFormationState& state, const FFieldState& field);

} // namespace Varnoth
