// Applying the player's text overrides: message tables rebuilt with the override texts, window sizes
// adjusted to the texts' growth, the checks of the windows the game modes open, and the one warning path
// that gives each complaint once.

#include "core/text/MessageOverrides.h"

#include "core/disc/Iso9660.h"

#include <algorithm>
#include <array>

namespace Varnoth
{

namespace
{

// Takes a table's bytes as read from the disc, puts the override texts in, and later compares the
// same messages with the windows they open in. ApplyToTable, RebuildTable and ResolveMessage all
// lead to Rebuild, which measures the disc texts, picks the replacements that may be used and has
// FMessageTable write the new bytes. The resulting FOverriddenTable keeps the replaced numbers and
// the disc texts' sizes, which the CheckMessage functions look up afterwards, so they need a table
// from ApplyToTable, where the overrides are attached. Complaints pass through
// FMessageOverrides::Warn, whose set of given texts is the one state changed here, under its lock.
constexpr std::array<std::string_view, 10> InsertingCodes = {
    "item", "name", "table", "weapon", "table24", "table25", "number", "digits", "signed", "button"};

// The table rebuilt, without the shared pointer that the caller puts in.
std::optional<FOverriddenTable> Rebuild(const FMessageOverrides& overrides, std::string_view tableName,
                                        FByteSpan bytes, EOverrideFit fit)
{
    const auto found = overrides.Tables.find(tableName);
    if (found == overrides.Tables.end())
        return std::nullopt;
    const std::map<std::int32_t, FMessageOverride>& replacements = found->second;
    const TResult<FMessageTable> table = FMessageTable::Parse(bytes);
    if (!table)
        return std::nullopt;
    const auto count = static_cast<std::int32_t>(table->Count());

    // The largest window that any disc text of the table needs.
    std::vector<FMessageWindowNeed> discNeeds(static_cast<std::size_t>(count));
    // Width and lines are kept apart, so the two maxima may come from different messages: texts of
    // 20 x 2 and 10 x 5 give 20 x 5.
    std::uint32_t largestWidth = 0;
    std::uint32_t largestLines = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        const FByteSpan message = table->GetMessage(i);
        const FMessageWindowNeed need = MeasureMessageWindow(message.first(MeasureEncodedText(message)));
        discNeeds[static_cast<std::size_t>(i)] = need;
        largestWidth = std::max(largestWidth, need.Widest);
        largestLines = std::max(largestLines, need.Lines);
    }

