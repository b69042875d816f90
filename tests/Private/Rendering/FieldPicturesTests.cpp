// The field's pictures: the field picture's passes in their order (the scene, the list's first part, the
// cover, the rest of the list) and the cover's draw on the recording device, the compass shift as a table,
// what the picture draws on Mesa's software rasteriser (the cover in both modes, at its zoom and strength,
// between the two parts; the compass moved or left out), and the still picture: the same pixels as the
// picture it froze, rendered once per target and copied afterwards.

#include "Private/Rendering/FieldPictures.h"
#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/RenderResources.h"
#include "core/graphics/DrawList.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Rendering/ScreenDrawReference.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Gpu::FIntPoint;
using Gpu::FIntRect;
using Support::Describe, Support::ExpectPicture, Support::PixelAt, Support::Value;

// An untextured quad of one colour over console pixels, marked (the compass) or not.
FScreenPrimitive Quad(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                      const FRgb& colour, bool marked = false)
{
    // All four corners get the same colour, so the Gouraud shading comes out flat.
    FScreenPrimitive primitive;
    InitGouraudQuad(primitive, {x, y, width, height}, {colour, colour, colour, colour});
    primitive.Marked = marked ? 1 : 0;
    return primitive;
}

// Wraps the still image as a screen picture first, because the cover takes its content from a
// picture and not from an image. The queue must belong to the device that later draws the cover.
std::shared_ptr<FPictureCover> CoverOf(Gpu::FRenderCommandQueue& queue, FRgbaImage image)
{
    std::shared_ptr<IScreenPicture> picture = std::make_shared<Support::FImagePicture>(std::move(image));
    return MakePictureCover(queue, picture);
}

// A picture of the list without a scene; with a cover, that cover shown at full strength and size after
// the first `split` primitives.
std::shared_ptr<FFieldPicture> ListPicture(std::vector<FScreenPrimitive> list, std::uint32_t split = 0,
                                           std::shared_ptr<FPictureCover> cover = nullptr)
{
    // The second argument is where the button test passes its VRAM texture; the quads used with
    // this helper are untextured and need none. Tests that want a scene set Static afterwards.
    auto picture = std::make_shared<FFieldPicture>(nullptr, nullptr);
    picture->List = std::move(list);
    // Set even without a cover, because the split also cuts the list into two passes when no cover
    // is shown.
    picture->Cover.SplitIndex = split;
    if (cover)
    {
        // Enabled is not set here: the tests that expect the cover rely on its default being on.
        picture->Cover.Visible = 1;
        // The full values of both scales: strength 64 of 128 gives a colour scale of 0.5, and zoom
        // 2048 of 4096 gives half the size.
        picture->Cover.Strength = 128;
        picture->Cover.Zoom = 4096;
        picture->CoverSource = std::move(cover);
    }
    return picture;
}

// Renders the picture into a new target texture "PictureTarget" of the extent and format, and runs the
// graph: the names of the passes it added.
std::vector<std::string> RenderInto(Gpu::FRenderCommandQueue& queue, IScreenPicture& picture,
                                    const FPictureTarget& where, FIntPoint extent,
                                    Gpu::EPixelFormat format = Gpu::EPixelFormat::R8G8B8A8)
{
    // Filled through a reference from inside the queued command and returned right after Enqueue,
    // so the command must have run by the time Enqueue returns.
    std::vector<std::string> names;
    // The ASSERT macros return from the function they stand in, which must return void. Inside the
    // lambda they end only the command, and RenderInto still returns whatever names it has.
    queue.Enqueue("RenderPicture",
                  [&](Gpu::FRhiCommandList& list)
                  {
                      Gpu::FGpuTextureDesc desc = MakeTextureDesc("PictureTarget", extent, format);
                      desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
                      TResult<Gpu::FGpuTextureRef> texture = list.Device().CreateTexture(desc);
                      ASSERT_TRUE(texture) << texture.ErrorText();
                      Gpu::FRenderGraphBuilder graph(list);
                      picture.Render(graph, graph.RegisterExternalTexture(*texture), where);
                      // Read after Render has added its passes and before the graph runs, so the
                      // list of names does not depend on Execute succeeding.
                      names = graph.PassNames();
                      const FOptionalError error = graph.Execute();
                      ASSERT_FALSE(error) << error->What();
                  });
    return names;
}

