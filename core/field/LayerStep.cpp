// The layer step: where a map's walkways cross, several walking layers lie over the same ground. Once a
// frame an actor that walks across layers looks at the floors of every walking layer under the point its
// move would take it to, chooses the layer it stands on, takes or refuses the move, and moves vertically:
// it falls by its sprite's gravity while above its floor, lands on it, or is held back when its head
// would pass through a floor above it. The walkmesh's last layer is the camera's ground and takes no part.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "core/graphics/Sprite.h"

#include <utility>

namespace Varnoth
{
namespace
{

// First flag word.
constexpr std::uint32_t NoLayerStepControl = ActorControl::Follower | ActorControl::HeldWithAnimation;
constexpr std::uint32_t FloorBelowFeet =
    ActorControl::MoveSettings | ActorControl::Falling; // look below the feet

constexpr std::int32_t FindSteps = 31;

// The integer part of a 16.16 value as a signed 16-bit value (the "whole" x, y or z).
std::int16_t Whole(std::int32_t fixed) noexcept
{
    return Wrap16(ShiftRightArithmetic(fixed, 16));
}

// The triangle's last byte read as signed: positive, the floor is a slab reaching 4 x the byte below its
// surface; negative, the triangle has a ceiling 4 x its magnitude above the floor.
std::int32_t Thickness(const FWalkmeshTriangle& triangle) noexcept
{
    return static_cast<std::int8_t>(triangle.Extra);
}

// The script state's x, y, z, layer and triangles, kept at the start of the step for the refusals.
struct FKeptPlace
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;
    std::int16_t Layer = 0;
    std::array<std::int16_t, 4> Triangles{};
};

FKeptPlace KeepPlace(const FFieldActorScript& script) noexcept
{
    FKeptPlace kept;
    kept.X = script.Position(0);
    kept.Y = script.Position(1);
    kept.Z = script.Position(2);
    kept.Layer = script.Layer();
    for (std::int32_t i = 0; i < 4; ++i)
        kept.Triangles[static_cast<std::size_t>(i)] = script.FloorTriangles(i);
    return kept;
}

// The horizontal place goes back to the kept one (the y stays as the step left it).
void RestorePlace(FFieldActorScript& script, const FKeptPlace& kept) noexcept
{
    script.SetPosition(0, kept.X);
    script.SetPosition(2, kept.Z);
    script.SetLayer(kept.Layer);
    for (std::int32_t i = 0; i < 4; ++i)
        script.SetFloorTriangles(i, kept.Triangles[static_cast<std::size_t>(i)]);
}

void PlaceSprite(FSprite& sprite, const FFieldActorScript& script) noexcept
{
    sprite.X = script.Position(0);
    sprite.Y = script.Position(1);
    sprite.Z = script.Position(2);
}

// Lands the actor on its sprite's floor: a rising speed is kept, a falling one stops.
void Land(FFieldActorScript& script, FSprite& sprite) noexcept
{
    if (sprite.SpeedY > 0)
        sprite.SpeedY = 0;
    script.SetControlFlags(script.ControlFlags() & ~(ActorControl::Falling | ActorControl::OnFloorLatch));
    script.SetPosition(1, ShiftLeft32(sprite.Floor, 16));
}

} // namespace

void SortThreeHeights(FLayerFloors& floors) noexcept
{
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < 2; ++i)
            if (floors.Heights[i] > floors.Heights[i + 1])
            {
                std::swap(floors.Heights[i], floors.Heights[i + 1]);
                std::swap(floors.Undersides[i], floors.Undersides[i + 1]);
                std::swap(floors.Layers[i], floors.Layers[i + 1]);
            }
}

