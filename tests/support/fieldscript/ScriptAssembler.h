#pragma once

// A small bytecode assembler for tests: emits field-script instructions by mnemonic through the
// decoder's own layouts, so that opcode tests read as scripts.
//
//     FScriptAssembler code;
//     code.Emit("SetVar", {Var(0x40), Imm(5)})     // V o40 f: the flag byte gets 0x40
//         .Bind("loop")
//         .Emit("IncVar", {Var(0x40)})
//         .Emit("If", {Var(0x40), Imm(9), Flags(3)}, "loop") // o80 o40 f j, comparison code 3
//         .Emit("End");
//     TResult<FBytes> bytes = code.Finish();
//
// Operands are given in layout order without the flag byte, which the assembler computes from the oNN
// operands given as immediates; Flags(bits) at the flag byte's place adds bits of its own (a comparison
// code). A v operand takes Imm (0 to 32,767, bit 15 set) or Var; an oNN operand Imm (-32,768 to 32,767)
// or Var; a V operand Var; a j operand a label (Label, or the trailing label argument) or a number;
// every other kind a number that must fit its size. The first operand of an instruction with a second
// layout chooses the layout, as the decoder does. The first fault (an unknown mnemonic, a wrong count or
// kind, a number out of range, an unbound label) is kept and Finish answers it.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/fieldscript/EventScripts.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth::Test
{

struct FScriptOperand
{
    enum class EForm : std::uint8_t
    {
        Number,
        Immediate,
        Variable,
        Label,
        Flags,
    };

    EForm Form = EForm::Number;
    std::int64_t Value = 0;
    std::string LabelName;

    FScriptOperand() = default;
    // A plain number.
    FScriptOperand(std::int64_t value) : Value(value) {}
    FScriptOperand(int value) : Value(value) {}
    FScriptOperand(EForm form, std::int64_t value, std::string label = {})
        : Form(form), Value(value), LabelName(std::move(label))
    {
    }
};

inline FScriptOperand Imm(std::int64_t value)
{
    return {FScriptOperand::EForm::Immediate, value};
}
inline FScriptOperand Var(std::int64_t address)
{
    return {FScriptOperand::EForm::Variable, address};
}
inline FScriptOperand Label(std::string name)
{
    return {FScriptOperand::EForm::Label, 0, std::move(name)};
}
inline FScriptOperand Flags(std::int64_t bits)
{
    return {FScriptOperand::EForm::Flags, bits};
}

class FScriptAssembler
{
  public:
    // Emits one instruction; the label, when given, fills the instruction's last j operand.
    FScriptAssembler& Emit(std::string_view mnemonic, std::initializer_list<FScriptOperand> operands = {},
                           std::string_view label = {});
    FScriptAssembler& Emit(std::string_view mnemonic, const std::vector<FScriptOperand>& operands,
                           std::string_view label = {});
    // Names the current offset; binding a name twice is a fault.
    FScriptAssembler& Bind(std::string_view name);
    // The entrance table: 255 and the 7-byte records; only at offset 0.
    FScriptAssembler& EntranceTable(const std::vector<FFieldEntrance>& entrances);
    // Bytes as they are, for bytecode that no instruction makes.
    FScriptAssembler& Raw(FByteSpan bytes);
    FScriptAssembler& Raw(std::initializer_list<std::uint8_t> bytes);

    std::uint16_t Offset() const noexcept { return static_cast<std::uint16_t>(Code.size()); }
    // The offsets at which the emitted instructions start, in order.
    const std::vector<std::uint16_t>& InstructionOffsets() const noexcept { return Starts; }
    std::optional<std::uint16_t> LabelOffset(std::string_view name) const;
    // The bytecode with every jump to a label patched, or the first fault.
    TResult<FBytes> Finish() const;

  private:
    void Fail(std::string text);

    FBytes Code;
    std::vector<std::uint16_t> Starts;
    std::map<std::string, std::uint16_t, std::less<>> Labels;
    struct FPatch
    {
        std::size_t At = 0;
        std::string Name;
    };
    std::vector<FPatch> Patches;
    std::optional<FError> FirstFault;
};

// An event-script section around a bytecode: the actor count, entries as (actor, entry, offset) and the
// unsigned variables' addresses, through the section writer.
TResult<FBytes> MakeEventScriptSection(std::int32_t actors, const std::vector<FEventScriptEntry>& entries,
                                       const FBytes& bytecode,
                                       const std::vector<std::uint16_t>& unsignedVariables = {});
// The same section parsed, as the script machine and the tools take it.
TResult<FEventScripts> MakeEventScripts(std::int32_t actors, const std::vector<FEventScriptEntry>& entries,
                                        const FBytes& bytecode);

} // namespace Varnoth::Test