// Runs the pictures on a device that records its calls, so the tests can check pass names, draws,
// buffers and copies without looking at pixels. Each test gets its own queue and recording from
// SetUp, and everything made on the queue during that test adds to the same recording.
class FieldPictureStructure : public testing::Test
{
  protected:
    void SetUp() override
    {
        Test = Support::StartRecordingQueue(false, ModuleShaderDeclarations(), ModuleShaderSources());
        ASSERT_TRUE(Test.Queue) << Test.SkipReason;
    }

    // Returns all calls of the kind since SetUp, not just those of the last render; a test that
    // renders several times has to subtract the earlier ones itself.
    std::vector<Gpu::FRecordedCall> CallsOfKind(const std::string& kind) const
    {
        return Support::CallsOfKind(*Test.Recording, kind);
    }

    Support::FTestQueue Test;
};

TEST_F(FieldPictureStructure, TheCoverLiesBetweenTheListsTwoPartsAtItsZoomStrengthAndMode)
{
    // A console-sized rectangle of a larger target: scale 1, the centred rectangle and the band alike.
    const FPictureTarget where{{{16, 8}, {336, 232}}, 0, 0};
    // The rectangle is 320 x 224 with a margin of 16 columns and 8 rows on each side, so a mix-up
    // of target size and rectangle size, or a forgotten offset, changes the expected numbers.
    const FIntPoint extent{352, 240};
    // Both modes write colour only and leave the target's alpha as it is. Mode 0 replaces what
    // lies below and needs the shader to drop black texels; mode 1 keeps the destination at factor
    // One and adds to it, where black changes nothing, hence the 0 for BlackIsTransparent.
    Gpu::FBlendState replace;
    replace.WriteMask = Gpu::ColourWriteRgb;
    Gpu::FBlendState sum = replace;
    sum.Enabled = true;
    sum.ColourDestination = Gpu::EBlendFactor::One;
    struct FCase
    {
        std::uint8_t Mode;
        Gpu::FBlendState Blend;
        std::uint32_t BlackIsTransparent;
    };
    const FCase cases[] = {{0, replace, 1}, {1, sum, 0}};
    for (const FCase& c : cases)
    {
        // Starts a new recording for each case, so that the draws and buffers looked up below
        // belong to this case alone. It has to come before CoverOf, which builds the cover on the
        // current queue.
        SetUp();
        const std::string what = "cover mode " + std::to_string(c.Mode);
        std::shared_ptr<FFieldPicture> picture =
            ListPicture({Quad(0, 0, 10, 10, {50, 0, 0}), Quad(20, 0, 10, 10, {0, 50, 0}),
                         Quad(40, 0, 10, 10, {0, 0, 50})},
                        1, CoverOf(*Test.Queue, Support::MakeFilledPicture(320, 224, {100, 60, 20, 255})));
        // An empty static scene is enough to make the picture add its scene passes, which are
        // expected to end with FieldSceneResolve.
        picture->Static = std::make_shared<FFieldSceneStatic>();
        picture->Cover.Mode = c.Mode;
        picture->Cover.Strength = 64;
        picture->Cover.Zoom = 2048;

        const std::vector<std::string> names = RenderInto(*Test.Queue, *picture, where, extent);
        // Guards the iterator arithmetic below, which reads two names from the front and up to
        // four from the back.
        ASSERT_GE(names.size(), 5u) << what;
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2),
                  (std::vector<std::string>{"ClearRenderTarget", "DrawTexture"}))
            << what << ": the cover rendered first";
        EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
                  (std::vector<std::string>{"ScreenDrawPass", "FieldPicture", "ScreenDrawPass"}))
            << what;
        EXPECT_EQ(names[names.size() - 4], "FieldSceneResolve") << what << ": the scene before the list";

        // A vertex is four floats, position and texture coordinate, so 16 bytes each and 6 x 16 =
        // 96 for the quad. The single shade of 4 bytes is bound although the cover is drawn
        // unshaded.
        const std::vector<Gpu::FRecordedCall> buffers = CallsOfKind("create buffer");
        const auto made = [&buffers](const char* name, const char* detail)
        {
            return std::any_of(buffers.begin(), buffers.end(),
                               [&](const Gpu::FRecordedCall& call)
                               { return call.Name == name && call.Detail == detail; });
        };
        EXPECT_TRUE(made("FieldPictureVertices", "96 bytes with data")) << what << ": six vertices";
        EXPECT_TRUE(made("FieldPictureShades", "4 bytes with data")) << what << ": one shade";

        // The list's draws before and after the cover's: one quad, then two.
        std::uint32_t listBefore = 0;
        std::uint32_t listAfter = 0;
        // Serves as the result and as the marker of order: while it is null, list draws count as
        // before the cover, afterwards as after it.
        const Gpu::FRecordedDraw* coverDraw = nullptr;
        // Kept as a named local because coverDraw points into it until the end of the case.
        std::vector<Gpu::FRecordedDraw> draws = Test.Recording->Draws();
        for (const Gpu::FRecordedDraw& d : draws)
            if (d.VertexShader == "FFieldPictureVS#0")
            {
                EXPECT_EQ(coverDraw, nullptr) << what << ": one cover draw";
                coverDraw = &d;
            }
            else if (d.VertexShader.rfind("FScreenDrawListVS", 0) == 0)
                (coverDraw ? listAfter : listBefore) += d.VertexCount;
        // A quad is drawn as two triangles, so split 1 of three quads gives 6 vertices before the
        // cover and 2 x 6 = 12 after it.
        EXPECT_EQ(listBefore, 6u) << what;
        EXPECT_EQ(listAfter, 12u) << what;
        ASSERT_NE(coverDraw, nullptr) << what;
        const Gpu::FRecordedDraw& d = *coverDraw;
        EXPECT_EQ(d.Targets, std::vector<std::string>{"PictureTarget"}) << what;
        // The viewport spans the whole target and only the scissor is held to the rectangle, so
        // the placement below is in pixels of the target, with the rectangle's offset included.
        EXPECT_EQ(d.Viewport, (FIntRect{{0, 0}, extent})) << what;
        EXPECT_TRUE(d.ScissorEnabled) << what;
        EXPECT_EQ(d.Scissor, where.Rect) << what;
        EXPECT_EQ(d.Blend, c.Blend) << what;
        EXPECT_EQ(d.VertexCount, 6u) << what;
        ASSERT_EQ(d.Textures.size(), 1u) << what;
        EXPECT_EQ(d.Textures[0].second, "FieldCoverPicture") << what;
        const Gpu::FShaderDeclaration& vs = FFieldPictureVS::Declaration();
        const Gpu::FShaderDeclaration& ps = FFieldPicturePS::Declaration();
        // Zoom 2,048 is half the picture: 80 x 56 from the middle (176, 120) of the rectangle.
        const Gpu::FFloat4 placement = Value<Gpu::FFloat4>(d, vs, "Placement");
        // X and Y are half the drawn size, 320 x 0.5 / 2 = 80 and 224 x 0.5 / 2 = 56; Z and W are
        // the centre, (16 + 336) / 2 = 176 and (8 + 232) / 2 = 120. Applied to corners from -1 to
        // 1, the cover runs from 96 to 256 across and from 64 to 176 down.
        EXPECT_EQ((std::array{placement.X, placement.Y, placement.Z, placement.W}),
                  (std::array{80.0f, 56.0f, 176.0f, 120.0f}))
            << what;
        const Gpu::FFloat4 source = Value<Gpu::FFloat4>(d, vs, "SourcePlacement");
        EXPECT_EQ((std::array{source.X, source.Y, source.Z, source.W}), (std::array{1.0f, 1.0f, 0.0f, 0.0f}))
            << what;
        const Gpu::FFloat2 targetSize = Value<Gpu::FFloat2>(d, vs, "TargetSize");
        EXPECT_EQ(targetSize.X, 352.0f) << what;
        EXPECT_EQ(targetSize.Y, 240.0f) << what;
        EXPECT_EQ(Value<std::uint32_t>(d, vs, "bShaded"), 0u) << what;
        EXPECT_EQ(Value<float>(d, ps, "ColorScale"), 0.5f) << what << ": strength 64 of 128";
        EXPECT_EQ(Value<std::uint32_t>(d, ps, "bBlackIsTransparent"), c.BlackIsTransparent) << what;
    }
}

