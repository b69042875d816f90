#include "core/formats/PaletteRecolour.h"
#include "tests/support/formats/TimWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::uint16_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// Colours of the fixtures, with their recoloured forms worked out by hand from the HSV formulas.
constexpr std::uint16_t Orange = Rgb(31, 15, 0);    // a target: hue 0.081, saturation 1, value 1
constexpr std::uint16_t Recoloured = 0x4CEA;        // Orange recoloured: (10, 7, 19)
constexpr std::uint16_t DarkOrange = Rgb(18, 8, 0); // a target of value 0.58
constexpr std::uint16_t DarkRecoloured = 0x2C86;    // DarkOrange recoloured
constexpr std::uint16_t Peach = Rgb(31, 20, 14);    // no target (saturation 0.548), orange enough to follow
constexpr std::uint16_t PeachRecoloured = 0x4DAE;   // Peach under the recolour
constexpr std::uint16_t White = 0x7FFF;             // pale
constexpr std::uint16_t Grey = Rgb(8, 8, 8);        // neither pale nor a target

// --- Colour arithmetic ---------------------------------------------------------------------------------

TEST(PaletteRecolourColour, Rgb15ToHsv)
{
    struct FCase
    {
        std::uint16_t Colour;
        FHsv Expected;
    };
    const FCase cases[] = {
        {0x001F, {0.0, 1.0, 1.0}},
        {0x0000, {0.0, 0.0, 0.0}},
        {0x8000, {0.0, 0.0, 0.0}}, // bit 15 is no colour
        {0x03E0, {1.0 / 3.0, 1.0, 1.0}},
        {0x7C00, {2.0 / 3.0, 1.0, 1.0}},
        {0x7C1F, {5.0 / 6.0, 1.0, 1.0}}, // red largest, hue below 0 wrapped
        {Rgb(16, 16, 16), {0.0, 0.0, 16.0 / 31.0}},
        {Orange, {15.0 / 31.0 / 6.0, 1.0, 1.0}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Colour);
        const FHsv hsv = Rgb15ToHsv(c.Colour);
        EXPECT_DOUBLE_EQ(hsv.Hue, c.Expected.Hue);
        EXPECT_DOUBLE_EQ(hsv.Saturation, c.Expected.Saturation);
        EXPECT_DOUBLE_EQ(hsv.Value, c.Expected.Value);
    }
    EXPECT_EQ(Rgb15ToHsv(0x001F), (FHsv{0.0, 1.0, 1.0}));
}

TEST(PaletteRecolourColour, HsvToRgb15)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct FCase
    {
        const char* Name;
        FHsv Hsv;
        std::uint16_t Expected;
    };
    const FCase cases[] = {
        {"the recolour hue at full strength", {17.0 / 24.0, 1.0, 1.0}, 0x7C08},
        {"hue 1 is red", {1.0, 1.0, 1.0}, 0x001F},
        {"a hue below 0 wraps", {-0.25, 1.0, 1.0}, HsvToRgb15({0.75, 1.0, 1.0})},
        {"a hue past 1 wraps", {1.25, 1.0, 1.0}, HsvToRgb15({0.25, 1.0, 1.0})},
        {"value past 1 clamps", {0.0, 0.0, 2.0}, 0x7FFF},
        {"saturation past 1 clamps", {0.0, 2.0, 1.0}, 0x001F},
        {"negative value clamps", {0.5, 1.0, -1.0}, 0x0000},
        {"no-number hue takes sector 0", {nan, 1.0, 1.0}, 0x001F},
        {"infinite hue takes sector 0", {infinity, 1.0, 1.0}, 0x001F},
        {"no-number value gives black", {0.3, 0.5, nan}, 0x0000},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(HsvToRgb15(c.Hsv), c.Expected) << c.Name;
}

TEST(PaletteRecolourColour, EveryColourRoundTripsThroughHsv)
{
    for (std::uint32_t c = 0; c < 0x10000; ++c)
    {
        const auto colour = static_cast<std::uint16_t>(c);
        ASSERT_EQ(HsvToRgb15(Rgb15ToHsv(colour)), colour & 0x7FFF) << c;
    }
}

