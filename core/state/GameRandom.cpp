/*
 * Steps a seed held by the caller and reduces one byte of it to an inclusive range, so the same
 * seed and calls repeat the same results.
 */
#include "core/state/GameRandom.h"

namespace Varnoth
{

std::uint32_t AdvanceRandomSeed(std::uint32_t& seed) noexcept
{
    seed = seed * 1103515245u + 12345u; // unsigned: wraps modulo 2^32
    return seed;
}

std::uint8_t RandomBetween(std::uint32_t& seed, std::uint8_t lo, std::uint8_t hi) noexcept
{
    if (lo == 255)
        return 255;
    if (hi == 0)
        return 0;
    if (lo == hi)
        return lo;
    const std::uint32_t r = (AdvanceRandomSeed(seed) >> 16) & 0xFF;
    if (lo == 0 && hi == 255)
        return static_cast<std::uint8_t>(r);
    const std::uint8_t low = lo < hi ? lo : hi;
    const std::uint8_t high = lo < hi ? hi : lo;
    // Bounds 3 and 6 with a draw of 10 give 3 + 10 % 4 = 5.
    return static_cast<std::uint8_t>(low + r % (std::uint32_t{high} - low + 1));
}

} // namespace Varnoth
