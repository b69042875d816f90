// The eight-row list (command 27): its rows, numbers, name tables, decoration and quads; its cursor and
// detail strip (command 28) with the detail's cache and its pushes in menu kind 3; the two-row window
// (command 30): its names and numbers on foot and in a gear, its bounds; and pictures of both.

#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/state/GameRecord.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::int32_t Blank = BlankPlace;

// A 30 x 13 row image of message `message` of table `table`, drawn in plane 0 with a fresh list layout.
std::vector<std::uint16_t> RowText(FBattleHudState& state, std::int32_t table, std::int32_t message)
{
    const FByteSpan text = state.Text.Tables->GetMessage(table, message);
    EXPECT_FALSE(text.empty()) << table << ", " << message;
    return DrawReference(state, 27, 30, {text}).Units;
}

bool IsBlank(const std::vector<std::uint16_t>& units)
{
    return std::all_of(units.begin(), units.end(), [](std::uint16_t unit) { return unit == 0; });
}

// Digit images (Blank: the blank image) placed 2 words apart from the left, each 6 x 13 words and each
// covering the one before it from its own place on: the 13 rows of 2 (n - 1) + 6 words they leave.
std::vector<std::uint16_t> PlacedDigits(const FBattleHudState& state, const std::vector<std::int32_t>& digits)
{
    const std::size_t width = 2 * (digits.size() - 1) + 6;
    std::vector<std::uint16_t> units(width * 13, 0);
    for (std::size_t k = 0; k < digits.size(); ++k)
    {
        const std::vector<std::uint16_t> blank(6 * 13, 0);
        const std::vector<std::uint16_t>& digit =
            digits[k] == Blank ? blank : state.Digits[static_cast<std::size_t>(digits[k])].Units;
        for (std::size_t row = 0; row < 13; ++row)
            for (std::size_t column = 0; column < 6; ++column)
                units[row * width + 2 * k + column] = digit[row * 6 + column];
    }
    return units;
}

void ExpectDigits(const FHudFixture& hud, const FBattleHudState& state, std::int32_t x, std::int32_t y,
                  const std::vector<std::int32_t>& digits)
{
    const auto width = static_cast<std::int32_t>(2 * (digits.size() - 1) + 6);
    EXPECT_EQ(ReadVramBlock(hud.Vram, x, y, width, 13), PlacedDigits(state, digits))
        << "digits at " << x << ", " << y;
}

// The fixture with an eight-row list: names 0, 1, 2 and 3 to 6 as given, numbers as given, and the
// decoration's placements frame 150 + i at (10 i, 20 + i). Character 2's table holds "Fist", "Kick",
// "Spin", "Rush".
struct FEightRowFixture
{
    FEightRowFixture()
    {
        for (std::size_t i = 0; i < Hud.Data.Tables.RingSlots.size(); ++i)
        {
            const auto k = static_cast<std::int16_t>(i);
            Hud.Data.Tables.RingSlots[i] = {static_cast<std::uint8_t>(150 + i), 0,
                                            static_cast<std::int16_t>(10 * k),
                                            static_cast<std::int16_t>(20 + k)};
        }
        Hud.Data.Tables.LayoutWords[HudLayoutWord::DetailTensY] = 61;
        Hud.Data.Tables.LayoutWords[HudLayoutWord::DetailUnitsY] = 63;
        Hud.SetMessageTable(2, {"Fist", "Kick", "Spin", "Rush"});
        Rules().CharacterOptionBytes = &Options;
        Rules().PartyMembers[1] = 2;
    }

    FBattleRulesState& Rules() { return Hud.RulesState(); }
    FBattleHudState& State() { return Hud.State(); }
    void SetEntries(const std::array<std::uint8_t, 7>& names, const std::array<std::uint8_t, 7>& numbers)
    {
        Rules().ChainCandidates = names;
        Rules().ChainCosts = numbers;
    }

    FHudFixture Hud;
    FTextCodeOptions Options;
};

// Row i of the list: its name's place and its tens' place.
struct FRowPlace
{
    std::int32_t X;
    std::int32_t Y;
    std::int32_t TensX;
};
FRowPlace RowPlace(std::int32_t i)
{
    const std::int32_t y = 258 + 16 * (i / 2);
    return (i & 1) != 0 ? FRowPlace{926, y, 976} : FRowPlace{896, y, 960};
}

