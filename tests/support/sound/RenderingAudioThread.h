#pragma once

// An audio thread that renders the sound host's output, as the engine's audio device pulls it, from its
// start until it is stopped or goes: what the threads tests run beside the game thread's driver calls.
// Like a device it rests a moment between two renders, so the game thread (whose calls take the same
// lock) is not starved where a render is slow, as under ThreadSanitizer.

#include "core/sound/SoundDriverHost.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace Varnoth::Test
{

class FRenderingAudioThread
{
  public:
    // Renders `frames` stereo frames at a time.
    explicit FRenderingAudioThread(FSoundDriverHost& host, std::size_t frames = 184)
        : Thread(
              [this, &host, frames]
              {
                  std::vector<std::int16_t> samples(2 * frames);
                  while (!Done.load())
                  {
                      host.Render(samples);
                      std::this_thread::sleep_for(RestBetweenRenders);
                  }
              })
    {
    }
    ~FRenderingAudioThread() { Stop(); }
    FRenderingAudioThread(const FRenderingAudioThread&) = delete;
    FRenderingAudioThread& operator=(const FRenderingAudioThread&) = delete;

    void Stop()
    {
        Done.store(true);
        if (Thread.joinable())
            Thread.join();
    }

  private:
    static constexpr std::chrono::microseconds RestBetweenRenders{200};
    std::atomic<bool> Done{false};
    std::thread Thread;
};

} // namespace Varnoth::Test
