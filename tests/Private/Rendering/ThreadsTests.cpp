// What the game and render threads share: snapshots handed over and marked free, the frames in flight,
// shared resources dropped on either thread, and the static arrays of field scenes whose GPU copies the
// render thread makes and keeps. These run again under ThreadSanitizer (scripts/test.sh), on the recording
// device.

#include "Private/Rendering/FieldScenePass.h"
#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/VramTexture.h"
#include "tests/Private/Rendering/VramFixtures.h"
#include "tests/support/Private/Rendering/GpuPictureChecks.h"
#include "tests/support/Private/Rendering/ScreenDrawReference.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <thread>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

TEST(ThreadsVramSnapshots, QueueAndPoolStayBoundedOverManyFrames)
{
    Support::FTestQueue test =
        Support::StartRecordingQueue(true, ModuleShaderDeclarations(), ModuleShaderSources());
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> texture = MakeVramTexture(*test.Queue);
    SetVramUpscaling(*texture, true);
    FVram vram;
    std::size_t largestPool = 0;
    for (std::uint32_t frame = 0; frame < 120; ++frame)
    {
        vram.Upload(VramFixture::IndexedImage(static_cast<std::int32_t>(frame * 13 % 1000),
                                              static_cast<std::int32_t>(frame % 500), 8, 8, frame % 2 == 0,
                                              frame % 3 == 0, frame));
        if (frame % 40 == 20)
            SetVramUpscaling(*texture, frame % 80 != 20);
        FollowVram(*texture, vram);
        std::shared_ptr<FVramTexture> held = texture; // a picture of this frame holds the texture
        test.Queue->Enqueue("DrawGameScreen",
                            [held](Gpu::FRhiCommandList& list)
                            {
                                Gpu::FRenderGraphBuilder graph(list);
                                AddVramUpscalePasses(*held, graph);
                                EXPECT_FALSE(graph.Execute());
                            });
        held.reset();
        test.Queue->SyncFrame();
        largestPool = std::max(largestPool, texture->SnapshotPool.size());
    }
    EXPECT_LE(largestPool, 3u) << "at most one frame in flight";
    texture.reset(); // the last reference, on the game thread
    std::size_t inUse = 1;
    test.Queue->Enqueue("Check", [&inUse](Gpu::FRhiCommandList& list) { inUse = list.Pool().CountInUse(); });
    test.Queue->Flush();
    EXPECT_EQ(inUse, 0u) << "the scaled copies went back to the pool";
    std::size_t destroyed = 0;
    for (const Gpu::FRecordedCall& call : test.Recording->Calls())
        destroyed += call.Kind == "destroy texture" && call.Name.starts_with("PlayStationVram");
    EXPECT_EQ(destroyed, 2u);
}

class FCountedResource final : public FRenderResource
{
  public:
    explicit FCountedResource(std::atomic<int>* releasedOffRenderThread, std::thread::id* renderThread)
        : ReleasedOff(releasedOffRenderThread), RenderThread(renderThread)
    {
    }
    void InitRHI(Gpu::FRhiCommandList& list) override
    {
        *RenderThread = std::this_thread::get_id();
        Gpu::FGpuTextureDesc desc = MakeTextureDesc("Counted", {2, 2}, Gpu::EPixelFormat::R8Uint);
        desc.Flags = Gpu::TextureShaderResource;
        Texture = std::move(*list.Device().CreateTexture(desc));
    }
    void ReleaseRHI() override
    {
        if (std::this_thread::get_id() != *RenderThread)
            ReleasedOff->fetch_add(1);
        Texture.reset();
    }

  private:
    std::atomic<int>* ReleasedOff;
    std::thread::id* RenderThread;
    Gpu::FGpuTextureRef Texture;
};

TEST(ThreadsSharedReleases, LastOwnersOnEitherThreadReleaseOnTheRenderThread)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::atomic<int> releasedOff{0};
    std::thread::id renderThread;
    for (int round = 0; round < 200; ++round)
    {
        std::shared_ptr<FCountedResource> resource = MakeSharedRenderResource(
            *test.Queue, std::make_unique<FCountedResource>(&releasedOff, &renderThread));
        std::shared_ptr<FCountedResource> copy = resource;
        test.Queue->Enqueue("Draws", [copy](Gpu::FRhiCommandList&) {});
        if (round % 2 == 0)
        {
            copy.reset();
            resource.reset(); // the command's copy is the last: it goes on the render thread
        }
        else
        {
            test.Queue->Flush();
            copy.reset();
            resource.reset(); // the game thread's is the last
        }
        if (round % 10 == 0)
            test.Queue->SyncFrame();
    }
    test.Queue->Flush();
    EXPECT_EQ(releasedOff.load(), 0);
    EXPECT_EQ(test.Recording->LiveTextures(), 0u);
}

