/*
 * Checks three operations on palettes of 16-bit colours: scaling towards black, blending towards a
 * target palette, and a fade that applies a mode, channel offsets and a blend in that order. Each
 * operation is held to values worked by hand and to a reference that computes the channels one at
 * a time in 64-bit integers over random palettes. The references repeat the floor rounding, the
 * masks and the carries between channels, so results must agree in every bit. Fade factors count
 * in 32nds and are capped at 32, which is why the loops run past that value.
 */
#include "GeometryTestSupport.h"

#include "core/graphics/PaletteFade.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

// Red sits in bits 0-4, green in 5-9, blue in 10-14 and the semi flag in bit 15. Channels must be
// 0 to 31, since nothing is masked and a larger red would spill into green.
std::uint16_t Colour(int r, int g, int b, bool semi = false)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10) | (semi ? 0x8000 : 0));
}

// The count must be at least 2, because the first two entries are overwritten with the special
// cases: 0, and 0x8000, which has black channels but is not 0.
std::vector<std::uint16_t> RandomPalette(std::size_t count)
{
    std::vector<std::uint16_t> palette(count);
    for (auto& c : palette)
        c = static_cast<std::uint16_t>(RandomInt(0, 0xFFFF));
    palette[0] = 0;
    palette[1] = 0x8000;
    return palette;
}

// Channels as plain numbers 0..31, scaled in 4.12.
std::uint16_t ReferenceScale(std::uint16_t c, int factor)
{
    // Only the whole word 0 is kept as it is; 0x8000 goes on and ends as 0x8001.
    if (c == 0)
        return 0;
    // Factor 32 becomes 4096, which is 1.0 in 4.12, and factor 16 becomes 2048.
    const std::int64_t s = std::min(factor, 32) * 128;
    const std::int64_t r = FloorDivide((c & 0x1F) * s, 4096);
    // Green and blue scaled in place keep only the bits that stay inside their channel.
    const std::int64_t g = FloorDivide(((c >> 5) & 0x1F) * 32 * s, 4096) >> 5;
    const std::int64_t b = FloorDivide(((c >> 10) & 0x1F) * 1024 * s, 4096) >> 10;
    std::uint16_t out = static_cast<std::uint16_t>((r & 0x1F) | ((g & 0x1F) << 5) | ((b & 0x1F) << 10));
    // A colour that was not 0 must not turn into 0, so it gets the lowest red bit: Colour(1, 0, 0)
    // at factor 16 scales to 0 and comes out as 1.
    if (out == 0)
        out = 1;
    // Bit 15 is put back after the test for 0, otherwise a dark colour with the bit set would miss
    // its red 1.
    return static_cast<std::uint16_t>(out | (c & 0x8000));
}

TEST(ScaleClutColours, WorkedValues)
{
    const std::vector<std::uint16_t> source = {0, 0x8000, Colour(31, 31, 31), Colour(10, 20, 30, true),
                                               Colour(1, 0, 0)};
    // The filler shows that a source 0 is written out as 0 and not skipped.
    std::vector<std::uint16_t> out(source.size(), 0xAAAA);

    ScaleClutColours(source, 0, out);
    EXPECT_EQ(out, (std::vector<std::uint16_t>{0, 0x8001, 1, 0x8001, 1}));

    ScaleClutColours(source, 40, out); // taken as 32
    EXPECT_EQ(out, (std::vector<std::uint16_t>{0, 0x8001, Colour(31, 31, 31), Colour(10, 20, 30, true),
                                               Colour(1, 0, 0)}));

    // 31 x 2048 / 4096 is 15.5 and rounds down to 15.
    ScaleClutColours(source, 16, out);
    EXPECT_EQ(out, (std::vector<std::uint16_t>{0, 0x8001, Colour(15, 15, 15), Colour(5, 10, 15, true), 1}));
}

TEST(ScaleClutColours, MatchesAPerChannelReferenceAndMayWorkInPlace)
{
    for (int factor = 0; factor <= 40; ++factor)
    {
        std::vector<std::uint16_t> palette = RandomPalette(256);
        // The palette is overwritten in place, so the reference needs this copy.
        const std::vector<std::uint16_t> original = palette;
        ScaleClutColours(palette, factor, palette);
        for (std::size_t i = 0; i < palette.size(); ++i)
            ASSERT_EQ(palette[i], ReferenceScale(original[i], factor)) << factor << " " << original[i];
    }
    ScaleClutColours({}, 16, {}); // an empty palette does nothing
}

// The blend of one channel restated with the channel's in-place value.
std::uint16_t ReferenceBlendChannel(std::int64_t c, std::int64_t t, std::int64_t s, std::uint16_t mask)
{
    // The channel values keep their position in the word. FloorDivide rounds a negative step down,
    // away from the source: a step of -2.5 becomes -3.
    std::int64_t d = FloorDivide((t - c) * s, 4096);
    d = std::clamp<std::int64_t>(d, -32768, 32767);
    // Masking a negative step keeps its two's complement bits: red 20 towards 10 at half gives -5,
    // masked to 27, and 20 + 27 = 47 is red 15 with bit 5 set. The sum is left unmasked so that
    // this carry survives.
    const std::uint16_t masked = static_cast<std::uint16_t>(d) & mask;
    return static_cast<std::uint16_t>(c + masked);
}

