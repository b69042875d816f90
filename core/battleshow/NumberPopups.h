#pragma once

// Two small parts of the show that mark what happens to combatants, both tasks of the show's sprite
// engine. The number pop-ups show numbers over a combatant's sprite (damage, healing and the like, with a
// label and a colour by kind), keep a running total in a panel and let a copy of the total burst out of
// the panel whenever it changes. The target markers make the targeted combatants' sprites pulse in
// brightness, make the acting combatant's sprite cycle its colour, and keep the position and spin of the
// marker model the draw pass draws over each target. Pools are fixed: 16 pop-ups, 32 digit bursts and 11
// markers; a full pool or a glyph that cannot be appended only sets the failed byte, after which no glyph
// is appended until the next battle.
//
// Sprites kept across ticks are held by handle: a sprite the engine has freed reads as no sprite and is
// never touched. Game thread only.

#include "core/battle/PerformanceRecord.h"
#include "core/battledraw/HudSheet.h"
#include "core/graphics/Sprite.h"
#include "core/graphics/SpriteEngine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FNumberPopups;
class FTargetMarkers;

inline constexpr std::size_t NumberPopupCount = 16;
inline constexpr std::size_t NumberDigitTaskCount = 32;
inline constexpr std::size_t TargetMarkerCount = 11;
// Room every part list gets at battle begin.
inline constexpr std::size_t NumberPartRoom = 16;

// The HUD sheet's glyph frames: the digits 0-9 and the minus sign, and the labels.
namespace PopupFrame
{
inline constexpr std::int32_t FirstDigit = 114;
inline constexpr std::int32_t Minus = 159;
inline constexpr std::int32_t Label4 = 124;     // kind 4, shown without digits
inline constexpr std::int32_t Label10 = 127;    // kind 10
inline constexpr std::int32_t Label1And3 = 128; // kinds 1 and 3
inline constexpr std::int32_t Label11 = 145;    // kind 11
} // namespace PopupFrame

// A number's symbols as glyph frames: a minus sign first for a negative value, then its digits without
// leading zeros (the last always). The count includes the sign.
struct FNumberSymbols
{
    std::int32_t Count = 0;
    std::array<std::int16_t, 7> Frames{};

    friend bool operator==(const FNumberSymbols&, const FNumberSymbols&) = default;
};

// The magnitude of a negative value, and a positive value below 65,536, modulo 1,000,000; a positive
// value of 65,536 or more modulo 10,000,000.
FNumberSymbols DigitsOf(std::int32_t value) noexcept;

// The colour word of a pop-up, a digit burst or the panel: r, g, b and the primitive code byte (bit 0
// untinted, bit 1 semi-transparent).
struct FPopupColour
{
    std::uint8_t Red = 128;
    std::uint8_t Green = 128;
    std::uint8_t Blue = 128;
    std::uint8_t Code = 0;

    // red | green << 8 | blue << 16 | code << 24.
    std::uint32_t Word() const noexcept
    {
        return std::uint32_t{Red} | (std::uint32_t{Green} << 8) | (std::uint32_t{Blue} << 16) |
               (std::uint32_t{Code} << 24);
    }
    friend bool operator==(const FPopupColour&, const FPopupColour&) = default;
};

inline constexpr std::int32_t PopupUnitScale = 8192;

// One number over a sprite: it drifts sideways, holds, turns semi-transparent and fades out.
class FNumberPopup final : public ISpriteTask
{
  public:
    std::uint8_t Active = 0;
    std::uint32_t Serial = 0; // 24 bits
    FSpriteHandle Sprite;     // the sprite it belongs to
    std::uint8_t State = 0;   // 0 drifting, 1 holding, 2 fading, 3 the kind-4 fade
    std::int32_t Counter = 0;
    std::int32_t X = 0, Y = 0, Z = 0; // 16.16, the sprite's position at the start
    std::array<std::int16_t, 3> Angles{};
    std::array<std::int32_t, 3> Scales{PopupUnitScale, PopupUnitScale, PopupUnitScale};
    FPopupColour Colour{128, 128, 128, 0x2D};
    std::uint8_t Mirrored = 0; // the sprite's mirrored bit
    std::vector<FSheetSprite> Parts;
    FNumberPopups* Owner = nullptr;

    // The panel update, then one step of the state.
    void Tick() override;
    void Release() override;
    // Inactive and out of the engine.
    void End();
};

// A copy of the panel total bursting out of the panel: it spins, grows and fades for 32 ticks.
class FNumberDigitTask final : public ISpriteTask
{
  public:
    std::uint8_t Active = 0;
    std::uint32_t Serial = 0;
    std::int32_t Counter = 32;
    std::int16_t SpinSpeed = 0;
    std::array<std::int16_t, 3> Angles{};
    std::array<std::int32_t, 3> Scales{PopupUnitScale, PopupUnitScale, PopupUnitScale};
    FPopupColour Colour{128, 128, 128, 0x2E};
    std::vector<FSheetSprite> Parts;
    FNumberPopups* Owner = nullptr;

    void Tick() override;
    void Release() override;
    void End();
};

// The running total at a fixed place of the screen. The pop-ups' ticks keep it; its own tick does nothing.
class FNumberPanelTask final : public ISpriteTask
{
  public:
    static constexpr std::int16_t HomeX = 144;
    static constexpr std::int16_t HomeY = 42;

    std::uint8_t Shown = 0;
    std::int16_t X = HomeX;
    std::int16_t Y = HomeY;
    std::array<std::int16_t, 3> Angles{};
    std::array<std::int32_t, 3> Scales{PopupUnitScale, PopupUnitScale, PopupUnitScale};
    FPopupColour Colour{128, 128, 128, 0x2C};
    std::vector<FSheetSprite> Parts;

