// The battle's opening screen effects painted by the test rasteriser over a captured picture, against
// reviewed pictures: the screen wave's rippling triangles and a sprite actors' screen shatter.

#include "core/battle/ScreenEffectGrid.h"

#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// Where the battle keeps the captured picture: a 320 x 224 direct-colour image in video memory.
constexpr std::int32_t PictureX = 704;
constexpr std::int32_t PictureY = 256;
constexpr std::int32_t PictureWidth = 320;
constexpr std::int32_t PictureHeight = 224;

constexpr std::uint16_t Rgb(int r, int g, int b)
{
    return static_cast<std::uint16_t>(r | (g << 5) | (b << 10));
}

// The captured picture: 8-pixel checks, the light ones warming from left to right, the dark ones turning
// bluer from top to bottom, and a white frame around the picture's edge, so that a misplaced cell shows.
FVram CapturedPicture()
{
    FVram vram;
    FVramImage picture;
    picture.X = PictureX;
    picture.Y = PictureY;
    picture.Width = PictureWidth;
    picture.Height = PictureHeight;
    for (int y = 0; y < PictureHeight; ++y)
        for (int x = 0; x < PictureWidth; ++x)
        {
            std::uint16_t colour = 0;
            if (x == 0 || y == 0 || x == PictureWidth - 1 || y == PictureHeight - 1)
                colour = Rgb(31, 31, 31);
            else if (((x >> 3) ^ (y >> 3)) & 1)
                colour = Rgb(4, 6, 8 + 20 * y / PictureHeight);
            else
                colour = Rgb(10 + 20 * x / PictureWidth, 20, 8);
            picture.Units.push_back(colour);
        }
    vram.UploadUntracked(picture);
    return vram;
}

// One triangle textured from the captured picture: the texture points are pixels of the picture, taken
// through the 16-bit page at or left of the leftmost one (columns wrap at 1,024 as the console's do).
void DrawPictureTriangle(Support::FSoftwareRasteriser& raster, const FVram& vram,
                         const std::array<std::array<std::int32_t, 2>, 3>& screen,
                         const std::array<std::array<std::int32_t, 2>, 3>& texture,
                         const std::array<std::uint8_t, 3>& grey, bool gouraud)
{
    const std::int32_t left = PictureX + std::min({texture[0][0], texture[1][0], texture[2][0]});
    const std::int32_t pageX = left & ~63;
    Support::FRasterState state;
    state.Gouraud = gouraud;
    state.Textured = true;
    state.Page.X = ((pageX % 1024) + 1024) % 1024;
    state.Page.Y = PictureY;
    state.Page.ColourDepth = ColourDepthDirect;
    std::array<Support::FRasterVertex, 3> vertices{};
    for (std::size_t n = 0; n < 3; ++n)
    {
        vertices[n].X = screen[n][0];
        vertices[n].Y = screen[n][1];
        vertices[n].Red = vertices[n].Green = vertices[n].Blue = grey[n];
        vertices[n].U = static_cast<std::uint8_t>(PictureX + texture[n][0] - pageX);
        vertices[n].V = static_cast<std::uint8_t>(texture[n][1]);
    }
    raster.DrawTriangle(vram, state, vertices);
}

void ExpectReviewed(const Support::FSoftwareRasteriser& picture, const std::string& name)
{
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        picture.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (name + ".png"), name,
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

constexpr std::uint16_t Background = Rgb(2, 2, 6);

// The screen wave's triangles over the columns the renderer asks for (-8 to 17 in modes 0 and 1, -15 to 34
// in the others), drawn textured and Gouraud-grey, the deepest depth
// byte first.
void PaintWave(Support::FSoftwareRasteriser& raster, const FVram& vram, const FScreenEffectGrid& wave,
               std::int32_t parity)
{
    std::vector<FScreenEffectDrawQuad> quads;
    const bool flat = wave.Mode < 2;
    wave.BuildQuads(parity, flat ? -8 : -15, flat ? 17 : 34, quads);
    struct FDrawn
    {
        std::size_t Quad;
        FScreenEffectProjection Projection;
    };
    std::vector<FDrawn> drawn;
    for (std::size_t i = 0; i < quads.size(); ++i)
    {
        const FScreenEffectProjection projection = wave.ProjectCell(quads[i]);
        if (projection.Visible)
            drawn.push_back({i, projection});
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const FDrawn& a, const FDrawn& b)
                     { return a.Projection.Depth > b.Projection.Depth; });
    for (const FDrawn& each : drawn)
    {
        std::array<std::array<std::int32_t, 2>, 3> screen{};
        for (std::size_t n = 0; n < 3; ++n)
            screen[n] = {each.Projection.Points[n][0], each.Projection.Points[n][1]};
        const FScreenEffectDrawQuad& quad = quads[each.Quad];
        DrawPictureTriangle(raster, vram, screen, quad.TexturePoints, quad.Grey, true);
    }
}

// The shatter pieces' triangles of 512 units around their centres, per layer.
constexpr std::array<std::array<FShortVector, 3>, 2> PieceTriangle{{
    {{{-160, -160, 0}, {352, -160, 0}, {-160, 352, 0}}},
    {{{160, -352, 0}, {160, 160, 0}, {-352, 160, 0}}},
}};

