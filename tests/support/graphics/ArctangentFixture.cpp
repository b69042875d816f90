/*
 * Computes the table in floating point with half a turn as 2,048 units: k = 1024 is atan(1), an
 * eighth of a turn, or 512.
 */
#include "tests/support/graphics/ArctangentFixture.h"

#include <cmath>
#include <numbers>

namespace Varnoth::Test
{

FArctangentTable MakeTestArctangentTable()
{
    FArctangentTable table{};
    for (std::size_t k = 0; k < table.size(); ++k)
        table[k] = static_cast<std::int16_t>(
            std::lround(std::atan(static_cast<double>(k) / 1024.0) * 2048.0 / std::numbers::pi));
    return table;
}

} // namespace Varnoth::Test
