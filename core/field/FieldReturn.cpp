// The return from a battle: the map entered again is rebuilt from the snapshot the departure kept, in
// three steps that the entry calls in order.

#include "core/field/FieldSession.h"

namespace Varnoth
{

FError DescribeBattleReturnFault(const FFieldState& state, std::string_view text)
{
    return MakeError("field map ", state.MapNumber, " comes back from a battle: ", text);
}

FOptionalError RestoreFieldAfterBattle(const FFieldSnapshot&, const FGameState*, FFieldState& state)
{
    return DescribeBattleReturnFault(state, "the field cannot come back yet");
}

FOptionalError FFieldState::RestoreActorSprites(const FFieldSnapshot&, const FGameState*)
{
    return DescribeBattleReturnFault(*this, "the field cannot come back yet");
}

FOptionalError FFieldState::FinishBattleReturn(const FGameState*)
{
    return DescribeBattleReturnFault(*this, "the field cannot come back yet");
}

FOptionalError FFieldState::TakeReturnFault()
{
    return std::nullopt;
}

} // namespace Varnoth
