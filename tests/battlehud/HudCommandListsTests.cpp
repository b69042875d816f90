// The gear's command lists and the HUD's numbers: a number's digits and their blanks, numbers of the
// picture display's groups, which commands a member can use, a command line's name and count, the ring
// row with the lines that follow the selection (list mode, the raised level, the disabled flags), the
// slot's two numbers, the position's number strings, the faults; and a picture of a command list.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/battledraw/BattleRenderSnapshot.h"
#include "core/state/GameRecord.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battlehud/HudFixture.h"
#include "tests/support/battlehud/HudListPictures.h"
#include "tests/support/battlehud/HudListProbe.h"
#include "tests/support/battlehud/HudPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Varnoth::Test
{
namespace
{

constexpr std::uint8_t B = BlankDigitPlace;
constexpr std::int32_t NameTable = 28; // gear text code 0's names

// A HUD whose commands k (0 to 14) have id k and count k, each member able to use every command; the
// names of gear text code 0 are "Cmd 0" to "Cmd 15"; the lists are ready.
struct FListsFixture
{
    FListsFixture()
    {
        Rules().Program = &Program;
        Rules().CharacterOptionBytes = &Options;
        Hud.SetMessageTable(NameTable, NumberedTexts("Cmd ", 16));
        for (std::int32_t k = 0; k < 15; ++k)
            SetCommand(k, static_cast<std::uint8_t>(k), static_cast<std::uint16_t>(k));
        for (std::uint8_t slot = 0; slot < 3; ++slot)
            SetFlags(slot, 0xFFFF);
        State().Listener = &Uploads;
        State().ResetComboDisplay();
    }

    FBattleHudState& State() { return Hud.State(); }
    FBattleRulesState& Rules() { return Hud.RulesState(); }
    void SetCommand(std::int32_t k, std::uint8_t id, std::uint16_t count)
    {
        Program.Record()[547 + static_cast<std::size_t>(k)] = id;
        Rules().GearTurnValues.FuelCost[static_cast<std::size_t>(k)] = count;
    }
    // The command flags of the slot's character: the party record's word 4, bit 15 - id for id.
    void SetFlags(std::uint8_t slot, std::uint16_t flags)
    {
        WriteStateWord(&Hud.Rules.Game, PartyRecordOffset(Rules().PartyMembers[slot], 4), flags);
    }
    void SetRing(std::initializer_list<std::uint8_t> kinds)
    {
        Rules().ComboInput = SevenBytes(kinds);
        Rules().ComboLength = static_cast<std::uint8_t>(kinds.size());
    }
    // The number line b's count shows: its quad's digits as they stand in video memory (-1 for a place
    // that shows no digit).
    std::int32_t LineCount(std::int32_t line)
    {
        const FGpuPacket& quad =
            State().Combo.Counts.Entries.at(static_cast<std::size_t>(line))[State().Parity];
        const std::int32_t digits = (quad.Vertices[3].X - quad.Vertices[0].X) / 8;
        std::int32_t value = 0;
        for (std::int32_t m = 0; m < digits; ++m)
        {
            const std::int32_t digit = DigitShownAt(State(), Hud.Vram, 990 + 8 * line + 2 * m, 0);
            if (digit < 0)
                return -1;
            value = value * 10 + digit;
        }
        return digits == 0 ? -1 : value;
    }
    // The commands the lines show (by their counts), in line order.
    std::vector<std::int32_t> LineCommands()
    {
        std::vector<std::int32_t> commands;
        for (std::int32_t b = 0; b < State().Combo.Counts.Count; ++b)
            commands.push_back(LineCount(b));
        return commands;
    }
    FHudFixture Hud;
    FBattleProgram Program;
    FTextCodeOptions Options;
    FRecordingListener Uploads;
};

std::vector<FPlacedFrame> GroupFrames(FBattleHudState& state, std::int32_t group)
{
    const FHudListRef list = state.PictureGroup(group);
    std::vector<FPlacedFrame> placed;
    for (std::int32_t i = 0; i < *list.Count; ++i)
        placed.push_back(PlacedFrameOf(list.Entries[static_cast<std::size_t>(i)][*list.Parity]));
    return placed;
}

std::array<FVramImage, 2> BlankImages()
{
    return {MakeBlankHudImage(30), MakeBlankHudImage(30)};
}

TEST(HudNumberDigits, LeadingZerosAreBlankAndTheUnitsStay)
{
    struct FCase
    {
        std::uint32_t Number;
        std::array<std::uint8_t, 9> Digits;
    };
    const FCase cases[] = {
        {0, {B, B, B, B, B, B, B, B, 0}},
        {42, {B, B, B, B, B, B, B, 4, 2}},
        {100000000, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {10005, {B, B, B, B, 1, 0, 0, 0, 5}},
        // Ten digits: the first "digit" is the number of hundred millions, 42.
        {4294967295u, {42, 9, 4, 9, 6, 7, 2, 9, 5}},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(NumberDigits(c.Number), c.Digits) << c.Number;
}

TEST(HudCommandLists, DrawNumberRightOrLeftAlignedFromDigitK)
{
    FListsFixture fixture;
    FBattleHudState& state = fixture.State();
    state.Parity = 1;

    // Right-aligned: the blank places advance x.
    EXPECT_EQ(state.DrawNumber(17, 42, 5, 32, 204, 8, false), 2);
    EXPECT_EQ(GroupFrames(state, 17), (std::vector<FPlacedFrame>{{150, 48, 204}, {148, 56, 204}}));
    EXPECT_EQ(state.Picture.Parities[17], 1);
    // Left-aligned, after what the group holds.
    EXPECT_EQ(state.DrawNumber(18, 42, 5, 72, 204, 6, true), 2);
    EXPECT_EQ(state.DrawNumber(18, 0, 0, 100, 50, 8, true), 1);
    EXPECT_EQ(GroupFrames(state, 18),
              (std::vector<FPlacedFrame>{{150, 72, 204}, {148, 78, 204}, {146, 100, 50}}));
    // Digit K past the units draws nothing; the first "digit" of a ten-digit number names frame 146 + 42.
    EXPECT_EQ(state.DrawNumber(16, 9, 9, 0, 0, 8, false), 0);
    EXPECT_EQ(state.Picture.Counts[16], 0);
    EXPECT_EQ(state.DrawNumber(15, 4294967295u, 0, 0, 0, 8, false), 9);
    EXPECT_EQ(GroupFrames(state, 15).front(), (FPlacedFrame{188, 0, 0}));
    EXPECT_EQ(state.Picture.Counts[15], 4); // the group's room: the rest is fault 1
    EXPECT_EQ(state.Fault, 1);
}

TEST(HudCommandLists, DrawNumberIntoNoGroupIsFault3)
{
    FListsFixture fixture;
    EXPECT_EQ(fixture.State().DrawNumber(19, 5, 0, 0, 0, 8, false), 0);
    EXPECT_EQ(fixture.State().Fault, 3);
}

TEST(HudCommandLists, CanUseCommandReadsTheIdsBitOfTheCommandFlags)
{
    struct FCase
    {
        std::uint8_t Id;
        std::uint16_t Flags;
        bool Usable;
    };
    const FCase cases[] = {
        {0, 0x8000, true},  {0, 0x7FFF, false},  {3, 0x1000, true},    {3, 0xEFFF, false},
        {15, 0x0001, true}, {16, 0xFFFF, false}, {255, 0xFFFF, false},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        fixture.SetCommand(7, c.Id, 0);
        fixture.SetFlags(1, c.Flags);
        EXPECT_EQ(fixture.State().CanUseCommand(1, 7), c.Usable) << int{c.Id} << " " << c.Flags;
        EXPECT_EQ(fixture.State().Fault, 0) << int{c.Id};
    }
    // Without a Battle program no command has an id.
    FListsFixture fixture;
    fixture.Rules().Program = nullptr;
    EXPECT_FALSE(fixture.State().CanUseCommand(0, 0));
    EXPECT_EQ(fixture.State().Fault, 0);
    // Character 100 has a record.
    fixture.Rules().Program = &fixture.Program;
    fixture.Rules().PartyMembers[0] = 100;
    WriteStateWord(&fixture.Hud.Rules.Game, PartyRecordOffset(100, 4), 0x8000);
    EXPECT_TRUE(fixture.State().CanUseCommand(0, 0));
    EXPECT_EQ(fixture.State().Fault, 0);
}

TEST(HudCommandLists, CanUseCommandFaults)
{
    struct FCase
    {
        std::string What;
        std::uint8_t Slot;
        std::int32_t Command;
        std::uint8_t Character;
        bool GameState;
    };
    const FCase cases[] = {
        {"command 15", 0, 15, 0, true},     {"command -1", 0, -1, 0, true},
        {"character 101", 0, 0, 101, true}, {"no character", 0, 0, 127, true},
        {"no game state", 0, 0, 0, false},  {"slot 3", 3, 0, 0, true},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        fixture.Rules().PartyMembers[0] = c.Character;
        if (!c.GameState)
            fixture.Rules().GameState = nullptr;
        EXPECT_FALSE(fixture.State().CanUseCommand(c.Slot, c.Command)) << c.What;
        EXPECT_EQ(fixture.State().Fault, 3) << c.What;
    }
}

TEST(HudCommandLists, AListLineDrawsTheNameAndTheCount)
{
    FListsFixture fixture;
    FBattleHudState& state = fixture.State();
    ASSERT_TRUE(DigitsAreDistinct(state));
    fixture.SetCommand(4, 9, 1234);
    std::array<FVramImage, 2> images = BlankImages();
    state.Parity = 1;

    EXPECT_EQ(state.AddListLine(0, 1, 2, 4, images), 2);
    ASSERT_EQ(state.Fault, 0);
    const FByteSpan name = state.GetHudMessage(NameTable, 9);
    const FDrawnTexts drawn = DrawReference(state, 27, 30, {{}, name});
    const std::int32_t n = drawn.Widths[1];
    ASSERT_GT(n, 0);
    // h = 16 column + 4 line + 16 = 52; the line's rows 184 to 197.
    const FGpuPacket& nameQuad = state.Combo.Names.Entries[1][1];
    EXPECT_EQ(QuadPlaceOf(nameQuad), (FQuadPlace{186, 184, 186 + n, 197, 0, 26, n, 39}));
    EXPECT_EQ(nameQuad.Code, 0x2D);
    EXPECT_EQ(nameQuad.Texpage, 15);
    EXPECT_EQ(nameQuad.Clut, state.ClutB);
    EXPECT_EQ(ColourOf(nameQuad), (FRgb{128, 128, 128}));
    // The name in plane 1 of image 0, at (960, 26).
    EXPECT_TRUE(fixture.Uploads.Uploaded(960, 26));
    EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 26, 30, 13), drawn.Units);

    // The count's four digits from (998, 0); its quad texture u from 32 + 120.
    const FGpuPacket& countQuad = state.Combo.Counts.Entries[1][1];
    EXPECT_EQ(QuadPlaceOf(countQuad), (FQuadPlace{286, 184, 318, 197, 152, 0, 184, 13}));
    for (std::size_t parity = 0; parity < 2; ++parity)
    {
        const FGpuPacket& packet = state.Combo.Counts.Entries[1].Packets[parity];
        EXPECT_EQ(packet.Code, 0x2D);
        EXPECT_EQ(packet.Texpage, 15);
        EXPECT_EQ(packet.Clut, state.ClutA);
        EXPECT_EQ(ColourOf(packet), (FRgb{128, 128, 128}));
    }
    EXPECT_EQ(fixture.LineCount(1), 1234);
    EXPECT_EQ(fixture.Uploads.UploadRowsAt(998), std::vector<std::int32_t>{0});
    EXPECT_EQ(state.Combo.Names.Count, 1);
    EXPECT_EQ(state.Combo.Counts.Count, 1);
}

TEST(HudCommandLists, AListLineCountShowsItsLastFourDigits)
{
    struct FCase
    {
        std::uint16_t Count;
        std::int32_t Shown;
        std::int32_t Digits;
    };
    const FCase cases[] = {{0, 0, 1}, {7, 7, 1}, {120, 120, 3}, {9999, 9999, 4}, {65535, 5535, 4}};
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        fixture.SetCommand(2, 2, c.Count);
        std::array<FVramImage, 2> images = BlankImages();
        fixture.State().AddListLine(0, 2, 0, 2, images);
        ASSERT_EQ(fixture.State().Fault, 0);
        const FGpuPacket& quad = fixture.State().Combo.Counts.Entries[2][fixture.State().Parity];
        // h = 24: the count from x 258, texture u 184.
        EXPECT_EQ(QuadPlaceOf(quad),
                  (FQuadPlace{258, 168, 258 + 8 * c.Digits, 181, 184, 0, 184 + 8 * c.Digits, 13}))
            << c.Count;
        EXPECT_EQ(fixture.LineCount(2), c.Shown) << c.Count;
    }
}

TEST(HudCommandLists, AListLineNamesFromTheGearsTextCode)
{
    struct FCase
    {
        std::uint8_t Gear;
        std::uint8_t OptionA;
        std::uint8_t HudOption4;
        std::int32_t Table;
    };
    const FCase cases[] = {
        {5, 0, 1, 33}, {10, 0, 1, 30}, {10, 0, 0, 38}, {16, 1, 0, 31}, {16, 0, 0, 44}, {11, 1, 1, 31},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        for (const std::int32_t table : {30, 31, 33, 38, 44})
            fixture.Hud.SetMessageTable(table,
                                        {"", "", "", std::string(static_cast<std::size_t>(table - 28), 'W')});
        fixture.Rules().Combatants[0].GearNumber() = c.Gear;
        fixture.Options.A = c.OptionA;
        FBattleHudState& state = fixture.State();
        state.Options[4] = c.HudOption4;
        std::array<FVramImage, 2> images = BlankImages();
        state.AddListLine(0, 0, 0, 3, images);
        ASSERT_EQ(state.Fault, 0) << int{c.Gear};
        const FDrawnTexts drawn = DrawReference(state, 27, 30, {state.GetHudMessage(c.Table, 3)});
        EXPECT_EQ(ReadVramBlock(fixture.Hud.Vram, 960, 26, 30, 13), drawn.Units) << int{c.Gear};
        EXPECT_EQ(state.Combo.Names.Entries[0][state.Parity].Clut, state.ClutA);
    }
}

TEST(HudCommandLists, AListLineFaults)
{
    struct FCase
    {
        std::string What;
        std::int32_t Line;
        std::int32_t Command;
        std::uint8_t FaultBefore;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"line 3", 3, 0, 0, 1},        {"line -1", -1, 0, 0, 1}, {"command 15", 0, 15, 0, 1},
        {"a fault stays", 0, 0, 5, 5}, {"no name", 0, 14, 0, 5},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        fixture.SetCommand(14, 200, 3); // message 200 is missing
        FBattleHudState& state = fixture.State();
        state.Fault = c.FaultBefore;
        std::array<FVramImage, 2> images = BlankImages();
        EXPECT_EQ(state.AddListLine(0, c.Line, 0, c.Command, images), c.Line + 1) << c.What;
        EXPECT_EQ(state.Fault, c.Fault) << c.What;
        EXPECT_EQ(state.Combo.Names.Count, 0) << c.What;
        EXPECT_FALSE(fixture.Uploads.Uploaded(990, 0)) << c.What;
    }
    // Without a Battle program the command has no name.
    FListsFixture fixture;
    fixture.Rules().Program = nullptr;
    std::array<FVramImage, 2> images = BlankImages();
    EXPECT_EQ(fixture.State().AddListLine(0, 0, 0, 0, images), 1);
    EXPECT_EQ(fixture.State().Fault, 3);
}

