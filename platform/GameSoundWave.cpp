/*
 * Feeds SDL's audio device from the sound host. Play opens the device with the wave itself as the
 * callback's user data; from then on the audio thread enters through Callback, which turns bytes
 * into a sample count, and GeneratePcm fills the buffer. Stop ends that before the wave gives up
 * its share of the host.
 */
#include "platform/GameSoundWave.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace Varnoth::Platform
{

std::int64_t GameSoundLatencyOf(std::uint32_t buffers, std::uint32_t bufferFrames,
                                std::uint32_t deviceRate) noexcept
{
    if (deviceRate == 0)
        return 256;
    // With 2 buffers of 1,024 frames at 48,000 Hz: 2.5 × 1,024 × 44,100 / 48,000 = 2,352, and 256
    // more make 2,608.
    const double frames =
        (std::max<std::uint32_t>(buffers, 2) + 0.5) * bufferFrames * GameSoundRate / deviceRate;
    return static_cast<std::int64_t>(frames) + 256;
}

UGameSoundWave::UGameSoundWave(std::shared_ptr<FSoundDriverHost> host) : Host(std::move(host)) {}

UGameSoundWave::~UGameSoundWave()
{
    Stop();
}

bool UGameSoundWave::Play(std::string& reason)
{
    Stop();
    SDL_AudioSpec wanted{};
    wanted.freq = GameSoundRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = GameSoundChannels;
    wanted.samples = GameSoundBufferFrames;
    wanted.callback = &UGameSoundWave::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // SDL converts whatever the device wants: the callback always sees 44,100 Hz 16-bit stereo.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
    {
        reason = SDL_GetError();
        return false;
    }
    Device = device;
    ObtainedFrames = obtained.samples;
    ObtainedRate = static_cast<std::uint32_t>(obtained.freq);
    // SDL opens a device paused: the callback runs only after this, once Device and the obtained
    // sizes are stored.
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void UGameSoundWave::Stop()
{
    if (Device != 0)
        SDL_CloseAudioDevice(Device); // waits for the audio thread's callback to return
    Device = 0;
}

std::size_t UGameSoundWave::GeneratePcm(std::span<std::int16_t> output, std::size_t count)
{
    const std::span<std::int16_t> samples = output.first(std::min(count, output.size()));
    std::fill(samples.begin(), samples.end(), std::int16_t{0});
    if (Host)
        Host->Render(samples);
    return count;
}

void UGameSoundWave::Callback(void* self, std::uint8_t* stream, int bytes)
{
    // A stereo buffer of 1,024 frames comes as 4,096 bytes, which are 2,048 samples.
    const std::size_t count = bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(std::int16_t) : 0;
    static_cast<UGameSoundWave*>(self)->GeneratePcm(
        std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), count), count);
}

} // namespace Varnoth::Platform
