#pragma once

// What the opcode and run tests share beside the test support: a script assembled, or the assembler's
// fault reported as a test failure; one instruction followed by Hang; the decoded length of a script's first
// instruction.

#include "core/fieldscript/FieldInstructionSet.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::FieldScriptTest
{

inline FBytes Assemble(const Varnoth::Test::FScriptAssembler& code)
{
    const TResult<FBytes> bytes = code.Finish();
    EXPECT_TRUE(bytes.HasValue()) << bytes.ErrorText();
    return bytes ? *bytes : FBytes{};
}

inline Varnoth::Test::FScriptAssembler
Instruction(const char* mnemonic, const std::vector<Varnoth::Test::FScriptOperand>& operands = {})
{
    Varnoth::Test::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Hang");
    return code;
}

// 0 when the first instruction does not decode.
inline std::uint16_t DecodedLength(const Varnoth::Test::FScriptAssembler& code)
{
    const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(Assemble(code), 0);
    return decoded ? static_cast<std::uint16_t>(decoded->Length) : 0;
}

} // namespace Varnoth::FieldScriptTest
