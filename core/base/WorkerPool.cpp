#include "core/base/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <exception>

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

namespace
{

// The loop's shared state, kept alive by every helper that was handed it. The body is reached only by
// helpers that joined before the caller closed the loop, and the caller waits for exactly those.
struct FParallelLoop
{
    const std::function<void(std::size_t)>* Body = nullptr;
    std::size_t Count = 0;
    std::atomic<std::size_t> Next = 0;
    std::mutex Mutex;
    std::condition_variable Finished;
    std::size_t Active = 0; // helpers inside the loop
    bool Closed = false;    // the caller has taken its last item
    std::exception_ptr FirstError;

    void RunItems()
    {
        for (;;)
        {
            const std::size_t item = Next.fetch_add(1, std::memory_order_relaxed);
            if (item >= Count)
                return;
            try
            {
                (*Body)(item);
            }
            catch (...)
            {
                const std::lock_guard lock(Mutex);
                if (!FirstError)
                    FirstError = std::current_exception();
            }
        }
    }

    void Help()
    {
        {
            const std::lock_guard lock(Mutex);
            if (Closed)
                return;
            ++Active;
        }
        RunItems();
        {
            const std::lock_guard lock(Mutex);
            --Active;
        }
        Finished.notify_all();
    }
};

} // namespace

void ParallelFor(FWorkerPool& pool, std::size_t count, const std::function<void(std::size_t)>& body)
{
    if (count == 0)
        return;
    const auto loop = std::make_shared<FParallelLoop>();
    loop->Body = &body;
    loop->Count = count;
    const std::size_t helpers = std::min(count - 1, pool.ThreadCount());
    try
    {
        for (std::size_t i = 0; i < helpers; ++i)
            (void)pool.Submit([loop] { loop->Help(); });
    }
    catch (...)
    {
        // Fewer helpers than hoped for: the caller does the rest.
    }
    loop->RunItems();
    std::exception_ptr error;
    {
        std::unique_lock lock(loop->Mutex);
        loop->Closed = true;
        loop->Finished.wait(lock, [&] { return loop->Active == 0; });
        // Taken out of the loop, which a late helper may be the last to let go of: the exception is then
        // released on this thread, never by a helper after the caller has read it.
        error = std::move(loop->FirstError);
    }
    if (error)
        std::rethrow_exception(error);
}

FWorkerPool& GetWorkerPool()
{
    static FWorkerPool pool(std::max(1u, std::thread::hardware_concurrency()) - 1);
    return pool;
}

} // namespace Varnoth