    void Tick() override {}
    void Release() override;
};

class FNumberPopups
{
  public:
    explicit FNumberPopups(FSpriteEngine& engine);
    ~FNumberPopups();
    FNumberPopups(const FNumberPopups&) = delete;
    FNumberPopups& operator=(const FNumberPopups&) = delete;

    FSpriteEngine* Engine;
    std::uint32_t* Seed = nullptr;          // the show's random seed
    const FBattleHudSheet* Sheet = nullptr; // the glyphs' frames
    std::uint8_t Enabled = 0;
    std::uint8_t* ClearedByte = nullptr; // a byte of the rules state every pop-up clears; may be none
    std::int32_t PanelValue = 0;
    std::uint8_t PanelKind = 0;
    std::uint8_t PanelOff = 0;
    std::int32_t LastPanelValue = 0; // the panel value last shown
    std::uint8_t Failed = 0;         // set once a glyph could not be appended or a pool was full
    std::uint32_t SerialCounter = 0; // 24 bits
    std::array<FNumberPopup, NumberPopupCount> Popups{};
    std::array<FNumberDigitTask, NumberDigitTaskCount> DigitTasks{};
    FNumberPanelTask Panel;

    // Pops a number up over the sprite.
    void ShowNumber(FSprite& sprite, std::int32_t value, std::uint8_t kind);
    // The record's pending numbers over every slot's actor (0-10); the shown ones become 0xFFFF.
    void ShowRecordNumbers(FPerformanceRecord& record, const std::array<FSprite*, 11>& actors,
                           const FSprite* currentActor);
    // The same for one slot (slots outside 0-10 show nothing).
    void ShowSlotNumber(FPerformanceRecord& record, std::int32_t slot, FSprite* sprite);
    // The engine's active-task count, less 1 while the panel is shown.
    std::int32_t ActiveTasks() const noexcept;
    void RemovePanel();
    // Room for 16 parts in every task's part list (battle begin).
    void ReserveParts();
    // Battle begin: every pop-up and digit burst ended, the panel removed, the panel value and kind 0,
    // the enabled, panel-off and failed bytes and the serial counter 0.
    void Reset();

    // The value's symbols at (-4 x count + 10 i, y), appended to the parts while the failed byte is clear.
    void ShowDigits(std::int32_t value, std::int16_t y, std::vector<FSheetSprite>& parts);
    // Before every pop-up tick: while the panel is shown and not turned off, a changed panel value bursts
    // a digit copy out of the panel and re-renders the panel.
    void UpdatePanel();

  private:
    // One glyph frame at (x, y); a failed append sets the failed byte.
    void AppendGlyph(std::int32_t frame, std::int32_t x, std::int32_t y, std::vector<FSheetSprite>& parts);
    void AppendSymbols(const FNumberSymbols& symbols, std::int32_t x, std::int32_t y,
                       std::vector<FSheetSprite>& parts);
    // The slot's number of the first set, or of the second with the record's wide flag; the slot's value
    // becomes 0xFFFF.
    void ShowSlot(FPerformanceRecord& record, std::size_t slot, FSprite& sprite);
    std::uint32_t NextSerial() noexcept;
};

// The pulse of a targeted sprite and the place and spin of the marker model over it.
class FTargetMarker final : public ISpriteTask
{
  public:
    std::uint8_t Active = 0;
    std::uint32_t Serial = 0;
    FSpriteHandle Sprite;             // the target sprite
    std::int32_t X = 0, Y = 0, Z = 0; // whole units
    std::int16_t Spin = 0;
    std::int16_t HeightOffset = 0; // the sprite's half size
    std::int32_t Phase = 0;
    FTargetMarkers* Owner = nullptr;

    // Follows the sprite and pulses its brightness.
    void Tick() override;
    // Inactive; the sprite untinted again.
    void Release() override;
};

// The acting combatant's sprite cycling its colour.
class FActingPulse final : public ISpriteTask
{
  public:
    std::uint8_t Active = 0;
    FSpriteHandle Sprite;
    std::uint8_t Slot = 0;
    std::int32_t Phase = 0;
    FTargetMarkers* Owner = nullptr;

    void Tick() override;
    // Inactive; the sprite untinted again and the task out of the engine.
    void Release() override;
};

class FTargetMarkers
{
  public:
    explicit FTargetMarkers(FSpriteEngine& engine);
    ~FTargetMarkers();
    FTargetMarkers(const FTargetMarkers&) = delete;
    FTargetMarkers& operator=(const FTargetMarkers&) = delete;

    FSpriteEngine* Engine;
    std::uint16_t Mask = 0;
    std::array<FTargetMarker, TargetMarkerCount> Markers{};
    FActingPulse Pulse;
    std::uint32_t SerialCounter = 0;

    // Marks the mask's slots, the acting slot's sprite pulsing its colour (IBattleShow slot 6). A mask of 0
    // ends the pulse and every marker.
    void MarkTargets(std::uint16_t mask, std::int32_t actingSlot, const std::array<FSprite*, 11>& actors);
    // Battle begin: every marker and the pulse inactive and without sprite, the mask and the serial counter
    // 0.
    void Reset();
    // The active marker whose task this is; none for any other task (the draw pass).
    const FTargetMarker* MarkerOfTask(const ISpriteTask* task) const noexcept;
};

// The sprites the handles reach now, null for an empty slot or a freed sprite.
std::array<FSprite*, 11> LiveSprites(const std::array<FSpriteHandle, 11>& slots) noexcept;

} // namespace Varnoth
