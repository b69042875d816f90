#pragma once

// What every opcode handler uses: its operands at fixed offsets from the running pc, the pc's advance
// and jumps, yields, the actor codes, the actor lookups with fault 3 and the field's random draws.
//
// Operand offsets count from the opcode byte, and for an FE opcode from its second byte (the FE
// dispatcher has stepped the pc over the prefix), so a handler advances by its instruction's length less
// the prefix. A byte past the bytecode's buffer reads as 0: the buffer keeps 32 zero bytes after the
// bytecode, and a handler that reads bytecode as data checks the bytecode's length itself.

#include "core/field/FieldState.h"
#include "core/fieldscript/EventScripts.h"
#include "core/fieldscript/FieldVariables.h"

#include <cstdint>

namespace Varnoth::FieldScript
{

// The bytecode's length without its zero tail; 0 without scripts.
inline std::uint64_t BytecodeLength(const FFieldState& state) noexcept
{
    return state.EventScripts != nullptr ? state.EventScripts->Length : 0;
}

// The byte of the bytecode's buffer at an absolute offset, 0 past it.
inline std::uint8_t BytecodeByte(const FFieldState& state, std::uint64_t offset) noexcept
{
    if (state.EventScripts == nullptr || offset >= state.EventScripts->Bytecode.size())
        return 0;
    return state.EventScripts->Bytecode[static_cast<std::size_t>(offset)];
}

inline std::uint16_t RunningPc(const FFieldState& state) noexcept
{
    return state.CurrentScript->Pc();
}

// Operands at pc + offset.
inline std::uint8_t OperandByte(const FFieldState& state, std::uint32_t offset) noexcept
{
    return BytecodeByte(state, std::uint64_t{RunningPc(state)} + offset);
}
inline std::uint16_t OperandWord(const FFieldState& state, std::uint32_t offset) noexcept
{
    return static_cast<std::uint16_t>(OperandByte(state, offset) | (OperandByte(state, offset + 1) << 8));
}
inline std::uint32_t OperandLong(const FFieldState& state, std::uint32_t offset) noexcept
{
    return std::uint32_t{OperandWord(state, offset)} | (std::uint32_t{OperandWord(state, offset + 2)} << 16);
}
// A v operand: an immediate of the low 15 bits, or the variable with its signedness.
inline std::int32_t OperandValue(FFieldState& state, std::uint32_t offset) noexcept
{
    return ReadValueOperand(state, OperandWord(state, offset));
}
// An oNN operand: a signed immediate when the flag byte at flagOffset has a bit of the mask, else the
// variable with its signedness.
inline std::int32_t OperandFlagged(FFieldState& state, std::uint32_t offset, std::uint32_t flagOffset,
                                   std::uint8_t mask) noexcept
{
    return ReadFlaggedOperand(state, OperandWord(state, offset), OperandByte(state, flagOffset), mask);
}
// A V operand read as a value, with its signedness.
inline std::int32_t OperandVariable(FFieldState& state, std::uint32_t offset) noexcept
{
    return ReadFieldVariable(state, OperandWord(state, offset));
}
// A V operand written: the low 16 bits.
inline void StoreOperandVariable(FFieldState& state, std::uint32_t offset, std::int32_t value) noexcept
{
    WriteFieldVariable(state, OperandWord(state, offset), value);
}

// The instruction completes: pc + bytes (in 16 bits, as the pc is).
inline void Advance(FFieldState& state, std::uint32_t bytes) noexcept
{
    state.CurrentScript->SetPc(static_cast<std::uint16_t>(RunningPc(state) + bytes));
}
inline void JumpTo(FFieldState& state, std::uint16_t target) noexcept
{
    state.CurrentScript->SetPc(target);
}
// An FE opcode that waits runs again from its FE byte next frame (its pc is on the second byte).
inline void StepBackToPrefix(FFieldState& state) noexcept
{
    JumpTo(state, static_cast<std::uint16_t>(RunningPc(state) - 1));
}
// Ends the actor's run for this frame after the instruction.
inline void YieldRun(FFieldState& state) noexcept
{
    state.Yield = true;
}
// Lets the run start more instructions in this frame.
inline void ExtendRunBudget(FFieldState& state, std::int32_t instructions) noexcept
{
    state.RunBudget += instructions;
}

// An actor code: 251 the running actor, 255, 254 and 253 the actors of party slots 0, 1 and 2 (255 when
// the slot is empty), any other value the actor with that index.
inline constexpr std::uint8_t CurrentActorCode = 251;
inline constexpr std::int32_t NoActor = 255;
std::int32_t ResolveActorCode(const FFieldState& state, std::uint8_t code) noexcept;

// Actor i's script state, or fault 3 (i) and null.
FFieldActorScript* ScriptOfActor(FFieldState& state, std::int32_t actor) noexcept;
// Actor i's record, or fault 3 (i) and null.
FFieldActor* RecordOfActor(FFieldState& state, std::int32_t actor) noexcept;
// Entry e of actor a's row of the section; none when the section has no such row or entry.
std::optional<std::uint16_t> ActorEntryOffset(const FFieldState& state, std::int32_t actor,
                                              std::int32_t entry) noexcept;

// Pushes a subroutine call of the running slot: the return address onto the call stack and the pc to the
// target. False, nothing changed, with four calls open (the stack's entries 4 to 7 are never used).
bool PushCallFrame(FFieldState& state, std::uint16_t returnPc, std::uint16_t target) noexcept;

// The square root of the square of the value's low 16 bits taken as signed: its magnitude as the
// movement opcodes measure margins and reaches.
std::int32_t FixedMagnitude(std::int32_t value) noexcept;

// The guard of the requests to leave the field: true while a battle is pending, the world map was asked
// for, an extra animation set is loading, or the music is still loading a song.
bool LeaveMustWait(const FFieldState& state) noexcept;

// The next value 0 to 32,767 of the field's shared seed (seed x 1103515245 + 12345, then bits 16-30);
// 0 without a seed. One draw a call: the order of draws is the game's behaviour.
std::int32_t DrawFieldRandom(FFieldState& state) noexcept;

// The angle of an eight-way direction code (0 to 15): ((c - 2) AND 7) x 512 with bit 15 set, so codes 2 to 9
// are 0, 512 ... 3,584 and codes 8 to 15 repeat 0 to 7. A code above 15 is fault 9 (c) and none.
std::optional<std::uint16_t> DirectionCodeAngle(FFieldState& state, std::uint32_t code) noexcept;

// A slot's walk phase (its WalkPhase): what FFieldState::WalkToward walks toward. A point, a point
// relative to WalkStart, another actor, or the point 4,096 units from WalkStart in a direction.
inline constexpr std::uint32_t WalkToPointPhase = 0;
inline constexpr std::uint32_t WalkByOffsetPhase = 1;
inline constexpr std::uint32_t WalkToActorPhase = 2;
inline constexpr std::uint32_t WalkInDirectionPhase = 3;

// The location variables that a request to leave for another map writes before it names the map: word 2
// the map being left (MapWord AND 0x3FFF), then, with the leader's script state, words 3 and 4 the
// leader's facing and the camera's wanted view as eight-way directions and word 9 one more (it counts the
// map changes). A leader without a script state is fault 3 with its number; word 2 is written all the same.
void WriteMapLeaveVariables(FFieldState& state) noexcept;

// The party's money plus a signed amount, summed in 64 bits and held between 0 and the ceiling: the
// console's 32-bit sum wraps, and money from an edited save may lie anywhere in 32 bits.
void AddFieldMoney(FGameState& game, std::int64_t amount, std::uint32_t ceiling) noexcept;

// An item opcode's item code: the item list (0 to 4) in its high byte, the item in its low byte.
struct FFieldItemCode
{
    std::int32_t List = 0;
    std::uint8_t Item = 0;
};
// The code's list and item; a code of 1,280 or more (compared unsigned: a negative variable too) names
// no list and is fault 9 with the code >> 8, and none.
std::optional<FFieldItemCode> FieldItemCode(FFieldState& state, std::int32_t code) noexcept;

} // namespace Varnoth::FieldScript
