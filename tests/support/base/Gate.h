#pragma once

// A signal that jobs on other threads wait for: given when the test opens it, or when the gate goes, so that
// no worker is left waiting for a test that failed early.

#include "core/base/WorkerPool.h"

#include <future>
#include <mutex>
#include <vector>

namespace Varnoth::Test
{

class FGate
{
  public:
    FGate() = default;
    ~FGate() { Open(); }
    FGate(const FGate&) = delete;
    FGate& operator=(const FGate&) = delete;

    void Open()
    {
        std::call_once(Opened, [this] { Promise.set_value(); });
    }
    std::shared_future<void> Signal() const { return Future; }

  private:
    std::promise<void> Promise;
    std::shared_future<void> Future = Promise.get_future().share();
    std::once_flag Opened;
};

// Every worker of a pool held at a gate, so that jobs submitted meanwhile wait in its queue. Open lets them
// go; Release (and the hold's end) also waits until the workers are free again.
class FPoolHold
{
  public:
    FPoolHold() = default;
    ~FPoolHold() { Release(); }
    FPoolHold(const FPoolHold&) = delete;
    FPoolHold& operator=(const FPoolHold&) = delete;

    void Occupy(FWorkerPool& pool)
    {
        const std::shared_future<void> signal = Gate.Signal();
        for (std::size_t i = 0; i < pool.ThreadCount(); ++i)
            Blockers.push_back(pool.Submit([signal] { signal.wait(); }));
    }
    void Open() { Gate.Open(); }
    void Release()
    {
        Gate.Open();
        for (std::future<void>& blocker : Blockers)
            blocker.wait();
        Blockers.clear();
    }

  private:
    FGate Gate;
    std::vector<std::future<void>> Blockers;
};

} // namespace Varnoth::Test
