#pragma once

// The field's four message windows as the field runtime places, opens and closes them around their text
// windows, and the face portraits they show. The records' data with their defaults and the searches
// over them; the field state opens, steps and closes them (core/field/FieldMessageWindows.cpp and
// FieldMessageWindowTick.cpp).

#include "core/base/Bytes.h"
#include "core/text/MessageWindow.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace Varnoth
{

inline constexpr std::int32_t FieldMessageWindowCount = 4;

struct FFieldMessageWindow
{
    std::optional<FMessageWindow> Text; // the text window: typewriter, pages and waits, while open
    FByteSpan Message;                  // the message's encoded text in the map's table
    bool InUse = false;
    std::int16_t Order = -1; // age among the open windows: 0 the newest, -1 free
    bool Pinned = false;     // takes input like the newest window
    bool Closing = false;
    std::int16_t Owner = 255; // the actor whose script opened it; 255 none
    std::uint16_t MessageNumber = 0;
    std::int16_t OpenFrames = 0;
    std::uint16_t Flags = 0; // 0x01 always, 0x80 below the anchor, 0x40 no wait arrow, 0x20 face on the right
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t BoxWidth = 0;
    std::int16_t BoxHeight = 0;
    std::int16_t TextX = 0;
    std::int16_t TextY = 0;
    std::int32_t StartOffsetX = 0; // 16.16
    std::int32_t StartOffsetY = 0;
    std::int32_t StepX = 0;
    std::int32_t StepY = 0;
    bool ChoiceActive = false;
    std::int16_t ChoiceFirstLine = 0;
    std::int16_t ChoiceCount = 0;
    std::int16_t ChoiceIndex = 0;
    bool WaitingForInput = false;
    std::int16_t WaitArrowDelay = 0;
    bool FaceShown = false;
    std::uint8_t Face = 0;
    std::uint8_t FaceSlot = 0;
    std::array<std::int16_t, 4> Box{}; // x, y, width, height as drawn this frame
    bool WaitArrowShown = false;
    std::int16_t WaitArrowX = 0;
    std::int16_t WaitArrowY = 0;
    bool CursorShown = false;
    std::int16_t CursorX = 0;
    std::int16_t CursorY = 0;
    std::array<std::int16_t, 4> FaceArea{}; // left, right, top, bottom
    bool FollowX = false;
    bool FollowY = false;
    bool Below = false;
    std::int16_t Width = 0; // text units
    std::int16_t Lines = 0;
    std::uint16_t OpenCount = 0;

    // The box corner for an anchor point: x in the low and y in the high 32 bits, held inside x 12 to 308
    // and y 16 to 212 by the window's Width, Lines and Below.
    std::uint64_t ClampPlacement(std::int32_t x, std::int32_t y) const noexcept;
};

// What the opening decided for a window: its kind, the message and its flags, the size in text units and
// lines, the box corner, and whether a face is shown.
struct FMessageWindowPlacement
{
    std::int32_t Kind = 0;
    std::uint16_t Message = 0;
    std::uint32_t Flags = 0; // the script's flags word with this message's flags byte
    std::int32_t Width = 0;  // A
    std::int32_t Lines = 0;  // B
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool Face = false;

    friend bool operator==(const FMessageWindowPlacement&, const FMessageWindowPlacement&) = default;
};

// The first window in use owned by the actor, else -1; and that window marked Closing.
std::int32_t FindMessageWindow(std::span<const FFieldMessageWindow> windows, std::int32_t actor) noexcept;
void CloseMessageWindowOf(std::span<FFieldMessageWindow> windows, std::int32_t actor) noexcept;

// Whether any of the windows shows a choice (ChoiceActive); the player control stops the leader while one
// does.
inline bool AnyChoiceOpen(std::span<const FFieldMessageWindow> windows) noexcept
{
    for (const FFieldMessageWindow& window : windows)
        if (window.ChoiceActive)
            return true;
    return false;
}

// One of the three face portrait slots.
struct FFacePortrait
{
    std::int16_t Face = 255;
    std::int16_t State = 255;
    std::int32_t Stamp = 0;

    friend bool operator==(const FFacePortrait&, const FFacePortrait&) = default;
};

} // namespace Varnoth
