// The map models' vertex animations and the attached models.

#include "core/fielddraw/AttachedModels.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldActor.h"
#include "core/field/FieldServices.h"
#include "core/field/FieldState.h"
#include "core/graphics/Mdl.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace Varnoth
{
namespace
{

constexpr std::uint8_t NoAttachedActor = 255;
constexpr std::uint32_t NoGearJoint = 0xFFFF;              // the joint word's low half
constexpr std::uint32_t FirstMissingGearSlotWord = 0xA000; // slot 10 and on: the module has ten
// The axis word's turn axis (1 x, 2 y, 3 z): a model that turns about its own axis rides nothing and
// the scroll does not carry it (the field's return carries the same actors by the scroll's totals).
constexpr std::uint16_t ExcludedFromAttachment = 0x3;
constexpr std::uint8_t SceneryScrollModeBits = 0x7F;

// The first part of the actor's map model, when the actor is a map-model actor with a model.
const FMdlPart* ActorModel(const FFieldState& field, const FFieldActor& actor) noexcept
{
    if ((actor.Flags & FieldActorDrawnBySystem) != 0 || actor.ModelIndex >= field.Models.size())
        return nullptr;
    const FMdlModel& model = field.Models[actor.ModelIndex];
    return model.empty() ? nullptr : &model.front();
}

// The shared vertex list of the actor's model, or null (ActorMimeVertices); mutable for the tick's morph.
template <class TField> auto* MimeVerticesOf(TField& field, const FFieldActor& actor) noexcept
{
    decltype(&field.MimeAnimations.front()) vertices = nullptr;
    if (ActorModel(field, actor) != nullptr && actor.ModelIndex < field.MimeAnimations.size() &&
        !field.MimeAnimations[actor.ModelIndex].empty())
        vertices = &field.MimeAnimations[actor.ModelIndex];
    return vertices;
}

bool PlaysAnimation(const FFieldActor& actor, const FMdlPart* model) noexcept
{
    return (actor.Flags & FieldActorMorphed) != 0 && model != nullptr && model->Mime.has_value();
}

FFixedTransform OwnTransform(const FFieldActor& actor) noexcept
{
    FFixedTransform own;
    own.Matrix = actor.Matrix;
    own.Translation = actor.Position;
    return own;
}

void SetDrawnTransform(FFieldActor& actor, const FFixedTransform& drawn) noexcept
{
    actor.DrawnMatrix = drawn.Matrix;
    actor.DrawnPosition = drawn.Translation;
}

void MoveByScroll(FFieldActor& actor, const FShortVector& scroll) noexcept
{
    actor.Position = {Add32(actor.Position.X, scroll.X), Add32(actor.Position.Y, scroll.Y),
                      Add32(actor.Position.Z, scroll.Z)};
}

// The actor rides another actor or a gear's joint (an actor with a script state that is not kept out of
// attachment); a free actor moves with the scroll in mode 1.
FOptionalError AttachActor(FFieldState& field, std::size_t i, const FFieldActorScript& script,
                           std::uint8_t mode)
{
    FFieldActor& actor = field.Actors[i];
    const FFixedTransform own = OwnTransform(actor);
    const std::uint32_t joint = script.GearJoint() & 0xFFFF;
    if (joint == NoGearJoint)
    {
        const std::uint8_t carrier = script.AttachedTo();
        if (carrier == NoAttachedActor)
        {
            if (mode == 1)
                MoveByScroll(actor, field.Screen.SceneryScroll);
            return std::nullopt;
        }
        if (carrier >= field.Actors.size())
            return FieldActorError(static_cast<std::int32_t>(i),
                                   "a model is attached to an actor the map does not have");
        // The carrier's drawn transform as the pass has left it: this tick's for an actor before this one,
        // last tick's for one after it (or this one's own, just reset).
        const FFieldActor& carrying = field.Actors[carrier];
        actor.AttachTransform.Matrix = carrying.DrawnMatrix;
        actor.AttachTransform.Translation = carrying.DrawnPosition;
        actor.Attached = 1;
        SetDrawnTransform(actor, ComposeTransforms(actor.AttachTransform, own));
        return std::nullopt;
    }
    if (field.GearModels == nullptr || joint >= FirstMissingGearSlotWord)
        return FieldActorError(static_cast<std::int32_t>(i),
                               "a model rides the joint of a gear slot the module does not have, or on a map "
                               "whose load loaded no gears");
    const std::optional<FFixedTransform> point = field.GearJointPoint(
        static_cast<std::int32_t>(joint >> 12), static_cast<std::int32_t>(joint & 0xFFF));
    if (const std::string_view fault = field.GearModels->FaultText(); !fault.empty())
        return FError(std::string(fault));
    // A free slot or a joint past the gear's skeleton leaves the actor unattached, drawn where it stands.
    if (!point)
        return std::nullopt;
    actor.Attached = 1;
    actor.AttachTransform = *point;
    SetDrawnTransform(actor, ComposeTransforms(*point, own));
    return std::nullopt;
}

// The actor's morph: the shared list of its model morphed in place by the actor's part values and
// copied into the actor's own buffer, before the next actor of the model reuses the list.
void MorphActorVertices(FFieldState& field, std::size_t i)
{
    FFieldActor& actor = field.Actors[i];
    std::vector<FShortVector>* const vertices = MimeVerticesOf(field, actor);
    if (vertices == nullptr || (actor.Flags & FieldActorNoMapModel) != 0)
        return;
    const FMdlPart* model = ActorModel(field, actor);
    if (PlaysAnimation(actor, model))
    {
        std::array<std::int32_t, ActorScriptLayout::ModelPartValueCount> weights{};
        std::size_t count = 0;
        if (i < field.ActorScripts.size())
        {
            const FFieldActorScript& script = field.ActorScripts[i];
            count = std::min(model->Mime->Keys.size(), weights.size());
            for (std::size_t k = 0; k < count; ++k)
                weights[k] = script.ModelPartValues(static_cast<std::int32_t>(k));
        }
        ApplyVertexMorphs(*model, std::span<const std::int32_t>(weights.data(), count), *vertices);
    }
    actor.MorphVertices = *vertices;
}

} // namespace

FOptionalError LoadActorMimeAnimation(FFieldState& field)
{
    field.MimeAnimations.assign(field.Models.size(), {});
    for (std::size_t j = 0; j < field.Actors.size(); ++j)
    {
        const FFieldActor& actor = field.Actors[j];
        const FMdlPart* model = ActorModel(field, actor);
        if (!PlaysAnimation(actor, model))
            continue;
        if (model->MimeNormals != 0)
            return FieldActorError(static_cast<std::int32_t>(j),
                                   "its model's MIMe animation moves its normals, which no map's does");
        if (j < field.ActorScripts.size() &&
            model->Mime->Keys.size() > ActorScriptLayout::ModelPartValueCount)
            return FieldActorError(static_cast<std::int32_t>(j),
                                   "its model's MIMe animation has more keys than the actor has part values");
        field.MimeAnimations[actor.ModelIndex] = model->Vertices;
    }
    for (FFieldActor& actor : field.Actors)
    {
        const std::vector<FShortVector>* vertices = ActorMimeVertices(field, actor);
        if (vertices != nullptr)
            actor.MorphVertices = *vertices;
        else
            actor.MorphVertices.clear();
    }
    return std::nullopt;
}

const std::vector<FShortVector>* ActorMimeVertices(const FFieldState& field,
                                                   const FFieldActor& actor) noexcept
{
    return MimeVerticesOf(field, actor);
}

FOptionalError UpdateAttachedModels(FFieldState& field)
{
    FFieldScreen& screen = field.Screen;
    screen.SceneryScrollTotal = {Add32(screen.SceneryScrollTotal.X, screen.SceneryScroll.X),
                                 Add32(screen.SceneryScrollTotal.Y, screen.SceneryScroll.Y),
                                 Add32(screen.SceneryScrollTotal.Z, screen.SceneryScroll.Z)};
    const std::uint8_t mode = screen.SceneryScrollMode & SceneryScrollModeBits;
    for (std::size_t i = 0; i < field.Actors.size(); ++i)
    {
        FFieldActor& actor = field.Actors[i];
        actor.Attached = 0;
        actor.DrawnMatrix = actor.Matrix;
        actor.DrawnPosition = actor.Position;
        if ((actor.Flags & FieldActorDrawnBySystem) != 0)
            continue;
        if (i >= field.ActorScripts.size())
        {
            if (mode <= 1)
                MoveByScroll(actor, screen.SceneryScroll);
        }
        else if (const FFieldActorScript& script = field.ActorScripts[i];
                 (script.MiscFlags() & ExcludedFromAttachment) == 0)
        {
            if (FOptionalError error = AttachActor(field, i, script, mode))
                return error;
        }
        MorphActorVertices(field, i);
    }
    return std::nullopt;
}

} // namespace Varnoth