TEST(HudEightRowList, EmptyEntriesLeaveTheirRowsBlankAndSkipTheirDecoration)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetEntries({0, 1, 3, 255, 255, 255, 255}, {5, 12, 99, 40, 0, 0, 0});
    state.RunCommand(27, 1, 0);
    ASSERT_EQ(state.Fault, 0);

    // Rows 0-2 show their names and numbers, rows 3-6 are cleared, row 7 shows message 10 of table 18 and
    // no number. An empty entry's number keeps its tens (row 3) and loses its units.
    struct FRow
    {
        std::int32_t Table;
        std::int32_t Message;
        std::vector<std::int32_t> Digits;
    };
    const std::array<FRow, 8> rows = {{{2, 0, {Blank, 5}},
                                       {2, 1, {1, 2}},
                                       {2, 3, {9, 9}},
                                       {Blank, 0, {4, Blank}},
                                       {Blank, 0, {Blank, Blank}},
                                       {Blank, 0, {Blank, Blank}},
                                       {Blank, 0, {Blank, Blank}},
                                       {18, 10, {Blank, Blank}}}};
    for (std::int32_t i = 0; i < 8; ++i)
    {
        const FRow& row = rows[static_cast<std::size_t>(i)];
        const FRowPlace place = RowPlace(i);
        const std::vector<std::uint16_t> text = ReadVramBlock(fixture.Hud.Vram, place.X, place.Y, 30, 13);
        if (row.Table == Blank)
            EXPECT_TRUE(IsBlank(text)) << "row " << i;
        else
            EXPECT_EQ(text, RowText(state, row.Table, row.Message)) << "row " << i;
        ExpectDigits(fixture.Hud, state, place.TensX, place.Y, row.Digits);
    }

    // The decoration: placements 0-2 and 7-15, in order.
    std::vector<FPlacedFrame> decoration;
    for (std::int32_t i : {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15})
        decoration.push_back({150 + i, 10 * i, 20 + i});
    EXPECT_EQ(PlacedFrames(state.Menu.Frame), decoration);
    EXPECT_EQ(state.Menu.Frame.Shown, 1);
    EXPECT_EQ(state.Menu.Frame.Parity, state.Parity);
}

TEST(HudEightRowList, TheListsQuadsAndTheDetailPairs)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetEntries({0, 1, 2, 3, 0, 1, 2}, {});
    state.RunCommand(27, 1, 0);
    ASSERT_EQ(state.Fault, 0);
    const std::uint8_t p = state.Parity;
    EXPECT_EQ(state.Menu.PacketsBuilt, 1);
    EXPECT_EQ(state.Menu.PanelShown, 1);
    EXPECT_EQ(state.Menu.PanelParity, p);
    struct FQuad
    {
        std::size_t Pair;
        FRect Corners;
        FRect Texels;
        std::uint16_t Texpage;
    };
    const std::array<FQuad, 4> quads = {{{0, {54, 98, 150, 162}, {0, 0, 96, 64}, HudTextArea::First},
                                         {1, {194, 98, 290, 162}, {120, 0, 216, 64}, HudTextArea::First},
                                         {2, {150, 98, 166, 162}, {0, 0, 16, 64}, HudTextArea::Second},
                                         {3, {290, 98, 306, 162}, {64, 0, 80, 64}, HudTextArea::Second}}};
    for (const FQuad& quad : quads)
    {
        const FGpuPacket& packet = state.Menu.Packets[quad.Pair][p];
        EXPECT_EQ(QuadRect(packet), quad.Corners) << quad.Pair;
        EXPECT_EQ(TexelRect(packet), quad.Texels) << quad.Pair;
        EXPECT_EQ(packet.Texpage, quad.Texpage) << quad.Pair;
        EXPECT_EQ(packet.Clut, state.ClutA) << quad.Pair;
    }
    // The detail pairs: a shaded quad red on top and black below, and a flat black one.
    for (const FGpuPacket& packet : state.Menu.DetailA.Packets)
    {
        EXPECT_EQ(packet.Code, 0x38);
        for (std::size_t corner = 0; corner < 4; ++corner)
        {
            const FGpuVertex& v = packet.Vertices[corner];
            EXPECT_EQ((std::array<int, 3>{v.Red, v.Green, v.Blue}),
                      (std::array<int, 3>{corner < 2 ? 255 : 0, 0, 0}))
                << corner;
        }
    }
    for (const FGpuPacket& packet : state.Menu.DetailB.Packets)
    {
        EXPECT_EQ(packet.Code, 0x28);
        for (const FGpuVertex& v : packet.Vertices)
            EXPECT_EQ((std::array<int, 3>{v.Red, v.Green, v.Blue}), (std::array<int, 3>{0, 0, 0}));
    }
    // Every entry present: all 16 placements.
    EXPECT_EQ(state.Menu.Frame.Count, 16);
}

