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
using Support::Imm;
using Support::Var;

using FieldScriptTest::Assemble;

constexpr std::int64_t ScriptByte(std::uint32_t level, std::uint32_t entry)
{
    return (level << 5) | entry;
}

// Two actors: actor 0's main loop hangs and its entry 5 is the target's script; actor 1's main loop is
// the code under test at "waiter".
struct FTwoActors
{
    FTwoActors(const std::function<void(Support::FScriptAssembler&)>& waiter,
               const std::function<void(Support::FScriptAssembler&)>& target)
    {
        Code.Bind("hang").Emit("Hang");
        Code.Bind("target");
        target(Code);
        Code.Bind("waiter");
        waiter(Code);
        const FBytes bytes = Assemble(Code);
        Field = std::make_unique<Support::FFieldStateFixture>(
            2, bytes,
            std::vector<FEventScriptEntry>{{0, 1, *Code.LabelOffset("hang")},
                                           {0, 5, *Code.LabelOffset("target")},
                                           {1, 1, *Code.LabelOffset("waiter")}});
    }
    FFieldState& State() { return *Field->State; }
    FFieldActorScript& Target() { return Field->State->ActorScripts[0]; }
    FFieldActorScript& Waiter() { return Field->State->ActorScripts[1]; }
    std::uint32_t WaitMode() { return WaitModeOf(Waiter().SlotWord(Waiter().CurrentSlot())); }
    void Frame()
    {
        const FOptionalError error = Field->State->RunScriptsForFrame();
        ASSERT_FALSE(error) << error.ErrorText();
    }

    Support::FScriptAssembler Code;
    std::unique_ptr<Support::FFieldStateFixture> Field;
};

void EndsAtOnce(Support::FScriptAssembler& c)
{
    c.Emit("SetVar", {Var(0xA0), Imm(1)}).Emit("End");
}

TEST(FieldThreadOpcodesTest, StartScriptTakesTheFirstFreeSlot)
{
    FTwoActors actors(
        [](Support::FScriptAssembler& c) {
            c.Emit("StartScript", {0, ScriptByte(2, 5)}).Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
        },
        EndsAtOnce);
    SetSlotHeld(actors.Target(), 1, true); // free but held: passed over
    actors.Target().SetSlotWord(2, actors.Target().SlotWord(2) | (1u << SlotWordBits::WaitModeShift));
    actors.Frame();
    EXPECT_EQ(actors.State().Variables[0x48], 1);
    FFieldActorScript& target = actors.Target();
    EXPECT_EQ(target.SlotPc(2), *actors.Code.LabelOffset("target"));
    EXPECT_EQ(target.SlotEntry(2), 5);
    EXPECT_EQ(SlotLevel(target, 2), 2u);
    EXPECT_EQ(WaitModeOf(target.SlotWord(2)), 1u); // left as it was
    actors.Frame();
    EXPECT_EQ(actors.State().Variables[0x50], 1); // the target ran it at level 2, before its main loop
    EXPECT_EQ(SlotLevel(target, 2), FreeSlotLevel);
}

