#include "core/menu/MainMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/menu/MainMenuHarness.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The game pad word's bits as the main Menu's masks read them.
constexpr std::uint16_t PadCircle = 0x0020;
constexpr std::uint16_t PadCross = 0x0040;
constexpr std::uint16_t PadUp = 0x1000;
constexpr std::uint16_t PadDown = 0x4000;
constexpr std::uint16_t PadL1 = 0x0004;
constexpr std::uint16_t PadR1 = 0x0008;

constexpr std::uint32_t RefusedSound = 4;
constexpr std::uint32_t ZoomInSound = 91;
constexpr std::uint32_t ZoomOutSound = 92;

constexpr std::size_t LabelLayer = 84;
constexpr std::size_t GridLayer = 10;
constexpr std::size_t SwitchArrowsLayer = 83;
constexpr int StepCap = 400;

std::vector<FTestMember> MembersWithGears(const std::array<std::uint8_t, 3>& characters,
                                          const std::array<std::uint8_t, 3>& gears)
{
    std::vector<FTestMember> members;
    for (std::size_t k = 0; k < 3; ++k)
    {
        FTestMember member;
        member.Character = characters[k];
        member.Gear = gears[k];
        member.Hp = 100;
        member.HpMax = 200;
        member.GearHp = 500;
        member.GearHpMax = 900;
        members.push_back(member);
    }
    return members;
}

// The fixture's menu data, loaded for a test that writes its own table values; its menu texts are 16
// texts of different lengths ("T<k>" and k % 7 letters), so that each label's width tells its text.
std::unique_ptr<FMenuData> LoadOwnMenuData()
{
    FMenuDataFixture fixture;
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < 16; ++k)
        texts.push_back("T" + std::to_string(k) + std::string(k % 7, 'x'));
    fixture.ArchiveSection(4) = MakeMenuFixtureMessageTable(texts);
    TResult<FMenuData> loaded = fixture.Load();
    if (!loaded)
        return nullptr;
    return std::make_unique<FMenuData>(std::move(loaded).Value());
}

void PutWord(FMenuData& data, std::size_t byte, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t k = 0; k < 4; ++k)
        data.MainTables.Bytes[byte + k] = static_cast<std::uint8_t>(bits >> (8 * k));
}

// The gear screen's tables as the bench writes them over the fixture's: the grid's cursor points 7-10, the
// sub-command offsets (switch off, then on), the two fixed labels' places, the label texts and grid row 0.
constexpr std::array<std::int32_t, 4> PointX{40, 90, 140, 190};
constexpr std::array<std::int32_t, 4> PointY{200, 190, 180, 170};
constexpr std::array<std::int32_t, 12> SubCommandX{3, 5, 7, 9, 0, 0, 30, 50, 70, 90, 0, 0};
constexpr std::array<std::int32_t, 4> FixedPlaces{12, 20, 200, 28};

void WriteGearTables(FMenuData& data)
{
    namespace At = MainTablePlaces;
    for (std::size_t l = 0; l < 4; ++l)
    {
        PutWord(data, At::ChoiceX + 4 * (7 + l), PointX[l]);
        PutWord(data, At::ChoiceY + 4 * (7 + l), PointY[l]);
    }
    for (std::size_t k = 0; k < SubCommandX.size(); ++k)
        PutWord(data, At::GearSubCommandX + 4 * k, SubCommandX[k]);
    for (std::size_t k = 0; k < FixedPlaces.size(); ++k)
        PutWord(data, At::GearLabelPlaces + 4 * k, FixedPlaces[k]);
    // The label texts: messages 0-5 while the switch is off, 10-15 while it is on.
    for (std::size_t k = 0; k < 6; ++k)
    {
        data.MainTables.Bytes[At::GearLabelTexts + k] = static_cast<std::uint8_t>(k);
        data.MainTables.Bytes[At::GearLabelTexts + 6 + k] = static_cast<std::uint8_t>(10 + k);
    }
    // Grid row 0: pictures 20-23 with captions 30-33.
    for (std::size_t c = 0; c < 4; ++c)
    {
        PutWord(data, At::GridRows + 8 * c, static_cast<std::int32_t>(20 + c));
        PutWord(data, At::GridRows + 8 * c + 4, static_cast<std::int32_t>(30 + c));
    }
}

