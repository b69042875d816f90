#pragma once

// An actor model system for tests: it keeps one plain sprite per actor, records every request, and
// answers with a height and an ended flag of the test's choosing, or refuses.

#include "core/field/ActorModelSystem.h"
#include "core/graphics/SpriteFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace Varnoth::Test
{

class FFakeActorModelSystem : public IActorModelSystem
{
  public:
    explicit FFakeActorModelSystem(std::size_t actors = 8);

    // Out of range or refused: none. Otherwise the actor's sprite is set up at the requested position
    // with the request's floor, and the answer is Height and EndsAtOnce.
    std::optional<FActorSpriteResult> CreateSprite(const FActorSpriteRequest& request) override;
    FSprite* SpriteOf(std::int32_t actor) override;
    FSpriteEngine& Engine() override { return SpriteEngine; }
    // Exchanges the two actors' sprites when both are set up.
    void SwapSprites(std::int32_t a, std::int32_t b) override;
    // Records the call; false for an actor out of range, a file in RefusedFiles or while Refuse or
    // RefuseExtraSets is set. A loaded set is a sprite file of its own per actor, which
    // AttachExtraAnimationSet puts in the sprite's AltFile.
    bool LoadExtraAnimationSet(std::int32_t actor, std::int32_t file) override;
    void AttachExtraAnimationSet(std::int32_t actor) override;

    // The sprite of an actor whether or not it was set up (null out of range).
    FSprite* Sprite(std::int32_t actor) const;

    std::vector<FActorSpriteRequest> Requests;
    struct FExtraSetLoad
    {
        std::int32_t Actor = 0;
        std::int32_t File = 0;
        friend bool operator==(const FExtraSetLoad&, const FExtraSetLoad&) = default;
    };
    std::vector<FExtraSetLoad> ExtraSetLoads;
    std::vector<std::int32_t> ExtraSetAttaches;
    std::vector<std::int32_t> RefusedFiles;
    // The file loaded last for each actor, -1 none.
    std::vector<std::int32_t> ExtraSetFiles;
    bool Refuse = false;
    bool RefuseExtraSets = false; // refuses every extra animation set, and no body
    std::int32_t Height = 40;
    bool EndsAtOnce = false;
    // A plain engine: its operations on the fake's sprites (animations, facings, move directions).
    FSpriteEngine SpriteEngine;

  private:
    std::vector<std::unique_ptr<FSprite>> Sprites;
    std::vector<bool> SetUp;
    std::vector<std::unique_ptr<FSpriteFile>> ExtraSets;
};

} // namespace Varnoth::Test
