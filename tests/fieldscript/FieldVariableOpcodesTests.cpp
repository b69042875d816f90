/*
 * Assembles short field scripts, runs them an instruction at a time and checks what each one
 * leaves in the variables, the timer, the random seed or the game state, along with the fault and
 * the pc. A table test builds a new FRunner for each row, so no row sees what an earlier one
 * wrote. The usual path is to assemble the code with a closing Hang, build the runner, set the
 * input variables through Word, call Step, and then compare. Inputs have to be set after the
 * runner is built and before Step, because the runner creates the state that holds them. Several
 * tests go on after their table with cases that don't fit its columns, mostly faults and absent
 * data.
 */
#include "core/graphics/FixedTransform.h"
#include "core/state/GameRandom.h"
#include "core/state/GameState.h"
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
using Support::Var;

using FieldScriptTest::Assemble;

// Runs the instructions of the code and nothing more: each is one run of budget 1 (the instructions
// here never extend it past a Hang placed after them).
struct FRunner
{
    // The field gets one actor and an empty list of script entries, so nothing here goes through
    // the frame scheduler. The second argument lists variables by byte address, such as 0x80, that
    // are to be read zero-extended; the others are read as signed 16-bit values.
    explicit FRunner(const FBytes& code, const std::vector<std::uint16_t>& unsignedVariables = {})
        : Field(1, code, {}, unsignedVariables)
    {
        // The seed is fixed so that the random test can replay the same draws on its own copy.
        // Tests that need the game state or the arctangent table to be absent set the pointer to
        // null after construction.
        Field.WithGameState().WithSeed(0x1234).WithArctangentTable();
        // Step runs whatever CurrentScript points to, and no scheduler chooses it here, so it has
        // to be set before the first Step.
        State().CurrentScript = &State().ActorScripts[0];
        State().CurrentScript->SetPc(0);
    }
    FFieldState& State() { return *Field.State; }
    std::uint16_t Pc() { return State().CurrentScript->Pc(); }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }
    // Takes a byte address, the same number that Var takes, and halves it for the index:
    // Word(0x80) is Variables[0x40]. It returns a reference, so tests use it both to set and to
    // read. The address isn't checked, so it must stay below 0x800, the first address the opcodes
    // report as a fault.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }

    Support::FFieldStateFixture Field;
};

// Each row runs one instruction on variable 0x80 and checks the 16 bits it stores. The pc must be
// 6 for each row, whatever the operand's kind, since an immediate and a variable address take the
// same space.
TEST(FieldVariableOpcodesTest, AssignmentAndArithmetic)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::uint16_t Before;            // variable 0x80
        Support::FScriptOperand Operand; // Var(0x82) holds 0x8003
        // Decides whether 0xFFF9 counts as -7 or as 65,529, which changes the result of a
        // division.
        bool Unsigned;                   // 0x80 is read zero-extended
        std::uint16_t After;
    };
    // Results are cut to 16 bits: 300 * 300 = 90,000 = 0x15F90, stored as 0x5F90. Division drops
    // the fraction toward zero: -7 / 2 gives -3 (0xFFFD), while the unsigned 65,529 / 2 gives
    // 32,764 (0x7FFC). 9 / 0x8003 is 9 / -32,765, hence 0. Bit numbers are taken modulo 32 and not
    // modulo 16: 35 becomes 3, but 17 stays 17 and names a bit above the word, so nothing changes.
    // The variable 0x8003 has a low byte of 3 and so sets bit 3.
    const FCase cases[] = {
        {"SetVar an immediate", "SetVar", 7, Imm(-5), false, 0xFFFB},
        {"SetVar a variable", "SetVar", 7, Var(0x82), false, 0x8003},
        {"AddVar wraps", "AddVar", 0xFFFF, Imm(1), false, 0},
        {"AddVar a variable", "AddVar", 1, Var(0x82), false, 0x8004},
        {"SubVar wraps", "SubVar", 0, Imm(1), false, 0xFFFF},
        {"MulVar keeps the low bits", "MulVar", 300, Imm(300), false, 0x5F90},
        {"MulVar of a negative immediate", "MulVar", 3, Imm(-2), false, 0xFFFA},
        {"DivVar toward zero", "DivVar", 0xFFF9, Imm(2), false, 0xFFFD},
        {"DivVar of an unsigned variable", "DivVar", 0xFFF9, Imm(2), true, 0x7FFC},
        {"DivVar by a signed variable", "DivVar", 9, Var(0x82), false, 0},
        {"DivVar by zero divides by 1", "DivVar", 0xFFF9, Imm(0), false, 0xFFF9},
        {"AndVar", "AndVar", 0x0FF0, Imm(0x3C), false, 0x0030},
        {"OrVar", "OrVar", 0x0F00, Var(0x82), false, 0x8F03},
        {"XorVar", "XorVar", 0xFFFF, Imm(0x00F0), false, 0xFF0F},
        {"SetVarBit 3", "SetVarBit", 1, Imm(3), false, 9},
        {"SetVarBit 15", "SetVarBit", 0, Imm(15), false, 0x8000},
        {"SetVarBit 17 changes nothing", "SetVarBit", 5, Imm(17), false, 5},
        {"SetVarBit 35 is bit 3", "SetVarBit", 0, Imm(35), false, 8},
        {"SetVarBit of a variable's low byte", "SetVarBit", 0, Var(0x82), false, 8},
        {"ClearVarBit", "ClearVarBit", 0xFFFF, Imm(0), false, 0xFFFE},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, {Var(0x80), c.Operand}).Emit("Hang");
        FRunner run(Assemble(code),
                    c.Unsigned ? std::vector<std::uint16_t>{0x80} : std::vector<std::uint16_t>{});
        run.Word(0x80) = c.Before;
        run.Word(0x82) = 0x8003;
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Word(0x80), c.After) << c.Name;
        EXPECT_EQ(run.Pc(), 6) << c.Name;
    }
}

