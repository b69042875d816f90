#pragma once

// The map models' vertex animations, prepared at a map's entry and morphed every tick into each animated
// actor's own vertices; the models that ride another actor or a gear's joint, placed every tick; the
// actors the scenery scroll carries; and the moon glow fix of two maps' textures.

#include "core/base/Result.h"
#include "core/graphics/FixedTransform.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FFieldState;
struct FFieldActor;
class FVram;

FOptionalError LoadActorMimeAnimation(FFieldState& field);
// The morphed vertices of the actor's model, or null.
const std::vector<FShortVector>* ActorMimeVertices(const FFieldState& field, const FFieldActor& actor) noexcept;
FOptionalError UpdateAttachedModels(FFieldState& field);

} // namespace Varnoth
