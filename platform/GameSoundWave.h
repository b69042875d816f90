#pragma once

// The engine side of the game's sound output: a procedural sound wave at 44,100 Hz, 16-bit stereo, over
// SDL's audio device. SDL's audio thread asks it for samples; it zeroes them and renders the sound host
// into them.

#include "core/sound/SoundDriverHost.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Varnoth::Platform
{

inline constexpr int GameSoundRate = 44100;
inline constexpr int GameSoundChannels = 2;
inline constexpr std::uint16_t GameSoundBufferFrames = 1024;

// The output frames (at 44,100 Hz) between the host making a sample and the device taking it, besides the
// device's own latency: (buffers, at least 2, + 0.5) × buffer frames × 44,100 / the device rate + 256.
std::int64_t GameSoundLatencyOf(std::uint32_t buffers, std::uint32_t bufferFrames,
                                std::uint32_t deviceRate) noexcept;

class UGameSoundWave
{
  public:
    // A wave holding a share of the host (or none). Nothing plays before Play.
    explicit UGameSoundWave(std::shared_ptr<FSoundDriverHost> host);
    // Stops the device first: the audio thread has let go of the host when it returns.
    ~UGameSoundWave();
    UGameSoundWave(const UGameSoundWave&) = delete;
    UGameSoundWave& operator=(const UGameSoundWave&) = delete;

    // Opens the audio device (SDL's audio subsystem must be up) and starts it; false with the reason
    // when there is none.
    bool Play(std::string& reason);
    void Stop();
    bool IsPlaying() const noexcept { return Device != 0; }

    // The device's buffer, as opened: frames per buffer and frames per second.
    std::uint32_t BufferFrames() const noexcept { return ObtainedFrames; }
    std::uint32_t DeviceRate() const noexcept { return ObtainedRate; }

    // The audio thread's pull: `count` 16-bit samples into `output`, zeroed and then rendered; returns
    // `count`.
    std::size_t GeneratePcm(std::span<std::int16_t> output, std::size_t count);

  private:
    static void Callback(void* self, std::uint8_t* stream, int bytes);

    std::shared_ptr<FSoundDriverHost> Host;
    std::uint32_t Device = 0;
    std::uint32_t ObtainedFrames = 0;
    std::uint32_t ObtainedRate = 0;
};

} // namespace Varnoth::Platform
