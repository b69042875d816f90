#pragma once

// The field's sound link: the object through which the field program plays its positional and scripted
// effects on the driver's effect channels, swaps the swappable instrument bank in and out, and pauses and
// resumes the driver. The field program reaches it through three narrow interfaces; every call that
// touches the driver holds the host's lock for that call alone, and files are read outside it.

#include "core/sound/ResidentSoundBanks.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FSoundDriverHost;

// The effect channels as the field plays them: its three positional sounds use the channel pairs of
// channels 0, 2 and 4.
class IFieldSoundEffects
{
  public:
    virtual ~IFieldSoundEffects() = default;
    virtual void StopChannelPair(std::int32_t channel) = 0;
    virtual void PlayEffectOnChannelWith(std::int32_t effectId, std::int32_t channel, std::int32_t volume,
                                         std::int32_t pan) = 0;
    virtual void SetChannelPairVolume(std::int32_t channel, std::int32_t volume) = 0;
    virtual void SetChannelPairPan(std::int32_t channel, std::int32_t pan) = 0;
    virtual void FadeChannelPairVolume(std::int32_t channel, std::int32_t volume, std::int32_t ticks) = 0;
    // Bit c: effect channel c is active with any effect.
    virtual std::uint32_t SoundingVoices() = 0;
};

// The swappable bank: read a bank file in one step, load it into sound RAM in another.
class IFieldInstrumentBanks
{
  public:
    virtual ~IFieldInstrumentBanks() = default;
    virtual bool ReadBank(std::int32_t directory, std::int32_t file) = 0;
    virtual bool UploadBank() = 0;
};

class IFieldSoundPause
{
  public:
    virtual ~IFieldSoundPause() = default;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

class FFieldSoundLink final : public IFieldSoundEffects, public IFieldInstrumentBanks, public IFieldSoundPause
{
  public:
    // The host, the banks, the disc and the index must outlive the link.
    FFieldSoundLink(FSoundDriverHost& host, FResidentSoundBanks& banks, const FIso9660& disc,
                    const FDiscFileIndex& index);
    FFieldSoundLink(const FFieldSoundLink&) = delete;
    FFieldSoundLink& operator=(const FFieldSoundLink&) = delete;

    void StopChannelPair(std::int32_t channel) override;
    void PlayEffectOnChannelWith(std::int32_t effectId, std::int32_t channel, std::int32_t volume,
                                 std::int32_t pan) override;
    void SetChannelPairVolume(std::int32_t channel, std::int32_t volume) override;
    void SetChannelPairPan(std::int32_t channel, std::int32_t pan) override;
    void FadeChannelPairVolume(std::int32_t channel, std::int32_t volume, std::int32_t ticks) override;
    std::uint32_t SoundingVoices() override;

    // Gives up the swappable bank (whatever the read gives), then reads the bank file and keeps it; false
    // when the file is missing or not a bank, with nothing kept.
    bool ReadBank(std::int32_t directory, std::int32_t file) override;
    // Loads the kept bank into the swappable handle; false without a kept bank or without room.
    bool UploadBank() override;

    void Pause() override;
    void Resume() override;

    bool HasKeptBank() const noexcept { return KeptBank.has_value(); }

  private:
    FSoundDriverHost& Host;
    FResidentSoundBanks& Banks;
    const FIso9660& Disc;
    const FDiscFileIndex& Index;
    std::optional<FInstrumentBank> KeptBank;
};

} // namespace Varnoth
