// The horizon plane's frame: the colour bands for a horizon on, above and below the screen and a second
// point above it; the points projected for cameras along z, along -x, straight down and past 16 bits; the
// tiles' texture coordinates for tile sizes 16, 24, 256 and 0 with the scroll's wrap and its remainders;
// a camera distance whose square passes 2^31; the drawing order after the layers' reversal; and the plane
// drawn for three cameras by the test rasteriser against reviewed pictures.

#include "core/battledraw/StageLayers.h"

#include "core/battledraw/BattleCamera.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/battledraw/BattleFramePainter.h"
#include "tests/support/battledraw/HorizonPlaneBuilder.h"
#include "tests/support/graphics/ArctangentFixture.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr FStageColour ColourA{90, 150, 230};
constexpr FStageColour ColourB{200, 220, 240};
constexpr FStageColour ColourC{20, 60, 90};
constexpr FStageColour ColourD{165, 105, 25};
constexpr FStageColour ColourE{0, 0, 0};

const FArctangentTable& Table()
{
    static const FArctangentTable table = Support::MakeTestArctangentTable();
    return table;
}

// A plane with the colours above, grid spacing `spacing`, the texture at page (320, 256) and its CLUT at
// (0, 480).
FStageHorizonPlane Plane(std::int16_t spacing, std::int16_t tileSize)
{
    return Support::MakeHorizonPlane(spacing, tileSize, {ColourA, ColourB, ColourC, ColourD, ColourE});
}

FStageLayerPrimitive Window(std::int16_t u, std::int16_t v, std::int16_t w, std::int16_t h)
{
    FStageLayerPrimitive entry;
    entry.Command = StageLayerSetTextureWindow;
    entry.WindowWord = StageLayerWindowWord;
    entry.Window = {u, v, w, h};
    return entry;
}

FStageLayerPrimitive Fill(std::uint8_t kind, std::int16_t top, std::int16_t bottom, const FStageColour& upper,
                          const FStageColour& lower, std::uint8_t semiTransparent = 0)
{
    FStageLayerPrimitive entry;
    entry.Kind = kind;
    entry.Corners = {0, top, 320, top, 0, bottom, 320, bottom};
    entry.Colours = {upper, upper, lower, lower};
    entry.SemiTransparent = semiTransparent;
    return entry;
}

bool IsTile(const FStageLayerPrimitive& p)
{
    return p.Command == StageLayerDraw && p.Kind == StageLayerTexturedQuad;
}

std::vector<FStageLayerPrimitive> WithoutTiles(std::vector<FStageLayerPrimitive> list)
{
    list.erase(std::remove_if(list.begin(), list.end(), IsTile), list.end());
    return list;
}

std::vector<FStageLayerPrimitive> Tiles(const std::vector<FStageLayerPrimitive>& list)
{
    std::vector<FStageLayerPrimitive> tiles;
    std::copy_if(list.begin(), list.end(), std::back_inserter(tiles), IsTile);
    return tiles;
}

// A view in which a point's screen y is its y plus `shiftY` (no perspective: depth and projection
// distance both 1,000), and its screen x is 160 plus its x.
FGeometryState RowGeometry(std::int32_t shiftY)
{
    FGeometryState g;
    g.Transform.Matrix = {4096, 0, 0, 0, 4096, 0, 0, 0, 0};
    g.Transform.Translation = {0, shiftY, 1000};
    g.ScreenOffsetX = 160 << 16;
    g.ProjectionDistance = 1000;
    return g;
}

