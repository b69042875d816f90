#pragma once

// The byte-code the model sequences share: the battle objects' sequences and the gear slots' scripts.
// An instruction is an opcode word (little-endian; low byte the opcode, high byte the operand byte)
// followed by a fixed number of operand words by opcode; operand word N lies at the instruction + 2N, and
// a jump operand is a signed offset from the instruction's own opcode word. One run builds a step record
// and hands it to every handler it calls.

#include "core/gear/ModelTrack.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

class FNamedModule;
struct FSequencedModel;

struct FSequenceStep
{
    std::int32_t HomeObject = 0;    // whose run this is
    std::int32_t CurrentObject = 0; // whose record the handlers get; a switch opcode changes it
    FSequenceReader Instruction;    // the executing opcode word
    std::uint8_t OperandByte = 0;   // the opcode word's high byte
    FSequenceReader Next;           // where the run continues: instruction + 2 before the handler
    std::int32_t EventBits = 0;     // -1 when the run starts a sequence, else the tracks' event bits
    std::int32_t Frames = 0;        // frames this run accounts for
    bool Yield = false;             // ends the run
    FSequenceReader Resume;         // where the model continues at its next run, after a yield
    bool Abort = false;             // ends the run at once, storing nothing
    bool Notify = false;            // tell the battle show when the run yields
};

// A handler gets the module, the step, the record of the step's current model (the shared leading part of
// a battle object's or a gear slot's record) and the position after the opcode word. Each interpreter's
// own handlers know which record they get.
using FSequenceHandler = void (*)(FNamedModule& module, FSequenceStep& step, FSequencedModel& model,
                                  FSequenceReader operands);

// The reader moved by a signed byte offset, wrapping as the console's addition does.
constexpr FSequenceReader OffsetReader(const FSequenceReader& reader, std::int32_t offset) noexcept
{
    return AdvancedReader(reader, static_cast<std::uint32_t>(offset));
}

// An interpreter's handler table: a flat array indexed by the opcode byte. The families of opcodes store
// their handlers through Set; a slot that two stores name, or an opcode past the table, is noted in
// Misassigned and changes nothing, so that one family cannot silently replace another's handler.
template <std::size_t SlotCount> struct TSequenceHandlerTable
{
    static constexpr std::size_t Slots = SlotCount;

    std::array<FSequenceHandler, SlotCount> Handlers{};
    std::bitset<SlotCount> Filled;
    std::vector<std::uint16_t> Misassigned; // empty in a sound build

    void Set(std::uint16_t opcode, FSequenceHandler handler)
    {
        if (opcode >= SlotCount || Filled.test(opcode) || handler == nullptr)
        {
            Misassigned.push_back(opcode);
            return;
        }
        Handlers[opcode] = handler;
        Filled.set(opcode);
    }

    // The handler of an opcode, null for an empty slot and past the table.
    FSequenceHandler At(std::uint32_t opcode) const noexcept
    {
        return opcode < SlotCount ? Handlers[opcode] : nullptr;
    }
};

} // namespace Varnoth
