// The screen overlay layer: its painter's order in every draw mode and the count of primitives below the
// picture blend, the fades and the menu fade, the hidden blend, the draw area's clip rectangles and the
// high resolution's halving, the picture blend's columns at its zoom, the markers' two sizes, the map and
// pause pictures, the still, the cockpit and compass instruments, the message windows' place among them
// and their offsets, and two reviewed pictures of the fades.

#include "core/fielddraw/OverlayLayer.h"

#include "core/base/Bytes.h"
#include "core/field/CockpitLayout.h"
#include "core/field/FieldState.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fielddraw/LayerRaster.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace Varnoth
{

// Clip rectangles as (x, y, width, height) in the tests' messages (beside the type, for the printer to
// find it).
static std::ostream& operator<<(std::ostream& out, const FScreenClipRect& r)
{
    return out << "(" << r.X << ", " << r.Y << ", " << r.Width << ", " << r.Height << ")";
}

namespace
{

namespace Support = Varnoth::Test;

using FOffsets = std::array<std::array<std::int16_t, 2>, 4>;

constexpr FScreenClipRect FullScreen{-8192, -8192, 16704, 16608};
constexpr FScreenClipRect QuadDefaultClip{0, 0, 1024, 512};
constexpr FScreenClipRect ScreenClip{0, 0, 320, 224};

// The texture attributes of a primitive as the picture builder reads them.
struct FTextureOf
{
    std::int32_t PageX = 0;
    std::int32_t PageY = 0;
    std::uint8_t Depth = 0;
    std::uint8_t Blend = 0;
    std::int32_t ClutX = 0;
    std::int32_t ClutY = 0;

    friend bool operator==(const FTextureOf&, const FTextureOf&) = default;
};

FTextureOf TextureOf(const FScreenPrimitive& primitive)
{
    const FScreenTextureAttributes& t = primitive.Texture;
    return {t.Page.X, t.Page.Y, t.Page.ColourDepth, t.Page.BlendMode, t.Palette.X, t.Palette.Y};
}

std::ostream& operator<<(std::ostream& out, const FTextureOf& t)
{
    return out << "(" << t.PageX << ", " << t.PageY << ", depth " << int{t.Depth} << ", blend "
               << int{t.Blend} << ", clut " << t.ClutX << ", " << t.ClutY << ")";
}

// The corners (x, y) and texture points (u, v) of a quad, top-left, top-right, bottom-left, bottom-right.
std::array<std::array<float, 2>, 4> CornersOf(const FScreenPrimitive& primitive)
{
    std::array<std::array<float, 2>, 4> corners{};
    for (std::size_t i = 0; i < 4; ++i)
        corners[i] = {primitive.Vertices[i].X, primitive.Vertices[i].Y};
    return corners;
}

std::array<std::array<float, 2>, 4> TexelsOf(const FScreenPrimitive& primitive)
{
    std::array<std::array<float, 2>, 4> texels{};
    for (std::size_t i = 0; i < 4; ++i)
        texels[i] = {primitive.Vertices[i].U, primitive.Vertices[i].V};
    return texels;
}

std::array<std::array<float, 2>, 4> Rectangle(float x, float y, float width, float height)
{
    return {{{x, y}, {x + width, y}, {x, y + height}, {x + width, y + height}}};
}

std::array<std::uint8_t, 3> ColourOf(const FScreenPrimitive& primitive, std::size_t vertex = 0)
{
    const FScreenVertex& v = primitive.Vertices[vertex];
    return {v.Red, v.Green, v.Blue};
}

bool SemiTransparent(const FScreenPrimitive& primitive)
{
    return (GetBlendFlags(primitive) >> 8) != 0;
}

// What drew a primitive, told by its id or texture: the layer's builders each leave their own mark.
std::string KindOf(const FScreenPrimitive& primitive)
{
    switch (primitive.InterpolationId)
    {
    case 1:
        return "fade0";
    case 2:
        return "fade1";
    case 3:
        return "menufade";
    default:
        break;
    }
    if (primitive.InterpolationId >= 0xC0000 && primitive.InterpolationId < 0xC0000 + 25)
        return "compass";
    if (primitive.Textured == 0)
        return "window";
    const FTextureOf t = TextureOf(primitive);
    if (t.Depth == ColourDepthDirect)
        return t.PageY == 256 && t.PageX >= 704 ? "blend" : "pause";
    if (t.Depth == ColourDepthIndex8 && t.ClutY == 232 && t.PageY == 0)
        return "still";
    if (t.Depth == ColourDepthIndex8 && t.ClutY == 246 && t.PageY == 256)
        return "map";
    if (t.Depth == ColourDepthIndex4 && t.PageX == 960 && t.PageY == 256)
        return GetClipRect(primitive) == ScreenClip ? "mapmarker" : "marker";
    if (t.Depth == ColourDepthIndex4 && t.PageX == 896 && t.PageY == 0)
        return "cockpit";
    return "window";
}

// The layer as runs of kinds ("fade1 still*5 fade0"), with "|" where the returned count ends; the
// windows' runs without their counts (how many tiles a frame takes is the window drawing's own).
std::string Describe(const FFieldLayer& layer, std::uint32_t count)
{
    std::string text;
    const auto add = [&text](const std::string& token)
    {
        if (!text.empty())
            text += ' ';
        text += token;
    };
    std::size_t i = 0;
    while (i <= layer.size())
    {
        if (i == count)
            add("|");
        if (i == layer.size())
            break;
        const std::string kind = KindOf(layer[i]);
        std::size_t run = 1;
        while (i + run < layer.size() && (i + run) != count && KindOf(layer[i + run]) == kind)
            ++run;
        add(run == 1 || kind == "window" ? kind : kind + "*" + std::to_string(run));
        i += run;
    }
    return text;
}

// Every piece of the cockpit from one image; piece 108 turns its picture upside down.
FCockpitLayout MakeCockpitLayout()
{
    FCockpitLayout layout;
    layout.Images = {{16, 32, 8, 4}};
    for (std::size_t i = 0; i < CockpitPieceCount; ++i)
        layout.Pieces[i] = {static_cast<std::int16_t>(i), 50, 0, 0};
    layout.Pieces[108] = {10, 20, 0, 0x0012};
    return layout;
}

// A field state for the layer alone, the tables with a cockpit layout and a pause picture, and two compass
// quads.
struct FOverlayFixture
{
    FOverlayFixture()
    {
        Tables.CockpitLayout = MakeCockpitLayout();
        Tables.PausePicture.X = 20;
        Tables.PausePicture.Y = 10;
        Tables.PausePicture.Width = 100;
        Tables.PausePicture.Height = 40;
        Instrument.Count = 2;
    }

    FFieldState& State() { return *Field.State; }
    FFieldScreen& Screen() { return Field.State->Screen; }

    std::uint32_t Build(std::uint8_t drawMode, const FOffsets* offsets = nullptr, bool withInstrument = false)
    {
        return BuildOverlayLayer(State(), Tables, drawMode, Layer, withInstrument ? &Instrument : nullptr,
                                 offsets, &Extras);
    }

    // Everything the layer draws, on at once: the cockpit, both fades, the still, two markers, the menu fade,
    // the blend and the map picture's brightness.
    void TurnEverythingOn()
    {
        FFieldScreen& screen = Screen();
        screen.Cockpit.On = 1;
        screen.Fades[0].Active = true;
        screen.Fades[1].Active = true;
        screen.HighResolutionStill = true;
        screen.Markers = {{0, 10, 10}, {3, 40, 40}};
        screen.MenuFadeOn = true;
        screen.MenuFadeLevel = 8;
        screen.BlendOn = true;
        screen.BlendHidden = false;
        screen.Picture[14] = 0x80;
    }

    Support::FFieldStateFixture Field;
    FFieldDrawingTables Tables;
    FInstrumentQuads Instrument;
    FFieldLayer Layer;
    std::vector<FOverlayExtra> Extras;
};

// A window in use whose box, frame, face, cursor, wait arrow and one line of text are drawn.
void OpenWindow(FFieldState& state, std::int32_t index, std::int16_t order, bool pinned = false)
{
    FFieldMessageWindow& window = state.MessageWindows[static_cast<std::size_t>(index)];
    window.InUse = true;
    window.Order = order;
    window.Pinned = pinned;
    window.Flags = 0x01;
    window.X = 40;
    window.Y = 30;
    window.BoxWidth = 120;
    window.BoxHeight = 44;
    window.Box = {40, 30, 120, 44};
    window.TextX = 116;
    window.TextY = 38;
    window.FaceShown = true;
    window.FaceSlot = 3;
    window.FaceArea = {43, 107, 34, 70};
    window.CursorShown = true;
    window.CursorX = 62;
    window.CursorY = 38;
    window.WaitArrowShown = true;
    window.WaitArrowX = 140;
    window.WaitArrowY = 56;
    window.OpenFrames = 0;
    window.Text.emplace(20, 2);
    FMessageLine& line = window.Text->ShownLines[0];
    line.Glyphs = {{0, 0x21, 0, 0}, {0, 0x22, 3, 0}};
    line.X = 6;
    window.Text->ShownLineCount = 2;
    window.Text->CurrentLine = 1;
}

// ---------------------------------------------------------------------------------------------------------
// Painter's order and the count

struct FDrawModeCase
{
    std::uint8_t Mode;
    const char* Layer;
};

TEST(OverlayLayerTest, PainterOrderAndCountFollowTheDrawMode)
{
    const char* const field = "cockpit*109 compass*2 fade1 still*5 fade0 marker*2 menufade | blend*5";
    const FDrawModeCase cases[] = {
        {0, field},
        // The map change's fade-out: the count covers fade 1 alone.
        {1, "fade1 | blend*5 fade0"},
        {2, "cockpit*109 compass*2 fade1 still*5 fade0 marker*2 menufade | blend*5 pause"},
        {3, field},
        // The map picture alone, whatever else is on.
        {4, "map*3 mapmarker |"},
        {5, field},
        {6, field},
        {255, field},
    };
    for (const FDrawModeCase& c : cases)
    {
        FOverlayFixture overlay;
        overlay.TurnEverythingOn();
        const std::uint32_t count = overlay.Build(c.Mode, nullptr, true);
        EXPECT_EQ(Describe(overlay.Layer, count), c.Layer) << "mode " << int{c.Mode};
    }
}

struct FFadeCase
{
    std::uint8_t Mode;
    bool Fade0;
    bool Fade1;
    const char* Layer;
};

TEST(OverlayLayerTest, OnlyActiveFadesAreDrawnAndModeOneCountsFadeOneAlone)
{
    const FFadeCase cases[] = {
        {0, false, false, "|"},           {0, true, false, "fade0 |"},      {0, false, true, "fade1 |"},
        {0, true, true, "fade1 fade0 |"}, {1, false, false, "|"},           {1, true, false, "| fade0"},
        {1, false, true, "fade1 |"},      {1, true, true, "fade1 | fade0"},
    };
    for (const FFadeCase& c : cases)
    {
        FOverlayFixture overlay;
        overlay.Screen().Fades[0].Active = c.Fade0;
        overlay.Screen().Fades[1].Active = c.Fade1;
        const std::uint32_t count = overlay.Build(c.Mode);
        EXPECT_EQ(Describe(overlay.Layer, count), c.Layer)
            << "mode " << int{c.Mode} << ", fades " << c.Fade0 << c.Fade1;
    }
}

struct FFadeQuadCase
{
    std::int32_t Red, Green, Blue;
    std::uint16_t Mode;
    std::array<std::uint8_t, 3> Colour;
    std::uint8_t Blend;
};

TEST(OverlayLayerTest, AFadeIsItsColourOverTheFullScreenBlendedByTheLowBitsOfItsMode)
{
    const FFadeQuadCase cases[] = {
        // The colours' fractions are dropped.
        {0x12FF, 0xFF00, 0x0080, 1, {0x12, 0xFF, 0x00}, 1},
        {0x4000, 0x4000, 0x4000, 2, {0x40, 0x40, 0x40}, 2},
        // Only the mode's low two bits count.
        {0x0100, 0x0200, 0x0300, 0x0107, {1, 2, 3}, 3},
        {0x0100, 0x0200, 0x0300, 0x0304, {1, 2, 3}, 0},
    };
    for (std::int32_t index = 0; index < 2; ++index)
        for (const FFadeQuadCase& c : cases)
        {
            FOverlayFixture overlay;
            FFieldFade& fade = overlay.Screen().Fades[static_cast<std::size_t>(index)];
            fade.Active = true;
            fade.Red = c.Red;
            fade.Green = c.Green;
            fade.Blue = c.Blue;
            fade.Mode = c.Mode;
            overlay.Build(0);
            ASSERT_EQ(overlay.Layer.size(), 1u);
            const FScreenPrimitive& quad = overlay.Layer[0];
            SCOPED_TRACE("fade " + std::to_string(index) + ", mode " + std::to_string(c.Mode));
            EXPECT_EQ(CornersOf(quad), Rectangle(-8192, -8192, 16704, 16608));
            EXPECT_EQ(quad.Textured, 0);
            for (std::size_t v = 0; v < 4; ++v)
                EXPECT_EQ(ColourOf(quad, v), c.Colour);
            EXPECT_EQ(GetBlendFlags(quad), SemiTransparentBlendFlags);
            EXPECT_EQ(GetBlendMode(quad), c.Blend);
            EXPECT_EQ(GetClipRect(quad), FullScreen);
            EXPECT_EQ(quad.InterpolationId, static_cast<std::uint32_t>(index + 1));
        }
}

TEST(OverlayLayerTest, TheMenuFadeDarkensByFourTimesItsLevelInEightBits)
{
    const std::array<std::pair<std::uint8_t, std::uint8_t>, 3> levels{
        {{0x20, 0x80}, {0x3F, 0xFC}, {0x47, 0x1C}}};
    for (const auto& [level, colour] : levels)
    {
        FOverlayFixture overlay;
        overlay.Screen().MenuFadeOn = true;
        overlay.Screen().MenuFadeLevel = level;
        const std::uint32_t count = overlay.Build(0);
        ASSERT_EQ(overlay.Layer.size(), 1u);
        EXPECT_EQ(count, 1u);
        const FScreenPrimitive& quad = overlay.Layer[0];
        EXPECT_EQ(CornersOf(quad), Rectangle(-8192, -8192, 16704, 16608));
        EXPECT_EQ(ColourOf(quad, 3), (std::array<std::uint8_t, 3>{colour, colour, colour})) << int{level};
        EXPECT_EQ(GetBlendFlags(quad), SemiTransparentBlendFlags);
        EXPECT_EQ(GetBlendMode(quad), 2);
        EXPECT_EQ(GetClipRect(quad), FullScreen);
        EXPECT_EQ(quad.InterpolationId, 3u);
    }
}

struct FBlendShownCase
{
    std::uint8_t Mode;
    bool On;
    bool Hidden;
    const char* Layer;
};

TEST(OverlayLayerTest, AHiddenBlendIsNotDrawnEvenWhenOn)
{
    const FBlendShownCase cases[] = {
        {0, true, false, "| blend*5"},         {0, true, true, "|"}, {0, false, false, "|"},
        {1, true, false, "| blend*5"},         {1, true, true, "|"}, {2, true, true, "| pause"},
        {4, true, false, "map*3 mapmarker |"},
    };
    for (const FBlendShownCase& c : cases)
    {
        FOverlayFixture overlay;
        overlay.Screen().BlendOn = c.On;
        overlay.Screen().BlendHidden = c.Hidden;
        const std::uint32_t count = overlay.Build(c.Mode);
        EXPECT_EQ(Describe(overlay.Layer, count), c.Layer)
            << "mode " << int{c.Mode} << ", on " << c.On << ", hidden " << c.Hidden;
    }
}

TEST(OverlayLayerTest, TheBlendLevelFollowsTheFrameParity)
{
    for (const std::uint8_t parity : {0, 1, 2, 255})
    {
        FOverlayFixture overlay;
        overlay.Screen().BlendOn = true;
        overlay.Screen().BlendHidden = false;
        overlay.Screen().BlendLevels = {0x20, 0x70};
        overlay.State().FrameParity = parity;
        overlay.Build(0);
        ASSERT_EQ(overlay.Layer.size(), 5u);
        const std::uint8_t level = (parity & 1) != 0 ? 0x70 : 0x20;
        EXPECT_EQ(ColourOf(overlay.Layer[0], 2), (std::array<std::uint8_t, 3>{level, level, level}))
            << int{parity};
    }
}

TEST(OverlayLayerTest, TheLayerAndTheButtonPicturesAreEmptiedAndKeepTheirStorage)
{
    FOverlayFixture overlay;
    overlay.Layer.resize(300);
    overlay.Extras.resize(5);
    const std::size_t capacity = overlay.Layer.capacity();
    const FScreenPrimitive* storage = overlay.Layer.data();
    overlay.Screen().Fades[1].Active = true;
    EXPECT_EQ(overlay.Build(0), 1u);
    EXPECT_EQ(overlay.Layer.size(), 1u);
    EXPECT_EQ(overlay.Layer.capacity(), capacity);
    EXPECT_EQ(overlay.Layer.data(), storage);
    EXPECT_TRUE(overlay.Extras.empty());
}

// ---------------------------------------------------------------------------------------------------------
// Draw areas and high resolution

struct FAreaCase
{
    const char* What;
    std::array<std::int16_t, 4> Area;
    bool HighResolution;
    FScreenClipRect FadeClip;
    FScreenClipRect MarkerClip;
};

TEST(OverlayLayerTest, AnyOtherThanTheWholeScreenDrawAreaBecomesEveryClipRectangle)
{
    const FAreaCase cases[] = {
        {"the whole screen", {0, 0, 320, 224}, false, FullScreen, QuadDefaultClip},
        {"the wide screen without high resolution",
         {0, 0, 640, 224},
         false,
         {0, 0, 640, 224},
         {0, 0, 640, 224}},
        {"an area", {8, 16, 304, 192}, false, {8, 16, 304, 192}, {8, 16, 304, 192}},
        // High resolution halves the clip rectangles' x and rounds their widths up.
        {"the wide screen", {0, 0, 640, 224}, true, {-4096, -8192, 8352, 16608}, {0, 0, 512, 512}},
        {"the narrow screen in high resolution", {0, 0, 320, 224}, true, {0, 0, 160, 224}, {0, 0, 160, 224}},
        {"an odd area in high resolution", {-3, 0, 301, 224}, true, {-1, 0, 151, 224}, {-1, 0, 151, 224}},
    };
    for (const FAreaCase& c : cases)
    {
        FOverlayFixture overlay;
        FFieldScreen& screen = overlay.Screen();
        screen.AreaX = c.Area[0];
        screen.AreaY = c.Area[1];
        screen.AreaWidth = c.Area[2];
        screen.AreaHeight = c.Area[3];
        screen.HighResolution = c.HighResolution;
        screen.Fades[0].Active = true;
        screen.Markers = {{0, 10, 10}};
        overlay.Build(0);
        ASSERT_EQ(Describe(overlay.Layer, 2), "fade0 marker |") << c.What;
        EXPECT_EQ(GetClipRect(overlay.Layer[0]), c.FadeClip) << c.What;
        EXPECT_EQ(GetClipRect(overlay.Layer[1]), c.MarkerClip) << c.What;
    }
}

TEST(OverlayLayerTest, TheMapPictureKeepsItsScreenClipOnlyOnTheWholeScreen)
{
    FOverlayFixture overlay;
    overlay.Build(4);
    for (const FScreenPrimitive& quad : overlay.Layer)
        EXPECT_EQ(GetClipRect(quad), ScreenClip);
    overlay.Screen().AreaY = 8;
    overlay.Build(4);
    for (const FScreenPrimitive& quad : overlay.Layer)
        EXPECT_EQ(GetClipRect(quad), (FScreenClipRect{0, 8, 320, 224}));
}

TEST(OverlayLayerTest, HighResolutionHalvesEveryXAndNoY)
{
    FOverlayFixture overlay;
    FFieldScreen& screen = overlay.Screen();
    screen.HighResolution = true;
    screen.AreaWidth = 640;
    screen.HighResolutionStill = true;
    screen.Fades[1].Active = true;
    screen.Markers = {{0, 101, 33}};
    overlay.Build(0);
    ASSERT_EQ(Describe(overlay.Layer, 7), "fade1 still*5 marker |");
    EXPECT_EQ(CornersOf(overlay.Layer[0]), Rectangle(-4096, -8192, 8352, 16608));
    // The still's 640 pixels fill the screen's 320; its texture points stay.
    for (std::size_t column = 0; column < 5; ++column)
    {
        const FScreenPrimitive& quad = overlay.Layer[1 + column];
        EXPECT_EQ(CornersOf(quad), Rectangle(256.0f - 64.0f * static_cast<float>(column), 0, 64, 224))
            << column;
        EXPECT_EQ(TexelsOf(quad), Rectangle(0, 0, 128, 224)) << column;
    }
    // An odd x keeps its half pixel.
    EXPECT_EQ(CornersOf(overlay.Layer[6]), Rectangle(50.5f, 33, 8, 16));
}

// ---------------------------------------------------------------------------------------------------------
// The sub-builders

struct FZoomCase
{
    std::int32_t Zoom;
    // Column 0's left and right, column 4's left and right, the top and the bottom.
    std::array<float, 6> Edges;
};

TEST(OverlayLayerTest, ThePictureBlendsColumnsFollowTheZoomAboutTheScreensCentre)
{
    const FZoomCase cases[] = {
        // 1.0 is drawn as the screen's columns, 223 rows.
        {4096, {0, 64, 256, 320, 0, 223}},
        // Other zooms go through the console's fixed-point scale, whose 0x1FFFF falls short of 2.
        {8192, {-160, -32, 351, 479, -112, 335}},
        {2048, {80, 112, 207, 239, 56, 167}},
        {0, {160, 160, 160, 160, 112, 112}},
        // Edges beyond the drawing area's range are held at -1,024 and 1,023.
        {65536, {-1024, -1024, 1023, 1023, -1024, 1023}},
    };
    for (const FZoomCase& c : cases)
    {
        FOverlayFixture overlay;
        overlay.Screen().BlendZoom = c.Zoom;
        DrawPictureBlend(overlay.State(), 0x50, overlay.Layer);
        ASSERT_EQ(overlay.Layer.size(), 5u);
        SCOPED_TRACE("zoom " + std::to_string(c.Zoom));
        const auto [left0, right0, left4, right4, top, bottom] = c.Edges;
        // Column 4 (the picture's right) first.
        EXPECT_EQ(CornersOf(overlay.Layer[0]), Rectangle(left4, top, right4 - left4, bottom - top));
        EXPECT_EQ(CornersOf(overlay.Layer[4]), Rectangle(left0, top, right0 - left0, bottom - top));
        for (std::size_t i = 0; i < 5; ++i)
        {
            const FScreenPrimitive& quad = overlay.Layer[i];
            EXPECT_EQ(TexelsOf(quad), Rectangle(0, 0, 64, 223));
            EXPECT_EQ(TextureOf(quad),
                      (FTextureOf{static_cast<std::int32_t>(960 - 64 * i), 256, 2, 0, 0, 0}));
            EXPECT_EQ(ColourOf(quad, 1), (std::array<std::uint8_t, 3>{0x50, 0x50, 0x50}));
            EXPECT_FALSE(SemiTransparent(quad));
            EXPECT_EQ(quad.InterpolationId, 0u);
        }
    }
}

TEST(OverlayLayerTest, ATranslucentBlendBlendsTheWholeQuadAdditively)
{
    FOverlayFixture overlay;
    overlay.Screen().BlendTranslucent = true;
    DrawPictureBlend(overlay.State(), 0x80, overlay.Layer);
    ASSERT_EQ(overlay.Layer.size(), 5u);
    for (const FScreenPrimitive& quad : overlay.Layer)
    {
        EXPECT_EQ(GetBlendFlags(quad), WholeQuadBlendFlags);
        EXPECT_EQ(TextureOf(quad).Blend, 1);
    }
}

TEST(OverlayLayerTest, MarkersAreDrawnLastFirstKindZeroLargeTheOthersSmall)
{
    FOverlayFixture overlay;
    FFieldScreen& screen = overlay.Screen();
    // The markers' on flag only lets the script place them; placed ones are drawn.
    screen.MarkersOn = false;
    screen.MarkerColours[0] = {200, 10, 10};
    screen.MarkerColours[5] = {10, 200, 10};
    screen.MarkerColours[32] = {10, 10, 200};
    // Kind 33 lies past the colours: only a tampered save brings one, and it is not drawn.
    screen.Markers = {{0, 10, 20}, {5, 30, 40}, {32, -4, 300}, {33, 0, 0}};
    DrawScreenMarkers(screen, overlay.Layer);
    ASSERT_EQ(overlay.Layer.size(), 3u);
    const FTextureOf texture{960, 256, 0, 0, 256, 247};
    const std::array<std::array<std::array<float, 2>, 4>, 3> corners{
        Rectangle(-4, 300, 8, 8), Rectangle(30, 40, 8, 8), Rectangle(10, 20, 16, 16)};
    const std::array<std::array<std::array<float, 2>, 4>, 3> texels{
        Rectangle(224, 96, 8, 8), Rectangle(224, 96, 8, 8), Rectangle(224, 112, 16, 16)};
    const std::array<std::array<std::uint8_t, 3>, 3> colours{{{10, 10, 200}, {10, 200, 10}, {200, 10, 10}}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const FScreenPrimitive& quad = overlay.Layer[i];
        EXPECT_EQ(CornersOf(quad), corners[i]) << i;
        EXPECT_EQ(TexelsOf(quad), texels[i]) << i;
        EXPECT_EQ(ColourOf(quad, 3), colours[i]) << i;
        EXPECT_EQ(TextureOf(quad), texture) << i;
        EXPECT_FALSE(SemiTransparent(quad)) << i;
    }
}

TEST(OverlayLayerTest, TheMapPictureIsThreeTranslucentColumnsAndItsMarkerAtItsBrightness)
{
    FOverlayFixture overlay;
    std::array<std::uint8_t, 16>& picture = overlay.Screen().Picture;
    StoreU16Le(picture.data() + 10, static_cast<std::uint16_t>(-5));
    StoreU16Le(picture.data() + 12, 200);
    picture[14] = 0x60;
    const std::uint32_t count = overlay.Build(4);
    ASSERT_EQ(overlay.Layer.size(), 4u);
    EXPECT_EQ(count, 4u);
    const std::array<std::uint8_t, 3> g{0x60, 0x60, 0x60};
    for (std::size_t column = 0; column < 3; ++column)
    {
        const FScreenPrimitive& quad = overlay.Layer[column];
        const auto x = static_cast<float>(256 - 128 * static_cast<std::int32_t>(column));
        EXPECT_EQ(CornersOf(quad), Rectangle(x, 0, 128, 223)) << column;
        EXPECT_EQ(TexelsOf(quad), Rectangle(0, 0, 128, 223)) << column;
        EXPECT_EQ(TextureOf(quad),
                  (FTextureOf{896 - 64 * static_cast<std::int32_t>(column), 256, 1, 0, 0, 246}));
        EXPECT_EQ(ColourOf(quad, 2), g);
        EXPECT_EQ(GetBlendFlags(quad), SemiTransparentBlendFlags);
        EXPECT_EQ(GetClipRect(quad), ScreenClip);
    }
    const FScreenPrimitive& marker = overlay.Layer[3];
    EXPECT_EQ(CornersOf(marker), Rectangle(-5, 200, 16, 16));
    EXPECT_EQ(TexelsOf(marker), Rectangle(224, 112, 16, 16));
    EXPECT_EQ(TextureOf(marker), (FTextureOf{960, 256, 0, 0, 256, 247}));
    EXPECT_EQ(ColourOf(marker, 1), g);
    EXPECT_FALSE(SemiTransparent(marker));
    EXPECT_EQ(GetClipRect(marker), ScreenClip);
}

struct FPauseCase
{
    std::int16_t X;
    std::int16_t Y;
    std::uint8_t Parity;
    std::int32_t PageX;
    std::int32_t PageY;
    float U;
    float V;
};

TEST(OverlayLayerTest, ThePauseImageIsShownFromThePageItsFramesParityWroteIt)
{
    const FPauseCase cases[] = {
        // Odd frames wrote it from row 100 of page row 0, even frames 256 rows lower.
        {20, 10, 1, 128, 0, 28, 110},     {20, 10, 0, 128, 256, 28, 110}, {20, 10, 3, 128, 0, 28, 110},
        {20, 10, 254, 128, 256, 28, 110}, {-136, -100, 1, 0, 0, 0, 0},    {100, 0, 0, 192, 256, 44, 100},
    };
    for (const FPauseCase& c : cases)
    {
        FPausePicture picture;
        picture.X = c.X;
        picture.Y = c.Y;
        picture.Width = 90;
        picture.Height = 30;
        FFieldLayer layer;
        DrawPauseImage(picture, c.Parity, layer);
        ASSERT_EQ(layer.size(), 1u);
        SCOPED_TRACE(std::to_string(c.X) + ", parity " + std::to_string(c.Parity));
        const auto x = static_cast<float>(c.X + 136);
        const auto y = static_cast<float>(c.Y + 100);
        EXPECT_EQ(CornersOf(layer[0]), Rectangle(x, y, 90, 30));
        EXPECT_EQ(TexelsOf(layer[0]), Rectangle(c.U, c.V, 90, 30));
        EXPECT_EQ(TextureOf(layer[0]), (FTextureOf{c.PageX, c.PageY, 2, 0, 0, 0}));
        EXPECT_EQ(ColourOf(layer[0]), (std::array<std::uint8_t, 3>{128, 128, 128}));
        EXPECT_FALSE(SemiTransparent(layer[0]));
    }
}

TEST(OverlayLayerTest, TheStillIsFiveOpaqueColumnsFromTheRight)
{
    FFieldLayer layer;
    DrawHiResStill(layer);
    ASSERT_EQ(layer.size(), 5u);
    for (std::size_t column = 0; column < 5; ++column)
    {
        const FScreenPrimitive& quad = layer[column];
        const auto x = static_cast<float>(512 - 128 * static_cast<std::int32_t>(column));
        EXPECT_EQ(CornersOf(quad), Rectangle(x, 0, 128, 224)) << column;
        EXPECT_EQ(TexelsOf(quad), Rectangle(0, 0, 128, 224)) << column;
        EXPECT_EQ(TextureOf(quad),
                  (FTextureOf{896 - 64 * static_cast<std::int32_t>(column), 0, 1, 0, 0, 232}));
        EXPECT_EQ(ColourOf(quad), (std::array<std::uint8_t, 3>{128, 128, 128}));
        EXPECT_FALSE(SemiTransparent(quad));
    }
}

TEST(OverlayLayerTest, TheCockpitIsDrawnFromItsLastPieceWithoutTheBlinkingOneWhileItIsDark)
{
    FOverlayFixture overlay;
    FCockpitInstruments instruments;
    instruments.On = 1;
    DrawCockpitHud(instruments, overlay.Tables, overlay.Layer);
    ASSERT_EQ(overlay.Layer.size(), CockpitPieceCount);
    // Piece 108: mode word 0x12 gives mode 2 and turns its picture upside down.
    const FScreenPrimitive& last = overlay.Layer[0];
    EXPECT_EQ(CornersOf(last), Rectangle(10, 20, 8, 4));
    EXPECT_EQ(TexelsOf(last),
              (std::array<std::array<float, 2>, 4>{{{16, 35}, {24, 35}, {16, 31}, {24, 31}}}));
    EXPECT_EQ(TextureOf(last), (FTextureOf{896, 0, 0, 2, 0, 232}));
    EXPECT_EQ(ColourOf(last, 3), (std::array<std::uint8_t, 3>{128, 128, 128}));
    EXPECT_EQ(GetBlendFlags(last), SemiTransparentBlendFlags);
    EXPECT_EQ(CornersOf(overlay.Layer[CockpitPieceCount - 1])[0], (std::array<float, 2>{0, 50}));

    // Piece 42 goes dark for 16 frames out of 32.
    instruments.PreviousCounter = 0x10;
    overlay.Layer.clear();
    DrawCockpitHud(instruments, overlay.Tables, overlay.Layer);
    ASSERT_EQ(overlay.Layer.size(), CockpitPieceCount - 1);
    EXPECT_EQ(CornersOf(overlay.Layer[108 - 43])[0], (std::array<float, 2>{43, 50}));
    EXPECT_EQ(CornersOf(overlay.Layer[108 - 42])[0], (std::array<float, 2>{41, 50}));

    // A release without a known layout draws no cockpit.
    overlay.Tables.CockpitLayout.reset();
    overlay.Layer.clear();
    DrawCockpitHud(instruments, overlay.Tables, overlay.Layer);
    EXPECT_TRUE(overlay.Layer.empty());
}

TEST(OverlayLayerTest, CompassQuadsCarryTheirIndexInTheirIdsAndTheirOwnTextures)
{
    FInstrumentQuads instrument;
    FInstrumentQuad& dial = instrument.Quads[0];
    dial.Corners = {{{1, 2}, {30, 3}, {0, 40}, {33, 44}}};
    dial.TexturePoints = {{{5, 6}, {20, 6}, {5, 30}, {20, 31}}};
    dial.Texture = {0, 640, 256, 256, 242};
    dial.Translucent = 1;
    FInstrumentQuad& needle = instrument.Quads[1];
    needle.Texture = {1, 704, 0, 16, 250};
    instrument.Count = 2;
    FFieldLayer layer;
    DrawInstrumentQuads(instrument, layer);
    ASSERT_EQ(layer.size(), 2u);
    EXPECT_EQ(CornersOf(layer[0]),
              (std::array<std::array<float, 2>, 4>{{{1, 2}, {30, 3}, {0, 40}, {33, 44}}}));
    EXPECT_EQ(TexelsOf(layer[0]),
              (std::array<std::array<float, 2>, 4>{{{5, 6}, {20, 6}, {5, 30}, {20, 31}}}));
    EXPECT_EQ(TextureOf(layer[0]), (FTextureOf{640, 256, 0, 2, 256, 242}));
    EXPECT_EQ(GetBlendFlags(layer[0]), SemiTransparentBlendFlags);
    EXPECT_EQ(layer[0].InterpolationId, 0xC0000u);
    EXPECT_EQ(TextureOf(layer[1]), (FTextureOf{704, 0, 1, 0, 16, 250}));
    EXPECT_FALSE(SemiTransparent(layer[1]));
    EXPECT_EQ(layer[1].InterpolationId, 0xC0001u);

    // A count past the 25 quads draws the 25.
    instrument.Count = 200;
    layer.clear();
    DrawInstrumentQuads(instrument, layer);
    ASSERT_EQ(layer.size(), InstrumentQuadCount);
    EXPECT_EQ(layer.back().InterpolationId, 0xC0000u + 24);
}

// ---------------------------------------------------------------------------------------------------------
// The message windows' place (these need the window drawing: without it the windows draw nothing)

TEST(OverlayLayerTest, WindowsLieAboveFadeOneAndTheStillBelowFadeZero)
{
    FOverlayFixture overlay;
    OpenWindow(overlay.State(), 2, 0);
    overlay.Screen().Fades[0].Active = true;
    overlay.Screen().Fades[1].Active = true;
    overlay.Screen().HighResolutionStill = true;
    overlay.Screen().Markers = {{1, 0, 0}};
    const std::uint32_t count = overlay.Build(0, nullptr, true);
    EXPECT_EQ(Describe(overlay.Layer, count), "compass*2 fade1 window still*5 fade0 marker |");
}

// The box of window k is its flat quad with id (k + 1) << 16 | 1.
std::vector<std::int32_t> BoxesInOrder(const FFieldLayer& layer)
{
    std::vector<std::int32_t> windows;
    for (const FScreenPrimitive& primitive : layer)
        if ((primitive.InterpolationId & 0xFFFF) == 1 && primitive.InterpolationId >> 16 >= 1 &&
            primitive.InterpolationId >> 16 <= 4)
            windows.push_back(static_cast<std::int32_t>(primitive.InterpolationId >> 16) - 1);
    return windows;
}

TEST(OverlayLayerTest, TheTopListedWindowIsDrawnLast)
{
    FOverlayFixture overlay;
    // Listed pinned first (window 3), then by age: window 1 (newest), window 0, window 2.
    OpenWindow(overlay.State(), 0, 1);
    OpenWindow(overlay.State(), 1, 0);
    OpenWindow(overlay.State(), 2, 2);
    OpenWindow(overlay.State(), 3, 3, true);
    overlay.Build(0);
    EXPECT_EQ(BoxesInOrder(overlay.Layer), (std::vector<std::int32_t>{2, 0, 1, 3}));
}

TEST(OverlayLayerTest, AWindowsOffsetMovesEveryPrimitiveItDrawsAndNothingElse)
{
    FOverlayFixture overlay;
    OpenWindow(overlay.State(), 1, 0);
    overlay.Screen().Fades[1].Active = true;
    overlay.Screen().Markers = {{0, 50, 60}};
    overlay.Build(0);
    const FFieldLayer still = overlay.Layer;
    // The window draws its box (id 0x20001), face (0x20002), frame, cursor, arrow and text between the
    // fade and the marker.
    ASSERT_EQ(Describe(still, static_cast<std::uint32_t>(still.size())), "fade1 window marker |");
    ASSERT_GE(still.size(), 7u);
    EXPECT_EQ(still[1].InterpolationId, 0x20001u);

    const FOffsets offsets{{{0, 0}, {5, -3}, {-100, 100}, {0, 0}}};
    overlay.Build(0, &offsets);
    ASSERT_EQ(overlay.Layer.size(), still.size());
    EXPECT_EQ(CornersOf(overlay.Layer.front()), CornersOf(still.front()));
    EXPECT_EQ(CornersOf(overlay.Layer.back()), CornersOf(still.back()));
    for (std::size_t i = 1; i + 1 < still.size(); ++i)
    {
        for (std::size_t v = 0; v < 4; ++v)
        {
            EXPECT_EQ(overlay.Layer[i].Vertices[v].X, still[i].Vertices[v].X + 5) << i;
            EXPECT_EQ(overlay.Layer[i].Vertices[v].Y, still[i].Vertices[v].Y - 3) << i;
        }
        EXPECT_EQ(TexelsOf(overlay.Layer[i]), TexelsOf(still[i])) << i;
        EXPECT_EQ(GetClipRect(overlay.Layer[i]), GetClipRect(still[i])) << i;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Reviewed pictures

constexpr std::uint16_t Rgb(int red, int green, int blue) noexcept
{
    return static_cast<std::uint16_t>((red & 31) | ((green & 31) << 5) | ((blue & 31) << 10));
}

void SetTexel(FVram& vram, std::int32_t x, std::int32_t y, std::uint16_t texel)
{
    vram.Texels[static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x)] = texel;
}

// A background of 32-pixel squares in two greens, with a band of four colours across its middle.
void DrawBackground(Support::FSoftwareRasteriser& raster, const FVram& vram)
{
    Support::FRasterState flat;
    const auto square =
        [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::array<std::uint8_t, 3> c)
    {
        raster.DrawQuad(vram, flat,
                        {{{x, y, c[0], c[1], c[2]},
                          {x + w, y, c[0], c[1], c[2]},
                          {x, y + h, c[0], c[1], c[2]},
                          {x + w, y + h, c[0], c[1], c[2]}}});
    };
    for (std::int32_t y = 0; y < 224; y += 32)
        for (std::int32_t x = 0; x < 320; x += 32)
            square(x, y, 32, 32,
                   ((x + y) / 32) % 2 == 0 ? std::array<std::uint8_t, 3>{60, 140, 70}
                                           : std::array<std::uint8_t, 3>{110, 190, 100});
    const std::array<std::array<std::uint8_t, 3>, 4> band{
        {{230, 60, 50}, {240, 220, 60}, {60, 90, 230}, {245, 245, 245}}};
    for (std::size_t i = 0; i < band.size(); ++i)
        square(static_cast<std::int32_t>(i) * 80, 96, 80, 32, band[i]);
}

// The captured picture in the kept area: a dark blue sky over a brown ground, a yellow sun and a white
// frame four texels wide.
void PaintCapturedPicture(FVram& vram)
{
    for (std::int32_t y = 0; y < 224; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
        {
            std::uint16_t texel = y < 150 ? Rgb(4, 6, 16 + y / 16) : Rgb(14, 9, 4);
            const std::int32_t dx = x - 220;
            const std::int32_t dy = y - 70;
            if (dx * dx + dy * dy < 900)
                texel = Rgb(31, 28, 6);
            if (x < 4 || y < 4 || x >= 316 || y >= 219)
                texel = Rgb(31, 31, 31);
            SetTexel(vram, 704 + x, 256 + y, texel);
        }
}

// The markers' pictures in the system page (4-bit at x 960, y 256, palette at 256, 247): a ring of 16 x 16
// texels at (224, 112) and a diamond of 8 x 8 at (224, 96), white inside a dark outline.
void PaintMarkerPictures(FVram& vram)
{
    SetTexel(vram, 256, 247, 0);
    SetTexel(vram, 257, 247, Rgb(31, 31, 31));
    SetTexel(vram, 258, 247, Rgb(2, 2, 2));
    const auto put = [&vram](std::int32_t u, std::int32_t v, std::uint16_t index)
    {
        std::uint16_t& unit = vram.Texels[static_cast<std::size_t>(256 + v) * VramWidth +
                                          static_cast<std::size_t>(960 + u / 4)];
        const auto shift = static_cast<unsigned>(4 * (u % 4));
        unit = static_cast<std::uint16_t>((unit & ~(0xF << shift)) | (index << shift));
    };
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
        {
            const std::int32_t d = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15);
            put(224 + x, 112 + y, d < 64 ? 0 : d < 120 ? 1 : d < 225 ? 2 : 0);
        }
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
        {
            const std::int32_t d = std::abs(2 * x - 7) + std::abs(2 * y - 7);
            put(224 + x, 96 + y, d <= 5 ? 1 : d <= 8 ? 2 : 0);
        }
}

// A fade entry under way at the colour, in the mode.
FFieldFade ActiveFade(std::int32_t red, std::int32_t green, std::int32_t blue, std::uint16_t mode)
{
    FFieldFade fade;
    fade.Red = red << 8;
    fade.Green = green << 8;
    fade.Blue = blue << 8;
    fade.Mode = mode;
    fade.Active = true;
    fade.Frames = 10;
    return fade;
}

void ExpectReviewed(const FFieldLayer& layer, const FVram& vram, const std::string& name)
{
    Support::FSoftwareRasteriser raster(320, 224);
    DrawBackground(raster, vram);
    Support::RasteriseLayer(layer, vram, raster);
    const FOptionalError difference = Support::CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / (name + ".png"), name,
        testing::TempDir());
    EXPECT_FALSE(difference) << difference->What();
}

// The map change's fade-out frame: the script's red fade adds below the captured picture, shown at half
// size in the screen's middle, and the screen fade darkens everything above it. Around the picture the
// background is both reddened and darkened; the picture itself only darkened.
TEST(OverlayLayerTest, FadeOneLiesBelowTheBlendAndFadeZeroAboveItAsReviewed)
{
    FOverlayFixture overlay;
    auto vram = std::make_unique<FVram>();
    PaintCapturedPicture(*vram);
    FFieldScreen& screen = overlay.Screen();
    screen.BlendOn = true;
    screen.BlendHidden = false;
    screen.BlendZoom = 2048;
    screen.BlendLevels = {128, 128};
    screen.Fades[1] = ActiveFade(96, 0, 0, 1);
    screen.Fades[0] = ActiveFade(72, 72, 72, 2);
    const std::uint32_t count = overlay.Build(1);
    ASSERT_EQ(Describe(overlay.Layer, count), "fade1 | blend*5 fade0");
    ExpectReviewed(overlay.Layer, *vram, "overlay-fades-blend");
}

// A field frame with both fades, the script's fade taking red and green away (the picture turns teal and
// blue) and the screen fade adding grey, under the script's markers, large and small, in their own
// colours, which no fade touches.
TEST(OverlayLayerTest, MarkersLieAboveBothFadesAsReviewed)
{
    FOverlayFixture overlay;
    auto vram = std::make_unique<FVram>();
    PaintMarkerPictures(*vram);
    FFieldScreen& screen = overlay.Screen();
    screen.Fades[1] = ActiveFade(80, 80, 0, 2);
    screen.Fades[0] = ActiveFade(40, 40, 40, 1);
    screen.MarkerColours[0] = {255, 110, 40};
    screen.MarkerColours[7] = {128, 128, 128};
    screen.MarkerColours[8] = {80, 200, 255};
    screen.Markers = {{0, 60, 100}, {7, 150, 40}, {8, 200, 104}, {8, 260, 180}};
    const std::uint32_t count = overlay.Build(0);
    ASSERT_EQ(Describe(overlay.Layer, count), "fade1 fade0 marker*4 |");
    ExpectReviewed(overlay.Layer, *vram, "overlay-fades-markers");
}

} // namespace
} // namespace Varnoth
