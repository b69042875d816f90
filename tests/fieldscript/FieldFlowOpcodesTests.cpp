/*
 * Checks how the script interpreter picks the next instruction: comparisons, calls and returns,
 * waits, jump tables, nops and hangs. Most tests load a short script as the main loop of a single
 * actor, set variables, run frames and then look at variable 0x90, which a script writes only
 * where control got through. In the comparison tests a condition that holds falls through to that
 * write, while one that fails jumps past it to a hang. Between frames the thread lives in slot 0
 * and the return stack, so those are read after a frame. A few checks instead set CurrentScript
 * and the pc themselves and run a fixed number of instructions.
 */
#include "core/fieldscript/FieldScriptSlots.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Flags;
using Support::Imm;
using Support::Label;
using Support::Var;

using FieldScriptTest::Assemble;

// One actor whose main loop (entry 1) is the code.
struct FOneActor
{
    // The listed variables are named by byte address, as in script operands, and are read
    // zero-extended; those not listed are read as signed.
    explicit FOneActor(const FBytes& code, const std::vector<std::uint16_t>& unsignedVariables = {})
        : Field(1, code, {{0, 1, 0}}, unsignedVariables)
    {
    }

    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[0]; }
    // Runs one whole frame, and the result tests true only when the run stopped with an error. The
    // frame resumes from SlotPc(0) and leaves the new position there, whereas
    // RunCurrentActorScript called directly works on Pc().
    FOptionalError Frame() { return Field.State->RunScriptsForFrame(); }

    Support::FFieldStateFixture Field;
};

TEST(FieldFlowOpcodesTest, IfComparesByItsFlagByte)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Variable;              // the value of variable 0x80
        std::vector<std::uint16_t> Unsigned; // the variables read zero-extended
        Support::FScriptOperand First, Second;
        // The comparison number that Flags() puts in the instruction's flag byte, such as 0 for
        // equal, 3 for less and 4 for greater or equal.
        std::uint8_t Code;
        bool Holds;
    };
    // The word 0xFFFF shows the signedness at work. Read as signed it is -1, so "!=" against an
    // immediate of -1 fails. Read as unsigned it is 65535, and the immediate 0xFFFF also becomes
    // 65535, so "=" holds and "<" does not. With two signed variables, 0xFFFE against 0xFFFF is -2
    // < -1, which holds.
    const FCase cases[] = {
        // 0x47: a variable of -1 and the immediate 0xFFFF, sign-extended as the variable is signed.
        {"signed variable, immediate -1, !=", 0xFFFF, {}, Var(0x80), Imm(-1), 7, false},
        {"unsigned variable, immediate 0xFFFF, =", 0xFFFF, {0x80}, Var(0x80), Imm(-1), 0, true},
        {"unsigned variable, immediate 0xFFFF, <", 0xFFFF, {0x80}, Var(0x80), Imm(-1), 3, false},
        // Both variables: the second re-extended by the first's signedness, whatever its own.
        {"two variables, the first unsigned", 0xFFFF, {0x80}, Var(0x80), Var(0x82), 0, true},
        {"two variables, the second unsigned", 0xFFFF, {0x82}, Var(0x80), Var(0x82), 0, true},
        {"two signed variables", 0xFFFE, {}, Var(0x80), Var(0x82), 3, true},
        // An immediate first, extended by the second operand's signedness.
        {"immediate then unsigned variable", 0xFFFF, {0x80}, Imm(-1), Var(0x80), 0, true},
        {"immediate then signed variable", 0xFFFF, {}, Imm(-2), Var(0x80), 3, true},
        {"two immediates", 0, {}, Imm(-3), Imm(2), 5, true},
        {"and", 6, {}, Var(0x80), Imm(3), 6, true},
        {"and, none in common", 4, {}, Var(0x80), Imm(3), 9, false},
        {"or of zeros", 0, {}, Var(0x80), Imm(0), 8, false},
        {"the second's bits outside the first", 1, {}, Var(0x80), Imm(3), 10, true},
        {">=", 5, {}, Var(0x80), Imm(5), 4, true},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // "else" is the jump taken when the comparison fails, so it skips SetVar and 0x90 keeps
        // its initial 0.
        code.Emit("If", {c.First, c.Second, Flags(c.Code)}, "else").Emit("SetVar", {Var(0x90), Imm(1)});
        code.Bind("else").Emit("Hang");
        FOneActor actor(Assemble(code), c.Unsigned);
        // Variables is indexed by word while scripts use byte addresses, so address 0x80 is index
        // 0x40 and 0x90 is index 0x48.
        actor.State().Variables[0x40] = c.Variable;
        actor.State().Variables[0x41] = 0xFFFF; // variable 0x82, signed
        ASSERT_FALSE(actor.Frame()) << c.Name;
        EXPECT_EQ(actor.State().Variables[0x48], c.Holds ? 1 : 0) << c.Name;
    }
}

