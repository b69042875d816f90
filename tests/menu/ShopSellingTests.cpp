/*
 * Drives the selling side of the shop menu through a bench that presses pad buttons and steps
 * frames, then compares the menu's state, the party's held slots, the characters' bytes and the
 * money with worked values. The usual path is OpenSellGrid, then EnterList or EnterMemberChoice,
 * then Right to choose quantities, Circle, and Answer. The helpers must be called in that order,
 * since they count button presses from where the step before left the cursor. A few tests skip the
 * input and call SelectSellRow or CompleteSale directly. Every case builds a bench of its own, so
 * nothing carries over between cases.
 */
#include "core/menu/ShopMenu.h"

#include "core/graphics/SpriteSheet.h"
#include "core/menu/MenuData.h"
#include "core/state/EquipmentTables.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/menu/ShopFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace Varnoth;
using namespace Varnoth::Test;

namespace
{

// The sell grid's indexes.
constexpr std::int32_t FittedIndex = 0;
// Down lowers the index, so the heading order on the way down is items, weapons, accessories,
// fitted. The helpers below rely on this when they turn an index into a number of presses.
constexpr std::int32_t AccessoryIndex = 1;
constexpr std::int32_t WeaponIndex = 2;
constexpr std::int32_t ItemIndex = 3;

constexpr std::size_t GridLayer = 10;
constexpr std::int32_t MessageWindow = 4;
// Counting this effect tells a sale that went through once from one that was refused, left or run
// twice.
constexpr std::uint32_t SaleSound = 209;
constexpr std::uint32_t RefusedSound = 4;
constexpr std::size_t FirstAccessoryByte = StateLayout::CharacterAccessory;
// Character byte 45 takes the fitted accessories' values (their byte 8).
constexpr std::size_t AccessoryValueByte = 45;

// Gives a reference into the game state's own bytes, so assigning through it changes the record
// the menu reads. The offset is the start of the character records plus whole records plus the
// field; the caller must keep both numbers in range.
std::uint8_t& CharacterByte(FShopBench& bench, std::size_t character, std::size_t field)
{
    return bench.Harness.Record.State
        .Record()[StateLayout::CharacterRecords + StateLayout::CharacterRecordBytes * character + field];
}

// Writes the three slot bytes and nothing else. Values derived from the accessories, such as
// AccessoryValueByte, keep their old contents until ApplyEquipment is run.
void SetAccessories(FShopBench& bench, std::size_t character, const std::array<std::uint8_t, 3>& slots)
{
    for (std::size_t k = 0; k < slots.size(); ++k)
        CharacterByte(bench, character, FirstAccessoryByte + k) = slots[k];
}

// A copy in slot order, so a comparison also catches an accessory that was removed from the wrong
// slot or moved to another.
std::array<std::uint8_t, 3> Accessories(FShopBench& bench, std::size_t character)
{
    return {CharacterByte(bench, character, FirstAccessoryByte),
            CharacterByte(bench, character, FirstAccessoryByte + 1),
            CharacterByte(bench, character, FirstAccessoryByte + 2)};
}

// Steps frames until the condition holds (at most `cap`); whether it came to hold.
bool StepUntil(FShopBench& bench, const std::function<bool()>& condition, int cap = 200)
{
    // The condition is tested before each step, so one that already holds costs no frame.
    for (int k = 0; k < cap; ++k)
    {
        if (condition())
            return true;
        bench.Step();
    }
    // The loop ends with a step, so the state after the last frame still needs this test.
    return condition();
}

// The bench's sheet has no portraits: frames 334-344 as single 8 x 8 parts, so that each member shown is
// one packet of the screen's portraits.
void AddPortraitFrames(FShopBench& bench)
{
    // Both ends are included, which makes eleven frames.
    for (std::int32_t frame = 334; frame <= 344; ++frame)
    {
        FSheetPart part;
        part.Width = 8;
        part.Height = 8;
        part.PageX = 640;
        std::vector<FSheetPart> parts{part};
        bench.Art.Data.Sheet.SetFrame(frame, parts);
    }
}

// Opens the Shop and goes from its top choice (Buy) down to Sell: the sell grid on the items.
FShopMenu& OpenSellGrid(FShopBench& bench)
{
    // The frames go into the sheet before the Shop opens, so no screen is drawn without them.
    AddPortraitFrames(bench);
    FShopMenu& menu = bench.Open();
    bench.Steps(20);
    bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Circle, 40);
    return menu;
}

// The list of the grid index chosen, drawn and waiting for input.
void EnterList(FShopBench& bench, std::int32_t index)
{
    FShopMenu& menu = bench.Menu();
    // Expects the grid to stand on the items, as OpenSellGrid leaves it. The number of presses is
    // ItemIndex minus the index wanted: none for the items, one for the weapons, two for the
    // accessories.
    for (std::int32_t k = ItemIndex; k > index; --k)
        bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Circle, 0);
    // Both parts are needed: the frames must be there and the zoom must have come to rest before
    // input is tried. A failed ASSERT in a helper returns from the helper alone, so the calling
    // test runs on after it.
    ASSERT_TRUE(StepUntil(bench, [&] { return !menu.Screen.DecorFrames.empty() && menu.ZoomState == 0; }));
    bench.Steps(2);
}

// The member choice of the fitted accessories, its message up.
void EnterMemberChoice(FShopBench& bench)
{
    FShopMenu& menu = bench.Menu();
    // Three presses, from index 3 down to 0.
    for (std::int32_t k = ItemIndex; k > FittedIndex; --k)
        bench.Press(ShopPad::Down);
    bench.Press(ShopPad::Circle, 0);
    ASSERT_TRUE(StepUntil(bench, [&] { return menu.MessageShown; }));
    bench.Steps(3);
}

