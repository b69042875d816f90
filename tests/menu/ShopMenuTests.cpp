/*
 * Drives a shop menu frame by frame on a test bench and compares the menu's fields, sounds,
 * uploads and draw packets with the tables and state the bench supplied. Tables, stock and party
 * masks are written before the shop is opened. Opening leaves the stock count at 0, and one step
 * later the list is built, so the stock tests step once before they look. Tests of the choices
 * first wait until Buy is drawn as the current choice, then feed button presses and look at the
 * index, the layers and the pointer. Expected pictures come from drawing the same sheet frame a
 * second time at the wanted place, which keeps the frame's inner offsets out of the tests.
 */
#include "core/menu/ShopMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/menu/ShopFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

constexpr std::uint8_t Weapon = ShopCategory::Weapon;
constexpr std::uint8_t Accessory = ShopCategory::Accessory;
constexpr std::uint8_t Item = ShopCategory::Item;

// The indices run against the direction of the pad: Down lowers the index and Up raises it, so
// Down from Buy (2) gives Sell (1).
constexpr std::int32_t ExitIndex = 0;
constexpr std::int32_t SellIndex = 1;
constexpr std::int32_t BuyIndex = 2;

// Four bits, 0x0800 + 0x0100 + 0x0008 + 0x0004. The WithoutStart case below clears 0x0800 and
// leaves 0x010C.
constexpr std::uint16_t ResetButtons = 0x090C;
constexpr std::uint16_t Square = 0x0080;

// Opens the shop and steps until the top choice has drawn its list on Buy; false when it never does.
bool OpenTopChoice(FShopBench& bench, std::uint8_t shop = 0)
{
    FShopMenu& menu = bench.Open(shop);
    // The bound turns a menu that never gets there into a false return instead of an endless loop,
    // so callers assert the result before they use the menu.
    for (int k = 0; k < 100 && menu.ChosenCommand != BuyIndex; ++k)
        bench.Step();
    return menu.ChosenCommand == BuyIndex;
}

// Builds a run of consecutive numbers: Numbers(201, 8) is 201 to 208. The cast to a byte wraps
// past 255, and a run that held 0 would put an empty place into a stock row, so the runs used here
// start at 1 or more and end below 256.
std::vector<std::uint8_t> Numbers(std::uint8_t first, std::size_t count)
{
    std::vector<std::uint8_t> numbers(count);
    for (std::size_t k = 0; k < count; ++k)
        numbers[k] = static_cast<std::uint8_t>(first + k);
    return numbers;
}

// --- The stock list --------------------------------------------------------------------------------------

TEST(ShopMenuStock, KeepsTheRowsEntriesInOrderUpToFortyEight)
{
    FShopBench bench;
    // Shop 1: 30 weapons, 10 accessories and 20 items; the last 12 items do not fit.
    bench.SetStock(1, Numbers(1, 30), Numbers(101, 10), Numbers(201, 20));
    FShopMenu& menu = bench.Open(1);
    // The list is built by the first step, not by opening: right after Open the count is still 0.
    bench.Step();

    std::vector<std::uint8_t> items = Numbers(1, 30);
    std::vector<std::uint8_t> categories(30, Weapon);
    for (const std::uint8_t n : Numbers(101, 10))
    {
        items.push_back(n);
        categories.push_back(Accessory);
    }
    // 30 weapons and 10 accessories leave 48 - 40 = 8 places, so of the items 201 to 220 only 201
    // to 208 are expected.
    for (const std::uint8_t n : Numbers(201, 8))
    {
        items.push_back(n);
        categories.push_back(Item);
    }
    ASSERT_EQ(menu.StockCount, 48);
    // Both arrays are compared whole, from begin to end, so a wrong order, a wrong value and a
    // differing array size all fail here.
    EXPECT_EQ(std::vector<std::uint8_t>(menu.StockItems.begin(), menu.StockItems.end()), items);
    EXPECT_EQ(std::vector<std::uint8_t>(menu.StockCategories.begin(), menu.StockCategories.end()),
              categories);
}

TEST(ShopMenuStock, ClosesUpTheEmptyPlacesOfTheRow)
{
    FShopBench bench;
    // A 0 is an empty place. Of the 8 places written here 4 are 0, and the other four move
    // together without changing order: weapons 7 and 9, then accessory 3, then item 5. The
    // category must move along with its item.
    bench.SetStock(0, std::array<std::uint8_t, 4>{0, 7, 0, 9}, std::array<std::uint8_t, 3>{0, 0, 3},
                   std::array<std::uint8_t, 1>{5});
    // Bytes 90 and 91 of the row are not stock.
    bench.Art.Data.ShopStock[90] = 44;
    bench.Art.Data.ShopStock[91] = 45;
    FShopMenu& menu = bench.Open(0);
    bench.Step();

    ASSERT_EQ(menu.StockCount, 4);
    const std::array<std::uint8_t, 4> items{7, 9, 3, 5};
    const std::array<std::uint8_t, 4> categories{Weapon, Weapon, Accessory, Item};
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(menu.StockItems[k], items[k]) << k;
        EXPECT_EQ(menu.StockCategories[k], categories[k]) << k;
    }
    // The place after the last entry must still be 0. A 44 or 45 here would mean that the bytes
    // behind the row's stock had been taken for entries.
    EXPECT_EQ(menu.StockItems[4], 0);
}