// The rows differ in operand count, so each brings its own function to emit the instruction, and
// Length gives the pc expected after it: 3 with one operand, 5 for the shifts.
TEST(FieldVariableOpcodesTest, OneOperandOpcodes)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FScriptAssembler&)> Emit;
        std::uint16_t Before, After; // variable 0x80
        std::uint16_t Length;
    };
    // A shift count is the operand's low byte modulo 32: 0x121 has the low byte 0x21 = 33, which
    // shifts by 1, so 1 becomes 2. A signed variable shifts in copies of its sign bit: 0x8000 by 4
    // gives 0xF800, and by 31 leaves only sign bits, 0xFFFF.
    const FCase cases[] = {
        {"SetVarTrue", [](Support::FScriptAssembler& c) { c.Emit("SetVarTrue", {Var(0x80)}); }, 9, 1, 3},
        {"SetVarFalse", [](Support::FScriptAssembler& c) { c.Emit("SetVarFalse", {Var(0x80)}); }, 9, 0, 3},
        {"IncVar wraps", [](Support::FScriptAssembler& c) { c.Emit("IncVar", {Var(0x80)}); }, 0xFFFF, 0, 3},
        {"DecVar wraps", [](Support::FScriptAssembler& c) { c.Emit("DecVar", {Var(0x80)}); }, 0, 0xFFFF, 3},
        {"StoreAcc", [](Support::FScriptAssembler& c) { c.Emit("StoreAcc", {Var(0x80)}); }, 1, 0xABCD, 3},
        {"ShiftLeftVar drops the top bits",
         [](Support::FScriptAssembler& c) {
             c.Emit("ShiftLeftVar", {Var(0x80), Imm(1)});
         },
         0x8001, 0x0002, 5},
        {"ShiftLeftVar by the low byte, & 31",
         [](Support::FScriptAssembler& c) {
             c.Emit("ShiftLeftVar", {Var(0x80), Imm(0x121)});
         },
         0x0001, 0x0002, 5},
        {"ShiftLeftVar by a variable's low byte",
         [](Support::FScriptAssembler& c) {
             c.Emit("ShiftLeftVar", {Var(0x80), Var(0x84)});
         },
         0x0001, 0x0010, 5},
        {"ShiftRightVar of a signed variable",
         [](Support::FScriptAssembler& c) {
             c.Emit("ShiftRightVar", {Var(0x80), Imm(4)});
         },
         0x8000, 0xF800, 5},
        {"ShiftRightVar by 31",
         [](Support::FScriptAssembler& c) {
             c.Emit("ShiftRightVar", {Var(0x80), Imm(31)});
         },
         0x8000, 0xFFFF, 5},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        c.Emit(code);
        code.Emit("Hang");
        FRunner run(Assemble(code));
        run.Word(0x80) = c.Before;
        // The accumulator is variable word 0; StoreAcc must copy this value to 0x80.
        run.Word(0) = 0xABCD;
        run.Word(0x84) = 0x0204; // low byte 4
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.Word(0x80), c.After) << c.Name;
        EXPECT_EQ(run.Pc(), c.Length) << c.Name;
    }
    // An unsigned variable shifts in zeros.
    Support::FScriptAssembler code;
    code.Emit("ShiftRightVar", {Var(0x80), Imm(4)}).Emit("Hang");
    // Same value and count as a signed shift by 4 that gives 0xF800; listing 0x80 as unsigned is
    // the only difference.
    FRunner run(Assemble(code), {0x80});
    run.Word(0x80) = 0x8000;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Word(0x80), 0x0800);
}

