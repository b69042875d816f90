/*
 * Starts and stops the game's one sound session and gives it an output. StartSound drops what ran
 * before, makes the session, tries a sound wave on SDL's audio device and otherwise makes a pump
 * for AdvancePump to drive, then passes the session to the receiver. StopSound undoes this from
 * the output inwards and leaves SDL's audio up for the next start; CloseAudio takes it down at the
 * end.
 */
#include "platform/GameSoundSubsystem.h"

#include "core/base/Log.h"
#include "core/kernel/EffectSetFile.h"

#include <SDL.h>

#include <string>

namespace Varnoth::Platform
{

UGameSoundSubsystem::UGameSoundSubsystem(std::string audioDriver) : AudioDriver(std::move(audioDriver)) {}

UGameSoundSubsystem::~UGameSoundSubsystem()
{
    StopSound();
    CloseAudio();
}

void UGameSoundSubsystem::Deinitialize()
{
    // The wave's device must be closed before SDL's audio goes down. Both calls do nothing the
    // second time, so the destructor can repeat them.
    StopSound();
    CloseAudio();
    UGameInstanceSubsystem::Deinitialize();
}

bool UGameSoundSubsystem::OpenAudio()
{
    if (AudioOpen)
        return true;
    // SDL reads the driver hint while it starts audio, so the hint is set first.
    if (!AudioDriver.empty())
        SDL_SetHint(SDL_HINT_AUDIODRIVER, AudioDriver.c_str());
    AudioOpen = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!AudioOpen)
        LogInfo(std::string("The game's sound has no audio device (") + SDL_GetError() +
                "): it is made and not heard");
    return AudioOpen;
}

void UGameSoundSubsystem::CloseAudio()
{
    if (AudioOpen)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AudioOpen = false;
}

void UGameSoundSubsystem::StartSound(const FIso9660& disc, const FSoundSessionOptions& options)
{
    StopSound();
    // The resident effect set is read by the game kernel's reader unless the caller names another.
    FSoundSessionOptions withReader = options;
    if (!withReader.LoadEffectSet)
        withReader.LoadEffectSet = LoadSedsFile;
    TResult<std::unique_ptr<FGameSoundSession>> started = FGameSoundSession::Start(disc, withReader);
    if (!started)
    {
        LogError(std::string("The game's sound cannot start: ") + std::string(started.ErrorText()));
        return;
    }
    SoundSession = std::move(*started);
    const std::shared_ptr<FSoundDriverHost>& host = SoundSession->Host();
    std::string reason;
    if (OpenAudio())
    {
        auto wave = std::make_unique<UGameSoundWave>(host);
        if (wave->Play(reason))
        {
            Wave = std::move(wave);
            // SDL does not say how many buffers it keeps queued; it keeps at least two. The audio thread
            // never reads the latency: the movie player does, on the game thread.
            const std::int64_t latency = GameSoundLatencyOf(2, Wave->BufferFrames(), Wave->DeviceRate());
            host->OutputLatency = latency;
            // With 1,024 frames at 44,100 Hz the latency is 2,816 frames, logged as 63 ms.
            LogInfo("The game's sound is heard " + std::to_string(latency * 1000 / GameSoundRate) +
                    " ms after it is made, besides the device's own latency");
        }
        else
            LogInfo("The game's sound has no audio device (" + reason + "): it is made and not heard");
    }
    if (!Wave)
        Pump = std::make_unique<FSoundOutputPump>(*host);
    Hand(SoundSession.get());
}

void UGameSoundSubsystem::StopSound()
{
    // Closing the device waits for the audio thread, so no callback renders while the pump and the
    // session go.
    if (Wave)
        Wave->Stop();
    Wave.reset();
    Pump.reset();
    if (SoundSession)
    {
        // The receiver was given a plain pointer, so it gets null while the session still exists.
        Hand(nullptr);
        SoundSession.reset();
    }
}

void UGameSoundSubsystem::AdvancePump(double seconds)
{
    if (!Wave && Pump)
        Pump->Advance(seconds);
}

void UGameSoundSubsystem::SetSessionReceiver(std::function<void(FGameSoundSession*)> receiver)
{
    Receiver = std::move(receiver);
}

void UGameSoundSubsystem::Hand(FGameSoundSession* session)
{
    if (Receiver)
        Receiver(session);
}

} // namespace Varnoth::Platform
