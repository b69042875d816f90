// Message tables rebuilt with the player's text overrides: the window sizes of each kind of table, the
// doubts about a text reported once each with the override's place, the checks of the windows the game
// modes open, and the disc's external overrides reaching the tables and the font as they load.

#include "core/text/MessageOverrides.h"

#include "core/text/MesFontSheet.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// A message with the window bytes it is given.
FEncodedMessage Message(std::string_view text, int width, int lines)
{
    // Only the text is encoded here; the window bytes come from the caller and need not fit it,
    // which lets a test give a message a window too small or too large.
    std::optional<FBytes> bytes = EncodeMessageText(text);
    EXPECT_TRUE(bytes) << text;
    // A text that cannot be encoded has already failed the test; a lone zero, the empty message,
    // lets it run on without reading an empty optional. The sizes are cut to one byte each, so
    // they have to stay below 256.
    return {bytes.value_or(FBytes{0}), static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(lines)};
}

// A message sized by its own text.
FEncodedMessage Sized(std::string_view text)
{
    const std::optional<FEncodedMessage> message = EncodeMessageWithSize(text);
    EXPECT_TRUE(message) << text;
    return message.value_or(FEncodedMessage{});
}

// For messages that fit into one table together; the table is taken straight out of the optional.
FBytes Table(const std::vector<FEncodedMessage>& messages)
{
    return *MakeMessageTable(messages);
}

// One file "a.txt" of messages, each written as the export writes them.
struct FOverrideSet
{
    // Declared before the overrides, so it is destroyed after them: they keep its sink and may
    // warn through it at any later time.
    Support::FWarningCollector Warnings;
    std::shared_ptr<const FMessageOverrides> Overrides;

    explicit FOverrideSet(std::initializer_list<std::pair<std::string, std::string>> messages,
                          FGlyphWidthMap widths = {})
    {
        const std::vector<std::pair<std::string, std::string>> list(messages);
        Overrides = Support::MakeTestOverrides(list, Warnings.Sink(), std::move(widths));
        // The texts themselves must raise no doubt. Taking the warnings also empties the
        // collector, so what a test takes later comes from the step it checks.
        EXPECT_TRUE(Warnings.Take().empty());
    }
};

// Makes a text of a wanted width: 36 letters need a window 72 wide.
std::string Narrow(std::size_t count)
{
    return std::string(count, 'A'); // every capital is 2 units wide
}

// The table's size bytes and texts, message by message.
struct FRebuiltMessage
{
    int Width;
    int Lines;
    std::string Text;

    // Lets whole lists of messages be compared at once.
    friend bool operator==(const FRebuiltMessage&, const FRebuiltMessage&) = default;
};
// Reads a table back through the parser, so the tests compare what a reader of the rebuilt table
// gets and not its raw bytes.
std::vector<FRebuiltMessage> Messages(const FBytes& table)
{
    std::vector<FRebuiltMessage> messages;
    const TResult<FMessageTable> parsed = FMessageTable::Parse(table);
    EXPECT_TRUE(parsed);
    // A table that cannot be parsed gives an empty list, and the loop condition keeps its missing
    // value from being read.
    for (std::int32_t i = 0; parsed && i < static_cast<std::int32_t>(parsed->Count()); ++i)
        messages.push_back(
            {parsed->WindowWidth(i), parsed->WindowLines(i), DecodeMessageText(parsed->GetMessage(i))});
    return messages;
}

