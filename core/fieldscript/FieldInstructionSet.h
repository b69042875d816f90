#pragma once

// The field's event-script instruction set: 482 instructions (255 one-byte opcodes, 227 led by the
// prefix byte 0xFE), each with a mnemonic and an operand layout, and the decoding of one instruction.
// The run loop dispatches on the opcode byte alone; everything that looks at bytecode without running
// it (walks, comparisons, listings, the assembler and the map-source tools) goes through these
// descriptors. The mnemonics and layout texts are what listings and map sources show.
//
// Bytecode is a byte array addressed by 16-bit offsets; an instruction is its opcode followed by its
// operands in layout order, packed, multi-byte operands little-endian.

#include "core/base/Bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace Varnoth
{

// Operand kinds, by their letter in a layout text.
enum class EFieldOperandKind : std::uint8_t
{
    Byte = 0,         // b: an unsigned byte
    Word = 1,         // w: an unsigned 16-bit number or bit mask
    SignedWord = 2,   // h: a signed 16-bit number
    Long = 3,         // l: a 32-bit number
    Value = 4,        // v: bit 15 set, an immediate of the low 15 bits; clear, a variable address
    Variable = 5,     // V: a variable address
    Actor = 6,        // a: 251 the running actor, 255/254/253 the actors of party slots 0/1/2
    Script = 7,       // s: entry number in bits 0-4, priority level in bits 5-7
    JumpTarget = 8,   // j: an absolute bytecode offset
    Message = 9,      // m: a message number of the map's table
    Flags = 10,       // f: the instruction's flag byte
    FlaggedValue = 11 // oNN: a signed immediate when flag bit NN is set, else a variable address
};

// The bytes an operand of a kind takes: 1 for b, a, s and f, 4 for l, 2 for the others (kind codes
// past the enumeration count as 2).
constexpr std::uint32_t FieldOperandSize(std::uint8_t kindCode) noexcept
{
    switch (kindCode)
    {
    case 0:
    case 6:
    case 7:
    case 10:
        return 1;
    case 3:
        return 4;
    default:
        return 2;
    }
}

// A parsed layout text.
struct FFieldOperandLayout
{
    static constexpr std::int32_t MaxOperands = 12;

    // Per operand: the kind code in the low byte, an oNN operand's mask in the high byte (o40 is 0x400B).
    std::array<std::uint16_t, MaxOperands> Kinds{};
    std::int32_t Count = 0;
    std::int32_t Size = 0;     // operand bytes
    std::uint8_t FlagMask = 0; // the OR of the oNN masks

    EFieldOperandKind Kind(std::int32_t operand) const noexcept
    {
        return static_cast<EFieldOperandKind>(Kinds[static_cast<std::size_t>(operand)] & 0xFF);
    }
    std::uint8_t Mask(std::int32_t operand) const noexcept
    {
        return static_cast<std::uint8_t>(Kinds[static_cast<std::size_t>(operand)] >> 8);
    }

    friend bool operator==(const FFieldOperandLayout&, const FFieldOperandLayout&) = default;
};

// A layout text: kind letters separated by single spaces ("o80 o40 f j"); an empty text is an empty
// layout. An unknown letter counts as b; an oNN token takes its mask from two upper-case hexadecimal
// digits (a missing or other digit counts as 0). Tokens past the twelfth are not kept.
FFieldOperandLayout ParseOperandLayout(std::string_view text) noexcept;

// A predicate on the byte after the opcode that chooses an instruction's second layout.
using FFieldVariantPredicate = bool (*)(std::uint8_t) noexcept;

struct FFieldInstructionInfo
{
    // 0x00 to 0xFF, or 0xFE00 plus the second byte.
    std::uint16_t Opcode = 0;
    // Empty for no instruction.
    std::string_view Mnemonic;
    FFieldOperandLayout Layout;
    bool HasVariant = false;
    FFieldOperandLayout VariantLayout; // a copy of Layout unless HasVariant
    // Control never falls through to the next instruction.
    bool EndsThread = false;
    FFieldVariantPredicate Predicate = nullptr;

    bool IsExtended() const noexcept { return Opcode >= 0xFE00; }
    // Opcode bytes: 1, or 2 for an FE instruction.
    std::uint32_t OpcodeBytes() const noexcept { return IsExtended() ? 2u : 1u; }
    // The variant layout when the instruction has one and its predicate accepts the byte after the
    // opcode, else the normal layout.
    const FFieldOperandLayout& SelectLayout(std::uint8_t nextByte) const noexcept;
};

// Where a descriptor lives: a one-byte opcode c at c, FE xx at 256 + xx.
constexpr std::uint32_t FieldInstructionIndex(std::uint16_t opcode) noexcept
{
    return opcode >= 0xFE00 ? 256u + (opcode & 0xFFu) : opcode & 0xFFu;
}

struct FFieldInstructionSet
{
    static constexpr std::uint32_t DescriptorCount = 512;
    static constexpr std::uint32_t InstructionCount = 482;

    // Index 254 (the prefix) and 256 + 227 onwards stay empty.
    std::array<FFieldInstructionInfo, DescriptorCount> Descriptors{};
    // Every instruction, sorted by mnemonic byte by byte (a prefix before the longer text).
    std::vector<const FFieldInstructionInfo*> ByName;
};

// One row of the instruction tables: opcode, mnemonic and layout text.
struct FFieldOpcodeRow
{
    std::uint16_t Opcode = 0;
    std::string_view Mnemonic;
    std::string_view Layout;
};

// The 255 one-byte rows (00 to FF without FE) and the 227 FE rows (FE00 to FEE2), in opcode order.
std::span<const FFieldOpcodeRow> GetPrimaryOpcodeTable() noexcept;
std::span<const FFieldOpcodeRow> GetExtendedOpcodeTable() noexcept;

// The ten instructions with a second layout, the layout text and its predicate.
struct FFieldVariantRow
{
    std::uint16_t Opcode = 0;
    std::string_view Layout;
    FFieldVariantPredicate Predicate = nullptr;
};
std::span<const FFieldVariantRow> GetVariantLayoutTable() noexcept;

// The 17 instructions after which a thread never falls through.
std::span<const std::uint16_t> GetThreadEndingOpcodes() noexcept;

// Fills the table from the rows: descriptors, variants, thread ends and the sorted names.
void BuildFieldInstructionSet(FFieldInstructionSet& set);

// The process-wide table, built on first use (thread-safe) and read-only afterwards.
const FFieldInstructionSet& GetFieldInstructionSet();

// The descriptor of an opcode, or null for none (the prefix byte alone, FE E3 to FE FF, or an opcode
// past FEFF).
const FFieldInstructionInfo* FindFieldInstruction(std::uint16_t opcode);

// The instruction whose mnemonic equals the text exactly, or null.
const FFieldInstructionInfo* FindFieldInstructionByName(std::string_view mnemonic);

struct FDecodedFieldInstruction
{
    const FFieldInstructionInfo* Info = nullptr;
    const FFieldOperandLayout* Layout = nullptr; // the normal or the variant layout
    std::uint64_t Offset = 0;                    // of the opcode
    std::uint64_t Length = 0;                    // opcode bytes plus the layout's size
    // In layout order: h sign-extended from 16 bits, every other kind zero-extended.
    std::array<std::int32_t, FFieldOperandLayout::MaxOperands> Operands{};

    // The first f operand, 0 when the layout has none.
    std::uint8_t FlagByte() const noexcept;
    // The offset of operand i from the opcode.
    std::uint32_t OperandOffset(std::int32_t operand) const noexcept;
};

// The instruction at the offset, or none when the offset is not below the bytecode's length, an FE byte
// ends the bytecode, the opcode names no instruction, or the operands would run past the end. The byte
// that selects a variant layout reads as 0 past the end.
std::optional<FDecodedFieldInstruction> DecodeFieldInstruction(FByteSpan bytecode, std::uint64_t offset);

} // namespace Varnoth
