// The backdrop band: interpolation across the strip's start, the horizon, ground and zoom between frames
// and inactive bands; tiles at zoom 0 and 256, the sides with a turn factor, the fills above and below
// the strip and a horizon too far below it; the texture page and palette words; the texture regions of
// a strip; the band of a frame from the camera (zoom by distance, the scroll of a turn, the horizon and
// ground points); widths of 0, a colour depth of 3 and zooms that leave nothing to tile; and a band drawn
// by the test rasteriser against its reviewed picture.

#include "core/field/BackdropBand.h"

#include "core/graphics/FixedTransform.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using FColour = std::array<std::uint8_t, 3>;

// An active band of a 4-bit strip at texture (0, 0), no zoom, no turn factor, no fills.
FBackdropBand Band(std::uint16_t width, std::uint16_t height, std::int32_t horizon, std::int32_t scroll = 0)
{
    FBackdropBand band;
    band.Active = 1;
    band.Settings.Width = width;
    band.Settings.Height = height;
    band.Settings.Fills = 0;
    band.Horizon = horizon;
    band.Scroll = scroll;
    return band;
}

// A textured quad as screen x from X0 to X1 and texels U0 to U1.
struct FTile
{
    std::int32_t X0 = 0;
    std::int32_t X1 = 0;
    std::int32_t U0 = 0;
    std::int32_t U1 = 0;

    friend bool operator==(const FTile&, const FTile&) = default;
    friend std::ostream& operator<<(std::ostream& out, const FTile& t)
    {
        return out << "{x " << t.X0 << ".." << t.X1 << ", u " << t.U0 << ".." << t.U1 << "}";
    }
};

// The textured quads in list order; each must be a box (left pair, right pair, top pair, bottom pair).
std::vector<FTile> Tiles(const std::vector<FBackdropQuad>& quads)
{
    std::vector<FTile> tiles;
    for (const FBackdropQuad& q : quads)
    {
        if (q.Kind != BackdropQuadTextured)
            continue;
        EXPECT_EQ(q.Vertices[0][0], q.Vertices[2][0]);
        EXPECT_EQ(q.Vertices[1][0], q.Vertices[3][0]);
        EXPECT_EQ(q.Texels[0][0], q.Texels[2][0]);
        EXPECT_EQ(q.Texels[1][0], q.Texels[3][0]);
        tiles.push_back({q.Vertices[0][0], q.Vertices[1][0], q.Texels[0][0], q.Texels[1][0]});
    }
    return tiles;
}

std::vector<FBackdropQuad> Tile(const FBackdropBand& band, std::int32_t left, std::int32_t right)
{
    std::vector<FBackdropQuad> quads(3); // the tiling clears what was there
    TileBackdropBand(band, left, right, quads);
    return quads;
}

TEST(BackdropBandTest, InterpolationTakesTheShorterWayRoundTheStrip)
{
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    struct FCase
    {
        const char* Name;
        std::uint16_t Width;
        std::int32_t Previous;
        std::int32_t Current;
        float Fraction;
        std::int32_t Scroll;
    } const cases[] = {
        // g = 92 passes half the width: -8, half of it -4, from 5.
        {"5 to width - 3 goes backward across 0", 100, 5, 97, 0.5f, 1},
        // g = -92 passes minus half: +8; the result is not wrapped.
        {"width - 3 to 5 goes forward across the end", 100, 97, 5, 0.5f, 101},
        {"a quarter of 30 rounds 7.5 up", 100, 10, 40, 0.25f, 18},
        {"half of -5 rounds -2.5 away from zero", 100, 10, 5, 0.5f, 7},
        {"a whole number of widths apart", 100, 0, 1030, 0.5f, 15},
        // Width 101: half is 50; g - 50 > 0 turns round, g = -50 does not.
        {"51 of 101 turns round", 101, 0, 51, 0.5f, -25},
        {"50 of 101 goes forward", 101, 0, 50, 0.5f, 25},
        {"-51 of 101 turns round", 101, 51, 0, 0.5f, 76},
        {"-50 of 101 goes backward", 101, 50, 0, 0.5f, 25},
        {"a width of 0 reads as 1: no move", 0, 5, 9, 0.5f, 5},
        // (Min + 3) - (Max - 1) wraps to 5; 5 + (Max - 1) wraps to Min + 3.
        {"the difference and the sum wrap in 32 bits", 100, Max - 1, Min + 3, 1.0f, Min + 3},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const FBackdropBand previous = Band(c.Width, 32, 0, c.Previous);
        const FBackdropBand current = Band(c.Width, 32, 0, c.Current);
        EXPECT_EQ(InterpolateBackdropBand(previous, current, c.Fraction).Scroll, c.Scroll);
    }
}

