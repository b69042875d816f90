/*
 * Sets up a shop for tests by filling the picture art's menu data and pointing the harness's
 * services at it. Stock and record setters then change that same data in place, while held items
 * and money go straight into the harness's game state. A test prepares both, opens the shop, and
 * drives it frame by frame through the harness. The reading methods look at the game state again,
 * so they show what the menu did to it.
 */
#include "tests/support/menu/ShopFixtures.h"

#include "core/base/Bytes.h"
#include "core/state/GameState.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{

std::vector<FTestMember> DefaultMembers()
{
    std::vector<FTestMember> members(3);
    for (std::uint8_t k = 0; k < 3; ++k)
        members[k].Character = k;
    return members;
}

void SetShopTables(FShopTables& t)
{
    for (std::size_t k = 0; k < t.PointerX.size(); ++k)
    {
        t.PointerX[k] = ShopTestPointerX;
        // One array serves two menus: entries 0 to 2 stand at y 40, 56 and 72, and entry 3 starts
        // the sell categories at 120, then 136. The subtraction is only reached from k = 3 on, so
        // the unsigned k cannot wrap.
        t.PointerY[k] = k < 3 ? ShopTestPointerY + 16 * static_cast<std::int32_t>(k)
                              : 120 + 16 * static_cast<std::int32_t>(k - 3);
    }
    // Pictures and captions of the top choices (Exit, Sell, Buy) and of the grid's rows.
    for (std::size_t k = 0; k < t.TopChoices.size(); ++k)
        t.TopChoices[k] = {static_cast<std::int32_t>(k), static_cast<std::int32_t>(k)};
    // Numbers start at 4 in every row, so a picture or caption number tells the column but not the
    // row.
    for (auto& row : t.GridRows)
        for (std::size_t k = 0; k < row.size(); ++k)
            row[k] = {static_cast<std::int32_t>(4 + k), static_cast<std::int32_t>(4 + k)};
    // Each text list has its own tens (10 top, 20 sell, 30 buy, 40 start), so a text number seen
    // in a test names the list it came from.
    t.TopTexts = {10, 11, 12, 13};
    t.SellTexts = {20, 21, 22, 23};
    t.BuyTexts = {30, 31};
    t.TopBarX = {0, 0, 0, 0};
    t.SellBarX = {0, 0, 0, 0};
    for (std::size_t k = 0; k < 4; ++k)
    {
        t.AnswerPointerX[k] = 100 + 40 * static_cast<std::int32_t>(k);
        t.AnswerPointerY[k] = 100;
    }
    t.StartTexts = {40, 41, 42, 43};
    for (std::size_t j = 0; j < t.MemberBoxX.size(); ++j)
        t.MemberBoxX[j] = ShopTestBoxX + ShopTestBoxStep * static_cast<std::int32_t>(j);
    t.BuyDecorFrames = {1, 2, 3, 4};
    t.BuyDecorX = {200, 210, 220, 230};
    t.BuyDecorY = {20, 20, 20, 20};
    // The sell pieces share their places with the first two buy pieces; only the frame numbers, 5
    // and 6 against 1 to 4, tell them apart.
    t.SellDecorFrames = {5, 6};
    t.SellDecorX = {200, 210};
    t.SellDecorY = {20, 20};
    t.MoneyX = {232, 232, 232};
    t.MoneyY = {126, 138, 150};
}

} // namespace

FBytes BuildShopTable(std::span<const FShopTestRecord> records, std::uint8_t category, std::size_t count)
{
    FBytes table(16 * count, 0);
    for (const FShopTestRecord& r : records)
    {
        // A number past a shortened table is dropped without an error. With the default 256
        // records no 8-bit number is. When two records share a number, the later one wins.
        if (r.Number >= count)
            continue;
        FMutableByteSpan record = FMutableByteSpan(table).subspan(16 * std::size_t{r.Number}, 16);
        // The span is exactly 16 bytes and the last write ends at byte 15, so these writes fit and
        // their results can be dropped.
        static_cast<void>(WriteU16Le(record, 0, r.Members));
        static_cast<void>(WriteU16Le(record, category == ShopCategory::Weapon ? 4 : 2, r.Price));
        record[6] = r.Byte6;
        record[8] = r.Byte8;
        record[12] = r.Byte12;
        static_cast<void>(WriteU16Le(record, 14, r.Group));
    }
    return table;
}

FShopBench::FShopBench() : FShopBench(DefaultMembers(), {0, 1, 2}) {}

