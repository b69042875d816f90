/*
 * Drives the shop's buy list frame by frame through a test bench and checks what a player would
 * see and own afterwards. A typical test fills records, stock, money and held items, opens the
 * list with OpenBuyList, presses pad buttons and then reads the menu's counts, rows, windows and
 * sounds next to the money and held lists in the game state. Stock and records are set before the
 * menu opens, and input is sent only once the list has finished opening. Choosing changes only the
 * menu's own counts; money and held items change after a question is answered with Yes. Some tests
 * call the equipment comparison directly without opening the list, and the last one paints the
 * whole screen and compares it with a stored picture.
 */
#include "core/menu/ShopMenu.h"

#include "core/menu/MenuData.h"
#include "core/state/GameState.h"
#include "core/text/MessageCodec.h"
#include "core/text/MessageTable.h"
#include "tests/support/base/ProgramFolder.h"
#include "tests/support/graphics/PacketPainter.h"
#include "tests/support/graphics/SoftwareRasteriser.h"
#include "tests/support/menu/MenuDataFixture.h"
#include "tests/support/menu/MenuHarness.h"
#include "tests/support/menu/MenuPictureArt.h"
#include "tests/support/menu/ShopFixtures.h"
#include "tests/support/state/StateFixtures.h"
#include "tests/support/text/FontFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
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

constexpr std::uint8_t Weapon = ShopCategory::Weapon;
constexpr std::uint8_t Accessory = ShopCategory::Accessory;
constexpr std::uint8_t Item = ShopCategory::Item;

constexpr std::int32_t HeadingLayer = 12;
// The window the purchase and leave questions appear in. Tests that expect no question check that
// it stays hidden as well as the MessageShown flag.
constexpr std::int32_t MessageWindow = 4;
// Index into AnswerPointerShown of the pointer that stands at Yes. A question opens on No, so this
// pointer shows only after Left.
constexpr std::size_t YesPointer = 2;

// Effect numbers as the harness records them, in the order they are played. Opening the list can
// add effects too, so tests look at the last entry, at the growth of the list or at the count of
// one number.
constexpr std::uint32_t RefusedSound = 4;
constexpr std::uint32_t ConfirmSound = 2;
constexpr std::uint32_t PurchaseSound = 209;

// The weapon list holds 100 slots.
constexpr std::size_t WeaponSlots = 100;

// Weapon records of the price given (anyone may equip them).
std::vector<FShopTestRecord>
PricedWeapons(std::initializer_list<std::pair<std::uint8_t, std::uint16_t>> prices)
{
    std::vector<FShopTestRecord> records;
    for (const auto& [number, price] : prices)
    {
        FShopTestRecord record;
        record.Number = number;
        record.Price = price;
        // Members is a bit mask with bit n for member n, so 0x0007 covers members 0 to 2.
        record.Members = 0x0007;
        records.push_back(record);
    }
    return records;
}

// The buy list is running while its owned count is shown: from its first row until it ends.
bool BuyListRunning(const FShopMenu& menu)
{
    return menu.Screen.OwnedCellShown;
}

// A running list is not yet one that takes input: window 5 and the heading layer must be up and
// the zoom at rest in state 0. OpenBuyList hands the menu out only in this state, so presses in
// the tests do not fall into the opening.
bool BuyListReady(const FShopMenu& menu)
{
    return BuyListRunning(menu) && menu.IsWindowShown(5) && menu.IsLayerShown(HeadingLayer) &&
           menu.ZoomState == 0;
}

// Opens shop 0 and enters the buy list with Circle on Buy (the top choice's first entry), then waits for
// its opening to end; null when either does not come.
FShopMenu* OpenBuyList(FShopBench& bench)
{
    // Every step of the list cursor's animation has a frame, so that it moves with its row.
    FMenuData& data = bench.Art.Data;
    // Adds the cursor frames only when frame 348 has no parts. FBuyPictureArt installs its own
    // cursor before OpenBuyList runs, and overwriting it here would change the painted picture.
    // The frames go in before the menu is opened.
    if (data.Sheet.GetFrameParts(348).empty())
        for (const std::int32_t frame : {348, 349, 350, 351})
            PutMenuArtFrame(data, frame, MenuArtPart(0, 16, 16, 16));
    FShopMenu& menu = bench.Open(0);
    // ChosenCommand becoming 2 is the sign that the top choice accepts Circle. The wait is bounded
    // at 200 steps so that a menu that gets stuck fails its test rather than hanging the run.
    for (int k = 0; k < 200 && menu.ChosenCommand != 2; ++k)
        bench.Step();
    if (menu.ChosenCommand != 2)
        return nullptr;
    bench.Press(ShopPad::Circle, 0);
    for (int k = 0; k < 200 && !BuyListReady(menu); ++k)
        bench.Step();
    // The pointer refers to the bench's own menu, so it must not be used after the bench is gone.
    // Callers check it with ASSERT_NE before touching it.
    return BuyListReady(menu) ? &menu : nullptr;
}

// Waits for the question's message and answers it: No as it stands, Yes with Left first.
bool Answer(FShopBench& bench, bool yes)
{
    // Returns false when no question comes within 100 steps or when Left does not bring the
    // pointer to Yes. Callers wrap it in ASSERT_TRUE, since the checks after it mean nothing if no
    // answer was given.
    FShopMenu& menu = bench.Menu();
    for (int k = 0; k < 100 && !menu.MessageShown; ++k)
        bench.Step();
    if (!menu.MessageShown)
        return false;
    // A few frames pass between the message appearing and the first press, so that the answer is
    // not given on the very frame the question comes up.
    bench.Steps(3);
    if (yes)
    {
        bench.Press(ShopPad::Left);
        // Checked before Circle is pressed: if the pointer were still at No, Circle would decline
        // and the caller would look for a purchase that was never confirmed.
        if (!menu.AnswerPointerShown[YesPointer])
            return false;
    }
    bench.Press(ShopPad::Circle, 6);
    return true;
}

// A row drawn bright (both its cells neutral), not dark.
bool IsBright(const FShopRow& row)
{
    // The red of the first corner stands for the cell's shade. Both cells must be neutral, so a
    // row with just one of them darkened counts as dark.
    return row.NameCell.A.Vertices[0].Red == MenuNeutralShade &&
           row.PriceCell.A.Vertices[0].Red == MenuNeutralShade;
}

void PressTimes(FShopBench& bench, std::uint16_t button, int times)
{
    for (int k = 0; k < times; ++k)
        bench.Press(button);
}

// Chooses, pays and answers Yes.
bool BuyChosen(FShopBench& bench)
{
    // Circle opens the question only when the chosen entries cost something in total. With a total
    // of 0 no message comes, and Answer gives up and returns false.
    bench.Press(ShopPad::Circle);
    return Answer(bench, true);
}

std::size_t CountOf(const std::vector<std::uint32_t>& effects, std::uint32_t effect)
{
    // std::count returns a signed difference type; the cast lets the result be compared with
    // unsigned literals without a sign mismatch.
    return static_cast<std::size_t>(std::count(effects.begin(), effects.end(), effect));
}

// --- Choosing quantities ---------------------------------------------------------------------------------

struct FMoneyCase
{
    const char* Name;
    std::uint32_t Money;
    std::uint16_t Price;
    std::uint8_t Chosen; // after three Rights
    bool DarkAfter;      // the row once chosen
};

