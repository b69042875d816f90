/*
 * Runs the field script instructions that open menus and checks the request they leave for the
 * field runtime. FMenuRunner holds a one-actor field with a party game state, and its Step runs
 * one instruction. A request adds one to MenuCount and names the menu in PendingMenu, and some
 * also put an argument in MenuKind; WaitMenu then holds the script until MenuCount is back at 0.
 * Nothing here serves a menu, so the tests set MenuCount by hand to play the runtime's part.
 */
#include "core/fieldscript/FieldInstructionSet.h"
#include "core/state/GameState.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
#include "tests/support/fieldscript/ScriptAssembler.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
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

// Actor 0 leads the party and runs the code from pc 0, with a party game state.
struct FMenuRunner
{
    // The field is built with no script entries, so the constructor selects actor 0 and its pc
    // itself. Unlike a runner that does this on every step, it is done once, and later steps go on
    // from where the last one stopped.
    explicit FMenuRunner(const FBytes& code) : Field(1, code, {})
    {
        const std::array<Support::FTestMember, 1> members{{{.Character = 2}}};
        Field.Game = Support::MakePartyState(members, {2, NoPartyMember, NoPartyMember});
        Field.WithGameState();
        State().PartyActors = {0, NoPartyMember, NoPartyMember};
        State().CurrentActor = 0;
        State().CurrentScript = &Script();
        Script().SetPc(0);
    }
    FFieldState& State() { return *Field.State; }
    FFieldActorScript& Script() { return Field.State->ActorScripts[0]; }
    std::uint16_t Pc() { return Script().Pc(); }
    std::optional<std::uint16_t> Step() { return State().RunCurrentActorScript(1); }

    Support::FFieldStateFixture Field;
};

// The trailing Hang gives the pc a real instruction to land on when the one under test completes.
FBytes Instruction(const char* mnemonic, const FOperands& operands)
{
    Support::FScriptAssembler code;
    code.Emit(mnemonic, operands).Emit("Hang");
    return Assemble(code);
}

TEST(FieldMenuOpcodesTest, EveryOpcodeYieldsAndAdvancesByItsDecodedLengthOrWaits)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        bool Waits; // the pc stays on the FE byte
        // MenuCount before the step. WaitMenu is the one opcode here whose result depends on it:
        // with 0 it passes at once, with 1 it stays at pc 0.
        std::int32_t Requests = 0;
    };
    const FCase cases[] = {
        {"OpenMainMenu", {}, false},   {"OpenMemberChange", {Imm(1)}, false},
        {"OpenLoadGame", {}, false},   {"OpenNameEntry", {Imm(1)}, false},
        {"OpenShop", {Imm(1)}, false}, {"OpenGearShop", {Imm(1)}, false},
        {"CdChangeMenu", {}, false},   {"MemberChangeThenMap", {Imm(1), Imm(1)}, false},
        {"WaitMenu", {}, false},       {"WaitMenu", {}, true, 1},
    };
    for (const FCase& c : cases)
    {
        const FBytes code = Instruction(c.Mnemonic, c.Operands);
        const std::optional<FDecodedFieldInstruction> decoded = DecodeFieldInstruction(code, 0);
        ASSERT_TRUE(decoded.has_value()) << c.Mnemonic;
        FMenuRunner runner(code);
        runner.State().MenuCount = c.Requests;
        EXPECT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(runner.Pc(), c.Waits ? 0u : decoded->Length) << c.Mnemonic;
        EXPECT_TRUE(runner.State().Yield) << c.Mnemonic;
        EXPECT_FALSE(runner.State().Fault.IsSet()) << c.Mnemonic << " " << int{runner.State().Fault.Kind};
    }
}

// The state is filled with marker values first, so that an opcode without an argument is seen to
// leave MenuKind at 0x99. MenuCount starts at 4 and must become 5, which shows that a request adds
// to the count and does not just set it.
TEST(FieldMenuOpcodesTest, EachRequestCountsItselfAndNamesItsMenuAndArgument)
{
    struct FCase
    {
        const char* Mnemonic;
        FOperands Operands;
        std::uint32_t Menu;    // PendingMenu
        std::int32_t Argument; // MenuKind, 0x99 before
    };
    const FCase cases[] = {
        {"OpenMainMenu", {}, 0, 0x42}, // the main menu's own argument, MenuParam
        {"OpenMemberChange", {Imm(3)}, 1, 0x99},
        {"OpenLoadGame", {}, 2, 0x99},
        {"OpenNameEntry", {Imm(0x203)}, 3, 0x03}, // a byte
        {"OpenShop", {Var(0x80)}, 4, 0x0C},
        {"OpenGearShop", {Imm(13)}, 5, 13},
        {"CdChangeMenu", {}, 6, 1},
        {"MemberChangeThenMap", {Imm(40), Imm(2)}, 1, 0x99},
    };
    for (const FCase& c : cases)
    {
        FMenuRunner runner(Instruction(c.Mnemonic, c.Operands));
        FFieldState& state = runner.State();
        state.MenuParam = 0x42;
        state.MenuKind = 0x99;
        state.MenuCount = 4;
        // Var(0x80) is a byte address and so reads word 0x40. This is where OpenShop gets its
        // argument 0x0C.
        state.Variables[0x40] = 12;
        ASSERT_EQ(runner.Step(), std::nullopt) << c.Mnemonic;
        EXPECT_EQ(state.PendingMenu, c.Menu) << c.Mnemonic;
        EXPECT_EQ(state.MenuKind, c.Argument) << c.Mnemonic;
        EXPECT_EQ(state.MenuCount, 5) << c.Mnemonic;
        // A menu request sets none of the stop flags, so the other scripts of the frame still run.
        EXPECT_EQ(state.StopScripts, (std::array<std::uint8_t, 3>{})) << c.Mnemonic;
    }
}

