// The four-row list: its rows (names and numbers of up to four digits in video memory), which rows a
// member has (the learned word, the alternative look, the block bytes), the special name, the body quads,
// the highlight with its icon labels and help lines, the cursor and its cache, the faults; and a picture
// of the list as the menu panel draws it.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameRecord.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::int32_t Blank = BlankPlace;
// The block word of each row.
constexpr std::array<std::size_t, 4> RowBlockWords{13, 14, 15, 3};

// A HUD whose slot 2 (character 2) sits in gear 3; name table 52 and the specials' help hold a message
// for every gear the tests use.
struct FFourRowFixture
{
    FFourRowFixture()
    {
        Hud.SetMessageTable(52, NumberedTexts("Special ", 64));
        Hud.Data.SpecialsHelp = MakeHudMessageTable(NumberedTexts("Special help ", 128));
        Hud.Rules.SetInGear(2, true);
        Rules().Combatants[2].GearNumber() = 3;
        Rules().Program = &Program;
        Rules().CharacterOptionBytes = &Options;
    }

    FBattleHudState& State() { return Hud.State(); }
    FBattleRulesState& Rules() { return Hud.RulesState(); }
    // The rows word of character c at state offset 5855 + 32 c; bit 15 - r for row r.
    void Learn(std::uint8_t slot, std::uint16_t mask)
    {
        WriteStateWord(&Hud.Rules.Game, 5855u + 32u * Rules().PartyMembers[slot], mask);
    }
    // Row r's record: 151 + 42 a + r.
    FAbilityRecord& Record(std::uint8_t slot, std::int32_t row)
    {
        return Rules().Abilities.at(151u + 42u * slot + static_cast<std::size_t>(row));
    }
    void SetBlockWord(std::size_t word, std::uint16_t value)
    {
        StoreU16Le(Program.Record().data() + FBattleProgram::Words16At + 2 * word, value);
    }
    // The alternative look of a slot: gear 15 and the fourth character option.
    void GiveAltLook(std::uint8_t slot)
    {
        Rules().Combatants[slot].GearNumber() = 15;
        Options.D = 1;
    }

    FHudFixture Hud;
    FBattleProgram Program;
    FTextCodeOptions Options;
};

std::uint16_t RowBit(std::int32_t row)
{
    return static_cast<std::uint16_t>(0x8000u >> row);
}

