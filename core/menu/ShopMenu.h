#pragma once

// The Shop (menu kind 4): the party buys and sells weapons, accessories and items for money. The
// request's argument A is the shop's number and selects its stock row. The top choice offers Buy, Sell and
// Exit; the buy list (ShopBuying.cpp) lets the player choose quantities of several stock entries against
// the money, the sell screens (ShopSelling.cpp) quantities of what the party holds or of a member's fitted
// accessories, each bringing half its price. The game state changes only when a purchase or a sale is
// confirmed.
//
// Item categories: 0 weapon, 1 accessory, 2 item; they live in the party's lists 1, 2 and 0.

#include "core/menu/ShopMenuBase.h"
#include "core/state/EquipmentTables.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

namespace ShopCategory
{
inline constexpr std::uint8_t Weapon = 0;
inline constexpr std::uint8_t Accessory = 1;
inline constexpr std::uint8_t Item = 2;
} // namespace ShopCategory

inline constexpr std::size_t ShopStockEntries = 48;
inline constexpr std::size_t ShopStockRowBytes = 92;
inline constexpr std::int32_t ShopMessageWidth = 188;

// The party list (0-4) that holds a category.
constexpr std::int32_t ShopListOfCategory(std::uint8_t category) noexcept
{
    return category == ShopCategory::Weapon ? 1 : category == ShopCategory::Accessory ? 2 : 0;
}

class FShopMenu : public FShopMenuBase
{
  public:
    FShopMenu(const FMenuServices& services, const FMenuRequest& request);
    ~FShopMenu() override;

    FMenuTask Start() override;
    void Tick() override;
    void DrawScreen() override;

    // --- The Shop and its top choice (ShopMenu.cpp) -------------------------------------------------------

    FMenuTask RunShop();
    void ReadParty();
    void BuildStockList();
    FMenuTask RunTopChoice();
    TMenuTask<bool> RunCommand();
    // The item's 16-byte record (empty when its table has none).
    FByteSpan GetItemRecord(std::uint8_t item, std::uint8_t category) const noexcept;
    FByteSpan GetItemName(std::uint8_t item, std::uint8_t category) const noexcept;
    // The available members who have the item in their slots (0 for item 0 and for items).
    std::uint16_t GetEquippedMask(std::uint8_t item, std::uint8_t category) const noexcept;
    void DrawMoney(std::uint32_t money, std::uint32_t middle, std::uint32_t after);

    // --- Buying (ShopBuying.cpp)
    // ----------------------------------------------------------------------------

    TMenuTask<bool> StartBuy();
    void FillBuyRows(std::int32_t top, std::uint32_t money,
                     std::array<std::uint8_t, ShopRowCount>& affordable);
    std::uint32_t SelectBuyRow(std::int32_t row, std::int32_t top);
    void DrawOwnedCount(std::uint8_t category, std::uint8_t item);
    std::array<FShopValueChange, 2> CompareEquipment(std::uint8_t item, std::uint8_t category,
                                                     std::int32_t member) const noexcept;
    void CompletePurchase(std::uint32_t money);
    void SetBuyLayers(bool show) noexcept;
    // Whether the category's party list can take the item: a slot holds it, or a slot is free that the
    // other new items already chosen for the list do not need.
    bool CanTakeItem(std::uint8_t category, std::uint8_t item) const noexcept;

    // --- Selling (ShopSelling.cpp) -------------------------------------------------------------------------

    TMenuTask<bool> StartSell();
    FMenuTask RunSellCategory();
    TMenuTask<bool> RunSellEquipment();
    // Source entries (item and count views of the same length), their category, whether they are a party
    // list (else a member's fitted equipment, with a category per entry) and the member.
    TMenuTask<bool> RunSellList(std::span<std::uint8_t> items, std::span<std::uint8_t> counts,
                                std::uint8_t category, bool fromInventory,
                                std::span<const std::uint8_t> categories, std::int32_t member);
    void FillSellRows(std::int32_t top);
    std::uint32_t SelectSellRow(std::uint8_t item, std::uint8_t category);
    void CompleteSale(std::uint32_t money, std::span<std::uint8_t> items, std::span<std::uint8_t> counts,
                      bool fromInventory, std::int32_t member);

    // --- State ---------------------------------------------------------------------------------------------

    std::array<std::uint8_t, ShopStockEntries> StockItems{};
    std::array<std::uint8_t, ShopStockEntries> StockCategories{};
    std::int32_t StockCount = 0;
    std::array<std::uint8_t, ShopStockEntries> BuyCounts{};
    std::uint16_t OwnedCount = 0;
    std::vector<std::uint8_t> SellItems;
    std::vector<std::uint8_t> SellCounts;
    std::vector<std::uint8_t> SellChosen;
    std::vector<std::uint8_t> SellCategories;
    std::vector<bool> SellAllowed;
    // The source entry each sell entry came from: a sale takes its quantity from that entry only.
    std::vector<std::uint32_t> SellSources;
    std::int32_t SellCount = 0;
    // Copies of the shop tables' top choices (0 Exit, 1 Sell, 2 Buy), grid rows and pointer y places (the
    // first three moved up by "fix.shop_pointer_beside_words").
    std::array<FChoiceEntry, 3> TopChoices{};
    std::array<FChoiceGridRow, 3> ChoiceRows{};
    std::array<std::int32_t, 7> PointerY{};
    // The menu data's weapon and accessory tables.
    FEquipmentTables Equipment;
};

} // namespace Varnoth
