// The field picture raster pass: what it draws on Mesa's software rasteriser (exact values: the fixtures
// sample texel centres or blocks of one colour, and every blend lands on a whole step), and its buffers,
// parameters and states on the recording device.

#include "Private/Rendering/FieldPicturePasses.h"
#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/RenderResources.h"
#include "core/graphics/TextureWindow.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Rendering/ScreenDrawReference.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::Describe, Support::ExpectPicture, Support::PixelAt, Support::Value;

// Alpha 77 shows that the passes keep the target's alpha.
constexpr FRgbaColour Background{66, 140, 206, 77};
// The three channels are multiples of 8, so the scales 0.5, 0.25 and 0.125 used below give whole
// numbers: at 0.125 the colour is 25, 20, 10. A channel that is no multiple of 8 would bring
// rounding into the exact comparisons.
constexpr FRgbaColour SourceColour{200, 160, 80, 255};
// Both sides are powers of two, so the factors 1/32 and 1/16 that DrawOf derives from them are
// exact in a float.
constexpr Gpu::FIntPoint TargetSize{32, 16};

// Pixels lie row by row, four bytes each, with no padding between rows. In a picture 32 wide,
// pixel (12, 1) starts at byte (1 * 32 + 12) * 4 = 176. x and y must lie inside the picture,
// because the offset is used as computed.
void SetPixel(FRgbaImage& picture, std::int32_t x, std::int32_t y, const FRgbaColour& c)
{
    std::uint8_t* p =
        picture.Pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.Width) +
                                 static_cast<std::size_t>(x)) *
                                    4;
    p[0] = c.R;
    p[1] = c.G;
    p[2] = c.B;
    p[3] = c.A;
}

// The cast cuts off any fraction, so the result matches a drawn picture only where the products
// are whole, such as 160 * 0.125 = 20. The alpha of 255 does not reach a comparison:
// OverBackground replaces it with the background's.
FRgbaColour Scaled(const FRgbaColour& c, float scale)
{
    const auto at = [scale](std::uint8_t v)
    { return static_cast<std::uint8_t>(static_cast<float>(v) * scale); };
    return {at(c.R), at(c.G), at(c.B), 255};
}

// The colour of a pixel drawn over the background: red, green and blue drawn, the alpha kept.
FRgbaColour OverBackground(const FRgbaColour& c)
{
    return {c.R, c.G, c.B, Background.A};
}

// The six vertices of a rectangle (x0, y0)-(x1, y1) sampling (u0, v0)-(u1, v1).
std::vector<FFieldPictureVertex> Quad(float x0, float y0, float x1, float y1, float u0 = 0.0f,
                                      float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f)
{
    // Two triangles that share the diagonal from (x1, y0) to (x0, y1) and wind the same way. With
    // the default texture points, 0 to 1, and the source placement of DrawOf, a quad samples only
    // the corner of the source up to 1/32 by 1/16 of its size, so the defaults suit sources of a
    // single colour.
    return {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x0, y1, u0, v1},
            {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
}

// A draw of the vertices over the target of the fixtures, with the source stretched over the target.
FFieldPictureDraw DrawOf(const std::vector<FFieldPictureVertex>& vertices,
                         const std::vector<float>& shades = {})
{
    // The draw keeps bare pointers into the caller's vectors. Both vectors must stay alive and
    // unchanged in size until the draw has been run, so callers hold them in named locals rather
    // than pass temporaries.
    FFieldPictureDraw draw;
    draw.Vertices = vertices.data();
    draw.VertexCount = static_cast<std::uint32_t>(vertices.size());
    // Without shades the pointer is null and the count 0. That also keeps the default argument, a
    // temporary that ends with the call, from being pointed into.
    draw.Shades = shades.empty() ? nullptr : shades.data();
    draw.ShadeCount = static_cast<std::uint32_t>(shades.size());
    // A placement is scale x, scale y, offset x, offset y. Here vertices are already in target
    // pixels and stay where they are, while texture points are divided by the target's size to
    // become fractions of the source: u = 16 gives 16 / 32 = 0.5, the middle of the source,
    // whatever its size in texels.
    draw.Placement = {1.0f, 1.0f, 0.0f, 0.0f};
    draw.SourcePlacement = {1.0f / static_cast<float>(TargetSize.X), 1.0f / static_cast<float>(TargetSize.Y),
                            0.0f, 0.0f};
    return draw;
}

// The whole target, each vertex sampling the source at its own point (u, v = x, y).
std::vector<FFieldPictureVertex> WholeTarget()
{
    const auto w = static_cast<float>(TargetSize.X);
    const auto h = static_cast<float>(TargetSize.Y);
    return Quad(0.0f, 0.0f, w, h, 0.0f, 0.0f, w, h);
}

using FAddPasses =
    std::function<void(Gpu::FRenderGraphBuilder&, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target)>;

// Runs the passes from a source made of `source` (none when it is empty) into a target that starts as
// `start`, and reads the target back.
Support::FDrawnPicture DrawOnQueue(Gpu::FRenderCommandQueue& queue, const FRgbaImage& source,
                                   const FRgbaImage& start, const FAddPasses& add)
{
    Gpu::FGpuTextureDesc target = Support::PictureDesc("FieldPictureTarget");
    // The target's clear colour: 51, 102, 153, 255 in 8 bits.
    target.Clear.Colour = {0.2f, 0.4f, 0.6f, 1.0f};
    return Support::DrawOnQueue(
        queue, std::move(target), start,
        [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* to)
        {
            // An image without width yields a null texture, not an empty one. This is how the
            // tests for a missing source reach the passes with null.
            Gpu::FRdgTexture* from =
                source.Width > 0
                    ? Support::UploadPicture(graph, Support::PictureDesc("FieldPictureSource", false), source)
                    : nullptr;
            add(graph, from, to);
        });
}

// The target starts filled with Background at the size asked for. DrawOf fits its source placement
// to the 32 x 16 default, so a test that passes another size also has to set Placement and
// SourcePlacement itself.
Support::FDrawnPicture Draw(Gpu::FRenderCommandQueue& queue, const FRgbaImage& source,
                            const FFieldPictureDraw& draw, Gpu::FIntPoint targetSize = TargetSize)
{
    return DrawOnQueue(queue, source, Support::MakeFilledPicture(targetSize.X, targetSize.Y, Background),
                       [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* from, Gpu::FRdgTexture* to)
                       { AddFieldPictureDraw(graph, from, to, draw); });
}

// The tests of this suite share one GL queue, fetched once and not owned by the fixture. Queue()
// dereferences Started->Queue, so the skip macro has to stand ahead of the first use of Queue() in
// each test, where it ends the test on a machine without a usable device.
class FieldPicturePassOnGpu : public testing::Test
{
  protected:
    static void SetUpTestSuite() { Started = &RenderingTest::ModuleShaderGlQueue(); }
    static Gpu::FRenderCommandQueue& Queue() { return *Started->Queue; }

    static Support::FTestQueue* Started;
};
Support::FTestQueue* FieldPicturePassOnGpu::Started = nullptr;

// Whole triangles are counted by rounding down: 7 / 3 leaves two triangles and one spare vertex.
// The spare must neither stop the draw nor show up in the picture.
TEST_F(FieldPicturePassOnGpu, ASevenVertexMeshDrawsItsTwoWholeTriangles)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // The upper left half of the left square and the upper right half of the right square (their long
    // edges between pixel centres); the seventh vertex starts a triangle that is never finished.
    const std::vector<FFieldPictureVertex> vertices = {
        {0, 0, 0, 0},   {16.5f, 0, 16.5f, 0},   {0, 16.5f, 0, 16.5f}, {15.5f, 0, 15.5f, 0},
        {32, 0, 32, 0}, {32, 16.5f, 32, 16.5f}, {0, 16, 0, 16}};
    const Support::FDrawnPicture drawn =
        Draw(Queue(), Support::MakeFilledPicture(8, 8, SourceColour), DrawOf(vertices));
    EXPECT_EQ(drawn.PassNames.size(), 1u);
    ExpectPicture(
        drawn.Picture,
        [](std::int32_t x, std::int32_t y)
        {
            // The centre of pixel (x, y) is (x + 0.5, y + 0.5), so x + y + 1 < 16.5 becomes x + y
            // <= 15. Pixel (15, 0) has the sum 16 and is drawn; (15, 1) has 17 and is not. The
            // half-pixel shift of the edge keeps centres off it, so the outcome does not hang on
            // the rasteriser's rule for ties.
            const bool first = x + y <= 15;             // pixel centres inside x + y < 16.5
            const bool second = x >= 16 && y <= x - 16; // inside y < x - 15.5
            return first || second ? OverBackground(SourceColour) : Background;
        },
        "seven vertices");
}

