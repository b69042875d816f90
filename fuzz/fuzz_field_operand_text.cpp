// Reads random texts as operands of every kind and as variable texts: whatever reads, written again and
// read back, gives the same value. Behind a first byte of 0xFF the rest is bytecode: the instruction at
// its start, when it decodes, is written as text and read back by the test reader to the same bytes.

#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldOperandText.h"
#include "tests/support/fieldscript/InstructionTextReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every kind, the oNN kind with each mask, and codes past the kinds.
constexpr std::uint16_t KindCodes[] = {0,      1,      2,      3,      4,      5,      6,      7,
                                       8,      9,      10,     0x010B, 0x020B, 0x040B, 0x080B, 0x100B,
                                       0x200B, 0x400B, 0x800B, 0x000B, 12,     0xFF};

void CheckText(std::string_view text)
{
    for (const std::uint16_t kind : KindCodes)
    {
        const std::optional<FParsedFieldOperand> parsed = ParseFieldOperand(kind, text);
        if (!parsed)
            continue;
        const auto mask = static_cast<std::uint8_t>(kind >> 8);
        Check((kind & 0xFF) <= 11 && (kind & 0xFF) != 8 && (kind & 0xFF) != 10);
        Check(!parsed->Immediate || (kind & 0xFF) == 11);
        std::int32_t value = static_cast<std::int32_t>(parsed->Value);
        if ((kind & 0xFF) == 2)
            value = static_cast<std::int16_t>(parsed->Value);
        std::string again;
        AppendFieldOperandValue(again, kind, value, parsed->Immediate ? mask : 0);
        const std::optional<FParsedFieldOperand> reread = ParseFieldOperand(kind, again);
        // An oNN immediate of mask 0 is written as a variable: no flag bit can make it an immediate.
        if (parsed->Immediate && mask == 0)
            Check(reread && reread->Value == parsed->Value && !reread->Immediate);
        else
            Check(reread == parsed);
    }
    if (const std::optional<std::uint32_t> address = ParseVariableOperand(text))
    {
        std::string again;
        AppendVariableOperand(again, *address);
        Check(ParseVariableOperand(again) == address);
    }
}

void CheckInstruction(FByteSpan bytes)
{
    const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(bytes, 0);
    if (!decoded)
        return;
    std::string text;
    AppendFieldOperandText(text, *decoded, Test::WriteOffsetLabel);
    const TResult<FBytes> read = Test::ReadFieldInstructionText(text, Test::ReadOffsetLabel);
    Check(read.HasValue() && read->size() == decoded->Length &&
          std::equal(read->begin(), read->end(), bytes.begin()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == 0xFF)
        CheckInstruction(FByteSpan(data + 1, size - 1));
    else
        CheckText(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