TEST(FieldThreadOpcodesTest, StartOpcodesThatStartNothing)
{
    struct FCase
    {
        const char* Name;
        const char* Mnemonic;
        std::int64_t Actor;
        std::function<void(FFieldState&)> Arrange;
        bool GoesOn; // past the instruction in the first frame
        std::string Error;
    };
    const FCase cases[] = {
        {"StartScript of a script the target holds", "StartScript", 0,
         [](FFieldState& s) { s.ActorScripts[0].SetSlotEntry(6, 5); }, true, ""},
        {"StartScriptWaitEnd of a script the target holds", "StartScriptWaitEnd", 0,
         [](FFieldState& s) { s.ActorScripts[0].SetSlotEntry(6, 5); }, true, ""},
        {"StartScript of an empty party slot", "StartScript", 255, [](FFieldState&) {}, true, ""},
        {"StartScriptWaitStart of an empty party slot", "StartScriptWaitStart", 254, [](FFieldState&) {},
         true, ""},
        {"StartScriptWaitEnd of an empty party slot", "StartScriptWaitEnd", 253, [](FFieldState&) {}, true,
         ""},
        {"no free slot: the instruction runs again", "StartScript", 0,
         [](FFieldState& s)
         {
             for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
             {
                 SetSlotLevel(s.ActorScripts[0], slot, 6);
                 s.ActorScripts[0].SetSlotPc(slot, 0); // the hang
             }
         },
         false, ""},
        {"an actor without a script state", "StartScriptWaitEnd", 9, [](FFieldState&) {}, false,
         "field map 0, actor 1, pc 0008, opcode 09: actor 9 has no script state"},
    };
    for (const FCase& c : cases)
    {
        const std::string mnemonic = c.Mnemonic;
        const std::int64_t actor = c.Actor;
        FTwoActors actors(
            [&](Support::FScriptAssembler& s) {
                s.Emit(mnemonic, {actor, ScriptByte(1, 5)}).Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
            },
            EndsAtOnce);
        c.Arrange(actors.State());
        const FFieldActorScript before = actors.Target();
        const FOptionalError error = actors.State().RunScriptsForFrame();
        EXPECT_EQ(error.ErrorText(), c.Error) << c.Name;
        EXPECT_EQ(actors.State().Variables[0x48], c.GoesOn ? 1 : 0) << c.Name;
        EXPECT_EQ(actors.WaitMode(), 0u) << c.Name;
        // The target's slots are as they were (its main loop took slot 0 when every slot was free).
        for (std::int32_t slot = 1; slot < FieldScriptSlotCount; ++slot)
            EXPECT_EQ(actors.Target().SlotWord(slot), before.SlotWord(slot)) << c.Name << " " << slot;
    }
}

TEST(FieldThreadOpcodesTest, WaitingForTheEnd)
{
    // The target's script ends in the frame after it was started: the waiter goes on in that frame, once
    // the wait has seen the slot begin (mode 1) and end (mode 2).
    FTwoActors actors(
        [](Support::FScriptAssembler& c)
        {
            c.Emit("StartScriptWaitEnd", {0, ScriptByte(1, 5)}).Emit("SetVar", {Var(0x90), Imm(1)});
            c.Emit("Hang");
        },
        EndsAtOnce);
    actors.Frame();
    EXPECT_EQ(actors.State().Variables[0x48], 0);
    EXPECT_EQ(actors.WaitMode(), 1u);
    EXPECT_EQ(actors.Waiter().StartedSlot(), 1);
    EXPECT_TRUE(actors.Target().SlotWord(1) & SlotWordBits::HeldMark);
    actors.Frame();
    EXPECT_EQ(actors.State().Variables[0x50], 1);
    EXPECT_EQ(actors.State().Variables[0x48], 1);
    EXPECT_EQ(actors.WaitMode(), 0u);
    EXPECT_TRUE(SlotIsFree(actors.Target(), 1));
}

TEST(FieldThreadOpcodesTest, WaitingForTheStartOrTheEndOfALongerScript)
{
    struct FCase
    {
        const char* Mnemonic;
        int FramesUntilTheWaiterGoesOn;
    };
    // The target waits 5 frames before it ends: the start is seen in frame 2, the end in frame 8.
    const FCase cases[] = {{"StartScriptWaitStart", 2}, {"StartScriptWaitEnd", 8}};
    for (const FCase& c : cases)
    {
        const std::string mnemonic = c.Mnemonic;
        FTwoActors actors(
            [&](Support::FScriptAssembler& s) {
                s.Emit(mnemonic, {0, ScriptByte(3, 5)}).Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
            },
            [](Support::FScriptAssembler& s) { s.Emit("Wait", {Imm(5)}).Emit("End"); });
        int frame = 0;
        while (actors.State().Variables[0x48] == 0 && frame < 20)
        {
            actors.Frame();
            ++frame;
        }
        EXPECT_EQ(frame, c.FramesUntilTheWaiterGoesOn) << c.Mnemonic;
        EXPECT_FALSE(actors.Target().SlotWord(1) & SlotWordBits::HeldMark) << c.Mnemonic;
        EXPECT_EQ(actors.WaitMode(), 0u) << c.Mnemonic;
    }
}

