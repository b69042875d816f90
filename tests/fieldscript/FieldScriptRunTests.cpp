/*
 * Runs short assembled scripts through the field's two passes, the init pass and the frame pass,
 * and checks how far each gets. A counter variable measures progress: the looping scripts
 * increment it, so its value tells how many instructions ran. A frame gives an actor a small
 * budget in its most urgent slot, while the init pass runs each actor up to a fixed cap. Other
 * tests cover what keeps an actor from running, how a fault becomes an error text, and how scripts
 * are started or run out of turn. Fixture entries are written as actor, entry number and bytecode
 * offset.
 */
#include "core/fieldscript/FieldScriptRun.h"

#include "core/fieldscript/FieldScriptSlots.h"
#include "tests/fieldscript/FieldScriptTestSupport.h"
#include "tests/support/field/FieldFixtures.h"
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
using Support::Var;

using FieldScriptTest::Assemble;

// loop: IncVar 0x80; Jump loop
FBytes CountingLoop()
{
    // Variable addresses count bytes and variables are 16-bit words, so address 0x80 is
    // Variables[0x40]. One round costs two instructions, which the expected counts in these tests
    // rely on.
    Support::FScriptAssembler code;
    code.Bind("loop").Emit("IncVar", {Var(0x80)}).Emit("Jump", {}, "loop");
    return Assemble(code);
}

// Puts a slot in use by hand, without the search for a free slot and the entry number that
// StartActorScript brings. Level 15 leaves the slot free, whatever its pc.
void SetSlot(FFieldActorScript& script, std::int32_t slot, std::uint32_t level, std::uint16_t pc)
{
    script.SetSlotPc(slot, pc);
    SetSlotLevel(script, slot, level);
}

TEST(FieldScriptRunTest, AJumpLoopRunsEightAFrameAndTheCapInTheInitPass)
{
    // Entry 0 is what the init pass runs and entry 1 is the main loop of the frame pass; here both
    // start at offset 0.
    Support::FFieldStateFixture frames(1, CountingLoop(), {{0, 0, 0}, {0, 1, 0}});
    ASSERT_FALSE(frames.State->RunScriptsForFrame());
    // Eight instructions are four rounds of IncVar and Jump. The next frame carries on from the
    // stored pc and adds four more.
    EXPECT_EQ(frames.State->Variables[0x40], 4);
    ASSERT_FALSE(frames.State->RunScriptsForFrame());
    EXPECT_EQ(frames.State->Variables[0x40], 8);

    // 1,025 instructions, the last of them an IncVar: 513 increments, stopped after it without a fault.
    Support::FFieldStateFixture init(1, CountingLoop(), {{0, 0, 0}, {0, 1, 0}});
    // The script gives its actor no body, so the init pass asks the model system for the default
    // one and would fail without it.
    init.WithModels();
    ASSERT_FALSE(init.State->RunInitScripts());
    EXPECT_EQ(init.State->Variables[0x40], 513);
    // IncVar takes three bytes, so pc 3 is the Jump that the cap kept from running.
    EXPECT_EQ(init.State->ActorScripts[0].Pc(), 3);
    EXPECT_TRUE(init.State->InitScriptsDone);
}

