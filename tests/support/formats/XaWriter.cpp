/*
 * Builds 128-byte XA sound groups from units of 28 values and fills whole sectors' worth with
 * random or sine sound. Both generators make 18 groups through WriteXaSoundGroup, giving 18 x 128
 * = 2,304 bytes per call.
 */
#include "tests/support/formats/XaWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Varnoth::Test
{

FBytes WriteXaSoundGroup(std::span<const FXaUnit> units, bool eightBit)
{
    FBytes group(128, 0);
    const std::size_t count = eightBit ? 4 : 8;
    auto parameter = [&](std::size_t u)
    {
        // Units beyond the span get a zero parameter, and their sample bits stay zero too.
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
            // Samples are interleaved: 28 rows of four bytes follow the 16 parameter bytes. In
            // 4-bit sound two units share a byte, the even one in the low nibble: unit 5's value 2
            // is the high nibble of byte 26.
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
            // highestShift must not be below lowestShift, or the modulus becomes zero or wraps.
            unit.Shift = static_cast<std::uint8_t>(lowestShift + random() % (highestShift - lowestShift + 1));
            for (auto& value : unit.Values)
                value = static_cast<std::uint8_t>(random() % (eightBit ? 256 : 16));
        }
        const FBytes group = WriteXaSoundGroup(units, eightBit);
        out.insert(out.end(), group.begin(), group.end());
    }
    return out;
}

FBytes SineXaSoundGroups(std::uint64_t firstFrame, double frequency, double amplitude)
{
    FBytes out;
    // A call covers 18 x 56 = 1,008 frames, so a following call continues the wave with firstFrame
    // + 1,008.
    std::uint64_t frame = firstFrame;
    for (int g = 0; g < 18; ++g)
    {
        // Units 0 and 2 are the left side's 56 frames, units 1 and 3 the right side's.
        std::vector<FXaUnit> units(4);
        for (unsigned u = 0; u < 4; ++u)
            for (std::size_t n = 0; n < 28; ++n)
            {
                const double t = static_cast<double>(frame + 28 * (u / 2) + n) / 37800.0;
                // Dividing by 256 scales a 16-bit amplitude to 8 bits: 16384 peaks at 64. At 32768
                // the peak would be 128, which the clamp holds at 127.
                const long value =
                    std::lround(amplitude * std::sin(2 * 3.14159265358979 * frequency * t) / 256);
                units[u].Values[n] =
                    static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp(value, -128L, 127L)));
            }
        frame += 56;
        const FBytes group = WriteXaSoundGroup(units, true);
        out.insert(out.end(), group.begin(), group.end());
    }
    return out;
}

} // namespace Varnoth::Test
