// The technique chain: the learned techniques and their prices, the editor's moves, picks paid from the
// stored pool and taken back, target selection, and the walk that turns the chain into records, frame by
// frame as the flow runs it.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;
using Test::SevenBytes;

constexpr std::uint8_t Member = 0;
// Slot 4 gives the mask 1 << 4 = 0x10, and member 0 gives 0x01. The record and marker checks below
// are built from these two bits.
constexpr std::uint8_t Enemy = 4;
constexpr std::uint8_t ComboChain = static_cast<std::uint8_t>(EBattleFlowTask::ComboChain);
constexpr std::uint8_t ChooseTarget = static_cast<std::uint8_t>(EBattleFlowTask::ChooseTarget);
constexpr std::uint8_t Wait = static_cast<std::uint8_t>(EBattleFlowTask::Wait);
// Choice 8 moves nothing in the editor, so frames run with it advance the flow without touching
// the cursor or the chain.
constexpr std::uint8_t NoInput = 8;
constexpr std::uint8_t Confirm = 4;
constexpr std::uint8_t Cancel = 5;
// From a row this choice takes the cursor straight to 7, the done position after rows 0 to 6.
// Confirm there closes the chain instead of picking.
constexpr std::uint8_t ToDone = 6;

using FSeven = std::array<std::uint8_t, 7>;

// A recorded RunHudCommand call cut down to its three arguments. The defaulted equality lets a
// test compare whole sequences, so order and repeats count as well as content.
struct FHud
{
    std::int64_t Command = 0;
    std::int64_t A = 0;
    std::int64_t B = 0;

    friend bool operator==(const FHud&, const FHud&) = default;
};

// Party member 0 (character 0) on foot with its stored pool, the enemy in slot 4 its target.
struct FChainFixture
{
    // The pool goes into the slot's StoredPoints, which the flow copies to ChainPoints when the
    // chain opens. Tests that call EditChain directly skip that copy and set ChainPoints
    // themselves.
    explicit FChainFixture(std::uint16_t learned = 0, std::uint8_t pool = 0)
    {
        f.Place(Member).Hp = f->Combatants[Member].HpMax = 100;
        FCombatant& enemy = f.Place(Enemy);
        enemy.Hp = enemy.HpMax = 1000;
        // The member's own cell stays 0, so a cell of 2 after the walk can only have come from the
        // target.
        f->Slots[Enemy].Cell = 2;
        f.LinkShow();
        f->Flow.FlowActor = Member;
        // Tests that start the chain's task at state 8 never run target selection, so the walk
        // needs its target set here.
        f->Target[Member] = Enemy;
        f->SlotRecords[Member].StoredPoints = pool;
        // Technique 0 is bit 15 and technique 6 is bit 9: 0x8000 | 0x2000 teaches techniques 0 and
        // 2. The lower nine bits teach nothing.
        WriteStateWord(&f.Game, PartyRecordOffset(0, 0), learned);
    }

    // Technique j's price: byte 4 of Bytes19 of the member's ability j + 7.
    void Price(std::uint8_t technique, std::uint8_t cost) { f->Abilities[technique + 7u].Bytes19[4] = cost; }

    // The chain's flow started and run until the editor waits for its first input.
    void Open()
    {
        f->StartMemberFlow(Member, ComboChain);
        // The opening wait takes ten frames, so 20 is ample. The bound makes a flow that never
        // reaches the editor fail the assertion below instead of hanging the run.
        for (int frame = 0; frame < 20 && !AtEditor(); ++frame)
            f->RunFlowTasksWithChoice(NoInput);
        ASSERT_TRUE(AtEditor());
        f.Show.Clear();
    }

    // Depth 1 matters as much as state 3, because a wait or a target selection on top of the
    // chain's task takes the input first. EditChain leaves the task in state 5, but a full frame
    // carries it on, so after an ordinary edit this is true again.
    bool AtEditor()
    {
        const FBattleFlowBlock& flow = f->Flow;
        return flow.FlowDepth == 1 && flow.FlowTasks[0].Kind == ComboChain && flow.FlowTasks[0].State == 3;
    }

    // One frame with the choice.
    void Frame(std::uint8_t choice) { f->RunFlowTasksWithChoice(choice); }