// A Right is accepted only while the money not yet committed covers one more price. With 250 and a
// price of 100, two presses commit 200, the third finds 50 left and is ignored, and the row turns
// dark. With 1000, three presses leave 700 and the row stays bright.
TEST(ShopBuyingChoosing, RightAddsWhileTheMoneyCoversOneMore)
{
    const std::array<FMoneyCase, 4> cases{{
        {"exactly one price left", 100, 100, 1, true},
        {"two prices and some", 250, 100, 2, true},
        {"short of one price", 99, 100, 0, true},
        {"plenty", 1000, 100, 3, false},
    }};
    for (const FMoneyCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShopBench bench;
        bench.SetRecords(Weapon, PricedWeapons({{1, c.Price}}));
        bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
        bench.SetMoney(c.Money);
        FShopMenu* menu = OpenBuyList(bench);
        ASSERT_NE(menu, nullptr);
        // Before anything is chosen the row's shade already shows affordability: 100 against a
        // price of 100 is bright, 99 is dark.
        EXPECT_EQ(IsBright(menu->Screen.Rows[0]), c.Money >= c.Price);

        PressTimes(bench, ShopPad::Right, 3);
        EXPECT_EQ(menu->BuyCounts[0], c.Chosen);
        EXPECT_EQ(IsBright(menu->Screen.Rows[0]), !c.DarkAfter);
        // The quantity's marks stand beside a row with something chosen.
        EXPECT_EQ(menu->Screen.Rows[0].Marks.empty(), c.Chosen == 0);
        // Nothing is paid before the question.
        EXPECT_EQ(bench.Money(), c.Money);
    }
}

// The money covers exactly one weapon, so the row's shade and the next Right show whether Left
// really returned the price to the remaining money. The second Left is made at a count of 0 and
// must leave it there rather than wrap round.
TEST(ShopBuyingChoosing, LeftTakesBackWhatRightAdded)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 100}}));
    bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
    bench.SetMoney(100);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    bench.Press(ShopPad::Right);
    ASSERT_EQ(menu->BuyCounts[0], 1);
    bench.Press(ShopPad::Left);
    EXPECT_EQ(menu->BuyCounts[0], 0);
    // The money is back: the row is bright again and takes one more.
    EXPECT_TRUE(IsBright(menu->Screen.Rows[0]));
    bench.Press(ShopPad::Left);
    EXPECT_EQ(menu->BuyCounts[0], 0);
    bench.Press(ShopPad::Right);
    EXPECT_EQ(menu->BuyCounts[0], 1);
}

// Held is the count owned before shopping, Rights the number of presses, Chosen how many of them
// may count and HeldAfter the slot's count once paid.
struct FHeldCase
{
    std::uint8_t Held;
    int Rights;
    std::uint8_t Chosen;
    std::uint8_t HeldAfter;
};

// Held plus chosen may reach 99 but not 100. Starting from 97, five presses add only 2, and the
// purchase leaves 99 held and 5000 - 20 = 4980 money. The 5000 is ample at a price of 10, so the
// held count is what stops the presses, not the money.
TEST(ShopBuyingChoosing, HeldAndChosenStayBelowOneHundred)
{
    const std::array<FHeldCase, 4> cases{{
        {97, 5, 2, 99},
        {98, 5, 1, 99},
        {99, 2, 0, 99},
        {0, 3, 3, 3},
    }};
    for (const FHeldCase& c : cases)
    {
        SCOPED_TRACE("held " + std::to_string(c.Held));
        FShopBench bench;
        bench.SetRecords(Weapon, PricedWeapons({{1, 10}}));
        bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
        bench.SetMoney(5000);
        // With a held count of 0 no slot is written at all, so that case also checks that a new
        // item goes to slot 0.
        if (c.Held != 0)
            bench.SetHeld(Weapon, 0, 1, c.Held);
        FShopMenu* menu = OpenBuyList(bench);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->OwnedCount, c.Held);
        PressTimes(bench, ShopPad::Right, c.Rights);
        EXPECT_EQ(menu->BuyCounts[0], c.Chosen);
        // With 99 held nothing can be chosen, so Circle would be refused and BuyChosen would fail;
        // the case ends here.
        if (c.Chosen == 0)
            continue;
        ASSERT_TRUE(BuyChosen(bench));
        EXPECT_EQ(bench.HeldItems(Weapon)[0], 1);
        EXPECT_EQ(bench.HeldCounts(Weapon)[0], c.HeldAfter);
        EXPECT_EQ(bench.Money(), 5000u - 10u * c.Chosen);
    }
}

// --- Paying and leaving ----------------------------------------------------------------------------------

TEST(ShopBuyingPaying, CircleWithNothingChosenRefusesAndStays)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 10}}));
    bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
    bench.SetMoney(500);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    // Opening the list may have played effects already. Taking the count first lets the test
    // demand exactly one new effect from Circle, the refusal.
    const std::size_t before = bench.Harness.Sound.Effects().size();
    bench.Press(ShopPad::Circle, 20);
    const std::vector<std::uint32_t> effects = bench.Harness.Sound.Effects();
    ASSERT_EQ(effects.size(), before + 1);
    EXPECT_EQ(effects.back(), RefusedSound);
    EXPECT_TRUE(BuyListRunning(*menu));
    EXPECT_FALSE(menu->MessageShown);
    EXPECT_FALSE(menu->IsWindowShown(MessageWindow));
    EXPECT_TRUE(menu->IsLayerShown(HeadingLayer));
}

TEST(ShopBuyingPaying, CrossWithNothingChosenLeavesWithoutAQuestion)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 10}}));
    bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
    bench.SetMoney(500);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    bench.Press(ShopPad::Cross, 0);
    bool asked = false;
    // Each of the four frames is looked at separately, so a question that flashed up for a single
    // frame would still be caught.
    for (int k = 0; k < 4; ++k)
    {
        bench.Step();
        asked = asked || menu->MessageShown || menu->IsWindowShown(MessageWindow);
    }
    EXPECT_FALSE(asked);
    EXPECT_FALSE(BuyListRunning(*menu));
    // Back at the top choice, the buy screen's windows closed.
    EXPECT_FALSE(menu->IsWindowShown(2));
    EXPECT_FALSE(menu->IsWindowShown(5));
    EXPECT_EQ(bench.Money(), 500u);
}

// Circle looks at the total cost, not at the number of items chosen. Two free weapons total 0 and
// are refused; adding one at 50 makes the total 50, after which the free ones are delivered as
// well, and 500 falls to 450.
TEST(ShopBuyingPaying, FreeEntriesAreBoughtOnlyWithOneThatCosts)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 0}, {2, 50}}));
    bench.SetStock(0, std::array<std::uint8_t, 2>{1, 2}, {}, {});
    bench.SetMoney(500);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    PressTimes(bench, ShopPad::Right, 2);
    ASSERT_EQ(menu->BuyCounts[0], 2);
    // A total of 0 is not a purchase.
    bench.Press(ShopPad::Circle, 20);
    EXPECT_EQ(bench.Harness.Sound.Effects().back(), RefusedSound);
    EXPECT_FALSE(menu->MessageShown);
    EXPECT_EQ(bench.HeldItems(Weapon)[0], 0);

    bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Right);
    ASSERT_EQ(menu->BuyCounts[1], 1);
    ASSERT_TRUE(BuyChosen(bench));
    EXPECT_EQ(bench.Money(), 450u);
    EXPECT_EQ(bench.HeldItems(Weapon)[0], 1);
    EXPECT_EQ(bench.HeldCounts(Weapon)[0], 2);
    EXPECT_EQ(bench.HeldItems(Weapon)[1], 2);
    EXPECT_EQ(bench.HeldCounts(Weapon)[1], 1);
}

