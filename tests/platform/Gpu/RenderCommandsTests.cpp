// Render commands in the engine's three cases, the render thread's order, frames in flight, and the
// render graph with its parameters, pooled targets (cleared as asked), buffers made outside and
// extraction, on the recording device.

#include "platform/Gpu/RenderCommands.h"
#include "platform/Gpu/RenderGraph.h"
#include "tests/platform/Gpu/ProbeShaders.h"
#include "tests/support/platform/Gpu/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth::Gpu
{
namespace
{

namespace Support = Varnoth::Test;

// Keeps the order in which the device recorded the commands and leaves out its other calls. With a
// render thread, flush first, so that the list is complete.
std::vector<std::string> CommandNames(const FRecordingDevice& device)
{
    std::vector<std::string> names;
    for (const FRecordedCall& call : device.Calls())
        if (call.Kind == "command")
            names.push_back(call.Name);
    return names;
}

TEST(RenderCommands, WithoutARenderThreadTheyRunAtOnce)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    int ran = 0;
    // Without a render thread the command has finished when Enqueue returns, so it can capture
    // locals by reference and the count can be read straight away.
    test.Queue->Enqueue("First", [&](FRhiCommandList&) { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(test.Queue->HasRenderingThread());
    // The calling thread stands in for the render thread here, so code that asks gets the same
    // answer inside and outside a command.
    EXPECT_TRUE(test.Queue->IsInRenderingThread());
}

TEST(RenderCommands, TheRenderThreadRunsThemInOrder)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    // Neither this nor the thread id needs a lock: the commands write them on the render thread,
    // and the test reads them only after Flush has waited for those commands.
    std::vector<int> order;
    std::thread::id where;
    // The counter is captured by value, because a command may run after the loop has moved on.
    for (int i = 0; i < 50; ++i)
        test.Queue->Enqueue("Numbered",
                            [&order, &where, i](FRhiCommandList&)
                            {
                                order.push_back(i);
                                where = std::this_thread::get_id();
                            });
    test.Queue->Flush();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_FALSE(test.Queue->IsInRenderingThread());
}

TEST(RenderCommands, OnTheRenderThreadACommandRunsAtOnce)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::vector<std::string> order;
    FRenderCommandQueue* queue = test.Queue.get();
    queue->Enqueue("Outer",
                   [&order, queue](FRhiCommandList&)
                   {
                       order.push_back("outer begins");
                       // Runs inside this call and does not join the end of the queue. If it were
                       // queued, "inner" would come after "outer ends"; and a command that waited
                       // for it from this thread would never finish.
                       queue->Enqueue("Inner", [&order](FRhiCommandList&) { order.push_back("inner"); });
                       order.push_back("outer ends");
                   });
    queue->Enqueue("After", [&order](FRhiCommandList&) { order.push_back("after"); });
    // The commands hold references to locals of this test, so they must be done before it returns.
    queue->Flush();
    EXPECT_EQ(order, (std::vector<std::string>{"outer begins", "inner", "outer ends", "after"}));
}

TEST(RenderCommands, APipeIsSentWholeWhenItsRecordingEnds)
{
    for (const bool threaded : {false, true})
    {
        Support::FTestQueue test = Support::StartRecordingQueue(threaded);
        ASSERT_TRUE(test.Queue) << test.SkipReason;
        test.Queue->BeginPipeRecording();
        test.Queue->Enqueue("PipeFirst", [](FRhiCommandList&) {});
        test.Queue->Enqueue("PipeSecond", [](FRhiCommandList&) {});
        // A flush during recording does not send the pipe: both commands are still held back
        // afterwards.
        test.Queue->Flush();
        std::vector<std::string> early = CommandNames(*test.Recording);
        // The flush can show up in the record as a command of its own, so its name is taken out
        // before the lists are compared.
        std::erase(early, "FlushRenderingCommands");
        EXPECT_TRUE(early.empty()) << "nothing runs while the pipe records";
        // Both commands are sent here, ahead of anything enqueued from now on, which is why
        // "Later" comes last with and without a thread.
        test.Queue->EndPipeRecording();
        test.Queue->Enqueue("Later", [](FRhiCommandList&) {});
        test.Queue->Flush();
        std::vector<std::string> names = CommandNames(*test.Recording);
        std::erase(names, "FlushRenderingCommands");
        EXPECT_EQ(names, (std::vector<std::string>{"PipeFirst", "PipeSecond", "Later"})) << threaded;
    }
}

TEST(RenderCommands, CapturesAreLetGoOnTheRenderThread)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::atomic<bool> destroyedOnRenderThread{false};
    std::thread::id renderThread;
    struct FWitness
    {
        FWitness(std::atomic<bool>* flag, std::thread::id* renderThread)
            : Flag(flag), RenderThread(renderThread)
        {
        }
        // Runs on whichever thread drops the last reference and notes whether that was the render
        // thread. The id it compares with is set by the "Where" command, which runs before
        // "Holds".
        ~FWitness() { Flag->store(std::this_thread::get_id() == *RenderThread); }
        std::atomic<bool>* Flag;
        std::thread::id* RenderThread;
    };
    std::promise<void> dropped;
    std::shared_future<void> droppedSeen = dropped.get_future().share();
    // The render thread waits until the game thread has let go of its reference.
    test.Queue->Enqueue("Where",
                        [&renderThread, droppedSeen](FRhiCommandList&)
                        {
                            renderThread = std::this_thread::get_id();
                            droppedSeen.wait();
                        });
    // Two references exist once "Holds" is enqueued: this one and the one in the command. After
    // the reset the command owns the last one.
    auto witness = std::make_shared<FWitness>(&destroyedOnRenderThread, &renderThread);
    test.Queue->Enqueue("Holds", [witness](FRhiCommandList&) {});
    witness.reset();
    // Has to come after the reset. The other way round, the render thread could finish "Holds"
    // first and leave the last reference, and so the destruction, to the game thread.
    dropped.set_value();
    test.Queue->Flush();
    // The flag starts as false, so this also fails if the capture is still alive when Flush
    // returns.
    EXPECT_TRUE(destroyedOnRenderThread.load());
}

