#pragma once

// The battle's sound set: the battle's door to the sound driver. The battle program's host makes it
// before the HUD, the show and the rules and destroys it last; the show and the battle's models play the
// battle's effects, register its effect sets, load its instrument banks, fade the music that plays into
// the battle and pause the sound through IBattleSound. Every operation holds the sound host's lock for
// its one driver call; the loaders copy and parse the file bytes they are given before they take it.
// The first error waits until the host takes it, and the battle stops with it.

#include "core/base/Bytes.h"
#include "core/sound/SoundFiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

class FSoundDriverHost;
struct FResidentSoundBanks;
struct FSoundBankSlot;
struct FSoundPlayer;

// An effect id is the set id × 65,536 + the effect's number in the set; a file span is the bytes of a
// disc file that the caller holds.
class IBattleSound
{
  public:
    virtual ~IBattleSound() = default;
    virtual void PlayEffectAuto(std::int32_t effectId) = 0;
    virtual void PlaySystemEffect(std::int32_t effectId) = 0;
    virtual void StopEffect(std::int32_t effectId) = 0;
    virtual void PlayEffectOnChannel(std::int32_t effectId, std::int32_t channel) = 0;
    virtual void PlayEffectWith(std::int32_t effectId, std::int32_t volume, std::int32_t pan) = 0;
    // Whether some effect channel plays the effect.
    virtual bool IsSounding(std::int32_t effectId) = 0;
    virtual void SetEffectVolume(std::int32_t effectId, std::int32_t volume) = 0;
    virtual void FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks) = 0;
    // The music that plays into the battle; nothing without it.
    virtual void FadeSequenceVolume(std::int32_t volume, std::int32_t ticks) = 0;
    virtual void LoadEffectSet(FByteSpan file) = 0;
    virtual void UnloadEffectSet(FByteSpan file) = 0;
    virtual void StopEffectChannels() = 0;
    // The effects of the set whose id the seds header names (bytes 20-21); nothing for a shorter span.
    virtual void StopEffectsOfSet(FByteSpan file) = 0;
    virtual bool HasEffectSet(std::uint16_t setId) = 0;
    // Slots 15 and 16 unload the swappable bank and the battle's bank; the loaders store their result over
    // the handle they name without unloading the bank it held.
    virtual void UnloadSwapBank() = 0;
    virtual void UnloadEffectBank() = 0;
    virtual FSoundBankSlot* LoadEffectBank(FByteSpan file) = 0;
    virtual FSoundBankSlot* LoadVoiceBank(FByteSpan file) = 0;
    virtual FSoundBankSlot* LoadSwapBank(FByteSpan file) = 0;
    virtual bool HasSoundBank(std::uint16_t bankId) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
};

class FBattleSound final : public IBattleSound
{
  public:
    // The host and the resident banks must outlive the sound set; the music player (or none) is the song
    // the battle came in with, and stays bound to the driver while the sound set lives.
    FBattleSound(FSoundDriverHost& host, FResidentSoundBanks& residentBanks, FSoundPlayer* music);
    // Unregisters every effect set registered through LoadEffectSet; the banks stay loaded.
    ~FBattleSound() override;
    FBattleSound(const FBattleSound&) = delete;
    FBattleSound& operator=(const FBattleSound&) = delete;

    void PlayEffectAuto(std::int32_t effectId) override;
    void PlaySystemEffect(std::int32_t effectId) override;
    void StopEffect(std::int32_t effectId) override;
    void PlayEffectOnChannel(std::int32_t effectId, std::int32_t channel) override;
    void PlayEffectWith(std::int32_t effectId, std::int32_t volume, std::int32_t pan) override;
    bool IsSounding(std::int32_t effectId) override;
    void SetEffectVolume(std::int32_t effectId, std::int32_t volume) override;
    void FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks) override;
    void FadeSequenceVolume(std::int32_t volume, std::int32_t ticks) override;
    // Registers the set parsed from a copy of the bytes, found again later by the span's address. A set
    // whose id is registered already is dropped without a word.
    void LoadEffectSet(FByteSpan file) override;
    // The set registered from the span at this address; bytes never registered do nothing.
    void UnloadEffectSet(FByteSpan file) override;
    void StopEffectChannels() override;
    void StopEffectsOfSet(FByteSpan file) override;
    bool HasEffectSet(std::uint16_t setId) override;
    void UnloadSwapBank() override;
    void UnloadEffectBank() override;
    FSoundBankSlot* LoadEffectBank(FByteSpan file) override;
    // Its voices play at the battle voices' volume.
    FSoundBankSlot* LoadVoiceBank(FByteSpan file) override;
    FSoundBankSlot* LoadSwapBank(FByteSpan file) override;
    bool HasSoundBank(std::uint16_t bankId) override;
    void Pause() override;
    void Resume() override;

    // The pending error, handed over and cleared.
    std::optional<std::string> TakeError();
    // Keeps the text only when no error is pending.
    void SetError(std::string text);

    std::size_t EffectSetCount() const noexcept { return EffectSets.size(); }
    const FSoundBankSlot* BattleBankHandle() const noexcept { return BattleBank; }

  private:
    // A set the driver holds a pointer to: it stays where it is until it is unregistered.
    struct FRegisteredSet
    {
        const std::uint8_t* Address = nullptr;
        std::unique_ptr<FSoundSequence> Set;
    };

    // The bank parsed from a copy of the bytes, loaded at its preferred address (marked: its voices are
    // the battle voices'); none, with the error kept, when it is no bank or finds no room.
    FSoundBankSlot* LoadSoundBank(FByteSpan file, bool marked);

    FSoundDriverHost& Host;
    FResidentSoundBanks& ResidentBanks;
    FSoundPlayer* Music = nullptr;
    std::vector<FRegisteredSet> EffectSets; // in registration order
    FSoundBankSlot* BattleBank = nullptr;
    std::optional<std::string> PendingError;
};

} // namespace Varnoth