TEST(HorizonPlaneTest, TheBandsFollowTheHorizonAndTheSecondPoint)
{
    constexpr std::uint8_t Flat = StageLayerFlatQuad;
    constexpr std::uint8_t Graded = StageLayerGouraudQuad;
    struct FCase
    {
        const char* Name;
        std::int16_t U, W, Q; // screen rows of the horizon, the second and the third point
        std::vector<FStageLayerPrimitive> Expected;
    };
    const FStageLayerPrimitive reset = Window(0, 0, 0, 0);
    const FStageLayerPrimitive window = Window(0, 0, 16, 16);
    const FCase cases[] = {
        {"on the screen",
         100,
         180,
         60,
         {reset, Fill(Graded, 100, 180, ColourB, ColourC), Fill(Flat, 180, 240, ColourC, ColourC),
          Fill(Graded, 100, 132, ColourD, ColourE, 1), Fill(Flat, 0, 100, ColourA, ColourA), window}},
        {"the second point at the bottom",
         100,
         240,
         60,
         {reset, Fill(Graded, 100, 240, ColourB, ColourC), Fill(Graded, 100, 132, ColourD, ColourE, 1),
          Fill(Flat, 0, 100, ColourA, ColourA), window}},
        {"the second point above the screen: the floor fills it",
         100,
         -5,
         60,
         {reset, Fill(Flat, 0, 240, ColourC, ColourC), Fill(Graded, 100, 132, ColourD, ColourE, 1),
          Fill(Flat, 0, 100, ColourA, ColourA), window}},
        {"the haze's end below the screen",
         100,
         180,
         -100,
         {reset, Fill(Graded, 100, 180, ColourB, ColourC), Fill(Flat, 180, 240, ColourC, ColourC),
          Fill(Flat, 0, 100, ColourA, ColourA), window}},
        {"the horizon above the screen",
         -40,
         30,
         0,
         {reset, Fill(Graded, -40, 30, ColourB, ColourC), Fill(Flat, 30, 240, ColourC, ColourC), window}},
        {"the horizon and the second point above",
         -40,
         -10,
         0,
         {reset, Fill(Flat, 0, 240, ColourC, ColourC), window}},
        {"the horizon below the screen",
         300,
         400,
         300,
         {reset, Fill(Graded, 300, 172, ColourD, ColourE, 1), Fill(Flat, 0, 240, ColourA, ColourA), window}},
        {"haze up to 479",
         479,
         500,
         300,
         {reset, Fill(Graded, 479, 172, ColourD, ColourE, 1), Fill(Flat, 0, 240, ColourA, ColourA), window}},
        {"no haze from 480", 480, 500, 300, {reset, Fill(Flat, 0, 240, ColourA, ColourA), window}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Plane height 256: the second and third points lie at D2 and D3 rows, shifted like the horizon.
        const std::int32_t shift = c.U - 256;
        FStageHorizonPlane plane = Plane(100, 16);
        plane.HorizonDistance = 1000;
        plane.PlaneHeight = 256;
        plane.SecondDistance = static_cast<std::int16_t>(c.W - shift);
        plane.ThirdDistance = static_cast<std::int16_t>(c.Q - shift);
        const FGeometryState geometry = RowGeometry(shift);
        ASSERT_EQ(ProjectToScreen(geometry, {0, plane.SecondDistance, 0}).ScreenY, c.W);
        std::vector<FStageLayerPrimitive> list;
        DrawHorizonPlane(plane, {0, -1000, -1000}, {0, 0, 0}, geometry, Table(), list);
        EXPECT_EQ(WithoutTiles(list), c.Expected);
    }
}

TEST(HorizonPlaneTest, TheHorizonAndSecondPointLieAlongTheViewFromTheLookAtPoint)
{
    struct FCase
    {
        const char* Name;
        FShortVector Eye, Target;
        std::int16_t HorizonDistance, SecondDistance;
        std::int32_t ShiftY;
        FShortVector Horizon, Second;
    };
    // Plane height 160; screen y = (x / 64 + y + z / 16) + shift.
    const FCase cases[] = {
        {"along z: N = (0, 0, 4,096)",
         {100, -500, -3096},
         {100, 0, 1000},
         800,
         128,
         -100,
         {100, 160, 1800},
         {100, 80, 1400}},
        {"straight down: N = 0",
         {100, -3000, 1000},
         {100, 0, 1000},
         800,
         128,
         -100,
         {100, 160, 1000},
         {100, 80, 1000}},
        {"along -x", {512, -500, 0}, {0, 0, 0}, 800, 128, 0, {-800, 160, 0}, {-400, 80, 0}},
        // 32,000 + 800 keeps its low 16 bits.
        {"past 16 bits", {0, -500, 27904}, {0, 0, 32000}, 800, 256, 2000, {0, 160, -32736}, {0, 160, -32736}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGeometryState geometry = RowGeometry(c.ShiftY);
        geometry.Transform.Matrix = {4096, 0, 0, 64, 4096, 256, 0, 0, 0};
        const std::int16_t u = ProjectToScreen(geometry, c.Horizon).ScreenY;
        const std::int16_t w = ProjectToScreen(geometry, c.Second).ScreenY;
        ASSERT_TRUE(u > 0 && u < 240 && w > 0 && w < 240) << u << " " << w;

        FStageHorizonPlane plane = Plane(100, 16);
        plane.PlaneHeight = 160;
        plane.HorizonDistance = c.HorizonDistance;
        plane.SecondDistance = c.SecondDistance;
        std::vector<FStageLayerPrimitive> list;
        DrawHorizonPlane(plane, c.Eye, c.Target, geometry, Table(), list);
        const std::vector<FStageLayerPrimitive> bands = WithoutTiles(list);
        const auto sky = std::find_if(bands.begin(), bands.end(),
                                      [](const FStageLayerPrimitive& p) { return p.Colours[0] == ColourA; });
        const auto floor = std::find_if(bands.begin(), bands.end(),
                                        [](const FStageLayerPrimitive& p)
                                        { return p.Kind == StageLayerFlatQuad && p.Colours[0] == ColourC; });
        ASSERT_NE(sky, bands.end());
        ASSERT_NE(floor, bands.end());
        EXPECT_EQ(sky->Corners[5], u);
        EXPECT_EQ(floor->Corners[1], w);
    }
}

// A view that shows the ground from above without perspective: screen x = 160 + x, y = 120 + z.
FGeometryState GroundGeometry()
{
    FGeometryState g;
    g.Transform.Matrix = {4096, 0, 0, 0, 0, 4096, 0, 0, 0};
    g.Transform.Translation = {0, 0, 1000};
    g.ScreenOffsetX = 160 << 16;
    g.ScreenOffsetY = 120 << 16;
    g.ProjectionDistance = 1000;
    return g;
}

TEST(HorizonPlaneTest, EachTwoByTwoBlockOfTilesShowsTheSquareOnce)
{
    struct FCase
    {
        const char* Name;
        std::int16_t R;
        std::int16_t EyeX, GridZ; // the grid's place along z is the eye's z + 8,192
        std::array<std::int16_t, 2> Scroll, Speed;
        std::array<std::int16_t, 2> ScrollAfter;
        std::int32_t Uo, Vo, Half;
    };
    const FCase cases[] = {
        // (32 / 16 + 100 / 12) & 15 = 10, (-48 / 16 + 100 / 12) & 15 = 5.
        {"R = 16", 16, 100, 100, {0, 0}, {32, -48}, {32, -48}, 10, 5, 8},
        // Quotients drop the fraction: (-40 / 16 + -100 / 12) = -2 - 8; (-100 / 12) = -8.
        {"negative sums", 16, -100, -100, {0, 0}, {-40, 0}, {-40, 0}, 6, 8, 8},
        {"the scroll wraps", 16, 0, 0, {32760, -32768}, {100, -1}, {-32676, 32767}, 6, 15, 8},
        // Bytes: column 1 runs from 250 + 128 = 378 (122) to 505 (249).
        {"R = 256", 256, 0, 0, {4000, 0}, {0, 0}, {4000, 0}, 250, 0, 128},
        {"R = 24 keeps the mask", 24, 360, 0, {0, 0}, {0, 0}, {0, 0}, 30 & 23, 0, 12},
        {"R = 0: no mask, no half", 0, 120, 60, {0, 0}, {0, 0}, {0, 0}, 10, 5, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageHorizonPlane plane = Plane(20, c.R);
        plane.ScrollX = c.Scroll[0];
        plane.ScrollZ = c.Scroll[1];
        plane.ScrollSpeedX = c.Speed[0];
        plane.ScrollSpeedZ = c.Speed[1];
        plane.ProjectionDistance = 1000;
        const FShortVector eye{c.EyeX, -400, static_cast<std::int16_t>(c.GridZ - 8192)};
        const FShortVector target{c.EyeX, 0, static_cast<std::int16_t>(eye.Z + 4096)};
        std::vector<FStageLayerPrimitive> list;
        DrawHorizonPlane(plane, eye, target, GroundGeometry(), Table(), list);
        EXPECT_EQ(plane.ScrollX, c.ScrollAfter[0]);
        EXPECT_EQ(plane.ScrollZ, c.ScrollAfter[1]);

        // Every tile faces the view: all 64, row by row.
        const std::vector<FStageLayerPrimitive> tiles = Tiles(list);
        ASSERT_EQ(tiles.size(), 64u);
        for (std::size_t i = 0; i < tiles.size(); ++i)
        {
            SCOPED_TRACE(i);
            const std::int32_t row = static_cast<std::int32_t>(i / 8),
                               column = static_cast<std::int32_t>(i % 8);
            const auto left = static_cast<std::uint8_t>(c.Uo + (column & 1) * c.Half);
            const auto right = static_cast<std::uint8_t>(left + c.Half - 1);
            const auto top = static_cast<std::uint8_t>(c.Vo + (row & 1) * c.Half);
            const auto bottom = static_cast<std::uint8_t>(top + c.Half - 1);
            EXPECT_EQ(tiles[i].Texels, (std::array<std::array<std::uint8_t, 2>, 4>{
                                           {{left, top}, {right, top}, {left, bottom}, {right, bottom}}}));
            EXPECT_EQ(tiles[i].Texpage, 0x35);
            EXPECT_EQ(tiles[i].Clut, 480 << 6);
            EXPECT_EQ(tiles[i].Colours, (std::array<FStageColour, 4>{}));
            EXPECT_EQ(tiles[i].SemiTransparent, 0);
        }
        // The tile at row 3, column 5 spans grid points 32 to 42 on the screen: x 160 + 20, y 120 + z.
        const std::int16_t gridZ = c.GridZ;
        EXPECT_EQ(tiles[29].Corners,
                  (std::array<std::int16_t, 8>{
                      static_cast<std::int16_t>(180 + c.EyeX), static_cast<std::int16_t>(100 + gridZ),
                      static_cast<std::int16_t>(200 + c.EyeX), static_cast<std::int16_t>(100 + gridZ),
                      static_cast<std::int16_t>(180 + c.EyeX), static_cast<std::int16_t>(120 + gridZ),
                      static_cast<std::int16_t>(200 + c.EyeX), static_cast<std::int16_t>(120 + gridZ)}));
        EXPECT_EQ(list.back(), Window(0, 0, c.R, c.R));
    }
}

TEST(HorizonPlaneTest, ACameraDistanceWhoseSquarePasses2To31WrapsAsTheConsoleWraps)
{
    // 50,000² = 2.5 x 10^9 wraps to a negative sum: its root is 0, the pitch a quarter turn and the tilt 0
    // whatever the tilt factor. A camera ten times closer tilts with the factor. (50,000 also keeps only its
    // low 16 bits, -15,536, in the view's direction: N = (0, 0, -4,096).)
    struct FCase
    {
        const char* Name;
        FShortVector Eye, Target;
        std::int32_t ShiftY; // brings the grid, 8,192 along N from the eye, onto the screen
        bool TiltShows;
    };
    const FCase cases[] = {
        {"the square wraps", {0, -100, -20000}, {0, 0, 30000}, 20000 + 8192, false},
        {"the square fits", {0, -100, -2500}, {0, 0, 2500}, 2500 - 8192, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGeometryState geometry = GroundGeometry();
        geometry.Transform.Translation.Y = c.ShiftY;
        FStageHorizonPlane level = Plane(100, 32);
        level.ProjectionDistance = 1000;
        FStageHorizonPlane tilted = level;
        tilted.TiltFactor = 500;
        std::vector<FStageLayerPrimitive> withTilt, withoutTilt;
        DrawHorizonPlane(tilted, c.Eye, c.Target, geometry, Table(), withTilt);
        DrawHorizonPlane(level, c.Eye, c.Target, geometry, Table(), withoutTilt);
        const std::vector<FStageLayerPrimitive> tiles = Tiles(withoutTilt);
        ASSERT_EQ(tiles.size(), 64u);
        EXPECT_TRUE(std::abs(tiles[36].Corners[1] - 120) < 200) << tiles[36].Corners[1];
        EXPECT_EQ(withTilt != withoutTilt, c.TiltShows);
    }
}

// A battle view of the camera: LookAtTransform with the projection distance 300, centred on (160, 120).
FGeometryState CameraGeometry(const FShortVector& eye, const FShortVector& target)
{
    FGeometryState g;
    g.Transform = LookAtTransform(eye, target, {0, 4096, 0});
    g.ScreenOffsetX = 160 << 16;
    g.ScreenOffsetY = 120 << 16;
    g.ProjectionDistance = 300;
    return g;
}

// The picture fixture: the far plane of the colours above.
FStageHorizonPlane PicturePlane()
{
    return Support::MakeFarHorizonPlane({ColourA, ColourB, ColourC, ColourD, ColourE});
}

TEST(HorizonPlaneTest, TheLayersDrawTheWindowTheSkyTheTilesThenTheLowerBands)
{
    FStageLayers layers;
    layers.Plane = PicturePlane();
    layers.PlanePresent = true;
    const FShortVector eye{0, -600, -2000}, target{0, -600, 0};
    FStageLayerDrawing drawing;
    BuildStageLayerDrawing(layers, eye, target, CameraGeometry(eye, target), Table(), drawing);
    const std::vector<FStageLayerPrimitive>& list = drawing.Primitives;

    const std::vector<FStageLayerPrimitive> bands = WithoutTiles(list);
    ASSERT_EQ(bands.size(), 6u);
    const std::int16_t horizon = bands[1].Corners[5];
    const std::int16_t second = bands[3].Corners[1];
    EXPECT_TRUE(horizon > 0 && horizon < second && second < 240) << horizon << " " << second;
    EXPECT_EQ(bands[0], Window(0, 0, 32, 32));
    EXPECT_EQ(bands[1], Fill(StageLayerFlatQuad, 0, horizon, ColourA, ColourA));
    EXPECT_EQ(bands[2].Kind, StageLayerGouraudQuad);
    EXPECT_EQ(bands[2].SemiTransparent, 1);
    EXPECT_EQ(bands[2].Corners[1], horizon);
    EXPECT_EQ(bands[3], Fill(StageLayerFlatQuad, second, 240, ColourC, ColourC));
    EXPECT_EQ(bands[4], Fill(StageLayerGouraudQuad, horizon, second, ColourB, ColourC));
    EXPECT_EQ(bands[5], Window(0, 0, 0, 0));
    // The tiles lie between the sky and the haze.
    const std::size_t tiles = list.size() - bands.size();
    EXPECT_GT(tiles, 0u);
    for (std::size_t i = 2; i < 2 + tiles; ++i)
        EXPECT_TRUE(IsTile(list[i])) << i;
}

// The plane's 32 x 32 4-bit texture at (320, 256) with its palette at (0, 480): four quadrants (sand,
// green, dark red, purple) crossed by a dark diagonal from the top-left corner, and a yellow mark in
// texels 0-3 of rows 0-3 where each square starts.
void UploadPlaneTexture(FVram& vram)
{
    const auto rgb = [](int r, int g, int b) { return static_cast<std::uint16_t>(r | (g << 5) | (b << 10)); };
    FVramImage palette;
    palette.X = 0;
    palette.Y = 480;
    palette.Width = 16;
    palette.Height = 1;
    palette.Units.assign(16, rgb(31, 0, 31));
    palette.Units[1] = rgb(26, 23, 14);
    palette.Units[2] = rgb(8, 18, 8);
    palette.Units[3] = rgb(20, 6, 6);
    palette.Units[4] = rgb(16, 8, 22);
    palette.Units[5] = rgb(3, 3, 6);
    palette.Units[6] = rgb(31, 31, 0);
    vram.UploadUntracked(palette);

    FVramImage texture;
    texture.X = 320;
    texture.Y = 256;
    texture.Width = 8;
    texture.Height = 32;
    for (int v = 0; v < 32; ++v)
        for (int word = 0; word < 8; ++word)
        {
            std::uint16_t units = 0;
            for (int k = 0; k < 4; ++k)
            {
                const int u = 4 * word + k;
                int index = 1 + (u >= 16 ? 1 : 0) + (v >= 16 ? 2 : 0);
                if (u == v || u == v + 1)
                    index = 5;
                if (u < 4 && v < 4)
                    index = 6;
                units = static_cast<std::uint16_t>(units | (index << (4 * k)));
            }
            texture.Units.push_back(units);
        }
    vram.UploadUntracked(texture);
}

// The list in its order on a 320 x 240 frame: window entries set the rasteriser's texture window, tiles
// draw their texels as they are (their colours are 0), and a semi-transparent band blends in the mode of
// the last texture page word drawn (the tiles' page sets mode 1, additive, for the haze after them).
Support::FSoftwareRasteriser DrawList(const std::vector<FStageLayerPrimitive>& list, const FVram& vram)
{
    Support::FSoftwareRasteriser raster(320, 240);
    raster.Clear(static_cast<std::uint16_t>(31 | (31 << 10)));
    Support::FStageLayerPainter painter(raster, vram);
    for (const FStageLayerPrimitive& p : list)
        painter.Paint(p);
    return raster;
}

// The tiles face the view from below (from above they wind backwards and are left out), and the lower
// bands drawn after them cover everything below the horizon, so the pictures' grid lies above the eye: the
// sky at the top, the tiles receding toward the horizon under it, the haze glowing white at the horizon
// (D = 255 - A added to the sky) and the graded and floor bands below. "ahead" looks level along +z;
// "turned" looks along the diagonal, slightly up, with the texture scrolled and a small tilt; "up" looks
// up steeply, so that the horizon lies near the bottom.
TEST(HorizonPlaneTest, ThePlaneMatchesItsReviewedPictures)
{
    struct FCase
    {
        const char* Name;
        FShortVector Eye, Target;
        std::array<std::int16_t, 2> Scroll;
        std::int16_t TiltFactor;
    };
    const FCase cases[] = {
        {"horizon-plane-ahead", {0, -600, -2000}, {0, -600, 0}, {0, 0}, 0},
        {"horizon-plane-turned", {-1500, -800, -1500}, {0, -900, 0}, {160, 96}, 100},
        {"horizon-plane-up", {0, -400, -1500}, {0, -1000, 0}, {0, 0}, 0},
    };
    FVram vram;
    UploadPlaneTexture(vram);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageLayers layers;
        layers.Plane = PicturePlane();
        layers.Plane.ScrollX = c.Scroll[0];
        layers.Plane.ScrollZ = c.Scroll[1];
        layers.Plane.TiltFactor = c.TiltFactor;
        layers.PlanePresent = true;
        FStageLayerDrawing drawing;
        BuildStageLayerDrawing(layers, c.Eye, c.Target, CameraGeometry(c.Eye, c.Target), Table(), drawing);
        const FOptionalError difference = Support::CompareWithReviewedPicture(
            DrawList(drawing.Primitives, vram).ToRgba(),
            std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (std::string(c.Name) + ".png"), c.Name,
            testing::TempDir());
        EXPECT_FALSE(difference) << difference->What();
    }
}

} // namespace
} // namespace Varnoth