TEST(HudFourRowList, RowsShowNamesAndNumbersOfUpToFourDigits)
{
    struct FRow
    {
        bool Learned;
        bool Blocked;
        std::uint16_t Number;
        std::array<std::int32_t, 4> Digits;
    };
    using FList = std::array<FRow, 4>;
    const FList lists[] = {
        {{{true, false, 12345, {9, 9, 9, 9}},
          {true, false, 7, {Blank, Blank, Blank, 7}},
          {false, false, 555, {Blank, Blank, Blank, Blank}}, // no row: no name and no number
          {true, false, 1000, {1, 0, 0, 0}}}},
        {{{true, false, 0, {Blank, Blank, Blank, 0}},
          {true, false, 9999, {9, 9, 9, 9}},
          {true, false, 305, {Blank, 3, 0, 5}},
          {true, true, 42, {Blank, Blank, Blank, Blank}}}}, // blocked: as if it had no row
    };
    for (const FList& list : lists)
    {
        FFourRowFixture fixture;
        std::uint16_t mask = 0;
        for (std::int32_t r = 0; r < 4; ++r)
        {
            const FRow& row = list[static_cast<std::size_t>(r)];
            fixture.Record(2, r).SpecialFuelCost() = row.Number;
            if (row.Learned)
                mask = static_cast<std::uint16_t>(mask | RowBit(r));
            if (row.Blocked)
                fixture.SetBlockWord(RowBlockWords[static_cast<std::size_t>(r)], 0x0040);
        }
        fixture.Rules().Combatants[2].CommandBits = 0x0040;
        fixture.Learn(2, mask);
        FillVram(fixture.Hud.Vram, 896, 256, 90, 80, 0x1111);
        FBattleHudState& state = fixture.State();
        ASSERT_TRUE(DigitsAreDistinct(state));
        state.ShowFourRowList(2);
        EXPECT_EQ(state.Fault, 0);

        const FMessageTableSet& tables = fixture.Hud.Font->NameTables();
        for (std::int32_t r = 0; r < 4; ++r)
        {
            const FRow& row = list[static_cast<std::size_t>(r)];
            const bool available = row.Learned && !row.Blocked;
            const std::int32_t y = 258 + 16 * r;
            // Names: message r + 4 g of table 52 (gear 3).
            EXPECT_EQ(NameShownAt(fixture.Hud.Vram, 896, y),
                      available ? ListRowOf(state, tables.GetMessage(52, r + 12)) : BlankName())
                << "row " << r;
            for (std::int32_t p = 0; p < 4; ++p)
                EXPECT_EQ(DigitShownAt(state, fixture.Hud.Vram, 960 + 2 * p, y),
                          row.Digits[static_cast<std::size_t>(p)])
                    << "number " << row.Number << ", place " << p;
        }
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 896, 256, 27, 2), std::vector<std::uint16_t>(54, 0));
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 256, 27, 2), std::vector<std::uint16_t>(54, 0));

        // The body: the names 96 x 64 and the numbers 32 x 64 from y 84, at the layout's x places.
        const FHudLayoutWords& layout = fixture.Hud.Data.Tables.LayoutWords;
        const std::int32_t nameX = layout[HudLayoutWord::FourRowNameX];
        const std::int32_t numberX = layout[HudLayoutWord::FourRowNumberX];
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(0)), (FQuadPlace{nameX, 84, nameX + 96, 148, 0, 0, 96, 64}));
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(2)),
                  (FQuadPlace{numberX, 84, numberX + 32, 148, 0, 0, 32, 64}));
        EXPECT_EQ(state.MenuPacket(0).Clut, state.ClutA);
        EXPECT_EQ(state.Menu.PanelShown, 1);
        EXPECT_EQ(state.Menu.PanelParity, state.Parity);
    }
}

TEST(HudFourRowList, ARowIsAvailableWhenLearnedOrOfTheAltLookAndNotBlocked)
{
    struct FCase
    {
        const char* Name;
        std::int32_t Row;
        bool Learned;
        bool AltLook;
        std::size_t BlockWord;
        std::uint16_t Block; // the block word's value; the slot's mask is 0x0104
        bool Available;
    };
    const FCase cases[] = {
        {"learned", 0, true, false, 13, 0, true},
        {"not learned", 0, false, false, 13, 0, false},
        {"learned but blocked", 0, true, false, 13, 0x0100, false},
        {"learned, the block word meets none of the mask", 0, true, false, 13, 0x0203, true},
        {"row 1 blocked by word 14", 1, true, false, 14, 0x0004, false},
        {"row 2 blocked by word 15", 2, true, false, 15, 0x0004, false},
        {"row 3 blocked by word 3", 3, true, false, 3, 0x0004, false},
        {"row 3 not blocked by row 0's word", 3, true, false, 13, 0x0004, true},
        {"row 1 of the alternative look, not learned", 1, false, true, 13, 0, true},
        {"row 1 of the alternative look, blocked", 1, false, true, 14, 0x0100, false},
        {"row 2 of the alternative look, not learned", 2, false, true, 13, 0, false},
    };
    for (const FCase& c : cases)
    {
        FFourRowFixture fixture;
        fixture.Learn(2, c.Learned ? RowBit(c.Row) : 0);
        if (c.AltLook)
            fixture.GiveAltLook(2);
        fixture.SetBlockWord(c.BlockWord, c.Block);
        fixture.Rules().Combatants[2].CommandBits = 0x0104;
        FBattleHudState& state = fixture.State();
        EXPECT_EQ(state.IsFourRowEntryAvailable(2, c.Row), c.Available) << c.Name;
        EXPECT_EQ(state.Fault, 0) << c.Name;
    }
    // Gear 15 alone, without the option, is no alternative look.
    FFourRowFixture fixture;
    fixture.Learn(2, 0);
    fixture.Rules().Combatants[2].GearNumber() = 15;
    EXPECT_FALSE(fixture.State().IsFourRowEntryAvailable(2, 1));
}

