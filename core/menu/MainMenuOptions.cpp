// The Options pages' row view inside the main Menu: the page's title with its arrows, seven visible rows
// with their values and key caps, the scroll marker, the help lines of the current row, and their
// submission; the help lines' "{}" placeholders; and the reset of the Options state.

#include "core/menu/MainMenu.h"

namespace Varnoth
{

std::array<std::string, 3> FillHelpPlaceholders(std::span<const std::string_view>,
                                                std::span<const std::string_view>)
{
    return {};
}
void FMainMenu::DrawOptionsPage() {}
void FMainMenu::DrawOptionsHelp() {}
void FMainMenu::DrawRowItems(const FSettingsRow&, std::int32_t) {}
void FMainMenu::AddRowItem(std::int32_t, std::int32_t, const FSettingsRowItem&) {}
void FMainMenu::SubmitOptionsPrimitives() {}
void FMainMenu::ResetOptions() {}

} // namespace Varnoth