    FOverriddenTable result;
    std::vector<FMessageReplacement> chosen;
    // The map yields the numbers in ascending order, and Replaced inherits that order.
    // DiscNeedOf's binary search depends on it.
    for (const auto& [number, replacement] : replacements)
    {
        // Must come before the number indexes the table or discNeeds. The numbers skipped here get
        // their warning in the loop after this one.
        if (number >= count)
            continue;
        const FByteSpan disc = table->GetMessage(number);
        // A difference in codes is only a doubt: it is reported, and the override goes on to the
        // size checks all the same.
        const std::string problems =
            CompareOverrideText(ScanMessageCodes(DecodeMessageText(disc.first(MeasureEncodedText(disc)))),
                                ScanMessageCodes(replacement.Text));
        if (!problems.empty())
            overrides.Warn(tableName, number, problems + " (it is used)");

        // e and f are the window the disc's table gives the message, d is what the disc's text
        // needs and n what the new text needs. The signed 64-bit type lets the differences below
        // go negative without wrapping.
        const std::int64_t e = table->WindowWidth(number);
        const std::int64_t f = table->WindowLines(number);
        const FMessageWindowNeed d = discNeeds[static_cast<std::size_t>(number)];
        const FMessageWindowNeed n = MeasureMessageWindowWith(replacement.Bytes, overrides.Widths);
        // A disc window smaller than its own text needs was chosen by hand: it stays. Otherwise the window
        // grows (or shrinks) with the text.
        const std::int64_t w = e < d.Widest ? e : e + std::int64_t{n.Widest} - std::int64_t{d.Widest};
        // For lines: a disc window of 4 with a text of 2 and a new text of 3 gives 4 + 3 - 2 = 5,
        // so the spare room is kept. A disc window of 1 with a text of 2 stays at 1, however long
        // the new text is.
        const std::int64_t v = f < d.Lines ? f : f + std::int64_t{n.Lines} - std::int64_t{d.Lines};
        // Starts with the disc's window size. Only the FieldWindow case below changes it; for the
        // other fits w and v go unused.
        FEncodedMessage message{replacement.Bytes, static_cast<std::uint8_t>(e),
                                static_cast<std::uint8_t>(f)};
        if (fit == EOverrideFit::FieldWindow)
        {
            // Each limit is the greater of the disc's own size and the field's. With a disc width
            // of 60, a w of 72 is over 70 and the override is refused; with a disc width of 80,
            // the same 72 passes.
            if (w > std::max<std::int64_t>(e, FieldWindowMostWidth) ||
                v > std::max<std::int64_t>(f, FieldWindowMostLines))
            {
                overrides.Warn(
                    tableName, number,
                    "needs a window of " + FormatWindowSize(w, v) + ", larger than the field draws (" +
                        FormatWindowSize(FieldWindowMostWidth, FieldWindowMostLines) + ") and the disc's (" +
                        FormatWindowSize(e, f) + "): the disc's text is kept");
                // Skips the pushes below as well, so the number doesn't enter Replaced and the
                // later window checks pass over it.
                continue;
            }
            // The size can't be negative here: a sum is used only where the disc's window is at
            // least d, so it is never below what the new text needs.
            message.WindowWidth = static_cast<std::uint8_t>(w);
            message.WindowLines = static_cast<std::uint8_t>(v);
        }
        else if (fit == EOverrideFit::LargestOfTable && (largestWidth < n.Widest || largestLines < n.Lines))
            overrides.Warn(tableName, number,
                           "is " + FormatWindowSize(n) + ", larger than any of its table on the disc (" +
                               FormatWindowSize(largestWidth, largestLines) +
                               "): it may not fit where the game shows it");
        chosen.push_back({number, std::move(message)});
        // Replaced and DiscSizes grow together, one entry each per message used, so that one index
        // serves both.
        result.Replaced.push_back(number);
        result.DiscSizes.push_back(d.Packed());
    }
    // Numbers count from 0, so in a table of 20 messages number 20 is the first past the end. This
    // runs before the return for an empty choice, so the warning is given even when nothing is
    // replaced.
    for (const auto& [number, replacement] : replacements)
        if (number >= count)
            overrides.Warn(tableName, number, JoinText("names no message: the table has ", count));
    if (chosen.empty())
        return std::nullopt;

    std::optional<FBytes> rebuilt = FMessageTable::ReplaceMessages(bytes, chosen);
    if (!rebuilt)
    {
        // The complaint concerns the whole table, but Warn wants a number, so the first replaced
        // one stands for it. front() is valid because chosen, filled alongside Replaced, was found
        // not empty.
        overrides.Warn(
            tableName, result.Replaced.front(),
            "makes its table larger than the 64 KiB a table can hold: the disc's text of the table is kept");
        return std::nullopt;
    }
    result.TableBytes = std::move(*rebuilt);
    result.TableName = std::string(tableName);
    return result;
}

// The disc text's need of a replaced message, or none when the number was not replaced.
std::optional<FMessageWindowNeed> DiscNeedOf(const FOverriddenTable& table, std::int32_t number)
{
    // lower_bound gives the first number not below the one sought, hence the equality test: with 3
    // and 7 replaced, a search for 5 lands on 7 and must give none.
    const auto found = std::lower_bound(table.Replaced.begin(), table.Replaced.end(), number);
    if (found == table.Replaced.end() || *found != number)
        return std::nullopt;
    const auto index = static_cast<std::size_t>(found - table.Replaced.begin());
    if (index >= table.DiscSizes.size())
        return std::nullopt;
    return FMessageWindowNeed::Unpack(table.DiscSizes[index]);
}

} // namespace