// Answers the question that is coming up.
void Answer(FShopBench& bench, bool yes)
{
    // Waiting for the message first matters, because callers come here straight after the button
    // that raises the question.
    FShopMenu& menu = bench.Menu();
    ASSERT_TRUE(StepUntil(bench, [&] { return menu.MessageShown; }));
    bench.Steps(3);
    // The question starts on No. Left moves to Yes, and without it Circle confirms the No.
    if (yes)
        bench.Press(ShopPad::Left);
    bench.Press(ShopPad::Circle, 3);
}

void PressTimes(FShopBench& bench, std::uint16_t button, int times)
{
    for (int k = 0; k < times; ++k)
        bench.Press(button);
}

int CountOf(const std::vector<std::uint32_t>& effects, std::uint32_t effect)
{
    return static_cast<int>(std::count(effects.begin(), effects.end(), effect));
}

// --- The sale price --------------------------------------------------------------------------------------

struct FPriceCase
{
    std::uint8_t Category;
    std::uint16_t Price;
    std::uint32_t Sale;
};

// SelectSellRow both returns the sale price and sets up the cells of the row, so one call is
// checked for the two results.
TEST(ShopSellingPrice, IsHalfThePriceRoundedDown)
{
    // The halving drops the remainder: 7 gives 3 and 9 gives 4. A price of 1 gives 0, and the
    // largest 16-bit price, 65535, gives 32767.
    const FPriceCase cases[] = {
        {ShopCategory::Item, 7, 3},      {ShopCategory::Item, 1, 0},      {ShopCategory::Item, 0, 0},
        {ShopCategory::Weapon, 100, 50}, {ShopCategory::Accessory, 9, 4}, {ShopCategory::Item, 65535, 32767},
    };
    for (const FPriceCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Category) + " priced " + std::to_string(c.Price));
        FShopBench bench;
        const FShopTestRecord record{.Number = 6, .Members = 0, .Price = c.Price};
        bench.SetRecords(c.Category, {&record, 1});
        FShopMenu& menu = bench.Open();
        bench.Steps(2);
        EXPECT_EQ(menu.SelectSellRow(6, c.Category), c.Sale);
        EXPECT_TRUE(menu.Screen.NameCellShown);
        EXPECT_TRUE(menu.Screen.PriceCellShown);
        // The price cell shows plane 1 of the description line.
        EXPECT_EQ(menu.Screen.PriceCell.A.Clut, 0x7441);
        // The vertices are offsets from x 160, so a left edge of 152 is expected as -8 and one of
        // 44 as -116.
        EXPECT_EQ(menu.Screen.PriceCell.A.CameraVertices[0][0], 152 - 160);
        EXPECT_EQ(menu.Screen.NameCell.A.CameraVertices[0][0], 44 - 160);
    }
}

TEST(ShopSellingPrice, MissingRecordsSellForNothingAndItemZeroShowsNoCells)
{
    FShopBench bench;
    // A table too short for record 6.
    bench.Art.Data.GameDataFile1.resize(16 * 3);
    FShopMenu& menu = bench.Open();
    bench.Steps(2);
    EXPECT_EQ(menu.SelectSellRow(6, ShopCategory::Item), 0u);
    EXPECT_EQ(menu.SelectSellRow(0, ShopCategory::Weapon), 0u);
    // These checks follow the second call, so they show the state that item 0 leaves behind, not
    // that of the missing record.
    EXPECT_FALSE(menu.Screen.NameCellShown);
    EXPECT_FALSE(menu.Screen.PriceCellShown);
}

// Being able to equip an item and having it fitted are shown apart: the boxes follow the record's
// member bits, the marks follow the characters' accessory bytes.
TEST(ShopSellingPrice, BoxesShowWhoCanEquipItAndMarksWhoHasItFitted)
{
    FShopBench bench;
    // Members 0 and 2 can equip accessory 9; member 2 has it fitted.
    const FShopTestRecord record{.Number = 9, .Members = 0b101, .Price = 40};
    bench.SetRecords(ShopCategory::Accessory, {&record, 1});
    // The accessory sits in the last slot, so a search that stops at the first empty slot would
    // miss it.
    SetAccessories(bench, 2, {0, 0, 9});
    FShopMenu& menu = bench.Open();
    bench.Steps(2);
    menu.SelectSellRow(9, ShopCategory::Accessory);
    EXPECT_TRUE(menu.Screen.BoxShown[0]);
    EXPECT_FALSE(menu.Screen.BoxShown[1]);
    EXPECT_TRUE(menu.Screen.BoxShown[2]);
    EXPECT_EQ(menu.Screen.FittedMarks.size(), 1u);
}

// --- The category grid -----------------------------------------------------------------------------------

