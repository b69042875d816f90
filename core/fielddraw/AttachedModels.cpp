// The map models' vertex animations and the attached models.

#include "core/fielddraw/AttachedModels.h"

#include "core/field/FieldState.h"

namespace Varnoth
{

FOptionalError LoadActorMimeAnimation(FFieldState&)
{
    return {};
}

const std::vector<FShortVector>* ActorMimeVertices(const FFieldState&, const FFieldActor&) noexcept
{
    return nullptr;
}

FOptionalError UpdateAttachedModels(FFieldState&)
{
    return {};
}

} // namespace Varnoth
