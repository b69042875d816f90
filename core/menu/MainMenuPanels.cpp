// The main Menu's side panels: each slot's member panel with its digits, the slide in and out, the
// panels' submission with their interpolation ids, and the money window the slide-in brings up.

#include "core/menu/MainMenu.h"

namespace Varnoth
{

FMenuTask FMainMenu::StartPanelsSlide(std::uint8_t, std::uint8_t)
{
    co_return;
}
void FMainMenu::SetPanelSlide(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                              std::size_t) noexcept
{
}
void FMainMenu::StepPanelSlide(std::size_t) noexcept {}
void FMainMenu::DrawPartyPanel(std::size_t, std::uint8_t) {}
void FMainMenu::SubmitPartyPanels() {}
void FMainMenu::ShowMoneyWindow() {}

} // namespace Varnoth