TEST(ShopSellingGrid, StartsOnTheItemsAndWrapsBothWays)
{
    struct FCase
    {
        std::vector<std::uint16_t> Presses;
        std::int32_t Index;
    };
    // The index runs 3, 2, 1, 0 on the way down and a fourth Down wraps to 3. Up from 3 wraps to 0
    // at once, and a second Up reaches 1.
    const FCase cases[] = {
        {{}, ItemIndex},
        {{ShopPad::Down}, WeaponIndex},
        {{ShopPad::Down, ShopPad::Down, ShopPad::Down}, FittedIndex},
        {{ShopPad::Down, ShopPad::Down, ShopPad::Down, ShopPad::Down}, ItemIndex},
        {{ShopPad::Up}, FittedIndex},
        {{ShopPad::Up, ShopPad::Up}, AccessoryIndex},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Presses.size());
        FShopBench bench;
        FShopMenu& menu = OpenSellGrid(bench);
        // The row offset still names the top choice, where Sell is 1, while GridSelected holds the
        // category within the sell grid.
        EXPECT_EQ(menu.GridRowOffset, 1);
        EXPECT_EQ(menu.GridColumns, 4);
        for (std::uint16_t button : c.Presses)
            bench.Press(button);
        // The drawn command must keep up with the selection, or the highlight would stand on
        // another heading than the one Circle opens.
        EXPECT_EQ(menu.GridSelected, c.Index);
        EXPECT_EQ(menu.DrawnCommand, c.Index);
        EXPECT_TRUE(menu.IsLayerShown(GridLayer));
        // The highlight bar stands on the heading of the category.
        EXPECT_TRUE(menu.IsLayerShown(12 + static_cast<std::size_t>(c.Index)));
    }
}

TEST(ShopSellingGrid, CrossReturnsToTheTopChoice)
{
    FShopBench bench;
    FShopMenu& menu = OpenSellGrid(bench);
    bench.Press(ShopPad::Cross, 3);
    EXPECT_FALSE(menu.IsLayerShown(GridLayer));
    EXPECT_EQ(menu.GridRowOffset, 1);
    // Back on the top choice: Down from Sell goes to Exit.
    bench.Press(ShopPad::Down);
    // The top choices count downwards as well, so one Down from Sell at 1 gives Exit at 0. That
    // the press moves this offset shows that input is back with the top choice.
    EXPECT_EQ(menu.GridRowOffset, 0);
}

// --- The party's lists -----------------------------------------------------------------------------------

struct FListingCase
{
    std::uint8_t Category;
    std::int32_t Index;
    // Goes into the record of the first item alone; the second item is there as one that must be
    // listed in all cases.
    std::uint8_t Byte6;
    bool Listed;
};

TEST(ShopSellingList, OnlyItemsMarkedInByteSixAreKeptOut)
{
    // Bit 0x10 decides, and for items alone. 0xFF contains the bit and keeps the item out, 0xEF is
    // all the other bits and lets it in, and weapons and accessories are listed even with the bit
    // set.
    const FListingCase cases[] = {
        {ShopCategory::Item, ItemIndex, 0x10, false},
        {ShopCategory::Item, ItemIndex, 0xFF, false},
        {ShopCategory::Item, ItemIndex, 0xEF, true},
        {ShopCategory::Item, ItemIndex, 0x00, true},
        {ShopCategory::Weapon, WeaponIndex, 0x10, true},
        {ShopCategory::Accessory, AccessoryIndex, 0x10, true},
    };
    for (const FListingCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Category) + " byte 6 " + std::to_string(c.Byte6));
        FShopBench bench;
        const std::array<FShopTestRecord, 2> records{
            {{.Number = 3, .Price = 10, .Byte6 = c.Byte6}, {.Number = 4, .Price = 10}}};
        bench.SetRecords(c.Category, records);
        // The arguments are category, slot, item and count. Four slots are filled so that listed
        // ones and skipped ones lie between each other.
        bench.SetHeld(c.Category, 0, 3, 5);
        bench.SetHeld(c.Category, 1, 0, 9); // no item: not listed
        bench.SetHeld(c.Category, 2, 4, 0); // none held: not listed
        bench.SetHeld(c.Category, 3, 4, 2);
        FShopMenu& menu = OpenSellGrid(bench);
        EnterList(bench, c.Index);
        // The lists are as long as the whole held table, and SellCount tells how many entries at
        // the front are in use. The category is filled in for the unused entries too.
        const std::size_t n = bench.HeldItems(c.Category).size();
        ASSERT_EQ(menu.SellItems.size(), n);
        ASSERT_EQ(menu.SellCategories.size(), n);
        EXPECT_TRUE(std::all_of(menu.SellCategories.begin(), menu.SellCategories.end(),
                                [&](std::uint8_t k) { return k == c.Category; }));
        if (c.Listed)
        {
            // The two usable slots are packed together at the front. Slots 1 and 2 are skipped, so
            // entry 1 has to remember source slot 3 for the sale to take from the right place.
            EXPECT_EQ(menu.SellCount, 2);
            EXPECT_EQ(menu.SellItems[0], 3);
            EXPECT_EQ(menu.SellCounts[0], 5);
            EXPECT_EQ(menu.SellSources[0], 0u);
            EXPECT_EQ(menu.SellItems[1], 4);
            EXPECT_EQ(menu.SellCounts[1], 2);
            EXPECT_EQ(menu.SellSources[1], 3u);
        }
        else
        {
            // With item 3 kept out, item 4 moves up to entry 0, but its source is still slot 3.
            EXPECT_EQ(menu.SellCount, 1);
            EXPECT_EQ(menu.SellItems[0], 4);
            EXPECT_EQ(menu.SellSources[0], 3u);
        }
        EXPECT_TRUE(menu.IsWindowShown(2));
        EXPECT_TRUE(menu.IsWindowShown(3));
        EXPECT_FALSE(menu.IsWindowShown(5));
        EXPECT_EQ(menu.Screen.DecorFrames.size(), 2u);
    }
}

