/*
 * Drives the gear shop menu frame by frame through scripted pad presses and checks its fields,
 * layers, sounds and drawn packets. A test prepares party, stock or art on an FGearShopBench and
 * then opens the shop, because setup runs in the first step. OpenTopMenu and OpenSecondLevel carry
 * the cursor to a known place, and Settle lets a moving gear arrive before the next check. The
 * later tests follow the menu through its screens, its closing and the soft reset, and the last
 * two compare whole pictures built from art that FGearPictureArt lays out.
 */
#include "core/menu/GearShopMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/menu/GearShopFixtures.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The entries' indexes in the top menu. Up adds one and Down takes one away, so from the opening
// entry, 2, Down reaches Sell and Up reaches Gear.
constexpr std::int32_t TopLeave = 0;
constexpr std::int32_t TopSell = 1;
constexpr std::int32_t TopBuy = 2;
constexpr std::int32_t TopGear = 3;

// Numbers for IsLayerShown. The highlight bars have no constants here: index k has layer 12 + k,
// so index 3 is layer 15, in the top menu and in the second level alike.
constexpr std::size_t CursorDrawnLayer = 3;
constexpr std::size_t CursorShownLayer = 4;
constexpr std::size_t ListLayer = 9;
constexpr std::size_t GridLayer = 10;

// The frames the top menu needs to show its list of four entries, with room to spare.
constexpr int TopMenuFrames = 24;
// The frames the second level needs to show a grid of up to four entries.
constexpr int GridFrames = 24;

// Writes the gear byte straight into the state, at its place within the character's own record. It
// has to be set before the shop's first step, when setup picks the shown gear.
void SetCharacterGear(FGearShopBench& bench, std::uint32_t character, std::uint8_t gear)
{
    const std::size_t at = StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * character +
                           StateLayout::CharacterGear;
    bench.Harness.Record.State.Record()[at] = gear;
}

// Opens the shop and steps until the top menu has drawn its list; the menu.
FGearShopMenu& OpenTopMenu(FGearShopBench& bench, std::uint8_t shop = 0)
{
    FGearShopMenu& menu = bench.Open(shop);
    bench.Steps(TopMenuFrames);
    return menu;
}

// From the top menu on entry 2, moves to `entry` and opens its second level.
void OpenSecondLevel(FGearShopBench& bench, std::int32_t entry)
{
    // Sell and Gear each lie one press from Buy, which needs none. The cursor has to stand on Buy
    // beforehand, and entry 0 is not a valid argument, since confirming it leaves the shop and
    // opens no second level.
    if (entry == TopSell)
        bench.Press(GearShopPad::Down);
    else if (entry == TopGear)
        bench.Press(GearShopPad::Up);
    bench.Press(GearShopPad::Circle, GridFrames);
}

// The draw list's packets through the zoom camera whose first vertex lies at (x, y) and whose fourth at
// (x + 8, y + 8): the arrows' 8 x 8 parts.
std::size_t CountArrowPartsAt(const std::vector<FGpuPacket>& packets, std::int16_t x, std::int16_t y)
{
    // Vertices 0 and 3 are opposite corners, so matching both fixes place and size. Packets in
    // another space are passed over even where their coordinates agree.
    std::size_t found = 0;
    for (const FGpuPacket& packet : packets)
        if (packet.Space == MenuProjection::ZoomCamera && packet.Vertices[0].X == x &&
            packet.Vertices[0].Y == y && packet.Vertices[3].X == x + 8 && packet.Vertices[3].Y == y + 8)
            ++found;
    return found;
}

// Counts over the whole recording, not over the last frame: earlier presses of the same test are
// included, so a test that has already confirmed something compares with a count taken beforehand.
std::size_t CountEffects(const FGearShopBench& bench, std::uint32_t effect)
{
    std::size_t found = 0;
    for (const std::uint32_t played : bench.Harness.Sound.Effects())
        if (played == effect)
            ++found;
    return found;
}

// --- The shown gear --------------------------------------------------------------------------------------

TEST(GearShopMenuSetup, ShowsTheFirstServedMembersGear)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    EXPECT_FALSE(menu.ErrorSet);
    EXPECT_EQ(menu.ShownGear, 0);
    EXPECT_EQ(menu.AvailableCount, 3);
    EXPECT_EQ(menu.SwitchIndex, 0);
    EXPECT_EQ(menu.ViewOn, 1);
    // The model of the shown gear stands in the view's slot.
    ASSERT_TRUE(menu.GearView.Models);
    EXPECT_NE(menu.GearView.Models->Slot(GearShopSlot), nullptr);
}

// One party and the gear the shop must show for it. An empty optional leaves the bench's mask
// alone, while a mask of 0 is written and leaves no member available.
struct FShownGearCase
{
    const char* Name;
    std::vector<FTestMember> Members;
    std::optional<std::uint16_t> MaskA;
    std::optional<std::uint16_t> MaskB;
    std::uint8_t ExpectedGear;
    std::int32_t ExpectedAvailable;
};

class GearShopMenuShownGear : public testing::TestWithParam<FShownGearCase>
{
};

// Character 25 gets gear 5, which no member in the cases has, so an expected 5 proves the fallback
// was taken. It goes with an available count of 0, because character 25 is not counted as a
// member.
TEST_P(GearShopMenuShownGear, PicksTheFirstAvailableMemberOrCharacter25)
{
    const FShownGearCase& c = GetParam();
    FGearShopBench bench(c.Members, {c.Members[0].Character, 255, 255});
    if (c.MaskA)
        SetMemberMaskA(bench.Harness.Record.State, *c.MaskA);
    if (c.MaskB)
        SetMemberMaskB(bench.Harness.Record.State, *c.MaskB);
    SetCharacterGear(bench, 25, 5);
    FGearShopMenu& menu = OpenTopMenu(bench);
    EXPECT_FALSE(menu.ErrorSet) << menu.ErrorText;
    EXPECT_EQ(menu.ShownGear, c.ExpectedGear);
    EXPECT_EQ(menu.AvailableCount, c.ExpectedAvailable);
}

