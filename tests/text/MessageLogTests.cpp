// The dialogue log: what message windows typed, glyph for glyph, kept as entries of lines; pages,
// scrolls and queued texts; the limit of 200 entries; the player's choices.

#include "core/text/MessageLog.h"

#include "tests/support/text/WindowFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::EncodeText;

constexpr std::uint16_t FieldWindow0 = MessageLogSourceId(MessageLogFieldKind, 0);
constexpr std::uint16_t FieldWindow1 = MessageLogSourceId(MessageLogFieldKind, 1);

// An entry's lines as text, joined by "|".
std::string EntryText(const FMessageLogEntry& entry)
{
    std::string text;
    for (std::size_t i = 0; i < entry.Lines.size(); ++i)
    {
        if (i > 0)
            text += "|";
        text += Support::GlyphText(entry.Lines[i]);
    }
    return text;
}

std::vector<std::string> LogText(const FMessageLog& log)
{
    std::vector<std::string> entries;
    for (const FMessageLogEntry& entry : log.Entries)
        entries.push_back(EntryText(entry));
    return entries;
}

// A window fed to the log after each of its updates; it goes on past its waits.
struct FLoggedWindow
{
    FMessageWindow Window;
    FMessageContext Context;
    std::uint16_t Id;

    FLoggedWindow(std::int32_t width, std::int32_t lines, std::uint16_t id) : Window(width, lines), Id(id)
    {
        Context.Font = &Support::WindowFont();
    }

    void Run(FMessageLog& log, int frames)
    {
        for (int frame = 0; frame < frames; ++frame)
        {
            if (Window.WaitKind() != 0)
                Window.ClearEdgeFlags();
            Window.Update(Context);
            log.Capture(Id, Window);
        }
    }
};

TEST(MessageLog, KeepsWhatWindowsTypedLineByLine)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::string> Pages; // queued one after the other
        std::int32_t Lines;
        std::vector<std::string> Entries;
    };
    const std::vector<FCase> cases = {
        {"two lines typed over several updates: one entry", {"AB\nCD"}, 3, {"AB|CD"}},
        {"a page break of the same text continues the entry below", {"AB\nCD{page}EF\nG"}, 3, {"AB|CD|EF|G"}},
        {"a wait inside a page does not start an entry", {"AB{more}CD\nE"}, 3, {"ABCD|E"}},
        {"the next queued text starts one", {"AB", "CD\nE"}, 3, {"AB", "CD|E"}},
        {"five lines through a window of three: the scroll keeps their numbers",
         {"A\nB\nC\nD\nE"},
         3,
         {"A|B|C|D|E"}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FMessageLog log;
        FLoggedWindow window(41, c.Lines, FieldWindow0);
        for (const std::string& page : c.Pages)
            window.Window.QueueText(EncodeText(page));
        window.Run(log, 120);
        EXPECT_EQ(LogText(log), c.Entries);
        EXPECT_EQ(log.FirstNumber, 0u);
    }
}

TEST(MessageLog, GlyphsKeepWhereTheWindowTypedThem)
{
    FMessageLog log;
    FLoggedWindow window(41, 3, FieldWindow0);
    window.Window.QueueText(EncodeText("Hi\nyou"));
    window.Run(log, 40);
    ASSERT_EQ(log.Entries.size(), 1u);
    const std::vector<std::vector<FTypedGlyph>>& lines = log.Entries[0].Lines;
    ASSERT_EQ(lines.size(), 2u);
    // Each glyph keeps the x it was typed at: the second one the first one's advance.
    ASSERT_EQ(lines[0].size(), 2u);
    EXPECT_EQ(lines[0][0].X, 0);
    EXPECT_EQ(lines[0][1].X,
              Support::WindowFont().GlyphWidthClass(FGlyphCode::OneByte(lines[0][0].Second).FontValue()));
    EXPECT_EQ(lines[1][0].X, 0);
}

TEST(MessageLog, TwoWindowsKeepEntriesOfTheirOwn)
{
    FMessageLog log;
    FLoggedWindow first(41, 3, FieldWindow0);
    FLoggedWindow second(41, 3, FieldWindow1);
    first.Window.QueueText(EncodeText("ABCD"));
    second.Window.QueueText(EncodeText("wxyz"));
    for (int frame = 0; frame < 20; ++frame)
    {
        first.Run(log, 1);
        second.Run(log, 1);
    }
    EXPECT_EQ(LogText(log), (std::vector<std::string>{"ABCD", "wxyz"}));
    EXPECT_EQ(log.Sources.size(), 2u);
}

