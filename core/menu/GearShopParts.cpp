// The gear shop's parts and figures: the five part types' records, prices, gear masks and names, the two
// gear ratings and what a part would do to them, the list rows, descriptions, owned counts and money
// figures, the stats panel of the shown gear and the refresh of a gear after its parts change.

#include "core/menu/GearShopMenu.h"

namespace Varnoth
{

FByteSpan FGearShopMenu::GetPartRecord(std::uint8_t, std::uint8_t) const noexcept
{
    return {};
}
std::uint32_t FGearShopMenu::GetPartPrice(std::uint8_t, std::uint8_t) const noexcept
{
    return 0;
}
std::uint32_t FGearShopMenu::GetPartGearMask(std::uint8_t, std::uint8_t) const noexcept
{
    return 0;
}
FByteSpan FGearShopMenu::GetPartName(std::uint8_t, std::uint8_t) const noexcept
{
    return {};
}
FByteSpan FGearShopMenu::GearRecord(std::uint8_t) const noexcept
{
    return {};
}
FMutableByteSpan FGearShopMenu::MutableGearRecord(std::uint8_t) noexcept
{
    return {};
}
FGearRatings FGearShopMenu::GetGearRatings(std::uint8_t)
{
    return {};
}
std::array<FShopValueChange, 2> FGearShopMenu::ComparePart(std::uint8_t, std::uint8_t, std::int32_t)
{
    return {};
}
std::uint32_t FGearShopMenu::GetFittedMask(std::uint8_t, std::uint8_t) const noexcept
{
    return 0;
}
std::uint32_t FGearShopMenu::FillBuyRows(std::int32_t, std::uint32_t, std::array<std::uint8_t, ShopRowCount>&)
{
    return 0;
}
std::uint32_t FGearShopMenu::SelectBuyRow(std::int32_t)
{
    return 0;
}
void FGearShopMenu::FillSellRows(std::int32_t) {}
std::uint32_t FGearShopMenu::SelectSellRow(std::uint8_t, std::uint8_t)
{
    return 0;
}
void FGearShopMenu::DrawPartBoxes(std::uint8_t, std::uint8_t, std::uint32_t, std::uint32_t, bool) {}
void FGearShopMenu::DrawFittedPartName(std::uint8_t) {}
void FGearShopMenu::DrawOwnedCount(std::uint8_t, std::uint8_t) {}
void FGearShopMenu::DrawGearMoney(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, bool) {}
void FGearShopMenu::DrawRefuelMoney(std::uint32_t) {}
void FGearShopMenu::SetupNameQuad() {}
void FGearShopMenu::DrawGearStats() {}
void FGearShopMenu::RefreshGearStats(std::uint8_t) {}

} // namespace Varnoth
