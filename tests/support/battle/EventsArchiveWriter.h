#pragma once

// A writer of the battle events' archive for tests: the entry count, the entries' offsets from the file's
// start and the LZSS streams, two entries per event (its script, then its message table), each packed in
// whole groups. Layouts can break the format on purpose (an odd or huge count, offsets that point
// anywhere, hand-made streams) for the reader's error tests. The archive and an event program are placed
// on a fixture disc as directory 32 files 2 and 1.

#include "core/base/Bytes.h"
#include "tests/support/disc/GameDiscBuilder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Varnoth::Test
{

struct FTestBattleEvent
{
    FBytes Script;
    FBytes Messages;
};

// The streams as they are written, back to back behind the offset table.
struct FEventsArchiveLayout
{
    std::vector<FBytes> Streams;
    std::optional<std::uint32_t> Count;             // written instead of the number of streams
    std::map<std::uint32_t, std::uint32_t> Offsets; // entry -> offset written instead of its stream's
    // Entries of the offset table: the offsets of the streams, or as many as Count asks for (those past
    // the streams point at the file's end unless Offsets names them); none: every entry is written.
    std::optional<std::uint32_t> WrittenEntries;
};

FBytes WriteEventsArchive(const FEventsArchiveLayout& layout);

// Each event's script and table packed in whole groups (PackForDisc, which throws for content it cannot
// pack so) and written in order.
FEventsArchiveLayout MakeEventsArchiveLayout(std::span<const FTestBattleEvent> events);
FBytes BuildEventsArchive(std::span<const FTestBattleEvent> events);

// A message table of the texts (ASCII bytes, each ended by a 0 byte, window 16 x 2), built by appending
// them to an empty table.
FBytes MakeEventMessages(std::span<const std::string> texts);

// The archive as directory 32 file 2, and an event program as file 1 when one is given.
void PlaceEventsArchive(FGameDiscBuilder& disc, FBytes archive, std::optional<FBytes> program = std::nullopt,
                        FIndexedFileOptions programOptions = {});

} // namespace Varnoth::Test