TEST(BackdropBandTest, InterpolationMovesHorizonGroundAndZoomOnlyBetweenActiveBands)
{
    FBackdropBand previous = Band(320, 32, 100, 0);
    previous.Ground = 200;
    previous.Zoom = 0;
    previous.DepthLimit = 5;
    FBackdropBand current = Band(320, 40, 110, 0);
    current.Ground = 180;
    current.Zoom = 256;
    current.DepthLimit = 9;
    current.Settings.ColourA = {1, 2, 3};

    struct FCase
    {
        const char* Name;
        std::uint8_t PreviousActive;
        std::uint8_t CurrentActive;
        float Fraction;
        std::int32_t Horizon, Ground, Zoom;
    } const cases[] = {
        // 100 + 10 / 4 = 102.5 rounds to 103; 200 - 20 / 4 = 195; 256 / 4 = 64.
        {"a quarter of the way", 1, 1, 0.25f, 103, 195, 64},
        {"at 0 the previous values", 1, 1, 0.0f, 100, 200, 0},
        {"at 1 the current values", 1, 1, 1.0f, 110, 180, 256},
        {"an inactive previous band: the current one", 0, 1, 0.25f, 110, 180, 256},
        {"an inactive current band: itself", 1, 0, 0.25f, 110, 180, 256},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        previous.Active = c.PreviousActive;
        current.Active = c.CurrentActive;
        FBackdropBand expected = current;
        expected.Horizon = c.Horizon;
        expected.Ground = c.Ground;
        expected.Zoom = c.Zoom;
        EXPECT_EQ(InterpolateBackdropBand(previous, current, c.Fraction), expected);
    }

    // Rounding half away from zero on the negative side: 0 + (-5) / 2 = -2.5 gives -3.
    previous.Active = current.Active = 1;
    previous.Horizon = 0;
    current.Horizon = -5;
    EXPECT_EQ(InterpolateBackdropBand(previous, current, 0.5f).Horizon, -3);
}

