// The enemy AI's turn: its action, reaction and counter scripts, the command list carried out into
// performance records, its messages and formation moves, and the turn order as the AI sees it.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::LeavePosition(std::uint8_t) {}

} // namespace Varnoth
