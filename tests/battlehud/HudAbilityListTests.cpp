// The ability list: its rows (names and costs in video memory, on foot and in a gear), the footer, the
// highlight with its icon labels, help lines and character 1's value digits, the scroll marks and body
// quads, the cursor and the cache that keeps the list from being rebuilt, the faults; and a picture of
// the list as the menu panel draws it.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::int32_t Blank = BlankPlace;

// The learned word of character c: on foot at state offset 5831 + 32 c, in a gear at 5835 + 32 c.
std::uint64_t LearnedWordOffset(std::uint8_t character, bool inGear)
{
    return (inGear ? 5835u : 5831u) + 32u * character;
}

std::uint16_t EntryBit(std::int32_t entry)
{
    return static_cast<std::uint16_t>(0x8000u >> entry);
}

// A HUD whose name tables 20 and 48 hold "Ether n" and "Gear ether n" for sets 0 to 2 and whose help
// tables hold a message for every character and gear the tests use.
struct FAbilityFixture
{
    FAbilityFixture()
    {
        Hud.SetMessageTable(20, NumberedTexts("Ether ", 48));
        Hud.SetMessageTable(48, NumberedTexts("Gear ether ", 48));
        Hud.Data.EthersHelp = MakeHudMessageTable(NumberedTexts("Help ", 96));
        Hud.Data.GearEthersHelp = MakeHudMessageTable(NumberedTexts("Gear help ", 128));
    }

    FBattleHudState& State() { return Hud.State(); }
    FBattleRulesState& Rules() { return Hud.RulesState(); }
    bool InGear(std::uint8_t slot) { return Rules().SlotRecords[slot].SlotInGear != 0; }
    void Board(std::uint8_t slot, std::uint8_t gear)
    {
        Hud.Rules.SetInGear(slot, true);
        Rules().Combatants[slot].GearNumber() = gear;
    }
    void Learn(std::uint8_t slot, std::uint16_t mask)
    {
        WriteStateWord(&Hud.Rules.Game, LearnedWordOffset(Rules().PartyMembers[slot], InGear(slot)), mask);
    }
    // Entry i's record: 22 + 38 a + i on foot, 135 + 42 a + i in a gear.
    FAbilityRecord& Record(std::uint8_t slot, std::int32_t entry)
    {
        const std::size_t index = InGear(slot) ? 135u + 42u * slot : 22u + 38u * slot;
        return Rules().Abilities.at(index + static_cast<std::size_t>(entry));
    }

    FHudFixture Hud;
};

// Where entry i's name and cost places lie.
std::int32_t NameX(std::int32_t entry)
{
    return 896 + 30 * (entry & 1);
}
std::int32_t RowY(std::int32_t entry)
{
    return 258 + 16 * (entry / 2);
}
std::int32_t TensX(std::int32_t entry)
{
    return (entry & 1) == 0 ? 960 : 976;
}

