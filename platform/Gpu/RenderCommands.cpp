/*
 * Runs named render commands against one device, either on a thread of the queue's own or inline
 * on the calling thread. CreateState builds the device, shaders and command list for both modes; a
 * command then goes through Enqueue, perhaps the pipe, and EnqueueDirect, and ends in Run. Mutex
 * guards the queue, the stop flag and the counters, while the state belongs to the render thread.
 * Destruction sends an open pipe, runs what is queued and then frees the state.
 */
#include "platform/Gpu/RenderCommands.h"

namespace Varnoth::Gpu
{

struct FRenderCommandQueue::FRenderState
{
    std::unique_ptr<IGpuDevice> Device;
    FRenderTargetPool Pool;
    FShaderMap Shaders;
    std::unique_ptr<FRhiCommandList> List;

    ~FRenderState()
    {
        // Pooled targets and shaders go before the device that made them.
        List.reset();
        Pool = FRenderTargetPool();
        Shaders = FShaderMap();
        Device.reset();
    }
};

TResult<std::unique_ptr<FRenderCommandQueue::FRenderState>>
FRenderCommandQueue::CreateState(FRenderStart& start)
{
    if (!start.MakeDevice)
        return MakeError("render start has no device");
    TResult<std::unique_ptr<IGpuDevice>> device = start.MakeDevice();
    if (!device)
        return std::move(device).Error();
    auto state = std::make_unique<FRenderState>();
    state->Device = std::move(*device);
    TResult<FShaderMap> shaders = FShaderMap::Compile(*state->Device, start.Shaders, start.Sources);
    if (!shaders)
        return std::move(shaders).Error();
    state->Shaders = std::move(*shaders);
    // The list is built on the state's own device, pool and map, so it comes last, once the
    // compiled map has been moved in. Handing on the state's pointer moves none of them.
    state->List = std::make_unique<FRhiCommandList>(*state->Device, state->Pool, state->Shaders);
    return state;
}

TResult<std::unique_ptr<FRenderCommandQueue>> FRenderCommandQueue::StartInline(FRenderStart start)
{
    TResult<std::unique_ptr<FRenderState>> state = CreateState(start);
    if (!state)
        return std::move(state).Error();
    std::unique_ptr<FRenderCommandQueue> queue(new FRenderCommandQueue());
    queue->State = std::move(*state);
    queue->RenderThreadId = std::this_thread::get_id();
    return queue;
}

TResult<std::unique_ptr<FRenderCommandQueue>> FRenderCommandQueue::StartThread(FRenderStart start)
{
    std::unique_ptr<FRenderCommandQueue> queue(new FRenderCommandQueue());
    queue->Threaded = true;
    auto started = std::make_shared<std::promise<FOptionalError>>();
    std::future<FOptionalError> result = started->get_future();
    // ThreadMain uses the queue through a raw pointer, so the thread must be joined before the
    // queue is freed, on the failure path below too.
    queue->Thread = std::thread(&FRenderCommandQueue::ThreadMain, queue.get(), started, std::move(start));
    // Blocks until the thread has built its state or failed, so RenderThreadId and State are set
    // before a caller gets the queue.
    if (FOptionalError error = result.get())
    {
        queue->Thread.join();
        queue->Threaded = false;
        return std::move(*error);
    }
    return queue;
}

void FRenderCommandQueue::ThreadMain(std::shared_ptr<std::promise<FOptionalError>> started,
                                     FRenderStart start)
{
    {
        std::lock_guard lock(Mutex);
        RenderThreadId = std::this_thread::get_id();
    }
    TResult<std::unique_ptr<FRenderState>> state = CreateState(start);
    if (!state)
    {
        started->set_value(std::move(state).Error());
        return;
    }
    State = std::move(*state);
    started->set_value(std::nullopt);
    for (;;)
    {
        FQueued queued;
        {
            std::unique_lock lock(Mutex);
            Wake.wait(lock, [this] { return Stopping || !Queue.empty(); });
            // The wait ends with an empty queue only when Stopping is set. With three commands
            // left at the stop, the loop still runs all three before it breaks.
            if (Queue.empty())
                break;
            queued = std::move(Queue.front());
            Queue.pop_front();
        }
        Run(queued);
    }
    State.reset();
}

FRenderCommandQueue::~FRenderCommandQueue()
{
    // An open pipe must go out before Stopping is set, because in threaded mode EndPipeRecording
    // drops its commands after that.
    if (PipeRecording)
        EndPipeRecording();
    if (Threaded)
    {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
        }
        Wake.notify_all();
        Thread.join();
    }
    else
    {
        std::lock_guard lock(Mutex);
        Stopping = true;
    }
    State.reset();
}