TEST(BackdropBandTest, StripTilesFromTheScrollAcrossTheScreen)
{
    using FTiles = std::vector<FTile>;
    struct FCase
    {
        const char* Name;
        std::uint16_t Width;
        std::int32_t Scroll, Zoom;
        std::uint16_t TurnFactor;
        std::int32_t Left, Right;
        std::int32_t Top; // every tile's top; its bottom is the horizon, 100
        FTiles Tiles;     // in list order: right to left
    } const cases[] = {
        // e = 256: f = (320 - 100) / 2 = 110, u0 = -110 mod 100 = 90; tiles 1:1, 8 at most.
        {"zoom 0 tiles 1:1 from f = (320 - width) / 2", 100, 0, 0, 0, 0, 320, 68,
         FTiles{{310, 320, 0, 9}, {210, 310, 0, 99}, {110, 210, 0, 99}, {10, 110, 0, 99}, {0, 10, 90, 99}}},
        // e = 512: f = (320 - 50) / 2 = 135, u0 = (0 - 256 x 135 / 256 - 135) mod 100 = 30; a tile of
        // 100 texels is 50 pixels, the strip 16 high; the last is cut to 35 pixels, 70 texels.
        {"zoom 256 halves the tiles", 100, 0, 256, 0, 0, 320, 84,
         FTiles{{285, 320, 0, 69},
                {235, 285, 0, 99},
                {185, 235, 0, 99},
                {135, 185, 0, 99},
                {85, 135, 0, 99},
                {35, 85, 0, 99},
                {0, 35, 30, 99}}},
        // u0 = (30 - 110) mod 100 = 20.
        {"the scroll moves the start", 100, 30, 0, 0, 0, 320, 68,
         FTiles{{280, 320, 0, 39}, {180, 280, 0, 99}, {80, 180, 0, 99}, {0, 80, 20, 99}}},
        {"without a turn factor the sides stay empty", 100, 0, 0, 0, -50, 400, 68,
         FTiles{{310, 320, 0, 9}, {210, 310, 0, 99}, {110, 210, 0, 99}, {10, 110, 0, 99}, {0, 10, 90, 99}}},
        // Right: from 320 at u 10, cut at 400 after 80 texels. Left: u = (90 - ((255 + 50 x 256) >> 8))
        // mod 100 = 40 at x -50, cut at 0 after 50 texels. List order: left, right, then the screen's.
        {"a turn factor tiles both sides", 100, 0, 0, 1, -50, 400, 68,
         FTiles{{-50, 0, 40, 89},
                {320, 400, 10, 89},
                {310, 320, 0, 9},
                {210, 310, 0, 99},
                {110, 210, 0, 99},
                {10, 110, 0, 99},
                {0, 10, 90, 99}}},
        // Width 16: f = 152, u0 = -152 mod 16 = 8; 8 tiles end at x 120, so the right side starts at 320
        // with u = (200 + 0) mod 16 = 8 and ends at 330.
        {"8 tiles fall short: the right side starts at 320", 16, 0, 0, 1, 0, 330, 68,
         FTiles{{328, 330, 0, 1},
                {320, 328, 8, 15},
                {104, 120, 0, 15},
                {88, 104, 0, 15},
                {72, 88, 0, 15},
                {56, 72, 0, 15},
                {40, 56, 0, 15},
                {24, 40, 0, 15},
                {8, 24, 0, 15},
                {0, 8, 8, 15}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBackdropBand band = Band(c.Width, 32, 100, c.Scroll);
        band.Zoom = c.Zoom;
        band.Settings.TurnFactor = c.TurnFactor;
        const std::vector<FBackdropQuad> quads = Tile(band, c.Left, c.Right);
        EXPECT_EQ(Tiles(quads), c.Tiles);
        for (const FBackdropQuad& q : quads)
        {
            EXPECT_EQ(q.Vertices[0][1], c.Top);
            EXPECT_EQ(q.Vertices[1][1], c.Top);
            EXPECT_EQ(q.Vertices[2][1], 100);
            EXPECT_EQ(q.Vertices[3][1], 100);
        }
    }

    FBackdropBand inactive = Band(100, 32, 100);
    inactive.Settings.Fills = 1;
    inactive.Active = 0;
    EXPECT_TRUE(Tile(inactive, 0, 320).empty());
}

TEST(BackdropBandTest, TilesCarryTheStripsPageAndPaletteWords)
{
    using FTiles = std::vector<FTile>;
    struct FDepthCase
    {
        const char* Name;
        std::uint16_t Depth;
        FTiles Tiles; // list order: the second tile, then the first
        std::uint16_t SecondPage, FirstPage;
    } const depths[] = {
        // Width 320, u0 = 0. 4-bit: (70 mod 64) << 2 = 24 texels into page 70 / 64 = 1; the first tile
        // ends at texel 255 after 232; the second starts at word 70 + 232 / 4 = 128, page 2.
        {"4-bit: texel 24 of page 1", 0, FTiles{{232, 320, 0, 87}, {0, 232, 24, 255}}, 0x0002, 0x0001},
        // 8-bit: 6 << 1 = 12; 244 texels, then word 70 + 122 = 192, page 3; depth bits 0x80.
        {"8-bit", 1, FTiles{{244, 320, 0, 75}, {0, 244, 12, 255}}, 0x0083, 0x0081},
        // 16-bit: 6 texels into page 1, 250 texels, then word 320, page 5; depth bits 0x100.
        {"16-bit", 2, FTiles{{250, 320, 0, 69}, {0, 250, 6, 255}}, 0x0105, 0x0101},
        {"colour depth 3 reads as 16-bit", 3, FTiles{{250, 320, 0, 69}, {0, 250, 6, 255}}, 0x0105, 0x0101},
    };
    for (const FDepthCase& c : depths)
    {
        SCOPED_TRACE(c.Name);
        FBackdropBand band = Band(320, 32, 100);
        band.Settings.ColourDepth = c.Depth;
        band.Settings.TextureX = 70;
        const std::vector<FBackdropQuad> quads = Tile(band, 0, 320);
        EXPECT_EQ(Tiles(quads), c.Tiles);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].Texpage, c.SecondPage);
        EXPECT_EQ(quads[1].Texpage, c.FirstPage);
    }

    struct FWordCase
    {
        const char* Name;
        std::int16_t TextureY;
        std::uint16_t PaletteX, PaletteY;
        std::uint16_t PageBits; // besides the page numbers 1 and 2 of the 4-bit strip at x 70
        std::uint8_t V0, V1;
        std::uint16_t Clut;
    } const words[] = {
        {"texture y 0", 0, 0, 0, 0, 0, 32, 0},
        // 300 / 256 = 1 sets bit 4; v from 300 AND 255 = 44 to 44 + 32.
        {"texture y 300 is in the lower page row", 300, 0, 0, 0x0010, 44, 76, 0},
        // 600 = 0x258: bit 9 sets bit 11; 600 / 256 = 2 leaves bit 4 clear; v from 0x58 = 88.
        {"texture y 600 sets bit 11", 600, 0, 0, 0x0800, 88, 120, 0},
        // -100 = 0xFF9C: bit 9 set; -100 / 256 = 0 toward zero leaves bit 4 clear; v from 0x9C = 156.
        {"a negative texture y divides toward zero", -100, 0, 0, 0x0800, 156, 188, 0},
        // (496 >> 4) AND 0x3F = 31, 481 << 6 = 0x7840.
        {"the palette word", 0, 496, 481, 0, 0, 32, 0x785F},
        // (1040 >> 4) AND 0x3F = 1; 1023 << 6 keeps its low 16 bits, 0xFFC0.
        {"the palette word keeps 6 bits of x and cuts y", 0, 1040, 1023, 0, 0, 32, 0xFFC1},
    };
    for (const FWordCase& c : words)
    {
        SCOPED_TRACE(c.Name);
        FBackdropBand band = Band(320, 32, 100);
        band.Settings.TextureX = 70;
        band.Settings.TextureY = c.TextureY;
        band.Settings.PaletteX = c.PaletteX;
        band.Settings.PaletteY = c.PaletteY;
        const std::vector<FBackdropQuad> quads = Tile(band, 0, 320);
        ASSERT_EQ(quads.size(), 2u);
        EXPECT_EQ(quads[0].Texpage, c.PageBits | 2);
        EXPECT_EQ(quads[1].Texpage, c.PageBits | 1);
        for (const FBackdropQuad& q : quads)
        {
            EXPECT_EQ(q.Clut, c.Clut);
            EXPECT_EQ(q.Texels[0][1], c.V0);
            EXPECT_EQ(q.Texels[1][1], c.V0);
            EXPECT_EQ(q.Texels[2][1], c.V1);
            EXPECT_EQ(q.Texels[3][1], c.V1);
        }
    }
}

