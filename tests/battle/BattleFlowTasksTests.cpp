// The flow task stack: waits, pushes past the fourth entry, unknown kinds, the run's answers, and the
// flow's own bodies and HUD commands.

#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;

// Test bodies: kind 1 pushes a wait of 1 and is done when it runs again; kind 2 yields forever; kind 3
// counts its runs in Arg and is done at once; kind 4 pushes a task of kind 2.
std::uint8_t PushesAWait(FBattleRulesState& state, FBattleFlowTask& task)
{
    if (task.State++ == 0)
        return state.PushFlowWait(1);
    return 1;
}
std::uint8_t YieldsForever(FBattleRulesState&, FBattleFlowTask& task)
{
    ++task.Arg;
    return 0;
}
std::uint8_t CountsAndEnds(FBattleRulesState&, FBattleFlowTask& task)
{
    ++task.Arg;
    return 1;
}
std::uint8_t PushesAYield(FBattleRulesState& state, FBattleFlowTask&)
{
    return state.PushFlowTask(2);
}

FFlowTaskTable TestBodies()
{
    FFlowTaskTable table{};
    table[1] = &PushesAWait;
    table[2] = &YieldsForever;
    table[3] = &CountsAndEnds;
    table[4] = &PushesAYield;
    return table;
}

TEST(BattleFlowTasksTest, ATaskPushingAWaitOfOneResumesOnTheNextRun)
{
    FRulesFixture f;
    const FFlowTaskTable bodies = TestBodies();
    f->StartMemberFlow(2, 1, bodies);
    EXPECT_EQ(f->Flow.FlowActor, 2);
    ASSERT_EQ(f->Flow.FlowDepth, 2);
    EXPECT_EQ(f->Flow.FlowTasks[1], (FBattleFlowTask{16, 0, 0})); // the wait yielded with its Arg now 0
    EXPECT_EQ(f->RunFlowTasks(bodies), 0);
    EXPECT_EQ(f->Flow.FlowDepth, 0); // the wait popped and the task below done within the run
    EXPECT_EQ(f->Flow.FlowTasks[0].State, 2);
}

TEST(BattleFlowTasksTest, AWaitOfNYieldsNTimes)
{
    for (const std::uint8_t frames : {0, 1, 5})
    {
        FRulesFixture f;
        const FFlowTaskTable bodies = TestBodies();
        f->Flow.FlowTasks[0] = {3, 0, 0};
        f->Flow.FlowDepth = 1;
        ASSERT_EQ(f->PushFlowWait(frames), 2);
        int yields = 0;
        while (f->RunFlowTasksWithChoice(8, bodies))
            ++yields;
        EXPECT_EQ(yields, frames);
        EXPECT_EQ(f->Flow.FlowTasks[0].Arg, 1); // the task below ran once, in the last run
        EXPECT_EQ(f->Flow.FlowChoice, 8);
    }
}

TEST(BattleFlowTasksTest, AFifthEntryIsNeverWritten)
{
    FRulesFixture f;
    const FFlowTaskTable bodies = TestBodies();
    f->Flow.FlowTasks = {{{3, 0, 0}, {3, 0, 0}, {3, 0, 0}, {4, 0, 0}}};
    f->Flow.FlowDepth = 4;
    const FBattleFlowBlock before = f->Flow;
    EXPECT_EQ(f->RunFlowTasks(bodies), 4); // the push failed: the run stops with four entries
    EXPECT_EQ(f->FaultCode, 17);
    EXPECT_EQ(f->Flow.FlowTasks, before.FlowTasks);
    EXPECT_EQ(f->Flow.FlowDepth, 4);
    EXPECT_FALSE(f->RunFlowTasksWithChoice(4, bodies)); // a fault also ends the flow

    FRulesFixture g;
    g->Flow.FlowDepth = 4;
    EXPECT_EQ(g->PushFlowWait(9), 0);
    EXPECT_EQ(g->PushFlowTask(1), 0);
    EXPECT_EQ(g->FaultCode, 17);

    // A depth that other rules wrote past the four is no entry to take.
    FRulesFixture h;
    h->Flow.FlowDepth = 9;
    EXPECT_EQ(h->RunFlowTasks(bodies), 9);
    EXPECT_EQ(h->FaultCode, 17);
}