// Mask B of 0x0004 has just bit 2 set, so members 0 and 1 drop out and member 2 shows gear 3. In
// the last case the count is 1 although two members have gears, because member 7 is not served;
// member 9's gear 6 is shown.
INSTANTIATE_TEST_SUITE_P(
    Members, GearShopMenuShownGear,
    testing::Values(
        FShownGearCase{
            "NoMemberHasAGear", {{.Character = 0}, {.Character = 1}, {.Character = 2}}, {}, {}, 5, 0},
        FShownGearCase{
            "MaskAHoldsNoMember", {{.Character = 0, .Gear = 0}, {.Character = 1, .Gear = 1}}, 0, {}, 5, 0},
        FShownGearCase{
            "OnlyMember2InBothMasks",
            {{.Character = 0, .Gear = 0}, {.Character = 1, .Gear = 1}, {.Character = 2, .Gear = 3}},
            {},
            0x0004,
            3,
            1},
        // Bit 7 is not among the members the shop serves.
        FShownGearCase{"MemberOutsideTheServedBits", {{.Character = 7, .Gear = 4}}, {}, {}, 5, 0},
        FShownGearCase{"Member9BeforeMember7",
                       {{.Character = 9, .Gear = 6}, {.Character = 7, .Gear = 4}},
                       {},
                       {},
                       6,
                       1}),
    [](const testing::TestParamInfo<FShownGearCase>& info) { return std::string(info.param.Name); });

TEST(GearShopMenuSetup, GetGearViewIsTheMenusModelView)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    EXPECT_EQ(menu.GetGearView(), static_cast<const void*>(&menu.GearView));
    EXPECT_EQ(bench.Harness.Host().GetGearView(), static_cast<const void*>(&menu.GearView));
}

// --- Setup's failures ------------------------------------------------------------------------------------

struct FSetupFailureCase
{
    const char* Name;
    std::vector<FTestMember> Members;
    std::uint8_t Character25Gear;
    bool WithDisc;
    std::string Expected; // empty: the model reader's own text
};

class GearShopMenuSetupFailure : public testing::TestWithParam<FSetupFailureCase>
{
};

TEST_P(GearShopMenuSetupFailure, EndsTheMenuWithTheText)
{
    const FSetupFailureCase& c = GetParam();
    FGearShopBench bench(c.Members, {c.Members[0].Character, 255, 255});
    SetCharacterGear(bench, 25, c.Character25Gear);
    if (!c.WithDisc)
    {
        bench.Harness.Services.Disc = nullptr;
        bench.Harness.Services.FileIndex = nullptr;
    }
    bench.Open();
    const FMenuRunRecord run = bench.Harness.Run(20);
    ASSERT_EQ(run.End, EMenuRunEnd::Error);
    // Setup runs in the first step: the menu stops there.
    EXPECT_EQ(run.Frames.size(), 1u);
    if (c.Expected.empty())
    {
        EXPECT_FALSE(run.Error.empty());
        EXPECT_EQ(run.Error.find("the gear shop shows gear"), std::string::npos) << run.Error;
    }
    else
        EXPECT_EQ(run.Error, c.Expected);
}

// Gears 16 and 17 fail with the same wording, whether a gear has no model or its number lies past
// the table. In the third case the member brings no gear, so the fallback takes character 25's
// byte, 200.
INSTANTIATE_TEST_SUITE_P(
    Failures, GearShopMenuSetupFailure,
    testing::Values(FSetupFailureCase{"GearWithoutModel",
                                      {{.Character = 0, .Gear = GearShopTestNoModelGear}},
                                      0,
                                      true,
                                      "the gear shop shows gear 16, which has no model"},
                    FSetupFailureCase{"GearPastTheTable",
                                      {{.Character = 0, .Gear = 17}},
                                      0,
                                      true,
                                      "the gear shop shows gear 17, which has no model"},
                    // Character 25's byte is taken as it stands, even when it names no gear record.
                    FSetupFailureCase{"Character25NamesNoGear",
                                      {{.Character = 0}},
                                      200,
                                      true,
                                      "the gear shop shows gear 200, which has no model"},
                    FSetupFailureCase{"NoDisc",
                                      {{.Character = 0, .Gear = 1}},
                                      0,
                                      false,
                                      "the gear shop reads its gears' files from a disc it was not given"},
                    // Gear 8 names model 8, which the bench's disc does not hold.
                    FSetupFailureCase{"ModelNotOnTheDisc", {{.Character = 0, .Gear = 8}}, 0, true, ""}),
    [](const testing::TestParamInfo<FSetupFailureCase>& info) { return std::string(info.param.Name); });

// --- The stock -------------------------------------------------------------------------------------------

TEST(GearShopMenuStock, ListsReadTheirOffsetsOfTheShopsBlock)
{
    FGearShopBench bench;
    // Shop 1's block: byte i holds i + 1, but for two empty entries.
    bench.Art.Data.GearShopStock.assign(2 * GearShopStockBlockBytes, 0);
    // The values run from 1 to 100, so each byte tells its own offset, and the block of shop 0
    // stays zero: a read from the wrong block or offset would show.
    for (std::size_t i = 0; i < GearShopStockBlockBytes; ++i)
        bench.Art.Data.GearShopStock[GearShopStockBlockBytes + i] = static_cast<std::uint8_t>(i + 1);
    bench.Art.Data.GearShopStock[GearShopStockBlockBytes + 5] = 0;
    bench.Art.Data.GearShopStock[GearShopStockBlockBytes + 45] = 0;
    FGearShopMenu& menu = bench.Open(1);
    bench.Step();
    ASSERT_FALSE(menu.ErrorSet) << menu.ErrorText;

    // Where each list starts within the block. The lists do not lie in order: list 0 takes bytes
    // 20 to 39, list 1 bytes 0 to 19, and list 3 the last twenty, after list 4.
    const std::array<std::size_t, 5> offsets{20, 0, 40, 80, 60};
    for (std::size_t n = 0; n < offsets.size(); ++n)
        for (std::size_t k = 0; k < GearShopStockListLength; ++k)
        {
            const std::size_t at = offsets[n] + k;
            const std::uint8_t expected = at == 5 || at == 45 ? 0 : static_cast<std::uint8_t>(at + 1);
            EXPECT_EQ(menu.StockLists[n][k], expected) << "list " << n << " entry " << k;
        }
    // The count is of non-empty entries, not the length up to the first gap: lists 1 and 2 are
    // each empty at entry 5 and still count 19.
    EXPECT_EQ(menu.StockListCount, (std::array<std::int32_t, 5>{20, 19, 19, 20, 20}));
}

