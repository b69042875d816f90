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

// The bits of an actor's script state that movement reads and writes.
namespace ActorControl // the first flag word (FFieldActorScript::ControlFlags)
{
inline constexpr std::uint32_t Held = 0x1;            // the actor does not move; only its animation follows
inline constexpr std::uint32_t WalkMaskShift = 8;     // bits 8-10: the walk masks against ground attributes
inline constexpr std::uint32_t BorrowedMasks = 0x600; // walk mask bits 9 and 10, which a leader borrows
inline constexpr std::uint32_t MoveSettings = 0x800;  // the animation that MoveSettings word 0 gives
inline constexpr std::uint32_t Falling = 0x1000;      // set while falling, by the layer step
inline constexpr std::uint32_t BoxShaped = 0x2000;    // met, talked to and touched by its box, not its radius
inline constexpr std::uint32_t Player = 0x4000;       // under player control
inline constexpr std::uint32_t NoTurning = 0x8000;
inline constexpr std::uint32_t HeldWithAnimation = 0x10000; // held, and takes no layer step
inline constexpr std::uint32_t TalkDisabled = 0x20000;      // DisableTalk: neither talked to nor touched
inline constexpr std::uint32_t FixedHeight = 0x40000;       // stands at its fixed height
inline constexpr std::uint32_t OnFloorLatch = 0x400000;     // cleared on landing; the actor cannot rest
inline constexpr std::uint32_t StateFlag23 = 0x800000;      // a script's state flag; also: not touched
inline constexpr std::uint32_t Follower = 0x1000000;        // walks the party trail
inline constexpr std::uint32_t NoAutomaticAnimation = 0x2000000;
// The same bit: the sprite actors' drawing draws no sprite for the actor.
inline constexpr std::uint32_t NotDrawn = NoAutomaticAnimation;
inline constexpr std::uint32_t SlopeCorrected = 0x4000000; // set by a walk step's slope correction
inline constexpr std::uint32_t WalkAlongModes = FixedHeight | MoveSettings | Falling; // 0x41800
} // namespace ActorControl

namespace ActorStatus // the second flag word (FFieldActorScript::StatusFlags)
{
inline constexpr std::uint32_t ClosedLayers = 0x7; // bits 0-2: walking layers 0-2 closed to the actor
inline constexpr std::uint32_t IgnoreAttributesShift =
    3;                                                  // bits 3-6: ignore the attribute words of layers 0-3
inline constexpr std::uint32_t Platform = 0x80;         // a solid model actor that the leader stands on
inline constexpr std::uint32_t CarryingPlatform = 0xC0; // both: a platform that carries its riders
inline constexpr std::uint32_t LeaderOver = 0x100;      // the leader is over this platform
inline constexpr std::uint32_t OffScreenMask = 0x600;   // equal to OffScreen: neither moved nor turned
inline constexpr std::uint32_t OffScreen = 0x200;
inline constexpr std::uint32_t OnLadder = 0x1000; // held on a ladder in the ladder animation
inline constexpr std::uint32_t Gear = 0x2000;
inline constexpr std::uint32_t MovedByModel = 0x20000; // with Gear: moved by its model's own offsets
inline constexpr std::uint32_t LargeVelocity = 0x80000;
inline constexpr std::uint32_t NotTurned = 0x100000;
inline constexpr std::uint32_t HeldFollowsRequests = 0x200000; // also: no layer step
inline constexpr std::uint32_t SpriteByMoveDirection = 0x1000000;
inline constexpr std::uint32_t TalkEntryEnds = 0x4000000; // the actor's entry 2 begins with End: no talk
} // namespace ActorStatus

namespace FloorAttributeBits // a walkmesh attribute word
{
inline constexpr std::uint32_t PassUpward = 0x4; // the layer step passes the actor to the next floor up
inline constexpr std::uint32_t WalkAlongMaskShift =
    3;                                            // bits 3-4 against walk mask bits 9-10 in walk-along mode
inline constexpr std::uint32_t WalkMaskShift = 5; // bits 5-7 against walk mask bits 8-10
inline constexpr std::uint32_t HalfSpeed = 1u << 8;
inline constexpr std::uint32_t PushHeld = 1u << 14; // pushes the actors walking along
inline constexpr std::uint32_t PushFree = 1u << 15; // pushes the others when they stand on no platform
inline constexpr std::uint32_t Slide = 1u << 17;
inline constexpr std::uint32_t Ladder = 1u << 21;
inline constexpr std::uint32_t Raised = 1u << 22;        // raised ground; with Slide, sliding ground
inline constexpr std::uint32_t Forbidden = 1u << 23;     // forbidden on layer 0
inline constexpr std::uint32_t Sliding = Slide | Raised; // 0x420000
} // namespace FloorAttributeBits

inline constexpr std::uint8_t NoActorByte = 255; // a platform, ridden actor or character byte naming none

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
