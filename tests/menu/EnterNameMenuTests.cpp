/*
 * Drives the Enter Name screen through a menu harness and checks the stored names, the cursor, the
 * grid and the drawn packets. The glyph table, grid and target records are built here, so their
 * values are known. A bench joins them to the harness: names and table edits go in first, then
 * come Open, WaitForGrid, the presses and RunToEnd, after which the records are read. The screen
 * has two forms: form A edits the stored name in place, while the other form starts from blank
 * places and drops the stored text at the first change.
 */
#include "core/menu/EnterNameMenu.h"

#include "core/formats/TimImage.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "core/state/GameRecord.h"
#include "core/state/GameState.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFont.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/StateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The game pad word's buttons.
constexpr std::uint16_t PadL1 = 0x0004;
constexpr std::uint16_t PadR1 = 0x0008;
constexpr std::uint16_t PadCircle = 0x0020;
constexpr std::uint16_t PadCross = 0x0040;
constexpr std::uint16_t PadSelect = 0x0100;
constexpr std::uint16_t PadStart = 0x0800;
constexpr std::uint16_t PadUp = 0x1000;
constexpr std::uint16_t PadRight = 0x2000;
constexpr std::uint16_t PadDown = 0x4000;
constexpr std::uint16_t PadLeft = 0x8000;

// The test's name-character table: 0x0F the empty place (glyph byte 0, which ends a text), 0x1C the
// blank (the game text's space), 0x20-0x39 "A"-"Z" and 0x3A-0x53 "a"-"z" as one-byte glyphs, every other
// index below 0x54 a two-byte glyph FE (0x80 + index) that no name uses; nothing from 0x54 on.
constexpr std::uint16_t FirstCapital = 0x20;
constexpr std::uint16_t FirstSmall = 0x3A;
constexpr std::uint16_t TableEntries = 0x54;
constexpr std::uint8_t MissingCode = 0x60; // a grid code past the table's end
constexpr std::uint8_t Space = 0x10;

std::uint8_t GlyphOf(char c)
{
    // Both a character without a glyph and one that needs a lead byte throw, so a slip in a test's
    // text fails at once and does not store a wrong name.
    const std::optional<FGlyphCode> glyph = CharacterToGlyphCode(c);
    if (!glyph || glyph->Lead != 0)
        throw std::invalid_argument("no one-byte glyph");
    return glyph->Code;
}

// A name as game text bytes (one-byte glyphs); "_" stands for the game text's space.
FBytes TextOf(std::string_view text)
{
    FBytes bytes;
    for (const char c : text)
        bytes.push_back(c == '_' ? Space : GlyphOf(c));
    return bytes;
}

std::vector<FShiftJisPair> NameTableEntries()
{
    std::vector<FShiftJisPair> entries;
    for (std::uint16_t i = 0; i < TableEntries; ++i)
    {
        // The default pair's second bytes run from 0x80 to 0xD3, so a lookup of 0xEE finds no
        // entry. A one-byte glyph is stored with a first byte of 0: index 0x21 becomes 0 and the
        // glyph of B.
        FShiftJisPair pair{0xFE, static_cast<std::uint8_t>(0x80 + i)};
        if (i == NameCode::Empty)
            pair = {0, 0};
        else if (i == NameCode::Blank)
            pair = {0, Space};
        else if (i >= FirstCapital && i < FirstCapital + 26)
            pair = {0, GlyphOf(static_cast<char>('A' + (i - FirstCapital)))};
        else if (i >= FirstSmall && i < FirstSmall + 26)
            pair = {0, GlyphOf(static_cast<char>('a' + (i - FirstSmall)))};
        entries.push_back(pair);
    }
    return entries;
}

FMessageTableSet MakeNameTables(const std::vector<FShiftJisPair>& entries = NameTableEntries())
{
    // A set that does not parse throws here: codes without a table entry add no text, so going on
    // without tables would make a test fail far from the cause.
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(MakeTestNameTableSet(entries));
    if (!set)
        throw std::runtime_error("the name tables did not parse");
    return std::move(*set);
}

std::uint8_t Capital(char c)
{
    // Holds for A-Z only, as nothing checks the range: Y is 0x20 + 24 = 0x38.
    return static_cast<std::uint8_t>(FirstCapital + (c - 'A'));
}
std::uint8_t Small(char c)
{
    // z is 0x3A + 25 = 0x53, the table's last index.
    return static_cast<std::uint8_t>(FirstSmall + (c - 'a'));
}

// The grid: group 9 gc + r holds columns 6 gc to 6 gc + 4 of row r, its sixth byte a gap (0xCF) or, in
// the last column of groups, the row end (0xFF). Rows 0-4:
//   columns 0-4    A-Y
//   columns 6-10   Z, a-x
//   columns 12-16  row 0 "y z . . .", row 1 the missing code at column 12, row 2 an empty gap (0x0F) at
//                  column 14, row 3 a gap (0xCF) at column 15; the rest blanks (0x1C)
//   columns 18-22  blanks, the end cell at (22, 4)
// Rows 5-8 are empty places; the caption numbers 40-43 follow.
FBytes MakeGrid()
{
    // 4 groups x 9 rows x 6 bytes make 216, and the four caption numbers fill bytes 216-219.
    FBytes grid(220, NameCode::Empty);
    // Takes the column first, unlike the menu's GridCell, and returns a reference so that a cell
    // can be set. Columns run in groups of six: (22, 4) is byte 4 + 24 + 162 = 190. There is no
    // range check.
    const auto cell = [&grid](std::int32_t column, std::int32_t row) -> std::uint8_t&
    { return grid[static_cast<std::size_t>(column % 6 + 6 * row + 54 * (column / 6))]; };
    for (std::int32_t row = 0; row < 9; ++row)
        for (std::int32_t gc = 0; gc < 4; ++gc)
            cell(6 * gc + 5, row) = gc == 3 ? NameCode::RowEnd : NameCode::Gap;
    // 25 letters fill rows 0-4 of one group before the next group starts: k = 25 is Z at (6, 0),
    // and k = 49 is x at (10, 4).
    for (std::int32_t k = 0; k < 50; ++k)
    {
        const std::int32_t column = (k / 25) * 6 + k % 5;
        const std::int32_t row = (k % 25) / 5;
        cell(column, row) =
            k < 26 ? Capital(static_cast<char>('A' + k)) : Small(static_cast<char>('a' + k - 26));
    }
    // The blanks go in first; the special cells below overwrite some of them, so the order
    // matters.
    for (std::int32_t row = 0; row < 5; ++row)
        for (std::int32_t column : {12, 13, 14, 15, 16, 18, 19, 20, 21, 22})
            cell(column, row) = static_cast<std::uint8_t>(NameCode::Blank);
    cell(12, 0) = Small('y');
    cell(13, 0) = Small('z');
    cell(12, 1) = MissingCode;
    cell(14, 2) = static_cast<std::uint8_t>(NameCode::Empty);
    cell(15, 3) = NameCode::Gap;
    cell(22, 4) = static_cast<std::uint8_t>(NameCode::End);
    for (std::size_t k = 0; k < 4; ++k)
        grid[216 + k] = static_cast<std::uint8_t>(40 + k);
    return grid;
}

// Name n's targets: n, 30 - n and 21 + n % 10 for n up to 20 (table bytes 32 + 3n ...), all inside the
// name table; faces of names 11-19: n - 11 (table bytes 0-8), name 20's face 7.
FBytes MakeNameEntryTable()
{
    // 21 names with 3 targets each follow the 32 leading bytes. Name 3 has bytes 41-43 with 3, 27
    // and 24, the records the first confirm test looks at.
    FBytes table(32 + 3 * 21, 0);
    for (std::size_t k = 0; k < 11; ++k)
        table[k] = static_cast<std::uint8_t>(k);
    // Written after the loop, which has put 9 here. The 7 shows that name 20's face is read from
    // the table and is not just the byte's index.
    table[9] = 7;
    for (std::size_t n = 0; n < 21; ++n)
    {
        table[32 + 3 * n] = static_cast<std::uint8_t>(n);
        table[33 + 3 * n] = static_cast<std::uint8_t>(30 - n);
        table[34 + 3 * n] = static_cast<std::uint8_t>(21 + n % 10);
    }
    return table;
}