// A frame's budget starts at 8 and some instructions add 32 to it, while the init pass goes on to
// the cap of 1,025 instructions. Each case counts increments in both passes from the same script.
TEST(FieldScriptRunTest, BudgetsYieldsAndTheCap)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FScriptAssembler&)> Prologue;
        std::uint16_t FramePass;
        std::uint16_t InitPass;
    };
    // In the init pass the yielding loop takes three instructions a round: 1,025 is 341 full
    // rounds and two more, the first an IncVar, hence 342. Two extensions leave 1,023 for the
    // two-instruction loop, which makes 512 increments, and one SetAcc leaves 1,024, again 512. In
    // the frame pass 70 and 39 instructions of the loop give 35 and 20, as an odd count ends on an
    // IncVar.
    const FCase cases[] = {
        {"the loop alone", [](Support::FScriptAssembler&) {}, 4, 513},
        // loop: IncVar; Yield; Jump loop: the yield ends the turn, but not the init pass's run.
        {"a yield",
         [](Support::FScriptAssembler& c) { c.Bind("loop").Emit("IncVar", {Var(0x80)}).Emit("Yield"); }, 1,
         342},
        // 8 + 64: 2 extensions and 70 of the loop.
        {"ExtendBudget twice",
         [](Support::FScriptAssembler& c) { c.Emit("ExtendBudget").Emit("ExtendBudget"); }, 35, 512},
        // 8 + 32: SetAcc and 39 of the loop.
        {"SetAcc", [](Support::FScriptAssembler& c) { c.Emit("SetAcc", {Imm(0)}); }, 20, 512},
        // 8 + 40 x 32 is past the cap of 1,025: 40 extensions and 985 of the loop.
        {"past the cap",
         [](Support::FScriptAssembler& c)
         {
             for (int i = 0; i < 40; ++i)
                 c.Emit("ExtendBudget");
         },
         493, 493},
    };
    for (const FCase& c : cases)
    {
        for (const bool init : {false, true})
        {
            Support::FScriptAssembler code;
            c.Prologue(code);
            // A prologue that has bound the loop label itself brings its own loop body. The plain
            // body is added only where the label is still unbound, and the closing Jump serves
            // both.
            if (!code.LabelOffset("loop"))
                code.Bind("loop").Emit("IncVar", {Var(0x80)});
            code.Emit("Jump", {}, "loop");
            Support::FFieldStateFixture field(1, Assemble(code), {{0, 0, 0}, {0, 1, 0}});
            field.WithModels();
            const FOptionalError error =
                init ? field.State->RunInitScripts() : field.State->RunScriptsForFrame();
            ASSERT_FALSE(error) << c.Name << ": " << error.ErrorText();
            EXPECT_EQ(field.State->Variables[0x40], init ? c.InitPass : c.FramePass)
                << c.Name << (init ? " in the init pass" : " in a frame");
        }
    }
}

// A lower level is more urgent, and between equal levels the higher slot wins. With no slot in use
// the actor's entry 1 is put into slot 0 as its main loop. Each script writes its own number to
// the variable, so the value names the one that ran.
TEST(FieldScriptRunTest, TheFramePassRunsTheMostUrgentSlot)
{
    Support::FScriptAssembler code;
    code.Bind("main").Emit("SetVar", {Var(0x80), Imm(7)}).Emit("Wait", {Imm(5)}).Emit("End");
    code.Bind("two").Emit("SetVar", {Var(0x80), Imm(2)}).Emit("End");
    code.Bind("five").Emit("SetVar", {Var(0x80), Imm(5)}).Emit("End");
    const FBytes bytes = Assemble(code);
    const std::uint16_t two = *code.LabelOffset("two");
    const std::uint16_t five = *code.LabelOffset("five");
    struct FCase
    {
        const char* Name;
        std::uint32_t LevelTwo, LevelFive; // of slots 2 and 5; 15 free
        std::uint16_t Value;
        std::uint8_t Slot;
    };
    const FCase cases[] = {
        {"two at one level: the higher slot", 3, 3, 5, 5},
        {"the lower level", 3, 4, 2, 2},
        {"every slot free: the main loop in slot 0", 15, 15, 7, 0},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture field(1, bytes, {{0, 1, 0}});
        FFieldActorScript& script = field.State->ActorScripts[0];
        // The levels are set before the pass because the pass picks the slot from them. Level 15
        // in both slots leaves the pass nothing but the main loop.
        SetSlot(script, 2, c.LevelTwo, two);
        SetSlot(script, 5, c.LevelFive, five);
        ASSERT_FALSE(field.State->RunScriptsForFrame()) << c.Name;
        EXPECT_EQ(field.State->Variables[0x40], c.Value) << c.Name;
        EXPECT_EQ(script.CurrentSlot(), c.Slot) << c.Name;
    }
    // The main loop waits in slot 0 at the base level, its pc stored there.
    Support::FFieldStateFixture field(1, bytes, {{0, 1, 0}});
    ASSERT_FALSE(field.State->RunScriptsForFrame());
    const FFieldActorScript& script = field.State->ActorScripts[0];
    EXPECT_EQ(SlotLevel(script, 0), BaseThreadLevel);
    // SetVar fills the first six bytes, so the stored pc is that of the Wait, where the next turn
    // resumes.
    EXPECT_EQ(script.SlotPc(0), 6);
    EXPECT_EQ(script.SlotWord(0) & SlotWordBits::WaitCounter, SlotWordBits::WaitCounter);
}