TEST(BlendClutTowards, WorkedValues)
{
    // Red 20 towards red 10 by half: red 15, and the borrowed bits carry into green's lowest bit.
    const std::vector<std::uint16_t> source = {Colour(20, 0, 0)};
    const std::vector<std::uint16_t> target = {Colour(10, 0, 0)};
    std::vector<std::uint16_t> out(1);
    BlendClutTowards(source, target, 16, out);
    EXPECT_EQ(out[0], Colour(15, 1, 0));
    // Blue's borrow lands in bit 15.
    BlendClutTowards(std::vector<std::uint16_t>{Colour(0, 0, 31)}, std::vector<std::uint16_t>{0}, 16, out);
    EXPECT_EQ(out[0], Colour(0, 0, 15, true));

    const std::vector<std::uint16_t> up = {Colour(0, 0, 0), Colour(31, 31, 31, true), Colour(4, 8, 12)};
    const std::vector<std::uint16_t> white = {Colour(31, 31, 31), Colour(31, 31, 31), Colour(31, 31, 31)};
    std::vector<std::uint16_t> blended(3);
    // Factor 32 gives the target's channels exactly. The second source entry has bit 15 set and
    // loses it.
    BlendClutTowards(up, white, 32, blended);
    EXPECT_EQ(blended,
              (std::vector<std::uint16_t>{Colour(31, 31, 31), Colour(31, 31, 31), Colour(31, 31, 31)}));
    BlendClutTowards(up, white, 0, blended);
    EXPECT_EQ(blended,
              (std::vector<std::uint16_t>{0, Colour(31, 31, 31), Colour(4, 8, 12)})); // bit 15 not copied
    BlendClutTowards(up, white, 16, blended);
    EXPECT_EQ(blended[0], Colour(15, 15, 15));
    // The steps are half of 27, 23 and 19, rounded down to 13, 11 and 9.
    EXPECT_EQ(blended[2], Colour(4 + 13, 8 + 11, 12 + 9));
}

TEST(BlendClutTowards, MatchesAPerChannelReference)
{
    for (int factor = 0; factor <= 36; ++factor)
    {
        const std::vector<std::uint16_t> source = RandomPalette(256);
        const std::vector<std::uint16_t> target = RandomPalette(256);
        // The output starts as the source and is passed as both, while the untouched source feeds
        // the reference.
        std::vector<std::uint16_t> out = source;
        BlendClutTowards(out, target, factor, out); // in place
        const std::int64_t s = std::min(factor, 32) * 128;
        for (std::size_t i = 0; i < source.size(); ++i)
        {
            const std::uint16_t c = source[i], t = target[i];
            // The channels are joined with OR, not added, so a carry out of red merges with
            // green's lowest bit: if green is already odd, the carry changes nothing.
            const std::uint16_t expected = ReferenceBlendChannel(c & 0x1F, t & 0x1F, s, 0x1F) |
                                           ReferenceBlendChannel(c & 0x3E0, t & 0x3E0, s, 0x3E0) |
                                           ReferenceBlendChannel(c & 0x7C00, t & 0x7C00, s, 0x7C00);
            ASSERT_EQ(out[i], expected) << factor << " " << c << " " << t;
        }
    }
}

TEST(FadeClutWithMode, WorkedValues)
{
    const std::vector<std::uint16_t> black = {0, 0, 0, 0};
    std::vector<std::uint16_t> out = {0x1234, 0x1234, 0x1234, 0x1234};

    // Grey of white, no offsets, no blend: every bit set.
    FadeClutWithMode(std::vector<std::uint16_t>{0x7FFF, 0, Colour(3, 6, 9), Colour(30, 1, 2)}, black, 0, 0, 0,
                     3, 0, out);
    EXPECT_EQ(out[0], 0xFFFF);
    EXPECT_EQ(out[1], 0x1234); // a source 0 leaves the old value
    // (3 + 6 + 9) / 3 = 6 goes to all three channels.
    EXPECT_EQ(out[2], Colour(6, 6, 6, true));
    EXPECT_EQ(out[3], Colour(11, 11, 11, true));

    // Halving and quartering.
    FadeClutWithMode(std::vector<std::uint16_t>{Colour(31, 20, 9), Colour(31, 20, 9)}, black, 0, 0, 0, 1, 0,
                     out);
    // Each channel is shifted on its own and drops its lowest bit: 31, 20 and 9 become 15, 10 and
    // 4.
    EXPECT_EQ(out[0], Colour(15, 10, 4, true));
    FadeClutWithMode(std::vector<std::uint16_t>{Colour(31, 20, 9)}, black, 0, 0, 0, 2, 0, out);
    EXPECT_EQ(out[0], Colour(7, 5, 2, true));
    // Other modes keep the channels; bit 15 is always set.
    FadeClutWithMode(std::vector<std::uint16_t>{Colour(31, 20, 9)}, black, 0, 0, 0, 7, 0, out);
    EXPECT_EQ(out[0], Colour(31, 20, 9, true));
}