FMenuData LoadMenuData(bool formA)
{
    // The data is moved out of the fixture before the fixture goes away; the form, the grid and
    // the entry table are then replaced by the test's own.
    FMenuDataFixture fixture;
    TResult<FMenuData> loaded = fixture.Load();
    if (!loaded)
        throw std::runtime_error("the fixture's menu data did not load");
    FMenuData data = std::move(*loaded);
    data.IsMenuProgramA = formA;
    data.EnterNameTable = MakeGrid();
    data.NameEntryTable = MakeNameEntryTable();
    return data;
}

// The Enter Name menu over the harness with the test's tables: opened, stepped, pressed.
struct FNameBench
{
    explicit FNameBench(bool formA) : Data(LoadMenuData(formA))
    {
        // The services hold addresses, so a test can still change or replace Data and Tables in
        // place after this, but the bench itself must not be moved.
        Harness.Services.MenuData = &Data;
        Harness.Services.MessageTables = &Tables;
    }

    FEnterNameMenu& Open(std::uint8_t name)
    {
        Harness.Open(FMenuRequest{.Kind = MenuKind::EnterName, .ArgumentA = name});
        return Menu();
    }
    // The cast is unchecked: it holds only after Open has asked for the Enter Name menu.
    FEnterNameMenu& Menu() { return static_cast<FEnterNameMenu&>(Harness.Host().GetMenu()); }

    // Frames until the grid takes input.
    bool WaitForGrid()
    {
        // 200 frames is a cap against a hang. False means that the screen ended or did not show
        // its grid in time; finishing is looked at first, as an ended screen has no grid to wait
        // for.
        for (int frame = 0; frame < 200; ++frame)
        {
            Harness.StepFrame();
            if (Harness.Host().IsFinished())
                return false;
            if (Menu().GridShown)
                return true;
        }
        return false;
    }

    // The buttons held for one frame, then released for one; the flow has acted on them after it.
    void Press(std::uint16_t buttons)
    {
        // One frame down and one frame up make each call a fresh press, so the same button twice
        // in a row counts twice. Press(0) just lets two frames pass.
        Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
        Harness.StepFrame();
        Harness.StepFrame();
    }
    void Press(std::initializer_list<std::uint16_t> buttons)
    {
        for (const std::uint16_t b : buttons)
            Press(b);
    }
    void PressTimes(std::uint16_t buttons, int times)
    {
        for (int k = 0; k < times; ++k)
            Press(buttons);
    }

    // The grid place the cursor box shows.
    std::pair<std::int32_t, std::int32_t> Place()
    {
        // Undoes the placing of the box: column c starts at 68 + 8c and row r at 46 + 16r, so a
        // corner at (244, 110) is the end cell (22, 4).
        const FGpuVertex& corner = Menu().GridCursorLines[0].Vertices[0];
        return {(corner.X - 68) / 8, (corner.Y - 46) / 16};
    }

    bool RunToEnd()
    {
        // False if the run ends in another way than Finished, as when a confirm did not take and
        // the 400 frames run out.
        const FMenuRunRecord run = Harness.Run(400);
        return run.End == EMenuRunEnd::Finished;
    }

    // Names are 20 bytes each from byte 5, so a name 31 would start at 625, where the character
    // records begin. t is not limited to real names: 35 gives bytes 705-724, which one test uses
    // on purpose.
    FMutableByteSpan Record(std::uint32_t t) { return Harness.Record.State.Record().subspan(5 + 20 * t, 20); }
    FBytes RecordBytes(std::uint32_t t)
    {
        const FMutableByteSpan r = Record(t);
        return FBytes(r.begin(), r.end());
    }
    void SetName(std::uint32_t t, const FBytes& text)
    {
        const FMutableByteSpan r = Record(t);
        // Clearing all 20 bytes first keeps the tail of a longer old name out of the record; text
        // past 20 bytes is cut.
        std::fill(r.begin(), r.end(), std::uint8_t{0});
        std::copy_n(text.begin(), std::min(text.size(), r.size()), r.begin());
    }

    FMenuData Data;
    FMessageTableSet Tables = MakeNameTables();
    // Declared last, so it is built after and destroyed before the data and tables its services
    // point to.
    FMenuHarness Harness;
};

// A 20-byte record holding the text.
FBytes Field(const FBytes& text)
{
    // The zeros after the text are part of what is compared, so a record with leftovers of an
    // older name does not match.
    FBytes field(20, 0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 20), field.begin());
    return field;
}

std::vector<std::uint32_t> EffectsOf(const FMenuHarness& harness)
{
    return harness.Sound.Effects();
}

std::size_t CountOf(const std::vector<std::uint32_t>& effects, std::uint32_t effect)
{
    return static_cast<std::size_t>(std::count(effects.begin(), effects.end(), effect));
}

// What the screen leaves once it has ended: no captions, cursor, grid or help, windows 2 and 3 closed.
void ExpectScreenPutAway(const FEnterNameMenu& menu, const char* what)
{
    // Layers 52 and 55 and windows 2 and 3 are the ones the set-up test finds shown and open while
    // the grid takes input.
    EXPECT_FALSE(menu.IsLayerShown(52)) << what;
    EXPECT_FALSE(menu.IsLayerShown(55)) << what;
    EXPECT_FALSE(menu.CursorShown) << what;
    EXPECT_FALSE(menu.GridShown) << what;
    EXPECT_FALSE(menu.HelpShown) << what;
    EXPECT_FALSE(menu.IsWindowShown(2)) << what;
    EXPECT_FALSE(menu.IsWindowShown(3)) << what;
}

// --- Confirming and writing ------------------------------------------------------------------------------

TEST(EnterNameConfirm, StartAtOnceWritesTheStoredNameTrimmedIntoEveryTarget)
{
    struct FCase
    {
        const char* What;
        bool FormA;
        bool KeepTrailingS;
        FBytes Stored;
        FBytes Written;
    };
    // With the switch on, trailing spaces go, but a name of spaces alone keeps one. With it off,
    // each trailing s goes and spaces stay: Bess loses two letters, and Rex_s stops at the space.
    // The other form copies at most 18 bytes and form A at most 10, so the names of 19 and 12
    // letters are cut.
    const std::vector<FCase> cases = {
        {"trailing spaces dropped", false, true, TextOf("Abel__"), TextOf("Abel")},
        {"a final s kept", false, true, TextOf("Bess"), TextOf("Bess")},
        {"switch off: trailing s dropped", false, false, TextOf("Bess"), TextOf("Be")},
        {"switch off: spaces kept", false, false, TextOf("Abel__"), TextOf("Abel__")},
        {"only spaces keep the first", false, true, TextOf("___"), TextOf("_")},
        {"the other form copies 18 bytes", false, true, TextOf("Abcdefghijklmnopqrs"),
         TextOf("Abcdefghijklmnopqr")},
        {"form A reads ten bytes", true, true, TextOf("Abcdefghijkl"), TextOf("Abcdefghij")},
        {"form A trims too", true, true, TextOf("Cid__"), TextOf("Cid")},
        {"form A, switch off", true, false, TextOf("Rex_s"), TextOf("Rex_")},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(c.FormA);
        // The flag's number counts from First, while the array starts at 0.
        bench.Harness.Services.FixFlags[MenuFixFlags::NamesKeepTrailingS - MenuFixFlags::First] =
            c.KeepTrailingS ? 1 : 0;
        bench.SetName(3, c.Stored);
        // Name 3's targets are 3, 27 and 24. Old text in 27 shows that a target is overwritten,
        // and record 2, which is no target, must stay as it is.
        bench.SetName(27, TextOf("Old"));
        bench.SetName(2, TextOf("Other"));
        bench.Open(3);
        ASSERT_TRUE(bench.WaitForGrid()) << c.What;
        bench.Press(PadStart);
        ASSERT_TRUE(bench.RunToEnd()) << c.What;
        EXPECT_EQ(bench.Harness.Host().GetResult(), 0) << c.What;
        for (const std::uint32_t t : {3u, 27u, 24u})
            EXPECT_EQ(bench.RecordBytes(t), Field(c.Written)) << c.What << ", record " << t;
        EXPECT_EQ(bench.RecordBytes(2), Field(TextOf("Other"))) << c.What;
        ExpectScreenPutAway(bench.Menu(), c.What);
    }
}

