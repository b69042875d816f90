// The screen draw pass: what it draws on Mesa's software rasteriser, pixel for pixel against the CPU
// reference at the source's own size and within a bound at twice and four times it (through ImageMagick's
// compare), the screen draw textures, and the pass's structure on the recording device.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/PipelineStates.h"
#include "Private/Rendering/ScreenDrawPass.h"
#include "core/graphics/DrawList.h"
#include "core/graphics/ScreenDrawList.h"
#include "core/graphics/TextureWindow.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Rendering/ScreenDrawReference.h"
#include "tests/support/base/TempFolder.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::Clut4, Support::Clut8, Support::Console, Support::Describe, Support::DirectColour,
    Support::ExpectSamePicture, Support::Image, Support::Page15, Support::Page4, Support::Page8,
    Support::PixelAt, Support::Value;

// Each colour channel is even, so its half is a whole number. Averaged with 60, 120 and 200 it
// gives 63, 130 and 203 without any rounding to disagree about.
constexpr FRgbaColour Background{66, 140, 206, 255};

// The video memory of the fixtures: the texture pages with the direct one 80 units wide, running across
// the column wrap.
void FillScreenDrawVram(FVram& vram, std::uint32_t seed = 0)
{
    // Tests with two sources give the second memory another seed, so that a quad read from the
    // wrong one shows up as a difference in the picture.
    Support::FillTexturePages(vram, 80, seed);
}

FScreenTextureAttributes Attributes(const FTexturePage& page, const FClutPosition& clut,
                                    std::uint8_t blendMode = 0, std::uint16_t source = 0)
{
    FScreenTextureAttributes attributes;
    attributes.Source = source;
    attributes.Page = page;
    // The mode goes into the copied page, so the shared page constants stay as they are. It is
    // part of what tells two descriptions apart: the same page and palette in another mode take a
    // slot of their own.
    attributes.Page.BlendMode = blendMode;
    attributes.Palette = clut;
    return attributes;
}

// Built as a shaded quad with four equal colours and then marked as not shaded. The position and
// size are narrowed to 16 bits, so they have to fit that range.
FScreenPrimitive FlatQuad(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          const FRgb& colour)
{
    FScreenPrimitive primitive;
    InitGouraudQuad(primitive,
                    {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                     static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)},
                    {colour, colour, colour, colour});
    primitive.Shaded = 0;
    return primitive;
}

// The default colour of 128 leaves texels as they are, because modulation computes texel x colour
// / 128.
FScreenPrimitive TexturedQuad(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              const FScreenTextureAttributes& attributes, std::uint8_t u, std::uint8_t v,
                              const FRgb& colour = {128, 128, 128})
{
    FScreenPrimitive primitive;
    InitScreenQuad(primitive, x, y, width, height, attributes, u, v, colour);
    return primitive;
}

// Flag 1 draws a textured primitive twice, first its opaque texels and then its blended ones,
// while flag 2 blends it whole. The mode given here serves untextured primitives; textured ones
// blend by the mode of their page, which is why the callers pass 0 for them.
FScreenPrimitive SemiTransparent(FScreenPrimitive primitive, std::uint8_t flag, std::uint8_t mode)
{
    primitive.SemiTransparent = flag;
    primitive.SemiMode = mode;
    return primitive;
}

// Runs the passes over a target that starts as `start` and reads it back.
Support::FDrawnPicture DrawOnQueue(Gpu::FRenderCommandQueue& queue, const FRgbaImage& start,
                                   const Support::FAddPasses& add)
{
    // The name matters: the structure test looks for "ScreenDrawTarget" among the targets of each
    // recorded draw.
    return Support::DrawOnQueue(queue, Support::PictureDesc("ScreenDrawTarget"), start, add);
}

// One call of the pass, for the GPU and the reference alike.
struct FDrawCall
{
    std::vector<FScreenPrimitive> Primitives;
    std::vector<FScreenPrimitive> Previous;
    std::vector<std::int32_t> MatchMap;
    float Fraction = 1.0f;
    std::size_t First = 0;
    // The largest value stands for the end of the list, since an end past the list is cut back to
    // its size. The structure test passes 1000 for nine primitives to the same effect.
    std::size_t End = static_cast<std::size_t>(-1);
    // Counted in pixels of the target, so Scaled multiplies it along with the rectangle. It moves
    // marked primitives and leaves the others where they are.
    std::int32_t XShift = 0;
    bool SkipMarked = false;
    // Where the SourceSize units land on the target. Drawing is cut to its rows but not to its
    // columns, so an unbounded quad can reach the target's left and right edges.
    Gpu::FIntRect TargetRect;
    Gpu::FIntPoint SourceSize;

    // The range points into this call's own vectors and copies nothing, so the call has to stay
    // alive and unchanged until the range has been used. With an empty match map the partner
    // pointers keep their defaults and the primitives are drawn as they stand.
    FScreenDrawRange Range() const
    {
        FScreenDrawRange range;
        range.Primitives = &Primitives;
        if (!MatchMap.empty())
        {
            range.OtherPrimitives = &Previous;
            range.MatchMap = &MatchMap;
        }
        range.Fraction = Fraction;
        range.First = First;
        range.End = End;
        range.XShift = XShift;
        range.SkipMarked = SkipMarked;
        return range;
    }
};

// The same calls scaled: target rectangles and the target `scale` times as large.
std::vector<FDrawCall> Scaled(std::vector<FDrawCall> calls, std::int32_t scale)
{
    // SourceSize and the primitives keep their units, so enlarging the rectangle alone is what
    // magnifies the drawing. At scale 2 the 96 x 64 units of the scene cover 192 x 128 pixels.
    for (FDrawCall& call : calls)
    {
        call.TargetRect.Min = {call.TargetRect.Min.X * scale, call.TargetRect.Min.Y * scale};
        call.TargetRect.Max = {call.TargetRect.Max.X * scale, call.TargetRect.Max.Y * scale};
        call.XShift *= scale;
    }
    return calls;
}

class ScreenDrawPassOnGpu : public testing::Test
{
  protected:
    // The queue is started once and shared by the tests of the suite. Just its address is kept
    // here, since the fixture does not own it.
    static void SetUpTestSuite() { Started = &RenderingTest::ModuleShaderGlQueue(); }

