#pragma once

// The battle events' program: what scripted battle events read besides their scripts. Three files of disc
// directory 32 are read once before the battle's first event (little-endian):
//   file 1   the event program: its portrait table, 90 entries of two portrait bytes at 19,292 (the file
//            must reach 19,472); nothing else of it is read
//   file 3   the event objects' archive, read as whole sectors: a 32-bit count n, n 32-bit offsets from
//            the archive's start, each object an LZSS stream at its offset
//   file 4   the event effect set, handed to the battle's sound set
// Portrait p is file 70 + p of directory 4; voice set n is a base file of directory 45 with its bank files
// after it, named by the voice-set table the Battle program's data holds. The record answers each request
// by reading the named file; it is moved, never copied.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;
struct FBootExecutable;

inline constexpr std::size_t EventPortraitCount = 90;
inline constexpr std::size_t EventVoiceSetCount = 11;

// Where the files lie; the event program is BattleEventProgramFile of BattleEventsDirectory
// (BattleEventsArchive.h).
inline constexpr std::int32_t EventObjectsFile = 3;
inline constexpr std::int32_t EventEffectSetFile = 4;
inline constexpr std::size_t EventPortraitTableAt = 19'292;
inline constexpr std::size_t EventProgramMinimumBytes = EventPortraitTableAt + 2 * EventPortraitCount;
inline constexpr std::int32_t EventPortraitDirectory = 4;
inline constexpr std::int32_t EventPortraitFirstFile = 70;
inline constexpr std::int32_t EventVoiceDirectory = 45;
// The zeros behind the objects' archive, so that an object's stream near its end reads zeros.
inline constexpr std::size_t EventObjectsPadding = 16;

// One voice set: its base file in directory 45 and its first sound number.
struct FEventVoiceSet
{
    std::int16_t BaseFile = 0;
    std::uint16_t FirstSound = 0;

    friend constexpr bool operator==(const FEventVoiceSet&, const FEventVoiceSet&) = default;
};
using FEventVoiceSetTable = std::array<FEventVoiceSet, EventVoiceSetCount>;

struct FBattleEventProgram
{
    const FIso9660* PortraitDisc = nullptr;
    const FDiscFileIndex* PortraitIndex = nullptr;
    const FIso9660* VoiceDisc = nullptr;
    const FDiscFileIndex* VoiceIndex = nullptr;
    FBytes ObjectsArchive; // file 3 as read, followed by 16 bytes of 0
    std::vector<std::uint32_t> ObjectOffsets;
    FBytes EffectSet; // file 4
    std::array<std::uint8_t, 2 * EventPortraitCount> PortraitTable{};
    FEventVoiceSetTable VoiceSets{};

    FBattleEventProgram() = default;
    FBattleEventProgram(FBattleEventProgram&&) = default;
    FBattleEventProgram& operator=(FBattleEventProgram&&) = default;
    FBattleEventProgram(const FBattleEventProgram&) = delete;
    FBattleEventProgram& operator=(const FBattleEventProgram&) = delete;
};

// Reads files 1, 3 and 4 of directory 32 and keeps the voice-set table.
TResult<FBattleEventProgram> ReadBattleEventProgram(const FIso9660& disc, const FDiscFileIndex& index,
                                                    const FEventVoiceSetTable& voiceSets);
// The voice-set table from the Battle program's 22 words for the event program's reader: base, first
// sound, base, first sound, ...
FEventVoiceSetTable
MakeEventVoiceSetTable(const std::array<std::uint16_t, 2 * EventVoiceSetCount>& words) noexcept;

// The portrait file of entry n; `second` (0 or 1) picks the entry's byte.
TResult<FBytes> ReadBattlePortrait(const FBattleEventProgram& program, std::int32_t n, std::int32_t second);
// Voice set n's base file, and its bank k (entry 8 always reads the file after its base).
TResult<FBytes> ReadVoiceSetBase(const FBattleEventProgram& program, std::int32_t n);
TResult<FBytes> ReadVoiceSetBank(const FBattleEventProgram& program, std::int32_t n, std::int32_t k);
// Event object n, unpacked.
TResult<FBytes> ReadEventObject(const FBattleEventProgram& program, std::int32_t n);

// The battle start sounds: six kinds of three effect numbers (255 none) from the boot executable.
inline constexpr std::size_t BattleStartSoundBytes = 18;
inline constexpr std::uint32_t BattleStartSoundsAddress = 0x8004F388;
using FBattleStartSounds = std::array<std::uint8_t, BattleStartSoundBytes>;
TResult<FBattleStartSounds> ReadBattleStartSounds(const FBootExecutable& executable);

} // namespace Varnoth
