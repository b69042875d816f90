#pragma once

// The input of fuzz_touch_and_keys, read by the target and written by the seed program.
//
//   0        options: bit 0 the stick instead of the d-pad
//   1        the aspect, 0.5 + byte / 64
//   then     events until the input ends, each an operation byte (operation % 8; bit 3: a position as
//            raw float bits), a selector byte (a touch id's index % 16, a key's index, or flags), then:
//            Start, Move:        the position, two 16-bit values spread over a little more than the
//                                viewport, or two 32-bit float patterns
//            KeyDown, KeyUp,
//            KeyRepeat:          the device, byte % 4 - 1
//            Frame, Listen:      nothing more (the selector holds the flags)
// Every value is little-endian; past the end every value reads as 0.

#include "core/base/Bytes.h"
#include "fuzz/FuzzReader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnoth
{

enum class ETouchAndKeysFuzzOp : std::uint8_t
{
    Start = 0,
    Move = 1,
    End = 2,
    KeyDown = 3,
    KeyUp = 4,
    KeyRepeat = 5,
    // The frame loop: a pad sample read, the pending commands taken; selector bit 0 clears the wait for
    // release.
    Frame = 6,
    // Selector bit 0 capture on, bit 1 combinations allowed, bit 2 the wait for release set afterwards.
    Listen = 7,
};

inline constexpr std::uint8_t TouchAndKeysFuzzStick = 0x1;
inline constexpr std::uint8_t TouchAndKeysFuzzRawPosition = 0x8;

inline constexpr std::array<std::uint64_t, 16> TouchAndKeysFuzzIds = {
    0,
    1,
    2,
    3,
    4,
    5,
    6,
    7,
    std::uint64_t{1} << 32,
    std::uint64_t{1} << 63,
    ~std::uint64_t{0},
    ~std::uint64_t{1},
    0x80000000u,
    0xFFFFFFFFu,
    42,
    99,
};

inline constexpr std::array<std::string_view, 24> TouchAndKeysFuzzKeys = {
    "Gamepad_Special_Left",
    "Gamepad_LeftThumbstick",
    "Gamepad_RightThumbstick",
    "Gamepad_Special_Right",
    "Gamepad_DPad_Up",
    "Gamepad_DPad_Right",
    "Gamepad_DPad_Down",
    "Gamepad_DPad_Left",
    "Gamepad_LeftTrigger",
    "Gamepad_RightTrigger",
    "Gamepad_LeftShoulder",
    "Gamepad_RightShoulder",
    "Gamepad_FaceButton_Top",
    "Gamepad_FaceButton_Right",
    "Gamepad_FaceButton_Bottom",
    "Gamepad_FaceButton_Left",
    "Gamepad_LeftStick_Up",
    "Gamepad_LeftStick_Right",
    "Gamepad_LeftStick_Down",
    "Gamepad_LeftStick_Left",
    "Gamepad_LeftX",
    "SpaceBar",
    "Android_Back",
    "Gamepad_",
};

struct FTouchAndKeysFuzzEvent
{
    std::uint8_t Op = 0;
    std::uint8_t Selector = 0;
    std::uint8_t Device = 0;
    std::uint32_t X = 0;
    std::uint32_t Y = 0;

    ETouchAndKeysFuzzOp Operation() const { return static_cast<ETouchAndKeysFuzzOp>(Op % 8); }
    bool RawPosition() const { return (Op & TouchAndKeysFuzzRawPosition) != 0; }

    friend bool operator==(const FTouchAndKeysFuzzEvent&, const FTouchAndKeysFuzzEvent&) = default;
};

struct FTouchAndKeysFuzzInput
{
    std::uint8_t Options = 0;
    std::uint8_t Aspect = 64;
    std::vector<FTouchAndKeysFuzzEvent> Events;

    friend bool operator==(const FTouchAndKeysFuzzInput&, const FTouchAndKeysFuzzInput&) = default;
};

inline FTouchAndKeysFuzzInput ReadTouchAndKeysFuzzInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader in{data, size};
    FTouchAndKeysFuzzInput input;
    input.Options = static_cast<std::uint8_t>(in.Byte());
    input.Aspect = static_cast<std::uint8_t>(in.Byte());
    while (!in.Empty())
    {
        FTouchAndKeysFuzzEvent event;
        event.Op = static_cast<std::uint8_t>(in.Byte());
        event.Selector = static_cast<std::uint8_t>(in.Byte());
        switch (event.Operation())
        {
        case ETouchAndKeysFuzzOp::Start:
        case ETouchAndKeysFuzzOp::Move:
            event.X = event.RawPosition() ? in.Long() : in.Word();
            event.Y = event.RawPosition() ? in.Long() : in.Word();
            break;
        case ETouchAndKeysFuzzOp::KeyDown:
        case ETouchAndKeysFuzzOp::KeyUp:
        case ETouchAndKeysFuzzOp::KeyRepeat:
            event.Device = static_cast<std::uint8_t>(in.Byte());
            break;
        case ETouchAndKeysFuzzOp::End:
        case ETouchAndKeysFuzzOp::Frame:
        case ETouchAndKeysFuzzOp::Listen:
            break;
        }
        input.Events.push_back(event);
    }
    return input;
}

