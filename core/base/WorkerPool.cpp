#include "core/base/WorkerPool.h"

#include <algorithm>

namespace Varnoth
{

FWorkerPool::FWorkerPool(std::size_t threads)
{
    const std::size_t count = std::max<std::size_t>(threads, 1);
    Threads.reserve(count);
    try
    {
        for (std::size_t i = 0; i < count; ++i)
            Threads.emplace_back([this] { Work(); });
    }
    catch (...)
    {
        // The threads that did start are stopped and joined before the failure leaves the constructor.
        Stop();
        throw;
    }
}

FWorkerPool::~FWorkerPool()
{
    Stop();
}

void FWorkerPool::Stop()
{
    {
        const std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Ready.notify_all();
    for (std::thread& thread : Threads)
        if (thread.joinable())
            thread.join();
}

void FWorkerPool::Enqueue(std::function<void()> job)
{
    {
        const std::lock_guard lock(Mutex);
        Queue.push_back(std::move(job));
    }
    Ready.notify_one();
}

void FWorkerPool::Work()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock lock(Mutex);
            Ready.wait(lock, [this] { return Stopping || !Queue.empty(); });
            // The queue is run dry before a stopping pool's threads end, so no future is left unfulfilled.
            if (Queue.empty())
                return;
            job = std::move(Queue.front());
            Queue.pop_front();
        }
        // A packaged task keeps what its job throws for its future.
        job();
    }
}

FWorkerPool& GetWorkerPool()
{
    static FWorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return pool;
}

} // namespace Varnoth