struct FStockCase
{
    const char* Name;
    // The whole byte range is possible, so a number may point far behind the table.
    std::uint8_t Shop;
    std::size_t TableBytes; // ShopStock cut to this size after the rows are written
    // Entries expected in the list, counted after the cut.
    std::int32_t Count;
};

class ShopMenuStockEdges : public testing::TestWithParam<FStockCase>
{
};

TEST_P(ShopMenuStockEdges, SkipsTheBytesPastTheTable)
{
    const FStockCase& c = GetParam();
    FShopBench bench;
    // Both rows get 15 entries, so a shop number that was wrongly clamped or wrapped into the
    // table would show up as a count of 15 instead of 0.
    bench.SetStock(0, Numbers(1, 5), Numbers(11, 5), Numbers(21, 5));
    bench.SetStock(1, Numbers(1, 5), Numbers(11, 5), Numbers(21, 5));
    // The cut comes after both rows are written, so a shortened row still holds real entries up to
    // its last byte.
    bench.Art.Data.ShopStock.resize(c.TableBytes);
    FShopMenu& menu = bench.Open(c.Shop);
    bench.Step();

    EXPECT_EQ(menu.StockCount, c.Count);
    // The places behind the count must be 0 in both arrays, so that a partly read row leaves no
    // stray item or category behind.
    for (std::size_t k = static_cast<std::size_t>(c.Count); k < ShopStockEntries; ++k)
    {
        EXPECT_EQ(menu.StockItems[k], 0) << k;
        EXPECT_EQ(menu.StockCategories[k], 0) << k;
    }
    // The list still ends in the top choice: nothing read past the table.
    for (int k = 0; k < 60 && menu.ChosenCommand != BuyIndex; ++k)
        bench.Step();
    EXPECT_EQ(menu.ChosenCommand, BuyIndex);
}

// The RowCutShort count follows from the 32 bytes left of shop 1's row: the 30 weapon places hold
// 5 weapons, and the 2 accessory places that remain are both filled, which makes 7. Shops 3 and
// 255 start behind a table of two rows and give an empty list.
INSTANTIATE_TEST_SUITE_P(ShopMenuRows, ShopMenuStockEdges,
                         testing::Values(FStockCase{"RowInside", 1, 2 * ShopStockRowBytes, 15},
                                         FStockCase{"RowBeyondTable", 3, 2 * ShopStockRowBytes, 0},
                                         FStockCase{"LastShopNumber", 255, 2 * ShopStockRowBytes, 0},
                                         // Shop 1's row ends after its weapons and 2 accessories.
                                         FStockCase{"RowCutShort", 1, ShopStockRowBytes + 32, 7},
                                         FStockCase{"EmptyTable", 0, 0, 0}),
                         [](const testing::TestParamInfo<FStockCase>& info) { return info.param.Name; });

TEST(ShopMenuStock, BuildsTheMemberBoxesAndTheRuleFromTheTables)
{
    FShopBench bench;
    FShopMenu& menu = bench.Open(0);
    bench.Step();

    for (std::size_t j = 0; j < ShopMemberBoxes; ++j)
    {
        // Boxes differ only in x, by one fixed step per member. The sum is worked out as int and
        // narrowed to the 16 bits compared with the packet's x.
        const std::int16_t x =
            static_cast<std::int16_t>(ShopTestBoxX + ShopTestBoxStep * static_cast<int>(j));
        // A box is drawn as two open lines that share their first and last corner. A turns at the
        // upper right and B at the lower left, so together they close a rectangle 24 wide and 188
        // - 166 = 22 high. That is why the shared corners are checked in one loop and the middle
        // corners one by one.
        const FGpuPacket& a = menu.Screen.BoxEdgesA[j];
        const FGpuPacket& b = menu.Screen.BoxEdgesB[j];
        // The packets are built on the first step but not yet marked as shown.
        EXPECT_FALSE(menu.Screen.BoxShown[j]);
        for (const FGpuPacket* edges : {&a, &b})
        {
            EXPECT_EQ(edges->Code, 0x48);
            EXPECT_EQ(edges->PolylineCount, 3);
            EXPECT_EQ(edges->Vertices[0].Red, 255);
            EXPECT_EQ(edges->Vertices[0].Green, 0);
            EXPECT_EQ(edges->Vertices[0].Blue, 0);
            EXPECT_EQ(edges->Vertices[0].X, x);
            EXPECT_EQ(edges->Vertices[0].Y, 166);
            EXPECT_EQ(edges->Vertices[2].X, x + 24);
            EXPECT_EQ(edges->Vertices[2].Y, 188);
        }
        EXPECT_EQ(a.Vertices[1].X, x + 24);
        EXPECT_EQ(a.Vertices[1].Y, 166);
        EXPECT_EQ(b.Vertices[1].X, x);
        EXPECT_EQ(b.Vertices[1].Y, 188);
    }
    // Under the middle money number at (232, 138).
    const FGpuPacket& rule = menu.Screen.NumbersRule;
    // The line starts 8 left of and 9 below the number's place, at 232 - 8 = 224 and 138 + 9 =
    // 147, and runs level for 86 to x 310.
    EXPECT_EQ(rule.Code, 0x40);
    EXPECT_EQ(rule.Vertices[0].Red, 255);
    EXPECT_EQ(rule.Vertices[0].Blue, 255);
    EXPECT_EQ(rule.Vertices[0].X, 224);
    EXPECT_EQ(rule.Vertices[0].Y, 147);
    EXPECT_EQ(rule.Vertices[1].X, 310);
    EXPECT_EQ(rule.Vertices[1].Y, 147);
}

