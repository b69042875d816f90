#include "core/menu/ShopMenu.h"

namespace Varnoth
{

TMenuTask<bool> FShopMenu::StartBuy()
{
    co_return true;
}
void FShopMenu::FillBuyRows(std::int32_t, std::uint32_t, std::array<std::uint8_t, ShopRowCount>&) {}
std::uint32_t FShopMenu::SelectBuyRow(std::int32_t, std::int32_t)
{
    return 0;
}
void FShopMenu::DrawOwnedCount(std::uint8_t, std::uint8_t) {}
std::array<FShopValueChange, 2> FShopMenu::CompareEquipment(std::uint8_t, std::uint8_t,
                                                            std::int32_t) const noexcept
{
    return {};
}
void FShopMenu::CompletePurchase(std::uint32_t) {}
void FShopMenu::SetBuyLayers(bool) noexcept {}
bool FShopMenu::CanTakeItem(std::uint8_t, std::uint8_t) const noexcept
{
    return false;
}

} // namespace Varnoth
