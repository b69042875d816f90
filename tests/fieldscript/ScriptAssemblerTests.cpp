// The test assembler that every opcode test writes its scripts with: what it emits, and the mistakes it
// refuses rather than emitting bytes a test did not mean.

#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Flags;
using Support::Imm;
using Support::Label;
using Support::Var;

// The offsets can be added up by hand: Jump fills 0 to 2, so loop binds at 3; SetVar's 6 bytes
// reach 9, If's 8 reach 17, GlideTo's 8 reach 25, the two Waits 31, MoveTo 33 and LoadSoundBank's
// 7 reach 40, which is 0x28. A wrong length in one instruction moves all the later offsets and the
// target patched into the Jump.
TEST(ScriptAssemblerTest, EmitsOperandsFlagBytesAndBackPatchedJumps)
{
    // An immediate sets its operand's bit in the flag byte and a Var leaves it clear, so GlideTo's
    // Imm, Var, Imm gives 0x80 | 0x20 = 0xA0. Flags(3) is merged with the bit for Imm(9): 0x40 | 3
    // = 0x43. Wait has no flag byte; bit 15 of the word itself marks the immediate, so Imm(30) is
    // 0x801E, stored as 1E 80.
    Support::FScriptAssembler code;
    code.Emit("Jump", {}, "end")                           // 01 j: forward, patched at the end
        .Bind("loop")                                      // 3
        .Emit("SetVar", {Var(0x40), Imm(-5)})              // 35 V o40 f
        .Emit("If", {Var(0x40), Imm(9), Flags(3)}, "loop") // 02 o80 o40 f j
        .Emit("GlideTo", {Imm(1), Var(2), Imm(3)})         // 4C o80 o40 f o20: the flag after its operands
        .Emit("Wait", {Imm(30)})                           // 26 v
        .Emit("Wait", {Var(0x7FFF)})
        .Emit("MoveTo", {1})                        // 10 with its second layout
        .Emit("LoadSoundBank", {0, Imm(1), Var(2)}) // FE B0 b v v
        .Bind("end")
        .Emit("End");
    const TResult<FBytes> bytes = code.Finish();
    ASSERT_TRUE(bytes) << bytes.ErrorText();
    // clang-format off
    const FBytes expected = {0x01, 0x28, 0x00,
                             0x35, 0x40, 0x00, 0xFB, 0xFF, 0x40,
                             0x02, 0x40, 0x00, 0x09, 0x00, 0x43, 0x03, 0x00,
                             0x4C, 0x01, 0x00, 0x02, 0x00, 0xA0, 0x03, 0x00,
                             0x26, 0x1E, 0x80,
                             0x26, 0xFF, 0x7F,
                             0x10, 0x01,
                             0xFE, 0xB0, 0x00, 0x01, 0x80, 0x02, 0x00,
                             0x00};
    // clang-format on
    EXPECT_EQ(*bytes, expected);
    EXPECT_EQ(code.LabelOffset("loop"), std::optional<std::uint16_t>(3));
    EXPECT_EQ(code.LabelOffset("end"), std::optional<std::uint16_t>(0x28));
    EXPECT_EQ(code.InstructionOffsets(), (std::vector<std::uint16_t>{0, 3, 9, 17, 25, 28, 31, 33, 40}));
}

TEST(ScriptAssemblerTest, EntranceTablesBeginTheBytecode)
{
    // After a leading 0xFF the row is two little-endian 16-bit numbers and three single bytes: -2
    // is 0xFFFE, stored as FE FF.
    Support::FScriptAssembler code;
    code.EntranceTable({{-2, 3, 1, 2, 255}}).Emit("End");
    const TResult<FBytes> bytes = code.Finish();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (FBytes{0xFF, 0xFE, 0xFF, 0x03, 0x00, 1, 2, 255, 0x00}));

    Support::FScriptAssembler late;
    // Even a table without rows is refused once an instruction has been emitted.
    late.Emit("End").EntranceTable({});
    EXPECT_EQ(late.Finish().ErrorText(), "an entrance table must begin the bytecode");
}

