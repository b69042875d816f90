// The battle's input wait and the input codes it hands the rules.

#include "core/battle/BattleInput.h"

#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesListener.h"
#include "core/input/PadQueue.h"

namespace Varnoth
{

bool FBattleInputWait::Begin(FBattleRules&)
{
    return true;
}

bool FBattleInputWait::StepFrame(FBattleRules&)
{
    return true;
}

bool FBattleInputWait::Resume(FBattleRules&)
{
    return true;
}

bool FBattleInputWait::Run(FBattleRules&)
{
    return true;
}

bool FBattleInputWait::PollPad(FBattleRules&)
{
    return true;
}

std::uint8_t FBattleRulesState::AcceptInputCode(std::uint8_t code)
{
    return code;
}

} // namespace Varnoth
