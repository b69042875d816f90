#pragma once

// The sound data that stays loaded for a whole session: four instrument banks in sound RAM and the
// resident effect set. The session loads them once when it starts; the field song player and the
// field's sound link, the battle's sound set and the world map hand handles 1 and 3 on as they swap
// banks.

#include "core/base/Result.h"
#include "core/sound/SoundFiles.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
class FSoundDriverHost;
struct FSoundBankSlot;

// The reader of an effect set from the disc (directory D, file N), as the game kernel gives it: the file
// found in the index, read and parsed.
using FEffectSetLoader = std::function<TResult<FSoundSequence>(
    const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory, std::int32_t file)>;

// The banks' files: directory 1 files 2 to 5; the resident effect set: directory 4 file 168.
inline constexpr std::int32_t ResidentBankDirectory = 1;
inline constexpr std::int32_t ResidentBankFirstFile = 2;
inline constexpr std::size_t ResidentBankCount = 4;
inline constexpr std::int32_t ResidentEffectSetDirectory = 4;
inline constexpr std::int32_t ResidentEffectSetFile = 168;

// Handle 1 holds the common bank, which the field song player gives up when a song needs its room;
// handle 3 the swappable bank, which the field's sound link and the battle's sound set replace.
inline constexpr std::size_t CommonBankHandle = 1;
inline constexpr std::size_t SwappableBankHandle = 3;

struct FResidentSoundBanks
{
    // The driver's bank slots (none when not loaded) of directory 1 files 2, 3, 4 and 5.
    std::array<FSoundBankSlot*, ResidentBankCount> Handles{};
    // Registered with the driver by the field program's host and the music export, and unregistered by the
    // session's end.
    FSoundSequence EffectSet;
};

// An instrument bank read from the disc: "the disc lacks file N of directory D" when the index has no
// record or an empty one (or N is no file number), else the disc's read error or the bank file's.
TResult<FInstrumentBank> ReadDiscFileInto(const FIso9660& disc, const FDiscFileIndex& index,
                                          std::int32_t directory, std::int64_t file);

// Reads the four banks and the effect set, then loads the banks in order at their preferred addresses.
// A bank that finds no room fails the load with "sound RAM has no room for the bank of file N of
// directory 1"; the banks loaded before it stay in the driver. The effect set is not registered here.
TResult<std::unique_ptr<FResidentSoundBanks>> LoadResidentSoundBanks(FSoundDriverHost& host,
                                                                     const FIso9660& disc,
                                                                     const FDiscFileIndex& index,
                                                                     const FEffectSetLoader& loadEffectSet);

} // namespace Varnoth
