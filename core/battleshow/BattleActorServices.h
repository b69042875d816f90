#pragma once

// How the battle's sprite actors call the rest of the show, in the order of its 21 slots (slot 0 is the
// destructor): relays to the battle objects and to the battle's sound set, copies and uploads in the
// show's video memory, the show effects and the restore of the gear places. The show implements it.
// Sound numbers carry the sound set number in their upper 16 bits and the effect in the lower.

#include "core/base/Bytes.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FSprite;
struct FSpriteFile;

// The operands the byte-code hands the engine's command handler and the sub-commands: three bytes, the
// has-position flag and the sequence position the sub-commands count their data from.
using FActorOperands = FSpriteOperands;

// A bundle entry as the sound relays take it (a kind byte, an offset into the bundle's bytes, a size).
struct FSpriteBundleEntry
{
    std::uint8_t Kind = 0; // 0 a sound bank, 1 an effect set, 2 a sequence set
    std::uint32_t Offset = 0;
    std::uint32_t Size = 0;
};

// What the performance machine hands the actors to load (FBattleSpriteActors::LoadSpriteBundle): the
// bundle's bytes, its entries in load order, one sequence file per entry (a sequence set's; null when the
// entry holds none) and the flag that picks the sound bank's load mode.
struct FSpriteBundle
{
    FByteSpan Bytes;
    std::vector<FSpriteBundleEntry> Entries;
    std::vector<const FSpriteFile*> Sequences; // parallel to Entries
    std::uint8_t BankFlag = 0;
};

// The record a show effect starts with (sub-commands 25 and 29: six values).
using FShowEffectRecord = std::array<std::int32_t, 6>;

class IBattleActorServices
{
  public:
    virtual ~IBattleActorServices() = default;

    // 1: a wait request; always false.
    virtual bool RequestWait() = 0;
    // 2: bone 0's position of a battle object; false for free slots and slots past 31.
    virtual bool ObjectPosition(std::int32_t slot, FLongVector& out) = 0;
    // 3: the world position of a bone of a battle object plus an offset; y is the object's ground when
    // `ground` is set. False for a slot past 31 or not in use, and for a bone outside the skeleton.
    virtual bool BonePosition(std::int32_t slot, std::int32_t bone, const FShortVector& offset, bool ground,
                              FLongVector& out) = 0;
    // 4: an object's reaction.
    virtual void ObjectReaction(std::int32_t slot, std::uint16_t mask, std::int32_t value) = 0;
    // 5: a 32-bit switch of the battle objects.
    virtual void ObjectSwitch(std::int32_t value) = 0;
    // 6: a record of the objects' host at the index.
    virtual void HostRecord(std::int32_t index, std::int32_t number, const FActorOperands& operands) = 0;
    // 7: the special model.
    virtual void SpecialModel(std::int32_t kind, std::uint16_t mask) = 0;
    // 8: frees battle object slot 11.
    virtual void FreeObjectSlot11() = 0;
    // 9: marks the scene's model instances of the sprite.
    virtual bool MarkInstances(FSprite& sprite) = 0;
    // 10: a show effect of the kind (25, 29, 36, 37 and 84).
    virtual void ShowEffect(std::int32_t kind, FSprite& sprite, const FActorOperands& operands,
                            const FShowEffectRecord& record) = 0;
    // 11: copies a rectangle of the show's video memory to (x, y).
    virtual void CopyVramArea(const FVramRect& rect, std::int32_t x, std::int32_t y) = 0;
    // 12: uploads the image set at the position of the bytes into the show's video memory.
    virtual bool UploadImageSet(FByteSpan bytes, std::uint32_t position) = 0;
    // 13: restores the images of the three gear places.
    virtual void RestoreGearPlaces() = 0;
    // 14-18: the battle's sound set.
    virtual void SoundEffect(std::int32_t number) = 0;
    virtual void SystemSoundEffect(std::int32_t number) = 0;
    virtual void StopSoundEffect(std::int32_t number) = 0;
    virtual void SoundEffectOnChannel(std::int32_t number, std::int32_t channel) = 0;
    virtual void SequenceFade(std::int32_t volume, std::int32_t ticks) = 0;
    // 19, 20: an effect set and a sound bank of a sprite bundle.
    virtual void LoadBundleEffectSet(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry) = 0;
    virtual void LoadBundleSoundBank(const FSpriteBundle& bundle, const FSpriteBundleEntry& entry) = 0;
};

} // namespace Varnoth