// Conditions that make the frame pass skip an actor, each beside a near miss where one exists. The
// counter tells whether the turn took place.
TEST(FieldScriptRunTest, ActorsThatDoNotRun)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FFieldState&)> Arrange;
        bool Runs;
    };
    // The record needs at least one of bits 8 to 11: 0x10FF has bits on both sides of that range
    // but none in it, while 0x800 is bit 11 alone. During a gathering only actors listed in
    // PartyActors are held back, so a list without actor 0 lets it run.
    const FCase cases[] = {
        {"a record without bits 8 to 11", [](FFieldState& s) { s.Actors[0].Flags = 0x10FF; }, false},
        {"a record with bit 11 alone", [](FFieldState& s) { s.Actors[0].Flags = 0x800; }, true},
        {"a removed actor", [](FFieldState& s) { s.ActorScripts[0].SetStatusFlags(ActorRemovedFlag); },
         false},
        {"a frozen actor", [](FFieldState& s) { s.ActorScripts[0].SetControlFlags(ActorFrozenFlag); }, false},
        {"a party actor while the party gathers",
         [](FFieldState& s)
         {
             s.PartyGathered = true;
             s.PartyActors = {NoPartyMember, 0, NoPartyMember};
         },
         false},
        {"the party gathered without it",
         [](FFieldState& s)
         {
             s.PartyGathered = true;
             s.PartyActors = {NoPartyMember, 1, 2};
         },
         true},
    };
    for (const FCase& c : cases)
    {
        Support::FFieldStateFixture field(1, CountingLoop(), {{0, 1, 0}});
        FFieldActorScript& script = field.State->ActorScripts[0];
        // The slot starts at pc 3, the loop's Jump. Eight instructions from there still hold four
        // increments, and a skipped actor can be told by the pc staying at 3.
        SetSlot(script, 3, 2, 3);
        script.SetControlFlags(script.ControlFlags() | (1u << 24));
        // The case's change comes last, so that it acts on an actor which would otherwise run.
        c.Arrange(*field.State);
        ASSERT_FALSE(field.State->RunScriptsForFrame()) << c.Name;
        EXPECT_EQ(field.State->Variables[0x40], c.Runs ? 4 : 0) << c.Name;
        // A frozen actor keeps its slot's pc.
        if (!c.Runs)
        {
            EXPECT_EQ(script.SlotPc(3), 3) << c.Name;
        }
    }
    // Bit 24 is cleared at the start of every turn that is not skipped before it.
    Support::FFieldStateFixture frozen(1, CountingLoop(), {{0, 1, 0}});
    frozen.State->ActorScripts[0].SetControlFlags(ActorFrozenFlag | (1u << 24));
    ASSERT_FALSE(frozen.State->RunScriptsForFrame());
    // The exact comparison shows two things at once: bit 24 is gone and the freeze flag has
    // stayed.
    EXPECT_EQ(frozen.State->ActorScripts[0].ControlFlags(), ActorFrozenFlag);
}