TEST_F(FieldPictureStructure, TheCoverOnlyWhenVisibleEnabledAndGivenAndTheSplitHeldToTheList)
{
    const FPictureTarget where{{{0, 0}, {320, 224}}, 0, 0};
    // Split 1 of two quads still gives two passes with nothing between them. The cover's own
    // ClearRenderTarget and DrawTexture are missing too: a cover that is not shown is not rendered
    // either.
    const std::vector<std::string> noCover = {"ScreenDrawPass", "ScreenDrawPass"};
    struct FCase
    {
        const char* What;
        std::uint8_t Visible;
        std::uint8_t Enabled;
        bool Source;
        std::uint32_t Split;
        std::vector<std::string> Passes;
    };
    // An empty part of the list adds no pass. Split 0 leaves the first part empty, so the cover is
    // followed by one list pass; split 9 is held to the list's two primitives, which leaves the
    // second part empty.
    const FCase cases[] = {
        {"shown",
         1,
         1,
         true,
         1,
         {"ClearRenderTarget", "DrawTexture", "ScreenDrawPass", "FieldPicture", "ScreenDrawPass"}},
        {"visible but not enabled", 1, 0, true, 1, noCover},
        {"enabled but not visible", 0, 1, true, 1, noCover},
        {"shown without a cover source", 1, 1, false, 1, noCover},
        {"split 0: the whole list over the cover",
         1,
         1,
         true,
         0,
         {"ClearRenderTarget", "DrawTexture", "FieldPicture", "ScreenDrawPass"}},
        {"split past the list: the whole list under the cover",
         1,
         1,
         true,
         9,
         {"ClearRenderTarget", "DrawTexture", "ScreenDrawPass", "FieldPicture"}},
        {"no cover, split past the list", 0, 1, true, 9, {"ScreenDrawPass"}},
    };
    for (const FCase& c : cases)
    {
        std::shared_ptr<FFieldPicture> picture =
            ListPicture({Quad(0, 0, 10, 10, {50, 0, 0}), Quad(20, 0, 10, 10, {0, 50, 0})}, c.Split,
                        CoverOf(*Test.Queue, Support::MakeFilledPicture(320, 224, {100, 60, 20, 255})));
        // Overrides what ListPicture has set, since it makes a cover visible whenever it is given
        // one.
        picture->Cover.Visible = c.Visible;
        picture->Cover.Enabled = c.Enabled;
        if (!c.Source)
            picture->CoverSource.reset();
        EXPECT_EQ(RenderInto(*Test.Queue, *picture, where, {320, 224}), c.Passes) << c.What;
    }
}

