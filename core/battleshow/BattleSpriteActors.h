#pragma once

// The battle's sprite actors as far as the show reads them so far: the current effect set, the frame
// parity, the fog, the freeze and objects-paused bytes, the HUD mode, the sound bank flags, the current
// performance number, the signal counters, the sprite files the actors' sprites may use with the bundle
// binding of the latest of them, and the combatants' snapshots for the camera. The actors themselves (their
// sprites, tasks and byte-code) join this record.

#include "core/battledraw/BattleCamera.h"
#include "core/graphics/Sprite.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FBattleSpriteActors final : public ICameraSpriteListener
{
  public:
    std::int32_t EffectSetId = -1; // the current effect set, -1 none
    std::uint8_t FrameParity = 0;
    std::uint8_t FogFlag = 0;
    std::array<std::uint8_t, 3> FogColour{};
    std::uint8_t Freeze = 0;
    std::uint8_t ObjectsPaused = 0;
    std::uint8_t HudMode = 0;
    std::uint8_t CommonBankLoaded = 0;
    std::uint8_t CryBankLoaded = 0;
    std::int32_t CurrentPerformance = 0;
    std::int32_t SoundSetNumber = 0; // the current sound set number
    // A battle sequence's signals: every signal counts both up; the sprite byte-code clears the second.
    std::int32_t SignalCounter = 0;
    std::int32_t SecondCounter = 0;
    // The fog as the show saved it, which follows the fog colour.
    std::uint8_t SavedFogFlag = 0;
    std::array<std::uint8_t, 3> SavedFogColour{};
    FActorSnapshots Snapshots{}; // slot by slot, as the camera reads them
    // The event sprite files the show loaded for the actors (it owns them), in load order, and the
    // binding of the latest one at the bundle's cell area (896, 256) and palette row (0, 464).
    std::vector<const FSpriteFile*> SpriteSources;
    FSequenceBinding Bundle;

    // A new battle: the counters and the current performance back to 0, and no event sprite files (the
    // show has destroyed those of the last battle); the actors' slots join this.
    void Reset() noexcept
    {
        CurrentPerformance = 0;
        SignalCounter = 0;
        SecondCounter = 0;
        SpriteSources.clear();
        Bundle = {};
    }
    // The battle ends: nothing of the actors runs on.
    void Stop() noexcept {}
    // A fresh snapshot of the combatant slots.
    FActorSnapshots TakeSnapshots() const { return Snapshots; }
    void ReleaseCameraSprites() override {}
};

} // namespace Varnoth