TEST(OverrideTables, WindowSizesByKindOfTable)
{
    struct FCase
    {
        const char* Name;
        // Its window bytes are chosen apart from its text, since the field's rule depends on the
        // difference between the two.
        FEncodedMessage Disc;
        std::string Override;
        EOverrideFit Fit;
        // When the override is rejected, this holds the disc's text and window.
        FRebuiltMessage Expected; // of message 1
        std::vector<std::string> Warnings;
    };
    const std::string place = "menu/1 (a.txt line 1): ";
    // In the field the window changes by as much as the text does. "A" for "ABCD" is 6 units
    // narrower, so the window of 9 becomes 3; a second line adds one to the 2 lines of another. A
    // window already smaller than its disc text is left alone. A text is rejected only when the
    // new window passes both the field's limit and the disc's own: 78 is more than 70 but passes
    // within a disc window of 80. The other two kinds keep the disc's window bytes, and the last
    // one only warns.
    const std::vector<FCase> cases = {
        {"the field: two units wider",
         Message("ABCD", 8, 1),
         "ABCDE",
         EOverrideFit::FieldWindow,
         {10, 1, "ABCDE"},
         {}},
        {"the field: a line more",
         Message("AB", 8, 2),
         "AB\nCD",
         EOverrideFit::FieldWindow,
         {8, 3, "AB\nCD"},
         {}},
        {"the field: narrower shrinks the window",
         Message("ABCD", 9, 1),
         "A",
         EOverrideFit::FieldWindow,
         {3, 1, "A"},
         {}},
        {"the field: a disc window smaller than its text stays",
         Message("ABCD", 6, 1),
         "ABCDEFGH",
         EOverrideFit::FieldWindow,
         {6, 1, "ABCDEFGH"},
         {}},
        {"the field: past the field's 70 and the disc's 60",
         Message(Narrow(30) + "\nA\nA\nA", 60, 4),
         Narrow(36) + "\nA\nA\nA",
         EOverrideFit::FieldWindow,
         {60, 4, Narrow(30) + "\nA\nA\nA"},
         {place +
          "needs a window of 72 x 4, larger than the field draws (70 x 13) and the disc's (60 x 4): the "
          "disc's text is kept"}},
        {"the field: within a disc window of 80",
         Message(Narrow(40) + "\nA\nA\nA", 80, 4),
         Narrow(39) + "\nA\nA\nA",
         EOverrideFit::FieldWindow,
         {78, 4, Narrow(39) + "\nA\nA\nA"},
         {}},
        {"the field: past 13 lines",
         Message("A\nA", 4, 2),
         "A\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA\nA",
         EOverrideFit::FieldWindow,
         {4, 2, "A\nA"},
         {place +
          "needs a window of 4 x 14, larger than the field draws (70 x 13) and the disc's (4 x 2): the "
          "disc's text is kept"}},
        {"the battle events: the disc's window, unchecked",
         Message("AB", 4, 1),
         Narrow(60) + "\nA\nA",
         EOverrideFit::DiscWindow,
         {4, 1, Narrow(60) + "\nA\nA"},
         {}},
        {"other tables: more lines than any of the table",
         Message("AB", 4, 1),
         "A\nB\nC\nD\nE",
         EOverrideFit::LargestOfTable,
         {4, 1, "A\nB\nC\nD\nE"},
         {place + "is 2 x 5, larger than any of its table on the disc (8 x 2): it may not fit where the game "
                  "shows it"}},
        {"other tables: within the largest",
         Message("AB", 4, 1),
         "ABCD\nE",
         EOverrideFit::LargestOfTable,
         {4, 1, "ABCD\nE"},
         {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FOverrideSet set({{"menu/1", c.Override}});
        // Message 0 is the table's largest window by far: 8 x 2 (or the case's own, when larger).
        const FBytes table = Table({Sized("ABCD\nA"), c.Disc, Sized("B")});
        // Message 1 is the only one with an override, so its neighbours have to come through
        // unchanged.
        const std::optional<FOverriddenTable> rebuilt =
            FMessageOverrides::ApplyToTable(set.Overrides, "menu", table, c.Fit);
        // Checked ahead of the branch below, because a rejected text has to give its warning too.
        EXPECT_EQ(set.Warnings.Take(), c.Warnings);
        // Expecting a text other than the override marks the cases in which the override is
        // rejected.
        if (c.Expected.Text != c.Override)
        {
            EXPECT_FALSE(rebuilt) << "the only override is rejected: the disc's table is used";
            continue;
        }
        ASSERT_TRUE(rebuilt);
        EXPECT_EQ(Messages(rebuilt->TableBytes),
                  (std::vector<FRebuiltMessage>{{8, 2, "ABCD\nA"}, c.Expected, {2, 1, "B"}}));
        // The numbers of the messages that were replaced, so later checks can tell them from the
        // disc's.
        EXPECT_EQ(rebuilt->Replaced, (std::vector<std::int32_t>{1}));
        // The sizes are those the disc's texts need, not the window bytes stored with them: "ABCD"
        // in a window of 9 is kept as 8 x 1. They stand in the same order as the replaced numbers.
        EXPECT_EQ(rebuilt->DiscSizes,
                  (std::vector<std::uint64_t>{MeasureMessageWindow(c.Disc.Bytes).Packed()}));
        EXPECT_EQ(rebuilt->TableName, "menu");
        // The table holds on to the overrides it was built from, so later checks can still name a
        // text's place and warn.
        EXPECT_EQ(rebuilt->Overrides, set.Overrides);
    }
}

// Differences in codes may be what the player wants, so they bring a warning but do not keep the
// text out.
TEST(OverrideTables, TextsThatInsertPageOrEndOtherwiseAreUsedWithAWarning)
{
    struct FCase
    {
        const char* Name;
        std::string Disc;
        std::string Override;
        std::string Warning; // empty: none
    };
    // A text has one page more than it has {page} marks, so "A{page}B{page}C" has 3. Several
    // differences of one message are joined into a single warning. {close} and {auto} count as the
    // same kind of ending whatever their bytes are, so the last case is silent.
    const std::vector<FCase> cases = {
        {"the same codes", "Hi {name 01}{page}x", "Yo {name 01}{page}y", ""},
        {"a name dropped", "Hi {name 01}", "Hi", "it lacks the disc's {name 01} (it is used)"},
        {"a name added and another dropped", "{number 00}", "{number 01}",
         "it lacks the disc's {number 00}; it has a {number 01} the disc's lacks (it is used)"},
        {"a page more", "A{page}B", "A{page}B{page}C", "it has 3 pages where the disc's has 2 (it is used)"},
        {"a name dropped and a page more", "A{name 01}{page}B", "A{page}B{page}C",
         "it lacks the disc's {name 01}; it has 3 pages where the disc's has 2 (it is used)"},
        {"the disc's closes itself", "Bye{close 1E}", "Bye",
         "the disc's ends by itself ({close} or {auto}) and it doesn't (it is used)"},
        {"the override advances itself", "Bye", "Bye{auto 10}",
         "it ends by itself ({close} or {auto}) and the disc's doesn't (it is used)"},
        {"both end by themselves, differently", "A{close 01}", "A{auto 02}", ""},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FOverrideSet set({{"field/5/0", c.Override}});
        // With the fit used here the size is not checked, so each warning can only be about the
        // codes.
        const FBytes table = Table({Message(c.Disc, 60, 4)});
        // Holds for the cases with a warning too: the text is used all the same.
        ASSERT_TRUE(
            FMessageOverrides::ApplyToTable(set.Overrides, "field/5", table, EOverrideFit::DiscWindow));
        const std::vector<std::string> expected =
            c.Warning.empty() ? std::vector<std::string>{}
                              : std::vector<std::string>{"field/5/0 (a.txt line 1): " + c.Warning};
        EXPECT_EQ(set.Warnings.Take(), expected);
    }
}

TEST(OverrideTables, NumbersPastTheTableAndTablesTooLarge)
{
    FOverrideSet set({{"field/2/1", "One"},
                      {"field/2/40", "Forty"},
                      {"field/3/0", Narrow(40000)},
                      {"field/3/1", Narrow(40000)},
                      {"field/4/9", "Nine"}});
    Support::FWarningCollector& warnings = set.Warnings;
    // Numbers 0 to 29, so 1 names a message and 40 does not.
    std::vector<FEncodedMessage> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.push_back(Sized("M"));
    const std::optional<FOverriddenTable> two =
        FMessageOverrides::ApplyToTable(set.Overrides, "field/2", Table(thirty), EOverrideFit::DiscWindow);
    ASSERT_TRUE(two);
    // The override that names no message is left out, and the good one beside it is still used.
    EXPECT_EQ(two->Replaced, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(warnings.Take(),
              (std::vector<std::string>{"field/2/40 (a.txt line 5): names no message: the table has 30"}));

    // Two long texts push the third message past the reach of a table's 16-bit offsets.
    EXPECT_FALSE(FMessageOverrides::ApplyToTable(
        set.Overrides, "field/3", Table({Sized("A"), Sized("B"), Sized("C")}), EOverrideFit::DiscWindow));
    // One warning for the whole table, at the place of its first override. The texts together are
    // more than 80000 bytes, where 16 bits reach 65535, so the table falls back to the disc's as a
    // whole.
    EXPECT_EQ(warnings.Take(),
              (std::vector<std::string>{"field/3/0 (a.txt line 9): makes its table larger than the "
                                        "64 KiB a table can hold: the disc's text of the table is "
                                        "kept"}));

    // Nothing replaced: the disc's table.
    EXPECT_FALSE(FMessageOverrides::ApplyToTable(set.Overrides, "field/4", Table({Sized("A")}),
                                                 EOverrideFit::DiscWindow));
    EXPECT_EQ(warnings.Take(),
              (std::vector<std::string>{"field/4/9 (a.txt line 17): names no message: the table has 1"}));
}

TEST(OverrideTables, NoRebuildWithoutOverridesForAValidTable)
{
    FOverrideSet set({{"menu/0", "New"}});
    const FBytes table = Table({Sized("Old")});
    EXPECT_FALSE(FMessageOverrides::ApplyToTable(nullptr, "menu", table, EOverrideFit::LargestOfTable));
    // The set has overrides, but none for this table.
    EXPECT_FALSE(
        FMessageOverrides::ApplyToTable(set.Overrides, "battle", table, EOverrideFit::LargestOfTable));
    // A single byte is too short even for one 16-bit offset.
    EXPECT_FALSE(
        FMessageOverrides::ApplyToTable(set.Overrides, "menu", FBytes{0x01}, EOverrideFit::LargestOfTable));
    EXPECT_FALSE(FMessageOverrides::ApplyToTable(set.Overrides, "menu", FBytes{0x05, 0x00, 0, 0},
                                                 EOverrideFit::LargestOfTable))
        << "offsets past the bytes";
    // The member function gives the rebuilt bytes alone, without the record of what was replaced.
    const std::optional<FBytes> bytes =
        set.Overrides->RebuildTable("menu", table, EOverrideFit::LargestOfTable);
    ASSERT_TRUE(bytes);
    // The 6 x 1 window is the one made for "Old": this kind of table keeps the disc's window
    // bytes.
    EXPECT_EQ(Messages(*bytes), (std::vector<FRebuiltMessage>{{6, 1, "New"}}));
    // The unreadable tables above were turned down without a warning.
    EXPECT_TRUE(set.Warnings.Take().empty());
}

// Game modes may load the same table many times, and the player should not get the same line with
// every load.
TEST(OverrideTables, EachWarningOnceHoweverOftenTablesAreRebuilt)
{
    FOverrideSet set({{"field/7/0", "Hi"}, {"field/7/9", "Gone"}});
    const FBytes table = Table({Message("Hi {name 01}", 20, 1)});
    // The table is still rebuilt on every pass; only the warnings are held back after the first.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            FMessageOverrides::ApplyToTable(set.Overrides, "field/7", table, EOverrideFit::FieldWindow));
    EXPECT_EQ(set.Warnings.Take(), (std::vector<std::string>{
                                       "field/7/0 (a.txt line 1): it lacks the disc's {name 01} (it is used)",
                                       "field/7/9 (a.txt line 5): names no message: the table has 1"}));
    // The game modes' own complaints take the same path: with the place when the table has the override.
    set.Overrides->Warn("chapters", 3, "names no chapter");
    // The same table, number and words as the call before, so nothing is added.
    set.Overrides->Warn("chapters", 3, "names no chapter");
    // The static form takes the pointer itself, so a caller without overrides needs no check of
    // its own, as the null in the next call shows.
    FMessageOverrides::Warn(set.Overrides, "field/7", 0, "a title that cannot be used");
    FMessageOverrides::Warn(nullptr, "field/7", 0, "nobody hears this");
    // chapters/3 has no override, so there is no file to name, and the warning gives the id alone.
    EXPECT_EQ(set.Warnings.Take(),
              (std::vector<std::string>{"chapters/3: names no chapter",
                                        "field/7/0 (a.txt line 1): a title that cannot be used"}));
}

TEST(OverrideTables, WindowsTheGameModesOpen)
{
    // Both texts need 24 x 3; only the disc's texts they replace differ.
    FOverrideSet set({{"field/8/0", Narrow(12) + "\nA\nA"}, {"field/8/1", Narrow(12) + "\nA\nA"}});
    const FBytes table = Table(
        {Message(Narrow(9) + "\nA", 60, 3), Message(Narrow(11) + "\nA\nA", 60, 3), Message("Kept", 60, 1)});
    // Adds no warning of its own. The first text is 6 wider and one line longer than the disc's 18
    // x 2, so its window goes from 60 x 3 to 66 x 4, within the field's 70 x 13.
    const std::optional<FOverriddenTable> rebuilt =
        FMessageOverrides::ApplyToTable(set.Overrides, "field/8", table, EOverrideFit::FieldWindow);
    ASSERT_TRUE(rebuilt);
    // The bytes to be measured, given to every case, even to message 2, which shows that the
    // number decides whether anything is said.
    const FBytes need = *EncodeMessageText(Narrow(12) + "\nA\nA");
    struct FCase
    {
        std::int32_t Number;
        // The window that the game mode opens, which need not be the one stored in the table.
        std::int32_t Width, Lines;
        std::vector<std::string> Warnings;
    };
    // A warning needs two things: the override does not fit, and the disc's text did. Message 0
    // replaces an 18 x 2 text that fits both 20 x 3 and 30 x 2, so 24 units are too wide for the
    // first and 3 lines too many for the second. A window of exactly 24 x 3 is enough.
    const std::vector<FCase> cases = {
        {0,
         20,
         3,
         {"field/8/0 (a.txt line 1): is 24 x 3, larger than the 20 x 3 window it opens in: shorten or break "
          "its lines"}},
        {1, 20, 3, {}}, // the disc's text (22 x 3) did not fit either
        {0, 24, 3, {}},
        {0,
         30,
         2,
         {"field/8/0 (a.txt line 1): is 24 x 3, larger than the 30 x 2 window it opens in: shorten or break "
          "its lines"}},
        {2, 2, 1, {}}, // not replaced
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(JoinText(c.Number, ": ", c.Width, " x ", c.Lines));
        // Called on one table for all cases; the two warnings for message 0 differ in their words,
        // so neither is held back as a repeat.
        CheckMessageFitsWindow(*rebuilt, c.Number, need, c.Width, c.Lines);
        EXPECT_EQ(set.Warnings.Take(), c.Warnings);
    }

    // Exactly as wide as the screen still fits; 71 below is the first width that does not.
    CheckMessageFitsScreen(*rebuilt, 0, 70, 70);
    EXPECT_TRUE(set.Warnings.Take().empty());
    CheckMessageFitsScreen(*rebuilt, 2, 90, 70);
    EXPECT_TRUE(set.Warnings.Take().empty()) << "not replaced";
    CheckMessageFitsScreen(*rebuilt, 0, 71, 70);
    EXPECT_EQ(set.Warnings.Take(),
              (std::vector<std::string>{
                  "field/8/0 (a.txt line 1): opens a window 71 wide with what it shows beside "
                  "its text (a face), where the screen holds 70: it runs off the screen's "
                  "edge. Shorten or break its lines"}));
    CheckMessageFitsWindow(FOverriddenTable{}, 0, need, 1, 1); // no overrides: nothing to say
}

TEST(OverrideTables, CodeScansAndTheirComparison)
{
    // The scan does not stop at {close}: the {page} after it still counts, which makes two marks
    // and so three pages. {Circle} inserts nothing that could be lost, so it is not collected.
    FMessageCodeScan scan =
        ScanMessageCodes("{name 01}A{page}{item}{Circle}{table 02 03}{close 1E}{page}{digits 05");
    EXPECT_EQ(scan.Pages, 3);
    EXPECT_TRUE(scan.EndsByItself);
    // Marks are kept with their bytes, so {name 01} and {name 02} would count as different. The
    // set sorts them, so their order in the text plays no part in a comparison.
    EXPECT_EQ(scan.Inserting, (std::set<std::string>{"{item}", "{name 01}", "{table 02 03}"}))
        << "an unclosed brace ends the scan";
    EXPECT_EQ(ScanMessageCodes("plain"), FMessageCodeScan{});
    EXPECT_EQ(CompareOverrideText(scan, scan), "");
    EXPECT_EQ(FormatWindowSize(72, 4), "72 x 4");
    // The struct has its lines first and its width second, the other way round from the two
    // numbers above; the words put the width first in both.
    EXPECT_EQ(FormatWindowSize(FMessageWindowNeed{13, 70}), "70 x 13");
}

// Eight threads send 1600 warnings through one set, many of them the same, so the check for
// repeats and the hand-over to the sink have to hold together across threads.
TEST(MessageOverrideThreads, EveryDistinctWarningReachesTheSinkOnce)
{
    FOverrideSet set({{"field/1/0", "x"}});
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&set, t]
            {
                // For one number a thread reaches four values of i, 50 apart, and 50 leaves 1 when
                // divided by 7, so it sends four doubts in a row out of the seven. The shift by t
                // makes the threads overlap and cover all seven between them.
                for (int i = 0; i < 200; ++i)
                    set.Overrides->Warn("field/1", i % 50, JoinText("doubt ", (i + t) % 7));
            });
    // The warnings may be counted only once no thread can add another.
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> warnings = set.Warnings.Take();
    // A set drops repeats, so equal sizes mean that no warning came twice; the next line makes
    // sure that none was lost.
    EXPECT_EQ(std::set<std::string>(warnings.begin(), warnings.end()).size(), warnings.size());
    EXPECT_EQ(warnings.size(), 50u * 7u);
}

TEST(ResolveMessage, TheDiscsExternalOverridesWhenInUse)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(
        Support::MakeFontDisc(Support::BuildMesFontFile(), Support::MakeTestNameTables()));
    ASSERT_TRUE(opened) << opened.ErrorText();
    const FBytes table = Table({Sized("Old")});
    // The same call on the same disc gives a table further down, once assets are set: the disc is
    // asked on each call.
    EXPECT_FALSE(ResolveMessage(opened->Disc, "menu", table, EOverrideFit::LargestOfTable))
        << "no external assets";

    FOverrideSet set({{"menu/0", "New"}});
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    // The fake assets share the set's overrides, so warnings would still end in its collector.
    assets->SetMessageOverrides(set.Overrides);
    opened->Disc.SetExternalAssets(assets);
    const std::optional<FOverriddenTable> rebuilt =
        ResolveMessage(opened->Disc, "menu", table, EOverrideFit::LargestOfTable);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(Messages(rebuilt->TableBytes), (std::vector<FRebuiltMessage>{{6, 1, "New"}}));
}

