/*
 * Opens the main Menu on the menu bench, with a flow the test supplies or with the menu's own.
 * Both openers fill a kind table whose Main entry makes the menu, have the harness open the
 * request with it, and return a reference to the menu the host then holds.
 */
#include "tests/support/menu/MainMenuHarness.h"

#include <memory>
#include <utility>

namespace Varnoth::Test
{

FTestMainMenu::FTestMainMenu(const FMenuServices& services, const FMenuRequest& request, FFlow flow,
                             IMainMenuOptions* optionsScreen)
    : FMainMenu(services, request, optionsScreen), Flow(std::move(flow))
{
}

FMenuTask FTestMainMenu::Start()
{
    // Calling an empty std::function throws std::bad_function_call, so a menu without a flow waits
    // instead.
    return Flow ? Flow(*this) : WaitForEver(*this);
}

FTestMainMenu& OpenTestMainMenu(FMenuHarness& harness, FTestMainMenu::FFlow flow, const FMenuRequest& request,
                                IMainMenuOptions* optionsScreen)
{
    FMenuKindTable kinds;
    kinds.Main = [flow = std::move(flow), optionsScreen](const FMenuServices& services,
                                                         const FMenuRequest& made) {
        return std::unique_ptr<FMenuBase>(
            std::make_unique<FTestMainMenu>(services, made, flow, optionsScreen));
    };
    harness.Open(request, kinds);
    // The reference cast throws std::bad_cast if the host holds another kind of menu.
    return dynamic_cast<FTestMainMenu&>(harness.Host().GetMenu());
}

FMainMenu& OpenMainMenu(FMenuHarness& harness, const FMenuRequest& request,
                        std::function<void(FMainMenu&)> setup, IMainMenuOptions* optionsScreen)
{
    FMenuKindTable kinds;
    kinds.Main =
        [setup = std::move(setup), optionsScreen](const FMenuServices& services, const FMenuRequest& made)
    {
        auto menu = std::make_unique<FMainMenu>(services, made, optionsScreen);
        // Runs before the host receives the menu, so flows replaced here are in place by then.
        if (setup)
            setup(*menu);
        return std::unique_ptr<FMenuBase>(std::move(menu));
    };
    harness.Open(request, kinds);
    return dynamic_cast<FMainMenu&>(harness.Host().GetMenu());
}

FMenuTask WaitForEver(FTestMainMenu& menu)
{
    for (;;)
        co_await AwaitMenuFrame(menu);
}

} // namespace Varnoth::Test