struct FGearOutcome
{
    std::optional<std::uint8_t> Result;
};

// The party slots set up as the modes do, the test's changes, then the gear screen.
FMenuTask GearScreenFlow(FTestMainMenu& menu, std::function<void(FTestMainMenu&)> setup,
                         FGearOutcome* outcome)
{
    menu.SoundOn = true;
    menu.DrawingOn = true;
    menu.SetUpPartySlots();
    if (setup)
        setup(menu);
    outcome->Result = co_await menu.StartGears();
    co_await WaitForEver(menu);
}

// The gear screen on the bench: opened through real frames, driven by pad presses.
class FGearBench
{
  public:
    FGearBench() = default;
    FGearBench(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots)
        : Harness(members, slots)
    {
    }

    FMenuHarness Harness;
    std::unique_ptr<FMenuData> Data;
    FGearOutcome Outcome;
    FTestMainMenu* Menu = nullptr;
    std::optional<std::string> Error;

    // The fixture's menu data with the gear screen's tables written (WriteGearTables); the test may
    // change them further before Open.
    FMenuData& OwnData()
    {
        if (!Data)
        {
            Data = LoadOwnMenuData();
            if (!Data)
                throw std::runtime_error("the fixture's menu data did not load");
            WriteGearTables(*Data);
            Harness.Services.MenuData = Data.get();
        }
        return *Data;
    }

    // Opens the screen and steps until it waits for input; false when it never does.
    bool Open(std::function<void(FTestMainMenu&)> setup = {}, const FMenuRequest& request = {})
    {
        // A test that took the menu data away keeps it away.
        if (Harness.Services.MenuData != nullptr)
            OwnData();
        Menu = &OpenTestMainMenu(
            Harness, [this, setup](FTestMainMenu& menu) { return GearScreenFlow(menu, setup, &Outcome); },
            request);
        return StepUntilReady();
    }

    FTestMainMenu& M() { return *Menu; }

    void Step()
    {
        const FMenuFrameRecord frame = Harness.StepFrame();
        if (frame.Error)
            Error = frame.Error;
    }

    // The screen has drawn its member, its labels and its grid and reads the next frame's input.
    bool Ready() const
    {
        const FTestMainMenu& menu = *Menu;
        return !Outcome.Result && menu.DrawnCommand == menu.GridSelected && menu.GridSelected >= 0 &&
               menu.IsLayerShown(LabelLayer + static_cast<std::size_t>(menu.GridSelected));
    }

    bool StepUntil(const std::function<bool()>& condition)
    {
        for (int k = 0; k < StepCap && !condition() && !Error; ++k)
            Step();
        return condition();
    }

    bool StepUntilReady()
    {
        Step();
        return StepUntil([this] { return Ready(); });
    }

    // Holds the buttons for one frame: the screen reads them on the second step.
    void Press(std::uint16_t buttons)
    {
        Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
        Step();
        Step();
    }

    // Presses and waits until the screen reads input again.
    bool PressAndSettle(std::uint16_t buttons)
    {
        Press(buttons);
        return StepUntilReady();
    }

    // Moves the choice to entry `entry` with Up presses.
    bool MoveTo(std::int32_t entry)
    {
        for (int k = 0; k < 8 && M().GridSelected != entry; ++k)
            if (!PressAndSettle(PadUp))
                return false;
        return M().GridSelected == entry;
    }

    bool HasEffect(std::uint32_t effect) const
    {
        const std::vector<std::uint32_t> effects = Harness.Sound.Effects();
        return std::find(effects.begin(), effects.end(), effect) != effects.end();
    }

    std::uint8_t Flag(std::int32_t n) const { return GetStateFlagByte(Harness.Record.State, n); }
};

// Which of the labels 0-5 have their layer on.
std::array<bool, 6> LabelLayersShown(const FMainMenu& menu)
{
    std::array<bool, 6> shown{};
    for (std::size_t k = 0; k < shown.size(); ++k)
        shown[k] = menu.IsLayerShown(LabelLayer + k);
    return shown;
}