// Cross asks before throwing a choice away. No must return to the same list with the count,
// windows, cursor and heading as they were; Yes leaves the list without paying and without
// delivering anything.
TEST(ShopBuyingPaying, CrossWithSomethingChosenAndNoKeepsTheChoice)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 100}}));
    bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
    bench.SetMoney(200);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    bench.Press(ShopPad::Right);
    bench.Press(ShopPad::Cross, 0);
    ASSERT_TRUE(Answer(bench, false));
    bench.Steps(2);
    EXPECT_TRUE(BuyListRunning(*menu));
    EXPECT_EQ(menu->BuyCounts[0], 1);
    EXPECT_TRUE(menu->Screen.Shown);
    EXPECT_TRUE(menu->IsWindowShown(2));
    EXPECT_TRUE(menu->ListCursor.Shown);
    EXPECT_TRUE(menu->IsLayerShown(HeadingLayer));
    EXPECT_EQ(bench.Money(), 200u);
    // The remaining money is what it was: one more fits, a third does not.
    PressTimes(bench, ShopPad::Right, 2);
    EXPECT_EQ(menu->BuyCounts[0], 2);

    // Cross and Yes: the screen ends and nothing is bought.
    bench.Press(ShopPad::Cross, 0);
    ASSERT_TRUE(Answer(bench, true));
    bench.Steps(2);
    EXPECT_FALSE(BuyListRunning(*menu));
    EXPECT_EQ(bench.Money(), 200u);
    EXPECT_EQ(bench.HeldItems(Weapon)[0], 0);
    // Leaving with Yes and paying with Yes go through the same question helper, so the absence of
    // the purchase sound is a further sign that the leaving path was taken.
    EXPECT_EQ(CountOf(bench.Harness.Sound.Effects(), PurchaseSound), 0u);
}

// Circle hides the list while its question is up, so No has to bring back the screen, the rows,
// the scroll bar and the heading layer. The test looks at both states, and the count of 1 and the
// unspent 200 must survive.
TEST(ShopBuyingPaying, CircleAndNoKeepsTheChoiceAndRedrawsTheList)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 100}}));
    bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
    bench.SetMoney(200);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    bench.Press(ShopPad::Right);
    bench.Press(ShopPad::Circle, 0);
    bench.Step();
    // The question stands over a hidden screen with its total.
    EXPECT_FALSE(menu->Screen.Shown);
    EXPECT_FALSE(menu->IsWindowShown(2));
    EXPECT_FALSE(menu->ScrollBar.Shown);
    EXPECT_FALSE(menu->IsLayerShown(HeadingLayer));
    EXPECT_FALSE(menu->Screen.CostDigits.empty());
    ASSERT_TRUE(Answer(bench, false));
    bench.Steps(2);
    EXPECT_TRUE(BuyListRunning(*menu));
    EXPECT_TRUE(menu->Screen.Shown);
    EXPECT_TRUE(menu->Screen.Rows[0].Shown);
    EXPECT_TRUE(menu->ScrollBar.Shown);
    EXPECT_TRUE(menu->IsLayerShown(HeadingLayer));
    EXPECT_EQ(menu->BuyCounts[0], 1);
    EXPECT_EQ(bench.Money(), 200u);
}

// Two weapons at 100 and three at 30 cost 290, which leaves 710. The two new items fill the first
// two free slots in stock order.
TEST(ShopBuyingPaying, ThePurchasePlaysItsSoundAndPays)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 100}, {2, 30}}));
    bench.SetStock(0, std::array<std::uint8_t, 2>{1, 2}, {}, {});
    bench.SetMoney(1000);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    PressTimes(bench, ShopPad::Right, 2);
    bench.Press(ShopPad::Down);
    PressTimes(bench, ShopPad::Right, 3);
    bench.Press(ShopPad::Circle, 1);
    // The effects are read right after Circle and before the answer, because answering may add
    // sounds of its own and the confirm sound would then no longer be last.
    const std::vector<std::uint32_t> atCircle = bench.Harness.Sound.Effects();
    ASSERT_FALSE(atCircle.empty());
    EXPECT_EQ(atCircle.back(), ConfirmSound);
    ASSERT_TRUE(Answer(bench, true));
    bench.Steps(2);
    const std::vector<std::uint32_t> effects = bench.Harness.Sound.Effects();
    EXPECT_EQ(CountOf(effects, PurchaseSound), 1u);
    EXPECT_FALSE(BuyListRunning(*menu));
    EXPECT_EQ(bench.Money(), 1000u - 200u - 90u);
    EXPECT_EQ(bench.HeldItems(Weapon)[0], 1);
    EXPECT_EQ(bench.HeldCounts(Weapon)[0], 2);
    EXPECT_EQ(bench.HeldItems(Weapon)[1], 2);
    EXPECT_EQ(bench.HeldCounts(Weapon)[1], 3);
}

// Money is what the player has before buying one weapon at 100, After what the game state must
// hold once the purchase is written.
struct FClampCase
{
    std::uint32_t Money;
    std::uint32_t After;
};

// The limit of 9999999 applies to the result after the price is taken off. 12000000 - 100 is still
// above it and is cut to 9999999, while 10000050 - 100 = 9999950 fits. Cutting first and paying
// afterwards would give 9999899 in the second case and fail it.
TEST(ShopBuyingPaying, TheMoneyWrittenStaysAtMostNineMillionAndSome)
{
    const std::array<FClampCase, 3> cases{{
        {12000000, 9999999},
        {10000050, 9999950},
        {5000, 4900},
    }};
    for (const FClampCase& c : cases)
    {
        SCOPED_TRACE(c.Money);
        FShopBench bench;
        bench.SetRecords(Weapon, PricedWeapons({{1, 100}}));
        bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
        bench.SetMoney(c.Money);
        ASSERT_NE(OpenBuyList(bench), nullptr);
        bench.Press(ShopPad::Right);
        ASSERT_TRUE(BuyChosen(bench));
        EXPECT_EQ(bench.Money(), c.After);
    }
}

// Delivery goes to each slot that names the item, not just to the first one. Slot 0 rises from 3
// to 5, and slot 4 would rise from 98 to 100 but stops at 99. The owned count, and with it the
// room for choosing, comes from slot 0. Slot 1 must stay empty, since an item already held needs
// no new slot.
TEST(ShopBuyingPaying, AnItemHeldInTwoSlotsRaisesBoth)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{5, 10}}));
    bench.SetStock(0, std::array<std::uint8_t, 1>{5}, {}, {});
    bench.SetMoney(1000);
    bench.SetHeld(Weapon, 0, 5, 3);
    bench.SetHeld(Weapon, 4, 5, 98);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    // The owned count is the first slot's.
    EXPECT_EQ(menu->OwnedCount, 3);
    PressTimes(bench, ShopPad::Right, 2);
    ASSERT_TRUE(BuyChosen(bench));
    EXPECT_EQ(bench.HeldCounts(Weapon)[0], 5);
    EXPECT_EQ(bench.HeldCounts(Weapon)[4], 99);
    EXPECT_EQ(bench.HeldItems(Weapon)[1], 0);
}

// The stock of three categories appears as one list of three rows, and choosing one of each costs
// 10 + 20 + 5 = 35. Each item must land in slot 0 of its own category's list, which would fail if
// the categories were mixed up on delivery.
TEST(ShopBuyingPaying, EachCategoryGoesToItsOwnList)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{3, 10}}));
    FShopTestRecord ring;
    ring.Number = 4;
    ring.Price = 20;
    bench.SetRecords(Accessory, std::array<FShopTestRecord, 1>{ring});
    FShopTestRecord potion;
    potion.Number = 6;
    potion.Price = 5;
    bench.SetRecords(Item, std::array<FShopTestRecord, 1>{potion});
    bench.SetStock(0, std::array<std::uint8_t, 1>{3}, std::array<std::uint8_t, 1>{4},
                   std::array<std::uint8_t, 1>{6});
    bench.SetMoney(1000);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->StockCount, 3);
    for (int row = 0; row < 3; ++row)
    {
        bench.Press(ShopPad::Right);
        // The last pass also presses Down on the third row. It moves only the cursor and leaves
        // the counts alone, so Circle afterwards still pays for the three chosen items.
        bench.Press(ShopPad::Down);
    }
    ASSERT_TRUE(BuyChosen(bench));
    EXPECT_EQ(bench.Money(), 965u);
    for (const auto& [category, item] :
         std::array<std::pair<std::uint8_t, std::uint8_t>, 3>{{{Weapon, 3}, {Accessory, 4}, {Item, 6}}})
    {
        EXPECT_EQ(bench.HeldItems(category)[0], item);
        EXPECT_EQ(bench.HeldCounts(category)[0], 1);
    }
}