TEST(HudFourRowList, BadSlotsRowsCharactersAndStatesAreRefused)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        std::int32_t Row;
        std::uint8_t Character;
        bool GameState;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"a good row", 2, 3, 2, true, 0},
        {"character 99", 2, 0, 99, true, 0},
        {"slot 3", 3, 0, 2, true, HudFault::OutOfRange},
        {"row 4", 2, 4, 2, true, HudFault::OutOfRange},
        {"row -1", 2, -1, 2, true, HudFault::OutOfRange},
        {"character 100", 2, 0, 100, true, HudFault::OutOfRange},
        {"an empty slot", 2, 0, 127, true, HudFault::OutOfRange},
        {"no game state", 2, 0, 2, false, HudFault::OutOfRange},
    };
    for (const FCase& c : cases)
    {
        FFourRowFixture fixture;
        fixture.Rules().PartyMembers[2] = c.Character;
        fixture.Learn(2, 0xF000);
        if (!c.GameState)
            fixture.Rules().GameState = nullptr;
        FBattleHudState& state = fixture.State();
        EXPECT_EQ(state.IsFourRowEntryAvailable(c.Slot, c.Row), c.Fault == 0) << c.Name;
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
    }
}

TEST(HudFourRowList, ShowingTheListStopsAtAFaultButPlacesItsBody)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        std::uint8_t Character;
        std::int32_t Names; // messages of table 52
        std::uint8_t Fault;
        bool Body;
    };
    const FCase cases[] = {
        {"slot 3", 3, 2, 64, HudFault::OutOfRange, false},
        {"character 100", 2, 100, 64, HudFault::OutOfRange, true},
        {"row 1's name missing", 2, 2, 13, HudFault::MissingMessage, true},
    };
    for (const FCase& c : cases)
    {
        FFourRowFixture fixture;
        fixture.Rules().PartyMembers[2] = c.Character;
        fixture.Learn(2, 0xF000);
        fixture.Hud.SetMessageTable(52, NumberedTexts("Special ", c.Names));
        FillVram(fixture.Hud.Vram, 896, 256, 90, 80, 0x1111);
        FBattleHudState& state = fixture.State();
        state.ShowFourRowList(c.Slot);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_EQ(state.Menu.PanelShown, c.Body ? 1 : 0) << c.Name;
        EXPECT_EQ(state.Menu.PacketsBuilt, c.Body ? 1 : 0) << c.Name;
        if (c.Body) // the row after the fault keeps what video memory held
        {
            EXPECT_EQ(DigitShownAt(state, fixture.Hud.Vram, 966, 258 + 16 * 2), UnknownPlace) << c.Name;
        }
    }
}

// "True Yzq" in the font's glyph codes: capitals from 32, small letters from 61, the blank 16; then the
// end byte.
TEST(HudFourRowList, TheSpecialNameIsBuiltOnceAlsoFromTwoThreads)
{
    const std::vector<std::uint8_t> expected{51, 78, 81, 65, 16, 56, 86, 77, 0};
    std::array<FByteSpan, 2> spans;
    std::thread first([&] { spans[0] = SpecialNameText(); });
    std::thread second([&] { spans[1] = SpecialNameText(); });
    first.join();
    second.join();
    EXPECT_EQ(std::vector<std::uint8_t>(spans[0].begin(), spans[0].end()), expected);
    EXPECT_EQ(spans[0].data(), spans[1].data());
    EXPECT_EQ(spans[0].size(), spans[1].size());
    EXPECT_EQ(SpecialNameText().data(), spans[0].data());
}