TEST(FieldFlowOpcodesTest, IfWithKindBitsOfNeitherFormComparesZeros)
{
    // Flag bits 0x10, 0x20 or 0x30 make both operands 0; codes 11 to 15 always jump.
    struct FCase
    {
        std::uint8_t Flags;
        bool Holds;
    };
    // The low four bits still choose the comparison: 0x10 asks 0 = 0 and holds, 0x11 asks 0 != 0
    // and fails, and 0x24 asks 0 >= 0 and holds.
    const FCase cases[] = {{0x10, true},  {0x11, false}, {0x24, true},  {0xF0, true},
                           {0x0B, false}, {0x4C, false}, {0xCD, false}, {0x3F, false}};
    for (const FCase& c : cases)
    {
        // The If fills offsets 0 to 7, with the flag byte at 5 and the jump target 0x000C at 6.
        // Offset 8 holds the instruction that leaves 1 in variable 0x90, and offsets 11 and 12 are
        // hangs. A failed comparison lands on the second hang, so the target has to change if
        // bytes are inserted before it.
        FBytes code = {0x02, 0x80, 0x00, 0x34, 0x00, c.Flags, 0x0C, 0x00, 0x36, 0x90, 0x00, 0xD1, 0xD1};
        FOneActor actor(code);
        // Both addresses hold unequal, nonzero values, so reading the operands would show: 0x1234
        // = 0x0034 is false, yet flag 0x10 must hold. Address 0x34 contains 0x0034, so the second
        // operand is the same number whether taken as an immediate or as a variable.
        actor.State().Variables[0x40] = 0x1234;
        actor.State().Variables[0x1A] = 0x0034;
        ASSERT_FALSE(actor.Frame()) << int{c.Flags};
        EXPECT_EQ(actor.State().Variables[0x48], c.Holds ? 1 : 0) << int{c.Flags};
    }
}

TEST(FieldFlowOpcodesTest, TheAccumulatorTests)
{
    struct FCase
    {
        const char* Mnemonic;
        std::uint16_t Accumulator;
        bool Unsigned;
        std::int64_t Value;
        bool Holds;
    };
    // The accumulator is variable 0. The word 0xFFFF is -1 when signed and so less than 0, but
    // 65535 when unsigned and so not. In the last row 32768 & 0x7FFF is 0, which differs from the
    // unsigned 0x8000.
    const FCase cases[] = {
        {"IfAccLess", 0xFFFF, false, 0, true},      {"IfAccLess", 0xFFFF, true, 0, false},
        {"IfAccGreater", 7, false, 6, true},        {"IfAccGreater", 6, false, 6, false},
        {"IfAccEqual", 0x7FFF, false, 32767, true}, {"IfAccEqual", 0x8000, true, 32768 & 0x7FFF, false},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, {Imm(c.Value)}, "else").Emit("SetVar", {Var(0x90), Imm(1)});
        code.Bind("else").Emit("Hang");
        // The braces around 0 build a list with one element, address 0, which makes the
        // accumulator unsigned. Parentheses would give an empty list and leave it signed.
        FOneActor actor(Assemble(code),
                        c.Unsigned ? std::vector<std::uint16_t>{0} : std::vector<std::uint16_t>{});
        actor.State().Variables[0] = c.Accumulator;
        ASSERT_FALSE(actor.Frame()) << c.Mnemonic;
        EXPECT_EQ(actor.State().Variables[0x48], c.Holds ? 1 : 0) << c.Mnemonic << " " << c.Accumulator;
    }
}