// --- The frame step --------------------------------------------------------------------------------------

struct FResetCase
{
    const char* Name;
    std::uint16_t Held;
    // The menu's result after the frame: 1 when the combination was taken, 0 when the menu goes
    // on.
    std::uint8_t Result;
};

class ShopMenuReset : public testing::TestWithParam<FResetCase>
{
};

TEST_P(ShopMenuReset, OnlyTheExactCombinationResets)
{
    const FResetCase& c = GetParam();
    FShopBench bench;
    ASSERT_TRUE(OpenTopChoice(bench));
    FShopMenu& menu = bench.Menu();
    // Both counters are read before the frame with the held buttons, because the test tells a
    // skipped frame from a normal one by whether they moved.
    const std::uint32_t buffer = menu.BufferIndex;
    const std::uint32_t frameNumber = menu.DrawList.FrameNumber;
    // The buttons are put in for the current frame index, so this must come before the step that
    // is to read them.
    bench.Harness.Pad.Hold(bench.Harness.FrameIndex(), 1, c.Held);
    bench.Step();

    EXPECT_EQ(menu.Result, c.Result);
    // A reset leaves the frame before any drawing and finishes the host at once. Without a reset
    // the buffer index must change, which shows that the frame ran on.
    if (c.Result == 1)
    {
        // Nothing else of the frame: no buffer flip, no new draw list.
        EXPECT_EQ(menu.BufferIndex, buffer);
        EXPECT_EQ(menu.DrawList.FrameNumber, frameNumber);
        EXPECT_TRUE(bench.Harness.Host().IsFinished());
    }
    else
    {
        EXPECT_NE(menu.BufferIndex, buffer);
        EXPECT_FALSE(bench.Harness.Host().IsFinished());
    }
}

// The combination is compared as a whole and not bit by bit: 0x098C with Square and 0x090D with L2
// contain the four bits and still do not reset, and 0x010C without Start lacks one.
INSTANTIATE_TEST_SUITE_P(ShopMenuButtons, ShopMenuReset,
                         testing::Values(FResetCase{"StartSelectL1R1", ResetButtons, 1},
                                         FResetCase{"WithSquareToo", ResetButtons | Square, 0},
                                         FResetCase{"WithL2Too", ResetButtons | 0x0001, 0},
                                         FResetCase{"WithoutStart", ResetButtons & ~0x0800, 0}),
                         [](const testing::TestParamInfo<FResetCase>& info) { return info.param.Name; });

// --- The pointer switch ----------------------------------------------------------------------------------

class ShopMenuPointer : public testing::TestWithParam<bool>
{
};

TEST_P(ShopMenuPointer, TopEntriesMoveUpOnlyWithTheSwitch)
{
    const bool on = GetParam();
    FShopBench bench;
    // The services' flag array starts at the number First, so the flag's own number has to be
    // reduced by it to become an index. The flag is set before opening because the pointer lists
    // are compared as soon as the top choice stands.
    bench.Harness.Services.FixFlags[MenuFixFlags::ShopPointerBeside - MenuFixFlags::First] = on ? 1 : 0;
    ASSERT_TRUE(OpenTopChoice(bench));
    FShopMenu& menu = bench.Menu();

    const FShopTables& tables = bench.Art.Data.ShopTables;
    for (std::size_t k = 0; k < 7; ++k)
    {
        // Only entries 0 to 2, the top choices, move up by 4. Entries 3 to 6 keep the table's y
        // whether the switch is on or off.
        const std::int32_t expected = tables.PointerY[k] - (on && k < 3 ? 4 : 0);
        EXPECT_EQ(menu.PointerY[k], expected) << k;
        // The size is asserted before the access, since reading behind the end of the list would
        // be undefined and not a plain test failure.
        ASSERT_LT(k, menu.ChoiceY.size());
        EXPECT_EQ(menu.ChoiceY[k], expected) << k;
        ASSERT_LT(k, menu.ChoiceX.size());
        EXPECT_EQ(menu.ChoiceX[k], tables.PointerX[k]) << k;
    }
    // The pointer drawn at Buy stands where the list's y says.
    ASSERT_FALSE(menu.CursorLayer.empty());
    // The same sheet frame is drawn at the expected place and its first corner compared. With the
    // switch on, Buy's pointer stands 32 - 4 = 28 below the fixture's base y.
    std::vector<FGpuPacket> reference;
    bench.Art.Data.Sheet.DrawFrame(264, ShopTestPointerX, ShopTestPointerY + 32 - (on ? 4 : 0), 4096,
                                   reference);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(menu.CursorLayer.front().Vertices[0].Y, reference.front().Vertices[0].Y);
    EXPECT_EQ(menu.CursorLayer.front().Vertices[0].X, reference.front().Vertices[0].X);
}

INSTANTIATE_TEST_SUITE_P(ShopMenuSwitch, ShopMenuPointer, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; });

