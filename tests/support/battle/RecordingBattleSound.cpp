/*
 * Logs every call on the sound interface by method name and numeric arguments, in the same entry
 * type the recording show uses. No sound state is kept: playing, loading or unloading changes no
 * answer, and queries read only what the test set.
 */
#include "tests/support/battle/RecordingBattleSound.h"

#include <utility>

namespace Varnoth::Test
{

namespace
{

// The explicit cast is needed because putting an unsigned size into a braced list of signed 64-bit
// values would be a narrowing conversion. Only the length is logged, so two files of equal size
// give equal entries.
std::int64_t SizeOf(FByteSpan file)
{
    return static_cast<std::int64_t>(file.size());
}

} // namespace

void FRecordingBattleSound::Record(std::string slot, std::vector<std::int64_t> arguments)
{
    Calls.push_back({std::move(slot), std::move(arguments)});
}

// Copies the names out, so the result stays valid after Clear.
std::vector<std::string> FRecordingBattleSound::SlotsCalled() const
{
    std::vector<std::string> slots;
    for (const FRecordedCall& call : Calls)
        slots.push_back(call.Slot);
    return slots;
}

void FRecordingBattleSound::PlayEffectAuto(std::int32_t effectId)
{
    Record("PlayEffectAuto", {effectId});
}

void FRecordingBattleSound::PlaySystemEffect(std::int32_t effectId)
{
    Record("PlaySystemEffect", {effectId});
}

void FRecordingBattleSound::StopEffect(std::int32_t effectId)
{
    Record("StopEffect", {effectId});
}

void FRecordingBattleSound::PlayEffectOnChannel(std::int32_t effectId, std::int32_t channel)
{
    Record("PlayEffectOnChannel", {effectId, channel});
}

void FRecordingBattleSound::PlayEffectWith(std::int32_t effectId, std::int32_t volume, std::int32_t pan)
{
    Record("PlayEffectWith", {effectId, volume, pan});
}

// One answer serves every effect; the id asked about is only recorded.
bool FRecordingBattleSound::IsSounding(std::int32_t effectId)
{
    Record("IsSounding", {effectId});
    return Sounding;
}

void FRecordingBattleSound::SetEffectVolume(std::int32_t effectId, std::int32_t volume)
{
    Record("SetEffectVolume", {effectId, volume});
}

void FRecordingBattleSound::FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks)
{
    Record("FadeEffectVolume", {effectId, volume, ticks});
}

void FRecordingBattleSound::FadeSequenceVolume(std::int32_t volume, std::int32_t ticks)
{
    Record("FadeSequenceVolume", {volume, ticks});
}

void FRecordingBattleSound::LoadEffectSet(FByteSpan file)
{
    Record("LoadEffectSet", {SizeOf(file)});
}

void FRecordingBattleSound::UnloadEffectSet(FByteSpan file)
{
    Record("UnloadEffectSet", {SizeOf(file)});
}

void FRecordingBattleSound::StopEffectChannels()
{
    Record("StopEffectChannels");
}

void FRecordingBattleSound::StopEffectsOfSet(FByteSpan file)
{
    Record("StopEffectsOfSet", {SizeOf(file)});
}

// LoadEffectSet does not add to EffectSets and UnloadEffectSet does not remove from it, so a test
// that needs a set to appear must insert its id itself.
bool FRecordingBattleSound::HasEffectSet(std::uint16_t setId)
{
    Record("HasEffectSet", {setId});
    return EffectSets.contains(setId);
}

void FRecordingBattleSound::UnloadSwapBank()
{
    Record("UnloadSwapBank");
}

void FRecordingBattleSound::UnloadEffectBank()
{
    Record("UnloadEffectBank");
}

// There is no slot to hand out, so the three bank loaders return null whatever the file holds.
FSoundBankSlot* FRecordingBattleSound::LoadEffectBank(FByteSpan file)
{
    Record("LoadEffectBank", {SizeOf(file)});
    return nullptr;
}

FSoundBankSlot* FRecordingBattleSound::LoadVoiceBank(FByteSpan file)
{
    Record("LoadVoiceBank", {SizeOf(file)});
    return nullptr;
}

FSoundBankSlot* FRecordingBattleSound::LoadSwapBank(FByteSpan file)
{
    Record("LoadSwapBank", {SizeOf(file)});
    return nullptr;
}

// Answers from SoundBanks alone, independent of the bank loaders above.
bool FRecordingBattleSound::HasSoundBank(std::uint16_t bankId)
{
    Record("HasSoundBank", {bankId});
    return SoundBanks.contains(bankId);
}

void FRecordingBattleSound::Pause()
{
    Record("Pause");
}

void FRecordingBattleSound::Resume()
{
    Record("Resume");
}

} // namespace Varnoth::Test
