// The compass instrument's quads: none while hidden; the dial's marks, its ground, the markers and the
// needle in their order with their texture points and records; a marker's upright quad; the needle turning
// with the screen's angle; and the whole compass drawn under a camera against a reviewed picture.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldCamera.h"
#include "core/field/FieldDrawingTables.h"
#include "core/fielddraw/FieldPasses.h"
#include "core/formats/TimImage.h"
#include "core/graphics/Vram.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using FCorners = std::array<std::array<std::int16_t, 2>, 4>;
using FTexturePoints = std::array<std::array<std::uint8_t, 2>, 4>;

// Rows that take a point's z to the screen's y and its y to the depth, `depth` in front of the eye: under
// the compass's projection distance of 128 a unit is a pixel at depth 128 and half a pixel at 256.
FFixedTransform FlatView(std::int32_t depth)
{
    FFixedTransform flat;
    flat.Matrix = {4096, 0, 0, 0, 0, 4096, 0, 4096, 0};
    flat.Translation = {0, 0, depth};
    return flat;
}

// The dial at depth 128 (view 4) and the needle's look at 256 (view 5), so that a quad drawn under the
// other's view shows at the other scale.
FFieldView CompassView()
{
    FFieldView view;
    view.DerivedViews[4] = FlatView(128);
    view.DerivedViews[5] = FlatView(256);
    return view;
}

// A layout whose pieces tell themselves apart by their texture points' u: ground piece g 10 + g, mark
// corner j 60 + j, marker m 100 + m, the needle 120 (the corners of a piece count up from there). Ground
// piece g lies at x = 3g, mark corner j at (2j, -j); each marker stands on its bottom edge at an offset.
FCompassLayout TaggedLayout()
{
    FCompassLayout layout;
    const auto tagged = [](std::uint8_t u, std::uint8_t v)
    {
        FTexturePoints points{};
        for (std::size_t k = 0; k < 4; ++k)
            points[k] = {static_cast<std::uint8_t>(u + k), static_cast<std::uint8_t>(v + k)};
        return points;
    };
    for (std::size_t g = 0; g < layout.Ground.size(); ++g)
    {
        const std::int16_t x = static_cast<std::int16_t>(3 * g);
        layout.Ground[g].Points = {
            {{x, 2}, {static_cast<std::int16_t>(x + 2), 2}, {x, 0}, {static_cast<std::int16_t>(x + 2), 0}}};
        layout.Ground[g].TexturePoints = tagged(static_cast<std::uint8_t>(10 + g), 0);
    }
    for (std::size_t j = 0; j < layout.Marks.size(); ++j)
        layout.Marks[j] = {static_cast<std::int16_t>(2 * j), static_cast<std::int16_t>(-std::int32_t(j)),
                           static_cast<std::uint8_t>(60 + j), static_cast<std::uint8_t>(200 + j)};
    for (std::size_t m = 0; m < layout.Markers.size(); ++m)
    {
        layout.Markers[m].Points = {{{-8, -100}, {8, -100}, {-11, 0}, {30, -128}}};
        layout.Markers[m].TexturePoints = tagged(static_cast<std::uint8_t>(100 + m), 16);
    }
    layout.MarkerOffsets = {{{20, -60}, {-40, 0}, {0, 40}, {60, 20}}};
    layout.Needle.Points = {{{0, 6}, {2, 6}, {0, 0}, {40, 0}}};
    layout.Needle.TexturePoints = tagged(120, 32);
    layout.TextureRecords = {{{0, 768, 0, 0, 480}, {1, 832, 256, 0, 481}}};
    return layout;
}

TEST(CompassInstrumentTest, AHiddenCompassHasNoQuads)
{
    const FCompassLayout layout = TaggedLayout();
    FInstrumentQuads instrument;
    DrawCompassInstrument(0, true, layout, CompassView(), instrument);
    ASSERT_EQ(instrument.Count, 25u);
    DrawCompassInstrument(0, false, layout, CompassView(), instrument);
    EXPECT_EQ(instrument.Count, 0u);
}