TEST(ShopMenuSetUp, CopiesTheChoiceTablesAndPointsAtTheAnswerPointers)
{
    FShopBench bench;
    FShopMenu& menu = bench.Open(0);
    const FShopTables& tables = bench.Art.Data.ShopTables;
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(menu.TopChoices[k], (FChoiceEntry{tables.TopChoices[k].X, tables.TopChoices[k].Y}));
    ASSERT_EQ(menu.GridRows.size(), 3u);
    for (std::size_t row = 0; row < 3; ++row)
        for (std::size_t k = 0; k < 4; ++k)
            EXPECT_EQ(menu.GridRows[row][k],
                      (FChoiceEntry{tables.GridRows[row][k].X, tables.GridRows[row][k].Y}));
    // The grid's entries follow the 3 top choices in the pointer lists: 3 plus the 4 of a grid row
    // makes the 7 entries checked in the pointer test.
    EXPECT_EQ(menu.GridCursorBase, 3);
    ASSERT_EQ(menu.AnswerPointerX.size(), 4u);
    ASSERT_EQ(menu.AnswerPointerY.size(), 4u);
    // Addresses are compared, not values: the menu looks straight into the tables. The menu data
    // must therefore outlive the menu, and these tables must not be moved while it is open.
    EXPECT_EQ(menu.AnswerPointerX.data(), tables.AnswerPointerX.data());
    EXPECT_EQ(menu.AnswerPointerY.data(), tables.AnswerPointerY.data());
    EXPECT_EQ(menu.StockCount, 0);
    EXPECT_EQ(menu.SellCount, 0);
    EXPECT_TRUE(menu.SellItems.empty());
}

TEST(ShopMenuSetUp, RunsWithoutMenuDataOrGameState)
{
    FMenuHarness harness;
    // Both services are cleared before opening, since the menu picks them up from there. The plain
    // harness is used because the shop bench brings its own data.
    harness.Services.GameState = nullptr;
    harness.Services.MenuData = nullptr;
    FMenuRequest request;
    request.Kind = MenuKind::Shop;
    harness.Open(request);
    // The cast holds because the request asked for a shop, so the host's menu is of that type.
    FShopMenu& menu = static_cast<FShopMenu&>(harness.Host().GetMenu());
    ASSERT_EQ(menu.MenuData, nullptr);
    for (int k = 0; k < 10; ++k)
        harness.StepFrame();
    EXPECT_EQ(menu.StockCount, 0);
    // Without data the helpers answer with neutral values: an empty mask, an empty record and 255
    // for a slot without a member.
    EXPECT_EQ(menu.GetEquippedMask(1, Weapon), 0);
    EXPECT_TRUE(menu.GetItemRecord(1, Item).empty());
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(menu.SlotMember(k), 255);
}

// --- The top choice --------------------------------------------------------------------------------------

struct FMoveCase
{
    const char* Name;
    // Pressed one after the other, starting from Buy.
    std::vector<std::uint16_t> Presses;
    std::int32_t Index;
};

class ShopMenuTopChoiceMoves : public testing::TestWithParam<FMoveCase>
{
};

