// The battle-event machine's modes and pass runner: the start's delay and header faults, the turn of four
// instructions with a return after each actor, the pass countdown, the finish's show commands, the flow,
// request and arithmetic instructions, and the show's two handshake calls.

#include "core/base/Bytes.h"
#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "core/state/GameRandom.h"
#include "tests/support/battle/EventScriptAssembler.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FEventScriptAssembler;
using Test::FRecordedCall;
using Test::FRulesFixture;

// Drives the battle-event machine with short assembled scripts and checks variables, actor slots,
// faults and the calls a recording show receives. The usual test loads a script, requests a pass
// and then steps. The first step begins the pass and runs no instruction; after that a step gives
// one actor its turn of up to four instructions, and a step returns false once the machine has
// stopped. Script offsets are counted by hand from instruction lengths, so a change to a script
// means counting its jump targets and entry points again.
constexpr std::uint8_t Immediates = 0xC0; // both condition operands immediate
// Bit 0x40 makes the second operand a literal and bit 0x80 the first, hence 0xC0 for both. With
// 0x40 alone the first word still names a variable.
constexpr std::uint8_t SecondImmediate = 0x40;

EBattleFault FaultOf(const FBattleRulesState& s)
{
    return static_cast<EBattleFault>(s.FaultCode);
}

// A rules state with the recording show linked and an event loaded from an assembled script.
struct FEventFixture
{
    FRulesFixture F;
    FBytes Script;

    FEventFixture() { F.LinkShow(); }

    FBattleRulesState& S() { return F.Rules(); }
    FBattleEventMachine& Events() { return F->Events; }
    std::uint16_t Var(std::size_t n) { return F->EventVariables[n]; }

    // Goes round StartBattleEvents, so no step is spent on its delay and a test can go straight on
    // to Pass. The ASSERT leaves Load alone, not the calling test, which would run on after a
    // failed load.
    void Load(const FEventScriptAssembler& script)
    {
        Script = script.Build();
        Test::LoadEventScript(S(), Script);
        ASSERT_FALSE(F->HasFault());
    }
    void Pass()
    {
        RequestBattleEventPass(S());
        // Drops what was recorded so far, so that later checks see the calls made by the steps
        // alone.
        F.Show.Clear();
    }
    bool Step() { return StepBattleEvents(S()); }
    // Calls until the machine stops or `most` calls were made; the calls made that returned true.
    int StepUntilIdle(int most)
    {
        // The call that returns false is not counted, so a result below `most` means the machine
        // stopped, and one equal to it means the limit cut the run short.
        int running = 0;
        while (running < most && Step())
            ++running;
        return running;
    }
    void SetWaitedStartNamesActor(std::uint8_t value)
    {
        FBattleSetup setup;
        setup.SetEventSwitch(0, value);
        F->FixSwitches = FBattleFixSwitches(setup);
    }
};

TEST(BattleEventsTest, StartTakesOneCallOfDelayThenResetsAndTellsTheShow)
{
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(0);
    e.Script = script.Build();
    StartBattleEvents(e.S(), e.Script, {}, 0, nullptr);
    // Written after StartBattleEvents, so finding 0 later shows that a step did the reset, not the
    // start request.
    e.F->EventVariables[5] = 9;

    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.F.Show.Calls.empty());
    EXPECT_EQ(e.Events().Mode, BattleEventMode::Start);

    // This step does the start's work and still returns false: a started event is idle until a
    // pass is requested.
    EXPECT_FALSE(e.Step());
    EXPECT_EQ(e.F.Show.SlotsCalled(), std::vector<std::string>{"BeginBattleEvent"});
    EXPECT_EQ(e.Events().Mode, BattleEventMode::Idle);
    EXPECT_EQ(e.Events().ActorCount, 1u);
    EXPECT_EQ(e.Events().FinishCommandDue, 1);
    EXPECT_EQ(e.Var(5), 0);
    EXPECT_FALSE(e.F->HasFault());
}

struct FBadHeaderCase
{
    std::uint32_t ActorCount;
    std::size_t Size; // the script cut to this size (0: whole)
    EBattleFault Fault;
};

class BattleEventsBadHeaderTest : public ::testing::TestWithParam<FBadHeaderCase>
{
};

TEST_P(BattleEventsBadHeaderTest, FaultsWhenTheEventStarts)
{
    const FBadHeaderCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    script.SetActorCount(c.ActorCount);
    script.AddActor({0, 0});
    script.Op(0);
    e.Script = script.Build();
    if (c.Size != 0)
        e.Script.resize(c.Size);
    StartBattleEvents(e.S(), e.Script, {}, 0, nullptr);

    // The delay step does not report the header, so the fault comes with the second call, and the
    // machine stays stopped in the third.
    EXPECT_TRUE(e.Step());
    EXPECT_FALSE(e.Step());
    EXPECT_EQ(FaultOf(e.S()), c.Fault);
    EXPECT_FALSE(e.Step());
}

