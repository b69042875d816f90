// The light values of a frame that come from the actors, and the pose of an actor's map model: the light
// matrix taken through the view rotation of the last lit map model, and the rotation and placement of an
// actor's model that the scenery pass composes for every scenery part.
//
// The actor records and script states come from the map and from save states, so a part that names an
// actor past either list never reads past it.

#include "core/field/FieldActor.h"
#include "core/field/FieldServices.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/graphics/FixedTransform.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

// The draw kind of a lit map model (its low byte), and the kind flags of a model that turns with the
// camera (kind flags AND 3).
constexpr std::uint16_t LitModelDrawKind = 1;
constexpr std::uint16_t CameraAlignedKind = 1;
// The scale that halves the view rotation's columns before the light matrix goes through it (4.12).
constexpr std::int32_t LitViewScale = 2048;

// The actor's model matrix with its position as the translation.
FFixedTransform OwnTransform(const FFieldActor& actor) noexcept
{
    FFixedTransform own;
    own.Matrix = actor.Matrix;
    own.Translation = actor.Position;
    return own;
}

} // namespace

std::optional<FFixedTransform> FFieldState::FindLitActorTransform(const FFixedTransform& lightMatrix) const
{
    // The view rotation comes from the field drawing: without its services no model is lit this way.
    if (Drawing == nullptr)
        return std::nullopt;
    // The actor count comes from a 16-bit word, so every index fits the part's actor number.
    for (std::size_t index = Actors.size(); index-- > 0;)
    {
        const FFieldActor& actor = Actors[index];
        if ((actor.Flags & FieldActorDrawnBySystem) != 0 || (actor.DrawKind & 0xFF) != LitModelDrawKind)
            continue;
        FSceneryPartPose part;
        part.ActorIndex = static_cast<std::uint16_t>(index);
        ComposeActorModelRotation(part, 0);
        const FFixedTransform view =
            ScaleMatrixColumns(Drawing->ComposeFieldGearTransform(part, Camera.DerivedViews),
                               {LitViewScale, LitViewScale, LitViewScale});
        return MultiplyMatrix(lightMatrix, view);
    }
    return std::nullopt;
}

void FFieldState::ComposeActorModelRotation(FSceneryPartPose& part, std::uint8_t neverCulled) const
{
    part.Attached = 0;
    part.NeverCulled = neverCulled;
    const std::size_t index = part.ActorIndex;
    if (index >= Actors.size())
    {
        // No record to pose: the part stands as an actor without a script state would, with a zero
        // transform (not even the identity) so that nothing of another actor's pose is left in it.
        part.CameraAligned = 0;
        part.Transform = FFixedTransform{};
        return;
    }
    const FFieldActor& actor = Actors[index];
    part.CameraAligned = (actor.Flags & 3) == CameraAlignedKind ? 1 : 0;
    const FFixedTransform own = OwnTransform(actor);
    part.Transform = own;
    if (index >= ActorScripts.size())
        return;

    const FFieldActorScript& script = ActorScripts[index];
    const std::uint16_t axis = script.MiscFlags() & 3;
    if (axis != 0)
    {
        // Turned about one axis (1 x, 2 y, 3 z) by the turn angle; never attached for the frame.
        const auto angle = static_cast<std::int16_t>(script.ExtraRotation());
        FShortVector angles;
        (axis == 1 ? angles.X : axis == 2 ? angles.Y : angles.Z) = angle;
        part.Transform = MultiplyMatrix(own, MakeRotationMatrixXyz(angles)); // keeps the actor's position
        part.NeverCulled = 0;
        return;
    }
    if (actor.Attached != 0)
    {
        // Carried by its parent: the parent's transform, with the actor's own beneath it.
        part.LocalTransform = own;
        part.Transform = actor.AttachTransform;
        part.Attached = 1;
        part.NeverCulled = 0;
    }
}

} // namespace Varnoth