TEST(ShopSellingList, RowsShowWhatIsStillHeldAndTheChosenQuantity)
{
    FShopBench bench;
    const FShopTestRecord record{.Number = 3, .Price = 10};
    bench.SetRecords(ShopCategory::Item, {&record, 1});
    bench.SetHeld(ShopCategory::Item, 0, 3, 12);
    FShopMenu& menu = OpenSellGrid(bench);
    EnterList(bench, ItemIndex);
    EXPECT_TRUE(menu.Screen.Rows[0].Shown);
    EXPECT_FALSE(menu.Screen.Rows[1].Shown);
    EXPECT_TRUE(menu.Screen.Rows[0].Marks.empty());
    // Right moves one piece from SellCounts to SellChosen, so their sum stays at the 12 held: 9
    // and 3, then 10 and 2 after Left.
    PressTimes(bench, ShopPad::Right, 3);
    EXPECT_EQ(menu.SellChosen[0], 3);
    EXPECT_EQ(menu.SellCounts[0], 9);
    // The mark and one digit.
    EXPECT_EQ(menu.Screen.Rows[0].Marks.size(), 2u);
    bench.Press(ShopPad::Left);
    EXPECT_EQ(menu.SellChosen[0], 2);
    EXPECT_EQ(menu.SellCounts[0], 10);
    // Nothing is sold yet.
    EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 12);
}

TEST(ShopSellingList, TheCursorScrollsOnlyOverTheListedEntries)
{
    struct FCase
    {
        int Listed;
        int Downs;
        int ChosenEntry; // -1: the cursor stands on no entry
    };
    // With three entries, two Downs reach the last one, while nine Downs leave the cursor on an
    // empty row, where Right must choose nothing. With ten entries the same nine Downs reach entry
    // 9.
    const FCase cases[] = {{10, 9, 9}, {10, 4, 4}, {3, 9, -1}, {3, 2, 2}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Listed) + " entries, " + std::to_string(c.Downs) + " downs");
        FShopBench bench;
        std::vector<FShopTestRecord> records;
        for (int k = 0; k < c.Listed; ++k)
        {
            // Numbers 10 and up give every entry an item of its own, so no two slots hold the same
            // one.
            records.push_back({.Number = static_cast<std::uint8_t>(10 + k), .Price = 10});
            bench.SetHeld(ShopCategory::Item, static_cast<std::size_t>(k), static_cast<std::uint8_t>(10 + k),
                          1);
        }
        bench.SetRecords(ShopCategory::Item, records);
        FShopMenu& menu = OpenSellGrid(bench);
        EnterList(bench, ItemIndex);
        PressTimes(bench, ShopPad::Down, c.Downs);
        bench.Press(ShopPad::Right);
        // Goes through the whole array, unused entries included, so a quantity that landed beyond
        // the listed ones is noticed as well.
        for (int k = 0; k < static_cast<int>(menu.SellChosen.size()); ++k)
            EXPECT_EQ(menu.SellChosen[static_cast<std::size_t>(k)], k == c.ChosenEntry ? 1 : 0) << k;
    }
}

// --- Circle, Cross and the sale --------------------------------------------------------------------------

TEST(ShopSellingSale, SellsTheQuantityChosenOutOfItsSlot)
{
    struct FCase
    {
        int Chosen;
        std::uint8_t ItemAfter;
        std::uint8_t CountAfter;
    };
    // Selling all 12 clears the item number along with the count. Selling 5 leaves 7 and selling 1
    // leaves 11, both with the item still in its slot.
    const FCase cases[] = {{12, 0, 0}, {5, 3, 7}, {1, 3, 11}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Chosen);
        FShopBench bench;
        const FShopTestRecord record{.Number = 3, .Price = 11};
        bench.SetRecords(ShopCategory::Item, {&record, 1});
        bench.SetHeld(ShopCategory::Item, 0, 3, 12);
        bench.SetMoney(1000);
        FShopMenu& menu = OpenSellGrid(bench);
        EnterList(bench, ItemIndex);
        PressTimes(bench, ShopPad::Right, c.Chosen);
        bench.Press(ShopPad::Circle, 0);
        Answer(bench, true);
        EXPECT_EQ(bench.HeldItems(ShopCategory::Item)[0], c.ItemAfter);
        EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], c.CountAfter);
        // The price of 11 is halved for each piece before it is multiplied. Twelve pieces bring 12
        // x 5 = 60, so the money becomes 1060; halving the total of 132 would wrongly give 66.
        EXPECT_EQ(bench.Money(), 1000u + 5u * static_cast<std::uint32_t>(c.Chosen));
        EXPECT_EQ(CountOf(bench.Harness.Sound.Effects(), SaleSound), 1);
        // Back on the grid with the list's windows closed.
        bench.Steps(2);
        EXPECT_TRUE(menu.IsLayerShown(GridLayer));
        EXPECT_FALSE(menu.IsWindowShown(2));
        EXPECT_FALSE(menu.IsWindowShown(3));
        EXPECT_FALSE(menu.Screen.Shown);
    }
}

