// A combatant's turn: the start with nobody or a bad slot, a party member who cannot act, a member's flow
// over several frames to the turn's end, the battle message's pause and hold, an enemy's turn waiting on
// the show and on its announcement, the counter round, the event pass, and the return stack's limits.

#include "core/base/Bytes.h"
#include "core/battle/BattleEvents.h"
#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/EventScriptAssembler.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FEventScriptAssembler;
using Test::FRecordedCall;
using Test::FRulesFixture;
using Test::LoadEventScript;

constexpr std::uint8_t Member = 0;
constexpr std::uint8_t Foe = 5;      // enemy 2
constexpr std::uint8_t NoChoice = 8; // the frame's choice when nothing is pressed

// The listener's calls but its busy questions.
std::vector<FRecordedCall> Calls(const FRulesFixture& f)
{
    std::vector<FRecordedCall> out;
    for (const FRecordedCall& call : f.Show.Calls)
        if (call.Slot != "IsPerforming")
            out.push_back(call);
    return out;
}

// The record that one Notify leaves, kind first. For example {0, 21} announces message 21, and {1,
// 1} and {1, 0} open and close the hold of its window.
FRecordedCall TurnEvent(std::int64_t kind, std::int64_t value)
{
    return {"Notify", {kind, value}};
}

FRecordedCall Hud(std::int64_t command, std::int64_t a, std::int64_t b)
{
    return {"RunHudCommand", {command, a, b}};
}

// A rules state with the show linked, party member 0 and enemy slot 5 present, slot 5 next in the order,
// and an enemy script that ends at once (every entry of every enemy at offset 0).
struct FTurnFixture
{
    FTurnFixture()
    {
        f.LinkShow();
        f.Place(Member);
        f.Place(Foe);
        f->SceneBytes = Script;
        f->TurnOrder.fill(Member);
        f->TurnOrder[0] = Foe;
        f->Countdown[Foe] = 40;
    }

    // The rules state as a plain reference, for helpers such as LoadEventScript that do not take
    // the fixture.
    FBattleRulesState& S() { return f.Rules(); }

    // The turn of the slot begun, with the listener's record cleared first.
    void Begin(std::uint8_t slot, std::uint8_t argument = 0)
    {
        // BeginTurn reads ActingSlot as the slot plus one, with 0 for nobody. Once the turn has
        // begun the field holds the slot itself, as the counter test shows.
        f->ActingSlot = static_cast<std::uint8_t>(slot + 1);
        f.Show.Clear();
        f->BeginTurn(argument);
    }
    // One frame; the listener's record cleared first.
    bool Frame(std::uint8_t choice = NoChoice)
    {
        f.Show.Clear();
        return f->ContinueTurn(choice);
    }
    // Frames until the turn leaves the step or `most` frames; the frames made.
    int FramesWhileAt(std::uint8_t step, int most, std::uint8_t choice = NoChoice)
    {
        int frames = 0;
        while (frames < most && f->TurnStep == step && f->TurnRunning != 0)
        {
            Frame(choice);
            ++frames;
        }
        return frames;
    }

    FRulesFixture f;
    FBytes Script{0xFF, 0, 0, 0};
};

TEST(TurnStepsTest, NobodyReadyStartsNothing)
{
    FTurnFixture t;
    // Leftovers of an earlier turn, set so that the clearing can be seen. BeginTurn resets the
    // step, the return depth and the pending message before it finds that nobody acts.
    t.f->TurnStep = 14;
    t.f->TurnReturnDepth = 2;
    t.f->PendingMessage = 9;
    t.f->ClockRunning = 1;
    t.f->ActingSlot = 0;
    t.f.Show.Clear();

    t.f->BeginTurn(7);

    EXPECT_EQ(t.f->TurnArg, 7);
    EXPECT_EQ(t.f->TurnStep, 0);
    EXPECT_EQ(t.f->TurnReturnDepth, 0);
    EXPECT_EQ(t.f->PendingMessage, 0);
    EXPECT_EQ(t.f->TurnStartMarker, 1);
    EXPECT_EQ(t.f->TurnRunning, 0);
    // With nobody to act the clocks go on running; stopped here, they could never make anyone
    // ready.
    EXPECT_EQ(t.f->ClockRunning, 1);
    EXPECT_TRUE(t.f.Show.Calls.empty());
    EXPECT_FALSE(t.f->ContinueTurn(NoChoice));
}

