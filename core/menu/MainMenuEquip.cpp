// The equipment screen (being built).

#include "core/menu/MainMenu.h"

namespace Varnoth
{

FMenuTask FMainMenu::StartEquip(std::int32_t, std::uint8_t, bool)
{
    co_return;
}
TMenuTask<std::uint8_t> FMainMenu::StartEquipCommand(std::int32_t)
{
    co_return 1;
}
FMenuTask FMainMenu::StartCloseEquip()
{
    co_return;
}
void FMainMenu::InitEquipScreen(bool) {}
std::int32_t FMainMenu::BuildEquipCandidates(std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool)
{
    return 0;
}
void FMainMenu::ShowEquipDescription(std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool, bool,
                                     std::int32_t)
{
}
void FMainMenu::ShowEquipSlotLabels(std::int32_t) {}
void FMainMenu::PlaceEquipSlotCursor(std::int32_t, std::int32_t) {}
void FMainMenu::PreviewCandidate(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool)
{
}
bool FMainMenu::CommitEquipment(std::int32_t, std::int32_t, std::int32_t, bool)
{
    return false;
}
void FMainMenu::RestoreEquipment(std::int32_t, bool) {}
void FMainMenu::SnapshotEquipment(std::int32_t, bool) {}
void FMainMenu::ReturnSecondPageFirst(std::int32_t, bool) {}
bool FMainMenu::IsEquippedInOtherRow(std::int32_t, bool, std::int32_t, std::uint8_t) const noexcept
{
    return false;
}
void FMainMenu::RefreshGearValues(std::int32_t) {}
void FMainMenu::SubmitEquipScreen() {}

bool ExchangeInventoryItems(FGameState&, std::int32_t, std::uint8_t, std::uint8_t) noexcept
{
    return false;
}

} // namespace Varnoth