TEST(EnterNameConfirm, NothingIsReadOrWrittenPastTheNameTable)
{
    // The character records follow the 31 name records: a name number or a target of 31 or more must not
    // reach them. Every case enters "A" and confirms.
    struct FCase
    {
        const char* What;
        bool FormA;
        std::uint8_t Name;
        std::array<std::uint8_t, 3> Targets;
    };
    const std::vector<FCase> cases = {
        {"targets 31 and 200 skipped", false, 3, {31, 3, 200}},
        {"form A: targets 31 and 255 skipped", true, 3, {3, 255, 31}},
        {"name 35 starts empty", false, 35, {35, 5, 30}},
        {"form A: name 35 starts empty", true, 35, {5, 35, 30}},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(c.FormA);
        FBytes& table = bench.Data.NameEntryTable;
        // The test's table ends with name 20. Room for 36 names puts name 35's targets at bytes
        // 137-139, so the targets under test come from the table and not from missing bytes.
        table.resize(32 + 3 * 36, 0);
        std::copy(c.Targets.begin(), c.Targets.end(), table.begin() + 32 + 3 * c.Name);
        bench.SetName(3, TextOf("Bob"));
        // Name 35's place lies inside the character records: give it text the screen must not read.
        const FBytes zed = TextOf("Zed");
        std::copy(zed.begin(), zed.end(), bench.Record(35).begin());
        const FMutableByteSpan record = bench.Harness.Record.State.Record();
        // Taken after Zed is planted and before the screen opens, so the later comparison covers
        // everything from byte 625 on.
        const FBytes characters(record.begin() + 625, record.end());
        bench.Open(c.Name);
        ASSERT_TRUE(bench.WaitForGrid()) << c.What;
        const FEnterNameMenu& menu = bench.Menu();
        const FBytes text(menu.NameText.begin(), menu.NameText.begin() + 3);
        // Both forms load the stored name at once; a name number past 30 gives empty text in place
        // of Zed.
        EXPECT_EQ(text, c.Name == 3 ? TextOf("Bob") : FBytes(3, 0)) << c.What;
        // Down goes from the end cell (22, 4) to row 0 and Right wraps to column 0, the A. Other
        // tests below take the same path.
        bench.Press({PadDown, PadRight, PadCircle, PadStart});
        ASSERT_TRUE(bench.RunToEnd()) << c.What;
        EXPECT_TRUE(std::equal(characters.begin(), characters.end(), record.begin() + 625, record.end()))
            << c.What;
        for (const std::uint8_t t : c.Targets)
        {
            if (t < 31)
            {
                // Form A inserts A before the stored Bob. The other form rebuilds the text from
                // its own places, so only A is left, and name 35 has nothing stored to keep.
                EXPECT_EQ(bench.RecordBytes(t), Field(TextOf(c.FormA && c.Name == 3 ? "ABob" : "A")))
                    << c.What << ", record " << int{t};
            }
        }
    }
}

TEST(EnterNameConfirm, NameIsWrittenOnlyAtTheEnd)
{
    FNameBench bench(false);
    bench.SetName(1, TextOf("Ann"));
    bench.Open(1);
    ASSERT_TRUE(bench.WaitForGrid());
    // Down, Right: row 0 wraps to "A"; Circle enters it over the blanks.
    bench.Press({PadDown, PadRight, PadCircle, PadCircle});
    // The record is only written on leaving: two characters are in, yet it still holds Ann.
    EXPECT_EQ(bench.RecordBytes(1), Field(TextOf("Ann")));
    EXPECT_EQ(bench.Menu().CursorPos, 2);
    bench.Press(PadStart);
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(bench.RecordBytes(1), Field(TextOf("AA")));
    const std::vector<std::uint32_t> effects = EffectsOf(bench.Harness);
    // Each entered character plays Confirm and each move plays Move; leaving through Start adds
    // neither.
    EXPECT_EQ(CountOf(effects, MenuSound::Confirm), 2u);
    EXPECT_EQ(CountOf(effects, MenuSound::Move), 2u);
}

TEST(EnterNameConfirm, ResetCombinationEndsWithResultOneAndWritesNothing)
{
    // This screen resets whether or not the menu allows it.
    for (const bool allowed : {true, false})
    {
        FNameBench bench(false);
        bench.SetName(1, TextOf("Ann__"));
        // Records 29 and 22 are name 1's other targets (30 - 1 and 21 + 1), which a confirm would
        // write as well.
        const FBytes others[] = {bench.RecordBytes(29), bench.RecordBytes(22)};
        bench.Open(1);
        ASSERT_TRUE(bench.WaitForGrid()) << allowed;
        bench.Menu().ResetAllowed = allowed;
        // Start alone confirms, so the four buttons held together have to be taken as the reset
        // before that. The result is then 1, where a confirm gives 0.
        bench.Harness.Pad.Hold(bench.Harness.FrameIndex(), 4, PadL1 | PadR1 | PadSelect | PadStart);
        ASSERT_TRUE(bench.RunToEnd()) << allowed;
        EXPECT_EQ(bench.Harness.Host().GetResult(), 1) << allowed;
        EXPECT_EQ(bench.RecordBytes(1), Field(TextOf("Ann__"))) << allowed;
        EXPECT_EQ(bench.RecordBytes(29), others[0]) << allowed;
        EXPECT_EQ(bench.RecordBytes(22), others[1]) << allowed;
    }
}

TEST(EnterNameConfirm, EmptiedNameDoesNotEndTheScreen)
{
    struct FCase
    {
        const char* What;
        bool FormA;
        std::vector<std::uint16_t> Empty; // presses that leave the first place empty
        std::uint16_t Confirm;
    };
    const std::vector<FCase> cases = {
        {"other form, Cross then Start", false, {PadCross}, PadStart},
        {"other form, Cross then the end cell", false, {PadCross}, PadCircle},
        {"form A, a stored empty name, Start", true, {}, PadStart},
        {"form A, the only character taken away", true, {PadCross}, PadCircle},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(c.FormA);
        // An empty press list means that the name starts out empty; Q gives Cross one character to
        // remove.
        bench.SetName(4, c.Empty.empty() ? FBytes{} : TextOf("Q"));
        bench.Open(4);
        ASSERT_TRUE(bench.WaitForGrid()) << c.What;
        for (const std::uint16_t b : c.Empty)
            bench.Press(b);
        EXPECT_EQ(bench.Menu().NameCodes[0], NameCode::Empty) << c.What;
        const FBytes stored = bench.RecordBytes(4);
        // The cursor still stands on the end cell, where Circle confirms as Start does. Neither
        // may work while the first place is empty.
        bench.Press(c.Confirm);
        EXPECT_EQ(bench.RecordBytes(4), stored) << c.What;
        // Two more frames give an ending that was wrongly started time to show.
        bench.Press(0);
        EXPECT_FALSE(bench.Harness.Host().IsFinished()) << c.What;
        EXPECT_TRUE(bench.Menu().GridShown) << c.What;
        // A character makes the name confirmable: "A" through Down and Right, then Start.
        bench.Press({PadDown, PadRight, PadCircle, PadStart});
        ASSERT_TRUE(bench.RunToEnd()) << c.What;
        EXPECT_EQ(bench.RecordBytes(4), Field(TextOf("A"))) << c.What;
    }
}

// --- The grid --------------------------------------------------------------------------------------------