TEST(TurnStepsTest, AnActingSlotPastTheCombatantsFaults)
{
    FTurnFixture t;
    // As the value is the slot plus one, 11 stands for the last slot and 12 is the first bad one.
    t.f->ActingSlot = 12;
    t.f->BeginTurn(0);
    EXPECT_EQ(t.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadSlot));
    EXPECT_EQ(t.f->TurnRunning, 0);
    EXPECT_EQ(t.f->ClockRunning, 0);
    EXPECT_FALSE(t.f->ContinueTurn(NoChoice));
}

TEST(TurnStepsTest, AMemberWhoCannotActGoesStraightToTheTurnsEnd)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t StatusA;
        std::uint16_t StatusB;
    };
    // Any one of these three bits is enough to skip the member's command flow.
    const FCase cases[] = {{"timed stop", 0x2000, 0}, {"stopped", 0x0080, 0}, {"cannot act", 0, 0x1000}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTurnFixture t;
        t.f->Combatants[Member].Status() = c.StatusA;
        t.f->Combatants[Member].StatusB() = c.StatusB;
        t.f->ClockRunning = 1;
        t.f->Ready[Member] = 1;
        t.Begin(Member);

        EXPECT_EQ(Calls(t.f), (std::vector<FRecordedCall>{Hud(37, Member, 1), TurnEvent(2, 0)}));
        EXPECT_EQ(t.f->Flow.FlowDepth, 0); // no flow started
        EXPECT_EQ(t.f->ClockRunning, 0);
        EXPECT_EQ(t.f->PartyTurn, 1);
        // Step 28 is the counter round, and the 4 on the return stack is the step to go on with
        // when the round is over.
        EXPECT_EQ(t.f->TurnStep, 28);
        EXPECT_EQ(t.f->TurnReturnDepth, 1);
        EXPECT_EQ(t.f->TurnReturns[0], 4);

        // One frame can pass through several steps: this one ends the round, returns to step 4 and
        // runs on until it rests at step 14.
        EXPECT_TRUE(t.Frame()); // the counter round finds nobody
        EXPECT_EQ(t.f->TurnStep, 14);
        EXPECT_TRUE(t.Frame()); // the playback and the turn-end effects
        EXPECT_EQ(t.f->TurnStep, 17);
        EXPECT_FALSE(t.Frame());
        EXPECT_EQ(t.f->TurnStep, 0);
        // The clocks stood still during the whole turn and start again only in its last frame, the
        // one that returns false.
        EXPECT_EQ(t.f->ClockRunning, 1);
        EXPECT_EQ(t.f->Ready[Member], 0);
        EXPECT_EQ(t.f->FaultCode, 0);
    }
}