TEST(ScriptAssemblerTest, MistakesAreRefused)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FScriptAssembler&)> Write;
        std::string Error;
    };
    // Wait stops at 32767 because bit 15 is its immediate marker. A flagged operand has the whole
    // word for its number, so it may be negative.
    const FCase cases[] = {
        {"an unknown mnemonic", [](auto& c) { c.Emit("Jum", {0}); }, "no instruction is called Jum"},
        {"too few operands", [](auto& c) { c.Emit("SetVar", {Var(2)}); },
         "SetVar takes 3 operands with its flag byte; too few were given"},
        {"too many operands", [](auto& c) { c.Emit("End", {1}); },
         "End is given more operands than its layout holds"},
        {"a value past 15 bits", [](auto& c) { c.Emit("Wait", {Imm(32768)}); },
         "Wait operand 1: a value operand takes Imm of 0 to 32767 or Var of 0 to 0x7FFF"},
        {"a value operand given a plain number", [](auto& c) { c.Emit("Wait", {5}); },
         "Wait operand 1: a value operand takes Imm of 0 to 32767 or Var of 0 to 0x7FFF"},
        {"a flagged immediate past 16 bits",
         [](auto& c) {
             c.Emit("SetVar", {Var(2), Imm(40000)});
         },
         "SetVar operand 2: a flagged operand takes Imm of -32768 to 32767 or Var of 0 to 0xFFFF"},
        {"a destination given an immediate", [](auto& c) { c.Emit("IncVar", {Imm(2)}); },
         "IncVar operand 1: a variable operand takes Var of 0 to 0xFFFF"},
        {"a byte past 255", [](auto& c) { c.Emit("PlayAnimation", {256}); },
         "PlayAnimation operand 1: the number does not fit the operand"},
        {"a label where no jump is", [](auto& c) { c.Emit("PlayAnimation", {Label("x")}); },
         "PlayAnimation operand 1: only a jump target takes a label"},
        {"an unbound label", [](auto& c) { c.Emit("Jump", {}, "nowhere"); }, "label nowhere is never bound"},
        {"a label bound twice", [](auto& c) { c.Bind("a").Bind("a"); }, "label a is bound twice"},
        {"the first mistake is kept", [](auto& c) { c.Emit("Nope").Emit("Jum"); },
         "no instruction is called Nope"},
    };
    // Each case needs a fresh assembler, because the first mistake stays with it until Finish
    // reports it. The unbound label can only come to light there, since a Jump may name a label
    // that is bound later.
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        c.Write(code);
        EXPECT_EQ(code.Finish().ErrorText(), c.Error) << c.Name;
    }
}

TEST(ScriptAssemblerTest, SectionsAroundTheBytecode)
{
    // The entry's offset 0x10 lies beyond the two bytes of bytecode and is written as given all
    // the same.
    const TResult<FBytes> section = Support::MakeEventScriptSection(2, {{1, 3, 0x10}}, {0x00, 0x01}, {4});
    ASSERT_TRUE(section);
    ASSERT_EQ(section->size(), 132u + 128 + 2);
    EXPECT_EQ(LoadU32Le(section->data()), 1u << 2);
    EXPECT_EQ(LoadU32Le(section->data() + 128), 2u);
    // Each actor has 64 bytes of 16-bit entry offsets after the first 132 bytes, so slot 3 of
    // actor 1 is at 132 + 1 * 64 + 3 * 2 = 202. With two actors the bytecode begins at 132 + 128 =
    // 260.
    EXPECT_EQ(LoadU16Le(section->data() + 132 + 64 + 6), 0x10);
    EXPECT_EQ((*section)[260], 0x00);
    EXPECT_EQ((*section)[261], 0x01);
}

} // namespace
} // namespace Varnoth
