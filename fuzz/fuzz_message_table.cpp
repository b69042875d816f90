// Feeds arbitrary bytes to the message tables: a table viewed, appended to and rebuilt with
// replacements, and the same bytes read as the kernel's table set. A refused append leaves the table's
// bytes as they were; a built table parses, keeps its old messages' size pairs and holds the new
// messages at their numbers.
//
// The input is a table (its length in the first two bytes), then messages, each a length byte, a width,
// a line count and that many bytes, the first two bytes of each also naming a message to replace.

#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void LookUpEverything(const FMessageTable& table)
{
    for (std::int32_t i = -1; i <= static_cast<std::int32_t>(table.Count()); ++i)
    {
        const FByteSpan message = table.GetMessage(i);
        Check(message.empty() ||
              (message.data() >= table.Bytes().data() &&
               message.data() + message.size() == table.Bytes().data() + table.Bytes().size()));
        Check(!(table.StartsPastEnd(i) && !message.empty()));
        Check(MeasureEncodedText(message) <= message.size());
        (void)table.WindowWidth(i);
        (void)table.WindowLines(i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t tableBytes = std::min<std::size_t>(LoadU16Le(data), size - 2);
    const FBytes original(data + 2, data + 2 + tableBytes);
    std::vector<FEncodedMessage> messages;
    std::vector<FMessageReplacement> replacements;
    for (std::size_t at = 2 + tableBytes; at + 3 <= size;)
    {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 3);
        FEncodedMessage message{FBytes(data + at + 3, data + at + 3 + length), data[at + 1], data[at + 2]};
        const std::int32_t index = length >= 2 ? static_cast<std::int16_t>(LoadU16Le(data + at + 3)) : 0;
        replacements.push_back({index, message});
        messages.push_back(std::move(message));
        at += 3 + length;
    }

    const TResult<FMessageTable> parsed = FMessageTable::Parse(original);
    if (parsed)
        LookUpEverything(*parsed);

    FBytes appended = original;
    const std::optional<std::uint32_t> first = FMessageTable::AppendMessages(appended, messages);
    if (!first)
        Check(appended == original);
    else
    {
        Check(parsed.HasValue() && *first == parsed->Count());
        const TResult<FMessageTable> grown = FMessageTable::Parse(appended);
        Check(grown.HasValue() && grown->Count() == parsed->Count() + messages.size());
        LookUpEverything(*grown);
        const std::uint64_t headerEnd = 4 + 4 * std::uint64_t{parsed->Count()};
        for (std::uint32_t i = 0; i < parsed->Count(); ++i)
        {
            const auto index = static_cast<std::int32_t>(i);
            Check(grown->WindowWidth(index) == parsed->WindowWidth(index));
            Check(grown->WindowLines(index) == parsed->WindowLines(index));
            // An old message in the old bytes keeps its bytes.
            const FByteSpan before = parsed->GetMessage(index);
            if (!before.empty() && parsed->MessageOffset(index) >= headerEnd)
            {
                const FByteSpan after = grown->GetMessage(index);
                Check(after.size() >= before.size() &&
                      std::equal(before.begin(), before.end(), after.begin()));
            }
        }
        for (std::size_t i = 0; i < messages.size(); ++i)
        {
            const auto index = static_cast<std::int32_t>(*first + i);
            const FByteSpan message = grown->GetMessage(index);
            const FBytes& wanted = messages[i].Bytes;
            Check(wanted.empty() ? message.empty()
                                 : message.size() >= wanted.size() &&
                                       std::equal(wanted.begin(), wanted.end(), message.begin()));
            Check(grown->WindowWidth(index) == messages[i].WindowWidth);
            Check(grown->WindowLines(index) == messages[i].WindowLines);
        }
    }

    if (const std::optional<FBytes> made = MakeMessageTable(messages))
        Check(FMessageTable::Parse(*made).HasValue() &&
              FMessageTable::Parse(*made)->Count() == messages.size());

    if (const std::optional<FBytes> rebuilt = FMessageTable::ReplaceMessages(original, replacements))
    {
        Check(parsed.HasValue());
        const TResult<FMessageTable> table = FMessageTable::Parse(*rebuilt);
        Check(table.HasValue() && table->Count() == parsed->Count());
        LookUpEverything(*table);
        // Every message the rebuild kept ends inside the new table, before the message laid out after it.
        std::vector<bool> replaced(table->Count(), false);
        for (const FMessageReplacement& replacement : replacements)
            replaced[static_cast<std::size_t>(replacement.Index)] = true;
        for (std::uint32_t i = 0; i < table->Count(); ++i)
        {
            const auto index = static_cast<std::int32_t>(i);
            const FByteSpan message = table->GetMessage(index);
            if (replaced[i] || message.empty())
                continue;
            const FEncodedTextExtent extent = MeasureEncodedTextExtent(message);
            Check(extent.HasEndByte);
            if (i + 1 < table->Count() && table->MessageOffset(index + 1) > table->MessageOffset(index))
                Check(table->MessageOffset(index) + extent.Length <= table->MessageOffset(index + 1));
        }
    }

    TResult<FMessageTableSet> set = FMessageTableSet::Parse(FBytes(data, data + size));
    if (set)
    {
        const auto tables = static_cast<std::int32_t>(std::min<std::size_t>(set->TableCount(), 64));
        for (std::int32_t t = -1; t <= tables; ++t)
            for (std::int32_t m : {-1, 0, 1, 2, 1000})
                (void)set->GetMessage(t, m);
        for (std::int32_t e : {-1, 0, 1, 1000, 0x7FFFFFFF})
            Check(set->GetNameEntry(e).empty() || set->GetNameEntry(e).size() == 2);
    }
    return 0;
}