struct FStockEndCase
{
    const char* Name;
    std::uint8_t Shop;
    std::size_t StockBytes; // all of them non-zero
    std::array<std::int32_t, 5> ExpectedCounts;
};

class GearShopMenuStockEnd : public testing::TestWithParam<FStockEndCase>
{
};

TEST_P(GearShopMenuStockEnd, BytesPastTheTableReadAsEmpty)
{
    const FStockEndCase& c = GetParam();
    FGearShopBench bench;
    bench.Art.Data.GearShopStock.assign(c.StockBytes, 7);
    FGearShopMenu& menu = bench.Open(c.Shop);
    bench.Step();
    ASSERT_FALSE(menu.ErrorSet) << menu.ErrorText;
    EXPECT_EQ(menu.StockListCount, c.ExpectedCounts);
    const std::array<std::size_t, 5> offsets{20, 0, 40, 80, 60};
    const std::size_t block = std::size_t{c.Shop} * GearShopStockBlockBytes;
    for (std::size_t n = 0; n < offsets.size(); ++n)
        for (std::size_t k = 0; k < GearShopStockListLength; ++k)
        {
            // Example for 125 bytes and shop 1: list 0 starts at 100 + 20, so its entries 0 to 4
            // are inside and entry 5, at byte 125, is the first one past the end.
            const bool inside = block + offsets[n] + k < c.StockBytes;
            EXPECT_EQ(menu.StockLists[n][k], inside ? 7 : 0) << "list " << n << " entry " << k;
        }
}

// The counts follow from the offsets: with 125 bytes shop 1 has 25, which fill list 1 and leave
// five for list 0, though list 0 is numbered first. Shop 200 would begin at byte 20000, far past
// the 300 given.
INSTANTIATE_TEST_SUITE_P(
    Ends, GearShopMenuStockEnd,
    testing::Values(
        // Shop 1's block ends after 50 bytes: list 2 keeps its first ten entries, lists 3 and 4 none.
        FStockEndCase{"BlockCutInList2", 1, 150, {20, 20, 10, 0, 0}},
        FStockEndCase{"BlockCutInList0", 1, 125, {5, 20, 0, 0, 0}},
        FStockEndCase{"WholeBlock", 1, 200, {20, 20, 20, 20, 20}},
        FStockEndCase{"ShopPastTheTable", 200, 300, {0, 0, 0, 0, 0}},
        FStockEndCase{"NoStockAtAll", 0, 0, {0, 0, 0, 0, 0}}),
    [](const testing::TestParamInfo<FStockEndCase>& info) { return std::string(info.param.Name); });

TEST(GearShopMenuStock, BuildsNineHiddenMemberBoxesAndTheSign)
{
    FGearShopBench bench;
    // The frame must be in the art before the shop's first step, which builds the sign. Its 16 x 8
    // size is what puts vertex 3 at (280, 32).
    PutMenuArtFrame(bench.Art.Data, 358, MenuArtPart(0, 0, 16, 8));
    FGearShopMenu& menu = bench.Open();
    bench.Step();
    for (std::size_t j = 0; j < ShopMemberBoxes; ++j)
    {
        EXPECT_FALSE(menu.Screen.BoxShown[j]);
        const std::int16_t x = static_cast<std::int16_t>(16 + 26 * j);
        // One box takes two packets: A runs from the left side to the right and down to 188, B
        // passes through the lower left corner. Setup builds them all, yet they stay hidden.
        const FGpuPacket& a = menu.Screen.BoxEdgesA[j];
        const FGpuPacket& b = menu.Screen.BoxEdgesB[j];
        EXPECT_EQ(a.Code, 0x48);
        EXPECT_EQ(b.Code, 0x48);
        EXPECT_EQ(a.Vertices[0].X, x);
        EXPECT_EQ(a.Vertices[1].X, x + 24);
        EXPECT_EQ(a.Vertices[2].Y, 188);
        EXPECT_EQ(b.Vertices[1].X, x);
        EXPECT_EQ(b.Vertices[1].Y, 188);
        EXPECT_EQ(a.Vertices[0].Red, 255);
        EXPECT_EQ(a.Vertices[0].Green, 0);
    }
    // The sign is sheet frame 358 at (264, 24), drawn once into its own list.
    ASSERT_EQ(menu.SignList.size(), 1u);
    EXPECT_EQ(menu.SignList[0].Vertices[0].X, 264);
    EXPECT_EQ(menu.SignList[0].Vertices[0].Y, 24);
    EXPECT_EQ(menu.SignList[0].Vertices[3].X, 264 + 16);
    EXPECT_EQ(menu.SignList[0].Vertices[3].Y, 24 + 8);
}

// --- The top menu ----------------------------------------------------------------------------------------

TEST(GearShopMenuTop, OpensOnEntry2AndWrapsDownFrom0To3AndUpFrom3To0)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    // GridRowOffset holds the top menu's cursor index, and ChosenCommand has to follow it at each
    // move.
    EXPECT_EQ(menu.GridRowOffset, TopBuy);
    EXPECT_EQ(menu.ChosenCommand, TopBuy);
    EXPECT_TRUE(menu.IsLayerShown(ListLayer));
    // The highlight bar stands over header cell 2 (layer 14).
    EXPECT_TRUE(menu.IsLayerShown(14));
    EXPECT_FALSE(menu.IsLayerShown(12));

    struct FStep
    {
        std::uint16_t Button;
        std::int32_t Index;
    };
    // From 2 the index goes to 1 and 0, then wraps to 3; Up wraps back to 0 and goes on to 1. Left
    // keeps the index at 1, yet the six Move sounds expected below equal the number of presses,
    // Left included.
    const std::array<FStep, 6> steps{{
        {GearShopPad::Down, TopSell},
        {GearShopPad::Down, TopLeave},
        {GearShopPad::Down, TopGear},
        {GearShopPad::Up, TopLeave},
        {GearShopPad::Up, TopSell},
        {GearShopPad::Left, TopSell},
    }};
    for (const FStep& step : steps)
    {
        bench.Press(step.Button);
        EXPECT_EQ(menu.GridRowOffset, step.Index);
        EXPECT_EQ(menu.ChosenCommand, step.Index);
        EXPECT_TRUE(menu.IsLayerShown(static_cast<std::size_t>(12 + step.Index)));
    }
    // Every cursor move played the cursor sound (the table's), the confirm's sound is not among them.
    EXPECT_EQ(CountEffects(bench, MenuSound::Move), 6u);
    EXPECT_EQ(CountEffects(bench, MenuSound::Confirm), 0u);
    EXPECT_FALSE(bench.Harness.Host().IsFinished());
}

