// One frame on the window: the clear to black, the picture straight into the window or through
// "GamePicture" (the 4:3 area's square pixels, a CRT filter), the clamp of the captured size, on the
// recording device; and on the headless GL context, the window read back.

#include "Private/Rendering/RenderFrame.h"
#include "Private/Rendering/RenderResources.h"
#include "core/graphics/DrawList.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Gpu::FIntPoint;
using Gpu::FIntRect;

// Notes where it was asked to render.
class FProbePicture final : public IScreenPicture
{
  public:
    explicit FProbePicture(FIntPoint size) : Size(size) {}
    // Adds no pass to the graph, so the device's notes hold only what the frame does around the
    // picture. The target's name is copied into a string and can be compared after the frame is
    // over.
    void Render(Gpu::FRenderGraphBuilder&, Gpu::FRdgTexture* target, const FPictureTarget& where) override
    {
        Renders.push_back({target->GetName(), where});
    }
    FIntPoint GetSize() const override { return Size; }

    struct FRender
    {
        std::string Target;
        FPictureTarget Where;
        // The default comparison covers the target's name and the whole placement, so an expected
        // row has to state the rectangle, the integer scale and the touch flag together.
        friend bool operator==(const FRender&, const FRender&) = default;
    };
    FIntPoint Size;
    std::vector<FRender> Renders;
};

// In the rows below aspect 1 is 16:9, 2 is 4:3, and 0 fills the whole window. A CRT filter of 0 is
// off.
FPictureSettings Display(std::uint8_t aspect, bool integerScaling, std::uint8_t crtFilter = 0)
{
    FPictureSettings settings;
    settings.Aspect = aspect;
    settings.IntegerScaling = integerScaling;
    settings.CrtFilter = crtFilter;
    return settings;
}

// The name is the one the recorded notes show for the window. The flags let the texture be drawn
// into and also be sampled.
Gpu::FGpuTextureDesc WindowDesc(FIntPoint extent)
{
    Gpu::FGpuTextureDesc desc = MakeTextureDesc("GameViewport", extent, Gpu::EPixelFormat::R8G8B8A8);
    desc.Flags = Gpu::TextureRenderTargetable | Gpu::TextureShaderResource;
    return desc;
}

// Texture is the real size of the window's texture and Captured the size the game saw. They are
// separate so that a test can make them disagree.
struct FFrame
{
    FPictureSettings Settings;
    FIntPoint Texture{1920, 1080};
    FIntPoint Captured{1920, 1080};
    FTouchOverlay Touch;
};

// Runs one "DrawGameScreen" on the recording device; the device's notes from the command on, as
// "kind name: detail".
std::vector<std::string> RunFrame(const FFrame& frame, std::shared_ptr<IScreenPicture> picture)
{
    // Each run starts its own device, so notes from an earlier row cannot slip into a later one.
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    std::vector<std::string> notes;
    if (!test.Queue)
    {
        ADD_FAILURE() << test.SkipReason;
        return notes;
    }
    Gpu::FGpuTextureRef window;
    test.Queue->Enqueue("MakeWindow",
                        [&](Gpu::FRhiCommandList& list)
                        {
                            TResult<Gpu::FGpuTextureRef> made =
                                list.Device().CreateTexture(WindowDesc(frame.Texture));
                            // A failure here leaves only the lambda; the window then stays null
                            // and the frame is still enqueued.
                            ASSERT_TRUE(made) << made.Error().What();
                            window = *made;
                        });
    // The texture handle is copied into the data here, so MakeWindow has to have run by this line.
    // The picture is moved along, which leaves the command as its only holder besides the caller.
    FGameScreenDrawData data{window,           std::move(picture), frame.Captured.X,
                             frame.Captured.Y, frame.Settings,     frame.Touch};
    EnqueueDrawGameScreen(*test.Queue, std::move(data));
    test.Queue->Flush();
    bool started = false;
    for (const Gpu::FRecordedCall& call : test.Recording->Calls())
    {
        // Each command's own note switches the collecting on or off. Creating the window falls
        // under "MakeWindow" and is dropped, and a command after "DrawGameScreen" would end the
        // collecting again.
        if (call.Kind == "command")
        {
            started = call.Name == std::string("DrawGameScreen");
            continue;
        }
        if (started)
            notes.push_back(call.Kind + " " + call.Name + (call.Detail.empty() ? "" : ": " + call.Detail));
    }
    return notes;
}

