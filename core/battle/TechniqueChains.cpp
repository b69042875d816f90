// The technique chain: a party member spends its stored action points on up to seven of its learned
// techniques against one enemy (the ComboChain flow task and its editor).

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::uint8_t FBattleRulesState::EditChain(FBattleFlowTask&, std::uint8_t)
{
    return 1;
}

std::uint8_t ComboChainTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