TEST(GearShopMenuTop, ConfirmOnEntry0LeavesTheShop)
{
    FGearShopBench bench;
    OpenTopMenu(bench);
    bench.Press(GearShopPad::Down);
    bench.Press(GearShopPad::Down);
    bench.Press(GearShopPad::Circle, 1);
    EXPECT_EQ(CountEffects(bench, MenuSound::Confirm), 1u);
    // Closing takes several frames, so the menu is run on to its end, with 30 as the limit. Result
    // 0 tells an ordinary exit from the soft reset, which gives 1.
    const FMenuRunRecord run = bench.Harness.Run(30);
    EXPECT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 0);
}

TEST(GearShopMenuTop, ReturningFromTheSecondLevelRedrawsTheTopMenu)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    OpenSecondLevel(bench, TopSell);
    ASSERT_TRUE(menu.IsLayerShown(GridLayer));
    // Here Cross goes back one level, whereas in the top menu it leaves the shop. The cursor must
    // return to the entry that was opened, Sell, whose bar is layer 13.
    bench.Press(GearShopPad::Cross, 3);
    EXPECT_EQ(CountEffects(bench, MenuSound::Back), 1u);
    EXPECT_EQ(menu.GridRowOffset, TopSell);
    EXPECT_EQ(menu.ChosenCommand, TopSell);
    EXPECT_FALSE(menu.IsLayerShown(GridLayer));
    EXPECT_TRUE(menu.IsLayerShown(ListLayer));
    EXPECT_TRUE(menu.IsLayerShown(CursorDrawnLayer));
    EXPECT_TRUE(menu.IsLayerShown(CursorShownLayer));
    EXPECT_TRUE(menu.IsLayerShown(13));
    EXPECT_FALSE(bench.Harness.Host().IsFinished());
}

// --- The second level ------------------------------------------------------------------------------------

struct FSecondLevelCase
{
    const char* Name;
    std::int32_t Entry;
    std::int32_t FirstIndex;
    std::int32_t Count;
    std::array<std::uint16_t, 4> Presses;
    std::array<std::int32_t, 4> Indexes;
};

class GearShopMenuSecondLevel : public testing::TestWithParam<FSecondLevelCase>
{
};

TEST_P(GearShopMenuSecondLevel, OpensOnItsFirstEntryAndWrapsOverItsCount)
{
    const FSecondLevelCase& c = GetParam();
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    OpenSecondLevel(bench, c.Entry);
    // The second level has its own index, GridSelected, with DrawnCommand following it, while
    // GridRowOffset keeps the top entry that was opened. GridColumns holds the number of choices
    // the index wraps over.
    EXPECT_EQ(menu.GridRowOffset, c.Entry);
    EXPECT_EQ(menu.GridSelected, c.FirstIndex);
    EXPECT_EQ(menu.DrawnCommand, c.FirstIndex);
    EXPECT_EQ(menu.GridColumns, c.Count);
    EXPECT_TRUE(menu.IsLayerShown(GridLayer));
    // The highlight layers are shared: the bar that marks a top entry also marks the choice with
    // the same index.
    EXPECT_TRUE(menu.IsLayerShown(static_cast<std::size_t>(12 + c.FirstIndex)));
    for (std::size_t k = 0; k < c.Presses.size(); ++k)
    {
        bench.Press(c.Presses[k]);
        EXPECT_EQ(menu.GridSelected, c.Indexes[k]) << "press " << k;
        EXPECT_EQ(menu.DrawnCommand, c.Indexes[k]) << "press " << k;
    }
    // The top index stays where it was.
    EXPECT_EQ(menu.GridRowOffset, c.Entry);
}

constexpr std::uint16_t Up = GearShopPad::Up;
constexpr std::uint16_t Down = GearShopPad::Down;

// Gear opens on its last choice, 3, so one Up wraps to 0 and one Down wraps back to 3. Sell and
// Buy open on 0 of two choices, where Up and Down lead to the same neighbour; only the Gear case
// can tell the two directions apart.
INSTANTIATE_TEST_SUITE_P(
    Entries, GearShopMenuSecondLevel,
    testing::Values(FSecondLevelCase{"Sell", TopSell, 0, 2, {Down, Down, Up, Up}, {1, 0, 1, 0}},
                    FSecondLevelCase{"Buy", TopBuy, 0, 2, {Up, Up, Down, Down}, {1, 0, 1, 0}},
                    FSecondLevelCase{"Gear", TopGear, 3, 4, {Up, Down, Down, Down}, {0, 3, 2, 1}}),
    [](const testing::TestParamInfo<FSecondLevelCase>& info) { return std::string(info.param.Name); });

// --- The arrows and gear switching -----------------------------------------------------------------------

TEST(GearShopMenuArrows, OneMemberKeepsTheArrowsHiddenAndR1L1ChangeNothing)
{
    const std::array<FTestMember, 1> members{{{.Character = 0, .Gear = 2}}};
    FGearShopBench bench(members, {0, 255, 255});
    FGearShopMenu& menu = OpenTopMenu(bench);
    ASSERT_FALSE(menu.ErrorSet) << menu.ErrorText;
    EXPECT_EQ(menu.AvailableCount, 1);
    EXPECT_EQ(menu.ArrowsShown, 0);
    for (const std::uint16_t button : {GearShopPad::R1, GearShopPad::L1, GearShopPad::R1})
    {
        bench.Press(button, 6);
        EXPECT_EQ(menu.ShownGear, 2);
        EXPECT_EQ(menu.SwitchIndex, 0);
        EXPECT_EQ(menu.ArrowsShown, 0);
    }
    // The field alone would not show that nothing is drawn, so the packets are searched at the two
    // places where the arrows stand in the next test.
    EXPECT_EQ(CountArrowPartsAt(bench.Harness.Host().GetDrawList().Packets, 8, 100), 0u);
    EXPECT_EQ(CountArrowPartsAt(bench.Harness.Host().GetDrawList().Packets, 300, 100), 0u);
    // Nor does the second level show them.
    OpenSecondLevel(bench, TopBuy);
    EXPECT_EQ(menu.ArrowsShown, 0);
}