TEST_F(FieldPicturePassOnGpu, ShadesScaleTheTexelsOnlyWhenThereIsOnePerVertex)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // Left square shaded 0.5, right square 0.25.
    std::vector<FFieldPictureVertex> vertices = Quad(0, 0, 16, 16);
    // The right square is appended after the left, so vertices 0 to 5 and shades 0 to 5 belong to
    // the left, 6 to 11 to the right. The six shades of a square are equal, so interpolation
    // across its triangles cannot change them.
    const std::vector<FFieldPictureVertex> right = Quad(16, 0, 32, 16);
    vertices.insert(vertices.end(), right.begin(), right.end());
    const std::vector<float> perVertex = {0.5f,  0.5f,  0.5f,  0.5f,  0.5f,  0.5f,
                                          0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
    // Eleven shades for twelve vertices. The expected result is that the shades are dropped as a
    // whole, not that the last vertex alone goes unshaded.
    const std::vector<float> oneShort(perVertex.begin(), perVertex.end() - 1);
    struct FCase
    {
        const char* What;
        std::vector<float> Shades;
        float ColorScale;
        float Left;
        float Right;
    };
    // Shade and colour scale multiply: in the second case the left half is 0.5 * 0.5 = 0.25,
    // turning 200, 160, 80 into 50, 40, 20, and the right half is 0.25 * 0.5 = 0.125. The third
    // case shows that the colour scale still applies when the shades are dropped, as both halves
    // come out at 0.5.
    const FCase cases[] = {
        {"a shade a vertex", perVertex, 1.0f, 0.5f, 0.25f},
        {"with a colour scale", perVertex, 0.5f, 0.25f, 0.125f},
        {"one shade short: unshaded", oneShort, 0.5f, 0.5f, 0.5f},
        {"no shades: unshaded", {}, 1.0f, 1.0f, 1.0f},
    };
    for (const FCase& c : cases)
    {
        FFieldPictureDraw draw = DrawOf(vertices, c.Shades);
        draw.ColorScale = c.ColorScale;
        const Support::FDrawnPicture drawn =
            Draw(Queue(), Support::MakeFilledPicture(4, 4, SourceColour), draw);
        ExpectPicture(
            drawn.Picture,
            [&c](std::int32_t x, std::int32_t)
            { return OverBackground(Scaled(SourceColour, x < 16 ? c.Left : c.Right)); },
            c.What);
    }
}