TEST(HudFourRowList, Row1OfTheAltLookShowsTheSpecialName)
{
    FFourRowFixture fixture;
    fixture.GiveAltLook(2);
    fixture.Learn(2, RowBit(0)); // row 1's bit clear
    fixture.Record(2, 1).SpecialFuelCost() = 25;
    FBattleHudState& state = fixture.State();
    state.ShowFourRowList(2);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(NameShownAt(fixture.Hud.Vram, 896, 274), ListRowOf(state, SpecialNameText()));
    EXPECT_EQ(DigitShownAt(state, fixture.Hud.Vram, 964, 274), 2);
    EXPECT_EQ(DigitShownAt(state, fixture.Hud.Vram, 966, 274), 5);
    // Row 0 keeps the gear's own name (message 0 + 4 x 15).
    EXPECT_EQ(NameShownAt(fixture.Hud.Vram, 896, 258),
              ListRowOf(state, fixture.Hud.Font->NameTables().GetMessage(52, 60)));
}

TEST(HudFourRowList, TheHighlightShowsTheRowItsLabelsAndItsHelp)
{
    struct FCase
    {
        std::int32_t Row;
        std::uint16_t Flags;
        std::uint8_t First;
        std::uint8_t Second;
    };
    const FCase cases[] = {{0, 0x0000, 8, 12}, {1, 0x4001, 9, 13}, {2, 0x1002, 7, 21}, {3, 0x100F, 7, 12}};
    const FHudLayoutWords& layout = DefaultHudLayoutWords;
    const std::int32_t hx = layout[HudLayoutWord::FourRowHighlightX];
    const std::int32_t lx = layout[HudLayoutWord::FourRowHelpX];
    for (const FCase& c : cases)
    {
        FFourRowFixture fixture;
        fixture.Learn(2, 0xF000);
        fixture.Record(2, c.Row).TargetingFlags() = c.Flags;
        fixture.Hud.Data.SpecialsHelp = OnlyMessages(8 * 3 + 2 * c.Row, 64);
        FBattleHudState& state = fixture.State();
        state.ShowFourRowList(2);
        state.HighlightFourRowEntry(2, c.Row);
        ASSERT_EQ(state.Fault, 0) << c.Row;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(4)),
                  (FQuadPlace{hx, 164, hx + 96, 180, 0, 16 * c.Row, 96, 16 * c.Row + 16}))
            << c.Row;
        FGpuPacket label;
        state.SetLabelQuad(label, 36, 166, state.Labels[c.First]);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(10)), QuadPlaceOf(label)) << c.Row;
        state.SetLabelQuad(label, layout[HudLayoutWord::FourRowIconX], 166, state.Labels[c.Second]);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(11)), QuadPlaceOf(label)) << c.Row;
        EXPECT_EQ(state.MenuPacket(11).Clut, label.Clut) << c.Row;

        const std::int32_t w1 = QuadPlaceOf(state.MenuPacket(8))[6];
        const std::int32_t w2 = QuadPlaceOf(state.MenuPacket(9))[6];
        EXPECT_GT(w2, w1);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(8)), (FQuadPlace{lx, 182, lx + w1, 195, 0, 0, w1, 13}))
            << c.Row;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(9)), (FQuadPlace{lx, 198, lx + w2, 211, 0, 0, w2, 13}))
            << c.Row;
        EXPECT_EQ(state.Menu.HighlightShown, 1);
        EXPECT_EQ(state.Menu.HighlightParity, state.Parity);
    }
}

TEST(HudFourRowList, TheHighlightRefusesWhatItCannotShow)
{
    struct FCase
    {
        const char* Name;
        bool Built;
        std::uint8_t Slot;
        std::int32_t Row;
        std::uint8_t Fault;
        std::uint8_t Shown; // the highlight's shown flag after the call (1 before it)
    };
    const FCase cases[] = {
        {"the packets not built", false, 2, 0, HudFault::MenuNotBuilt, 1},
        {"slot 3", true, 3, 0, HudFault::OutOfRange, 1},
        {"row 4", true, 2, 4, HudFault::OutOfRange, 1},
        {"row -1", true, 2, -1, HudFault::OutOfRange, 1},
        {"a row the member has not", true, 2, 3, 0, 0},
    };
    for (const FCase& c : cases)
    {
        FFourRowFixture fixture;
        fixture.Learn(2, 0xE000);
        FBattleHudState& state = fixture.State();
        state.ShowFourRowList(2);
        if (!c.Built)
            state.RunCommand(23, 0, 0);
        state.Menu.HighlightShown = 1;
        state.HighlightFourRowEntry(c.Slot, c.Row);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_EQ(state.Menu.HighlightShown, c.Shown) << c.Name;
    }
}