// --- Full lists --------------------------------------------------------------------------------------------

// Fills the weapon list with weapons 100-199, one each.
void FillWeaponList(FShopBench& bench)
{
    // Slot k holds item 100 + k, so a test can tell from the number which slot it belongs to:
    // weapon 150 sits in slot 50. The highest number, 199, still fits a byte, and the low numbers
    // used for new items do not occur in the list.
    for (std::size_t k = 0; k < WeaponSlots; ++k)
        bench.SetHeld(Weapon, k, static_cast<std::uint8_t>(100 + k), 1);
}

// In an otherwise full list, slot 37 holds EmptyItem at count 0 and must be found as the free one.
// Both copies go into that single slot, 100 falls to 80, and the neighbouring slots keep items 136
// and 138.
TEST(ShopBuyingFullList, ASlotEmptiedToNoItemTakesThePurchase)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 10}}));
    bench.SetStock(0, std::array<std::uint8_t, 1>{1}, {}, {});
    bench.SetMoney(100);
    FillWeaponList(bench);
    bench.SetHeld(Weapon, 37, EmptyItem, 0);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->CanTakeItem(Weapon, 1));
    PressTimes(bench, ShopPad::Right, 2);
    ASSERT_EQ(menu->BuyCounts[0], 2);
    ASSERT_TRUE(BuyChosen(bench));
    EXPECT_EQ(bench.Money(), 80u);
    EXPECT_EQ(bench.HeldItems(Weapon)[37], 1);
    EXPECT_EQ(bench.HeldCounts(Weapon)[37], 2);
    EXPECT_EQ(bench.HeldItems(Weapon)[36], 136);
    EXPECT_EQ(bench.HeldItems(Weapon)[38], 138);
}

// With no free slot, a new item is dark and cannot be chosen even though the money covers it.
// Weapon 150 is already held in slot 50, so buying it only raises that slot from 1 to 2 and needs
// no free one.
TEST(ShopBuyingFullList, AnItemWithoutRoomCannotBeChosen)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 10}, {150, 10}}));
    bench.SetStock(0, std::array<std::uint8_t, 2>{1, 150}, {}, {});
    bench.SetMoney(100);
    FillWeaponList(bench);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->CanTakeItem(Weapon, 1));
    // Weapon 150 is held: its slot takes more.
    EXPECT_TRUE(menu->CanTakeItem(Weapon, 150));
    EXPECT_FALSE(IsBright(menu->Screen.Rows[0]));
    EXPECT_TRUE(IsBright(menu->Screen.Rows[1]));

    bench.Press(ShopPad::Right);
    EXPECT_EQ(menu->BuyCounts[0], 0);
    // The Right before this was ignored, so the total is 0 and Circle is refused in the same way
    // as with nothing chosen.
    bench.Press(ShopPad::Circle, 20);
    EXPECT_EQ(bench.Harness.Sound.Effects().back(), RefusedSound);
    EXPECT_FALSE(menu->MessageShown);

    bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Right);
    ASSERT_EQ(menu->BuyCounts[1], 1);
    ASSERT_TRUE(BuyChosen(bench));
    EXPECT_EQ(bench.Money(), 90u);
    EXPECT_EQ(bench.HeldItems(Weapon)[50], 150);
    EXPECT_EQ(bench.HeldCounts(Weapon)[50], 2);
    // Goes through the whole list to make sure the refused weapon 1 did not replace an item in
    // some slot.
    for (std::size_t k = 0; k < WeaponSlots; ++k)
        ASSERT_NE(bench.HeldItems(Weapon)[k], 1) << "slot " << k;
}

// Free slots are counted against what is already chosen, not only against what is held. Otherwise
// weapons 1 and 2 could both be chosen for the one free slot 60, and one of them would be paid for
// without a place to go.
TEST(ShopBuyingFullList, TheLastFreeSlotGoesToOneNewItem)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 10}, {2, 10}, {150, 10}}));
    bench.SetStock(0, std::array<std::uint8_t, 3>{1, 2, 150}, {}, {});
    bench.SetMoney(100);
    FillWeaponList(bench);
    bench.SetHeld(Weapon, 60, EmptyItem, 0);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(IsBright(menu->Screen.Rows[1]));
    bench.Press(ShopPad::Right);
    ASSERT_EQ(menu->BuyCounts[0], 1);
    // Weapon 1 takes the free slot: weapon 2 has none left, the held weapon 150 still has its own.
    EXPECT_FALSE(IsBright(menu->Screen.Rows[1]));
    EXPECT_TRUE(IsBright(menu->Screen.Rows[2]));
    bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Right);
    EXPECT_EQ(menu->BuyCounts[1], 0);
    // Taking weapon 1 back frees the slot for weapon 2.
    bench.Press(ShopPad::Up);
    bench.Press(ShopPad::Left);
    EXPECT_TRUE(IsBright(menu->Screen.Rows[1]));
    bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Right);
    ASSERT_EQ(menu->BuyCounts[1], 1);
    // The claim has moved to the other weapon: with weapon 2 chosen, it is now weapon 1's row that
    // goes dark.
    EXPECT_FALSE(IsBright(menu->Screen.Rows[0]));
    ASSERT_TRUE(BuyChosen(bench));
    EXPECT_EQ(bench.Money(), 90u);
    EXPECT_EQ(bench.HeldItems(Weapon)[60], 2);
    EXPECT_EQ(bench.HeldCounts(Weapon)[60], 1);
}

// A slot whose count fell to 0 holds nothing, whatever its item byte: it is the one free slot, for the
// item it names as for any other, so only one of the two new items can be chosen and none is lost.
TEST(ShopBuyingFullList, ASlotAtCountZeroIsFreeForOneNewItemOnly)
{
    FShopBench bench;
    bench.SetRecords(Weapon, PricedWeapons({{1, 10}, {2, 10}}));
    bench.SetStock(0, std::array<std::uint8_t, 2>{1, 2}, {}, {});
    bench.SetMoney(100);
    FillWeaponList(bench);
    // Slot 40 names weapon 2 at count 0. If that byte were taken as holding weapon 2, both rows
    // could be chosen and would end up competing for the same slot.
    bench.SetHeld(Weapon, 40, 2, 0);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(IsBright(menu->Screen.Rows[0]));
    EXPECT_TRUE(IsBright(menu->Screen.Rows[1]));
    bench.Press(ShopPad::Right);
    ASSERT_EQ(menu->BuyCounts[0], 1);
    EXPECT_FALSE(IsBright(menu->Screen.Rows[1]));
    bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Right);
    EXPECT_EQ(menu->BuyCounts[1], 0);
    ASSERT_TRUE(BuyChosen(bench));
    EXPECT_EQ(bench.Money(), 90u);
    // Weapon 1 overwrites the leftover item byte, and the count starts from 0, so one purchase
    // gives exactly 1.
    EXPECT_EQ(bench.HeldItems(Weapon)[40], 1);
    EXPECT_EQ(bench.HeldCounts(Weapon)[40], 1);
}

// --- Moving and scrolling ------------------------------------------------------------------------------

struct FScrollCase
{
    std::uint8_t Stock;
    int Downs;
    std::int32_t ThumbY;      // the scroll bar's top on screen
    std::int32_t ThumbHeight; // and its height
    std::size_t EntryAtRow7;  // the entry Right on row 7 chooses (48: none)
};