TEST_F(FieldPictureStructure, ButtonPicturesGiveEachRunOfOneTextureSourceItsPass)
{
    // The two attributes differ only in their first value, which selects the texture source; page
    // and palette are the same, so nothing else can cause a change of pass.
    const FScreenTextureAttributes main{0, Support::Page4, Support::Clut4};
    const FScreenTextureAttributes glyphs{1, Support::Page4, Support::Clut4};
    // Main, glyphs, main: the third quad shares its source with the first but may not join its
    // pass, because it would then be drawn before the second. Three runs make three passes.
    std::vector<FScreenPrimitive> list(3);
    InitScreenQuad(list[0], 0, 0, 16, 16, main, 0, 0, {128, 128, 128});
    InitScreenQuad(list[1], 20, 0, 16, 16, glyphs, 0, 0, {128, 128, 128});
    InitScreenQuad(list[2], 40, 0, 16, 16, main, 0, 0, {128, 128, 128});
    for (const bool withButtons : {false, true})
    {
        FFieldPicture picture(nullptr, MakeVramTexture(*Test.Queue));
        picture.List = list;
        // Equal to the list's length, so the split cuts nothing and adds no pass of its own to the
        // count.
        picture.Cover.SplitIndex = 3;
        if (withButtons)
            picture.ButtonPictures = MakeVramTexture(*Test.Queue);
        const std::vector<std::string> names =
            RenderInto(*Test.Queue, picture, {{{0, 0}, {320, 224}}, 0, 0}, {320, 224});
        // Without button pictures the differing source does not break the list up, and all three
        // quads share one pass.
        EXPECT_EQ(names, std::vector<std::string>(withButtons ? 3 : 1, "ScreenDrawPass"))
            << (withButtons ? "with" : "without") << " button pictures";
    }
}