TEST(HudFourRowList, TheCursorFollowsTheRulesAndHighlightsOnlyOnAChange)
{
    const std::array<std::pair<std::uint8_t, bool>, 6> steps = {
        {{0, true}, {0, false}, {2, true}, {2, false}, {1, true}, {3, true}}};
    FFourRowFixture fixture;
    fixture.Learn(2, 0xF000);
    FBattleHudState& state = fixture.State();
    state.ShowFourRowList(2);
    state.Menu.ResetMenuCursorCache();
    const FHudLayoutWords& layout = fixture.Hud.Data.Tables.LayoutWords;
    for (const auto& [cursor, rebuilt] : steps)
    {
        fixture.Hud.Frame();
        state.Menu.HighlightParity =
            static_cast<std::uint8_t>(state.Parity ^ 1); // a rebuild sets the frame's
        fixture.Rules().ListPos = cursor;
        state.UpdateFourRowCursor(2);
        ASSERT_EQ(state.Fault, 0);
        EXPECT_EQ(state.Menu.HighlightParity == state.Parity, rebuilt) << int{cursor};
        EXPECT_EQ(state.Menu.LastColumn, cursor);
        const FGpuPacket& drawn = state.Menu.Cursor.Entries[0][state.Parity];
        EXPECT_EQ(drawn.Vertices[0].X, layout[HudLayoutWord::FourRowCursorX]) << int{cursor};
        EXPECT_EQ(drawn.Vertices[0].Y, 16 * cursor + layout[HudLayoutWord::FourRowCursorY]) << int{cursor};
        EXPECT_EQ(state.Menu.Cursor.Parity, state.Parity);
    }
}

// The four-row list of the member in gear 15 with the alternative look, as menu kind 4 draws it, the
// cursor on row 2, over a dark green ground: four name rows from (148, 84) (the test font's speckled glyph
// blocks in white with a grey shadow; row 1 the special name, shorter than the others) with their
// numbers right-aligned at x 252 (1234, 56, 7 and 9999), the cursor a green square at (140, 120), the
// highlight copy of row 2's name at (124, 164), the icon labels at (36, 166) in white and (72, 166) in
// yellow (partly under the white one: the fixture's labels are long), and the two help lines from
// (136, 182), the first in white and the second in yellow.
// Along the top, the party panels of the battle screen (faces, digits, labels and bars).
TEST(HudFourRowListPictures, TheListOfAGear)
{
    FFourRowFixture fixture;
    UploadPlaneCluts(fixture.Hud.Vram);
    UploadSolidSheet(fixture.Hud.Vram); // the cursor a solid square
    FBattleRulesState& rules = fixture.Rules();
    rules.Flow.HudMode = 1;
    rules.Flow.HudPanel = 4;
    fixture.GiveAltLook(2);
    fixture.Learn(2, 0xB000);
    const std::uint16_t numbers[4] = {1234, 56, 7, 9999};
    for (std::int32_t r = 0; r < 4; ++r)
        fixture.Record(2, r).SpecialFuelCost() = numbers[r];
    fixture.Record(2, 2).TargetingFlags() = 0x4001;
    FBattleHudState& state = fixture.State();
    state.ShowFourRowList(2);
    rules.ListPos = 2;
    state.UpdateFourRowCursor(2);
    ASSERT_EQ(state.Fault, 0);

    ExpectHudPicture(fixture.Hud.Frame(), fixture.Hud.Vram, 0x0080, "hud-four-row-list");
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