TEST(HudEightRowList, TheNameTableIsTheCharacterAsItsOptionsShowIt)
{
    struct FCase
    {
        std::uint8_t Character;
        std::uint8_t First;
        std::uint8_t Second;
        std::int32_t Table;
    };
    const FCase cases[] = {
        {9, 1, 0, 2}, {9, 0, 1, 9}, {10, 0, 1, 6}, {10, 1, 0, 10}, {3, 1, 1, 3}, {6, 0, 0, 6},
    };
    for (const FCase& c : cases)
    {
        FEightRowFixture fixture;
        for (std::int32_t table : {2, 3, 6, 9, 10})
            fixture.Hud.SetMessageTable(table, {"Table " + std::to_string(table)});
        fixture.Options.A = c.First;
        fixture.Options.B = c.Second;
        fixture.Rules().PartyMembers[2] = c.Character;
        fixture.SetEntries({0, 255, 255, 255, 255, 255, 255}, {});
        FBattleHudState& state = fixture.State();
        state.RunCommand(27, 2, 0);
        EXPECT_EQ(state.Fault, 0) << int{c.Character};
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 896, 258, 30, 13), RowText(state, c.Table, 0))
            << int{c.Character} << " " << int{c.First} << int{c.Second};
    }
}

TEST(HudEightRowList, ANumberOf100EndsTheCommandAtOnce)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetEntries({0, 1, 2, 3, 0, 1, 2}, {1, 2, 100, 4, 5, 6, 7});
    state.RunCommand(27, 1, 0);
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
    // Row 2 shows its name but not its number; row 3 is not drawn; no decoration and no panel.
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 896, 274, 30, 13), RowText(state, 2, 2));
    ExpectDigits(fixture.Hud, state, 960, 274, {Blank, Blank});
    EXPECT_TRUE(IsBlank(ReadVramBlock(fixture.Hud.Vram, 926, 274, 30, 13)));
    EXPECT_EQ(state.Menu.Frame.Count, 0);
    EXPECT_EQ(state.Menu.Frame.Shown, 0);
    EXPECT_EQ(state.Menu.PanelShown, 0);
}

TEST(HudEightRowList, AMissingNameEndsTheRowsButTheListIsBuilt)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetEntries({0, 9, 2, 3, 0, 1, 2}, {1, 2, 3, 4, 5, 6, 7}); // table 2 has no message 9
    state.RunCommand(27, 1, 0);
    EXPECT_EQ(state.Fault, HudFault::MissingMessage);
    ExpectDigits(fixture.Hud, state, 976, 258, {Blank, 2});                  // row 1 ends
    EXPECT_TRUE(IsBlank(ReadVramBlock(fixture.Hud.Vram, 896, 274, 30, 13))); // row 2 is not drawn
    EXPECT_EQ(state.Menu.Frame.Count, 16);
    EXPECT_EQ(state.Menu.PanelShown, 1);
}

TEST(HudEightRowList, ASlotPastThePartyIsFault3)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    for (HudCommand command : {HudCommand{27}, HudCommand{30}})
    {
        state.Fault = 0;
        state.RunCommand(command, 3, 0);
        EXPECT_EQ(state.Fault, HudFault::OutOfRange) << int{command};
        EXPECT_EQ(state.Menu.PacketsBuilt, 0) << int{command};
    }
}

