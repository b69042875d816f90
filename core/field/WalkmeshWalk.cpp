// Walking on the walkmesh: the step that carries an actor's move from triangle to triangle of its layer,
// blocking it at walls and on ground it may not enter, the slide along a blocking edge, the two walking
// modes (free walking with its probes and slope correction, and walking along for actors held to a fixed
// height, a ladder or another actor), the push vectors of moving ground and the camera's ground clamp.
//
// The walkmesh comes from the player's disc or a mod and the script state from a save, so a layer, a
// triangle, a vertex or an attribute index that the walkmesh does not hold never reads past it: the step
// answers false (blocked) there.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldState.h"
#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "core/fieldscript/FieldActorScript.h"
#include "core/fieldscript/FieldAngles.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <optional>

namespace Varnoth
{
namespace
{

// A walk step visits at most this many triangles; the last one visited must hold the target.
constexpr std::int32_t MaxStepVisits = 32;
// The probes' reach ahead of the move (16.16 units per unit of the 4.12 sine) and their spread either
// side of the walking angle.
constexpr std::int32_t ProbeReach = 64;
constexpr std::int32_t ProbeSpread = 256;
// A move whose angle to the edge's normal lies within this much of square on stops dead.
constexpr std::int32_t SquareOnMargin = 128;

// The integer part of a 16.16 value, as the console's 16-bit map unit.
std::int16_t Whole(std::int32_t value) noexcept
{
    return Wrap16(ShiftRightArithmetic(value, 16));
}

// The triangle's corners, or nothing when it names a vertex its layer lacks.
std::optional<std::array<FShortVector, 3>> CornersOf(const FWalkmeshLayer& layer,
                                                     const FWalkmeshTriangle& triangle) noexcept
{
    std::array<FShortVector, 3> corners;
    for (std::size_t j = 0; j < 3; ++j)
    {
        if (triangle.Vertices[j] >= layer.Vertices.size())
            return std::nullopt;
        corners[j] = layer.Vertices[triangle.Vertices[j]];
    }
    return corners;
}

// The triangle's attribute word as the step reads it: 0 while attributes do not count, nothing for an
// index past the walkmesh's words.
std::optional<std::uint32_t> AttributeOf(const FWalkmesh& walkmesh, const FWalkmeshTriangle& triangle,
                                         bool counted) noexcept
{
    if (!counted)
        return 0u;
    if (triangle.Attribute >= walkmesh.Attributes.size())
        return std::nullopt;
    return walkmesh.Attributes[triangle.Attribute];
}

std::int16_t PlaneHeight(const std::array<FShortVector, 3>& corners, std::int16_t x, std::int16_t z) noexcept
{
    FLongVector normal;
    return WalkmeshTrianglePlane(corners[0], corners[1], corners[2], x, z, normal);
}

// The index of a triangle in its layer, when it is one.
bool TriangleInside(const FWalkmeshLayer& layer, std::int32_t triangle) noexcept
{
    return triangle >= 0 && static_cast<std::size_t>(triangle) < layer.Triangles.size();
}

enum class EWalkMode : std::uint8_t
{
    Free,  // probes right, left, ahead; raised ground tested against the feet; the slope correction
    Along, // probes ahead, right, left; no heights; held to the fixed height when it has one
};

// The two walking modes. One result record serves every step of the walk, so that a step refused without
// an edge leaves the edge of the step before it (or the one carried in).
bool Walk(const FFieldState& state, FFieldActorScript& script, FLongVector& move, std::int32_t angle,
          FWalkEdge& edge, EWalkMode mode)
{
    const bool withHeights = mode == EWalkMode::Free;
    FWalkStepResult result;
    result.EdgeA = edge.A;
    result.EdgeB = edge.B;
    const auto finish = [&](bool walked)
    {
        edge = {result.EdgeA, result.EdgeB};
        return walked;
    };

    const std::array<std::int32_t, 3> probes =
        mode == EWalkMode::Free ? std::array{Sub32(angle, ProbeSpread), Add32(angle, ProbeSpread), angle}
                                : std::array{angle, Sub32(angle, ProbeSpread), Add32(angle, ProbeSpread)};
    for (const std::int32_t direction : probes)
    {
        const FLongVector probe{Add32(move.X, Mul32(ProbeReach, CosFixed(direction))), move.Y,
                                Sub32(move.Z, Mul32(ProbeReach, SinFixed(direction)))};
        if (!state.WalkmeshStep(script, probe, withHeights, true, result))
        {
            // The slide keeps the walk's own angle, not the probe's.
            state.SlideAlongEdge(angle, {result.EdgeA, result.EdgeB}, move);
            break;
        }
    }
    if (!state.WalkmeshStep(script, move, withHeights, false, result))
        return finish(false);

    const std::int32_t y = script.Position(1);
    std::int16_t height = result.Height;
    if (mode == EWalkMode::Free)
    {
        const std::int16_t feet = Whole(y);
        const std::uint32_t attribute = result.Attribute;
        const bool correct =
            feet > height || (attribute & FloorAttributeBits::Ladder) != 0 ||
            ((attribute & FloorAttributeBits::Sliding) != 0 &&
             (script.FloorAttribute() & FloorAttributeBits::Sliding) != 0) ||
            ((attribute & FloorAttributeBits::Sliding) == 0 && std::int32_t{feet} + 64 > height);
        if (correct)
        {
            // The stride turned along the slope toward the floor point, keeping its horizontal length.
            const FLongVector v = NormalizeVector({ShiftRightArithmetic(Neg32(move.X), 8),
                                                   ShiftRightArithmetic(Sub32(ShiftLeft32(height, 16), y), 8),
                                                   ShiftRightArithmetic(Neg32(move.Z), 8)});
            const std::int32_t length =
                Length2D(ShiftRightArithmetic(move.X, 8), ShiftRightArithmetic(move.Z, 8));
            move = {ShiftRightArithmetic(Neg32(Mul32(v.X, length)), 4),
                    ShiftRightArithmetic(Mul32(v.Y, length), 4),
                    ShiftRightArithmetic(Neg32(Mul32(v.Z, length)), 4)};
            if (!state.WalkmeshStep(script, move, true, false, result))
                return finish(false);
            script.SetControlFlags(script.ControlFlags() | ActorControl::SlopeCorrected);
            height = result.Height;
        }
    }
    else if ((script.ControlFlags() & ActorControl::FixedHeight) != 0)
    {
        height = static_cast<std::int16_t>(script.Height());
    }
    else if (ShiftLeft32(height, 16) < y)
    {
        return finish(false); // the floor lies above the feet
    }

    move.Y = Sub32(ShiftLeft32(height, 16), y);
    script.SetFloorHeight(height);
    return finish(true);
}

} // namespace

FLongVector ClampToTopLayerFloor(const FWalkmesh& walkmesh, const FLongVector& position) noexcept
{
    if (walkmesh.Layers.empty())
        return position;
    const FFloorHit floor = FindWalkmeshFloor(walkmesh.Layers.back(), Whole(position.X), Whole(position.Z));
    FLongVector clamped = position;
    if (floor.Height < Whole(position.Y))
        clamped.Y = ShiftLeft32(floor.Height, 16);
    return clamped;
}

FLongVector MoveVectorFromAngle(std::int32_t scale, std::int32_t distance, std::int32_t angle) noexcept
{
    const std::int32_t s = ShiftRightArithmetic(Mul32(Mul32(distance, scale), 16), 12);
    return {Mul32(s, CosFixed(angle)), 0, Neg32(Mul32(s, SinFixed(angle)))};
}

bool FFieldState::WalkmeshStep(const FFieldActorScript& script, const FLongVector& move, bool withHeights,
                               bool probeOnly, FWalkStepResult& result) const
{
    if (Walkmesh == nullptr)
        return false;
    const std::int32_t layerIndex = script.Layer();
    if (layerIndex < 0 || static_cast<std::size_t>(layerIndex) >= Walkmesh->Layers.size())
        return false;
    const FWalkmeshLayer& layer = Walkmesh->Layers[static_cast<std::size_t>(layerIndex)];
    std::int32_t triangle = script.FloorTriangles(layerIndex);
    if (!TriangleInside(layer, triangle))
        return false; // -1: no triangle; anything else past the layer

    const std::int16_t x = Whole(Add32(script.Position(0), move.X));
    const std::int16_t z = Whole(Add32(script.Position(2), move.Z));
    result.X = x;
    result.Z = z;
    const FWalkmeshPoint target = PackWalkmeshPoint(x, z);
    const FWalkmeshPoint current = PackWalkmeshPoint(Whole(script.Position(0)), Whole(script.Position(2)));
    const std::int16_t feet = Whole(script.Position(1));
    const std::uint32_t flags = script.ControlFlags();

    const bool counted =
        (script.StatusFlags() & (1u << (ActorFloorOffShift + static_cast<std::uint32_t>(layerIndex)))) == 0 &&
        !PartyGathered;
    const std::optional<std::uint32_t> start =
        AttributeOf(*Walkmesh, layer.Triangles[static_cast<std::size_t>(triangle)], counted);
    if (!start)
        return false;
    const bool startRaised = (*start & FloorAttributeBits::Raised) != 0;

    for (std::int32_t visits = 1;; ++visits)
    {
        const FWalkmeshTriangle& here = layer.Triangles[static_cast<std::size_t>(triangle)];
        const std::optional<std::array<FShortVector, 3>> corners = CornersOf(layer, here);
        if (!corners)
            return false;
        std::array<FWalkmeshPoint, 3> points;
        for (std::size_t j = 0; j < 3; ++j)
            points[j] = PackWalkmeshPoint((*corners)[j].X, (*corners)[j].Z);

        // Which edges the target lies beyond; beyond two, the current point decides which one the move
        // crosses.
        std::int32_t m = (WalkmeshWinding(points[0], points[1], target) < 0 ? 1 : 0) |
                         (WalkmeshWinding(points[1], points[2], target) < 0 ? 2 : 0) |
                         (WalkmeshWinding(points[2], points[0], target) < 0 ? 4 : 0);
        if (m == 3)
            m = WalkmeshWinding(points[1], target, current) < 0 ? 1 : 2;
        else if (m == 5)
            m = WalkmeshWinding(points[0], target, current) < 0 ? 4 : 1;
        else if (m == 6)
            m = WalkmeshWinding(points[2], target, current) < 0 ? 2 : 4;
        else if (m == 7)
            return false;
        const std::int32_t crossed = m == 1 ? 0 : m == 2 ? 1 : m == 4 ? 2 : -1;

        const std::int32_t next = crossed < 0 ? triangle : here.Neighbours[static_cast<std::size_t>(crossed)];
        bool blocked = next == -1; // a wall
        if (!blocked)
        {
            if (!TriangleInside(layer, next))
                return false;
            const FWalkmeshTriangle& entered = layer.Triangles[static_cast<std::size_t>(next)];
            const std::optional<std::uint32_t> attribute = AttributeOf(*Walkmesh, entered, counted);
            if (!attribute)
                return false;
            const std::uint32_t a = *attribute;
            blocked = ((flags >> 8) & (a >> 5) & 7) != 0 ||
                      ((a & FloorAttributeBits::Forbidden) != 0 && layerIndex == 0);
            if (!blocked && withHeights)
            {
                result.Attribute = a;
                if ((a & FloorAttributeBits::Raised) != 0 && !startRaised)
                {
                    const std::optional<std::array<FShortVector, 3>> raised = CornersOf(layer, entered);
                    if (!raised)
                        return false;
                    result.Height = PlaneHeight(*raised, x, z);
                    blocked = result.Height < feet;
                }
            }
            else if (!blocked)
            {
                blocked = ((flags >> 9) & (a >> 3) & 3) != 0;
            }
        }

        if (!blocked && crossed < 0)
        {
            if (!probeOnly)
                result.Height = PlaneHeight(*corners, x, z);
            return true;
        }
        if (!blocked && visits < MaxStepVisits)
        {
            triangle = next;
            continue;
        }
        if (crossed >= 0)
        {
            result.EdgeA = (*corners)[static_cast<std::size_t>(crossed)];
            result.EdgeB = (*corners)[static_cast<std::size_t>((crossed + 1) % 3)];
        }
        return false;
    }
}

void FFieldState::SlideAlongEdge(std::int32_t angle, const FWalkEdge& edge, FLongVector& move) const
{
    // Without the game's arctangent the edge's direction is unknown: the move stops as against a wall.
    if (ArctanTable == nullptr)
    {
        move = {};
        return;
    }
    const std::int32_t along = Atan2Fixed(Sub32(edge.B.Z, edge.A.Z), Sub32(edge.B.X, edge.A.X), *ArctanTable);
    const std::int32_t r = Sub32(Sub32(-1024, angle), along);
    const std::int32_t turn = r & 0xFFF;
    if (turn < SquareOnMargin || turn > 4096 - SquareOnMargin)
    {
        move = {};
        return;
    }
    const FLongVector toward = (r & 0x800) != 0
                                   ? FLongVector{Sub32(edge.B.X, edge.A.X), 0, Sub32(edge.B.Z, edge.A.Z)}
                                   : FLongVector{Sub32(edge.A.X, edge.B.X), 0, Sub32(edge.A.Z, edge.B.Z)};
    const FLongVector direction = NormalizeVector(toward);
    const std::int32_t length = Length2D(ShiftRightArithmetic(move.X, 12), ShiftRightArithmetic(move.Z, 12));
    move = {Mul32(direction.X, length), 0, Mul32(direction.Z, length)};
}

bool FFieldState::WalkFree(FFieldActorScript& script, FLongVector& move, std::int32_t angle,
                           FWalkEdge& edge) const
{
    return Walk(*this, script, move, angle, edge, EWalkMode::Free);
}

bool FFieldState::WalkAlong(FFieldActorScript& script, FLongVector& move, std::int32_t angle,
                            FWalkEdge& edge) const
{
    return Walk(*this, script, move, angle, edge, EWalkMode::Along);
}

} // namespace Varnoth
