#pragma once

// The field's sound as tests see it: doubles of the effect channels and of the music that record every
// call in order and answer with values of the test's choosing.

#include "core/base/Result.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/sound/FieldSoundLink.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth::Test
{

// The effect channels: every call becomes one entry of Calls.
class FRecordingFieldSoundEffects : public IFieldSoundEffects
{
  public:
    enum class ECall
    {
        Stop,
        Play,
        Volume,
        Pan,
        Fade,
    };
    // The call's arguments; those it does not take stay 0.
    struct FCall
    {
        ECall Call = ECall::Stop;
        std::int32_t Channel = 0;
        std::int32_t Effect = 0;
        std::int32_t Volume = 0;
        std::int32_t Pan = 0;
        std::int32_t Ticks = 0;

        friend bool operator==(const FCall&, const FCall&) = default;
    };

    static FCall Stop(std::int32_t channel) { return {ECall::Stop, channel}; }
    static FCall Play(std::int32_t effect, std::int32_t channel, std::int32_t volume, std::int32_t pan)
    {
        return {ECall::Play, channel, effect, volume, pan};
    }
    static FCall Volume(std::int32_t channel, std::int32_t volume)
    {
        return {ECall::Volume, channel, 0, volume};
    }
    static FCall Pan(std::int32_t channel, std::int32_t pan) { return {ECall::Pan, channel, 0, 0, pan}; }

    void StopChannelPair(std::int32_t channel) override { Calls.push_back(Stop(channel)); }
    void PlayEffectOnChannelWith(std::int32_t effectId, std::int32_t channel, std::int32_t volume,
                                 std::int32_t pan) override
    {
        Calls.push_back(Play(effectId, channel, volume, pan));
    }
    void SetChannelPairVolume(std::int32_t channel, std::int32_t volume) override
    {
        Calls.push_back(Volume(channel, volume));
    }
    void SetChannelPairPan(std::int32_t channel, std::int32_t pan) override
    {
        Calls.push_back(Pan(channel, pan));
    }
    void FadeChannelPairVolume(std::int32_t channel, std::int32_t volume, std::int32_t ticks) override
    {
        Calls.push_back({ECall::Fade, channel, 0, volume, 0, ticks});
    }
    std::uint32_t SoundingVoices() override { return Sounding; }

    std::vector<FCall> Calls;
    std::uint32_t Sounding = 0; // the answer of SoundingVoices
};

// The music: every call becomes one entry of Calls (its name and its arguments); the queries answer from
// the members below.
class FRecordingFieldMusic : public IFieldMusic
{
  public:
    struct FCall
    {
        std::string Name;
        std::vector<std::int64_t> Arguments;

        friend bool operator==(const FCall&, const FCall&) = default;
    };

    void SetSilentStart(std::int32_t song, std::uint8_t flag) override
    {
        Record("SetSilentStart", {song, flag});
    }
    void PrepareSong(std::int32_t song) override { Record("PrepareSong", {song}); }
    bool IsSongPending() override
    {
        Record("IsSongPending", {});
        return Pending;
    }
    bool SelectSong(std::int32_t song) override
    {
        Record("SelectSong", {song});
        return Selects;
    }
    void ResumeSong(std::uint8_t flag) override { Record("ResumeSong", {flag}); }
    FOptionalError RunPending() override
    {
        Record("RunPending", {});
        return RunPendingError;
    }
    std::int32_t CurrentSong() override
    {
        Record("CurrentSong", {});
        return Current;
    }
    bool IsSongLoaded() override
    {
        Record("IsSongLoaded", {});
        return Loaded;
    }
    void FadeSongVolume(std::int32_t volume, std::int32_t ticks) override
    {
        Record("FadeSongVolume", {volume, ticks});
    }
    void FadeSongPitch(std::int32_t value, std::int32_t ticks) override
    {
        Record("FadeSongPitch", {value, ticks});
    }
    void SetSongRate(std::int32_t rate, std::int32_t ticks) override { Record("SetSongRate", {rate, ticks}); }
    void FadeSongPan(std::int32_t value, std::int32_t ticks) override
    {
        Record("FadeSongPan", {value, ticks});
    }
    void SetSongMutes(std::uint32_t mask) override { Record("SetSongMutes", {mask}); }

    std::vector<FCall> Calls;
    bool Pending = false;
    bool Selects = true;
    bool Loaded = false;
    std::int32_t Current = -1;
    FOptionalError RunPendingError;

  private:
    void Record(std::string name, std::vector<std::int64_t> arguments)
    {
        Calls.push_back({std::move(name), std::move(arguments)});
    }
};

// The swappable instrument bank: every read and upload becomes one entry of Calls; each answers as the
// test sets.
class FRecordingFieldInstrumentBanks : public IFieldInstrumentBanks
{
  public:
    // A read of directory and file, or an upload (directory and file -1).
    struct FCall
    {
        std::int32_t Directory = -1;
        std::int32_t File = -1;

        friend bool operator==(const FCall&, const FCall&) = default;
    };
    static FCall Read(std::int32_t directory, std::int32_t file) { return {directory, file}; }
    static FCall Upload() { return {}; }

    bool ReadBank(std::int32_t directory, std::int32_t file) override
    {
        Calls.push_back(Read(directory, file));
        return Reads;
    }
    bool UploadBank() override
    {
        Calls.push_back(Upload());
        return Uploads;
    }

    std::vector<FCall> Calls;
    bool Reads = true;   // the answer of ReadBank
    bool Uploads = true; // the answer of UploadBank
};

// The driver's pause: every call becomes one entry of Calls ("Pause" or "Resume").
class FRecordingFieldSoundPause : public IFieldSoundPause
{
  public:
    void Pause() override { Calls.emplace_back("Pause"); }
    void Resume() override { Calls.emplace_back("Resume"); }

    std::vector<std::string> Calls;
};

} // namespace Varnoth::Test