TEST(FieldVariableOpcodesTest, TheAccumulatorAndSwaps)
{
    Support::FScriptAssembler code;
    code.Emit("SetAcc", {Var(0x80)}).Emit("SwapVars", {Var(0x80), Var(0x82)}).Emit("Hang");
    FRunner run(Assemble(code));
    run.Word(0x80) = 0x1111;
    run.Word(0x82) = 0x2222;
    run.State().CurrentScript->SetPc(0);
    // SetAcc grows the run's budget by 32: the swap and 31 of the hang follow within one run.
    EXPECT_EQ(run.Step(), std::nullopt);
    // SetAcc ran before the swap, so the accumulator keeps the old value of 0x80 even though 0x80
    // itself now holds 0x2222.
    EXPECT_EQ(run.Word(0), 0x1111);
    EXPECT_EQ(run.Word(0x80), 0x2222);
    EXPECT_EQ(run.Word(0x82), 0x1111);
    // 3 bytes of SetAcc and 5 of SwapVars. Hang leaves the pc on itself, so however many times it
    // repeats the pc stays at 8.
    EXPECT_EQ(run.Pc(), 8);
    // The starting budget of 1 plus the 32 that SetAcc adds.
    EXPECT_EQ(run.State().RunBudget, 33);
}

// Each row sets a flag, tests it, clears it and tests it again, so one script covers both outcomes
// of IfFlag.
TEST(FieldVariableOpcodesTest, FlagsNameABitOfAVariable)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flag;
        std::uint32_t Word; // the variable word the flag names
        std::uint16_t Bit;
    };
    // The expected places follow from byte address = flag >> 4, halved for the word, and bit =
    // flag & 15. Flag 0x0205 gives address 0x20, word 0x10, bit 5 (0x20). Flags 0x0003 and 0x0013
    // give addresses 0 and 1, which share word 0, so both name bit 3. Flag 0x7FFF gives address
    // 0x7FF, the last word.
    const FCase cases[] = {
        {"flag 3", 0x0003, 0, 8},
        {"bit 4 of the flag names the same word", 0x0013, 0, 8},
        {"flag 0x0205", 0x0205, 0x10, 0x20},
        {"the last", 0x7FFF, 1023, 0x8000},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        // IfFlag goes on to the next instruction when the flag is set and jumps to the label when
        // it is clear. So 0x90 must be written, and 0x92, after the flag is cleared, must not.
        code.Emit("SetFlag", {c.Flag}).Emit("IfFlag", {c.Flag}, "clear").Emit("SetVar", {Var(0x90), Imm(1)});
        code.Bind("clear")
            .Emit("ClearFlag", {c.Flag})
            .Emit("IfFlag", {c.Flag}, "end")
            .Emit("SetVar", {Var(0x92), Imm(1)});
        code.Bind("end").Emit("Hang");
        FRunner run(Assemble(code));
        // Bits that no row names, so the checks also show that setting and clearing leave the rest
        // of the word alone.
        run.State().Variables[c.Word] = 0x0101;
        EXPECT_EQ(run.Step(), std::nullopt);
        EXPECT_EQ(run.State().Variables[c.Word], 0x0101 | c.Bit) << c.Name;
        // IfFlag falls through, SetVar, ClearFlag, IfFlag jumps, Hang: five runs, which end on the
        // closing Hang.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(run.State().Variables[c.Word], 0x0101 & ~c.Bit) << c.Name;
        EXPECT_EQ(run.Word(0x90), 1) << c.Name;
        EXPECT_EQ(run.Word(0x92), 0) << c.Name;
    }
    // Flag 0x8000 names address 2,048: fault 4, after which IfFlag jumps.
    Support::FScriptAssembler code;
    code.Emit("IfFlag", {0x8000}, "end").Emit("Hang").Bind("end").Emit("Hang");
    FRunner run(Assemble(code));
    // Step returns the pc where the faulting instruction starts, 0, while the script's own pc has
    // moved on to the label at 6, just as for a clear flag.
    EXPECT_EQ(run.Step(), std::optional<std::uint16_t>(0));
    EXPECT_EQ(run.State().Fault, (FFieldScriptFault{4, 0x800}));
    EXPECT_EQ(run.Pc(), 6);
}