TEST(GearShopMenuArrows, TwoMembersShowTheArrowsAtTheirScreenPlaces)
{
    const std::array<FTestMember, 2> members{{{.Character = 0, .Gear = 1}, {.Character = 1, .Gear = 4}}};
    FGearShopBench bench(members, {0, 1, 255});
    FGearShopMenu& menu = OpenTopMenu(bench);
    EXPECT_EQ(menu.AvailableCount, 2);
    EXPECT_EQ(menu.ArrowsShown, 1);
    // Four primitives: each arrow's part and a neutral one after it.
    ASSERT_EQ(menu.ArrowList.size(), 4u);
    // The arrows go through the zoom camera, which stands at the near distance: they land where the
    // tables place them.
    const std::vector<FGpuPacket>& packets = bench.Harness.Host().GetDrawList().Packets;
    EXPECT_EQ(CountArrowPartsAt(packets, 8, 100), 1u);
    EXPECT_EQ(CountArrowPartsAt(packets, 300, 100), 1u);
}

TEST(GearShopMenuArrows, R1AndL1SwitchAmongTheMembersGears)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    struct FStep
    {
        std::uint16_t Button;
        std::uint8_t Gear;
    };
    // R1 goes forward through gears 0, 1 and 2 and wraps to 0; L1 goes back, so from 0 it wraps to
    // 2 and then reaches 1.
    const std::array<FStep, 5> steps{{
        {GearShopPad::R1, 1},
        {GearShopPad::R1, 2},
        {GearShopPad::R1, 0},
        {GearShopPad::L1, 2},
        {GearShopPad::L1, 1},
    }};
    for (const FStep& step : steps)
    {
        bench.Press(step.Button, 8);
        EXPECT_EQ(menu.ShownGear, step.Gear);
        EXPECT_FALSE(menu.ErrorSet) << menu.ErrorText;
    }
    // The top menu stays where it was.
    EXPECT_EQ(menu.GridRowOffset, TopBuy);
}

// --- Actions ---------------------------------------------------------------------------------------------

TEST(GearShopMenuAction, ConfirmMovesTheGearToItsPoseAndOpensTheScreen)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    OpenSecondLevel(bench, TopGear);
    ASSERT_EQ(menu.GridSelected, 3);
    ASSERT_EQ(menu.StatsShown, 1);
    // Opening the second level was already a confirm, so the check below is on the difference.
    const std::size_t confirms = CountEffects(bench, MenuSound::Confirm);
    bench.Press(GearShopPad::Circle, 1);
    EXPECT_EQ(CountEffects(bench, MenuSound::Confirm), confirms + 1);
    EXPECT_EQ(menu.StatsShown, 0);
    EXPECT_FALSE(menu.IsLayerShown(GridLayer));
    EXPECT_FALSE(menu.IsLayerShown(CursorShownLayer));
    for (std::int32_t layer = 12; layer < 16; ++layer)
        EXPECT_FALSE(menu.IsLayerShown(static_cast<std::size_t>(layer)));
    // MoveFlags is non-zero while the gear is under way. Right after the press the second level
    // and the stats are gone, but the screen has not opened yet.
    EXPECT_NE(menu.MoveFlags, 0);
    EXPECT_EQ(menu.LampsOn, 1);
    // The arrows stay while the gear moves and go once the refuel screen opens.
    EXPECT_EQ(menu.ArrowsShown, 1);
    ASSERT_TRUE(bench.Settle());
    // The flow notices the end of a move a frame after it, so the screen needs more steps once the
    // gear has settled.
    bench.Steps(2);
    EXPECT_EQ(menu.ArrowsShown, 0);
    EXPECT_TRUE(menu.Screen.RefuelShown);
}

// The whole round trip: out to the refuel pose, the screen, its closing and the way back. What the
// confirm hid must be shown again, with the cursor still on choice 3.
TEST(GearShopMenuAction, AfterTheScreenTheGearReturnsAndTheSecondLevelComesBack)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    OpenSecondLevel(bench, TopGear);
    bench.Press(GearShopPad::Circle, 1);
    ASSERT_NE(menu.MoveFlags, 0);
    ASSERT_TRUE(bench.Settle());
    bench.Steps(2);
    ASSERT_TRUE(menu.Screen.RefuelShown);
    // Nothing to refuel or repair: the message stands until any input.
    bench.Press(GearShopPad::Circle, 0);
    // The number of frames until the screen closes is not fixed here; the limit of 120 turns a
    // screen that stays open into a failed assertion instead of an endless loop.
    for (int k = 0; k < 120 && menu.Screen.RefuelShown; ++k)
        bench.Step();
    ASSERT_FALSE(menu.Screen.RefuelShown);
    ASSERT_TRUE(bench.Settle());
    bench.Steps(4);
    EXPECT_EQ(menu.MoveFlags, 0);
    EXPECT_EQ(menu.Depth, GearRestDepth);
    EXPECT_EQ(menu.Height, GearRestHeight);
    EXPECT_EQ(menu.LampsOn, 0);
    EXPECT_EQ(menu.StatsShown, 1);
    EXPECT_EQ(menu.ArrowsShown, 1);
    EXPECT_TRUE(menu.IsLayerShown(GridLayer));
    EXPECT_TRUE(menu.IsLayerShown(CursorShownLayer));
    EXPECT_EQ(menu.GridSelected, 3);
    EXPECT_EQ(menu.DrawnCommand, 3);
    EXPECT_TRUE(menu.IsLayerShown(15));
    EXPECT_FALSE(bench.Harness.Host().IsFinished());
}