TEST(FieldThreadOpcodesTest, ARemovedTargetEndsTheWait)
{
    struct FCase
    {
        const char* Mnemonic;
        std::uint8_t StartedSlot;
    };
    // A StartedSlot of 9 (a save state may bring any byte back) names no slot and clears nothing.
    const FCase cases[] = {{"StartScript", 2},
                           {"StartScriptWaitStart", 2},
                           {"StartScriptWaitEnd", 2},
                           {"StartScriptWaitEnd", 9}};
    for (const FCase& c : cases)
    {
        const std::string mnemonic = c.Mnemonic;
        FTwoActors actors(
            [&](Support::FScriptAssembler& s) {
                s.Emit(mnemonic, {0, ScriptByte(1, 5)}).Emit("SetVar", {Var(0x90), Imm(1)}).Emit("Hang");
            },
            EndsAtOnce);
        FFieldActorScript& waiter = actors.Waiter();
        // The waiter's main loop is in slot 0, in wait mode 2 on the target's slot 2.
        waiter.SetSlotPc(0, *actors.Code.LabelOffset("waiter"));
        waiter.SetSlotWord(0, WithWaitMode(WithSlotLevel(waiter.SlotWord(0), BaseThreadLevel), 2));
        waiter.SetStartedSlot(c.StartedSlot);
        SetSlotLevel(actors.Target(), 2, 4);
        SetSlotHeld(actors.Target(), 2, true);
        actors.Target().SetStatusFlags(ActorRemovedFlag);
        const FFieldActorScript target = actors.Target();
        actors.Frame();
        EXPECT_EQ(actors.State().Variables[0x48], 1) << c.Mnemonic;
        EXPECT_EQ(WaitModeOf(waiter.SlotWord(0)), 0u) << c.Mnemonic;
        if (c.StartedSlot < 8)
        {
            EXPECT_FALSE(actors.Target().SlotWord(2) & SlotWordBits::HeldMark) << c.Mnemonic;
        }
        else
        {
            EXPECT_EQ(actors.Target(), target) << c.Mnemonic;
        }
        EXPECT_NE(actors.Target().SlotEntry(1), 5) << c.Mnemonic; // nothing started
    }
}

TEST(FieldThreadOpcodesTest, AnActorStartsAScriptInItself)
{
    // The new thread's level is below the main loop's: it runs first from the next frame.
    Support::FScriptAssembler code;
    code.Bind("main")
        .Emit("StartScript", {251, ScriptByte(2, 4)})
        .Emit("IncVar", {Var(0x90)})
        .Emit("Wait", {Imm(9)});
    code.Emit("Hang").Bind("four").Emit("SetVar", {Var(0x92), Imm(1)}).Emit("End");
    Support::FFieldStateFixture field(1, Assemble(code), {{0, 1, 0}, {0, 4, *code.LabelOffset("four")}});
    FFieldState& state = *field.State;
    ASSERT_FALSE(state.RunScriptsForFrame());
    EXPECT_EQ(state.Variables[0x48], 1);
    EXPECT_EQ(state.Variables[0x49], 0);
    EXPECT_EQ(state.ActorScripts[0].SlotEntry(1), 4);
    ASSERT_FALSE(state.RunScriptsForFrame());
    EXPECT_EQ(state.Variables[0x49], 1);
    EXPECT_EQ(state.Variables[0x48], 1);
    EXPECT_EQ(state.ActorScripts[0].SlotDelayCounter(0), 9); // the main loop did not run in frame 2
}

