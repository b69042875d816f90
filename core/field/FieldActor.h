#pragma once

// One actor of the map as the field runtime moves and draws it: one per actor definition, in definition
// order. The script half of an actor is its FFieldActorScript.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// Kind flags.
inline constexpr std::uint16_t FieldActorNoMapModel = 0x20;    // skipped by turning, followers and gathering
inline constexpr std::uint16_t FieldActorDrawnBySystem = 0x40; // a sprite or gear rather than a map model
inline constexpr std::uint16_t FieldActorKeepHeight = 0x80;    // keeps its own height on the floor

// A walking actor has 0x200 alone among the kind flags 0xF80.
constexpr bool IsWalkingActorKind(std::uint16_t flags) noexcept
{
    return (flags & 0xF80) == 0x200;
}

struct FFieldActor
{
    std::uint16_t Flags = 0;
    FLongVector Position;                      // map units, from the definition
    FLongVector DrawnPosition;                 // as drawn this frame
    FShortVector Rotation;                     // y is the facing that a platform's riders follow
    std::array<std::int16_t, 9> Matrix{};      // 4.12 rotation made from Rotation
    std::array<std::int16_t, 9> DrawnMatrix{}; // the rotation as drawn this frame
    FFixedTransform AttachTransform;           // of the actor or gear joint that carries this one
    std::uint8_t Attached = 0;
    std::vector<FShortVector> MorphVertices;
    std::uint16_t DrawKind = 0;   // 0 to 5
    std::uint16_t ModelIndex = 0; // the actor's entry in the map's model list

    friend bool operator==(const FFieldActor&, const FFieldActor&) = default;
};

} // namespace Varnoth
