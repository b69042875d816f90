/*
 * Forwards the field's effect and pause calls to the sound driver, each under its own short lock,
 * and replaces the swappable bank in two steps. ReadBank unloads the old bank and holds the new
 * one in KeptBank; UploadBank then moves it into the driver. Between the two steps the swappable
 * handle is empty.
 */
#include "core/sound/FieldSoundLink.h"

#include "core/sound/SoundDriverHost.h"

#include <utility>

namespace Varnoth
{

FFieldSoundLink::FFieldSoundLink(FSoundDriverHost& host, FResidentSoundBanks& banks, const FIso9660& disc,
                                 const FDiscFileIndex& index)
    : Host(host), Banks(banks), Disc(disc), Index(index)
{
}

void FFieldSoundLink::StopChannelPair(std::int32_t channel)
{
    Host.Lock().Driver().StopChannelPair(channel);
}

void FFieldSoundLink::PlayEffectOnChannelWith(std::int32_t effectId, std::int32_t channel,
                                              std::int32_t volume, std::int32_t pan)
{
    Host.Lock().Driver().PlayEffectOnChannelWith(effectId, channel, volume, pan);
}

void FFieldSoundLink::SetChannelPairVolume(std::int32_t channel, std::int32_t volume)
{
    Host.Lock().Driver().SetChannelPairVolume(channel, volume);
}

void FFieldSoundLink::SetChannelPairPan(std::int32_t channel, std::int32_t pan)
{
    Host.Lock().Driver().SetChannelPairPan(channel, pan);
}

void FFieldSoundLink::FadeChannelPairVolume(std::int32_t channel, std::int32_t volume, std::int32_t ticks)
{
    Host.Lock().Driver().FadeChannelPairVolume(channel, volume, ticks);
}

std::uint32_t FFieldSoundLink::SoundingVoices()
{
    return Host.Lock().Driver().VoicesOfSequence(-1);
}

bool FFieldSoundLink::ReadBank(std::int32_t directory, std::int32_t file)
{
    // The swappable bank goes before the read, whatever the read gives.
    FSoundBankSlot*& swappable = Banks.Handles[SwappableBankHandle];
    if (swappable != nullptr)
    {
        Host.Lock().Driver().UnloadInstrumentBank(swappable);
        // The handle is shared through Banks, so it is cleared at once; otherwise its other users,
        // and the next ReadBank, would find a slot that is already unloaded.
        swappable = nullptr;
    }
    TResult<FInstrumentBank> bank = ReadDiscFileInto(Disc, Index, directory, file);
    if (bank.HasError())
    {
        // An older bank that was read but not uploaded is discarded too, so UploadBank cannot load
        // it in place of the one that failed.
        KeptBank.reset(); // the field hears of the failure only as false
        return false;
    }
    KeptBank = std::move(bank).Value();
    return true;
}

bool FFieldSoundLink::UploadBank()
{
    if (!KeptBank)
        return false;
    FSoundBankSlot*& swappable = Banks.Handles[SwappableBankHandle];
    {
        FSoundDriverLock lock = Host.Lock();
        swappable = lock.Driver().LoadInstrumentBank(*KeptBank, 0);
    }
    // Released whether or not the driver found room, so another attempt after a false result needs
    // a new ReadBank. A second UploadBank in a row returns false and leaves the loaded bank alone.
    KeptBank.reset();
    return swappable != nullptr;
}

void FFieldSoundLink::Pause()
{
    Host.Lock().Driver().Pause();
}

void FFieldSoundLink::Resume()
{
    Host.Lock().Driver().Resume();
}

} // namespace Varnoth