TEST(EnterNameGrid, CursorMovesWrapAndSkipGaps)
{
    struct FEdit
    {
        std::int32_t Column;
        std::int32_t Row;
        std::uint8_t Cell;
    };
    struct FCase
    {
        const char* What;
        std::vector<std::uint16_t> Presses; // from the end cell (22, 4)
        std::int32_t Column;
        std::int32_t Row;
        std::vector<FEdit> Edits = {}; // grid cells changed before the presses
    };
    constexpr auto empty = static_cast<std::uint8_t>(NameCode::Empty);
    // The two kinds of gap differ going down: below (15, 2) a 0xCF cell sends the cursor to row 0,
    // while below (14, 1) a 0x0F cell is stepped over to row 3. Going up, both are stepped over.
    // Six Lefts from 22 reach 15, not 16, because the gap at 17 costs no press.
    const std::vector<FCase> cases = {
        {"the start is the end cell", {}, 22, 4},
        {"Right at 22 onto the row end wraps to 0", {PadRight}, 0, 4},
        {"Left at 0 goes to 22", {PadRight, PadLeft}, 22, 4},
        {"Down at 4 goes to 0", {PadDown}, 22, 0},
        {"Up at 0 goes to 4", {PadDown, PadUp}, 22, 4},
        {"Up", {PadUp}, 22, 3},
        {"Right skips the gap at 5", {PadRight, PadRight, PadRight, PadRight, PadRight, PadRight}, 6, 4},
        {"Left skips the gap at 5",
         {PadRight, PadRight, PadRight, PadRight, PadRight, PadRight, PadLeft},
         4,
         4},
        {"Left skips the gap at 17", {PadLeft, PadLeft, PadLeft, PadLeft, PadLeft}, 16, 4},
        {"Up over a gap (0xCF) takes the row above it",
         {PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadUp},
         15,
         2},
        {"Down onto a gap (0xCF) goes to row 0",
         {PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadUp, PadDown},
         15,
         0},
        {"Up over an empty gap (0x0F)",
         {PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadUp, PadUp},
         14,
         1},
        {"Down over an empty gap (0x0F)",
         {PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadLeft, PadUp, PadUp, PadDown},
         14,
         3},
        {"Down from row 4 onto an empty gap at row 0 takes row 1", {PadDown}, 22, 1, {{22, 0, empty}}},
        {"Up from row 0 onto a gap at row 4 takes row 3", {PadDown, PadUp}, 22, 3, {{22, 4, NameCode::Gap}}},
        {"Right over an empty gap (0x0F)", {PadRight, PadRight}, 2, 4, {{1, 4, empty}}},
        {"Left over an empty gap (0x0F)", {PadRight, PadRight, PadLeft}, 0, 4, {{1, 4, empty}}},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(false);
        bench.Open(1);
        ASSERT_TRUE(bench.WaitForGrid()) << c.What;
        // The menu's own cells are changed after opening, and GridCell takes the row first. One
        // edit replaces the end cell while the cursor stands on it.
        for (const FEdit& edit : c.Edits)
            bench.Menu().GridCell(edit.Row, edit.Column) = edit.Cell;
        for (const std::uint16_t b : c.Presses)
            bench.Press(b);
        EXPECT_EQ(bench.Place(), std::make_pair(c.Column, c.Row)) << c.What;
        // One sound for each press, even when the move steps over a gap.
        EXPECT_EQ(CountOf(EffectsOf(bench.Harness), MenuSound::Move), c.Presses.size()) << c.What;
        // The cursor sprite follows the box: frame 264 at half size from (8 c + 72, 16 r + 54), its one
        // fixture part placed (8, 16) / 2 from there.
        const FEnterNameMenu& menu = bench.Menu();
        ASSERT_EQ(menu.CursorSprite.size(), 1u) << c.What;
        EXPECT_TRUE(menu.CursorShown);
        EXPECT_EQ(menu.CursorSprite[0].Vertices[0].X, 8 * c.Column + 72 + 4) << c.What;
        EXPECT_EQ(menu.CursorSprite[0].Vertices[0].Y, 16 * c.Row + 54 + 8) << c.What;
    }
}

TEST(EnterNameGrid, CursorBoxAndCaretLines)
{
    FNameBench bench(false);
    bench.Open(1);
    ASSERT_TRUE(bench.WaitForGrid());
    bench.Press({PadDown, PadRight, PadRight}); // (1, 0)
    const FEnterNameMenu& menu = bench.Menu();
    const auto points = [](const FGpuPacket& line, std::size_t n)
    {
        std::vector<std::pair<int, int>> out;
        for (std::size_t k = 0; k < n; ++k)
            out.emplace_back(line.Vertices[k].X, line.Vertices[k].Y);
        return out;
    };
    using FPoints = std::vector<std::pair<int, int>>;
    // The box is two open lines that share the corners (76, 46) and (84, 58): the first draws the
    // top and right sides, the second the left and bottom ones.
    EXPECT_EQ(menu.GridCursorLines[0].Code, 0x48);
    EXPECT_EQ(menu.GridCursorLines[0].PolylineCount, 3);
    EXPECT_EQ(points(menu.GridCursorLines[0], 3), (FPoints{{76, 46}, {84, 46}, {84, 58}}));
    EXPECT_EQ(points(menu.GridCursorLines[1], 3), (FPoints{{76, 46}, {76, 58}, {84, 58}}));
    EXPECT_EQ(menu.GridCursorLines[1].Vertices[2].Green, 255);
    // The other form's underline under the next place.
    bench.Press(PadCircle);
    // One character is in, so the underline sits under the second place: the name starts at x 80
    // and a place is 8 wide.
    EXPECT_EQ(menu.CaretLine.Code, 0x40);
    EXPECT_EQ(menu.CaretLine.Vertices[0].Green, 128);
    EXPECT_EQ(points(menu.CaretLine, 2), (FPoints{{88, 198}, {96, 198}}));
    // The sprite: frame 264's one part placed (264 % 16, 264 / 16) from (8 + 72, 54) at half size.
    ASSERT_EQ(menu.CursorSprite.size(), 1u);
    EXPECT_EQ(menu.CursorSprite[0].Vertices[0].X, 80 + 4);
    EXPECT_EQ(menu.CursorSprite[0].Vertices[0].Y, 54 + 8);
}

TEST(EnterNameGrid, FormACaretStandsAfterTheGlyphsBeforeTheCursor)
{
    FNameBench bench(true);
    // Set before Open, so the caret is placed with the same font the test measures with.
    bench.Harness.Services.Font = &MenuPictureFont();
    bench.SetName(5, TextOf("Abel"));
    bench.Open(5);
    ASSERT_TRUE(bench.WaitForGrid());
    const FMesFont& font = MenuPictureFont();
    ASSERT_FALSE(font.IsProportional());
    // With no glyph before it the caret stands at 79, one pixel left of the name's own start at
    // 80.
    std::int32_t x = 79;
    for (std::int32_t steps = 0; steps < 5; ++steps)
    {
        const FGpuPacket& caret = bench.Menu().CaretLine;
        EXPECT_EQ(caret.Vertices[0].X, x) << steps;
        EXPECT_EQ(caret.Vertices[1].X, x) << steps;
        EXPECT_EQ(caret.Vertices[0].Y, 182);
        EXPECT_EQ(caret.Vertices[1].Y, 193);
        // The font's advances are in pixels when proportional, else in units of four pixels (8 or 12).
        if (steps < 4)
            x += (font.IsProportional() ? 1 : 4) *
                 font.GlyphWidthClass(static_cast<std::uint16_t>(GlyphOf("Abel"[steps]) << 8));
        // R1 comes after x has taken in the glyph to be passed, so both are one step on at the
        // next check. The fifth round checks the caret behind the l, where no glyph is left to
        // measure.
        bench.Press(PadR1);
    }
}

TEST(EnterNameGrid, CaretBlinksEveryThirtyFrames)
{
    FNameBench bench(false);
    bench.Open(1);
    ASSERT_TRUE(bench.WaitForGrid());
    std::vector<bool> shown;
    for (int frame = 0; frame < 130; ++frame)
    {
        const FMenuFrameRecord record = bench.Harness.StepFrame();
        shown.push_back(std::any_of(record.Packets.begin(), record.Packets.end(),
                                    [](const FGpuPacket& p) { return p.Code == 0x40; }));
    }
    // The first grid frame counted 0; then 1-29 drawn, 30-60 not, 0-29 drawn again.
    for (int frame = 0; frame < 130; ++frame)
    {
        // The caret is drawn for 30 counts and hidden for 31: frame 28 is count 29 and drawn,
        // frame 29 is count 30 and not, and frame 60 is count 0 again. 130 frames cover two whole
        // cycles and part of a third.
        const int count = (frame + 1) % 61;
        EXPECT_EQ(shown[static_cast<std::size_t>(frame)], count < 30) << frame;
    }
}

