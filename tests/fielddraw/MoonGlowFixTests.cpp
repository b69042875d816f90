#include "core/fielddraw/AttachedModels.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/formats/TimImage.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/graphics/VramPng.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The synthetic moon's palette: a few opaque colours first, then the transparent colour at 3 (the first
// one, the colour the fix clears to) and again at 9; the moon's yellows (red bits set) from 16, the
// glow's blues (red bits 0) from 32, fading with the distance from the centre.
constexpr std::uint8_t Clear = 3;
constexpr std::uint8_t SecondClear = 9;
constexpr std::uint8_t Moon = 16;
constexpr std::uint8_t Glow = 32;
constexpr std::uint8_t Star = 24; // a reddish texel out in the glow

constexpr std::uint16_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

std::array<std::uint16_t, 256> MoonPalette()
{
    std::array<std::uint16_t, 256> palette{};
    palette.fill(Rgb(0, 4, 12));
    palette[0] = Rgb(0, 0, 31);
    palette[1] = Rgb(0, 31, 0);
    palette[2] = Rgb(31, 0, 0);
    palette[Clear] = 0;
    palette[SecondClear] = 0;
    for (std::uint32_t k = 0; k < 8; ++k)
        palette[Moon + k] = Rgb(31 - k, 29 - k, 12 + k);
    palette[Star] = Rgb(28, 10, 10);
    // Blues from bright at the moon's rim to faint at 85 texels out; red stays 0.
    for (std::uint32_t k = 0; k < 60; ++k)
        palette[Glow + k] = Rgb(0, 20 - k / 3, 31 - k / 2);
    return palette;
}

using FMoon = std::array<std::array<std::uint8_t, 128>, 128>; // [row][column]

// The moon: a disc of radius 30, the glow out to 85 texels (so that the square's edges cut it off), and
// transparent corners; two stars in the glow, one inside the mended ring and one past it.
FMoon MoonTexture()
{
    FMoon moon{};
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c)
        {
            const double e = std::hypot(c - 63.5, r - 63.5);
            std::uint8_t& t = moon[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            if (e < 30)
                t = static_cast<std::uint8_t>(Moon + static_cast<int>(e) / 4);
            else if (e < 85)
                t = static_cast<std::uint8_t>(Glow + static_cast<int>(e - 30));
            else
                t = Clear;
        }
    moon[105][21] = Star; // 59.4 texels out
    moon[20][112] = Star; // 65.2 texels out
    return moon;
}

// A moon of nothing but the transparent colour, with a lit centre.
FMoon EmptyMoon()
{
    FMoon moon{};
    for (auto& row : moon)
        row.fill(Clear);
    moon[64][64] = Moon;
    return moon;
}

void WriteMoon(FVram& vram, const FMoonGlowPlace& place, const FMoon& moon,
               const std::array<std::uint16_t, 256>& palette)
{
    FVramImage texture;
    texture.X = static_cast<std::uint16_t>(place.TextureX);
    texture.Y = static_cast<std::uint16_t>(place.TextureY);
    texture.Width = 64;
    texture.Height = 128;
    for (const auto& row : moon)
        for (std::size_t u = 0; u < 64; ++u)
            texture.Units.push_back(static_cast<std::uint16_t>(row[2 * u] | (row[2 * u + 1] << 8)));
    vram.UploadUntracked(texture);
    FVramImage colours;
    colours.X = static_cast<std::uint16_t>(place.PaletteX);
    colours.Y = static_cast<std::uint16_t>(place.PaletteY);
    colours.Width = 256;
    colours.Height = 1;
    colours.Units.assign(palette.begin(), palette.end());
    vram.UploadUntracked(colours);
}

FMoon ReadMoon(const FVram& vram, const FMoonGlowPlace& place)
{
    FVramImage image;
    vram.ReadRectInto(
        {static_cast<std::int16_t>(place.TextureX), static_cast<std::int16_t>(place.TextureY), 64, 128},
        image);
    FMoon moon{};
    for (std::size_t r = 0; r < 128; ++r)
        for (std::size_t c = 0; c < 128; ++c)
        {
            const std::uint16_t unit = image.Units[r * 64 + c / 2];
            moon[r][c] = static_cast<std::uint8_t>((c & 1) == 0 ? unit & 0xFF : unit >> 8);
        }
    return moon;
}

