/*
 * Runs the field script's movie opcodes, their two waits, the screen dissolves and the return fade
 * on a one-actor state, then compares the pc, the yield flag and the movie state. A test assembles
 * bytecode, hands it to a runner that prepares slot, variables and pc, arranges the state and then
 * steps. The play opcodes leave their result in two places, the request bytes in MovieParams and
 * the separate MovieMode, so both have to be looked at. A yield ends a step early, which lets one
 * step stand for one frame. Table cases each get a fresh runner, so no state carries over between
 * them.
 */
#include "core/base/Bytes.h"
#include "core/field/FieldState.h"
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/fieldscript/FieldScriptRun.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/kernel/FieldMovie.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;
using FOperands = std::vector<Support::FScriptOperand>;

// Variable 0x80 holds -2 (0xFFFE), 0x82 holds 0x0321, unsigned 0x84 holds 65,534 (0xFFFE), 0x86 is -1.
constexpr std::uint16_t VarMinusTwo = 0x80;
constexpr std::uint16_t VarSmall = 0x82;
constexpr std::uint16_t VarUnsignedHigh = 0x84;
constexpr std::uint16_t VarMinusOne = 0x86;
// The variable GetMovieFrame writes to; the runner gives it no starting value of its own.
constexpr std::uint16_t VarResult = 0x88;

// A one-actor state after the map's init running the bytecode from 0 in slot 3 (level 7, entry 1);
// each Step is one run of the given budget.
struct FRunner
{
    // The last argument lists the variables that read as unsigned. 0x80 and 0x84 both get the word
    // 0xFFFE below, yet the first reads as -2 and the second as 65,534, so a case can tell the two
    // extensions to 32 bits apart.
    explicit FRunner(const FBytes& code) : Field(1, code, {}, {VarUnsignedHigh})
    {
        State().CurrentActor = 0;
        // Points into the state that Field owns, so it must be set before the first step and is
        // good only while this runner lives.
        State().CurrentScript = &Script();
        State().InitScriptsDone = true;
        // The slot has to look occupied, with an entry and a level, because the cut-off
        // PlayMovieEx test checks that both go back to their free values when the thread ends.
        Script().SetCurrentSlot(3);
        Script().SetSlotEntry(3, 1);
        SetSlotLevel(Script(), 3, BaseThreadLevel);
        Script().SetPc(0);
        Word(VarMinusTwo) = 0xFFFE;
        Word(VarSmall) = 0x0321;
        Word(VarUnsignedHigh) = 0xFFFE;
        Word(VarMinusOne) = 0xFFFF;
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[0]; }
    std::uint16_t Pc() { return Script().Pc(); }
    // Addresses count bytes while the array holds 16-bit words: 0x84 is element 66.
    std::uint16_t& Word(std::uint32_t address) { return State().Variables[address / 2]; }
    // The pc of the fault, or none.
    std::optional<std::uint16_t> Step(std::int32_t budget = 1)
    {
        // An empty result means no fault, not progress. An opcode that waits returns none as well,
        // so the tests check the pc besides.
        return State().RunCurrentActorScript(budget);
    }

    Support::FFieldStateFixture Field;
};

// One instruction, a Nop and a Hang: a run of budget 2 ends on the Nop when the instruction yields.
FBytes Instruction(const char* mnemonic, const FOperands& operands)
{
    // The Nop is one byte long, so a pc one byte past the instruction shows that the run went on
    // after it.
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Nop0E").Emit("Hang");
    return Assemble(code);
}