// The machine has room for 16 actors, so 17 fails on the number itself, though the script is too
// short for them as well. The last case claims two actors but brings the entry points of one, so
// it ends in the script's end fault.
INSTANTIATE_TEST_SUITE_P(Headers, BattleEventsBadHeaderTest,
                         ::testing::Values(FBadHeaderCase{17, 0, EBattleFault::EventActorNumber},
                                           FBadHeaderCase{1, 67, EBattleFault::EventScriptEnd},
                                           FBadHeaderCase{2, 0, EBattleFault::EventScriptEnd}));

TEST(BattleEventsTest, PassBeginsByStoppingPerformancesAndClearingTheMarker)
{
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(0);
    e.Load(script);
    e.Pass();

    EXPECT_TRUE(e.Step());
    ASSERT_EQ(e.F.Show.Calls.size(), 2u);
    EXPECT_EQ(e.F.Show.Calls[0].Slot, "LoadSoundBank");
    EXPECT_EQ(e.F.Show.Calls[1], (FRecordedCall{"MarkTargets", {0}}));
}

TEST(BattleEventsTest, EachActorRunsFourInstructionsWithAReturnAfterEachActor)
{
    FEventFixture e;
    FEventScriptAssembler script;
    // An actor's first entry point is its start script, the second its main script. An increment
    // takes 3 bytes, opcode and variable word, and an end 1, so six increments and an end take 19:
    // actor 0 starts at 0, actor 1 at 19, and the shared main script lies at 38.
    script.AddActor({0, 38}).AddActor({19, 38});
    for (const std::uint16_t var : {0, 1})
    {
        for (int i = 0; i < 6; ++i)
            script.Op(13).Variable(var); // six increments of variable 0 (actor 0) or 1 (actor 1)
        script.Op(0);
    }
    script.Op(13).Variable(9).Op(0); // the main script at 38
    e.Load(script);
    e.Pass();

    struct FAfterCall
    {
        std::uint16_t First, Second, Main;
    };
    const std::vector<FAfterCall> expected{
        {0, 0, 0}, // the pass begins: actor 0 chosen, nothing run yet
        {4, 0, 0}, // actor 0's four instructions
        {4, 4, 0}, // actor 1's four; the pass ends and the next begins
        {6, 4, 0}, // actor 0: two more and the end, which ends its turn
        {6, 6, 0}, // actor 1 likewise
        {6, 6, 1}, // actor 0's main script
        {6, 6, 2}, // actor 1's main script
    };
    // Each call returns true because the countdown is 0 after loading, and passes then repeat. The
    // main script adds 1 a turn, not 2: its end closes the turn after two of the four
    // instructions.
    for (std::size_t call = 0; call < expected.size(); ++call)
    {
        EXPECT_TRUE(e.Step()) << call;
        EXPECT_EQ(e.Var(0), expected[call].First) << call;
        EXPECT_EQ(e.Var(1), expected[call].Second) << call;
        EXPECT_EQ(e.Var(9), expected[call].Main) << call;
    }
}

TEST(BattleEventsTest, OpcodeZeroEndsTheTurnAndRestartsTheMainScript)
{
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 7});
    script.Op(7).Variable(0).Op(0).Op(7).Variable(1); // start: 0-6
    script.Op(13).Variable(3).Op(0);                  // main at 7
    e.Load(script);
    e.Pass();

    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step());
    EXPECT_EQ(e.Var(0), 1);
    EXPECT_EQ(e.Var(1), 0);
    const FBattleEventActor& actor = e.Events().Actors[0];
    // After the end, slot 0 holds the main script: number 1, its entry point 7 and precedence 7.
    // The two sevens are unrelated; a main script at another offset gets precedence 7 as well.
    EXPECT_EQ(actor.Pc[0], 7);
    EXPECT_EQ(actor.SlotScript[0], 1);
    EXPECT_EQ(actor.Precedence[0], 7);
    EXPECT_EQ(e.Var(3), 0);

    EXPECT_TRUE(e.Step());
    EXPECT_EQ(e.Var(3), 1);
    EXPECT_TRUE(e.Step());
    EXPECT_EQ(e.Var(3), 2);
    EXPECT_EQ(e.Var(1), 0);
}

struct FPassesCase
{
    // The countdown is one more than the passes that run: 3 gives two, 1 gives none.
    std::uint8_t PassesLeft;
    std::uint16_t Passes; // the passes run; 0: they repeat
};

class BattleEventsPassesTest : public ::testing::TestWithParam<FPassesCase>
{
};