FShopBench::FShopBench(std::span<const FTestMember> members, const std::array<std::uint8_t, 3>& slots)
    : Harness(members, slots)
{
    SetShopTables(Art.Data.ShopTables);
    // Stock and records start as zeros, leaving the shop with only what the test puts in. There is
    // one stock row at first, for shop 0; SetStock adds further ones.
    Art.Data.ShopStock.assign(ShopStockRowBytes, 0);
    Art.Data.Weapons = BuildShopTable({}, ShopCategory::Weapon);
    Art.Data.Accessories = BuildShopTable({}, ShopCategory::Accessory);
    Art.Data.GameDataFile1 = BuildShopTable({}, ShopCategory::Item);
    // This points into the bench's own Art, so later setters need not set it again, but the bench
    // must stay where it was built.
    Harness.Services.MenuData = &Art.Data;
    Harness.Services.Font = &MenuPictureFont();
}

void FShopBench::SetStock(std::uint8_t shop, std::span<const std::uint8_t> weapons,
                          std::span<const std::uint8_t> accessories, std::span<const std::uint8_t> items)
{
    const std::size_t at = ShopStockRowBytes * shop;
    // Setting shop 2 first also creates shop 1's row, all zero.
    if (Art.Data.ShopStock.size() < at + ShopStockRowBytes)
        Art.Data.ShopStock.resize(at + ShopStockRowBytes, 0);
    // Clearing the three blocks of 30 first means a shorter list leaves nothing behind from an
    // earlier call.
    std::fill_n(Art.Data.ShopStock.begin() + static_cast<std::ptrdiff_t>(at), 90, std::uint8_t{0});
    const auto put = [&](std::span<const std::uint8_t> from, std::size_t offset)
    {
        // Stops at 30 entries, since a 31st weapon would land on the first accessory's byte.
        for (std::size_t k = 0; k < from.size() && k < 30; ++k)
            Art.Data.ShopStock[at + offset + k] = from[k];
    };
    put(weapons, 0);
    put(accessories, 30);
    put(items, 60);
}

void FShopBench::SetRecords(std::uint8_t category, std::span<const FShopTestRecord> records)
{
    // The table is built anew, so records from an earlier call for this category are gone; pass
    // all of them at once. Any category other than weapon or accessory lands in the item table.
    FBytes table = BuildShopTable(records, category);
    if (category == ShopCategory::Weapon)
        Art.Data.Weapons = std::move(table);
    else if (category == ShopCategory::Accessory)
        Art.Data.Accessories = std::move(table);
    else
        Art.Data.GameDataFile1 = std::move(table);
}

void FShopBench::SetHeld(std::uint8_t category, std::size_t entry, std::uint8_t item, std::uint8_t count)
{
    SetStateItem(Harness.Record.State, ShopListOfCategory(category), entry, item, count);
}

void FShopBench::SetMoney(std::uint32_t money)
{
    SetGold(Harness.Record.State, money);
}

FShopMenu& FShopBench::Open(std::uint8_t shop)
{
    FMenuRequest request;
    request.Kind = MenuKind::Shop;
    request.ArgumentA = shop;
    Harness.Open(request);
    return Menu();
}

FShopMenu& FShopBench::Menu()
{
    // The cast is unchecked and holds only once Open has made a Shop.
    return static_cast<FShopMenu&>(Harness.Host().GetMenu());
}

FMenuFrameRecord FShopBench::Step()
{
    return Harness.StepFrame();
}

void FShopBench::Steps(int frames)
{
    // The frame records are dropped here; use Step for a frame whose record matters.
    for (int k = 0; k < frames; ++k)
        Harness.StepFrame();
}

void FShopBench::Press(std::uint16_t buttons, int settle)
{
    // The hold must be entered before the step that reads it. With the default settle a press
    // takes three frames in all, and a settle of 0 leaves just the pressed one.
    Harness.Pad.Hold(Harness.FrameIndex(), 1, buttons);
    Harness.StepFrame();
    Steps(settle);
}

FByteSpan FShopBench::HeldItems(std::uint8_t category) const
{
    return GetStateSpan(Harness.Record.State, ShopListOfCategory(category));
}

FByteSpan FShopBench::HeldCounts(std::uint8_t category) const
{
    return GetStateSpanAlt(Harness.Record.State, ShopListOfCategory(category));
}

std::uint32_t FShopBench::Money() const
{
    return GetGold(Harness.Record.State);
}

} // namespace Varnoth::Test