TEST(TurnStepsTest, AMembersFlowRunsOverFramesThenTheTurnEnds)
{
    FTurnFixture t;
    // The highest value of the counter, so that a single counted turn brings it to 0.
    t.f->WriteGameStateWord(2, 0xFFFF);
    t.f->Ready[Member] = 1;
    // Both start at 0 so that the wait drawn at the end of the turn stands out from what was there
    // before.
    t.f->Countdown[Member] = 0;
    t.f->CountdownStart[Member] = 0;
    t.Begin(Member);

    EXPECT_EQ(t.f->TurnStep, 1);
    EXPECT_EQ(t.f->TurnRunning, 1);
    EXPECT_EQ(t.f->PartyTurn, 1);
    EXPECT_EQ(t.f->Flow.FlowTasks[0].Kind, static_cast<std::uint8_t>(EBattleFlowTask::MemberCommand));
    EXPECT_EQ(t.FramesWhileAt(1, 3), 3); // the command ring never opens
    EXPECT_EQ(t.f->TurnStep, 1);

    // The flow ends; what the action changed is shown at step 13.
    t.f->Flow.FlowDepth = 0;
    t.f->MemberChanged[1] = 1;
    // The listener's calls for each frame after the flow's end, matched with the step in which
    // that frame rests. The second frame is silent, but on its way from step 28 to step 14 it
    // passes step 13.
    const std::vector<std::vector<FRecordedCall>> frames{
        {Hud(3, Member, 0), {"MarkTargets", {0}}, TurnEvent(2, 0)},
        {},
        {Hud(37, Member, 0), TurnEvent(3, Foe)},
        {TurnEvent(4, 0)},
    };
    const std::vector<std::uint8_t> stepAfter{28, 14, 17, 0};
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.Frame(), i + 1 < frames.size());
        EXPECT_EQ(Calls(t.f), frames[i]);
        EXPECT_EQ(t.f->TurnStep, stepAfter[i]);
        // Step 13 has run by the end of this frame, so the change flag must have been copied to
        // the shown one. The source flag is found cleared when the turn is over.
        if (i == 1)
        {
            EXPECT_EQ(t.f->MemberChangedShown[1], 1);
        }
    }
    EXPECT_EQ(t.f->ReadGameStateWord(2), 0); // the counted turn wraps the 16-bit counter
    EXPECT_EQ(t.f->MemberChanged[1], 0);
    EXPECT_EQ(t.f->PartyTurn, 0);
    EXPECT_EQ(t.f->ClockRunning, 1);
    EXPECT_EQ(t.f->TurnRunning, 0);
    EXPECT_EQ(t.f->Ready[Member], 0);
    EXPECT_NE(t.f->Countdown[Member], 0); // a fresh wait
    EXPECT_EQ(t.f->Countdown[Member], t.f->CountdownStart[Member]);
    EXPECT_EQ(t.f->FaultCode, 0);
}