TEST(HudEightRowDetail, TheValuesDigitsAndBar)
{
    struct FCase
    {
        std::int32_t Value;
        std::vector<FPlacedFrame> Digits;
        std::int32_t BarEnd;
    };
    const FCase cases[] = {
        {28, {{105, 86, 61}, {111, 94, 63}}, 240},
        {0, {{103, 94, 63}}, 128}, // the red bar zero wide
        {7, {{110, 94, 63}}, 156},
        {10, {{104, 86, 61}, {103, 94, 63}}, 168},
    };
    for (const FCase& c : cases)
    {
        FEightRowFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.Rules().ChainRows.fill(255);
        state.InitMenuPackets();
        state.DrawEightRowDetail(c.Value);
        ASSERT_EQ(state.Fault, 0);
        const std::uint8_t p = state.Parity;
        EXPECT_EQ(PlacedFrames(state.Menu.Marks), c.Digits) << c.Value;
        EXPECT_EQ(state.Menu.Marks.Shown, 1);
        EXPECT_EQ(QuadRect(state.Menu.DetailA[p]), (FRect{128, 52, c.BarEnd, 60})) << c.Value;
        EXPECT_EQ(QuadRect(state.Menu.DetailB[p]), (FRect{c.BarEnd, 52, 240, 60})) << c.Value;
        EXPECT_EQ(state.Menu.FooterParity, p);
        EXPECT_EQ(state.Menu.DetailShown, 1);
    }
}

TEST(HudEightRowDetail, IconsUpToTheEndMarkWithSeparatorsBetween)
{
    struct FCase
    {
        std::array<std::uint8_t, 7> Presence;
        std::size_t Icons;
    };
    const FCase cases[] = {
        {{0, 1, 2, 3, 4, 5, 6}, 7},
        {{6, 0, 3, 255, 1, 1, 1}, 3},
        {{255, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const FCase& c : cases)
    {
        FEightRowFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.Rules().ChainRows = c.Presence;
        fixture.Rules().Chain = {6, 5, 4, 3, 2, 1, 0};
        state.InitMenuPackets();
        state.DrawEightRowDetail(5);
        ASSERT_EQ(state.Fault, 0);
        std::vector<FPlacedFrame> wanted = {{108, 94, 63}};
        for (std::size_t i = 0; i < c.Icons; ++i)
        {
            const auto k = static_cast<std::int32_t>(i);
            wanted.push_back({57 + 6 - k, 42 + 32 * k, 74});
            if (i >= 1)
                wanted.push_back({10, 26 + 32 * k, 74});
        }
        EXPECT_EQ(PlacedFrames(state.Menu.Marks), wanted) << c.Icons;
    }
    // Seven icons: the separators stand at 58, 90, ..., 218.
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.Rules().ChainRows = {0, 1, 2, 3, 4, 5, 6};
    state.InitMenuPackets();
    state.DrawEightRowDetail(5);
    std::vector<std::int32_t> separators;
    for (const FPlacedFrame& placed : PlacedFrames(state.Menu.Marks))
        if (placed.Frame == 10)
            separators.push_back(placed.X);
    EXPECT_EQ(separators, (std::vector<std::int32_t>{58, 90, 122, 154, 186, 218}));
}

TEST(HudEightRowDetail, WithoutMenuPacketsItIsFault7)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    state.RunCommand(28, 0, 0);
    EXPECT_EQ(state.Fault, HudFault::MenuNotBuilt);
    EXPECT_EQ(state.Menu.DetailShown, 0);
    EXPECT_EQ(state.Menu.Marks.Shown, 0);
}

TEST(HudEightRowCursor, TheDetailIsRedrawnOnlyWhenTheSelectorChanges)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    FBattleRulesState& rules = fixture.Rules();
    rules.ChainRows.fill(255);
    state.RunCommand(27, 1, 0);
    rules.ChainCount = 0;
    rules.ChainPoints = 12;
    state.RunCommand(28, 0, 0);
    ASSERT_EQ(state.Fault, 0);
    EXPECT_EQ(PlacedFrames(state.Menu.Marks), (std::vector<FPlacedFrame>{{104, 86, 61}, {105, 94, 63}}));
    EXPECT_EQ(state.Menu.LastDetail, 0);

    // The points change but the selector stays: the detail keeps its digits.
    rules.ChainPoints = 3;
    state.RunCommand(28, 0, 0);
    EXPECT_EQ(PlacedFrames(state.Menu.Marks), (std::vector<FPlacedFrame>{{104, 86, 61}, {105, 94, 63}}));
    // The selector changes: drawn again with the points as they are now.
    rules.ChainCount = 1;
    state.RunCommand(28, 0, 0);
    EXPECT_EQ(PlacedFrames(state.Menu.Marks), (std::vector<FPlacedFrame>{{106, 94, 63}}));
    EXPECT_EQ(state.Menu.LastDetail, 1);
    EXPECT_EQ(QuadRect(state.Menu.DetailA[state.Parity]), (FRect{128, 52, 140, 60}));
    EXPECT_EQ(state.Fault, 0);
}

