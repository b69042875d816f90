// The changed-tile rectangles of the scaled video-memory copies, their texel rectangles, and whether a
// texture reads a changed rectangle.

#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/VramChanges.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace Varnoth
{
namespace
{

// Builds a mask with one 64-bit word per tile row and one bit per tile column. A tile listed twice
// sets the same bit again, which changes nothing.
FVramTileMask MaskOf(std::initializer_list<std::pair<int, int>> tiles)
{
    FVramTileMask mask{};
    for (const auto& [row, column] : tiles)
        mask[static_cast<std::size_t>(row)] |= std::uint64_t{1} << column;
    return mask;
}

// Each changed tile, 16 units by 8 rows, is widened by one tile on every side before rectangles
// are made. Tile (5, 10) starts at (160, 40), so its rectangle starts at (144, 32) and measures 48
// x 24.
TEST(ChangedTileRects, CasesOfTheRowScan)
{
    struct FCase
    {
        const char* Name;
        FVramTileMask Mask;
        std::vector<FVramRect> Rects;
    };
    // The order of the rectangles is part of the result: top to bottom, then left to right. For
    // the different strips, rows 9 and 10 span columns 19 to 21, but from row 11 the lower tiles
    // widen the span to 19 to 22, so a second rectangle starts at y 88. With the gap, 19 to 21 and
    // 21 to 23 share column 21 and become one run of five tiles, 80 units.
    const FCase cases[] = {
        {"empty mask", FVramTileMask{}, {}},
        {"one tile inside", MaskOf({{5, 10}}), {{144, 32, 48, 24}}},
        {"corner tile wraps four ways",
         MaskOf({{0, 0}}),
         {{0, 0, 32, 16}, {1008, 0, 16, 16}, {0, 504, 32, 8}, {1008, 504, 16, 8}}},
        {"last tile wraps back to the first row and column",
         MaskOf({{63, 63}}),
         {{0, 0, 16, 8}, {992, 0, 32, 8}, {0, 496, 16, 16}, {992, 496, 32, 16}}},
        {"two tiles side by side make one wider rectangle",
         MaskOf({{10, 20}, {10, 21}}),
         {{304, 72, 64, 24}}},
        {"a gap of one tile joins the widened runs", MaskOf({{10, 20}, {10, 22}}), {{304, 72, 80, 24}}},
        {"strips of different widths start new rectangles",
         MaskOf({{10, 20}, {12, 20}, {12, 21}}),
         {{304, 72, 48, 16}, {304, 88, 64, 24}}},
        {"a full mask is the whole console area", MakeFullTileMask(), {{0, 0, 1024, 512}}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ChangedTilesToRects(c.Mask), c.Rects) << c.Name;
}

TEST(ChangedTileRects, FullMaskSetsEveryBit)
{
    for (std::uint64_t word : MakeFullTileMask())
        EXPECT_EQ(word, ~std::uint64_t{0});
}

// Rectangles cover exactly the widened tiles, each once.
TEST(ChangedTileRects, RandomMasksAreCoveredExactlyOnce)
{
    // The fixed seed gives the same masks on each run, so a failing round can be repeated.
    std::mt19937_64 random(20240611);
    for (int round = 0; round < 300; ++round)
    {
        FVramTileMask mask{};
        // Ranges from 1 to 12, which makes one to four passes per word below. A pass sets a bit
        // with a chance of 1 in 8, or 1 in 16 in every third round, so masks run from sparse to
        // fairly dense.
        const int density = 1 + round % 12;
        for (auto& word : mask)
            for (int k = 0; k < density / 4 + 1; ++k)
                word |= random() & random() & random() & (round % 3 == 0 ? random() : ~std::uint64_t{0});
        // The plain answer to compare with: every set tile marks its 3 x 3 neighbourhood. Adding
        // 64 before the remainder keeps row or column -1 from going negative, so it becomes 63.
        int expected[VramTileRows][VramTileColumns] = {};
        for (int r = 0; r < VramTileRows; ++r)
            for (int c = 0; c < VramTileColumns; ++c)
                if ((mask[static_cast<std::size_t>(r)] >> c) & 1)
                    for (int dr = -1; dr <= 1; ++dr)
                        for (int dc = -1; dc <= 1; ++dc)
                            expected[(r + dr + 64) % 64][(c + dc + 64) % 64] = 1;
        // Counts instead of flags, so a tile covered by two rectangles shows as 2 and fails
        // against the expected 1.
        int covered[VramTileRows][VramTileColumns] = {};
        for (const FVramRect& rect : ChangedTilesToRects(mask))
        {
            // Whole tiles are required because the loops below divide by the tile size, and the
            // upper bounds keep them from counting past the end of covered.
            ASSERT_EQ(rect.X % 16, 0);
            ASSERT_EQ(rect.Y % 8, 0);
            ASSERT_GT(rect.Width, 0);
            ASSERT_GT(rect.Height, 0);
            ASSERT_LE(rect.X + rect.Width, 1024) << "rectangles never cross the column wrap";
            ASSERT_LE(rect.Y + rect.Height, 512) << "nor the row wrap";
            for (int r = rect.Y / 8; r < (rect.Y + rect.Height) / 8; ++r)
                for (int c = rect.X / 16; c < (rect.X + rect.Width) / 16; ++c)
                    ++covered[r][c];
        }
        for (int r = 0; r < VramTileRows; ++r)
            for (int c = 0; c < VramTileColumns; ++c)
                ASSERT_EQ(covered[r][c], expected[r][c]) << "round " << round << " tile " << r << ", " << c;
    }
}

// X and width grow by the texels in a unit times the factor, Y and height by the factor alone. At
// depth 0, four texels to a unit, and factor 4, x 16 becomes 16 x 4 x 4 = 256 and y 8 becomes 32;
// depth 1 has two texels to a unit, so x is 128.
TEST(ScaledTexelRects, UnitsBecomeTexelsOfEachCopy)
{
    struct FCase
    {
        FVramRect Rect;
        std::int32_t Depth;
        std::int32_t Factor;
        FTexelRect Texels;
    };
    const FCase cases[] = {
        {{16, 8, 16, 8}, 0, 4, {256, 32, 256, 32}},         {{16, 8, 16, 8}, 1, 4, {128, 32, 128, 32}},
        {{16, 8, 16, 8}, 0, 2, {128, 16, 128, 16}},         {{16, 8, 16, 8}, 1, 2, {64, 16, 64, 16}},
        {{1008, 504, 16, 8}, 0, 4, {16128, 2016, 256, 32}}, {{0, 0, 1024, 512}, 0, 4, {0, 0, 16384, 2048}},
        {{0, 0, 1024, 512}, 1, 2, {0, 0, 4096, 1024}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ScaleVramRectToTexels(c.Rect, c.Depth, c.Factor), c.Texels)
            << c.Rect.X << "," << c.Rect.Y << " depth " << c.Depth << " factor " << c.Factor;
}

TEST(WrappedOverlaps, IntervalsOnACircle)
{
    struct FCase
    {
        std::int32_t A, ALength, B, BLength, Modulus;
        bool Overlaps;
    };
    // Intervals are half-open and lie on a circle of Modulus places. From 510 a length of 4 covers
    // 510, 511, 0 and 1 and so meets 0, while a length of 2 stops at 511. The last two starts are
    // near the limits of 32 bits: 0x7FFFFFF0 plus 32 does not fit in an int32, so the start has to
    // be reduced first; it falls on 1008 modulo 1024.
    const FCase cases[] = {
        {0, 16, 8, 16, 1024, true},         {0, 16, 16, 16, 1024, false},  // touching ends do not meet
        {1016, 16, 0, 4, 1024, true},       {1016, 8, 0, 4, 1024, false},  // across the wrap
        {-8, 16, 4, 1, 1024, true},         {-8, 16, 1016, 1, 1024, true}, // negative starts wrap
        {-8, 16, 8, 4, 1024, false},        {0, 0, 0, 16, 1024, false},    // empty lengths
        {0, 16, 0, -3, 1024, false},        {100, 5000, 7, 1, 1024, true}, // lengths cap at the modulus
        {510, 4, 0, 1, 512, true},          {510, 2, 0, 1, 512, false},
        {0x7FFFFFF0, 32, 0, 8, 1024, true}, {-0x7FFFFFFF - 1, 8, 0, 1, 512, true},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(OverlapsWrapped(c.A, c.ALength, c.B, c.BLength, c.Modulus), c.Overlaps)
            << c.A << "+" << c.ALength << " against " << c.B << "+" << c.BLength << " mod " << c.Modulus;
        // Overlap is symmetric, so swapping the intervals must not change the answer.
        EXPECT_EQ(OverlapsWrapped(c.B, c.BLength, c.A, c.ALength, c.Modulus), c.Overlaps) << "either order";
    }
}

TEST(TouchedTextures, TexelsAndPalettesAgainstRectangles)
{
    // A 4-bit page at x 960 (units 960 to 1023), palette at (320, 480); an 8-bit page at x 0 row 256,
    // palette (0, 500); a direct page; a page in the port's own rows.
    const TextureKey page4 = EncodeTextureKey({960, 0, ColourDepthIndex4, 0}, {320, 480});
    const TextureKey page8 = EncodeTextureKey({0, 256, ColourDepthIndex8, 0}, {0, 500});
    const TextureKey direct = EncodeTextureKey({128, 0, ColourDepthDirect, 0}, {0, 100});
    const TextureKey portPage = EncodeTextureKey({0, 512, ColourDepthIndex4, 0}, {0, 600});
    FTextureRegion wideLeft =
        FTextureRegion::WholePage(EncodeTextureKey({0, 0, ColourDepthIndex4, 0}, {0, 700}));
    wideLeft.WideX = -32; // eight units left of column 0: they lie at 1016 to 1023
    // The 64 texels are 16 units, 1016 to 1023 and then 0 to 7, so a rectangle starting at unit 8
    // must miss.
    wideLeft.WideY = 0;
    wideLeft.WideWidth = 64;
    wideLeft.WideHeight = 16;

    struct FCase
    {
        const char* Name;
        FTextureRegion Region;
        std::vector<FVramRect> Rects;
        // When true, only the texels can decide the answer, which keeps the texel cases from
        // passing because of a palette hit.
        bool IgnorePalette;
        bool Touched;
    };
    // Texels 0 up to 15 of the 4-bit page lie in units 960 to 963, so a rectangle at 961 touches
    // and one at 964 does not. Its palette covers 320 to 335, which leaves 336 out. Rectangle rows
    // wrap at 512, so row 1012 means row 500, the 8-bit page's palette. Rows from 512 up in a key
    // do not wrap: the palette at row 600 is not touched through row 600 - 512 = 88.
    const FCase cases[] = {
        {"no rectangles", FTextureRegion::WholePage(page4), {}, false, false},
        {"inside the texels", FTextureRegion(page4, 0, 0, 15, 15), {{961, 4, 2, 2}}, false, true},
        {"beside the texels", FTextureRegion(page4, 0, 0, 15, 15), {{964, 4, 2, 2}}, true, false},
        {"negative x wraps onto the right columns",
         FTextureRegion::WholePage(page4),
         {{-8, 10, 16, 4}},
         true,
         true},
        {"a rectangle across the row wrap", FTextureRegion::WholePage(page4), {{970, 508, 4, 8}}, true, true},
        {"the palette row", FTextureRegion(page4, 0, 0, 3, 3), {{330, 480, 1, 1}}, false, true},
        {"the palette row ignored", FTextureRegion(page4, 0, 0, 3, 3), {{330, 480, 1, 1}}, true, false},
        {"past the 16 entries of a 4-bit palette",
         FTextureRegion(page4, 0, 0, 3, 3),
         {{336, 480, 8, 1}},
         false,
         false},
        {"within the 256 entries of an 8-bit palette",
         FTextureRegion(page8, 0, 0, 3, 3),
         {{250, 500, 8, 1}},
         false,
         true},
        {"palette rows taken modulo 512", FTextureRegion(page8, 0, 0, 3, 3), {{0, 1012, 1, 1}}, false, true},
        {"direct colour has no palette", FTextureRegion(direct, 0, 0, 3, 3), {{0, 100, 8, 1}}, false, false},
        {"a region in the port's rows",
         FTextureRegion::WholePage(portPage),
         {{0, 0, 1024, 512}},
         true,
         false},
        {"a port-row palette", FTextureRegion::WholePage(portPage), {{0, 88, 64, 1}}, false, false},
        {"a wide region left of column 0", wideLeft, {{1016, 0, 8, 8}}, true, true},
        {"a wide region stops at its width", wideLeft, {{8, 0, 8, 8}}, true, false},
        {"an empty rectangle touches nothing",
         FTextureRegion::WholePage(page4),
         {{960, 0, 0, 8}},
         false,
         false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(IsTextureTouchedByRects(c.Rects, c.Region, c.IgnorePalette), c.Touched) << c.Name;
}

} // namespace
} // namespace Varnoth