TEST(TurnStepsTest, AMessageAfterTheActionPausesThenHoldsTheWindow)
{
    struct FCase
    {
        const char* Name;
        // Compared with the slots the action hit: 0x0010 meets the target mask 0x0010 and drops
        // the message, while 0x0001 shares no bit with it and lets the message through.
        std::uint16_t BlockMask;
        std::uint8_t Choice; // during the hold
        int HoldFrames;      // 0: no pause at all
    };
    const FCase cases[] = {
        {"held until the frames run out", 0x0001, NoChoice, 59},
        {"a press ends the hold", 0x0001, 3, 1},
        {"blocked by a slot the action hit", 0x0010, NoChoice, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTurnFixture t;
        t.Begin(Member);
        t.f->Flow.FlowDepth = 0;
        t.f->PendingMessage = 21;
        t.f->TargetMask = 0x0010;
        t.f->MessageBlockMask = c.BlockMask;
        EXPECT_TRUE(t.Frame());
        // A blocked message costs no frame: the turn clears the HUD and reaches the counter round
        // within the same frame.
        if (c.HoldFrames == 0)
        {
            EXPECT_EQ(Calls(t.f).back(), TurnEvent(2, 0));
            EXPECT_EQ(t.f->TurnStep, 28);
            continue;
        }
        EXPECT_EQ(Calls(t.f).back(), TurnEvent(0, 21));
        EXPECT_EQ(t.f->TurnStep, 19);
        // Step 3 is where the turn left off; the message's steps come back to it through the
        // return stack.
        EXPECT_EQ(t.f->TurnReturns[0], 3);

        // The limit of 10 is above the expected 3, so the count shows that the pause ended by
        // itself. Its third frame already opens the window and sets the countdown of the hold to
        // 59.
        EXPECT_EQ(t.FramesWhileAt(19, 10), 3); // the pause's three frames, then the hold begins
        EXPECT_EQ(Calls(t.f), (std::vector<FRecordedCall>{TurnEvent(1, 1)}));
        EXPECT_EQ(t.f->TurnCountdown, 59);
        EXPECT_EQ(t.f->TurnAnnounced, 0);

        // With no press the hold lasts the 59 frames of the countdown, while a press ends it in
        // its first frame. Either way the closing frame sets TurnAnnounced, which was 0 while the
        // window was open.
        EXPECT_EQ(t.FramesWhileAt(20, 100, c.Choice), c.HoldFrames);
        EXPECT_EQ(Calls(t.f), (std::vector<FRecordedCall>{TurnEvent(1, 0)}));
        EXPECT_EQ(t.f->TurnStep, 21);
        EXPECT_EQ(t.f->TurnAnnounced, 1);

        EXPECT_TRUE(t.Frame()); // back to step 3: the HUD's clear
        EXPECT_EQ(Calls(t.f), (std::vector<FRecordedCall>{TurnEvent(2, 0)}));
        EXPECT_EQ(t.f->TurnStep, 28);
    }
}

TEST(TurnStepsTest, AnEnemysTurnWaitsForTheShowAndItsAnnouncement)
{
    FTurnFixture t;
    // Any value but 0 would do: the script's run resets this entry, so a 0 afterwards shows that
    // it ran.
    t.f->EnemyScriptExtra[9] = 7;
    t.Begin(Foe);

    EXPECT_EQ(Calls(t.f), (std::vector<FRecordedCall>{{"ShowBattleMessage", {Foe}}}));
    EXPECT_EQ(t.f->EnemyScriptExtra[9], 0); // the action script ran
    EXPECT_EQ(t.f->PartyTurn, 0);
    EXPECT_EQ(t.f->TurnSlot, Foe);
    EXPECT_EQ(t.f->TurnStep, 23);
    EXPECT_EQ(t.f->Performances[0].Actor, Foe);

    // Set before the frame that starts the playback, so that the turn finds the show busy and
    // rests at step 29. With an idle show, as in the counter test, the same frame goes straight on
    // to step 25.
    t.f.Show.Performing = true;
    EXPECT_TRUE(t.Frame());
    EXPECT_EQ(Calls(t.f), (std::vector<FRecordedCall>{{"StartPlayback", {1, Foe, 0, Member}}}));
    EXPECT_EQ(t.FramesWhileAt(29, 3), 3); // the show stays busy
    t.f.Show.Performing = false;
    EXPECT_EQ(t.FramesWhileAt(29, 3), 1);
    EXPECT_EQ(t.f->TurnStep, 25);
    EXPECT_EQ(t.FramesWhileAt(25, 3), 3); // not announced yet
    // Step 25 waits for this flag. The recording listener never sets it, so the test does it in
    // the show's place.
    t.f->TurnAnnounced = 1;

    const std::vector<std::vector<FRecordedCall>> frames{
        {TurnEvent(2, 0)}, {TurnEvent(2, 0)}, {}, {Hud(37, Foe, 0), TurnEvent(3, Member)}, {TurnEvent(4, 0)},
    };
    // An enemy's turn rests at step 28 twice, with a HUD clear each time, where a member's turn
    // does so once.
    const std::vector<std::uint8_t> stepAfter{28, 28, 14, 17, 0};
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.Frame(), i + 1 < frames.size());
        EXPECT_EQ(Calls(t.f), frames[i]);
        EXPECT_EQ(t.f->TurnStep, stepAfter[i]);
    }
    EXPECT_EQ(t.f->FaultCode, 0);
}