// The screen point of a label's top-left corner (its 3-D corner plus the screen's centre).
std::array<std::int32_t, 2> LabelCorner(const FMainMenu& menu, std::size_t label)
{
    const auto& corner = menu.GearScreen.Cells[label].A.CameraVertices[0];
    return {corner[0] + 160, corner[1] + 112};
}

// --- Opening
// -------------------------------------------------------------------------------------------------

TEST(MainMenuGearsInit, TheFirstSlotWithAGearWhateverTheChosenSlot)
{
    struct FCase
    {
        std::array<std::uint8_t, 3> Gears;
        std::int32_t ChosenSlot;
        std::int32_t Expected;
    };
    const FCase cases[] = {
        {{0, 1, 2}, 2, 0},
        {{255, 1, 2}, 0, 1},
        {{255, 255, 2}, 1, 2},
        {{255, 4, 255}, 2, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Expected);
        const std::vector<FTestMember> members = MembersWithGears({0, 1, 2}, c.Gears);
        FMenuHarness harness(members, {0, 1, 2});
        FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
        harness.StepFrame();
        menu.SetUpPartySlots();
        menu.ChosenSlot = c.ChosenSlot;
        EXPECT_EQ(menu.InitGearScreen(), c.Expected);
        EXPECT_EQ(menu.ChosenSlot, c.ChosenSlot);
    }
}

TEST(MainMenuGearsInit, ResetsTheCardsPacketsAndTheLabels)
{
    FMenuHarness harness;
    FTestMainMenu& menu = OpenTestMainMenu(harness, WaitForEver);
    harness.StepFrame();
    menu.SetUpPartySlots();
    FGpuPacket drawn;
    drawn.Code = 0x2D;
    SetPacketColour(drawn, 10, 20, 30);
    FStatusScreenGroup& card = menu.StatusScreen;
    card.Portrait = {drawn, drawn};
    card.Numbers[8] = {drawn};
    card.BarDigits[6] = {drawn};
    card.NameStrip = drawn;
    card.Bars[3] = drawn;
    card.CompareBars[0] = drawn;
    card.TextCells[2].A = drawn;
    menu.GearScreen.Cells[5].A = drawn;
    menu.GearScreen.Shown.fill(1);

    menu.InitGearScreen();
    for (const FGpuPacket* packet :
         {&card.Portrait[0], &card.Portrait[1], &card.Numbers[8][0], &card.BarDigits[6][0], &card.NameStrip,
          &card.Bars[3], &card.CompareBars[0], &card.TextCells[2].A, &menu.GearScreen.Cells[5].A})
    {
        EXPECT_EQ(packet->Code, 0);
        for (const FGpuVertex& vertex : packet->Vertices)
        {
            EXPECT_EQ(vertex.Red, 0x80);
            EXPECT_EQ(vertex.Green, 0x80);
            EXPECT_EQ(vertex.Blue, 0x80);
        }
    }
    EXPECT_EQ(menu.GearScreen.Shown, (std::array<std::uint8_t, 6>{}));
    // Three members with gears: the switch arrows are drawn.
    EXPECT_TRUE(menu.IsLayerShown(SwitchArrowsLayer));
}

TEST(MainMenuGears, OpensWithTheZoomThePanelsSlideAndTheGrid)
{
    FGearBench bench;
    ASSERT_TRUE(bench.Open()) << bench.Error.value_or("");
    FTestMainMenu& menu = bench.M();
    EXPECT_TRUE(bench.HasEffect(ZoomInSound));
    EXPECT_EQ(menu.GridSelected, 0);
    EXPECT_TRUE(menu.IsLayerShown(GridLayer));
    EXPECT_EQ(menu.GridColumns, 4);
    EXPECT_EQ(LabelLayersShown(menu), (std::array<bool, 6>{true, false, false, false, true, true}));
    EXPECT_EQ(menu.GearScreen.Shown, (std::array<std::uint8_t, 6>{1, 0, 0, 0, 1, 1}));
    // The grid's cursor stands on choice position 7.
    EXPECT_TRUE(menu.IsLayerShown(3));
    EXPECT_TRUE(menu.IsLayerShown(4));
    ASSERT_FALSE(menu.CursorLayer.empty());
    // Every label that is shown is in the frame's draw list.
    bench.Step();
    const std::vector<FGpuPacket>& packets = bench.Harness.Host().GetDrawList().Packets;
    for (const std::size_t label : {0u, 4u, 5u})
    {
        const FGpuPacket& cell = menu.GearScreen.Cells[label].A;
        const bool found = std::any_of(packets.begin(), packets.end(),
                                       [&cell](const FGpuPacket& p) {
                                           return p.Code == cell.Code && p.Clut == cell.Clut &&
                                                  p.CameraVertices == cell.CameraVertices;
                                       });
        EXPECT_TRUE(found) << label;
    }
}

