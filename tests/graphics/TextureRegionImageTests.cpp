// RGBA pictures of texture regions read out of video memory: 4-bit, 8-bit and direct-colour pages, the
// key's palette or the caller's, wide regions reaching left of and above their page, the translucent form,
// and the colours that stand for transparency.

#include "core/graphics/TextureRegionImage.h"

#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using FPixel = std::array<std::uint8_t, 4>;

// Bytes run red, green, blue, alpha, as the pictures store them. Clear and Black share their
// colour bytes and differ only in alpha, so a test that looked at colour alone could not tell
// transparency from black.
constexpr FPixel Clear{0, 0, 0, 0};
constexpr FPixel Black{0, 0, 0, 255};
constexpr FPixel HalfBlack{0, 0, 0, 128};
constexpr FPixel Red{255, 0, 0, 255};
constexpr FPixel HalfRed{255, 0, 0, 128};
constexpr FPixel Green{0, 255, 0, 255};
constexpr FPixel Blue{0, 0, 255, 255};
constexpr FPixel White{255, 255, 255, 255};
constexpr FPixel HalfWhite{255, 255, 255, 128};
// Each 5-bit channel c widens to c x 8 + c / 4, so 16 gives 128 + 4 = 132.
constexpr FPixel Grey{132, 132, 132, 255}; // 0x4210: 16 in every channel

// Picks the read function a case runs through; a case's GivenPalette list is passed on only for
// the last of the three.
enum class EReader
{
    KeyPalette,
    KeyPaletteTranslucent,
    GivenPalette,
};

// Units written at a place of video memory, row by row.
struct FUnits
{
    // X and Width count 16-bit units, not texels: one unit holds four 4-bit texels, two 8-bit
    // texels or one direct colour.
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::vector<std::uint16_t> Values;
};

// The table below fills this by position, so a field added or moved here shifts the meaning of its
// entries. Region carries no key yet: the test builds it from Page and Clut.
struct FRegionCase
{
    const char* Name;
    FTexturePage Page;
    FClutPosition Clut;
    // Uploaded in list order, so a later block would overwrite an earlier one where they meet. The
    // cases that pass their own palette leave the key's palette out, so its colours cannot supply
    // the expected picture.
    std::vector<FUnits> Writes; // the palette among them
    FTextureRegion Region;
    EReader Reader;
    std::vector<std::uint16_t> GivenPalette;
    std::int32_t Width, Height;
    // Row by row from the top left, Width x Height pixels in all.
    std::vector<FPixel> Expected;
};

// Uploads one block and works out its height from the number of values: Texels4 has 2 values at
// width 1, so 2 rows, while Texels8 has 2 values at width 2, so 1 row.
void WriteUnits(FVram& vram, const FUnits& units)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(units.X);
    image.Y = static_cast<std::uint16_t>(units.Y);
    image.Width = static_cast<std::int16_t>(units.Width);
    // Width is the divisor, so it must not be zero, and Values should fill whole rows, because the
    // division drops a remainder.
    image.Height = static_cast<std::int16_t>(units.Values.size() / static_cast<std::size_t>(units.Width));
    image.Units = units.Values;
    vram.Upload(image);
}

// The position and size are in texels relative to the page, and the position fits in a byte. The
// key stays at its default until the caller sets it.
FTextureRegion Box(std::uint8_t u, std::uint8_t v, std::uint16_t width, std::uint16_t height)
{
    FTextureRegion region;
    region.U = u;
    region.V = v;
    region.Width = width;
    region.Height = height;
    return region;
}

// The start is signed, unlike the box's byte position, so a wide region can begin left of or above
// its page. The 1 x 1 box differs from the wide sizes used here, so a reader that took the box
// would return a picture of the wrong size.
FTextureRegion Wide(std::int16_t x, std::int16_t y, std::uint16_t width, std::uint16_t height)
{
    FTextureRegion region = Box(9, 9, 1, 1); // the box is ignored beside a wide extent
    region.WideX = x;
    region.WideY = y;
    region.WideWidth = width;
    region.WideHeight = height;
    return region;
}

