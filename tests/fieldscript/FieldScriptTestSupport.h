#pragma once

// What the opcode and run tests share beside the test support: a script assembled, or the assembler's
// fault reported as a test failure.

#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

namespace Varnoth::FieldScriptTest
{

inline FBytes Assemble(const Varnoth::Test::FScriptAssembler& code)
{
    const TResult<FBytes> bytes = code.Finish();
    EXPECT_TRUE(bytes.HasValue()) << bytes.ErrorText();
    return bytes ? *bytes : FBytes{};
}

} // namespace Varnoth::FieldScriptTest