TEST(HudAbilityList, RowsShowLearnedNamesAndTheirCostsOnFootAndInAGear)
{
    struct FRow
    {
        std::int32_t Entry;
        bool Learned;
        std::uint8_t Cost;
        std::int32_t Tens;
        std::int32_t Units;
    };
    const FRow rows[] = {
        {0, true, 7, Blank, 7},       // a one-digit cost leaves the tens blank
        {1, true, 42, 4, 2},          // the right column
        {2, false, 55, Blank, Blank}, // not learned: no name and no cost, whatever its record holds
        {3, true, 0, Blank, 0},       {9, true, 10, 1, 0}, {14, true, 99, 9, 9}, {15, false, 0, Blank, Blank},
    };
    struct FWay
    {
        const char* Name;
        std::uint8_t Slot;
        bool InGear;
        std::int32_t Table;
        std::int32_t Set; // the slot's character, or the gear's number
    };
    for (const FWay way : {FWay{"on foot", 1, false, 20, 1}, FWay{"in a gear", 2, true, 48, 2}})
    {
        FAbilityFixture fixture;
        if (way.InGear)
            fixture.Board(way.Slot, 2);
        std::uint16_t mask = 0;
        for (const FRow& row : rows)
        {
            fixture.Record(way.Slot, row.Entry).EtherCost() = row.Cost;
            if (row.Learned)
                mask = static_cast<std::uint16_t>(mask | EntryBit(row.Entry));
        }
        fixture.Learn(way.Slot, mask);
        // What the list replaces: its two text areas full of a pattern.
        FillVram(fixture.Hud.Vram, 896, 256, 90, 128, 0x1111);
        FBattleHudState& state = fixture.State();
        ASSERT_TRUE(DigitsAreDistinct(state));
        state.ShowAbilityList(way.Slot);
        EXPECT_EQ(state.Fault, 0) << way.Name;
        EXPECT_EQ(state.Menu.PacketsBuilt, 1) << way.Name;

        const FMessageTableSet& tables = fixture.Hud.Font->NameTables();
        for (const FRow& row : rows)
        {
            const std::vector<std::uint16_t> shown =
                NameShownAt(fixture.Hud.Vram, NameX(row.Entry), RowY(row.Entry));
            const std::vector<std::uint16_t> expected =
                row.Learned ? ListRowOf(state, tables.GetMessage(way.Table, 16 * way.Set + row.Entry))
                            : BlankName();
            EXPECT_EQ(shown, expected) << way.Name << ", entry " << row.Entry;
            EXPECT_EQ(DigitShownAt(state, fixture.Hud.Vram, TensX(row.Entry), RowY(row.Entry)), row.Tens)
                << way.Name << ", entry " << row.Entry;
            EXPECT_EQ(DigitShownAt(state, fixture.Hud.Vram, TensX(row.Entry) + 2, RowY(row.Entry)), row.Units)
                << way.Name << ", entry " << row.Entry;
        }
        // The rows' two lines above the text are cleared too, and the help lines' area blanked.
        for (const std::int32_t x : {896, 926})
            EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, x, 256, 27, 2), std::vector<std::uint16_t>(54, 0)) << x;
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 256, 27, 2), std::vector<std::uint16_t>(54, 0));
    }
}

TEST(HudAbilityList, ShowingTheListRefusesBadSlotsCostsAndStates)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        std::uint8_t Character; // of slot 1
        std::uint8_t Cost;      // of entry 4, learned with entries 0-5
        bool GameState;
        bool ShortNames; // table 20 without entry 3's name
        std::uint8_t Fault;
        bool Footer;
    };
    const FCase cases[] = {
        {"a good list", 1, 1, 99, true, false, 0, true},
        {"slot 3", 3, 1, 5, true, false, HudFault::OutOfRange, false},
        {"a cost of 100 ends the list at once", 1, 1, 100, true, false, HudFault::OutOfRange, false},
        {"a cost of 255", 1, 1, 255, true, false, HudFault::OutOfRange, false},
        {"no game state", 1, 1, 5, false, false, HudFault::OutOfRange, true},
        {"character 100", 1, 100, 5, true, false, 0, true},
        {"character 101", 1, 101, 5, true, false, HudFault::OutOfRange, true},
        {"a missing name", 1, 1, 5, true, true, HudFault::MissingMessage, true},
    };
    for (const FCase& c : cases)
    {
        FAbilityFixture fixture;
        FillVram(fixture.Hud.Vram, 896, 256, 90, 128, 0x1111);
        fixture.Rules().PartyMembers[1] = c.Character;
        fixture.Learn(1, 0xFC00);
        fixture.Record(1, 4).EtherCost() = c.Cost;
        if (c.Character == 100)
            fixture.Learn(1, 0); // its names would lie past table 20
        if (c.ShortNames)
            fixture.Hud.SetMessageTable(20, NumberedTexts("Ether ", 19));
        if (!c.GameState)
            fixture.Rules().GameState = nullptr;
        FBattleHudState& state = fixture.State();
        state.ShowAbilityList(c.Slot);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        EXPECT_EQ(state.Menu.PacketsBuilt, c.Slot < 3 ? 1 : 0) << c.Name;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(13))[0], c.Footer ? 236 : 0) << c.Name;
        if (c.ShortNames) // the entry after the fault is not drawn
        {
            EXPECT_EQ(DigitShownAt(state, fixture.Hud.Vram, 960, RowY(4)), UnknownPlace) << c.Name;
        }
    }
}