TEST(FieldCompassShift, TheNearerOfTheViewsAndTheCompassModesEdgeFromThePicturesRightEdge)
{
    using namespace FieldCompass;
    struct FRow
    {
        FIntRect Rect;
        std::uint8_t Compass;
        bool Partial;
        bool WideView;
        std::uint8_t Touch;
        std::int32_t Shift;
        const char* Why;
    };
    // 1080 high: the picture is 1,542 wide, (2560 - 1542) / 2 = 509 from the left of a 2560 window; 21:9
    // of 1080 is 2,520.
    const FIntRect hd{{0, 0}, {1920, 1080}};
    const FIntRect wide{{0, 0}, {2560, 1080}};
    const FIntRect ultra{{100, 0}, {3540, 1080}}; // 3,440 wide: the picture from 1049 to 2491
    // The shift is half the span's width less half the picture's. At 1080 high, 4:3 is 1440 wide
    // and gives (1440 - 1542) / 2 = -51, 16:9 is 1920 and gives 189, 21:9 is 2520 and gives 489;
    // the full 2560 gives 509. If the view ends before the mode's span, the view's edge counts.
    // Off, a partial scene and touch controls all give 0.
    const FRow rows[] = {
        {hd, SixteenNine, false, false, 0, 189, "a 16:9 window: to its edge"},
        {hd, FourThree, false, false, 0, -51, "the 4:3 span is narrower than the picture: moved in"},
        {wide, FourThree, false, false, 0, -51, "a wide window, 4:3"},
        {wide, SixteenNine, false, false, 0, 189, "the 16:9 span ends at 2240"},
        {wide, TwentyOneNine, false, false, 0, 489, "the 21:9 span ends at 2540"},
        {wide, Screen, false, false, 0, 509, "the screen's edge"},
        {wide, Off, false, false, 0, 0, "off"},
        {wide, Screen, true, false, 0, 0, "a partial scene"},
        {wide, Screen, false, false, 1, 0, "touch controls"},
        {ultra, Screen, false, false, 0, 949, "a target away from the origin"},
        {ultra, Screen, false, true, 0, 489, "the wide view's 21:9 span ends at 100 + 2520 + 460"},
        {ultra, SixteenNine, false, true, 0, 189, "the 16:9 span ends first"},
        {hd, Screen, false, true, 0, 189, "a band narrower than the wide view: its own edge"},
        {{{240, 0}, {1680, 1080}}, SixteenNine, false, true, 0, 0, "a 4:3 area: the picture's own edge"},
    };
    for (const FRow& row : rows)
    {
        // Only the two flags vary in the scene; the rest keeps its defaults.
        FFieldSceneFrame scene;
        scene.Partial = row.Partial;
        scene.WideViewActive = row.WideView;
        EXPECT_EQ(FieldCompassShift(scene, row.Compass, {row.Rect, 0, row.Touch}), row.Shift) << row.Why;
    }
}

TEST(FieldCoverQuad, TwoTrianglesOverTheWholeClipSpace)
{
    // The triangles share the diagonal from (1, -1) to (-1, 1). The texture coordinate grows with
    // the position on both axes, so (-1, -1) takes the texture's origin. The comparison is exact,
    // so the order of the vertices counts as well.
    const std::array<FFieldPictureVertex, 6> expected{
        {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, -1, 1, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}}};
    EXPECT_EQ(FieldCoverQuad(), expected);
}

TEST_F(FieldPictureStructure, TheStillPictureRendersOncePerTargetAndCopiesAfterwards)
{
    FFieldStillPicture still(ListPicture({Quad(0, 0, 10, 10, {50, 0, 0})}));
    // A render goes into the still picture's own texture, cleared first, and is then copied to the
    // target; when the kept texture still fits, the copy is all that remains.
    const std::vector<std::string> rendered = {"ClearRenderTarget", "ScreenDrawPass", "CopyTexture"};
    const std::vector<std::string> copied = {"CopyTexture"};
    const FPictureTarget first{{{16, 8}, {336, 232}}, 0, 0};
    // Each target is made from the one before with a single field changed, so a new render in the
    // steps can only come from that field. The moved rectangle keeps its size of 320 x 224 and
    // differs in position alone.
    FPictureTarget moved = first;
    moved.Rect = {{0, 8}, {320, 232}};
    FPictureTarget scaled = moved;
    scaled.Scale = 1;
    FPictureTarget touch = scaled;
    touch.TouchControlsShown = 1;
    struct FStep
    {
        const char* What;
        FPictureTarget Target;
        FIntPoint Extent;
        Gpu::EPixelFormat Format;
        bool Rendered;
    };
    const Gpu::EPixelFormat rgba = Gpu::EPixelFormat::R8G8B8A8;
    // The steps build on each other and must stay in this order: whether one renders or copies
    // depends on the target, extent and format that the previous step left in the cache.
    const FStep steps[] = {
        {"first: rendered", first, {352, 240}, rgba, true},
        {"the same target: copied", first, {352, 240}, rgba, false},
        {"another rectangle", moved, {352, 240}, rgba, true},
        {"another scale", scaled, {352, 240}, rgba, true},
        {"touch controls", touch, {352, 240}, rgba, true},
        {"the same again: copied", touch, {352, 240}, rgba, false},
        {"a larger target texture", touch, {400, 260}, rgba, true},
        {"another format", touch, {400, 260}, Gpu::EPixelFormat::FloatRgba, true},
        {"copied once more", touch, {400, 260}, Gpu::EPixelFormat::FloatRgba, false},
    };
    // One device throughout: the kept rendering is its texture.
    for (const FStep& step : steps)
    {
        // The recording goes on through all steps, so the copies made so far are counted here and
        // cut off the front below.
        const std::size_t copiesBefore = CallsOfKind("copy texture").size();
        EXPECT_EQ(RenderInto(*Test.Queue, still, step.Target, step.Extent, step.Format),
                  step.Rendered ? rendered : copied)
            << step.What;
        std::vector<Gpu::FRecordedCall> copies = CallsOfKind("copy texture");
        copies.erase(copies.begin(), copies.begin() + static_cast<std::ptrdiff_t>(copiesBefore));
        // One copy whether the step rendered or not: the picture is never drawn straight into the
        // target.
        ASSERT_EQ(copies.size(), 1u) << step.What;
        // The call is named after the destination; its detail is the source, the kept texture.
        EXPECT_EQ(copies[0].Name, "PictureTarget") << step.What;
        EXPECT_EQ(copies[0].Detail, "FieldStillPicture") << step.What;
        ASSERT_TRUE(still.Cache) << step.What;
        // The kept texture has the size of the whole target and not of the rectangle, since it is
        // copied over the target as it is.
        EXPECT_EQ(still.Cache->GetDesc().Extent, step.Extent) << step.What;
        EXPECT_EQ(still.Cache->GetDesc().Format, step.Format) << step.What;
        EXPECT_EQ(still.CacheTarget, step.Target) << step.What;
    }

    // With the cache dropped as well, nothing kept from the steps can be shown, so this has to
    // render: a clear with no list pass, then the copy.
    still.Inner.reset();
    still.Cache.reset();
    EXPECT_EQ(RenderInto(*Test.Queue, still, first, {352, 240}),
              (std::vector<std::string>{"ClearRenderTarget", "CopyTexture"}))
        << "without a picture: black";
    // With no inner picture left to ask, the size is the console picture's.
    EXPECT_EQ(still.GetSize(), (FIntPoint{320, 224}));
}

