#pragma once

// Two small measures that the field's movement, its camera and the script opcodes share.

#include <cstdint>

namespace Varnoth
{

// The length of (a, b), each first cut to a signed 16-bit value: SquareRootFixed(a x a + b x b) in the
// console's 32-bit arithmetic.
std::int32_t Length2D(std::int32_t a, std::int32_t b) noexcept;

// The 12-bit angle `current` turned toward `target` by at most `step`, the shorter way round, landing on
// the target when it lies within the step.
std::int32_t TurnToward(std::int32_t current, std::int32_t target, std::int32_t step) noexcept;

} // namespace Varnoth