TEST_P(ShopMenuTopChoiceMoves, MovesAndWrapsBetweenTheEnds)
{
    const FMoveCase& c = GetParam();
    FShopBench bench;
    ASSERT_TRUE(OpenTopChoice(bench));
    FShopMenu& menu = bench.Menu();
    for (const std::uint16_t buttons : c.Presses)
        bench.Press(buttons);

    // The first field is the index the buttons move, the second the one last drawn. They must
    // agree again once the presses have been handled.
    EXPECT_EQ(menu.GridRowOffset, c.Index);
    EXPECT_EQ(menu.ChosenCommand, c.Index);
    // The pointer follows the index and the bar stands at its heading only.
    ASSERT_FALSE(menu.CursorLayer.empty());
    std::vector<FGpuPacket> reference;
    bench.Art.Data.Sheet.DrawFrame(264, ShopTestPointerX, menu.PointerY[static_cast<std::size_t>(c.Index)],
                                   4096, reference);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(menu.CursorLayer.front().Vertices[0].Y, reference.front().Vertices[0].Y);
    // Layers 12 to 14 belong to indices 0 to 2. Layer 15 is tried as well and must stay hidden,
    // because no case has index 3.
    for (std::int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(menu.IsLayerShown(static_cast<std::size_t>(12 + k)), k == c.Index) << k;
    EXPECT_FALSE(bench.Harness.Host().IsFinished());
}

// The index wraps at both ends. UpFromExitToSell goes 2, then 0 by wrapping, then 1;
// DownOnExitWrapsToBuy goes 2, 1, 0 and back to 2.
INSTANTIATE_TEST_SUITE_P(
    ShopMenuPresses, ShopMenuTopChoiceMoves,
    testing::Values(FMoveCase{"StartsOnBuy", {}, BuyIndex},
                    FMoveCase{"DownToSell", {ShopPad::Down}, SellIndex},
                    FMoveCase{"DownToExit", {ShopPad::Down, ShopPad::Down}, ExitIndex},
                    FMoveCase{
                        "DownOnExitWrapsToBuy", {ShopPad::Down, ShopPad::Down, ShopPad::Down}, BuyIndex},
                    FMoveCase{"UpOnBuyWrapsToExit", {ShopPad::Up}, ExitIndex},
                    FMoveCase{"UpFromExitToSell", {ShopPad::Up, ShopPad::Up}, SellIndex},
                    FMoveCase{"SidewaysDoesNothing", {ShopPad::Left, ShopPad::Right}, BuyIndex}),
    [](const testing::TestParamInfo<FMoveCase>& info) { return info.param.Name; });

// One sheet frame may consist of several packets, so the expected picture count is a sum of part
// counts. Frames 0 and 1 are the plain ones, and the chosen index 2 uses the form 13 further on,
// frame 15.
TEST(ShopMenuTopChoice, DrawsTheHeadingsAndTheChoicesOnTheFirstFrames)
{
    FShopBench bench;
    // The bench's menu texts are messages 0-3.
    bench.Art.Data.ShopTables.TopTexts = {0, 1, 2, 3};
    ASSERT_TRUE(OpenTopChoice(bench));
    FShopMenu& menu = bench.Menu();
    EXPECT_TRUE(menu.DrawingOn);
    EXPECT_TRUE(menu.SoundOn);
    EXPECT_TRUE(menu.IsLayerShown(9));
    EXPECT_TRUE(menu.IsLayerShown(3));
    EXPECT_TRUE(menu.IsLayerShown(4));
    EXPECT_EQ(menu.HeaderPacket.Code, GpuCode::DrawMode);
    EXPECT_EQ(menu.HeaderPacket.DrawMode, 0xE1000005u);
    // Three pictures and three captions, Buy's picture in its highlighted form.
    EXPECT_EQ(menu.ListLayers.Pictures.size(), bench.Art.Data.Sheet.GetFrameParts(0).size() +
                                                   bench.Art.Data.Sheet.GetFrameParts(1).size() +
                                                   bench.Art.Data.Sheet.GetFrameParts(2 + 13).size());
    for (std::size_t k = 0; k < 4; ++k)
        EXPECT_GT(menu.HeaderCells[k].Width, 0) << k;
}

TEST(ShopMenuTopChoice, CrossEndsTheShop)
{
    FShopBench bench;
    ASSERT_TRUE(OpenTopChoice(bench));
    bench.Press(ShopPad::Cross, 0);
    const std::vector<std::uint32_t> effects = bench.Harness.Sound.Effects();
    // The sounds tell the two ways out apart: Cross plays Back exactly once and must not play
    // Confirm, as Circle on Exit does.
    EXPECT_EQ(std::count(effects.begin(), effects.end(), MenuSound::Confirm), 0);
    EXPECT_EQ(std::count(effects.begin(), effects.end(), MenuSound::Back), 1);
    // Both leaving by Cross and leaving by Exit end with result 0; result 1 belongs to the reset
    // combination. The run is limited to 20 frames, so a menu that does not close fails the check
    // on the end.
    const FMenuRunRecord run = bench.Harness.Run(20);
    EXPECT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 0);
}

TEST(ShopMenuTopChoice, CircleOnExitRestoresAndEnds)
{
    FShopBench bench;
    ASSERT_TRUE(OpenTopChoice(bench));
    FShopMenu& menu = bench.Menu();
    // Two presses take the index from 2 over 1 to 0.
    bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Down);
    ASSERT_EQ(menu.GridRowOffset, ExitIndex);
    // A grid left shown before is hidden by the restoring.
    menu.ShowLayer(10);
    // The flow sees the press on the frame after the one that read it; that frame's own step then runs
    // the closing's first frame.
    bench.Press(ShopPad::Circle, 1);

    const std::vector<std::uint32_t> effects = bench.Harness.Sound.Effects();
    ASSERT_FALSE(effects.empty());
    // Only the last sound is checked, so sounds from the moves before it do not matter.
    EXPECT_EQ(effects.back(), MenuSound::Confirm);
    EXPECT_FALSE(menu.ListLayers.Dimmed);
    EXPECT_TRUE(menu.IsLayerShown(3));
    EXPECT_TRUE(menu.IsLayerShown(4));
    EXPECT_FALSE(menu.IsLayerShown(10));
    // The forgotten drawn index made the list draw anew on Exit, its bar back on Exit's heading.
    EXPECT_EQ(menu.ChosenCommand, ExitIndex);
    EXPECT_TRUE(menu.IsLayerShown(12));
    EXPECT_EQ(menu.ZoomState, 0);
    // The list marked as last drawn dim was coloured plainly anew by the frame step.
    ASSERT_FALSE(menu.ListLayers.Pictures.empty());
    EXPECT_FALSE(menu.ListLayers.LastDimmed);
    for (const FGpuPacket& packet : menu.ListLayers.Pictures)
    {
        EXPECT_EQ(packet.Code, 0x2C);
        EXPECT_EQ(packet.Vertices[0].Red, 128);
    }
    const FMenuRunRecord run = bench.Harness.Run(20);
    EXPECT_EQ(run.End, EMenuRunEnd::Finished);
    EXPECT_EQ(run.Result, 0);
}

// --- The party -------------------------------------------------------------------------------------------

struct FPartyCase
{
    const char* Name;
    std::uint16_t MaskA;
    std::uint16_t MaskB;
    // The member number in each party slot; 255 is an empty slot.
    std::array<std::uint8_t, 3> Slots;
    // The members the menu should report per slot; 255 where the slot is empty or its member is
    // not available.
    std::array<std::uint8_t, 3> Shown;
};

class ShopMenuParty : public testing::TestWithParam<FPartyCase>
{
};

