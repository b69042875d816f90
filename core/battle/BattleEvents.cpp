// The battle-event machine's modes and its pass runner, with the flow, request and arithmetic
// instructions (opcodes 0-23) that the runner carries out itself.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void RequestBattleEventPass(FBattleRulesState& state)
{
    (void)state;
}

void RequestBattleEventFinish(FBattleRulesState& state)
{
    (void)state;
}

bool StepBattleEvents(FBattleRulesState& state)
{
    (void)state;
    return false;
}

bool RunBattleEvents(FBattleRulesState& state)
{
    (void)state;
    return false;
}

void FBattleRules::MarkSlot(FBattleRulesState& state, std::uint32_t n) noexcept
{
    (void)state;
    (void)n;
}

void FBattleRules::ClearSlotFlag(FBattleRulesState& state, std::uint32_t n) noexcept
{
    (void)state;
    (void)n;
}

} // namespace Varnoth
