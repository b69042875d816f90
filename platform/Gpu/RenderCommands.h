#pragma once

// Render commands, as the engine enqueues them: a named function that runs with the immediate command
// list on the render thread, after every command enqueued before it. Enqueueing follows the engine's
// three cases: (1) while the calling thread records a render command pipe, the command joins the pipe,
// which is sent whole, in order, when the recording ends; (2) on the render thread itself, or where there
// is no separate render thread, it runs at once; (3) otherwise it is queued to the render thread. The
// order of (3) is what keeps a resource alive until every command that reads it has run: its release is
// queued behind them.
//
// The game thread runs at most one frame ahead of the render thread (SyncFrame), so what a frame queues
// (snapshots, pictures) stays bounded.

#include "core/base/Result.h"
#include "platform/Gpu/GpuDevice.h"
#include "platform/Gpu/RenderTargetPool.h"
#include "platform/Gpu/RhiCommandList.h"
#include "platform/Gpu/ShaderMap.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Varnoth::Gpu
{

using FRenderCommand = std::function<void(FRhiCommandList&)>;

// How the render side starts: the device (made on the render thread, where its context lives) and the
// shaders to compile on it.
struct FRenderStart
{
    std::function<TResult<std::unique_ptr<IGpuDevice>>()> MakeDevice;
    std::vector<const FShaderDeclaration*> Shaders;
    FShaderSources Sources;
};

class FRenderCommandQueue
{
  public:
    // With a render thread of its own.
    static TResult<std::unique_ptr<FRenderCommandQueue>> StartThread(FRenderStart start);
    // Without one: commands run on the thread that enqueues them (which must be the one that starts it).
    static TResult<std::unique_ptr<FRenderCommandQueue>> StartInline(FRenderStart start);

    // Runs every queued command, then releases the pool, the shaders and the device on the render thread.
    ~FRenderCommandQueue();
    FRenderCommandQueue(const FRenderCommandQueue&) = delete;
    FRenderCommandQueue& operator=(const FRenderCommandQueue&) = delete;

    void Enqueue(const char* name, FRenderCommand command);

    // The render command pipe of the calling thread.
    void BeginPipeRecording();
    void EndPipeRecording();

    // Waits until every command enqueued before has run.
    void Flush();
    // The end of a game frame: waits until the render thread has finished the frame before this one.
    void SyncFrame();

    bool HasRenderingThread() const noexcept { return Threaded; }
    bool IsInRenderingThread() const noexcept;
    // How many commands have run (for the tests' bounds).
    std::uint64_t CommandsRun() const noexcept;

  private:
    struct FQueued
    {
        const char* Name;
        FRenderCommand Command;
    };
    struct FRenderState;

    FRenderCommandQueue() = default;
    static TResult<std::unique_ptr<FRenderState>> CreateState(FRenderStart& start);
    void Run(FQueued& queued);
    void EnqueueDirect(const char* name, FRenderCommand command);
    void ThreadMain(std::shared_ptr<std::promise<FOptionalError>> started, FRenderStart start);

    bool Threaded = false;
    std::thread Thread;
    std::thread::id RenderThreadId;
    std::unique_ptr<FRenderState> State; // render thread only

    mutable std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<FQueued> Queue;
    bool Stopping = false;
    std::condition_variable FrameDone;
    std::uint64_t CommandCount = 0;
    std::uint64_t FramesQueued = 0;
    std::uint64_t FramesFinished = 0;

    std::thread::id PipeThread;
    bool PipeRecording = false;
    std::vector<FQueued> Pipe;
};

} // namespace Varnoth::Gpu