TEST(RenderCommands, TheGameThreadRunsAtMostOneFrameAhead)
{
    Support::FTestQueue test = Support::StartRecordingQueue(true);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    std::atomic<int> framesDrawn{0};
    int mostAhead = 0;
    for (int frame = 1; frame <= 40; ++frame)
    {
        test.Queue->Enqueue("DrawFrame",
                            [&framesDrawn](FRhiCommandList&)
                            {
                                // Makes drawing slower than the loop, so that the loop would run
                                // far ahead if SyncFrame did not wait.
                                std::this_thread::sleep_for(std::chrono::microseconds(300));
                                framesDrawn.fetch_add(1);
                            });
        test.Queue->SyncFrame();
        // After the sync of frame n, at least n - 1 frames must have been drawn: at frame 5, a
        // count of 4 gives 1 and a count of 3 would give 2 and fail.
        mostAhead = std::max(mostAhead, frame - framesDrawn.load());
    }
    EXPECT_LE(mostAhead, 1);
    // The last frame may still be in flight after its sync, so the total is read only after a
    // flush.
    test.Queue->Flush();
    EXPECT_EQ(framesDrawn.load(), 40);
}

TEST(RenderCommands, ADeviceThatCannotStartFailsTheStart)
{
    FRenderStart start;
    start.MakeDevice = []() -> TResult<std::unique_ptr<IGpuDevice>> { return MakeError("no device here"); };
    // Both ways of starting must hand back the device's own error text. With a thread too, the
    // caller learns of it from the start and not from a later command.
    for (const bool threaded : {false, true})
    {
        TResult<std::unique_ptr<FRenderCommandQueue>> queue =
            threaded ? FRenderCommandQueue::StartThread(start) : FRenderCommandQueue::StartInline(start);
        ASSERT_FALSE(queue);
        EXPECT_EQ(queue.ErrorText(), "no device here");
    }
}

