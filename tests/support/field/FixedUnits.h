#pragma once

// Whole map units in the field's 16.16 positions, for the field tests' fixtures and expectations.

#include "core/graphics/FixedTransform.h"

#include <cstdint>

namespace Varnoth::Test
{

constexpr std::int32_t Fixed(std::int32_t whole)
{
    return whole * 65536;
}

constexpr FLongVector FixedPoint(std::int32_t x, std::int32_t y, std::int32_t z)
{
    return {Fixed(x), Fixed(y), Fixed(z)};
}

} // namespace Varnoth::Test