// The cursor moves down to row 7, and after that the list scrolls until its last entry stands
// there. With 20 entries the top entry ends at 12, so row 7 holds entry 12 + 7 = 19; with 9
// entries it ends at 1 and row 7 holds entry 8. With 3 entries the cursor still goes to row 7, but
// nothing scrolls and the row is empty.
TEST(ShopBuyingScrolling, DownStopsAtRowSevenAndScrollsOnlyALongList)
{
    const std::array<FScrollCase, 3> cases{{
        {3, 10, 50, 100, 48},
        {20, 30, 90, 60, 19},
        {9, 12, 90, 60, 8},
    }};
    for (const FScrollCase& c : cases)
    {
        SCOPED_TRACE("stock of " + std::to_string(c.Stock));
        FShopBench bench;
        std::vector<std::uint8_t> stock;
        std::vector<FShopTestRecord> records;
        for (std::uint8_t k = 1; k <= c.Stock; ++k)
        {
            stock.push_back(k);
            records.push_back({k, 0x0007, 10});
        }
        bench.SetRecords(Weapon, records);
        bench.SetStock(0, stock, {}, {});
        bench.SetMoney(1000);
        FShopMenu* menu = OpenBuyList(bench);
        ASSERT_NE(menu, nullptr);
        const std::int32_t cursorTop = menu->ListCursor.Packet.CameraVertices[0][1];
        PressTimes(bench, ShopPad::Down, c.Downs);
        // Rows are 13 lines apart, so seven rows down is 91 lines below the start. Comparing with
        // the position taken at opening keeps the cursor's own offset out of the check.
        EXPECT_EQ(menu->ListCursor.Packet.CameraVertices[0][1] - cursorTop, 7 * 13);
        // Camera coordinates count from the middle of the 320 by 224 screen, so 112 comes off the
        // screen line. In the two long cases the thumb ends at 90 + 60 = 150, the same bottom as
        // the full bar at 50 + 100.
        EXPECT_EQ(menu->ScrollBar.Packet.CameraVertices[0][1], c.ThumbY - 112);
        EXPECT_EQ(menu->ScrollBar.Packet.CameraVertices[2][1] - menu->ScrollBar.Packet.CameraVertices[0][1],
                  c.ThumbHeight);
        bench.Press(ShopPad::Right);
        // Looks at each stock entry, not only the expected one, so a Right that landed on the
        // wrong entry is noticed. For the short list the expected index matches none of them, and
        // each count must be 0.
        for (std::size_t i = 0; i < ShopStockEntries; ++i)
            EXPECT_EQ(menu->BuyCounts[i], i == c.EntryAtRow7 ? 1 : 0) << "entry " << i;
        // A short list's rows past its end show nothing.
        const std::size_t shownRows =
            static_cast<std::size_t>(std::count_if(menu->Screen.Rows.begin(), menu->Screen.Rows.end(),
                                                   [](const FShopRow& row) { return row.Shown; }));
        EXPECT_EQ(shownRows, std::min<std::size_t>(c.Stock, ShopRowCount));
    }
}

// With 12 entries, 11 presses of Down use 7 for the cursor and 4 for scrolling. Going back takes
// 11 as well, so the last 4 of the 15 presses of Up check that the list stops at the top. Right
// then has to choose entry 0, which shows that the list itself scrolled back and not just the
// cursor and bar.
TEST(ShopBuyingScrolling, UpScrollsBackToTheFirstEntryAndStops)
{
    FShopBench bench;
    std::vector<std::uint8_t> stock;
    std::vector<FShopTestRecord> records;
    for (std::uint8_t k = 1; k <= 12; ++k)
    {
        stock.push_back(k);
        records.push_back({k, 0x0007, 10});
    }
    bench.SetRecords(Weapon, records);
    bench.SetStock(0, stock, {}, {});
    bench.SetMoney(1000);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    const std::int32_t cursorTop = menu->ListCursor.Packet.CameraVertices[0][1];
    PressTimes(bench, ShopPad::Down, 11);
    PressTimes(bench, ShopPad::Up, 15);
    EXPECT_EQ(menu->ListCursor.Packet.CameraVertices[0][1], cursorTop);
    EXPECT_EQ(menu->ScrollBar.Packet.CameraVertices[0][1], 50 - 112);
    bench.Press(ShopPad::Right);
    EXPECT_EQ(menu->BuyCounts[0], 1);
}

// --- What the entry under the cursor shows
// ------------------------------------------------------------------

std::array<int, 3> ColourOf(const FGpuPacket& packet)
{
    return {packet.Vertices[0].Red, packet.Vertices[0].Green, packet.Vertices[0].Blue};
}

// Weapons 9 (kind 2, value 12; members 0 and 2 equip it) and 11 (value 40).
void SetComparedWeapons(FShopBench& bench)
{
    std::vector<FShopTestRecord> records(2);
    // After number, member mask and price come the kind, the accessory value, the weapon value and
    // the accessory group. The mask 0x0005 has bits 0 and 2 set, so member 1 may not equip weapon
    // 9.
    records[0] = {9, 0x0005, 60, 2, 0, 12, 0};
    records[1] = {11, 0x0007, 90, 2, 0, 40, 0};
    bench.SetRecords(Weapon, records);
}

// One weapon on sale shows three situations at once: member 0 gains, member 1 already wears it and
// gets a mark instead of a box, and member 2 loses. The boxes follow the record's member mask, and
// there is no fourth box.
TEST(ShopBuyingEntry, MembersBoxesDifferencesAndFittedMarks)
{
    FShopBench bench;
    SetComparedWeapons(bench);
    bench.SetStock(0, std::array<std::uint8_t, 1>{9}, {}, {});
    bench.SetMoney(1000);
    FGameState& state = bench.Harness.Record.State;
    // Member 0: base 7 with nothing fitted; member 1 has weapon 9; member 2 weapon 11.
    CharacterRecordOf(state, 0)[88] = 7;
    CharacterRecordOf(state, 1)[106] = 9;
    CharacterRecordOf(state, 2)[106] = 11;
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    const FShopScreen& screen = menu->Screen;

    EXPECT_TRUE(screen.BoxShown[0]);
    EXPECT_FALSE(screen.BoxShown[1]);
    EXPECT_TRUE(screen.BoxShown[2]);
    EXPECT_FALSE(screen.BoxShown[3]);

    // Member 1's fitted mark: frame 14 beside box 1 (at 16 + 26), on line 180.
    ASSERT_EQ(screen.FittedMarks.size(), 1u);
    EXPECT_EQ(screen.FittedMarks[0].Vertices[0].X, 42 + 14 + 14 % 16);
    EXPECT_EQ(screen.FittedMarks[0].Vertices[0].Y, 180 + 14 / 16);

    // Member 0 goes from 7 to 7 + 12: 12 up, in red; member 2 from 40 to 12: 28 down, in blue.
    const std::vector<FGpuPacket>& gain = screen.Differences[0][0];
    ASSERT_EQ(gain.size(), 2u);
    EXPECT_EQ(gain[0].Vertices[0].X, 73 + 8);
    EXPECT_EQ(gain[1].Vertices[0].X, 73 + 16);
    const std::vector<FGpuPacket>& loss = screen.Differences[0][2];
    ASSERT_EQ(loss.size(), 2u);
    // Members' columns are 26 apart, which puts the first digit of member 2's 28 at 52 + 73 + 8 =
    // 133.
    EXPECT_EQ(loss[0].Vertices[0].X, 2 * 26 + 73 + 8);
    for (const FGpuPacket& packet : gain)
    {
        EXPECT_EQ(packet.Vertices[0].Y, 190);
        // On the PlayStation GPU, a set bit 0 in a textured primitive's command makes it ignore
        // the packet's colour. It has to be clear here, or the red tint would not be seen.
        EXPECT_EQ(packet.Code & 1, 0);
        EXPECT_EQ(ColourOf(packet), (std::array<int, 3>{128, 64, 64}));
    }
    for (const FGpuPacket& packet : loss)
        EXPECT_EQ(ColourOf(packet), (std::array<int, 3>{64, 64, 128}));
    // A weapon leaves the accessory value alone, and member 1 has no change to show, so both
    // places must hold no packets at all rather than a drawn 0.
    EXPECT_TRUE(screen.Differences[1][0].empty());
    EXPECT_TRUE(screen.Differences[0][1].empty());
}

