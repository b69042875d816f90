// The field's pictures between the game thread and a render thread, as the game screen hands them over:
// the builder refills pooled pictures, captures covers and sends the captured screens into video memory
// on the game thread while the render thread draws the pictures, renders the covers and the still picture
// into their caches and lets go of what the game thread no longer holds. Run under ThreadSanitizer too.

#include "Private/Rendering/ModuleShaders.h"
#include "Private/Rendering/RenderResources.h"
#include "Private/Screens/FieldPictureBuilder.h"
#include "tests/support/fielddraw/FakeFieldPictureQuery.h"
#include "tests/support/fielddraw/FieldSceneFixtures.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr Gpu::FIntPoint WindowSize{640, 448};

// One engine frame's draw of a picture into a window-sized graph texture, on the render thread; the
// command's reference to the picture is the last one once the game thread has let go.
void EnqueueDraw(Gpu::FRenderCommandQueue& queue, std::shared_ptr<IScreenPicture> picture,
                 std::atomic<int>& failures)
{
    queue.Enqueue("DrawFieldPictureTest",
                  [picture = std::move(picture), &failures](Gpu::FRhiCommandList& list) mutable
                  {
                      Gpu::FRenderGraphBuilder graph(list);
                      Gpu::FGpuTextureDesc desc =
                          MakeTextureDesc("FieldPictureTestWindow", WindowSize, Gpu::EPixelFormat::R8G8B8A8);
                      desc.Flags = Gpu::TextureShaderResource | Gpu::TextureRenderTargetable;
                      desc.InitialState = Gpu::EResourceState::RenderTarget;
                      Gpu::FRdgTexture* target = graph.CreateTexture(desc);
                      FPictureTarget where;
                      where.Rect = {{0, 0}, WindowSize};
                      picture->Render(graph, target, where);
                      if (graph.Execute())
                          failures.fetch_add(1);
                      picture.reset();
                  });
}

TEST(ThreadsFieldPictures, PooledPicturesCoversAndTheStillPictureGoBetweenTheThreads)
{
    Support::FTestQueue test =
        Support::StartRecordingQueue(true, ModuleShaderDeclarations(), ModuleShaderSources());
    ASSERT_TRUE(test.Queue) << test.SkipReason;

    const FSceneryModel scenery = Support::MakeSceneFixtureScenery();
    FVram vram;
    FFieldFrameBuffer frames[2] = {Support::MakeSceneFixtureFrame(scenery, 1),
                                   Support::MakeSceneFixtureFrame(scenery, 2)};
    Support::FFakeFieldPictureQuery field;
    field.Vram = &vram;
    field.Scenery = &scenery;

    std::atomic<int> failures{0};
    std::size_t largestPool = 0;
    {
        FFieldPictureBuilder builder(*test.Queue);
        for (std::uint32_t frame = 0; frame < 48; ++frame)
        {
            // The records alternate as the host fills them; every eighth frame captures a new screen,
            // which the records' writes then show in video memory, and video memory changes now and then.
            FFieldFrameBuffer& current = frames[frame % 2];
            FFieldFrameBuffer& before = frames[(frame + 1) % 2];
            current.FrameId = frame + 2;
            const std::uint32_t generation = frame / 8;
            current.CaptureNumber = generation;
            current.BlendOn = 1;
            current.BlendLevel = 64;
            current.BlendZoom = 4096;
            current.ScreenCopies.clear();
            FScreenCopy write;
            write.X = 640;
            write.Width = 64;
            write.Height = 32;
            write.Picture = generation;
            current.ScreenCopies.push_back(write);
            if (frame % 5 == 0)
            {
                FVramImage image;
                image.Width = 16;
                image.Height = 1;
                image.Units.assign(16, static_cast<std::uint16_t>(frame));
                vram.UploadUntracked(image);
            }
            field.Current = &current;
            field.Previous = frame == 0 ? nullptr : &before;
            field.Other = frame == 0 ? nullptr : &before;

            builder.Update(field, frame == 0, nullptr);
            for (const float fraction : {0.25f, 0.5f, 0.75f, 1.0f})
            {
                std::shared_ptr<FFieldPicture> picture = builder.GetPicture(field, fraction);
                ASSERT_TRUE(picture);
                EnqueueDraw(*test.Queue, std::move(picture), failures);
            }
            if (frame % 3 == 0)
            {
                std::shared_ptr<FFieldStillPicture> still = builder.GetStillPicture(field);
                ASSERT_TRUE(still);
                EnqueueDraw(*test.Queue, std::move(still), failures);
            }
            largestPool = std::max(largestPool, builder.Pool.Size());
            test.Queue->SyncFrame();
        }
    }
    test.Queue->Flush();
    EXPECT_EQ(failures.load(), 0);
    // At most two game frames' pictures are in flight: the one being drawn and the one being made.
    EXPECT_LE(largestPool, 8u);

    std::size_t inUse = 1;
    test.Queue->Enqueue("Check", [&inUse](Gpu::FRhiCommandList& list) { inUse = list.Pool().CountInUse(); });
    test.Queue->Flush();
    EXPECT_EQ(inUse, 0u) << "the covers' and the still picture's targets went back to the pool";
}

} // namespace
} // namespace Varnoth