struct FActionCase
{
    const char* Name;
    std::int32_t Entry;
    int UpPresses; // in the second level, from its first entry
    // Empty where the case opens a sell screen, which is checked by SellType instead; each case
    // fills one of the two.
    std::optional<std::uint8_t> ListedPart;
    std::optional<std::uint8_t> SellType;
};

class GearShopMenuActionScreen : public testing::TestWithParam<FActionCase>
{
};

// Each stock list holds one part of its own number (10 + type): the list screen that opens shows it.
TEST_P(GearShopMenuActionScreen, OpensTheScreenOfTheEntries)
{
    const FActionCase& c = GetParam();
    FGearShopBench bench;
    // The lists get parts 10 to 14, so the part on screen names the list it came from. Each list
    // has a single part, which is why entry 1 of the shown list must be 0.
    for (std::uint8_t type = 0; type < GearPartType::Count; ++type)
        bench.SetStock(0, type, std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(10 + type)});
    FGearShopMenu& menu = OpenTopMenu(bench);
    OpenSecondLevel(bench, c.Entry);
    // In the Gear entry the presses count from 3, so one Up wraps to choice 0, two reach 1 and
    // three reach 2. Choice 3 itself, the refuel screen, has its own tests above.
    for (int k = 0; k < c.UpPresses; ++k)
        bench.Press(GearShopPad::Up);
    bench.Press(GearShopPad::Circle, 1);
    // The gear is on its way to the screen's pose, the lamps lighting.
    ASSERT_EQ(menu.LampsOn, 1);
    ASSERT_TRUE(bench.Settle());
    bench.Steps(4);
    EXPECT_EQ(menu.ArrowsShown, 0);
    if (c.ListedPart)
    {
        EXPECT_EQ(menu.ListItems[0], *c.ListedPart);
        EXPECT_EQ(menu.ListItems[1], 0);
        EXPECT_TRUE(menu.ListCursor.Shown);
    }
    if (c.SellType)
    {
        EXPECT_EQ(menu.SellType, *c.SellType);
    }
    EXPECT_FALSE(menu.Screen.RefuelShown);
}

// The listed part tells the stock list: armor, frame and engine come from lists 0, 1 and 2, while
// parts and weapons under Buy come from lists 3 and 4. The sell cases check the type and leave the
// part empty.
INSTANTIATE_TEST_SUITE_P(Screens, GearShopMenuActionScreen,
                         testing::Values(FActionCase{"BuyGearParts", TopBuy, 0, 13, {}},
                                         FActionCase{"BuyGearWeapons", TopBuy, 1, 14, {}},
                                         FActionCase{"SellGearParts", TopSell, 0, {}, GearPartType::Part},
                                         FActionCase{"SellGearWeapons", TopSell, 1, {}, GearPartType::Weapon},
                                         FActionCase{"FitArmor", TopGear, 1, 10, {}},
                                         FActionCase{"FitFrame", TopGear, 2, 11, {}},
                                         FActionCase{"FitEngine", TopGear, 3, 12, {}}),
                         [](const testing::TestParamInfo<FActionCase>& info)
                         { return std::string(info.param.Name); });

// --- Leaving ---------------------------------------------------------------------------------------------

TEST(GearShopMenuLeaving, WaitsForTheMoveThenFreesTheModelsAndCloses)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    // The gear still sliding back from a pose far off when the player leaves.
    menu.TargetDepth = GearRestDepth + 1600;
    // The 1600 set above make the move last more than 50 frames, as checked below, so that Cross
    // falls well inside it.
    menu.ReturnGearToRest();
    ASSERT_NE(menu.MoveFlags, 0);
    bench.Press(GearShopPad::Cross, 0);
    EXPECT_EQ(CountEffects(bench, MenuSound::Back), 1u);

    int moving = 0;
    // Until the move ends, the view, the model and the drawing must all stay as they are. The
    // limit of 500 ends the loop if the move never does, and the assertion on MoveFlags then
    // fails.
    while (menu.MoveFlags != 0 && moving < 500)
    {
        EXPECT_EQ(menu.ViewOn, 1);
        EXPECT_NE(menu.GearView.Models->Slot(GearShopSlot), nullptr);
        EXPECT_TRUE(menu.DrawingOn);
        bench.Step();
        ++moving;
    }
    EXPECT_GT(moving, 50);
    ASSERT_EQ(menu.MoveFlags, 0);
    // The move ended in the last frame step: the flow sees it in the next frame and switches the view
    // off; the models are freed a frame later.
    EXPECT_EQ(menu.ViewOn, 1);
    // The order matters: the view goes off while the model still stands in its slot, and the slot
    // is emptied one step later, so in neither step is the view on with its model gone.
    bench.Step();
    EXPECT_EQ(menu.ViewOn, 0);
    EXPECT_NE(menu.GearView.Models->Slot(GearShopSlot), nullptr);
    bench.Step();
    EXPECT_EQ(menu.GearView.Models->Slot(GearShopSlot), nullptr);
    EXPECT_EQ(menu.ArrowsShown, 0);
    EXPECT_TRUE(menu.DrawingOn);

    const FMenuRunRecord run = bench.Harness.Run(20);
    EXPECT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 0);
    EXPECT_FALSE(menu.DrawingOn);
    // Two more frames are drawn before the drawing goes off, and the menu ends on buffer 0.
    ASSERT_GE(run.Frames.size(), 3u);
    EXPECT_FALSE(run.Frames[0].Packets.empty());
    EXPECT_FALSE(run.Frames[1].Packets.empty());
    EXPECT_TRUE(run.Frames[2].Packets.empty());
    EXPECT_TRUE(run.Frames.back().Packets.empty());
    EXPECT_EQ(menu.BufferIndex, 0u);
}

TEST(GearShopMenuLeaving, CrossWithoutAMoveEndsWithinAFewFrames)
{
    FGearShopBench bench;
    OpenTopMenu(bench);
    bench.Press(GearShopPad::Cross, 0);
    const FMenuRunRecord run = bench.Harness.Run(20);
    EXPECT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 0);
    EXPECT_LE(run.Frames.size(), 9u);
}

// --- The soft reset --------------------------------------------------------------------------------------