TEST(HudEightRowCursor, TheCursorStandsByItsRow)
{
    struct FCase
    {
        std::uint8_t Cursor;
        std::int32_t X;
        std::int32_t Y;
    };
    const FCase cases[] = {{0, 30, 100}, {1, 170, 100}, {2, 30, 116}, {6, 30, 148}, {7, 170, 148}};
    for (const FCase& c : cases)
    {
        FEightRowFixture fixture;
        FBattleHudState& state = fixture.State();
        fixture.Rules().ChainRows.fill(255);
        state.RunCommand(27, 1, 0);
        fixture.Rules().ChainCursor = c.Cursor;
        state.RunCommand(28, 0, 0);
        ASSERT_EQ(state.Fault, 0);
        // The first draw after the cache's reset shows frame 228.
        EXPECT_EQ(PlacedFrames(state.Menu.Cursor), (std::vector<FPlacedFrame>{{228, c.X, c.Y}}))
            << int{c.Cursor};
        EXPECT_EQ(state.Menu.Cursor.Shown, 1);
    }
}

TEST(HudEightRowList, MenuKind3PushesThePanelAndTheDetailPairsWithTheirIds)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    FBattleRulesState& rules = fixture.Rules();
    rules.ChainRows.fill(255);
    rules.ChainPoints = 20;
    rules.Flow.HudPanel = 3;
    state.RunCommand(27, 1, 0);
    state.RunCommand(28, 0, 0);
    ASSERT_EQ(state.Fault, 0);
    const FBattleHudQuads& list = fixture.Hud.Frame();
    ASSERT_EQ(state.Fault, 0);

    const auto find = [&](std::uint32_t id)
    {
        return std::find_if(list.Packets.begin(), list.Packets.end(),
                            [id](const FGpuPacket& packet) { return packet.InterpolationId == id; });
    };
    const auto a = find(0x50000000);
    const auto b = find(0x50000001);
    ASSERT_NE(a, list.Packets.end());
    ASSERT_NE(b, list.Packets.end());
    // Pushed A then B: B drawn first once the list is reversed.
    EXPECT_EQ(b + 1, a);
    EXPECT_EQ(a->Code, 0x38);
    EXPECT_EQ(QuadRect(*a), (FRect{128, 52, 208, 60}));
    EXPECT_EQ(b->Code, 0x28);
    EXPECT_EQ(QuadRect(*b), (FRect{208, 52, 240, 60}));
    // The panel's four pairs are pushed just before them, so drawn just after them.
    ASSERT_GE(list.Packets.end() - a, 5);
    for (std::size_t pair = 0; pair < 4; ++pair)
        EXPECT_EQ(QuadRect(*(a + 4 - static_cast<std::ptrdiff_t>(pair))),
                  QuadRect(state.Menu.Packets[pair][state.Menu.PanelParity]))
            << pair;
}

// --- The two-row window ----------------------------------------------------------------------------------

// Table 23 names every number: "Shot 0" to "Shot 209".
struct FTwoRowFixture
{
    FTwoRowFixture()
    {
        std::vector<std::string> names;
        for (int n = 0; n < 210; ++n)
            names.push_back("Shot " + std::to_string(n));
        Hud.SetMessageTable(23, names);
    }