TEST_F(FieldPicturePassOnGpu, EachModeBlendsAsItsTableSays)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // Columns 0 to 11 one colour, 12 to 23 black, 24 to 31 near black (blue 2): drawn even in mode 1.
    constexpr FRgbaColour colour{60, 120, 40, 255};
    constexpr FRgbaColour black{0, 0, 0, 255};
    // Blue 2 is one step that tells a test for exact black from one with a tolerance. It is even,
    // so the mix with the background's 206 stays whole: (206 + 2) / 2 = 104.
    constexpr FRgbaColour nearBlack{0, 0, 2, 255};
    // The source has the target's size and WholeTarget lets each vertex sample its own point, so a
    // pixel centre falls on a texel centre. Filtering therefore does not smear the column borders
    // at 12 and 24.
    FRgbaImage source = Support::MakeFilledPicture(TargetSize.X, TargetSize.Y, colour);
    for (std::int32_t y = 0; y < TargetSize.Y; ++y)
        for (std::int32_t x = 12; x < TargetSize.X; ++x)
            SetPixel(source, x, y, x < 24 ? black : nearBlack);
    // The expected colours for the three column bands. For the first band, adding gives 66 + 60 =
    // 126, 140 + 120 = 260 held to 255, and 206 + 40 = 246; mixing gives 126 / 2 = 63, 260 / 2 =
    // 130 and 246 / 2 = 123. Black leaves the background alone in the additive mode as well,
    // because it adds zero, but the mix darkens it to half.
    struct FCase
    {
        std::uint8_t Mode;
        FRgbaColour OverColour;
        FRgbaColour OverBlack;
        FRgbaColour OverNearBlack;
    };
    // Background 66, 140, 206: the sum saturates, the even mix halves the (even) sums.
    const FCase cases[] = {
        {FieldPictureMode::Opaque, {60, 120, 40, 77}, {0, 0, 0, 77}, {0, 0, 2, 77}},
        {FieldPictureMode::BlackTransparent, {60, 120, 40, 77}, Background, {0, 0, 2, 77}},
        {FieldPictureMode::Additive, {126, 255, 246, 77}, Background, {66, 140, 208, 77}},
        {FieldPictureMode::Mix, {63, 130, 123, 77}, {33, 70, 103, 77}, {33, 70, 104, 77}},
    };
    for (const FCase& c : cases)
    {
        // Declared ahead of the draw in the same scope, because the draw points into it and must
        // not outlive it.
        const std::vector<FFieldPictureVertex> vertices = WholeTarget();
        FFieldPictureDraw draw = DrawOf(vertices);
        draw.Mode = c.Mode;
        const Support::FDrawnPicture drawn = Draw(Queue(), source, draw);
        ExpectPicture(
            drawn.Picture,
            [&c](std::int32_t x, std::int32_t) {
                return x < 12 ? c.OverColour : x < 24 ? c.OverBlack : c.OverNearBlack;
            },
            "mode " + std::to_string(c.Mode));
    }
}

TEST_F(FieldPicturePassOnGpu, ClearTargetClearsToTheTargetsClearColourFirst)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // These bytes are the clear colour that DrawOnQueue gives the target, times 255: 0.2 * 255 =
    // 51, 0.4 * 255 = 102, 0.6 * 255 = 153. The two places have to change together.
    const FRgbaColour cleared{51, 102, 153, 255};
    const std::vector<FFieldPictureVertex> vertices = Quad(8, 4, 24, 12);
    for (const bool clear : {false, true})
    {
        FFieldPictureDraw draw = DrawOf(vertices);
        draw.ClearTarget = clear ? 1 : 0;
        const Support::FDrawnPicture drawn =
            Draw(Queue(), Support::MakeFilledPicture(4, 4, SourceColour), draw);
        // The clear reaches the whole target, not just the quad's area, so outside the quad the
        // colour underneath shows in both cases.
        const FRgbaColour under = clear ? cleared : Background;
        ExpectPicture(
            drawn.Picture,
            [&](std::int32_t x, std::int32_t y)
            {
                const bool inside = x >= 8 && x < 24 && y >= 4 && y < 12;
                // The drawn pixels take their alpha from what lies underneath: 255 after the
                // clear, 77 without it. The clear writes alpha, the draw does not.
                return inside ? FRgbaColour{SourceColour.R, SourceColour.G, SourceColour.B, under.A} : under;
            },
            clear ? "cleared" : "kept");
    }
}

TEST_F(FieldPicturePassOnGpu, TheScissorHoldsTheDrawing)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    struct FCase
    {
        const char* What;
        std::uint8_t Scissor;
        std::array<std::int32_t, 4> Rect;
        // The area expected to be drawn, with Min inside and Max outside it. The empty rectangle
        // of the last case contains no pixel, so the whole background is expected to remain.
        Gpu::FIntRect Drawn;
    };
    // The four numbers are left, top, right and bottom, not a size: {8, 4, 24, 12} lets columns 8
    // to 23 and rows 4 to 11 through. The first case passes that same rectangle with the flag off,
    // so it must be ignored. Reversed corners are not swapped into order; they give an empty area.
    const FCase cases[] = {
        {"off", 0, {8, 4, 24, 12}, {{0, 0}, TargetSize}},
        {"inside the target", 1, {8, 4, 24, 12}, {{8, 4}, {24, 12}}},
        {"past every edge: held to the target", 1, {-10, -10, 1000, 1000}, {{0, 0}, TargetSize}},
        {"upside down: nothing", 1, {24, 12, 8, 4}, {}},
    };
    for (const FCase& c : cases)
    {
        const std::vector<FFieldPictureVertex> vertices = WholeTarget();
        FFieldPictureDraw draw = DrawOf(vertices);
        draw.Scissor = c.Scissor;
        draw.ScissorRect = c.Rect;
        const Support::FDrawnPicture drawn =
            Draw(Queue(), Support::MakeFilledPicture(4, 4, SourceColour), draw);
        ExpectPicture(
            drawn.Picture,
            [&c](std::int32_t x, std::int32_t y)
            {
                const bool inside =
                    x >= c.Drawn.Min.X && x < c.Drawn.Max.X && y >= c.Drawn.Min.Y && y < c.Drawn.Max.Y;
                return inside ? OverBackground(SourceColour) : Background;
            },
            c.What);
    }
}