// The same item in two slots makes two entries, so a sale that looked up its slot by item number
// would take from slot 0 instead of slot 1.
TEST(ShopSellingSale, AnItemInTwoSlotsLosesOnlyFromTheEntryChosen)
{
    FShopBench bench;
    const FShopTestRecord record{.Number = 5, .Price = 20};
    bench.SetRecords(ShopCategory::Item, {&record, 1});
    bench.SetHeld(ShopCategory::Item, 0, 5, 3);
    bench.SetHeld(ShopCategory::Item, 1, 5, 4);
    FShopMenu& menu = OpenSellGrid(bench);
    EnterList(bench, ItemIndex);
    ASSERT_EQ(menu.SellCount, 2);
    // All four of the second entry.
    bench.Press(ShopPad::Down);
    // One press more than the four held: the quantity stops at 4.
    PressTimes(bench, ShopPad::Right, 5);
    EXPECT_EQ(menu.SellChosen[1], 4);
    bench.Press(ShopPad::Circle, 0);
    Answer(bench, true);
    // The first slot keeps its three instead of wrapping to 255.
    EXPECT_EQ(bench.HeldItems(ShopCategory::Item)[0], 5);
    EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 3);
    EXPECT_EQ(bench.HeldItems(ShopCategory::Item)[1], 0);
    EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[1], 0);
}

// Calls CompleteSale with hand-made lists, because a slot that no longer matches its entry cannot
// be set up through the menu's own quantity limit.
TEST(ShopSellingSale, TakesFromTheSourceSlotOnlyAndNeverBelowZero)
{
    // Slots 0 and 2 hold item 5; the entry was listed from slot 2.
    struct FCase
    {
        std::uint8_t Chosen;
        std::uint8_t SlotItem; // what slot 2 holds when the sale is written
        std::uint8_t SlotCount;
        std::array<std::uint8_t, 3> ItemsAfter;
        std::array<std::uint8_t, 3> CountsAfter;
    };
    const FCase cases[] = {
        {4, 5, 2, {5, 0, 0}, {6, 0, 0}}, // fewer held than chosen: emptied, not wrapped
        {1, 5, 2, {5, 0, 5}, {6, 0, 1}},
        {2, 5, 2, {5, 0, 0}, {6, 0, 0}},
        {2, 7, 2, {5, 0, 7}, {6, 0, 2}}, // the slot holds something else by now: left alone
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.Chosen) + " of " + std::to_string(c.SlotCount));
        FShopBench bench;
        FShopMenu& menu = bench.Open();
        bench.Steps(2);
        // Slot 0 holds six of the same item and must keep them in all the cases, which shows that
        // the source slot is used and not the first match.
        std::array<std::uint8_t, 3> items{5, 0, c.SlotItem};
        std::array<std::uint8_t, 3> counts{6, 0, c.SlotCount};
        menu.SellItems = {5, 0, 0};
        menu.SellChosen = {c.Chosen, 0, 0};
        menu.SellCategories = {2, 2, 2};
        // Entry 0 points to slot 2. The other entries point to slot 0 but have nothing chosen, so
        // they must not touch it.
        menu.SellSources = {2, 0, 0};
        // The first argument is the value that Money reads afterwards. The true stands for a sale
        // out of the party's slots; the equipment test at the end passes false and a member.
        menu.CompleteSale(100, items, counts, true, 0);
        EXPECT_EQ(items, c.ItemsAfter);
        EXPECT_EQ(counts, c.CountsAfter);
        EXPECT_EQ(bench.Money(), 100u);
    }
}

// Circle goes by the money the choice would bring, not by the number of pieces: one piece worth 0
// is refused like an empty choice.
TEST(ShopSellingSale, APriceOfOneSellsOnlyWithSomethingThatBringsMoney)
{
    // Item 3 is priced 1 (sells for 0), item 4 priced 10.
    for (const bool withPaying : {false, true})
    {
        SCOPED_TRACE(withPaying);
        FShopBench bench;
        const std::array<FShopTestRecord, 2> records{{{.Number = 3, .Price = 1}, {.Number = 4, .Price = 10}}};
        bench.SetRecords(ShopCategory::Item, records);
        bench.SetHeld(ShopCategory::Item, 0, 3, 2);
        bench.SetHeld(ShopCategory::Item, 1, 4, 2);
        bench.SetMoney(50);
        FShopMenu& menu = OpenSellGrid(bench);
        EnterList(bench, ItemIndex);
        bench.Press(ShopPad::Right);
        EXPECT_EQ(menu.SellChosen[0], 1);
        if (withPaying)
        {
            bench.Press(ShopPad::Down);
            bench.Press(ShopPad::Right);
        }
        bench.Press(ShopPad::Circle, 3);
        // The refusal changes nothing: no question comes up, the list stays open, and count and
        // money are as before.
        if (!withPaying)
        {
            EXPECT_EQ(CountOf(bench.Harness.Sound.Effects(), RefusedSound), 1);
            EXPECT_FALSE(menu.IsWindowShown(MessageWindow));
            EXPECT_TRUE(menu.IsWindowShown(2));
            EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 2);
            EXPECT_EQ(bench.Money(), 50u);
            continue;
        }
        // Together the two pieces bring 0 + 5, so 50 becomes 55. The worthless piece is taken out
        // of its slot along with the paying one.
        Answer(bench, true);
        EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 1);
        EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[1], 1);
        EXPECT_EQ(bench.Money(), 55u);
    }
}

TEST(ShopSellingSale, CircleWithNothingChosenRefusesAndStays)
{
    FShopBench bench;
    const FShopTestRecord record{.Number = 3, .Price = 10};
    bench.SetRecords(ShopCategory::Item, {&record, 1});
    bench.SetHeld(ShopCategory::Item, 0, 3, 2);
    FShopMenu& menu = OpenSellGrid(bench);
    EnterList(bench, ItemIndex);
    bench.Press(ShopPad::Circle, 5);
    EXPECT_EQ(CountOf(bench.Harness.Sound.Effects(), RefusedSound), 1);
    EXPECT_FALSE(menu.MessageShown);
    EXPECT_TRUE(menu.IsWindowShown(2));
    // The cursor is still shown and the grid still hidden, so the player remains in the list.
    EXPECT_TRUE(menu.ListCursor.Shown);
    EXPECT_FALSE(menu.IsLayerShown(GridLayer));
}

