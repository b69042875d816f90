#pragma once

// How the field's actors move over the walkmesh, apart from the field state's own steps (which are its
// members, FieldState.h): the walk step's result, the floors under a moved point that the layer step
// chooses from, the actor records built from the map's definitions, the script states' defaults, the
// move vectors, the camera's ground clamp and the draw kinds.
//
// Every computation is the console's integer arithmetic: 16-bit map units, 16.16 positions, 4.12 unit
// vectors and angles of 4,096 to a turn, with the wrapping helpers of core/base where the console's
// products overflow 32 bits.

#include "core/field/FieldActor.h"
#include "core/field/FieldArchive.h"
#include "core/field/Walkmesh.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

class FFieldActorScript;

// What a walk step found (FFieldState::WalkmeshStep): the target's integer x and z, the floor height
// there, the edge that blocked the step (vertices A and B) and the attribute word of the last triangle
// tested.
struct FWalkStepResult
{
    std::int16_t X = 0;
    std::int16_t Height = 0;
    std::int16_t Z = 0;
    FShortVector EdgeA;
    FShortVector EdgeB;
    std::uint32_t Attribute = 0;

    friend bool operator==(const FWalkStepResult&, const FWalkStepResult&) = default;
};

// A walk step's blocking edge, carried in and out of the walk functions.
struct FWalkEdge
{
    FShortVector A;
    FShortVector B;

    friend bool operator==(const FWalkEdge&, const FWalkEdge&) = default;
};

// The floors of the walking layers under an actor's moved point, made afresh for each layer step. Heights,
// Undersides and Layers are filled by layer number and then sorted together (SortThreeHeights: the first
// three entries ascending by height, so that entry 0 is the highest floor, y growing downward); Triangles
// and Normals stay by layer number. A height of 0x7FFFFFFF is no floor, or one closed to the actor.
struct FLayerFloors
{
    static constexpr std::int32_t NoFloor = 0x7FFFFFFF;

    std::array<std::int32_t, 4> Heights{NoFloor, NoFloor, NoFloor, NoFloor};
    std::array<std::int32_t, 4> Undersides{NoFloor, NoFloor, NoFloor, NoFloor};
    std::array<std::int32_t, 4> Layers{0, 1, 2, 3};
    std::array<std::int16_t, 4> Triangles{};
    std::array<FLongVector, 4> Normals{};

    friend bool operator==(const FLayerFloors&, const FLayerFloors&) = default;
};

// The answers of FFieldState::FindLayerFloor.
enum class ELayerFloor : std::uint8_t
{
    Found = 0,
    NoFloor = 1, // no floor on that layer under the point
    BadData = 2, // the walkmesh's data do not hold together there
};

// Sorts the first three heights ascending with two passes of neighbour swaps; each swap also swaps the
// entries of Undersides and Layers.
void SortThreeHeights(FLayerFloors& floors) noexcept;

// The floor of the walkmesh's last layer at the position's integer x and z: a position below it (its
// integer y above the floor's height, y growing downward) is lifted onto it; x and z are unchanged.
FLongVector ClampToTopLayerFloor(const FWalkmesh& walkmesh, const FLongVector& position) noexcept;

// (s cos(angle), 0, -s sin(angle)) with s = distance x scale x 16 >> 12 (scale 4,096 = 1.0), 16.16.
FLongVector MoveVectorFromAngle(std::int32_t scale, std::int32_t distance, std::int32_t angle) noexcept;

// One actor record per definition, in definition order.
std::vector<FFieldActor> BuildFieldActors(std::span<const FFieldActorDefinition> definitions);

// A script state at its defaults (map entry and party changes); `random` is the caller's 16-bit draw
// from the console's generator. Returns 0x8000.
std::int32_t ResetActorScriptState(FFieldActorScript& script, std::uint16_t random) noexcept;

// Variables 0 to 511 from the game state's words, 512 to 1,023 zero.
class FGameState;
void LoadFieldVariables(std::span<std::uint16_t, 1024> variables, const FGameState& state) noexcept;

// The draw kind (0 to 5) of an actor's kind flags under the fog switch, and that kind given to every
// actor drawn as a map model.
std::uint16_t ActorDrawKind(std::uint16_t flags, bool fog) noexcept;
void ApplyFogToActors(std::span<FFieldActor> actors, bool fog) noexcept;

} // namespace Varnoth