TEST(FieldMovieOpcodesTest, EveryOpcodeAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        // Runs after the runner's constructor, so what it sets replaces the values prepared there.
        std::function<void(FFieldState&)> Arrange;
        bool Waits;  // the pc back on the FE byte
        bool Yields; // the run of budget 2 ends before the Nop
    };
    const auto none = [](FFieldState&) {};
    // A nonzero MapChangePending holds back PlayMovie and PlayMovieEx; PlayMovieInScene gives the
    // same result with it as without.
    const auto battle = [](FFieldState& s) { s.MapChangePending = 1; };
    const FOperands four = {Imm(0), Imm(0), Imm(0), Imm(0)};
    const FOperands five = {Imm(0), Imm(0), Imm(0), Imm(0), Imm(0)};
    const FOperands nine = {Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0), Imm(0)};
    // Waiting and yielding are separate results. WaitMovieDone with movie mode 0 moves past itself
    // and still ends the run, and so does WaitMovie once marked. The cases that hold the pc all
    // yield too.
    const FCase cases[] = {
        {"PlayMovie", "PlayMovie", four, none, false, true},
        {"PlayMovie, a battle pending", "PlayMovie", four, battle, true, true},
        {"PlayMovieInScene", "PlayMovieInScene", nine, none, false, false},
        {"PlayMovieInScene, a battle pending", "PlayMovieInScene", nine, battle, false, false},
        {"PlayMovieEx", "PlayMovieEx", five, none, false, true},
        {"PlayMovieEx, a battle pending", "PlayMovieEx", five, battle, true, true},
        {"GetMovieFrame", "GetMovieFrame", {Var(VarResult)}, none, false, false},
        {"StopMovie", "StopMovie", {}, none, false, true},
        {"WaitMovieDone, no movie", "WaitMovieDone", {}, none, false, true},
        {"WaitMovieDone, on the screen",
         "WaitMovieDone",
         {},
         [](FFieldState& s) { s.MovieMode = 1; },
         true,
         true},
        {"WaitMovieDone, in the scene",
         "WaitMovieDone",
         {},
         [](FFieldState& s) { s.MovieMode = 2; },
         true,
         true},
        {"WaitMovie, no mark", "WaitMovie", {}, none, true, true},
        {"WaitMovie, marked", "WaitMovie", {}, [](FFieldState& s) { s.MovieWaiting = 1; }, false, true},
        {"ScreenDissolve1", "ScreenDissolve1", {Imm(0)}, none, false, false},
        {"ScreenDissolve2", "ScreenDissolve2", {Imm(0)}, none, false, false},
        {"ScreenDissolve3", "ScreenDissolve3", {Imm(0)}, none, false, false},
        {"SetReturnFade", "SetReturnFade", {0}, none, false, false},
    };
    for (const FCase& c : cases)
    {
        const FBytes code = Instruction(c.Mnemonic, c.Operands);
        // The expected length comes from the decoder, not from the table, so the decoder and the
        // running opcode must agree. The assert has to come before decoded is dereferenced below.
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
        ASSERT_TRUE(decoded.has_value()) << c.Name;
        FRunner runner(code);
        c.Arrange(runner.State());
        EXPECT_EQ(runner.Step(2), std::nullopt) << c.Name;
        // Budget 2 leaves one instruction over when the opcode does not yield, and the Nop uses
        // it. PlayMovie is 10 bytes and yields, so the pc is 10; PlayMovieInScene is 20 bytes and
        // does not, so the pc is 21. A waiting opcode is back at 0 whatever its length.
        const std::uint32_t passed = c.Yields ? decoded->Length : decoded->Length + 1;
        EXPECT_EQ(runner.Pc(), c.Waits ? 0u : passed) << c.Name;
        EXPECT_EQ(runner.State().Yield, c.Yields) << c.Name;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Name << " " << int{runner.State().Fault.Kind};
    }
}

// The request's fields as the description orders them; Rect and Size as words.
struct FRequestFields
{
    // These names differ from the reader's. Number is compared with Movie, StartFrame with
    // SkipSectors, Param with FirstSoundFrame, Blend with CueSet, Loops with Loop and Options with
    // Flags.
    std::uint16_t Number = 0;
    std::uint16_t StartFrame = 0;
    std::uint16_t Param = 0;
    std::uint16_t EndFrame = 0;
    std::uint16_t Layout = 0;
    std::array<std::uint16_t, 4> Rect{};
    std::array<std::uint16_t, 2> Size{};
    std::uint8_t FadeMode = 0;
    std::uint16_t Blend = 0;
    std::uint8_t Loops = 0;
    std::uint8_t Options = 0;
    std::uint8_t Mode = 0;
};

