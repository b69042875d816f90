// Combatant queries: the guard stance, the escape roll and the party's write-back, the automatic action's
// choice, the able check and whether the party is down, and the battle's result record.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{
} // namespace Varnoth
