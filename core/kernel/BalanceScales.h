#pragma once

// Small rules that several game modes share: how a character's status words change its values. They
// hold no state.

#include <cstdint>

namespace Varnoth
{

// The stat byte doubled (modulo 256) when the first status word has 0x2000, then halved rounding up when
// the second has 0x4000: 200 doubled is 144, 7 halved is 4, and both make 200 into 72.
std::uint8_t ApplyStatusToStat(std::uint8_t value, std::uint16_t first, std::uint16_t second) noexcept;

} // namespace Varnoth