// The test repeats the draws on a local seed that starts at the same value. The expected values
// have to be drawn in the order of the instructions, one draw for each, or the later ones no
// longer match.
TEST(FieldVariableOpcodesTest, RandomDrawsShareTheFieldsSeed)
{
    Support::FScriptAssembler code;
    code.Emit("Random", {Var(0x80)})
        .Emit("RandomUpTo", {Var(0x82), Imm(0)})
        .Emit("RandomUpTo", {Var(0x84), Imm(32767)})
        .Emit("RandomUpTo", {Var(0x86), Imm(9)})
        .Emit("Hang");
    FRunner run(Assemble(code));
    std::uint32_t seed = 0x1234;
    // A draw is bits 16 to 30 of the advanced seed, so it lies in 0 to 32,767.
    const auto draw = [&seed]
    { return static_cast<std::uint16_t>((AdvanceRandomSeed(seed) >> 16) & 0x7FFF); };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Word(0x80), draw());
    draw(); // n = 0 always stores 0, but draws
    EXPECT_EQ(run.Word(0x82), 0);
    EXPECT_EQ(run.Word(0x84), draw()); // n = 32,767 stores the draw itself
    // RandomUpTo n stores ((n + 1) * draw) >> 15, which lies in 0 to n. With n = 9 a draw of
    // 16,384 gives 163,840 >> 15 = 5, and the largest draw gives 9.
    EXPECT_EQ(run.Word(0x86), (10 * draw()) >> 15);
    // Holds only if the script has advanced the seed as often as the test did, including the draw
    // for n = 0.
    EXPECT_EQ(run.Field.Seed, seed);
}

// TimerStart stores its operand as the timer's state; TimerSet and TimerStop both put the state at
// 255 and the time at 0.
TEST(FieldVariableOpcodesTest, TheTimer)
{
    Support::FScriptAssembler code;
    code.Emit("TimerStart", {3})
        .Emit("TimerSet", {Imm(0x12), Var(0x80)})
        .Emit("TimerStart", {1})
        .Emit("TimerStop");
    code.Emit("Hang");
    FRunner run(Assemble(code));
    run.Word(0x80) = 0x1234;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.State().Timer.State, 3);
    // A nonzero time, so that the reset by TimerSet shows; the 5 written further down does the
    // same for TimerStop.
    run.State().Timer.Time = 99;
    EXPECT_EQ(run.Step(), std::nullopt);
    // TimerSet stores its second operand in word 5, byte address 10.
    EXPECT_EQ(run.State().Variables[5], 0x1234);
    EXPECT_EQ(run.State().Timer.State, 255);
    EXPECT_EQ(run.State().Timer.Time, 0);
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.State().Timer.State, 1);
    run.State().Timer.Time = 5;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.State().Timer.State, 255);
    EXPECT_EQ(run.State().Timer.Time, 0);
    EXPECT_EQ(run.Pc(), 10);
}

