#pragma once

// The battle events' archive (directory 32 file 2, read as whole sectors): a 32-bit even entry count E,
// E 32-bit offsets from the file's start, and LZSS streams. Entry 2k is the script of battle event k,
// entry 2k + 1 its message table. Each stream runs from its offset to the data's end; 2,048 zero bytes
// are appended before unpacking, so a stream that reads past the end reads zeros.
//
// The player's text overrides may replace an event's table (key "battle-events/<k>"); the disc's table is
// then kept beside it. The text variant tells the event message window which layout the texts expect:
// 1 the translation patch's dialogue windows, 2 a known edited release of the battle event program, 0
// the disc's own.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/text/MessageOverrides.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

class FIso9660;
class FDiscFileIndex;

inline constexpr std::int32_t BattleEventsDirectory = 32;
inline constexpr std::int32_t BattleEventProgramFile = 1;
inline constexpr std::int32_t BattleEventsArchiveFile = 2;
// The zeros appended to the archive before its streams are unpacked.
inline constexpr std::uint64_t BattleEventsArchivePadding = 2048;

struct FBattleEventsArchive
{
    std::vector<FBytes> Scripts;
    std::vector<FBytes> Messages;
    // The disc's table where an override replaced it, else empty.
    std::vector<FBytes> OriginalMessages;
    // The override record of each event, none where no override applies.
    std::vector<std::optional<FOverriddenTable>> MessageOverrides;
    std::uint8_t TextVariant = 0;
};

// Data only the real discs hold: the SHA-1 of the battle event program of one known edited release.
// Empty: no program is recognised.
struct FBattleEventCatalogue
{
    std::string EditedProgramDigest; // 40 lower-case hex characters, or empty
};

const FBattleEventCatalogue& BuiltInBattleEventCatalogue();

// The text key of battle event n's message table: "battle-events/" and n in decimal.
std::string MakeBattleEventTextKey(std::uint32_t n);

// The archive's streams unpacked, without overrides and with TextVariant 0. "the battle events' archive is
// empty" under 4 bytes; "... does not hold pairs of scripts and messages" for an odd count or an offset
// table past the file; "a battle event's entry starts past its archive"; "the battle events' archive
// unpacks to more than 64 MiB" when the streams' size words, read before anything is unpacked (up to the
// first entry that fails), add up to more; the unpacker's faults as they are, in entry order.
TResult<FBattleEventsArchive> ParseBattleEventsArchive(FByteSpan bytes);

// Directory 32 file 1 read and, when it holds at least its record's size, the SHA-1 of that many first
// bytes compared with the catalogue's digest; a missing file or a short read is false.
bool IsKnownEditedEventProgram(const FIso9660& disc, const FDiscFileIndex& index,
                               const FBattleEventCatalogue& catalogue = BuiltInBattleEventCatalogue());

// The archive of the disc: read, parsed, its text variant chosen and its overrides resolved.
TResult<FBattleEventsArchive>
ReadBattleEventsArchive(const FIso9660& disc, const FDiscFileIndex& index,
                        const FBattleEventCatalogue& catalogue = BuiltInBattleEventCatalogue());

} // namespace Varnoth
