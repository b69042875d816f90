#pragma once

// A signal that jobs on other threads wait for: given when the test opens it, or when the gate goes, so that
// no worker is left waiting for a test that failed early.

#include <future>
#include <mutex>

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

} // namespace Varnoth::Test
