/*
 * Turns the battle's sound requests into driver calls, mostly through a temporary lock that lasts
 * until the end of its statement. Effect sets are parsed into heap objects that EffectSets owns
 * while the driver points at them; a bank is parsed into a local that ends with the load, and only
 * its slot pointer is kept. A load that fails leaves its text in PendingError, where it stays
 * until TakeError empties it.
 */
#include "core/battle/BattleSound.h"

#include "core/sound/ResidentSoundBanks.h"
#include "core/sound/SoundDriverHost.h"

#include <algorithm>
#include <utility>

namespace Varnoth
{

namespace
{

// A seds file's set id: the 16-bit value at bytes 20-21 of its header.
constexpr std::uint64_t SedsSetIdOffset = 20;

// The parsers get bytes of their own, so a caller's span is read only during the call; afterwards
// its address serves as a key.
FBytes CopyOf(FByteSpan file)
{
    return FBytes(file.begin(), file.end());
}

} // namespace

FBattleSound::FBattleSound(FSoundDriverHost& host, FResidentSoundBanks& residentBanks, FSoundPlayer* music)
    : Host(host), ResidentBanks(residentBanks), Music(music)
{
}

FBattleSound::~FBattleSound()
{
    if (EffectSets.empty())
        return;
    // One lock covers the whole loop. The sets are freed only after this body ends, when the
    // driver has let go of each of them.
    FSoundDriverLock lock = Host.Lock();
    for (const FRegisteredSet& entry : EffectSets)
        lock.Driver().RemoveSequence(*entry.Set);
}

std::optional<std::string> FBattleSound::TakeError()
{
    // Moving out of the optional alone would leave it engaged with an emptied string, and SetError
    // would then drop every later error; the exchange really clears it.
    return std::exchange(PendingError, std::nullopt);
}

void FBattleSound::SetError(std::string text)
{
    if (!PendingError)
        PendingError = std::move(text); // the first error stops the battle; later ones add nothing
}

void FBattleSound::PlayEffectAuto(std::int32_t effectId)
{
    Host.Lock().Driver().PlayEffectAuto(effectId);
}

void FBattleSound::PlaySystemEffect(std::int32_t effectId)
{
    Host.Lock().Driver().PlaySystemEffect(effectId);
}

void FBattleSound::StopEffect(std::int32_t effectId)
{
    Host.Lock().Driver().StopEffect(effectId);
}

void FBattleSound::PlayEffectOnChannel(std::int32_t effectId, std::int32_t channel)
{
    (void)Host.Lock().Driver().PlayEffectOnChannel(effectId, channel);
}

void FBattleSound::PlayEffectWith(std::int32_t effectId, std::int32_t volume, std::int32_t pan)
{
    Host.Lock().Driver().PlayEffectWith(effectId, volume, pan);
}

bool FBattleSound::IsSounding(std::int32_t effectId)
{
    return Host.Lock().Driver().VoicesOfSequence(effectId) != 0;
}

void FBattleSound::SetEffectVolume(std::int32_t effectId, std::int32_t volume)
{
    Host.Lock().Driver().SetEffectVolume(effectId, volume);
}

void FBattleSound::FadeEffectVolume(std::int32_t effectId, std::int32_t volume, std::int32_t ticks)
{
    Host.Lock().Driver().FadeEffectVolume(effectId, volume, ticks);
}

void FBattleSound::FadeSequenceVolume(std::int32_t volume, std::int32_t ticks)
{
    if (Music == nullptr)
        return;
    Host.Lock().Driver().FadeSequenceVolume(*Music, volume, ticks);
}

void FBattleSound::LoadEffectSet(FByteSpan file)
{
    TResult<FSoundSequence> parsed = ParseSedsFile(CopyOf(file));
    if (parsed.HasError())
        return SetError(parsed.Error().What());
    // The driver keeps a pointer to the set: it lives on the heap, where growing the list does not move it.
    auto set = std::make_unique<FSoundSequence>(std::move(parsed).Value());
    bool added = false;
    bool idTaken = false;
    {
        // The lookup shares the lock with the refused add, so both see the same driver state. The
        // block ends the lock before the list or the error is touched.
        FSoundDriverLock lock = Host.Lock();
        added = lock.Driver().AddSequence(*set);
        // AddSequence answers false both for a taken id and for a full driver; the lookup tells
        // the two apart, and only the second becomes an error.
        if (!added)
            idTaken = lock.Driver().FindSequence(set->SetId) != nullptr;
    }
    if (added)
    {
        EffectSets.push_back({file.data(), std::move(set)});
        return;
    }
    if (!idTaken)
        SetError(JoinText("the sound driver has no room for the battle's effect set ",
                          static_cast<std::uint16_t>(set->SetId)));
}

void FBattleSound::UnloadEffectSet(FByteSpan file)
{
    // Sets are matched by address, not content: the same file held at another address is not
    // found. A load that was dropped as a duplicate has no entry, so unloading its span leaves the
    // registered set alone.
    const auto entry = std::find_if(EffectSets.begin(), EffectSets.end(),
                                    [&](const FRegisteredSet& e) { return e.Address == file.data(); });
    if (entry == EffectSets.end())
        return;
    Host.Lock().Driver().RemoveSequence(*entry->Set);
    EffectSets.erase(entry); // the set goes with its entry, now that the driver no longer holds it
}

void FBattleSound::StopEffectChannels()
{
    Host.Lock().Driver().StopEffectChannels();
}

void FBattleSound::StopEffectsOfSet(FByteSpan file)
{
    // The id comes from the bytes themselves, so this also reaches a set that was not registered
    // through EffectSets.
    const std::optional<std::uint16_t> setId = ReadU16Le(file, SedsSetIdOffset);
    if (!setId)
        return;
    // Held over both calls, so that no other holder of the lock can remove the set between finding
    // it and using the pointer.
    FSoundDriverLock lock = Host.Lock();
    if (const FSoundSequence* set = lock.Driver().FindSequence(*setId))
        lock.Driver().StopEffectsOfSet(*set);
}

bool FBattleSound::HasEffectSet(std::uint16_t setId)
{
    return Host.Lock().Driver().FindSequence(setId) != nullptr;
}

void FBattleSound::UnloadSwapBank()
{
    // A reference to the shared table's entry, so the clearing below is seen by everyone who reads
    // ResidentBanks, and a second unload finds null and does nothing.
    FSoundBankSlot*& swappable = ResidentBanks.Handles[SwappableBankHandle];
    if (swappable == nullptr)
        return;
    Host.Lock().Driver().UnloadInstrumentBank(swappable);
    swappable = nullptr;
}

void FBattleSound::UnloadEffectBank()
{
    if (BattleBank == nullptr)
        return;
    Host.Lock().Driver().UnloadInstrumentBank(BattleBank);
    BattleBank = nullptr;
}

FSoundBankSlot* FBattleSound::LoadSoundBank(FByteSpan file, bool marked)
{
    TResult<FInstrumentBank> parsed = ParseWdsFile(CopyOf(file));
    if (parsed.HasError())
    {
        SetError(parsed.Error().What());
        return nullptr;
    }
    // Refers into parsed, which lives to the end of the function, so the error text can still read
    // the id after the lock is released.
    const FInstrumentBank& bank = *parsed;
    FSoundBankSlot* slot = nullptr;
    {
        FSoundDriverLock lock = Host.Lock();
        slot = marked ? lock.Driver().LoadInstrumentBankMarked(bank, 0)
                      : lock.Driver().LoadInstrumentBank(bank, 0);
    }
    if (slot == nullptr)
        SetError(JoinText("the battle's sound bank ", bank.BankId, " finds no room in sound memory"));
    return slot;
}

FSoundBankSlot* FBattleSound::LoadEffectBank(FByteSpan file)
{
    // A failed load stores null here, after which UnloadEffectBank does nothing.
    BattleBank = LoadSoundBank(file, false);
    return BattleBank;
}

FSoundBankSlot* FBattleSound::LoadVoiceBank(FByteSpan file)
{
    // Shares the one handle with LoadEffectBank: UnloadEffectBank unloads whichever of the two was
    // loaded last.
    BattleBank = LoadSoundBank(file, true);
    return BattleBank;
}

FSoundBankSlot* FBattleSound::LoadSwapBank(FByteSpan file)
{
    FSoundBankSlot* slot = LoadSoundBank(file, false);
    ResidentBanks.Handles[SwappableBankHandle] = slot;
    return slot;
}

bool FBattleSound::HasSoundBank(std::uint16_t bankId)
{
    // Asks the driver by id, so a bank counts whoever loaded it.
    return Host.Lock().Driver().FindInstrumentBank(bankId) != nullptr;
}

void FBattleSound::Pause()
{
    Host.Lock().Driver().Pause();
}

void FBattleSound::Resume()
{
    Host.Lock().Driver().Resume();
}

} // namespace Varnoth