TEST(MessageLog, AnUpdateThatTypesNothingChangesNothing)
{
    FMessageLog log;
    FLoggedWindow window(41, 3, FieldWindow0);
    window.Window.QueueText(EncodeText("AB"));
    window.Run(log, 10); // typed, now waiting at its end
    const std::uint64_t revision = log.Revision;
    EXPECT_GT(revision, 0u);
    window.Window.Update(window.Context);
    log.Capture(FieldWindow0, window.Window);
    EXPECT_EQ(log.Revision, revision);

    FMessageWindow idle;
    log.Capture(FieldWindow1, idle);
    EXPECT_EQ(log.Revision, revision);
    EXPECT_EQ(log.Entries.size(), 1u);
}

// A window state as one update leaves it: one run of glyphs on a line.
FMessageWindow TypedUpdate(std::string_view text, std::uint16_t lineNumber, bool pageTaken = false)
{
    FMessageWindow window;
    const FBytes bytes = EncodeText(text);
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        window.NewGlyphs.push_back({0, bytes[i], static_cast<std::int16_t>(3 * i), 0});
    window.NewRuns.push_back({0, static_cast<std::int32_t>(window.NewGlyphs.size()), 0, lineNumber});
    window.EventPageTaken = pageTaken;
    return window;
}

TEST(MessageLog, TheTwoHundredAndFirstMessageDropsTheFirst)
{
    FMessageLog log;
    log.Capture(FieldWindow0, TypedUpdate("A", 0, true));
    for (int i = 0; i < 200; ++i)
        log.Capture(FieldWindow1, TypedUpdate("b", 0, true));
    ASSERT_EQ(log.Entries.size(), FMessageLog::MostEntries);
    EXPECT_EQ(log.FirstNumber, 1u);
    EXPECT_EQ(EntryText(log.Entries.front()), "b");

    // The first window's text is still on screen; its entry is gone, so its next run opens a new one.
    log.Capture(FieldWindow0, TypedUpdate("C", 1));
    EXPECT_EQ(log.FirstNumber, 2u);
    EXPECT_EQ(EntryText(log.Entries.back()), "C");
    EXPECT_EQ(log.FindSource(FieldWindow0).EntryNumber, 201u);
    // Choices count in the new entry, which holds the window's line 1 as its line 0 only.
    const std::uint64_t revision = log.Revision;
    log.RecordChoice(FieldWindow0, FMessageWindow(), 2);
    EXPECT_EQ(log.Revision, revision);
    log.RecordChoice(FieldWindow0, FMessageWindow(), 1);
    EXPECT_EQ(log.Entries.back().ChosenLine, 0);
}

TEST(MessageLog, ChoicesMarkTheLineOfTheCurrentPage)
{
    // A text whose second page, lines 2 and 3 of the entry, offers the choice.
    FMessageLog log;
    FLoggedWindow window(41, 3, FieldWindow0);
    window.Window.QueueText(EncodeText("Ask\nher{page}Yes\nNo"));
    window.Run(log, 60);
    ASSERT_EQ(LogText(log), (std::vector<std::string>{"Ask|her|Yes|No"}));
    window.Window.ChoiceTag = {0x34, 0x12, 0x07};

    struct FCase
    {
        std::int32_t Choice;
        std::int32_t Chosen; // -1: nothing changes
    };
    for (const FCase& c : std::vector<FCase>{{2, -1}, {-3, -1}, {1, 3}, {0, 2}})
    {
        SCOPED_TRACE(c.Choice);
        const std::uint64_t revision = log.Revision;
        const std::int32_t before = log.Entries[0].ChosenLine;
        log.RecordChoice(FieldWindow0, window.Window, c.Choice);
        EXPECT_EQ(log.Entries[0].ChosenLine, c.Chosen < 0 ? before : c.Chosen);
        EXPECT_EQ(log.Revision, c.Chosen < 0 ? revision : revision + 1);
    }
    EXPECT_EQ(log.Entries[0].ChoiceTag, (std::array<std::uint8_t, 3>{0x34, 0x12, 0x07}));
    // A window that never fed the log has nothing to choose in.
    log.RecordChoice(MessageLogSourceId(MessageLogBattleKind, 0), window.Window, 0);
    EXPECT_EQ(log.Entries[0].ChosenLine, 2);
}

TEST(MessageLog, SourcesAreFoundByTheirWholeId)
{
    FMessageLog log;
    log.FindSource(MessageLogSourceId(MessageLogFieldKind, 2)).LineOffset = 5;
    log.FindSource(MessageLogSourceId(MessageLogBattleKind, 0)).LineOffset = 7;
    EXPECT_EQ(log.FindSource(0x0200).LineOffset, 5);
    EXPECT_EQ(log.FindSource(0x0001).LineOffset, 7);
    EXPECT_EQ(log.FindSource(0x0002).LineOffset, 0) << "the arena's window is a new source";
    EXPECT_EQ(log.Sources.size(), 3u);
    EXPECT_FALSE(log.FindSource(0x0002).Active);
}

} // namespace
} // namespace Varnoth