// ---------------------------------------------------------------------------------------------------------
// The static arrays of field scenes: built and shared by the game thread's pictures, drawn (and their GPU
// copies made and kept) on the render thread.

// A picture's scene as the game thread hands it over.
struct FScenePicture
{
    std::shared_ptr<const FFieldSceneStatic> Static;
    std::shared_ptr<const FFieldSceneFrame> Frame;
};

// `quads` untextured static quads side by side on one object at depth 256, with a frame drawing them all
// in one opaque pass. The uploads tell the static arrays apart: 128 bytes of corners and 16 of polygons a
// quad.
FScenePicture MakeScenePicture(std::int32_t quads)
{
    auto scene = std::make_shared<FFieldSceneStatic>();
    auto frame = std::make_shared<FFieldSceneFrame>();
    frame->ProjectionDistance = 256.0f;
    frame->Objects = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 256.0f}};
    for (std::int32_t q = 0; q < quads; ++q)
    {
        FFieldPolygon polygon;
        polygon.Key = FieldUntexturedKey;
        scene->Polygons.push_back(polygon);
        const auto base = static_cast<std::uint32_t>(scene->Corners.size());
        scene->FirstCorners.push_back(static_cast<std::int32_t>(base));
        for (std::int32_t c = 0; c < 4; ++c)
        {
            FFieldCorner corner;
            corner.X = static_cast<float>(q * 6 + (c & 1 ? 4 : 0) - 30);
            corner.Y = c & 2 ? 4.0f : -4.0f;
            corner.Polygon = q;
            scene->Corners.push_back(corner);
        }
        for (const std::uint32_t c : FieldQuadCorners)
            frame->Order.push_back(base + c);
        const std::uint32_t colour = PackFieldColor(static_cast<std::uint8_t>(40 * q), 200, 90);
        frame->Colors.push_back({colour, colour, colour, colour});
    }
    scene->FirstCorners.push_back(static_cast<std::int32_t>(scene->Corners.size()));
    frame->DrawPasses.push_back({0, static_cast<std::uint32_t>(frame->Order.size()), FieldDrawKind::Opaque});
    return {std::move(scene), std::move(frame)};
}

std::string StaticCornersUpload(std::int32_t quads)
{
    return "FieldSceneCorners: " + std::to_string(quads * 4 * 32) + " bytes with data";
}
std::string StaticPolygonsUpload(std::int32_t quads)
{
    return "FieldScenePolygons: " + std::to_string(quads * 16) + " bytes with data";
}

constexpr Gpu::FIntPoint SceneOutputSize{64, 48};

// A picture's draw: the command holds the static arrays, the frame and the video memory until it has run.
void EnqueueSceneDraw(Gpu::FRenderCommandQueue& queue, const std::shared_ptr<FVramTexture>& vram,
                      const FScenePicture& picture)
{
    queue.Enqueue("DrawFieldScenePicture",
                  [vram, picture](Gpu::FRhiCommandList& list)
                  {
                      Gpu::FRenderGraphBuilder graph(list);
                      Gpu::FRdgTexture* output = Support::UploadPicture(
                          graph, Support::PictureDesc("SceneOutput"),
                          Support::MakeFilledPicture(SceneOutputSize.X, SceneOutputSize.Y, {0, 0, 0, 255}));
                      if (!output)
                          return;
                      AddFieldScenePasses(graph, *picture.Static, {vram.get()}, *picture.Frame, output,
                                          {0, 0, SceneOutputSize.X, SceneOutputSize.Y});
                      const FOptionalError error = graph.Execute();
                      EXPECT_FALSE(error) << error->What();
                  });
}

// Holds the render thread inside a command from its making (once every command before has run) until it
// is opened or goes, so that whatever the device notes meanwhile was done on another thread.
class FRenderThreadGate
{
  public:
    explicit FRenderThreadGate(Gpu::FRenderCommandQueue& queue)
    {
        auto entered = std::make_shared<std::promise<void>>();
        std::future<void> inside = entered->get_future();
        queue.Enqueue("HoldRenderThread",
                      [entered, opened = Opened.get_future().share()](Gpu::FRhiCommandList&)
                      {
                          entered->set_value();
                          opened.wait();
                      });
        inside.wait();
    }
    ~FRenderThreadGate() { Open(); }
    FRenderThreadGate(const FRenderThreadGate&) = delete;
    FRenderThreadGate& operator=(const FRenderThreadGate&) = delete;