TEST(RenderGraph, PassesRunInOrderWithTheirTexturesMadeFromThePool)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    // Lives outside both commands, so the extracted target outlasts the first graph and is still
    // held while the second one runs.
    FPooledRenderTargetRef kept;
    test.Queue->Enqueue(
        "Graph",
        [&](FRhiCommandList& list)
        {
            FRenderGraphBuilder graph(list);
            FGpuTextureDesc desc;
            desc.Name = "Scratch";
            desc.Extent = {16, 8};
            desc.Format = EPixelFormat::R8Uint;
            desc.Flags = TextureRenderTargetable | TextureShaderResource;
            FRdgTexture* a = graph.CreateTexture(desc);
            desc.Name = "Kept";
            FRdgTexture* b = graph.CreateTexture(desc);
            EXPECT_EQ(a->GetRhi(), nullptr) << "made only when a pass uses it";
            AddClearRenderTargetPass(graph, a, {{7, 0, 0, 0}});
            AddCopyTexturePass(graph, a, b);
            // Queued before Execute, which is what fills it. The reference then keeps the target
            // of b from going back to the pool as free.
            graph.QueueTextureExtraction(b, &kept);
            EXPECT_FALSE(graph.Execute());
            EXPECT_EQ(graph.PassNames(), (std::vector<std::string>{"ClearRenderTarget", "CopyTexture"}));
            ASSERT_TRUE(kept);
            TResult<std::vector<std::uint8_t>> read =
                list.Device().ReadTexture(*kept->GetTexture(), {{0, 0}, {16, 8}});
            ASSERT_TRUE(read);
            // 16 x 8 texels of one byte are 128 bytes. The 7 was cleared into a and reached b
            // through the copy, so this covers both passes and their order.
            EXPECT_EQ(*read, std::vector<std::uint8_t>(128, 7));
            // The copy needs a and b at the same time, so they cannot share one target.
            EXPECT_EQ(list.Pool().Size(), 2u);
        });
    // A second graph reuses the free target for the same shape.
    test.Queue->Enqueue("Again",
                        [&](FRhiCommandList& list)
                        {
                            EXPECT_EQ(list.Pool().CountInUse(), 1u) << "the extracted target stays in use";
                            FRenderGraphBuilder graph(list);
                            // Same size, format and flags under another name: the name plays no
                            // part in finding a free target.
                            FGpuTextureDesc desc = kept->GetDesc();
                            desc.Name = "Other";
                            FRdgTexture* c = graph.CreateTexture(desc);
                            AddClearRenderTargetPass(graph, c, {});
                            EXPECT_FALSE(graph.Execute());
                            // Still two: the target of a was free and was taken again. The one in
                            // kept was not available, so without reuse there would be a third.
                            EXPECT_EQ(list.Pool().Size(), 2u);
                        });
}

TEST(RenderGraph, ABufferMadeOutsideIsUsedAsItIs)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    test.Queue->Enqueue("Graph",
                        [&](FRhiCommandList& list)
                        {
                            const std::vector<std::uint8_t> bytes(64, 3);
                            TResult<FGpuBufferRef> kept = list.Device().CreateBuffer({"Kept", 64, 16}, bytes);
                            ASSERT_TRUE(kept) << kept.ErrorText();
                            FRenderGraphBuilder graph(list);
                            // Null in gives null out, so an optional buffer can be registered
                            // without a check beforehand.
                            EXPECT_EQ(graph.RegisterExternalBuffer(nullptr), nullptr);
                            FRdgBuffer* registered = graph.RegisterExternalBuffer(*kept);
                            ASSERT_NE(registered, nullptr);
                            // A texture made by the graph has no device object until a pass uses
                            // it; a registered buffer brings its own and can be resolved before
                            // Execute.
                            EXPECT_EQ(registered->GetRhi(), kept->get()) << "there before the graph executes";
                            EXPECT_EQ(registered->GetDesc().Name, "Kept");
                            EXPECT_EQ(registered->GetDesc().Stride, 16u);
                            TResult<FGpuBuffer*> resolved = graph.Resolve(registered);
                            ASSERT_TRUE(resolved);
                            EXPECT_EQ(*resolved, kept->get());
                            EXPECT_FALSE(graph.Execute());
                        });
    // One creation is the test's own buffer. A second would mean that the graph had made a copy or
    // a replacement.
    std::size_t made = 0;
    for (const FRecordedCall& call : test.Recording->Calls())
        made += call.Kind == "create buffer" ? 1 : 0;
    EXPECT_EQ(made, 1u) << "the graph made no buffer of its own";
}