    // Frames without input until the stack is empty or the chain's task reaches the state.
    void RunTo(std::uint8_t state)
    {
        // The state is tested before each frame, so nothing runs if it is already reached. Running
        // out of frames is not reported here, so callers must check the state or depth themselves.
        // Passing 255, as one test does, serves to run until the stack is empty.
        for (int frame = 0; frame < 40; ++frame)
        {
            const FBattleFlowBlock& flow = f->Flow;
            // While another task lies on top, the chain's own state does not count, even if it
            // already has the wanted value.
            if (flow.FlowDepth == 0 || (flow.FlowDepth == 1 && flow.FlowTasks[0].State == state))
                return;
            Frame(NoInput);
        }
    }

    // Calls to other slots are dropped, so the result shows the order of the HUD commands among
    // themselves but not against marking or playback calls.
    std::vector<FHud> Hud() const
    {
        std::vector<FHud> out;
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == "RunHudCommand")
                out.push_back({call.Arguments[0], call.Arguments[1], call.Arguments[2]});
        return out;
    }

    std::size_t CallsOf(const char* slot) const
    {
        std::size_t n = 0;
        for (const FRecordedCall& call : f.Show.Calls)
            n += call.Slot == slot ? 1 : 0;
        return n;
    }

    FRulesFixture f;
};

TEST(TechniqueChainTest, OpeningListsTheLearnedTechniquesWithTheirPrices)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Learned;
        FSeven Candidates;
        FSeven Costs;
    };
    // The masks read from the top bit down: 0x8000, 0x2000 and 0x0200 are techniques 0, 2 and 6,
    // which close up into rows 0, 1 and 2. The last case sets the nine bits below technique 6 and
    // must list nothing.
    const FCase cases[] = {
        {"nothing learned: an empty chain", 0x0000, SevenBytes({}), SevenBytes({})},
        {"learned ones close up in order", 0x8000 | 0x2000 | 0x0200, SevenBytes({0, 2, 6}),
         SevenBytes({10, 12, 16})},
        {"all seven", 0xFE00, SevenBytes({0, 1, 2, 3, 4, 5, 6}), SevenBytes({10, 11, 12, 13, 14, 15, 16})},
        {"bits past technique 6 are no technique", 0x01FF, SevenBytes({}), SevenBytes({})},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FChainFixture s(c.Learned, 9);
        // Each technique gets its own price, 10 + j, so a cost shows which technique it came from.
        // Row 1 of the second case is technique 2 and must cost 12, not 11.
        for (std::uint8_t j = 0; j < 7; ++j)
            s.Price(j, static_cast<std::uint8_t>(10 + j));
        // Set beforehand so that the 0 expected below proves the opening clears it.
        s.f->RingOpening = 1;
        s.f->StartMemberFlow(Member, ComboChain);

        // No frame has been run by hand yet: starting the flow alone must build the rows, copy the
        // pool, send the first two commands and push the wait.
        EXPECT_EQ(s.f->ChainCandidates, c.Candidates);
        EXPECT_EQ(s.f->ChainCosts, c.Costs);
        EXPECT_EQ(s.f->Chain, SevenBytes({}));
        EXPECT_EQ(s.f->ChainPoints, 9);
        EXPECT_EQ(s.f->ChainCount, 0);
        EXPECT_EQ(s.f->RingOpening, 0);
        EXPECT_EQ(s.Hud(), (std::vector<FHud>{{13, Member, 48}, {13, Member, 49}}));
        ASSERT_EQ(s.f->Flow.FlowDepth, 2);
        EXPECT_EQ(s.f->Flow.FlowTasks[1].Kind, Wait);

        // The wait yields ten frames, this one the first; the editor opens on the next and waits for input.
        for (int frame = 0; frame < 9; ++frame)
            s.Frame(NoInput);
        EXPECT_EQ(s.f->Flow.FlowDepth, 2);
        EXPECT_EQ(s.f->ChainShown, 0);
        s.f.Show.Clear();
        // The frame that ends the wait also opens the editor. There is no idle frame between them,
        // and the task is already waiting for input when it returns.
        s.Frame(NoInput);
        EXPECT_EQ(s.Hud(), (std::vector<FHud>{{27, Member, 0}, {8, Member, 0}, {28, Member, 0}}));
        EXPECT_EQ(s.f->Flow.HudPanel, 3);
        EXPECT_EQ(s.f->ChainShown, 1);
        EXPECT_TRUE(s.AtEditor());
        EXPECT_EQ(s.f->FaultCode, 0);
    }
}