TEST_F(FieldPicturePassOnGpu, AnIdentityMeshReproducesTheSourceOnATargetOfAnotherSize)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // The screen wave's mesh at rest: two triangles over the 320 x 224 console picture, each point sampling
    // itself, placed over the whole target and taking the whole source.
    const std::vector<FFieldPictureVertex> mesh = Quad(0, 0, 320, 224, 0, 0, 320, 224);
    // The source in blocks of 4 x 4 texels, each its own colour.
    const auto blockColour = [](std::int32_t bx, std::int32_t by)
    {
        // With 48 x 32 texels, bx runs to 11 and by to 7, so the channels peak at 230, 215 and 147
        // and none wraps. Red identifies the column of blocks and green the row, so a shifted
        // picture shows up.
        return FRgbaColour{static_cast<std::uint8_t>(bx * 20 + 10), static_cast<std::uint8_t>(by * 30 + 5),
                           static_cast<std::uint8_t>((bx + by) * 8 + 3), 255};
    };
    struct FCase
    {
        const char* What;
        Gpu::FIntPoint Source;
        Gpu::FIntPoint Target;
        std::int32_t TargetBlock; // target pixels a source block covers
    };
    // A block is 4 texels wide: at 96 / 48 = 2 it covers 8 target pixels, at 24 / 48 = 0.5 it
    // covers 2.
    const FCase cases[] = {
        {"twice the size", {48, 32}, {96, 64}, 8},
        {"half the size", {48, 32}, {24, 16}, 2},
    };
    for (const FCase& c : cases)
    {
        FRgbaImage source = Support::MakeFilledPicture(c.Source.X, c.Source.Y, {});
        for (std::int32_t y = 0; y < c.Source.Y; ++y)
            for (std::int32_t x = 0; x < c.Source.X; ++x)
                SetPixel(source, x, y, blockColour(x / 4, y / 4));
        FFieldPictureDraw draw = DrawOf(mesh);
        // Mesh points are in console units, not target pixels, so this scale takes x = 320 to the
        // target's right edge and y = 224 to its bottom. The source placement below takes the same
        // points to 1.0, the far edge of the source, whatever size either picture has.
        draw.Placement = {static_cast<float>(c.Target.X) / 320.0f, static_cast<float>(c.Target.Y) / 224.0f,
                          0.0f, 0.0f};
        draw.SourcePlacement = {1.0f / 320.0f, 1.0f / 224.0f, 0.0f, 0.0f};
        const Support::FDrawnPicture drawn = Draw(Queue(), source, draw, c.Target);
        // Halved, every pixel samples the middle of two texels of one block. Doubled, the pixels of a block
        // whose bilinear samples stay in it (not the first or last column or row of its 8) are exact.
        const std::int32_t n = c.TargetBlock;
        ExpectPicture(
            drawn.Picture,
            [&](std::int32_t x, std::int32_t y)
            {
                // Doubled, pixel 8 has its centre at 8.5 / 2 = 4.25 texels, between the centres
                // 3.5 and 4.5 of two blocks, so it blends them. Pixel 9 lands at 4.75, between
                // texels 4 and 5 of one block. Halved, pixel 0 lands at 1.0, midway between texels
                // 0 and 1, so n = 2 needs no exception.
                const bool edge = n > 2 && (x % n == 0 || x % n == n - 1 || y % n == 0 || y % n == n - 1);
                // An edge pixel is compared with itself, which leaves it out of the check.
                return edge ? PixelAt(drawn.Picture, x, y) : OverBackground(blockColour(x / n, y / n));
            },
            c.What);
    }
}

TEST_F(FieldPicturePassOnGpu, PlacementAndSourcePlacementOffsetsMoveThePictureAndPickItsArea)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // Every source texel its own colour; a 32 x 32 mesh in target pixels moved by (16, 8), its texture
    // points moved by (8, 4) source texels, so that each pixel centre samples a texel centre.
    constexpr Gpu::FIntPoint sourceSize{48, 40};
    // Green passes 255 from row 37 on and wraps (37 * 7 + 2 = 261 becomes 5), but rows still
    // differ since 7 is odd. The draw samples columns 8 to 39 and rows 4 to 35, where neither red
    // nor green wraps.
    const auto texelColour = [](std::int32_t x, std::int32_t y)
    {
        return FRgbaColour{static_cast<std::uint8_t>(x * 5 + 1), static_cast<std::uint8_t>(y * 7 + 2),
                           static_cast<std::uint8_t>((x * 3 + y * 11) & 255), 255};
    };
    FRgbaImage source = Support::MakeFilledPicture(sourceSize.X, sourceSize.Y, {});
    for (std::int32_t y = 0; y < sourceSize.Y; ++y)
        for (std::int32_t x = 0; x < sourceSize.X; ++x)
            SetPixel(source, x, y, texelColour(x, y));
    const std::vector<FFieldPictureVertex> vertices = Quad(0, 0, 32, 32, 0, 0, 32, 32);
    FFieldPictureDraw draw = DrawOf(vertices);
    draw.Placement = {1.0f, 1.0f, 16.0f, 8.0f};
    // The offsets are fractions of the source, so a shift in texels is divided by the source's
    // size, whereas the offsets of Placement are in target pixels.
    draw.SourcePlacement = {1.0f / 48.0f, 1.0f / 40.0f, 8.0f / 48.0f, 4.0f / 40.0f};
    const Support::FDrawnPicture drawn = Draw(Queue(), source, draw, {64, 48});
    ExpectPicture(
        drawn.Picture,
        [&](std::int32_t x, std::int32_t y)
        {
            const bool inside = x >= 16 && x < 48 && y >= 8 && y < 40;
            // Pixel (16, 8) has its centre at (16.5, 8.5), which is mesh point (0.5, 0.5) once the
            // move is taken off. Eight and four texels further on, it samples the centre of texel
            // (8, 4), hence x - 8 and y - 4.
            return inside ? OverBackground(texelColour(x - 8, y - 4)) : Background;
        },
        "moved");
}