    void Open()
    {
        if (IsOpen)
            return;
        IsOpen = true;
        Opened.set_value();
    }

  private:
    std::promise<void> Opened;
    bool IsOpen = false;
};

// What the device noted of the static buffers from call `from` on.
struct FStaticBufferCalls
{
    std::map<std::string, int> Made; // upload -> how often
    std::size_t Releases = 0;        // release commands
    std::size_t Destroyed = 0;
    std::size_t DestroyedOutsideRelease = 0; // not under a release command
    std::size_t SceneDraws = 0;
};

FStaticBufferCalls StaticBufferCalls(const std::vector<Gpu::FRecordedCall>& calls, std::size_t from = 0)
{
    FStaticBufferCalls out;
    bool inRelease = false;
    for (std::size_t i = from; i < calls.size(); ++i)
    {
        const Gpu::FRecordedCall& call = calls[i];
        const bool staticBuffer = call.Name == "FieldSceneCorners" || call.Name == "FieldScenePolygons";
        if (call.Kind == "command")
        {
            inRelease = call.Name == ReleaseFieldSceneBuffersCommand;
            out.Releases += inRelease ? 1 : 0;
        }
        else if (call.Kind == "create buffer" && staticBuffer)
            ++out.Made[call.Name + ": " + call.Detail];
        else if (call.Kind == "destroy buffer" && staticBuffer)
        {
            ++out.Destroyed;
            out.DestroyedOutsideRelease += inRelease ? 0 : 1;
        }
        else if (call.Kind == "draw" && call.Name.starts_with("FFieldScenePS"))
            ++out.SceneDraws;
    }
    return out;
}

using FUploads = std::map<std::string, int>;

TEST(ThreadsFieldScene, StaticBuffersAreMadeOnceReusedAndLetGoOnTheRenderThread)
{
    Support::FTestQueue test =
        Support::StartRecordingQueue(true, ModuleShaderDeclarations(), ModuleShaderSources());
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::shared_ptr<FVramTexture> vram = MakeVramTexture(*test.Queue);

    // Let go on the game thread before its draw runs: the draw's reference is the last, and the copies it
    // made go on the render thread as the draw ends.
    {
        FScenePicture lone = MakeScenePicture(1);
        FRenderThreadGate gate(*test.Queue);
        EnqueueSceneDraw(*test.Queue, vram, lone);
        lone = {};
        gate.Open();
    }
    test.Queue->Flush();
    FStaticBufferCalls calls = StaticBufferCalls(test.Recording->Calls());
    EXPECT_EQ(calls.Made, (FUploads{{StaticCornersUpload(1), 1}, {StaticPolygonsUpload(1), 1}}));
    EXPECT_EQ(calls.SceneDraws, 1u);
    EXPECT_EQ(calls.Releases, 1u);
    EXPECT_EQ(calls.Destroyed, 2u);
    EXPECT_EQ(calls.DestroyedOutsideRelease, 0u);

    // Two pictures of one scenery over three frames, the game thread letting go of one of them while its
    // draw may still be queued: one upload, kept by every later draw, and nothing let go while the other
    // picture holds the arrays.
    std::size_t from = test.Recording->Calls().size();
    FScenePicture first = MakeScenePicture(2);
    FScenePicture second{first.Static, MakeScenePicture(2).Frame};
    EnqueueSceneDraw(*test.Queue, vram, first);
    EnqueueSceneDraw(*test.Queue, vram, second);
    test.Queue->SyncFrame();
    EnqueueSceneDraw(*test.Queue, vram, first);
    first = {};
    EnqueueSceneDraw(*test.Queue, vram, second);
    test.Queue->SyncFrame();
    EnqueueSceneDraw(*test.Queue, vram, second);
    test.Queue->Flush();
    calls = StaticBufferCalls(test.Recording->Calls(), from);
    EXPECT_EQ(calls.Made, (FUploads{{StaticCornersUpload(2), 1}, {StaticPolygonsUpload(2), 1}}));
    EXPECT_EQ(calls.SceneDraws, 5u);
    EXPECT_EQ(calls.Releases, 0u) << "the second picture still holds the arrays";
    EXPECT_EQ(calls.Destroyed, 0u);

    // The game thread's reference is the last, let go while the render thread is held: the release is only
    // queued, and runs there.
    from = test.Recording->Calls().size();
    {
        FRenderThreadGate gate(*test.Queue);
        second = {};
        EXPECT_EQ(StaticBufferCalls(test.Recording->Calls(), from).Destroyed, 0u)
            << "nothing let go on the game thread";
    }
    test.Queue->Flush();
    calls = StaticBufferCalls(test.Recording->Calls(), from);
    EXPECT_TRUE(calls.Made.empty());
    EXPECT_EQ(calls.Releases, 1u);
    EXPECT_EQ(calls.Destroyed, 2u);
    EXPECT_EQ(calls.DestroyedOutsideRelease, 0u);

    vram.reset();
    std::size_t inUse = 1;
    test.Queue->Enqueue("Check", [&inUse](Gpu::FRhiCommandList& list) { inUse = list.Pool().CountInUse(); });
    test.Queue->Flush();
    EXPECT_EQ(inUse, 0u) << "the scene targets went back to the pool";
}