TEST(FieldFlowOpcodesTest, CallsNestFourDeep)
{
    // Five nested calls: the fifth waits on every frame; each yields.
    Support::FScriptAssembler code;
    // A Call takes three bytes, so the labels fall at 3, 6, 9, 12 and 15, and each call's target
    // is also its return address.
    code.Emit("Call", {}, "one").Bind("one").Emit("Call", {}, "two").Bind("two").Emit("Call", {}, "three");
    code.Bind("three")
        .Emit("Call", {}, "four")
        .Bind("four")
        .Emit("Call", {}, "five")
        .Bind("five")
        .Emit("Hang");
    FOneActor actor(Assemble(code));
    for (int frame = 0; frame < 3; ++frame)
    {
        ASSERT_FALSE(actor.Frame());
        // The fifth Call sits at "four", offset 12. Finding the pc there after every frame, with
        // the depth still 4, shows that the waiting call neither jumps nor pushes again.
        EXPECT_EQ(actor.Script().SlotPc(0), *code.LabelOffset("four")) << frame;
        EXPECT_EQ(CallDepth(actor.Script()), 4u);
    }
    // The return addresses are stored from index 0 up: the first call returns to 3 and the fourth
    // to 12. Index 4 stays 0 because the fifth call never stored one.
    EXPECT_EQ(actor.Script().ReturnStack(0), 3);
    EXPECT_EQ(actor.Script().ReturnStack(3), 12);
    EXPECT_EQ(actor.Script().ReturnStack(4), 0);
}

TEST(FieldFlowOpcodesTest, ReturnPopsOrEndsTheThread)
{
    // Call sub; SetVar 0x90 = 1; Hang / sub: CallSkip2 sub2 w; Return / sub2: Return
    Support::FScriptAssembler code;
    code.Emit("Call", {}, "sub").Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Return");
    code.Bind("sub").Emit("CallSkip2", {Label("sub2"), 0xBEEF}).Emit("Return");
    code.Bind("sub2").Emit("Return");
    // Offsets behind the numbers checked below: Call at 0, SetVar at 3, the outer Return at 9,
    // CallSkip2 at 10 with its extra word at 13, the Return of "sub" at 15 and "sub2" at 16.
    FOneActor actor(Assemble(code));
    actor.Script().SetMiscFlags(0x0003); // the axis bits stay
    ASSERT_FALSE(actor.Frame());
    EXPECT_EQ(actor.State().Variables[0x48], 1);
    // The last Return, at depth 0, ends the thread like End: the slot is free, its pc stays on it.
    EXPECT_EQ(CallDepth(actor.Script()), 0u);
    EXPECT_EQ(actor.Script().MiscFlags(), 0x0003);
    EXPECT_EQ(SlotLevel(actor.Script(), 0), FreeSlotLevel);
    EXPECT_EQ(actor.Script().SlotEntry(0), NoSlotEntry);
    EXPECT_EQ(actor.Script().SlotPc(0), 9);
    // Popping lowers the depth but does not clear the entry, so the address can still be read
    // after the thread has ended.
    EXPECT_EQ(actor.Script().ReturnStack(1), 15); // CallSkip2 returned past its word
}

