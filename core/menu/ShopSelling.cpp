#include "core/menu/ShopMenu.h"

namespace Varnoth
{

TMenuTask<bool> FShopMenu::StartSell()
{
    co_return true;
}
FMenuTask FShopMenu::RunSellCategory()
{
    co_return;
}
TMenuTask<bool> FShopMenu::RunSellEquipment()
{
    co_return false;
}
TMenuTask<bool> FShopMenu::RunSellList(std::span<std::uint8_t>, std::span<std::uint8_t>, std::uint8_t, bool,
                                       std::span<const std::uint8_t>, std::int32_t)
{
    co_return true;
}
void FShopMenu::FillSellRows(std::int32_t) {}
std::uint32_t FShopMenu::SelectSellRow(std::uint8_t, std::uint8_t)
{
    return 0;
}
void FShopMenu::CompleteSale(std::uint32_t, std::span<std::uint8_t>, std::span<std::uint8_t>, bool,
                             std::int32_t)
{
}

} // namespace Varnoth