TEST(HudAbilityList, TheFooterShowsItsLabelsBothWordsAndItsMark)
{
    struct FCase
    {
        std::uint16_t First;
        std::uint16_t Second;
        std::int32_t FirstTens; // Blank: pair 14 keeps its empty quad
        std::int32_t FirstUnits;
        std::int32_t SecondTens;
        std::int32_t SecondUnits;
    };
    const FCase cases[] = {
        {5, 12, Blank, 5, 1, 2},
        {10, 9, 1, 0, Blank, 9},
        {99, 0, 9, 9, Blank, 0},
        {0, 1234, Blank, 0, 3, 4}, // past two digits: the last two
    };
    for (const FCase& c : cases)
    {
        FAbilityFixture fixture;
        fixture.Learn(0, 0);
        fixture.Rules().Combatants[0].Ep() = c.First;
        fixture.Rules().Combatants[0].EpMax() = c.Second;
        FBattleHudState& state = fixture.State();
        state.ShowAbilityList(0);
        ASSERT_EQ(state.Fault, 0);
        EXPECT_EQ(state.Menu.FooterParity, state.Parity);

        FGpuPacket label;
        state.SetLabelQuad(label, 168, 166, state.Labels[6]);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(12)), QuadPlaceOf(label));
        state.SetLabelQuad(label, 236, 198, state.Labels[5]);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(13)), QuadPlaceOf(label));

        const auto digitQuad = [](std::int32_t x, std::int32_t d) -> FQuadPlace
        {
            if (d == Blank)
                return {};
            return {x, 198, x + 8, 211, 120 + 8 * d, 0, 128 + 8 * d, 13};
        };
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(14)), digitQuad(260, c.FirstTens)) << c.First;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(15)), digitQuad(268, c.FirstUnits)) << c.First;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(16)), digitQuad(284, c.SecondTens)) << c.Second;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(17)), digitQuad(292, c.SecondUnits)) << c.Second;

        // Sheet frame 113 (the fixture's part at u 136, v 24) at (280, 209).
        const FGpuPacket& mark = state.MenuPacket(18);
        EXPECT_EQ(QuadPlaceOf(mark), (FQuadPlace{280, 209, 288, 217, 136, 24, 144, 32}));
        EXPECT_EQ(mark.Code, 0x2D);
    }
}

TEST(HudAbilityList, TheCursorHighlightsTheEntryOfItsColumnAndTopRow)
{
    struct FCase
    {
        std::uint8_t Cursor;
        std::uint8_t TopRow;
        std::int32_t Entry;
        std::int32_t CursorX;
        std::int32_t CursorY; // below the layout's ability cursor y
    };
    const FCase cases[] = {
        {5, 1, 7, 174, 32},
        {0, 0, 0, 42, 0},
        {2, 3, 8, 42, 16},
        {11, 2, 15, 174, 80},
    };
    for (const FCase& c : cases)
    {
        FAbilityFixture fixture;
        fixture.Learn(1, 0xFFFF);
        FBattleHudState& state = fixture.State();
        state.ShowAbilityList(1);
        fixture.Rules().ListPos = c.Cursor;
        fixture.Rules().ListRow = c.TopRow;
        state.UpdateAbilityCursor(1);
        ASSERT_EQ(state.Fault, 0) << int{c.Cursor};

        // The highlight bar: 96 x 16 at (layout x, 164), from the entry's place in text area 1.
        const std::int32_t x = fixture.Hud.Data.Tables.LayoutWords[HudLayoutWord::AbilityHighlightX];
        const std::int32_t u = 120 * (c.Entry & 1);
        const std::int32_t v = 16 * (c.Entry / 2);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(4)), (FQuadPlace{x, 164, x + 96, 180, u, v, u + 96, v + 16}))
            << int{c.Cursor};
        EXPECT_EQ(state.Menu.HighlightShown, 1);
        EXPECT_EQ(state.Menu.HighlightParity, state.Parity);

        const FGpuPacket& cursor = state.Menu.Cursor.Entries[0][state.Parity];
        EXPECT_EQ(cursor.Vertices[0].X, c.CursorX) << int{c.Cursor};
        EXPECT_EQ(cursor.Vertices[0].Y,
                  c.CursorY + fixture.Hud.Data.Tables.LayoutWords[HudLayoutWord::AbilityCursorY])
            << int{c.Cursor};
        EXPECT_EQ(state.Menu.Cursor.Shown, 1);
    }
}