// Entries 1, 200 and 255 are the ones Texels8 refers to. The rest from 2 up are grey, so an index
// decoded wrongly tends to show as grey instead of matching by chance. Entry 255 is green with the
// top bit set, which the plain read must still give as opaque.
std::vector<std::uint16_t> Palette256()
{
    std::vector<std::uint16_t> colours(256, 0x4210);
    colours[0] = 0x0000;
    colours[1] = 0x7FFF;
    colours[200] = 0x001F;
    colours[255] = 0x83E0;
    return colours;
}

// 4-bit page at x 64; its palette at (32, 500): 0, semi-transparent black, red, green, blue, white, ...
const FTexturePage Page4{64, 0, ColourDepthIndex4, 0};
const FClutPosition Clut4{32, 500};
// Entries 2 and 6 are the same red without and with the top bit 0x8000. Both read as opaque red in
// the plain form, but entry 6 gets alpha 128 in the translucent one. Entry 0 is clear in both.
const FUnits Palette4{32,
                      500,
                      16,
                      {0x0000, 0x8000, 0x001F, 0x03E0, 0x7C00, 0x7FFF, 0x801F, 0x4210, 0x4210, 0x4210, 0x4210,
                       0x4210, 0x4210, 0x4210, 0x4210, 0x4210}};
// Indices 0 1 2 3 / 4 5 6 15, low nibble first.
const FUnits Texels4{64, 0, 1, {0x3210, 0xF654}};

// 8-bit page at (192, 256); texels 4, 5 and 6 of row 2 hold indices 1, 200 and 255.
const FTexturePage Page8{192, 256, ColourDepthIndex8, 0};
const FClutPosition Clut8{0, 300};
// Two texels share a unit, so texel 4 of the page lies in unit 192 + 4 / 2 = 194, and row 2 is 256
// + 2 = 258. The low byte comes first: 0xC801 holds 1 and then 0xC8 = 200, and 0x00FF holds 255
// and then 0.
const FUnits Texels8{194, 258, 2, {0xC801, 0x00FF}};

const FTexturePage Page16{320, 0, ColourDepthDirect, 0};
// One unit per texel, so the box at (10, 5) of the page at 320 starts at unit 330. The four values
// cover zero, the top bit alone, a colour without it and a colour with it.
const FUnits Texels16{330, 5, 2, {0x0000, 0x8000, 0x7C00, 0xFFFF}};

// Wide region of the 4-bit page at x 128 from (-2, -1): the texels left of the page lie in unit 127 and
// the row above it is row 511, where the console's rows wrap.
const FTexturePage PageWide{128, 0, ColourDepthIndex4, 0};
// In unit 127 only the two high nibbles belong to the region: 0x2100 gives 1 and 2, then 0x0043
// gives 3 and 4. The block is two rows tall from row 511, so the case also needs the upload to
// wrap its second row to row 0, where 5, 6, 7 and 8 are read.
const FUnits TexelsWide{127, 511, 2, {0x2100, 0x0043, 0x6500, 0x0087}};