TEST_P(BattleEventsPassesTest, CountdownDecidesThePasses)
{
    const FPassesCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(13).Variable(0).Op(0); // start and main alike: one increment a pass
    e.Load(script);
    e.Events().PassesLeft = c.PassesLeft;
    e.Pass();

    constexpr int Most = 40;
    const int running = e.StepUntilIdle(Most);
    EXPECT_FALSE(e.F->HasFault());
    if (c.Passes == 0)
    {
        EXPECT_EQ(running, Most);
        // All 40 calls returned true, and the first of them merely began the pass, which leaves 39
        // increments.
        EXPECT_EQ(e.Var(0), Most - 1);
    }
    else
    {
        EXPECT_LT(running, Most);
        EXPECT_EQ(e.Var(0), c.Passes);
        EXPECT_EQ(e.Events().Mode, BattleEventMode::Idle);
    }
}

INSTANTIATE_TEST_SUITE_P(Countdowns, BattleEventsPassesTest,
                         ::testing::Values(FPassesCase{3, 2}, FPassesCase{2, 1}, FPassesCase{1, 0},
                                           FPassesCase{0, 0}));

struct FEmptyEventCase
{
    std::uint8_t PassesLeft;
    EBattleFault Fault;
};

class BattleEventsEmptyEventTest : public ::testing::TestWithParam<FEmptyEventCase>
{
};

TEST_P(BattleEventsEmptyEventTest, FaultsWhenToldToKeepPassing)
{
    const FEmptyEventCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    e.Load(script);
    e.Events().PassesLeft = c.PassesLeft;
    e.Pass();

    // With no actor to choose, the very first call returns false for all four countdowns. At 0 and
    // 1 that is a fault; at 2 and 3 the event stops without one.
    EXPECT_FALSE(e.Step());
    EXPECT_EQ(FaultOf(e.S()), c.Fault);
}

INSTANTIATE_TEST_SUITE_P(Countdowns, BattleEventsEmptyEventTest,
                         ::testing::Values(FEmptyEventCase{0, EBattleFault::EventActorSlot},
                                           FEmptyEventCase{1, EBattleFault::EventActorSlot},
                                           FEmptyEventCase{2, EBattleFault::None},
                                           FEmptyEventCase{3, EBattleFault::None}));

TEST(BattleEventsTest, StoppedEventsEndEveryPassAtOnce)
{
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(13).Variable(0).Op(0);
    e.Load(script);
    e.Events().EventsStopped = 1;
    // The flag outlasts the pass, so the second request meets it again. Both show calls still go
    // out, and then the pass ends in the same call with no instruction run.
    for (int pass = 0; pass < 2; ++pass)
    {
        e.Pass();
        EXPECT_FALSE(e.Step());
        EXPECT_EQ(e.F.Show.SlotsCalled(), (std::vector<std::string>{"LoadSoundBank", "MarkTargets"}));
        EXPECT_EQ(e.Events().Mode, BattleEventMode::Idle);
    }
    EXPECT_EQ(e.Var(0), 0);
}

TEST(BattleEventsTest, AnEventStoppedDuringRepeatedPassesEndsThemAtThePassEnd)
{
    // With the countdown at 0 passes repeat; instruction 55 stops the events, so the pass running it is
    // the last.
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(13).Variable(0).Op(55).Op(0);
    e.Load(script);
    e.Pass();

    EXPECT_LT(e.StepUntilIdle(20), 20);
    EXPECT_FALSE(e.F->HasFault());
    EXPECT_EQ(e.Var(0), 1);
    EXPECT_EQ(e.Events().EventEndsBattle, 1);
    EXPECT_EQ(e.Events().Mode, BattleEventMode::Idle);
}

struct FBrokenActorCase
{
    const char* Name;
    void (*Break)(FBattleEventMachine&);
    EBattleFault Fault;
};

class BattleEventsBrokenActorTest : public ::testing::TestWithParam<FBrokenActorCase>
{
};

TEST_P(BattleEventsBrokenActorTest, Faults)
{
    const FBrokenActorCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(0);
    e.Load(script);
    c.Break(e.Events());
    e.Pass();

    e.StepUntilIdle(4);
    EXPECT_EQ(FaultOf(e.S()), c.Fault) << c.Name;
}

// The script is a single byte, so a pc of 1 is the first one past it. 0xFF and 0xFFFF are the
// marks of a free slot's precedence and pc. The last case gives the free slot's pc to a slot whose
// precedence still says it is taken, and that pc counts as past the script too.
INSTANTIATE_TEST_SUITE_P(
    Actors, BattleEventsBrokenActorTest,
    ::testing::Values(
        FBrokenActorCase{"no slot to run", [](FBattleEventMachine& m) { m.Actors[0].Precedence.fill(0xFF); },
                         EBattleFault::EventActorSlot},
        FBrokenActorCase{"pc past the script", [](FBattleEventMachine& m) { m.Actors[0].Pc[0] = 1; },
                         EBattleFault::EventScriptEnd},
        FBrokenActorCase{"no actor in the order", [](FBattleEventMachine& m) { m.ActorOrder[0] = 0xFF; },
                         EBattleFault::EventActorNumber},
        FBrokenActorCase{"an empty slot's pc", [](FBattleEventMachine& m) { m.Actors[0].Pc[0] = 0xFFFF; },
                         EBattleFault::EventScriptEnd}));

