#pragma once

// The frame's pad input as the field tick hands it to the field state (FFieldState::SetPadInput), which
// masks and latches it for the scripts, the player control and the camera.

#include <cstdint>

namespace Varnoth
{

class IFieldDrawSink;

// One frame's input, taken from the merged pad event of the frame. The button words and the
// stick-direction word come already masked by the session's input mask (0xFFFF, or 0x0FFF while a door
// pauses the pad); while the input is blocked they are 0 and the stick bytes 0x80.
struct FFieldTickInput
{
    std::uint16_t Held = 0;            // buttons held
    std::uint16_t Pressed = 0;         // buttons newly pressed
    std::uint16_t Repeat = 0;          // the auto-repeat buttons
    std::uint16_t StickDirections = 0; // the d-pad bits that the analog stick points to
    std::uint8_t StickX = 0x80;        // the stick's bytes, 0x80 at rest
    std::uint8_t StickY = 0x80;
    std::uint16_t ExtraButtons = 0; // the extra button word, not masked by the session (the field's PadExtra)
    std::uint32_t Clock = 0;        // the first four bytes of the console's play-time clock
    std::uint8_t ClockByte = 0;     // the clock's fifth byte
    std::int16_t ViewAngle = 0;     // the player's view turn, 4,096 to a turn
    IFieldDrawSink* Context = nullptr; // the frame's draw sink (the session's FrameContext)

    friend bool operator==(const FFieldTickInput&, const FFieldTickInput&) = default;
};

} // namespace Varnoth
