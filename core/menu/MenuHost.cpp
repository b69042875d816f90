#include "core/menu/MenuHost.h"

#include "core/menu/EnterNameMenu.h"
#include "core/menu/GearShopMenu.h"
#include "core/menu/MainMenu.h"
#include "core/menu/MemberChangeMenu.h"
#include "core/menu/ShopMenu.h"

#include <string>

namespace Varnoth
{

namespace
{

// The text with which the menu of a kind that has no maker yet stops.
const char* MissingKindText(std::uint8_t kind) noexcept
{
    switch (kind)
    {
    case MenuKind::MemberChange:
        return "the Member Change menu is not built yet";
    case MenuKind::EnterName:
        return "the Enter Name menu is not built yet";
    case MenuKind::Shop:
        return "the Shop menu is not built yet";
    case MenuKind::GearShop:
        return "the gear shop menu is not built yet";
    default:
        return "the main Menu is not built yet";
    }
}

// The menu of a kind that has no maker: its main flow stops at once with the kind's text.
class FMissingKindMenu final : public FMenuBase
{
  public:
    FMissingKindMenu(const FMenuServices& services, const FMenuRequest& request)
        : FMenuBase(services, request), Text(MissingKindText(request.Kind))
    {
    }

    FMenuTask Start() override { return Run(); }
    void Tick() override {}

  private:
    std::string Text;

    FMenuTask Run() { co_await SetError(Text); }
};

} // namespace

const FMenuKindMaker& FMenuKindTable::For(std::uint8_t kind) const noexcept
{
    switch (kind)
    {
    case MenuKind::MemberChange:
        return MemberChange;
    case MenuKind::EnterName:
        return EnterName;
    case MenuKind::Shop:
        return Shop;
    case MenuKind::GearShop:
        return GearShop;
    default:
        return Main;
    }
}

const FMenuKindTable& BuiltInMenuKinds()
{
    // Every kind has its maker; a table without one (a test's) opens the menu that names the kind.
    static const FMenuKindTable kinds = []
    {
        FMenuKindTable table;
        table.Main = [](const FMenuServices& services, const FMenuRequest& request)
        { return std::unique_ptr<FMenuBase>(std::make_unique<FMainMenu>(services, request)); };
        table.MemberChange = [](const FMenuServices& services, const FMenuRequest& request)
        { return std::unique_ptr<FMenuBase>(std::make_unique<FMemberChangeMenu>(services, request)); };
        table.EnterName = [](const FMenuServices& services, const FMenuRequest& request)
        { return std::unique_ptr<FMenuBase>(std::make_unique<FEnterNameMenu>(services, request)); };
        table.Shop = [](const FMenuServices& services, const FMenuRequest& request)
        { return std::unique_ptr<FMenuBase>(std::make_unique<FShopMenu>(services, request)); };
        table.GearShop = [](const FMenuServices& services, const FMenuRequest& request)
        { return std::unique_ptr<FMenuBase>(std::make_unique<FGearShopMenu>(services, request)); };
        return table;
    }();
    return kinds;
}

FMenuHost::FMenuHost(const FMenuServices& services, const FMenuRequest& request, const FMenuKindTable& kinds)
    : Services(services)
{
    if (const FMenuKindMaker& maker = kinds.For(request.Kind))
        Menu = maker(services, request);
    // The host always holds a menu; a maker that made none counts as no maker.
    if (!Menu)
        Menu = std::make_unique<FMissingKindMenu>(services, request);
}

FMenuHost::~FMenuHost()
{
    // The flow's frame lives in the menu's arena: it goes before the menu.
    Task.Reset();
    Menu.reset();
}

TResult<bool> FMenuHost::Step(IVramObserver* observer)
{
    if (Finished)
        return false;
    if (Menu->ErrorSet)
        return FError(Menu->ErrorText);

    Menu->VramObserver = observer;
    if (Task.Empty())
    {
        // The first step: the main flow runs to its first wait; no frame step has run before it.
        Task = Menu->Start();
        Task.Resume();
    }
    else if (!Menu->ResumeAfterFrame() && Menu->Continuation)
    {
        Menu->Continuation.resume();
    }
    Menu->VramObserver = nullptr;

    // An error set in this step wins over the end of the flow in the same step.
    if (Menu->ErrorSet)
        return FError(Menu->ErrorText);
    if (Menu->Result == 0 && (Task.Empty() || !Task.Done()))
        return true;
    Finished = true;
    return false;
}

std::uint8_t FMenuHost::GetResult() const noexcept
{
    return Menu->Result;
}

const void* FMenuHost::GetGearView() const
{
    return Menu->GetGearView();
}

const FMenuDrawList& FMenuHost::GetDrawList() const noexcept
{
    return Menu->DrawList;
}

const FVram& FMenuHost::GetVram() const noexcept
{
    return *Menu->Vram;
}

} // namespace Varnoth