TEST(ShopSellingSale, CrossWithNothingChosenLeavesAtOnce)
{
    FShopBench bench;
    const FShopTestRecord record{.Number = 3, .Price = 10};
    bench.SetRecords(ShopCategory::Item, {&record, 1});
    bench.SetHeld(ShopCategory::Item, 0, 3, 2);
    FShopMenu& menu = OpenSellGrid(bench);
    EnterList(bench, ItemIndex);
    // One frame is enough here, since there is no quantity to lose and so nothing to confirm.
    bench.Press(ShopPad::Cross, 1);
    // No question: the grid back, the grid back and the list's windows closed.
    EXPECT_FALSE(menu.IsWindowShown(MessageWindow));
    EXPECT_TRUE(menu.IsLayerShown(GridLayer));
    EXPECT_FALSE(menu.IsWindowShown(2));
    EXPECT_FALSE(menu.IsWindowShown(3));
    EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 2);
}

TEST(ShopSellingSale, CrossWithSomethingChosenAsksFirst)
{
    // Runs both answers from the same start. Yes means leaving the list and giving up the
    // quantity, No means going back to it.
    for (const bool leave : {false, true})
    {
        SCOPED_TRACE(leave);
        FShopBench bench;
        const FShopTestRecord record{.Number = 3, .Price = 10};
        bench.SetRecords(ShopCategory::Item, {&record, 1});
        bench.SetHeld(ShopCategory::Item, 0, 3, 4);
        bench.SetMoney(100);
        FShopMenu& menu = OpenSellGrid(bench);
        EnterList(bench, ItemIndex);
        PressTimes(bench, ShopPad::Right, 2);
        bench.Press(ShopPad::Cross, 1);
        // The list is hidden under the question.
        EXPECT_FALSE(menu.IsWindowShown(2));
        EXPECT_FALSE(menu.ListCursor.Shown);
        EXPECT_FALSE(menu.ScrollBar.Shown);
        Answer(bench, leave);
        bench.Steps(2);
        // Neither answer to this question is a sale, so sound, count and money must be untouched
        // both times.
        EXPECT_EQ(CountOf(bench.Harness.Sound.Effects(), SaleSound), 0);
        EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 4);
        EXPECT_EQ(bench.Money(), 100u);
        EXPECT_EQ(menu.IsLayerShown(GridLayer), leave);
        if (!leave)
        {
            // Back in the list with the quantity still chosen.
            EXPECT_TRUE(menu.IsWindowShown(2));
            EXPECT_TRUE(menu.IsWindowShown(3));
            EXPECT_TRUE(menu.ListCursor.Shown);
            EXPECT_TRUE(menu.Screen.Shown);
            EXPECT_EQ(menu.SellChosen[0], 2);
        }
    }
}

// A refused sale must not reset SellChosen. The second half depends on it, because it adds one
// piece to the one already chosen.
TEST(ShopSellingSale, NoToTheSaleKeepsTheListAndItsQuantities)
{
    FShopBench bench;
    const FShopTestRecord record{.Number = 3, .Price = 10};
    bench.SetRecords(ShopCategory::Item, {&record, 1});
    bench.SetHeld(ShopCategory::Item, 0, 3, 4);
    bench.SetMoney(100);
    FShopMenu& menu = OpenSellGrid(bench);
    EnterList(bench, ItemIndex);
    bench.Press(ShopPad::Right);
    bench.Press(ShopPad::Circle, 0);
    Answer(bench, false);
    bench.Steps(2);
    EXPECT_EQ(bench.Money(), 100u);
    EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 4);
    EXPECT_TRUE(menu.IsWindowShown(2));
    EXPECT_EQ(menu.SellChosen[0], 1);
    // Another Right and a Yes sell both.
    bench.Press(ShopPad::Right);
    bench.Press(ShopPad::Circle, 0);
    Answer(bench, true);
    EXPECT_EQ(bench.HeldCounts(ShopCategory::Item)[0], 2);
    // Two pieces at 5 each on top of 100. Had the No cleared the quantity, the result would be
    // 105.
    EXPECT_EQ(bench.Money(), 110u);
}

TEST(ShopSellingSale, TheStoredMoneyStopsAtItsLargest)
{
    FShopBench bench;
    const FShopTestRecord record{.Number = 3, .Price = 100};
    bench.SetRecords(ShopCategory::Item, {&record, 1});
    bench.SetHeld(ShopCategory::Item, 0, 3, 2);
    // Two pieces at 50 each take this past the limit: 9,999,990 + 100 = 10,000,090.
    bench.SetMoney(9999990);
    FShopMenu& menu = OpenSellGrid(bench);
    EnterList(bench, ItemIndex);
    PressTimes(bench, ShopPad::Right, 2);
    // The money after the sale shows 10,000,090: eight digits.
    EXPECT_EQ(menu.Screen.MoneyDigits[2].size(), 8u);
    bench.Press(ShopPad::Circle, 0);
    Answer(bench, true);
    // The limit applies to the money stored, not to the sum shown before the sale. The pieces are
    // still taken in full, so what exceeds the limit is lost.
    EXPECT_EQ(bench.Money(), ShopMostMoney);
    EXPECT_EQ(bench.HeldItems(ShopCategory::Item)[0], 0);
}