    // Draws the calls reading `vram` (through an FVramTexture) or the screen draw textures, on the GPU and
    // in the reference, over a target of `size` filled with the background.
    static std::pair<FRgbaImage, FRgbaImage> Draw(const std::vector<FDrawCall>& calls, Gpu::FIntPoint size,
                                                  const FVram* vram,
                                                  const FScreenDrawTextures* textures = nullptr)
    {
        // Stays null when no video memory is given, and the pass then receives a null pointer. The
        // calls must in that case be untextured or find their textures in the table.
        std::shared_ptr<FVramTexture> texture;
        if (vram)
        {
            texture = MakeVramTexture(*Started->Queue);
            FollowVram(*texture, *vram);
        }
        const FRgbaImage start = Support::MakeFilledPicture(size.X, size.Y, Background);
        // The lambda captures by reference, which holds because the picture is returned by this
        // same call, after the passes have run. They are added in the order of the calls, so a
        // later call draws over an earlier one, as in the loop for the reference.
        FRgbaImage gpu = DrawOnQueue(*Started->Queue, start,
                                     [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target)
                                     {
                                         for (const FDrawCall& call : calls)
                                             AddScreenDrawPass(graph, {textures, texture.get()}, call.Range(),
                                                               target, call.TargetRect, call.SourceSize);
                                     })
                             .Picture;
        // The streamed message is evaluated when the check fails and not otherwise, so the fault
        // is read just when there is one.
        EXPECT_FALSE(texture && texture->FirstFault) << texture->FirstFault->What();
        FRgbaImage reference = start;
        for (const FDrawCall& call : calls)
        {
            // The reference reads the video memory itself and not the texture made from it, so a
            // mistake in the upload shows up as a difference as well.
            const FOptionalError error = Support::DrawScreenDrawReference(
                reference, {textures, vram}, call.Range(), call.TargetRect, call.SourceSize);
            EXPECT_FALSE(error) << error->What();
        }
        return {std::move(gpu), std::move(reference)};
    }

    static Support::FTestQueue* Started;
};
// Null until SetUpTestSuite has run, so nothing may use it while static objects are being set up.
Support::FTestQueue* ScreenDrawPassOnGpu::Started = nullptr;

// Target and source share this size in most of the scenes, which puts one source unit on one
// pixel. The spot checks can then name pixels by the coordinates of the quads.
constexpr Gpu::FIntPoint SceneSize{96, 64};
constexpr Gpu::FIntRect WholeScene{{0, 0}, {96, 64}};

// Every way a primitive blends, in one mode: opaque untextured and textured quads, a semi-transparent
// textured quad drawn twice (its opaque texels, then its blended ones) over both, one drawn blended whole,
// and a semi-transparent untextured quad. No blended quad overlaps another, so that every mode 0 blend
// meets an even background.
FDrawCall BlendScene(std::uint8_t mode)
{
    FDrawCall call;
    // The first blended quad lies wholly on the flat one. The second, at (40, 16) to (72, 40),
    // crosses the flat quad, the textured quad and bare background, and the last two lie on
    // background alone. Textured quads take the mode through their page and the flat one through
    // its own field.
    call.Primitives = {
        FlatQuad(0, 0, 48, 40, {100, 60, 20}),
        TexturedQuad(48, 0, 32, 32, Attributes(Page4, Clut4), 0, 0),
        SemiTransparent(TexturedQuad(8, 8, 32, 32, Attributes(Page4, Clut4, mode), 0, 0), 1, 0),
        SemiTransparent(TexturedQuad(40, 16, 32, 24, Attributes(Page15, {}, mode), 0, 0), 2, 0),
        SemiTransparent(TexturedQuad(72, 40, 24, 24, Attributes(Page8, Clut8, mode), 3, 1), 1, 0),
        SemiTransparent(FlatQuad(16, 44, 40, 16, {60, 120, 200}), 1, mode),
    };
    call.TargetRect = WholeScene;
    call.SourceSize = SceneSize;
    return call;
}

TEST_F(ScreenDrawPassOnGpu, EveryBlendModeAndDrawPassMatchesTheReference)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillScreenDrawVram(vram);
    for (std::uint8_t mode = 0; mode < 4; ++mode)
    {
        const auto [gpu, reference] = Draw({BlendScene(mode)}, SceneSize, &vram);
        ExpectSamePicture(gpu, reference, "blend-mode-" + std::to_string(mode));

        // The untextured quad alone over the background, as the console blends: B = 66, 140, 206 and
        // F = 60, 120, 200.
        const FRgbaColour expected[4] = {
            {63, 130, 203, 255}, {126, 255, 255, 255}, {6, 20, 6, 255}, {81, 170, 255, 255}};
        // The four entries are (B + F) / 2, B + F, B - F and B + F / 4, held to 255. For blue, 206
        // and 200 give 203, 406 held to 255, 6, and 206 + 50 = 256 held to 255. Pixel (20, 50)
        // lies in the flat quad at (16, 44), which nothing else touches.
        EXPECT_EQ(PixelAt(gpu, 20, 50), expected[mode])
            << "mode " << int(mode) << ": " << Describe(PixelAt(gpu, 20, 50)) << "; alpha is never written";
        // Lies between the flat quad, which ends at column 56, and the textured one, which starts
        // at column 72, so no primitive may have reached it.
        EXPECT_EQ(PixelAt(gpu, 60, 50), Background);
    }
}

TEST_F(ScreenDrawPassOnGpu, TexturesOfEachDepthModulatedOrNotMatchTheReference)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillScreenDrawVram(vram);
    FDrawCall call;
    call.Primitives = {
        TexturedQuad(0, 0, 32, 32, Attributes(Page4, Clut4), 0, 0, {64, 200, 255}),
        TexturedQuad(32, 0, 32, 32, Attributes(Page8, Clut8), 0, 0, {255, 32, 128}),
        TexturedQuad(64, 0, 32, 32, Attributes(Page15, {}), 0, 0, {90, 90, 250}),
        // Across the column wrap: texels 56 to 79 of the direct page lie in columns 1,016 to 1,039.
        TexturedQuad(0, 32, 24, 32, Attributes(Page15, {}), 56, 0),
        TexturedQuad(24, 32, 32, 32, Attributes(Page4, Clut4), 0, 0),
        TexturedQuad(56, 32, 40, 32, Attributes(Page8, Clut8), 0, 0),
    };
    // The last three quads repeat the three depths without modulation, so that both paths are
    // drawn for each depth.
    for (const std::size_t raw : {3, 4, 5})
        call.Primitives[raw].Modulate = 0;
    call.TargetRect = WholeScene;
    call.SourceSize = SceneSize;
    const auto [gpu, reference] = Draw({call}, SceneSize, &vram);
    ExpectSamePicture(gpu, reference, "texture-depths");

    // Spot checks against the console's own reading of the texels.
    const auto texel =
        [&](const FTexturePage& page, const FClutPosition& clut, std::int32_t u, std::int32_t v)
    {
        return ConsoleColourToRgba(
            SampleTextureTexel(vram, page, clut, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)));
    };
    // Pixel (14, 35) lies 14 columns and 3 rows into the quad whose u starts at 56, hence texel
    // (70, 3). The page starts at column 960, and 960 + 70 = 1,030 wraps past 1,024 to 6.
    const FRgbaColour wrapped = texel(Page15, {}, 70, 3); // column 1,030 is column 6
    EXPECT_EQ(vram.ReadSampledUnit(259, 6), DirectColour(70, 3));
    EXPECT_EQ(PixelAt(gpu, 14, 35), (FRgbaColour{wrapped.R, wrapped.G, wrapped.B, 255}));
    EXPECT_EQ(PixelAt(gpu, 24 + 14, 32 + 1), Background) << "4-bit index 0 is transparent";
    // Pixel (5, 2) is texel (5, 2) of the first quad, whose colour is 64, 200, 255. Red is halved
    // by 64 / 128, while a full blue texel would come to 255 x 255 / 128 = 508 and is held to 255.
    const FRgbaColour four = texel(Page4, Clut4, 5, 2);
    EXPECT_EQ(PixelAt(gpu, 5, 2),
              (FRgbaColour{static_cast<std::uint8_t>(four.R * 64 / 128),
                           static_cast<std::uint8_t>(four.G * 200 / 128),
                           static_cast<std::uint8_t>(std::min(four.B * 255 / 128, 255)), 255}))
        << "modulated: texel x colour / 128, saturated";
}

