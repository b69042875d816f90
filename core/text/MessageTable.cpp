#include "core/text/MessageTable.h"

#include "core/text/MessageCodec.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint64_t HeaderBytes = 4;
constexpr std::uint64_t EntryBytes = 4; // an offset and a size pair per message

// Where a table's size pairs begin.
constexpr std::uint64_t SizePairsAt(std::uint64_t count) noexcept
{
    return HeaderBytes + 2 * count;
}

// Whether the message's end byte lies inside it whatever bytes follow it in a table: a control or a
// two-byte glyph that starts inside may take bytes behind it, and with them the end byte.
bool EndsWhateverFollows(FByteSpan message) noexcept
{
    std::size_t at = 0;
    while (at < message.size())
    {
        const std::uint8_t b = message[at];
        if (b == MessageEndByte)
            return true;
        if (b == MessageControlByte)
        {
            if (at + 1 >= message.size())
                return false;
            const std::uint8_t index = message[at + 1];
            at += index >= FirstBareControl ? 2 : std::size_t{2} + MessageControls()[index].ArgumentCount;
        }
        else
            at += (b == 0xFE || b == 0xFF) ? 2 : 1;
    }
    return false;
}

} // namespace

TResult<FMessageTable> FMessageTable::Parse(FByteSpan bytes)
{
    if (bytes.size() < HeaderBytes)
        return FError("a message table is too short");
    const std::uint16_t word = LoadU16Le(bytes.data());
    const std::uint32_t count = word == NoMessages ? 0 : std::uint32_t{word} + 1;
    if (bytes.size() < HeaderBytes + EntryBytes * count)
        return FError("a message table's offsets run past it");
    return FMessageTable(bytes, count);
}

std::uint16_t FMessageTable::MessageOffset(std::int32_t index) const noexcept
{
    return InRange(index) ? LoadU16Le(View.data() + HeaderBytes + 2 * static_cast<std::uint64_t>(index)) : 0;
}

FByteSpan FMessageTable::GetMessage(std::int32_t index) const noexcept
{
    if (!InRange(index))
        return {};
    const std::uint16_t offset = MessageOffset(index);
    if (offset >= View.size())
        return {};
    return View.subspan(offset);
}

bool FMessageTable::StartsPastEnd(std::int32_t index) const noexcept
{
    return InRange(index) && MessageOffset(index) >= View.size();
}

int FMessageTable::WindowWidth(std::int32_t index) const noexcept
{
    return InRange(index) ? View[SizePairsAt(MessageCount) + 2 * static_cast<std::uint64_t>(index)] : 0;
}

int FMessageTable::WindowLines(std::int32_t index) const noexcept
{
    return InRange(index) ? View[SizePairsAt(MessageCount) + 2 * static_cast<std::uint64_t>(index) + 1] : 0;
}

std::optional<std::uint32_t> FMessageTable::AppendMessages(FBytes& table,
                                                           std::span<const FEncodedMessage> messages)
{
    const TResult<FMessageTable> parsed = Parse(table);
    if (!parsed)
        return std::nullopt;
    const std::uint64_t oldCount = parsed->Count();
    const std::uint64_t added = messages.size();
    if (added == 0)
        return static_cast<std::uint32_t>(oldCount);
    if (oldCount + added > MaxMessages)
        return std::nullopt;

    // The header grows by an offset and a size pair per new message; the new messages follow the old
    // table's bytes, and `end` ends up as the new table's length.
    const std::uint64_t oldLength = table.size();
    const std::uint64_t shift = EntryBytes * added;
    std::vector<std::uint64_t> starts(messages.size());
    std::uint64_t end = oldLength + shift;
    bool needsEnd = false;
    for (std::size_t i = 0; i < messages.size(); ++i)
    {
        starts[i] = end;
        end += messages[i].Bytes.size();
        needsEnd = needsEnd || messages[i].Bytes.empty();
    }
    for (std::uint32_t i = 0; i < oldCount; ++i)
        needsEnd = needsEnd || parsed->MessageOffset(static_cast<std::int32_t>(i)) >= oldLength;
    if (starts.back() > MaxOffset || (needsEnd && end > MaxOffset))
        return std::nullopt;

    const std::uint64_t newCount = oldCount + added;
    FBytes built(HeaderBytes + EntryBytes * newCount, 0);
    built.reserve(end);
    StoreU16Le(built.data(), static_cast<std::uint16_t>(newCount - 1));
    const auto setEntry =
        [&built, newCount](std::uint64_t i, std::uint64_t offset, std::uint8_t width, std::uint8_t lines)
    {
        StoreU16Le(built.data() + HeaderBytes + 2 * i, static_cast<std::uint16_t>(offset));
        built[SizePairsAt(newCount) + 2 * i] = width;
        built[SizePairsAt(newCount) + 2 * i + 1] = lines;
    };
    for (std::uint32_t i = 0; i < oldCount; ++i)
    {
        const auto index = static_cast<std::int32_t>(i);
        const std::uint64_t offset = parsed->MessageOffset(index);
        setEntry(i, offset < oldLength ? offset + shift : end,
                 static_cast<std::uint8_t>(parsed->WindowWidth(index)),
                 static_cast<std::uint8_t>(parsed->WindowLines(index)));
    }
    for (std::size_t i = 0; i < messages.size(); ++i)
        setEntry(oldCount + i, messages[i].Bytes.empty() ? end : starts[i], messages[i].WindowWidth,
                 messages[i].WindowLines);

    built.insert(built.end(),
                 table.begin() + static_cast<std::ptrdiff_t>(HeaderBytes + EntryBytes * oldCount),
                 table.end());
    for (const FEncodedMessage& message : messages)
        built.insert(built.end(), message.Bytes.begin(), message.Bytes.end());
    table = std::move(built);
    return static_cast<std::uint32_t>(oldCount);
}