// Expected pixels follow from the index of each texel looked up in the palette. With the palette
// of 4, indices 0 to 3 give white, clear, blue and green, while 4, 5, 6 and 15 lie past its end
// and come out clear.
const FRegionCase RegionCases[] = {
    {"4-bit page through the key's palette",
     Page4,
     Clut4,
     {Palette4, Texels4},
     Box(0, 0, 4, 2),
     EReader::KeyPalette,
     {},
     4,
     2,
     {Clear, Black, Red, Green, Blue, White, Red, Grey}},
    {"4-bit page, translucent",
     Page4,
     Clut4,
     {Palette4, Texels4},
     Box(0, 0, 4, 2),
     EReader::KeyPaletteTranslucent,
     {},
     4,
     2,
     {Clear, HalfBlack, Red, Green, Blue, White, HalfRed, Grey}},
    {"4-bit page from an inner corner",
     Page4,
     Clut4,
     {Palette4, Texels4},
     Box(1, 1, 3, 1),
     EReader::KeyPalette,
     {},
     3,
     1,
     {White, Red, Grey}},
    {"4-bit page through a palette of 4: indices past it are clear",
     Page4,
     Clut4,
     {Texels4},
     Box(0, 0, 4, 2),
     EReader::GivenPalette,
     {0x7FFF, 0x0000, 0x7C00, 0x03E0},
     4,
     2,
     {White, Clear, Blue, Green, Clear, Clear, Clear, Clear}},
    {"8-bit page through the key's palette",
     Page8,
     Clut8,
     {FUnits{0, 300, 256, Palette256()}, Texels8},
     Box(4, 2, 3, 1),
     EReader::KeyPalette,
     {},
     3,
     1,
     {White, Red, Green}},
    {"8-bit index 200 through 16 colours is clear",
     Page8,
     Clut8,
     {Texels8},
     Box(4, 2, 3, 1),
     EReader::GivenPalette,
     std::vector<std::uint16_t>(16, 0x7FFF),
     3,
     1,
     {White, Clear, Clear}},
    {"direct colour",
     Page16,
     Clut4,
     {Palette4, Texels16},
     Box(10, 5, 2, 2),
     EReader::KeyPalette,
     {},
     2,
     2,
     {Clear, Black, Blue, White}},
    {"direct colour, translucent",
     Page16,
     Clut4,
     {Palette4, Texels16},
     Box(10, 5, 2, 2),
     EReader::KeyPaletteTranslucent,
     {},
     2,
     2,
     {Clear, HalfBlack, Blue, HalfWhite}},
    {"direct colour ignores a given palette",
     Page16,
     Clut4,
     {Texels16},
     Box(10, 5, 2, 2),
     EReader::GivenPalette,
     {0x7FFF, 0x7FFF},
     2,
     2,
     {Clear, Black, Blue, White}},
    {"wide region left of and above its page",
     PageWide,
     Clut4,
     {Palette4, TexelsWide},
     Wide(-2, -1, 4, 2),
     EReader::KeyPalette,
     {},
     4,
     2,
     {Black, Red, Green, Blue, White, Red, Grey, Grey}},
};

class TextureRegionImageRead : public testing::TestWithParam<FRegionCase>
{
};

TEST_P(TextureRegionImageRead, GivesTheRegionsColoursWithTheConsolesTransparency)
{
    const FRegionCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    FVram vram;
    for (const FUnits& units : c.Writes)
        WriteUnits(vram, units);
    FTextureRegion region = c.Region;
    // Set on a copy, since the case is const. The key is how the reader learns the page, its depth
    // and the place of its palette.
    region.Key = EncodeTextureKey(c.Page, c.Clut);

    // The last branch takes whatever is left, so a new EReader value would run as GivenPalette
    // until it gets a branch of its own.
    const FRgbaImage image = c.Reader == EReader::KeyPalette ? ReadTextureRegionImage(vram, region)
                             : c.Reader == EReader::KeyPaletteTranslucent
                                 ? ReadTextureRegionImageTranslucent(vram, region)
                                 : ReadTextureRegionImageWithClut(vram, region, c.GivenPalette);

    EXPECT_EQ(image.Width, c.Width);
    EXPECT_EQ(image.Height, c.Height);
    // Flattened to bytes so that one comparison covers both the length and the contents of the
    // picture.
    std::vector<std::uint8_t> expected;
    for (const FPixel& pixel : c.Expected)
        expected.insert(expected.end(), pixel.begin(), pixel.end());
    EXPECT_EQ(image.Pixels, expected);
}

// GoogleTest accepts only letters, digits and underscores in these names, and the case names hold
// spaces and punctuation, so the index is used; the trace in the test prints the readable name.
INSTANTIATE_TEST_SUITE_P(Pages, TextureRegionImageRead, testing::ValuesIn(RegionCases),
                         [](const testing::TestParamInfo<FRegionCase>& info)
                         { return "case" + std::to_string(info.index); });