TEST(CompassInstrumentTest, TheMarksGroundMarkersAndNeedleComeInOrderWithTheirTextures)
{
    const FCompassLayout layout = TaggedLayout();
    FInstrumentQuads instrument;
    DrawCompassInstrument(0, true, layout, CompassView(), instrument);
    ASSERT_EQ(instrument.Count, 25u);

    // The u of each quad's first texture point, the texture record and the translucent flag, in order.
    // The sixteen marks make four pieces of four corners (the first piece takes the first group of one
    // and the group of three), the last piece first; then the ground from the last; the markers from the
    // last; the needle.
    const FCompassTextureRecord& marks = layout.MarkTexture;
    const FCompassTextureRecord& ground = layout.TextureRecords[0];
    const FCompassTextureRecord& standing = layout.TextureRecords[1];
    struct FExpected
    {
        std::uint8_t U;
        FCompassTextureRecord Texture;
        std::uint8_t Translucent;
    };
    const FExpected expected[25] = {
        {72, marks, 1},     {68, marks, 1},     {64, marks, 1},     {60, marks, 1},     {25, ground, 0},
        {24, ground, 0},    {23, ground, 0},    {22, ground, 0},    {21, ground, 0},    {20, ground, 0},
        {19, ground, 0},    {18, ground, 0},    {17, ground, 0},    {16, ground, 0},    {15, ground, 0},
        {14, ground, 0},    {13, ground, 0},    {12, ground, 0},    {11, ground, 0},    {10, ground, 0},
        {103, standing, 0}, {102, standing, 0}, {101, standing, 0}, {100, standing, 0}, {120, standing, 0},
    };
    for (std::size_t i = 0; i < 25; ++i)
    {
        const FInstrumentQuad& quad = instrument.Quads[i];
        EXPECT_EQ(quad.TexturePoints[0][0], expected[i].U) << "quad " << i;
        EXPECT_EQ(quad.TexturePoints[3][0], expected[i].U + 3) << "quad " << i;
        EXPECT_EQ(quad.Texture, expected[i].Texture) << "quad " << i;
        EXPECT_EQ(quad.Translucent, expected[i].Translucent) << "quad " << i;
    }
    EXPECT_EQ(marks, (FCompassTextureRecord{0, 640, 256, 256, 242}));

    // The marks' own texture rows, and their corners and the ground's under the dial's view (a unit a
    // pixel around the compass's centre 266, 166).
    EXPECT_EQ(instrument.Quads[0].TexturePoints,
              (FTexturePoints{{{72, 212}, {73, 213}, {74, 214}, {75, 215}}}));
    EXPECT_EQ(instrument.Quads[0].Corners, (FCorners{{{290, 154}, {292, 153}, {294, 152}, {296, 151}}}));
    EXPECT_EQ(instrument.Quads[3].Corners, (FCorners{{{266, 166}, {268, 165}, {270, 164}, {272, 163}}}));
    EXPECT_EQ(instrument.Quads[4].Corners, (FCorners{{{311, 168}, {313, 168}, {311, 166}, {313, 166}}}));
    EXPECT_EQ(instrument.Quads[19].Corners, (FCorners{{{266, 168}, {268, 168}, {266, 166}, {268, 166}}}));
}

TEST(CompassInstrumentTest, AMarkerIsASixteenByTenQuadStandingAtItsOffset)
{
    // Each marker's piece stands up at its offset (x, 0, z) on the dial: a quarter turn about x takes its
    // points' z into the depth, so its third corner (z = 0) lies at the dial's depth 128 and its fourth
    // (z = -128) at 256, at half the offset from the compass's centre. Its quad's bottom edge is centred
    // between the two, at the fourth one's y.
    const FCompassLayout layout = TaggedLayout();
    FInstrumentQuads instrument;
    DrawCompassInstrument(0, true, layout, CompassView(), instrument);
    ASSERT_EQ(instrument.Count, 25u);
    struct FCase
    {
        std::size_t Marker;
        std::int16_t CentreX, BottomY;
    };
    // Offset (ox, oz): the third corner at (266 + ox - 11, 166 + oz), the fourth at
    // (266 + (ox + 30) / 2, 166 + oz / 2).
    const FCase cases[] = {{0, 283, 136}, {1, 238, 166}, {2, 268, 186}, {3, 313, 176}};
    for (const FCase& c : cases)
    {
        const FInstrumentQuad& quad = instrument.Quads[20 + (3 - c.Marker)];
        const std::int16_t left = static_cast<std::int16_t>(c.CentreX - 8);
        const std::int16_t right = static_cast<std::int16_t>(c.CentreX + 8);
        const std::int16_t top = static_cast<std::int16_t>(c.BottomY - 10);
        EXPECT_EQ(quad.Corners,
                  (FCorners{{{left, top}, {right, top}, {left, c.BottomY}, {right, c.BottomY}}}))
            << "marker " << c.Marker;
        EXPECT_EQ(quad.TexturePoints, layout.Markers[c.Marker].TexturePoints) << "marker " << c.Marker;
    }
}

