#pragma once

// The actor model system: what gives an actor of the field its body and finds it again. The field state
// holds one (ActorModels) and the script machine asks it for an actor's sprite; the field drawing makes
// the real one from the map's sprite files and the party's, and tests give a double of their own. A
// later operation of the interface joins it with the first step that needs it.

#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{

// A request for actor n's sprite.
struct FActorSpriteRequest
{
    std::int32_t Actor = 0;
    std::uint8_t Kind = 0;    // 0 a sprite file of the map, 1 a party slot's sprite, 2 a copy of one
    std::int32_t File = 0;    // the map's sprite file (kind 0), else the party slot 0 to 2
    std::int32_t Palette = 0; // the palette column of kind 0
    std::uint8_t NoStart = 0; // set: the first animation step is not taken now
    std::array<std::int32_t, 3> Position{}; // x, y, z, 16.16
    std::int16_t Floor = 0;                 // the low 16 bits of the actor record's y
    std::uint8_t Fog = 0;                   // set: the sprite is fogged
    std::uint8_t KeepFall = 0;              // set: gravity and floor stay as the engine set them

    friend bool operator==(const FActorSpriteRequest&, const FActorSpriteRequest&) = default;
};

// What a made sprite answers.
struct FActorSpriteResult
{
    std::int32_t Height = 0;
    std::uint8_t EndedAtOnce = 0; // its sequence ended in the first step

    friend bool operator==(const FActorSpriteResult&, const FActorSpriteResult&) = default;
};

class IActorModelSystem
{
  public:
    virtual ~IActorModelSystem() = default;
    // Sets up (or rebuilds in place) actor n's sprite; none when it cannot be made.
    virtual std::optional<FActorSpriteResult> CreateSprite(const FActorSpriteRequest& request) = 0;
    // The actor's sprite, or null when the actor is out of range or its sprite was never set up.
    virtual FSprite* SpriteOf(std::int32_t actor) = 0;
    // The sprite engine that runs the actors' sprites (their animations, facings and move directions).
    virtual FSpriteEngine& Engine() = 0;
    // Exchanges the sprites of actors a and b, so that each is drawn and animated as the other was (a
    // party member boarding the gear parked for its slot); nothing unless both actors have a sprite.
    virtual void SwapSprites(std::int32_t a, std::int32_t b) = 0;
    // Loads sprite file F of the disc's sprite directory as actor n's extra animation set (replacing an
    // earlier one); false, nothing changed, when n is out of range or the file cannot be read.
    virtual bool LoadExtraAnimationSet(std::int32_t actor, std::int32_t file) = 0;
    // Points the actor's sprite at its extra animation set (none when none was loaded), from which the
    // sprite plays the animations whose number has bit 31 set; nothing without a sprite.
    virtual void AttachExtraAnimationSet(std::int32_t actor) = 0;
};

} // namespace Varnoth
