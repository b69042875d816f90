#pragma once

// The main Menu on the menu bench: FTestMainMenu is the main Menu object whose main flow a test chooses
// (a free coroutine taking FTestMainMenu& first), so that a test drives the menu's shared blocks through
// real frames; its frame step is the main Menu's own.

#include "core/menu/MainMenu.h"
#include "tests/support/menu/MenuHarness.h"

#include <functional>

namespace Varnoth::Test
{

class FTestMainMenu : public FMainMenu
{
  public:
    using FFlow = std::function<FMenuTask(FTestMainMenu&)>;

    FTestMainMenu(const FMenuServices& services, const FMenuRequest& request, FFlow flow,
                  IMainMenuOptions* optionsScreen = nullptr);

    FMenuTask Start() override;

    FFlow Flow;
};

// Opens an FTestMainMenu of the flow (the request's kind is the menu's mode).
FTestMainMenu& OpenTestMainMenu(FMenuHarness& harness, FTestMainMenu::FFlow flow,
                                const FMenuRequest& request = {}, IMainMenuOptions* optionsScreen = nullptr);

// Opens the real main Menu (its own modes' flow) for the request, `setup` run on it right after it is made
// (to put a test's flows in, for one).
FMainMenu& OpenMainMenu(FMenuHarness& harness, const FMenuRequest& request,
                        std::function<void(FMainMenu&)> setup = {},
                        IMainMenuOptions* optionsScreen = nullptr);

// A flow that waits frames for ever (the test steps the menu and looks at it).
FMenuTask WaitForEver(FTestMainMenu& menu);

} // namespace Varnoth::Test