// A picture each of whose pixels is its own colour.
FRgbaImage CoordinatePicture(std::int32_t width, std::int32_t height)
{
    FRgbaImage picture = Support::MakeFilledPicture(width, height, {});
    // Red and green hold the low eight bits of x and y, and blue holds what lies above them, so
    // sizes up to 1024 stay unique. Pixel (700, 300) gets red 188, green 44 and blue 128 + 16 + 8
    // = 152. Without the high bits, columns 0 and 256 could not be told apart.
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            SetPixel(picture, x, y,
                     {static_cast<std::uint8_t>(x & 255), static_cast<std::uint8_t>(y & 255),
                      static_cast<std::uint8_t>(((x >> 8) << 6) | ((y >> 8) << 4) | ((x + y) & 15)), 255});
    return picture;
}

TEST_F(FieldPicturePassOnGpu, TheConsolePictureFitsTheRectanglesHeightCentredAcrossIt)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // The mesh of the whole console picture, each point sampling itself, over a source that covers the
    // rectangle: the picture lands at scale 2, beside margins of what the height leaves over.
    FFieldPictureData mesh;
    mesh.Vertices = Quad(0, 0, 320, 224, 0, 0, 320, 224);
    struct FCase
    {
        const char* What;
        Gpu::FIntPoint Target;
        Gpu::FIntRect Rect;
        std::int32_t Margin;
    };
    // The scale comes from the height alone: 448 / 224 = 2, which makes the picture 320 * 2 = 640
    // wide. In a rectangle 800 wide that leaves (800 - 640) / 2 = 80 on either side.
    const FCase cases[] = {
        {"640 x 448: no margins", {640, 448}, {{0, 0}, {640, 448}}, 0},
        {"800 x 448, moved: 80 on each side", {816, 456}, {{8, 4}, {808, 452}}, 80},
    };
    for (const FCase& c : cases)
    {
        // The source is as large as the rectangle, margins included, so one source texel matches
        // one target pixel.
        const FRgbaImage source = CoordinatePicture(c.Rect.Width(), c.Rect.Height());
        const Support::FDrawnPicture drawn =
            DrawOnQueue(Queue(), source, Support::MakeFilledPicture(c.Target.X, c.Target.Y, Background),
                        [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* from, Gpu::FRdgTexture* to)
                        { AddFieldPicturePasses(graph, from, mesh, to, c.Rect); });
        ExpectPicture(
            drawn.Picture,
            [&](std::int32_t x, std::int32_t y)
            {
                const std::int32_t left = c.Rect.Min.X + c.Margin;
                const bool inside = x >= left && x < left + 640 && y >= c.Rect.Min.Y && y < c.Rect.Max.Y;
                // The source is anchored to the rectangle, not to the console picture inside it.
                // In the second case the first drawn pixel, (88, 4), shows source texel (80, 0),
                // not (0, 0); the margins keep the background.
                return inside ? OverBackground(PixelAt(source, x - c.Rect.Min.X, y - c.Rect.Min.Y))
                              : Background;
            },
            c.What);
    }
}

TEST_F(FieldPicturePassOnGpu, TheCopyPassStretchesTheWholeSourceOverTheRectangle)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // Four texels stretched over a 16 x 16 square: the outer 4 x 4 pixels of each corner sample only their
    // corner's texel (bilinear, clamped), the pixels between blend.
    const std::array<FRgbaColour, 4> texels{
        FRgbaColour{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 200, 255}};
    FRgbaImage source = Support::MakeFilledPicture(2, 2, {});
    for (std::int32_t i = 0; i < 4; ++i)
        SetPixel(source, i % 2, i / 2, texels[static_cast<std::size_t>(i)]);
    const Gpu::FIntRect rect{{8, 0}, {24, 16}};
    const Support::FDrawnPicture drawn =
        DrawOnQueue(Queue(), source, Support::MakeFilledPicture(TargetSize.X, TargetSize.Y, Background),
                    [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* from, Gpu::FRdgTexture* to)
                    { AddFieldPictureCopyPass(graph, from, to, rect); });
    EXPECT_EQ(drawn.PassNames.size(), 1u);
    ExpectPicture(
        drawn.Picture,
        [&](std::int32_t x, std::int32_t y)
        {
            // Testing x is enough, because the rectangle spans the target's full height, rows 0 to
            // 15.
            if (x < rect.Min.X || x >= rect.Max.X)
                return Background;
            const std::int32_t u = x - rect.Min.X;
            // Each texel covers 8 pixels, so the texel centres lie at 4 and 12. Pixel 3 has its
            // centre at 3.5, before the first texel centre, and is clamped to that texel; pixel 4,
            // at 4.5, already blends. On the far side 11.5 still blends and 12.5 is clamped.
            // Blended pixels are compared with themselves and so left out.
            if ((u >= 4 && u < 12) || (y >= 4 && y < 12))
                return PixelAt(drawn.Picture, x, y); // blended between texels
            return OverBackground(texels[static_cast<std::size_t>((u >= 12 ? 1 : 0) + (y >= 12 ? 2 : 0))]);
        },
        "stretched");
}