std::uint64_t FMessageOverrides::Count() const noexcept
{
    std::uint64_t count = 0;
    for (const auto& [name, table] : Tables)
        count += table.size();
    return count;
}

std::vector<std::int32_t> FMessageOverrides::MessagesOfTable(std::string_view tableName) const
{
    std::vector<std::int32_t> numbers;
    if (const auto found = Tables.find(tableName); found != Tables.end())
        for (const auto& [number, replacement] : found->second)
            numbers.push_back(number);
    return numbers;
}

// The pointer leads into Tables, so it holds only as long as that entry stays in the map. Find
// hands out a pointer into the same entry.
const FMessageOverride* FMessageOverrides::FindOverride(std::string_view tableName, std::int32_t number) const
{
    const auto table = Tables.find(tableName);
    if (table == Tables.end())
        return nullptr;
    const auto found = table->second.find(number);
    return found == table->second.end() ? nullptr : &found->second;
}

const std::string* FMessageOverrides::Find(std::string_view tableName, std::int32_t number) const
{
    const FMessageOverride* found = FindOverride(tableName, number);
    return found ? &found->Text : nullptr;
}

void FMessageOverrides::Warn(std::string_view tableName, std::int32_t number, std::string_view message) const
{
    // For message 3 of "field/12" the text begins "field/12/3". The whole finished text is what is
    // remembered, so the same complaint about another number, or with other sizes in it, counts as
    // a new one.
    std::string text = JoinText(tableName, '/', number);
    if (const FMessageOverride* found = FindOverride(tableName, number))
        text += " (" + found->Place + ")";
    text += ": ";
    text += message;
    {
        const std::lock_guard<std::mutex> guard(Lock);
        // Looking up and recording are one step under the lock, so two threads with the same text
        // can't both go on. The block ends before the sink is called, so a sink that itself warns
        // doesn't wait on a mutex its own thread holds.
        if (!GivenWarnings.insert(text).second)
            return;
    }
    if (Sink)
        Sink(text);
}

void FMessageOverrides::Warn(const std::shared_ptr<const FMessageOverrides>& overrides,
                             std::string_view tableName, std::int32_t number, std::string_view message)
{
    if (overrides)
        overrides->Warn(tableName, number, message);
}

std::optional<FOverriddenTable>
FMessageOverrides::ApplyToTable(const std::shared_ptr<const FMessageOverrides>& overrides,
                                std::string_view tableName, FByteSpan table, EOverrideFit fit)
{
    if (!overrides)
        return std::nullopt;
    std::optional<FOverriddenTable> rebuilt = Rebuild(*overrides, tableName, table, fit);
    // The shared pointer keeps the overrides alive as long as the table. Without it both window
    // checks return at once.
    if (rebuilt)
        rebuilt->Overrides = overrides;
    return rebuilt;
}

std::optional<FBytes> FMessageOverrides::RebuildTable(std::string_view tableName, FByteSpan table,
                                                      EOverrideFit fit) const
{
    std::optional<FOverriddenTable> rebuilt = Rebuild(*this, tableName, table, fit);
    if (!rebuilt)
        return std::nullopt;
    // The explicit move is needed because a member of a local isn't moved by a plain return; the
    // bytes would be copied.
    return std::move(rebuilt->TableBytes);
}

std::optional<FOverriddenTable> ResolveMessage(const FIso9660& disc, std::string_view tableName,
                                               FByteSpan table, EOverrideFit fit)
{
    return FMessageOverrides::ApplyToTable(disc.GetExternalText(), tableName, table, fit);
}