constexpr std::uint8_t Untouched = 0xEE; // every request byte before the opcode
// What a 16-bit field reads when neither of its bytes was written.
constexpr std::uint16_t UntouchedWord = 0xEEEE;

// Each play opcode fills the request; the Field program host's reader finds every field where the
// opcode put it, and byte 23 (no field) stays as it was.
TEST(FieldMovieOpcodesTest, ThePlayOpcodesFillTheRequestTheHostReads)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        FOperands Operands;
        std::uint8_t ModeBefore;
        FRequestFields Expected;
    };
    // PlayMovie writes this rectangle for layout 0 and the next one for layouts 1 and 2; with
    // layouts 5 and 14 it leaves the old bytes. PlayMovieEx uses the second one although its
    // layout is 14. PlayMovieInScene builds its own by repeating its sixth and seventh operands.
    constexpr std::array<std::uint16_t, 4> onScreen = {320, 0, 320, 256};
    constexpr std::array<std::uint16_t, 4> besideField = {0, 0, 0, 256};
    constexpr std::array<std::uint16_t, 4> untouchedRect = {UntouchedWord, UntouchedWord, UntouchedWord,
                                                            UntouchedWord};
    constexpr std::array<std::uint16_t, 2> screen = {320, 256};
    // PlayMovie's fourth operand packs two fields: the low four bits are the layout, bits 6 and 7
    // the options. 0x41 gives layout 1 and options 0x40; -2, as 0xFFFE, gives layout 14 and
    // options 0xC0. Param has no operand there and becomes 1. PlayMovieInScene splits its fifth
    // operand in a similar way, 0x4B into layout 11 and options 0x40, while the fifth operand of
    // PlayMovieEx goes to Blend and its layout and options are fixed.
    const FCase cases[] = {
        {"PlayMovie layout 0, skippable",
         "PlayMovie",
         {Imm(0x0102), Imm(0x0304), Imm(0x0506), Imm(0xC0)},
         0,
         {0x0102, 0x0304, 1, 0x0506, 0, onScreen, screen, 0, 255, 0, 0xC0, 1}},
        {"PlayMovie layout 1",
         "PlayMovie",
         {Imm(7), Imm(0), Imm(90), Imm(0x41)},
         2,
         {7, 0, 1, 90, 1, besideField, screen, 0, 255, 0, 0x40, 0}},
        {"PlayMovie layout 2 fades",
         "PlayMovie",
         {Imm(7), Imm(0), Imm(90), Imm(0x82)},
         1,
         {7, 0, 1, 90, 2, besideField, screen, 1, 255, 0, 0x80, 0}},
        {"PlayMovie layout 5 keeps the rectangle, the fade and the mode",
         "PlayMovie",
         {Imm(7), Imm(0), Imm(90), Imm(0x85)},
         2,
         {7, 0, 1, 90, 5, untouchedRect, screen, Untouched, 255, 0, 0x80, 2}},
        {"PlayMovie, options -2 from a variable: layout 14",
         "PlayMovie",
         {Var(VarSmall), Var(VarMinusOne), Var(VarUnsignedHigh), Var(VarMinusTwo)},
         1,
         {0x0321, 0xFFFF, 1, 0xFFFE, 14, untouchedRect, screen, Untouched, 255, 0, 0xC0, 1}},
        {"PlayMovieInScene",
         "PlayMovieInScene",
         {Imm(0x0102), Imm(0x0304), Imm(0x0506), Imm(0x0708), Imm(0x4B), Imm(0x0A0B), Imm(0x0C0D),
          Imm(0x0E0F), Imm(0x1011)},
         0,
         {0x0102,
          0x0304,
          0x0506,
          0x0708,
          11,
          {0x0A0B, 0x0C0D, 0x0A0B, 0x0C0D},
          {0x0E0F, 0x1011},
          0,
          255,
          0,
          0x40,
          2}},
        {"PlayMovieEx",
         "PlayMovieEx",
         {Imm(0x0102), Imm(-1), Imm(0x0506), Imm(0x0708), Imm(7)},
         2,
         {0x0102, 0xFFFF, 0x0506, 0x0708, 0x000E, besideField, screen, 1, 7, 0, 0x40, 0}},
        {"PlayMovieEx from variables",
         "PlayMovieEx",
         {Var(VarSmall), Var(VarMinusTwo), Imm(3), Var(VarUnsignedHigh), Var(VarSmall)},
         1,
         {0x0321, 0xFFFE, 3, 0xFFFE, 0x000E, besideField, screen, 1, 0x0321, 0, 0x40, 0}},
    };
    for (const FCase& c : cases)
    {
        FRunner runner(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = runner.State();
        // With a known filler in all bytes, a field the opcode skips reads as 0xEE or 0xEEEE, not
        // as a zero that could pass for a written value.
        state.MovieParams.fill(Untouched);
        // Where the opcode sets the mode, the value before differs from the expected one, so a
        // missing write shows. For PlayMovie's layouts 5 and 14 the two are equal, since the mode
        // must survive.
        state.MovieMode = c.ModeBefore;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        EXPECT_TRUE(state.MoviePending) << c.Name;

        // The mode is kept outside the request bytes, so the reader needs it as a second argument.
        const FFieldMovieRequest request = ReadFieldMovieRequest(state.MovieParams, state.MovieMode);
        const FRequestFields& e = c.Expected;
        EXPECT_EQ(request.Movie, e.Number) << c.Name;
        EXPECT_EQ(request.SkipSectors, e.StartFrame) << c.Name;
        EXPECT_EQ(request.FirstSoundFrame, e.Param) << c.Name;
        EXPECT_EQ(request.EndFrame, e.EndFrame) << c.Name;
        // The further bytes hold the layout at 0, the four rectangle words from 2, the two size
        // words from 10 and the fade mode at 14.
        const std::uint8_t* further = request.FurtherBytes.data();
        EXPECT_EQ(LoadU16Le(further), e.Layout) << c.Name;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(LoadU16Le(further + 2 + 2 * i), e.Rect[i]) << c.Name << " rectangle word " << i;
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(LoadU16Le(further + 10 + 2 * i), e.Size[i]) << c.Name << " size word " << i;
        EXPECT_EQ(further[14], e.FadeMode) << c.Name;
        // Further byte 15 is request byte 23, as the further bytes start at request byte 8.
        EXPECT_EQ(further[15], Untouched) << c.Name;
        EXPECT_EQ(request.CueSet, e.Blend) << c.Name;
        EXPECT_EQ(request.Loop, e.Loops) << c.Name;
        EXPECT_EQ(request.Flags, e.Options) << c.Name;
        EXPECT_EQ(request.Mode, e.Mode) << c.Name;
    }
}

