#pragma once

// The field's actor model system: one sprite object of the sprite engine per actor script, made from the
// map's sprite files or the party's, found again by actor, swapped between two actors, and given an extra
// animation set read from the disc. It listens to its sprites' events and marks an actor's animation as
// ended.

#include "core/field/ActorModelSystem.h"
#include "core/field/FieldArchive.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/SpriteFile.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FFieldActorScript;
class FPartySprites;

// Where the sprites go in video memory. A map file's palettes: x 256 + 16 x palette, y 480 + file; its
// cells: the file's placement. A party slot's file (kind 1) and its copy (kind 2): palettes at x 256,
// y 224 + slot or 227 + slot; cells at x 640 or 672, y 256 + 64 x slot.
inline constexpr std::int16_t FieldSpritePaletteX = 256;
inline constexpr std::int16_t FieldSpritePaletteY = 480;
inline constexpr std::int16_t PartySpritePaletteY = 224;
inline constexpr std::int16_t PartySpriteCopyPaletteY = 227;
inline constexpr std::int16_t PartySpriteCellX = 640;
inline constexpr std::int16_t PartySpriteCopyCellX = 672;
inline constexpr std::int16_t PartySpriteCellY = 256;
inline constexpr std::int16_t PartySpriteCellRows = 64;
// The parts a frame of a party sprite may have, whatever its file says.
inline constexpr std::int32_t PartySpritePartCapacity = 32;
// The disc directory of the extra animation sets.
inline constexpr std::int32_t ExtraAnimationSetDirectory = 4;
// Bit of an actor script's second flag word (StatusFlags): its sprite's sequence ended or reached an event.
inline constexpr std::uint32_t ActorAnimationEndedFlag = 0x10000;

class FFieldSprites final : public IActorModelSystem, public ISpriteListener
{
  public:
    // Over the map's parsed sprite files and its 32 placements, the party's sprite files (null: no party
    // sprite can be made), the field's actor script states (one sprite object each) and the disc that
    // extra animation sets are read from (null: none can be). The views must outlive the object.
    FFieldSprites(std::span<const FSpriteFile> mapFiles,
                  const std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>& placements,
                  FPartySprites* partySprites, std::span<FFieldActorScript> scripts, const FIso9660* disc,
                  const FDiscFileIndex* index);
    ~FFieldSprites() override;
    // Its sprites name it as their listener.
    FFieldSprites(const FFieldSprites&) = delete;
    FFieldSprites& operator=(const FFieldSprites&) = delete;

    std::optional<FActorSpriteResult> CreateSprite(const FActorSpriteRequest& request) override;
    FSprite* SpriteOf(std::int32_t actor) override;
    FSpriteEngine& Engine() override;
    void SwapSprites(std::int32_t a, std::int32_t b) override;
    bool LoadExtraAnimationSet(std::int32_t actor, std::int32_t file) override;
    void AttachExtraAnimationSet(std::int32_t actor) override;

    // A sprite's sequence ended or reached an event: its owner's animation-ended mark. Sprites that are
    // not this object's, or whose owner is no actor script, change nothing.
    void AnimationEvent(FSprite& sprite) override;

  private:
    // The sprite object of an actor in range (set up or not), else null.
    FSprite* ObjectOf(std::int32_t actor) noexcept;

    std::span<const FSpriteFile> MapFiles;
    std::array<FSpriteSlotPlacement, FieldSpriteSlotCount> Placements;
    FPartySprites* PartySprites;
    std::span<FFieldActorScript> Scripts;
    // One object per actor script, never moved: the engine and the sprites' children hold their addresses.
    std::unique_ptr<FSprite[]> Sprites;
    std::vector<std::uint8_t> Alive;  // per object: set up by a CreateSprite
    std::vector<std::int16_t> Owners; // per object: the actor that set it up last, as a signed 16-bit value
    std::vector<std::uint64_t> SpriteIndex; // per actor: its object; swapped in constant time
    const FIso9660* Disc;
    const FDiscFileIndex* Index;
    // Every extra animation set loaded, kept while the object lives (the sprites point into them).
    std::vector<std::unique_ptr<FSpriteFile>> OwnedExtraFiles;
    std::vector<const FSpriteFile*> ExtraSets; // per actor, null before its first load
    // Last, so that it goes first: the sprites it made point at the files and objects above.
    FSpriteEngine SpriteEngine;
};

} // namespace Varnoth
