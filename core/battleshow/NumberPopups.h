#pragma once

// Two small parts of the show that mark what happens to combatants, both tasks of the show's sprite
// engine. The number pop-ups show numbers over a combatant's sprite (damage, healing and the like, with a
// label and a colour by kind), keep a running total in a panel and let a copy of the total burst out of
// the panel whenever it changes. The target markers make the targeted combatants' sprites pulse in
// brightness, make the acting combatant's sprite cycle its colour, and keep the position and spin of the
// marker model the draw pass draws over each target. Pools are fixed: 16 pop-ups, 32 digit bursts and 11
// markers; a full pool or a glyph that cannot be appended only sets the failed byte.

#include "core/battle/PerformanceRecord.h"
#include "core/battledraw/HudSheet.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

inline constexpr std::size_t NumberPopupCount = 16;
inline constexpr std::size_t NumberDigitTaskCount = 32;
inline constexpr std::size_t TargetMarkerCount = 11;

class FNumberPopups
{
  public:
    explicit FNumberPopups(FSpriteEngine& engine) : Engine(&engine) {}
    FNumberPopups(const FNumberPopups&) = delete;
    FNumberPopups& operator=(const FNumberPopups&) = delete;

    FSpriteEngine* Engine;
    std::uint32_t* Seed = nullptr;          // the show's random seed
    const FBattleHudSheet* Sheet = nullptr; // the glyphs' frames
    std::uint8_t Enabled = 0;
    std::uint8_t* ClearedByte = nullptr; // a byte of the rules state every pop-up clears

    // Pops a number up over the sprite.
    void ShowNumber(FSprite& sprite, std::int32_t value, std::uint8_t kind);
    // The record's pending numbers over every slot's actor (0-10); the shown ones become 0xFFFF.
    void ShowRecordNumbers(FPerformanceRecord& record, const std::array<FSprite*, 11>& actors,
                           const FSprite* currentActor);
    // The same for one slot.
    void ShowSlotNumber(FPerformanceRecord& record, std::int32_t slot, FSprite* sprite);
    // The engine's active-task count, less 1 while the panel is shown.
    std::int32_t ActiveTasks() const noexcept;
    void RemovePanel();
    // Room for 16 parts in every task's part list (battle begin).
    void ReserveParts();
};

class FTargetMarkers
{
  public:
    explicit FTargetMarkers(FSpriteEngine& engine) : Engine(&engine) {}
    FTargetMarkers(const FTargetMarkers&) = delete;
    FTargetMarkers& operator=(const FTargetMarkers&) = delete;

    FSpriteEngine* Engine;
    std::uint16_t Mask = 0;

    // Marks the mask's slots, the acting slot's sprite pulsing its colour (IBattleShow slot 6).
    void MarkTargets(std::uint16_t mask, std::int32_t actingSlot, const std::array<FSprite*, 11>& actors);
    // Battle begin: every marker and the pulse inactive, the mask and the serial counter 0.
    void Reset();
};

} // namespace Varnoth