TEST(CompassInstrumentTest, TheNeedleTurnsWithTheScreensAngleUnderTheEyesLook)
{
    // The needle's tip (40, 0) under view 5 (depth 256, half a pixel a unit), turned about the vertical by
    // the angle: a quarter turn takes it to the dial's far side (up the screen). The dial does not turn.
    const FCompassLayout layout = TaggedLayout();
    struct FCase
    {
        std::int16_t Angle;
        std::array<std::int16_t, 2> Tip;
    };
    const FCase cases[] = {
        {0, {286, 166}},    {1024, {266, 146}},  {2048, {246, 166}},
        {3072, {266, 186}}, {-1024, {266, 186}}, {4096, {286, 166}},
    };
    FInstrumentQuads unturned;
    DrawCompassInstrument(0, true, layout, CompassView(), unturned);
    for (const FCase& c : cases)
    {
        FInstrumentQuads instrument;
        DrawCompassInstrument(c.Angle, true, layout, CompassView(), instrument);
        ASSERT_EQ(instrument.Count, 25u) << c.Angle;
        EXPECT_EQ(instrument.Quads[24].Corners[3], c.Tip) << c.Angle;
        EXPECT_EQ(instrument.Quads[24].Corners[2], (std::array<std::int16_t, 2>{266, 166})) << c.Angle;
        for (std::size_t i = 0; i < 24; ++i)
            EXPECT_EQ(instrument.Quads[i], unturned.Quads[i]) << "quad " << i << " at angle " << c.Angle;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The reviewed picture

std::uint16_t Rgb15(int r, int g, int b, bool translucent = false)
{
    return static_cast<std::uint16_t>(r | g << 5 | b << 10 | (translucent ? 0x8000 : 0));
}

// Texels into video memory: 4-bit ones four a unit, 8-bit ones two, the lowest first.
void UploadTexels(FVram& vram, std::uint16_t x, std::uint16_t y, int width, int height, int bits,
                  const std::vector<std::uint8_t>& texels)
{
    const int perUnit = 16 / bits;
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = static_cast<std::int16_t>(width / perUnit);
    image.Height = static_cast<std::int16_t>(height);
    for (int row = 0; row < height; ++row)
        for (int unit = 0; unit < width / perUnit; ++unit)
        {
            std::uint16_t word = 0;
            for (int k = 0; k < perUnit; ++k)
                word = static_cast<std::uint16_t>(
                    word | texels[static_cast<std::size_t>(row * width + unit * perUnit + k)] << (bits * k));
            image.Units.push_back(word);
        }
    vram.UploadUntracked(image);
}

void UploadColours(FVram& vram, std::uint16_t x, std::uint16_t y, std::vector<std::uint16_t> colours)
{
    FVramImage image;
    image.X = x;
    image.Y = y;
    image.Width = static_cast<std::int16_t>(colours.size());
    image.Height = 1;
    image.Units = std::move(colours);
    vram.UploadUntracked(image);
}

// Letters of five by seven for the markers, a row a string.
constexpr const char* Letters[4][7] = {
    {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"},
    {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"},
    {".XXXX", "X....", "X....", ".XXX.", "....X", "....X", "XXXX."},
    {"X...X", "X...X", "X...X", "X.X.X", "X.X.X", "XX.XX", "X...X"},
};

// The picture's textures: the dial (4-bit, page 768, 0) a disc with a rim, two rings, a cross and a
// lighter north half, transparent outside the rim; the markers' letters N, E, S, W and the needle's arrow
// (8-bit, page 832, 256); the marks' glow (4-bit, the layout's page 640, 256 at rows 192 to 255).
void UploadCompassTextures(FVram& vram)
{
    std::vector<std::uint8_t> dial(64 * 64);
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 64; ++u)
        {
            const double r = std::hypot(u - 31.5, v - 31.5);
            std::uint8_t texel = v < 32 ? 4 : 2;
            if (r > 31.5)
                texel = 0;
            else if (r > 28.5)
                texel = 1;
            else if ((r > 17.5 && r < 19) || std::abs(u - 31.5) < 1 || std::abs(v - 31.5) < 1)
                texel = 3;
            dial[static_cast<std::size_t>(v * 64 + u)] = texel;
        }
    UploadTexels(vram, 768, 0, 64, 64, 4, dial);
    UploadColours(vram, 0, 480,
                  {0, Rgb15(30, 24, 6), Rgb15(3, 6, 16), Rgb15(14, 22, 30), Rgb15(6, 11, 24), 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 0, 0});

    // Letters in cells of 16 x 10 from u = 16m, v = 0; the arrow at v 16 to 31, pointing to v = 16.
    std::vector<std::uint8_t> standing(64 * 32, 0);
    for (int m = 0; m < 4; ++m)
        for (int v = 0; v < 10; ++v)
            for (int u = 0; u < 16; ++u)
            {
                const int lu = u - 5;
                const int lv = v - 1;
                const bool ink = lu >= 0 && lu < 5 && lv >= 0 && lv < 7 && Letters[m][lv][lu] == 'X';
                standing[static_cast<std::size_t>(v * 64 + 16 * m + u)] = ink ? 2 : 1;
            }
    for (int v = 16; v < 32; ++v)
        for (int u = 0; u < 64; ++u)
        {
            const int half = (v - 16) / 2;
            const int centre = 32;
            if (std::abs(u - centre) <= half)
                standing[static_cast<std::size_t>(v * 64 + u)] = v < 24 ? 3 : 4;
        }
    UploadTexels(vram, 832, 256, 64, 32, 8, standing);
    std::vector<std::uint16_t> standingColours(256, 0);
    standingColours[1] = Rgb15(28, 28, 26);
    standingColours[2] = Rgb15(4, 4, 10);
    standingColours[3] = Rgb15(31, 6, 4);
    standingColours[4] = Rgb15(24, 24, 26);
    UploadColours(vram, 0, 481, standingColours);

    // The glow: brighter towards v = 192 (the dial's rim), translucent.
    std::vector<std::uint8_t> glow(64 * 64);
    for (int v = 0; v < 64; ++v)
        for (int u = 0; u < 64; ++u)
            glow[static_cast<std::size_t>(v * 64 + u)] = static_cast<std::uint8_t>(15 - v / 4);
    UploadTexels(vram, 640, 256 + 192, 64, 64, 4, glow);
    std::vector<std::uint16_t> glowColours(16, 0);
    for (int k = 1; k < 16; ++k)
        glowColours[static_cast<std::size_t>(k)] = Rgb15(2 * k, k * 4 / 3, k / 2, true);
    UploadColours(vram, 256, 242, glowColours);
}

// A dial of radius 64 in sixteen tiles of 32 (its texture's 64 x 64 in tiles of 16, the far side at the
// top), a glowing band of 14 beyond each of its sides, the letters standing 84 out on the four sides and
// a needle 54 long.
FCompassLayout PictureLayout()
{
    FCompassLayout layout;
    const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
    const auto u8 = [](int v) { return static_cast<std::uint8_t>(v); };
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
        {
            FCompassPiece& piece = layout.Ground[static_cast<std::size_t>(4 * i + k)];
            const int x0 = -64 + 32 * k, x1 = x0 + 32, z0 = -64 + 32 * i, z1 = z0 + 32;
            piece.Points = {{{s16(x0), s16(z1)}, {s16(x1), s16(z1)}, {s16(x0), s16(z0)}, {s16(x1), s16(z0)}}};
            const int u0 = 16 * k, v0 = 16 * (3 - i);
            piece.TexturePoints = {
                {{u8(u0), u8(v0)}, {u8(u0 + 16), u8(v0)}, {u8(u0), u8(v0 + 16)}, {u8(u0 + 16), u8(v0 + 16)}}};
        }
    // Each band: its outer corners at texture row 255, its inner ones at 192.
    const int outer = 78, inner = 64;
    const std::array<std::array<std::array<int, 2>, 4>, 4> bands = {{
        {{{-outer, outer}, {outer, outer}, {-inner, inner}, {inner, inner}}},
        {{{outer, outer}, {outer, -outer}, {inner, inner}, {inner, -inner}}},
        {{{outer, -outer}, {-outer, -outer}, {inner, -inner}, {-inner, -inner}}},
        {{{-outer, -outer}, {-outer, outer}, {-inner, -inner}, {-inner, inner}}},
    }};
    for (std::size_t p = 0; p < 4; ++p)
        for (std::size_t k = 0; k < 4; ++k)
            layout.Marks[4 * p + k] = {s16(bands[p][k][0]), s16(bands[p][k][1]), u8(k % 2 == 0 ? 0 : 63),
                                       u8(k < 2 ? 255 : 192)};
    const std::array<std::array<int, 2>, 4> offsets = {{{0, 84}, {84, 0}, {0, -84}, {-84, 0}}};
    for (std::size_t m = 0; m < 4; ++m)
    {
        FCompassPiece& marker = layout.Markers[m];
        marker.Points = {{{-8, 10}, {8, 10}, {-8, 0}, {8, 0}}};
        const int u0 = 16 * static_cast<int>(m);
        marker.TexturePoints = {{{u8(u0), 0}, {u8(u0 + 16), 0}, {u8(u0), 10}, {u8(u0 + 16), 10}}};
        layout.MarkerOffsets[m] = {s16(offsets[m][0]), s16(offsets[m][1])};
    }
    layout.Needle.Points = {{{-7, 54}, {7, 54}, {-7, -12}, {7, -12}}};
    layout.Needle.TexturePoints = {{{20, 16}, {44, 16}, {20, 31}, {44, 31}}};
    layout.TextureRecords = {{{0, 768, 0, 0, 480}, {1, 832, 256, 0, 481}}};
    return layout;
}

// The quads drawn in order as the overlay draws them: grey, textured through their records, the
// translucent ones adding to what lies below.
void RasteriseInstrument(const FInstrumentQuads& instrument, const FVram& vram,
                         Support::FSoftwareRasteriser& raster)
{
    for (std::size_t i = 0; i < instrument.Count; ++i)
    {
        const FInstrumentQuad& quad = instrument.Quads[i];
        Support::FRasterState state;
        state.Textured = true;
        state.SemiTransparent = quad.Translucent != 0;
        state.BlendMode = 1;
        state.Page.X = quad.Texture.PageX;
        state.Page.Y = quad.Texture.PageY;
        state.Page.ColourDepth = quad.Texture.Depth != 0 ? ColourDepthIndex8 : ColourDepthIndex4;
        state.Clut.X = quad.Texture.ClutX;
        state.Clut.Y = quad.Texture.ClutY;
        std::array<Support::FRasterVertex, 4> v{};
        for (std::size_t k = 0; k < 4; ++k)
            v[k] = {quad.Corners[k][0],       quad.Corners[k][1],      128, 128, 128,
                    quad.TexturePoints[k][0], quad.TexturePoints[k][1]};
        raster.DrawQuad(vram, state, v);
    }
}

TEST(CompassInstrumentTest, TheCompassUnderACameraMatchesItsReviewedPicture)
{
    // A camera 100 from the map's origin, looking down at it from above and behind, so that the dial's
    // centre falls on the compass's centre; the needle turned an eighth and a bit towards the east.
    FFieldCamera camera;
    camera.Eye = {0, -(60 << 16), -(80 << 16)};
    camera.Target = {0, 0, 0};
    BuildCameraViews(camera, FieldLookAt(camera.Eye, camera.Target));
    FFieldView view;
    view.DerivedViews = camera.DerivedViews;

    FInstrumentQuads instrument;
    DrawCompassInstrument(600, true, PictureLayout(), view, instrument);
    ASSERT_EQ(instrument.Count, 25u);

    auto vram = std::make_unique<FVram>();
    UploadCompassTextures(*vram);
    Support::FSoftwareRasteriser raster(320, 224);
    raster.Clear(Rgb15(2, 3, 4));
    RasteriseInstrument(instrument, *vram, raster);
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "compass.png", "compass",
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
} // namespace Varnoth