TEST_F(ScreenDrawPassOnGpu, TexelBoundsTheClipRectangleAndTheScissorHoldTheDrawing)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram vram;
    FillScreenDrawVram(vram);
    FDrawCall call;
    // Held to texels 2 to 5 across and down.
    FScreenPrimitive held = TexturedQuad(0, 0, 16, 16, Attributes(Page15, {}), 0, 0);
    // Both ends of the bounds belong to them, so the quad's 16 columns read texel 2 for columns 0
    // to 2 and texel 5 from column 5 on. The flag on the next line has to be set with them.
    held.TexelBounds = {2, 2, 5, 5};
    held.HasTexelBounds = 1;
    held.Modulate = 0;
    // Coordinates past the page (250 to 266) are not held but wrap.
    FScreenPrimitive past = TexturedQuad(16, 0, 16, 16, Attributes(Page4, Clut4), 250, 0);
    past.Modulate = 0;
    // Clipped to 10 x 9 units from (42, 12).
    FScreenPrimitive clipped = FlatQuad(32, 0, 40, 40, {200, 16, 90});
    // Given as position and size, with the far edges left out: columns 42 to 51 and rows 12 to 20
    // are drawn. The spot checks below look at both sides of each of these limits.
    clipped.Clip = {42, 12, 10, 9};
    call.Primitives = {held, past, clipped};
    // The target rectangle keeps rows 4 to 43: the quad at rows 40 to 60 is cut at row 44.
    call.Primitives.push_back(FlatQuad(0, 36, 96, 20, {24, 24, 24}));
    // 40 rows of source go to 40 rows of target, so nothing is scaled and source row y lands on
    // pixel row y + 4. That is why the spot checks add 4 to their rows.
    call.TargetRect = {{0, 4}, {96, 44}};
    call.SourceSize = {96, 40};
    const auto [gpu, reference] = Draw({call}, SceneSize, &vram);
    ExpectSamePicture(gpu, reference, "bounds-clip-scissor");

    const FRgbaColour corner = ConsoleColourToRgba(DirectColour(5, 5));
    // Unit (15, 15) of the quad would read texel (15, 15) if the bounds were ignored, so this
    // pixel tells held coordinates from free ones.
    EXPECT_EQ(PixelAt(gpu, 15, 4 + 15), (FRgbaColour{corner.R, corner.G, corner.B, 255}))
        << "held at texel (5, 5)";
    const FRgbaColour early = ConsoleColourToRgba(DirectColour(2, 2));
    EXPECT_EQ(PixelAt(gpu, 0, 4), (FRgbaColour{early.R, early.G, early.B, 255})) << "held at texel (2, 2)";
    const FRgbaColour wrapped = ConsoleColourToRgba(SampleTextureTexel(vram, Page4, Clut4, 4, 3));
    // Ten columns into the quad u is 250 + 10 = 260, and 260 - 256 = 4.
    EXPECT_EQ(PixelAt(gpu, 16 + 10, 4 + 3), (FRgbaColour{wrapped.R, wrapped.G, wrapped.B, 255}))
        << "u 260 reads texel 4";
    EXPECT_EQ(PixelAt(gpu, 42, 4 + 12), (FRgbaColour{200, 16, 90, 255}));
    EXPECT_EQ(PixelAt(gpu, 41, 4 + 12), Background) << "left of the clip rectangle";
    EXPECT_EQ(PixelAt(gpu, 51, 4 + 20), (FRgbaColour{200, 16, 90, 255}));
    EXPECT_EQ(PixelAt(gpu, 52, 4 + 20), Background) << "at the clip rectangle's right edge";
    EXPECT_EQ(PixelAt(gpu, 51, 4 + 21), Background) << "at its bottom edge";
    EXPECT_EQ(PixelAt(gpu, 10, 43), (FRgbaColour{24, 24, 24, 255}));
    EXPECT_EQ(PixelAt(gpu, 10, 44), Background) << "below the scissor";
}

TEST_F(ScreenDrawPassOnGpu, UnboundedSkippedAndShiftedPrimitives)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // The source's 80 x 32 units go to (8, 16) to (88, 48) of the target.
    FDrawCall first;
    FScreenPrimitive unbounded = FlatQuad(30, 10, 4, 4, {16, 200, 100});
    // The quad's own position and size stop mattering for the columns: although it is 4 units wide
    // at x = 30, it fills the target from edge to edge. The rows of the target rectangle still
    // hold it.
    unbounded.Unbounded = 1;
    unbounded.Clip = WholeAreaClipRect;
    FScreenPrimitive marked = FlatQuad(10, 4, 8, 8, {250, 250, 0});
    // The mark has two effects, depending on the call: with SkipMarked the primitive is left out,
    // and otherwise it moves by XShift. The two calls below use one each.
    marked.Marked = 1;
    first.Primitives = {unbounded, marked, FlatQuad(30, 4, 8, 8, {0, 0, 250})};
    first.SkipMarked = true;
    first.TargetRect = {{8, 16}, {88, 48}};
    first.SourceSize = {80, 32};
    // Keeps the rectangle and the source size of the first call. The unbounded quad is not drawn
    // again, so what the first call left is still there around the second call's quads.
    FDrawCall second = first;
    second.Primitives = {marked, FlatQuad(50, 4, 8, 8, {200, 0, 200})};
    second.SkipMarked = false;
    second.XShift = 5;
    const auto [gpu, reference] = Draw({first, second}, SceneSize, nullptr);
    ExpectSamePicture(gpu, reference, "unbounded-skipped-shifted");

    const FRgbaColour green{16, 200, 100, 255};
    EXPECT_EQ(PixelAt(gpu, 0, 16), green) << "the unbounded quad covers the target's columns";
    EXPECT_EQ(PixelAt(gpu, 95, 47), green);
    EXPECT_EQ(PixelAt(gpu, 0, 15), Background) << "but not the rows outside the target rectangle";
    EXPECT_EQ(PixelAt(gpu, 8 + 30, 16 + 4), (FRgbaColour{0, 0, 250, 255}));
    EXPECT_EQ(PixelAt(gpu, 8 + 10, 16 + 4), green) << "the marked quad was skipped in the first call";
    EXPECT_EQ(PixelAt(gpu, 8 + 15, 16 + 4), (FRgbaColour{250, 250, 0, 255}))
        << "and shifted by 5 in the second";
    // The marked quad starts at 8 + 10 + 5 = 23, so column 22 must still show the green from the
    // first call.
    EXPECT_EQ(PixelAt(gpu, 8 + 14, 16 + 4), green);
    EXPECT_EQ(PixelAt(gpu, 8 + 50, 16 + 4), (FRgbaColour{200, 0, 200, 255}))
        << "an unmarked quad is not shifted";
}

