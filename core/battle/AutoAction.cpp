// A party member that acts on its own: the AutoAction flow task carries out what the combatant queries
// chose for it, against a random valid target.

#include "core/battle/BattleRulesListener.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::uint8_t AutoActionTask(FBattleRulesState&, FBattleFlowTask&)
{
    return 1;
}

} // namespace Varnoth
