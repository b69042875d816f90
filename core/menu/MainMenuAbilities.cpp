// The ability progress list (being built).

#include "core/menu/MainMenu.h"

namespace Varnoth
{

FMenuTask FMainMenu::StartAbilityProgress(std::int32_t)
{
    co_return;
}
void FMainMenu::SetUpAbilityProgress() {}
void FMainMenu::DrawAbilityProgress(std::int32_t) {}
void FMainMenu::DrawAbilityMarks(std::int32_t, std::int32_t, std::int32_t) {}
FMenuTask FMainMenu::CloseAbilityProgress()
{
    co_return;
}
void FMainMenu::SubmitAbilityProgress() {}

} // namespace Varnoth
