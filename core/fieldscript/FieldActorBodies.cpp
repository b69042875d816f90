/*
 * Sets up actors' bodies and keeps three copies of an actor's place in step: the script's 16.16
 * fixed-point position, the record's whole-unit triples and the sprite's coordinates. A placement
 * searches the walkmesh first, storing the triangle found in each layer, then reads the actor's
 * floor attribute through those stored triangles, and only then writes positions. A new body runs
 * the other way: the script's position goes into the sprite request and, once the sprite exists,
 * into the record. Failures are answered with false or an empty value, and several also record a
 * field fault.
 */
#include "core/fieldscript/FieldActorBodies.h"

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/graphics/FixedTransform.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The record's two triples are its placement (Position, which the map's definition gives and the keep-
// height flag protects) and its drawn position (DrawnPosition).
void PlaceRecord(FFieldActor& record, std::int32_t x, std::int32_t y, std::int32_t z) noexcept
{
    record.Position = {x, y, z};
    record.DrawnPosition = {x, y, z};
}

// Whole units to 16.16 fixed point: 100 becomes 0x640000 and -2 becomes 0xFFFE0000.
std::int32_t FixedOf(std::int32_t integer) noexcept
{
    return ShiftLeft32(integer, 16);
}

// Copies whatever the script state holds now, so position and floor height must be set before the
// call.
void PlaceSprite(FSprite& sprite, const FFieldActorScript& script) noexcept
{
    sprite.X = script.Position(0);
    sprite.Y = script.Position(1);
    sprite.Z = script.Position(2);
    sprite.Floor = script.FloorHeight();
}

} // namespace

std::optional<std::uint32_t> GetActorFloorAttribute(const FFieldActorScript& script,
                                                    const FWalkmesh& walkmesh) noexcept
{
    const std::int32_t layer = script.Layer();
    if (layer < 0 || layer > 3 || static_cast<std::size_t>(layer) >= walkmesh.Layers.size())
        return std::nullopt;
    // Layer 2 tests status bit 5. This comes before the triangle check, so a floor that is off
    // answers 0 even when the actor has no triangle there.
    if ((script.StatusFlags() >> (layer + ActorFloorOffShift)) & 1)
        return 0u;
    // The triangle is the one the last floor search stored, not a new search, so it is only as
    // fresh as that search.
    const std::int32_t triangle = script.FloorTriangles(layer);
    const FWalkmeshLayer& triangles = walkmesh.Layers[static_cast<std::size_t>(layer)];
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= triangles.Triangles.size())
        return std::nullopt;
    const std::uint8_t k = triangles.Triangles[static_cast<std::size_t>(triangle)].Attribute;
    if (k >= walkmesh.Attributes.size())
        return std::nullopt;
    return walkmesh.Attributes[k];
}

bool FFieldActorScript::FindFloorTriangles(const FWalkmesh& walkmesh, std::int16_t x, std::int16_t z,
                                           std::array<FFloorHit, 4>& hits, bool anyLayer)
{
    // The console's search visits every layer record but the last. The walkmesh here holds its real
    // layers only, so its records are those and one more: every real layer is searched.
    const std::size_t records = walkmesh.Layers.size() + 1;
    // The hits array has room for four layers; a larger walkmesh is refused before anything is
    // written.
    if (records - 1 > hits.size())
        return false;
    for (std::size_t i = 0; i + 1 < records; ++i)
    {
        hits[i] = FindWalkmeshFloor(walkmesh.Layers[i], x, z);
        // The stored triangles change even when the answer below is false, for the layers the
        // actor is not on as well.
        SetFloorTriangles(static_cast<std::int32_t>(i), Wrap16(hits[i].Triangle));
    }
    const std::int32_t layer = Layer();
    // With two layers, records is 3 and last is 1, so an actor on layer 2 is refused; with
    // anyLayer it passes, and its hit keeps what the caller put there.
    const std::int32_t last = anyLayer ? 3 : static_cast<std::int32_t>(records) - 2;
    return layer >= 0 && layer <= last;
}