// --- A member's fitted accessories -----------------------------------------------------------------------

TEST(ShopSellingEquipment, ListsTheFittedAccessoriesOneEach)
{
    FShopBench bench;
    const std::array<FShopTestRecord, 2> records{{{.Number = 9, .Price = 30}, {.Number = 4, .Price = 8}}};
    bench.SetRecords(ShopCategory::Accessory, records);
    // The first slot is empty on purpose: the list must close the gap and start with accessory 9,
    // while the sale must still find it in the second slot.
    SetAccessories(bench, 1, {0, 9, 4});
    bench.SetMoney(10);
    FShopMenu& menu = OpenSellGrid(bench);
    EnterMemberChoice(bench);
    EXPECT_EQ(menu.Screen.Portraits.size(), 3u);
    // The box marks the member the choice stands on, which is member 0 at first and member 1 after
    // Right.
    EXPECT_TRUE(menu.Screen.BoxShown[0]);
    bench.Press(ShopPad::Right);
    EXPECT_TRUE(menu.Screen.BoxShown[1]);
    EXPECT_FALSE(menu.Screen.BoxShown[0]);
    bench.Press(ShopPad::Circle, 0);
    // The same wait as in EnterList, repeated here because the fitted list is reached through the
    // member choice.
    ASSERT_TRUE(StepUntil(bench, [&] { return !menu.Screen.DecorFrames.empty() && menu.ZoomState == 0; }));
    bench.Steps(2);
    // The list has eight entries although a member has three accessory slots; the entries beyond
    // the fitted ones are zero.
    ASSERT_EQ(menu.SellItems.size(), 8u);
    EXPECT_EQ(menu.SellCount, 2);
    EXPECT_EQ(menu.SellItems, (std::vector<std::uint8_t>{9, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(menu.SellCounts, (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(menu.SellCategories, std::vector<std::uint8_t>(8, ShopCategory::Accessory));
    // A count of one each: a second Right adds nothing.
    PressTimes(bench, ShopPad::Right, 2);
    EXPECT_EQ(menu.SellChosen[0], 1);
    bench.Press(ShopPad::Circle, 0);
    Answer(bench, true);
    // Accessory 9 leaves its slot empty and accessory 4 stays where it was; the slots are not
    // packed together. Half of 30 is 15, which takes the money from 10 to 25.
    EXPECT_EQ(Accessories(bench, 1), (std::array<std::uint8_t, 3>{0, 0, 4}));
    EXPECT_EQ(bench.Money(), 25u);
    EXPECT_EQ(CountOf(bench.Harness.Sound.Effects(), SaleSound), 1);
    // The party's accessory list is not touched.
    const FByteSpan held = bench.HeldItems(ShopCategory::Accessory);
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](std::uint8_t b) { return b == 0; }));
}

// The accessory leaves its slot whatever the switch says. What differs is whether the character's
// derived byte follows.
TEST(ShopSellingEquipment, TheSwitchDecidesWhetherTheValuesAreRecomputed)
{
    for (const bool recompute : {true, false})
    {
        SCOPED_TRACE(recompute);
        FShopBench bench;
        const std::array<FShopTestRecord, 2> records{
            {{.Number = 9, .Price = 30, .Byte8 = 7}, {.Number = 4, .Price = 8, .Byte8 = 3}}};
        bench.SetRecords(ShopCategory::Accessory, records);
        SetAccessories(bench, 0, {9, 4, 0});
        // The values as the fitted accessories give them.
        ApplyEquipment(bench.Harness.Record.State, 0,
                       MakeEquipmentTables(bench.Art.Data.Weapons, bench.Art.Data.Accessories));
        // The two fitted accessories give 7 + 3. Starting from a known sum is what makes the stale
        // and the recomputed result tell apart.
        ASSERT_EQ(CharacterByte(bench, 0, AccessoryValueByte), 10);
        bench.Harness.Services.FixFlags[MenuFixFlags::ShopSaleRecomputes - MenuFixFlags::First] =
            recompute ? 1 : 0;
        FShopMenu& menu = OpenSellGrid(bench);
        EnterMemberChoice(bench);
        bench.Press(ShopPad::Circle, 0);
        ASSERT_TRUE(
            StepUntil(bench, [&] { return !menu.Screen.DecorFrames.empty() && menu.ZoomState == 0; }));
        bench.Steps(2);
        bench.Press(ShopPad::Right);
        bench.Press(ShopPad::Circle, 0);
        // Gives the Yes by hand instead of through Answer, which would press Circle with further
        // frames and run past the frame of the sale.
        ASSERT_TRUE(StepUntil(bench, [&] { return menu.MessageShown; }));
        bench.Steps(3);
        bench.Press(ShopPad::Left);
        bench.Press(ShopPad::Circle, 0);
        // The frame whose sounds hold the sale's sees the values as they end up.
        bool sold = false;
        // Stops at the very frame that carries the sale's sound, within at most five, so the
        // checks below see that frame's state and not a later one.
        for (int k = 0; k < 5 && !sold; ++k)
        {
            const FMenuFrameRecord frame = bench.Step();
            sold = std::any_of(frame.Sounds.begin(), frame.Sounds.end(),
                               [](const FMenuSoundCall& call) { return call.Value == SaleSound; });
        }
        ASSERT_TRUE(sold);
        EXPECT_EQ(Accessories(bench, 0), (std::array<std::uint8_t, 3>{0, 4, 0}));
        // Recomputed, the byte holds the 3 of accessory 4 alone. Otherwise it keeps the old 10,
        // although accessory 9 is gone.
        EXPECT_EQ(CharacterByte(bench, 0, AccessoryValueByte), recompute ? 3 : 10);
    }
}

// The choice counts the members shown, so it has to be turned into a character number before the
// accessories are read or emptied. Here choice 0 is character 1.
TEST(ShopSellingEquipment, ChoiceKIsTheKthAvailableMember)
{
    // Member 0 is not in the party: the portraits show members 1, 2 and 3.
    struct FCase
    {
        int Rights;
        std::size_t Member;
    };
    // The third Right wraps from the last portrait to the first, so it gives member 1 again.
    const FCase cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Rights);
        std::vector<FTestMember> members(3);
        for (std::uint8_t k = 0; k < 3; ++k)
            members[k].Character = static_cast<std::uint8_t>(k + 1);
        FShopBench bench(members, {1, 2, 3});
        const std::array<FShopTestRecord, 4> records{{{.Number = 7, .Price = 10},
                                                      {.Number = 8, .Price = 10},
                                                      {.Number = 9, .Price = 10},
                                                      {.Number = 10, .Price = 10}}};
        bench.SetRecords(ShopCategory::Accessory, records);
        // Character m wears accessory 7 + m, so the number listed tells whose slots were read.
        // Character 0 gets one too, to show up a choice used directly as a character number.
        for (std::size_t m = 0; m < 4; ++m)
            SetAccessories(bench, m, {static_cast<std::uint8_t>(7 + m), 0, 0});
        FShopMenu& menu = OpenSellGrid(bench);
        EnterMemberChoice(bench);
        ASSERT_EQ(menu.Screen.Portraits.size(), 3u);
        PressTimes(bench, ShopPad::Right, c.Rights);
        bench.Press(ShopPad::Circle, 0);
        ASSERT_TRUE(
            StepUntil(bench, [&] { return !menu.Screen.DecorFrames.empty() && menu.ZoomState == 0; }));
        bench.Steps(2);
        ASSERT_EQ(menu.SellCount, 1);
        EXPECT_EQ(menu.SellItems[0], 7 + c.Member);
        bench.Press(ShopPad::Right);
        bench.Press(ShopPad::Circle, 0);
        Answer(bench, true);
        // Checks all four characters: the chosen one's slot is empty and the others, the absent
        // character 0 among them, still wear theirs.
        for (std::size_t m = 0; m < 4; ++m)
            EXPECT_EQ(CharacterByte(bench, m, FirstAccessoryByte), m == c.Member ? 0 : 7 + m) << m;
    }
}