struct FFinishCase
{
    std::uint8_t OverlayOpen;
    std::uint8_t FinishCommandDue;
    std::vector<std::uint8_t> Commands;
};

class BattleEventsFinishTest : public ::testing::TestWithParam<FFinishCase>
{
};

TEST_P(BattleEventsFinishTest, SendsItsCommandsOneACall)
{
    const FFinishCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    e.Load(script);
    e.Events().OverlayOpen = c.OverlayOpen;
    e.Events().FinishCommandDue = c.FinishCommandDue;

    // The second round shows what a finish leaves behind: the flag for command 32 is cleared,
    // while the overlay's mark stays, so 11 and 12 go out again.
    for (int round = 0; round < 2; ++round)
    {
        RequestBattleEventFinish(e.S());
        e.F.Show.Clear();
        const int running = e.StepUntilIdle(8);
        std::vector<std::uint8_t> kinds;
        for (const FBattleShowCommand& command : e.F.Show.Commands)
            kinds.push_back(command.Kind());
        // Command 32 goes once: the second finish sends only the overlay's commands.
        std::vector<std::uint8_t> expected = c.Commands;
        if (round == 1 && !expected.empty() && expected.back() == 32)
            expected.pop_back();
        EXPECT_EQ(kinds, expected) << round;
        // A step that sends a command returns true, and a further one finds nothing left and
        // returns false: {11, 12, 32} makes three true calls and a fourth that goes idle.
        EXPECT_EQ(running, static_cast<int>(expected.size())) << round;
        EXPECT_EQ(e.Events().Mode, BattleEventMode::Idle);
        EXPECT_EQ(e.Events().FinishCommandDue, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Finishes, BattleEventsFinishTest,
                         ::testing::Values(FFinishCase{1, 1, {11, 12, 32}}, FFinishCase{0, 1, {32}},
                                           FFinishCase{1, 0, {11, 12}}, FFinishCase{0, 0, {}}));

struct FCompareCase
{
    std::uint8_t Kind;
    std::uint16_t A;
    std::uint16_t B;
    bool Jumps;
};

class BattleEventsCompareTest : public ::testing::TestWithParam<FCompareCase>
{
};

TEST_P(BattleEventsCompareTest, GoesOnWhenTrueAndJumpsWhenFalse)
{
    const FCompareCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    // The comparison takes 1 + 2 + 2 + 1 + 2 = 8 bytes, so the true branch begins at 8. That
    // branch is 3 + 1 bytes, which puts the jump's target at 12. The kind sits in the low bits of
    // the flags byte.
    script.Op(2).Word(c.A).Word(c.B).Byte(static_cast<std::uint8_t>(Immediates | c.Kind)).Word(12);
    script.Op(7).Variable(1).Op(0); // 8: goes on
    script.Op(7).Variable(2).Op(0); // 12: the jump's target
    e.Load(script);
    e.Pass();

    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step());
    EXPECT_EQ(e.Var(1), c.Jumps ? 0 : 1);
    EXPECT_EQ(e.Var(2), c.Jumps ? 1 : 0);
}

// Kinds 2, 3 and 5 compare signed: 0xFFFF is -1, so it is not greater than 1 (kind 2 jumps) but
// less (kind 3 goes on). Kinds 9 and 10 test the bit of A that B numbers, for set and for clear:
// with A 4, bit 2 is set, and 0x0102 counts as 2. Bit 16 lies outside a 16-bit value, so it reads
// as clear even in 0xFFFF. Kinds 12 and 15 jump even with equal operands.
INSTANTIATE_TEST_SUITE_P(Kinds, BattleEventsCompareTest,
                         ::testing::Values(FCompareCase{0, 5, 5, false}, FCompareCase{1, 5, 5, true},
                                           FCompareCase{7, 5, 6, false}, FCompareCase{2, 0xFFFF, 1, true},
                                           FCompareCase{3, 0xFFFF, 1, false}, FCompareCase{4, 1, 1, false},
                                           FCompareCase{5, 2, 0xFFFF, true}, FCompareCase{6, 1, 2, true},
                                           FCompareCase{8, 0, 1, false}, FCompareCase{9, 0xFFFF, 16, true},
                                           FCompareCase{9, 4, 0x0102, false}, FCompareCase{9, 4, 1, true},
                                           FCompareCase{10, 0, 16, false}, FCompareCase{10, 4, 2, true},
                                           FCompareCase{12, 0, 0, true}, FCompareCase{15, 1, 1, true}));

enum class EForm
{
    Condition, // var, b, flags (b immediate)
    Single,    // var
    Variables, // var, variable 1 holding b
};

struct FArithmeticCase
{
    std::uint8_t Opcode;
    EForm Form;
    std::uint16_t Value;
    std::uint16_t B;
    std::uint16_t Result;
};

class BattleEventsArithmeticTest : public ::testing::TestWithParam<FArithmeticCase>
{
};

TEST_P(BattleEventsArithmeticTest, WrapsAtSixteenBits)
{
    const FArithmeticCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(c.Opcode).Variable(0);
    if (c.Form == EForm::Condition)
        script.Word(c.B).Byte(SecondImmediate);
    if (c.Form == EForm::Variables)
        script.Variable(1);
    script.Op(7).Variable(8).Op(0); // shows the advance landed on the next instruction
    e.Load(script);
    e.F->EventVariables[0] = c.Value;
    e.F->EventVariables[1] = c.B;
    e.Pass();

    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step());
    EXPECT_FALSE(e.F->HasFault());
    EXPECT_EQ(e.Var(0), c.Result);
    // The instruction is 3, 6 or 5 bytes long by its form (single, condition, variables). This
    // write is reached when the pc moved on by just that length.
    EXPECT_EQ(e.Var(8), 1);
}

