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

class FFieldSprites final : public IActorModelSystem, public ISpriteListener
{
  public:
    FFieldSprites(std::span<const FSpriteFile> mapFiles,
                  const std::array<FSpriteSlotPlacement, FieldSpriteSlotCount>& placements,
                  FPartySprites* partySprites, std::span<FFieldActorScript> scripts, const FIso9660* disc,
                  const FDiscFileIndex* index);

    std::optional<FActorSpriteResult> CreateSprite(const FActorSpriteRequest& request) override;
    FSprite* SpriteOf(std::int32_t actor) override;
    FSpriteEngine& Engine() override;
    void SwapSprites(std::int32_t a, std::int32_t b) override;
    bool LoadExtraAnimationSet(std::int32_t actor, std::int32_t file) override;
    void AttachExtraAnimationSet(std::int32_t actor) override;

    // A sprite's sequence ended or reached an event: its owner's animation-ended mark.
    void AnimationEvent(FSprite& sprite) override;
};

} // namespace Varnoth