// A nonzero entry of StopScripts asks to leave the field. It holds back scripts once the map's
// init is over and is ignored during the init pass.
TEST(FieldScriptRunTest, RequestsToLeaveStopRunsOnlyAfterTheInit)
{
    const std::vector<FEventScriptEntry> entries = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    // Before any actor runs: neither runs.
    Support::FFieldStateFixture pass(2, CountingLoop(), entries);
    pass.State->InitScriptsDone = true;
    pass.State->StopScripts[0] = 1; // a battle
    ASSERT_FALSE(pass.State->RunScriptsForFrame());
    EXPECT_EQ(pass.State->Variables[0x40], 0);

    // A run stops after the instruction that finds the request standing.
    Support::FFieldStateFixture run(2, CountingLoop(), entries);
    FFieldState& state = *run.State;
    state.InitScriptsDone = true;
    state.StopScripts[2] = 1; // a map change
    // RunCurrentActorScript works on CurrentScript from its own pc. The pass normally chooses
    // both, so a direct call has to set them first.
    state.CurrentScript = &state.ActorScripts[0];
    state.CurrentScript->SetPc(0);
    // The request is looked at after an instruction, not before, so one IncVar of the budget of 8
    // gets through. An empty result means that no fault occurred.
    EXPECT_EQ(state.RunCurrentActorScript(8), std::nullopt);
    EXPECT_EQ(state.Variables[0x40], 1);

    // The init pass runs every actor to its end whatever is requested.
    Support::FFieldStateFixture init(2, CountingLoop(), entries);
    init.WithModels();
    init.State->StopScripts[1] = 1; // the world map
    ASSERT_FALSE(init.State->RunInitScripts());
    // Both actors increment the same variable, as variables belong to the field and not to an
    // actor. Two full runs of 513 make 1,026.
    EXPECT_EQ(init.State->Variables[0x40], 2 * 513);
}

// A fault ends the whole pass, not just the actor's turn, and comes back as an error text with the
// place where it happened.
TEST(FieldScriptRunTest, AFaultEndsThePassWordedAtItsPc)
{
    // Actor 0 runs past the bytecode's end; actor 1 does not run.
    const FBytes code = {0x0E}; // Nop0E
    Support::FFieldStateFixture field(2, code, {{0, 1, 0}, {1, 1, 0}});
    field.State->MapNumber = 7;
    const FOptionalError error = field.State->RunScriptsForFrame();
    EXPECT_EQ(error.ErrorText(), "field map 7, actor 0, pc 0001: the pc 0001 is outside the 1-byte bytecode");
    EXPECT_EQ(field.State->CurrentActor, 0);
    // The pass clears the fault after wording it. Otherwise the record, which keeps the first
    // fault, would refuse a later one.
    EXPECT_FALSE(field.State->Fault.IsSet());
}