    FBattleHudState& State() { return Hud.State(); }
    // A byte of the game state; none past its end.
    void SetByte(std::size_t offset, std::uint8_t value)
    {
        if (offset < Hud.Rules.Game.Record().size())
            Hud.Rules.Game.Record()[offset] = value;
    }
    // On foot: names at 1392 and 1395, numbers at 8843 + name.
    void OnFoot(std::uint8_t a, std::uint8_t numberA, std::uint8_t b, std::uint8_t numberB)
    {
        Hud.Rules.SetInGear(0, false);
        SetByte(1392, a);
        SetByte(1395, b);
        SetByte(8843u + a, numberA);
        SetByte(8843u + b, numberB);
    }
    // In gear m: names at 2433 + 164 m and 2436 + 164 m, numbers at 8891 + name.
    void InGear(std::uint8_t m, std::uint8_t a, std::uint8_t numberA, std::uint8_t b, std::uint8_t numberB)
    {
        Hud.Rules.SetInGear(0, true);
        SetByte(1441, m);
        SetByte(2433u + 164u * m, a);
        SetByte(2436u + 164u * m, b);
        SetByte(8891u + a, numberA);
        SetByte(8891u + b, numberB);
    }

    FHudFixture Hud;
};

TEST(HudTwoRowWindow, NamesAndNumbersOnFootAndInAGear)
{
    struct FCase
    {
        const char* Name;
        bool InGear;
        std::uint8_t Gear;
        std::array<std::uint8_t, 2> Names;
        std::array<std::uint8_t, 2> Numbers;
        std::array<std::vector<std::int32_t>, 2> Digits;
    };
    const FCase cases[] = {
        {"on foot", false, 0, {5, 60}, {123, 7}, {{{1, 2, 3}, {Blank, Blank, 7}}}},
        {"on foot at the bound", false, 0, {209, 1}, {205, 40}, {{{2, 0, 5}, {Blank, 4, 0}}}},
        {"in a gear", true, 3, {20, 7}, {45, 0}, {{{Blank, 4, 5}, {Blank, Blank, 0}}}},
        {"in the last gear at the bound", true, 40, {161, 9}, {255, 100}, {{{2, 5, 5}, {1, 0, 0}}}},
        {"a row without a name", true, 2, {0, 8}, {6, 12}, {{{Blank, Blank, Blank}, {Blank, 1, 2}}}},
    };
    for (const FCase& c : cases)
    {
        FTwoRowFixture fixture;
        if (c.InGear)
            fixture.InGear(c.Gear, c.Names[0], c.Numbers[0], c.Names[1], c.Numbers[1]);
        else
            fixture.OnFoot(c.Names[0], c.Numbers[0], c.Names[1], c.Numbers[1]);
        FBattleHudState& state = fixture.State();
        state.RunCommand(30, 0, 0);
        ASSERT_EQ(state.Fault, 0) << c.Name;
        for (std::size_t r = 0; r < 2; ++r)
        {
            const std::int32_t y = 258 + 16 * static_cast<std::int32_t>(r);
            const std::vector<std::uint16_t> text = ReadVramBlock(fixture.Hud.Vram, 896, y, 30, 13);
            if (c.Names[r] == 0)
                EXPECT_TRUE(IsBlank(text)) << c.Name;
            else
                EXPECT_EQ(text, RowText(state, 23, c.Names[r])) << c.Name << " row " << r;
            ExpectDigits(fixture.Hud, state, 960, y, c.Digits[r]);
        }
    }
}

TEST(HudTwoRowWindow, ItsQuadsAndWindow0)
{
    FTwoRowFixture fixture;
    fixture.OnFoot(5, 10, 6, 11);
    FBattleHudState& state = fixture.State();
    state.RunCommand(30, 2, 0);
    ASSERT_EQ(state.Fault, 0);
    const std::uint8_t p = state.Parity;
    const FGpuPacket& names = state.Menu.Packets[0][p];
    EXPECT_EQ(QuadRect(names), (FRect{160, 172, 256, 204}));
    EXPECT_EQ(TexelRect(names), (FRect{0, 0, 96, 32}));
    EXPECT_EQ(names.Texpage, HudTextArea::First);
    EXPECT_EQ(names.Clut, state.ClutA);
    const FGpuPacket& numbers = state.Menu.Packets[2][p];
    EXPECT_EQ(QuadRect(numbers), (FRect{260, 172, 284, 204}));
    EXPECT_EQ(TexelRect(numbers), (FRect{0, 0, 24, 32}));
    EXPECT_EQ(numbers.Texpage, HudTextArea::Second);
    EXPECT_EQ(state.Menu.PanelShown, 1);
    EXPECT_EQ(state.Menu.PanelParity, p);

    const FHudWindow& window = state.Windows[0];
    EXPECT_EQ(window.Visible, 1);
    EXPECT_EQ(window.Opening, 0);
    EXPECT_EQ(QuadRect(window.Body[window.Parity]), (FRect{152, 168, 292, 208}));
}

