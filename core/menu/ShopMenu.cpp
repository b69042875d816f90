#include "core/menu/ShopMenu.h"

namespace Varnoth
{

FShopMenu::FShopMenu(const FMenuServices& services, const FMenuRequest& request)
    : FShopMenuBase(services, request, ShopMessageWidth)
{
}

FShopMenu::~FShopMenu() = default;

FMenuTask FShopMenu::Start()
{
    return RunShop();
}

void FShopMenu::Tick()
{
    RunFrameStep(ShopInputMasks(), true, false);
}

void FShopMenu::DrawScreen() {}

FMenuTask FShopMenu::RunShop()
{
    co_return;
}
void FShopMenu::ReadParty() {}
void FShopMenu::BuildStockList() {}
FMenuTask FShopMenu::RunTopChoice()
{
    co_return;
}
TMenuTask<bool> FShopMenu::RunCommand()
{
    co_return false;
}
FByteSpan FShopMenu::GetItemRecord(std::uint8_t, std::uint8_t) const noexcept
{
    return {};
}
FByteSpan FShopMenu::GetItemName(std::uint8_t, std::uint8_t) const noexcept
{
    return {};
}
std::uint16_t FShopMenu::GetEquippedMask(std::uint8_t, std::uint8_t) const noexcept
{
    return 0;
}
void FShopMenu::DrawMoney(std::uint32_t, std::uint32_t, std::uint32_t) {}

} // namespace Varnoth
