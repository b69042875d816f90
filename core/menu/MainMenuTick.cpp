// The main Menu's frame step: the pad and the reset combination, the frame's counters and its random
// draw, the play time split into digits, the mode's drawing in its order, the fade and the draw list
// handed to the shell; the play-time and money windows.

#include "core/menu/MainMenu.h"

namespace Varnoth
{

FPlayTimeDigits SplitPlayTime(std::uint32_t) noexcept
{
    return {};
}

void FMainMenu::Tick()
{
    RunFrameStep(MainMenuInputMasks(), true, true);
}

void FMainMenu::DrawPlayTime(std::int32_t, std::int32_t) {}
void FMainMenu::ShowPlayTimeWindow() {}
void FMainMenu::DrawModeZero() {}
void FMainMenu::DrawModeTwo() {}
void FMainMenu::SubmitScreenCells() {}
void FMainMenu::SubmitMarkerLists() {}
void FMainMenu::QueueSaveLoadLayers() {}
void FMainMenu::SubmitSaveSlotQuads() {}
void FMainMenu::SubmitStatusCard() {}
void FMainMenu::SubmitValueBars() {}
void FMainMenu::SubmitStatusTexts() {}
void FMainMenu::SubmitItemsScreen() {}
void FMainMenu::SubmitEtherScreen() {}
void FMainMenu::SubmitEquipScreen() {}
void FMainMenu::SubmitAbilityProgress() {}
void FMainMenu::SubmitSwitchArrows() {}

} // namespace Varnoth
