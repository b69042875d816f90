// The Ether screen (being built).

#include "core/menu/MainMenu.h"

namespace Varnoth
{

TMenuTask<std::uint8_t> FMainMenu::StartEtherScreen(std::int32_t, std::uint8_t, std::int32_t)
{
    co_return 0;
}
FMenuTask FMainMenu::StartCloseEtherScreen()
{
    co_return;
}
FByteSpan FMainMenu::EtherRecord(std::int32_t, std::int32_t, std::int32_t) const noexcept
{
    return {};
}
std::int32_t FMainMenu::EtherCost(std::int32_t, std::int32_t, std::int32_t) const noexcept
{
    return 0;
}
std::int32_t FMainMenu::RepairCost(std::int32_t, std::int32_t) const noexcept
{
    return 0;
}
void FMainMenu::ResetEtherScreen(std::int32_t) {}
void FMainMenu::DrawEtherList(std::int32_t, std::int32_t) {}
void FMainMenu::DrawEtherDescription(std::int32_t, std::int32_t, std::int32_t) {}
void FMainMenu::ShadeEtherScreen(std::int32_t) {}
FMenuTask FMainMenu::StartEtherUse(std::int32_t, std::int32_t, std::int32_t)
{
    co_return;
}
void FMainMenu::ApplyEther(std::uint8_t, std::uint8_t, std::int32_t, std::int32_t) {}
void FMainMenu::SubmitEtherScreen() {}

} // namespace Varnoth