TEST_P(ShopMenuParty, ServesTheMembersInBothMasks)
{
    const FPartyCase& c = GetParam();
    FShopBench bench;
    FGameState& state = bench.Harness.Record.State;
    SetMemberMaskA(state, c.MaskA);
    SetMemberMaskB(state, c.MaskB);
    SetPartySlots(state, c.Slots);
    FShopMenu& menu = bench.Open(0);
    // The faces are uploaded during the first step, so this frame's record is kept for the count
    // below.
    const FMenuFrameRecord frame = bench.Step();

    // 0x7FF keeps bits 0 to 10, the eleven members. For SecondOnlyInMaskA, 0x0007 & 0x0005 =
    // 0x0005, so members 0 and 2 are available and member 1 is not.
    const std::uint16_t both = c.MaskA & c.MaskB & 0x7FF;
    // All 16 flags are checked, so a mask bit from 11 upwards that made a member available would
    // be noticed.
    for (std::size_t m = 0; m < 16; ++m)
        EXPECT_EQ(menu.MemberAvailable[m], m < 11 && (both >> m & 1u) != 0) << m;
    int loaded = 0;
    for (std::size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(menu.SlotMember(k), c.Shown[k]) << k;
        loaded += c.Shown[k] != 255 ? 1 : 0;
    }
    // A face is a palette and a picture.
    const auto faces =
        std::count_if(frame.Uploads.begin(), frame.Uploads.end(),
                      [](const FVramImage& image) { return image.Tag == MenuImageTag::Faces; });
    // Slots that report 255 load nothing: three shown members give 6 uploads, two give 4 and one
    // gives 2.
    EXPECT_EQ(faces, 2 * loaded);
}

INSTANTIATE_TEST_SUITE_P(
    ShopMenuMasks, ShopMenuParty,
    testing::Values(FPartyCase{"AllThree", 0x0007, 0x0007, {0, 1, 2}, {0, 1, 2}},
                    FPartyCase{"SecondOnlyInMaskA", 0x0007, 0x0005, {0, 1, 2}, {0, 255, 2}},
                    FPartyCase{"FirstOnlyInMaskB", 0x0006, 0x0007, {0, 1, 2}, {255, 1, 2}},
                    FPartyCase{"MemberPastTheEleven", 0xFFFF, 0xFFFF, {0, 11, 15}, {0, 255, 255}},
                    FPartyCase{"EmptySlot", 0x0007, 0x0007, {0, 255, 2}, {0, 255, 2}}),
    [](const testing::TestParamInfo<FPartyCase>& info) { return info.param.Name; });

// --- Item helpers ----------------------------------------------------------------------------------------

struct FSlotCase
{
    const char* Name;
    std::uint8_t Member;
    std::size_t Offset; // of the character record
    std::uint8_t Item;
    std::uint8_t Category;
    // One bit per member, so member 2 gives 0x0004; 0 when the item must not be found.
    std::uint16_t Mask;
};

class ShopMenuEquippedSlots : public testing::TestWithParam<FSlotCase>
{
};

TEST_P(ShopMenuEquippedSlots, FindsTheItemInTheMembersSlots)
{
    const FSlotCase& c = GetParam();
    FShopBench bench;
    FGameState& state = bench.Harness.Record.State;
    // Member 3 has a record but stands in neither mask.
    SetMemberMaskA(state, 0x0007);
    SetMemberMaskB(state, 0x0007);
    // The byte is written straight into the record: the start of the character records, plus one
    // record length per member, plus the slot's offset.
    state.Record()[StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * c.Member + c.Offset] =
        c.Item;
    FShopMenu& menu = bench.Open(0);
    bench.Step();
    EXPECT_EQ(menu.GetEquippedMask(c.Item, c.Category), c.Mask);
}

// Which slots are searched depends on category and number. Weapons up to 49 are found at bytes 106
// to 110, weapons from 50 on at 111 to 115, and accessories at 116 to 118. An item lying in the
// wrong group counts as not equipped, and so does one held by a member outside the masks.
INSTANTIATE_TEST_SUITE_P(ShopMenuSlots, ShopMenuEquippedSlots,
                         testing::Values(FSlotCase{"LowWeaponFirstSlot", 0, 106, 10, Weapon, 0x0001},
                                         FSlotCase{"LowWeaponLastSlot", 2, 110, 49, Weapon, 0x0004},
                                         FSlotCase{"LowWeaponInHighSlots", 1, 111, 10, Weapon, 0},
                                         FSlotCase{"HighWeaponFirstSlot", 1, 111, 50, Weapon, 0x0002},
                                         FSlotCase{"HighWeaponLastSlot", 2, 115, 200, Weapon, 0x0004},
                                         FSlotCase{"HighWeaponInLowSlots", 0, 107, 60, Weapon, 0},
                                         FSlotCase{"AccessoryFirstSlot", 0, 116, 5, Accessory, 0x0001},
                                         FSlotCase{"AccessoryLastSlot", 1, 118, 5, Accessory, 0x0002},
                                         FSlotCase{"AccessoryInWeaponSlot", 1, 106, 5, Accessory, 0},
                                         FSlotCase{"PastTheAccessorySlots", 1, 119, 5, Accessory, 0},
                                         FSlotCase{"UnavailableMember", 3, 106, 10, Weapon, 0},
                                         FSlotCase{"ItemCategory", 0, 106, 10, Item, 0},
                                         // Every empty slot holds 0: item 0 is never reported.
                                         FSlotCase{"ItemZero", 0, 106, 0, Weapon, 0}),
                         [](const testing::TestParamInfo<FSlotCase>& info) { return info.param.Name; });

