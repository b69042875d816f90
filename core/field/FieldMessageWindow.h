#pragma once

// The field's four message windows as the field runtime places, opens and closes them around their text
// windows, and the face portraits they show. This is the records' data with their defaults; opening,
// placing and closing come with the field runtime.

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
};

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
