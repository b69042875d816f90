// The party panels' gauge icons and the icon's flight to the lower left of the screen, drawn rotated.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

namespace Varnoth
{

std::int32_t FBattleHudState::AppendSheetFrameRotated(std::int32_t, FHudListRef, std::int32_t, std::int32_t,
                                                      std::int32_t, std::int32_t, std::int32_t)
{
    return 0;
}
void FBattleHudState::UpdatePartyGauges() {}
void FBattleHudState::StepGaugeFlight(std::uint8_t) {}

} // namespace Varnoth
