// Decodes arbitrary bytes as field bytecode at every offset: an instruction that decodes names a real
// descriptor, lies wholly inside the bytes, is as long as its opcode and chosen layout, and gives operand
// values of its kinds' ranges; a walk from offset 0 ends at the bytes' end or at the first byte that does
// not decode. The fault prefix over the same bytecode, with the variables read through every operand
// form, never reads past it.

#include "core/field/FieldState.h"
#include "core/fieldscript/EventScripts.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldVariables.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckDecoded(const FDecodedFieldInstruction& d, FByteSpan bytes, std::uint64_t offset)
{
    Check(d.Info != nullptr && d.Layout != nullptr && !d.Info->Mnemonic.empty());
    Check(FindFieldInstructionByName(d.Info->Mnemonic) == d.Info);
    Check(d.Layout == &d.Info->Layout || d.Layout == &d.Info->VariantLayout);
    Check(d.Offset == offset);
    Check(d.Length == d.Info->OpcodeBytes() + static_cast<std::uint64_t>(d.Layout->Size));
    Check(offset + d.Length <= bytes.size());
    for (std::int32_t i = 0; i < d.Layout->Count; ++i)
    {
        const std::int32_t v = d.Operands[static_cast<std::size_t>(i)];
        switch (FieldOperandSize(static_cast<std::uint8_t>(d.Layout->Kind(i))))
        {
        case 1:
            Check(v >= 0 && v <= 255);
            break;
        case 2:
            Check(d.Layout->Kind(i) == EFieldOperandKind::SignedWord ? v >= -32768 && v <= 32767
                                                                     : v >= 0 && v <= 65535);
            break;
        default:
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FByteSpan bytes(data, size);
    for (std::uint64_t offset = 0; offset <= size + 1; ++offset)
    {
        const auto decoded = DecodeFieldInstruction(bytes, offset);
        if (decoded)
            CheckDecoded(*decoded, bytes, offset);
        else if (offset < size && data[offset] != 0xFE && FindFieldInstruction(data[offset]) != nullptr)
            // A known one-byte opcode fails only when its operands run past the end.
            Check(offset + 1 +
                      FindFieldInstruction(data[offset])
                          ->SelectLayout(offset + 1 < size ? data[offset + 1] : 0)
                          .Size >
                  size);
    }

    std::uint64_t walked = 0;
    while (const auto decoded = DecodeFieldInstruction(bytes, walked))
        walked += decoded->Length;
    Check(walked <= size);

    // The same bytes as a map's bytecode: the fault prefix at pcs around its end, and the variables read
    // through each operand form.
    FBytes section(EventScriptHeaderBytes, 0);
    section.insert(section.end(), bytes.begin(), bytes.end());
    TResult<FEventScripts> scripts = ParseEventScripts(section);
    Check(scripts.HasValue());
    const auto state = std::make_unique<FFieldState>();
    state->EventScripts = &*scripts;
    for (const std::uint64_t pc :
         {std::uint64_t{0}, size / 2, size - (size > 0 ? 1 : 0), std::uint64_t{size}, size + 1})
    {
        const auto kind = static_cast<std::uint8_t>(size > 0 ? data[pc % size] % 40 : 0);
        const std::int32_t argument = size >= 4 ? static_cast<std::int32_t>(LoadU32Le(data)) : -1;
        Check(!DescribeFieldScriptFaultAt(*state, static_cast<std::uint32_t>(pc), kind, argument).empty());
    }
    for (std::size_t at = 0; at + 2 <= size && at < 256; at += 2)
    {
        const std::uint16_t word = LoadU16Le(data + at);
        (void)ReadValueOperand(*state, word);
        (void)ReadFlaggedOperand(*state, word, data[at], data[at + 1]);
        WriteFieldVariable(*state, word, word);
        Check(!state->Fault.IsSet() || state->Fault.Kind == 4);
    }
    return 0;
}
