// The button layouts beside the combination display (pictures put together from the tables' placement
// lists, whose button icons follow the player's button swap) and the four pulsing arrows.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

namespace Varnoth
{

std::uint16_t FindGroupButton(const FBattleHudTables&, std::int32_t, const FHudRingRecord&,
                              std::uint8_t) noexcept
{
    return 0;
}
void FBattleHudState::BuildFrameRemapTables() {}
void FBattleHudState::ShowButtonLayout(std::uint8_t) {}
void FBattleHudState::AppendLayoutPlacement(std::uint8_t, std::int32_t, const FHudRingRecord&, std::uint16_t)
{
}
void FBattleHudState::DrawButtonLayout() {}
void FBattleHudState::InitPulsePanels() {}
void FBattleHudState::DrawPulsePanels() {}

} // namespace Varnoth
