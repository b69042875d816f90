/*
 * Fills buffers with bytes fixed wholly by their arguments, so a test can compute the expected
 * data again instead of storing it. PatternByte works from offset and seed alone, while the noise
 * and game-like content come from a Mersenne Twister, where the order of draws decides the result.
 */
#include "tests/support/base/SampleBytes.h"

#include <string>

namespace Varnoth::Test
{

std::uint8_t PatternByte(std::uint64_t offset, std::uint32_t seed) noexcept
{
    // From one offset to the next the byte moves by 7, plus a few more for each higher part of the offset
    // that a carry changes: never by 0 or 256 in all, so neighbours always differ.
    const std::uint64_t mixed = offset * 7 + (offset >> 8) * 3 + (offset >> 16) * 5 + (offset >> 24) * 11 +
                                (offset >> 32) * 13 + (offset >> 40) * 17 + std::uint64_t{seed} * 31;
    // Only the low 8 bits are kept. With seed 0, offset 255 gives 1785, kept as 249, and offset
    // 256 gives 1792 + 3, kept as 3: a step of 10.
    return static_cast<std::uint8_t>(mixed);
}

FBytes PatternBytes(std::size_t count, std::uint32_t seed)
{
    FBytes bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = PatternByte(i, seed);
    return bytes;
}

FBytes RandomBytes(std::size_t count, std::uint32_t seed)
{
    std::mt19937 random(seed);
    return RandomBytes(random, count);
}

FBytes RandomBytes(std::mt19937& random, std::size_t count)
{
    FBytes bytes(count);
    // One draw per byte, so a kept generator moves on by `count` draws.
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

FBytes MakeGameLikeContent(std::size_t size, std::uint32_t seed)
{
    std::mt19937 random(seed);
    FBytes out;
    out.reserve(size);
    const std::string words[] = {"the ", "gear ",   "hangar ", "Calderune ",
                                 "you ", "cannot ", "go ",     "north. "};
    // Each round appends one block of a random kind. A zero run may have length 0, so a round can
    // add nothing.
    while (out.size() < size)
    {
        switch (random() % 5)
        {
        case 0:
            out.insert(out.end(), random() % 200, 0);
            break;
        case 1:
        {
            // 8 to 39 texels, written four times over.
            const std::size_t width = 8 + random() % 32;
            FBytes row;
            for (std::size_t i = 0; i < width; ++i)
                AppendU16Le(row, static_cast<std::uint16_t>(random() & 0x7FFF));
            for (int r = 0; r < 4; ++r)
                out.insert(out.end(), row.begin(), row.end());
            break;
        }
        case 2:
            for (int i = 0; i < 16; ++i)
            {
                AppendU16Le(out, static_cast<std::uint16_t>(random() % 64));
                AppendU16Le(out, 0x0100);
            }
            break;
        case 3:
            for (int i = 0; i < 12; ++i)
            {
                const std::string& word = words[random() % 8];
                out.insert(out.end(), word.begin(), word.end());
            }
            break;
        default:
            for (int i = 0; i < 40; ++i)
                out.push_back(static_cast<std::uint8_t>(random()));
            break;
        }
    }
    // The last block may overshoot, so the tail is cut to exactly `size`.
    out.resize(size);
    return out;
}

} // namespace Varnoth::Test
