// The status screen (being built).

#include "core/menu/MainMenu.h"

namespace Varnoth
{

TMenuTask<std::uint8_t> FMainMenu::StartStatusScreen()
{
    co_return 1;
}
FMenuTask FMainMenu::StartShowMemberStatus(std::int32_t, bool)
{
    co_return;
}
void FMainMenu::SetStatusChoices(bool) {}
void FMainMenu::PlaceStatusHighlight() {}
void FMainMenu::ShowStatusChoices() {}
void FMainMenu::DrawStatusCard(std::int32_t, bool) {}
void FMainMenu::DrawStatusMarks(std::int32_t, bool) {}
void FMainMenu::DrawValueBars(std::int32_t, bool, bool) {}
void FMainMenu::DrawStatusTexts(std::int32_t, std::int32_t, bool, bool) {}
void FMainMenu::SubmitStatusCard() {}
void FMainMenu::SubmitValueBars() {}
void FMainMenu::SubmitStatusTexts() {}

} // namespace Varnoth