// Reads the same row of direct colours in both forms. The top bit changes only the alpha of the
// translucent form, and only the value 0x0000 is clear: 0x8000 is black.
TEST(TextureRegionImageColours, WidenEachChannelAndKeepOnlyColourZeroClear)
{
    struct FColourCase
    {
        std::uint16_t Colour;
        FPixel Plain, Translucent;
    };
    const FColourCase cases[] = {
        {0x0000, Clear, Clear},
        {0x8000, Black, HalfBlack},
        {0x7FFF, White, White},
        {0x001F, Red, Red},
        {0x03E0, Green, Green},
        {0x7C00, Blue, Blue},
        {0x0421, {8, 8, 8, 255}, {8, 8, 8, 255}},
        {0xC210, {132, 132, 132, 255}, {132, 132, 132, 128}},
        {0x0C63, {24, 24, 24, 255}, {24, 24, 24, 255}}, // channels of 3: 3 x 8 + 3 / 4
    };
    FVram vram;
    std::vector<std::uint16_t> row;
    for (const FColourCase& c : cases)
        row.push_back(c.Colour);
    // The nine colours lie side by side from the page's first column, so texel i of the region is
    // cases[i]. The page starts at row 0, which makes row 40 of memory row 40 of the page too.
    WriteUnits(vram, {Page16.X, 40, static_cast<std::int32_t>(row.size()), row});
    FTextureRegion region = Box(0, 40, static_cast<std::uint16_t>(row.size()), 1);
    region.Key = EncodeTextureKey(Page16, {});

    const FRgbaImage plain = ReadTextureRegionImage(vram, region);
    // The palette can be empty because a direct-colour page looks nothing up in it.
    const FRgbaImage translucent = ReadTextureRegionImageThroughPalette(vram, region, {}, true);
    // Fatal checks, because the loop indexes four bytes per colour and would run past the end of a
    // shorter picture.
    ASSERT_EQ(plain.Pixels.size(), row.size() * 4);
    ASSERT_EQ(translucent.Pixels.size(), row.size() * 4);
    for (std::size_t i = 0; i < row.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "colour 0x" << std::hex << cases[i].Colour);
        EXPECT_EQ(FPixel({plain.Pixels[4 * i], plain.Pixels[4 * i + 1], plain.Pixels[4 * i + 2],
                          plain.Pixels[4 * i + 3]}),
                  cases[i].Plain);
        EXPECT_EQ(FPixel({translucent.Pixels[4 * i], translucent.Pixels[4 * i + 1],
                          translucent.Pixels[4 * i + 2], translucent.Pixels[4 * i + 3]}),
                  cases[i].Translucent);
    }
}

TEST(TextureRegionImageSize, EmptyRegionsGiveEmptyPictures)
{
    FVram vram;
    // With texels in memory, an empty picture can only come from the region's size.
    WriteUnits(vram, Texels4);
    const FTextureRegion regions[] = {Box(0, 0, 0, 0), Box(0, 0, 0, 5), Box(0, 0, 5, 0)};
    for (FTextureRegion region : regions)
    {
        region.Key = EncodeTextureKey(Page4, Clut4);
        const FRgbaImage image = ReadTextureRegionImage(vram, region);
        EXPECT_EQ(image.Width, region.Width);
        // The size is reported as asked even when there are no pixels: a 0 x 5 region gives height
        // 5.
        EXPECT_EQ(image.Height, region.Height);
        EXPECT_TRUE(image.Pixels.empty());
    }
}

TEST(TextureRegionImageSize, AWideRegionLeftOfColumnZeroWrapsToTheRowsEnd)
{
    // A direct-colour region 300 texels wide from x -20 of the page at column 0: every texel is the unit
    // its column wraps to.
    const FTexturePage page{0, 0, ColourDepthDirect, 0};
    FVram vram;
    std::vector<std::uint16_t> units(1024);
    // The remainder stays below 0x7FFF, so it never reaches the top bit, and that bit is set in
    // every unit: no texel is clear and each must have alpha 128. Red moves on by 5 or 6 (modulo
    // 32) from one column to the next, so a read shifted by one column fails.
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<std::uint16_t>(0x8000 | (i * 37 % 0x7FFF));
    WriteUnits(vram, {0, 3, 1024, units});
    FTextureRegion region = Wide(-20, 3, 300, 1);
    region.Key = EncodeTextureKey(page, {});

    const FRgbaImage image = ReadTextureRegionImageTranslucent(vram, region);
    ASSERT_EQ(image.Pixels.size(), std::size_t{300 * 4});
    for (std::int32_t k = 0; k < 300; ++k)
    {
        // The mask wraps negative columns too: k = 0 gives -20 & 1023 = 1004, and k = 20 gives
        // column 0.
        const std::uint16_t c = units[static_cast<std::size_t>((k - 20) & 1023)];
        const std::uint8_t r = static_cast<std::uint8_t>((c & 31) * 8 + (c & 31) / 4);
        ASSERT_EQ(image.Pixels[static_cast<std::size_t>(4 * k)], r) << "texel " << k;
        ASSERT_EQ(image.Pixels[static_cast<std::size_t>(4 * k + 3)], 128) << "texel " << k;
    }
}

} // namespace
} // namespace Varnoth
