#pragma once

// The on-screen pad of a touch screen: a movement control (d-pad or analog stick), the four face buttons,
// the shoulder buttons, Select and Start, laid out in units of the viewport height; the fingers down on
// it and the console pad bits they press; what the screen renderer draws of it; and the touch side of the
// key listener (captured combinations and command chords of touch buttons).

#include "core/input/ControlSettings.h"
#include "core/input/KeyListener.h"
#include "core/input/PadQueue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Varnoth
{

enum class ETouchControlKind : std::uint8_t
{
    DPad = 0,
    Button = 1,
    Stick = 2,
};

struct FTouchControl
{
    ETouchControlKind Kind = ETouchControlKind::Button;
    std::uint8_t Bit = 0; // the console pad bit of a button
    float X = 0.0f;
    float Y = 0.0f;
    float Radius = 0.0f;
};

struct FTouch
{
    std::uint64_t Id = 0;
    float X = 0.0f;
    float Y = 0.0f;
    bool OnStick = false; // began on the movement control
};

// "controls.touch_movement".
inline constexpr std::uint8_t TouchMovementDPad = 0;
inline constexpr std::uint8_t TouchMovementStick = 1;

class FTouchControls
{
  public:
    // No layout (before any viewport size was seen).
    FTouchControls() = default;
    FTouchControls(float aspect, std::uint8_t movementMode);

    std::uint16_t GetTouchBits(const FTouch& touch) const;
    std::uint16_t GetPadBits() const;
    std::uint16_t GetControlBits(std::size_t control) const;
    // The engine key name of a pad bit (0 to 15); empty for any other bit.
    std::string_view GetKeyName(int bit) const;
    // The stick's offset in units of its radius, at most 1 long; none without a finger on a stick.
    std::optional<std::array<float, 2>> GetStickOffset() const;

    bool OnTouchStarted(std::uint64_t id, float x, float y);
    void OnTouchMoved(std::uint64_t id, float x, float y);
    void OnTouchEnded(std::uint64_t id);

    // This frame's sample through the player's gamepad bindings; clears the latched bits.
    FPadSample ReadPad(const FControlSettings& controls);
    // Every touch and both bit sets dropped.
    void DropTouches();

    std::vector<FTouchControl> Controls;
    std::vector<FTouch> Touches;
    std::uint16_t LatchedBits = 0;
    std::uint16_t SuppressedBits = 0;
};

enum class ETouchOverlayKind : std::int32_t
{
    DPad = 0,
    Triangle = 1,
    Circle = 2,
    Cross = 3,
    Square = 4,
    L1 = 5,
    L2 = 6,
    R1 = 7,
    R2 = 8,
    Select = 9,
    Start = 10,
    Stick = 11,
};

struct FTouchOverlayItem
{
    float X = 0.0f; // pixels
    float Y = 0.0f;
    float Radius = 0.0f;
    ETouchOverlayKind Kind = ETouchOverlayKind::DPad;
    // A button: 1 while pressed; the d-pad: 1 Up, 2 Right, 4 Down, 8 Left; the stick: 1 while held.
    std::int32_t State = 0;
    float KnobX = 0.0f; // the stick knob's offset in units of the radius
    float KnobY = 0.0f;

    friend bool operator==(const FTouchOverlayItem&, const FTouchOverlayItem&) = default;
};

struct FTouchOverlay
{
    std::vector<FTouchOverlayItem> Items;
    float Opacity = 1.0f;
};

// The overlay's items for the controls laid out on a viewport `height` pixels high, in layout order (the
// items emptied first).
void AddTouchOverlayItems(const FTouchControls& touch, float height, FTouchOverlay& overlay);

// After a touch event: a captured combination of two touch buttons, or a command chord whose finishing
// button is then held back from the pad. `before` is the touch bits before the event.
void ApplyTouchInput(FKeyListenerState& listener, FTouchControls& touch, std::uint16_t before,
                     const FControlSettings& controls);

} // namespace Varnoth
