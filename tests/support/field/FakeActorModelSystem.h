#pragma once

// An actor model system for tests: it keeps one plain sprite per actor, records every request, and
// answers with a height and an ended flag of the test's choosing, or refuses.

#include "core/field/ActorModelSystem.h"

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

    // The sprite of an actor whether or not it was set up (null out of range).
    FSprite* Sprite(std::int32_t actor) const;

    std::vector<FActorSpriteRequest> Requests;
    bool Refuse = false;
    std::int32_t Height = 40;
    bool EndsAtOnce = false;
    // A plain engine: its operations on the fake's sprites (animations, facings, move directions).
    FSpriteEngine SpriteEngine;

  private:
    std::vector<std::unique_ptr<FSprite>> Sprites;
    std::vector<bool> SetUp;
};

} // namespace Varnoth::Test