TEST(TurnStepsTest, AnEnemysTurnStart)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Argument;
        std::uint8_t Hidden;
        std::uint16_t Char52;
        std::uint16_t StatusB;
        bool ScriptRuns;
        bool MessageShown;
        std::uint8_t Step;
        std::uint8_t Return;
    };
    // A given action skips only the script, and hiding or the 0x0400 bit drops only the message.
    // An enemy that cannot act still runs its script and shows the message, but then goes to the
    // counter round with return step 12 instead of to the performance with 9.
    const FCase cases[] = {
        {"chooses its action", 0, 0, 0, 0, true, true, 23, 9},
        {"an action given", 1, 0, 0, 0, false, true, 23, 9},
        {"hidden", 0, 0x80, 0, 0, true, false, 23, 9},
        {"no action message", 0, 0, 0x0400, 0, true, false, 23, 9},
        {"cannot act", 0, 0, 0, 0x1000, true, true, 28, 12},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTurnFixture t;
        t.f->Slots[Foe].Hidden = c.Hidden;
        t.f->Combatants[Foe].Char52 = c.Char52;
        t.f->Combatants[Foe].StatusB() = c.StatusB;
        t.f->EnemyScriptExtra[9] = 7;
        t.Begin(Foe, c.Argument);

        EXPECT_EQ(t.f->EnemyScriptExtra[9], c.ScriptRuns ? 0 : 7);
        const std::vector<FRecordedCall> calls = Calls(t.f);
        // The call list is empty for a hidden enemy, so the size is tested before the first entry
        // is read.
        EXPECT_EQ(!calls.empty() && calls[0].Slot == "ShowBattleMessage", c.MessageShown);
        EXPECT_EQ(t.f->TurnStep, c.Step);
        EXPECT_EQ(t.f->TurnReturns[0], c.Return);
        EXPECT_EQ(t.f->TurnRunning, 1);
    }
}