// --- The choice
// ------------------------------------------------------------------------------------------------

TEST(MainMenuGears, DownAndUpWrapAroundTheGridsEntries)
{
    struct FCase
    {
        bool FourthEmpty;
        std::int32_t Last;
    };
    for (const FCase c : {FCase{false, 3}, FCase{true, 2}})
    {
        SCOPED_TRACE(c.Last);
        FGearBench bench;
        FMenuData& data = bench.OwnData();
        if (c.FourthEmpty)
            PutWord(data, MainTablePlaces::GridRows + 8 * 3, NoChoice);
        ASSERT_TRUE(bench.Open());
        FTestMainMenu& menu = bench.M();

        ASSERT_TRUE(bench.PressAndSettle(PadDown));
        EXPECT_EQ(menu.GridSelected, c.Last);
        ASSERT_TRUE(bench.PressAndSettle(PadUp));
        EXPECT_EQ(menu.GridSelected, 0);
        ASSERT_TRUE(bench.PressAndSettle(PadUp));
        EXPECT_EQ(menu.GridSelected, 1);
        ASSERT_TRUE(bench.PressAndSettle(PadDown));
        EXPECT_EQ(menu.GridSelected, 0);
        // Up from the last entry comes back to the first.
        ASSERT_TRUE(bench.MoveTo(c.Last));
        ASSERT_TRUE(bench.PressAndSettle(PadUp));
        EXPECT_EQ(menu.GridSelected, 0);
    }
}

TEST(MainMenuGears, OnlyTheChosenEntrysHelpLabelIsShown)
{
    FGearBench bench;
    ASSERT_TRUE(bench.Open());
    FTestMainMenu& menu = bench.M();
    for (std::int32_t entry = 1; entry < 4; ++entry)
    {
        ASSERT_TRUE(bench.PressAndSettle(PadUp));
        std::array<bool, 6> expected{false, false, false, false, true, true};
        expected[static_cast<std::size_t>(entry)] = true;
        EXPECT_EQ(LabelLayersShown(menu), expected) << entry;
        EXPECT_EQ(menu.GearScreen.Shown[static_cast<std::size_t>(entry)], 1) << entry;
    }
}

// The widths DrawString gives the six texts.
std::array<std::uint8_t, 6> ExpectedWidths(FMainMenu& menu, std::uint8_t first)
{
    std::array<FMenuTextCell, 6> cells{};
    InitMenuTextCells(cells);
    std::array<std::uint8_t, 6> numbers{};
    for (std::size_t k = 0; k < numbers.size(); ++k)
        numbers[k] = static_cast<std::uint8_t>(first + k);
    menu.DrawString(cells, numbers, 4);
    std::array<std::uint8_t, 6> widths{};
    for (std::size_t k = 0; k < widths.size(); ++k)
        widths[k] = cells[k].Width;
    return widths;
}

std::array<std::uint8_t, 6> LabelWidths(const FMainMenu& menu)
{
    std::array<std::uint8_t, 6> widths{};
    for (std::size_t k = 0; k < widths.size(); ++k)
        widths[k] = menu.GearScreen.Cells[k].Width;
    return widths;
}

