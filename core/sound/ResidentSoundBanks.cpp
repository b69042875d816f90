/*
 * Reads four instrument banks and one effect set from the disc, then places the banks in sound RAM
 * through the driver. Reading and parsing come first, into local objects, and the host's lock is
 * taken only afterwards: a disc error returns before the driver is touched, and no disc read
 * happens under the lock. The result owns the effect set and keeps the driver's bank slots in file
 * order.
 */
#include "core/sound/ResidentSoundBanks.h"

#include "core/disc/GameFile.h"
#include "core/sound/SoundDriverHost.h"

#include <utility>
#include <vector>

namespace Varnoth
{

TResult<FInstrumentBank> ReadDiscFileInto(const FIso9660& disc, const FDiscFileIndex& index,
                                          std::int32_t directory, std::int64_t file)
{
    TResult<FBytes> bytes = ReadGameFile(disc, index, directory, file);
    if (bytes.HasError())
        return std::move(bytes).Error();
    return ParseWdsFile(std::move(bytes).Value());
}

TResult<std::unique_ptr<FResidentSoundBanks>> LoadResidentSoundBanks(FSoundDriverHost& host,
                                                                     const FIso9660& disc,
                                                                     const FDiscFileIndex& index,
                                                                     const FEffectSetLoader& loadEffectSet)
{
    std::vector<FInstrumentBank> banks;
    banks.reserve(ResidentBankCount);
    for (std::size_t k = 0; k < ResidentBankCount; ++k)
    {
        TResult<FInstrumentBank> bank = ReadDiscFileInto(
            disc, index, ResidentBankDirectory, ResidentBankFirstFile + static_cast<std::int32_t>(k));
        if (bank.HasError())
            return std::move(bank).Error();
        banks.push_back(std::move(bank).Value());
    }
    // Calling an empty std::function throws, so a missing reader becomes an ordinary error here.
    if (!loadEffectSet)
        return FError("the sound session was given no reader of effect sets");
    TResult<FSoundSequence> effects =
        loadEffectSet(disc, index, ResidentEffectSetDirectory, ResidentEffectSetFile);
    if (effects.HasError())
        return std::move(effects).Error();

    auto resident = std::make_unique<FResidentSoundBanks>();
    resident->EffectSet = std::move(effects).Value();
    FSoundDriverLock lock = host.Lock();
    // k is both the file offset and the handle index: k = 3 is file 5 and lands in Handles[3], the
    // swappable bank. The lock is held across all four loads.
    for (std::size_t k = 0; k < ResidentBankCount; ++k)
    {
        // Request 0: each bank at the address it prefers, when it names one.
        resident->Handles[k] = lock.Driver().LoadInstrumentBank(banks[k], 0);
        if (resident->Handles[k] == nullptr)
            return MakeError("sound RAM has no room for the bank of file ",
                             ResidentBankFirstFile + static_cast<std::int32_t>(k), " of directory ",
                             ResidentBankDirectory);
    }
    return resident;
}

} // namespace Varnoth