// The name cell is placed from the screen's middle, so 44 and 18 become -116 and -94. Moving the
// cursor must refresh the owned count: weapon 9 is not held and gives 0, weapon 11 lies in slot 2
// with 42, which also shows that the search goes beyond the first slot.
TEST(ShopBuyingEntry, OwnedCountAndDescriptionCells)
{
    FShopBench bench;
    SetComparedWeapons(bench);
    bench.SetStock(0, std::array<std::uint8_t, 2>{9, 11}, {}, {});
    bench.SetMoney(1000);
    bench.SetHeld(Weapon, 2, 11, 42);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    const FShopScreen& screen = menu->Screen;
    EXPECT_EQ(menu->OwnedCount, 0);
    EXPECT_TRUE(screen.NameCellShown);
    const auto& name = screen.NameCell.A;
    EXPECT_EQ(name.CameraVertices[0][0], 44 - 160);
    EXPECT_EQ(name.CameraVertices[0][1], 18 - 112);
    EXPECT_EQ(name.Vertices[0].V, 78);
    EXPECT_EQ(name.Vertices[2].V, 78 + 13);

    bench.Press(ShopPad::Down);
    EXPECT_EQ(menu->OwnedCount, 42);
    EXPECT_TRUE(screen.OwnedCellShown);
    const auto& owned = screen.OwnedCell.A;
    EXPECT_EQ(owned.CameraVertices[0][0], 248 - 160);
    EXPECT_EQ(owned.CameraVertices[0][1], 142 - 112);
    EXPECT_EQ(owned.CameraVertices[1][0] - owned.CameraVertices[0][0], screen.OwnedCell.Width);
    EXPECT_EQ(owned.Vertices[0].V, 180);
    // The cell has to sample the place its image was uploaded to. Texture pages start every 64
    // video memory units and one unit holds four 4-bit texels, so an image at X 408 starts 24
    // units into its page, which is U 96; its Y of 180 is V 180.
    EXPECT_EQ(owned.Vertices[0].U, 96);
    // The count's image went to (408, 180).
    EXPECT_EQ(menu->MiddleTextImage.X, 408);
    EXPECT_EQ(menu->MiddleTextImage.Y, 180);
}

// BuyListRunning relies on OwnedCellShown, so leaving must clear it. The list is then opened a
// second time to show that the first visit left nothing behind that blocks it.
TEST(ShopBuyingEntry, TheScreenEndsWithTheOwnedCountHidden)
{
    FShopBench bench;
    SetComparedWeapons(bench);
    bench.SetStock(0, std::array<std::uint8_t, 1>{9}, {}, {});
    bench.SetMoney(1000);
    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    bench.Press(ShopPad::Cross, 3);
    EXPECT_FALSE(menu->Screen.OwnedCellShown);
    // Back in the top choice: the next Circle on Buy opens the list again.
    for (int k = 0; k < 60 && menu->ChosenCommand != 2; ++k)
        bench.Step();
    ASSERT_EQ(menu->ChosenCommand, 2);
    bench.Press(ShopPad::Circle, 0);
    for (int k = 0; k < 200 && !BuyListReady(*menu); ++k)
        bench.Step();
    EXPECT_TRUE(BuyListReady(*menu));
}

// --- Comparing equipment -------------------------------------------------------------------------------

struct FCompareCase
{
    const char* Name;
    std::int32_t Member;
    std::uint8_t Category;
    std::uint8_t Candidate;
    std::array<std::uint8_t, 4> Fitted; // member 4's weapon slots, a weapon at 106, or the accessories
    // The expected changes of the two values. Inside the struct these names hide the category
    // constants, while in the test body plain Weapon is the category and c.Weapon is the expected
    // change.
    FShopValueChange Weapon;
    FShopValueChange Accessory;
};

// Weapons: 1 kind 2 value 10, 2 kind 5 value 20, 3 kind 2 value 5, 4 kind 1 value 8, 9 kind 2 value 12,
// 10 kind 5 value 30, 11 kind 3 value 40, 12 kind 2 value 1. Accessories (value, group): 10 (5, 1),
// 11 (3, 2), 12 (4, 3), 13 (4, 0), 14 (2, 0), 20 (9, 3), 21 (9, 0), 22 (1, 0); the table ends at 200.
void SetComparedTables(FShopBench& bench)
{
    std::vector<FShopTestRecord> weapons;
    for (const auto& [number, kind, value] : std::array<std::array<std::uint8_t, 3>, 8>{{{1, 2, 10},
                                                                                         {2, 5, 20},
                                                                                         {3, 2, 5},
                                                                                         {4, 1, 8},
                                                                                         {9, 2, 12},
                                                                                         {10, 5, 30},
                                                                                         {11, 3, 40},
                                                                                         {12, 2, 1}}})
        weapons.push_back({number, 0xFFFF, 10, kind, 0, value, 0});
    bench.SetRecords(Weapon, weapons);
    std::vector<FShopTestRecord> accessories;
    for (const auto& [number, value, group] : std::array<std::array<std::uint8_t, 3>, 8>{{{10, 5, 1},
                                                                                          {11, 3, 2},
                                                                                          {12, 4, 3},
                                                                                          {13, 4, 0},
                                                                                          {14, 2, 0},
                                                                                          {20, 9, 3},
                                                                                          {21, 9, 0},
                                                                                          {22, 1, 0}}})
        accessories.push_back({number, 0xFFFF, 10, 0, value, 0, group});
    // Built directly so that the table's last number can be set to 200. This is what leaves item
    // 255 without a record in the case that fits it to a slot.
    bench.Art.Data.Accessories = BuildShopTable(accessories, Accessory, 200);
}