TEST(HudAbilityList, AnUnlearnedEntryHidesTheHighlight)
{
    FAbilityFixture fixture;
    fixture.Learn(1, static_cast<std::uint16_t>(0xFFFF & ~EntryBit(3)));
    FBattleHudState& state = fixture.State();
    state.ShowAbilityList(1);
    state.HighlightAbilityEntry(1, 0, 0);
    EXPECT_EQ(state.Menu.HighlightShown, 1);
    state.HighlightAbilityEntry(1, 1, 1);
    EXPECT_EQ(state.Menu.HighlightShown, 0);
    // Entries past 15 (and below 0) are never learned, and no fault.
    for (const auto& [column, row] : {std::pair{0, 8}, {16, 0}, {-1, 0}})
    {
        state.HighlightAbilityEntry(1, 0, 0);
        state.HighlightAbilityEntry(1, column, row);
        EXPECT_EQ(state.Menu.HighlightShown, 0) << column << ", " << row;
        EXPECT_FALSE(state.IsAbilityLearned(1, column + 2 * row));
    }
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudAbilityList, TheIconLabelsFollowTheRecordsFlags)
{
    struct FCase
    {
        std::uint16_t Flags;
        std::uint8_t First;
        std::uint8_t Second;
    };
    const FCase cases[] = {
        {0x0000, 8, 12}, {0x1000, 7, 12}, {0x4000, 9, 12}, {0x5000, 9, 12},
        {0x0001, 8, 13}, {0x0002, 8, 21}, {0x0003, 8, 12}, {0x1012, 7, 21}, // only the low four bits count
    };
    FAbilityFixture fixture;
    fixture.Learn(0, 0xFFFF);
    FBattleHudState& state = fixture.State();
    state.ShowAbilityList(0);
    const FHudLayoutWords& layout = fixture.Hud.Data.Tables.LayoutWords;
    for (const FCase& c : cases)
    {
        fixture.Record(0, 5).TargetingFlags() = c.Flags;
        state.HighlightAbilityEntry(0, 1, 2);
        ASSERT_EQ(state.Fault, 0);
        FGpuPacket label;
        state.SetLabelQuad(label, layout[HudLayoutWord::AbilityIconX1], 170, state.Labels[c.First]);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(10)), QuadPlaceOf(label)) << c.Flags;
        EXPECT_EQ(state.MenuPacket(10).Clut, label.Clut) << c.Flags;
        state.SetLabelQuad(label, layout[HudLayoutWord::AbilityIconX2], 170, state.Labels[c.Second]);
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(11)), QuadPlaceOf(label)) << c.Flags;
        EXPECT_EQ(state.MenuPacket(11).Clut, label.Clut) << c.Flags;
    }
}

