// The main Menu's modes: the screen's preparation and the party's display slots, the mode dispatcher,
// mode 0's opening and its command list, the slots' name strips, and the close every mode ends with.

#include "core/menu/MainMenu.h"

#include <string>

namespace Varnoth
{

FMenuTask FMainMenu::Start()
{
    return RunModes();
}

FMenuTask FMainMenu::RunModes()
{
    co_await SetError("the Menu's mode " + std::to_string(Kind) + " is not built yet");
}

void FMainMenu::PrepareMenu() {}
void FMainMenu::SetUpPartySlots() {}
FMenuTask FMainMenu::StartModeZeroOpening()
{
    co_return;
}
FMenuTask FMainMenu::StartCommandList()
{
    co_return;
}
FMenuTask FMainMenu::RunClose()
{
    co_return;
}
void FMainMenu::DrawSlotNames() {}
void FMainMenu::DrawNameStrip(std::uint8_t, std::int32_t) {}
void FMainMenu::ResetWindowsZeroAndOne() {}

} // namespace Varnoth
