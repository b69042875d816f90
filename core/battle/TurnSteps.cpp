// A combatant's turn: its start, the thirty numbered steps with their four-deep return stack, and the
// waits for the show, the battle events and the player between them.

#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

void FBattleRulesState::BeginTurn(std::uint8_t argument)
{
    TurnArg = argument;
}

bool FBattleRulesState::ContinueTurn(std::uint8_t choice)
{
    (void)choice;
    return false;
}

void FBattleRulesState::RunTurnSteps() {}

bool FBattleRulesState::PushTurnStep(std::uint8_t next)
{
    (void)next;
    return false;
}

void FBattleRulesState::ShowMessageThen(std::uint8_t next)
{
    (void)next;
}

void FBattleRulesState::RunEventsThen(std::uint8_t next)
{
    (void)next;
}

void FBattleRulesState::ClearHudThen(std::uint8_t next)
{
    (void)next;
}

} // namespace Varnoth