// Results are cut to 16 bits: 0xFFFF + 2 gives 1, and 0x0100 * 0x0101 = 0x10100 gives 0x0100.
// Shift counts wrap at 32, not 16: 1 shifted left by 16 leaves 0, while 3 shifted by 33 is 3
// shifted by 1, which is 6. Division is unsigned, so 0xFFFF / 2 is 0x7FFF, and dividing by 0 gives
// 0xFFFF without a fault.
INSTANTIATE_TEST_SUITE_P(Opcodes, BattleEventsArithmeticTest,
                         ::testing::Values(FArithmeticCase{6, EForm::Condition, 5, 9, 9},
                                           FArithmeticCase{7, EForm::Single, 5, 0, 1},
                                           FArithmeticCase{8, EForm::Single, 5, 0, 0},
                                           FArithmeticCase{9, EForm::Condition, 0xFFFF, 2, 1},
                                           FArithmeticCase{10, EForm::Condition, 0, 1, 0xFFFF},
                                           FArithmeticCase{11, EForm::Condition, 0x0F00, 0x00F0, 0x0FF0},
                                           FArithmeticCase{12, EForm::Condition, 0x00FF, 0x000F, 0x00F0},
                                           FArithmeticCase{13, EForm::Single, 0xFFFF, 0, 0},
                                           FArithmeticCase{14, EForm::Single, 0, 0, 0xFFFF},
                                           FArithmeticCase{15, EForm::Condition, 0x0FF0, 0x00FF, 0x00F0},
                                           FArithmeticCase{16, EForm::Condition, 0x0001, 0x8000, 0x8001},
                                           FArithmeticCase{17, EForm::Condition, 0xF0F0, 0xFFFF, 0x0F0F},
                                           FArithmeticCase{18, EForm::Variables, 1, 15, 0x8000},
                                           FArithmeticCase{18, EForm::Variables, 1, 16, 0},
                                           FArithmeticCase{18, EForm::Variables, 3, 33, 6},
                                           FArithmeticCase{19, EForm::Variables, 0x8000, 15, 1},
                                           FArithmeticCase{19, EForm::Variables, 0x8000, 31, 0},
                                           FArithmeticCase{22, EForm::Condition, 0x0100, 0x0101, 0x0100},
                                           FArithmeticCase{23, EForm::Condition, 7, 0, 0xFFFF},
                                           FArithmeticCase{23, EForm::Condition, 0xFFFF, 2, 0x7FFF}));

TEST(BattleEventsTest, MultiplyAndDivideTakeTheFirstOperandsValue)
{
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    // var 0 = 12 / 4 (the first operand immediate), var 2 = 6 * 7.
    script.Op(23).Word(12).Word(4).Byte(Immediates);
    // Variable words are byte offsets, two bytes a variable, so the literal 12 also points at
    // variable 12 / 2 = 6 and the literal 6 at variable 3. The results 12 / 4 = 3 and 6 * 7 = 42
    // land there.
    script.Op(22).Word(6).Word(7).Byte(Immediates).Op(0);
    e.Load(script);
    e.Pass();
    e.StepUntilIdle(2);
    // Immediate words 12 and 6 name variables 6 and 3 as destinations.
    EXPECT_EQ(e.Var(6), 3);
    EXPECT_EQ(e.Var(3), 42);
}

