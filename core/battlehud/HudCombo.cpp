// The button combination display: the buttons pressed so far as icons, and the names of the combination
// they reach and of the combinations that can still follow.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/battlehud/BattleHudState.h"
#include "core/battlehud/HudRulesInputs.h"

namespace Varnoth
{

void FBattleHudState::ResetComboDisplay()
{
    // The combination lists and the picture display's 273 pairs emptied, its drift back at (160, 100),
    // and the lists ready for the combination commands.
    for (FHudListRef list : {Combo.Names.Ref(), Combo.Buttons.Ref(), Combo.Counts.Ref()})
    {
        for (FHudPrimitivePair& pair : list.Entries)
            ClearHudPair(pair);
        *list.Count = 0;
        *list.Parity = 0;
    }
    Combo.Shown = 0;
    for (FHudPrimitivePair& pair : Picture.Entries)
        ClearHudPair(pair);
    Picture.Counts.fill(0);
    Picture.Parities.fill(0);
    Picture.Drift.X = 160;
    Picture.Drift.Y = 100;
    Combo.Ready = 1;
}

void FBattleHudState::ShowComboInput(std::uint8_t) {}
std::int32_t FBattleHudState::DrawComboName(std::uint8_t, std::int32_t row, std::int32_t, std::int32_t,
                                            std::int32_t)
{
    return row + 1;
}
bool FBattleHudState::IsComboLearned(std::uint8_t, std::int32_t)
{
    return false;
}
void FBattleHudState::DrawComboDisplay() {}

} // namespace Varnoth