// Only the fifth operand -2 as a 16-bit value loops the movie in the scene; its bit 6 and low four bits
// are the options and the layout all the same.
TEST(FieldMovieOpcodesTest, PlayMovieInSceneLoopsOnMinusTwoOnly)
{
    struct FCase
    {
        const char* Name;
        Support::FScriptOperand Options;
        std::uint8_t Loops;
        std::uint8_t Flags;
        std::uint16_t Layout;
    };
    // The test for looping is on all 16 bits: 0xFFFE loops whether the variable is signed or not,
    // while 254 is 0x00FE and does not. Bit 7 is dropped here, unlike in PlayMovie: 0xFFFE gives
    // flags 0x40, not 0xC0. 0x0E has bit 6 clear, so its flags are 0.
    const FCase cases[] = {
        {"a signed variable holding -2", Var(VarMinusTwo), 1, 0x40, 14},
        {"an unsigned variable holding 0xFFFE", Var(VarUnsignedHigh), 1, 0x40, 14},
        {"a variable holding -1", Var(VarMinusOne), 0, 0x40, 15},
        {"the immediate 254", Imm(254), 0, 0x40, 14},
        {"the immediate 0x7FFE", Imm(0x7FFE), 0, 0x40, 14},
        {"the immediate 0x0E", Imm(0x0E), 0, 0, 14},
    };
    for (const FCase& c : cases)
    {
        FRunner runner(Instruction("PlayMovieInScene", {Imm(1), Imm(0), Imm(0), Imm(50), c.Options, Imm(0),
                                                        Imm(0), Imm(64), Imm(64)}));
        // Starting from the opposite value proves that the opcode writes the byte both ways: it
        // must clear a stale 1 as well as set a 1.
        runner.State().MovieParams[26] = static_cast<std::uint8_t>(1 - c.Loops); // the other value before
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Name;
        const FFieldMovieRequest request = ReadFieldMovieRequest(runner.State().MovieParams, 0);
        EXPECT_EQ(request.Loop, c.Loops) << c.Name;
        EXPECT_EQ(request.Flags, c.Flags) << c.Name;
        EXPECT_EQ(LoadU16Le(request.FurtherBytes.data()), c.Layout) << c.Name;
    }
}