struct FRandomCase
{
    std::uint16_t Bound;
    bool Draws;
};

class BattleEventsRandomTest : public ::testing::TestWithParam<FRandomCase>
{
};

TEST_P(BattleEventsRandomTest, RandomBelowWritesTheSecondWordsVariable)
{
    const FRandomCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(21).Word(c.Bound).Variable(4).Op(0);
    e.Load(script);
    e.F->EventVariables[4] = 0x1234;
    std::uint32_t seed = *e.F->Random;
    // Works on a copy of the seed. A bound of 0 writes 0 and draws nothing, so the seed must stay
    // as it was. A draw has 15 bits, at most 0x7FFF, so under the bound 0xFFFF it comes through
    // unchanged.
    const std::uint16_t expected =
        c.Draws ? static_cast<std::uint16_t>((AdvanceRandomSeed(seed) >> 16) & 0x7FFF) : std::uint16_t{0};
    e.Pass();
    e.StepUntilIdle(2);

    EXPECT_FALSE(e.F->HasFault());
    EXPECT_EQ(e.Var(4), expected);
    EXPECT_EQ(*e.F->Random, seed);
}

INSTANTIATE_TEST_SUITE_P(Bounds, BattleEventsRandomTest,
                         ::testing::Values(FRandomCase{0, false}, FRandomCase{0xFFFF, true}));

TEST(BattleEventsTest, RandomTakesTheNextConsoleValue)
{
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.Op(20).Variable(4).Op(0);
    e.Load(script);
    std::uint32_t seed = *e.F->Random;
    const auto expected = static_cast<std::uint16_t>((AdvanceRandomSeed(seed) >> 16) & 0x7FFF);
    e.Pass();
    e.StepUntilIdle(2);
    EXPECT_EQ(e.Var(4), expected);
}

// Actor 0 requests of actor 1; actor 1's start script ends at once, its main script loops on its end,
// script 3 counts in variable 1 and ends; at 11 a loop on itself.
constexpr std::uint16_t Loop = 11;
// The byte `s` has the script's number in its low five bits and the precedence in the upper three:
// (5 << 5) | 3 asks for script 3 at precedence 5. The entry point 0xFFFF fills the place of actor
// 1's script 2, which is not requested here.
FEventScriptAssembler RequestScript(std::uint8_t opcode, std::uint8_t s)
{
    FEventScriptAssembler script;
    script.AddActor({0, 0});
    script.AddActor({6, 6, 0xFFFF, 7});
    script.Op(opcode).Byte(1).Byte(s); // 0
    script.Op(7).Variable(0);          // 3
    script.Op(0);                      // 6
    script.Op(13).Variable(1).Op(0);   // 7
    script.Op(1).Word(Loop);           // 11
    return script;
}

TEST(BattleEventsTest, RequestFillsTheFirstFreeSlotAndPreemptsTheMainScript)
{
    FEventFixture e;
    e.Load(RequestScript(3, (5 << 5) | 3));
    FBattleEventActor& target = e.Events().Actors[1];
    // A precedence other than 0xFF marks a slot as taken, so the request has to pass over slot 1
    // and land in slot 2.
    target.Precedence[1] = 0;
    e.Pass();

    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step()); // actor 0: the request, var 0, the end
    EXPECT_EQ(e.Var(0), 1);
    EXPECT_EQ(target.Precedence[2], 5);
    EXPECT_EQ(target.SlotScript[2], 3);
    EXPECT_EQ(target.Pc[2], 7);
    EXPECT_EQ(e.Events().Actors[0].PendingScript, 0xFF); // its end clears the pending request
    EXPECT_EQ(e.Events().Actors[0].PendingTarget, 1);

    // Slot 1 was marked as taken with no script set up in it, so it is freed before actor 1 gets
    // its turn.
    target.Precedence[1] = 0xFF;
    EXPECT_TRUE(e.Step()); // actor 1 runs slot 2, the highest, to its end
    EXPECT_EQ(target.CurrentScript, 3);
    EXPECT_EQ(e.Var(1), 1);
    EXPECT_EQ(target.Precedence[2], 0xFF);
    EXPECT_EQ(target.Pc[2], 0xFFFF);
    // The end of the requested script also puts the main script in slot 0, although the start
    // script there had not run yet.
    EXPECT_EQ(target.SlotScript[0], 1);
    EXPECT_EQ(target.Precedence[0], 7);
    EXPECT_EQ(target.Pc[0], 6);
}

