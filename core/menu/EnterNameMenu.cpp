#include "core/menu/EnterNameMenu.h"

namespace Varnoth
{

FEnterNameMenu::FEnterNameMenu(const FMenuServices& services, const FMenuRequest& request)
    : FMenuBase(services, request)
{
}

FEnterNameMenu::~FEnterNameMenu() = default;

FMenuTask FEnterNameMenu::Start()
{
    return RunMain();
}

void FEnterNameMenu::Tick()
{
    RunFrameStep(EnterNameInputMasks(), true, false);
}

void FEnterNameMenu::DrawScreen() {}
void FEnterNameMenu::SetUp() {}
std::uint8_t& FEnterNameMenu::GridCell(std::int32_t, std::int32_t) noexcept
{
    return OutsideCell;
}
std::uint16_t FEnterNameMenu::CharacterIndexOf(std::uint8_t) const noexcept
{
    return NameCode::Blank;
}
void FEnterNameMenu::RebuildNameText() {}
void FEnterNameMenu::WriteNames() {}
void FEnterNameMenu::DrawGrid() {}
void FEnterNameMenu::PlaceGridCursor(std::int32_t, std::int32_t) {}
void FEnterNameMenu::DrawNameText() {}

FMenuTask FEnterNameMenu::RunMain()
{
    co_return;
}
FMenuTask FEnterNameMenu::RunEnterName()
{
    co_return;
}
FMenuTask FEnterNameMenu::RunSetUpScreen()
{
    co_return;
}
FMenuTask FEnterNameMenu::RunHelpMessage(std::uint8_t)
{
    co_return;
}
FMenuTask FEnterNameMenu::RunHideHelp()
{
    co_return;
}

} // namespace Varnoth