TEST(EnterNameGrid, GridCellReadsTheTableAndOutsidePlacesReadZero)
{
    FNameBench bench(false);
    FEnterNameMenu& menu = bench.Open(1);
    bench.Harness.StepFrame();
    struct FCase
    {
        std::int32_t Row;
        std::int32_t Column;
        std::uint8_t Cell;
    };
    // Places outside must not reach into a neighbouring row, group or the bytes after the cells:
    // by the layout's sum (9, 18) would be byte 54 + 162 = 216, the first caption number.
    const std::vector<FCase> cases = {
        {0, 0, Capital('A')},
        {4, 22, NameCode::End},
        {0, 5, NameCode::Gap},
        {4, 23, NameCode::RowEnd},
        {1, 12, MissingCode},
        {-1, 0, 0},
        {0, -1, 0},
        {9, 18, 0}, // group 36: the caption numbers are no cells
        {0, 24, 0},
        {100000, 100000, 0},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(menu.GridCell(c.Row, c.Column), c.Cell) << c.Row << ", " << c.Column;
    // A write through an outside place does not stick.
    menu.GridCell(-1, 0) = 0x55;
    // GridCell hands out a reference, so the write above does land somewhere; the next outside
    // lookup must read 0 again and leave OutsideCell at 0.
    EXPECT_EQ(menu.GridCell(0, 24), 0);
    EXPECT_EQ(menu.OutsideCell, 0);
}

TEST(EnterNameGrid, RightOnARowWithoutItsEndWrapsPastColumn255)
{
    // Without the row end at column 23 Right walks on over the places past the table, which read 0, up
    // to column 255 and then wraps to 0.
    FNameBench bench(false);
    bench.Open(1);
    ASSERT_TRUE(bench.WaitForGrid());
    FEnterNameMenu& menu = bench.Menu();
    menu.GridCell(4, 23) = static_cast<std::uint8_t>(NameCode::Blank);
    bench.Press(PadRight);
    EXPECT_EQ(bench.Place(), std::make_pair(23, 4));
    // That is 232 presses. A place that reads 0 is no gap, so each press moves exactly one column.
    bench.PressTimes(PadRight, 255 - 23);
    EXPECT_EQ(bench.Place(), std::make_pair(255, 4));
    bench.Press(PadRight);
    EXPECT_EQ(bench.Place(), std::make_pair(0, 4));
    // Left from 0 goes to the fixed column 22, not to where this longer row ended.
    bench.Press(PadLeft);
    EXPECT_EQ(bench.Place(), std::make_pair(22, 4));
}

TEST(EnterNameGrid, CircleOnAGapFillsTheCell)
{
    FNameBench bench(false);
    bench.Open(1);
    ASSERT_TRUE(bench.WaitForGrid());
    // Moving skips a gap only by one place: with column 6 a gap too, Right from 4 over the gap at 5
    // lands on it.
    FEnterNameMenu& menu = bench.Menu();
    menu.GridCell(4, 6) = NameCode::Gap;
    // The first press wraps to 0, four more reach 4, and the sixth steps over 5 and stops on 6.
    bench.PressTimes(PadRight, 6);
    ASSERT_EQ(bench.Place(), std::make_pair(6, 4));
    bench.Press(PadCircle);
    // The fill goes both into the grid and into the name, so the cell stays filled after the
    // press.
    EXPECT_EQ(menu.GridCell(4, 6), NameCode::FilledGap);
    EXPECT_EQ(menu.NameCodes[0], NameCode::FilledGap);
    EXPECT_EQ(menu.CursorPos, 1);
}

// --- Entering and removing characters -------------------------------------------------------------------

TEST(EnterNameEntry, FullNameRefusesWithSoundFour)
{
    struct FCase
    {
        const char* What;
        bool FormA;
        std::uint8_t Name;
        FBytes Stored;
        int Presses;
        std::size_t Entered;
        bool OnGap = false; // the last press on a gap cell
    };
    // In the other form name 2 has nine places and name 12 has ten; form A counts the stored text
    // against ten. Entered is the number of Confirm sounds, so 10 presses on nine places give 9
    // Confirm and 1 Refused.
    const std::vector<FCase> cases = {
        {"other form, nine places", false, 2, {}, 10, 9},
        {"other form, ten places from name 11", false, 12, {}, 11, 10},
        {"form A, ten characters stored", true, 2, TextOf("Abcdefghij"), 1, 0},
        {"form A, nine stored take one more", true, 2, TextOf("Abcdefghi"), 2, 1},
        {"other form, full, on a gap", false, 2, {}, 10, 9, true},
        {"form A, full, on a gap", true, 2, TextOf("Abcdefghij"), 1, 0, true},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(c.FormA);
        bench.SetName(c.Name, c.Stored);
        bench.Open(c.Name);
        ASSERT_TRUE(bench.WaitForGrid()) << c.What;
        bench.Press({PadDown, PadRight}); // "A"
        const std::size_t confirmsBefore = CountOf(EffectsOf(bench.Harness), MenuSound::Confirm);
        bench.PressTimes(PadCircle, c.Presses - 1);
        FEnterNameMenu& menu = bench.Menu();
        // The gap goes in only before the last press: an accepted press would fill it, and the
        // test has to see that a refused one leaves it alone.
        if (c.OnGap)
            menu.GridCell(0, 0) = NameCode::Gap;
        // Copies, not references: the menu can still change before they are compared.
        const std::array<std::uint16_t, NameCodeCount> codes = menu.NameCodes;
        const std::int32_t cursor = menu.CursorPos;
        const std::array<std::uint8_t, NameTextBytes> text = menu.NameText;
        bench.Press(PadCircle);
        const std::vector<std::uint32_t> effects = EffectsOf(bench.Harness);
        EXPECT_EQ(CountOf(effects, MenuSound::Confirm) - confirmsBefore, c.Entered) << c.What;
        EXPECT_EQ(CountOf(effects, MenuSound::Refused), static_cast<std::size_t>(c.Presses) - c.Entered)
            << c.What;
        EXPECT_EQ(effects.back(), MenuSound::Refused) << c.What;
        // The refused press changed nothing, not even the gap under the cursor.
        EXPECT_EQ(menu.NameCodes, codes) << c.What;
        EXPECT_EQ(menu.CursorPos, cursor) << c.What;
        EXPECT_EQ(menu.NameText, text) << c.What;
        EXPECT_EQ(menu.GridCell(0, 0), c.OnGap ? NameCode::Gap : Capital('A')) << c.What;
    }
}

TEST(EnterNameEntry, R1AndL1KeepTheCursorInsideTheName)
{
    struct FCase
    {
        const char* What;
        bool FormA;
        std::uint8_t Name;
        FBytes Stored;
        std::uint16_t Button;
        std::int32_t Cursor;
    };
    // Twelve presses are more than each limit here. Form A stops at the end of the text or at 9,
    // whichever comes first; the other form may stand one past its last place.
    const std::vector<FCase> cases = {
        {"other form: R1 stops at nine", false, 2, {}, PadR1, 9},
        {"other form: R1 stops at ten from name 11", false, 12, {}, PadR1, 10},
        {"form A: R1 stops at nine before the text's end", true, 2, TextOf("Abcdefghij"), PadR1, 9},
        {"other form: L1 at 0", false, 2, {}, PadL1, 0},
        {"form A: L1 at 0", true, 2, TextOf("Abc"), PadL1, 0},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(c.FormA);
        bench.SetName(c.Name, c.Stored);
        bench.Open(c.Name);
        ASSERT_TRUE(bench.WaitForGrid()) << c.What;
        bench.PressTimes(c.Button, 12);
        EXPECT_EQ(bench.Menu().CursorPos, c.Cursor) << c.What;
    }
}

TEST(EnterNameEntry, FormANeverEntersPastTheTenCodes)
{
    // Codes the name table lacks add no text byte, so the tenth text byte stays free while the cursor
    // walks to the end of the ten codes: the eleventh press must be refused, not written past them.
    FNameBench bench(true);
    bench.Open(12);
    ASSERT_TRUE(bench.WaitForGrid());
    // Nine Lefts go from 22 to 12, as the gap at 17 costs no press, and three Ups from row 4 reach
    // row 1.
    bench.PressTimes(PadLeft, 9);
    bench.PressTimes(PadUp, 3);
    ASSERT_EQ(bench.Place(), std::make_pair(12, 1));
    bench.PressTimes(PadCircle, 11);
    const FEnterNameMenu& menu = bench.Menu();
    // Ten codes are held though the text has no byte, so the limit has to watch the cursor as well
    // as the text's length.
    EXPECT_EQ(menu.CursorPos, 10);
    for (const std::uint16_t code : menu.NameCodes)
        EXPECT_EQ(code, MissingCode);
    EXPECT_TRUE(
        std::all_of(menu.NameText.begin(), menu.NameText.end(), [](std::uint8_t b) { return b == 0; }));
    const std::vector<std::uint32_t> effects = EffectsOf(bench.Harness);
    EXPECT_EQ(CountOf(effects, MenuSound::Confirm), 10u);
    EXPECT_EQ(CountOf(effects, MenuSound::Refused), 1u);
    EXPECT_EQ(menu.MaxLength, 10);
}

TEST(EnterNameEntry, FormACrossRemovesTheCharacterAtTheCaret)
{
    struct FCase
    {
        int Steps; // R1 presses before Cross
        const char* Written;
    };
    // Cross removes the character the caret stands before: at 1 that is b, which leaves Ael. At
    // the end of the text nothing follows the caret, so Abel stays, and nine presses of R1 stop
    // there too.
    const std::vector<FCase> cases = {{0, "bel"}, {1, "Ael"}, {3, "Abe"}, {4, "Abel"}, {9, "Abel"}};
    for (const FCase& c : cases)
    {
        FNameBench bench(true);
        bench.SetName(5, TextOf("Abel"));
        bench.Open(5);
        ASSERT_TRUE(bench.WaitForGrid()) << c.Steps;
        bench.PressTimes(PadR1, c.Steps);
        // R1 stops at the end of the text.
        EXPECT_EQ(bench.Menu().CursorPos, std::min(c.Steps, 4)) << c.Steps;
        bench.Press({PadCross, PadStart});
        ASSERT_TRUE(bench.RunToEnd()) << c.Steps;
        EXPECT_EQ(bench.RecordBytes(5), Field(TextOf(c.Written))) << c.Steps;
    }
}

TEST(EnterNameEntry, FormAInsertsAtTheCaret)
{
    FNameBench bench(true);
    bench.SetName(5, TextOf("Abel"));
    bench.Open(5);
    ASSERT_TRUE(bench.WaitForGrid());
    bench.Press({PadR1, PadR1, PadL1}); // caret after "A"
    EXPECT_EQ(bench.Menu().CursorPos, 1);
    bench.Press({PadDown, PadRight, PadRight}); // "B"
    bench.Press({PadCircle, PadStart});
    ASSERT_TRUE(bench.RunToEnd());
    // The insert pushes b, e and l one place on; nothing is overwritten.
    EXPECT_EQ(bench.RecordBytes(5), Field(TextOf("ABbel")));
}

TEST(EnterNameEntry, OtherFormCrossRemovesTheCharacterBeforeTheCursor)
{
    struct FCase
    {
        std::vector<std::uint16_t> Presses; // after moving onto "A"
        const char* Written;
        std::int32_t Cursor;
    };
    // Cross steps back and takes the character there; at the first place a second Cross leaves the
    // cursor at 0. In the third case the cursor goes from 1 to 0, the second A keeps its place,
    // and Circle fills the first one again, which gives AA.
    const std::vector<FCase> cases = {
        {{PadCircle, PadCircle, PadCross}, "A", 1},
        {{PadCircle, PadCross, PadCross, PadCircle}, "A", 1},
        {{PadCircle, PadCircle, PadL1, PadCross, PadCircle}, "AA", 1}, // the first place taken again
        {{PadR1, PadR1, PadCircle}, "__A", 3},                         // R1 leaves blanks
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(false);
        bench.Open(1);
        ASSERT_TRUE(bench.WaitForGrid()) << c.Written;
        bench.Press({PadDown, PadRight});
        for (const std::uint16_t b : c.Presses)
            bench.Press(b);
        EXPECT_EQ(bench.Menu().CursorPos, c.Cursor) << c.Written;
        bench.Press(PadStart);
        ASSERT_TRUE(bench.RunToEnd()) << c.Written;
        EXPECT_EQ(bench.RecordBytes(1), Field(TextOf(c.Written))) << c.Written;
    }
}

TEST(EnterNameEntry, CodesMissingFromTheNameTableAddNoText)
{
    FNameBench bench(false);
    bench.Open(1);
    ASSERT_TRUE(bench.WaitForGrid());
    bench.PressTimes(PadLeft, 9);
    bench.PressTimes(PadUp, 3);
    ASSERT_EQ(bench.Place(), std::make_pair(12, 1));
    bench.Press(PadCircle);          // the missing code
    bench.Press({PadUp, PadCircle}); // "y"
    EXPECT_EQ(bench.Menu().NameCodes[0], MissingCode);
    // Both codes take a place in the name, but only y has a glyph, so the written text is one
    // byte.
    EXPECT_EQ(bench.Menu().NameCodes[1], Small('y'));
    bench.Press(PadStart);
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(bench.RecordBytes(1), Field(TextOf("y")));
}

TEST(EnterNameEntry, CharacterIndexOfFindsTheFirstEntryWithTheByte)
{
    struct FCase
    {
        std::uint8_t Byte;
        std::uint16_t Index;
    };
    // The lookup goes by an entry's second byte: 0x83 finds index 3, whose pair is FE 83. A byte
    // that no entry has gives the blank and not an error.
    const std::vector<FCase> cases = {
        {GlyphOf('A'), Capital('A')},
        {GlyphOf('z'), Small('z')},
        {0, NameCode::Empty},
        {Space, NameCode::Blank},
        {0x80 + 3, 3},
        {0xEE, NameCode::Blank}, // past the table
    };
    FNameBench bench(true);
    const FEnterNameMenu& menu = bench.Open(1);
    for (const FCase& c : cases)
        EXPECT_EQ(menu.CharacterIndexOf(c.Byte), c.Index) << int{c.Byte};

    // Without tables even the byte of A, found above, comes back as the blank.
    bench.Harness.Services.MessageTables = nullptr;
    const FEnterNameMenu& without = bench.Open(1);
    EXPECT_EQ(without.CharacterIndexOf(GlyphOf('A')), NameCode::Blank);

    // Entries sharing their second byte with an earlier one: 0x1D's with 3 (the first bytes differ), "A"
    // at 0x20 with 0x1E's; the first of each pair wins.
    std::vector<FShiftJisPair> entries = NameTableEntries();
    entries[0x1D] = {0, 0x80 + 3};
    entries[0x1E] = {0xFE, GlyphOf('A')};
    FNameBench shared(true);
    // The services already point at this member, so assigning to it before Open is enough.
    shared.Tables = MakeNameTables(entries);
    const FEnterNameMenu& first = shared.Open(1);
    EXPECT_EQ(first.CharacterIndexOf(0x80 + 3), 3);
    EXPECT_EQ(first.CharacterIndexOf(GlyphOf('A')), 0x1E);
}

TEST(EnterNameEntry, FormAReadsTheStoredNameAsCodes)
{
    FNameBench bench(true);
    FBytes stored = TextOf("Ab");
    stored.push_back(0xEE); // no entry: read as the blank
    bench.SetName(6, stored);
    bench.Open(6);
    ASSERT_TRUE(bench.WaitForGrid());
    // The stored 0xEE shows up as the blank code, while the places after the text are Empty. That
    // difference is how the end of a name is told from a space in it.
    const std::array<std::uint16_t, NameCodeCount> expected{
        Capital('A'),    Small('b'),      NameCode::Blank, NameCode::Empty, NameCode::Empty,
        NameCode::Empty, NameCode::Empty, NameCode::Empty, NameCode::Empty, NameCode::Empty};
    EXPECT_EQ(bench.Menu().NameCodes, expected);
    // The text is rebuilt from the codes once the name changes: the unknown byte becomes a space.
    bench.Press({PadR1, PadR1, PadR1, PadCross, PadStart});
    ASSERT_TRUE(bench.RunToEnd());
    // Neither 0xEE nor the space it turned into is left: a trailing space is dropped on confirm.
    EXPECT_EQ(bench.RecordBytes(6), Field(TextOf("Ab")));
}

// --- Set-up ----------------------------------------------------------------------------------------------

TEST(EnterNameSetUp, FacesTargetsAndLength)
{
    struct FCase
    {
        const char* What;
        std::uint8_t Name;
        std::size_t TableBytes; // of the name entry table; 0 the whole
        bool MaskBit10;
        std::uint8_t Face;
        std::array<std::uint8_t, 3> Targets;
        std::int32_t MaxLength;
    };
    // Names 4 and 10 have their own number as face; from 11 the byte at name - 11 counts, so name
    // 15 needs byte 4 and a 3-byte table leaves 255, no face. Targets start at 32 + 3 x name: for
    // name 2 that is byte 38, the last of 39, and the other two read as 0.
    const std::vector<FCase> cases = {
        {"a character's own face", 4, 0, false, 4, {4, 26, 25}, 9},
        {"name 10", 10, 0, false, 10, {10, 20, 21}, 9},
        {"name 11 reads the table", 11, 0, false, 0, {11, 19, 22}, 10},
        {"name 20", 20, 0, false, 7, {20, 10, 21}, 10},
        {"name 20 after the change", 20, 0, true, 10, {20, 10, 21}, 10},
        {"a short table: no face, target 0", 15, 3, false, 255, {0, 0, 0}, 10},
        {"a table cut inside the targets", 2, 39, false, 2, {2, 0, 0}, 9},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(false);
        if (c.TableBytes != 0)
            bench.Data.NameEntryTable.resize(c.TableBytes);
        if (c.MaskBit10)
        {
            // Member mask A is the block's word at 8,888 (GetMemberMaskA).
            FGameState& state = bench.Harness.Record.State;
            const std::uint16_t mask = GetMemberMaskA(state);
            // Bit 10 turns name 20's face from the table's 7 into 10; setting it with OR leaves
            // the other members' bits as they were.
            SetMemberMaskA(state, static_cast<std::uint16_t>(mask | 0x400));
        }
        bench.Open(c.Name);
        bench.Harness.StepFrame();
        const FEnterNameMenu& menu = bench.Menu();
        EXPECT_EQ(menu.SlotMember(0), c.Face) << c.What;
        EXPECT_EQ(menu.SlotMember(1), 1) << c.What;
        EXPECT_EQ(menu.SlotMember(2), 2) << c.What;
        EXPECT_EQ(menu.NameTargets, c.Targets) << c.What;
        EXPECT_EQ(menu.MaxLength, c.MaxLength) << c.What;
    }
}

TEST(EnterNameSetUp, OnlyPartyMembersPresentInBothMasksGetAFace)
{
    // Slot 0 always shows the named one's face (name 4: face 4); slots 1 and 2 keep their member only
    // when its slot byte is below 16 and its bit is set in member masks A and B.
    struct FCase
    {
        const char* What;
        std::array<std::uint8_t, 3> Slots;
        std::uint16_t ClearA;
        std::uint16_t ClearB;
        std::uint8_t Second;
        std::uint8_t Third;
    };
    const std::vector<FCase> cases = {
        {"both present", {0, 1, 2}, 0, 0, 1, 2},
        {"slot byte 16", {0, 16, 2}, 0, 0, 255, 2},
        {"slot byte 200", {0, 1, 200}, 0, 0, 1, 255},
        {"bit 1 clear in mask A", {0, 1, 2}, 1u << 1, 0, 255, 2},
        {"bit 2 clear in mask B", {0, 1, 2}, 0, 1u << 2, 1, 255},
        {"slot 0's member missing still shows the named face", {16, 1, 2}, 1u << 0, 0, 1, 2},
    };
    for (const FCase& c : cases)
    {
        FNameBench bench(false);
        FGameState& state = bench.Harness.Record.State;
        SetPartySlots(state, c.Slots);
        // Clearing single bits in the masks the harness set up leaves the other members present,
        // so only the tested slot can lose its face.
        SetMemberMaskA(state, static_cast<std::uint16_t>(GetMemberMaskA(state) & ~c.ClearA));
        SetMemberMaskB(state, static_cast<std::uint16_t>(GetMemberMaskB(state) & ~c.ClearB));
        bench.Open(4);
        const FMenuFrameRecord frame = bench.Harness.StepFrame();
        const FEnterNameMenu& menu = bench.Menu();
        EXPECT_EQ(menu.SlotMember(0), 4) << c.What;
        EXPECT_EQ(menu.SlotMember(1), c.Second) << c.What;
        EXPECT_EQ(menu.SlotMember(2), c.Third) << c.What;

        // The face pictures uploaded, in place order: each member's portrait, place 1's 12 units right.
        using FFace = std::pair<int, std::vector<std::uint16_t>>;
        // Pairs of position and pixels in upload order, so a wrong face, place or order each makes
        // a difference. A slot of 255 uploads nothing, and the list just gets shorter.
        std::vector<FFace> expected;
        const std::array<std::uint8_t, 3> shown{4, c.Second, c.Third};
        for (std::size_t k = 0; k < shown.size(); ++k)
        {
            if (shown[k] == 255)
                continue;
            const TResult<FTimImage> portrait =
                ReadTimImage(bench.Data.GetPortrait(menu.MapCharacter(shown[k])));
            ASSERT_TRUE(portrait) << c.What;
            expected.emplace_back(k == 1 ? 12 : 0, portrait->Picture.Units);
        }
        std::vector<FFace> uploaded;
        // Uploads that carry the same tag but have a single row are left out, as only the pictures
        // are compared.
        for (const FVramImage& image : frame.Uploads)
            if (image.Tag == MenuImageTag::Faces && image.Height > 1)
                uploaded.emplace_back(image.X, image.Units);
        EXPECT_EQ(uploaded, expected) << c.What;
    }
}

TEST(EnterNameSetUp, ShortNameEntryTableWritesRecordZero)
{
    FNameBench bench(false);
    // Three bytes hold no target for name 15, whose targets would be bytes 77-79, so each of them
    // reads 0 and Kit goes into record 0 over Zero.
    bench.Data.NameEntryTable.resize(3);
    bench.SetName(0, TextOf("Zero"));
    bench.SetName(15, TextOf("Kit"));
    bench.Open(15);
    ASSERT_TRUE(bench.WaitForGrid());
    bench.Press(PadStart);
    ASSERT_TRUE(bench.RunToEnd());
    EXPECT_EQ(bench.RecordBytes(0), Field(TextOf("Kit")));
}

TEST(EnterNameSetUp, GridCellsAndNameQuad)
{
    for (const bool formA : {false, true})
    {
        FNameBench bench(formA);
        bench.Open(12);
        ASSERT_TRUE(bench.WaitForGrid());
        const FEnterNameMenu& menu = bench.Menu();
        // The other form draws its cells one pixel further left.
        const std::int32_t left = formA ? 0 : -1;
        for (const std::size_t i : {0u, 1u, 9u, 35u})
        {
            const FGpuPacket& cell = menu.GridCells[i];
            EXPECT_EQ(cell.Code, 0x2D);
            EXPECT_EQ(cell.Texpage, 6);
            EXPECT_EQ(cell.Clut, 0x7440);
            // On the texture page the 36 cells stand two across and 18 down, on the screen nine to
            // a column. Cell 35 is at u 128, v 221 and is drawn at x 213, y 174 in form A. The 18
            // rows end at v 234, where the name's own strip begins.
            const std::int32_t u = 128 * static_cast<std::int32_t>(i % 2);
            const std::int32_t v = 13 * static_cast<std::int32_t>(i / 2);
            EXPECT_EQ(cell.Vertices[0].U, u);
            EXPECT_EQ(cell.Vertices[3].U, u + 60);
            EXPECT_EQ(cell.Vertices[0].V, v);
            EXPECT_EQ(cell.Vertices[3].V, v + 13);
            const std::int32_t x = 69 + 48 * static_cast<std::int32_t>(i / 9) + left;
            const std::int32_t y = 46 + 16 * static_cast<std::int32_t>(i % 9);
            EXPECT_EQ(cell.Vertices[0].X, x) << i;
            EXPECT_EQ(cell.Vertices[3].X, x + 60) << i;
            EXPECT_EQ(cell.Vertices[0].Y, y) << i;
            EXPECT_EQ(cell.Vertices[3].Y, y + 13) << i;
        }
        EXPECT_EQ(menu.NameQuad.Vertices[3].U, 80);
        EXPECT_EQ(menu.NameQuad.Vertices[0].V, 234);
        EXPECT_EQ(menu.NameQuad.Vertices[3].V, 247);
        EXPECT_EQ(menu.NameQuad.Vertices[0].X, 80);
        EXPECT_EQ(menu.NameQuad.Vertices[3].X, 160);
        EXPECT_EQ(menu.NameQuad.Vertices[3].Y, 195);
        EXPECT_TRUE(menu.IsLayerShown(52) && menu.IsLayerShown(55));
        EXPECT_FALSE(menu.IsLayerShown(53) || menu.IsLayerShown(54));
        EXPECT_TRUE(menu.IsWindowOpen(2) && menu.IsWindowOpen(3));
    }
}

TEST(EnterNameSetUp, WithoutMenuDataOrGameStateTheScreenStillEnds)
{
    struct FCase
    {
        const char* What;
        bool WithData;
        bool WithState;
    };
    for (const FCase& c : {FCase{"no menu data", false, true}, FCase{"no game state", true, false},
                           FCase{"neither", false, false}})
    {
        FNameBench bench(false);
        if (!c.WithData)
            bench.Harness.Services.MenuData = nullptr;
        if (!c.WithState)
            bench.Harness.Services.GameState = nullptr;
        bench.Open(3);
        ASSERT_TRUE(bench.WaitForGrid()) << c.What;
        // Only reaching the grid and ending are asked for; what these presses enter without data
        // or stored names is left open.
        bench.Press({PadCircle, PadRight, PadCross, PadCircle, PadStart});
        ASSERT_TRUE(bench.RunToEnd()) << c.What;
    }
}

} // namespace