// The actor count comes from the map, while records and script states sit in vectors that may be
// shorter. An actor missing from either is reported when its turn comes, so what earlier actors
// did remains.
TEST(FieldScriptRunTest, ActorsTheFieldsVectorsLackAreFaultThree)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Actors;
        std::size_t Records, States;
        std::uint8_t MovieMode;
        std::string Error;
        std::uint16_t Runs; // increments of actor 0
    };
    // Actor 0 still makes its four increments when actor 1 is the missing one. Under a full-screen
    // movie the pass goes no further than actor 0, so the short vectors are no error there. The
    // text has no pc, since no script state exists to take one from.
    const FCase cases[] = {
        {"a record short", 2, 1, 2, 0, "field map 0: actor 1 has no script state", 4},
        {"a script state short", 2, 2, 1, 0, "field map 0: actor 1 has no script state", 4},
        {"neither for actor 0", 2, 0, 0, 0, "field map 0: actor 0 has no script state", 0},
        {"a full-screen movie covers actor 0 alone", 2, 1, 1, 1, "", 4},
        {"a full-screen movie on a map without actors", 0, 0, 0, 1, "", 0},
    };
    for (const FCase& c : cases)
    {
        std::vector<FEventScriptEntry> entries;
        for (std::uint32_t a = 0; a < c.Actors; ++a)
            entries.push_back({static_cast<std::int32_t>(a), 1, 0});
        // The fixture is built at full size and its vectors are cut afterwards, which keeps the
        // map's actor count at c.Actors.
        Support::FFieldStateFixture field(c.Actors, CountingLoop(), entries);
        field.State->Actors.resize(c.Records);
        field.State->ActorScripts.resize(c.States);
        field.State->MovieMode = c.MovieMode;
        EXPECT_EQ(field.State->RunScriptsForFrame().ErrorText(), c.Error) << c.Name;
        EXPECT_EQ(field.State->Variables[0x40], c.Runs) << c.Name;
    }
    // The init pass checks the script states; an actor it gives the default body needs its record too.
    Support::FFieldStateFixture init(2, CountingLoop(), {{0, 0, 0}, {1, 0, 0}});
    init.WithModels();
    init.State->ActorScripts.resize(1);
    EXPECT_EQ(init.State->RunInitScripts().ErrorText(), "field map 0: actor 1 has no script state");
    // Actor 1 has a script state but no record here. Its script runs first and stops on the End at
    // offset 0, and the fault comes when the default body is given, so this text does carry a pc
    // and an opcode.
    Support::FFieldStateFixture body(2, {0x00}, {});
    body.WithModels();
    body.State->Actors.resize(1);
    EXPECT_EQ(body.State->RunInitScripts().ErrorText(),
              "field map 0, actor 1, pc 0000, opcode 00: actor 1 has no script state");
}

// At the start of a frame ControlActive moves to ControlWasActive and is cleared, and the count of
// opened windows returns to 0. A script that wants control active has to set it again each frame,
// which is why the second pass finds it off.
TEST(FieldScriptRunTest, TheFramePassKeepsItsBookkeeping)
{
    Support::FFieldStateFixture field(1, CountingLoop(), {{0, 1, 0}});
    field.State->ControlActive = true;
    field.State->WindowsOpenedThisFrame = 3;
    ASSERT_FALSE(field.State->RunScriptsForFrame());
    EXPECT_TRUE(field.State->ControlWasActive);
    EXPECT_FALSE(field.State->ControlActive);
    EXPECT_EQ(field.State->WindowsOpenedThisFrame, 0);
    ASSERT_FALSE(field.State->RunScriptsForFrame());
    EXPECT_FALSE(field.State->ControlWasActive);
}