TEST(FieldFlowOpcodesTest, EndFreesTheSlotAndKeepsTheDepth)
{
    Support::FScriptAssembler code;
    code.Emit("Call", {}, "sub").Bind("sub").Emit("End");
    FOneActor actor(Assemble(code));
    actor.Script().SetSlotPc(0, 0);
    // The level is part of this word, so SetSlotLevel has to come after it; writing the whole word
    // last would overwrite the level.
    actor.Script().SetSlotWord(0, 0x80000000u | SlotWordBits::HeldMark | SlotWordBits::WaitCounter);
    actor.Script().SetSlotEntry(0, 4);
    SetSlotLevel(actor.Script(), 0, 2);
    ASSERT_FALSE(actor.Frame());
    EXPECT_EQ(CallDepth(actor.Script()), 1u);
    // Only the level changes, from 2 to 15; the top bit, the held mark and the wait counter bits
    // survive End.
    EXPECT_EQ(actor.Script().SlotWord(0), 0x80000000u | SlotWordBits::HeldMark | SlotWordBits::WaitCounter |
                                              (15u << SlotWordBits::LevelShift));
    EXPECT_EQ(actor.Script().SlotEntry(0), NoSlotEntry);
}

TEST(FieldFlowOpcodesTest, WaitHoldsTheScriptForItsFrames)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Frames;
        // One more than the wait value, because the frame on which the wait runs out also ends the
        // turn: Wait 2 occupies frames 1 to 3 and IncVar runs on frame 4.
        int FramesBeforeGoingOn; // frames on which Wait runs before the next instruction runs
    };
    const FCase cases[] = {
        {"Wait 2", Imm(2), 3},
        {"Wait 0 still ends the turn", Imm(0), 1},
        {"256 is taken modulo 256", Imm(256), 1},
        {"a variable of 3", Var(0x80), 4},
        {"an address past the variables reads 0", Var(0x800), 1},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("Wait", {c.Frames}).Emit("IncVar", {Var(0x90)}).Emit("Hang");
        FOneActor actor(Assemble(code));
        actor.State().Variables[0x40] = 3;
        int frame = 0;
        // Stops at the first frame on which IncVar has run; the limit of 10 ends the loop if that
        // never happens.
        while (actor.State().Variables[0x48] == 0 && frame < 10)
        {
            const FOptionalError error = actor.Frame();
            ++frame;
            if (error)
            {
                // The address 0x800 ends its run with this error, so that case breaks out before
                // IncVar and its frame count is not compared.
                EXPECT_EQ(
                    error.ErrorText(),
                    "field map 0, actor 0, pc 0000, opcode 26: variable address 0800 is past the variables");
                break;
            }
        }
        if (actor.State().Variables[0x48] != 0)
        {
            EXPECT_EQ(frame, c.FramesBeforeGoingOn + 1) << c.Name;
        }
    }
}

TEST(FieldFlowOpcodesTest, JumpTableAndTheNops)
{
    // JumpTable 2 continues at the third entry after it: pc + 9.
    Support::FScriptAssembler code;
    // JumpTable takes three bytes and so does each Jump after it, so entry n is at 3 + 3 x n: 3, 6
    // and 9.
    code.Emit("JumpTable", {Var(0x80)});
    code.Emit("Jump", {}, "zero").Emit("Jump", {}, "one").Emit("Jump", {}, "two");
    code.Bind("zero").Emit("SetVar", {Var(0x90), Imm(10)}).Emit("Hang");
    code.Bind("one").Emit("SetVar", {Var(0x90), Imm(11)}).Emit("Hang");
    code.Bind("two").Emit("SetVar", {Var(0x90), Imm(12)}).Emit("Hang");
    for (std::uint16_t entry = 0; entry < 3; ++entry)
    {
        FOneActor actor(Assemble(code));
        actor.State().Variables[0x40] = entry;
        ASSERT_FALSE(actor.Frame());
        EXPECT_EQ(actor.State().Variables[0x48], 10 + entry);
    }
    // Entry 2 itself: pc + 3 x 2 + 3.
    FOneActor two(Assemble(code));
    two.State().Variables[0x40] = 2;
    two.State().CurrentScript = &two.Script();
    two.Script().SetPc(0);
    // A budget of one instruction stops the run on the chosen entry, before the Jump there moves
    // the pc on.
    EXPECT_EQ(two.State().RunCurrentActorScript(1), std::nullopt);
    EXPECT_EQ(two.Script().Pc(), 9);

    // The nops step over themselves and their operands; none is free of the budget.
    Support::FScriptAssembler nops;
    nops.Bind("loop").Emit("Nop0E").Emit("Nop0F").Emit("Nop13").Emit("NopFD").Emit("NopFF");
    nops.Emit("DebugPrintVar", {Var(0x800)})
        .Emit("NopWord", {0xFFFF})
        .Emit("IncVar", {Var(0x90)})
        .Emit("Jump", {}, "loop");
    FOneActor actor(Assemble(nops));
    ASSERT_FALSE(actor.Frame());
    EXPECT_EQ(actor.State().Variables[0x48], 1); // 8 instructions: the increment is the eighth
    // The first eight instructions take 16 bytes, so the pc rests on the closing Jump. Had one of
    // the nops not counted, that Jump would have run too.
    EXPECT_EQ(actor.Script().SlotPc(0), 16);
    EXPECT_FALSE(actor.State().Fault.IsSet()); // DebugPrintVar reads nothing
}

