/*
 * Gathers the glyphs that windows have just typed into a bounded list of entries. Capture looks up
 * the feeding window's record, lets the window's event flags close that record's entry or move its
 * line offset, and then appends the new runs; RecordChoice later marks a line through the same
 * record. Records name entries by running number instead of pointer, so dropping the oldest entry
 * leaves no record leading to the wrong text.
 */
#include "core/text/MessageLog.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

FMessageLogSource& FMessageLog::FindSource(std::uint16_t sourceId)
{
    const auto found =
        std::find_if(Sources.begin(), Sources.end(),
                     [sourceId](const FMessageLogSource& source) { return source.Id == sourceId; });
    if (found != Sources.end())
        return *found;
    // The vector may move its elements here, so a reference from an earlier call must not be kept
    // across a call with a new id.
    Sources.push_back(FMessageLogSource{sourceId});
    return Sources.back();
}

FMessageLogEntry* FMessageLog::HeldEntry(const FMessageLogSource& source) noexcept
{
    // With FirstNumber 5 and 200 entries held, numbers 5 to 204 give an entry and 4 gives null.
    if (!source.Active || source.EntryNumber < FirstNumber ||
        source.EntryNumber - FirstNumber >= Entries.size())
        return nullptr;
    return &Entries[static_cast<std::size_t>(source.EntryNumber - FirstNumber)];
}

void FMessageLog::Capture(std::uint16_t sourceId, const FMessageWindow& window)
{
    FMessageLogSource& source = FindSource(sourceId);
    if (window.EventPageTaken)
        source.Active = false; // the next glyph starts a new entry
    else if (window.EventLinesCleared)
    {
        // A {page} break of the same text: its next page goes below the lines logged so far.
        if (const FMessageLogEntry* entry = HeldEntry(source))
            source.LineOffset = static_cast<std::int32_t>(
                std::min<std::size_t>(entry->Lines.size(), std::numeric_limits<std::int32_t>::max()));
    }

    const std::vector<FTypedGlyph>& glyphs = window.NewGlyphs;
    for (const FTypedRun& run : window.NewRuns)
    {
        if (run.Count <= 0 || run.First < 0 || static_cast<std::size_t>(run.First) >= glyphs.size())
            continue;
        FMessageLogEntry* entry = HeldEntry(source);
        if (!entry)
        {
            if (Entries.size() >= MostEntries)
            {
                // Both steps belong together: without the second, a held number would lead to the
                // entry after its own.
                Entries.pop_front();
                ++FirstNumber;
            }
            Entries.emplace_back();
            entry = &Entries.back();
            source.Active = true;
            source.EntryNumber = FirstNumber + Entries.size() - 1;
            source.LineOffset = -static_cast<std::int32_t>(run.LineNumber);
        }
        const std::size_t line = static_cast<std::size_t>(
            std::max<std::int64_t>(0, std::int64_t{run.LineNumber} + source.LineOffset));
        if (entry->Lines.size() <= line)
            entry->Lines.resize(line + 1);
        const std::size_t first = static_cast<std::size_t>(run.First);
        const std::size_t count = std::min(static_cast<std::size_t>(run.Count), glyphs.size() - first);
        entry->Lines[line].insert(entry->Lines[line].end(),
                                  glyphs.begin() + static_cast<std::ptrdiff_t>(first),
                                  glyphs.begin() + static_cast<std::ptrdiff_t>(first + count));
        ++Revision;
    }
}

void FMessageLog::RecordChoice(std::uint16_t sourceId, const FMessageWindow& window, std::int32_t choice)
{
    const FMessageLogSource& source = FindSource(sourceId);
    FMessageLogEntry* entry = HeldEntry(source);
    if (!entry)
        return;
    const std::int64_t line = std::int64_t{source.LineOffset} + choice;
    if (line < 0 || static_cast<std::uint64_t>(line) >= entry->Lines.size())
        return;
    entry->ChosenLine = static_cast<std::int32_t>(line);
    entry->ChoiceTag = window.ChoiceTag;
    ++Revision;
}

} // namespace Varnoth
