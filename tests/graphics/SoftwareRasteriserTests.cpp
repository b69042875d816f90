// The tests' software rasteriser on small exact cases (its fill rule, Gouraud steps, palettes,
// modulation, the four semi-transparency modes, transparent texels), and a scene of every kind of
// primitive compared with its reviewed picture.

#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using Test::FRasterState;
using Test::FRasterVertex;
using Test::FSoftwareRasteriser;

// Corners run top left, top right, bottom left, bottom right, the order DrawQuad is given
// throughout. The far edges x + w and y + h are exclusive, and so are u1 and v1: a width of 2 with
// u from 0 to 2 samples texels 0 and 1. Colour 128 is neutral, so modulation leaves a texture
// unchanged.
std::array<FRasterVertex, 4> Rect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                  std::uint8_t u0 = 0, std::uint8_t v0 = 0, std::uint8_t u1 = 0,
                                  std::uint8_t v1 = 0)
{
    return {FRasterVertex{x, y, 128, 128, 128, u0, v0}, FRasterVertex{x + w, y, 128, 128, 128, u1, v0},
            FRasterVertex{x, y + h, 128, 128, 128, u0, v1},
            FRasterVertex{x + w, y + h, 128, 128, 128, u1, v1}};
}

void SetColour(std::array<FRasterVertex, 4>& quad, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    for (FRasterVertex& v : quad)
        v.Red = r, v.Green = g, v.Blue = b;
}

// The quad starts at 1 with size 4 x 3, so it fills x 1 to 4 and y 1 to 3. Red 248 loses its low
// three bits and becomes 31 in the lowest five bits of the pixel.
TEST(SoftwareRasteriserTest, AQuadCoversExactlyItsPixels)
{
    const FVram vram;
    FSoftwareRasteriser raster(8, 6);
    std::array<FRasterVertex, 4> quad = Rect(1, 1, 4, 3);
    SetColour(quad, 248, 0, 0);
    raster.DrawQuad(vram, {}, quad);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
        {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            EXPECT_EQ(raster.At(x, y), inside ? 31 : 0) << x << ", " << y;
        }
}

TEST(SoftwareRasteriserTest, TrianglesThatShareEdgesDrawEachPixelOnce)
{
    // A fan of triangles about an inner point, drawn additively: every pixel of the square gets exactly
    // one step, whichever edges pass through pixel centres.
    const FVram vram;
    FSoftwareRasteriser raster(12, 12);
    // Mode 1 adds the front to the back. Red 8 is one step of 5-bit colour, so a pixel reads 1
    // when drawn once, 2 when two triangles both claim it and 0 when neither does.
    FRasterState add;
    add.SemiTransparent = true;
    add.BlendMode = 1;
    const FRasterVertex corners[4] = {{0, 0}, {11, 0}, {11, 11}, {0, 11}};
    const FRasterVertex inner{3, 7};
    for (int i = 0; i < 4; ++i)
    {
        FRasterVertex a = corners[i];
        FRasterVertex b = corners[(i + 1) % 4];
        for (FRasterVertex* v : {&a, &b})
            v->Red = 8, v->Green = 0, v->Blue = 0;
        FRasterVertex c = inner;
        c.Red = 8, c.Green = 0, c.Blue = 0;
        raster.DrawTriangle(vram, add, {a, b, c});
    }
    // The square runs from 0 to 11 with exclusive far edges, so row 11 and column 11 stay empty.
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(raster.At(x, y), x < 11 && y < 11 ? 1 : 0) << x << ", " << y;
}

// The quad is one pixel high and its red grows from 0 to 248 over 8 pixels. At x = 0 the colour is
// 15.5, cut to 15 and then to 1 in 5 bits; at x = 7 it is 232.5, which ends as 29.
TEST(SoftwareRasteriserTest, GouraudColoursStepAcrossPixelCentres)
{
    const FVram vram;
    FSoftwareRasteriser raster(8, 1);
    std::array<FRasterVertex, 4> quad = Rect(0, 0, 8, 1);
    quad[1].Red = quad[3].Red = 248;
    quad[0].Red = quad[2].Red = 0;
    for (FRasterVertex& v : quad)
        v.Green = v.Blue = 0;
    FRasterState gouraud;
    gouraud.Gouraud = true;
    raster.DrawQuad(vram, gouraud, quad);
    // At pixel x the centre x + 1/2 gets 31 (x + 1/2) red eighths, truncated, then 5 bits.
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(raster.At(x, 0), ((31 * (2 * x + 1)) / 2) >> 3) << x;
    // Flat, every pixel takes vertex 0's colour.
    raster.Clear(0);
    // The default state has Gouraud off, so the far end takes the 0 of corner 0 and not the 29 it
    // had before.
    raster.DrawQuad(vram, {}, quad);
    EXPECT_EQ(raster.At(7, 0), 0);
}