// PlayMovie and PlayMovieEx write nothing while a battle is pending and play in the first frame after
// it; PlayMovieInScene does not wait.
TEST(FieldMovieOpcodesTest, ThePlayOpcodesWaitOutAPendingBattle)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint16_t Length;
    };
    // Two opcode bytes and two bytes for an operand give 2 + 4 * 2 = 10. PlayMovieEx has one flag
    // byte after its operands, so 2 + 5 * 2 + 1 = 13.
    const FCase cases[] = {
        {"PlayMovie", {Imm(9), Imm(1), Imm(2), Imm(0)}, 10},
        {"PlayMovieEx", {Imm(9), Imm(1), Imm(2), Imm(3), Imm(4)}, 13},
    };
    for (const FCase& c : cases)
    {
        FRunner runner(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = runner.State();
        state.MapChangePending = 1;
        // Neither opcode would leave a 2 here: PlayMovie with layout 0 sets 1 and PlayMovieEx sets
        // 0. A mode still at 2 shows that nothing was written.
        state.MovieMode = 2;
        for (int frame = 0; frame < 3; ++frame)
        {
            ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
            EXPECT_EQ(runner.Pc(), 0) << c.Mnemonic << " frame " << frame;
        }
        EXPECT_FALSE(state.MoviePending) << c.Mnemonic;
        EXPECT_EQ(state.MovieParams, DefaultMovieParams()) << c.Mnemonic;
        EXPECT_EQ(state.MovieMode, 2) << c.Mnemonic;

        // The pc never left the instruction, so clearing the flag is enough for the next step to
        // run it from its start.
        state.MapChangePending = 0;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(runner.Pc(), c.Length) << c.Mnemonic;
        EXPECT_TRUE(state.MoviePending) << c.Mnemonic;
        EXPECT_EQ(LoadU16Le(state.MovieParams.data()), 9) << c.Mnemonic;
    }

    FRunner scene(Instruction("PlayMovieInScene",
                              {Imm(9), Imm(0), Imm(0), Imm(5), Imm(0), Imm(0), Imm(0), Imm(8), Imm(8)}));
    scene.State().MapChangePending = 1;
    ASSERT_EQ(scene.Step(), std::nullopt);
    // Two opcode bytes and nine operands of two bytes: the instruction is passed in its first step
    // despite the pending flag.
    EXPECT_EQ(scene.Pc(), 20);
    EXPECT_TRUE(scene.State().MoviePending);
    EXPECT_EQ(scene.State().MovieMode, 2);
}