TEST_F(ScreenDrawPassOnGpu, TheScreenDrawTexturesServeTheirSlotsAndLeaveOutMissingOnes)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram main;
    FillScreenDrawVram(main);
    FVram glyphs;
    FillScreenDrawVram(glyphs, 7);
    // A description's Source is an index into this array. Index 2, which one of the descriptions
    // below uses, lies past its end.
    const FVram* sources[] = {&main, &glyphs};
    std::shared_ptr<FScreenDrawTextures> textures = MakeSharedRenderResource(
        *Started->Queue,
        std::make_unique<FScreenDrawTextures>(
            sources,
            std::vector<FScreenTextureAttributes>{Attributes(Page4, Clut4), Attributes(Page8, Clut8, 0, 1),
                                                  Attributes(Page4, Clut4), Attributes(Page15, {}, 1, 1),
                                                  Attributes(Page15, {}, 0, 2)},
            nullptr));
    // Five descriptions come down to three slots. The slots are worked out when the object is
    // constructed, while the array needs the device.
    ASSERT_EQ(textures->Slots.size(), 3u) << "one repeated and one of a source that is not there";
    ASSERT_TRUE(textures->Array) << textures->FirstFault->What();
    EXPECT_EQ(textures->Array->GetDesc().ArraySize, 3u);

    FDrawCall call;
    call.Primitives = {
        TexturedQuad(0, 0, 32, 32, Attributes(Page4, Clut4), 0, 0, {64, 200, 255}),
        TexturedQuad(32, 0, 32, 32, Attributes(Page8, Clut8, 0, 1), 0, 0),
        SemiTransparent(TexturedQuad(48, 16, 32, 32, Attributes(Page15, {}, 1, 1), 0, 0), 1, 0),
        TexturedQuad(0, 32, 32, 32, Attributes(Page8, Clut8), 0, 0), // not among the descriptions
        SemiTransparent(FlatQuad(64, 0, 32, 16, {60, 120, 200}), 1, 2),
    };
    call.Primitives[2].Modulate = 0;
    call.TargetRect = WholeScene;
    call.SourceSize = SceneSize;
    // No video memory is passed, so a textured quad can be drawn from the table alone, and one
    // that the table lacks has nothing to fall back on.
    const auto [gpu, reference] = Draw({call}, SceneSize, nullptr, textures.get());
    ExpectSamePicture(gpu, reference, "screen-draw-textures");
    EXPECT_EQ(PixelAt(gpu, 10, 40), Background) << "the quad whose texture is missing is left out";
    const FRgbaColour glyph = ConsoleColourToRgba(SampleTextureTexel(glyphs, Page8, Clut8, 4, 2));
    // A texel with alpha 0 is not drawn. Without this check the next one could end up comparing a
    // transparent texel with whatever lies underneath.
    ASSERT_NE(glyph.A, 0);
    // Pixel (36, 2) is texel (4, 2) of the quad that starts at column 32. The blended quad begins
    // at (48, 16) and so leaves it alone.
    EXPECT_EQ(PixelAt(gpu, 36, 2), (FRgbaColour{glyph.R, glyph.G, glyph.B, 255})) << "from the second source";

    // One slot makes an array of one layer, which the shader reads as any other.
    std::shared_ptr<FScreenDrawTextures> single = MakeSharedRenderResource(
        *Started->Queue,
        std::make_unique<FScreenDrawTextures>(
            sources, std::vector<FScreenTextureAttributes>{Attributes(Page8, Clut8, 0, 1)}, nullptr));
    ASSERT_TRUE(single->Array) << single->FirstFault->What();
    EXPECT_EQ(single->Array->GetDesc().ArraySize, 1u);
    // Leaves the quads of source 0 and source 1. This table holds the second one's texture but not
    // the first one's, so one is drawn and the other left out.
    call.Primitives.resize(2);
    const auto [gpuSingle, referenceSingle] = Draw({call}, SceneSize, nullptr, single.get());
    ExpectSamePicture(gpuSingle, referenceSingle, "screen-draw-textures-single");
    EXPECT_EQ(PixelAt(gpuSingle, 36, 2), (FRgbaColour{glyph.R, glyph.G, glyph.B, 255}));
    EXPECT_EQ(PixelAt(gpuSingle, 5, 5), Background) << "the first quad's texture is not in this table";
}