TEST(PaletteRecolourColour, TargetsAndTheirRecolour)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Colour;
        bool Target;
        std::uint16_t Expected;
    };
    const FCase cases[] = {
        {"black", 0x0000, false, 0x0000},
        {"semi-transparent black", 0x8000, false, 0x8000},
        {"saturated orange", Orange, true, Recoloured},
        {"semi-transparent orange keeps bit 15", Orange | 0x8000, true, Recoloured | 0x8000},
        {"darker orange", DarkOrange, true, DarkRecoloured},
        {"orange at hue 0.0215", Rgb(31, 4, 0), true, Recoloured},
        {"red at hue 0.0161 is too saturated for the red rule", Rgb(31, 3, 0), false, Rgb(31, 3, 0)},
        {"yellow-orange at hue 0.118", Rgb(31, 22, 0), true, Recoloured},
        {"yellow at hue 0.124", Rgb(31, 23, 0), false, Rgb(31, 23, 0)},
        {"orange of saturation 0.548", Peach, false, Peach},
        {"dark red", Rgb(12, 5, 5), true, 0x1CA5},
        // Saturation 9/12 comes out just below 0.75 in doubles, so the red rule takes it.
        {"dark red of saturation 0.75 as computed", Rgb(12, 3, 3), true, 0x1C85},
        {"bright red", Rgb(31, 13, 13), false, Rgb(31, 13, 13)},
        {"white", White, false, White},
        {"grey", Grey, false, Grey},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IsRecolourTarget(c.Colour), c.Target);
        EXPECT_EQ(RecolourColour(c.Colour), c.Expected);
    }
    const FHsv recoloured = Rgb15ToHsv(RecolourColour(Orange | 0x8000));
    EXPECT_NEAR(recoloured.Hue, 17.0 / 24.0, 1e-12);
}

// --- Sprite file palettes ------------------------------------------------------------------------------

void PutU16(FBytes& bytes, std::size_t at, std::uint16_t v)
{
    StoreU16Le(bytes.data() + at, v);
}

// A sprite file's header (three sections, palettes from 20), the palette section's first word and unused
// word, its colours, then colours past the section's end.
FBytes SpriteFile(std::uint16_t firstWord, const std::vector<std::uint16_t>& colours,
                  const std::vector<std::uint16_t>& after = {}, std::optional<std::uint32_t> end = {})
{
    FBytes bytes;
    for (std::uint32_t word : {3u, 20u, 20u, 20u, 0u})
        AppendU32Le(bytes, word);
    AppendU16Le(bytes, firstWord);
    AppendU16Le(bytes, 0);
    for (std::uint16_t c : colours)
        AppendU16Le(bytes, c);
    StoreU32Le(bytes.data() + 16, end.value_or(static_cast<std::uint32_t>(bytes.size())));
    for (std::uint16_t c : after)
        AppendU16Le(bytes, c);
    return bytes;
}