TEST(TechniqueChainTest, EditorMovesTheCursor)
{
    struct FCase
    {
        std::uint8_t Cursor;
        std::uint8_t Choice;
        std::uint8_t Moved;
    };
    // Rows are 0 to 6 and 7 is the done position. A double step that would overshoot is dropped,
    // not shortened: choice 1 moves 5 to 7 but leaves 6 at 6, and choice 3 leaves 1 at 1. A cursor
    // of 200 is left as it is.
    const FCase cases[] = {
        {0, 0, 1}, {6, 0, 7},  {7, 0, 7},                              // down, up to 7
        {5, 1, 7}, {6, 1, 6},  {0, 1, 2},                              // two on while at most 5
        {1, 2, 0}, {0, 2, 0},  {7, 2, 6},                              // up, down to 0
        {2, 3, 0}, {1, 3, 1},  {7, 3, 5},                              // two back when above 1
        {3, 6, 7}, {0, 7, 7},  {3, 9, 7},   {3, 10, 7},                // straight to the done position
        {3, 8, 3}, {3, 11, 3}, {3, 255, 3}, {3, 4, 3},  {200, 0, 200}, // nothing; an empty row's pick
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cursor " << int{c.Cursor} << ", choice " << int{c.Choice});
        FChainFixture s;
        // With no candidates, Confirm on row 3 finds an empty row, so even the pick in the table
        // must leave the chain empty.
        s.f->ChainCandidates = SevenBytes({});
        s.f->ChainCursor = c.Cursor;
        s.f->Flow.FlowChoice = c.Choice;
        // EditChain is called on a local task, outside the flow, so its own result can be seen:
        // state 5 and a return of 1, whether or not the choice did anything.
        FBattleFlowTask task{ComboChain, 3, 0};
        EXPECT_EQ(s.f->EditChain(task, Member), 1);
        EXPECT_EQ(s.f->ChainCursor, c.Moved);
        EXPECT_EQ(task.State, 5);
        EXPECT_EQ(s.f->ChainResult, 0);
        EXPECT_EQ(s.f->ChainCount, 0);
        EXPECT_TRUE(s.f.Show.Calls.empty());
    }
}

