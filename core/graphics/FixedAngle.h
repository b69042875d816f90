#pragma once

// Angles of 4,096 steps to a turn (1,024 = a quarter turn; only the low 12 bits count), the console's
// sine table and the game's own arctangent.

#include "core/base/Result.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FBootExecutable;

// The game's arctangent table: entry k is the angle of k / 1024 in 4,096ths of a turn. It comes from the
// player's own boot executable; the system carries no copy of it.
inline constexpr std::size_t ArctangentTableEntries = 1025;
using FArctangentTable = std::array<std::int16_t, ArctangentTableEntries>;

// The sine of an angle in 4.12 (the table entry at angle & 0xFFF).
std::int32_t SinFixed(std::int32_t angle) noexcept;
// SinFixed(angle + 1024).
std::int32_t CosFixed(std::int32_t angle) noexcept;

// The angle of (x, y) in -2,048..2,048 by the game's table. The console program took |y| and |x| in 32
// bits, which overflows for the most negative value; the magnitudes are taken without overflow here, so
// 16.16 differences of any size give the angle of their direction.
std::int32_t Atan2Fixed(std::int32_t y, std::int32_t x, const FArctangentTable& table) noexcept;

// Console address and size of the arctangent table in the boot executable.
inline constexpr std::uint32_t ArctangentTableAddress = 0x80057030;
inline constexpr std::uint32_t ArctangentTableBytes = 2050;

// The 1,025 little-endian 16-bit entries at ArctangentTableAddress, or "the executable holds no
// arctangent table" when the executable's text does not cover them.
TResult<FArctangentTable> ReadArctangentTable(const FBootExecutable& executable);

} // namespace Varnoth
