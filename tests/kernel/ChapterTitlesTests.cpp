/*
 * Checks how the chapters' title file is split into lines, decoded into titles and grouped into
 * chapters, and how overrides are written into its bytes. Overrides are applied to the raw file
 * first, and the patched bytes are then split, so numbering does not depend on them. Further tests
 * find a chapter from the position of a running script, form display names, and read the file from
 * a disc whose external assets supply overrides or faults. Titles are stored as two-byte codes, a
 * fixed number of slots to a line.
 */
#include "core/disc/DiscFileIndex.h"
#include "core/kernel/ChapterTitles.h"
#include "tests/support/disc/FakeAttachments.h"
#include "tests/support/kernel/ConsoleFixtures.h"
#include "tests/support/text/FontFixtures.h"
#include "tests/support/text/TextFileFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

// The warning that the overrides give against entry N of table "chapters".
std::string Warning(std::int32_t chapter, std::string_view text)
{
    return JoinText("chapters/", chapter, " (chapters.txt line ", chapter, "): ", text);
}

// Joins the parts in order with nothing between them, so that prepared lines can be mixed with raw
// or cut-off bytes.
FBytes Concat(std::initializer_list<FBytes> parts)
{
    FBytes out;
    for (const FBytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(ChapterTitlesTest, EqualNeighboursAreOneChapterAndEmptyLinesCountForNothing)
{
    const FChapterTitles table = SplitChapterTitles(Support::ChapterFile({"A", "A", "B", "", "B", "C"}));
    // Progress counts the lines that have a title: A is 0 and 1, B is 2 and 3, C is 4. The empty
    // line takes no number and does not split B into two chapters.
    const std::vector<FChapterTitle> expected = {{1, 0, "A"}, {2, 2, "B"}, {3, 4, "C"}};
    EXPECT_EQ(table.Entries, expected);
    EXPECT_EQ(table.LineCount, 5);

    struct FCase
    {
        std::uint16_t Progress;
        std::int32_t Chapter;
    };
    // Find gives the last chapter that starts at or before the progress: 3 lies in chapter 2,
    // which starts at 2. Anything past the last line stays in the last chapter, while a table
    // without entries gives null.
    for (const FCase c :
         {FCase{0, 1}, FCase{1, 1}, FCase{2, 2}, FCase{3, 2}, FCase{4, 3}, FCase{7, 3}, FCase{65535, 3}})
    {
        const FChapterTitle* found = table.Find(c.Progress);
        ASSERT_NE(found, nullptr) << c.Progress;
        EXPECT_EQ(found->Number, c.Chapter) << c.Progress;
    }
    EXPECT_EQ(FChapterTitles{}.Find(0), nullptr);
}

TEST(ChapterTitlesTest, LinesOfBlanksOrOneByteCharactersAreEmpty)
{
    // A line of full-width blanks and a line of ASCII are no titles; nor is a lead byte alone at the end.
    const FBytes file = Concat(
        {Support::ChapterLine("", 15), {'A', 'B', ChapterLineEnd}, Support::ChapterLine("Dawn"), {0x82}});
    // Of the four parts just one is a title, so Dawn is chapter 1 at progress 0 even though two
    // lines come before it.
    const FChapterTitles table = SplitChapterTitles(file);
    ASSERT_EQ(table.Entries.size(), 1u);
    EXPECT_EQ(table.Entries[0].Title, "Dawn");
    EXPECT_EQ(table.Entries[0].FirstProgress, 0);
    EXPECT_EQ(table.LineCount, 1);
}

TEST(ChapterTitlesTest, ALineEndInsideATwoByteCodeEndsNoLine)
{
    // 0x82 0x0A is one character: the line goes on to the next line end.
    const FBytes file =
        Concat({{0x82, 0x60, 0x82, 0x0A, 0x82, 0x61, ChapterLineEnd}, Support::ChapterLine("C")});
    // The first line has three two-byte codes, so its length is 6; the line end that closes it is
    // not counted. Searching for the byte 0x0A without regard to codes would have cut the line
    // after three bytes.
    const std::vector<FChapterLine> lines = SplitChapterLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Offset, 0u);
    EXPECT_EQ(lines[0].Length, 6u);
    const FChapterTitles table = SplitChapterTitles(file);
    ASSERT_EQ(table.Entries.size(), 2u);
    EXPECT_EQ(table.Entries[0].Title, "A B"); // the code 82 0A has no character: a blank
}

TEST(ChapterTitlesTest, DecodingStopsAtTheFirstOneByteCharacterAndCutsTrailingBlanks)
{
    struct FCase
    {
        FBytes Line;
        std::string Title;
    };
    // Codes are read in pairs, and a pair without a character becomes a blank. Blanks are cut from
    // the end alone, so the same code disappears after A but remains in front of it.
    const FCase cases[] = {
        {{}, ""},
        {{0x82}, ""},                                  // shorter than a code
        {{0x82, 0x60}, "A"},                           // one code
        {{0x82, 0x60, 0x82}, "A"},                     // a lead byte without its second byte
        {{0x82, 0x60, 'x', 0x82, 0x61}, "A"},          // a one-byte character ends the title
        {{0x82, 0x60, 0x81, 0x40, 0x82, 0x81}, "A a"}, // a blank inside stays
        {{0x82, 0x60, 0x81, 0x40, 0x81, 0x40}, "A"},   // trailing blanks are cut
        {{0x82, 0x60, 0x88, 0x9F}, "A"},               // the last code has no character: a blank, cut
        {{0x88, 0x9F, 0x82, 0x60}, " A"}, // a code without a character at the start stays a blank
    };
    for (const FCase& c : cases)
        EXPECT_EQ(DecodeChapterTitle(c.Line), c.Title) << c.Line.size();
}

TEST(ChapterTitlesTest, OverridesReplaceTitlesThatFitAndComplainAboutTheRest)
{
    const FBytes file = Support::ChapterFile({"A", "A", "B", "", "B", "C"});
    struct FCase
    {
        const char* Name;
        std::map<std::int32_t, std::string> Entries;
        std::vector<std::string> Titles;
        std::vector<std::string> Warnings;
    };
    // One character more than the 15 slots of a full line; "Fifteen letters" is exactly 15 and
    // fits.
    const std::string tooLong(16, 'x');
    const std::string numbered = "names no chapter: they are numbered 1 to 3";
    // A refused title leaves the disc's own in place, so each Titles list still has three entries.
    // Chapter 2 covers two lines of the file, and a fitting override has to replace both, or the
    // chapter would break in two. Numbers that name no chapter are reported in ascending order, -1
    // before 0 before 4.
    const FCase cases[] = {
        {"none", {}, {"A", "B", "C"}, {}},
        {"a short title", {{2, "Dawn"}}, {"A", "Dawn", "C"}, {}},
        {"a title of every slot", {{1, "Fifteen letters"}}, {"Fifteen letters", "B", "C"}, {}},
        // Both lines of chapter 2 complain; the overrides give one warning of a text.
        {"sixteen characters", {{2, tooLong}}, {"A", "B", "C"}, {Warning(2, ChapterTitleComplaint)}},
        {"a character without a code", {{3, "Sea~"}}, {"A", "B", "C"}, {Warning(3, ChapterTitleComplaint)}},
        {"the marks", {{3, "+,-./!\"#%&'():?"}}, {"A", "B", "+,-./!\"#%&'():?"}, {}},
        {"brackets, digits and both cases", {{1, "[]= 09 AZ az"}}, {"[]= 09 AZ az", "B", "C"}, {}},
        {"numbers that name no chapter",
         {{0, "Zero"}, {4, "Four"}, {-1, "Minus"}},
         {"A", "B", "C"},
         {Warning(-1, numbered), Warning(0, numbered), Warning(4, numbered)}},
    };
    for (const FCase& c : cases)
    {
        Support::FWarningCollector warnings;
        const auto overrides = Support::MakeChapterOverrides(c.Entries, warnings.Sink());
        // ParseChapterTitles gives back the file's bytes with the overrides written in, and
        // SplitChapterTitles then reads them as it would the disc's own.
        const FChapterTitles table = SplitChapterTitles(ParseChapterTitles(file, overrides.get()));
        std::vector<std::string> titles;
        for (const FChapterTitle& entry : table.Entries)
            titles.push_back(entry.Title);
        EXPECT_EQ(titles, c.Titles) << c.Name;
        EXPECT_EQ(warnings.Take(), c.Warnings) << c.Name;
        // Numbering follows the disc's lines however they are overridden.
        EXPECT_EQ(table.LineCount, 5) << c.Name;
    }
}

TEST(ChapterTitlesTest, AnOverrideWritesItsCodesAndBlanksOverTheLine)
{
    const FBytes file = Support::ChapterFile({"A", "Shore"});
    const FBytes patched = ParseChapterTitles(file, Support::MakeChapterOverrides({{2, "Dawn"}}).get());
    FBytes expected = file;
    const FBytes dawn = Support::ChapterLine("Dawn");
    // A full line is 15 codes of two bytes and a line end, 31 bytes, so the second line starts at
    // offset 31. Dawn is shorter than Shore: the slots after it have to be filled with blanks, or
    // the final letter of the old title would remain.
    std::copy(dawn.begin(), dawn.end(), expected.begin() + 31);
    EXPECT_EQ(patched, expected);
    // The override of chapter 2 overrides both of its lines; they stay one chapter.
    const FBytes twoLines = Support::ChapterFile({"A", "A"});
    EXPECT_EQ(ParseChapterTitles(twoLines, Support::MakeChapterOverrides({{1, "B"}}).get()),
              Support::ChapterFile({"B", "B"}));
}

TEST(ChapterTitlesTest, WithoutOverridesTheBytesStayAsTheyAre)
{
    // The lone lead byte at the end belongs to no complete line, yet it has to come through
    // unchanged.
    const FBytes file = Concat({Support::ChapterFile({"A", "B"}), {0x82}});
    EXPECT_EQ(ParseChapterTitles(file, nullptr), file);
}

TEST(ChapterTitlesTest, AnOverrideOnAShortLineFitsItsSlots)
{
    // A line of three codes takes at most three characters.
    const FBytes file = Support::ChapterLine("Abc", 3);
    EXPECT_EQ(ParseChapterTitles(file, Support::MakeChapterOverrides({{1, "Xyz"}}).get()),
              Support::ChapterLine("Xyz", 3));
    Support::FWarningCollector warnings;
    // Four characters do not fit three slots. The line is neither lengthened nor given a shortened
    // title: the bytes stay as they were and a warning is given.
    EXPECT_EQ(ParseChapterTitles(file, Support::MakeChapterOverrides({{1, "Wxyz"}}, warnings.Sink()).get()),
              file);
    EXPECT_EQ(warnings.Take(), (std::vector<std::string>{Warning(1, ChapterTitleComplaint)}));
}

TEST(ChapterTitlesTest, NamesOfChaptersAndTheirParts)
{
    // The chapter's first progress, 40, plays no part in the names. Parts are counted from 1, so
    // part 1 becomes the letter a and part 2 the letter b.
    const FChapterTitle chapter{12, 40, "The Ruins"};
    EXPECT_EQ(FormatChapterName(chapter), "Chapter 12: The Ruins");
    EXPECT_EQ(FormatChapterPartName(chapter, 1, "Back"), "Chapter 12a: Back");
    EXPECT_EQ(FormatChapterPartName(chapter, 2, "Again"), "Chapter 12b: Again");
}

TEST(ChapterTitlesTest, ScriptSpotsNeedTheMapTheBytesAndASlotInUse)
{
    FBytes script(400, 0);
    // The spot is a little-endian word, 0x365B at offset 363, followed by the byte 0x04 at 365.
    script[363] = 0x5B;
    script[364] = 0x36;
    script[365] = 0x04;
    FActorScriptSlots free{};
    // The free slots carry the spot's offset too, so a search that compared offsets without
    // looking at the unused bits would wrongly find a chapter.
    for (FActorScriptSlot& slot : free)
        slot = {363, ScriptSlotUnusedBits};
    FActorScriptSlots standing = free;
    // The matching slot is the sixth and, in the first case, belongs to the second actor, so the
    // search has to go past the first of each.
    standing[5] = {363, 0x1C0000};
    FActorScriptSlots elsewhere = free;
    // In use, but one byte before the spot: the offset has to match exactly.
    elsewhere[0] = {362, 0};

    struct FCase
    {
        const char* Name;
        std::int32_t Map;
        bool Running;
        FBytes Script;
        std::vector<FActorScriptSlots> Actors;
        std::int32_t Chapter;
    };
    FBytes otherByte = script;
    otherByte[365] = 0x05;
    // Each case after the first spoils one condition and expects 0, the answer for no chapter. The
    // script cut to 365 bytes still holds the word at 363 and 364 but not the byte after it, so
    // the length check has to cover all three bytes.
    const FCase cases[] = {
        {"standing there", 610, true, script, {free, standing}, 53},
        {"another map", 611, true, script, {free, standing}, 0},
        {"scripts not running", 610, false, script, {standing}, 0},
        {"no script bytes", 610, true, {}, {standing}, 0},
        {"bytes too short for the spot",
         610,
         true,
         FBytes(script.begin(), script.begin() + 365),
         {standing},
         0},
        {"another byte after the word", 610, true, otherByte, {standing}, 0},
        {"only free slots there", 610, true, script, {free}, 0},
        {"a slot in use elsewhere", 610, true, script, {elsewhere}, 0},
        {"no actors", 610, true, script, {}, 0},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(FindChapterAtScriptSpot(c.Map, c.Running, c.Script, c.Actors), c.Chapter) << c.Name;
}

TEST(ChapterTitlesTest, EverySpotOfTheTableIsFound)
{
    for (const FChapterScriptSpot& spot : ChapterScriptSpots)
    {
        // The smallest script that can hold the spot: the word's low byte, its high byte and the
        // byte that follows.
        FBytes script(spot.Offset + 3, 0);
        script[spot.Offset] = static_cast<std::uint8_t>(spot.Word);
        script[spot.Offset + 1] = static_cast<std::uint8_t>(spot.Word >> 8);
        script[spot.Offset + 2] = spot.NextByte;
        FActorScriptSlots slots{};
        // A slot's offset has 16 bits, so the cast keeps the table's value only up to 65535. A
        // flags value of 0 marks the slot as in use.
        slots[0] = {static_cast<std::uint16_t>(spot.Offset), 0};
        const std::vector<FActorScriptSlots> actors = {slots};
        // Two spots with the same map, offset and bytes but different chapters would make this
        // fail for one of them, since the search gives a single chapter.
        EXPECT_EQ(FindChapterAtScriptSpot(spot.Map, true, script, actors), spot.Chapter);
    }
}

TEST(ChapterTitlesTest, ProgressChapters)
{
    std::vector<std::int32_t> found;
    // Scanning from -1 to 99 also shows that the numbers between the listed ones, such as 58 to 60
    // and 64, are refused.
    for (std::int32_t chapter = -1; chapter < 100; ++chapter)
        if (IsProgressChapter(chapter))
            found.push_back(chapter);
    EXPECT_EQ(found, (std::vector<std::int32_t>{57, 61, 62, 63, 65, 67}));
}

TEST(ChapterTitlesTest, TheDiscsFileIsReadWithItsOverrides)
{
    Support::FConsoleDiscSpec spec;
    spec.ChapterTitles = Support::ChapterFile({"A", "B"});
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(Support::MakeConsoleDisc(spec));
    ASSERT_TRUE(opened) << opened.ErrorText();
    // The disc's external assets bring the overrides.
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    Support::FWarningCollector warnings;
    // ReadChapterTitles is not handed any overrides; it gets them through the disc, so the assets
    // have to be set before the read. Entry 2 replaces B, and entry 5 names no chapter in a file
    // of two.
    assets->SetMessageOverrides(Support::MakeChapterOverrides({{2, "Sea"}, {5, "Far"}}, warnings.Sink()));
    opened->Disc.SetExternalAssets(assets);
    const TResult<FChapterTitles> table = ReadChapterTitles(opened->Disc, opened->Index);
    ASSERT_TRUE(table) << table.ErrorText();
    const std::vector<FChapterTitle> expected = {{1, 0, "A"}, {2, 1, "Sea"}};
    EXPECT_EQ(table->Entries, expected);
    EXPECT_EQ(warnings.Take(),
              (std::vector<std::string>{Warning(5, "names no chapter: they are numbered 1 to 2")}));

    // The titles are still set in the spec, but this flag leaves their file off the disc. The read
    // then gives an error, not an empty table.
    spec.NoChapters = true;
    TResult<Support::FOpenedGameDisc> without = Support::OpenGameDisc(Support::MakeConsoleDisc(spec));
    ASSERT_TRUE(without) << without.ErrorText();
    EXPECT_EQ(ReadChapterTitles(without->Disc, without->Index).ErrorText(),
              "the disc lacks the chapters' titles");
}

TEST(ChapterTitlesTest, AFaultOfTheReadIsPassedOn)
{
    Support::FConsoleDiscSpec spec;
    spec.ChapterTitles = Support::ChapterFile({"A"});
    // The builder is kept in a variable because it is asked below for the record number of the
    // titles' file.
    const Support::FGameDiscBuilder builder = Support::MakeConsoleDisc(spec);
    TResult<Support::FOpenedGameDisc> opened = Support::OpenGameDisc(builder);
    ASSERT_TRUE(opened) << opened.ErrorText();
    auto assets = std::make_shared<Support::FFakeExternalAssets>();
    assets->FailRecord(builder.RecordOf(ChapterTitlesDirectory, ChapterTitlesFile), "no such asset");
    opened->Disc.SetExternalAssets(assets);
    const TResult<FChapterTitles> table = ReadChapterTitles(opened->Disc, opened->Index);
    ASSERT_FALSE(table);
    // The asset's message is searched for within the error text, so the reader may add words of
    // its own around it.
    EXPECT_NE(table.ErrorText().find("no such asset"), std::string_view::npos) << table.ErrorText();
}

} // namespace
} // namespace Varnoth