TEST(FieldFlowOpcodesTest, TheHangsRepeatUntilTheBudgetIsSpent)
{
    for (const FBytes& code : {FBytes{0xD1}, FBytes{0xE4}})
    {
        FOneActor actor(code);
        actor.State().CurrentScript = &actor.Script();
        actor.Script().SetPc(0);
        // No fault pc comes back even though the budget runs out, so a script that hangs is not an
        // error. The frame run after it leaves the slot's pc at 0 as well.
        EXPECT_EQ(actor.State().RunCurrentActorScript(8), std::nullopt);
        EXPECT_EQ(actor.Script().Pc(), 0);
        EXPECT_FALSE(actor.Frame());
        EXPECT_EQ(actor.Script().SlotPc(0), 0);
    }
}

TEST(FieldFlowOpcodesTest, TheExtendedHangsLeaveThePcOnTheirSecondByte)
{
    // They share the hangs' handler, and the FE dispatcher has stepped over the prefix: the next
    // instruction is the second byte's own. EndExt so runs End; the invalid ones run opcodes 78 to 7E.
    FOneActor end({0xFE, 0x00});
    ASSERT_FALSE(end.Frame());
    EXPECT_EQ(end.Script().SlotPc(0), 1);
    EXPECT_EQ(SlotLevel(end.Script(), 0), FreeSlotLevel);

    FOneActor invalid({0xFE, 0x78});
    // The pc in the message is 0001, the second byte, because the prefix had already been stepped
    // over when opcode 78 ran.
    EXPECT_EQ(invalid.Frame().ErrorText(),
              "field map 0, actor 0, pc 0001, opcode 78: opcode 78 is not implemented");
}

TEST(FieldFlowOpcodesTest, AVariablePastTheVariablesStopsTheRun)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FScriptAssembler&)> Emit;
        std::string Error;
    };
    // Each message gives the pc of the instruction itself and the bad address. If has two bad
    // operands and reports 0800, the first.
    const FCase cases[] = {
        {"If",
         [](Support::FScriptAssembler& c) {
             c.Emit("If", {Var(0x800), Var(0x900), Flags(0)}, "end");
         },
         "field map 0, actor 0, pc 0000, opcode 02: variable address 0800 is past the variables"},
        {"IfAccEqual", [](Support::FScriptAssembler& c) { c.Emit("IfAccEqual", {Var(0xFFE)}, "end"); },
         "field map 0, actor 0, pc 0000, opcode 86: variable address 0FFE is past the variables"},
        {"JumpTable", [](Support::FScriptAssembler& c) { c.Emit("JumpTable", {Var(0x1000)}); },
         "field map 0, actor 0, pc 0000, opcode A6: variable address 1000 is past the variables"},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // This calls the case's own function, which adds its one instruction to the script. "end"
        // is bound afterwards for the two branches; JumpTable does not use it.
        c.Emit(code);
        code.Bind("end").Emit("Hang");
        FOneActor actor(Assemble(code));
        EXPECT_EQ(actor.Frame().ErrorText(), c.Error) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