TEST(PaletteRecolourSpriteFile, RecoloursTheSectionsColoursOnly)
{
    struct FCase
    {
        const char* Name;
        FBytes File;
        FBytes Expected;
    };
    const std::vector<std::uint16_t> colours = {Orange, Peach, 0x8000, Orange | 0x8000, DarkOrange, Grey};
    const std::vector<std::uint16_t> recoloured = {Recoloured,          Peach,          0x8000,
                                                   Recoloured | 0x8000, DarkRecoloured, Grey};
    // 19 bytes whose header points the palettes at offset 0 and whose bytes 4-7 hold oranges.
    FBytes short19 = SpriteFile(1, {});
    short19.resize(19);
    StoreU32Le(short19.data() + 12, 0);
    PutU16(short19, 4, Orange);
    PutU16(short19, 6, Orange);
    // An end offset far past the file and an odd length: the last whole colour is the last one changed,
    // the lone byte after it (0xFF, with a 0 past the end it would read as an orange) stays.
    FBytes odd = SpriteFile(1, {Orange, Orange}, {}, 0xFFFFFFFF);
    odd.push_back(0xFF);
    FBytes oddExpected = odd;
    PutU16(oddExpected, 24, Recoloured);
    PutU16(oddExpected, 26, Recoloured);
    const FCase cases[] = {
        {"colours up to the end offset", SpriteFile(2, colours, {Orange, Orange}),
         SpriteFile(2, recoloured, {Orange, Orange})},
        {"first word 0", SpriteFile(0, colours), SpriteFile(0, colours)},
        {"shorter than 20 bytes", short19, short19},
        {"end offset past the file", odd, oddExpected},
        {"end offset before the first colour", SpriteFile(1, {}, {Orange}), SpriteFile(1, {}, {Orange})},
        {"end offset before the section", SpriteFile(1, {Orange}, {}, 16), SpriteFile(1, {Orange}, {}, 16)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBytes file = c.File;
        RecolourSpriteFilePalettes(file);
        EXPECT_EQ(file, c.Expected);
    }
}

TEST(PaletteRecolourSpriteFile, SeparateDestinationGetsOnlyTheColours)
{
    // Source: header, first word, unused word, two oranges (28 bytes); its end offset and the limit say 32.
    const FBytes source = SpriteFile(1, {Orange, Orange}, {}, 32);
    FBytes destination(34, 0xEE);
    RecolourPaletteSection(32, source, destination);
    FBytes expected(34, 0xEE);
    PutU16(expected, 24, Recoloured);
    PutU16(expected, 26, Recoloured);
    // Past the source the colours read as 0, and 0 is written.
    PutU16(expected, 28, 0);
    PutU16(expected, 30, 0);
    EXPECT_EQ(destination, expected);

    // A destination that ends inside a colour takes its low byte only.
    FBytes shortDestination(25, 0xEE);
    RecolourPaletteSection(32, source, shortDestination);
    FBytes shortExpected(25, 0xEE);
    shortExpected[24] = static_cast<std::uint8_t>(Recoloured);
    EXPECT_EQ(shortDestination, shortExpected);
}

// --- Indexed pixels ------------------------------------------------------------------------------------

TEST(PaletteRecolourPixels, OneTargetColourRecoloursItsEntry)
{
    FBytes pixels(3 * 2, 1);
    std::vector<std::uint16_t> palette = {0, Orange | 0x8000, Grey, Recoloured};
    RecolourIndexedPixels(pixels, 3, 2, 8, palette);
    EXPECT_EQ(palette, (std::vector<std::uint16_t>{0, Recoloured | 0x8000, Grey, Recoloured}));
    EXPECT_EQ(pixels, FBytes(3 * 2, 1));
}

// The pixel's colour through the palette after the recolour.
std::uint16_t ColourAt(const FBytes& pixels, const std::vector<std::uint16_t>& palette, std::size_t i)
{
    return pixels[i] < palette.size() ? palette[pixels[i]] : 0;
}

// A column of `rows` pixels: pale (entry 1) above row `at`, `index` at it, grey (entry 2) below.
FBytes Column(std::size_t at, std::uint8_t index, std::size_t rows)
{
    FBytes column(rows, 2);
    std::fill(column.begin(), column.begin() + static_cast<std::ptrdiff_t>(at), 1);
    column[at] = index;
    return column;
}

TEST(PaletteRecolourPixels, LowTargetsBelowPalePixelsAreSpared)
{
    enum : std::uint8_t
    {
        W = 1,
        G,
        X,
        D,
        P
    };
    const std::vector<std::uint16_t> palette = {0,          White, Grey,       Orange,
                                                DarkOrange, Peach, Recoloured, DarkRecoloured};
    struct FCase
    {
        const char* Name;
        FBytes Column;   // a picture one pixel wide
        std::size_t Row; // of the target
        std::uint16_t Expected;
    };
    const FCase cases[] = {
        {"bright, low, pale above", {W, W, W, X}, 3, Orange},
        {"bright, low, pale two rows up", {W, W, G, X}, 3, Orange},
        {"pale three rows up is not above", {W, G, G, X}, 3, Recoloured},
        {"darker, low, pale above", {W, W, W, D}, 3, DarkRecoloured},
        {"bright, low, nothing pale above", {G, G, G, X}, 3, Recoloured},
        {"bright, pale above, not a low row", {W, W, X, G}, 2, Recoloured},
        // The less saturated run below a pale pixel is pale too.
        {"bright, low, below a pale run", {W, P, P, X}, 3, Orange},
        // Twenty-four rows: row 13 is the first low one (13 x 48 = 24 x 26).
        {"row 12 of 24", Column(12, X, 24), 12, Recoloured},
        {"row 13 of 24", Column(13, X, 24), 13, Orange},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBytes pixels = c.Column;
        std::vector<std::uint16_t> colours = palette;
        RecolourIndexedPixels(pixels, 1, static_cast<std::int32_t>(pixels.size()), 8, colours);
        EXPECT_EQ(ColourAt(pixels, colours, c.Row), c.Expected);
    }
}

TEST(PaletteRecolourPixels, PixelsThePaletteGetsWrongTakeTheNearestEntry)
{
    // Orange is a target and its only pixel recolours its entry. The peach beside it wants its recolour
    // while the far one keeps it: a tie, so the entry stays and the near pixel moves to the first exact
    // entry, never entry 0 although that one matches too.
    FBytes pixels = {1, 2, 2};
    std::vector<std::uint16_t> palette = {PeachRecoloured, Orange,          Peach,
                                          Recoloured,      PeachRecoloured, PeachRecoloured};
    RecolourIndexedPixels(pixels, 3, 1, 8, palette);
    EXPECT_EQ(pixels, (FBytes{1, 4, 2}));
    EXPECT_EQ(palette, (std::vector<std::uint16_t>{PeachRecoloured, Recoloured, Peach, Recoloured,
                                                   PeachRecoloured, PeachRecoloured}));

    // With no exact entry the nearest by the sum of the squared 5-bit differences wins, the first of two
    // equally near ones: the peach's recolour is (14, 13, 19).
    pixels = {1, 2, 2};
    palette = {0, Orange, Peach, Rgb(14, 14, 18), Rgb(13, 13, 19), Rgb(15, 13, 19), Recoloured};
    RecolourIndexedPixels(pixels, 3, 1, 8, palette);
    EXPECT_EQ(pixels, (FBytes{1, 4, 2}));

    // The four neighbours follow a target, the corners do not.
    pixels = {2, 2, 2, 2, 1, 2, 2, 2, 2};
    palette = {0, Orange, Peach, Recoloured, PeachRecoloured};
    RecolourIndexedPixels(pixels, 3, 3, 8, palette);
    EXPECT_EQ(pixels, (FBytes{2, 4, 2, 4, 1, 4, 2, 4, 2}));
}

TEST(PaletteRecolourPixels, FourBitPixelsKeepTheOtherNibble)
{
    enum : std::uint8_t
    {
        X = 1,
        P,
        G = 6
    };
    std::vector<std::uint16_t> palette(16, 0);
    palette[X] = Orange;
    palette[P] = Peach;
    palette[3] = Recoloured;
    palette[4] = PeachRecoloured;
    palette[G] = Grey;
    struct FCase
    {
        const char* Name;
        FBytes Bytes; // one row of four pixels, the even pixel in the low nibble
        FBytes Expected;
    };
    const FCase cases[] = {
        {"low nibble rewritten", {P | X << 4, G | P << 4}, {4 | X << 4, G | P << 4}},
        {"high nibble rewritten", {X | P << 4, P | G << 4}, {X | 4 << 4, P | G << 4}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBytes bytes = c.Bytes;
        std::vector<std::uint16_t> colours = palette;
        RecolourIndexedPixels(bytes, 4, 1, 4, colours);
        EXPECT_EQ(bytes, c.Expected);
        EXPECT_EQ(colours[X], Recoloured);
    }
}

TEST(PaletteRecolourPixels, RefusedShapesChangeNothing)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Width;
        std::int32_t Height;
        std::int32_t Bits;
        std::size_t Bytes;
    };
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    const FCase cases[] = {
        {"width 0", 0, 1, 8, 4},
        {"negative width", -4, 1, 8, 4},
        {"height 0", 4, 0, 8, 4},
        {"negative height", 4, -1, 8, 4},
        {"8-bit, a byte short", 4, 2, 8, 7},
        {"4-bit, a byte short", 4, 2, 4, 3},
        {"4-bit of odd width", 3, 2, 4, 4},
        {"2 bits a pixel", 4, 1, 2, 4},
        {"16 bits a pixel", 4, 1, 16, 8},
        {"the largest sizes", most, most, 8, 4},
        {"the largest height", 2, most, 4, 4},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FBytes pixels(c.Bytes, 0x11);
        std::vector<std::uint16_t> palette = {0, Orange};
        RecolourIndexedPixels(pixels, c.Width, c.Height, c.Bits, palette);
        EXPECT_EQ(pixels, FBytes(c.Bytes, 0x11));
        EXPECT_EQ(palette, (std::vector<std::uint16_t>{0, Orange}));
    }
}