TEST(MainMenuGears, LabelsStandBesideTheirSubCommandsWithTheSwitchsSet)
{
    for (const std::uint8_t switchFlag : {0, 1})
    {
        SCOPED_TRACE(static_cast<int>(switchFlag));
        FGearBench bench;
        bench.OwnData();
        SetStateFlagByte(bench.Harness.Record.State, 0, switchFlag);
        ASSERT_TRUE(bench.Open());
        FTestMainMenu& menu = bench.M();
        const std::size_t set = switchFlag != 0 ? 6 : 0;

        EXPECT_EQ(LabelCorner(menu, 4), (std::array<std::int32_t, 2>{FixedPlaces[0], FixedPlaces[1]}));
        EXPECT_EQ(LabelCorner(menu, 5), (std::array<std::int32_t, 2>{FixedPlaces[2], FixedPlaces[3]}));
        for (std::int32_t l = 0; l < 4; ++l)
        {
            if (l > 0)
            {
                ASSERT_TRUE(bench.PressAndSettle(PadUp));
            }
            const auto k = static_cast<std::size_t>(l);
            EXPECT_EQ(LabelCorner(menu, k),
                      (std::array<std::int32_t, 2>{SubCommandX[set + k] + PointX[k] + 22, PointY[k] - 34}))
                << l;
            // The label is one text line of its text's width.
            const auto& corners = menu.GearScreen.Cells[k].A.CameraVertices;
            EXPECT_EQ(corners[3][0] - corners[0][0], menu.GearScreen.Cells[k].Width) << l;
            EXPECT_EQ(corners[3][1] - corners[0][1], 13) << l;
        }
        const std::array<std::uint8_t, 6> widths = ExpectedWidths(menu, switchFlag != 0 ? 10 : 0);
        EXPECT_NE(widths, ExpectedWidths(menu, switchFlag != 0 ? 0 : 10));
        EXPECT_EQ(LabelWidths(menu), widths);
    }
}

// --- Sub-commands ------------------------------------------------------------------------------------------

// Spoils what the screen drew (labels, grid, cursor), so that a redraw shows.
void SpoilScreen(FMainMenu& menu)
{
    for (FMenuTextCell& cell : menu.GearScreen.Cells)
    {
        cell.A.Code = 0;
        cell.A.CameraVertices = {};
        cell.Width = 0;
    }
    menu.GearScreen.Shown.fill(0);
    menu.GridLayers.Pictures.clear();
    menu.GridLayers.Captions.clear();
    menu.CursorLayer.clear();
}

void ExpectScreenDrawnAgain(const FMainMenu& menu, std::int32_t entry)
{
    EXPECT_EQ(menu.GridSelected, entry);
    std::array<bool, 6> layers{false, false, false, false, true, true};
    layers[static_cast<std::size_t>(entry)] = true;
    EXPECT_EQ(LabelLayersShown(menu), layers);
    for (const std::size_t label : {static_cast<std::size_t>(entry), std::size_t{4}, std::size_t{5}})
    {
        EXPECT_EQ(menu.GearScreen.Shown[label], 1) << label;
        EXPECT_NE(menu.GearScreen.Cells[label].A.Code, 0) << label;
        EXPECT_NE(menu.GearScreen.Cells[label].Width, 0) << label;
    }
    EXPECT_FALSE(menu.GridLayers.Pictures.empty());
    EXPECT_FALSE(menu.CursorLayer.empty());
    for (const std::size_t layer : {3u, 4u, 7u, 8u, 10u, 75u})
        EXPECT_TRUE(menu.IsLayerShown(layer)) << layer;
}

TEST(MainMenuGears, PartsEtherAndRepairAreRefusedForCharacterSeven)
{
    const std::vector<FTestMember> members = MembersWithGears({7, 1, 2}, {7, 1, 2});
    for (std::int32_t entry = 0; entry < 3; ++entry)
    {
        SCOPED_TRACE(entry);
        FGearBench bench(members, {7, 1, 2});
        ASSERT_TRUE(bench.Open());
        FTestMainMenu& menu = bench.M();
        ASSERT_EQ(menu.SlotMember(0), 7);
        ASSERT_TRUE(bench.MoveTo(entry));
        SpoilScreen(menu);
        bench.Harness.Sound.Calls.clear();
        ASSERT_TRUE(bench.PressAndSettle(PadCircle));
        EXPECT_TRUE(bench.HasEffect(RefusedSound));
        ExpectScreenDrawnAgain(menu, entry);
        // Nothing of the game changed.
        EXPECT_EQ(bench.Flag(0), 0);
        EXPECT_FALSE(bench.Outcome.Result);
    }
}