TEST_F(ScreenDrawPassOnGpu, PassesBySourceReadTheGlyphMemoryForSourceOne)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FVram main;
    FillScreenDrawVram(main);
    FVram glyphs;
    FillScreenDrawVram(glyphs, 5);
    std::shared_ptr<FVramTexture> mainTexture = MakeVramTexture(*Started->Queue);
    std::shared_ptr<FVramTexture> glyphTexture = MakeVramTexture(*Started->Queue);
    FollowVram(*mainTexture, main);
    FollowVram(*glyphTexture, glyphs);

    FDrawCall call;
    // Indices 0 and 1 form the first run, 2 and 3 the second and 4 the third. The flat quad reads
    // no texture and does not start a run of its own.
    call.Primitives = {
        TexturedQuad(0, 0, 32, 32, Attributes(Page4, Clut4), 0, 0),
        FlatQuad(32, 0, 8, 8, {100, 60, 20}),
        TexturedQuad(40, 0, 32, 32, Attributes(Page4, Clut4, 0, 1), 0, 0),
        TexturedQuad(0, 32, 32, 32, Attributes(Page8, Clut8, 0, 1), 0, 0),
        TexturedQuad(32, 32, 32, 32, Attributes(Page8, Clut8), 0, 0),
        FlatQuad(80, 40, 8, 8, {20, 60, 100}), // beyond the range's end
    };
    call.First = 0;
    // The end is exclusive: index 4 is the last one drawn, and the quad at index 5 must leave no
    // trace.
    call.End = 5;
    const FRgbaImage start = Support::MakeFilledPicture(SceneSize.X, SceneSize.Y, Background);
    const Support::FDrawnPicture drawn =
        DrawOnQueue(*Started->Queue, start,
                    [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target)
                    {
                        AddScreenDrawPassesBySource(graph, mainTexture.get(), glyphTexture.get(),
                                                    call.Range(), target, WholeScene, SceneSize);
                    });
    const FRgbaImage& gpu = drawn.Picture;
    EXPECT_EQ(drawn.PassNames.size(), 3u) << "runs of sources 0 (with the untextured quad), 1 and 0";

    FRgbaImage reference = start;
    // Each entry holds the index at which a run starts and the memory it reads. A run ends where
    // the next one starts, and the last ends with the call's range.
    const std::pair<std::size_t, const FVram*> runs[] = {{0, &main}, {2, &glyphs}, {4, &main}};
    for (std::size_t i = 0; i < std::size(runs); ++i)
    {
        FScreenDrawRange range = call.Range();
        range.First = runs[i].first;
        range.End = i + 1 < std::size(runs) ? runs[i + 1].first : call.End;
        ASSERT_FALSE(Support::DrawScreenDrawReference(reference, {nullptr, runs[i].second}, range, WholeScene,
                                                      SceneSize));
    }
    ExpectSamePicture(gpu, reference, "passes-by-source");
    // Lies within the sixth quad, at (80, 40) to (88, 48), so it would change if the end of the
    // range were ignored.
    EXPECT_EQ(PixelAt(gpu, 84, 44), Background) << "past the range's end";
}

TEST_F(ScreenDrawPassOnGpu, TheWholeListDrawsBetweenItsPartners)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    FScreenPrimitiveHolder holder;
    // The match map runs alongside this list: entry i gives the index of primitive i's partner in
    // the previous list. A value of -1 and a value past that list, such as 7 for a list of two,
    // both mean that there is no partner.
    holder.Primitives = {FlatQuad(40, 20, 16, 16, {200, 16, 90}), FlatQuad(100, 100, 16, 16, {16, 200, 90}),
                         FlatQuad(200, 60, 16, 16, {90, 16, 200})};
    holder.PreviousPrimitives = {FlatQuad(20, 40, 16, 16, {100, 16, 90}), FlatQuad(0, 0, 16, 16, {0, 0, 0})};
    holder.MatchMap = {0, -1, 7}; // the third names no primitive of the previous list
    holder.HasInterpolation = true;
    // The whole-list pass takes no source size, and the reference is told 320 x 216. With a
    // rectangle of the same size one unit is one pixel.
    const Gpu::FIntRect rect{{0, 0}, {320, 216}};
    // At 0.5 the first quad is midway between its partner and itself: x is (20 + 40) / 2 = 30 and
    // red is (100 + 200) / 2 = 150. At 1 the previous list must have no influence left.
    for (const float fraction : {0.5f, 1.0f})
    {
        const FRgbaImage start = Support::MakeFilledPicture(320, 216, Background);
        const FRgbaImage gpu =
            DrawOnQueue(*Started->Queue, start,
                        [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target)
                        { AddScreenDrawPassWhole(graph, nullptr, holder, fraction, target, rect); })
                .Picture;
        FRgbaImage reference = start;
        // Built by hand from the holder's own lists, so that the reference depends on nothing that
        // the whole-list pass does to set up its range.
        FScreenDrawRange range;
        range.Primitives = &holder.Primitives;
        range.OtherPrimitives = &holder.PreviousPrimitives;
        range.MatchMap = &holder.MatchMap;
        range.Fraction = fraction;
        ASSERT_FALSE(Support::DrawScreenDrawReference(reference, {}, range, rect, {320, 216}));
        ExpectSamePicture(gpu, reference, "whole-list-" + std::to_string(fraction));
        // Halfway the first quad lies at (30, 30) in colour (150, 16, 90); at 1 at (40, 20) as it is.
        if (fraction == 0.5f)
        {
            EXPECT_EQ(PixelAt(gpu, 30, 30), (FRgbaColour{150, 16, 90, 255}));
            EXPECT_EQ(PixelAt(gpu, 29, 30), Background);
        }
        else
        {
            EXPECT_EQ(PixelAt(gpu, 40, 20), (FRgbaColour{200, 16, 90, 255}));
        }
        EXPECT_EQ(PixelAt(gpu, 100, 100), (FRgbaColour{16, 200, 90, 255})) << "no partner: drawn as it is";
        EXPECT_EQ(PixelAt(gpu, 200, 60), (FRgbaColour{90, 16, 200, 255}))
            << "a partner past the list is none";
    }
}

TEST_F(ScreenDrawPassOnGpu, AtTwiceAndFourTimesTheSizeTheDrawingStaysCloseToTheReference)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    const auto compare = Support::FindCompare();
    if (!compare)
        GTEST_SKIP() << "ImageMagick's compare is not installed (imagemagick)";
    FVram vram;
    FillScreenDrawVram(vram);
    FDrawCall scene = BlendScene(1);
    // Shading and a slanted edge with texels stepping across it, where the GPU's fixed-point edges and
    // float steps may part from the reference's doubles.
    FScreenPrimitive shaded;
    InitGouraudQuad(shaded, {4, 44, 40, 16},
                    {FRgb{0, 0, 0}, FRgb{255, 80, 3}, FRgb{17, 255, 90}, FRgb{250, 250, 250}});
    scene.Primitives.push_back(shaded);
    FScreenPrimitive slanted = TexturedQuad(60, 4, 24, 24, Attributes(Page8, Clut8), 0, 0, {200, 100, 150});
    // Three vertices make a triangle. The two moved corners keep their texture coordinates, so the
    // texture no longer steps one texel per unit and its texels fall across pixel borders.
    slanted.VertexCount = 3;
    slanted.Vertices[1].X = 90;
    slanted.Vertices[2].Y = 40;
    scene.Primitives.push_back(slanted);
    // A second call, so that the shift is scaled too: 3 becomes 6 pixels at twice the size and 12
    // at four times it. The rectangle and source size come from the first call.
    FDrawCall shifted = scene;
    shifted.Primitives = {FlatQuad(0, 0, 12, 12, {250, 250, 0})};
    shifted.Primitives[0].Marked = 1;
    shifted.XShift = 3;
    for (const std::int32_t scale : {2, 4})
    {
        const Gpu::FIntPoint size{SceneSize.X * scale, SceneSize.Y * scale};
        const auto [gpu, reference] = Draw(Scaled({scene, shifted}, scale), size, &vram);
        Support::FTempFolder folder;
        const TResult<std::int64_t> differing =
            Support::CountDifferingPixels(*compare, gpu, reference, folder.Path());
        ASSERT_TRUE(differing) << differing.ErrorText();
        // Mesa's llvmpipe matches exactly; another rasteriser may round a few pixels of the shaded quad
        // and the slanted edge otherwise, but never one in 200 of the picture.
        const std::int64_t bound = static_cast<std::int64_t>(size.X) * size.Y / 200;
        // The bound is 122 pixels at 192 x 128 and 491 at 384 x 256. The exact comparison is made
        // just when the bound has been passed, where it fails as well and adds its own report;
        // below the bound a few differing pixels are accepted.
        if (*differing > bound)
            ExpectSamePicture(gpu, reference, "scaled-" + std::to_string(scale));
        EXPECT_LE(*differing, bound) << "at " << scale << " times";
    }
}

