// The attack input in a gear: each press is an attack level paid with fuel, and pairs of levels become
// the gear's learned techniques.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::uint8_t GearComboTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
