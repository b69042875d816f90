#pragma once

// The services that opcodes and the field runtime share on an actor's body and floor: its sprite, a body
// from a sprite file or a party slot (through the actor model system), the default body, the copy of its
// script position into its record and sprite, its party slot, and its place on the walkmesh's floor. The
// operations are the field state's and the script state's (FieldState.h, FieldActorScript.h), defined in
// FieldActorBodies.cpp; this header adds the floor attribute look-up and the flag bits they use.
//
// The walkmesh's floor search visits every real layer: FWalkmesh holds the real layers only, so the
// "number of layer records" of the floor search is the layer count + 1, and a one-layer map places its
// actors.

#include "core/field/Walkmesh.h"
#include "core/fieldscript/FieldActorScript.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

// Control flags.
inline constexpr std::uint32_t ActorGlideStepFlag = 1u << 18; // cleared by a placement
inline constexpr std::uint32_t ActorOnFloorFlag = 1u << 22;   // set by a placement
inline constexpr std::uint32_t ActorHasBodyFlag = 1u << 8;    // set with the default body
// Status flags.
inline constexpr std::uint32_t ActorFloorOffShift = 3; // bits 3-6: the floor of layers 0-3 is off
inline constexpr std::uint32_t ActorDefaultBodyFlag = 1u << 11;
inline constexpr std::uint32_t ActorRestartAnimationFlag = 0x1000000;
// The actor record's flags.
inline constexpr std::uint16_t ActorRecordBodyClear = (1u << 7) | (1u << 8) | (1u << 10) | (1u << 11);
inline constexpr std::uint16_t ActorRecordBodyFlag = 1u << 9;

// The attribute word under the actor in its layer: none when the layer is above 3 or past the
// walkmesh's layers, the triangle is negative or past the layer, or the triangle's attribute index is
// past the attribute words; 0 when the actor's floor of that layer is off.
std::optional<std::uint32_t> GetActorFloorAttribute(const FFieldActorScript& script,
                                                    const FWalkmesh& walkmesh) noexcept;

} // namespace Varnoth
