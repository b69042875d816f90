/*
 * Lays out an events archive as a count, an offset table and the streams, and makes the packed
 * streams and message tables that go into it. Overrides in the layout change the count or the
 * table but not the stream bytes, so a test can break one part and keep the rest consistent.
 */
#include "tests/support/battle/EventsArchiveWriter.h"

#include "core/battle/BattleEventsArchive.h"
#include "core/text/MessageTable.h"
#include "tests/support/text/FontFixtures.h"

#include <stdexcept>
#include <utility>

namespace Varnoth::Test
{

FBytes WriteEventsArchive(const FEventsArchiveLayout& layout)
{
    const std::uint32_t count = layout.Count.value_or(static_cast<std::uint32_t>(layout.Streams.size()));
    const std::uint32_t written = layout.WrittenEntries.value_or(count);
    // Streams start behind the entries really written, so the table's size comes first: two
    // streams of 10 and 20 bytes begin at 12 and 22, and the size ends at 42, the file's end.
    std::uint64_t size = 4 + 4 * std::uint64_t{written};
    std::vector<std::uint32_t> places;
    for (const FBytes& stream : layout.Streams)
    {
        places.push_back(static_cast<std::uint32_t>(size));
        size += stream.size();
    }

    FBytes out;
    AppendU32Le(out, count);
    for (std::uint32_t k = 0; k < written; ++k)
    {
        // A given offset wins even where a stream exists for the entry; an entry with neither
        // points at the file's end.
        const auto given = layout.Offsets.find(k);
        if (given != layout.Offsets.end())
            AppendU32Le(out, given->second);
        else
            AppendU32Le(out, k < places.size() ? places[k] : static_cast<std::uint32_t>(size));
    }
    for (const FBytes& stream : layout.Streams)
        out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

FEventsArchiveLayout MakeEventsArchiveLayout(std::span<const FTestBattleEvent> events)
{
    FEventsArchiveLayout layout;
    for (const FTestBattleEvent& event : events)
    {
        layout.Streams.push_back(PackForDisc(event.Script));
        layout.Streams.push_back(PackForDisc(event.Messages));
    }
    return layout;
}

FBytes BuildEventsArchive(std::span<const FTestBattleEvent> events)
{
    return WriteEventsArchive(MakeEventsArchiveLayout(events));
}

FBytes MakeEventMessages(std::span<const std::string> texts)
{
    FBytes table = {0xFF, 0xFF, 0x00, 0x00}; // no message
    std::vector<FEncodedMessage> messages;
    for (const std::string& text : texts)
    {
        FEncodedMessage message{FBytes(text.begin(), text.end()), 16, 2};
        message.Bytes.push_back(0);
        messages.push_back(std::move(message));
    }
    // A failed append is thrown here, so a test does not go on with a table that lacks its texts.
    if (!FMessageTable::AppendMessages(table, messages))
        throw std::invalid_argument("the texts do not fit a message table");
    return table;
}

void PlaceEventsArchive(FGameDiscBuilder& disc, FBytes archive, std::optional<FBytes> program,
                        FIndexedFileOptions programOptions)
{
    disc.AddIndexedFile(BattleEventsDirectory, BattleEventsArchiveFile, std::move(archive));
    // The options go with the program alone and have no effect when none is given.
    if (program)
        disc.AddIndexedFile(BattleEventsDirectory, BattleEventProgramFile, std::move(*program),
                            programOptions);
}

} // namespace Varnoth::Test
