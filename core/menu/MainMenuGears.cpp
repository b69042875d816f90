// The gear screen (being built).

#include "core/menu/MainMenu.h"

namespace Varnoth
{

TMenuTask<std::uint8_t> FMainMenu::StartGears()
{
    co_return 1;
}
std::int32_t FMainMenu::InitGearScreen()
{
    return 0;
}
void FMainMenu::DrawGearTitle(bool) {}

} // namespace Varnoth