TEST(FieldVariableOpcodesTest, ReadingTheBytecodesData)
{
    // ReadScriptWord w V v b with w + v naming the data's place; the bytecode is 16 bytes long.
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::int64_t Base;
        std::uint16_t Index;
        std::optional<std::uint16_t> Value; // none: fault 6
    };
    // The data bytes 0x82 to 0x85 lie at offsets 12 to 15. A word is read low byte first: 12 + 2 =
    // 14 gives 0x84, 0x85, hence 0x8584. The sum is cut to 16 bits before the bounds check: 0xFFFF
    // + 13 = 0x1000C becomes 12, which is in range and reads 0x82. A word at 15 would need a byte
    // at 16, so it faults.
    const FCase cases[] = {
        {"a byte", "ReadScriptByte", 12, 1, 0x83},
        {"the last byte", "ReadScriptByte", 15, 0, 0x85},
        {"a byte past the end", "ReadScriptByte", 16, 0, std::nullopt},
        {"a word as it stands", "ReadScriptWord", 12, 2, 0x8584},
        {"a word whose end is the bytecode's", "ReadScriptWord", 14, 0, 0x8584},
        {"one byte more", "ReadScriptWord", 15, 0, std::nullopt},
        {"an offset wrapping in 16 bits", "ReadScriptByte", 0xFFFF, 13, 0x82},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        if (std::string(c.Mnemonic) == "ReadScriptWord")
            code.Emit(c.Mnemonic, {c.Base, Var(0x80), Var(0x82), 0xEE});
        else
            code.Emit(c.Mnemonic, {c.Base, Var(0x80), Var(0x82)});
        code.Emit("Hang");
        // Zeros fill the gap after the Hang so that the data starts at 12 however long the
        // instruction is; they are never run.
        while (code.Offset() < 12)
            code.Raw({0});
        code.Raw({0x82, 0x83, 0x84, 0x85});
        const FBytes padded = Assemble(code);
        // The rows at and past the end depend on a size of exactly 16, so a different size stops
        // the test here.
        ASSERT_EQ(padded.size(), 16u) << c.Name;
        FRunner run(padded);
        run.Word(0x80) = 0x7777;
        run.Word(0x82) = c.Index;
        const std::optional<std::uint16_t> fault = run.Step();
        if (c.Value)
        {
            EXPECT_EQ(fault, std::nullopt) << c.Name;
            EXPECT_EQ(run.Word(0x80), *c.Value) << c.Name;
        }
        else
        {
            EXPECT_EQ(fault, std::optional<std::uint16_t>(0)) << c.Name;
            // The fault carries the offset that was asked for, 16 or 15 in the failing rows. The
            // variable and the pc stay as they were.
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{6, static_cast<std::int32_t>(c.Base + c.Index)}))
                << c.Name;
            EXPECT_EQ(run.Word(0x80), 0x7777) << c.Name;
            EXPECT_EQ(run.Pc(), 0) << c.Name;
        }
    }
}

TEST(FieldVariableOpcodesTest, TrigonometryOnTwelveBitAngles)
{
    struct FCase
    {
        const char* Mnemonic;
        std::int64_t A, B;
        std::int16_t Result;
    };
    // A full turn is 4096, so 1024 is a quarter. Sin and Cos scale by B: Sin of 3072 with 100
    // gives -100. Angles past a turn wrap: 4096 + 1024 has the cosine of a quarter turn, 0. Atan2
    // takes the sine side first, so (100, 0) is 1024 and (0, -1) is 2048; (0, 0) gives 0.
    const FCase cases[] = {
        {"Sin", 1024, 100, 100}, {"Sin", 0, 100, 0},         {"Sin", 3072, 100, -100}, {"Cos", 0, -300, -300},
        {"Cos", 2048, 50, -50},  {"Cos", 4096 + 1024, 7, 0}, {"Atan2", 100, 0, 1024},  {"Atan2", 0, 100, 0},
        {"Atan2", -5, 0, -1024}, {"Atan2", 0, -1, 2048},     {"Atan2", 0, 0, 0},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit(c.Mnemonic, {Var(0x80), Imm(c.A), Imm(c.B)}).Emit("Hang");
        FRunner run(Assemble(code));
        EXPECT_EQ(run.Step(), std::nullopt) << c.Mnemonic << " " << c.A;
        EXPECT_EQ(static_cast<std::int16_t>(run.Word(0x80)), c.Result)
            << c.Mnemonic << " " << c.A << " " << c.B;
        EXPECT_EQ(run.Pc(), 8);
    }
    // The arctangent table is the boot executable's; a state without one leaves the variable alone.
    Support::FScriptAssembler code;
    code.Emit("Atan2", {Var(0x80), Imm(1), Imm(1)}).Emit("Hang");
    FRunner run(Assemble(code));
    run.State().ArctanTable = nullptr;
    run.Word(0x80) = 77;
    // No table is not a fault: the instruction is passed over and the script goes on.
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Word(0x80), 77);
    EXPECT_EQ(run.Pc(), 8);
}