TEST(GearShopMenuReset, HoldingStartSelectL1AndR1EndsTheMenuWithResult1)
{
    FGearShopBench bench;
    FGearShopMenu& menu = OpenTopMenu(bench);
    // These values are taken before the reset frame. The packets are copied, since a reference
    // into the host's draw list would follow any change the frame makes.
    const std::uint32_t buffer = menu.BufferIndex;
    const std::uint32_t frameNumber = bench.Harness.Host().GetDrawList().FrameNumber;
    const std::vector<FGpuPacket> packets = bench.Harness.Host().GetDrawList().Packets;
    const std::int32_t index = menu.GridRowOffset;
    // Held for one frame, beginning with the frame about to run, so the next Step is the one that
    // sees it.
    bench.Harness.Pad.Hold(bench.Harness.FrameIndex(), 1, GearShopPad::Reset);
    const FMenuFrameRecord frame = bench.Step();
    EXPECT_FALSE(frame.Running);
    EXPECT_FALSE(frame.Error);
    EXPECT_TRUE(bench.Harness.Host().IsFinished());
    EXPECT_EQ(bench.Harness.Host().GetResult(), 1);
    // Nothing else ran in that frame: no parity flip, no new draw list, no sound, no switch.
    EXPECT_EQ(menu.BufferIndex, buffer);
    EXPECT_EQ(frame.DrawListFrameNumber, frameNumber);
    EXPECT_EQ(frame.Packets.size(), packets.size());
    EXPECT_TRUE(frame.Sounds.empty());
    EXPECT_EQ(menu.GridRowOffset, index);
    EXPECT_EQ(menu.ShownGear, 0);
}

TEST(GearShopMenuReset, OtherCombinationsDoNotReset)
{
    // The first two values differ in one low bit each; the third has both of those bits and 0x0020
    // on top. One bit too many is enough to keep the menu running.
    for (const std::uint16_t buttons : {std::uint16_t{0x0904}, std::uint16_t{0x0908}, std::uint16_t{0x092C}})
    {
        FGearShopBench bench;
        OpenTopMenu(bench);
        bench.Harness.Pad.Hold(bench.Harness.FrameIndex(), 1, buttons);
        const FMenuFrameRecord frame = bench.Step();
        EXPECT_TRUE(frame.Running) << buttons;
        EXPECT_EQ(bench.Harness.Host().GetResult(), 0) << buttons;
    }
}

// --- Pictures --------------------------------------------------------------------------------------------

// The pictures' own page beside the art's, in the art's palette: the top entries' tiles, the shop sign,
// the lamps, the flash and the spark.
constexpr std::uint16_t GearPageX = 960;
constexpr std::uint16_t GearPageY = 256;
constexpr std::int32_t TileFrame = 512;        // + k; the selected tile is 13 frames on
constexpr std::int32_t TileCaptionFrame = 516; // + k
constexpr std::int32_t LampFrame = 360;        // + phase, as the bench's tables name them
constexpr std::int32_t FlashFrame = 359;
constexpr std::int32_t SparkFrame = 370; // + phase 0-10

// Adds the pictures' shapes to the bench's data and keeps the page that has to be uploaded for
// them. The constructor changes the data it is given, so it belongs before Open, while Page goes
// up afterwards, in OpenPictureShop.
struct FGearPictureArt
{
    FVramImage Page;