bool FFieldActorScript::PlaceOnWalkmesh(FFieldActor& record, const FWalkmesh& walkmesh, std::int16_t x,
                                        std::int16_t z)
{
    // Only searched layers get a hit; an actor on a layer the walkmesh lacks stands on the all-zero floor
    // (the console read a hit it never wrote).
    std::array<FFloorHit, 4> hits{};
    if (!FindFloorTriangles(walkmesh, x, z, hits, true))
        return false;
    const std::int32_t layer = Layer();
    std::uint32_t attribute = 0;
    if (static_cast<std::size_t>(layer) < walkmesh.Layers.size())
    {
        // Must follow the search above, which stored the triangle this looks up. A failure here
        // leaves the position, normal and flags as they were.
        const std::optional<std::uint32_t> found = GetActorFloorAttribute(*this, walkmesh);
        if (!found)
            return false;
        attribute = *found;
    }
    SetFloorAttribute(attribute);

    const FFloorHit& hit = hits[static_cast<std::size_t>(layer)];
    const std::int16_t h = hit.Height;
    SetFloorNormal(0, hit.Normal.X);
    SetFloorNormal(1, hit.Normal.Y);
    SetFloorNormal(2, hit.Normal.Z);
    // Unlike SnapToFloor, this takes the floor's height without looking at the record's
    // keep-height flag.
    PlaceRecord(record, x, h, z);
    SetPosition(0, FixedOf(x));
    SetPosition(1, FixedOf(h));
    SetPosition(2, FixedOf(z));

    // From here on, movement left over from the old place is cleared, so that no step or glide
    // carries on from the new one.
    SetControlFlags((ControlFlags() & ~ActorGlideStepFlag) | ActorOnFloorFlag);
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        SetMoveStep(axis, 0);
        SetGlideVelocity(axis, 0);
    }
    SetWalkStart(0, 0);
    SetWalkStart(2, 0);
    // The two 32-bit words at the talk point and at the glide height.
    SetInteractOffset(0, 0);
    SetInteractOffset(1, 0);
    SetGlideHeight(0);
    SetWanderCounter(0);
    SetFloorHeight(h);
    return true;
}

// Remakes the record's matrix from its rotation and the script's three scales. An actor lacking
// either a record or a script state is passed over without a fault.
void FFieldState::RebuildActorRotation(std::int32_t actor)
{
    if (actor < 0 || static_cast<std::size_t>(actor) >= Actors.size() ||
        static_cast<std::size_t>(actor) >= ActorScripts.size())
        return;
    FFieldActor& record = Actors[static_cast<std::size_t>(actor)];
    const FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
    const FLongVector scale{script.Scale(0), script.Scale(1), script.Scale(2)};
    record.Matrix = ScaleMatrixColumns(MakeRotationMatrixXyz(record.Rotation), scale).Matrix;
}

void FFieldActorScript::KeepLastPosition() noexcept
{
    for (std::int32_t axis = 0; axis < 3; ++axis)
        SetLastPosition(axis, Wrap16(FixedIntegerPart(Position(axis))));
}

// Compares whole units only: a move from 0x54000 to 0x5C000 stays within unit 5 and counts as no
// move.
bool FFieldActorScript::OnLastPosition() const noexcept
{
    for (std::int32_t axis = 0; axis < 3; ++axis)
        if (Wrap16(FixedIntegerPart(Position(axis))) != LastPosition(axis))
            return false;
    return true;
}

