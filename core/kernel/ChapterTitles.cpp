/*
 * Turns the disc's title file into a table of numbered chapters, after writing the player's
 * replacement titles into a copy of its bytes. Reading takes two passes with one line splitter:
 * the first patches the copy in place, the second groups its lines into chapters, so a replacement
 * reaches the table only through the bytes. Both passes skip blank titles and compare neighbouring
 * titles, because overrides are keyed by the chapter number that this counting gives. The
 * remaining functions format chapter names and compare running scripts with fixed tables, and keep
 * no state.
 */
#include "core/kernel/ChapterTitles.h"

#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t LastOneByteCharacter = 0x7F;

bool IsLeadByte(std::uint8_t byte) noexcept
{
    // Broader than Shift-JIS itself, whose single-byte katakana also lie above 0x7F: here those
    // too count as the first half of a pair.
    return byte > LastOneByteCharacter;
}

// The two-byte codes at the line's start whose second byte lies inside the line.
std::size_t CountTitleSlots(FByteSpan line) noexcept
{
    std::size_t slots = 0;
    // A lead byte without a partner is not counted: five bytes that are all above 0x7F give 2
    // slots, and the fifth is never overwritten.
    for (std::size_t at = 0; at + 1 < line.size() && IsLeadByte(line[at]); at += 2)
        ++slots;
    return slots;
}

} // namespace

const FChapterTitle* FChapterTitles::Find(std::uint16_t progress) const noexcept
{
    // A file of more than 65,535 non-empty lines wraps the first values; the greatest one not above the
    // value is then still the answer, without relying on their order.
    const FChapterTitle* best = nullptr;
    // With first values 0, 2 and 5, a progress of 4 passes over 5 and settles on the entry that
    // starts at 2.
    for (const FChapterTitle& entry : Entries)
        if (entry.FirstProgress <= progress && (!best || entry.FirstProgress > best->FirstProgress))
            best = &entry;
    return best;
}

std::vector<FChapterLine> SplitChapterLines(FByteSpan bytes)
{
    std::vector<FChapterLine> lines;
    std::size_t start = 0;
    std::size_t at = 0;
    while (at < bytes.size())
    {
        if (IsLeadByte(bytes[at]))
        {
            at += 2;
            continue;
        }
        if (bytes[at] == ChapterLineEnd)
        {
            // An empty line is recorded too, with length 0. It decodes to an empty title, which
            // both users of the list skip.
            lines.push_back({start, at - start});
            start = at + 1;
        }
        ++at;
    }
    // A lead byte at the very end reaches one past the bytes.
    const std::size_t end = std::min(at, bytes.size());
    if (start < end)
        lines.push_back({start, end - start});
    return lines;
}

std::string DecodeChapterTitle(FByteSpan line)
{
    std::string title;
    if (line.size() < 2)
        return title;
    // Reading line[at + 1] needs no test here: the size check covers the first pair and the break
    // below covers each later one. With 5 bytes, at = 0 goes on because 3 < 5, and at = 2 stops
    // because 5 >= 5, so two characters are read.
    for (std::size_t at = 0; IsLeadByte(line[at]);)
    {
        const std::optional<char> character = ShiftJisToCharacter(line[at], line[at + 1]);
        title.push_back(character ? *character : ' ');
        if (at + 3 >= line.size())
            break;
        at += 2;
    }
    // Lines padded to different widths thus give equal titles and stay in one chapter.
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    return title;
}

FChapterTitles SplitChapterTitles(FByteSpan bytes)
{
    FChapterTitles table;
    for (const FChapterLine& line : SplitChapterLines(bytes))
    {
        std::string title = DecodeChapterTitle(bytes.subspan(line.Offset, line.Length));
        if (title.empty())
            continue;
        // Only the previous entry is compared, so a title that returns later opens a new chapter.
        // Lines A, A, B, A give chapters 1, 2 and 3 with first progress values 0, 2 and 3.
        if (table.Entries.empty() || table.Entries.back().Title != title)
            table.Entries.push_back(
                {static_cast<std::int32_t>(table.Entries.size() + 1), table.LineCount, std::move(title)});
        ++table.LineCount;
    }
    return table;
}

