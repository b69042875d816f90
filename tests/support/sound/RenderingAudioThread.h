#pragma once

// An audio thread that renders the sound host's output, as the engine's audio device pulls it, from its
// start until it is stopped or goes: what the threads tests run beside the game thread's driver calls.

#include "core/sound/SoundDriverHost.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

namespace Varnoth::Test
{

class FRenderingAudioThread
{
  public:
    // Renders `frames` stereo frames at a time; `pause` yields between renders.
    explicit FRenderingAudioThread(FSoundDriverHost& host, std::size_t frames = 184, bool pause = true)
        : Thread(
              [this, &host, frames, pause]
              {
                  std::vector<std::int16_t> samples(2 * frames);
                  while (!Done.load())
                  {
                      host.Render(samples);
                      if (pause)
                          std::this_thread::yield();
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
    std::atomic<bool> Done{false};
    std::thread Thread;
};

} // namespace Varnoth::Test
