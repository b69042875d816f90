// The main Menu's small dialogue flows: the three-line message box, the yes-or-no wait, the question of
// one or two rounds and the two-way choice with a description under each option.

#include "core/menu/MainMenu.h"

namespace Varnoth
{

FMenuTask FMainMenu::StartMessage(std::uint8_t)
{
    co_return;
}
FMenuTask FMainMenu::StartCloseMessage()
{
    co_return;
}
TMenuTask<std::uint8_t> FMainMenu::StartQuestion(std::uint8_t, std::uint8_t, std::uint8_t)
{
    co_return 0;
}
TMenuTask<std::uint8_t> FMainMenu::StartTwoWayChoice(const FTwoWayChoiceTexts&, std::uint8_t, std::uint8_t)
{
    co_return 0;
}
void FMainMenu::DrawTwoWayChoice(const FTwoWayChoiceTexts&, std::int32_t) {}
void FMainMenu::ClearWindowText(std::int32_t) noexcept {}

} // namespace Varnoth