// ---------------------------------------------------------------------------------------------------------
// On Mesa's software rasteriser.

class FieldPictureOnGpu : public testing::Test
{
  protected:
    // One GL queue serves all tests of the suite; the fixture only points to it and does not own
    // it.
    static void SetUpTestSuite() { Started = &RenderingTest::ModuleShaderGlQueue(); }
    // Reaches through the started queue, so each test calls VARNOTH_SKIP_WITHOUT_GPU before its
    // first use.
    static Gpu::FRenderCommandQueue& Queue() { return *Started->Queue; }

    // The picture rendered at `where` into a target of `extent` that starts as opaque `start`.
    static Support::FDrawnPicture Draw(IScreenPicture& picture, const FPictureTarget& where, FIntPoint extent,
                                       const FRgbaColour& start)
    {
        return Support::DrawOnQueue(Queue(), Support::PictureDesc("PictureTarget"),
                                    Support::MakeFilledPicture(extent.X, extent.Y, start),
                                    [&](Gpu::FRenderGraphBuilder& graph, Gpu::FRdgTexture* target)
                                    { picture.Render(graph, target, where); });
    }

    static Support::FTestQueue* Started;
};
Support::FTestQueue* FieldPictureOnGpu::Started = nullptr;

constexpr FRgbaColour Black{0, 0, 0, 255};

// Writes one pixel into tightly packed rows of four bytes, so in a picture 320 wide the pixel (1,
// 1) starts at byte (320 + 1) x 4 = 1284. The coordinates must lie inside the picture.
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