TEST(MainMenuGears, PartsEtherAndRepairRunTheirScreenAndComeBackToTheGrid)
{
    for (std::int32_t entry = 0; entry < 3; ++entry)
    {
        SCOPED_TRACE(entry);
        FGearBench bench;
        ASSERT_TRUE(bench.Open());
        FTestMainMenu& menu = bench.M();
        ASSERT_TRUE(bench.MoveTo(entry));
        SpoilScreen(menu);
        bench.Harness.Sound.Calls.clear();
        bench.Press(PadCircle);
        // The sub-command's screen has the grid's labels and cursor away while it runs.
        EXPECT_FALSE(bench.Ready());
        EXPECT_EQ(LabelLayersShown(menu), (std::array<bool, 6>{}));
        // Cross leaves the sub-command's screen (and whatever it opened) until the grid is back.
        for (int k = 0; k < 6 && !bench.Ready() && !bench.Outcome.Result; ++k)
        {
            for (int n = 0; n < 60 && !bench.Ready(); ++n)
                bench.Step();
            if (!bench.Ready())
                bench.Press(PadCross);
        }
        ASSERT_TRUE(bench.Ready());
        EXPECT_FALSE(bench.HasEffect(RefusedSound));
        ExpectScreenDrawnAgain(menu, entry);
        EXPECT_FALSE(bench.Error);
    }
}

TEST(MainMenuGears, TheSwitchIsRefusedWhileArgumentBIsSet)
{
    for (const std::uint8_t flag : {0, 1})
    {
        SCOPED_TRACE(static_cast<int>(flag));
        FGearBench bench;
        SetStateFlagByte(bench.Harness.Record.State, 0, flag);
        FMenuRequest request;
        request.ArgumentB = 1;
        ASSERT_TRUE(bench.Open({}, request));
        ASSERT_TRUE(bench.MoveTo(3));
        SpoilScreen(bench.M());
        bench.Harness.Sound.Calls.clear();
        ASSERT_TRUE(bench.PressAndSettle(PadCircle));
        EXPECT_TRUE(bench.HasEffect(RefusedSound));
        EXPECT_EQ(bench.Flag(0), flag);
        ExpectScreenDrawnAgain(bench.M(), 3);
    }
}

TEST(MainMenuGears, TheSwitchGoesOnOnlyWithAGearAndAlwaysGoesOff)
{
    struct FCase
    {
        std::uint8_t Flag;
        std::uint8_t GearByte; // written over the member's byte 160 once the slots are set up
        std::uint8_t Expected;
    };
    const FCase cases[] = {
        {0, 0, 1},
        {0, 19, 1},
        // A gear byte above the last gear still names one, as when the slots are set up.
        {0, 40, 1},
        {0, 255, 0},
        {1, 0, 0},
        {1, 255, 0},
        {7, 255, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Flag) + " " + std::to_string(c.GearByte));
        FGearBench bench;
        bench.OwnData();
        // Display slot 0 keeps its switch in party slot 2's flag byte.
        SetStateFlagByte(bench.Harness.Record.State, 2, c.Flag);
        ASSERT_TRUE(bench.Open(
            [&c](FTestMainMenu& menu)
            {
                menu.SlotOrder = {2, 0, 1};
                FGameState& state = menu.Services.GameState->State;
                state.Record()[StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * 0 + 160] =
                    c.GearByte;
            }));
        FTestMainMenu& menu = bench.M();
        ASSERT_TRUE(bench.MoveTo(3));
        SpoilScreen(menu);
        bench.Harness.Sound.Calls.clear();
        ASSERT_TRUE(bench.PressAndSettle(PadCircle));
        EXPECT_EQ(bench.Flag(2), c.Expected);
        EXPECT_EQ(bench.Flag(0), 0);
        EXPECT_EQ(bench.Flag(1), 0);
        EXPECT_FALSE(bench.HasEffect(RefusedSound));
        // The labels come from the set of the switch as it now stands.
        ExpectScreenDrawnAgain(menu, 3);
        const std::size_t set = c.Expected != 0 ? 6 : 0;
        EXPECT_EQ(LabelCorner(menu, 3),
                  (std::array<std::int32_t, 2>{SubCommandX[set + 3] + PointX[3] + 22, PointY[3] - 34}));
        EXPECT_EQ(LabelWidths(menu), ExpectedWidths(menu, c.Expected != 0 ? 10 : 0));
    }
}