TEST(BattleEventsTest, RequestAgainstFullSlotsWaitsAndNeverTakesSlotZero)
{
    FEventFixture e;
    e.Load(RequestScript(3, 3));
    FBattleEventActor& target = e.Events().Actors[1];
    for (std::size_t slot = 1; slot < 8; ++slot)
    {
        target.Precedence[slot] = 1;
        target.Pc[slot] = Loop;
    }
    // Slot 0 is marked free on purpose: with 1 to 7 taken it is the sole candidate, and the
    // request must still leave it alone.
    target.Precedence[0] = 0xFF;
    const FBattleEventActor before = target;
    e.Pass();

    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step()); // four tries in the one turn
    EXPECT_EQ(target, before);
    EXPECT_EQ(e.Var(0), 0);
    // The pc stays on the request, which is tried again on the next turn. As it was not issued, no
    // pending script is noted.
    EXPECT_EQ(e.Events().Actors[0].Pc[0], 0);
    EXPECT_EQ(e.Events().Actors[0].PendingScript, 0xFF);

    target.Precedence[4] = 0xFF;
    EXPECT_TRUE(e.Step()); // actor 1 loops in slot 7
    EXPECT_TRUE(e.Step()); // actor 0 again: the request goes to slot 4
    EXPECT_EQ(target.SlotScript[4], 3);
    EXPECT_EQ(target.Precedence[4], 0);
    EXPECT_EQ(target.Precedence[0], 0xFF);
    EXPECT_EQ(e.Var(0), 1);
}

struct FRequestFaultCase
{
    std::uint8_t Target;
    std::uint8_t S;
    EBattleFault Fault;
};

class BattleEventsRequestFaultTest : public ::testing::TestWithParam<FRequestFaultCase>
{
};

TEST_P(BattleEventsRequestFaultTest, Faults)
{
    const FRequestFaultCase c = GetParam();
    for (const std::uint8_t opcode : {3, 4, 5})
    {
        FEventFixture e;
        FEventScriptAssembler script;
        script.AddActor({0, 0});
        script.Op(opcode).Byte(c.Target).Byte(c.S).Op(0);
        e.Load(script);
        e.Pass();
        e.StepUntilIdle(3);
        EXPECT_EQ(FaultOf(e.S()), c.Fault) << int{opcode};
    }
}

// Actor numbers go from 0 to 15. Script 31 is the highest that five bits can name, and this short
// script has no usable entry point for it.
INSTANTIATE_TEST_SUITE_P(Requests, BattleEventsRequestFaultTest,
                         ::testing::Values(FRequestFaultCase{16, 1, EBattleFault::EventActorNumber},
                                           FRequestFaultCase{0, 31, EBattleFault::EventScriptEnd}));

TEST(BattleEventsTest, RequestReadsEntryPointsPastTheActorsOwnEight)
{
    FEventFixture e;
    FEventScriptAssembler script;
    // Each actor has eight entry points of one word, and actor 1's follow actor 0's, so word 9 is
    // 8 + 1. A script number above 7 is therefore no fault in itself.
    script.AddActor({0, 3}).AddActor({3, 4});
    script.Op(3).Byte(0).Byte(9);    // 0: script 9 of actor 0: word 9 of its table, actor 1's entry point 1
    script.Op(0);                    // 3
    script.Op(13).Variable(1).Op(0); // 4
    e.Load(script);
    e.Pass();
    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step());
    EXPECT_FALSE(e.F->HasFault());
    // Actor 0 asked itself: its next instruction already runs the requested slot, whose end frees it.
    const FBattleEventActor& actor = e.Events().Actors[0];
    EXPECT_EQ(e.Var(1), 1);
    EXPECT_EQ(actor.CurrentScript, 9);
    EXPECT_EQ(actor.Precedence[1], 0xFF);
    EXPECT_EQ(actor.Pc[0], 3);
}

TEST(BattleEventsTest, WaitedStartReissuesWhileThePendingRequestNamesAnotherScript)
{
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 9}).AddActor({9, 9, 10, 0xFFFF, 0xFFFF, 14}).AddActor({9, 9});
    script.Op(3).Byte(1).Byte(5);    // 0: script 5 of actor 1
    script.Op(4).Byte(1).Byte(2);    // 3: script 2 of actor 1, waited on
    script.Op(7).Variable(0);        // 6
    script.Op(0);                    // 9
    script.Op(13).Variable(1).Op(0); // 10: script 2
    script.Op(1).Word(14);           // 14: script 5, a loop
    e.Load(script);
    e.Pass();

    // The pending request names script 5 when opcode 4 first runs, so the request for script 2 is
    // issued and becomes the pending one. On the turn's third and fourth instructions the numbers
    // match, and the opcode waits with its pc at 3 instead of filling another slot.
    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step()); // actor 0: the request, then the waited one issued and waited on twice
    const FBattleEventActor& target = e.Events().Actors[1];
    EXPECT_EQ(target.SlotScript[1], 5);
    EXPECT_EQ(target.SlotScript[2], 2);
    EXPECT_EQ(target.SlotScript[3], 0xFF);
    EXPECT_EQ(e.Events().Actors[0].PendingScript, 2);
    EXPECT_EQ(e.Events().Actors[0].Pc[0], 3);

    EXPECT_TRUE(e.Step()); // actor 1 starts script 2, its highest slot
    // CurrentScript is still 2 although script 2 has already run to its end. That is enough for
    // opcode 4, which waits for the start, not the end.
    EXPECT_EQ(target.CurrentScript, 2);
    EXPECT_TRUE(e.Step()); // actor 2
    EXPECT_EQ(e.Var(0), 0);
    EXPECT_TRUE(e.Step()); // actor 0: the wait is over
    EXPECT_EQ(e.Var(0), 1);
    EXPECT_EQ(e.Events().Actors[0].PendingScript, 0xFF);
}