// Besides running entry 0 of each actor, the init pass resets variables, copies the party into
// variables 31 to 33, notes which actors have an empty entry 2, and gives a default body to actors
// that got none.
TEST(FieldScriptRunTest, TheInitPass)
{
    // Entry 2 of actor 1 begins with End; actor 0's entry 2 (offset 0) does not.
    Support::FScriptAssembler code;
    code.Emit("SetVar", {Var(0x80), Imm(1)}).Bind("end").Emit("End");
    const FBytes bytes = Assemble(code);
    Support::FFieldStateFixture field(2, bytes, {{1, 2, *code.LabelOffset("end")}});
    field.WithModels();
    // Makes the fake report the sequence as ended on its first step, which leads to the animation
    // value 255 checked below.
    field.Models.EndsAtOnce = true;
    FFieldState& state = *field.State;
    state.PartyCharacters = {3, 4, NoPartyMember};
    state.Variables[8] = 9;
    state.Actors[1].Position = {1, -20, 3};
    ASSERT_FALSE(state.RunInitScripts());
    EXPECT_EQ(state.Variables[8], 0);
    EXPECT_EQ(state.Variables[31], 3);
    EXPECT_EQ(state.Variables[32], 4);
    EXPECT_EQ(state.Variables[33], NoPartyMember);
    EXPECT_EQ(state.ActorScripts[0].StatusFlags() & 0x4000000, 0u);
    // Bit 0x4000000 marks an actor whose entry 2 starts with End. Actor 0 has no such entry, so
    // its offset is 0, where a SetVar stands, and the bit stays clear.
    EXPECT_EQ(state.ActorScripts[1].StatusFlags() & 0x4000000, 0x4000000u);
    // Neither init script gave a body: both take the default one.
    ASSERT_EQ(field.Models.Requests.size(), 2u);
    FActorSpriteRequest expected;
    expected.Actor = 1;
    // The sprite's floor is taken from the middle value of the actor's position, set to -20 above.
    // Fields not named here must keep their default values for the comparison to hold.
    expected.Floor = -20;
    EXPECT_EQ(field.Models.Requests[1], expected);
    for (const FFieldActorScript& script : state.ActorScripts)
    {
        EXPECT_EQ(script.StatusFlags() & 0x800, 0x800u);
        EXPECT_EQ(script.BodyValue(), 0x80);
        // The sequence ended at once with the first step taken: the animation restarts.
        EXPECT_EQ(script.Animation(), 255);
    }
    EXPECT_TRUE(state.InitScriptsDone);

    // A map without actors asks for no body, so it finishes the init even with no model system
    // attached.
    Support::FFieldStateFixture none(0, {}, {});
    none.State->InitScriptsDone = false;
    EXPECT_FALSE(none.State->RunInitScripts());
    EXPECT_TRUE(none.State->InitScriptsDone);
}

// A failed init pass leaves InitScriptsDone false, and its fault has been moved into the error
// text.
TEST(FieldScriptRunTest, TheInitPassFails)
{
    struct FCase
    {
        const char* Name;
        std::function<void(Support::FFieldStateFixture&)> Arrange;
        std::string Error;
    };
    // The pc tells the stage of the failure. Offset 9 is the bad entry 2 itself, whereas the body
    // failures show pc 2, the End on which the init script stopped after its two one-byte
    // instructions.
    const FCase cases[] = {
        {"entry 2 past the bytecode", [](Support::FFieldStateFixture& f) { f.Scripts.Entries[0][2] = 9; },
         "field map 0, actor 0, pc 0009: the pc 0009 is outside the 3-byte bytecode"},
        {"no actor model system", [](Support::FFieldStateFixture& f) { f.State->ActorModels = nullptr; },
         "field map 0, actor 0, pc 0002, opcode 00: actor 0 needs a sprite, and no actor model system is "
         "attached"},
        {"no body for the file", [](Support::FFieldStateFixture& f) { f.Models.Refuse = true; },
         "field map 0, actor 0, pc 0002, opcode 00: there is no sprite for file or party slot 0"},
    };
    for (const FCase& c : cases)
    {
        // Nop0E; Nop0F; End
        Support::FFieldStateFixture field(1, {0x0E, 0x0F, 0x00}, {});
        // The models are attached before the case is arranged, since two of the cases take them
        // away or make them refuse.
        field.WithModels();
        c.Arrange(field);
        EXPECT_EQ(field.State->RunInitScripts().ErrorText(), c.Error) << c.Name;
        EXPECT_FALSE(field.State->InitScriptsDone) << c.Name;
        EXPECT_FALSE(field.State->Fault.IsSet()) << c.Name;
    }
}