TEST(FieldVariableOpcodesTest, Distances)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::int64_t> Points;      // x1 z1 x2 z2, or x1 y1 z1 x2 y2 z2
        std::optional<std::uint16_t> Distance; // none: fault 8
        std::int32_t Sum;
    };
    // Each difference is cut to a signed 16-bit value, and the sum of squares must fit in a signed
    // 32-bit one. 20,000 - (-20,000) = 40,000 becomes -25,536, hence the root of 25,536 squared.
    // Two differences of -32,768 add up to 2^31, one too many. Three of 30,000 make 2,700,000,000,
    // which wraps to -1,594,967,296. On overflow the wrapped sum is the fault's value.
    const FCase cases[] = {
        {"3, 4", {10, 10, 13, 14}, 5, 0},
        // The console's table root of 1,800,000,000, a little below 42,426.
        {"30,000 each way fits in 32 bits", {-15000, -15000, 15000, 15000}, SquareRootFixed(1800000000), 0},
        {"differences truncated to 16 bits", {-20000, 0, 20000, 0}, SquareRootFixed(25536 * 25536), 0},
        {"-32,768 each way overflows", {16384, 16384, -16384, -16384}, std::nullopt, INT32_MIN},
        {"3-D", {1, 2, 3, 3, 5, 9}, 7, 0},
        {"30,000 each of three ways overflows", {0, 0, 0, 30000, 30000, 30000}, std::nullopt, -1594967296},
    };
    for (const FCase& c : cases)
    {
        const bool three = c.Points.size() == 6;
        std::vector<Support::FScriptOperand> operands = {Var(0x80)};
        for (const std::int64_t p : c.Points)
            operands.push_back(Imm(p));
        Support::FScriptAssembler code;
        code.Emit(three ? "Distance3D" : "Distance2D", operands).Emit("Hang");
        FRunner run(Assemble(code));
        run.Word(0x80) = 0x7777;
        const std::optional<std::uint16_t> fault = run.Step();
        if (c.Distance)
        {
            EXPECT_EQ(fault, std::nullopt) << c.Name;
            EXPECT_EQ(run.Word(0x80), *c.Distance) << c.Name;
            EXPECT_EQ(run.Pc(), three ? 17 : 13) << c.Name;
        }
        else
        {
            EXPECT_EQ(fault, std::optional<std::uint16_t>(0)) << c.Name;
            EXPECT_EQ(run.State().Fault, (FFieldScriptFault{8, c.Sum})) << c.Name;
            EXPECT_EQ(run.Word(0x80), 0x7777) << c.Name;
            EXPECT_EQ(run.Pc(), 1) << c.Name; // on the second opcode byte, where the dispatcher left it
        }
    }
    // The second and third operand of each point share a flag bit: flags 0x40 | 0x10 | 0x08 make y1 and
    // z1 both variables (of -2) and the others immediates: (0, -2, -2) to (3, 0, 0).
    const FBytes code = {0xFE, 0x76, 0x80, 0x00, 0x00, 0x00, 0x82, 0x00, 0x84,
                         0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x58, 0xD1};
    FRunner run(code);
    // Both are -2 when read as signed variables, which makes the y and z differences 2. Taken as
    // immediates, the same operand words would be 130 and 132, so a misread flag byte gives a very
    // different distance.
    run.Word(0x82) = 0xFFFE;
    run.Word(0x84) = 0xFFFE;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(run.Word(0x80), SquareRootFixed(9 + 4 + 4));
}

