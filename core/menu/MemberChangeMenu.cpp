#include "core/menu/MemberChangeMenu.h"

namespace Varnoth
{

FMemberChangeMenu::FMemberChangeMenu(const FMenuServices& services, const FMenuRequest& request)
    : FMenuBase(services, request)
{
}

FMemberChangeMenu::~FMemberChangeMenu() = default;

FMenuTask FMemberChangeMenu::Start()
{
    return RunMemberChange();
}

void FMemberChangeMenu::Tick()
{
    RunFrameStep(MemberChangeInputMasks(), false, false);
}

void FMemberChangeMenu::DrawScreen() {}
void FMemberChangeMenu::ReadPartyState() {}
void FMemberChangeMenu::PrepareCharacterList() {}
bool FMemberChangeMenu::TrySwap(std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    return false;
}
FMemberCardLayout FMemberChangeMenu::CardLayout(bool) const noexcept
{
    return {};
}
void FMemberChangeMenu::BuildCard(FMemberCard&, std::uint8_t, std::int32_t, const FMemberCardLayout&,
                                  std::int32_t)
{
}
void FMemberChangeMenu::SubmitCard(FMemberCard&) {}
void FMemberChangeMenu::DrawCursor(std::int32_t, std::int32_t, std::int32_t) {}
void FMemberChangeMenu::SubmitCursors() {}

FMenuTask FMemberChangeMenu::RunMemberChange()
{
    co_return;
}
FMenuTask FMemberChangeMenu::RunSelection()
{
    co_return;
}
FMenuTask FMemberChangeMenu::RunBuildCards()
{
    co_return;
}
FMenuTask FMemberChangeMenu::RunClosing()
{
    co_return;
}

} // namespace Varnoth