inline FBytes WriteTouchAndKeysFuzzInput(const FTouchAndKeysFuzzInput& input)
{
    FBytes out{input.Options, input.Aspect};
    for (const FTouchAndKeysFuzzEvent& event : input.Events)
    {
        AppendU8(out, event.Op);
        AppendU8(out, event.Selector);
        switch (event.Operation())
        {
        case ETouchAndKeysFuzzOp::Start:
        case ETouchAndKeysFuzzOp::Move:
            if (event.RawPosition())
            {
                AppendU32Le(out, event.X);
                AppendU32Le(out, event.Y);
            }
            else
            {
                AppendU16Le(out, static_cast<std::uint16_t>(event.X));
                AppendU16Le(out, static_cast<std::uint16_t>(event.Y));
            }
            break;
        case ETouchAndKeysFuzzOp::KeyDown:
        case ETouchAndKeysFuzzOp::KeyUp:
        case ETouchAndKeysFuzzOp::KeyRepeat:
            AppendU8(out, event.Device);
            break;
        case ETouchAndKeysFuzzOp::End:
        case ETouchAndKeysFuzzOp::Frame:
        case ETouchAndKeysFuzzOp::Listen:
            break;
        }
    }
    return out;
}

// The aspect of the input's layout, and its spread positions in the layout's units: x from -0.2 to the
// aspect + 0.2, y from -0.2 to 1.2.
inline float TouchAndKeysFuzzAspect(std::uint8_t aspect)
{
    return 0.5f + static_cast<float>(aspect) / 64.0f;
}
inline float TouchAndKeysFuzzX(std::uint32_t word, float aspect)
{
    return -0.2f + static_cast<float>(word & 0xFFFF) / 65535.0f * (aspect + 0.4f);
}
inline float TouchAndKeysFuzzY(std::uint32_t word)
{
    return -0.2f + static_cast<float>(word & 0xFFFF) / 65535.0f * 1.4f;
}
// The 16-bit value that TouchAndKeysFuzzX and TouchAndKeysFuzzY spread to about that position.
inline std::uint32_t TouchAndKeysFuzzXWord(float x, float aspect)
{
    return static_cast<std::uint32_t>((x + 0.2f) / (aspect + 0.4f) * 65535.0f + 0.5f);
}
inline std::uint32_t TouchAndKeysFuzzYWord(float y)
{
    return static_cast<std::uint32_t>((y + 0.2f) / 1.4f * 65535.0f + 0.5f);
}

} // namespace Varnoth