// The pass on the recording device: its buffers, its draw with the states and parameter values.
class FieldPicturePassStructure : public testing::Test
{
  protected:
    // Tests with several cases call this again for each case. It replaces the queue and its
    // recording, so buffers and draws of earlier cases do not add to the counts of the next one.
    void SetUp() override
    {
        Test = Support::StartRecordingQueue(false, ModuleShaderDeclarations(), ModuleShaderSources());
        ASSERT_TRUE(Test.Queue) << Test.SkipReason;
    }

    // Returns the number of passes added, which is what the tests of this suite check. Uploading
    // the source does not count towards it: a draw with a source but no whole triangle is expected
    // to give 0.
    std::size_t Run(const FFieldPictureDraw& draw, bool withSource = true)
    {
        const FRgbaImage source = withSource ? Support::MakeFilledPicture(4, 4, SourceColour) : FRgbaImage{};
        return Draw(*Test.Queue, source, draw).PassNames.size();
    }

    // Keeps the order of the recording, on which the tests rely: vertices come first, shades
    // second.
    std::vector<Gpu::FRecordedCall> BuffersMade() const
    {
        std::vector<Gpu::FRecordedCall> out;
        for (const Gpu::FRecordedCall& call : Test.Recording->Calls())
            if (call.Kind == "create buffer")
                out.push_back(call);
        return out;
    }

    Support::FTestQueue Test;
};

TEST_F(FieldPicturePassStructure, OneDrawOfTheWholeTrianglesWithTheStatesOfItsMode)
{
    // The three states build on one another, so the mask that leaves alpha unwritten carries over
    // to all of them. The sum adds the source to the full target. The mix weights both by the
    // source's alpha, which the shader outputs as 0.5: 0.5 * 60 + 0.5 * 66 = 63.
    Gpu::FBlendState replace;
    replace.WriteMask = Gpu::ColourWriteRgb;
    Gpu::FBlendState sum = replace;
    sum.Enabled = true;
    sum.ColourDestination = Gpu::EBlendFactor::One;
    Gpu::FBlendState mix = sum;
    mix.ColourSource = Gpu::EBlendFactor::SourceAlpha;
    mix.ColourDestination = Gpu::EBlendFactor::InverseSourceAlpha;
    struct FCase
    {
        std::uint8_t Mode;
        Gpu::FBlendState Blend;
        std::uint32_t BlackIsTransparent;
        float OutputAlpha;
    };
    // Mode 1 has the same blend state as mode 0 and differs by a shader parameter, since leaving
    // out black is decided per texel. Mode 3 is the one case with an output alpha of 0.5. Mode 7
    // stands for an unknown number and is drawn like mode 0.
    const FCase cases[] = {
        {0, replace, 0, 1.0f}, {1, replace, 1, 1.0f}, {2, sum, 0, 1.0f},
        {3, mix, 0, 0.5f},     {7, replace, 0, 1.0f},
    };
    std::vector<FFieldPictureVertex> vertices = Quad(0, 0, 8, 8);
    vertices.push_back({1, 2, 3, 4}); // seven
    const std::vector<float> shades(7, 0.5f);
    for (const FCase& c : cases)
    {
        SetUp();
        FFieldPictureDraw draw = DrawOf(vertices, shades);
        // The eight placement values differ from one another, so swapped components or swapped
        // parameters would fail the comparisons below.
        draw.Placement = {2.0f, 3.0f, 4.0f, 5.0f};
        draw.SourcePlacement = {0.25f, 0.5f, 0.125f, 0.0625f};
        draw.ColorScale = 0.75f;
        draw.Mode = c.Mode;
        draw.Scissor = 1;
        draw.ScissorRect = {2, 3, 40, 9};
        const std::string where = "mode " + std::to_string(c.Mode);
        EXPECT_EQ(Run(draw), 1u) << where;

        const std::vector<Gpu::FRecordedCall> buffers = BuffersMade();
        ASSERT_EQ(buffers.size(), 2u) << where;
        EXPECT_EQ(buffers[0].Name, "FieldPictureVertices") << where;
        // The buffers hold all seven vertices, 7 * 16 = 112 bytes, and seven shades, 7 * 4 = 28
        // bytes. The rounding down to whole triangles affects only the vertex count of the draw.
        EXPECT_EQ(buffers[0].Detail, "112 bytes with data") << where;
        EXPECT_EQ(buffers[1].Name, "FieldPictureShades") << where;
        EXPECT_EQ(buffers[1].Detail, "28 bytes with data") << where;

        const std::vector<Gpu::FRecordedDraw> draws = Test.Recording->Draws();
        ASSERT_EQ(draws.size(), 1u) << where;
        const Gpu::FRecordedDraw& d = draws[0];
        EXPECT_EQ(d.VertexShader, "FFieldPictureVS#0") << where;
        EXPECT_EQ(d.PixelShader, "FFieldPicturePS#0") << where;
        EXPECT_EQ(d.Targets, std::vector<std::string>{"FieldPictureTarget"}) << where;
        // The viewport stays the whole target even with the scissor on, so the scissor cuts the
        // mesh without moving or scaling it.
        EXPECT_EQ(d.Viewport, (Gpu::FIntRect{{0, 0}, TargetSize})) << where;
        EXPECT_TRUE(d.ScissorEnabled) << where;
        EXPECT_EQ(d.Scissor, (Gpu::FIntRect{{2, 3}, {32, 9}})) << where << ": held to the target";
        EXPECT_EQ(d.Blend, c.Blend) << where;
        EXPECT_EQ(d.DepthStencil, Gpu::FDepthStencilState{}) << where;
        EXPECT_EQ(d.FirstVertex, 0u) << where;
        EXPECT_EQ(d.VertexCount, 6u) << where << ": seven vertices make two triangles";
        EXPECT_EQ(d.InstanceCount, 1u) << where;
        ASSERT_EQ(d.Buffers.size(), 2u) << where;
        EXPECT_EQ(d.Buffers[0].second, "FieldPictureVertices") << where;
        EXPECT_EQ(d.Buffers[1].second, "FieldPictureShades") << where;
        ASSERT_EQ(d.Textures.size(), 1u) << where;
        EXPECT_EQ(d.Textures[0].second, "FieldPictureSource") << where;

        const Gpu::FShaderDeclaration& vs = FFieldPictureVS::Declaration();
        const Gpu::FShaderDeclaration& ps = FFieldPicturePS::Declaration();
        const Gpu::FFloat4 placement = Value<Gpu::FFloat4>(d, vs, "Placement");
        EXPECT_EQ((std::array{placement.X, placement.Y, placement.Z, placement.W}), draw.Placement) << where;
        const Gpu::FFloat4 sourcePlacement = Value<Gpu::FFloat4>(d, vs, "SourcePlacement");
        EXPECT_EQ((std::array{sourcePlacement.X, sourcePlacement.Y, sourcePlacement.Z, sourcePlacement.W}),
                  draw.SourcePlacement)
            << where;
        const Gpu::FFloat2 targetSize = Value<Gpu::FFloat2>(d, vs, "TargetSize");
        EXPECT_EQ(targetSize.X, 32.0f) << where;
        EXPECT_EQ(targetSize.Y, 16.0f) << where;
        EXPECT_EQ(Value<std::uint32_t>(d, vs, "bShaded"), 1u) << where;
        EXPECT_EQ(Value<float>(d, ps, "ColorScale"), 0.75f) << where;
        EXPECT_EQ(Value<std::uint32_t>(d, ps, "bBlackIsTransparent"), c.BlackIsTransparent) << where;
        EXPECT_EQ(Value<float>(d, ps, "OutputAlpha"), c.OutputAlpha) << where;
    }
}

