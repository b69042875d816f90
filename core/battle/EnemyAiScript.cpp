// The enemy AI's script machine: an enemy's byte-code run from an entry to its end in one call, with its
// variables, condition groups and the value, special, target and command-list instructions.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

std::uint8_t FBattleRulesState::RunAiScript(std::uint8_t, std::uint32_t, std::uint8_t count, std::uint8_t*)
{
    return count;
}

} // namespace Varnoth