    explicit FGearPictureArt(FMenuData& data)
    {
        FMenuArtTexels page(GearPageX, GearPageY, 256, 48);
        const auto fill = [&page](std::int32_t u0, std::int32_t v0, std::int32_t width, std::int32_t height,
                                  std::uint8_t border, std::uint8_t inside)
        {
            for (std::int32_t v = 0; v < height; ++v)
                for (std::int32_t u = 0; u < width; ++u)
                {
                    const bool edge = u == 0 || v == 0 || u == width - 1 || v == height - 1;
                    page.Set(u0 + u, v0 + v, edge ? border : inside);
                }
        };
        // The tiles: 16 x 12 frames around the entry's number, pale at u 0, gold and doubled at u 16.
        fill(0, 0, 16, 12, 3, 0);
        fill(16, 0, 16, 12, 4, 0);
        fill(17, 1, 14, 10, 4, 0);
        // The sign: a gold plate 48 x 16 with a pale stripe.
        fill(32, 0, 48, 16, 5, 4);
        for (std::int32_t u = 36; u < 76; ++u)
            page.Set(u, 7, 3);
        // The lamps: discs of radius 2 to 6 in 16 x 16 cells from u 80.
        for (std::int32_t phase = 0; phase < 5; ++phase)
            for (std::int32_t v = 0; v < 16; ++v)
                for (std::int32_t u = 0; u < 16; ++u)
                {
                    // Distances are doubled so that the centre can lie between texels 7 and 8
                    // without fractions. In phase 0, r is 4: texel (7, 7) gives 1 + 1 = 2, below
                    // 4, and gets colour 5; (6, 7) gives 9 + 1 = 10, below 16 but not below 4, and
                    // gets 4; (5, 7) gives 25 + 1 = 26 and stays unset.
                    const std::int32_t dx = 2 * u - 15, dy = 2 * v - 15;
                    const std::int32_t r = 2 * (phase + 2);
                    if (dx * dx + dy * dy < r * r)
                        page.Set(80 + 16 * phase + u, v, dx * dx + dy * dy < r * r / 4 ? 5 : 4);
                }
        // The flash: a pale cross 8 x 8 at (160, 0); the spark: a white star 8 x 8 at (168, 0).
        for (std::int32_t i = 0; i < 8; ++i)
        {
            page.Set(160 + i, 3, 3);
            page.Set(163, i, 3);
            page.Set(168 + i, i, 5);
            page.Set(175 - i, i, 5);
            page.Set(171, i, 5);
        }
        Page = page.ToImage();

        const auto part = [](std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height,
                             std::int16_t x, std::int16_t y)
        {
            // MenuArtPart gives a part on the shared art's page; the page is then changed to this
            // one. The x and y are offsets from where the frame is placed, so they may be
            // negative.
            FSheetPart p = MenuArtPart(u, v, width, height);
            p.PageX = static_cast<std::int16_t>(GearPageX);
            p.PageY = static_cast<std::int16_t>(GearPageY);
            p.X = x;
            p.Y = y;
            return p;
        };
        // Entry k's tile stands at (264, 140 + 16 k) (the choices' origin is (160, 150)), its number in it;
        // the entry's text (the highlight bar) goes right of it.
        for (std::int16_t k = 0; k < 4; ++k)
        {
            const auto y = static_cast<std::int16_t>(-10 + 16 * k);
            PutMenuArtFrame(data, TileFrame + k, part(0, 0, 16, 12, 104, y));
            PutMenuArtFrame(data, TileFrame + 13 + k, part(16, 0, 16, 12, 104, y));
            // The digit comes from the shared art, not from this page, so it does not go through
            // part. Its offsets, 4 right and 2 down of the tile's corner, centre 8 x 8 texels in
            // 16 x 12.
            FSheetPart digit = MenuArtPart(static_cast<std::int16_t>(8 * k), 0, 8, 8);
            digit.X = 108;
            digit.Y = static_cast<std::int16_t>(y + 2);
            PutMenuArtFrame(data, TileCaptionFrame + k, digit);
        }
        // The cursor left of the tiles.
        FSheetPart cursor = MenuArtPart(0, 16, 16, 16);
        cursor.X = -14;
        cursor.Y = -36;
        PutMenuArtFrame(data, 264, cursor);
        PutMenuArtFrame(data, 358, part(32, 0, 48, 16, 0, 0));
        // The lamps are offset by half their size, which centres them on their point. Their phases
        // lie side by side in cells of 16 from u 80, so phase 4 starts at 144.
        for (std::int16_t phase = 0; phase < 5; ++phase)
            PutMenuArtFrame(data, LampFrame + phase,
                            part(static_cast<std::int16_t>(80 + 16 * phase), 0, 16, 16, -8, -8));
        PutMenuArtFrame(data, FlashFrame, part(160, 0, 8, 8, 0, 0));
        for (std::int32_t phase = 0; phase <= 10; ++phase)
            PutMenuArtFrame(data, SparkFrame + phase, part(168, 0, 8, 8, -4, -4));

        FGearShopTables& tables = data.GearShopTables;
        for (std::size_t k = 0; k < 4; ++k)
        {
            tables.TopChoices[k] = {TileFrame + static_cast<std::int32_t>(k),
                                    TileCaptionFrame + static_cast<std::int32_t>(k)};
            // The cursor frame's offsets are -14 and -36: pointer 0 at (262, 174) puts the cursor
            // at (248, 138). Its 16 texels end at 264, where the tile begins, and it reaches 2
            // above and 2 below the tile's 12 rows.
            tables.PointerX[k] = 262;
            tables.PointerY[k] = 174 + 16 * static_cast<std::int32_t>(k);
        }
        tables.TopTexts = {10, 11, 12, 13};

        std::vector<std::string> texts(190, "");
        texts[10] = "Exit";
        texts[11] = "Sell";
        texts[12] = "Buy";
        texts[13] = "Gear";
        texts[166] = "Fill the tank";
        texts[167] = "Cost";
        texts[168] = "Yes or no";
        // Stored first and parsed from there, so the table is never read from a temporary buffer
        // and both members describe the same texts. A constructor cannot use the ASSERT macros,
        // hence an exception when the parse fails.
        data.MenuTextBytes = MakeMenuFixtureMessageTable(texts);
        TResult<FMessageTable> menuTexts = FMessageTable::Parse(data.MenuTextBytes);
        if (!menuTexts)
            throw std::runtime_error("the picture's menu texts did not parse");
        data.MenuTexts = std::move(*menuTexts);
    }
};

// Opens the gear shop over the picture's art: the art uploaded once the menu has set up.
FGearShopMenu& OpenPictureShop(FGearShopBench& bench, const FGearPictureArt& art)
{
    FGearShopMenu& menu = bench.Open();
    bench.Step();
    UploadMenuPictureArt(menu);
    menu.UploadImage(art.Page, MenuImageTag::MenuImages);
    return menu;
}

void ExpectPicture(FGearShopBench& bench, const std::string& name)
{
    const FOptionalError difference = CompareMenuPicture(
        bench.Harness.Host(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES), name, testing::TempDir());
    // The message is built on failure alone, so the empty optional is not dereferenced when the
    // pictures agree. EXPECT lets the test go on after a difference.
    EXPECT_FALSE(difference) << difference->What();
}

TEST(GearShopMenuPicture, TopMenuWithStatsPanelArrowsAndSign)
{
    FGearShopBench bench;
    FGearPictureArt art(bench.Art.Data);
    FGearShopMenu& menu = OpenPictureShop(bench, art);
    bench.Steps(TopMenuFrames);
    // The gear must be at rest, or the picture would depend on how far its move had come.
    ASSERT_TRUE(bench.Settle());
    bench.Press(GearShopPad::Up);
    ASSERT_EQ(menu.GridRowOffset, TopGear);
    ASSERT_EQ(menu.StatsShown, 1);
    ExpectPicture(bench, "menu-gear-shop-top");
}

TEST(GearShopMenuPicture, RefuelScreenWithLampsSparkAndFlash)
{
    FGearShopBench bench;
    FGearPictureArt art(bench.Art.Data);
    bench.SetMoney(4321);
    static_cast<void>(WriteU16Le(bench.Gear(0), 56, 200));
    static_cast<void>(WriteU16Le(bench.Gear(0), 58, 1000));
    FGearShopMenu& menu = OpenPictureShop(bench, art);
    bench.Steps(TopMenuFrames);
    OpenSecondLevel(bench, TopGear);
    bench.Press(GearShopPad::Circle, 1);
    ASSERT_TRUE(bench.Settle());
    // These frames give the lamps time to light: lamp 0 has to have reached Lit before the picture
    // is taken. The state is checked first, so that a screen that did not open is not mistaken for
    // a difference in the drawing.
    bench.Steps(12);
    ASSERT_TRUE(menu.Screen.RefuelShown);
    ASSERT_EQ(menu.LampState[0], GearLampState::Lit);
    ExpectPicture(bench, "menu-gear-shop-refuel");
}

} // namespace