TEST(FadeClutWithMode, OffsetsClampRedAndGreenAndZeroANegativeBlue)
{
    const std::vector<std::uint16_t> black = {0};
    std::vector<std::uint16_t> out(1);
    const std::vector<std::uint16_t> source = {Colour(20, 20, 20)};
    FadeClutWithMode(source, black, 20, 20, 5, 0, 0, out);
    // Red and green reach 40 and stop at 31; blue is 20 + 5.
    EXPECT_EQ(out[0], Colour(31, 31, 25, true));
    FadeClutWithMode(source, black, -25, -25, 0, 0, 0, out);
    EXPECT_EQ(out[0], Colour(0, 0, 20, true));
    // Blue has no upper clamp: a sum of 0x8000 or more reads as negative and becomes 0.
    FadeClutWithMode(source, black, 0, 0, 12, 0, 0, out);
    // 20 + 12 = 32, and 32 << 10 is 0x8000.
    EXPECT_EQ(out[0], Colour(20, 20, 0, true));
    // Blue offsets wrap in 16 bits: 0xFFFF << 10 is -1024, one step down.
    FadeClutWithMode(source, black, 0, 0, 0xFFFF, 0, 0, out);
    EXPECT_EQ(out[0], Colour(20, 20, 19, true));
    // One step short of that, blue reaches 31.
    FadeClutWithMode(source, black, 0, 0, 11, 0, 0, out);
    EXPECT_EQ(out[0], Colour(20, 20, 31, true));
    // Blending down, the blue delta's sign bits wrap out of the 16-bit sum.
    FadeClutWithMode(std::vector<std::uint16_t>{Colour(0, 0, 31)}, black, 0, 0, 0, 0, 16, out);
    // The step is -15872, or 0xC200, masked to 0xC000; 0x7C00 + 0xC000 = 0x13C00, which leaves
    // 0x3C00, blue 15, in 16 bits.
    EXPECT_EQ(out[0], Colour(0, 0, 15, true));
}

TEST(FadeClutWithMode, MatchesAPerChannelReference)
{
    for (int i = 0; i < 200; ++i)
    {
        const std::vector<std::uint16_t> source = RandomPalette(64);
        const std::vector<std::uint16_t> target = RandomPalette(64);
        const std::int32_t ro = RandomInt(-40, 40), go = RandomInt(-40, 40);
        const std::uint16_t bo = static_cast<std::uint16_t>(RandomInt(0, 0xFFFF));
        // Modes 0 and 4 both leave the channels as they are, so the range covers the three special
        // modes and the default on either side.
        const std::int32_t mode = RandomInt(0, 4);
        const int factor = RandomInt(0, 40);
        // The filler tells a skipped entry from a written one.
        std::vector<std::uint16_t> out(64, 0x5A5A);
        FadeClutWithMode(source, target, ro, go, bo, mode, factor, out);
        const std::int64_t s = std::min(factor, 32) * 128;
        for (std::size_t k = 0; k < source.size(); ++k)
        {
            const std::uint16_t c = source[k];
            if (c == 0)
            {
                ASSERT_EQ(out[k], 0x5A5A);
                continue;
            }
            std::int64_t r = c & 0x1F, g = (c >> 5) & 0x1F, b = (c >> 10) & 0x1F; // 0..31 each
            if (mode == 1)
                r = (c >> 1) & 0xF, g = ((c >> 1) >> 5) & 0xF, b = ((c >> 1) >> 10) & 0xF;
            else if (mode == 2)
                r = (c >> 2) & 0x7, g = ((c >> 2) >> 5) & 0x7, b = ((c >> 2) >> 10) & 0x7;
            else if (mode == 3)
                r = g = b = (r + g + b) / 3;
            r = std::clamp<std::int64_t>(static_cast<std::int16_t>(r + ro), 0, 31);
            // Green is offset and clamped in place, so its upper limit is 31 << 5 = 0x3E0.
            g = std::clamp<std::int64_t>(
                static_cast<std::int16_t>((g << 5) + static_cast<std::int16_t>(go * 32)), 0, 0x3E0);
            // The shifted offset and the sum are each cut to 16 signed bits, so a blue that
            // reaches bit 15 turns negative and is zeroed below.
            std::int64_t bp = static_cast<std::int16_t>((b << 10) + static_cast<std::int16_t>(bo << 10));
            if (bp < 0)
                bp = 0;
            const std::uint16_t t = target[k];
            const std::uint16_t expected = ReferenceBlendChannel(r, t & 0x1F, s, 0x1F) |
                                           ReferenceBlendChannel(g, t & 0x3E0, s, 0x3E0) |
                                           ReferenceBlendChannel(bp, t & 0x7C00, s, 0xFC00) | 0x8000;
            ASSERT_EQ(out[k], expected) << c << " mode " << mode;
        }
    }
}

} // namespace
} // namespace Varnoth