TEST(HudAbilityList, TheHelpLinesComeFromTheCharactersOrTheGearsHelp)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Character; // of slot 2
        bool InGear;
        std::uint8_t PilotedGear; // character record byte 160 (state offset 785 + 164 c)
        std::int32_t FirstMessage;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"on foot: 32 c + 2 entry", 2, false, 0, 64 + 10, 0},
        {"in a gear: 32 g + 2 entry", 2, true, 3, 96 + 10, 0},
        {"in a gear, character 50", 50, true, 1, 32 + 10, 0},
        {"in a gear, character 51", 51, true, 1, 32 + 10, HudFault::OutOfRange},
    };
    for (const FCase& c : cases)
    {
        FAbilityFixture fixture;
        fixture.Rules().PartyMembers[2] = c.Character;
        if (c.InGear)
            fixture.Board(2, 0);
        fixture.Learn(2, 0xFFFF);
        WriteStateByte(&fixture.Hud.Rules.Game, 785u + 164u * c.Character, c.PilotedGear);
        (c.InGear ? fixture.Hud.Data.GearEthersHelp : fixture.Hud.Data.EthersHelp) =
            OnlyMessages(c.FirstMessage, 128);
        FBattleHudState& state = fixture.State();
        state.ShowAbilityList(2);
        ASSERT_EQ(state.Fault, 0) << c.Name;
        state.Menu.HighlightShown = 1;
        state.HighlightAbilityEntry(2, 1, 2);
        EXPECT_EQ(state.Fault, c.Fault) << c.Name;
        // On the fault the highlight keeps its shown flag and takes no help lines.
        EXPECT_EQ(state.Menu.HighlightShown, 1) << c.Name;
        const std::array<std::int32_t, 2> widths{QuadPlaceOf(state.MenuPacket(8))[6],
                                                 QuadPlaceOf(state.MenuPacket(9))[6]};
        if (c.Fault != 0)
        {
            EXPECT_EQ(widths, (std::array<std::int32_t, 2>{})) << c.Name;
            continue;
        }
        EXPECT_GT(widths[1], widths[0]) << c.Name;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(8)),
                  (FQuadPlace{48, 182, 48 + widths[0], 195, 0, 0, widths[0], 13}))
            << c.Name;
        EXPECT_EQ(QuadPlaceOf(state.MenuPacket(9)),
                  (FQuadPlace{48, 198, 48 + widths[1], 211, 0, 0, widths[1], 13}))
            << c.Name;
    }
}

TEST(HudAbilityList, Character1sHighlightShowsItsValueUpTo100)
{
    struct FCase
    {
        std::uint8_t Character;
        std::uint8_t Base;
        std::uint8_t Bonus;
        std::vector<std::pair<std::int32_t, std::int32_t>> Digits; // (place k, digit)
    };
    const FCase cases[] = {
        {1, 140, 10, {{0, 1}, {1, 0}, {2, 0}}}, // 150 shows 100
        {1, 255, 255, {{0, 1}, {1, 0}, {2, 0}}},
        {1, 100, 0, {{0, 1}, {1, 0}, {2, 0}}},
        {1, 99, 0, {{1, 9}, {2, 9}}},
        {1, 35, 7, {{1, 4}, {2, 2}}},
        {1, 7, 0, {{2, 7}}},
        {1, 0, 0, {{2, 0}}},
        {0, 50, 10, {}}, // no other character shows digits
        {2, 50, 10, {}},
    };
    for (const FCase& c : cases)
    {
        FAbilityFixture fixture;
        fixture.Rules().PartyMembers[0] = c.Character;
        fixture.Learn(0, 0xFFFF);
        fixture.Record(0, 6).SpecialChance() = c.Base;
        *CombatantByteProperty(fixture.Rules().Combatants[0], 9) = c.Bonus;
        FBattleHudState& state = fixture.State();
        state.ShowAbilityList(0);
        state.Menu.HighlightDigits = 3;
        state.PlaceAbilityHighlight(0, 6);
        EXPECT_EQ(state.Fault, 0);
        ASSERT_EQ(state.Menu.HighlightDigits, c.Digits.size()) << int{c.Base} << " + " << int{c.Bonus};
        for (std::size_t j = 0; j < c.Digits.size(); ++j)
        {
            const auto [k, d] = c.Digits[j];
            EXPECT_EQ(QuadPlaceOf(state.MenuPacket(5 + j)),
                      (FQuadPlace{140 + 8 * k, 166, 148 + 8 * k, 179, 120 + 8 * d, 0, 128 + 8 * d, 13}))
                << int{c.Base} << " + " << int{c.Bonus} << ", digit " << j;
        }
    }
}

