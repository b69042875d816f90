// The gear shop's trading screens: the buy list (parts into the inventory, with quantities), the fit list
// (one part bought and fitted to the shown gear at once, the fitted one taken back at half its price),
// the sell list (inventory parts sold at half price) and the refuel screen. Each asks its questions
// through the shop's messages and writes the game state only after a yes.

#include "core/menu/GearShopMenu.h"

namespace Varnoth
{

FMenuTask FGearShopMenu::StartPartsList(bool)
{
    co_return;
}
FMenuTask FGearShopMenu::StartSell()
{
    co_return;
}
FMenuTask FGearShopMenu::RunSellList(std::span<std::uint8_t>, std::span<std::uint8_t>, std::uint8_t)
{
    co_return;
}
FMenuTask FGearShopMenu::StartRefuel()
{
    co_return;
}
TMenuTask<bool> FGearShopMenu::StartGearQuestion(std::uint8_t, std::optional<std::uint8_t>, bool)
{
    co_return false;
}
void FGearShopMenu::SetListShown(bool, bool) {}
void FGearShopMenu::CompletePurchase(std::uint32_t) {}
bool FGearShopMenu::IsUpgrade(std::int32_t) const noexcept
{
    return true;
}
void FGearShopMenu::CloseListScreen(bool) {}
void FGearShopMenu::CompleteSale(std::uint32_t, std::span<std::uint8_t>, std::span<std::uint8_t>) {}

} // namespace Varnoth