TEST(HudCommandLists, TheRingRowAndTheSelectionsThreeLines)
{
    FListsFixture fixture;
    fixture.SetRing({0, 255, 1, 2});
    FBattleHudState& state = fixture.State();
    state.Parity = 1;
    state.BuildCommandLists(1, 1);
    ASSERT_EQ(state.Fault, 0);
    // The levels as frames 94, 95 and 93 (the empty entry skipped), then buttons 8, 9 and 7 before lines
    // 0 to 2.
    EXPECT_EQ(
        PlacedFrames(state.Combo.Buttons),
        (std::vector<FPlacedFrame>{
            {94, 128, 208}, {95, 160, 208}, {93, 176, 208}, {8, 192, 208}, {9, 196, 192}, {7, 200, 176}}));
    EXPECT_EQ(fixture.LineCommands(), (std::vector<std::int32_t>{6, 7, 8}));
    // Line 0 in column 3, the others in column 4.
    EXPECT_EQ(state.Combo.Names.Entries[0][1].Vertices[0].X, 48 + 16 + 134);
    EXPECT_EQ(state.Combo.Names.Entries[1][1].Vertices[0].X, 64 + 4 + 16 + 134);
    EXPECT_EQ(state.Combo.Counts.Entries[2][1].Vertices[0].X, 64 + 8 + 16 + 234);
    EXPECT_EQ(state.Combo.Names.Count, 3);
    EXPECT_EQ(state.Combo.Names.Parity, 1);
    EXPECT_EQ(state.Combo.Counts.Parity, 1);
    EXPECT_EQ(state.Combo.Buttons.Parity, 1);
    EXPECT_EQ(state.Combo.Shown, 1);

    // A second build starts the row and the lines again.
    fixture.SetRing({});
    state.BuildCommandLists(1, 0);
    EXPECT_EQ(PlacedFrames(state.Combo.Buttons),
              (std::vector<FPlacedFrame>{{8, 128, 208}, {9, 132, 192}, {7, 136, 176}}));
    EXPECT_EQ(fixture.LineCommands(), (std::vector<std::int32_t>{3, 4, 5}));
}

