#include "core/graphics/GeometryTables.h"

#include <cmath>
#include <numbers>

namespace Varnoth
{

std::span<const std::int16_t, 4096> SineTable() noexcept
{
    // Built on first use; the language makes the first use from two threads safe.
    static const std::array<std::int16_t, 4096> table = []
    {
        std::array<std::int16_t, 4096> built{};
        const double step = 2.0 * std::numbers::pi / 4096.0;
        for (int i = 0; i < 4096; ++i)
            built[static_cast<std::size_t>(i)] =
                static_cast<std::int16_t>(std::lround(std::sin(i * step) * 4096.0));
        return built;
    }();
    return table;
}

} // namespace Varnoth
