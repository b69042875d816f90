// The transitions that interrupt the running field: the scripts' dissolves, the map picture the player
// calls up with Select, the movies and the fade out to the in-game menu and back.

#include "core/field/FieldSession.h"

namespace Varnoth
{
namespace
{

FOptionalError PhaseWithoutStep(EFieldPhase phase)
{
    return MakeError("the field's phase ", static_cast<std::int32_t>(phase), " has no step yet");
}

} // namespace

bool FFieldSession::StartDissolve()
{
    return false;
}

bool FFieldSession::StartDissolveIn(bool)
{
    return false;
}

FOptionalError FFieldSession::StepDissolve()
{
    return PhaseWithoutStep(Phase);
}

FOptionalError FFieldSession::StepMapPicture()
{
    return PhaseWithoutStep(Phase);
}

FOptionalError FFieldSession::StepMovieLead()
{
    return PhaseWithoutStep(Phase);
}

FOptionalError FFieldSession::StepMovie()
{
    return PhaseWithoutStep(Phase);
}

FOptionalError FFieldSession::StepMoviePlaying()
{
    return PhaseWithoutStep(Phase);
}

FOptionalError FFieldSession::StepMenuFade()
{
    return PhaseWithoutStep(Phase);
}

void FFieldSession::ShowMapPicture(const FMapPictureRecord&) {}

void FFieldSession::StartMenuFade() {}

FOptionalError FFieldSession::FinishMovie()
{
    return std::nullopt;
}

FOptionalError FFieldSession::RefreshPartyAfterMenu()
{
    return std::nullopt;
}

FOptionalError FFieldSession::ResumeAfterMenu(std::uint32_t)
{
    return FError("the field has no menu to go on after");
}

} // namespace Varnoth