TEST_F(FieldPicturePassStructure, ShadesOfAnotherCountBecomeOneShadeUnshaded)
{
    // Six vertices with seven shades: too many is treated like too few. The shades are not cut
    // down to six; a buffer with a single shade of 4 bytes takes their place, and the flag tells
    // the shader not to use it.
    const std::vector<FFieldPictureVertex> vertices = Quad(0, 0, 8, 8);
    const std::vector<float> shades(7, 0.5f);
    EXPECT_EQ(Run(DrawOf(vertices, shades)), 1u);
    const std::vector<Gpu::FRecordedCall> buffers = BuffersMade();
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].Detail, "96 bytes with data");
    EXPECT_EQ(buffers[1].Name, "FieldPictureShades");
    EXPECT_EQ(buffers[1].Detail, "4 bytes with data");
    const std::vector<Gpu::FRecordedDraw> draws = Test.Recording->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(Value<std::uint32_t>(draws[0], FFieldPictureVS::Declaration(), "bShaded"), 0u);
}

TEST_F(FieldPicturePassStructure, ARasterInputPastItsBuffersDrawsOnlyWhatTheyHold)
{
    const std::vector<FFieldPictureVertex> vertices = Quad(0, 0, 8, 8);
    const std::vector<float> shades(6, 0.5f);
    const Support::FDrawnPicture drawn =
        DrawOnQueue(*Test.Queue, Support::MakeFilledPicture(4, 4, SourceColour),
                    Support::MakeFilledPicture(TargetSize.X, TargetSize.Y, Background),
                    [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target)
                    {
                        // Vertices for two quads claimed, one held; shades said to be there, a single one
                        // made.
                        const FFieldPictureBuffers whole = CreateFieldPictureBuffers(graph, vertices, shades);
                        const FFieldPictureBuffers unshaded = CreateFieldPictureBuffers(graph, vertices, {});
                        EXPECT_TRUE(whole.Shaded);
                        EXPECT_FALSE(unshaded.Shaded);
                        // The input contradicts its buffers on purpose: 12 vertices claimed where
                        // 6 are held, and the shaded flag set over a buffer with one shade. The
                        // pass is expected to go by the buffers' sizes, so it draws 6 vertices and
                        // clears the flag.
                        FFieldPictureRasterInput input;
                        input.Vertices = whole.Vertices;
                        input.Shades = unshaded.Shades;
                        input.TargetExtent = TargetSize;
                        input.VertexCount = 12;
                        input.Shaded = true;
                        AddFieldPictureRasterPass(graph, source, target, input);
                    });
    EXPECT_EQ(drawn.PassNames.size(), 1u);
    const std::vector<Gpu::FRecordedDraw> draws = Test.Recording->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].VertexCount, 6u);
    EXPECT_EQ(Value<std::uint32_t>(draws[0], FFieldPictureVS::Declaration(), "bShaded"), 0u)
        << "one shade cannot shade six vertices";
}

TEST_F(FieldPicturePassStructure, AnEmptySourceOrFewerThanThreeVerticesAddNoPass)
{
    const std::vector<FFieldPictureVertex> vertices = Quad(0, 0, 8, 8);
    EXPECT_EQ(Run(DrawOf(vertices), false), 0u) << "no source";
    FFieldPictureDraw two = DrawOf(vertices);
    two.VertexCount = 2;
    EXPECT_EQ(Run(two), 0u) << "no whole triangle";
    FFieldPictureDraw none = DrawOf(vertices);
    none.Vertices = nullptr;
    EXPECT_EQ(Run(none), 0u) << "a count without vertices";
    // The three runs share one recording, so these two lines cover all of them. No buffer at all
    // means the inputs are turned down before anything is created for them.
    EXPECT_TRUE(BuffersMade().empty());
    EXPECT_TRUE(Test.Recording->Draws().empty());
}