TEST(TurnStepsTest, AHitEnemyWithACounterScriptTakesACounterTurn)
{
    FTurnFixture t;
    t.f.Place(4);
    t.f.Place(6);
    // Enemy arrays are indexed by slot minus 3: slot 6 is entry 3, and slot 4 is entry 1.
    t.f->AiHasCounter[3] = 1; // slot 6 counters, slot 4 does not
    // A member who cannot act goes directly to step 28, so the first frame is already the counter
    // round.
    t.f->Combatants[Member].StatusB() = 0x1000;
    t.Begin(Member);
    t.f->TargetMask = 0x0050; // slots 4 and 6

    EXPECT_TRUE(t.Frame());
    // Both enemies hit are marked, but only slot 6 has a counter script, so the round passes entry
    // 1 and stops at entry 3.
    EXPECT_EQ(t.f->EnemyHit, (std::array<std::uint8_t, EnemySlotCount>{0, 1, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(t.f->TurnLoop, 3);
    EXPECT_EQ(t.f->TurnSlot, 6);
    // The counter turn borrows ActingSlot for the enemy. It has to be given back to the member
    // afterwards, because the end of the turn still works on the one who began it.
    EXPECT_EQ(t.f->ActingSlot, 6);
    EXPECT_EQ(t.f->TurnStep, 23);
    // Step 7 resumes the round at the entry after TurnLoop, so no enemy counters twice. The round
    // is over when TurnLoop reaches 8, the number of enemy slots.
    EXPECT_EQ(t.f->TurnReturns[0], 7);
    EXPECT_EQ(t.f->Performances[0].Actor, 6);

    EXPECT_TRUE(t.Frame());
    EXPECT_EQ(Calls(t.f), (std::vector<FRecordedCall>{{"StartPlayback", {1, 6, 0, Member}}}));
    EXPECT_EQ(t.f->TurnStep, 25);
    t.f->TurnAnnounced = 1;
    EXPECT_TRUE(t.Frame()); // the round goes on past slot 6 and finds nobody else
    EXPECT_EQ(t.f->TurnLoop, 8);
    EXPECT_EQ(t.f->ActingSlot, Member);
    EXPECT_EQ(t.f->TurnStep, 14);
    EXPECT_EQ(t.f->TurnReturnDepth, 0);

    EXPECT_TRUE(t.Frame());
    EXPECT_EQ(Calls(t.f)[0], Hud(37, Member, 0));
    EXPECT_FALSE(t.Frame());
    EXPECT_EQ(t.f->FaultCode, 0);
}

TEST(TurnStepsTest, AnEventScriptGetsAPassAfterTheAction)
{
    for (const bool hasScript : {false, true})
    {
        SCOPED_TRACE(hasScript);
        FTurnFixture t;
        FEventScriptAssembler script;
        script.AddActor({0, 0});
        script.Op(13).Variable(0).Op(0); // one increment of variable 0, and the actor's end
        const FBytes bytes = script.Build();
        LoadEventScript(t.S(), bytes);
        t.f->Events.PassesLeft = 2; // a single pass
        // The script is loaded in both runs, so this flag alone decides whether the turn makes an
        // event pass.
        t.f->HasEventScript = hasScript ? 1 : 0;
        t.f->Combatants[Member].StatusB() = 0x1000;
        t.Begin(Member);

        EXPECT_TRUE(t.Frame());
        // With a script the pass takes a second frame: the first stops at step 26 with the actor
        // chosen, and the next runs its script and leaves step 26 for step 14.
        if (hasScript)
        {
            EXPECT_EQ(t.f->TurnStep, 26); // the pass has chosen its actor
            EXPECT_EQ(t.f->Events.Mode, BattleEventMode::Pass);
            EXPECT_TRUE(t.Frame());
        }
        EXPECT_EQ(t.f->Events.Mode, BattleEventMode::Idle);
        EXPECT_EQ(t.f->EventVariables[0], hasScript ? 1 : 0);
        EXPECT_EQ(t.f->TurnStep, 14);
        EXPECT_EQ(t.f->FaultCode, 0);
    }
}

TEST(TurnStepsTest, TheReturnStackHoldsFourSteps)
{
    FRulesFixture f;
    for (std::uint8_t i = 0; i < 4; ++i)
        EXPECT_TRUE(f->PushTurnStep(static_cast<std::uint8_t>(10 + i)));
    EXPECT_EQ(f->TurnReturns, (std::array<std::uint8_t, 4>{10, 11, 12, 13}));
    EXPECT_EQ(f->FaultCode, 0);
    // A refused push returns false and leaves the four stored steps and the depth as they were.
    EXPECT_FALSE(f->PushTurnStep(14));
    EXPECT_EQ(f->FaultCode, static_cast<std::uint8_t>(EBattleFault::StackOrRange));
    EXPECT_EQ(f->TurnReturnDepth, 4);
}

TEST(TurnStepsTest, StepsThatEndTheTurn)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Step;
        std::uint8_t Depth;
        EBattleFault Fault;
    };
    // The fields are set directly, without BeginTurn. Step 29 is still in use, so 30 is the first
    // past the table. Popping an empty stack is a quiet end of the turn, while overfilling it or
    // finding a depth above four is a fault.
    const FCase cases[] = {
        {"step 0", 0, 0, EBattleFault::None},
        {"a step past the table", 30, 1, EBattleFault::None},
        {"a pop from an empty stack", 21, 0, EBattleFault::None},
        {"a fifth push", 3, 4, EBattleFault::StackOrRange},
        {"a depth past the stack", 28, 5, EBattleFault::StackOrRange},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTurnFixture t;
        t.f->TurnRunning = 1;
        t.f->TurnStep = c.Step;
        t.f->TurnReturnDepth = c.Depth;
        EXPECT_FALSE(t.Frame());
        EXPECT_EQ(t.f->TurnRunning, 0);
        EXPECT_EQ(t.f->FaultCode, static_cast<std::uint8_t>(c.Fault));
    }
}

} // namespace
} // namespace Varnoth