// There is one PendingMenu and one MenuKind, so the later request overwrites the earlier. Both are
// still counted: MenuCount is 2 while only menu 5 with argument 8 can be read.
TEST(FieldMenuOpcodesTest, OpenShopThenOpenGearShopInOneFrameLeavesTheGearShop)
{
    Support::FScriptAssembler code;
    code.Bind("shop").Emit("OpenShop", {Imm(7)}).Emit("Hang");
    code.Bind("gears").Emit("OpenGearShop", {Imm(8)}).Emit("Hang");
    const FBytes bytes = Assemble(code);
    Support::FFieldStateFixture field(
        2, bytes, {{0, 1, *code.LabelOffset("shop")}, {1, 1, *code.LabelOffset("gears")}});
    field.State->InitScriptsDone = true;
    ASSERT_FALSE(field.State->RunScriptsForFrame());
    EXPECT_EQ(field.State->PendingMenu, 5u);
    EXPECT_EQ(field.State->MenuKind, 8);
    EXPECT_EQ(field.State->MenuCount, 2);
}

// The member number is stored as a whole word, 0x105, in variable word 1, in word 1 of the game
// state and in the location parameter. The game state is needed before any of this, so without one
// the opcode faults with nothing written and no menu requested.
TEST(FieldMenuOpcodesTest, OpenMemberChangeWritesTheMemberEverywhereAndNeedsAGameState)
{
    {
        FMenuRunner runner(Instruction("OpenMemberChange", {Imm(0x105)}));
        ASSERT_EQ(runner.Step(), std::nullopt);
        EXPECT_EQ(runner.State().Variables[1], 0x105);
        EXPECT_EQ(GetStateWord(runner.Field.Game, 1), 0x105);
        EXPECT_EQ(GetLocationParam(runner.Field.Game), 0x105);
        EXPECT_EQ(runner.State().PendingMenu, 1u);
    }
    FMenuRunner runner(Instruction("OpenMemberChange", {Imm(0x105)}));
    runner.State().GameState = nullptr;
    // The fault is reported at 0, the start of the instruction, although the pc itself has already
    // moved on to the second byte.
    EXPECT_EQ(runner.Step(), std::optional<std::uint16_t>{0});
    EXPECT_EQ(runner.State().Fault, (FFieldScriptFault{12, 0}));
    EXPECT_EQ(runner.State().MenuCount, 0) << "nothing requested";
    EXPECT_EQ(runner.State().PendingMenu, 255u);
    EXPECT_EQ(runner.State().Variables[1], 0);
    EXPECT_EQ(runner.Pc(), 1) << "on its second byte";
}

// Fills the same location words as a map change request: the entrance, the map left without its
// top two bits (0x8123 becomes 0x0123), the facing, the camera direction and the count in word 9.
// What it leaves out is StopScripts[2], so the field is not told to change maps yet.
TEST(FieldMenuOpcodesTest, MemberChangeThenMapNamesTheMapButLeavesTheChangeToTheMenu)
{
    FMenuRunner runner(Instruction("MemberChangeThenMap", {Imm(0x2A0), Var(0x80)}));
    FFieldState& state = runner.State();
    state.MapWord = 0x8123;
    state.Variables[0x40] = 6;
    state.Variables[9] = 3;
    runner.Script().SetFacing(1024);  // ((1024 + 256) >> 9) + 2 = 4
    state.Camera.WantedViewYaw = 768; // NOT((768 - 256) >> 9) AND 7 = 6
    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(state.PlayerLock, -1);
    EXPECT_EQ(state.Variables[1], 6);
    EXPECT_EQ(state.Variables[2], 0x0123);
    EXPECT_EQ(state.Variables[3], 4);
    EXPECT_EQ(state.Variables[4], 6);
    EXPECT_EQ(state.Variables[9], 4);
    EXPECT_EQ(state.MapWord, 0x2A0u) << "the destination while the menu is open";
    EXPECT_EQ(state.PendingMenu, 1u);
    EXPECT_EQ(state.StopScripts[2], 0) << "the field runtime asks for the change when the menu closes";
    EXPECT_EQ(runner.Pc(), 6);
}

// OpenShop takes 4 bytes and WaitMenu 2, so the wait sits at pc 4 and ends at 6. The loop runs it
// twice to show that waiting does not use up the request: only MenuCount going to 0 lets the
// script pass.
TEST(FieldMenuOpcodesTest, WaitMenuHoldsTheThreadUntilTheMenuIsServed)
{
    Support::FScriptAssembler code;
    code.Emit("OpenShop", {Imm(3)}).Emit("WaitMenu").Emit("Hang");
    FMenuRunner runner(Assemble(code));
    ASSERT_EQ(runner.Step(), std::nullopt);
    ASSERT_EQ(runner.Pc(), 4);
    for (int frame = 0; frame < 2; ++frame)
    {
        ASSERT_EQ(runner.Step(), std::nullopt);
        EXPECT_EQ(runner.Pc(), 4) << "on the FE byte, frame " << frame;
        EXPECT_TRUE(runner.State().Yield);
    }
    runner.State().MenuCount = 0; // the field runtime has served the menu
    ASSERT_EQ(runner.Step(), std::nullopt);
    EXPECT_EQ(runner.Pc(), 6);
}

} // namespace
} // namespace Varnoth