// Starts from the record's placement rather than the script's position and overwrites the latter.
// The drawn position is left alone.
bool FFieldActorScript::SnapToFloor(FFieldActor& record, const FWalkmesh& walkmesh)
{
    std::array<FFloorHit, 4> hits{};
    if (!FindFloorTriangles(walkmesh, Wrap16(record.Position.X), Wrap16(record.Position.Z), hits, false))
        return false;
    const std::optional<std::uint32_t> attribute = GetActorFloorAttribute(*this, walkmesh);
    if (!attribute)
        return false;
    SetFloorAttribute(*attribute);
    // The search was made without anyLayer, so the layer is a real one and its hit was filled in.
    const FFloorHit& hit = hits[static_cast<std::size_t>(Layer())];
    SetFloorNormal(0, hit.Normal.X);
    SetFloorNormal(1, hit.Normal.Y);
    SetFloorNormal(2, hit.Normal.Z);
    // With the flag set, the record's own height also becomes the script's Y and floor height
    // below; the normal and attribute still come from the floor.
    if ((record.Flags & FieldActorKeepHeight) == 0)
        record.Position.Y = hit.Height;
    SetPosition(0, FixedOf(record.Position.X));
    SetPosition(1, FixedOf(record.Position.Y));
    SetPosition(2, FixedOf(record.Position.Z));
    SetFloorHeight(Wrap16(record.Position.Y));
    return true;
}

FSprite* FFieldState::ActorSprite(std::int32_t actor) const
{
    return ActorModels != nullptr ? ActorModels->SpriteOf(actor) : nullptr;
}

// For callers that cannot go on without a sprite: a missing one is recorded as a fault, where
// ActorSprite just answers null.
FSprite* FFieldState::CurrentActorSprite()
{
    FSprite* sprite = ActorSprite(CurrentActor);
    if (sprite == nullptr)
        Fault.Record(EFieldFault::ActorHasNoSprite, CurrentActor);
    return sprite;
}

bool FFieldState::SetActorModel(std::int32_t actor, std::uint8_t kind, std::int32_t fileOrSlot,
                                std::int32_t palette, std::uint8_t value, std::uint8_t noStart)
{
    if (ActorModels == nullptr)
    {
        Fault.Record(EFieldFault::NoActorModelSystem, actor);
        return false;
    }
    // The console left the actor's range to the callers; one without a script state or record is fault 3.
    FFieldActorScript* script = ScriptOfActor(*this, actor);
    FFieldActor* record = script != nullptr ? RecordOfActor(*this, actor) : nullptr;
    if (record == nullptr)
        return false;
    // The script keeps cut-down copies, while the request below gets the full values. Palette 3
    // with noStart 1 is kept as 0x13. These copies stay written even if no sprite can be made.
    script->SetBodyKind(kind & 3);
    script->SetBodyFlags(static_cast<std::uint8_t>(((noStart << 4) | (palette & 15)) & 0x1F));
    script->SetBodyValue(value);
    script->SetBodyFileOrSlot(static_cast<std::uint8_t>(fileOrSlot));

    FActorSpriteRequest request;
    request.Actor = actor;
    request.Kind = kind;
    request.File = fileOrSlot;
    request.Palette = palette;
    request.NoStart = noStart;
    request.Position = {script->Position(0), script->Position(1), script->Position(2)};
    // The height is the record's as it stood before this call, since the record is placed again
    // only after the sprite is made.
    request.Floor = Wrap16(record->Position.Y);
    request.Fog = Screen.FogOn;
    request.KeepFall = Resumed ? 1 : 0;
    const std::optional<FActorSpriteResult> body = ActorModels->CreateSprite(request);
    if (!body)
    {
        Fault.Record(EFieldFault::NoSpriteForFile, fileOrSlot);
        return false;
    }

    // A state brought back from a snapshot keeps its collision height.
    if (!Resumed)
        script->SetCollisionSize(1, kind != 0 ? 64 : static_cast<std::uint16_t>(Mul32(body->Height, 2)));
    // An animation that ended at once is marked for restart, with 255 as the script's animation; a
    // body asked not to start is left out of this.
    if (noStart == 0 && body->EndedAtOnce != 0)
    {
        script->SetStatusFlags(script->StatusFlags() | ActorRestartAnimationFlag);
        script->SetAnimation(255);
    }
    PlaceRecord(*record, Wrap16(FixedIntegerPart(script->Position(0))), Wrap16(FixedIntegerPart(script->Position(1))),
                Wrap16(FixedIntegerPart(script->Position(2))));
    // Counts successful changes only; each failure has returned before this.
    ++ModelChangeCount;
    return true;
}

