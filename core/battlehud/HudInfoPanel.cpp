// The gear's info panel (the picture display): frames picked from the gear's turn values, stacked warning
// labels, four numbers at the right, parts that drift over the screen and a strip of random digits.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

namespace Varnoth
{

FHudListRef FBattleHudState::PictureGroup(std::int32_t group) noexcept
{
    if (group < 0 || group >= static_cast<std::int32_t>(FHudPictureDisplay::GroupCount))
        return {};
    const auto g = static_cast<std::size_t>(group);
    const std::size_t first = HudPictureGroupStart[g];
    return {std::span<FHudPrimitivePair>(Picture.Entries).subspan(first, HudPictureGroupStart[g + 1] - first),
            &Picture.Counts[g], &Picture.Parities[g]};
}
void FBattleHudState::LayoutInfoPanel() {}
void FBattleHudState::BuildInfoPanel() {}
void FBattleHudState::DrawInfoPanel() {}
void FBattleHudState::DrawPanelGroup(std::int32_t, std::uint32_t) {}

} // namespace Varnoth