std::optional<FBytes> MakeMessageTable(std::span<const FEncodedMessage> messages)
{
    FBytes table = {0xFF, 0xFF, 0x00, 0x00};
    if (!FMessageTable::AppendMessages(table, messages))
        return std::nullopt;
    return table;
}

std::optional<FBytes> FMessageTable::ReplaceMessages(FByteSpan table,
                                                     std::span<const FMessageReplacement> replacements)
{
    const TResult<FMessageTable> parsed = Parse(table);
    if (!parsed)
        return std::nullopt;
    const std::uint32_t count = parsed->Count();
    std::vector<const FEncodedMessage*> chosen(count, nullptr);
    for (const FMessageReplacement& replacement : replacements)
    {
        if (!parsed->InRange(replacement.Index))
            return std::nullopt;
        const FEncodedMessage*& slot = chosen[static_cast<std::size_t>(replacement.Index)];
        if (!slot)
            slot = &replacement.Message;
    }

    // Messages are laid out one after the other behind the new header; once one would start past the
    // reach of a 16-bit offset the new table cannot be built, so the copying stops there.
    std::vector<FEncodedMessage> messages;
    messages.reserve(count);
    std::uint64_t start = HeaderBytes + EntryBytes * count;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (start > MaxOffset)
            return std::nullopt;
        const auto index = static_cast<std::int32_t>(i);
        if (chosen[i])
            messages.push_back(*chosen[i]);
        else
        {
            const FByteSpan old = parsed->GetMessage(index);
            FEncodedMessage kept;
            kept.Bytes.assign(old.begin(),
                              old.begin() + static_cast<std::ptrdiff_t>(MeasureEncodedText(old)));
            // A message that runs to the end of its span has no end byte of its own, and one whose last
            // control or two-byte glyph was cut short by the span's end takes its end byte along once
            // other bytes follow it; either would run on into the message laid out behind it. End bytes
            // go on until it ends by itself (at most three).
            while (!old.empty() && !EndsWhateverFollows(kept.Bytes))
                kept.Bytes.push_back(MessageEndByte);
            kept.WindowWidth = static_cast<std::uint8_t>(parsed->WindowWidth(index));
            kept.WindowLines = static_cast<std::uint8_t>(parsed->WindowLines(index));
            messages.push_back(std::move(kept));
        }
        start += messages.back().Bytes.size();
    }
    return MakeMessageTable(messages);
}

TResult<FMessageTableSet> FMessageTableSet::Parse(FBytes file)
{
    if (file.size() < 4)
        return FError("the kernel's name tables are too short");
    const std::uint64_t count = LoadU32Le(file.data());
    if (file.size() < 4 * count + 4)
        return FError("the kernel's name table list runs past its file");
    FMessageTableSet set;
    set.Offsets.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i)
    {
        const std::uint32_t offset = LoadU32Le(file.data() + 4 + 4 * i);
        if (offset >= file.size())
            return FError("a kernel name table lies outside its file");
        set.Offsets.push_back(offset);
    }
    set.File = std::move(file);
    return set;
}

FByteSpan FMessageTableSet::GetTable(std::int32_t table) const noexcept
{
    if (table < 0 || static_cast<std::size_t>(table) >= Offsets.size())
        return {};
    return FByteSpan(File).subspan(Offsets[static_cast<std::size_t>(table)]);
}

FByteSpan FMessageTableSet::GetMessage(std::int32_t table, std::int32_t message) const noexcept
{
    const FByteSpan bytes = GetTable(table);
    if (bytes.empty())
        return {};
    const TResult<FMessageTable> parsed = FMessageTable::Parse(bytes);
    if (!parsed)
        return {};
    return parsed->GetMessage(message);
}

FByteSpan FMessageTableSet::GetNameEntry(std::int32_t index) const noexcept
{
    if (Offsets.size() <= static_cast<std::size_t>(NameCharacterTable) || index < 0)
        return {};
    const std::uint64_t at =
        std::uint64_t{Offsets[NameCharacterTable]} + 2 * static_cast<std::uint64_t>(index);
    if (!RangeInside(File.size(), at, 2))
        return {};
    return FByteSpan(File).subspan(static_cast<std::size_t>(at), 2);
}

} // namespace Varnoth
