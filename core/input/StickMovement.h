#pragma once

// The analog movement that the field and the world map derive from a pad event's stick bytes, and the
// camera sensitivities of the mouse and the stick.

#include <cstdint>

namespace Varnoth
{

// The direction bits (up, right, down, left) of the game's pad word.
inline constexpr std::uint16_t GameDirectionBits = 0xF000;

struct FStickMovement
{
    // 4,096 to a turn; 0 points right and the angle grows towards down.
    std::int16_t Angle = 0;
    // 0 to 4,096 = full deflection.
    std::int32_t Magnitude = 0;
    bool Valid = false;

    // The walking speed as a fraction of 4,096: Magnitude x 4,096 / the full-speed magnitude, kept
    // within 1,365 (a third) and 4,096. A full-speed magnitude of 0 walks at full speed; a negative one
    // gives a ratio below zero and so the slowest pace.
    std::int32_t SpeedRatio(std::int32_t fullSpeedMagnitude) const noexcept;

    friend bool operator==(const FStickMovement&, const FStickMovement&) = default;
};

// The stick's movement, valid only when every held direction comes from the stick alone (a digital
// direction wins) and the stick is at least 25.6 units from its centre.
FStickMovement ReadStickMovement(std::uint16_t held, std::uint16_t stickOnly, std::uint8_t stickX,
                                 std::uint8_t stickY) noexcept;

// The camera turn rate of the mouse: 0.585 x 3 ^ ((v - 5) / 4), v kept within 1 to 10.
float SensitivityScale(std::int32_t mouseSensitivity) noexcept;
// The camera turn rate of the stick: 2 ^ ((v - 5) / 4), v kept within 1 to 10.
float StickSensitivityScale(std::int32_t stickSensitivity) noexcept;

} // namespace Varnoth
