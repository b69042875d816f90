#include "tests/support/formats/XaWriter.h"

#include <vector>

namespace Varnoth::Test
{

FBytes WriteXaSoundGroup(std::span<const FXaUnit> units, bool eightBit)
{
    FBytes group(128, 0);
    const std::size_t count = eightBit ? 4 : 8;
    auto parameter = [&](std::size_t u)
    {
        return u < units.size() ? static_cast<std::uint8_t>((units[u].Filter << 4) | (units[u].Shift & 0x0F))
                                : 0;
    };
    // Bytes 0-3 and 4-7 hold units 0-3, bytes 8-11 and 12-15 units 4-7 (for 8-bit sound, 0-3 again).
    for (std::size_t i = 0; i < 16; ++i)
    {
        const std::size_t u = eightBit ? i % 4 : (i % 4) + 4 * (i / 8);
        group[i] = parameter(u);
    }
    for (std::size_t u = 0; u < count && u < units.size(); ++u)
        for (std::size_t n = 0; n < 28; ++n)
        {
            std::uint8_t& byte = group[16 + 4 * n + (eightBit ? u : u / 2)];
            if (eightBit)
                byte = units[u].Values[n];
            else
                byte = static_cast<std::uint8_t>(byte | ((units[u].Values[n] & 0x0F) << (4 * (u & 1))));
        }
    return group;
}

FBytes RandomXaSoundGroups(std::mt19937& random, bool eightBit, unsigned lowestShift, unsigned highestShift)
{
    FBytes out;
    for (int g = 0; g < 18; ++g)
    {
        std::vector<FXaUnit> units(eightBit ? 4 : 8);
        for (FXaUnit& unit : units)
        {
            unit.Filter = static_cast<std::uint8_t>(random() % 4);
            unit.Shift = static_cast<std::uint8_t>(lowestShift + random() % (highestShift - lowestShift + 1));
            for (auto& value : unit.Values)
                value = static_cast<std::uint8_t>(random() % (eightBit ? 256 : 16));
        }
        const FBytes group = WriteXaSoundGroup(units, eightBit);
        out.insert(out.end(), group.begin(), group.end());
    }
    return out;
}

} // namespace Varnoth::Test