TEST(HudAbilityList, ScrollMarksAndTheBodyQuadsFollowTheScroll)
{
    for (const std::int32_t s : {0, 16, 104})
    {
        FAbilityFixture fixture;
        fixture.Learn(0, 0);
        FBattleHudState& state = fixture.State();
        state.ShowAbilityList(0);
        state.DrawAbilityScrollMarks(s);
        state.PlaceAbilityListQuads(s);
        ASSERT_EQ(state.Fault, 0);

        // Frame 102 (the fixture's part at u 48, v 24) eight times 8 lines apart from s + 56.
        const FHudSpriteList<60>& marks = state.Menu.Marks;
        ASSERT_EQ(marks.Count, 8) << s;
        EXPECT_EQ(marks.Parity, state.Parity);
        EXPECT_EQ(marks.Shown, 1);
        for (std::int32_t k = 0; k < 8; ++k)
            EXPECT_EQ(QuadPlaceOf(marks.Entries[static_cast<std::size_t>(k)][state.Parity]),
                      (FQuadPlace{32, s + 56 + 8 * k, 40, s + 64 + 8 * k, 48, 24, 56, 32}))
                << s << ", mark " << k;

        const std::array<FQuadPlace, 4> body = {{
            {52, 52, 148, 148, 0, s, 96, s + 96},
            {184, 52, 280, 148, 120, s, 216, s + 96},
            {156, 52, 172, 148, 0, s, 16, s + 96},
            {288, 52, 304, 148, 64, s, 80, s + 96},
        }};
        for (std::size_t pair = 0; pair < body.size(); ++pair)
            EXPECT_EQ(QuadPlaceOf(state.MenuPacket(pair)), body[pair]) << s << ", pair " << pair;
        EXPECT_EQ(state.MenuPacket(0).Clut, state.ClutA);
        EXPECT_EQ(state.MenuPacket(1).Clut, state.ClutA);
        EXPECT_EQ(state.Menu.PanelParity, state.Parity);
    }
}

// A rebuild happens only when the cursor, the top row or the scroll changed: what was rebuilt carries the
// frame's parity.
TEST(HudAbilityList, TheCacheRebuildsOnlyWhatChanged)
{
    struct FStep
    {
        std::uint8_t Cursor;
        std::uint8_t TopRow;
        std::uint16_t Scroll;
        bool Highlight;
        bool Scrolled;
    };
    const FStep steps[] = {
        {5, 1, 0, true, true}, // the first update after the list opened
        {5, 1, 0, false, false}, {4, 1, 0, true, false},  {4, 2, 0, true, false},
        {4, 2, 8, false, true},  {4, 2, 8, false, false}, {3, 0, 16, true, true},
    };
    FAbilityFixture fixture;
    fixture.Learn(1, 0xFFFF);
    FBattleHudState& state = fixture.State();
    state.ShowAbilityList(1);
    state.Menu.ResetMenuCursorCache();
    for (const FStep& step : steps)
    {
        fixture.Hud.Frame();
        // What is not rebuilt keeps a parity that is not the frame's.
        const auto stale = static_cast<std::uint8_t>(state.Parity ^ 1);
        state.Menu.HighlightParity = stale;
        state.Menu.Marks.Parity = stale;
        state.Menu.PanelParity = stale;
        fixture.Rules().ListPos = step.Cursor;
        fixture.Rules().ListRow = step.TopRow;
        fixture.Rules().ListScroll = step.Scroll;
        state.UpdateAbilityCursor(1);
        ASSERT_EQ(state.Fault, 0);
        const std::string name = std::to_string(step.Cursor) + ", " + std::to_string(step.TopRow) + ", " +
                                 std::to_string(step.Scroll);
        EXPECT_EQ(state.Menu.HighlightParity == state.Parity, step.Highlight) << name;
        EXPECT_EQ(state.Menu.Marks.Parity == state.Parity, step.Scrolled) << name;
        EXPECT_EQ(state.Menu.PanelParity == state.Parity, step.Scrolled) << name;
        EXPECT_EQ(state.Menu.LastColumn, step.Cursor);
        EXPECT_EQ(state.Menu.LastRow, step.TopRow);
        EXPECT_EQ(state.Menu.LastScroll, step.Scroll);
        // The cursor moves every update.
        EXPECT_EQ(state.Menu.Cursor.Parity, state.Parity) << name;
    }
}