TEST(ResolveMessage, FontsLoadedFromTheDiscTakeItsFontSheetAndNameOverrides)
{
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(
        Support::MakeFontDisc(Support::BuildMesFontFile(), Support::MakeTestNameTables()));
    ASSERT_TRUE(opened) << opened.ErrorText();
    // Replaces one name of table 3, so that its neighbour can show that the rest stays the disc's.
    FOverrideSet set({{"names/3/1", "Moniker"}});
    FRgbaImage picture = Support::BlankFontSheetPicture(1);
    // One pixel in the top left corner of the cell, so the glyph's rows are easy to tell in
    // advance.
    Support::SetFontSheetPixel(picture, 1, 81, 0, 0); // cell 81 holds code 0x61
    TResult<std::shared_ptr<const FMesFontSheet>> sheet = ReadMesFontSheet("61\t81\t8\n", &picture, {});
    ASSERT_TRUE(sheet) << sheet.ErrorText();
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    assets->SetMessageOverrides(set.Overrides);
    assets->SetFontSheet(*sheet);
    // Has to come before the font is loaded, as the loading is what takes the sheet and the names
    // from the assets.
    opened->Disc.SetExternalAssets(assets);

    const TResult<FMesFont> font = LoadMessageFont(opened->Disc, opened->Index, opened->Executable);
    ASSERT_TRUE(font) << font.ErrorText();
    const std::uint16_t code = FGlyphCode::OneByte(0x61).FontValue();
    // The leftmost pixel is the highest bit of a row, so the first row is 0x8000 and the rows left
    // out here are zero.
    EXPECT_EQ(font->GlyphRows(code), (FGlyphRows{0x8000}));
    EXPECT_EQ(font->GlyphWidthClass(code), 2);
    EXPECT_EQ(DecodeMessageText(font->NameTables().GetMessage(3, 1)), "Moniker");
    EXPECT_EQ(DecodeMessageText(font->NameTables().GetMessage(3, 0)), "Name 3");

    // The caller's own inputs come first.
    FMesFontInputs none;
    // An empty set still counts as given: it takes the place of the disc's overrides, where
    // leaving the pointer unset would let them in.
    const FMessageOverrides empty;
    // Points to the local above, which therefore has to live until the loading is done.
    none.TextOverrides = &empty;
    const TResult<FMesFont> plain =
        LoadMessageFont(opened->Disc, opened->Index, opened->Executable, BuiltInMesFontCatalogue(), none);
    ASSERT_TRUE(plain) << plain.ErrorText();
    // The disc's own name again, although the assets with "Moniker" are still set.
    EXPECT_EQ(DecodeMessageText(plain->NameTables().GetMessage(3, 1)), "Alias 3");
    EXPECT_EQ(plain->GlyphWidthClass(code), 2) << "the disc's font sheet still applies";
}

} // namespace
} // namespace Varnoth