TEST(FieldVariableOpcodesTest, ScaleRatio2)
{
    struct FCase
    {
        const char* Name;
        std::int64_t A, B, P, Q, C, D;
        std::int16_t First, Second;
    };
    // For divisors other than 0 the results agree with A * C / P and B * D / Q without the
    // fraction: 1000 * 9 / 3 = 3000 and 1000 * 2 / 7 = 285. The rows with a zero divisor expect
    // -1, even for 0 / 0.
    const FCase cases[] = {
        {"halves and quarters", 3, 4, 2, 4, 1, 2, 1, 2},
        {"p = 0: the ratio is -1", 5, 0, 0, 1, 5, 0, -1, 0},
        {"both ratios of 0 / 0", 0x7FFF, 0x7FFF, 0, 0, 0, 0, -1, -1},
        {"a larger ratio", 1000, 1000, 3, 7, 9, 2, 3000, 285},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("ScaleRatio2",
                  {Imm(c.A), Imm(c.B), Imm(c.P), Imm(c.Q), Imm(c.C), Imm(c.D), Var(0x80), Var(0x82)});
        code.Emit("Hang");
        FRunner run(Assemble(code));
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(static_cast<std::int16_t>(run.Word(0x80)), c.First) << c.Name;
        EXPECT_EQ(static_cast<std::int16_t>(run.Word(0x82)), c.Second) << c.Name;
        EXPECT_EQ(run.Pc(), 18) << c.Name;
    }
    // A negative dividend over 0 gives +1; a bad first address is fault 4 and the second still lands.
    Support::FScriptAssembler code;
    // The first destination, 0x800, is just past the variables. The second result doesn't depend
    // on it: 3 * 1 / 1 = 3 must still reach 0x82.
    code.Emit("ScaleRatio2", {Imm(0x4000), Imm(3), Imm(0), Imm(1), Var(0x84), Imm(1), Var(0x800), Var(0x82)});
    code.Emit("Hang");
    FRunner run(Assemble(code));
    run.Word(0x84) = 0xFFFF;
    EXPECT_EQ(run.Step(), std::optional<std::uint16_t>(0));
    EXPECT_EQ(run.State().Fault, (FFieldScriptFault{4, 0x800}));
    EXPECT_EQ(run.Word(0x82), 3);
}

// Moves angle A toward B by at most C on a circle of 4096 and stores the result in 0 to 4095. From
// 100 to 3000 is 2900 forward but only 1196 back, so a step of 200 goes back through 0: 100 - 200
// + 4096 = 3996.
TEST(FieldVariableOpcodesTest, TurnAngleTowardTakesTheShorterWay)
{
    struct FCase
    {
        std::int64_t A, B, C;
        std::uint16_t Result;
    };
    // (4000, 100, 200): b lies 196 ahead across 0, within the step, so the angle lands on it.
    const FCase cases[] = {
        {4000, 100, 200, 100},  {100, 150, 200, 150},   {100, 1000, 200, 300},  {1000, 100, 200, 800},
        {100, 4000, 200, 4000}, {100, 3000, 200, 3996}, {3000, 100, 200, 3200}, {5, 5, 0, 5}};
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("TurnAngleToward", {Var(0x80), Imm(c.A), Imm(c.B), Imm(c.C)}).Emit("Hang");
        FRunner run(Assemble(code));
        EXPECT_EQ(run.Step(), std::nullopt);
        EXPECT_EQ(run.Word(0x80), c.Result) << c.A << " toward " << c.B << " by " << c.C;
        EXPECT_EQ(run.Pc(), 11);
    }
}