TEST(SoftwareRasteriserTest, TexturesThroughTheirPalettes)
{
    FVram vram;
    // Video memory is addressed in 16-bit units, 1024 to a row. One unit holds four 4-bit texels,
    // two 8-bit texels or one direct colour.
    const auto put = [&](std::int32_t x, std::int32_t y, std::uint16_t unit)
    { vram.Texels[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)] = unit; };
    // The leftmost texel sits in the lowest bits, so 0x3210 reads as 0, 1, 2, 3 from left to
    // right.
    put(640, 0, 0x3210);          // 4-bit texels 0, 1, 2, 3
    put(704, 0, 0x0201);          // 8-bit texels 1, 2
    put(768, 0, 0x7C00);          // a direct blue
    put(769, 0, 0x8000 | 0x03E0); // a direct green, semi-transparent
    put(0, 480, 0);               // palette: 0 transparent
    put(1, 480, 0x001F);
    put(2, 480, 0x03E0);
    put(3, 480, 0x8000 | 0x7C00);
    struct FCase
    {
        const char* Name;
        std::uint8_t Depth;
        std::int32_t PageX;
        std::uint8_t Width;
        std::vector<std::uint16_t> Row;
    };
    // Palette entry i lies i units to the right of the palette's start. In the 4-bit row, texel 0
    // finds the transparent entry and keeps the background 0x0100, and texel 3 keeps bit 15 in the
    // pixel written.
    const FCase cases[] = {
        {"4-bit", ColourDepthIndex4, 640, 4, {0x0100, 0x001F, 0x03E0, 0x8000 | 0x7C00}},
        {"8-bit", ColourDepthIndex8, 704, 2, {0x001F, 0x03E0}},
        {"15-bit", ColourDepthDirect, 768, 2, {0x7C00, 0x8000 | 0x03E0}},
    };
    for (const FCase& c : cases)
    {
        FSoftwareRasteriser raster(c.Width, 1);
        raster.Clear(0x0100); // a background that the transparent texel leaves
        FRasterState state;
        state.Textured = true;
        // Raw texels skip modulation, so the rows can be compared with the stored colours bit for
        // bit.
        state.RawTexture = true;
        state.Page = {c.PageX, 0, c.Depth, 0};
        state.Clut = {0, 480};
        raster.DrawQuad(vram, state, Rect(0, 0, c.Width, 1, 0, 0, c.Width, 1));
        for (std::int32_t x = 0; x < c.Width; ++x)
            EXPECT_EQ(raster.At(x, 0), c.Row[static_cast<std::size_t>(x)]) << c.Name << " " << x;
    }
}