TEST(ShopMenuEquippedMask, SetsABitPerMemberHoldingIt)
{
    FShopBench bench;
    FGameState& state = bench.Harness.Record.State;
    SetMemberMaskA(state, 0x0007);
    SetMemberMaskB(state, 0x0007);
    // Members 0 and 2 get accessory 9 in their middle accessory slot and member 1 does not, so the
    // bits 0x0001 and 0x0004 add up to 0x0005.
    for (const std::size_t member : {0u, 2u})
        state.Record()[StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * member + 117] = 9;
    FShopMenu& menu = bench.Open(0);
    bench.Step();
    EXPECT_EQ(menu.GetEquippedMask(9, Accessory), 0x0005);
}

TEST(ShopMenuItemRecord, ReadsEachCategorysTableAndMissesShortRecords)
{
    FShopBench bench;
    bench.SetRecords(Weapon, std::vector<FShopTestRecord>{{.Number = 3, .Price = 300}});
    bench.SetRecords(Accessory, std::vector<FShopTestRecord>{{.Number = 4, .Price = 400}});
    // The item table ends half-way through record 5.
    FBytes items = BuildShopTable(std::vector<FShopTestRecord>{{.Number = 4, .Price = 40}}, Item, 8);
    // 88 bytes hold records 0 to 4 whole and 8 of the 16 bytes of record 5.
    items.resize(16 * 5 + 8);
    bench.Art.Data.GameDataFile1 = items;
    // Six records, numbers 0 to 5, so weapon 6 would start at byte 96, exactly at the end of the
    // table.
    bench.Art.Data.Weapons.resize(16 * 6);
    FShopMenu& menu = bench.Open(0);

    // Reads a 16-bit number with its low byte first, or gives -1 when the record is too short. A
    // price of 300 is stored as 44 and 1, and 44 + 256 = 300.
    const auto word = [](FByteSpan record, std::size_t at)
    { return record.size() < at + 2 ? -1 : record[at] | record[at + 1] << 8; };
    struct FCase
    {
        std::uint8_t Item;
        std::uint8_t Category;
        // The price stands at byte 4 of a weapon record but at byte 2 of the others.
        std::size_t PriceAt;
        int Price; // -1: no record
    };
    // Number 0 is not refused here: it reads the table's first record, whose price is 0. That
    // differs from a missing record, which gives -1.
    const std::array<FCase, 8> cases{{
        {3, Weapon, 4, 300},
        {6, Weapon, 4, -1},
        {3, 7, 4, 300}, // any other category reads the weapons
        {4, Accessory, 2, 400},
        {4, Item, 2, 40},
        {5, Item, 2, -1},
        {200, Item, 2, -1},
        {0, Item, 2, 0},
    }};
    for (const FCase& c : cases)
    {
        const FByteSpan record = menu.GetItemRecord(c.Item, c.Category);
        // A record is returned with its full 16 bytes or not at all; the half record 5 must come
        // back empty and not as 8 bytes.
        EXPECT_EQ(record.size(), c.Price < 0 ? 0u : 16u) << int{c.Item} << " " << int{c.Category};
        EXPECT_EQ(word(record, c.PriceAt), c.Price) << int{c.Item} << " " << int{c.Category};
    }
}

TEST(ShopMenuItemName, ReadsTheCategorysNameTable)
{
    std::vector<FBytes> tables = MakeTestNameTableList();
    const auto namesOf = [](const std::string& stem)
    {
        std::vector<FEncodedMessage> messages;
        for (int n = 0; n < 8; ++n)
            messages.push_back(*EncodeMessageWithSize(stem + std::to_string(n)));
        return *MakeMessageTable(messages);
    };
    tables[23] = namesOf("Sword");
    tables[17] = namesOf("Ring");
    tables[22] = namesOf("Herb");
    // The set is declared before the bench, so it is destroyed after it. The bench's services hold
    // only a pointer to it.
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    ASSERT_TRUE(set) << set.ErrorText();

    FShopBench bench;
    bench.Harness.Services.MessageTables = &*set;
    FShopMenu& menu = bench.Open(0);
    // Category 9 is none of the three and falls back to the weapon names in table 23, as unknown
    // categories do for the records.
    const std::array<std::pair<std::uint8_t, std::int32_t>, 4> categories{
        {{Weapon, 23}, {Accessory, 17}, {Item, 22}, {9, 23}}};
    for (const auto& [category, table] : categories)
        for (const std::uint8_t item : {1, 6})
        {
            const FByteSpan name = menu.GetItemName(item, category);
            const FByteSpan expected = set->GetMessage(table, item);
            ASSERT_FALSE(expected.empty());
            // The addresses must match too: the name is a view into the message table and not a
            // copy, so it is valid only as long as the set is.
            EXPECT_EQ(name.data(), expected.data()) << int{category} << " " << int{item};
            EXPECT_EQ(name.size(), expected.size());
        }
    // The pointer is taken away from the open menu, so the name lookup has to check it on each
    // call and answer with an empty name.
    menu.Services.MessageTables = nullptr;
    EXPECT_TRUE(menu.GetItemName(1, Weapon).empty());
}