// Running a script of the first actor out of turn must not disturb that actor's own slots and pc,
// whether the run ends well or in a fault. Effects outside the actor, such as the variable, do
// remain.
TEST(FieldScriptRunTest, TheFirstActorsScriptRunsOnAScratchCopy)
{
    // Entry 3 starts script 4 of the actor itself (in a slot of the scratch copy) and sets a variable.
    Support::FScriptAssembler code;
    code.Emit("End")
        .Bind("three")
        .Emit("StartScript", {251, (1 << 5) | 4})
        .Emit("SetVar", {Var(0x80), Imm(9)})
        .Emit("End")
        .Bind("bad")
        .Raw({0xFE, 0xE5});
    const FBytes bytes = Assemble(code);
    Support::FFieldStateFixture field(1, bytes,
                                      {{0, 3, *code.LabelOffset("three")}, {0, 5, *code.LabelOffset("bad")}});
    FFieldState& state = *field.State;
    FFieldActorScript& script = state.ActorScripts[0];
    // These values are unlike anything the run would leave behind, so a slot or pc carried over
    // from the scratch copy would show up in the comparison with the state saved below.
    SetSlot(script, 2, 5, 0x10);
    script.SetSlotEntry(2, 1);
    script.SetPc(0x1234);
    script.SetModelPartValues(3, 77);
    const FFieldActorScript before = script;
    ASSERT_FALSE(state.RunFirstActorScript(3));
    EXPECT_EQ(state.Variables[0x40], 9);
    EXPECT_TRUE(state.InitScriptsDone);
    EXPECT_EQ(script, before); // the slots and pc as they were; the last fields as the run left them

    // The bad script starts at offset 11, which the text shows as pc 000B. The actor is unchanged
    // after the fault as well.
    EXPECT_EQ(state.RunFirstActorScript(5).ErrorText(),
              "field map 0, actor 0, pc 000B, opcode FE E5: opcode FE E5 is not implemented");
    EXPECT_EQ(script, before);
    // Script numbers run from 0 to 31, so 32 is refused before anything runs.
    EXPECT_EQ(state.RunFirstActorScript(32).ErrorText(),
              "field map 0: the map's scripts hold no script 32 of the first actor");

    Support::FFieldStateFixture empty(0, {}, {});
    empty.State->MapNumber = 12;
    EXPECT_EQ(empty.State->RunFirstActorScript(3).ErrorText(),
              "field map 12: the first actor has no script state to run its script 3 with");
}

// StartActorScript takes the first slot that is neither in use nor held, and stores the entry's
// offset, its number and the level there. It returns false and changes nothing when it cannot
// start the script.
TEST(FieldScriptRunTest, StartingAnActorsScript)
{
    Support::FFieldStateFixture field(2, {0x00, 0x00, 0x00}, {{1, 6, 2}});
    FFieldState& state = *field.State;
    FFieldActorScript& script = state.ActorScripts[1];
    // Slot 0 is in use at level 7 and slot 1 is held, which leaves slot 2 as the first one to
    // take.
    SetSlot(script, 0, 7, 0);
    SetSlotHeld(script, 1, true); // free but held: not taken
    EXPECT_TRUE(state.StartActorScript(1, 6, 3));
    EXPECT_EQ(script.SlotPc(2), 2);
    EXPECT_EQ(script.SlotEntry(2), 6);
    EXPECT_EQ(SlotLevel(script, 2), 3u);
    // The entry already occupies a slot: nothing changes.
    const FFieldActorScript started = script;
    // A more urgent level does not matter for an entry already in a slot: level 1 is refused and
    // the running level 3 stays.
    EXPECT_FALSE(state.StartActorScript(1, 6, 1));
    EXPECT_EQ(script, started);
    // With two actors, index 2 is the first past the end; a negative index and script number 32
    // are refused in the same way.
    EXPECT_FALSE(state.StartActorScript(2, 6, 1));
    EXPECT_FALSE(state.StartActorScript(-1, 6, 1));
    EXPECT_FALSE(state.StartActorScript(0, 32, 1));
    // No free slot.
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
        SetSlotLevel(state.ActorScripts[0], slot, 4);
    EXPECT_FALSE(state.StartActorScript(0, 1, 1));
}