TEST(SoftwareRasteriserTest, ModulationAndSemiTransparency)
{
    // Channel blends: (back, front) through the four modes, with their clamps.
    struct FBlend
    {
        std::uint32_t Back, Front;
        std::uint8_t Mode;
        std::uint32_t Out;
    };
    // Mode 0 averages, 1 adds, 2 subtracts the front and 3 adds a quarter of it: from 20 and 10
    // come 15, 30, 10 and 20 + 2 = 22. Sums stop at 31 and differences at 0, and the quarter is
    // truncated, so 3 adds nothing.
    const FBlend blends[] = {{20, 10, 0, 15}, {20, 10, 1, 30}, {20, 10, 2, 10}, {20, 10, 3, 22},
                             {20, 20, 1, 31}, {5, 10, 2, 0},   {31, 31, 3, 31}, {0, 3, 3, 0}};
    for (const FBlend& b : blends)
        EXPECT_EQ(Varnoth::Test::BlendConsoleChannel(b.Back, b.Front, b.Mode), b.Out)
            << b.Back << " " << b.Front << " " << int{b.Mode};

    FVram vram;
    vram.Texels[768] = 0x7FFF;          // white, opaque
    vram.Texels[769] = 0x8000 | 0x7FFF; // white, semi-transparent
    struct FCase
    {
        const char* Name;
        std::uint8_t Colour;
        bool Raw, Semi;
        std::uint16_t Opaque, Semi15;
    };
    // Modulation multiplies by the colour over 128: 31 * 64 / 128 is cut to 15, and 31 * 255 / 128
    // is held at 31. Multiplying a 5-bit level by 0x421 repeats it in all three channels, so 15 *
    // 0x421 is a grey. Bit 15 of the texel survives in the pixel whether or not it was blended.
    const FCase cases[] = {
        {"neutral", 128, false, false, 0x7FFF, 0xFFFF},
        {"half", 64, false, false, 15 * 0x421, 0x8000 | 15 * 0x421},
        {"brightened past 31", 255, false, false, 0x7FFF, 0xFFFF},
        {"raw", 10, true, false, 0x7FFF, 0xFFFF},
        // Mode 2 over a background of 20: only the semi-transparent texel subtracts.
        {"subtracted where the texel asks", 128, false, true, 0x7FFF, 0x8000},
    };
    for (const FCase& c : cases)
    {
        FSoftwareRasteriser raster(2, 1);
        raster.Clear(20 * 0x421);
        FRasterState state;
        state.Textured = true;
        state.RawTexture = c.Raw;
        state.SemiTransparent = c.Semi;
        // The mode is set for every case but matters only where SemiTransparent is on. There the
        // marked texel gives 20 - 31, held at 0, with bit 15 kept: 0x8000. The unmarked one is
        // written as it is.
        state.BlendMode = 2;
        state.Page = {768, 0, ColourDepthDirect, 0};
        std::array<FRasterVertex, 4> quad = Rect(0, 0, 2, 1, 0, 0, 2, 1);
        SetColour(quad, c.Colour, c.Colour, c.Colour);
        raster.DrawQuad(vram, state, quad);
        EXPECT_EQ(raster.At(0, 0), c.Opaque) << c.Name;
        EXPECT_EQ(raster.At(1, 0), c.Semi15) << c.Name;
    }
}