TEST_F(FieldPictureOnGpu, TheCoverLiesOverTheSceneAndTheFirstPartAndUnderTheRest)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // The cover: its left half one colour, its right half black.
    constexpr FRgbaColour colour{100, 60, 20, 255};
    // Starts all black and opaque; the loop then colours columns 0 to 159.
    FRgbaImage image = Support::MakeFilledPicture(320, 224, Black);
    for (std::int32_t y = 0; y < 224; ++y)
        for (std::int32_t x = 0; x < 160; ++x)
            SetPixel(image, x, y, colour);
    // Over a scene of its background colour: the first part over the top half, the second over the
    // bottom quarter.
    const auto pictureOf = [&](std::uint8_t mode, std::uint8_t strength, std::int32_t zoom, bool shown)
    {
        std::shared_ptr<FFieldPicture> picture =
            ListPicture({Quad(0, 0, 320, 112, {96, 0, 0}), Quad(0, 168, 320, 56, {0, 96, 0})}, 1,
                        CoverOf(Queue(), image));
        picture->Static = std::make_shared<FFieldSceneStatic>();
        // Given as fractions of 255, so the scene lands on exactly 40, 80, 120 in an 8-bit target.
        picture->Scene.Background = {40.0f / 255.0f, 80.0f / 255.0f, 120.0f / 255.0f, 1.0f};
        picture->Cover.Mode = mode;
        picture->Cover.Strength = strength;
        picture->Cover.Zoom = zoom;
        picture->Cover.Visible = shown ? 1 : 0;
        return picture;
    };
    const FPictureTarget where{{{0, 0}, {320, 224}}, 0, 0};
    const FRgbaColour start{20, 40, 60, 255};
    // The same picture with its cover hidden serves as the base for the expected pixels, so the
    // test need not know how the list's colours come out on the target.
    const FRgbaImage below = Draw(*pictureOf(0, 128, 4096, false), where, {320, 224}, start).Picture;
    // Row 140 lies between the two quads, which end at 112 and begin at 168, so only the scene
    // shows there; row 50 lies under the first quad.
    EXPECT_EQ(PixelAt(below, 100, 140), (FRgbaColour{40, 80, 120, 255})) << "the scene is drawn";
    EXPECT_NE(PixelAt(below, 100, 50), PixelAt(below, 100, 140)) << "the first part is drawn";

    struct FCase
    {
        const char* What;
        std::uint8_t Mode;
        std::uint8_t Strength;
        std::int32_t Zoom;
        FIntRect Quad; // where the cover lands
    };
    // The texts count the modes from 1 while the field counts from 0. At zoom 2048 the cover is
    // 160 x 112, centred from (80, 56) to (240, 168).
    const FCase cases[] = {
        {"mode 1: its black left out", 0, 128, 4096, {{0, 0}, {320, 224}}},
        {"mode 2: added, at half strength", 1, 64, 4096, {{0, 0}, {320, 224}}},
        {"zoom 2048: half the size, in the middle", 0, 128, 2048, {{80, 56}, {240, 168}}},
    };
    for (const FCase& c : cases)
    {
        const Support::FDrawnPicture drawn =
            Draw(*pictureOf(c.Mode, c.Strength, c.Zoom, true), where, {320, 224}, start);
        const float strength = static_cast<float>(c.Strength) / 128.0f;
        // Cuts off the fraction; at half strength the cover's 100, 60, 20 become 50, 30, 10.
        const auto scaled = [strength](std::uint8_t v)
        { return static_cast<std::int32_t>(static_cast<float>(v) * strength); };
        ExpectPicture(
            drawn.Picture,
            [&](std::int32_t x, std::int32_t y)
            {
                const FRgbaColour under = PixelAt(below, x, y);
                const bool inQuad =
                    x >= c.Quad.Min.X && x < c.Quad.Max.X && y >= c.Quad.Min.Y && y < c.Quad.Max.Y;
                // The left half of the cover as it lands, not of the target: at zoom 2048 that is
                // x from 80 to 159, since (159 - 80) x 2 = 158 is below the width of 160.
                const bool coloured = inQuad && (x - c.Quad.Min.X) * 2 < c.Quad.Width();
                if (!coloured || y >= 168)
                    return under; // black texels, outside the cover, or the second part over it
                if (c.Mode == 0)
                    return FRgbaColour{static_cast<std::uint8_t>(scaled(colour.R)),
                                       static_cast<std::uint8_t>(scaled(colour.G)),
                                       static_cast<std::uint8_t>(scaled(colour.B)), under.A};
                // Added colours stop at 255. Over the bare scene the result is 40 + 50 = 90, 80 +
                // 30 = 110 and 120 + 10 = 130; alpha stays that of the pixel below, as the cover
                // writes colour only.
                const auto add = [&](std::uint8_t a, std::uint8_t b)
                { return static_cast<std::uint8_t>(std::min(a + scaled(b), 255)); };
                return FRgbaColour{add(under.R, colour.R), add(under.G, colour.G), add(under.B, colour.B),
                                   under.A};
            },
            c.What);
    }
}