// --- The picture -----------------------------------------------------------------------------------------

namespace
{

constexpr std::uint16_t MarkPageX = 640;
constexpr std::uint16_t MarkPageY = 256;
constexpr std::int16_t MarkClutRow = 493;
constexpr std::int16_t FaceClutRow = 500;

constexpr std::uint16_t Rgb(std::uint16_t r, std::uint16_t g, std::uint16_t b)
{
    // Five bits per channel with red lowest: Rgb(8, 28, 8) is 8 + 896 + 8192 = 9096. Values above
    // 31 are not masked and would spill into the next channel.
    return static_cast<std::uint16_t>(r | g << 5 | b << 10);
}

FSheetPart MarkPart(std::int16_t u, std::int16_t width, std::int16_t height)
{
    // The marks share one page and one palette row and differ only in U and size, each starting at
    // the default V.
    FSheetPart part;
    part.U = u;
    part.Width = width;
    part.Height = height;
    part.ClutY = MarkClutRow;
    part.PageX = static_cast<std::int16_t>(MarkPageX);
    part.PageY = static_cast<std::int16_t>(MarkPageY);
    return part;
}

// The art's menu data with this screen's marks (a green ring for frame 249, a red cross for 252, a gold
// bar for 240), the face place (frame 331: an 8-bit 48 x 48 part at (768, 256)), the font's colours and
// the texts: the help line and the two captions.
struct FNamePictureArt
{
    // Held by pointer, so the address of the data stays the same if this object is moved.
    std::unique_ptr<FMenuPictureArt> Art;