TEST(HudCommandLists, TheFirstCommandByListModeAndLevel)
{
    struct FCase
    {
        std::string What;
        bool ListMode;
        std::uint8_t Level;
        std::uint8_t Selection;
        std::vector<std::int32_t> Commands;
    };
    // The ring's base entry is 2.
    const std::vector<FCase> cases = {
        {"a selection's row", false, 0, 2, {9, 10, 11}},
        {"list mode: the base's row", true, 0, 1, {10}},
        {"the raised level, no selection", false, 4, 255, {12, 13, 14}},
        {"the raised level, selection 1", false, 4, 1, {13, 13, 14}},
        {"the raised level in list mode", true, 4, 255, {12}},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        fixture.SetRing({2});
        fixture.Rules().ComboArmed = c.ListMode ? 1 : 0;
        fixture.Rules().SavedGearLevel = c.Level;
        fixture.State().BuildCommandLists(0, c.Selection);
        ASSERT_EQ(fixture.State().Fault, 0) << c.What;
        EXPECT_EQ(fixture.LineCommands(), c.Commands) << c.What;
        // In list mode the line takes no button.
        EXPECT_EQ(fixture.State().Combo.Buttons.Count,
                  1 + static_cast<std::int32_t>(c.ListMode ? 0 : c.Commands.size()))
            << c.What;
    }
}