TEST(MainMenuGears, TheSwitchTogglesBackAndForth)
{
    FGearBench bench;
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.MoveTo(3));
    for (const std::uint8_t expected : {1, 0, 1})
    {
        ASSERT_TRUE(bench.PressAndSettle(PadCircle));
        EXPECT_EQ(bench.Flag(0), expected);
    }
    // The screen stays on the switch entry and leaves with the switch as it was left.
    ASSERT_TRUE(bench.PressAndSettle(PadCircle));
    bench.Press(PadCross);
    ASSERT_TRUE(bench.StepUntil([&bench] { return bench.Outcome.Result.has_value(); }));
    EXPECT_EQ(bench.Flag(0), 0);
}

// --- Members
// --------------------------------------------------------------------------------------------------

TEST(MainMenuGears, ShouldersMoveOnlyBetweenMembersWithAGear)
{
    // Slot 1's member has no gear: R1 and L1 pass over it. Each move is shown by the switch of the slot
    // reached (party slot = display slot here).
    const std::vector<FTestMember> members = MembersWithGears({0, 1, 2}, {0, 255, 2});
    FGearBench bench(members, {0, 1, 2});
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.MoveTo(3));
    struct FStep
    {
        std::uint16_t Button;
        std::int32_t Slot;
    };
    std::array<std::uint8_t, 3> flags{};
    for (const FStep step :
         {FStep{PadR1, 2}, FStep{PadR1, 0}, FStep{PadL1, 2}, FStep{PadL1, 0}, FStep{PadL1, 2}})
    {
        SCOPED_TRACE(step.Slot);
        ASSERT_TRUE(bench.PressAndSettle(step.Button));
        // The grid stays on its entry and its label is placed again.
        EXPECT_EQ(bench.M().GridSelected, 3);
        ASSERT_TRUE(bench.PressAndSettle(PadCircle));
        flags[static_cast<std::size_t>(step.Slot)] ^= 1;
        EXPECT_EQ((std::array<std::uint8_t, 3>{bench.Flag(0), bench.Flag(1), bench.Flag(2)}), flags);
    }
}

TEST(MainMenuGears, ShouldersStayWithTheOnlyMemberWithAGear)
{
    const std::vector<FTestMember> members = MembersWithGears({0, 1, 2}, {255, 5, 255});
    FGearBench bench(members, {0, 1, 2});
    ASSERT_TRUE(bench.Open());
    // No switch arrows with a single gear.
    EXPECT_FALSE(bench.M().IsLayerShown(SwitchArrowsLayer));
    ASSERT_TRUE(bench.MoveTo(3));
    for (const std::uint16_t button : {PadR1, PadL1})
    {
        ASSERT_TRUE(bench.PressAndSettle(button));
        ASSERT_TRUE(bench.PressAndSettle(PadCircle));
    }
    EXPECT_EQ((std::array<std::uint8_t, 3>{bench.Flag(0), bench.Flag(1), bench.Flag(2)}),
              (std::array<std::uint8_t, 3>{0, 0, 0}));
    ASSERT_TRUE(bench.PressAndSettle(PadCircle));
    EXPECT_EQ(bench.Flag(1), 1);
}

// --- Leaving
// ----------------------------------------------------------------------------------------------------

TEST(MainMenuGears, CrossLeavesWithTrueAndHidesTheLabelsAndTheCursor)
{
    FGearBench bench;
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.PressAndSettle(PadUp));
    bench.Press(PadCross);
    ASSERT_TRUE(bench.StepUntil([&bench] { return bench.Outcome.Result.has_value(); }));
    EXPECT_EQ(*bench.Outcome.Result, 1);
    FTestMainMenu& menu = bench.M();
    EXPECT_EQ(LabelLayersShown(menu), (std::array<bool, 6>{}));
    EXPECT_FALSE(menu.IsLayerShown(3));
    EXPECT_FALSE(menu.IsLayerShown(4));
    EXPECT_FALSE(bench.Error);
}

// --- Bad input
// ------------------------------------------------------------------------------------------------