struct FWaitedStartCase
{
    std::uint8_t Switch;
    bool Reissued; // the request to actor 2 issued although the pending script matches
};

class BattleEventsWaitedStartTest : public ::testing::TestWithParam<FWaitedStartCase>
{
};

TEST_P(BattleEventsWaitedStartTest, SwitchMakesThePendingTargetCount)
{
    const FWaitedStartCase c = GetParam();
    FEventFixture e;
    FEventScriptAssembler script;
    script.AddActor({0, 6}).AddActor({6, 6, 7}).AddActor({6, 6, 7});
    script.Op(3).Byte(1).Byte(2); // 0: script 2 of actor 1
    // The script number equals the pending one, while the actor differs. With the switch at 1 that
    // makes it another request, and it is issued; at 0 the number alone decides, so actor 2 gets
    // nothing and opcode 4 waits as though the request were its own.
    script.Op(4).Byte(2).Byte(2); // 3: script 2 of actor 2, waited on
    script.Op(0);                 // 6
    script.Op(1).Word(7);         // 7: script 2, a loop
    e.Load(script);
    e.SetWaitedStartNamesActor(c.Switch);
    e.Pass();

    EXPECT_TRUE(e.Step());
    EXPECT_TRUE(e.Step());
    EXPECT_EQ(e.Events().Actors[1].SlotScript[1], 2);
    EXPECT_EQ(e.Events().Actors[2].SlotScript[1] == 2, c.Reissued);
    EXPECT_EQ(e.Events().Actors[0].PendingTarget, c.Reissued ? 2 : 1);
    EXPECT_EQ(e.Events().Actors[0].Pc[0], 3);
}

INSTANTIATE_TEST_SUITE_P(Switch, BattleEventsWaitedStartTest,
                         ::testing::Values(FWaitedStartCase{1, true}, FWaitedStartCase{0, false}));

TEST(BattleEventsTest, WaitedEndCompletesOnceTheTargetHoldsNoSlotWithTheScript)
{
    FEventFixture e;
    e.Load(RequestScript(5, 3));
    e.Pass();

    // Call 0 begins the pass, and call 1 issues the request and waits. Call 4 is actor 1's turn
    // with its main script, so in call 5 neither a slot nor the current script is 3, and actor 0
    // goes on.
    const std::vector<std::uint16_t> doneAfterCall{0, 0, 0, 0, 0, 1};
    for (std::size_t call = 0; call < doneAfterCall.size(); ++call)
    {
        EXPECT_TRUE(e.Step()) << call;
        EXPECT_EQ(e.Var(0), doneAfterCall[call]) << call;
    }
    // Actor 1 ran script 3 once (call 2); in call 3 its current script was still 3, so actor 0 waited
    // until actor 1's next turn chose its main script.
    EXPECT_EQ(e.Var(1), 1);
    EXPECT_EQ(e.Events().Actors[0].PendingScript, 0xFF);
}

TEST(BattleEventsTest, HandshakeCallsIgnoreNumbersFromSixteen)
{
    FEventFixture e;
    e.Events().SlotBusy.fill(1);
    const FBattleEventMachine& m = e.Events();
    // A copy, while `m` refers to the live machine; with a reference the comparison below would
    // hold whatever changed.
    const auto actors = m.Actors;
    FBattleRules::MarkSlot(e.S(), 16);
    FBattleRules::ClearSlotFlag(e.S(), 16);
    EXPECT_EQ(m.Actors, actors);
    EXPECT_EQ(m.SlotBusy, (std::array<std::uint8_t, 16>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

    // 15 is the last number that counts. MarkSlot sets the actor's handshake, ClearSlotFlag clears
    // the busy mark, and slot 14 shows that a neighbour is left alone.
    FBattleRules::MarkSlot(e.S(), 15);
    FBattleRules::ClearSlotFlag(e.S(), 15);
    EXPECT_EQ(m.Actors[15].Handshake, 1);
    EXPECT_EQ(m.SlotBusy[15], 0);
    EXPECT_EQ(m.SlotBusy[14], 1);
}

} // namespace
} // namespace Varnoth