using FNotes = std::vector<std::string>;
using FRenders = std::vector<FProbePicture::FRender>;

TEST(RenderFrame, WithoutAPictureTheWindowIsClearedBlackAndNothingElse)
{
    EXPECT_EQ(RunFrame({}, nullptr), FNotes{"clear texture GameViewport"});
}

// The data's viewport is left at its default, with a picture and a valid size set, so the lack of
// a texture is the one reason to skip.
TEST(RenderFrame, WithoutAViewportTextureTheFrameIsSkipped)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    const auto probe = std::make_shared<FProbePicture>(FIntPoint{320, 224});
    FGameScreenDrawData data;
    data.Picture = probe;
    data.ViewportWidth = 640;
    data.ViewportHeight = 480;
    // Counting from here leaves out whatever the device noted while it started.
    const std::size_t before = test.Recording->Calls().size();
    EnqueueDrawGameScreen(*test.Queue, std::move(data));
    test.Queue->Flush();
    EXPECT_EQ(test.Recording->Calls().size(), before + 1) << "only the command's own note";
    EXPECT_TRUE(probe->Renders.empty());
    // Moving the data gave up the local reference. A count of 1 therefore shows that the command
    // was destroyed after it ran, even though it drew nothing.
    EXPECT_EQ(probe.use_count(), 1) << "the command let the picture go";
}

// Each side is limited on its own: 1920 x 1080 on an 800 x 600 texture becomes 800 x 600, and 700
// x 1080 becomes 700 x 600. When the result covers the whole texture the clear names no rectangle;
// when it is smaller, the clear is held to it. A negative width leaves an empty window, and then
// not even a clear is recorded.
TEST(RenderFrame, TheCapturedSizeIsHeldToTheTexture)
{
    struct FRow
    {
        FIntPoint Captured;
        FNotes Notes;
        FIntRect Where;
    };
    const FRow rows[] = {
        {{1920, 1080}, {"clear texture GameViewport"}, {{0, 0}, {800, 600}}},
        {{700, 1080}, {"clear texture GameViewport: (0, 0) to (700, 600)"}, {{0, 0}, {700, 600}}},
        {{-20, 600}, {}, {}},
    };
    for (const FRow& row : rows)
    {
        const auto probe = std::make_shared<FProbePicture>(FIntPoint{320, 224});
        FFrame frame;
        frame.Texture = {800, 600};
        frame.Captured = row.Captured;
        EXPECT_EQ(RunFrame(frame, probe), row.Notes) << row.Captured.X;
        if (row.Notes.empty())
            EXPECT_TRUE(probe->Renders.empty()) << "an empty window shows nothing";
        else
            EXPECT_EQ(probe->Renders, (FRenders{{"GameViewport", {row.Where, 0, 0}}})) << row.Captured.X;
        // The skipped frame has to release the picture just as the drawn ones do.
        EXPECT_EQ(probe.use_count(), 1);
    }
}

