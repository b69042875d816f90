#include "core/input/StickMovement.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <cmath>

namespace Varnoth
{
namespace
{

// Below this distance from the centre the stick is at rest; 89.6 units further it is fully deflected.
constexpr double DeadZone = 25.6;
constexpr double LiveRange = 89.6;
// 4,096 / (2 pi): radians to the console's 12-bit angle.
constexpr double AngleUnitsPerRadian = 651.8986469044033;

} // namespace

std::int32_t FStickMovement::SpeedRatio(std::int32_t fullSpeedMagnitude) const noexcept
{
    // A full-speed magnitude of 0 would divide by zero: it walks at full speed. A negative one divides
    // as any other and gives the slowest pace.
    if (fullSpeedMagnitude == 0)
        return 4096;
    const std::int64_t ratio = static_cast<std::int64_t>(Magnitude) * 4096 / fullSpeedMagnitude;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(ratio, 1365, 4096));
}

FStickMovement ReadStickMovement(std::uint16_t held, std::uint16_t stickOnly, std::uint8_t stickX,
                                 std::uint8_t stickY) noexcept
{
    const std::uint16_t stickDirections = stickOnly & GameDirectionBits;
    const std::uint16_t heldDirections = held & GameDirectionBits;
    if (stickDirections == 0 || (heldDirections & ~stickDirections) != 0)
        return {};
    const double x = static_cast<double>(stickX) - 128.0;
    const double y = static_cast<double>(stickY) - 128.0;
    const double distance = std::hypot(x, y);
    if (distance < DeadZone)
        return {};
    FStickMovement movement;
    movement.Angle = static_cast<std::int16_t>(RoundToInt32(std::atan2(y, x) * AngleUnitsPerRadian) & 0xFFF);
    movement.Magnitude = RoundToInt32(std::clamp((distance - DeadZone) / LiveRange, 0.0, 1.0) * 4096.0);
    movement.Valid = true;
    return movement;
}

float SensitivityScale(std::int32_t mouseSensitivity) noexcept
{
    const float steps = static_cast<float>(std::clamp(mouseSensitivity, 1, 10) - 5) / 4.0f;
    return 0.585f * std::pow(3.0f, steps);
}

float StickSensitivityScale(std::int32_t stickSensitivity) noexcept
{
    const float steps = static_cast<float>(std::clamp(stickSensitivity, 1, 10) - 5) / 4.0f;
    return std::pow(2.0f, steps);
}

} // namespace Varnoth