TEST_F(FieldPicturePassStructure, FieldPicturePassesPlaceTheMeshByTheRectangleInItsKindsMode)
{
    FFieldPictureData mesh;
    mesh.Vertices = Quad(0, 0, 320, 224, 0, 0, 320, 224);
    mesh.Shades.assign(6, 0.5f);
    mesh.MeshKind = FieldPictureMode::Mix;
    const Gpu::FIntRect rect{{3, 2}, {23, 16}}; // 20 x 14: scale 1/16, 20 / 2 - 14 x 160 / 224 = 0 left over
    const Support::FDrawnPicture drawn =
        DrawOnQueue(*Test.Queue, Support::MakeFilledPicture(4, 4, SourceColour),
                    Support::MakeFilledPicture(TargetSize.X, TargetSize.Y, Background),
                    [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* source, Gpu::FRdgTexture* target)
                    { AddFieldPicturePasses(graph, source, mesh, target, rect); });
    EXPECT_EQ(drawn.PassNames.size(), 1u);
    const std::vector<Gpu::FRecordedDraw> draws = Test.Recording->Draws();
    ASSERT_EQ(draws.size(), 1u);
    const Gpu::FRecordedDraw& d = draws[0];
    EXPECT_TRUE(d.ScissorEnabled);
    // The scissor is the rectangle itself, so parts of a mesh that reach beyond the console
    // picture can still draw in the margins but not outside the rectangle.
    EXPECT_EQ(d.Scissor, rect);
    const Gpu::FShaderDeclaration& vs = FFieldPictureVS::Declaration();
    const Gpu::FShaderDeclaration& ps = FFieldPicturePS::Declaration();
    const Gpu::FFloat4 placement = Value<Gpu::FFloat4>(d, vs, "Placement");
    // The scale is 14 / 224 = 0.0625. The picture is then 320 * 0.0625 = 20 wide, just the
    // rectangle's width, so the offsets are the rectangle's corner (3, 2). The x offset also
    // contains the centring, whose subtraction may leave a rounding remainder, hence the
    // tolerance.
    EXPECT_FLOAT_EQ(placement.X, 0.0625f);
    EXPECT_FLOAT_EQ(placement.Y, 0.0625f);
    EXPECT_NEAR(placement.Z, 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(placement.W, 2.0f);
    const Gpu::FFloat4 sourcePlacement = Value<Gpu::FFloat4>(d, vs, "SourcePlacement");
    // One mesh unit is 0.0625 target pixels, divided by the rectangle's size to become a fraction
    // of the source. Across the picture this adds up to 320 * 0.0625 / 20 = 1, the whole source.
    EXPECT_FLOAT_EQ(sourcePlacement.X, 0.0625f / 20.0f);
    EXPECT_FLOAT_EQ(sourcePlacement.Y, 0.0625f / 14.0f);
    EXPECT_NEAR(sourcePlacement.Z, 0.0f, 1e-6f);
    EXPECT_EQ(sourcePlacement.W, 0.0f);
    EXPECT_EQ(Value<std::uint32_t>(d, vs, "bShaded"), 1u);
    EXPECT_EQ(Value<float>(d, ps, "ColorScale"), 1.0f);
    EXPECT_EQ(Value<float>(d, ps, "OutputAlpha"), 0.5f) << "the mesh kind is the mode";
}

TEST_F(FieldPicturePassStructure, EmptyRectanglesMeshesAndMissingSourcesDrawNothing)
{
    FFieldPictureData mesh;
    mesh.Vertices = Quad(0, 0, 320, 224);
    const FFieldPictureData empty;
    struct FCase
    {
        const char* What;
        bool Copy; // the copy pass, else the field picture passes
        bool WithSource;
        const FFieldPictureData* Mesh;
        Gpu::FIntRect Rect;
    };
    // In the row with extreme corners, Max.X - Min.X does not fit in 32 bits; wrapped round it
    // would be 1 and pass for a valid width. The rectangle must still count as empty. The copy
    // rows carry a mesh that is not read.
    const FCase cases[] = {
        {"0 high", false, true, &mesh, {{0, 4}, {32, 4}}},
        {"0 wide", false, true, &mesh, {{5, 0}, {5, 16}}},
        {"upside down", false, true, &mesh, {{0, 16}, {32, 0}}},
        {"extreme corners, upside down", false, true, &mesh, {{INT32_MAX, 0}, {INT32_MIN, 16}}},
        {"no vertices", false, true, &empty, {{0, 0}, {32, 16}}},
        {"no source", false, false, &mesh, {{0, 0}, {32, 16}}},
        {"copy without a source", true, false, &mesh, {{0, 0}, {32, 16}}},
        {"copy into 0 high", true, true, &mesh, {{0, 4}, {32, 4}}},
    };
    for (const FCase& c : cases)
    {
        // A fresh recording for each case, so that a buffer made by one case is reported under its
        // own name and not under those that follow.
        SetUp();
        const FRgbaImage source =
            c.WithSource ? Support::MakeFilledPicture(4, 4, SourceColour) : FRgbaImage{};
        const Support::FDrawnPicture drawn = DrawOnQueue(
            *Test.Queue, source, Support::MakeFilledPicture(TargetSize.X, TargetSize.Y, Background),
            [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* from, Gpu::FRdgTexture* to)
            {
                if (c.Copy)
                    AddFieldPictureCopyPass(graph, from, to, c.Rect);
                else
                    AddFieldPicturePasses(graph, from, *c.Mesh, to, c.Rect);
            });
        EXPECT_TRUE(drawn.PassNames.empty()) << c.What;
        EXPECT_TRUE(BuffersMade().empty()) << c.What;
    }
}

} // namespace
} // namespace Varnoth