ELayerFloor FFieldState::FindLayerFloor(const FFieldActorScript& script, std::int32_t layer,
                                        FLayerFloors& floors) const
{
    if (layer < 0 || layer > 3)
        return ELayerFloor::BadData;
    std::int32_t triangle = script.FloorTriangles(layer);
    if (triangle == -1)
        return ELayerFloor::NoFloor;
    if (triangle < 0 || Walkmesh == nullptr || static_cast<std::size_t>(layer) >= Walkmesh->Layers.size())
        return ELayerFloor::BadData;
    const FWalkmeshLayer& mesh = Walkmesh->Layers[static_cast<std::size_t>(layer)];

    const std::int32_t moveX = script.MoveStep(0);
    const std::int32_t moveZ = script.MoveStep(2);
    const std::int16_t x = Whole(Add32(script.Position(0), moveX));
    const std::int16_t z = Whole(Add32(script.Position(2), moveZ));
    const FWalkmeshPoint point = PackWalkmeshPoint(x, z);
    // Where the actor stands now, without the move: the corner rule below decides against it.
    const FWalkmeshPoint current = PackWalkmeshPoint(Whole(script.Position(0)), Whole(script.Position(2)));

    for (std::int32_t step = 1;; ++step)
    {
        if (static_cast<std::size_t>(triangle) >= mesh.Triangles.size())
            return ELayerFloor::BadData;
        const FWalkmeshTriangle& t = mesh.Triangles[static_cast<std::size_t>(triangle)];
        std::array<FWalkmeshPoint, 3> corners;
        for (std::size_t j = 0; j < 3; ++j)
        {
            if (t.Vertices[j] >= mesh.Vertices.size())
                return ELayerFloor::BadData;
            const FShortVector& v = mesh.Vertices[t.Vertices[j]];
            corners[j] = PackWalkmeshPoint(v.X, v.Z);
        }
        std::int32_t mask = (WalkmeshWinding(corners[0], corners[1], point) < 0 ? 1 : 0) |
                            (WalkmeshWinding(corners[1], corners[2], point) < 0 ? 2 : 0) |
                            (WalkmeshWinding(corners[2], corners[0], point) < 0 ? 4 : 0);
        if (mask == 0)
        {
            if (t.Attribute >= Walkmesh->Attributes.size())
                return ELayerFloor::BadData;
            const std::uint32_t attribute = Walkmesh->Attributes[t.Attribute];
            const auto at = static_cast<std::size_t>(layer);
            FLongVector normal;
            std::int32_t height =
                WalkmeshTrianglePlane(mesh.Vertices[t.Vertices[0]], mesh.Vertices[t.Vertices[1]],
                                      mesh.Vertices[t.Vertices[2]], x, z, normal);
            floors.Normals[at] = normal;
            floors.Triangles[at] = Wrap16(triangle);
            // Bit 3 + layer of the second flag word: the actor ignores that layer's attribute words.
            const bool heedsAttributes = ((script.StatusFlags() >> (layer + ActorFloorOffShift)) & 1) == 0;
            if (!heedsAttributes || PartyGathered || (attribute & FloorAttributeBits::Forbidden) == 0)
            {
                // The walk step has already found the floor at the moved point of the current layer.
                if (layer == script.Layer() && (moveX != 0 || moveZ != 0))
                    height = script.FloorHeight();
                const std::int32_t thickness = Thickness(t);
                floors.Heights[at] = height;
                floors.Undersides[at] = thickness > 0 ? height + 4 * thickness : height;
            }
            else
            {
                floors.Heights[at] = FLayerFloors::NoFloor;
                floors.Undersides[at] = FLayerFloors::NoFloor;
            }
            return ELayerFloor::Found;
        }
        // A point beyond a corner lies outside two edges. The further winding test against the shared
        // vertex is the walk step's corner rule: ScreenWinding(shared vertex, P, C), with P the moved
        // point and C the actor's current position without the move, picks the edge that is crossed.
        if (mask == 3)
            mask = WalkmeshWinding(corners[1], point, current) < 0 ? 1 : 2;
        else if (mask == 5)
            mask = WalkmeshWinding(corners[0], point, current) < 0 ? 4 : 1;
        else if (mask == 6)
            mask = WalkmeshWinding(corners[2], point, current) < 0 ? 2 : 4;
        else if (mask == 7)
            return ELayerFloor::NoFloor;
        // The crossed edge's neighbour; the walk gives up after the 31st triangle without the point.
        const std::int16_t next = t.Neighbours[mask == 1 ? 0 : mask == 2 ? 1 : 2];
        if (next == -1 || step == FindSteps)
            return ELayerFloor::NoFloor;
        if (next < 0)
            return ELayerFloor::BadData;
        triangle = next;
    }
}

