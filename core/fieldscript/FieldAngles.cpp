/*
 * Stateless integer helpers: a vector length, and a turn that reads bit 11 of an angle difference
 * as its sign.
 */
#include "core/fieldscript/FieldAngles.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"

namespace Varnoth
{

std::int32_t Length2D(std::int32_t a, std::int32_t b) noexcept
{
    const std::int32_t x = static_cast<std::int16_t>(a);
    const std::int32_t y = static_cast<std::int16_t>(b);
    return SquareRootFixed(Add32(Mul32(x, x), Mul32(y, y)));
}

std::int32_t TurnToward(std::int32_t current, std::int32_t target, std::int32_t step) noexcept
{
    const std::int32_t difference = Sub32(current, target);
    std::int32_t result;
    // Bit 11 set turns upward, an exact half turn included; 16 toward 4,080 differs by 32 modulo
    // 4,096, so it turns down through 0.
    if (difference & 0x800)
        result = (Add32(difference, step) & 0x800) ? Add32(current, step) : target;
    else
        result = (Sub32(difference, step) & 0x800) ? target : Sub32(current, step);
    return result & 0xFFF;
}

} // namespace Varnoth