TEST(FieldThreadOpcodesTest, EndAndRestartLoop)
{
    Support::FScriptAssembler code;
    code.Emit("Hang").Bind("main").Emit("IncVar", {Var(0x90)}).Emit("EndAndRestartLoop");
    const std::uint16_t main = *code.LabelOffset("main");
    Support::FFieldStateFixture field(1, Assemble(code), {{0, 1, main}});
    FFieldState& state = *field.State;
    FFieldActorScript& script = state.ActorScripts[0];
    // Two base threads: slot 3 in the loop, slot 1 elsewhere. Slot 3, the higher, runs.
    SetSlotLevel(script, 3, BaseThreadLevel);
    script.SetSlotPc(3, main);
    script.SetSlotEntry(3, 1);
    SetSlotLevel(script, 1, BaseThreadLevel);
    script.SetSlotPc(1, 0x77);
    SetSlotHeld(script, 3, true);
    ASSERT_FALSE(state.RunScriptsForFrame());
    EXPECT_EQ(state.Variables[0x48], 1);
    // Every base thread starts its loop from the top; the running one ends (its held mark kept).
    EXPECT_EQ(script.SlotPc(1), main);
    EXPECT_EQ(SlotLevel(script, 3), FreeSlotLevel);
    EXPECT_EQ(script.SlotEntry(3), NoSlotEntry);
    EXPECT_TRUE(script.SlotWord(3) & SlotWordBits::HeldMark);
    ASSERT_FALSE(state.RunScriptsForFrame()); // slot 1 runs the loop and ends
    EXPECT_EQ(state.Variables[0x48], 2);
    EXPECT_EQ(SlotLevel(script, 1), FreeSlotLevel);
    // Every level is 15 now: the main loop comes back in slot 0 at the base level.
    ASSERT_FALSE(state.RunScriptsForFrame());
    EXPECT_EQ(state.Variables[0x48], 3);
    EXPECT_EQ(script.CurrentSlot(), 0);
}

TEST(FieldThreadOpcodesTest, ResetThreadsEmptiesEverySlot)
{
    Support::FScriptAssembler code;
    code.Bind("main").Emit("IncVar", {Var(0x90)}).Emit("ResetThreads");
    Support::FFieldStateFixture field(1, Assemble(code), {{0, 1, 0}});
    FFieldState& state = *field.State;
    FFieldActorScript& script = state.ActorScripts[0];
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
    {
        script.SetSlotWord(slot,
                           0xFE000000u | (15u << SlotWordBits::LevelShift) | SlotWordBits::HeldMark | 0x12);
        script.SetSlotDelayCounter(slot, 3);
        script.SetSlotEntry(slot, 7);
    }
    script.SetSlotWord(4,
                       0xFE000000u | (2u << SlotWordBits::LevelShift) | (1u << SlotWordBits::WaitModeShift));
    script.SetSlotPc(4, 0);
    script.SetMiscFlags(0x00C3); // call depth 3, axis bits 3
    script.SetWindowFlags(0xFF);
    ASSERT_FALSE(state.RunScriptsForFrame());
    EXPECT_EQ(state.Variables[0x48], 1);
    for (std::int32_t slot = 0; slot < FieldScriptSlotCount; ++slot)
    {
        EXPECT_EQ(script.SlotWord(slot), 0xFE000000u | (15u << SlotWordBits::LevelShift) | 0xFFFF) << slot;
        EXPECT_EQ(script.SlotEntry(slot), NoSlotEntry) << slot;
        EXPECT_EQ(script.SlotDelayCounter(slot), 0) << slot;
    }
    EXPECT_EQ(script.CurrentSlot(), 0);
    EXPECT_EQ(script.MiscFlags(), 0x0003);
    EXPECT_EQ(script.WindowFlags(), 0u);
    // The run yielded on the instruction; its pc lands in slot 0, which is free: the next frame starts
    // the main loop there afresh.
    EXPECT_EQ(script.SlotPc(0), 3);
    EXPECT_EQ(script.SlotPc(4), 0xFFFF);
    ASSERT_FALSE(state.RunScriptsForFrame());
    EXPECT_EQ(state.Variables[0x48], 2);
}

} // namespace
} // namespace Varnoth
