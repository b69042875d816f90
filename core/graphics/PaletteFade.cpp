/*
 * Computes faded palettes, one 16-bit colour word at a time, without unpacking the channels. Each
 * public function turns its factor into a 4.12 scale, limits the count to the shortest span and
 * then works on red, green and blue at their own bit positions. The two blending functions share
 * one channel step, and its results are joined with OR, so a bit that leaves one channel shows up
 * in the next.
 */
#include "core/graphics/PaletteFade.h"

#include "core/base/ConsoleMath64.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

constexpr std::uint16_t RedBits = 0x001F;
constexpr std::uint16_t GreenBits = 0x03E0;
constexpr std::uint16_t BlueBits = 0x7C00;
constexpr std::uint16_t SemiTransparentBit = 0x8000;

// The 4.12 scale of a fade factor: factor . 128, 4,096 for 32 and above.
constexpr std::int32_t FadeScale(int factor) noexcept
{
    // Factor 8 gives 1,024, a quarter in 4.12; factor 50 is held at 4,096. There is no lower
    // limit, so callers keep the factor from going negative.
    return std::min(factor, 32) * 128;
}

// One channel, taken in place in the colour word, moved towards the target's by s: the delta is
// saturated to 16 bits and masked to deltaMask (a negative delta leaves its two's-complement bits there),
// and the sum is formed in 16 bits.
constexpr std::uint16_t BlendChannel(std::int32_t channel, std::int32_t targetChannel, std::int32_t s,
                                     std::uint16_t deltaMask) noexcept
{
    // Red 20 towards 10 at factor 16 has the delta -5, which masked to 0x1F is 27. The sum 47
    // holds 15 in the red bits and a carry in bit 5, the lowest green bit.
    const std::int32_t delta =
        Saturate16(ShiftRightArithmetic64(std::int64_t{targetChannel - channel} * s, 12));
    return static_cast<std::uint16_t>(Add16(channel, delta & deltaMask));
}

} // namespace

void ScaleClutColours(std::span<const std::uint16_t> source, int factor,
                      std::span<std::uint16_t> destination) noexcept
{
    const std::int32_t s = FadeScale(factor);
    const std::size_t count = std::min(source.size(), destination.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint16_t c = source[i];
        // The product is masked again because scaling leaves fraction bits below the channel:
        // green 1 is 0x20, at half scale 0x10, which would otherwise be read as red 16.
        const auto scaled = [s, c](std::uint16_t bits)
        { return static_cast<std::uint16_t>(ShiftRightArithmetic64(std::int64_t{c & bits} * s, 12) & bits); };
        std::uint16_t out = scaled(RedBits) | scaled(GreenBits) | scaled(BlueBits);
        // The test is on the whole source word, so 0x8000 also gets the 1 and comes out as 0x8001.
        if (c != 0 && out == 0)
            out = 1;
        destination[i] = static_cast<std::uint16_t>(out | (c & SemiTransparentBit));
    }
}

void BlendClutTowards(std::span<const std::uint16_t> source, std::span<const std::uint16_t> target,
                      int factor, std::span<std::uint16_t> destination) noexcept
{
    const std::int32_t s = FadeScale(factor);
    const std::size_t count = std::min({source.size(), target.size(), destination.size()});
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint16_t c = source[i];
        const std::uint16_t t = target[i];
        // Bit 15 of the source and of the target is masked away; only a carry out of blue can set
        // it in the result.
        destination[i] = static_cast<std::uint16_t>(BlendChannel(c & RedBits, t & RedBits, s, RedBits) |
                                                    BlendChannel(c & GreenBits, t & GreenBits, s, GreenBits) |
                                                    BlendChannel(c & BlueBits, t & BlueBits, s, BlueBits));
    }
}

void FadeClutWithMode(std::span<const std::uint16_t> source, std::span<const std::uint16_t> target,
                      std::int32_t redOffset, std::int32_t greenOffset, std::uint16_t blueOffset,
                      std::int32_t mode, int factor, std::span<std::uint16_t> destination) noexcept
{
    const std::int32_t s = FadeScale(factor);
    const std::size_t count = std::min({source.size(), target.size(), destination.size()});
    // The offsets are given in channel steps and moved to the channel's position here, so a green
    // offset of 2 becomes 0x40.
    const std::int32_t greenStep = Wrap16(ShiftLeft32(greenOffset, 5));
    const std::int32_t blueStep = Wrap16(std::int32_t{blueOffset} << 10);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint16_t c = source[i];
        if (c == 0)
            continue;

        // The colour reduced by mode, each channel in place.
        std::int32_t r, g, b;
        switch (mode)
        {
        case 1:
            // The shift pushes the lowest bits of green and blue into the channel below, and the
            // narrower masks drop them: red 31 becomes 15 whatever green holds.
            r = (c >> 1) & 0x000F, g = (c >> 1) & 0x01E0, b = (c >> 1) & 0x3C00;
            break;
        case 2:
            r = (c >> 2) & 0x0007, g = (c >> 2) & 0x00E0, b = (c >> 2) & 0x1C00;
            break;
        case 3:
        {
            // The channels are brought down to 0 to 31 before they are averaged, so pure red 31
            // gives grey 10.
            const std::int32_t grey = ((c & RedBits) + ((c & GreenBits) >> 5) + ((c & BlueBits) >> 10)) / 3;
            r = grey, g = grey << 5, b = grey << 10;
            break;
        }
        default:
            r = c & RedBits, g = c & GreenBits, b = c & BlueBits;
            break;
        }

        // The offsets, in 16-bit arithmetic: red and green are clamped to their channel, blue only kept
        // from going negative.
        r = Clamp<std::int32_t>(Add16(r, redOffset), 0, 0x1F);
        g = Clamp<std::int32_t>(Add16(g, greenStep), 0, 0x3E0);
        b = Add16(b, blueStep);
        if (b < 0)
            b = 0;

        const std::uint16_t t = target[i];
        // The blue mask takes in bit 15 as well, which the last term sets in any case.
        destination[i] = static_cast<std::uint16_t>(
            BlendChannel(r, t & RedBits, s, RedBits) | BlendChannel(g, t & GreenBits, s, GreenBits) |
            BlendChannel(b, t & BlueBits, s, 0xFC00) | SemiTransparentBit);
    }
}

} // namespace Varnoth