// The steps share one fixture and build on each other, so their order matters. Points run 5, 2
// after the pick at 3, 0 after the pick at 2, back to 2, then back to 5.
TEST(TechniqueChainTest, PicksArePaidFromThePoolAndTakenBack)
{
    FChainFixture s;
    s.f->ChainPoints = 5;
    s.f->ChainCount = 0;
    s.f->ChainCandidates = SevenBytes({0, 2, 5});
    s.f->ChainCosts = SevenBytes({3, 2, 6});
    s.f->Chain = SevenBytes({});
    s.f->ChainRows = SevenBytes({});
    struct FStep
    {
        const char* Name;
        std::uint8_t Cursor;
        std::uint8_t Choice;
        std::uint8_t Points;
        FSeven Chain;
        FSeven Rows;
        std::uint8_t Result;
    };
    // Chain holds technique numbers and ChainRows the rows they were picked from: row 1 lists
    // technique 2, so two picks give {0, 2} and {0, 1}. Cancel takes back the latest pick wherever
    // the cursor stands, and with an empty chain it sets ChainResult to 2.
    const FStep steps[] = {
        {"pick row 0", 0, Confirm, 2, SevenBytes({0}), SevenBytes({0}), 0},
        {"a price above the points is refused", 2, Confirm, 2, SevenBytes({0}), SevenBytes({0}), 0},
        {"an empty row is refused", 3, Confirm, 2, SevenBytes({0}), SevenBytes({0}), 0},
        {"pick row 1 with the last two points", 1, Confirm, 0, SevenBytes({0, 2}), SevenBytes({0, 1}), 0},
        {"no points left", 1, Confirm, 0, SevenBytes({0, 2}), SevenBytes({0, 1}), 0},
        {"take row 1 back", 4, Cancel, 2, SevenBytes({0}), SevenBytes({0}), 0},
        {"row 0 again costs 3 of the 2 left", 0, Confirm, 2, SevenBytes({0}), SevenBytes({0}), 0},
        {"take row 0 back", 6, Cancel, 5, SevenBytes({}), SevenBytes({}), 0},
        {"nothing to take back leaves", 6, Cancel, 5, SevenBytes({}), SevenBytes({}), 2},
    };
    for (const FStep& step : steps)
    {
        SCOPED_TRACE(step.Name);
        s.f->ChainCursor = step.Cursor;
        s.f->Flow.FlowChoice = step.Choice;
        FBattleFlowTask task{ComboChain, 3, 0};
        EXPECT_EQ(s.f->EditChain(task, Member), 1);
        EXPECT_EQ(task.State, 5);
        EXPECT_EQ(s.f->ChainCursor, step.Cursor);
        EXPECT_EQ(s.f->ChainPoints, step.Points);
        EXPECT_EQ(s.f->Chain, step.Chain);
        EXPECT_EQ(s.f->ChainRows, step.Rows);
        EXPECT_EQ(s.f->ChainResult, step.Result);
    }
    // Refusals are silent.
    EXPECT_TRUE(s.f.Show.Calls.empty());
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(TechniqueChainTest, AChainHoldsSevenAtMost)
{
    FChainFixture s;
    // Seven picks at 2 points leave 20 - 14 = 6, so the eighth is still affordable and only the
    // length limit can refuse it. The same row may be picked again and again.
    s.f->ChainPoints = 20;
    s.f->ChainCandidates = SevenBytes({3});
    s.f->ChainCosts = SevenBytes({2});
    s.f->Chain = SevenBytes({});
    s.f->ChainRows = SevenBytes({});
    s.f->Flow.FlowChoice = Confirm;
    FBattleFlowTask task{ComboChain, 3, 0};
    for (int pick = 0; pick < 8; ++pick)
        s.f->EditChain(task, Member);
    EXPECT_EQ(s.f->ChainCount, 7);
    EXPECT_EQ(s.f->ChainPoints, 6);
    EXPECT_EQ(s.f->Chain, (FSeven{3, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(s.f->ChainChosenCosts, (FSeven{2, 2, 2, 2, 2, 2, 2}));

    // A count no editor gives is refused, not read past the chain.
    s.f->ChainCount = 9;
    // Cancel has to look up the last entry's price by the count. With a count of 9 it must raise
    // the fault and refund nothing, so the points stay at 6.
    s.f->Flow.FlowChoice = Cancel;
    s.f->EditChain(task, Member);
    EXPECT_EQ(s.f->FaultCode, 17);
    EXPECT_EQ(s.f->ChainPoints, 6);
}

TEST(TechniqueChainTest, LeavingWithNothingChosenReturnsToTheRing)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Learned;
        std::vector<std::uint8_t> Choices;
    };
    const FCase cases[] = {
        {"nothing learned, confirm at the done position", 0x0000, {ToDone, Confirm}},
        {"nothing learned, confirm on a row first", 0x0000, {Confirm, ToDone, Confirm}},
        {"learned but nothing chosen, cancel", 0x8000, {Cancel}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FChainFixture s(c.Learned, 7);
        s.Open();
        // Every choice but the last must keep the editor open. Only the last one leaves, and it is
        // run apart so that the recorded commands start with it.
        for (std::size_t i = 0; i + 1 < c.Choices.size(); ++i)
        {
            s.Frame(c.Choices[i]);
            EXPECT_TRUE(s.AtEditor());
        }
        s.f.Show.Clear();
        s.Frame(c.Choices.back());
        EXPECT_EQ(s.f->ChainResult, 2);
        EXPECT_EQ(s.f->Flow.HudPanel, 0);
        s.RunTo(255);
        EXPECT_EQ(s.f->Flow.FlowDepth, 0);
        EXPECT_EQ(s.Hud(),
                  (std::vector<FHud>{
                      {29, Member, 0}, {24, Member, 0}, {24, Member, 1}, {23, Member, 0}, {9, Member, 0}}));
        // Leaving without a chain hands control back to the ring. The stored pool keeps its 7
        // points, no playback starts and the combo does not count as finished.
        EXPECT_EQ(s.f->RingOpening, 1);
        EXPECT_EQ(s.f->RingShown, 255);
        EXPECT_EQ(s.f->SlotRecords[Member].StoredPoints, 7);
        EXPECT_EQ(s.CallsOf("StartPlayback"), 0u);
        EXPECT_EQ(s.f->ComboFinished, 0);
        EXPECT_EQ(s.f->FaultCode, 0);
    }
}

// Techniques 0 and 2 learned at 3 and 4 points, a pool of 10: both chosen, then the done position.
void ChooseBothAndConfirm(FChainFixture& s)
{
    // Technique 0 is row 0 and technique 2 closes up to row 1. The picks take the points from 10
    // to 7 and then to 3.
    s.Price(0, 3);
    s.Price(2, 4);
    s.Open();
    // The plain 0, one row down, is spelled as a std::uint8_t because a braced list in a range-for
    // needs one element type. An int among the constants would not compile.
    for (const std::uint8_t choice : {Confirm, std::uint8_t{0}, Confirm, ToDone})
    {
        s.Frame(choice);
        // A failed assertion returns from this helper only, not from the test that called it, so
        // the callers check the flow's depth again.
        ASSERT_TRUE(s.AtEditor());
    }
    s.f.Show.Clear();
    s.Frame(Confirm);
}

TEST(TechniqueChainTest, ConfirmedChainSpendsThePoolAndActs)
{
    FChainFixture s(0x8000 | 0x2000, 10);
    s.f->TurnOrder.fill(255);
    ChooseBothAndConfirm(s);

    // Target selection among the enemies, every valid enemy a candidate.
    ASSERT_EQ(s.f->Flow.FlowDepth, 2);
    EXPECT_EQ(s.f->Flow.FlowTasks[1].Kind, ChooseTarget);
    EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 4);
    EXPECT_EQ(s.f->TargetFlags, 0x1000);
    EXPECT_EQ(s.f->TargetActor, Member);
    EXPECT_EQ(s.f->TargetAllEnemies, 1);
    EXPECT_EQ(s.f->Flow.HudPanel, 0);
    const std::vector<FHud> hud = s.Hud();
    ASSERT_GE(hud.size(), 2u);
    EXPECT_EQ(hud[0], (FHud{20, Member, 3}));
    EXPECT_EQ(hud[1], (FHud{22, Member, 0}));
    // The confirming frame also builds the candidate list, so the cursor is already on the enemy.
    // The Confirm that closed the editor is not taken for the target as well, since the selection
    // is still on the stack.
    ASSERT_EQ(s.f->TargetCursor, Enemy);

    // The target confirmed: the pool keeps what the chain left, and the closing frames follow.
    s.f.Show.Clear();
    s.Frame(Confirm);
    // The stored pool is written only once the target is confirmed: 10 - 3 - 4 = 3. Until then the
    // price is taken from ChainPoints alone, which is why a cancelled target costs nothing.
    EXPECT_EQ(s.f->SlotRecords[Member].StoredPoints, 3);
    EXPECT_EQ(s.f->ChainResult, 1);
    // A busy show holds the chain in state 8, so the test can look at the flow between the start
    // of the playback and the recording.
    s.f.Show.Performing = true;
    s.RunTo(8);
    ASSERT_EQ(s.f->Flow.FlowTasks[0].State, 8);
    // Target selection's own direction command aside.
    std::vector<FHud> closing = s.Hud();
    // The only candidate has no neighbour in any direction, so its direction mask is 0 and this
    // exact command is the one to drop.
    std::erase(closing, FHud{10, Member, 0});
    ASSERT_GE(closing.size(), 7u);
    EXPECT_EQ(std::vector<FHud>(closing.begin(), closing.begin() + 7), (std::vector<FHud>{{6, Member, 0},
                                                                                          {29, Member, 0},
                                                                                          {24, Member, 0},
                                                                                          {24, Member, 1},
                                                                                          {23, Member, 0},
                                                                                          {9, Member, 0},
                                                                                          {5, Member, 0}}));
    EXPECT_EQ(s.f->Target[Member], Enemy);
    EXPECT_EQ(s.f->MemberActing, 1);
    EXPECT_EQ(s.f->SoundAllowed, 0);
    EXPECT_EQ(s.CallsOf("StartPlayback"), 1u);

    // Busy: nothing is recorded yet.
    s.Frame(NoInput);
    EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 8);
    EXPECT_EQ(s.f->PerformanceCount, 0);

    s.f.Show.Performing = false;
    s.Frame(NoInput);
    EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 9);
    ASSERT_EQ(s.f->PerformanceCount, 2);
    // A technique's record kind is its number plus 7: technique 0 gives 7 and technique 2 gives 9.
    // The end record, kind 254, stands just past the last one and is not included in
    // PerformanceCount.
    EXPECT_EQ(s.f->Performances[0].Kind, 7);
    EXPECT_EQ(s.f->Performances[1].Kind, 9);
    EXPECT_EQ(s.f->Performances[2].Kind, 254);

    // The turn announced: the attack input is over.
    s.Frame(NoInput);
    // State 9 waits for TurnAnnounced. A frame without it leaves the task on the stack, and the
    // first frame with it ends the flow.
    EXPECT_EQ(s.f->Flow.FlowDepth, 1);
    s.f->TurnAnnounced = 1;
    s.Frame(NoInput);
    EXPECT_EQ(s.f->Flow.FlowDepth, 0);
    EXPECT_EQ(s.f->ComboFinished, 1);
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(TechniqueChainTest, CancelledTargetReturnsToTheEditor)
{
    FChainFixture s(0x8000 | 0x2000, 10);
    ChooseBothAndConfirm(s);
    ASSERT_EQ(s.f->Flow.FlowDepth, 2);
    s.f.Show.Clear();
    s.Frame(Cancel);

    EXPECT_TRUE(s.AtEditor());
    EXPECT_EQ(s.f->ChainResult, 0);
    EXPECT_EQ(s.f->ChainCount, 2);
    EXPECT_EQ(s.f->ChainPoints, 3);
    EXPECT_EQ(s.f->SlotRecords[Member].StoredPoints, 10);
    EXPECT_EQ(s.f->Flow.HudPanel, 3);
    const std::vector<FRecordedCall>& calls = s.f.Show.Calls;
    // Only the last five calls are compared, since the selection's own marking comes before them.
    // FrameCombatants gets the member and the target, 0x11, while MarkTargets gets the target
    // alone, 0x10.
    const std::vector<FRecordedCall> tail(calls.end() - 5, calls.end());
    EXPECT_EQ(tail, (std::vector<FRecordedCall>{{"RunHudCommand", {9, Member, 0}},
                                                {"RunHudCommand", {21, Member, 3}},
                                                {"FrameCombatants", {(1 << Member) | (1 << Enemy)}},
                                                {"MarkTargets", {1 << Enemy}},
                                                {"RunHudCommand", {28, Member, 0}}}));

    // The editor goes on: a take-back returns the second technique's price.
    s.Frame(Cancel);
    EXPECT_EQ(s.f->ChainCount, 1);
    // The second technique cost 4, so the 3 points left become 7.
    EXPECT_EQ(s.f->ChainPoints, 7);
    EXPECT_EQ(s.f->FaultCode, 0);
}

// The walk of state 8 alone, with the playback already started and the show busy for one frame.
TEST(TechniqueChainTest, WalkRecordsTheChainOrStopsAtAFullList)
{
    struct FCase
    {
        const char* Name;
        bool Counters;
        std::uint8_t FirstRecord;
        FSeven Chain;
        std::vector<std::uint8_t> Kinds; // from FirstRecord on
        bool Closed;
        std::uint8_t Fault;
    };
    // The list holds 32 records. Starting at 30, techniques 0 and 2 take places 30 and 31, and
    // technique 1 finds none and raises fault 16. In the first case 255 is a gap and not an end:
    // the walk goes on past it to technique 6, kind 13.
    const FCase cases[] = {
        {"the chain in order, empty entries skipped",
         false,
         0,
         {2, 255, 0, 255, 255, 255, 6},
         {9, 7, 13},
         true,
         0},
        {"a countering target's record first", true, 0, SevenBytes({1, 4}), {243, 8, 11}, true, 0},
        {"the list fills on the second technique", false, 30, SevenBytes({0, 2, 1}), {7, 9}, false, 16},
        {"the counter record takes the last place", true, 31, SevenBytes({0}), {243}, false, 16},
        {"an empty chain closes at once", false, 0, SevenBytes({}), {}, true, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FChainFixture s;
        if (c.Counters)
            s.f->Combatants[Enemy].Char52 = 0x0800;
        s.f->Chain = c.Chain;
        s.f->PerformanceCount = c.FirstRecord;
        // Set so that the 0 expected after the walk proves it was cleared, on a full list too.
        s.f->AttackMoved = 1;
        s.f.Show.Performing = true;
        s.f->Flow.FlowTasks[0] = {ComboChain, 8, 0};
        s.f->Flow.FlowDepth = 1;

        s.Frame(NoInput);
        EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 8);
        EXPECT_EQ(s.f->PerformanceCount, c.FirstRecord);

        s.f.Show.Performing = false;
        // The whole chain is recorded in this one frame, and the task moves on to state 9 even
        // when the list runs full.
        s.Frame(NoInput);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
        EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 9);
        EXPECT_EQ(s.f->AttackMoved, 0);
        ASSERT_EQ(s.f->PerformanceCount, c.FirstRecord + c.Kinds.size());
        for (std::size_t i = 0; i < c.Kinds.size(); ++i)
        {
            const FPerformanceRecord& r = s.f->Performances[c.FirstRecord + i];
            EXPECT_EQ(r.Kind, c.Kinds[i]) << "record " << c.FirstRecord + i;
            EXPECT_EQ(r.Actor, Member);
            // This holds for the counter record as well, because the countering enemy is the
            // chain's only target.
            EXPECT_EQ(r.TargetBits, 1u << Enemy);
        }
        // The closing calls: the end record and the step to the target's cell.
        if (c.Closed)
        {
            EXPECT_EQ(s.f->Performances[s.f->PerformanceCount].Kind, 254);
            EXPECT_EQ(s.f->Slots[Member].Cell, 2);
            EXPECT_EQ(s.f->SoundAllowed, 0);
        }
        else
        {
            // A full list skips the closing steps: the member stays in its cell and the sound flag
            // keeps its value.
            EXPECT_EQ(s.f->Slots[Member].Cell, 0);
            EXPECT_EQ(s.f->SoundAllowed, 1);
        }
    }
}