TEST(ScreenDrawTextures, SlotsAreTheValidDistinctDescriptionsInOrder)
{
    FVram vram;
    FillScreenDrawVram(vram);
    // A source may be null. It keeps its place, so that the indices after it do not move, but
    // descriptions that name it get no slot.
    const FVram* sources[] = {&vram, nullptr};
    const FScreenTextureAttributes a = Attributes(Page4, Clut4);
    const FScreenTextureAttributes b = Attributes(Page8, Clut8);
    FScreenTextureAttributes otherMode = a;
    otherMode.Page.BlendMode = 2;
    // Constructed directly and never given to a queue: the slots and their pixels are ready once
    // the constructor returns, with no device involved.
    const FScreenDrawTextures textures(
        sources, {b, a, b, Attributes(Page4, Clut4, 0, 1), otherMode, Attributes(Page4, Clut4, 0, 9)},
        nullptr);
    EXPECT_EQ(textures.Descriptions.size(), 6u) << "all kept";
    ASSERT_EQ(textures.Slots, (std::vector<FScreenTextureAttributes>{b, a, otherMode}))
        << "a null source and a source past the list give no slot; the blend mode makes another";
    ASSERT_EQ(textures.SlotPixels.size(), 3u);
    // There is one count per source, with 0 for the null one, so the counts line up with the
    // source indices.
    EXPECT_EQ(textures.SourceWriteCounts, (std::vector<std::uint32_t>{vram.WriteCount, 0}));
    // The slots follow the order in which the descriptions first appear. The list starts with b,
    // so a is slot 1, and 0xFFFF is the answer for a description without a slot.
    EXPECT_EQ(FindScreenTextureSlot(textures, a), 1);
    EXPECT_EQ(FindScreenTextureSlot(textures, otherMode), 2);
    EXPECT_EQ(FindScreenTextureSlot(textures, Attributes(Page15, {})), 0xFFFF);
    const FScreenDrawTextures empty({}, {a}, nullptr);
    EXPECT_EQ(FindScreenTextureSlot(empty, a), 0xFFFF) << "an empty table";

    const FRgbaImage window = ReadTextureWindow(vram, a.Page, a.Palette);
    // Takes each packed pixel apart from the lowest byte up, which gives the red, green, blue,
    // alpha order of the picture. Slot 1 is the one for a.
    std::vector<std::uint8_t> bytes(textures.SlotPixels[1].size() * 4);
    for (std::size_t i = 0; i < textures.SlotPixels[1].size(); ++i)
        for (std::size_t k = 0; k < 4; ++k)
            bytes[i * 4 + k] = static_cast<std::uint8_t>(textures.SlotPixels[1][i] >> (8 * k));
    EXPECT_EQ(bytes, window.Pixels)
        << "red in the lowest byte, alpha 0, 128 or 255 as ReadTextureWindow gives";
}

TEST(ScreenDrawTextures, ReusesThePreviousPixelsOnlyWhileTheSourceIsUnchanged)
{
    FVram vram;
    FillScreenDrawVram(vram);
    const FScreenTextureAttributes a = Attributes(Page4, Clut4);
    const FScreenTextureAttributes b = Attributes(Page15, {});
    const FVram* sources[] = {&vram};
    const FScreenDrawTextures first(sources, {a}, nullptr);

    // Texels changed behind the write count's back show whether the pixels were read again.
    std::fill(vram.Texels.begin() + Clut4.Y * VramWidth, vram.Texels.begin() + Clut4.Y * VramWidth + 16,
              Console(31, 0, 0));
    // The first texels of the direct page become full green. In the packed form that is
    // 0xFF00FF00: alpha 255, blue 0, green 255, red 0.
    std::fill(vram.Texels.begin() + Page15.Y * VramWidth + Page15.X,
              vram.Texels.begin() + Page15.Y * VramWidth + Page15.X + 8, Console(0, 31, 0));
    // The order of the descriptions is changed on purpose: a was slot 0 and is now slot 1. Its
    // pixels therefore have to be found by description and not by index.
    const FScreenDrawTextures second(sources, {b, a}, &first);
    EXPECT_EQ(second.SlotPixels[1], first.SlotPixels[0]) << "unchanged count: taken from the previous";
    EXPECT_EQ(second.SlotPixels[0][0], 0xFF00FF00u) << "a description the previous lacks is read";

    // What is uploaded matters less than the fact that a write through Upload raises the count,
    // which is what makes the next table read the memory again.
    vram.Upload(Image(0, 0, 1, 1, {1}));
    const FScreenDrawTextures third(sources, {a}, &second);
    EXPECT_NE(third.SlotPixels[0], second.SlotPixels[1]) << "a write since: read again";
    // The 16 palette entries were set to full red, so whatever index this texel holds, its lowest
    // byte has to be 255.
    EXPECT_EQ(third.SlotPixels[0][1] & 0xFF, 255u) << "the new palette's red";

    FVram other = vram; // the same image and identity, changed behind the count's back again
    std::fill(other.Texels.begin() + Clut4.Y * VramWidth, other.Texels.begin() + Clut4.Y * VramWidth + 16,
              Console(0, 31, 0));
    const FVram* copies[] = {&other};
    // The palette of the copy is now green, yet the pixels still match the third table's. The copy
    // kept both identity and count, so nothing was read again.
    EXPECT_EQ(FScreenDrawTextures(copies, {a}, &third).SlotPixels[0], third.SlotPixels[0]);
    FVram stranger;
    while (stranger.WriteCount < vram.WriteCount)
        stranger.Upload(Image(0, 0, 1, 1, {1}));
    // The loop stops at the first count that is not lower, so it could overshoot. The check below
    // means something just when the counts are equal and the identity alone differs.
    ASSERT_EQ(stranger.WriteCount, vram.WriteCount);
    const FVram* strangers[] = {&stranger};
    EXPECT_NE(FScreenDrawTextures(strangers, {a}, &third).SlotPixels[0], third.SlotPixels[0])
        << "another image that reached the same count is read";
}