TEST(HudCommandLists, ListModeWithoutItsCommandShowsTheSelectionsOthers)
{
    FListsFixture fixture;
    fixture.SetRing({0, 1});
    fixture.Rules().ComboArmed = 1;
    fixture.SetCommand(4, 2, 4); // command 0 + 3 * 0 + 3 + 1 = 4, id 2: not learned
    fixture.SetFlags(0, 0xDFFF);
    FBattleHudState& state = fixture.State();
    state.BuildCommandLists(0, 1);
    ASSERT_EQ(state.Fault, 0);
    // Commands 7 and 8 on lines 0 and 1.
    EXPECT_EQ(fixture.LineCommands(), (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(PlacedFrames(state.Combo.Buttons),
              (std::vector<FPlacedFrame>{{94, 128, 208}, {95, 144, 208}, {9, 164, 208}, {7, 168, 192}}));
}

TEST(HudCommandLists, DisabledOrUnusableCommandsAreLeftOut)
{
    struct FCase
    {
        std::array<std::uint16_t, 3> Blocked;
        std::uint16_t Flags;
        std::vector<std::int32_t> Commands;
        std::vector<FPlacedFrame> Buttons;
    };
    // Selection 0: commands 3, 4 and 5 (ids 3, 4, 5: flag bits 12, 11, 10).
    const std::vector<FCase> cases = {
        {{1, 0, 0}, 0xFFFF, {4, 5}, {{9, 132, 208}, {7, 136, 192}}},
        {{0, 1, 0}, 0xFFFF, {3, 5}, {{8, 128, 208}, {7, 136, 192}}},
        {{0, 0, 1}, 0xFFFF, {3, 4}, {{8, 128, 208}, {9, 132, 192}}},
        {{0, 0, 0}, 0xEFFF, {4, 5}, {{9, 132, 208}, {7, 136, 192}}},
        {{0, 0, 0}, 0xF7FF, {3, 5}, {{8, 128, 208}, {7, 136, 192}}},
        {{1, 1, 1}, 0xFFFF, {}, {}},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        fixture.SetRing({});
        for (std::size_t level = 0; level < 3; ++level)
            fixture.Rules().CommandBlocked[2][level] = c.Blocked[level];
        fixture.SetFlags(2, c.Flags);
        fixture.State().BuildCommandLists(2, 0);
        ASSERT_EQ(fixture.State().Fault, 0);
        EXPECT_EQ(fixture.LineCommands(), c.Commands) << c.Flags << " " << c.Blocked[0] << c.Blocked[1];
        EXPECT_EQ(PlacedFrames(fixture.State().Combo.Buttons), c.Buttons) << c.Flags;
        EXPECT_EQ(fixture.State().Combo.Shown, 1);
    }
}

TEST(HudCommandLists, BuildCommandListsFaults)
{
    struct FCase
    {
        std::string What;
        std::uint8_t Slot;
        std::uint8_t Selection;
        std::vector<std::uint8_t> Ring;
        bool Ready;
        std::uint8_t Fault;
        std::int32_t Buttons;
    };
    const std::vector<FCase> cases = {
        {"not ready", 0, 0, {0}, false, 6, 0},
        {"slot 3", 3, 0, {0}, true, 3, 0},
        {"eight entries", 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}, true, 3, 0},
        {"kind 3", 0, 0, {0, 1, 3, 2}, true, 3, 2},
        {"selection 4: command 15", 0, 4, {0}, true, 3, 1},
        {"selection 255: command 768", 0, 255, {}, true, 3, 0},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        fixture.Rules().ComboInput.fill(255);
        for (std::size_t i = 0; i < c.Ring.size() && i < 7; ++i)
            fixture.Rules().ComboInput[i] = c.Ring[i];
        fixture.Rules().ComboLength = static_cast<std::uint8_t>(c.Ring.size());
        FBattleHudState& state = fixture.State();
        state.Combo.Ready = c.Ready ? 1 : 0;
        state.BuildCommandLists(c.Slot, c.Selection);
        EXPECT_EQ(state.Fault, c.Fault) << c.What;
        EXPECT_EQ(state.Combo.Buttons.Count, c.Buttons) << c.What;
        EXPECT_EQ(state.Combo.Names.Count, 0) << c.What;
        EXPECT_EQ(state.Combo.Shown, 0) << c.What;
    }
    // A character past the party records: fault 3 from the first command's test.
    FListsFixture fixture;
    fixture.SetRing({});
    fixture.Rules().PartyMembers[1] = 120;
    fixture.State().BuildCommandLists(1, 0);
    EXPECT_EQ(fixture.State().Fault, 3);
    EXPECT_EQ(fixture.State().Combo.Shown, 0);
}

TEST(HudCommandLists, TheSlotsTwoNumbers)
{
    struct FCase
    {
        std::uint16_t Fuel;
        std::uint16_t Maximum;
        std::vector<FPlacedFrame> First;
        std::vector<FPlacedFrame> Second;
    };
    const std::vector<FCase> cases = {
        {1234,
         56,
         {{147, 32, 204}, {148, 40, 204}, {149, 48, 204}, {150, 56, 204}},
         {{151, 72, 204}, {152, 80, 204}, {156, 65, 204}}},
        {7, 0, {{153, 56, 204}}, {{146, 72, 204}, {156, 65, 204}}},
        {12345,
         10000,
         {{148, 32, 204}, {149, 40, 204}, {150, 48, 204}, {151, 56, 204}},
         {{146, 72, 204}, {146, 80, 204}, {146, 88, 204}, {146, 96, 204}, {156, 65, 204}}},
    };
    for (const FCase& c : cases)
    {
        FListsFixture fixture;
        FBattleHudState& state = fixture.State();
        // What the groups held before is emptied.
        state.DrawNumber(17, 99, 0, 0, 0, 8, false);
        state.Parity = 1;
        fixture.Rules().Combatants[2].GearFuel() = c.Fuel;
        fixture.Rules().Combatants[2].GearFuelMax() = c.Maximum;
        state.ShowSlotNumbers(2);
        ASSERT_EQ(state.Fault, 0);
        EXPECT_EQ(GroupFrames(state, 17), c.First) << c.Fuel;
        EXPECT_EQ(GroupFrames(state, 18), c.Second) << c.Maximum;
        EXPECT_EQ(state.Picture.Parities[17], 1);
        EXPECT_EQ(state.Picture.Parities[18], 1);
    }
}

TEST(HudCommandLists, ShowSlotNumbersFaults)
{
    FListsFixture fixture;
    FBattleHudState& state = fixture.State();
    state.ShowSlotNumbers(3);
    EXPECT_EQ(state.Fault, 3);
    state.Fault = 0;
    state.Combo.Ready = 0;
    state.ShowSlotNumbers(0);
    EXPECT_EQ(state.Fault, 6);
    EXPECT_EQ(state.Picture.Counts[17], 0);
}

TEST(HudCommandLists, PositionNumbersFromTheCountsLowBytes)
{
    FListsFixture fixture;
    FBattleHudState& state = fixture.State();
    fixture.SetCommand(0, 0, 300);  // 44
    fixture.SetCommand(1, 1, 0);    // 0
    fixture.SetCommand(2, 2, 1123); // 99
    FHudStepMarks::FPositionRecord& record = state.Steps.Positions[1];
    for (auto& text : record.Numbers)
        text.fill(0x77);
    state.BuildCommandLists(0, 0);
    ASSERT_EQ(state.Combo.Names.Count, 3);
    // Character 7's positions get no info panel, which this test leaves aside.
    fixture.Rules().PartyMembers[0] = 7;
    fixture.Rules().PartyMembers[1] = 7;

    state.SetPositionNumbers(1);
    ASSERT_EQ(state.Fault, 0);
    EXPECT_EQ(record.Numbers[0], (std::array<std::uint8_t, 4>{135, 135, 255, 0x77}));
    EXPECT_EQ(record.Numbers[1], (std::array<std::uint8_t, 4>{131, 255, 255, 0x77}));
    EXPECT_EQ(record.Numbers[2], (std::array<std::uint8_t, 4>{140, 140, 255, 0x77}));
    fixture.SetCommand(0, 0, 0xFF);
    state.SetPositionNumbers(0);
    EXPECT_EQ(state.Steps.Positions[0].Numbers[0], (std::array<std::uint8_t, 4>{133, 136, 136, 0}));
    // The lists are reset (and ready).
    EXPECT_EQ(state.Combo.Names.Count, 0);
    EXPECT_EQ(state.Combo.Buttons.Count, 0);
    EXPECT_EQ(state.Combo.Shown, 0);
    EXPECT_EQ(state.Combo.Ready, 1);

    state.SetPositionNumbers(3);
    EXPECT_EQ(state.Fault, 3);
}

// A command list of the member in slot 0 with one level-2 entry in the ring and selection 0, over a dark
// green ground: the ring entry (a red square at (128, 208)), the buttons of lines 0 to 2 (muted green and
// brown squares at (144, 208), (148, 192) and (152, 176)); the three names "Cmd 3", "Cmd 4", "Cmd 5" from
// (150, 200), (170, 184) and (174, 168) (the test font's speckled glyph blocks; line 1 in yellow, the
// others in white; line 0's name just over its button's right edge); and their counts 5, 120 and 9999
// from (250, 200), (270, 184) and (274, 168): one, three and four speckled white digits.
TEST(HudCommandListsPictures, ACommandList)
{
    FListsFixture fixture;
    UploadPlaneCluts(fixture.Hud.Vram);
    UploadSolidSheet(fixture.Hud.Vram);
    fixture.SetRing({2});
    fixture.SetCommand(3, 3, 5);
    fixture.SetCommand(4, 4, 120);
    fixture.SetCommand(5, 5, 9999);
    FBattleHudState& state = fixture.State();
    state.BuildCommandLists(0, 0);
    ASSERT_EQ(state.Fault, 0);

    // The lists as the combination display pushes them.
    FBattleHudQuads list;
    for (const FHudListRef part :
         {state.Combo.Names.Ref(), state.Combo.Buttons.Ref(), state.Combo.Counts.Ref()})
        for (std::int32_t i = 0; i < *part.Count; ++i)
            list.Packets.push_back(part.Entries[static_cast<std::size_t>(i)][*part.Parity]);
    ExpectHudPicture(list, fixture.Hud.Vram, 0x0080, "hud-command-lists");
}

} // namespace
} // namespace Varnoth::Test
