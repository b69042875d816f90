#pragma once

// The game's random numbers: a linear congruential generator over a 32-bit seed that each caller keeps
// (the console context keeps the one that the field scripts, the battle and the arena share). Bits 16 to
// 23 of the new seed are the drawn byte. Draw one value a statement, in order: the order of draws is the
// game's behaviour.

#include <cstdint>

namespace Varnoth
{

// Advances the seed (x = x * 1103515245 + 12345, modulo 2^32) and returns the new seed.
std::uint32_t AdvanceRandomSeed(std::uint32_t& seed) noexcept;

// A random byte from lo to hi. Without a draw (the seed stays): 255 when lo is 255, 0 when hi is 0, lo
// when lo equals hi. Otherwise one draw r: r itself for the whole range 0 to 255, else lo + r modulo
// (hi - lo + 1). With hi below lo (no caller of the game asks for it, and the console's formula would
// divide by zero for hi = lo - 1) the bounds are taken the other way round: one draw, hi + r modulo
// (lo - hi + 1).
std::uint8_t RandomBetween(std::uint32_t& seed, std::uint8_t lo, std::uint8_t hi) noexcept;

} // namespace Varnoth