// Member 4 has four weapon slots, with values 10, 20, 5 and 8 here. Candidate 9 replaces both
// slots of kind 2: 43 becomes 12 + 20 + 12 + 8 = 52, up 9; candidate 12 gives 30, down 13. Other
// members have one weapon and the kind does not matter. An accessory replaces the slots of its own
// group, so 20 raises two slots from 4 to 9, up 10. If no slot shares the group, or the group is
// 0, it replaces one slot of the lowest value.
TEST(ShopBuyingCompare, WeaponAndAccessoryChanges)
{
    using C = FShopValueChange;
    const std::array<FCompareCase, 17> cases{{
        {"member 4: every slot of the kind takes it", 4, Weapon, 9, {1, 2, 3, 4}, C{9, false}, C{}},
        {"member 4: kind 5 is never replaced", 4, Weapon, 10, {1, 2, 3, 4}, C{}, C{}},
        {"member 4: no slot of the kind", 4, Weapon, 11, {1, 2, 3, 4}, C{}, C{}},
        {"member 4: a weaker weapon", 4, Weapon, 12, {1, 2, 3, 4}, C{13, true}, C{}},
        {"member 0: base and weapon", 0, Weapon, 9, {1, 0, 0, 0}, C{2, false}, C{}},
        {"member 0: a weaker weapon", 0, Weapon, 12, {1, 0, 0, 0}, C{9, true}, C{}},
        {"member 0: any kind", 0, Weapon, 2, {1, 0, 0, 0}, C{10, false}, C{}},
        {"member 0: the same weapon", 0, Weapon, 1, {1, 0, 0, 0}, C{}, C{}},
        {"group of slot 2", 0, Accessory, 20, {10, 11, 12, 0}, C{}, C{5, false}},
        {"group 0: the weakest slot", 0, Accessory, 21, {10, 11, 12, 0}, C{}, C{6, false}},
        {"a group no slot has", 0, Accessory, 20, {10, 11, 13, 0}, C{}, C{6, false}},
        {"weakest of equals: the later slot", 0, Accessory, 21, {13, 12, 14, 0}, C{}, C{7, false}},
        {"weakest of two equal lowest", 0, Accessory, 21, {14, 14, 13, 0}, C{}, C{7, false}},
        {"a weaker accessory", 0, Accessory, 22, {10, 11, 12, 0}, C{}, C{2, true}},
        {"the group in two slots", 0, Accessory, 20, {12, 11, 12, 0}, C{}, C{10, false}},
        {"a slot without a record", 0, Accessory, 20, {12, 11, 255, 0}, C{}, C{5, false}},
        {"items compare nothing", 0, Item, 9, {1, 2, 3, 4}, C{}, C{}},
    }};
    for (const FCompareCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FShopBench bench;
        SetComparedTables(bench);
        FMutableByteSpan record = CharacterRecordOf(bench.Harness.Record.State, c.Member);
        // Base values for weapon and accessory. They are on both sides of a comparison and cancel
        // out, so they are set to non-zero numbers to show up if one side left them out.
        record[88] = 7;
        record[89] = 10;
        // Writes only the fields the case is about: four weapon slots from byte 111 for member 4,
        // the single weapon at 106 for others, or three accessory slots from byte 116. In the
        // accessory cases the fourth number in Fitted is not used.
        if (c.Category == Weapon && c.Member == 4)
            std::copy(c.Fitted.begin(), c.Fitted.end(), record.begin() + 111);
        else if (c.Category == Weapon)
            record[106] = c.Fitted[0];
        else
            std::copy_n(c.Fitted.begin(), 3, record.begin() + 116);
        // The menu only has to be open for this; CompareEquipment is called directly and needs
        // neither stock nor a running buy list.
        FShopMenu& menu = bench.Open(0);
        const std::array<FShopValueChange, 2> changes =
            menu.CompareEquipment(c.Candidate, c.Category, c.Member);
        EXPECT_EQ(changes[0].Amount, c.Weapon.Amount);
        EXPECT_EQ(changes[0].WentDown, c.Weapon.WentDown);
        EXPECT_EQ(changes[1].Amount, c.Accessory.Amount);
        EXPECT_EQ(changes[1].WentDown, c.Accessory.WentDown);
    }
}

TEST(ShopBuyingCompare, MembersWithoutARecordReadZero)
{
    FShopBench bench;
    SetComparedTables(bench);
    FShopMenu& menu = bench.Open(0);
    // No character record lies at these numbers: every field reads 0 and only the candidate counts.
    for (const std::int32_t member : {-1, 60, 1000000})
    {
        SCOPED_TRACE(member);
        // With base and fitted items read as 0, the difference is the candidate's own value: 12
        // for weapon 9 and 9 for accessory 21, which finds its weakest slot at 0.
        EXPECT_EQ(menu.CompareEquipment(9, Weapon, member)[0], (FShopValueChange{12, false}));
        EXPECT_EQ(menu.CompareEquipment(21, Accessory, member)[1], (FShopValueChange{9, false}));
    }
}

TEST(ShopBuyingCompare, WithoutAGameStateNothingBreaks)
{
    FShopBench bench;
    SetComparedTables(bench);
    bench.SetStock(0, std::array<std::uint8_t, 1>{9}, {}, {});
    // Cleared before Open, so the menu runs without a state from its first frame. The calls below
    // would crash if one of them followed the pointer without checking it.
    bench.Harness.Services.GameState = nullptr;
    FShopMenu& menu = bench.Open(0);
    EXPECT_FALSE(menu.CanTakeItem(Weapon, 9));
    EXPECT_EQ(menu.CompareEquipment(9, Weapon, 0)[0], (FShopValueChange{12, false}));
    // A count is put in by hand so that CompletePurchase has something to deliver and really
    // reaches the point where it would need the held list.
    menu.BuyCounts[0] = 1;
    menu.CompletePurchase(100);
    menu.DrawOwnedCount(Weapon, 9);
    EXPECT_EQ(menu.OwnedCount, 0);
    // The list still opens and leaves: every row dark, nothing to buy.
    for (int k = 0; k < 40; ++k)
        bench.Step();
    bench.Press(ShopPad::Circle, 60);
    EXPECT_TRUE(menu.Screen.OwnedCellShown);
    EXPECT_FALSE(IsBright(menu.Screen.Rows[0]));
    bench.Press(ShopPad::Right);
    // The count set by hand above has been cleared by now, and Right adds nothing because no item
    // can be taken without a state.
    EXPECT_EQ(menu.BuyCounts[0], 0);
    bench.Press(ShopPad::Cross, 3);
    EXPECT_FALSE(menu.Screen.OwnedCellShown);
}

// --- The picture
// ---------------------------------------------------------------------------------------------

// The picture's own page beside the art's: portraits, the quantity mark, the fitted mark and the scroll
// bar, in the art's palette.
constexpr std::uint16_t BuyPageX = 960;
constexpr std::uint16_t BuyPageY = 256;

struct FBuyPictureArt
{
    FVramImage Page;

    // Prepares both halves of the art: the texels, kept in Page, and the sheet frames that point
    // at them. The frames are stored in the menu data at once, but the test still has to upload
    // Page to video memory after the menu is open. It must run before OpenBuyList, which fills in
    // plain cursor frames if it finds none.
    explicit FBuyPictureArt(FMenuData& data)
    {
        FMenuArtTexels page(BuyPageX, BuyPageY, 256, 40);
        // Portrait k: a face of its own fill 24 x 13, leaving the box's lower line to the fitted mark.
        for (std::int32_t k = 0; k < 3; ++k)
        {
            const std::int32_t u0 = 24 * k;
            for (std::int32_t v = 0; v < 13; ++v)
                for (std::int32_t u = 0; u < 24; ++u)
                {
                    // Distances are doubled so that the centre can lie between two texels: 2u - 23
                    // is 0 at u = 11.5, the middle of 24 columns. The limit of 12 in doubled units
                    // is a radius of 6 texels, so the face covers columns 6 to 17 and rows 1 to
                    // 11.
                    const std::int32_t dx = 2 * u - 23, dy = 2 * v - 12;
                    const bool face = dx * dx + dy * dy < 12 * 12;
                    // Palette index 4 for portraits 0 and 2, index 3 for portrait 1, so that
                    // neighbouring boxes can be told apart in the picture. Index 1 fills the
                    // background.
                    page.Set(u0 + u, v, face ? (k % 2 == 0 ? 4 : 3) : 1);
                }
            // Columns 9 and 14 lie equally far from the centre at 11.5, as do the mouth's columns
            // 10 to 13 below.
            for (const std::int32_t eye : {9, 14})
                page.Set(u0 + eye, 4, 2);
            for (std::int32_t u = 10; u < 14; ++u)
                page.Set(u0 + u, 9, 2);
        }
        // The quantity mark: a white cross; the fitted mark: a gold dot; the scroll bar: a gold strip.
        for (std::int32_t i = 1; i < 7; ++i)
        {
            page.Set(200 + i, 24 + i, 5);
            page.Set(200 + 7 - i, 24 + i, 5);
        }
        for (std::int32_t v = 2; v < 6; ++v)
            for (std::int32_t u = 2; u < 6; ++u)
                page.Set(216 + u, 24 + v, 4);
        for (std::int32_t v = 0; v < 8; ++v)
            for (std::int32_t u = 0; u < 8; ++u)
                page.Set(208 + u, 24 + v, u == 0 || u == 7 ? 5 : 4);
        Page = page.ToImage();

        // MenuArtPart describes a part on the shared art page. Only the page position is replaced,
        // so the part keeps that art's palette while taking its texels from this page.
        const auto part = [](std::int16_t u, std::int16_t v, std::int16_t width, std::int16_t height)
        {
            FSheetPart p = MenuArtPart(u, v, width, height);
            p.PageX = static_cast<std::int16_t>(BuyPageX);
            p.PageY = static_cast<std::int16_t>(BuyPageY);
            return p;
        };
        // Frames 334 to 336 are the portraits of members 0 to 2, each 24 texels further right on
        // the page.
        for (std::int16_t k = 0; k < 3; ++k)
            PutMenuArtFrame(data, 334 + k, part(static_cast<std::int16_t>(24 * k), 0, 24, 13));
        PutMenuArtFrame(data, 241, part(200, 24, 8, 8));
        PutMenuArtFrame(data, 14, part(216, 24, 8, 8));
        PutMenuArtFrame(data, 263, part(208, 24, 8, 8));
        // The cursor's arrow points at the row's name from its left.
        FSheetPart cursor = MenuArtPart(0, 16, 16, 16);
        cursor.X = -12;
        cursor.Y = -2;
        for (const std::int32_t frame : {347, 348, 349, 350, 351})
            PutMenuArtFrame(data, frame, cursor);
        // The decorations stand over the description: frames of a page nothing was uploaded to.
        PutMenuArtFrame(data, 250, part(232, 24, 8, 8));
        data.ShopTables.BuyDecorFrames = {250, 250, 250, 250};
        data.IsMenuProgramA = true;
    }
};