bool FFieldState::GiveDefaultModel()
{
    // With noStart 1 the kept body flags are 0x10, and the animation restart is skipped.
    if (!SetActorModel(CurrentActor, 0, 0, 0, 0x80, 1))
        return false;
    SyncCurrentActorPosition();
    CurrentScript->SetControlFlags(CurrentScript->ControlFlags() | ActorHasBodyFlag);
    CurrentScript->SetStatusFlags(CurrentScript->StatusFlags() | ActorDefaultBodyFlag);
    return true;
}

// Clears bits 7, 8, 10 and 11 and then sets bit 9, leaving the rest: 0x0DA0 becomes 0x0220.
void FFieldState::PrepareActorBody()
{
    if (FFieldActor* record = RecordOfActor(*this, CurrentActor))
        record->Flags =
            static_cast<std::uint16_t>((record->Flags & ~ActorRecordBodyClear) | ActorRecordBodyFlag);
}

void FFieldState::SyncCurrentActorPosition()
{
    FFieldActor* record = RecordOfActor(*this, CurrentActor);
    if (record == nullptr || CurrentScript == nullptr)
        return;
    FFieldActorScript& script = *CurrentScript;
    PlaceRecord(*record, FixedIntegerPart(script.Position(0)), FixedIntegerPart(script.Position(1)),
                FixedIntegerPart(script.Position(2)));
    // The floor height is the actor's own height, with no walkmesh search. It must be set before
    // PlaceSprite, which copies it to the sprite.
    script.SetFloorHeight(Wrap16(FixedIntegerPart(script.Position(1))));
    if (FSprite* sprite = ActorSprite(CurrentActor))
    {
        PlaceSprite(*sprite, script);
        // Only the vertical speed is dropped; the sprite's X and Z speeds carry on.
        sprite->SpeedY = 0;
    }
}

std::int32_t FFieldState::PartySlotOfCharacter(std::uint8_t character) const noexcept
{
    if (character == NoPartyMember)
        return -1;
    for (std::size_t slot = 0; slot < PartyCharacters.size(); ++slot)
    {
        // The first empty slot ends the party: with 2, empty, 5 in the slots, character 5 is not
        // found, while with 2, 5, empty it is in slot 1.
        if (PartyCharacters[slot] == NoPartyMember)
            return -1;
        if (PartyCharacters[slot] == character)
            return static_cast<std::int32_t>(slot);
    }
    return -1;
}

bool FFieldState::PlaceActorAt(std::int32_t actor, std::int16_t x, std::int16_t z, bool anyLayer)
{
    FFieldActorScript* script = ScriptOfActor(*this, actor);
    FFieldActor* record = script != nullptr ? RecordOfActor(*this, actor) : nullptr;
    if (record == nullptr)
        return false;
    const std::int16_t layer = script->Layer();
    if (Walkmesh == nullptr)
    {
        Fault.Record(EFieldFault::FloorNotOnWalkmesh, layer);
        return false;
    }
    // Checked here because PlaceOnWalkmesh accepts any layer from 0 to 3. With anyLayer, an actor
    // on a layer the walkmesh lacks is placed at height 0 with attribute 0.
    if (!anyLayer && (layer < 0 || static_cast<std::size_t>(layer) >= Walkmesh->Layers.size()))
    {
        Fault.Record(EFieldFault::LayerMissing, layer);
        return false;
    }
    if (!script->PlaceOnWalkmesh(*record, *Walkmesh, x, z))
    {
        Fault.Record(EFieldFault::FloorNotOnWalkmesh, layer);
        return false;
    }
    // Comes after the placement so that the sprite takes the new position and floor height. An
    // actor without a sprite is still placed.
    if (FSprite* sprite = ActorSprite(actor))
    {
        PlaceSprite(*sprite, *script);
        sprite->SpeedX = 0;
        sprite->SpeedY = 0;
        sprite->SpeedZ = 0;
    }
    return true;
}

bool FFieldState::PlaceCurrentActorAt(std::int16_t x, std::int16_t z, bool anyLayer)
{
    return PlaceActorAt(CurrentActor, x, z, anyLayer);
}

} // namespace Varnoth
