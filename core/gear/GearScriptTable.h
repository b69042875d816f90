#pragma once

// The gear script interpreter's handler table: 113 slots, opcodes 0 to 112, with the battle sequences'
// numbering. Nine handlers are the battle table's own (SequenceSharedOps.h), most are twins that do the
// battle operation on a gear slot's fields, and the battle-only operations (the show, the camera, the
// stage, combatants, palettes, extensions) do nothing. Slot 0 stays empty: a script parks on it, as it does
// on the battle numbers 113 and up.

#include "core/gear/SequenceStep.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

inline constexpr std::size_t GearScriptOpcodeSlots = 113;
// Scripts a motion pack can name for a start.
inline constexpr std::int32_t GearScriptLimit = 80;
// The steps one run (with the runs started inside it) may take before it must have yielded, and the runs
// that may be started inside runs at once.
inline constexpr std::int32_t GearScriptStepLimit = 0x10000;
inline constexpr std::int32_t GearScriptNestingLimit = 64;

using FGearScriptTable = TSequenceHandlerTable<GearScriptOpcodeSlots>;

// The opcodes whose battle operation has no gear form: the empty handler, skipping no operand words.
inline constexpr std::array<std::uint8_t, 29> DoNothingOpcodeList = {
    4,  5,  6,  7,  9,  15, 18, 27, 28,  44,  45,  47,  58,  62, 63,
    81, 82, 83, 88, 89, 90, 96, 97, 101, 102, 103, 104, 105, 106};

// The families, one file each; each stores its handlers and nothing else.
void AddGearAnimationOps(FGearScriptTable& table); // GearAnimationOps.cpp: bone tracks, poses, key events
void AddGearFlowOps(FGearScriptTable& table);      // GearFlowOps.cpp: waits, branches, loops, starts, flags
void AddGearMotionOps(FGearScriptTable& table);    // GearMotionOps.cpp: turns, velocities, distances
void AddGearExtraOps(FGearScriptTable& table);     // GearExtraOps.cpp: copies, riders, scale, values

// Every slot cleared, the empty handler at each opcode of DoNothingOpcodeList, then the four families in
// the order animation, flow, motion, extra.
void BuildGearScriptTable(FGearScriptTable& table);

// The process-wide table, built on first use (safe against concurrent first use) and read-only afterwards.
const FGearScriptTable& GetGearScriptTable();

} // namespace Varnoth