constexpr FMoonGlowPlace FirstMap = MoonGlowPlaces[0];

// The ring is drawn again from its stretched distance: the texel at (row, column) takes the old one at
// the sample's (row, column), worked out by hand from the distances, in every quarter of the texture,
// with a sample on the texture's last column; past 22 texels of stretch, or with a sample outside the
// texture or of a red colour, it takes the transparent colour instead.
TEST(MoonGlowFixTest, TheRingTakesTheTexelsOfItsStretchedDistance)
{
    struct FCase
    {
        const char* Name;
        std::array<int, 2> Texel;
        std::array<int, 2> Sample;
        bool Cleared;
    };
    const FCase cases[] = {
        {"lower right, 59 out", {94, 114}, {95, 116}, false},
        {"upper left, 59.9 out", {33, 12}, {30, 8}, false},
        {"lower right, 59.1 out", {110, 100}, {112, 102}, false},
        {"on the diagonal, 62.9 out", {108, 108}, {117, 117}, false},
        {"the sample on the last column", {64, 123}, {64, 127}, false},
        {"the sample above the texture", {5, 40}, {0, 35}, true},
        {"stretched past 22 texels, the sample inside", {109, 109}, {121, 121}, true},
    };
    const std::array<std::uint16_t, 256> palette = MoonPalette();
    for (const FCase& c : cases)
    {
        FMoon moon = EmptyMoon();
        const std::uint8_t marker = static_cast<std::uint8_t>(Glow + 7);
        moon[static_cast<std::size_t>(c.Sample[0])][static_cast<std::size_t>(c.Sample[1])] = marker;
        FVram vram;
        WriteMoon(vram, FirstMap, moon, palette);
        ApplyMoonGlowFix(FirstMap.Map, vram);
        const FMoon fixed = ReadMoon(vram, FirstMap);
        EXPECT_EQ(fixed[static_cast<std::size_t>(c.Texel[0])][static_cast<std::size_t>(c.Texel[1])],
                  c.Cleared ? Clear : marker)
            << c.Name;

        // A red sample gives the transparent colour; the red texel itself stays.
        if (!c.Cleared)
        {
            moon[static_cast<std::size_t>(c.Sample[0])][static_cast<std::size_t>(c.Sample[1])] = Star;
            FVram red;
            WriteMoon(red, FirstMap, moon, palette);
            ApplyMoonGlowFix(FirstMap.Map, red);
            const FMoon redFixed = ReadMoon(red, FirstMap);
            EXPECT_EQ(redFixed[static_cast<std::size_t>(c.Texel[0])][static_cast<std::size_t>(c.Texel[1])],
                      Clear)
                << c.Name;
            EXPECT_EQ(redFixed[static_cast<std::size_t>(c.Sample[0])][static_cast<std::size_t>(c.Sample[1])],
                      Star)
                << c.Name;
        }
    }
}

// Inside 58 texels nothing changes; from 64 out (22 texels of stretch) every texel without red becomes
// the first transparent colour (3, not the 9 of the corners); red texels stay wherever they lie.
TEST(MoonGlowFixTest, ClearsPastTheRingAndKeepsTheMoonAndItsStars)
{
    const std::array<std::uint16_t, 256> palette = MoonPalette();
    FMoon moon = MoonTexture();
    moon[0][0] = SecondClear;
    moon[127][127] = SecondClear;
    FVram vram;
    WriteMoon(vram, FirstMap, moon, palette);
    ApplyMoonGlowFix(FirstMap.Map, vram);
    const FMoon fixed = ReadMoon(vram, FirstMap);
    for (std::size_t r = 0; r < 128; ++r)
        for (std::size_t c = 0; c < 128; ++c)
        {
            const double e = std::hypot(static_cast<double>(c) - 63.5, static_cast<double>(r) - 63.5);
            const bool red = (palette[moon[r][c]] & 0x1F) != 0;
            if (e < 58 || red)
                ASSERT_EQ(fixed[r][c], moon[r][c]) << r << ", " << c;
            else if (e >= 64)
                ASSERT_EQ(fixed[r][c], Clear) << r << ", " << c;
            else
                ASSERT_EQ(palette[fixed[r][c]] & 0x1F, 0) << r << ", " << c;
        }
    EXPECT_EQ(fixed[105][21], Star);
    EXPECT_EQ(fixed[20][112], Star);
}