// The picture goes straight into the window when no CRT filter is on and its placement needs no
// extra stretch. Otherwise it is drawn into "GamePicture" first, which is copied if it has the
// size of the area and stretched bilinearly if not.
TEST(RenderFrame, StraightIntoTheWindowOrThroughGamePicture)
{
    struct FRow
    {
        FPictureSettings Settings;
        FIntPoint Picture;
        FNotes Notes;
        FRenders Renders;
        const char* Why;
    };
    FPictureSettings custom = Display(0, false, 3);
    // On 1920 x 1080 the 4:3 area is 1080 * 4 / 3 = 1440 wide and starts at (1920 - 1440) / 2 =
    // 240. There 320 x 240 is scaled by 4.5 both ways, while 320 x 224 gives 1440 x 1008 and needs
    // the stretch to 1080. With integer scaling the area is 1280 x 960, four times 320 x 240, and
    // starts at (320, 60). The number after each rectangle is that scale, 0 when it is not an
    // integer one.
    const FRow rows[] = {
        {Display(1, false),
         {320, 224},
         {"clear texture GameViewport"},
         {{"GameViewport", {{{0, 0}, {1920, 1080}}, 0, 0}}},
         "CRT off, 16:9: straight"},
        {Display(2, true),
         {320, 224},
         {"clear texture GameViewport"},
         {{"GameViewport", {{{320, 60}, {1600, 1020}}, 4, 0}}},
         "4:3 with integer scaling: straight"},
        {Display(2, false),
         {320, 240},
         {"clear texture GameViewport"},
         {{"GameViewport", {{{240, 0}, {1680, 1080}}, 0, 0}}},
         "a 320 x 240 picture fills 4:3 square"},
        {Display(2, false),
         {320, 224},
         {"clear texture GameViewport", "create texture GamePicture: 1440 x 1008 R8G8B8A8",
          "clear texture GamePicture",
          "stretch texture GameViewport: GamePicture (0, 0) to (1440, 1008) into (240, 0) to (1680, 1080) "
          "bilinear"},
         {{"GamePicture", {{{0, 0}, {1440, 1008}}, 0, 0}}},
         "4:3: square pixels, then stretched to the area"},
        {custom,
         {320, 240},
         {"clear texture GameViewport", "create texture GamePicture: 1920 x 1080 R8G8B8A8",
          "clear texture GamePicture", "copy texture GameViewport: GamePicture"},
         {{"GamePicture", {{{0, 0}, {1920, 1080}}, 0, 0}}},
         "custom CRT with every value 0 still goes through the picture"},
        {Display(2, true, 1),
         {320, 224},
         {"clear texture GameViewport", "create texture GamePicture: 1280 x 960 R8G8B8A8",
          "clear texture GamePicture", "copy texture GameViewport: GamePicture"},
         {{"GamePicture", {{{0, 0}, {1280, 960}}, 4, 0}}},
         "monitor CRT at an integer scale"},
    };
    for (const FRow& row : rows)
    {
        const auto probe = std::make_shared<FProbePicture>(row.Picture);
        FFrame frame;
        frame.Settings = row.Settings;
        EXPECT_EQ(RunFrame(frame, probe), row.Notes) << row.Why;
        // The notes show the passes around the picture; this shows the target and rectangle the
        // picture itself was given. In "GamePicture" the rectangle starts at (0, 0), because the
        // offset is applied when it is put into the window.
        EXPECT_EQ(probe->Renders, row.Renders) << row.Why;
    }
}

TEST(RenderFrame, APlacementWithAZeroSideShowsTheBlackWindowOnly)
{
    // One pixel wide, 16:9: the area is 1 x 0.
    const auto probe = std::make_shared<FProbePicture>(FIntPoint{320, 224});
    FFrame frame;
    // 1 * 9 / 16 rounds down to a height of 0. The CRT filter is on so that the frame would
    // otherwise take the way through "GamePicture"; the single expected note shows that no texture
    // with a zero side is created.
    frame.Settings = Display(1, false, 2);
    frame.Texture = {1, 1080};
    frame.Captured = {1, 1080};
    EXPECT_EQ(RunFrame(frame, probe), FNotes{"clear texture GameViewport"});
    EXPECT_TRUE(probe->Renders.empty());
}

TEST(RenderFrame, TouchControlsAreShownWhenThereAreSomeAndTheyAreVisible)
{
    struct FRow
    {
        std::size_t Items;
        float Opacity;
        std::uint8_t Shown;
    };
    // Both conditions count: two items at half opacity are shown, two at opacity 0 are not, and
    // neither is an empty list at full opacity.
    for (const FRow& row : {FRow{2, 0.5f, 1}, FRow{2, 0.0f, 0}, FRow{0, 1.0f, 0}})
    {
        const auto probe = std::make_shared<FProbePicture>(FIntPoint{320, 224});
        FFrame frame;
        frame.Touch.Items.resize(row.Items);
        frame.Touch.Opacity = row.Opacity;
        RunFrame(frame, probe);
        // Guards the access to Renders[0] below.
        ASSERT_EQ(probe->Renders.size(), 1u);
        EXPECT_EQ(probe->Renders[0].Where.TouchControlsShown, row.Shown) << row.Items << " " << row.Opacity;
    }
}