TEST(TechniqueChainTest, BadSlotsAreFaults)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Actor;
        std::uint8_t State;
        std::uint8_t Target;
        FSeven Chain;
        std::uint8_t Fault;
    };
    // Each case starts the task in the state that reads the bad value: state 7 takes the target
    // from the cursor, state 8 from the member's Target entry. Techniques end at 6, so a chain
    // entry of 7 is the first invalid one.
    const FCase cases[] = {
        {"an actor past the party", 3, 0, Enemy, SevenBytes({}), 11},
        {"a chain target past slot 10", Member, 8, 11, SevenBytes({0}), 11},
        {"a target cursor of none", Member, 7, 255, SevenBytes({0}), 11},
        {"a chain entry that is no technique", Member, 8, Enemy, SevenBytes({7}), 4},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FChainFixture s;
        s.f->Flow.FlowActor = c.Actor;
        s.f->Target[Member] = c.Target;
        s.f->TargetCursor = c.Target;
        // A ChainResult of 1 is what a confirmed target leaves, so state 7 goes on to use the
        // cursor.
        s.f->ChainResult = 1;
        s.f->Chain = c.Chain;
        s.f->Flow.FlowTasks[0] = {ComboChain, c.State, 0};
        s.f->Flow.FlowDepth = 1;
        s.Frame(NoInput);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
        EXPECT_EQ(s.f->PerformanceCount, 0);
    }
}

} // namespace
} // namespace Varnoth