// A nested run replaces the current actor, script, budget and yield flag. The caller has to save
// them before it and restore them after, or its own script would go on with the other actor's
// values.
TEST(FieldScriptRunTest, AHandlerRunsAnotherActorsScriptAndRestoresTheRun)
{
    // Actor 1's entry 0: IncVar 0x82 and End, which repeats up to the cap as the run goes to the end.
    Support::FScriptAssembler code;
    code.Emit("Nop0E").Bind("other").Emit("IncVar", {Var(0x82)}).Emit("End");
    Support::FFieldStateFixture field(2, Assemble(code), {{1, 0, *code.LabelOffset("other")}});
    FFieldState& state = *field.State;
    state.CurrentActor = 0;
    state.CurrentScript = &state.ActorScripts[0];
    state.CurrentScript->SetPc(5);
    state.RunBudget = 8;
    state.Yield = false;

    const FFieldScriptRunState saved = SaveScriptRun(state);
    // RunActorScript starts from the pc the script holds, so the pc has to be set before the call.
    state.ActorScripts[1].SetPc(*code.LabelOffset("other"));
    EXPECT_EQ(state.RunActorScript(1), std::nullopt);
    // The End keeps its pc and is repeated until the cap, so the increment before it happens once.
    EXPECT_EQ(state.Variables[0x41], 1);
    EXPECT_EQ(state.CurrentActor, 1);
    RestoreScriptRun(state, saved);
    EXPECT_EQ(state.CurrentActor, 0);
    EXPECT_EQ(state.CurrentScript, &state.ActorScripts[0]);
    EXPECT_EQ(state.CurrentScript->Pc(), 5);
    EXPECT_EQ(state.RunBudget, 8);
    EXPECT_FALSE(state.Yield);
    EXPECT_TRUE(state.InInitPass); // kept from the nested run, as the console kept it

    // The console made any index current; here an actor without a script state runs nothing.
    EXPECT_EQ(state.RunActorScript(2), std::optional<std::uint16_t>(5));
    EXPECT_EQ(state.Fault, (FFieldScriptFault{3, 2}));
    EXPECT_EQ(state.CurrentActor, 0);
}

// A counter of 0xFFFF is idle and takes the operand; another value is a wait in progress and is
// kept, so that repeating the instruction does not start the wait over.
TEST(FieldScriptRunTest, TheWaitCounterLatchesOnlyWhenIdle)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Counter, Operand, Expected;
        std::uint8_t Fault;
    };
    // Bit 15 marks an immediate, whose low 15 bits are the count: 0x8000 | 300 gives 300.
    // Otherwise the operand is an address, and the variable's value is used without masking, so
    // 0xFFFE stays 0xFFFE. A bad address records fault 4 and leaves 0 in the counter. The running
    // counter of 12 ignores its operand.
    const FCase cases[] = {
        {"an immediate", 0xFFFF, 0x8000 | 300, 300, 0},
        {"a variable, taken unchanged", 0xFFFF, 0x80, 0xFFFE, 0},
        {"an address past the variables", 0xFFFF, 0x0800, 0, 4},
        {"a counter already running", 12, 0x8000 | 300, 12, 0},
    };
    for (const FCase& c : cases)
    {
        FBytes code = {0x26, 0, 0};
        StoreU16Le(code.data() + 1, c.Operand);
        Support::FFieldStateFixture field(1, code, {});
        FFieldState& state = *field.State;
        state.Variables[0x40] = 0xFFFE;
        state.CurrentScript = &state.ActorScripts[0];
        state.CurrentScript->SetCurrentSlot(4);
        // The counter is the low half of the slot's word. The pattern 0xA500 in the high half must
        // survive, since the other slot data is kept there.
        state.CurrentScript->SetSlotWord(4, 0xA5000000u | c.Counter);
        // The argument is the operand's distance from the pc, here the byte after the opcode.
        state.LatchWaitCounter(1);
        EXPECT_EQ(state.CurrentScript->SlotWord(4), 0xA5000000u | c.Expected) << c.Name;
        EXPECT_EQ(state.Fault.Kind, c.Fault) << c.Name;
    }
}

} // namespace
} // namespace Varnoth