// A scene of every kind of primitive over textures of every depth.
FSoftwareRasteriser DrawScene()
{
    FVram vram;
    const auto put = [&](std::int32_t x, std::int32_t y, std::uint16_t unit)
    { vram.Texels[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)] = unit; };
    // 4-bit page at (640, 0): a checker of red and white inside a transparent border, a semi-transparent
    // yellow centre.
    for (std::int32_t v = 0; v < 16; ++v)
        for (std::int32_t unit = 0; unit < 4; ++unit)
        {
            std::uint16_t word = 0;
            for (std::int32_t k = 0; k < 4; ++k)
            {
                const std::int32_t u = 4 * unit + k;
                // The squares of the checker are 4 texels wide. At u = 5, v = 2 the sum 1 + 0 is
                // odd, which gives index 2, white. The border and the centre then override the
                // checker.
                std::uint16_t index = ((u / 4 + v / 4) % 2 == 0) ? 1 : 2;
                if (u == 0 || v == 0 || u == 15 || v == 15)
                    index = 0;
                else if (u >= 6 && u < 10 && v >= 6 && v < 10)
                    index = 3;
                // Texel k goes to bits 4k and up, so the leftmost one is lowest.
                word = static_cast<std::uint16_t>(word | (index << (4 * k)));
            }
            put(640 + unit, v, word);
        }
    put(1, 480, 0x001F);
    put(2, 480, 0x7FFF);
    put(3, 480, 0x8000 | 0x03FF);
    // 8-bit page at (704, 0): a diagonal ramp through a 256-colour palette of blues to greens.
    for (std::int32_t v = 0; v < 16; ++v)
        for (std::int32_t unit = 0; unit < 8; ++unit)
        {
            // Indices run from 1 to 1 + 30 * 7 = 211. They stay inside the 256-entry palette and
            // never reach 0, the one entry the palette loop below leaves out.
            const std::uint16_t a = static_cast<std::uint16_t>(1 + (2 * unit + v) * 7);
            const std::uint16_t b = static_cast<std::uint16_t>(1 + (2 * unit + 1 + v) * 7);
            put(704 + unit, v, static_cast<std::uint16_t>(a | (b << 8)));
        }
    for (std::int32_t i = 1; i < 256; ++i)
        put(i, 481, static_cast<std::uint16_t>(((31 - i / 8) << 10) | ((i / 8) << 5)));
    // 15-bit page at (768, 0): red across, green down.
    for (std::int32_t v = 0; v < 16; ++v)
        for (std::int32_t u = 0; u < 16; ++u)
            put(768 + u, v, static_cast<std::uint16_t>((2 * u) | ((2 * v) << 5) | (8 << 10)));

    FSoftwareRasteriser raster(96, 64);
    raster.Clear(static_cast<std::uint16_t>(4 | (4 << 5) | (10 << 10)));
    FRasterState flat;
    raster.DrawTriangle(vram, flat,
                        {FRasterVertex{4, 4, 255, 40, 40}, FRasterVertex{28, 4}, FRasterVertex{4, 28}});
    FRasterState gouraud;
    gouraud.Gouraud = true;
    raster.DrawTriangle(
        vram, gouraud,
        {FRasterVertex{32, 4, 255, 0, 0}, FRasterVertex{60, 4, 0, 255, 0}, FRasterVertex{32, 28, 0, 0, 255}});
    std::array<FRasterVertex, 4> quad = Rect(64, 4, 28, 24);
    quad[0].Red = 255, quad[0].Green = 255, quad[0].Blue = 255;
    quad[1].Red = 255, quad[1].Green = 0, quad[1].Blue = 255;
    quad[2].Red = 0, quad[2].Green = 255, quad[2].Blue = 255;
    quad[3].Red = 0, quad[3].Green = 0, quad[3].Blue = 0;
    raster.DrawQuad(vram, gouraud, quad);

    FRasterState four;
    four.Textured = true;
    // The flag lets only texels with bit 15 blend, here the yellow centre. Averaged with the
    // ground of 4, 4, 10 it becomes 17, 17, 5, while the red and white squares stay opaque.
    four.SemiTransparent = true;
    four.BlendMode = 0;
    four.Page = {640, 0, ColourDepthIndex4, 0};
    four.Clut = {0, 480};
    raster.DrawQuad(vram, four, Rect(4, 34, 24, 24, 0, 0, 16, 16));
    FRasterState eight;
    eight.Textured = true;
    eight.Page = {704, 0, ColourDepthIndex8, 0};
    eight.Clut = {0, 481};
    raster.DrawTriangle(vram, eight,
                        {FRasterVertex{32, 34, 128, 128, 128, 0, 0},
                         FRasterVertex{56, 34, 128, 128, 128, 16, 0},
                         FRasterVertex{32, 58, 128, 128, 128, 0, 16}});
    FRasterState direct;
    // The page's constant blue of 8 keeps all its units non-zero, even the one at u = 0, v = 0
    // where red and green are 0.
    direct.Textured = true;
    direct.RawTexture = true;
    direct.Page = {768, 0, ColourDepthDirect, 0};
    raster.DrawQuad(vram, direct, Rect(60, 34, 16, 16, 0, 0, 16, 16));
    // The four semi-transparency modes of one orange over white and the ground.
    std::array<FRasterVertex, 4> white = Rect(84, 32, 12, 32);
    SetColour(white, 255, 255, 255);
    raster.DrawQuad(vram, flat, white);
    for (std::uint8_t mode = 0; mode < 4; ++mode)
    {
        FRasterState semi;
        semi.SemiTransparent = true;
        semi.BlendMode = mode;
        // Squares 6 high at steps of 7 leave one row of background between the modes. Being
        // untextured, they blend at every pixel: orange becomes 31, 16, 0 and mode 2 turns the
        // ground into 0, 0, 10.
        std::array<FRasterVertex, 4> square = Rect(78, 34 + 7 * mode, 12, 6);
        SetColour(square, 255, 128, 0);
        raster.DrawQuad(vram, semi, square);
    }
    return raster;
}

TEST(SoftwareRasteriserTest, ASceneOfEveryPrimitiveMatchesItsReviewedPicture)
{
    const FSoftwareRasteriser raster = DrawScene();
    const FOptionalError difference = Varnoth::Test::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "raster-scene.png",
        "raster-scene", testing::TempDir());
    // gtest evaluates the streamed message only when the expectation fails, so the error is
    // dereferenced only when there is one.
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
