// The map change: a script's request to leave for another map, the transition out, the change itself
// into a fresh field that carries a fixed set of members from the old one, and the transition in.

#include "core/field/FieldSession.h"

namespace Varnoth
{

bool FFieldState::IsMapChangeReady() noexcept
{
    return false;
}

void FFieldState::CarryOverInto(FFieldState&) const {}

FOptionalError FFieldSession::RequestMapChange(bool& waiting)
{
    waiting = false;
    return MakeError("field map ", State.MapNumber, ": the map change is not built yet");
}

FOptionalError FFieldSession::ChangeMap()
{
    return MakeError("field map ", State.MapNumber, ": the map change is not built yet");
}

FOptionalError FFieldSession::StepMapChangeOut()
{
    return MakeError("the field's phase ", static_cast<std::int32_t>(Phase), " has no step yet");
}

FOptionalError FFieldSession::StepMapChangeIn()
{
    return MakeError("the field's phase ", static_cast<std::int32_t>(Phase), " has no step yet");
}

FOptionalError FFieldSession::FinishMapChange()
{
    return std::nullopt;
}

} // namespace Varnoth