// --- TIM pictures --------------------------------------------------------------------------------------

TEST(PaletteRecolourTim, RecoloursTheClutAndThePixels)
{
    struct FCase
    {
        const char* Name;
        int Bits;
        int Width;
        int Height;
        std::vector<std::uint8_t> Pixels;
        std::vector<std::uint16_t> Clut;
        std::vector<std::uint8_t> ExpectedPixels;
        std::vector<std::uint16_t> ExpectedClut;
    };
    const std::uint16_t x = Orange, p = Peach, r = Recoloured, q = PeachRecoloured, g = Grey;
    // Colours past the palette's 16 are the CLUT's but no palette's: they stay.
    const FCase cases[] = {
        {"4-bit, a 20-unit CLUT",
         4,
         4,
         2,
         {2, 1, 6, 2, 6, 6, 6, 6},
         {0, x, p, r, q, 0, g, 0, 0, 0, 0, 0, 0, 0, 0, 0, x, x, x, x},
         {4, 1, 6, 2, 6, 6, 6, 6},
         {0, r, p, r, q, 0, g, 0, 0, 0, 0, 0, 0, 0, 0, 0, x, x, x, x}},
        {"8-bit, a 7-unit CLUT",
         8,
         4,
         1,
         {1, 2, 2, 6},
         {0, x, p, r, q, 0, g},
         {1, 4, 2, 6},
         {0, r, p, r, q, 0, g}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        Support::FTimPicture picture;
        picture.BitsPerPixel = c.Bits;
        picture.Width = c.Width;
        picture.Height = c.Height;
        picture.Pixels = c.Pixels;
        picture.Palette = c.Clut;
        auto tim = ReadTimImage(Support::WriteTimPicture(picture));
        ASSERT_TRUE(tim) << tim.ErrorText();
        const auto shared = tim->Picture.PaletteView->Palette;
        const std::vector<std::uint16_t> sharedBefore = *shared;
        RecolourIndexedImage(*tim);
        std::vector<std::uint8_t> indices;
        for (int y = 0; y < c.Height; ++y)
            for (int px = 0; px < c.Width; ++px)
                indices.push_back(
                    tim->GetIndex(static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(y)));
        EXPECT_EQ(indices, c.ExpectedPixels);
        EXPECT_EQ(tim->Clut->Units, c.ExpectedClut);
        EXPECT_EQ(tim->Picture.PaletteView->Palette, shared);
        EXPECT_EQ(*shared, sharedBefore);
    }
}

TEST(PaletteRecolourTim, OtherPicturesStayAsTheyAre)
{
    struct FCase
    {
        const char* Name;
        Support::FTimPicture Picture;
    };
    const std::vector<std::uint16_t> oranges(4, Orange);
    const FCase cases[] = {
        {"16-bit with a CLUT", {16, 4, 1, {}, oranges, oranges}},
        {"24-bit with a CLUT", {24, 2, 1, {0xFF, 0x78, 0x00, 0xFF, 0x78, 0x00}, {}, oranges}},
        {"4-bit without a CLUT", {4, 4, 1, {1, 1, 1, 1}, {}, {}}},
        {"8-bit without a CLUT", {8, 2, 1, {1, 1}, {}, {}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        auto tim = ReadTimImage(Support::WriteTimPicture(c.Picture));
        ASSERT_TRUE(tim) << tim.ErrorText();
        const FTimImage before = *tim;
        RecolourIndexedImage(*tim);
        EXPECT_EQ(tim->Picture.Units, before.Picture.Units);
        EXPECT_EQ(tim->Clut.has_value(), before.Clut.has_value());
        if (tim->Clut)
        {
            EXPECT_EQ(tim->Clut->Units, before.Clut->Units);
        }
    }
}

} // namespace
} // namespace Varnoth