// The fix asks for a transparent colour in the palette, a lit moon (red bits) at the centre and a
// transparent corner, and mends only the two maps of its table; otherwise the memory is not written.
TEST(MoonGlowFixTest, LeavesTheMemoryAloneWhenTheTextureIsNotTheMoonItMends)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Map;
        void (*Change)(FMoon&, std::array<std::uint16_t, 256>&);
        bool Mended;
    };
    const FCase cases[] = {
        {"the moon of map 278", 278, [](FMoon&, std::array<std::uint16_t, 256>&) {}, true},
        {"a corner of the second transparent colour", 278,
         [](FMoon& m, std::array<std::uint16_t, 256>&) { m[0][0] = SecondClear; }, true},
        {"no transparent colour in the palette", 278,
         [](FMoon&, std::array<std::uint16_t, 256>& p)
         {
             p[Clear] = Rgb(0, 0, 1);
             p[SecondClear] = Rgb(0, 0, 2);
         },
         false},
        {"a centre without red", 278, [](FMoon& m, std::array<std::uint16_t, 256>&) { m[64][64] = Glow; },
         false},
        {"a centre of the transparent colour", 278,
         [](FMoon& m, std::array<std::uint16_t, 256>&) { m[64][64] = Clear; }, false},
        {"a corner that is not transparent", 278,
         [](FMoon& m, std::array<std::uint16_t, 256>&) { m[0][0] = 0; }, false},
        {"a corner of a red colour", 278, [](FMoon& m, std::array<std::uint16_t, 256>&) { m[0][0] = Star; },
         false},
        {"map 277", 277, [](FMoon&, std::array<std::uint16_t, 256>&) {}, false},
        {"map 279", 279, [](FMoon&, std::array<std::uint16_t, 256>&) {}, false},
        {"map 283, whose moon lies elsewhere", 283, [](FMoon&, std::array<std::uint16_t, 256>&) {}, false},
        {"map 278 + 4,096", 278 + 4096, [](FMoon&, std::array<std::uint16_t, 256>&) {}, false},
    };
    for (const FCase& c : cases)
    {
        FMoon moon = MoonTexture();
        std::array<std::uint16_t, 256> palette = MoonPalette();
        c.Change(moon, palette);
        auto vram = std::make_unique<FVram>();
        WriteMoon(*vram, FirstMap, moon, palette);
        const auto before = std::make_unique<FVram>(*vram);
        vram->Recording = true;
        ApplyMoonGlowFix(c.Map, *vram);
        if (c.Mended)
        {
            ASSERT_EQ(vram->RecordedRects.size(), 1u) << c.Name;
            EXPECT_EQ(vram->RecordedRects[0], (FVramRect{512, 0, 64, 128})) << c.Name;
            EXPECT_NE(ReadMoon(*vram, FirstMap), moon) << c.Name;
        }
        else
        {
            EXPECT_EQ(vram->WriteCount, before->WriteCount) << c.Name;
            EXPECT_TRUE(vram->RecordedRects.empty()) << c.Name;
            EXPECT_EQ(ReadMoon(*vram, FirstMap), moon) << c.Name;
        }
    }
}