constexpr FColour SkyColour{10, 20, 30};
constexpr FColour DuskColour{200, 100, 0};
constexpr FColour GroundColour{0, 60, 0};

// A fill from x -40 to 360.
FBackdropQuad Fill(std::uint8_t kind, std::int16_t top, std::int16_t bottom, const FColour& upper,
                   const FColour& lower)
{
    FBackdropQuad q;
    q.Kind = kind;
    q.Vertices = {{{-40, top}, {360, top}, {-40, bottom}, {360, bottom}}};
    q.Colours = {upper, upper, lower, lower};
    return q;
}

TEST(BackdropBandTest, FillsLieAboveTheStripAndFromTheHorizonDown)
{
    const auto above = [](std::int16_t bottom)
    { return Fill(BackdropQuadFlat, 0, bottom, SkyColour, SkyColour); };
    const auto graded = [](std::int16_t top, std::int16_t bottom)
    { return Fill(BackdropQuadGraded, top, bottom, DuskColour, GroundColour); };
    const auto below = [](std::int16_t top)
    { return Fill(BackdropQuadFlat, top, 240, GroundColour, GroundColour); };
    using FQuads = std::vector<FBackdropQuad>;
    struct FCase
    {
        const char* Name;
        std::int32_t Horizon, Ground;
        std::uint32_t Fills;
        FQuads Quads; // first in the list, in list order
        std::size_t Tiles;
    } const cases[] = {
        // Height 32: A to 100 - 32 = 68; B at 100 grading into C at 150; C from 150 to 240.
        {"above, graded and below", 100, 150, 1, FQuads{below(150), graded(100, 150), above(68)}, 2},
        {"the horizon's low 16 bits count", 0x10000 + 100, 150, 1,
         FQuads{below(150), graded(100, 150), above(68)}, 2},
        // 32 + 240 < 273: no strip; A reaches the screen's foot; the horizon lies below 240.
        {"a horizon 241 below the height draws no strip but the fills", 273, 300, 1, FQuads{above(240)}, 0},
        {"a horizon 240 below the height draws the strip", 272, 300, 1, FQuads{above(240)}, 2},
        // 400 - 100 > 240: the graded fill ends at 100 + 240, below the screen: no C.
        {"a ground more than 240 below the horizon", 100, 400, 1, FQuads{graded(100, 340), above(68)}, 2},
        {"a ground at 240 leaves no C", 100, 240, 1, FQuads{graded(100, 240), above(68)}, 2},
        {"a ground at 239 leaves one row of C", 100, 239, 1, FQuads{below(239), graded(100, 239), above(68)},
         2},
        {"a horizon at the height: no A", 32, 150, 1, FQuads{below(150), graded(32, 150)}, 2},
        {"a negative horizon: no strip, no A", -10, 20, 1, FQuads{below(20), graded(-10, 20)}, 0},
        {"a negative ground: only A", 100, -5, 1, FQuads{above(68)}, 2},
        {"only the first byte of the switch counts", 100, 150, 0x100, FQuads{}, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBackdropBand band = Band(320, 32, c.Horizon);
        band.Ground = c.Ground;
        band.Settings.Fills = c.Fills;
        band.Settings.ColourA = SkyColour;
        band.Settings.ColourB = DuskColour;
        band.Settings.ColourC = GroundColour;
        const std::vector<FBackdropQuad> quads = Tile(band, -40, 360);
        ASSERT_EQ(quads.size(), c.Quads.size() + c.Tiles);
        EXPECT_EQ(std::vector<FBackdropQuad>(quads.begin(),
                                             quads.begin() + static_cast<std::ptrdiff_t>(c.Quads.size())),
                  c.Quads);
        EXPECT_EQ(Tiles(quads).size(), c.Tiles);
    }
}

TEST(BackdropBandTest, WidthsZoomsAndDepthsFromSaveStatesStayWithinTheTileCaps)
{
    const auto with = [](std::uint16_t width, std::uint16_t height, std::int32_t zoom, std::uint16_t depth)
    {
        FBackdropBand band = Band(width, height, 100);
        band.Zoom = zoom;
        band.Settings.ColourDepth = depth;
        band.Settings.TurnFactor = 1;
        return band;
    };
    struct FCase
    {
        const char* Name;
        FBackdropBand Band;
        std::size_t Tiles;
        std::int32_t TileWidth; // of every tile; -1 not looked at
    } const cases[] = {
        // Width 1: every tile 1 texel and 1 pixel wide: 8 on the screen, 64 on each side.
        {"a width of 0 reads as 1", with(0, 32, 0, 0), 8 + 64 + 64, 1},
        {"a width of 0 at colour depth 3", with(0, 32, 0, 3), 8 + 64 + 64, 1},
        // e = 2^20 + 256: the strip is 65,535 x 256 / e = 15 rows high, every tile 0 pixels wide.
        {"a zoom that shrinks the tiles to nothing", with(320, 65535, 1 << 20, 0), 8 + 64 + 64, 0},
        // e = 65,536: 255 x 256 / e = 0 rows.
        {"a zoom that leaves no strip", with(320, 255, 65536 - 256, 0), 0, -1},
        // e = 0 and e < 0: the console's division gives -1 and 0 rows.
        {"zoom -256 divides by 0", with(320, 255, -256, 0), 0, -1},
        {"a zoom near 2^31 wraps the divisor", with(320, 255, std::numeric_limits<std::int32_t>::max(), 0), 0,
         -1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<FBackdropQuad> quads = Tile(c.Band, -100, 400);
        const std::vector<FTile> tiles = Tiles(quads);
        EXPECT_EQ(tiles.size(), c.Tiles);
        for (const FTile& t : tiles)
        {
            if (c.TileWidth >= 0)
            {
                EXPECT_EQ(t.X1 - t.X0, c.TileWidth) << t;
            }
        }
        for (const FBackdropQuad& q : quads)
            EXPECT_NE(q.Texpage & 0x180, 0x180); // the depth bits never read 3
    }
}

TEST(BackdropBandTest, StripTexturesListTheRegionsOfTheirPages)
{
    const auto entry = [](std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h, std::uint8_t kind)
    {
        FUploadLogEntry e;
        e.Rect = {x, y, w, h};
        e.PixelKind = kind;
        return e;
    };
    const std::vector<FUploadLogEntry> log = {
        entry(8, 0, 40, 16, PixelKindDirect),   // page 0
        entry(64, 16, 32, 8, PixelKindDirect),  // page 64
        entry(128, 0, 16, 16, PixelKindDirect), // page 128
        entry(0, 32, 16, 8, PixelKindIndex4),   // page 0
        entry(64, 0, 8, 8, PixelKindIndex4),    // page 64
        entry(0, 256, 16, 16, PixelKindDirect), // page 0 of the lower row
    };
    const auto region = [](TextureKey key, std::uint8_t u, std::uint8_t v, std::uint16_t w, std::uint16_t h)
    {
        FTextureRegion r;
        r.Key = key;
        r.U = u;
        r.V = v;
        r.Width = w;
        r.Height = h;
        return r;
    };
    // Palette (32, 480): key bits (32 / 16) << 8 = 0x200 and 480 << 14 = 0x780000; the depth at bit 5,
    // the page's x / 64 in bits 0-3, its row in bit 4.
    constexpr TextureKey Direct0 = 0x780240, Direct64 = 0x780241, Direct0Lower = 0x780250;
    constexpr TextureKey Index0 = 0x780200, Index64 = 0x780201;
    // A 16-bit page's window is 256 words wide: the windows of pages 0 and 64 overlap in words 64-255.
    using FRegions = std::vector<FTextureRegion>;
    const FRegions sixteenBits = {region(Direct0, 8, 0, 40, 16), region(Direct0, 64, 16, 32, 8),
                                  region(Direct0, 128, 0, 16, 16), region(Direct64, 0, 16, 32, 8),
                                  region(Direct64, 64, 0, 16, 16)};
    struct FCase
    {
        const char* Name;
        std::uint16_t Depth, Width, Height;
        std::int16_t X, Y;
        FRegions Regions;
    } const cases[] = {
        {"65 texels at 16 bits from x 0: pages 0 and 64", 2, 65, 16, 0, 0, sixteenBits},
        {"65 texels at 4 bits (17 words): page 0 only", 0, 65, 16, 0, 0,
         FRegions{region(Index0, 0, 32, 64, 8)}},
        {"colour depth 3 reads as 16-bit", 3, 65, 16, 0, 0, sixteenBits},
        // Words 70 to 86: page column 64 only.
        {"65 texels at 4 bits from x 70: page 64 only", 0, 65, 16, 70, 0,
         FRegions{region(Index64, 0, 0, 32, 8)}},
        {"y 300 takes the lower page row", 2, 65, 16, 0, 300, FRegions{region(Direct0Lower, 0, 0, 16, 16)}},
        {"a width of 0: nothing", 2, 0, 16, 0, 0, FRegions{}},
        {"a height of 0: nothing", 2, 65, 0, 0, 0, FRegions{}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBackdropSettings settings;
        settings.ColourDepth = c.Depth;
        settings.Width = c.Width;
        settings.Height = c.Height;
        settings.TextureX = c.X;
        settings.TextureY = c.Y;
        settings.PaletteX = 32;
        settings.PaletteY = 480;
        std::vector<FTextureRegion> regions;
        CollectImageTexturePages(settings, FUploadLog(log), regions);
        EXPECT_EQ(regions, c.Regions);
    }
}

// A camera that projects with distance 256 from the screen's centre (160, 112), 2,000 units behind the
// origin, looking along z.
FGeometryState Camera()
{
    FGeometryState g;
    g.Transform = FFixedTransform::Identity();
    g.Transform.Translation = {0, 0, 2000};
    g.ProjectionDistance = 256;
    g.ScreenOffsetX = 160 << 16;
    g.ScreenOffsetY = 112 << 16;
    return g;
}

TEST(BackdropBandTest, ZoomFollowsTheEyesDistanceFromTheTarget)
{
    const FArctangentTable table = Support::MakeTestArctangentTable();
    // Distances whose squares the square-root table takes exactly: 96, 384, 512, 640, 768, 40,960.
    struct FCase
    {
        const char* Name;
        std::uint16_t Start, Scale;
        FLongVector Eye, Target;
        std::int32_t Zoom;
    } const cases[] = {
        {"below the start: 0", 128, 2, {0, 0, 0}, {0, 0, 96}, 0},
        {"(384 - 128) / 2 = 128", 128, 2, {0, 0, 0}, {0, 0, 384}, 128},
        {"height counts: (512 - 128) / 2", 128, 2, {0, 0, 0}, {0, 512, 0}, 192},
        {"start + 256 x scale: 256", 128, 2, {1000, 0, 1000}, {1000, 0, 1640}, 256},
        {"past it: 256", 128, 2, {0, 0, 0}, {0, 0, 768}, 256},
        {"a distance scale of 0 leaves the zoom", 128, 0, {0, 0, 0}, {0, 0, 640}, 77},
        // 40,960 / 1 cut to 16 bits is -24,576.
        {"a level past 32,767 wraps negative: 0", 0, 1, {0, 0, 0}, {40960, 0, 0}, 0},
        // 2 x 40,960^2 wraps below 0, whose root is 0 (without the wrap: 57,926 / 200 -> 256).
        {"the squared distance wraps in 32 bits", 0, 200, {0, 0, 0}, {40960, 0, 40960}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBackdropSettings settings;
        settings.DistanceStart = c.Start;
        settings.DistanceScale = c.Scale;
        FBackdropBand band;
        band.Zoom = 77;
        band.DepthLimit = 12;
        MakeFoggedSpriteDrawContext(settings, c.Eye, c.Target, Camera(), table, band);
        EXPECT_EQ(band.Zoom, c.Zoom);
        EXPECT_EQ(band.Active, 1);
        EXPECT_EQ(band.Settings, settings);
        EXPECT_EQ(band.DepthLimit, 12);
    }
}

TEST(BackdropBandTest, TheViewsTurnScrollsTheStripByTheTurnFactor)
{
    const FArctangentTable table = Support::MakeTestArctangentTable();
    struct FCase
    {
        const char* Name;
        std::uint16_t Width, TurnFactor;
        std::int32_t Reach;
        std::int32_t Dx, Dz;
        std::int32_t Scroll;
    } const cases[] = {
        // The angle of (dz, dx): 0 along +z, 1,024 along +x, 2,048 along -z, 3,072 along -x.
        {"no turn", 320, 1, 4096, 0, 100, 0},
        {"a quarter turn: a quarter width", 320, 1, 4096, 100, 0, 80},
        {"half a turn", 320, 1, 4096, 0, -100, 160},
        {"three quarters", 320, 1, 4096, -100, 0, 240},
        {"turn factor 2: two widths a turn", 320, 2, 4096, 100, 0, 160},
        {"turn factor 0 does not scroll", 320, 0, 4096, 100, 0, 0},
        {"a negative reach scrolls the other way", 320, 1, -4096, 100, 0, -80},
        {"a negative reach, three quarters", 320, 1, -4096, -100, 0, -240},
        // The 32-bit reach's sign counts, not its low 16 bits (0 here).
        {"the reach's sign from 32 bits", 320, 1, -65536, 100, 0, -80},
        // -3 x 1,024 / 4,096 = -0.75 truncates toward zero.
        {"the division truncates toward zero", 3, 1, -4096, 100, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBackdropSettings settings;
        settings.Width = c.Width;
        settings.TurnFactor = c.TurnFactor;
        settings.Horizon = {0, 0, c.Reach};
        FBackdropBand band;
        MakeFoggedSpriteDrawContext(settings, {0, 0, 0}, {c.Dx, 0, c.Dz}, Camera(), table, band);
        EXPECT_EQ(band.Scroll, c.Scroll);
    }
}

TEST(BackdropBandTest, HorizonAndGroundAreTheScreenRowsOfPointsBeyondTheTarget)
{
    const FArctangentTable table = Support::MakeTestArctangentTable();
    // A view that puts model x on the screen's rows, to see the points' x cut to 16 bits.
    FGeometryState sideways = Camera();
    sideways.Transform.Matrix = {0, 4096, 0, 4096, 0, 0, 0, 0, 4096};
    struct FCase
    {
        const char* Name;
        FGeometryState Geometry;
        std::array<std::int32_t, 3> Horizon; // carried, height, reach
        std::uint16_t GroundScale;
        FLongVector Eye, Target;
        FShortVector HorizonPoint, GroundPoint;
    } const cases[] = {
        // Reach 0: (target x, h, target z), and (target x, q h / 256, target z): 128 x -200 / 256 = -100.
        {"no reach", Camera(), {0, -200, 0}, 128, {0, 0, 0}, {0, 0, 1000}, {0, -200, 1000}, {0, -100, 1000}},
        {"the height's low 16 bits",
         Camera(),
         {0, 0x10000 - 200, 0},
         128,
         {0, 0, 0},
         {0, 0, 1000},
         {0, -200, 1000},
         {0, -100, 1000}},
        // 3 x -100 / 256 = -1.17 truncates to -1.
        {"the ground's height truncates toward zero",
         Camera(),
         {0, -100, 0},
         3,
         {0, 0, 0},
         {0, 0, 1000},
         {0, -100, 1000},
         {0, -1, 1000}},
        // Along z (512 normalises to exactly 4,096): 1,000 beyond the target; drawn in by 64 / 256 to 250.
        {"the reach beyond the target",
         Camera(),
         {0, -200, 1000},
         64,
         {0, 0, 0},
         {0, 0, 512},
         {0, -200, 1512},
         {0, -50, 762}},
        // Along -x: n = (-4,096, 0, 0).
        {"the reach along -x",
         Camera(),
         {7, -200, 1000},
         64,
         {0, 0, 0},
         {-512, 0, 0},
         {-1512, -200, 0},
         {-762, -50, 0}},
        // x 65,636 is cut to 100.
        {"the points' x cut to 16 bits",
         sideways,
         {0, -200, 0},
         128,
         {0x10000 + 100, 0, 0},
         {0x10000 + 100, 0, 1000},
         {100, -200, 1000},
         {100, -100, 1000}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBackdropSettings settings;
        settings.Horizon = c.Horizon;
        settings.GroundScale = c.GroundScale;
        FBackdropBand band;
        MakeFoggedSpriteDrawContext(settings, c.Eye, c.Target, c.Geometry, table, band);
        EXPECT_EQ(band.Horizon, ProjectToScreen(c.Geometry, c.HorizonPoint).ScreenY);
        EXPECT_EQ(band.Ground, ProjectToScreen(c.Geometry, c.GroundPoint).ScreenY);
    }
}

// The picture's strip: 64 x 32 texels at 4 bits in page 8 (x 512), palette at (0, 500). Sky (1) above a
// ridge peaking at u 32, its snow (3), the mountain (2), a dark foot (5) in rows 28-31, and a red mark
// (4) in texels 0-1 of rows 0-5 that shows where each tile's texel 0 lies.
void UploadStrip(FVram& vram)
{
    const auto rgb = [](int r, int g, int b) { return static_cast<std::uint16_t>(r | (g << 5) | (b << 10)); };
    FVramImage palette;
    palette.X = 0;
    palette.Y = 500;
    palette.Width = 16;
    palette.Height = 1;
    palette.Units.assign(16, rgb(31, 0, 31));
    palette.Units[1] = rgb(22, 25, 31);
    palette.Units[2] = rgb(11, 9, 16);
    palette.Units[3] = rgb(31, 31, 31);
    palette.Units[4] = rgb(31, 0, 0);
    palette.Units[5] = rgb(5, 5, 9);
    vram.UploadUntracked(palette);

    FVramImage strip;
    strip.X = 512;
    strip.Y = 0;
    strip.Width = 16;
    strip.Height = 32;
    for (int v = 0; v < 32; ++v)
        for (int word = 0; word < 16; ++word)
        {
            std::uint16_t units = 0;
            for (int k = 0; k < 4; ++k)
            {
                const int u = 4 * word + k;
                const int ridge = 8 + std::abs(u - 32) * 20 / 32;
                int index = v < ridge ? 1 : v < ridge + 3 && ridge < 14 ? 3 : 2;
                if (v >= 28)
                    index = 5;
                if (u < 2 && v < 6)
                    index = 4;
                units = static_cast<std::uint16_t>(units | (index << (4 * k)));
            }
            strip.Units.push_back(units);
        }
    vram.UploadUntracked(strip);
}

TEST(BackdropBandTest, ABandMatchesItsReviewedPicture)
{
    FBackdropBand band = Band(64, 32, 120, 16);
    band.Ground = 180;
    band.Settings.TextureX = 512;
    band.Settings.PaletteY = 500;
    band.Settings.Fills = 1;
    band.Settings.ColourA = {90, 150, 230};
    band.Settings.ColourB = {240, 150, 60};
    band.Settings.ColourC = {30, 70, 40};
    std::vector<FBackdropQuad> quads;
    TileBackdropBand(band, 0, 320, quads);
    // f = (320 - 64) / 2 = 128, u0 = (16 - 128) mod 64 = 16: the first tile shows texels 16-63 on x 0-47,
    // so texel 0's mark lies at x 48, 112, 176, 240 and 304; the strip on rows 88-119; A above it, B at
    // row 120 grading into C at 180, C down to 240.
    EXPECT_EQ(Tiles(quads), (std::vector<FTile>{{304, 320, 0, 15},
                                                {240, 304, 0, 63},
                                                {176, 240, 0, 63},
                                                {112, 176, 0, 63},
                                                {48, 112, 0, 63},
                                                {0, 48, 16, 63}}));

    FVram vram;
    UploadStrip(vram);
    Support::FSoftwareRasteriser raster(320, 240);
    raster.Clear(static_cast<std::uint16_t>(31 | (31 << 10)));
    for (const FBackdropQuad& q : quads)
    {
        Support::FRasterState state;
        state.Gouraud = q.Kind == BackdropQuadGraded;
        state.Textured = q.Kind == BackdropQuadTextured;
        state.RawTexture = true;
        state.Page = DecodeTexpageWord(q.Texpage);
        state.Clut = DecodeClutWord(q.Clut);
        std::array<Support::FRasterVertex, 4> v{};
        for (std::size_t i = 0; i < 4; ++i)
            v[i] = {q.Vertices[i][0], q.Vertices[i][1], q.Colours[i][0], q.Colours[i][1],
                    q.Colours[i][2],  q.Texels[i][0],   q.Texels[i][1]};
        raster.DrawQuad(vram, state, v);
    }
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "backdrop-band.png",
        "backdrop-band", testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
