#pragma once

// The game instance's owner of the game's sound: the sound session of the running game and, to hear
// it, a sound wave on SDL's audio device, or, when the machine has no audio device, an output pump that
// the game screen advances every engine tick.

#include "core/sound/GameSoundSession.h"
#include "platform/GameInstance.h"
#include "platform/GameSoundWave.h"

#include <functional>
#include <memory>
#include <string>

namespace Varnoth::Platform
{

class UGameSoundSubsystem : public UGameInstanceSubsystem
{
  public:
    // `audioDriver` names SDL's audio driver ("dummy" in tests); empty lets SDL choose.
    explicit UGameSoundSubsystem(std::string audioDriver = {});
    ~UGameSoundSubsystem() override;

    void Deinitialize() override;

    // Stops the sound that plays, then starts a session on the disc: heard through the audio device, or
    // pumped without one. Without a reader of effect sets in the options, the kernel's LoadSedsFile reads
    // the resident one. On a failure it logs "The game's sound cannot start: ..." and keeps no session.
    void StartSound(const FIso9660& disc, const FSoundSessionOptions& options = {});
    // Stops and drops the sound wave, frees the pump, then destroys the session.
    void StopSound();
    // The engine tick's elapsed seconds, when no sound wave plays.
    void AdvancePump(double seconds);

    // The console context receives the session (or none) whenever it changes.
    void SetSessionReceiver(std::function<void(FGameSoundSession*)> receiver);

    FGameSoundSession* Session() const noexcept { return SoundSession.get(); }
    bool HasPump() const noexcept { return Pump != nullptr; }
    bool HasSoundWave() const noexcept { return Wave != nullptr; }

  private:
    void Hand(FGameSoundSession* session);
    // Brings SDL's audio up; false when the machine has no audio device.
    bool OpenAudio();
    void CloseAudio();

    std::string AudioDriver;
    bool AudioOpen = false;
    std::unique_ptr<FGameSoundSession> SoundSession;
    std::unique_ptr<FSoundOutputPump> Pump;
    std::unique_ptr<UGameSoundWave> Wave;
    std::function<void(FGameSoundSession*)> Receiver;
};

} // namespace Varnoth::Platform
