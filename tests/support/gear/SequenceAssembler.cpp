/*
 * Gathers instructions as little-endian words and leaves jump operands open until the end. Label
 * notes a position, and To writes a zero word with a note of where it stands and which instruction
 * it counts from. Finish fills in a copy, so a jump may come before its label, and code can still
 * be added afterwards.
 */
#include "tests/support/gear/SequenceAssembler.h"

namespace Varnoth::Test
{

FSequenceAssembler& FSequenceAssembler::Op(std::uint8_t opcode, std::uint8_t operandByte,
                                           std::initializer_list<std::int32_t> words)
{
    // Taken before the opcode word is written; later To calls count from here.
    Instruction = Position();
    Word(OperandBytes(opcode, operandByte));
    for (const std::int32_t word : words)
        Word(word);
    return *this;
}

FSequenceAssembler& FSequenceAssembler::Word(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    Code.push_back(static_cast<std::uint8_t>(bits & 0xFF));
    Code.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFF));
    return *this;
}

FSequenceAssembler& FSequenceAssembler::To(std::string_view label)
{
    Jumps.push_back({Position(), Instruction, std::string(label)});
    return Word(0);
}

FSequenceAssembler& FSequenceAssembler::Label(std::string_view label)
{
    // The first definition stays, and the repeat is only reported by Finish.
    if (!Labels.emplace(std::string(label), Position()).second)
        Redefined.emplace_back(label);
    return *this;
}

FSequenceAssembler& FSequenceAssembler::Append(const FSequenceAssembler& other)
{
    // Labels, jumps and the last instruction all move by this base: after 10 bytes of code, a
    // label at 4 becomes 14.
    const std::uint32_t base = Position();
    Code.insert(Code.end(), other.Code.begin(), other.Code.end());
    for (const auto& [label, at] : other.Labels)
        if (!Labels.emplace(label, base + at).second)
            Redefined.push_back(label);
    for (const FJump& jump : other.Jumps)
        Jumps.push_back({base + jump.At, base + jump.Instruction, jump.Label});
    Redefined.insert(Redefined.end(), other.Redefined.begin(), other.Redefined.end());
    Instruction = base + other.Instruction;
    return *this;
}

TResult<FBytes> FSequenceAssembler::Finish() const
{
    if (!Redefined.empty())
        return MakeError("the sequence defines label ", Redefined.front(), " twice");
    FBytes code = Code;
    for (const FJump& jump : Jumps)
    {
        const auto found = Labels.find(jump.Label);
        if (found == Labels.end())
            return MakeError("the sequence jumps to label ", jump.Label, ", which it does not define");
        // A backward jump wraps, and its low 16 bits are the signed offset: label 4 from
        // instruction 10 gives 0xFFFA, which is -6.
        const std::uint32_t offset = found->second - jump.Instruction;
        code[jump.At] = static_cast<std::uint8_t>(offset & 0xFF);
        code[jump.At + 1] = static_cast<std::uint8_t>((offset >> 8) & 0xFF);
    }
    return code;
}

} // namespace Varnoth::Test