TEST(MainMenuGears, WithoutAGameStateNothingIsSwitched)
{
    FGearBench bench;
    bench.Harness.Services.GameState = nullptr;
    ASSERT_TRUE(bench.Open());
    ASSERT_TRUE(bench.MoveTo(3));
    for (const std::uint16_t button : {PadCircle, PadR1, PadL1, PadCircle})
        ASSERT_TRUE(bench.PressAndSettle(button));
    EXPECT_EQ(bench.Flag(0), 0);
    bench.Press(PadCross);
    ASSERT_TRUE(bench.StepUntil([&bench] { return bench.Outcome.Result.has_value(); }));
    EXPECT_EQ(*bench.Outcome.Result, 1);
    EXPECT_FALSE(bench.Error);
}

TEST(MainMenuGears, WithoutMenuDataThereIsNoEntryToRun)
{
    FGearBench bench;
    bench.Harness.Services.MenuData = nullptr;
    ASSERT_TRUE(bench.Open());
    for (const std::uint16_t button : {PadDown, PadUp, PadR1})
    {
        ASSERT_TRUE(bench.PressAndSettle(button));
        EXPECT_EQ(bench.M().GridSelected, 0);
    }
    bench.Harness.Sound.Calls.clear();
    ASSERT_TRUE(bench.PressAndSettle(PadCircle));
    EXPECT_TRUE(bench.HasEffect(RefusedSound));
    EXPECT_EQ(bench.Flag(0), 0);
    bench.Press(PadCross);
    ASSERT_TRUE(bench.StepUntil([&bench] { return bench.Outcome.Result.has_value(); }));
    EXPECT_EQ(*bench.Outcome.Result, 1);
    EXPECT_FALSE(bench.Error);
}

TEST(MainMenuGears, ASlotWithoutAPartySlotKeepsNoSwitch)
{
    // The order names no party slot for display slot 0: its switch is neither read nor written.
    FGearBench bench;
    ASSERT_TRUE(bench.Open([](FTestMainMenu& menu) { menu.SlotOrder[0] = 255; }));
    ASSERT_TRUE(bench.MoveTo(3));
    ASSERT_TRUE(bench.PressAndSettle(PadCircle));
    EXPECT_EQ((std::array<std::uint8_t, 3>{bench.Flag(0), bench.Flag(1), bench.Flag(2)}),
              (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_FALSE(bench.Error);
}

// --- Through the main Menu ---------------------------------------------------------------------------------

TEST(MainMenuGearsCommand, CommandTwoRunsTheGearScreenAndComesBack)
{
    FMenuHarness harness;
    SetHeaderByte(harness.Record.State, 2);
    FMainMenu& menu = OpenMainMenu(harness, FMenuRequest{});
    const auto step = [&harness]
    {
        const FMenuFrameRecord frame = harness.StepFrame();
        return frame.Running && !frame.Error;
    };
    const auto stepUntil = [&](const std::function<bool()>& condition)
    {
        for (int k = 0; k < StepCap && !condition(); ++k)
            if (!step())
                return false;
        return condition();
    };
    ASSERT_TRUE(stepUntil([&menu] { return menu.DrawnCommand != 255; }));
    ASSERT_EQ(menu.ChosenCommand, 2);
    harness.Pad.Hold(harness.FrameIndex(), 1, PadCircle);
    // The gear screen's labels and grid appear.
    ASSERT_TRUE(stepUntil([&menu] { return menu.IsLayerShown(LabelLayer + 4) && menu.DrawnCommand == 0; }));
    EXPECT_TRUE(menu.IsLayerShown(GridLayer));
    ASSERT_TRUE(step());
    harness.Sound.Calls.clear();
    harness.Pad.Hold(harness.FrameIndex(), 1, PadCross);
    // The menu comes back to its command list, on command 2, with the closing zoom of a screen that
    // ended with true.
    ASSERT_TRUE(stepUntil([&menu] { return !menu.IsLayerShown(LabelLayer + 4) && menu.DrawnCommand == 2; }));
    EXPECT_EQ(menu.ChosenCommand, 2);
    const std::vector<std::uint32_t> effects = harness.Sound.Effects();
    EXPECT_NE(std::find(effects.begin(), effects.end(), ZoomOutSound), effects.end());
    EXPECT_FALSE(menu.IsLayerShown(GridLayer));
    EXPECT_FALSE(menu.IsLayerShown(7));
    ASSERT_TRUE(step());
}

} // namespace
