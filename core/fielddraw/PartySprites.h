#pragma once

// The party's three sprite files: each active member's own sprite while the party walks, or its gear's
// while it rides. The Field program holds one for as long as it runs and hands it to every field session;
// the actor model system builds the party actors' sprites from its slots.

#include "core/base/Result.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FGameState;
class FFieldActorScript;
struct FFieldState;

// Each slot's buffer is this long once loaded; a smaller file leaves the previous file's tail in it.
inline constexpr std::uint32_t PartySpriteBufferBytes = 81920;
// A slot's code: 255 nothing, 0 to 10 a character's own sprite, 16 + g the sprite of gear g.
inline constexpr std::int32_t NoPartySprite = 255;
inline constexpr std::int32_t PartySpriteGearCodes = 16;

class FPartySprites
{
  public:
    FPartySprites(const FIso9660& disc, const FDiscFileIndex& index) noexcept;

    // Loads directory 4, file code + 5, into slot s (0 to 2); the caller keeps the code.
    FOptionalError LoadSpriteFile(std::int32_t slot, std::int32_t code);
    // The three members' sprites for walking or riding, the party characters rewritten from the game
    // state's party slots; nothing when they are loaded for that already.
    FOptionalError LoadGearSprites(bool riding, const FGameState& game,
                                   std::array<std::uint8_t, 3>& partyCharacters);
    // The three codes a snapshot kept: each slot emptied and, unless its code is 255, loaded again.
    FOptionalError Restore(const std::array<std::int32_t, 3>& codes);

    const FIso9660& Disc;
    const FDiscFileIndex& Index;
    std::array<FSpriteFile, 3> Slots{};
    std::array<std::int32_t, 3> SlotCodes{NoPartySprite, NoPartySprite, NoPartySprite};
    std::uint8_t LoadedFor = 0; // 0 not loaded (or a reload forced), 1 walking, 2 riding
};

// Slot b takes a copy of slot a's bytes (when they differ) and, in every case, its offsets and code. The
// slots must be 0 to 2.
void CopyPartySpriteSlot(FPartySprites& sprites, std::int32_t from, std::int32_t to);
// Walking, character c itself; riding, 16 + its gear byte (16 for a gear byte of 255); none when the
// character has no gear byte.
std::optional<std::int32_t> PartySpriteFileOf(const FGameState& game, std::int32_t character, bool riding);
// The map's pilot sprite file of character c from the map's first pilot file; none past 10.
std::optional<std::int32_t> SpriteFileOfPartySlot(std::int32_t character, std::int32_t base);
// After the menu changed the party or its gears: the slots loaded for the new party and the party actors
// given their new sprites. The first failure ends it; what was done before stays.
FOptionalError ChangePartyGearSprites(FFieldState& field, FPartySprites& sprites, const FGameState& game);
// Gives actor a a new sprite and keeps its motion (its height, its idle animation started); true when the
// actor is out of range (nothing to do) or the sprite was made.
bool SetPartyActorSprite(FFieldState& field, std::int32_t actor, std::uint8_t kind, std::int32_t file,
                         std::uint8_t code);
// The script state of actor n, or none when n is negative or past the states.
FFieldActorScript* ActorScriptOf(FFieldState& field, std::int32_t actor) noexcept;

} // namespace Varnoth