TEST(RenderGraph, ATargetFromThePoolIsClearedToTheValueAskedFor)
{
    const FShaderDeclaration* const shaders[] = {&Probe::AddShader()};
    Support::FTestQueue test = Support::StartRecordingQueue(false, shaders, Probe::Sources());
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    test.Queue->Enqueue(
        "Graph",
        [&](FRhiCommandList& list)
        {
            // Two graphs in turn want the same shape and differ only in the clear colour, so the
            // second gets a target that still holds 7 from the first.
            for (const float value : {7.0f, 9.0f})
            {
                FRenderGraphBuilder graph(list);
                FGpuTextureDesc desc;
                desc.Name = "Target";
                desc.Extent = {4, 4};
                desc.Format = EPixelFormat::R8Uint;
                desc.Flags = TextureRenderTargetable | TextureShaderResource;
                // The value belongs to the description, while the load action below only asks for
                // a clear. The pool must therefore match on shape and still use the colour of the
                // current request.
                desc.Clear.Colour = {value, 0, 0, 0};
                FRdgTexture* target = graph.CreateTexture(desc);
                auto* parameters = graph.AllocParameters<Probe::FProbeParameters>();
                parameters->RenderTargets[0] = {target, ELoadAction::Clear};
                AddFullscreenPass(graph, "Add", Probe::AddShader(), 0, parameters, {{0, 0}, {4, 4}});
                // Declared inside the loop so that it lets go of the target at the end of each
                // turn. Held any longer, the target would stay in use and the second graph would
                // have to make another.
                FPooledRenderTargetRef kept;
                graph.QueueTextureExtraction(target, &kept);
                const FOptionalError error = graph.Execute();
                ASSERT_FALSE(error) << error->What();
                EXPECT_EQ(list.Pool().Size(), 1u) << "the second graph takes the first one's target";
                TResult<std::vector<std::uint8_t>> read =
                    list.Device().ReadTexture(*kept->GetTexture(), {{0, 0}, {4, 4}});
                ASSERT_TRUE(read);
                // Sixteen texels of one byte. Had the second graph used the clear value of the
                // first, this would read 7 where 9 is asked for.
                EXPECT_EQ(*read, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(value)));
            }
        });
}

TEST(RenderGraph, TheFirstFaultIsTheResultAndLaterPassesStillRun)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    test.Queue->Enqueue(
        "Graph",
        [&](FRhiCommandList& list)
        {
            FRenderGraphBuilder graph(list);
            int ran = 0;
            // Faults are results returned by the pass, not exceptions, so the graph can note the
            // first and carry on.
            graph.AddPass("Fails", [](FRhiCommandList&) { return FOptionalError(FError("first")); });
            graph.AddPass("AlsoFails", [](FRhiCommandList&) { return FOptionalError(FError("second")); });
            graph.AddPass("Works",
                          [&ran](FRhiCommandList&) -> FOptionalError
                          {
                              ++ran;
                              return std::nullopt;
                          });
            // Not among the shaders of this queue, so its pass is one more fault. It comes after
            // "Fails" and must not replace that result.
            FShaderDeclaration missing{"FMissingPS", "/Nowhere.usf", "MainPS", EShaderStage::Pixel, 1,
                                       nullptr,      nullptr};
            AddFullscreenPass(graph, "Missing", missing, 0, nullptr, {{0, 0}, {1, 1}});
            const FOptionalError error = graph.Execute();
            ASSERT_TRUE(error);
            // The graph puts the name of the pass in front of the error; "second" and the missing
            // shader do not appear.
            EXPECT_EQ(error->What(), "pass Fails: first");
            EXPECT_EQ(ran, 1);
        });
}

TEST(RenderGraph, ParametersComeFromTheGraphValueInitialised)
{
    Support::FTestQueue test = Support::StartRecordingQueue(false);
    ASSERT_TRUE(test.Queue) << test.SkipReason;
    test.Queue->Enqueue("Graph",
                        [&](FRhiCommandList& list)
                        {
                            FRenderGraphBuilder graph(list);
                            struct FProbe
                            {
                                std::uint32_t Values[64];
                                FRdgTexture* Texture;
                            };
                            std::vector<FProbe*> made;
                            // All hundred are allocated before the first is looked at, so the
                            // earlier pointers must stay valid while the graph hands out more.
                            for (int i = 0; i < 100; ++i)
                                made.push_back(graph.AllocParameters<FProbe>());
                            for (FProbe* probe : made)
                            {
                                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(probe) % alignof(FProbe), 0u);
                                // The last value and the pointer after it lie at the far end of
                                // the struct, so clearing that stopped short would show here.
                                EXPECT_EQ(probe->Values[63], 0u);
                                EXPECT_EQ(probe->Texture, nullptr);
                                probe->Values[0] = 1;
                            }
                        });
}

} // namespace
} // namespace Varnoth::Gpu