// A point of the eye's space on the screen: 160 + 512 X / max(Z, 1), 112 + 512 Y / max(Z, 1), kept
// within reach of the rasteriser for points just in front of the eye.
std::array<std::int32_t, 2> ProjectPoint(const FLongVector& point)
{
    const std::int64_t z = std::max<std::int64_t>(point.Z, 1);
    const auto axis = [z](std::int32_t centre, std::int32_t value)
    {
        const std::int64_t screen = centre + 512 * std::int64_t{value} / z;
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(screen, -(1 << 20), 1 << 20));
    };
    return {axis(160, point.X), axis(112, point.Y)};
}

// An actors' shatter task: each piece drawn flat in its parity's grey when it lies beyond 63 and all
// three corners lie in front of the eye, the deepest depth key first.
void PaintShatter(Support::FSoftwareRasteriser& raster, const FVram& vram, const FScreenEffectCells& cells,
                  std::int32_t parity)
{
    struct FDrawn
    {
        std::int32_t Shade;
        std::int32_t Index;
        std::array<std::array<std::int32_t, 2>, 3> Screen;
    };
    std::vector<FDrawn> drawn;
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(cells.Pieces.size()); ++index)
    {
        const FScreenEffectQuad& piece = cells.Pieces[static_cast<std::size_t>(index)];
        const std::int32_t layer = index / 280;
        const FFixedTransform transform = FScreenEffectGrid::CellTransform(piece);
        FDrawn each{FScreenEffectGrid::CellShade(piece, layer), index, {}};
        bool inFront = piece.Position[2] > 63;
        for (std::size_t n = 0; n < 3; ++n)
        {
            const FLongVector corner =
                RotateTranslate(transform, PieceTriangle[static_cast<std::size_t>(layer)][n]);
            inFront = inFront && corner.Z >= 1;
            each.Screen[n] = ProjectPoint(corner);
        }
        if (inFront)
            drawn.push_back(each);
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const FDrawn& a, const FDrawn& b) { return a.Shade > b.Shade; });
    for (const FDrawn& each : drawn)
    {
        const FScreenEffectQuad& piece = cells.Pieces[static_cast<std::size_t>(each.Index)];
        const std::uint8_t grey = piece.Colour[static_cast<std::size_t>(parity & 1)][0];
        const std::int32_t layer = each.Index / 280;
        const std::int32_t row = each.Index % 280 / 20;
        const std::int32_t column = each.Index % 20;
        DrawPictureTriangle(raster, vram, each.Screen, MakeEffectCellRect(layer, row, column),
                            {grey, grey, grey}, false);
    }
}

TEST(ScreenEffectPictureTests, AStillWaveDrawsTheCapturedPictureUnchanged)
{
    // At the start the picture plane lies at 8,192, where a cell of 512 (256) units covers 32 (16)
    // pixels, and full grey leaves the texels as they are: the flat modes and the rippling modes without
    // amplitude give back the picture pixel for pixel.
    const FVram vram = CapturedPicture();
    for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{4}})
    {
        FScreenEffectGrid wave;
        wave.Begin(mode);
        Support::FSoftwareRasteriser raster(PictureWidth, PictureHeight);
        raster.Clear(Background);
        PaintWave(raster, vram, wave, 0);
        std::int32_t differing = 0;
        for (std::int32_t y = 0; y < PictureHeight; ++y)
            for (std::int32_t x = 0; x < PictureWidth; ++x)
                if (raster.At(x, y) != vram.ReadSampledUnit(PictureY + y, PictureX + x))
                    ++differing;
        EXPECT_EQ(differing, 0) << "mode " << int{mode};
    }
}

// The reviewed picture: the checkerboard enlarged past the screen's edges (its white frame lies outside
// them), its checks bulging in rings about the centre: a darker disc of small checks in the middle, a
// lighter ring of stretched checks around it, darker again toward the corners; the warm checks run from
// green at the left to orange at the right, the blue ones deepen downward.
TEST(ScreenEffectPictureTests, TheScreenWaveRipplesThePictureTowardTheViewer)
{
    const FVram vram = CapturedPicture();
    FScreenEffectGrid wave;
    wave.Begin(3);
    for (int frame = 0; frame < 24; ++frame)
        wave.Step(frame & 1);
    Support::FSoftwareRasteriser raster(320, 224);
    raster.Clear(Background);
    PaintWave(raster, vram, wave, 1);
    ExpectReviewed(raster, "screen-wave");
}

// The reviewed picture: on the dark background, shards of the picture flung toward the viewer, large and
// turned every way, overlapping one another, none left in its place; still brighter than the picture
// (their grey near 200 of 128), the light checks show pale yellow, the dark ones bright blue.
TEST(ScreenEffectPictureTests, TheScreenShatterFliesApartTowardTheViewer)
{
    const FVram vram = CapturedPicture();
    const FArctangentTable table = Support::MakeTestArctangentTable();
    FScreenEffectCells cells;
    std::uint32_t seed = 0x5EED1234u;
    FScreenEffectGrid::InitCells(cells, seed, table);
    for (int tick = 0; tick < 20; ++tick)
        FScreenEffectGrid::StepCellsOfTask(cells, tick & 1);
    Support::FSoftwareRasteriser raster(320, 224);
    raster.Clear(Background);
    PaintShatter(raster, vram, cells, 1);
    ExpectReviewed(raster, "screen-shatter");
}

} // namespace
} // namespace Varnoth