bool FRenderCommandQueue::IsInRenderingThread() const noexcept
{
    std::lock_guard lock(Mutex);
    return std::this_thread::get_id() == RenderThreadId;
}

std::uint64_t FRenderCommandQueue::CommandsRun() const noexcept
{
    std::lock_guard lock(Mutex);
    return CommandCount;
}

void FRenderCommandQueue::Run(FQueued& queued)
{
    State->Device->BeginCommand(queued.Name);
    queued.Command(*State->List);
    // The command's captures (shared references among them) are let go here, on the render thread.
    queued.Command = nullptr;
    std::lock_guard lock(Mutex);
    ++CommandCount;
}

// The name is kept as a bare pointer, so it must stay valid until the command has run; a string
// literal does.
void FRenderCommandQueue::Enqueue(const char* name, FRenderCommand command)
{
    if (PipeRecording && PipeThread == std::this_thread::get_id())
    {
        Pipe.push_back({name, std::move(command)});
        return;
    }
    EnqueueDirect(name, std::move(command));
}

void FRenderCommandQueue::EnqueueDirect(const char* name, FRenderCommand command)
{
    const std::thread::id self = std::this_thread::get_id();
    // A command enqueued from inside another runs nested, before the rest of the outer one and
    // ahead of what is still queued.
    if (!Threaded || self == RenderThreadId)
    {
        FQueued queued{name, std::move(command)};
        if (State)
            Run(queued);
        return;
    }
    {
        std::lock_guard lock(Mutex);
        if (Stopping)
            return;
        Queue.push_back({name, std::move(command)});
    }
    Wake.notify_one();
}

void FRenderCommandQueue::BeginPipeRecording()
{
    PipeThread = std::this_thread::get_id();
    PipeRecording = true;
}

void FRenderCommandQueue::EndPipeRecording()
{
    PipeRecording = false;
    // Taken out of the member first, with recording already off, so commands that enqueue more
    // while they run do not add to the list being walked.
    std::vector<FQueued> recorded = std::move(Pipe);
    Pipe.clear();
    if (!Threaded || std::this_thread::get_id() == RenderThreadId)
    {
        for (FQueued& queued : recorded)
            if (State)
                Run(queued);
        return;
    }
    {
        std::lock_guard lock(Mutex);
        if (Stopping)
            return;
        // One lock covers the whole batch, so no other thread's command can land between two
        // recorded ones.
        for (FQueued& queued : recorded)
            Queue.push_back(std::move(queued));
    }
    Wake.notify_one();
}

void FRenderCommandQueue::Flush()
{
    // On the render thread a wait could never end, as the thread that must run the marker would be
    // the one waiting.
    if (!Threaded || std::this_thread::get_id() == RenderThreadId)
        return;
    std::promise<void> done;
    std::future<void> waited = done.get_future();
    // The waits bypass a pipe that the caller records: they are about what the render thread has run.
    EnqueueDirect("FlushRenderingCommands", [&done](FRhiCommandList&) { done.set_value(); });
    waited.wait();
}

void FRenderCommandQueue::SyncFrame()
{
    if (!Threaded || std::this_thread::get_id() == RenderThreadId)
        return;
    std::uint64_t frame = 0;
    {
        std::lock_guard lock(Mutex);
        frame = ++FramesQueued;
    }
    EnqueueDirect("FrameEndSync",
                  [this, frame](FRhiCommandList&)
                  {
                      {
                          std::lock_guard lock(Mutex);
                          FramesFinished = frame;
                      }
                      FrameDone.notify_all();
                  });
    std::unique_lock lock(Mutex);
    // Frame 1 passes at once, since 0 + 1 >= 1. Frame 2 waits until FramesFinished reaches 1,
    // frame 3 until it reaches 2.
    FrameDone.wait(lock, [this, frame] { return FramesFinished + 1 >= frame; });
}

} // namespace Varnoth::Gpu
