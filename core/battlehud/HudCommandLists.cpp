// The gear's command lists and the HUD's numbers: the ring's row of buttons, up to three command lines
// (a name and a count each), a slot's two numbers and a party position's three number strings.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

namespace Varnoth
{

std::int32_t FBattleHudState::DrawNumber(std::int32_t, std::uint32_t, std::int32_t, std::int32_t,
                                         std::int32_t, std::int32_t, bool)
{
    return 0;
}
bool FBattleHudState::CanUseCommand(std::uint8_t, std::int32_t)
{
    return false;
}
std::int32_t FBattleHudState::AddListLine(std::uint8_t, std::int32_t line, std::int32_t, std::int32_t,
                                          std::array<FVramImage, 2>&)
{
    return line + 1;
}
void FBattleHudState::BuildCommandLists(std::uint8_t, std::uint8_t) {}
void FBattleHudState::ShowSlotNumbers(std::uint8_t) {}
void FBattleHudState::SetPositionNumbers(std::uint8_t) {}

} // namespace Varnoth
