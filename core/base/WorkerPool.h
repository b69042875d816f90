#pragma once

// A pool of worker threads for background work that the game thread starts and collects: each submitted
// job runs once on one of the workers, and its future gives the result (or the exception it threw) and
// the timed waits the callers need. Jobs start in submission order; the pool's destruction runs the jobs
// still queued and then joins its threads.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace Varnoth
{

class FWorkerPool
{
  public:
    // At least one thread.
    explicit FWorkerPool(std::size_t threads);
    ~FWorkerPool();
    FWorkerPool(const FWorkerPool&) = delete;
    FWorkerPool& operator=(const FWorkerPool&) = delete;

    std::size_t ThreadCount() const noexcept { return Threads.size(); }

    template <class TJob> std::future<std::invoke_result_t<TJob&>> Submit(TJob job)
    {
        using TResultType = std::invoke_result_t<TJob&>;
        auto task = std::make_shared<std::packaged_task<TResultType()>>(std::move(job));
        std::future<TResultType> result = task->get_future();
        Enqueue([task] { (*task)(); });
        return result;
    }

  private:
    void Enqueue(std::function<void()> job);
    // Lets the queue run dry, then joins the threads.
    void Stop();
    void Work();

    std::mutex Mutex;
    std::condition_variable Ready;
    std::deque<std::function<void()>> Queue;
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

// The process's pool: one thread fewer than the machine has (at least one), made on first use.
FWorkerPool& GetWorkerPool();

// Runs body(0) to body(count - 1), each once, on the pool's threads and the calling thread, and returns
// when every item is done. The caller takes items itself, so the loop also finishes when it is called from
// a job of the same pool whose other threads are all busy. Helpers that start only after the items are
// all taken touch nothing of the caller's. An exception thrown by an item does not stop the others; the
// first one is thrown again here once the loop is done.
void ParallelFor(FWorkerPool& pool, std::size_t count, const std::function<void(std::size_t)>& body);

} // namespace Varnoth
