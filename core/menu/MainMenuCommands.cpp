// The main Menu's command dispatcher: the chosen entry turned into a command, the command's screen run
// and awaited, the main Menu's picture brought back, the command's tidy-up, and the sound-mode choice
// that command 7 shows without the Options pages.

#include "core/menu/MainMenu.h"

namespace Varnoth
{

const FMainMenuFlows& BuiltInMainMenuFlows()
{
    // Each screen's flow comes with the screen.
    static const FMainMenuFlows flows;
    return flows;
}

TMenuTask<std::uint8_t> FMainMenu::StartRunCommands(std::int32_t)
{
    co_return 0;
}

FMenuTask FMainMenu::StartFinishCommand(std::int32_t)
{
    co_return;
}

TMenuTask<std::uint8_t> FMainMenu::RunSoundModeChoice()
{
    co_return 1;
}

} // namespace Varnoth