// Map 283's moon lies at its own place, with its palette on row 505; the fix writes there as a tracked
// upload of the memory's default tag and nowhere else.
TEST(MoonGlowFixTest, MendsTheSecondMapAtItsOwnPlace)
{
    const FMoonGlowPlace second = MoonGlowPlaces[1];
    ASSERT_EQ(second.Map, 283);
    auto vram = std::make_unique<FVram>();
    vram->DefaultTag = 6;
    WriteMoon(*vram, second, MoonTexture(), MoonPalette());
    const auto before = std::make_unique<FVram>(*vram);
    vram->Recording = true;
    ApplyMoonGlowFix(283, *vram);
    ASSERT_EQ(vram->RecordedRects.size(), 1u);
    EXPECT_EQ(vram->RecordedRects[0], (FVramRect{320, 256, 64, 128}));
    FVram expected;
    WriteMoon(expected, FirstMap, MoonTexture(), MoonPalette());
    ApplyMoonGlowFix(278, expected);
    EXPECT_EQ(ReadMoon(*vram, second), ReadMoon(expected, FirstMap));
    std::size_t changedElsewhere = 0;
    for (std::size_t i = 0; i < VramTexelCount; ++i)
    {
        const std::size_t row = i / VramWidth;
        const std::size_t column = i % VramWidth;
        const bool texture = row >= 256 && row < 384 && column >= 320 && column < 384;
        changedElsewhere += !texture && vram->Texels[i] != before->Texels[i] ? 1 : 0;
    }
    EXPECT_EQ(changedElsewhere, 0u);
    ASSERT_FALSE(vram->SourceMap.Pieces.empty());
    EXPECT_EQ(vram->SourceMap.Pieces.back().Source->Tag, 6);
}

// A texture and palette across the memory's right and lower edges are read and written where the
// console's addresses wrap (columns at 1,024, rows at 512): the same moon mends to the same texels.
TEST(MoonGlowFixTest, ReadsAndWritesAcrossTheMemorysEdges)
{
    const FMoonGlowPlace wrapping{0, 1000, 448, 900, 300};
    const std::array<std::uint16_t, 256> palette = MoonPalette();
    auto vram = std::make_unique<FVram>();
    WriteMoon(*vram, wrapping, MoonTexture(), palette);
    // What lies beside the wrapped texture stays.
    FVramImage beside;
    beside.X = 40;
    beside.Y = 0;
    beside.Width = 1;
    beside.Height = 1;
    beside.Units = {0x1234};
    vram->UploadUntracked(beside);
    vram->Recording = true;
    ApplyMoonGlowFixAt(wrapping, *vram);
    ASSERT_EQ(vram->RecordedRects.size(), 1u);

    FVram plain;
    WriteMoon(plain, FirstMap, MoonTexture(), palette);
    ApplyMoonGlowFix(FirstMap.Map, plain);
    const FMoon fixed = ReadMoon(plain, FirstMap);
    ASSERT_NE(fixed, MoonTexture());
    EXPECT_EQ(ReadMoon(*vram, wrapping), fixed);
    EXPECT_EQ(vram->Texels[40], 0x1234);
    EXPECT_EQ(vram->Texels[64 * VramWidth], 0);
    EXPECT_EQ(vram->Texels[512 * VramWidth + 1000], 0); // the port's area is not reached
}

// The reviewed picture: the synthetic moon before the fix (left) and after it (right), through its
// palette, the transparent colour showing as transparent.
TEST(MoonGlowFixTest, TheMendedMoonMatchesItsReviewedPicture)
{
    const std::array<std::uint16_t, 256> palette = MoonPalette();
    auto vram = std::make_unique<FVram>();
    WriteMoon(*vram, FirstMap, MoonTexture(), palette);
    const FVramRect rect{512, 0, 64, 128};
    const FRgbaImage before = Support::VramRectToRgba(*vram, rect, PixelKindIndex8, palette);
    ApplyMoonGlowFix(FirstMap.Map, *vram);
    const FRgbaImage after = Support::VramRectToRgba(*vram, rect, PixelKindIndex8, palette);
    ASSERT_EQ(before.Width, 128);
    ASSERT_EQ(before.Height, 128);

    FRgbaImage picture;
    picture.Width = 256;
    picture.Height = 128;
    for (std::int32_t y = 0; y < 128; ++y)
        for (const FRgbaImage* half : {&before, &after})
        {
            const auto row = half->Pixels.begin() + static_cast<std::ptrdiff_t>(y) * 128 * 4;
            picture.Pixels.insert(picture.Pixels.end(), row, row + 128 * 4);
        }
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        picture, std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "moon-glow.png", "moon-glow",
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
