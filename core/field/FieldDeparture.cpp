// The field's departure for another program (a battle, the world map, the arena, a script's program):
// the snapshot of the field for a battle that comes back to this map, the departure's preparation and the
// request to the host.

#include "core/field/FieldSession.h"

namespace Varnoth
{

FOptionalError SaveFieldForBattle(const FFieldState&, IActorModelSystem*, FFieldSnapshot&)
{
    return FError("the field cannot save itself yet");
}

FOptionalError FFieldState::PrepareDeparture(FFieldRequest&)
{
    return std::nullopt;
}

FOptionalError FFieldSession::PostDepartureRequest(FFieldRequest request)
{
    PostRequest(request, 0, 0);
    return std::nullopt;
}

FOptionalError FFieldSession::SaveSnapshot(FFieldSnapshot& out)
{
    return SaveFieldForBattle(State, ActorModels.get(), out);
}

} // namespace Varnoth