TEST(FieldVariableOpcodesTest, MoneyAndItems)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Gold;
        Support::FScriptOperand Cost; // Var(0x80) holds -20
        std::uint32_t After;
    };
    // The subtraction stops at both ends of the unsigned 32-bit range: 10 - 30 gives 0, and taking
    // -20 from 0xFFFFFFF0 gives the maximum instead of wrapping to a small amount.
    const FCase cases[] = {
        {"paid", 100, Imm(30), 70},
        {"never below 0", 10, Imm(30), 0},
        {"a negative variable adds", 100, Var(0x80), 120},
        {"no wrap past the top", 0xFFFFFFF0u, Var(0x80), 0xFFFFFFFFu},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("SubMoney", {c.Cost}).Emit("Hang");
        FRunner run(Assemble(code));
        run.Word(0x80) = 0xFFEC;
        SetGold(run.Field.Game, c.Gold);
        EXPECT_EQ(run.Step(), std::nullopt) << c.Name;
        EXPECT_EQ(GetGold(run.Field.Game), c.After) << c.Name;
        EXPECT_EQ(run.Pc(), 3) << c.Name;
    }

    // Item 5 of list 1, twice in stock; then an item the list lacks; then list 5.
    Support::FScriptAssembler code;
    // The operand's high byte is the list and its low byte the item: 0x105 is item 5 of list 1.
    code.Emit("TakeItem", {Imm(0x105)})
        .Emit("TakeItem", {Imm(0x106)})
        .Emit("TakeItem", {Imm(0x500)})
        .Emit("Hang");
    FRunner run(Assemble(code));
    // The two spans run in parallel: the first holds item numbers, the second the count at the
    // same index.
    GetStateSpan(run.Field.Game, 1)[0] = 5;
    GetStateSpanAlt(run.Field.Game, 1)[0] = 2;
    EXPECT_EQ(run.Step(), std::nullopt);
    EXPECT_EQ(GetStateSpanAlt(run.Field.Game, 1)[0], 1);
    EXPECT_EQ(run.Step(), std::nullopt);
    // An item the list lacks is no fault; the script moves on past it.
    EXPECT_EQ(run.Pc(), 6);
    EXPECT_EQ(run.Step(), std::optional<std::uint16_t>(6));
    // The fault's value is the list number, 5. Unlike the missing item, this leaves the pc on the
    // instruction.
    EXPECT_EQ(run.State().Fault, (FFieldScriptFault{9, 5}));
    EXPECT_EQ(run.Pc(), 6);

    // Without a game state both are fault 12 and the pc stays.
    for (const char* mnemonic : {"SubMoney", "TakeItem"})
    {
        Support::FScriptAssembler none;
        none.Emit(mnemonic, {Imm(1)}).Emit("Hang");
        FRunner bare(Assemble(none));
        bare.State().GameState = nullptr;
        EXPECT_EQ(bare.Step(), std::optional<std::uint16_t>(0)) << mnemonic;
        EXPECT_EQ(bare.State().Fault, (FFieldScriptFault{12, 0})) << mnemonic;
        EXPECT_EQ(bare.Pc(), 0) << mnemonic;
    }
}

// Step reports 0, where the faulting instruction starts, although the pc has already moved past
// it.
TEST(FieldVariableOpcodesTest, AddressesPastTheVariables)
{
    // The arithmetic still advances; the first fault of the instruction is the one kept.
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FScriptAssembler&)> Emit;
        std::int32_t Address;
        std::uint16_t Pc;
    };
    // Rows with two bad addresses show which is checked first, as the later fault doesn't replace
    // the earlier: AddVar keeps its destination, 0x800, but SetVar keeps its operand, 0x904.
    // SetFlag's address is the flag >> 4, so 0x8010 reports 0x801.
    const FCase cases[] = {
        {"the destination",
         [](Support::FScriptAssembler& c) {
             c.Emit("AddVar", {Var(0x800), Var(0x900)});
         },
         0x800, 6},
        {"the operand",
         [](Support::FScriptAssembler& c) {
             c.Emit("AddVar", {Var(0x80), Var(0x900)});
         },
         0x900, 6},
        {"SetVar's operand first",
         [](Support::FScriptAssembler& c) {
             c.Emit("SetVar", {Var(0x802), Var(0x904)});
         },
         0x904, 6},
        {"the swap's second",
         [](Support::FScriptAssembler& c) {
             c.Emit("SwapVars", {Var(0x80), Var(0xFFFE)});
         },
         0xFFFE, 5},
        {"SetFlag", [](Support::FScriptAssembler& c) { c.Emit("SetFlag", {0x8010}); }, 0x801, 4},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        c.Emit(code);
        code.Emit("Hang");
        FRunner run(Assemble(code));
        run.Word(0x80) = 3;
        EXPECT_EQ(run.Step(), std::optional<std::uint16_t>(0)) << c.Name;
        EXPECT_EQ(run.State().Fault, (FFieldScriptFault{4, c.Address})) << c.Name;
        EXPECT_EQ(run.Pc(), c.Pc) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