TEST(ThreadsFieldScene, SceneriesSharedAcrossFramesLeaveNothingWhenTheQueueStops)
{
    Support::FTestQueue test =
        Support::StartRecordingQueue(true, ModuleShaderDeclarations(), ModuleShaderSources());
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    const std::shared_ptr<std::vector<Gpu::FRecordedCall>> record = test.Recording->SharedCalls();
    std::shared_ptr<FVramTexture> vram = MakeVramTexture(*test.Queue);

    // A new scenery every fourth frame (its quad count its number), drawn by two pictures; the scenery
    // before it is drawn once more in the next frame, and the game thread lets go of it either right after
    // queuing that draw (the draw's reference the last) or after the frame (most often its own the last).
    constexpr std::int32_t Sceneries = 10;
    FScenePicture current;
    FScenePicture previous;
    std::size_t draws = 0;
    for (std::int32_t frame = 0; frame < Sceneries * 4; ++frame)
    {
        const std::int32_t scenery = frame / 4;
        if (frame % 4 == 0)
        {
            previous = std::move(current);
            current = MakeScenePicture(scenery + 1);
        }
        const FScenePicture other{current.Static, std::make_shared<FFieldSceneFrame>(*current.Frame)};
        EnqueueSceneDraw(*test.Queue, vram, current);
        EnqueueSceneDraw(*test.Queue, vram, other);
        draws += 2;
        const bool letGoOfPrevious = frame % 4 == 1 && previous.Static;
        if (letGoOfPrevious)
        {
            EnqueueSceneDraw(*test.Queue, vram, previous);
            ++draws;
            if (scenery % 2 == 0)
                previous = {};
        }
        test.Queue->SyncFrame();
        if (letGoOfPrevious)
            previous = {};
    }
    // The last scenery's draws are still queued when the game thread lets go of everything and the queue
    // stops: they run, and their references go last.
    EnqueueSceneDraw(*test.Queue, vram, current);
    ++draws;
    current = {};
    vram.reset();
    test.Queue.reset();

    const std::vector<Gpu::FRecordedCall>& calls = *record;
    const FStaticBufferCalls statics = StaticBufferCalls(calls);
    FUploads once;
    for (std::int32_t quads = 1; quads <= Sceneries; ++quads)
    {
        once[StaticCornersUpload(quads)] = 1;
        once[StaticPolygonsUpload(quads)] = 1;
    }
    EXPECT_EQ(statics.Made, once) << "one upload a scenery";
    EXPECT_EQ(statics.SceneDraws, draws);
    EXPECT_EQ(statics.Releases, static_cast<std::size_t>(Sceneries));
    EXPECT_EQ(statics.Destroyed, static_cast<std::size_t>(2 * Sceneries));
    EXPECT_EQ(statics.DestroyedOutsideRelease, 0u);
    std::map<std::string, int> live;
    for (const Gpu::FRecordedCall& call : calls)
    {
        if (call.Kind == "create buffer" || call.Kind == "create texture")
            ++live[call.Kind.substr(7) + " " + call.Name];
        else if (call.Kind == "destroy buffer" || call.Kind == "destroy texture")
            --live[call.Kind.substr(8) + " " + call.Name];
    }
    for (const auto& [object, count] : live)
        EXPECT_EQ(count, 0) << object << " left when the queue stopped";
}

} // namespace
} // namespace Varnoth