// The presets for filters 1 and 2 replace all ten values, so nothing of the player's own settings
// may show through. Filter 3, and a number with no preset such as 9, pass them on unchanged.
TEST(CrtSettings, ByFilter)
{
    FPictureSettings settings;
    settings.CrtScanlines = 1;
    settings.CrtMask = 2;
    settings.CrtMaskStrength = 3;
    settings.CrtMaskSize = 2;
    settings.CrtSharpness = 5;
    settings.CrtColorBleed = 6;
    settings.CrtGlow = 7;
    settings.CrtCurvature = 8;
    settings.CrtCorners = 9;
    settings.CrtVignette = 10;
    // In the order of the assignments above. The values are nearly all different, so two fields
    // swapped on the way would show; only the mask and its size share the 2.
    const FCrtSettings own{1, 2, 3, 2, 5, 6, 7, 8, 9, 10};
    struct FRow
    {
        std::uint8_t Filter;
        FCrtSettings Expected;
    };
    const FRow rows[] = {
        {1, {9, 1, 4, 0, 10, 0, 1, 0, 0, 0}}, // "monitor"
        {2, {7, 2, 4, 1, 7, 3, 3, 3, 4, 4}},  // "tv"
        {3, own},                             // "custom"
        {9, own},                             // any other value
    };
    for (const FRow& row : rows)
    {
        settings.CrtFilter = row.Filter;
        EXPECT_EQ(CrtSettingsOf(settings), row.Expected) << int{row.Filter};
    }
}

// The window read back from the GPU: 400 x 300, filled white, of which the game saw 380 x 300 (4:3 area
// 380 x 285 at row 7). The picture is a red quad.
struct FGlWindow
{
    std::vector<std::uint8_t> Texels;
    // Four bytes a texel, rows of 400 without padding, the top row first: (10, 2) starts at byte
    // (2 * 400 + 10) * 4 = 3240. There is no range check, so callers test the size of Texels
    // first.
    const std::uint8_t* At(std::int32_t x, std::int32_t y) const { return &Texels[(y * 400 + x) * 4]; }
    // Leaves some room on both channels for rounding and filtering. Half red over black, about
    // 128, counts neither as Red nor as Black.
    bool Red(std::int32_t x, std::int32_t y) const { return At(x, y)[0] > 200 && At(x, y)[1] < 40; }
    bool Black(std::int32_t x, std::int32_t y) const
    {
        // Alpha must be full as well, so a texel left at transparent black does not pass for the
        // cleared window.
        return At(x, y)[0] < 10 && At(x, y)[1] < 10 && At(x, y)[2] < 10 && At(x, y)[3] == 255;
    }
    bool White(std::int32_t x, std::int32_t y) const { return At(x, y)[0] == 255 && At(x, y)[1] == 255; }
};