TEST(HudAbilityList, AScrollOfMinusOneIsAChangeFromTheEmptiedCache)
{
    // The rules' scroll is a signed word: 0xFFFF is -1 (its animation one line above the top), not the
    // emptied cache's 0xFFFF, so the body and the marks are placed.
    FAbilityFixture fixture;
    fixture.Learn(1, 0xFFFF);
    FBattleHudState& state = fixture.State();
    state.ShowAbilityList(1);
    state.Menu.ResetMenuCursorCache();
    state.Menu.Marks.Shown = 0;
    fixture.Rules().ListScroll = 0xFFFF;
    state.UpdateAbilityCursor(1);
    EXPECT_EQ(state.Fault, 0);
    EXPECT_EQ(state.Menu.LastScroll, -1);
    EXPECT_EQ(state.Menu.Marks.Shown, 1);
    EXPECT_EQ(state.Menu.Packets[0][state.Parity].Vertices[0].V, 255);
    EXPECT_EQ(state.Menu.Marks.Entries[0][state.Parity].Vertices[0].Y, 55);
}

TEST(HudAbilityList, TheHighlightAndTheBodyNeedTheMenuPackets)
{
    FAbilityFixture fixture;
    fixture.Learn(0, 0xFFFF);
    FBattleHudState& state = fixture.State();
    state.HighlightAbilityEntry(0, 0, 0);
    EXPECT_EQ(state.Fault, HudFault::MenuNotBuilt);
    state.Fault = 0;
    state.PlaceAbilityListQuads(0);
    EXPECT_EQ(state.Fault, HudFault::MenuNotBuilt);

    state.Fault = 0;
    state.ShowAbilityList(0);
    state.RunCommand(23, 0, 0); // the packets given up
    fixture.Rules().ListPos = 1;
    state.UpdateAbilityCursor(0);
    EXPECT_EQ(state.Fault, HudFault::MenuNotBuilt);

    state.Fault = 0;
    state.ShowAbilityList(0);
    state.HighlightAbilityEntry(3, 0, 0);
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
    state.Fault = 0;
    EXPECT_FALSE(state.IsAbilityLearned(3, 0));
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
}

// The ability list of character 1 on foot as menu kind 1 draws it, the cursor on entry 7 (right column,
// row 3), over a dark green ground. The body shows rows 0 to 5: names (the test font's speckled glyph
// blocks, white with a grey shadow) at x 52 and 184, entries 4 and 9 (not learned) empty, each cost right
// of its column at x 156 and 288 (one digit for 5, 7 and 9, two for the others). The scroll bar is a
// column of green squares at x 32 from y 48 to 152 (the top cap, the marks from 56 to 120 and the pieces
// each a shade of their own); the cursor is a green square at (174, 88). Below: the highlight copy of
// entry 7's name at (32, 164) with its value 42 right of it, footer label 6 at (168, 166), the icon
// labels at (218, 170) (white) and (254, 170) (yellow, partly under the white one: the fixture's labels
// are long), the help lines at (48, 182) in white and (48, 198) in yellow, footer label 5 at (236, 198)
// with the ether numbers 27 and 30 over its right end, and the footer mark, a green square at (280, 209).
// Along the top, the party panels of the battle screen (faces, digits, labels and bars).
TEST(HudAbilityListPictures, TheListOnFoot)
{
    FAbilityFixture fixture;
    UploadPlaneCluts(fixture.Hud.Vram);
    UploadSolidSheet(fixture.Hud.Vram);
    FBattleRulesState& rules = fixture.Rules();
    rules.Flow.HudMode = 1;
    rules.Flow.HudPanel = 1;
    fixture.Learn(1, 0xF7BD);
    const std::uint8_t costs[16] = {5, 12, 7, 30, 0, 45, 9, 18, 60, 3, 22, 11, 8, 99, 14, 2};
    for (std::int32_t i = 0; i < 16; ++i)
        fixture.Record(1, i).EtherCost() = costs[i];
    fixture.Record(1, 7).SpecialChance() = 40;
    fixture.Record(1, 7).TargetingFlags() = 0x1002;
    *CombatantByteProperty(rules.Combatants[1], 9) = 2;
    rules.Combatants[1].Ep() = 27;
    rules.Combatants[1].EpMax() = 30;
    FBattleHudState& state = fixture.State();
    state.ShowAbilityList(1);
    state.RunCommand(15, 0, 0);
    rules.ListPos = 5;
    rules.ListRow = 1;
    state.UpdateAbilityCursor(1);
    ASSERT_EQ(state.Fault, 0);

    ExpectHudPicture(fixture.Hud.Frame(), fixture.Hud.Vram, 0x0080, "hud-ability-list");
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