TEST(HudTwoRowWindow, APassedBoundOrNoGameStateIsFault3AndBuildsNothing)
{
    struct FCase
    {
        const char* Name;
        bool InGear;
        std::uint8_t Gear;
        std::array<std::uint8_t, 2> Names;
    };
    const FCase cases[] = {
        {"first name on foot", false, 0, {210, 1}},  {"second name on foot", false, 0, {1, 255}},
        {"gear number", true, 41, {1, 1}},           {"gear number 255", true, 255, {1, 1}},
        {"first name in a gear", true, 0, {162, 1}}, {"second name in a gear", true, 19, {1, 200}},
    };
    for (const FCase& c : cases)
    {
        FTwoRowFixture fixture;
        if (!c.InGear)
            fixture.OnFoot(c.Names[0], 1, c.Names[1], 1);
        else if (c.Gear < 41)
            fixture.InGear(c.Gear, c.Names[0], 1, c.Names[1], 1);
        else
        {
            fixture.Hud.Rules.SetInGear(0, true);
            fixture.SetByte(1441, c.Gear);
        }
        FBattleHudState& state = fixture.State();
        state.RunCommand(30, 0, 0);
        EXPECT_EQ(state.Fault, HudFault::OutOfRange) << c.Name;
        EXPECT_EQ(state.Menu.PacketsBuilt, 0) << c.Name;
        EXPECT_EQ(state.Menu.PanelShown, 0) << c.Name;
        EXPECT_EQ(state.Windows[0].Visible, 0) << c.Name;
        EXPECT_TRUE(IsBlank(ReadVramBlock(fixture.Hud.Vram, 896, 256, 30, 32))) << c.Name;
    }

    FTwoRowFixture fixture;
    fixture.OnFoot(5, 10, 6, 11);
    fixture.Hud.RulesState().GameState = nullptr;
    FBattleHudState& state = fixture.State();
    state.RunCommand(30, 0, 0);
    EXPECT_EQ(state.Fault, HudFault::OutOfRange);
    EXPECT_EQ(state.Menu.PacketsBuilt, 0);
    EXPECT_EQ(state.Windows[0].Visible, 0);
}

// --- Pictures --------------------------------------------------------------------------------------------

// The fixture sheet's cells given something to show: each 8 x 8 cell of page (640, 256) a square of colour
// 1 with a one-pixel outline of colour 2, CLUT (0, 480 + N % 16) giving colour 1 a hue of its own (colour
// 2 its dark shade). Uploaded after the HUD began (its image list writes into the page).
void UploadSheetCells(FVram& vram)
{
    FVramImage cells;
    cells.X = 640;
    cells.Y = 256;
    cells.Width = 64;
    cells.Height = 64;
    for (std::int32_t row = 0; row < 64; ++row)
        for (std::int32_t word = 0; word < 64; ++word)
        {
            std::uint16_t unit = 0;
            for (std::int32_t k = 0; k < 4; ++k)
            {
                const std::int32_t u = (4 * word + k) % 8;
                const std::int32_t v = row % 8;
                const bool edge = u == 0 || u == 7 || v == 0 || v == 7;
                unit = static_cast<std::uint16_t>(unit | (edge ? 2 : 1) << (4 * k));
            }
            cells.Units.push_back(unit);
        }
    vram.Upload(cells);
    FVramImage cluts;
    cluts.X = 0;
    cluts.Y = 480;
    cluts.Width = 16;
    cluts.Height = 16;
    for (std::uint16_t n = 0; n < 16; ++n)
    {
        const auto red = static_cast<std::uint16_t>(n & 1 ? 31 : 8 + n);
        const auto green = static_cast<std::uint16_t>(n & 2 ? 28 : 6 + n);
        const auto blue = static_cast<std::uint16_t>(n & 4 ? 30 : 10 + n);
        for (std::uint16_t i = 0; i < 16; ++i)
            cluts.Units.push_back(i == 1 ? static_cast<std::uint16_t>(red | green << 5 | blue << 10)
                                  : i == 2
                                      ? static_cast<std::uint16_t>(red / 3 | green / 3 << 5 | blue / 3 << 10)
                                      : 0);
    }
    vram.Upload(cluts);
}