// Creates a new texture on the shared queue for each call, so the two pictures of the test cannot
// see each other's texels. The three commands refer to locals of this function, which therefore
// has to flush before it returns.
FGlWindow DrawOnGl(Support::FTestQueue& test, std::shared_ptr<IScreenPicture> picture)
{
    FGlWindow window;
    Gpu::FGpuTextureRef texture;
    test.Queue->Enqueue(
        "MakeWindow",
        [&](Gpu::FRhiCommandList& list)
        {
            TResult<Gpu::FGpuTextureRef> made = list.Device().CreateTexture(WindowDesc({400, 300}));
            ASSERT_TRUE(made) << made.Error().What();
            texture = *made;
            // White is a colour the frame does not draw, so texels it never touched can be told
            // from its black bars. A false result is the success here, the reverse of the TResult
            // above.
            ASSERT_FALSE(list.Device().ClearTexture(*texture, {{1.0f, 1.0f, 1.0f, 1.0f}}));
        });
    // The game sees 380 of the 400 columns. The 4:3 area is 380 * 3 / 4 = 285 high, and (300 -
    // 285) / 2 = 7.5 is rounded down to row 7.
    FGameScreenDrawData data{texture, std::move(picture), 380, 300, Display(2, false), {}};
    // Calls RenderGameScreen itself instead of enqueueing the usual command, because the test
    // wants to look at the error it returns.
    test.Queue->Enqueue(
        "Frame", [&](Gpu::FRhiCommandList& list)
        { EXPECT_EQ(RenderGameScreen(list, data).ErrorText(), "") << "the frame draws without a fault"; });
    test.Queue->Enqueue("ReadWindow",
                        [&](Gpu::FRhiCommandList& list)
                        {
                            TResult<std::vector<std::uint8_t>> read =
                                list.Device().ReadTexture(*texture, {{0, 0}, {400, 300}});
                            ASSERT_TRUE(read) << read.Error().What();
                            window.Texels = std::move(*read);
                        });
    test.Queue->Flush();
    return window;
}

// The same red at all four corners leaves the Gouraud quad without a gradient. A quadHeight below
// the picture's height leaves the lower part undrawn, which makes the vertical scale measurable.
std::shared_ptr<FScreenListPicture> RedQuadPicture(FIntPoint size, std::int16_t quadHeight)
{
    auto list = std::make_shared<std::vector<FScreenPrimitive>>(1);
    InitGouraudQuad((*list)[0], {0, 0, static_cast<std::int16_t>(size.X), quadHeight},
                    {FRgb{255, 0, 0}, FRgb{255, 0, 0}, FRgb{255, 0, 0}, FRgb{255, 0, 0}});
    auto picture = std::make_shared<FScreenListPicture>();
    picture->List = std::move(list);
    picture->Size = size;
    return picture;
}

TEST(RenderFrameOnGl, ThePictureWhereThePlacementSaysAndBlackAround)
{
    Support::FTestQueue& test = RenderingTest::ModuleShaderGlQueue();
    VARNOTH_SKIP_WITHOUT_GPU(test);

    // 320 x 240 fills the 4:3 area with square pixels: straight into the window.
    const FGlWindow straight = DrawOnGl(test, RedQuadPicture({320, 240}, 240));
    // If reading back failed, Texels is empty, and the loop below would read outside it.
    ASSERT_EQ(straight.Texels.size(), 400u * 300u * 4u);
    for (std::int32_t y = 0; y < 300; y += 1)
        for (std::int32_t x = 0; x < 400; x += 3)
        {
            // Tested before the rows, since these columns must stay white from top to bottom,
            // beside the bars too.
            if (x >= 380)
            {
                ASSERT_TRUE(straight.White(x, y)) << "outside the window stays: " << x << ", " << y;
            }
            else if (y >= 7 && y < 292)
            {
                ASSERT_TRUE(straight.Red(x, y)) << "the picture: " << x << ", " << y;
            }
            else
            {
                ASSERT_TRUE(straight.Black(x, y)) << "the window's bars: " << x << ", " << y;
            }
        }

    // 320 x 224 renders 380 x 266 and is stretched to 380 x 285; the quad covers its top half (rows 7 to
    // 149.5 after the stretch).
    const FGlWindow stretched = DrawOnGl(test, RedQuadPicture({320, 224}, 112));
    ASSERT_EQ(stretched.Texels.size(), 400u * 300u * 4u);
    for (std::int32_t y = 0; y < 300; ++y)
        for (std::int32_t x = 0; x < 400; x += 7)
        {
            if (x >= 380)
            {
                ASSERT_TRUE(stretched.White(x, y)) << x << ", " << y;
            }
            else if (y >= 7 && y <= 148)
            {
                ASSERT_TRUE(stretched.Red(x, y)) << "the stretched quad: " << x << ", " << y;
            }
            else if (y != 149)
            {
                ASSERT_TRUE(stretched.Black(x, y)) << "the bars and below the quad: " << x << ", " << y;
            }
        }
}

} // namespace
} // namespace Varnoth
