/*
 * Sets up a two-triangle floor and an actor able to walk on it. The fixture's state needs its
 * walkmesh before the actor is made, because placement has to find a floor under (x, z).
 */
#include "tests/support/field/WalkingFixtures.h"

#include "core/field/FieldMovement.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "tests/support/field/WalkmeshWriter.h"

namespace Varnoth::Test
{

FWalkmesh MakeFlatWalkmesh(std::uint32_t first, std::uint32_t second)
{
    FWalkmesh walkmesh;
    walkmesh.Layers.push_back(MakeFlatSquareLayer(-1000, -1000, 1000, 1000, 0, 0));
    // The square layer starts both triangles at attribute 0; index 1 makes this one read the
    // second word.
    walkmesh.Layers[0].Triangles[1].Attribute = 1;
    walkmesh.Attributes = {first, second};
    return walkmesh;
}

FSprite* MakeWalkingActor(FFieldStateFixture& field, std::int32_t actor, std::int16_t x, std::int16_t z)
{
    FFieldState& state = *field.State;
    // Actors and their scripts are separate arrays, so the index has to fit both.
    if (actor < 0 || static_cast<std::size_t>(actor) >= state.Actors.size() ||
        static_cast<std::size_t>(actor) >= state.ActorScripts.size())
        return nullptr;
    state.Actors[static_cast<std::size_t>(actor)].Flags = 0x240;
    FFieldActorScript& script = state.ActorScripts[static_cast<std::size_t>(actor)];
    (void)ResetActorScriptState(script, 0);
    FActorSpriteRequest request;
    request.Actor = actor;
    // A null from here on comes after the actor's flags and script state were rewritten, and they
    // stay rewritten.
    if (!field.Models.CreateSprite(request) || !state.PlaceActorAt(actor, x, z, false))
        return nullptr;
    script.SetControlFlags(script.ControlFlags() & ~ActorOnFloorFlag);
    FSprite* sprite = field.Models.SpriteOf(actor);
    sprite->AnimFlags = SpriteAnimFlags::NormalSpeed;
    state.TickRan = 1;
    return sprite;
}

} // namespace Varnoth::Test
