#include "core/graphics/FixedAngle.h"

#include "core/base/ConsoleMath64.h"
#include "core/graphics/GeometryTables.h"

#include <algorithm>

namespace Varnoth
{

std::int32_t SinFixed(std::int32_t angle) noexcept
{
    return SineTable()[static_cast<std::size_t>(angle & 0xFFF)];
}

std::int32_t CosFixed(std::int32_t angle) noexcept
{
    return SinFixed(Add32(angle, 1024));
}

std::int32_t Atan2Fixed(std::int32_t y, std::int32_t x, const FArctangentTable& table) noexcept
{
    // Unsigned magnitudes: |INT32_MIN| is 2^31 here, where the console's 32-bit negation left it negative.
    const std::uint32_t ay = Magnitude32(y);
    const std::uint32_t ax = Magnitude32(x);
    if (ay == 0 && ax == 0)
        return 0;

    constexpr std::uint32_t Large = 1u << 21; // past this, shifting left by 10 would leave 31 bits
    std::uint32_t index;
    bool steep;
    if (ay < ax)
    {
        index = ay >= Large ? ay / (ax >> 10) : (ay << 10) / ax;
        steep = false;
    }
    else
    {
        index = ax >= Large ? ax / (ay >> 10) : (ax << 10) / ay;
        steep = true;
    }
    // The quotient is at most 1,024 by construction; the bound only guards the table.
    index = std::min<std::uint32_t>(index, ArctangentTableEntries - 1);
    const std::int32_t entry = table[index];
    const std::int32_t e = steep ? 1024 - entry : entry;
    const std::int32_t r = x < 0 ? 2048 - e : e;
    return y < 0 ? -r : r;
}

} // namespace Varnoth
