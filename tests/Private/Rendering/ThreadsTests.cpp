// What the game and render threads share: snapshots handed over and marked free, the frames in flight,
// and shared resources dropped on either thread. These run again under ThreadSanitizer (scripts/test.sh),
// on the recording device.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/VramTexture.h"
#include "tests/Private/Rendering/VramFixtures.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace Varnoth