TEST_F(FieldPictureOnGpu, TheCompassMovesToItsModesEdgeOrIsLeftOut)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // A 640 x 224 target: the picture from 160 to 480, the compass (console x 300 to 320) at 460 to 480
    // unmoved; the 16:9 span of 224 is 398 wide and ends at 519.
    constexpr FRgbaColour start{20, 40, 60, 255};
    const FPictureTarget where{{{0, 0}, {640, 224}}, 0, 0};
    struct FCase
    {
        const char* What;
        std::uint8_t Compass;
        bool Partial;
        std::uint8_t Touch;
        std::int32_t Left; // of the compass in target pixels; -1 left out
    };
    // The compass is 20 wide and ends at the chosen edge: 519 - 20 = 499 for 16:9 and 640 - 20 =
    // 620 for the screen. A partial scene or touch controls leave it at 460.
    const FCase cases[] = {
        {"16:9", FieldCompass::SixteenNine, false, 0, 499},
        {"the screen", FieldCompass::Screen, false, 0, 620},
        {"a partial scene", FieldCompass::Screen, true, 0, 460},
        {"touch controls", FieldCompass::Screen, false, 1, 460},
        {"off", FieldCompass::Off, false, 0, -1},
    };
    // The compass's colour, as the same quad unmarked draws it.
    const FRgbaColour compass =
        PixelAt(Draw(*ListPicture({Quad(300, 100, 20, 20, {0, 0, 160})}), where, {640, 224}, start).Picture,
                470, 110);
    // If the two were equal, a missing compass could not be told from a drawn one.
    ASSERT_NE(compass, start);
    for (const FCase& c : cases)
    {
        // No scene and no cover, so pixels outside the two quads keep the start colour. The
        // unmarked quad is there to show that only marked primitives move or vanish.
        std::shared_ptr<FFieldPicture> picture =
            ListPicture({Quad(0, 0, 20, 20, {96, 96, 96}), Quad(300, 100, 20, 20, {0, 0, 160}, true)}, 2);
        picture->Compass = c.Compass;
        picture->Scene.Partial = c.Partial;
        FPictureTarget target = where;
        target.TouchControlsShown = c.Touch;
        const FRgbaImage drawn = Draw(*picture, target, {640, 224}, start).Picture;
        EXPECT_NE(PixelAt(drawn, 170, 10), start) << c.What << ": the unmarked quad stays";
        ExpectPicture(
            drawn,
            [&](std::int32_t x, std::int32_t y)
            {
                // Compared with itself and so left out of this check; that the quad is drawn at
                // all is tested just above.
                if (x >= 160 && x < 180 && y < 20)
                    return PixelAt(drawn, x, y);
                // A Left of -1 means no place on the target shows the compass, and each pixel is
                // expected to keep the start colour.
                const bool inside = c.Left >= 0 && x >= c.Left && x < c.Left + 20 && y >= 100 && y < 120;
                return inside ? compass : start;
            },
            c.What);
    }
}

TEST_F(FieldPictureOnGpu, TheStillPictureIsThePictureItFroze)
{
    VARNOTH_SKIP_WITHOUT_GPU(*Started);
    // Squares of 16 pixels whose colour changes with x and y, so a shifted or rescaled copy would
    // differ. The largest red is 319 x 3 / 4 = 239, which still fits a byte.
    FRgbaImage image = Support::MakeFilledPicture(320, 224, Black);
    for (std::int32_t y = 0; y < 224; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
            if ((x / 16 + y / 16) % 2 == 0)
                SetPixel(image, x, y,
                         {static_cast<std::uint8_t>(x * 3 / 4), static_cast<std::uint8_t>(y), 90, 255});
    std::shared_ptr<FFieldPicture> inner =
        ListPicture({Quad(10, 10, 100, 60, {96, 32, 0}), Quad(150, 120, 100, 60, {0, 64, 128})}, 1,
                    CoverOf(Queue(), image));
    // The adding mode at 96 / 128 = 0.75 makes the result depend on what lies below the cover, and
    // so on the order of the passes.
    inner->Cover.Mode = 1;
    inner->Cover.Strength = 96;
    const FPictureTarget where{{{40, 8}, {360, 232}}, 0, 0};
    // Starts black because the still picture clears its own texture to black and copies all of it;
    // with another start colour the margins around the rectangle would differ.
    const FRgbaImage direct = Draw(*inner, where, {400, 240}, Black).Picture;
    FFieldStillPicture still(inner);
    const Support::FDrawnPicture frozen = Draw(still, where, {400, 240}, Black);
    // Only the fact that more than the copy ran is checked here; the exact passes are tested on
    // the recording device.
    EXPECT_NE(frozen.PassNames, std::vector<std::string>{"CopyTexture"}) << "rendered the first time";
    Support::ExpectSamePicture(frozen.Picture, direct, "the still picture");
    // The target is filled anew by Draw, so matching pixels here can only have come from the kept
    // texture.
    const Support::FDrawnPicture again = Draw(still, where, {400, 240}, Black);
    EXPECT_EQ(again.PassNames, std::vector<std::string>{"CopyTexture"});
    Support::ExpectSamePicture(again.Picture, direct, "the still picture copied");
}

} // namespace
} // namespace Varnoth