// The kernel's tables of the picture: weapon names (table 23), accessory names (17) and the price codes'
// digits with their blank as the font's space.
FMessageTableSet BuyPictureTables()
{
    // Starts from a complete list of tables and replaces only those the picture reads, so the set
    // still has the number of tables the parser is given elsewhere.
    std::vector<FBytes> tables = MakeTestNameTableList(0);
    const auto namesOf = [](const std::vector<std::string>& names)
    {
        std::vector<FEncodedMessage> messages;
        // Both results are dereferenced without a check, so names added here must be ones the
        // encoder accepts.
        for (const std::string& name : names)
            messages.push_back(*EncodeMessageWithSize(name));
        return *MakeMessageTable(messages);
    };
    // A name's index is the item number it belongs to: index 1 is the name of weapon 1. Numbers
    // without a name keep an empty text.
    std::vector<std::string> weapons(16, "");
    weapons[1] = "Dagger";
    weapons[2] = "Short Sword";
    weapons[3] = "Long Bow";
    weapons[4] = "Iron Axe";
    std::vector<std::string> accessories(16, "");
    accessories[5] = "Silver Ring";
    accessories[6] = "Red Scarf";
    tables[23] = namesOf(weapons);
    tables[17] = namesOf(accessories);
    FBytes characters;
    // Two bytes are stored per code, 400 in all. Codes 16 to 25 become the digits, so code 20
    // gives '0' + 4, the digit 4, and the blank code becomes a space. The other codes, and a
    // character without a glyph, keep the pair they start with.
    for (std::uint16_t index = 0; index < 200; ++index)
    {
        FShiftJisPair pair{0xFE, static_cast<std::uint8_t>(index % 48)};
        const char character = index >= 16 && index <= 25 ? static_cast<char>('0' + index - 16) : ' ';
        if ((index >= 16 && index <= 25) || index == PriceBlankCode)
            if (const std::optional<FGlyphCode> glyph = CharacterToGlyphCode(character))
                pair = {glyph->Lead, glyph->Code};
        characters.push_back(pair.First);
        characters.push_back(pair.Second);
    }
    // The code table has its place at the end of the list, so it is put in after the name tables
    // and nothing may be appended behind it.
    tables.back() = std::move(characters);
    TResult<FMessageTableSet> set = FMessageTableSet::Parse(BuildNameTableSet(tables));
    if (!set)
        throw std::runtime_error("the picture's tables did not parse: " + std::string(set.ErrorText()));
    return std::move(*set);
}

TEST(ShopBuyingPicture, BuyListWithRowsQuantitiesBoxesAndMoney)
{
    // Declared before the bench, so it is destroyed after it: the services keep only a pointer to
    // these tables.
    const FMessageTableSet tables = BuyPictureTables();
    FShopBench bench;
    FBuyPictureArt art(bench.Art.Data);
    bench.Harness.Services.MessageTables = &tables;
    // The heading's texts and the money's places inside the picture.
    FMenuData& data = bench.Art.Data;
    std::vector<std::string> texts(40, "");
    texts[30] = "Buy";
    texts[31] = "Owned";
    data.MenuTextBytes = MakeMenuFixtureMessageTable(texts);
    // Parsed from the bytes stored in the menu data rather than from a temporary, so those bytes
    // stay alive alongside the table.
    TResult<FMessageTable> menuTexts = FMessageTable::Parse(data.MenuTextBytes);
    ASSERT_TRUE(menuTexts);
    data.MenuTexts = std::move(*menuTexts);
    data.ShopTables.MoneyX = {216, 216, 216};
    data.ShopTables.MoneyY = {166, 178, 192};
    std::vector<FShopTestRecord> weapons{
        {1, 0x0007, 120, 2, 0, 10, 0},
        {2, 0x0007, 450, 2, 0, 14, 0},
        {3, 0x0002, 900, 3, 0, 22, 0},
        {4, 0x0007, 2400, 2, 0, 30, 0},
    };
    bench.SetRecords(Weapon, weapons);
    std::vector<FShopTestRecord> accessories{{5, 0x0003, 300, 0, 4, 0, 1}, {6, 0x0007, 80, 0, 1, 0, 2}};
    bench.SetRecords(Accessory, accessories);
    bench.SetStock(0, std::array<std::uint8_t, 4>{1, 2, 3, 4}, std::array<std::uint8_t, 2>{5, 6}, {});
    bench.SetMoney(3000);
    FGameState& state = bench.Harness.Record.State;
    // Under the cursor the Short Sword (14): member 0 fights with the Iron Axe (30), member 1 has one
    // fitted, member 2 fights bare-handed from a base of 5.
    CharacterRecordOf(state, 0)[106] = 4;
    CharacterRecordOf(state, 1)[106] = 2;
    CharacterRecordOf(state, 2)[88] = 5;
    bench.SetHeld(Weapon, 0, 1, 1);
    bench.SetHeld(Weapon, 1, 4, 1);
    bench.SetHeld(Weapon, 2, 2, 3);

    FShopMenu* menu = OpenBuyList(bench);
    ASSERT_NE(menu, nullptr);
    // Video memory is filled once the list is open, the shared art first and then this test's
    // page, and before the presses, so that the frames painted below find their texels.
    UploadMenuPictureArt(*menu);
    menu->UploadImage(art.Page, MenuImageTag::MenuImages);
    // Two Daggers and three Short Swords commit 240 + 1350 = 1590 of the 3000. The 1410 left no
    // longer covers the Iron Axe at 2400, so the picture contains a dark row besides bright ones.
    PressTimes(bench, ShopPad::Right, 2);
    bench.Press(ShopPad::Down);
    PressTimes(bench, ShopPad::Right, 3);
    bench.Steps(4);
    // Checked before painting, so that a failed press is reported as a wrong count rather than as
    // a difference in the picture.
    ASSERT_EQ(menu->BuyCounts[0], 2);
    ASSERT_EQ(menu->BuyCounts[1], 3);

    FSoftwareRasteriser raster(320, 224);
    raster.Clear(0x0080);
    // Paints the draw list of the last frame stepped, using video memory as it stands now, into a
    // raster of the full 320 by 224 screen.
    PaintGpuPackets(raster, bench.Harness.Host().GetVram(), bench.Harness.Host().GetDrawList().Packets);
    const FOptionalError difference = CompareWithReviewedPicture(
        raster.ToRgba(), std::filesystem::path(VARNOTH_REVIEWED_PICTURES) / "menu-shop-buy-list.png",
        "menu-shop-buy-list", testing::TempDir());
    // An empty result means the pictures match. The message after it is evaluated only when the
    // expectation fails, so the error is read only when there is one.
    EXPECT_FALSE(difference) << difference->What();
}

} // namespace