TEST(CreateTextureArray, MakesAtLeastOneLayerAndZeroesWhatTheSlicesLack)
{
    Gpu::FRecordingDevice device;
    // An array without layers cannot be made, so an empty list of slices still yields one layer,
    // and whatever binds the array has something to bind.
    TResult<Gpu::FGpuTextureRef> none = CreateTextureArray(device, "Empty", 4, {});
    ASSERT_TRUE(none) << none.ErrorText();
    EXPECT_EQ((*none)->GetDesc().ArraySize, 1u);
    EXPECT_TRUE((*none)->GetDesc().IsLayered()) << "an array even with one layer";
    EXPECT_EQ((*none)->GetDesc().Format, Gpu::EPixelFormat::R8G8B8A8);

    // One slice that is too short, one that is empty and one that is full for a 4 x 4 layer, so a
    // layer may lack part of its texels or all of them.
    const std::vector<std::vector<std::uint32_t>> slices = {
        {0x04030201u, 0x08070605u}, {}, std::vector<std::uint32_t>(16, 7)};
    TResult<Gpu::FGpuTextureRef> made = CreateTextureArray(device, "Three", 4, slices);
    ASSERT_TRUE(made) << made.ErrorText();
    EXPECT_EQ((*made)->GetDesc().ArraySize, 3u);
    EXPECT_EQ((*made)->GetDesc().Extent, (Gpu::FIntPoint{4, 4}));
    TResult<std::vector<std::uint8_t>> read = device.ReadTexture(**made, {{0, 0}, {4, 1}});
    ASSERT_TRUE(read) << read.ErrorText();
    // Packed pixels go out lowest byte first, so 0x04030201 reads as 1, 2, 3, 4. The slice has two
    // pixels for a row of four, and the remaining 8 bytes must be 0.
    EXPECT_EQ(*read, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(CreateTextureArray(device, "Bad", 0, slices)) << "no texels";
    EXPECT_FALSE(CreateTextureArray(device, "Many", 4, std::vector<std::vector<std::uint32_t>>(3000)))
        << "more layers than a texture has";
}

// The pass on the recording device: its draws with their states and parameter values.
class ScreenDrawPassStructure : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The pass draws with the module's shaders, so their declarations and sources are handed
        // to the queue. The device records the calls, and no picture is judged in these tests.
        Test = Support::StartRecordingQueue(false, ModuleShaderDeclarations(), ModuleShaderSources());
        ASSERT_TRUE(Test.Queue) << Test.SkipReason;
        // Setting up the texture creates no buffer and draws nothing, so the tests can take every
        // buffer and draw in the recording as the pass's own.
        Vram = MakeVramTexture(*Test.Queue);
        FVram vram;
        FillScreenDrawVram(vram);
        FollowVram(*Vram, vram);
    }

    // Gives the number of passes that were added to the graph, which is 0 when the call had
    // nothing to draw. The recording carries on from one run to the next within a test.
    std::size_t Run(const FDrawCall& call, FVramTexture* vram)
    {
        return DrawOnQueue(*Test.Queue, Support::MakeFilledPicture(SceneSize.X, SceneSize.Y, Background),
                           [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target) {
                               AddScreenDrawPass(graph, {nullptr, vram}, call.Range(), target,
                                                 call.TargetRect, call.SourceSize);
                           })
            .PassNames.size();
    }

    std::vector<Gpu::FRecordedCall> CallsOf(const std::string& kind) const
    {
        return Support::CallsOfKind(*Test.Recording, kind);
    }

    Support::FTestQueue Test;
    // Declared after the queue so that it is destroyed before it: its release is a command, and
    // the queue has to be there to take it.
    std::shared_ptr<FVramTexture> Vram;
};