TEST(BattleFlowTasksTest, UnknownKindsAreDroppedAndTheEntryBelowRuns)
{
    for (const std::uint8_t kind : {0, 5, 17, 255})
    {
        FRulesFixture f;
        const FFlowTaskTable bodies = TestBodies();
        f->Flow.FlowTasks[0] = {2, 0, 0};
        f->Flow.FlowTasks[1] = {kind, 3, 3};
        f->Flow.FlowDepth = 2;
        EXPECT_EQ(f->RunFlowTasks(bodies), 0) << int(kind);
        EXPECT_EQ(f->Flow.FlowDepth, 1);
        EXPECT_EQ(f->Flow.FlowTasks[0].Arg, 1); // kind 2 ran in the same call
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(BattleFlowTasksTest, TheRunsAnswers)
{
    FRulesFixture f;
    const FFlowTaskTable bodies = TestBodies();
    EXPECT_EQ(f->RunFlowTasks(bodies), 0); // an empty stack
    EXPECT_FALSE(f->RunFlowTasksWithChoice(3, bodies));
    f->StartMemberFlow(0, 3, bodies); // done at once
    EXPECT_FALSE(f->RunFlowTasksWithChoice(3, bodies));
    f->StartMemberFlow(0, 2, bodies);
    EXPECT_TRUE(f->RunFlowTasksWithChoice(3, bodies));
    EXPECT_EQ(f->Flow.FlowTasks[0].Arg, 2);
    EXPECT_TRUE(f->SetFlowResult(7));
    EXPECT_EQ(f->Flow.FlowResult, 7);
    f->FaultCode = 5;
    EXPECT_FALSE(f->RunFlowTasksWithChoice(3, bodies));
    EXPECT_EQ(f->Flow.FlowTasks[0].Arg, 2); // nothing runs once a fault is set
}

TEST(BattleFlowTasksTest, CharacterFoursRequestAndFollowUp)
{
    FRulesFixture f;
    f.LinkShow();
    f->StartMemberFlow(1, static_cast<std::uint8_t>(EBattleFlowTask::SpecialRequest));
    EXPECT_EQ(f.Show.Calls, (std::vector<FRecordedCall>{{"RunHudCommand", {30, 1, 0}}}));
    EXPECT_EQ(f->Flow.HudCommandPending, 0);
    EXPECT_FALSE(f->RunFlowTasksWithChoice(8));
    EXPECT_EQ(f->Flow.HudPanel, 5);
    EXPECT_EQ(f->Flow.HudCommandPending, 1);

    f.Show.Clear();
    f->StartMemberFlow(1, static_cast<std::uint8_t>(EBattleFlowTask::SpecialFollowUp));
    EXPECT_TRUE(f->RunFlowTasksWithChoice(8));
    EXPECT_EQ(f.Show.Calls, (std::vector<FRecordedCall>{{"RunHudCommand", {24, 1, 0}}}));
    EXPECT_FALSE(f->RunFlowTasksWithChoice(8)); // the third frame
    EXPECT_EQ(f.Show.Calls,
              (std::vector<FRecordedCall>{{"RunHudCommand", {24, 1, 0}}, {"RunHudCommand", {23, 1, 0}}}));
    EXPECT_EQ(f->Flow.HudCommandPending, 0);
}

TEST(BattleFlowTasksTest, FlushingThePendingCommandWithoutAShowStillClearsIt)
{
    FRulesFixture f;
    f->Flow.HudCommandPending = 1;
    f->FlushPendingShowCommand();
    EXPECT_EQ(f->Flow.HudCommandPending, 0);
    f.LinkShow();
    f->FlushPendingShowCommand();
    EXPECT_TRUE(f.Show.Calls.empty());
}

TEST(BattleFlowTasksTest, AnnouncingTheActiveMember)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t ActingSlot;
        std::uint8_t Character;
        std::uint8_t Quiet;
        std::uint8_t Pending;
        bool Result;
        std::vector<FRecordedCall> Calls;
    };
    const std::vector<FCase> cases = {
        {"a member", 1, 0, 0, 0, false, {{"RunHudCommand", {1, 1, 0}}}},
        {"character 4 with its command pending",
         2,
         4,
         0,
         1,
         true,
         {{"RunHudCommand", {1, 2, 0}}, {"RunHudCommand", {24, 2, 0}}}},
        {"character 4 with nothing pending", 2, 4, 0, 0, false, {{"RunHudCommand", {1, 2, 0}}}},
        {"a quiet start", 0, 4, 1, 1, false, {}},
        {"an enemy", 5, 4, 0, 1, false, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.LinkShow();
        f->ActingSlot = c.ActingSlot;
        if (c.ActingSlot < 3)
        {
            f->PartyMembers[c.ActingSlot] = c.Character;
            f->SlotRecords[c.ActingSlot].SlotInGear = 2;
        }
        f->Flow.QuietTurnStart = c.Quiet;
        f->Flow.HudCommandPending = c.Pending;
        EXPECT_EQ(f->AnnounceActiveMember(), c.Result);
        EXPECT_EQ(f->TurnAnnounced, 1);
        EXPECT_EQ(f.Show.Calls, c.Calls);
        if (c.ActingSlot < 3)
        {
            EXPECT_EQ(f->SlotRecords[c.ActingSlot].SlotInGear, c.Quiet ? 2 : 1); // boarded
        }
    }
}

} // namespace
} // namespace Varnoth
