/*
 * Drops the doubling's carry before halving, so with both status bits 255 becomes 254, then 127.
 */
#include "core/kernel/BalanceScales.h"

namespace Varnoth
{

std::uint8_t ApplyStatusToStat(std::uint8_t value, std::uint16_t first, std::uint16_t second) noexcept
{
    std::uint32_t v = value;
    if ((first & 0x2000) != 0)
        v = (v * 2) & 0xFF;
    if ((second & 0x4000) != 0)
        v = (v + 1) / 2;
    return static_cast<std::uint8_t>(v);
}

} // namespace Varnoth