TEST_F(ScreenDrawPassStructure, OnePassOneBufferAndADrawPerBatchWithItsBlend)
{
    FDrawCall call;
    const FScreenTextureAttributes add = Attributes(Page4, Clut4, 1);
    // Neighbours are merged while their blend state and draw pass stay the same, and the order of
    // the list is never changed to merge more. An opaque quad after a blended one therefore starts
    // a draw of its own, although an earlier draw had the same state.
    call.Primitives = {
        FlatQuad(0, 0, 8, 8, {1, 2, 3}),
        TexturedQuad(8, 0, 8, 8, Attributes(Page4, Clut4), 0, 0), // merged with the first: 12 vertices
        SemiTransparent(FlatQuad(0, 8, 8, 8, {1, 2, 3}), 1, 3),   // 6 blended, a quarter added
        FlatQuad(8, 8, 8, 8, {1, 2, 3}),                          // opaque again: a third draw
        SemiTransparent(TexturedQuad(16, 0, 8, 8, add, 0, 0), 1, 0),
        SemiTransparent(TexturedQuad(24, 0, 8, 8, add, 0, 0), 1, 0), // two draws each, never merged
        SemiTransparent(FlatQuad(0, 16, 8, 8, {1, 2, 3}), 1, 0),
        SemiTransparent(FlatQuad(8, 16, 8, 8, {1, 2, 3}), 1, 0), // merged with the one before
        SemiTransparent(FlatQuad(16, 16, 8, 8, {1, 2, 3}), 1, 2),
    };
    call.Primitives[7].VertexCount = 3; // a triangle: three vertices
    // Reaches past the target above and below. The scissor has to be cut to rows 0 to 64, while
    // the shader must still get the uncut rectangle, or the drawing would be squeezed.
    call.TargetRect = {{0, -5}, {96, 70}};
    call.SourceSize = {96, 75};
    call.End = 1000; // past the list: to its end
    EXPECT_EQ(Run(call, Vram.get()), 1u);

    const std::vector<Gpu::FRecordedCall> buffers = CallsOf("create buffer");
    ASSERT_EQ(buffers.size(), 1u);
    EXPECT_EQ(buffers[0].Name, "ScreenDrawVertices");
    // Eight quads of 6 vertices and one triangle of 3 make 51 vertices of 64 bytes, 3,264 bytes in
    // a single buffer for all the draws.
    EXPECT_EQ(buffers[0].Detail, std::to_string((8 * 6 + 3) * 64) + " bytes with data");

    struct FExpected
    {
        std::uint32_t First;
        std::uint32_t Count;
        // 0 is for opaque primitives, 1 for the opaque texels of a semi-transparent textured one,
        // 2 for its blended texels and 3 for a primitive that is blended whole.
        std::uint32_t Pass;
        Gpu::FBlendState Blend;
        float Scale;
        float Alpha;
    };
    // Opaque draws replace the colour but leave the target's alpha alone. The other two states are
    // built from this one and so keep its write mask.
    Gpu::FBlendState replace;
    replace.WriteMask = Gpu::ColourWriteRgb;
    Gpu::FBlendState sum = replace;
    sum.Enabled = true;
    sum.ColourDestination = Gpu::EBlendFactor::One;
    // The weights come from the alpha that the shader puts out: at 0.5 the source and the
    // destination each count half, which is mode 0.
    Gpu::FBlendState average = sum;
    average.ColourSource = Gpu::EBlendFactor::SourceAlpha;
    average.ColourDestination = Gpu::EBlendFactor::InverseSourceAlpha;
    // The two draws of a semi-transparent textured quad share one first vertex, 24 and then 30,
    // since they read the same vertices twice. The draw at 36 holds a quad and the triangle, 6 + 3
    // = 9, and the last one starts at 45 and ends at 51. Mode 3 adds a quarter through the scale
    // of 0.25, with the same blend state as mode 1.
    const FExpected expected[] = {
        {0, 12, 0, replace, 1.0f, 1.0f},
        {12, 6, 3, sum, 0.25f, 1.0f},
        {18, 6, 0, replace, 1.0f, 1.0f},
        {24, 6, 1, replace, 1.0f, 1.0f},
        {24, 6, 2, sum, 1.0f, 1.0f},
        {30, 6, 1, replace, 1.0f, 1.0f},
        {30, 6, 2, sum, 1.0f, 1.0f},
        {36, 9, 3, average, 1.0f, 0.5f},
        {45, 6, 3, SubtractiveBlendState(), 1.0f, 1.0f},
    };
    const std::vector<Gpu::FRecordedDraw> draws = Test.Recording->Draws();
    // Has to stop the test when it fails, because the loop reads the expected entry for each
    // recorded draw.
    ASSERT_EQ(draws.size(), std::size(expected));
    for (std::size_t i = 0; i < draws.size(); ++i)
    {
        const Gpu::FRecordedDraw& draw = draws[i];
        const FExpected& e = expected[i];
        const std::string where = "draw " + std::to_string(i);
        EXPECT_EQ(draw.VertexShader, "FScreenDrawListVS#0") << where;
        EXPECT_EQ(draw.PixelShader, "FScreenDrawListPS#1") << where << ": drawn with an FVramTexture";
        EXPECT_EQ(draw.Targets, std::vector<std::string>{"ScreenDrawTarget"}) << where;
        EXPECT_EQ(draw.Viewport, (Gpu::FIntRect{{0, 0}, {96, 64}})) << where;
        EXPECT_TRUE(draw.ScissorEnabled) << where;
        EXPECT_EQ(draw.Scissor, (Gpu::FIntRect{{0, 0}, {96, 64}}))
            << where << ": the rows held to the target";
        EXPECT_EQ(draw.Blend, e.Blend) << where;
        EXPECT_EQ(draw.DepthStencil, Gpu::FDepthStencilState{}) << where;
        // The start may be given through the base of the range or the first vertex of the draw, so
        // the sum is compared. The shader is told the same start through its own parameter,
        // checked below.
        EXPECT_EQ(draw.RangeBase + draw.FirstVertex, e.First) << where;
        EXPECT_EQ(draw.VertexCount, e.Count) << where;
        EXPECT_EQ(draw.InstanceCount, 1u) << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FScreenDrawListVS::Declaration(), "FirstVertex"), e.First)
            << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FScreenDrawListPS::Declaration(), "DrawPass"), e.Pass) << where;
        EXPECT_EQ(Value<float>(draw, FScreenDrawListPS::Declaration(), "ColorScale"), e.Scale) << where;
        EXPECT_EQ(Value<float>(draw, FScreenDrawListPS::Declaration(), "OutputAlpha"), e.Alpha) << where;
        // The top edge stays at -5 here although the scissor starts at 0, so positions are still
        // worked out from the full rectangle of 75 rows.
        EXPECT_EQ(Value<Gpu::FFloat4>(draw, FScreenDrawListVS::Declaration(), "ScreenRect").Y, -5.0f)
            << where;
        EXPECT_EQ(Value<Gpu::FFloat2>(draw, FScreenDrawListVS::Declaration(), "ScreenSize").Y, 75.0f)
            << where;
        EXPECT_EQ(Value<Gpu::FFloat2>(draw, FScreenDrawListVS::Declaration(), "TargetSize").X, 96.0f)
            << where;
        EXPECT_EQ(Value<std::uint32_t>(draw, FScreenDrawListPS::Declaration(), "ReplacementCount"), 0u)
            << where;
        ASSERT_EQ(draw.Buffers.size(), 1u) << where;
        EXPECT_EQ(draw.Buffers[0].second, "ScreenDrawVertices") << where;
        bool readsVram = false;
        // Looks at the names on any unit, so the test does not depend on which unit the shader
        // gives to the video memory.
        for (const auto& [unit, name] : draw.Textures)
            readsVram = readsVram || name == "PlayStationVram";
        EXPECT_TRUE(readsVram) << where;
    }
}

TEST_F(ScreenDrawPassStructure, NothingToDrawAddsNoPass)
{
    FDrawCall call;
    call.TargetRect = WholeScene;
    call.SourceSize = SceneSize;
    EXPECT_EQ(Run(call, Vram.get()), 0u) << "an empty list";
    FScreenPrimitive marked = FlatQuad(0, 0, 8, 8, {1, 2, 3});
    marked.Marked = 1;
    call.Primitives = {marked, marked};
    call.SkipMarked = true;
    EXPECT_EQ(Run(call, Vram.get()), 0u) << "everything skipped";
    call.Primitives = {TexturedQuad(0, 0, 8, 8, Attributes(Page4, Clut4), 0, 0)};
    EXPECT_EQ(Run(call, nullptr), 0u) << "a texture in no table";
    call.Primitives = {FlatQuad(0, 0, 8, 8, {1, 2, 3})};
    // The list has a single primitive, so a range that starts at index 1 is empty although the
    // list is not.
    call.First = 1;
    EXPECT_EQ(Run(call, Vram.get()), 0u) << "an empty range";
    // Covers the four runs above together: finding nothing to draw comes before the vertex buffer,
    // so not even an empty one is created.
    EXPECT_TRUE(CallsOf("create buffer").empty());
    EXPECT_TRUE(Test.Recording->Draws().empty());

    call.First = 0;
    // A rectangle without area does not count as nothing to draw: the pass is still added, and the
    // scissor is what keeps it from touching the target.
    call.TargetRect = {{10, 8}, {10, 2}}; // no width, and upside down
    EXPECT_EQ(Run(call, nullptr), 1u);
    const std::vector<Gpu::FRecordedDraw> draws = Test.Recording->Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].PixelShader, "FScreenDrawListPS#0") << "without an FVramTexture";
    // The columns span the whole target, as the scissor holds rows alone. The bottom, given as 2,
    // is raised to the top at 8, which leaves a height of 0 instead of a negative one.
    EXPECT_EQ(draws[0].Scissor, (Gpu::FIntRect{{0, 8}, {96, 8}})) << "an empty scissor, not an inverted one";
}

} // namespace
} // namespace Varnoth