    FNamePictureArt()
    {
        std::vector<std::string> texts;
        // 44 texts make index 43, the second caption, the last one there is.
        for (int k = 0; k < 44; ++k)
            texts.push_back("Menu " + std::to_string(k));
        texts[29] = "Enter a name";
        texts[30] = "";
        texts[31] = "";
        texts[40] = "Enter";
        texts[43] = "Delete";
        Art = std::make_unique<FMenuPictureArt>(texts);
        FMenuData& data = Art->Data;
        data.IsMenuProgramA = false;
        data.EnterNameTable = MakeGrid();
        data.NameEntryTable = MakeNameEntryTable();

        FMenuArtTexels page(MarkPageX, MarkPageY, 64, 16);
        for (std::int32_t v = 0; v < 12; ++v)
            for (std::int32_t u = 0; u < 12; ++u)
            {
                // Doubled offsets put the centre between texels 5 and 6 without fractions. The
                // ring keeps squared distances 49-121, radii of 3.5 to 5.5 texels: (5, 1) gives 1
                // + 81 = 82 and is set, (5, 5) gives 2 and stays clear.
                const std::int32_t dx = 2 * u - 11, dy = 2 * v - 11;
                const std::int32_t d = dx * dx + dy * dy;
                if (d <= 121 && d >= 49)
                    page.Set(u, v, 1);
                // Each diagonal is two texels thick where it has room: row 3 sets 2, 3, 8 and 9.
                if (u == v || u == 11 - v || u + 1 == v || u == 12 - v)
                    page.Set(16 + u, v, 2);
            }
        for (std::int32_t v = 0; v < 8; ++v)
            for (std::int32_t u = 0; u < 16; ++u)
                page.Set(32 + u, v, v == 0 || v == 7 || u == 0 || u == 15 ? 3 : 4);
        data.Images.push_back(page.ToImage());
        data.Images.push_back(MenuArtPalette(0, static_cast<std::uint16_t>(MarkClutRow),
                                             {0, Rgb(8, 28, 8), Rgb(30, 6, 6), Rgb(31, 24, 6), Rgb(20, 12, 2),
                                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        PutMenuArtFrame(data, 249, MarkPart(0, 12, 12));
        PutMenuArtFrame(data, 252, MarkPart(16, 12, 12));
        PutMenuArtFrame(data, 240, MarkPart(32, 16, 8));

        FSheetPart face;
        face.Width = 48;
        face.Height = 48;
        face.Depth = 1;
        face.ClutY = FaceClutRow;
        face.PageX = 768;
        face.PageY = 256;
        PutMenuArtFrame(data, 331, face);

        constexpr std::array<std::uint16_t, 4> values{MenuArtColour::Clear, MenuArtColour::White,
                                                      MenuArtColour::Shadow, MenuArtColour::White};
        // One 4-bit value carries two 2-bit ones: the first 16 colours look at its low two bits,
        // the second 16 at its high two. Value 6 (binary 0110) is Shadow in the first set and
        // White in the second.
        for (std::size_t i = 0; i < 16; ++i)
        {
            data.FontColours[i] = values[i & 3];
            data.FontColours[16 + i] = values[(i >> 2) & 3];
        }
    }
};

} // namespace

// The grid screen once open, after "A" was entered over the stored name: the grid window with rows of
// letters (A-Y, Z a-x, y z) and the end mark, the cursor box with the gold arrow on "A", the face window
// with the face, the help line and the name "A" with its underline after it, the ring and cross marks
// with their captions.
TEST(EnterNamePicture, GridScreen)
{
    FNamePictureArt art;
    FMenuHarness harness;
    FMessageTableSet tables = MakeNameTables();
    harness.Services.MenuData = &art.Art->Data;
    harness.Services.MessageTables = &tables;
    harness.Services.Font = &MenuPictureFont();
    harness.Open(FMenuRequest{.Kind = MenuKind::EnterName, .ArgumentA = 1});
    auto& menu = static_cast<FEnterNameMenu&>(harness.Host().GetMenu());
    bool ready = false;
    for (int frame = 0; frame < 200 && !ready; ++frame)
    {
        harness.StepFrame();
        ready = menu.GridShown;
    }
    ASSERT_TRUE(ready);
    for (const std::uint16_t buttons : {PadDown, PadRight, PadCircle})
    {
        // Pressed as the bench does it: one frame down, one frame up.
        harness.Pad.Hold(harness.FrameIndex(), 1, buttons);
        harness.StepFrame();
        harness.StepFrame();
    }
    // Frames until the caret's blink shows it.
    for (int frame = 0; frame < 70 && menu.BlinkCounter != 5; ++frame)
        harness.StepFrame();
    // The blink runs over 61 counts, so 70 frames are enough to meet 5, one of the counts that
    // draw the caret. Stopping at a fixed count also gives the same picture on each run.
    ASSERT_EQ(menu.CursorPos, 1);
    // The cursor box and the caret are lines, which the picture's painter leaves out: they are in the list.
    const std::vector<FGpuPacket>& packets = harness.Host().GetDrawList().Packets;
    const auto count = [&packets](std::uint8_t code)
    {
        return std::count_if(packets.begin(), packets.end(),
                             [code](const FGpuPacket& p) { return p.Code == code; });
    };
    // Two lines for the box and one for the caret, told apart by their codes.
    EXPECT_EQ(count(0x48), 2);
    EXPECT_EQ(count(0x40), 1);

    const FOptionalError difference = CompareMenuPicture(harness.Host(), VARNOTH_REVIEWED_PICTURES,
                                                         "menu-enter-name-grid", testing::TempDir());
    // An empty result means that the pictures match. The message is only built when the check
    // fails, so What is not called on an empty result.
    EXPECT_FALSE(difference) << difference->What();
}