// PlayMovieEx as the last bytes of a script, cut by the bytecode's end (the bytes past it read 0): its
// thread ends and the run stops, even in the init pass, with nothing read or written; the whole
// instruction as the last bytes plays.
TEST(FieldMovieOpcodesTest, PlayMovieExCutByTheBytecodesEndEndsItsThread)
{
    // The operands and flag byte take 11 bytes, so 0 to 10 present covers every cut after the
    // opcode. At 10 all five operands are there and just the flag byte is missing, which still
    // ends the thread.
    for (std::uint8_t present = 0; present < 11; ++present)
    {
        FBytes code = {0xFE, 0xA0};
        for (std::uint8_t i = 0; i < present; ++i)
            code.push_back(static_cast<std::uint8_t>(0x81 + i)); // operand bytes; the flag byte is missing
        FRunner runner(code);
        FFieldState& state = runner.State();
        // Set so that the check further down shows the ending thread clearing it, even with a
        // budget meant to run to the end.
        state.InInitPass = true;
        state.MovieMode = 1;
        const std::string name = std::to_string(present) + " operand bytes";
        EXPECT_EQ(runner.Step(RunToEndBudget), std::nullopt) << name;
        EXPECT_FALSE(state.Fault.IsSet()) << name << " " << int{state.Fault.Kind};
        // The slot is given back completely: both the level and the entry the runner set are
        // reset.
        EXPECT_EQ(SlotLevel(runner.Script(), 3), FreeSlotLevel) << name;
        EXPECT_EQ(runner.Script().SlotEntry(3), NoSlotEntry) << name;
        EXPECT_TRUE(state.Yield) << name;
        EXPECT_FALSE(state.InInitPass) << name;
        EXPECT_EQ(runner.Pc(), 1) << name; // on the second opcode byte
        EXPECT_FALSE(state.MoviePending) << name;
        EXPECT_EQ(state.MovieParams, DefaultMovieParams()) << name;
        EXPECT_EQ(state.MovieMode, 1) << name;
    }

    // Assembled directly, because Instruction would add a Nop and a Hang and the opcode would no
    // longer be the last thing in the bytecode. The pc ends at 13, the end of the code, and the
    // slot stays in use.
    FRunner whole(Assemble(
        Support::FScriptAssembler{}.Emit("PlayMovieEx", {Imm(4), Imm(0), Imm(0), Imm(30), Imm(255)})));
    ASSERT_EQ(whole.Step(), std::nullopt);
    EXPECT_EQ(whole.Pc(), 13);
    EXPECT_TRUE(whole.State().MoviePending);
    EXPECT_EQ(SlotLevel(whole.Script(), 3), BaseThreadLevel);
    EXPECT_EQ(LoadU16Le(whole.State().MovieParams.data()), 4);
}

// WaitMovie waits for the mark the field runtime sets when the movie starts, not for the movie's end:
// the script goes on in the frame after the start while the movie still plays, and a mark left from an
// earlier frame lets it through at once. WaitMovieDone waits for the movie mode to go back to 0.
TEST(FieldMovieOpcodesTest, TheWaitsGoOnAsTheFieldRuntimeMarksTheMovie)
{
    // One frame: Runtime changes the state first, then the script steps, and Pc is where it must
    // stand afterwards.
    struct FFrame
    {
        std::function<void(FFieldState&)> Runtime; // what the field runtime did before the frame
        std::uint16_t Pc;
    };
    struct FCase
    {
        const char* Name;
        const char* Wait;
        std::vector<FFrame> Frames;
    };
    const auto none = [](FFieldState&) {};
    const auto started = [](FFieldState& s) { s.MovieWaiting = 1; };
    const auto ended = [](FFieldState& s)
    {
        s.MoviePending = false;
        s.MovieMode = 0;
    };
    // PlayMovie (10 bytes, layout 0: MovieMode 1), then the wait at 10 and a Nop at 12.
    const FCase cases[] = {
        {"WaitMovie until the movie starts",
         "WaitMovie",
         {{none, 10}, {none, 10}, {none, 10}, {started, 12}}},
        {"WaitMovie on a mark left from before", "WaitMovie", {{started, 10}, {none, 12}}},
        {"WaitMovieDone until the movie ends", "WaitMovieDone", {{none, 10}, {started, 10}, {ended, 12}}},
    };
    for (const FCase& c : cases)
    {
        Support::FScriptAssembler code;
        code.Emit("PlayMovie", {Imm(3), Imm(0), Imm(100), Imm(0)}).Emit(c.Wait).Emit("Nop0E").Emit("Hang");
        FRunner runner(Assemble(code));
        FFieldState& state = runner.State();
        for (std::size_t frame = 0; frame < c.Frames.size(); ++frame)
        {
            c.Frames[frame].Runtime(state);
            // The budget would cover the Nop too. A pc of 12 and not 13 shows that a wait ends the
            // run even in the frame it lets the script through.
            ASSERT_EQ(runner.Step(2), std::nullopt) << c.Name;
            EXPECT_EQ(runner.Pc(), c.Frames[frame].Pc) << c.Name << " frame " << frame;
        }
        if (std::string(c.Wait) == "WaitMovie")
        {
            // WaitMovie uses up the mark as it passes, so a later WaitMovie needs a new one.
            EXPECT_EQ(state.MovieWaiting, 0) << c.Name;
            EXPECT_TRUE(state.MoviePending) << c.Name; // the movie plays on
            EXPECT_EQ(state.MovieMode, 1) << c.Name;
        }
        else
        {
            EXPECT_EQ(state.MovieWaiting, 1) << c.Name; // left for a WaitMovie
        }
    }
}