// The eight-row list of character 2 with entries "Fist" (5), "Kick" (12), "Spin" (99) and four empty
// ones, its detail of 20 points and three icons, cursor on the right column's first row, over a dark blue
// ground (the test font draws each glyph as a speckled white block). Left: "Fist", "Spin" and below them
// blank, with "5" and "99" in the narrow column at x 150; right: "Kick" with "12" at x 290 and, on the fourth
// line, "Label 0". The decoration's coloured squares run down the left edge (placements 0-2 and 7-15, none at
// 3-6, so the staircase has a gap); the detail strip at y 52-60 shows the red bar fading to black from x 128
// to 208 and black to 240, its two digit squares at x 86 and 94 (y 61 and 63), three icon squares at x 42,
// 74, 106 with separator squares at 58 and 90 on y 74, and the cursor's square at (170, 100).
// Along the top, the party panels of the battle screen (faces, digits, labels and bars).
TEST(HudEightRowListPictures, TheListWithItsDetail)
{
    FEightRowFixture fixture;
    FBattleHudState& state = fixture.State();
    UploadPlaneCluts(fixture.Hud.Vram);
    UploadSheetCells(fixture.Hud.Vram);
    FBattleRulesState& rules = fixture.Rules();
    fixture.SetEntries({0, 1, 2, 255, 255, 255, 255}, {5, 12, 99, 0, 0, 0, 0});
    for (std::size_t i = 0; i < 16; ++i)
        fixture.Hud.Data.Tables.RingSlots[i] = {static_cast<std::uint8_t>(32 + i), 0,
                                                static_cast<std::int16_t>(8 + 2 * i),
                                                static_cast<std::int16_t>(96 + 9 * i)};
    rules.ChainRows = {0, 1, 2, 255, 255, 255, 255};
    rules.Chain = {1, 2, 3, 0, 0, 0, 0};
    rules.ChainPoints = 20;
    rules.ChainCursor = 1;
    rules.Flow.HudPanel = 3;
    state.RunCommand(27, 1, 0);
    state.RunCommand(28, 0, 0);
    ExpectHudPicture(fixture.Hud.Frame(), fixture.Hud.Vram, 0x2800, "hud-eight-row-list");
    EXPECT_EQ(state.Fault, 0);
}

// The two-row window on foot: "Shot 5" with 123 and "Shot 60" with 7 (the hundreds and tens blank),
// in window 0 at (152, 168), 140 x 40, over a dark green ground (glyphs as speckled white blocks): a blue
// body with the light frame line, the names from x 160 and the numbers right of them from x 260.
// Along the top, the party panels of the battle screen (faces, digits, labels and bars).
TEST(HudTwoRowWindowPictures, TheWindowOnFoot)
{
    FHudFixture hud({0, 1, 2}, HudWindowPictureSpec(), false);
    UploadHudWindowTextures(hud.Vram);
    hud.Begin();
    UploadPlaneCluts(hud.Vram);
    hud.SetMessageTable(23, NumberedTexts("Shot ", 64));
    FGameState& game = hud.Rules.Game;
    game.Record()[1392] = 5;
    game.Record()[1395] = 60;
    game.Record()[8843 + 5] = 123;
    game.Record()[8843 + 60] = 7;
    hud.RulesState().Flow.HudPanel = 5;
    FBattleHudState& state = hud.State();
    state.RunCommand(30, 0, 0);
    ExpectHudPicture(hud.Frame(), hud.Vram, 0x0080, "hud-two-row-window");
    EXPECT_EQ(state.Fault, 0);
}

} // namespace
} // namespace Varnoth::Test