TEST(ShopMenuMoney, DrawsNineRightAlignedPlacesAtTheMoneyPlaces)
{
    FShopBench bench;
    FShopMenu& menu = bench.Open(0);
    bench.Step();
    menu.DrawMoney(1234, 56, 1178);
    EXPECT_TRUE(menu.Screen.NumbersShown);

    const FShopTables& tables = bench.Art.Data.ShopTables;
    const std::array<std::vector<std::uint8_t>, 3> digits{{{1, 2, 3, 4}, {5, 6}, {1, 1, 7, 8}}};
    for (std::size_t i = 0; i < 3; ++i)
    {
        std::vector<FGpuPacket> expected;
        // Leading places stay blank. 1234 has 4 digits, so it starts at place 9 - 4 = 5 and its
        // digits stand 40, 48, 56 and 64 to the right of the money x. A digit's sheet frame has
        // the digit's own number.
        const std::size_t first = 9 - digits[i].size();
        for (std::size_t k = 0; k < digits[i].size(); ++k)
            bench.Art.Data.Sheet.DrawFrame(digits[i][k], tables.MoneyX[i] + 8 * static_cast<int>(first + k),
                                           tables.MoneyY[i], 4096, expected);
        const std::vector<FGpuPacket>& drawn = menu.Screen.MoneyDigits[i];
        // The counts must agree before the loop below uses one index for both lists; an extra
        // count here would also reveal drawn leading zeros.
        ASSERT_EQ(drawn.size(), expected.size()) << i;
        for (std::size_t k = 0; k < drawn.size(); ++k)
        {
            EXPECT_EQ(drawn[k].Vertices[0].X, expected[k].Vertices[0].X) << i << " " << k;
            EXPECT_EQ(drawn[k].Vertices[0].Y, expected[k].Vertices[0].Y) << i << " " << k;
            EXPECT_EQ(drawn[k].Vertices[0].U, expected[k].Vertices[0].U) << i << " " << k;
        }
    }
    // The next frame queues the rule and the numbers.
    menu.Screen.Shown = true;
    const FMenuFrameRecord frame = bench.Step();
    const auto rules = std::count_if(frame.Packets.begin(), frame.Packets.end(),
                                     [](const FGpuPacket& packet) { return packet.Code == 0x40; });
    // The rule is recognised by its code alone, so this also requires that nothing else in the
    // frame uses 0x40.
    EXPECT_EQ(rules, 1);
}

} // namespace

TEST(ShopMenuTopChoice, BackFromBuyClosesItsScreenAndChoosesAgain)
{
    FShopBench bench;
    // One weapon that members 0 to 2 may use, priced below the money of 1000, gives the buy list
    // something to show.
    bench.SetRecords(Weapon, std::vector<FShopTestRecord>{{.Number = 9, .Members = 0x0007, .Price = 50}});
    bench.SetStock(0, std::array<std::uint8_t, 1>{9}, {}, {});
    bench.SetMoney(1000);
    ASSERT_TRUE(OpenTopChoice(bench));
    FShopMenu& menu = bench.Menu();
    bench.Press(ShopPad::Circle, 0);
    // The buy list runs once its screen has zoomed in.
    for (int k = 0; k < 200 && !(menu.Screen.OwnedCellShown && menu.IsWindowShown(5) && menu.ZoomState == 0);
         ++k)
        bench.Step();
    // The loop above also ends after 200 frames, so the window is checked before the way back is
    // tried.
    ASSERT_TRUE(menu.IsWindowShown(5));
    EXPECT_TRUE(menu.ListLayers.Dimmed);
    EXPECT_FALSE(menu.IsLayerShown(3));

    bench.Press(ShopPad::Cross, 0);
    std::vector<std::uint8_t> zooms;
    // The list loses its dimming when the top choice is restored, which ends the loop on that very
    // frame. The zoom state is noted after each step to show when the closing zoom began.
    for (int k = 0; k < 100 && menu.ListLayers.Dimmed; ++k)
    {
        bench.Step();
        zooms.push_back(menu.ZoomState);
    }
    ASSERT_EQ(menu.ChosenCommand, BuyIndex);
    EXPECT_FALSE(bench.Harness.Host().IsFinished());
    // The buy screen's windows, its cursor and its scroll bar must be gone, or they would stay on
    // the screen behind the top choice.
    for (const std::int32_t window : {2, 3, 5})
        EXPECT_FALSE(menu.IsWindowShown(window)) << window;
    EXPECT_FALSE(menu.Screen.Shown);
    EXPECT_FALSE(menu.ListCursor.Shown);
    EXPECT_FALSE(menu.ScrollBar.Shown);
    EXPECT_FALSE(menu.ListLayers.Dimmed);
    EXPECT_TRUE(menu.IsLayerShown(3));
    EXPECT_TRUE(menu.IsLayerShown(4));
    // Layer 14 is the bar at Buy's heading, 12 + 2, so the choice comes back where it was left.
    EXPECT_TRUE(menu.IsLayerShown(14));
    // The closing zoom's request (4) was made and taken up by that frame's zoom step.
    ASSERT_FALSE(zooms.empty());
    EXPECT_EQ(zooms.back(), 2);
    // State 2 may appear only once, and by the check above that is in the last frame. The
    // restoring thus happens in the same frame in which the zoom starts, not some frames later.
    EXPECT_EQ(std::count(zooms.begin(), zooms.end(), 2), 1);
}