TEST(FieldMovieOpcodesTest, GetMovieFrameStoresTheFramesLow16Bits)
{
    struct FCase
    {
        std::int32_t Frame;
        std::uint16_t Stored;
    };
    // Higher bits are cut off, not clamped: 0x12345 is stored as 0x2345, and a frame of -1 becomes
    // 0xFFFF.
    const FCase cases[] = {{0, 0}, {0x1234, 0x1234}, {0x12345, 0x2345}, {-1, 0xFFFF}};
    for (const FCase& c : cases)
    {
        FRunner runner(Instruction("GetMovieFrame", {Var(VarResult)}));
        runner.State().MovieFrame = c.Frame;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Frame;
        EXPECT_EQ(runner.Word(VarResult), c.Stored) << c.Frame;
    }
}

TEST(FieldMovieOpcodesTest, StopMovieCountsEachRequestInConsoleArithmetic)
{
    constexpr std::int32_t MaxLong = std::numeric_limits<std::int32_t>::max();
    Support::FScriptAssembler code;
    code.Emit("StopMovie").Emit("StopMovie").Emit("Hang");
    FRunner runner(Assemble(code));
    // Budget 4 is enough for both StopMovie instructions, so a count of 1 comes from the yield and
    // not from the budget running out.
    ASSERT_EQ(runner.Step(4), std::nullopt);
    EXPECT_EQ(runner.State().MovieStops, 1); // it yields: one a run
    ASSERT_EQ(runner.Step(4), std::nullopt);
    EXPECT_EQ(runner.State().MovieStops, 2);

    FRunner wrap(Instruction("StopMovie", {}));
    // One more request wraps from 2,147,483,647 to -2,147,483,648; the count does not stop at the
    // maximum.
    wrap.State().MovieStops = MaxLong;
    ASSERT_EQ(wrap.Step(), std::nullopt);
    EXPECT_EQ(wrap.State().MovieStops, std::numeric_limits<std::int32_t>::min());
}

TEST(FieldMovieOpcodesTest, TheDissolvesAndTheReturnFade)
{
    struct FCase
    {
        const char* Mnemonic;
        Support::FScriptOperand Operand;
        std::uint8_t Kind;
        std::int32_t Frames;
        std::uint8_t ReturnFade;
    };
    // The frame count is kept in 32 bits with the variable's own sign: the word 0xFFFE gives -2
    // from the signed variable and 65,534 from the unsigned one, and neither is limited. The zeros
    // are fields the opcode must leave alone: a dissolve does not touch ReturnFade, and
    // SetReturnFade, whose operand is a plain byte, starts no dissolve.
    const FCase cases[] = {
        {"ScreenDissolve1", Imm(32), 1, 32, 0},
        {"ScreenDissolve2", Var(VarMinusTwo), 2, -2, 0},
        {"ScreenDissolve3", Var(VarUnsignedHigh), 3, 65534, 0},
        {"ScreenDissolve3", Imm(0x7FFF), 3, 0x7FFF, 0},
        {"SetReturnFade", 0xAB, 0, 0, 0xAB},
    };
    for (const FCase& c : cases)
    {
        FRunner runner(Instruction(c.Mnemonic, {c.Operand}));
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(runner.State().DissolveKind, c.Kind) << c.Mnemonic;
        EXPECT_EQ(runner.State().DissolveFrames, c.Frames) << c.Mnemonic;
        EXPECT_EQ(runner.State().ReturnFade, c.ReturnFade) << c.Mnemonic;
    }
}

} // namespace
} // namespace Varnoth