bool FFieldState::LayerStep(std::int32_t actor, std::optional<std::int32_t> height)
{
    // 1. The records the step needs.
    if (actor < 0 || static_cast<std::size_t>(actor) >= ActorScripts.size() ||
        static_cast<std::size_t>(actor) >= Actors.size() || Walkmesh == nullptr)
        return false;
    FSprite* const spritePointer = ActorSprite(actor);
    if (spritePointer == nullptr)
        return false;
    FFieldActorScript& script = ActorScripts[static_cast<std::size_t>(actor)];
    FSprite& sprite = *spritePointer;
    FFieldActor& record = Actors[static_cast<std::size_t>(actor)];
    const FWalkmesh& walkmesh = *Walkmesh;
    const bool leader = actor == LeaderActor;

    // 2. The leader's d-pad is free again unless a floor refuses it below.
    if (leader)
        PadMask2 = 0xFFFF;

    // 3. Actors that take no layer step.
    if ((script.ControlFlags() & NoLayerStepControl) != 0 ||
        (script.StatusFlags() & ActorStatus::HeldFollowsRequests) != 0)
        return true;

    // 4. An actor resting on its floor.
    if (!(leader && FollowTight) && sprite.SpeedY == 0 && script.CanRest(TickRan) &&
        Whole(script.Position(1)) == sprite.Floor)
        return true;

    // 5. The walking layers: every layer but the camera's ground.
    const std::int32_t walking = static_cast<std::int32_t>(walkmesh.Layers.size()) - 1;
    if (walking > 3 || script.Layer() < 0 || script.Layer() > walking)
        return false;

    // 6. What a refused or held-back step goes back to.
    const FKeptPlace kept = KeepPlace(script);

    // 7. The floors under the moved point, layer by layer until a layer has none.
    FLayerFloors floors;
    bool stopped = false;
    for (std::int32_t i = 0; i < walking; ++i)
    {
        const ELayerFloor found = FindLayerFloor(script, i, floors);
        if (found == ELayerFloor::BadData)
            return false;
        if (found == ELayerFloor::NoFloor)
        {
            stopped = true;
            break;
        }
    }

    // 8. Walking layers 0 to 2 closed to this actor.
    for (std::size_t i = 0; i < 3; ++i)
        if ((script.StatusFlags() & (1u << i)) != 0)
        {
            floors.Heights[i] = FLayerFloors::NoFloor;
            floors.Undersides[i] = FLayerFloors::NoFloor;
        }

    // 9. The current layer's floor, before the sort.
    const std::int32_t current = floors.Heights[static_cast<std::size_t>(script.Layer())];
    SortThreeHeights(floors);

    // The first sorted entry of a layer, `walking` when none.
    const auto sortedPosition = [&](std::int32_t layer)
    {
        for (std::int32_t k = 0; k < walking; ++k)
            if (floors.Layers[static_cast<std::size_t>(k)] == layer)
                return k;
        return walking;
    };

    if (stopped)
    {
        // 10. The moved point leaves a walking layer: no horizontal move this frame.
        script.SetSlideSpeed(0);
    }
    else
    {
        // 11.1 Every walking layer has a floor under the point: the actor takes their triangles.
        for (std::int32_t i = 0; i < walking; ++i)
            script.SetFloorTriangles(i, floors.Triangles[static_cast<std::size_t>(i)]);

        // 11.2 The layer: above the current floor (or looking below the feet), the highest floor at or
        // below the feet; otherwise the layer stays.
        const std::int32_t feet = Whole(script.Position(1));
        std::int32_t position = walking;
        if (feet < current || (script.ControlFlags() & FloorBelowFeet) != 0)
        {
            for (std::int32_t k = 0; k < walking; ++k)
                if (floors.Heights[static_cast<std::size_t>(k)] >= feet)
                {
                    position = k;
                    script.SetLayer(Wrap16(floors.Layers[static_cast<std::size_t>(k)]));
                    break;
                }
        }
        else
        {
            position = sortedPosition(script.Layer());
        }

        // 11.3, 11.4 The floor's attribute, which may pass the actor to the next floor up.
        std::optional<std::uint32_t> attribute = GetActorFloorAttribute(script, walkmesh);
        if (!attribute)
            return false;
        if ((*attribute & FloorAttributeBits::PassUpward) != 0 && position != 0 && script.Layer() <= walking)
        {
            script.SetLayer(Wrap16(floors.Layers[static_cast<std::size_t>(position - 1)]));
            attribute = GetActorFloorAttribute(script, walkmesh);
            if (!attribute)
                return false;
        }

        // 11.5 A floor that refuses the actor: it stays where it stood and only falls or lands.
        if (((script.ControlFlags() >> 8) & (*attribute >> 5) & 7) != 0 ||
            (*attribute & FloorAttributeBits::Forbidden) != 0)
        {
            if (leader)
                PadMask2 = 0x0FFF;
            script.SetPosition(1, Add32(script.Position(1), sprite.SpeedY));
            RestorePlace(script, kept);
            script.SetSlideSpeed(0);
            if (Whole(script.Position(1)) < sprite.Floor)
                sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
            else
                Land(script, sprite);
            PlaceSprite(sprite, script);
            record.Position.Y = Whole(script.Position(1));
            return RecordLeaderTrail(actor);
        }

        // 11.6 The move is taken.
        script.SetPosition(0, Add32(script.Position(0), script.MoveStep(0)));
        script.SetPosition(2, Add32(script.Position(2), script.MoveStep(2)));
        const std::int32_t k = sortedPosition(script.Layer());
        if (k < walking)
            sprite.Floor = Wrap16(floors.Heights[static_cast<std::size_t>(k)]);
        const FLongVector normal = NormalizeVector(floors.Normals[static_cast<std::size_t>(script.Layer())]);
        script.SetFloorNormal(0, normal.X);
        script.SetFloorNormal(1, normal.Y);
        script.SetFloorNormal(2, normal.Z);
    }

    // 12. A given height: the surface of the platform the actor stands on.
    if (height)
    {
        if (sprite.Floor < Add32(*height, 10))
            script.SetPlatformActor(255);
        sprite.Floor = Wrap16(*height);
        script.SetPosition(1, Mul32(*height, 65536));
    }

    // 13. A fixed height holds the actor's y; 14. the y speed moves it.
    if ((script.ControlFlags() & ActorControl::FixedHeight) != 0)
    {
        script.SetPosition(1, Mul32(static_cast<std::int16_t>(script.Height()), 65536));
        sprite.SpeedY = 0;
    }
    script.SetPosition(1, Add32(script.Position(1), sprite.SpeedY));

    // 15. The floor's attribute after the move; a new layer leaves the slope correction behind.
    const std::optional<std::uint32_t> ground = GetActorFloorAttribute(script, walkmesh);
    if (!ground)
        return false;
    if (script.Layer() != kept.Layer)
        script.SetControlFlags(script.ControlFlags() & ~ActorControl::SlopeCorrected);

    // 16. Landing or falling.
    if ((script.ControlFlags() & ActorControl::SlopeCorrected) != 0 ||
        Whole(script.Position(1)) >= sprite.Floor)
    {
        if ((*ground & FloorAttributeBits::Sliding) == 0)
            script.SetSlideSpeed(0);
        Land(script, sprite);
    }
    else
    {
        sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
        script.SetControlFlags(script.ControlFlags() | ActorControl::Falling);
        script.SetSlideSpeed(sprite.SpeedY);
    }

    // 17. The slope correction counts for one step.
    script.SetControlFlags(script.ControlFlags() & ~ActorControl::SlopeCorrected);

    // 18. Head room: a slab above the feet reaching past the top of the head, or the triangle's ceiling.
    const std::int32_t feet = Whole(script.Position(1));
    const std::int32_t head = feet - std::int32_t{script.CollisionSize(1)};
    bool held = false;
    for (std::int32_t k = 0; k < walking && !held; ++k)
    {
        const auto at = static_cast<std::size_t>(k);
        held = floors.Heights[at] < feet && head < floors.Undersides[at] &&
               floors.Heights[at] != floors.Undersides[at];
    }
    if (!held)
    {
        const std::int32_t layer = script.Layer();
        const std::int32_t triangle = script.FloorTriangles(layer);
        if (layer < 0 || static_cast<std::size_t>(layer) >= walkmesh.Layers.size() || triangle < 0 ||
            static_cast<std::size_t>(triangle) >=
                walkmesh.Layers[static_cast<std::size_t>(layer)].Triangles.size())
            return false;
        const std::int32_t ceiling = 4 * Thickness(walkmesh.Layers[static_cast<std::size_t>(layer)]
                                                       .Triangles[static_cast<std::size_t>(triangle)]);
        held = ceiling < 0 && head < sprite.Floor + ceiling;
    }
    if (!held)
    {
        PlaceSprite(sprite, script);
        record.Position = {Whole(script.Position(0)), Whole(script.Position(1)), Whole(script.Position(2))};
        script.SetFloorAttribute(*ground);
        return RecordLeaderTrail(actor);
    }

    // 19. Held back: a rising actor goes back to its y of the frame before, a falling one keeps falling.
    RestorePlace(script, kept);
    script.SetSlideSpeed(0);
    if (feet != sprite.Floor)
        sprite.SpeedY = Add32(sprite.SpeedY, sprite.Gravity);
    if (sprite.SpeedY < 0)
    {
        sprite.SpeedY = 0;
        script.SetPosition(1, kept.Y);
    }
    PlaceSprite(sprite, script);
    record.Position.Y = Whole(script.Position(1));
    return RecordLeaderTrail(actor);
}

} // namespace Varnoth
