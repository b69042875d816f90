// The party status panels along the top of the battle screen, the vertical gauge at the left with its
// tick marks and step numbers, and the selection marker over a panel.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

namespace Varnoth
{

std::int32_t FBattleHudState::PanelLeft(std::uint8_t slot) const noexcept
{
    // 96 pixels a panel, plus the panel x offset of entry 3 x (party count - 1) + slot.
    return Add32(Mul32(96, slot), PanelOffset(Add32(slot, Mul32(3, PartyLast))));
}

void FBattleHudState::InitPanelPackets() {}
void FBattleHudState::PlacePanelStaticFrames() {}
void FBattleHudState::InitPanelMarker() {}
void FBattleHudState::RefreshPartyPanels() {}
void FBattleHudState::PlacePartyStatusBars() {}
void FBattleHudState::DrawPanelMarker() {}
void FBattleHudState::DrawPartyPanels() {}
void FBattleHudState::DrawPanelNumber(std::uint8_t) {}
void FBattleHudState::DrawPanelDigitsOnFoot(std::uint8_t) {}
void FBattleHudState::DrawPanelDigitsInGear(std::uint8_t) {}
void FBattleHudState::PlacePartyHpBars(std::uint8_t) {}
void FBattleHudState::ShowStepMarkers(std::uint8_t, std::uint8_t) {}
void FBattleHudState::ShowStepNumbers(std::uint8_t, std::uint8_t) {}
void FBattleHudState::DrawPanelStatusPushes() {}

} // namespace Varnoth
