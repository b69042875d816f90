// Picture covers and the field screen units: a cover's two caches, its release on the render thread, and
// the writes of captured screens into the GPU copy of video memory (their passes on the recording device,
// their texels on Mesa's software rasteriser against a CPU reference of the rule).

#include "Private/Rendering/FieldCovers.h"
#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/RenderResources.h"
#include "tests/Private/Rendering/ModuleShaderQueue.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Rendering/ScreenDrawReference.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

using Support::Value;

// The captured screen of the fixtures: each pixel its own colour, (0, 0) black.
FRgbaColour ScreenColour(std::int32_t x, std::int32_t y)
{
    // The masks wrap each channel at 256. Pixel (10, 20) is 70, 180, 150, and alpha is 255
    // everywhere.
    return {static_cast<std::uint8_t>((x * 7) & 255), static_cast<std::uint8_t>((y * 9) & 255),
            static_cast<std::uint8_t>(((x + y) * 5) & 255), 255};
}

// With a colour given, every pixel gets it, which makes a flat screen that is easy to tell from
// the patterned one.
FRgbaImage ScreenPicture(const FRgbaColour* colour = nullptr)
{
    FRgbaImage picture = Support::MakeFilledPicture(320, 224, {});
    for (std::int32_t y = 0; y < 224; ++y)
        for (std::int32_t x = 0; x < 320; ++x)
        {
            const FRgbaColour c = colour ? *colour : ScreenColour(x, y);
            // Rows are packed without padding, four bytes a pixel: (10, 20) starts at byte (20 *
            // 320 + 10) * 4 = 25640.
            std::uint8_t* p =
                picture.Pixels.data() + (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4;
            p[0] = c.R;
            p[1] = c.G;
            p[2] = c.B;
            p[3] = c.A;
        }
    return picture;
}

std::shared_ptr<FPictureCover> CoverOf(Gpu::FRenderCommandQueue& queue, FRgbaImage image)
{
    // Needs a named pointer of the interface type, because MakePictureCover takes the picture out
    // of the caller's variable and leaves it empty.
    std::shared_ptr<IScreenPicture> picture = std::make_shared<Support::FImagePicture>(std::move(image));
    return MakePictureCover(queue, picture);
}

// Right and bottom are one past the last texel, so 100 to 164 is 64 wide. The screen point is the
// pixel that lands on the left top corner, and a brightness of 128 leaves colours as they are.
FFieldScreenWriteCommand Write(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                               std::int32_t screenX, std::int32_t screenY, std::uint8_t brightness = 128,
                               std::shared_ptr<FPictureCover> cover = nullptr)
{
    return {left, top, right, bottom, screenX, screenY, brightness, std::move(cover)};
}

std::vector<std::string> Events(const Gpu::FRecordingDevice& device)
{
    std::vector<std::string> events;
    // Kept in recording order, as kind and name, so tests can search for a command and compare
    // positions. Flushes are left out because they come from the tests' own waiting.
    for (const Gpu::FRecordedCall& call : device.Calls())
        if (call.Name != "FlushRenderingCommands")
            events.push_back(call.Kind + " " + call.Name);
    return events;
}

// Covers and screen writes on the recording device, with the module's shaders.
class FieldCoverStructure : public testing::Test
{
  protected:
    void SetUp() override
    {
        // Take relies on this queue having run a command by the time Enqueue returns: it hands
        // back what its command filled in without a flush. The release test passes true instead,
        // to get a render thread of its own.
        Test = Support::StartRecordingQueue(false, ModuleShaderDeclarations(), ModuleShaderSources());
        ASSERT_TRUE(Test.Queue) << Test.SkipReason;
    }

    struct FTaken
    {
        // Not owned: the texture stays alive through the cache of the cover that it came from.
        Gpu::FGpuTexture* Texture = nullptr;
        Gpu::FIntPoint Extent;
        std::vector<std::string> PassNames;
    };

    // One graph that takes the cover's texture for the target (through GetFieldCoverTextureAt for the
    // picture cache), and runs.
    FTaken Take(FPictureCover& cover, const FPictureTarget& target, bool vramCache)
    {
        FTaken taken;
        Test.Queue->Enqueue("TakeCover",
                            [&](Gpu::FRhiCommandList& list)
                            {
                                Gpu::FRenderGraphBuilder graph(list);
                                Gpu::FRdgTexture* texture =
                                    vramCache
                                        ? GetFieldCoverTexture(cover, graph, target, EFieldCoverCache::Vram)
                                        : GetFieldCoverTextureAt(cover, graph, target);
                                // The passes are listed before the graph runs. An empty list means
                                // that the cover's texture was only registered, or that there was
                                // none.
                                taken.PassNames = graph.PassNames();
                                const FOptionalError error = graph.Execute();
                                // A failed assertion leaves only this lambda, so Texture stays
                                // null and the caller has to check it.
                                ASSERT_FALSE(error) << error->What();
                                if (texture)
                                {
                                    // Asked for only after the graph has run, and only when the
                                    // cover gave a texture at all.
                                    taken.Texture = texture->GetRhi();
                                    taken.Extent = texture->GetDesc().Extent;
                                }
                            });
        return taken;
    }

    // The draws of one "WriteFieldScreenIntoVram" command.
    std::vector<Gpu::FRecordedDraw> WriteAll(const std::vector<FFieldScreenWriteCommand>& commands)
    {
        std::shared_ptr<FVramTexture> vram = MakeVramTexture(*Test.Queue);
        // All the commands go into one call, so their draws come out in the order of the list.
        RunWriteFieldScreenIntoVramCommand(*Test.Queue, *vram, commands);
        Test.Queue->Flush();
        // The message is evaluated only when the check fails, so the fault is read only when there
        // is one.
        EXPECT_FALSE(vram->FirstFault) << vram->FirstFault->What();
        const std::vector<std::string> events = Events(*Test.Recording);
        EXPECT_NE(std::find(events.begin(), events.end(), "command WriteFieldScreenIntoVram"), events.end());
        // Everything the device has drawn so far, not just this call's share; a test that calls
        // this twice, or has a cover rendered as well, would have to tell the draws apart.
        return Test.Recording->Draws();
    }

    Support::FTestQueue Test;
};

TEST_F(FieldCoverStructure, ACoverIsRenderedOncePerCacheAndOnlyRegisteredWhileTheTargetStays)
{
    std::shared_ptr<IScreenPicture> picture =
        std::make_shared<Support::FImagePicture>(Support::MakeFilledPicture(4, 4, {10, 20, 30, 255}));
    std::shared_ptr<FPictureCover> cover = MakePictureCover(*Test.Queue, picture);
    EXPECT_FALSE(picture) << "the cover takes the picture";
    ASSERT_TRUE(cover->Picture);
    EXPECT_FALSE(cover->PictureCache.Texture);
    EXPECT_FALSE(cover->VramCache.Texture);

    // Sits at (5, 7) but is 64 by 32 like the next target, so position and size can be told apart
    // in what the cache keeps.
    const FPictureTarget moved{{{5, 7}, {69, 39}}, 0, 0};
    // The same size as the moved target with another scale: the size alone must not count as a
    // match.
    const FPictureTarget fixedScale{{{0, 0}, {64, 32}}, 2, 0};
    const FPictureTarget console{{{0, 0}, {320, 224}}, 0, 0};
    const std::vector<std::string> rendered = {"ClearRenderTarget", "DrawTexture"};
    struct FStep
    {
        const char* What;
        FPictureTarget Target;
        bool VramCache;
        bool Rendered;
    };
    // The order matters, since each step relies on what the earlier ones left in the two caches.
    // The fourth and fifth go back and forth between the caches to show that neither throws the
    // other out, and the last shows that a cache holds one target and not a history.
    const FStep steps[] = {
        {"first on screen: rendered at the origin", moved, false, true},
        {"the same target: registered", moved, false, false},
        {"for video memory: its own cache", console, true, true},
        {"on screen again: the video-memory rendering left it alone", moved, false, false},
        {"video memory again: registered", console, true, false},
        {"another scale: rendered again", fixedScale, false, true},
        {"the first target: rendered again, the cache keeps the last", moved, false, true},
    };
    // The last texture of each cache, the picture cache at 0 and the video-memory cache at 1.
    Gpu::FGpuTexture* previous[2] = {nullptr, nullptr};
    for (const FStep& step : steps)
    {
        const FTaken taken = Take(*cover, step.Target, step.VramCache);
        ASSERT_NE(taken.Texture, nullptr) << step.What;
        // A fresh rendering takes a clear and a draw; a hit adds no pass to the graph.
        EXPECT_EQ(taken.PassNames, step.Rendered ? rendered : std::vector<std::string>{}) << step.What;
        EXPECT_EQ(taken.Extent, (Gpu::FIntPoint{step.Target.Width(), step.Target.Height()})) << step.What;
        const FPictureCoverCache& cache = step.VramCache ? cover->VramCache : cover->PictureCache;
        ASSERT_TRUE(cache.Texture) << step.What;
        EXPECT_EQ(cache.Texture->GetTexture().get(), taken.Texture) << step.What << ": the texture kept";
        // The cache keeps its target moved to the origin: (5, 7) to (69, 39) is stored as (0, 0)
        // to (64, 32). A cover that only moves on screen can therefore match again without being
        // rendered.
        FPictureTarget kept = step.Target;
        kept.Rect = {{0, 0}, {step.Target.Width(), step.Target.Height()}};
        EXPECT_EQ(cache.Target, kept) << step.What;
        Gpu::FGpuTexture*& last = previous[step.VramCache ? 1 : 0];
        if (!step.Rendered)
        {
            // Checked only for a hit. After a new rendering the texture may or may not be the same
            // object, so nothing is asked of it.
            EXPECT_EQ(taken.Texture, last) << step.What;
        }
        last = taken.Texture;
    }
}

TEST_F(FieldCoverStructure, ACoverWithoutAPictureOrAnEmptyTargetGivesNoTexture)
{
    std::shared_ptr<IScreenPicture> none;
    const std::shared_ptr<FPictureCover> empty = MakePictureCover(*Test.Queue, none);
    // This one does have a picture, so in its rows the target alone is the reason for getting no
    // texture.
    const std::shared_ptr<FPictureCover> cover = CoverOf(*Test.Queue, Support::MakeFilledPicture(4, 4, {}));
    struct FCase
    {
        const char* What;
        FPictureCover* Cover;
        FPictureTarget Target;
        bool VramCache;
    };
    // Both reasons are tried through both caches, as either path could miss the check.
    const FCase cases[] = {
        {"no picture, on screen", empty.get(), {{{0, 0}, {64, 32}}, 0, 0}, false},
        {"no picture, for video memory", empty.get(), {{{0, 0}, {320, 224}}, 0, 0}, true},
        {"0 high", cover.get(), {{{0, 0}, {64, 0}}, 0, 0}, false},
        {"upside down", cover.get(), {{{0, 0}, {-64, 32}}, 0, 0}, true},
    };
    for (const FCase& c : cases)
    {
        const FTaken taken = Take(*c.Cover, c.Target, c.VramCache);
        EXPECT_EQ(taken.Texture, nullptr) << c.What;
        EXPECT_TRUE(taken.PassNames.empty()) << c.What;
        // A refused request leaves both caches empty, so a later valid target does not find a
        // useless entry.
        EXPECT_FALSE(c.Cover->PictureCache.Texture || c.Cover->VramCache.Texture) << c.What;
    }
}

TEST_F(FieldCoverStructure, AWriteWithoutACoverDrawsItsRectangleFromTheBlackTexel)
{
    std::shared_ptr<IScreenPicture> none;
    const std::shared_ptr<FPictureCover> empty = MakePictureCover(*Test.Queue, none);
    // The two ways to have no source: no cover at all, and a cover that holds no picture. Both
    // have to end in the same black draw and not in a skipped one.
    const std::vector<Gpu::FRecordedDraw> draws =
        WriteAll({Write(100, 50, 164, 82, 10, 20, 96), Write(200, 300, 232, 316, 3, 4, 128, empty)});
    ASSERT_EQ(draws.size(), 2u);
    const Gpu::FShaderDeclaration& vs = FFieldScreenUnitsVS::Declaration();
    const Gpu::FShaderDeclaration& ps = FFieldScreenUnitsPS::Declaration();
    for (const Gpu::FRecordedDraw& d : draws)
    {
        EXPECT_EQ(d.VertexShader, "FFieldScreenUnitsVS#0");
        EXPECT_EQ(d.PixelShader, "FFieldScreenUnitsPS#0");
        EXPECT_EQ(d.Targets, std::vector<std::string>{"PlayStationVram"});
        // The viewport is all of video memory, and the rectangle reaches the shaders as a
        // parameter. With no scissor, that parameter alone limits what is written.
        EXPECT_EQ(d.Viewport, (Gpu::FIntRect{{0, 0}, {1024, 1024}}));
        EXPECT_FALSE(d.ScissorEnabled);
        EXPECT_EQ(d.Blend, Gpu::FBlendState{}) << "no blending, every channel written";
        // Two triangles for one rectangle, drawn once per write.
        EXPECT_EQ(d.VertexCount, 6u);
        EXPECT_EQ(d.InstanceCount, 1u);
        ASSERT_EQ(d.Textures.size(), 1u);
        // A texture is bound even without a source, and bHasSource tells the pixel shader not to
        // use it as a screen.
        EXPECT_EQ(d.Textures[0].second, "FieldScreenUnitsBlack");
        EXPECT_EQ(Value<std::uint32_t>(d, ps, "bHasSource"), 0u);
        const Gpu::FFloat2 size = Value<Gpu::FFloat2>(d, vs, "VramSize");
        EXPECT_EQ(size.X, 1024.0f);
        EXPECT_EQ(size.Y, 1024.0f);
    }
    const Gpu::FFloat4 rect = Value<Gpu::FFloat4>(draws[0], vs, "Rect");
    // The command's edges become a corner and a size: 164 - 100 is 64 and 82 - 50 is 32.
    EXPECT_EQ((std::array{rect.X, rect.Y, rect.Z, rect.W}), (std::array{100.0f, 50.0f, 64.0f, 32.0f}));
    // Passed on as the raw 0 to 255 value; the scaling by 128 is not done beforehand.
    EXPECT_EQ(Value<std::uint32_t>(draws[0], ps, "Brightness"), 96u);
}

TEST_F(FieldCoverStructure, ScreenWriteRectanglesAreClippedToVideoMemoryOrDropped)
{
    // The game's rectangles (x, y, width, height) reach past video memory or are empty or negative: no
    // pass may draw one mirrored or outside, and what the clip cuts from the left and top moves the screen
    // point with it.
    const std::shared_ptr<FPictureCover> cover =
        CoverOf(*Test.Queue, Support::MakeFilledPicture(320, 224, {}));
    struct FCase
    {
        const char* What;
        FFieldScreenWriteCommand Command;
        std::optional<std::array<float, 4>> Rect; // x, y, width, height drawn; none: dropped
        std::array<std::int32_t, 2> Screen;
    };
    // For the one past the left, -8 becomes 0, so the width falls from 32 to 24 and the screen
    // point goes from 5 to 13. Cuts on the right and bottom leave the point alone. Edges are
    // exclusive, so a left edge of 1024 is already outside.
    const FCase cases[] = {
        {"inside", Write(100, 50, 164, 82, 10, 20), {{100, 50, 64, 32}}, {10, 20}},
        {"past the left", Write(-8, 10, 24, 20, 5, 6), {{0, 10, 24, 10}}, {13, 6}},
        {"past the top", Write(30, -5, 40, 5, 0, 0), {{30, 0, 10, 5}}, {0, 5}},
        {"past the right and the bottom",
         Write(1000, 1010, 1040, 1030, 1, 2),
         {{1000, 1010, 24, 14}},
         {1, 2}},
        {"round all of it", Write(-10, -20, 2000, 2000, 0, 0), {{0, 0, 1024, 1024}}, {10, 20}},
        {"empty", Write(5, 5, 5, 9, 0, 0), std::nullopt, {}},
        {"upside down, with a cover", Write(50, 40, 10, 60, 0, 0, 128, cover), std::nullopt, {}},
        {"wholly right of it", Write(1024, 0, 1100, 10, 0, 0), std::nullopt, {}},
        {"wholly above and left of it", Write(-40, -40, -1, -1, 0, 0), std::nullopt, {}},
    };
    std::vector<FFieldScreenWriteCommand> commands;
    for (const FCase& c : cases)
        commands.push_back(c.Command);
    const std::vector<Gpu::FRecordedDraw> draws = WriteAll(commands);
    const Gpu::FShaderDeclaration& vs = FFieldScreenUnitsVS::Declaration();
    const Gpu::FShaderDeclaration& ps = FFieldScreenUnitsPS::Declaration();
    // Dropped cases produce no draw, so draws are matched by a count of their own and not by the
    // index of the case.
    std::size_t next = 0;
    for (const FCase& c : cases)
    {
        if (!c.Rect)
            continue;
        ASSERT_LT(next, draws.size()) << c.What;
        const Gpu::FRecordedDraw& d = draws[next++];
        const Gpu::FFloat4 vertexRect = Value<Gpu::FFloat4>(d, vs, "Rect");
        // Both shaders have a Rect and both need the clipped one: the vertex shader places the
        // quad by it, and a pixel shader left with the unclipped corner would pick shifted screen
        // pixels.
        const Gpu::FFloat4 pixelRect = Value<Gpu::FFloat4>(d, ps, "Rect");
        EXPECT_EQ((std::array{vertexRect.X, vertexRect.Y, vertexRect.Z, vertexRect.W}), *c.Rect) << c.What;
        EXPECT_EQ((std::array{pixelRect.X, pixelRect.Y, pixelRect.Z, pixelRect.W}), *c.Rect) << c.What;
        const auto screen = Value<std::array<std::int32_t, 2>>(d, ps, "ScreenOffset");
        EXPECT_EQ(screen, c.Screen) << c.What;
    }
    // Catches surplus draws, which the loop alone would not notice.
    EXPECT_EQ(draws.size(), next) << "the dropped rectangles draw nothing";
    // The cover belongs to the upside-down write, so the rectangle has to be tested before the
    // cover is rendered.
    EXPECT_FALSE(cover->VramCache.Texture) << "a dropped write renders no cover";
}

TEST(FieldCoverRelease, TheCoverIsLetGoOnTheRenderThreadUnderItsCommandBehindTheWritesHoldingIt)
{
    // Started with true for a render thread apart from the test's, without which the thread ids
    // compared below could not differ.
    Support::FTestQueue test =
        Support::StartRecordingQueue(true, ModuleShaderDeclarations(), ModuleShaderSources());
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    class FNotingPicture final : public IScreenPicture
    {
      public:
        explicit FNotingPicture(std::thread::id* deletedOn) : DeletedOn(deletedOn) {}
        // Runs wherever the last owner lets go, which is the very thing under test. The id it
        // writes to must outlive the picture.
        ~FNotingPicture() override { *DeletedOn = std::this_thread::get_id(); }
        void Render(Gpu::FRenderGraphBuilder&, Gpu::FRdgTexture*, const FPictureTarget&) override {}
        Gpu::FIntPoint GetSize() const override { return {320, 224}; }
        std::thread::id* DeletedOn;
    };
    std::shared_ptr<FVramTexture> vram = MakeVramTexture(*test.Queue);
    for (const bool written : {false, true})
    {
        std::thread::id deletedOn;
        std::shared_ptr<IScreenPicture> picture = std::make_shared<FNotingPicture>(&deletedOn);
        std::shared_ptr<FPictureCover> cover = MakePictureCover(*test.Queue, picture);
        // The command holds a second reference to the cover, so the reset below is not the end of
        // it until the write is done.
        if (written)
            RunWriteFieldScreenIntoVramCommand(*test.Queue, *vram, {Write(0, 0, 8, 8, 0, 0, 128, cover)});
        cover.reset();
        // The picture is deleted on another thread and writes to a local variable, so the flush
        // has to come before that variable is read or leaves scope.
        test.Queue->Flush();
        const std::string where = written ? "held by a write" : "alone";
        // A default id belongs to no thread, so it means that the picture was never deleted.
        EXPECT_NE(deletedOn, std::thread::id()) << where;
        EXPECT_NE(deletedOn, std::this_thread::get_id()) << where;
        const std::vector<std::string> events = Events(*test.Recording);
        const auto release = std::find(events.begin(), events.end(), "command ReleaseFieldCoverPicture");
        ASSERT_NE(release, events.end()) << where;
        if (written)
        {
            const auto write = std::find(events.begin(), events.end(), "command WriteFieldScreenIntoVram");
            ASSERT_NE(write, events.end());
            // The recording still holds the first round, so the first release found is that of the
            // unwritten cover. The search goes on behind it for the second round's release, which
            // has to come after the write.
            EXPECT_LT(write - events.begin(),
                      std::find(std::next(release), events.end(), "command ReleaseFieldCoverPicture") -
                          events.begin());
        }
    }
}

// The word that the rule gives a captured-screen colour at a brightness.
std::uint16_t ScreenWord(const FRgbaColour& c, std::uint32_t brightness)
{
    // Multiplied before dividing, in 32 bits, so no precision is lost and nothing overflows. 250
    // at brightness 200 is 390, held to 255, which leaves 31 in five bits; without the limit it
    // would spill into the next channel.
    const auto narrow = [brightness](std::uint8_t v)
    { return std::min<std::uint32_t>(std::uint32_t{v} * brightness / 128, 255) >> 3; };
    // Red is lowest and the top bit stays clear. The colour 90, 180, 250 at 128 gives 11, 22 and
    // 31, so the word is 11 + 704 + 31744 = 32459.
    const std::uint32_t word = narrow(c.R) | (narrow(c.G) << 5) | (narrow(c.B) << 10);
    return static_cast<std::uint16_t>(word);
}

// The writes on a CPU copy of video memory: clipped, then every texel the word of the screen pixel that
// lands on it (black outside the screen or without one).
void ReferenceWrites(std::vector<std::uint16_t>& vram, const std::vector<FFieldScreenWriteCommand>& commands,
                     const std::vector<const FRgbaImage*>& screens)
{
    // Commands run in order and overwrite each other, so the later one wins where they overlap.
    // The screens are matched to them by index, with null for a write that has no cover.
    for (std::size_t i = 0; i < commands.size(); ++i)
    {
        const FFieldScreenWriteCommand& c = commands[i];
        if (c.Right <= c.Left || c.Bottom <= c.Top)
            continue;
        // Only the loop is clipped. The screen pixel is still counted from the unclipped edge,
        // which gives the shifted screen point by itself: for a left edge of -8 and a screen x of
        // 40, texel 0 gets pixel 48.
        for (std::int32_t y = std::max(c.Top, 0); y < std::min(c.Bottom, 1024); ++y)
            for (std::int32_t x = std::max(c.Left, 0); x < std::min(c.Right, 1024); ++x)
            {
                const std::int32_t sx = c.ScreenX + x - c.Left;
                const std::int32_t sy = c.ScreenY + y - c.Top;
                const FRgbaImage* screen = screens[i];
                // A missing screen is ruled out first, so its size is never read through a null
                // pointer.
                const bool inside = screen && sx >= 0 && sy >= 0 && sx < screen->Width && sy < screen->Height;
                const FRgbaColour colour =
                    inside ? Support::PixelAt(*screen, sx, sy) : FRgbaColour{0, 0, 0, 255};
                vram[static_cast<std::size_t>(y) * 1024 + static_cast<std::size_t>(x)] =
                    ScreenWord(colour, c.Brightness);
            }
    }
}

TEST(FieldScreenUnitsOnGpu, CapturedScreensLandInVideoMemoryAtTheirPlaceAndBrightness)
{
    Support::FTestQueue& started = RenderingTest::ModuleShaderGlQueue();
    VARNOTH_SKIP_WITHOUT_GPU(started);
    Gpu::FRenderCommandQueue& queue = *started.Queue;

    std::vector<std::uint16_t> start(VramTexelCount);
    // A scattered pattern instead of zeros, so that a texel written by mistake, even with black,
    // stands out from one left alone.
    for (std::size_t i = 0; i < start.size(); ++i)
        start[i] = static_cast<std::uint16_t>((i * 2654435761u) >> 7);
    std::shared_ptr<FVramTexture> vram = MakeVramTexture(queue);
    // The command reads the vectors by reference, so they have to stay alive and unchanged until
    // the queue has been flushed.
    queue.Enqueue("FillVram",
                  [&](Gpu::FRhiCommandList& list)
                  {
                      const std::span<const std::uint8_t> bytes(
                          reinterpret_cast<const std::uint8_t*>(start.data()), start.size() * 2);
                      // The row pitch is in bytes: 1024 texels of two bytes each.
                      const FOptionalError error =
                          list.Device().UpdateTexture2D(*vram->Vram, {0, 0, 1024, 1024}, 1024 * 2, bytes);
                      ASSERT_FALSE(error) << error->What();
                  });

    const FRgbaImage screen = ScreenPicture();
    const FRgbaColour flatColour{90, 180, 250, 255};
    const FRgbaImage flat = ScreenPicture(&flatColour);
    const std::shared_ptr<FPictureCover> captured = CoverOf(queue, screen);
    const std::shared_ptr<FPictureCover> other = CoverOf(queue, flat);
    // In the third write screen x runs from 290, so 30 of its 40 columns hit the screen and 10 are
    // black; likewise 14 of its 24 rows. Channels from 164 up reach the limit at brightness 200.
    // The sixth covers x 150 to 163 and y 60 to 69 of the first, which shows that order is kept.
    const std::vector<FFieldScreenWriteCommand> commands = {
        Write(100, 50, 164, 82, 10, 20, 128, captured),
        Write(200, 300, 232, 316, 0, 0, 64, captured),   // half as bright; the black corner pixel
        Write(400, 0, 440, 24, 290, 210, 200, captured), // brighter, held to 255; past the screen: black
        Write(500, 500, 508, 504, 0, 0, 128),            // no cover: black
        Write(-8, 1016, 8, 1030, 40, 40, 128, captured), // clipped left and bottom
        Write(150, 60, 170, 70, 0, 0, 128, other),       // over the first, later
        Write(600, 600, 590, 620, 0, 0, 128, captured),  // upside down: dropped
    };
    RunWriteFieldScreenIntoVramCommand(queue, *vram, commands);

    std::vector<std::uint16_t> gpu;
    queue.Enqueue("ReadVram",
                  [&](Gpu::FRhiCommandList& list)
                  {
                      TResult<std::vector<std::uint8_t>> read =
                          list.Device().ReadTexture(*vram->Vram, {{0, 0}, {1024, 1024}});
                      ASSERT_TRUE(read) << read.ErrorText();
                      // Leaving early here keeps gpu empty, and the size check after the flush
                      // then stops the test before the comparison.
                      ASSERT_EQ(read->size(), VramTexelCount * 2);
                      gpu.resize(VramTexelCount);
                      std::memcpy(gpu.data(), read->data(), read->size());
                  });
    // The fill, the writes and the read-back run in the order they were queued, so this one wait
    // is enough before gpu is looked at.
    queue.Flush();
    EXPECT_FALSE(vram->FirstFault) << vram->FirstFault->What();
    ASSERT_EQ(gpu.size(), VramTexelCount);

    // Starts from the same pattern as the GPU copy, so every texel outside the rectangles is
    // compared too.
    std::vector<std::uint16_t> expected = start;
    ReferenceWrites(expected, commands, {&screen, &screen, &screen, nullptr, &screen, &flat, &screen});
    // The corner of the second write takes screen pixel (0, 0), which is black at any brightness.
    // It checks the reference itself, so that the comparison does not rest on it blindly.
    EXPECT_EQ(expected[300 * 1024 + 200], 0) << "the reference meets black";
    std::int32_t differing = 0;
    // Every differing unit is counted, but only the first five are printed, so a write gone wrong
    // does not flood the log. The count goes up only when the values differ, because the left side
    // is tested first.
    for (std::size_t i = 0; i < VramTexelCount; ++i)
        if (gpu[i] != expected[i] && differing++ < 5)
            ADD_FAILURE() << "unit (" << i % 1024 << ", " << i / 1024 << ") is " << gpu[i] << " instead of "
                          << expected[i];
    EXPECT_EQ(differing, 0) << "units that differ";
}

} // namespace
} // namespace Varnoth