// Leaving from the member choice differs from leaving the list, which closes windows 2 and 3. Here
// no list was opened, so they are not this step's to close.
TEST(ShopSellingEquipment, CrossOnTheMemberChoiceListsNothingAndKeepsTheWindows)
{
    FShopBench bench;
    const FShopTestRecord record{.Number = 9, .Price = 30};
    bench.SetRecords(ShopCategory::Accessory, {&record, 1});
    SetAccessories(bench, 0, {9, 0, 0});
    FShopMenu& menu = OpenSellGrid(bench);
    EnterMemberChoice(bench);
    // Windows 2 and 3 stand open (as another screen may have left them).
    menu.OpenWindow(2, 12, 42, 196, 116, false, true, 4, true);
    menu.OpenWindow(3, 32, 14, 252, 20, false, true, 4, false);
    bench.Press(ShopPad::Cross, 3);
    // The size is zero, not eight: Cross leaves before the entries are made.
    EXPECT_TRUE(menu.SellItems.empty());
    EXPECT_EQ(menu.SellCount, 0);
    EXPECT_TRUE(menu.IsWindowShown(2));
    EXPECT_TRUE(menu.IsWindowShown(3));
    EXPECT_FALSE(menu.MessageShown);
    EXPECT_TRUE(menu.IsLayerShown(GridLayer));
    EXPECT_FALSE(menu.Screen.Shown);
    EXPECT_EQ(Accessories(bench, 0), (std::array<std::uint8_t, 3>{9, 0, 0}));
}

TEST(ShopSellingEquipment, SellingFittedWeaponsEmptiesTheirSlots)
{
    FShopBench bench;
    FShopMenu& menu = bench.Open();
    bench.Steps(2);
    CharacterByte(bench, 2, 106) = 12;
    // The same number is put in two bytes while one piece is sold, so the test can tell emptying
    // one slot from emptying all that match.
    CharacterByte(bench, 2, 112) = 60;
    CharacterByte(bench, 2, 113) = 60;
    std::array<std::uint8_t, 8> items{12, 60, 0, 0, 0, 0, 0, 0};
    std::array<std::uint8_t, 8> counts{1, 1, 1, 1, 1, 1, 1, 1};
    menu.SellItems = {12, 60, 0, 0, 0, 0, 0, 0};
    menu.SellChosen = {1, 1, 0, 0, 0, 0, 0, 0};
    menu.SellCategories = {0, 0, 1, 1, 1, 1, 1, 1};
    // With false the sale is written to the record of the member given last, here member 2,
    // instead of to the party's slots.
    menu.CompleteSale(0, items, counts, false, 2);
    EXPECT_EQ(CharacterByte(bench, 2, 106), 0);
    // The lower of the two bytes holding 60 is emptied and byte 113 keeps its weapon, as one piece
    // was chosen.
    EXPECT_EQ(CharacterByte(bench, 2, 112), 0);
    EXPECT_EQ(CharacterByte(bench, 2, 113), 60);
}

} // namespace
