#pragma once

// A stand-in for the battle's sound set: it records every call in order, with its arguments (a file span
// as its size), and answers the queries with values a test sets.

#include "core/battle/BattleSound.h"
#include "tests/support/battle/RecordingBattleShow.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Varnoth::Test
{

class FRecordingBattleSound final : public IBattleSound
{
  public:
    // The answers.
    bool Sounding = false;
    std::set<std::uint16_t> EffectSets; // HasEffectSet answers true for these
    std::set<std::uint16_t> SoundBanks; // HasSoundBank answers true for these

    std::vector<FRecordedCall> Calls;

    std::vector<std::string> SlotsCalled() const;
    void Clear() { Calls.clear(); }

    void PlayEffectAuto(std::int32_t effectId) override;
    void PlaySystemEffect(std::int32_t effectId) override;
    void StopEffect(std::int32_t effectId) override;
    void PlayEffectOnChannel(std::int32_t effectId, std::int32_t channel) override;
    void PlayEffectWith(std::int32_t effectId, std::int32_t volume, std::int32_t pan) override;
    bool IsSounding(std::int32_t effectId) override;
    void SetEffectVolume(std::int32_t effectId, std::int32_t volume) override;
    void FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks) override;
    void FadeSequenceVolume(std::int32_t volume, std::int32_t ticks) override;
    void LoadEffectSet(FByteSpan file) override;
    void UnloadEffectSet(FByteSpan file) override;
    void StopEffectChannels() override;
    void StopEffectsOfSet(FByteSpan file) override;
    bool HasEffectSet(std::uint16_t setId) override;
    void UnloadSwapBank() override;
    void UnloadEffectBank() override;
    FSoundBankSlot* LoadEffectBank(FByteSpan file) override;
    FSoundBankSlot* LoadVoiceBank(FByteSpan file) override;
    FSoundBankSlot* LoadSwapBank(FByteSpan file) override;
    bool HasSoundBank(std::uint16_t bankId) override;
    void Pause() override;
    void Resume() override;

  private:
    void Record(std::string slot, std::vector<std::int64_t> arguments = {});
};

} // namespace Varnoth::Test
