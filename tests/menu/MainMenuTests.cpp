/*
 * Opens an FMainMenu through FMenuHarness and checks what it holds before any frame has run:
 * starting values, copies of the menu data, the mod flag and the layout read from the main tables.
 * The tests put their menu data, disc, hook or options service into the harness's Services before
 * calling Open, because the menu is built from them there. The layout tests use MarkedTables,
 * where a value tells the byte offset it was read from, and compare with Marked and MarkedByte.
 * Just the first test goes on to step the host, to see the error of a mode that is not built.
 */
#include "core/menu/MainMenu.h"

#include "core/assets/ModFileMap.h"
#include "core/menu/MenuData.h"
#include "core/menu/MenuHost.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FMenuDataFixture;
using Test::FMenuHarness;

// A packet that nothing has filled in yet: code 0 and 128 in the three colour channels of its
// vertices, the level at which the PlayStation's GPU leaves a texture's own colours unchanged.
bool Neutral(const FGpuPacket& packet)
{
    for (const FGpuVertex& vertex : packet.Vertices)
        if (vertex.Red != 128 || vertex.Green != 128 || vertex.Blue != 128)
            return false;
    return packet.Code == 0;
}

TEST(MainMenu, RightAfterConstructionEveryMemberIsAtItsStart)
{
    FMenuHarness harness;
    FMenuHost& host = harness.Open(FMenuRequest{7});
    // The cast is to a reference, so a host holding some other kind of menu throws std::bad_cast
    // here instead of giving a pointer that would have to be checked.
    auto& menu = dynamic_cast<FMainMenu&>(host.GetMenu());

    EXPECT_EQ(menu.SlotOrder, (std::array<std::uint8_t, 3>{0, 1, 2}));
    EXPECT_EQ(menu.ChosenSlot, 0);
    EXPECT_EQ(menu.TickCount, 0);
    EXPECT_EQ(menu.MarkerShown, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(menu.GridCursorBase, 7);
    for (const FMenuSprite& sprite : menu.Sprites)
    {
        EXPECT_EQ(sprite.FrameIndex, 4);
        EXPECT_TRUE(Neutral(sprite.Packet));
    }
    EXPECT_TRUE(Neutral(menu.HeaderCells[0].A));
    EXPECT_TRUE(Neutral(menu.MessageCells[2].B));
    EXPECT_TRUE(Neutral(menu.PartyRows[1].NamePacket));
    EXPECT_TRUE(Neutral(menu.EtherScreen.CostCells[13].A));
    EXPECT_TRUE(Neutral(menu.Windows[6].Background));

    // The menu data's gear part tables, copied.
    const FGearPartTables& source = menu.MenuData->GearParts;
    EXPECT_EQ(menu.GearParts.A, source.A);
    EXPECT_EQ(menu.GearParts.D, source.D);
    EXPECT_EQ(menu.GearParts.Pilots, source.Pilots);
    EXPECT_EQ(menu.GearParts.ModFlag, source.ModFlag);

    EXPECT_EQ(menu.Options.Settings, FGameSettings{});
    EXPECT_EQ(menu.Options.Row, 0);
    EXPECT_TRUE(menu.Options.Rows.empty());
    EXPECT_EQ(menu.SaveLoadScreen.LastDrawnCursor, 255);
    for (const FSaveLoadEntry& entry : menu.SaveLoadScreen.Entries)
        EXPECT_TRUE(entry.Name.empty() && entry.Bytes.empty());
    EXPECT_EQ(menu.DescriptionImage.Width, 60);
    EXPECT_EQ(menu.DescriptionImage.Height, 13);
    // One unit for each place of the image: 60 × 13 = 780, all zero.
    EXPECT_EQ(menu.DescriptionImage.Units, std::vector<std::uint16_t>(780, 0));
    EXPECT_EQ(menu.DescriptionWindow.Width, 57);
    EXPECT_EQ(menu.LeaveToGame, 0);

    // Mode 7 is not one of the main Menu's modes: the object is whole, and the menu stops with the
    // modes' text.
    const TResult<bool> step = host.Step();
    // An ASSERT, since the error text below can be read only from a result that holds an error.
    ASSERT_TRUE(step.HasError());
    EXPECT_EQ(step.ErrorText(), "the Menu's mode 7 is not built yet");
}

TEST(MainMenu, AMenuDataWithEmptyListsGivesEmptyCopies)
{
    FMenuHarness harness;
    FMenuData empty;
    // Must come before Open: the copies checked below are made while the menu is built.
    harness.Services.MenuData = &empty;
    FMenuHost& host = harness.Open(FMenuRequest{0});
    auto& menu = dynamic_cast<FMainMenu&>(host.GetMenu());
    EXPECT_TRUE(menu.GearParts.A.empty());
    EXPECT_TRUE(menu.GearParts.B.empty());
    EXPECT_TRUE(menu.GearParts.C.empty());
    EXPECT_TRUE(menu.GearParts.D.empty());

    // Without any menu data the lists stay empty too.
    FMenuHarness bare;
    bare.Services.MenuData = nullptr;
    auto& none = dynamic_cast<FMainMenu&>(bare.Open(FMenuRequest{0}).GetMenu());
    EXPECT_TRUE(none.CommandList.empty());
    EXPECT_TRUE(none.GearParts.D.empty());
}

TEST(MainMenu, TheModFlagIsTheModMapsRebalancedPartyByte)
{
    // Options are the mod map's option bytes; the flag follows the middle one, index 1. The case
    // {1, 0, 2} has both neighbours set and still expects false, so a read from the wrong index
    // fails.
    struct FCase
    {
        bool WithMap;
        FModFileMap::FOptionBytes Options;
        bool Expected;
    };
    const FCase cases[] = {
        {false, {0, 0, 0}, false},
        {true, {0, 0, 0}, false},
        {true, {1, 0, 2}, false},
        {true, {0, 1, 0}, true},
    };
    FMenuDataFixture fixture;
    TResult<Varnoth::Test::FOpenedGameDisc> opened = fixture.Open();
    ASSERT_TRUE(opened) << opened.ErrorText();
    for (const FCase& c : cases)
    {
        // One opened disc serves all the cases, so each case sets its own map, and the case
        // without a map passes null to set none.
        opened->Disc.SetModFiles(c.WithMap ? std::make_shared<FModFileMap>(
                                                 std::unordered_map<std::uint32_t, FModFile>{}, c.Options)
                                           : nullptr);
        FMenuHarness harness;
        harness.Services.Disc = &opened->Disc;
        const auto& menu = dynamic_cast<const FMainMenu&>(harness.Open(FMenuRequest{0}).GetMenu());
        // The option byte is turned into an int for the message, because a std::uint8_t would be
        // streamed as a character.
        EXPECT_EQ(menu.HasModFlag(), c.Expected) << int{c.Options[1]};
    }
    FMenuHarness noDisc;
    noDisc.Services.Disc = nullptr;
    EXPECT_FALSE(dynamic_cast<const FMainMenu&>(noDisc.Open(FMenuRequest{0}).GetMenu()).HasModFlag());
}

// A menu data whose main tables hold at every 4-byte place the number 100,000 + the place (and, as bytes,
// the low byte of each byte's own place), so that each layout value shows where it was read.
FMenuData MarkedTables()
{
    FMenuData data;
    auto& bytes = data.MainTables.Bytes;
    // The condition at + 4 <= size keeps the four-byte write inside the tables; a tail shorter
    // than four bytes would stay as it was.
    for (std::size_t at = 0; at + 4 <= bytes.size(); at += 4)
    {
        const std::uint32_t value = 100000u + static_cast<std::uint32_t>(at);
        // Low byte first. The word at place 0 is 100,000 = 0x000186A0, stored as A0 86 01 00.
        for (std::size_t k = 0; k < 4; ++k)
            bytes[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
    }
    return data;
}

// Takes a byte offset, not an index: element 10 of a table of words that starts at byte 0 lies at
// byte 40 and reads 100,040.
std::int32_t Marked(std::size_t byte)
{
    return static_cast<std::int32_t>(100000 + byte);
}

// Finds the word the byte lies in, then picks the byte out of it. Byte 573 lies in the word at
// 572, which holds 100,572 = 0x000188DC, and is that word's second byte, 0x88.
std::uint8_t MarkedByte(std::size_t byte)
{
    return static_cast<std::uint8_t>(Marked(byte & ~std::size_t{3}) >> (8 * (byte & 3)));
}

TEST(MainMenuLayout, EveryTableComesFromItsPlaceInTheMainTables)
{
    FMenuData data = MarkedTables();
    FMenuHarness harness;
    harness.Services.MenuData = &data;
    // With neither an options service nor a hook the strips come from the tables unchanged, which
    // the sizes 3 and 7 below rely on.
    harness.Services.OptionsService = nullptr;
    harness.Services.Hook = nullptr;
    const auto& menu = dynamic_cast<const FMainMenu&>(harness.Open(FMenuRequest{0}).GetMenu());
    const FMainMenuLayout& layout = menu.Layout;

    // Each table: its first value, its last value and the byte of the main tables they come from.
    struct FWords
    {
        const char* Name;
        std::int32_t First;
        std::int32_t Last;
        std::size_t FirstByte;
        std::size_t LastByte;
    };
    // The two row layouts have the same shape and lie 240 bytes apart: frames at 1796 and 2036,
    // numbers at 1920 and 2160.
    const FPartyRowLayout& character = layout.RowLayouts[0];
    const FPartyRowLayout& gear = layout.RowLayouts[1];
    // Checking both ends of a table catches a wrong start as well as a wrong length or stride.
    // GridRows, for example, has 11 rows of 4 entries of 2 words, 352 bytes from 168, so its last
    // word is at 516.
    const FWords words[] = {
        {"ChoiceX", layout.ChoiceX[0], layout.ChoiceX[10], 0, 40},
        {"ChoiceY", layout.ChoiceY[0], layout.ChoiceY[10], 44, 84},
        {"GridRows", layout.GridRows.front()[0].Picture, layout.GridRows.back()[3].Caption, 168, 516},
        {"ModeTwoEntries", layout.ModeTwoEntries.front().Picture, layout.ModeTwoEntries.back().Caption, 88,
         108},
        {"CommandList", menu.CommandList.front().Picture, menu.CommandList.back().Caption, 112, 164},
        {"ModeTwoHighlightX", layout.ModeTwoHighlightX.front(), layout.ModeTwoHighlightX.back(), 520, 528},
        {"CommandHighlightX", layout.CommandHighlightX.front(), layout.CommandHighlightX.back(), 532, 556},
        {"SoundChoiceHighlightX", layout.SoundChoiceHighlightX.front(), layout.SoundChoiceHighlightX.back(),
         560, 568},
        {"NameStripX", layout.NameStripX.front(), layout.NameStripX.back(), 596, 628},
        {"NameStripY", layout.NameStripY.front(), layout.NameStripY.back(), 632, 664},
        {"PanelFrames", layout.PanelFrames.front(), layout.PanelFrames.back(), 668, 744},
        {"PanelFrameX", layout.PanelFrameX.front(), layout.PanelFrameX.back(), 748, 824},
        {"PanelFrameY", layout.PanelFrameY.front(), layout.PanelFrameY.back(), 828, 904},
        {"PanelNumbers", layout.PanelNumbers.front()[0], layout.PanelNumbers.back()[1], 908, 952},
        {"PanelNameOffset", layout.PanelNameOffset[0], layout.PanelNameOffset[1], 956, 960},
        {"NameTableX", layout.NameTableX.front(), layout.NameTableX.back(), 1604, 1696},
        {"NameTableY", layout.NameTableY.front(), layout.NameTableY.back(), 1700, 1792},
        {"character row frames", character.Frames.front(), character.FrameY.back(), 1796, 1900},
        {"character row panel and name", character.Panel[0], character.Name[1], 1904, 1916},
        {"character row numbers", character.Numbers.front()[0], character.Numbers.back()[1], 1920, 1956},
        {"gear row frames", gear.Frames.front(), gear.FrameY.back(), 2036, 2140},
        {"gear row numbers", gear.Numbers.front()[0], gear.Numbers.back()[1], 2160, 2196},
        {"RowCursorX", layout.RowCursorX.front(), layout.RowCursorX.back(), 2524, 2536},
        {"RowCursorY", layout.RowCursorY.front(), layout.RowCursorY.back(), 2540, 2552},
    };
    for (const FWords& w : words)
    {
        EXPECT_EQ(w.First, Marked(w.FirstByte)) << w.Name;
        EXPECT_EQ(w.Last, Marked(w.LastByte)) << w.Name;
    }
    EXPECT_EQ(layout.GridRows.size(), 11u);
    EXPECT_EQ(layout.ModeTwoEntries.size(), 3u);
    EXPECT_EQ(menu.CommandList.size(), 7u);

    struct FByteTable
    {
        const char* Name;
        std::span<const std::uint8_t> Values;
        std::size_t FirstByte;
    };
    // These tables hold single bytes, so their offsets need not be multiples of four apart from
    // their start, and MarkedByte gives the expected value of each.
    const FByteTable bytes[] = {
        {"HeaderTexts", layout.HeaderTexts, 572},
        {"CommandTexts", layout.CommandTexts, 576},
        {"ModeTwoTexts", layout.ModeTwoTexts, 588},
        {"SoundChoiceTexts", layout.SoundChoiceTexts, 584},
    };
    for (const FByteTable& b : bytes)
        for (std::size_t k = 0; k < b.Values.size(); ++k)
            EXPECT_EQ(b.Values[k], MarkedByte(b.FirstByte + k)) << b.Name << " " << k;

    // The Options command's place: the last command's, one step up the strip.
    EXPECT_EQ(layout.ChoiceX[11], Marked(24) - 10);
    // Byte 68 is ChoiceY[6], since 44 + 4 × 6 = 68, so the value expected is 100,068 - 16 =
    // 100,052. The X above starts from the same command, ChoiceX[6] at byte 24.
    EXPECT_EQ(layout.ChoiceY[11], Marked(68) - 16);
    // The base's choice tables are the layout's.
    EXPECT_EQ(menu.ChoiceX.data(), layout.ChoiceX.data());
    // The equal data pointer above shows that the base looks into the layout's own array and keeps
    // no copy, so the layout must stay in place as long as the base uses it.
    EXPECT_EQ(menu.ChoiceY.size(), MainChoicePositions);
    EXPECT_EQ(menu.GridRows.size(), 11u);
}

TEST(MainMenuLayout, TheHookAndTheOptionsHostChooseTheStripsPictures)
{
    FMenuData data = MarkedTables();
    const FChoiceEntry e0{Marked(88), Marked(92)};
    const FChoiceEntry e1{Marked(96), Marked(100)};
    const FChoiceEntry e2{Marked(104), Marked(108)};
    struct FCase
    {
        bool Hook;
        bool Options;
        std::vector<FChoiceEntry> ModeTwo;
        bool OptionsCommand;
    };
    // Without the hook the mode-two strip is the tables' three entries, and an options host
    // changes just the first one's caption, to 512. With the hook it is four fixed entries, and
    // the options host turns the second one's caption from 518 into 521. The extra command depends
    // on the options host alone.
    const FCase cases[] = {
        {false, false, {e0, e1, e2}, false},
        {false, true, {{e0.Picture, 512}, e1, e2}, true},
        {true, false, {{522, 523}, {515, 518}, {516, 519}, {517, 520}}, false},
        {true, true, {{522, 523}, {515, 521}, {516, 519}, {517, 520}}, true},
    };
    for (const FCase& c : cases)
    {
        FMenuHarness harness;
        harness.Services.MenuData = &data;
        harness.Services.Hook = nullptr;
        if (c.Hook)
            harness.Services.Hook = [] {};
        harness.Services.OptionsService = c.Options ? &harness.Options : nullptr;
        const auto& menu = dynamic_cast<const FMainMenu&>(harness.Open(FMenuRequest{0}).GetMenu());
        EXPECT_EQ(menu.Layout.ModeTwoEntries, c.ModeTwo) << c.Hook << c.Options;
        // Seven commands come from the tables, and the Options command is added behind them as the
        // eighth, so the front entry is the same in all four cases.
        ASSERT_EQ(menu.CommandList.size(), c.OptionsCommand ? 8u : 7u);
        EXPECT_EQ(menu.CommandList.front(), (FChoiceEntry{Marked(112), Marked(116)}));
        if (c.OptionsCommand)
        {
            EXPECT_EQ(menu.CommandList.back(), (FChoiceEntry{513, 514}));
        }
    }
}

} // namespace
} // namespace Varnoth