void CheckMessageFitsWindow(const FOverriddenTable& table, std::int32_t number, FByteSpan message,
                            std::int32_t windowWidth, std::int32_t windowLines)
{
    if (!table.Overrides)
        return;
    const std::optional<FMessageWindowNeed> disc = DiscNeedOf(table, number);
    if (!disc)
        return;
    const FMessageWindowNeed need = MeasureMessageWindowWith(message, table.Overrides->Widths);
    const std::int64_t width = windowWidth;
    const std::int64_t lines = windowLines;
    // Width and lines are judged separately, each only where the disc's text fitted. In a 30 x 4
    // window with a disc text of 28 x 5, a new text of 32 x 4 warns for its width, while one of 29
    // x 6 doesn't, since the disc's lines were already too many.
    if ((need.Widest > width && disc->Widest <= width) || (need.Lines > lines && disc->Lines <= lines))
        table.Overrides->Warn(table.TableName, number,
                              "is " + FormatWindowSize(need) + ", larger than the " +
                                  FormatWindowSize(width, lines) +
                                  " window it opens in: shorten or break its lines");
}

void CheckMessageFitsScreen(const FOverriddenTable& table, std::int32_t number, std::int32_t widthWithFace,
                            std::int32_t room)
{
    // A width equal to the room still fits. DiscNeedOf serves here only to tell whether the
    // message was replaced; the size it gives isn't used.
    if (!table.Overrides || widthWithFace <= room || !DiscNeedOf(table, number))
        return;
    table.Overrides->Warn(
        table.TableName, number,
        JoinText("opens a window ", widthWithFace,
                 " wide with what it shows beside its text (a face), where the screen holds ", room,
                 ": it runs off the screen's edge. Shorten or break its lines"));
}

// Walks from one brace pair to the next and stops at a "{" that nothing closes, keeping what was
// found so far. Pages starts at 1, so two {page} codes make 3 pages.
FMessageCodeScan ScanMessageCodes(std::string_view text)
{
    FMessageCodeScan scan;
    std::size_t at = 0;
    for (;;)
    {
        const std::size_t open = text.find('{', at);
        if (open == std::string_view::npos)
            break;
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos)
            break;
        const std::string_view inner = text.substr(open + 1, close - open - 1);
        // The code's name ends at the first blank, or is the whole inner text when there is none:
        // "item 3" gives "item". The inserting codes are stored with their arguments, and as a
        // set, so a code used twice counts once.
        const std::string_view name = inner.substr(0, inner.find(' '));
        if (name == "page")
            ++scan.Pages;
        else if (name == "close" || name == "auto")
            scan.EndsByItself = true;
        else if (std::find(InsertingCodes.begin(), InsertingCodes.end(), name) != InsertingCodes.end())
            scan.Inserting.insert(std::string(text.substr(open, close - open + 1)));
        at = close + 1;
    }
    return scan;
}

std::string CompareOverrideText(const FMessageCodeScan& disc, const FMessageCodeScan& offered)
{
    std::vector<std::string> problems;
    // Codes are compared as whole strings, so a changed argument is reported from both sides:
    // {item 3} on the disc against {item 4} offered is one code lacking and one too many. A code
    // merely repeated more or less often goes unnoticed.
    for (const std::string& code : disc.Inserting)
        if (!offered.Inserting.contains(code))
            problems.push_back("it lacks the disc's " + code);
    for (const std::string& code : offered.Inserting)
        if (!disc.Inserting.contains(code))
            problems.push_back("it has a " + code + " the disc's lacks");
    if (disc.Pages != offered.Pages)
        problems.push_back(JoinText("it has ", offered.Pages, " pages where the disc's has ", disc.Pages));
    if (disc.EndsByItself && !offered.EndsByItself)
        problems.push_back("the disc's ends by itself ({close} or {auto}) and it doesn't");
    else if (!disc.EndsByItself && offered.EndsByItself)
        problems.push_back("it ends by itself ({close} or {auto}) and the disc's doesn't");
    std::string joined;
    for (const std::string& problem : problems)
    {
        if (!joined.empty())
            joined += "; ";
        joined += problem;
    }
    return joined;
}

std::string FormatWindowSize(std::int64_t width, std::int64_t lines)
{
    return JoinText(width, " x ", lines);
}

std::string FormatWindowSize(const FMessageWindowNeed& need)
{
    return FormatWindowSize(need.Widest, need.Lines);
}

} // namespace Varnoth