void ApplyChapterTitleOverride(FByteSpan bytes, const FChapterLine& line, FChapterOverrideWalk& walk,
                               FMutableByteSpan copy, const FMessageOverrides& overrides)
{
    // The copy is written at the line's own offsets.
    if (copy.size() < bytes.size() || !RangeInside(bytes.size(), line.Offset, line.Length))
        return;
    const FByteSpan text = bytes.subspan(line.Offset, line.Length);
    std::string title = DecodeChapterTitle(text);
    if (title.empty())
        return;
    // The title comes from the untouched bytes, not from the copy, so a replacement written on one
    // line cannot change how the next is counted. The zero test makes the first titled line
    // chapter 1.
    if (walk.Counter == 0 || title != walk.LastTitle)
    {
        ++walk.Counter;
        walk.LastTitle = std::move(title);
    }
    const std::string* replacement = overrides.Find(ChapterTitlesTable, walk.Counter);
    if (!replacement)
        return;

    const std::size_t slots = CountTitleSlots(text);
    std::vector<FShiftJisPair> codes;
    bool fits = replacement->size() <= slots;
    // All codes are gathered before anything is written, so a character without a code leaves the
    // whole line as it was. A 5-letter replacement on a line of 8 slots gets 3 blanks, which also
    // cover the rest of the old title.
    for (std::size_t k = 0; fits && k < slots; ++k)
    {
        const std::optional<FShiftJisPair> code =
            CharacterToShiftJis(k < replacement->size() ? (*replacement)[k] : ' ');
        if (code)
            codes.push_back(*code);
        else
            fits = false;
    }
    if (!fits)
    {
        overrides.Warn(ChapterTitlesTable, walk.Counter, ChapterTitleComplaint);
        return;
    }
    // Exactly two bytes are written for each slot, so the line keeps its length and the offsets of
    // later lines stay valid.
    for (std::size_t k = 0; k < slots; ++k)
    {
        copy[line.Offset + 2 * k] = codes[k].First;
        copy[line.Offset + 2 * k + 1] = codes[k].Second;
    }
}

FBytes ParseChapterTitles(FByteSpan bytes, const FMessageOverrides* overrides)
{
    FBytes copy(bytes.begin(), bytes.end());
    if (!overrides)
        return copy;
    FChapterOverrideWalk walk;
    for (const FChapterLine& line : SplitChapterLines(bytes))
        ApplyChapterTitleOverride(bytes, line, walk, copy, *overrides);
    // The counter is the number of chapters only once all lines have been walked. With 70
    // chapters, overrides numbered 0 or 71 are reported here, since no line could have asked for
    // them.
    for (const std::int32_t number : overrides->MessagesOfTable(ChapterTitlesTable))
        if (number < 1 || number > walk.Counter)
            overrides->Warn(ChapterTitlesTable, number, JoinText(ChapterNumberComplaint, walk.Counter));
    return copy;
}

FBytes ParseChapterTitles(const FIso9660& disc, FByteSpan bytes)
{
    const std::shared_ptr<const FMessageOverrides> overrides = disc.GetExternalText();
    return ParseChapterTitles(bytes, overrides.get());
}

TResult<FChapterTitles> ReadChapterTitles(const FIso9660& disc, const FDiscFileIndex& index)
{
    const FDiscFileRecord* record = index.Find(ChapterTitlesDirectory, ChapterTitlesFile);
    if (!record)
        return FError("the disc lacks the chapters' titles");
    TResult<FBytes> bytes = ReadIndexedFile(disc, *record);
    if (bytes.HasError())
        return std::move(bytes).Error();
    return SplitChapterTitles(ParseChapterTitles(disc, *bytes));
}

std::string FormatChapterName(const FChapterTitle& chapter)
{
    return JoinText("Chapter ", chapter.Number, ": ", chapter.Title);
}

std::string FormatChapterPartName(const FChapterTitle& chapter, std::int32_t part, std::string_view text)
{
    // The letter's code taken as a byte, as the console's string formatting took it.
    const char letter = static_cast<char>(static_cast<std::uint8_t>(96 + static_cast<std::uint32_t>(part)));
    return JoinText("Chapter ", chapter.Number, letter, ": ", text);
}

std::int32_t FindChapterAtScriptSpot(std::int32_t map, bool scriptsRunning, FByteSpan scriptBytes,
                                     std::span<const FActorScriptSlots> actors) noexcept
{
    if (!scriptsRunning || scriptBytes.empty())
        return 0;
    for (const FChapterScriptSpot& spot : ChapterScriptSpots)
    {
        if (spot.Map != map || !RangeInside(scriptBytes.size(), spot.Offset, 3))
            continue;
        // The word is stored low byte first, so the first spot matches the bytes 0x09, 0x01, 0x6A.
        // The range test above covers all three, and a map whose script differs at that offset is
        // passed over.
        if (LoadU16Le(scriptBytes.data() + spot.Offset) != spot.Word ||
            scriptBytes[spot.Offset + 2] != spot.NextByte)
            continue;
        for (const FActorScriptSlots& slots : actors)
            for (const FActorScriptSlot& slot : slots)
                if (IsScriptSlotInUse(slot) && slot.Address == spot.Offset)
                    return spot.Chapter;
    }
    return 0;
}

bool IsProgressChapter(std::int32_t chapter) noexcept
{
    return std::find(ProgressChapters.begin(), ProgressChapters.end(), chapter) != ProgressChapters.end();
}

} // namespace Varnoth
