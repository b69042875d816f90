// The ether, item and gear special lists: the ether records, the list cursor and its scroll, the HUD
// frames of each list, the entries they refuse, and a choice handed to target selection and then to the
// task that carries it out.

#include "core/base/Bytes.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;

// Frame passes this when no button is pressed. MoveListCursor leaves position, row, mode and
// result alone for it, so waiting frames can't move the cursor by accident.
constexpr std::uint8_t NoChoice = 255;
constexpr std::uint8_t Member = 1; // slot 1, so that the record numbers depend on the slot
// Lies outside the party slots 0 to 2 and shows up in the combatant masks as 1 << 4 = 16.
constexpr std::uint8_t Enemy = 4;

// Party-record words of the learned entries.
constexpr std::size_t FootEthersWord = 2;
// Like the other two, a byte offset into the party record, not a word index: SetPartyWord adds it
// to data(). Within each word entry k is bit 0x8000 >> k, so entry 0 is the top bit.
constexpr std::size_t GearEthersWord = 6;
constexpr std::size_t SpecialsWord = 26;

// Gives the number that both indexes the task table and is stored in a task's Kind, so one
// conversion serves replacing a body and checking what is on the stack.
std::uint8_t KindOf(EBattleFlowTask kind)
{
    return static_cast<std::uint8_t>(kind);
}

// Record number of ether k on foot: each slot has a block of 38 records with its ethers starting
// at 22. For slot 1, ether 5 is 38 + 22 + 5 = 65.
std::size_t FootEther(std::size_t k)
{
    return 38 * Member + 22 + k;
}
// The gear blocks begin at 114 = 3 * 38, after the three foot blocks, and take 42 records per
// slot. For slot 1, gear ether 3 is 114 + 42 + 21 + 3 = 180.
std::size_t GearEther(std::size_t k)
{
    return 114 + 42 * Member + 21 + k;
}
// The specials follow the sixteen gear ethers of the same block, since 21 + 16 = 37. Special 2 of
// slot 1 is record 195, which is also entry 18 counted from the first gear ether.
std::size_t Special(std::size_t k)
{
    return 114 + 42 * Member + 37 + k;
}

// Target selection as the lists see it: it yields on its first frame, then a choice 4 confirms (flow
// result 1) and a choice 5 cancels (0).
std::uint8_t AnswerTarget(FBattleRulesState& s, FBattleFlowTask& task)
{
    // A pushed task already runs in the frame that pushes it, while the choice 4 that picked the
    // entry is still current. Without this first yield that same 4 would confirm the target at
    // once.
    if (task.State == 0)
    {
        task.State = 1;
        return 0;
    }
    // Any other choice, NoChoice included, keeps the selection on the stack.
    if (s.Flow.FlowChoice != 4 && s.Flow.FlowChoice != 5)
        return 0;
    // The result has to be set before the task returns 1 and leaves the stack, because the list
    // below reads it to decide between paying for the entry and going back to its wait.
    s.SetFlowResult(s.Flow.FlowChoice == 4 ? 1 : 0);
    return 1;
}

// The tasks that carry a choice out stay on the stack, so that a test sees them pushed.
std::uint8_t StayPushed(FBattleRulesState&, FBattleFlowTask&)
{
    // Returning 0 means not finished, so the task remains on top and RunOut stops on it.
    return 0;
}

// Starts from a copy of the standard table, so the lists and their waits run their real bodies.
// Only target selection and the two tasks that use a choice are replaced, which keeps damage and
// item effects out of these tests.
FFlowTaskTable ListBodies()
{
    FFlowTaskTable bodies = StandardFlowTasks();
    bodies[KindOf(EBattleFlowTask::ChooseTarget)] = &AnswerTarget;
    bodies[KindOf(EBattleFlowTask::UseEther)] = &StayPushed;
    bodies[KindOf(EBattleFlowTask::UseItem)] = &StayPushed;
    return bodies;
}

// The first three arguments of one recorded RunHudCommand call. In the lists' calls A is the
// member's slot, so 1 throughout these tests.
struct FHud
{
    std::int64_t Command;
    std::int64_t A;
    std::int64_t B;

    // Lets whole vectors of commands be compared with EXPECT_EQ, so that order and number of
    // commands are checked along with their values.
    friend bool operator==(const FHud&, const FHud&) = default;
};

// Found by googletest when it prints a failed comparison; without it the commands would appear as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const FHud& h)
{
    return out << "{" << h.Command << ", " << h.A << ", " << h.B << "}";
}

// A rules state with the member (slot 1) aiming at an enemy, the show linked and a program whose command
// mask k is bit k.
class FListFixture
{
  public:
    // Program is handed over by address and Show records the calls, so both have to be in place
    // before a list starts. Every target is first set to 255, meaning none, and then only the
    // member gets one. With mask k equal to bit k, a CommandBits value of 1 << 13 meets mask 13
    // and no other.
    FListFixture()
    {
        F.LinkShow();
        F->Program = &Program;
        F.Place(Member);
        F.Place(Enemy);
        F->Target.fill(255);
        F->Target[Member] = Enemy;
        for (std::size_t k = 0; k < FBattleProgram::Words16Count; ++k)
            StoreU16Le(Program.Record().data() + FBattleProgram::Words16At + 2 * k,
                       static_cast<std::uint16_t>(1u << k));
    }

    // Goes through PartyMembers to find the record, because the party record belongs to the
    // character in the slot and not to the slot number itself.
    void SetPartyWord(std::size_t offset, std::uint16_t value)
    {
        StoreU16Le(Test::PartyRecordOf(F.Game, F->PartyMembers[Member]).data() + offset, value);
    }
    // One frame as the input wait gives it: the scroll steps, then the flow runs with the choice.
    bool Frame(std::uint8_t choice)
    {
        // The step comes before the flow, so a list compares a scroll value that has already moved
        // this frame. The mode a choice sets therefore takes effect only from the next frame on,
        // which the frame counts of the scroll test rely on.
        F->StepListScroll();
        return F->RunFlowTasksWithChoice(choice, Bodies);
    }
    // Starts the list and runs frames without a choice until it waits for one; the frames after the start.
    int Open(EBattleFlowTask kind)
    {
        // The start already runs the list's first step, so HUD commands can be recorded before the
        // first Frame. Changes to Bodies, party words or gear state that the opening depends on
        // have to be made before this call.
        F->StartMemberFlow(Member, KindOf(kind), Bodies);
        int frames = 0;
        // State 4 is the wait for a choice. The depth is checked too, because while a list opens
        // it can have a wait task pushed above it.
        while (F->Flow.FlowDepth != 1 || List().State != 4)
        {
            // The bound turns a list that never opens into a test failure instead of an endless
            // loop.
            if (++frames > 20)
            {
                ADD_FAILURE() << "the list did not open";
                break;
            }
            Frame(NoChoice);
        }
        return frames;
    }
    // Frames without a choice until the flow is empty or a task other than a wait is pushed over the
    // list; their number.
    int RunOut()
    {
        // Depth 1 means the list is alone and still working; a wait on top is run through. An
        // empty stack or any other task ends the loop. Reaching the limit of 20 reports nothing
        // here, so callers check the depth or the count afterwards.
        int frames = 0;
        while (F->Flow.FlowDepth != 0 && frames < 20 &&
               (F->Flow.FlowDepth == 1 || TopKind() == KindOf(EBattleFlowTask::Wait)))
        {
            Frame(NoChoice);
            ++frames;
        }
        return frames;
    }

    // The list is the bottom entry of the stack, and stays there while target selection, a wait or
    // the use of the choice runs above it.
    FBattleFlowTask& List() { return F->Flow.FlowTasks[0]; }
    // Needs a stack that is not empty, since it indexes with FlowDepth - 1. RunOut tests the depth
    // first for that reason.
    std::uint8_t TopKind() { return F->Flow.FlowTasks[F->Flow.FlowDepth - 1].Kind; }

    // Keeps the recorded order and drops all other show calls. Calls accumulate until
    // Show.Clear(), so a test clears before the frame it wants to look at. A call with fewer than
    // three arguments throws from at().
    std::vector<FHud> Hud() const
    {
        std::vector<FHud> commands;
        for (const FRecordedCall& call : F.Show.Calls)
            if (call.Slot == "RunHudCommand")
                commands.push_back({call.Arguments.at(0), call.Arguments.at(1), call.Arguments.at(2)});
        return commands;
    }
    // Returns only the first argument of each call to the named slot: the effect number for
    // PlayEffect, the combatant mask for FrameCombatants and MarkTargets. An empty result means
    // the slot was not called.
    std::vector<std::int64_t> Calls(const char* slot) const
    {
        std::vector<std::int64_t> values;
        for (const FRecordedCall& call : F.Show.Calls)
            if (call.Slot == slot)
                values.push_back(call.Arguments.at(0));
        return values;
    }

    // F-> reaches the rules state, while F. reaches the fixture's own helpers and the recorded
    // Show.
    FRulesFixture F;
    FBattleProgram Program;
    // Each fixture owns its copy of the table, so a test can put another body in before Open
    // without affecting the next case.
    FFlowTaskTable Bodies = ListBodies();
};

// --- Records, the cursor and the scroll step -----------------------------------------------------------

TEST(BattleListsTest, EtherRecordsLieInTheMembersListsAndRejectedNumbersFault)
{
    // Fault 4 stands for an index past the list and 11 for a slot that is no party member. Either
    // way the call still returns a record, the empty one.
    struct FCase
    {
        std::uint8_t Slot;
        bool InGear;
        std::uint32_t Index;
        std::uint16_t Record; // 0: the empty record
        std::uint8_t Fault;
    };
    // On foot slot 1, index 15 gives 38 + 22 + 15 = 75; in the gear slot 2, index 15 gives 114 +
    // 84 + 21 + 15 = 234. Index 0xFFFFFFFF shows that the range is checked before the offset is
    // added: in 32 bits 21 + 0xFFFFFFFF wraps to 20 and would yield record 134.
    const std::vector<FCase> cases = {
        {0, false, 0, 22, 0},  {1, false, 15, 75, 0},       {2, false, 3, 101, 0}, {0, true, 0, 135, 0},
        {2, true, 15, 234, 0}, {1, false, 16, 0, 4}, // past the sixteen ethers: another member's record
        {1, true, 16, 0, 4},   {0, true, 0xFFFFFFFF, 0, 4}, {3, false, 0, 0, 11},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "slot " << int{c.Slot} << " index " << c.Index);
        FRulesFixture f;
        // Each record carries its own number in Word2, so the record returned can be identified by
        // reading that field.
        for (std::size_t n = 0; n < f->Abilities.size(); ++n)
            f->Abilities[n].Word2 = static_cast<std::uint16_t>(n);
        f.SetInGear(c.Slot, c.InGear);
        EXPECT_EQ(f->EtherRecord(c.Slot, c.Index).Word2, c.Record);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }
}

// The selected entry is Pos + 2 * Row, as rows hold two entries. Choice 0 goes one entry on, 1 a
// row on, 2 one entry back and 3 a row back. At an edge only ListScrollMode is set and the cursor
// stays; moving Row is left to the list, so ToRow equals Row in every case.
TEST(BattleListsTest, TheCursorMovesWithinItsWindowAndStartsAScrollAtItsEdges)
{
    struct FCase
    {
        std::uint8_t Window;
        std::uint8_t Count;
        std::uint8_t Pos;
        std::uint8_t Row;
        std::uint8_t Choice;
        std::uint8_t ToPos;
        std::uint8_t ToRow;
        std::uint8_t Mode;
        std::uint8_t Result;
    };
    // Whether a scroll starts depends on the entry it would reach. With 16 ethers, position 11 in
    // row 2 is entry 11 + 4 = 15 and has no successor; position 10 in row 2 is entry 14, and 14 +
    // 2 = 16 is already past the end.
    const std::vector<FCase> cases = {
        // The ethers: 12 of 16 shown.
        {12, 16, 0, 0, 0, 1, 0, 0, 2},
        {12, 16, 11, 0, 0, 11, 0, 1, 2}, // the window's end: scroll one entry on
        {12, 16, 11, 2, 0, 11, 2, 0, 2}, // the last entry
        {12, 16, 9, 0, 1, 11, 0, 0, 2},
        {12, 16, 10, 0, 1, 10, 0, 3, 2}, // past the window: scroll a row on
        {12, 16, 11, 1, 1, 11, 1, 3, 2}, // entry 13: entry 15 still follows
        {12, 16, 10, 2, 1, 10, 2, 0, 2}, // entry 14: only one entry follows
        {12, 16, 3, 0, 2, 2, 0, 0, 2},
        {12, 16, 0, 0, 2, 0, 0, 0, 2}, // entry 0
        {12, 16, 0, 1, 2, 0, 1, 2, 2}, // the window's start with a row above: scroll one entry back
        {12, 16, 2, 0, 3, 0, 0, 0, 2},
        {12, 16, 1, 0, 3, 1, 0, 0, 2}, // only one entry precedes
        {12, 16, 1, 1, 3, 1, 1, 4, 2}, // scroll a row back
        {12, 16, 5, 1, 5, 5, 1, 0, 0}, // cancel
        {12, 16, 5, 1, 4, 5, 1, 0, 2}, // the confirm is the list's own
        {12, 16, 5, 1, 255, 5, 1, 0, 2},
        // The items: 16 of 48 shown.
        {16, 48, 14, 0, 0, 15, 0, 0, 2},
        {16, 48, 15, 0, 0, 15, 0, 1, 2},
        {16, 48, 15, 16, 0, 15, 16, 0, 2}, // entry 47
        {16, 48, 13, 15, 1, 15, 15, 0, 2},
        {16, 48, 14, 0, 1, 14, 0, 3, 2},
        {16, 48, 14, 16, 1, 14, 16, 0, 2}, // entry 46
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "window " << int{c.Window} << " at " << int{c.Pos} << "+2x"
                                        << int{c.Row} << " choice " << int{c.Choice});
        FRulesFixture f;
        f->ListPos = c.Pos;
        f->ListRow = c.Row;
        // Starts at 2, the value of a list still open, so the 0 written by a cancel stands out and
        // a move that touches the result by mistake is caught.
        f->ListResult = 2;
        f->Flow.FlowChoice = c.Choice;
        f->MoveListCursor(c.Window, c.Count);
        EXPECT_EQ(f->ListPos, c.ToPos);
        EXPECT_EQ(f->ListRow, c.ToRow);
        EXPECT_EQ(f->ListScrollMode, c.Mode);
        EXPECT_EQ(f->ListResult, c.Result);
    }
}

// Modes 1 and 3 count up, 2 and 4 count down, and 0 or an unknown mode changes nothing. The value
// is 16 bits wide and wraps: a step down from 0 gives 0xFFFF, which happens in play when the ether
// list scrolls back to row 0.
TEST(BattleListsTest, TheScrollStepFollowsTheModeAndWraps)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::uint16_t From;
        std::uint16_t To;
    };
    for (const FCase c : {FCase{0, 5, 5}, FCase{1, 5, 6}, FCase{3, 5, 6}, FCase{2, 5, 4}, FCase{4, 5, 4},
                          FCase{5, 5, 5}, FCase{2, 0, 0xFFFF}, FCase{1, 0xFFFF, 0}})
    {
        FRulesFixture f;
        f->ListScrollMode = c.Mode;
        f->ListScroll = c.From;
        f->StepListScroll();
        EXPECT_EQ(f->ListScroll, c.To) << "mode " << int{c.Mode};
    }
}

// --- The frames of each list -------------------------------------------------------------------------

TEST(BattleListsTest, EachListOpensAndClosesOverItsHudFrames)
{
    // One case per list. The opening ends with the prompt command, since the first waiting frame
    // already issues it; OpeningFrames does not count the step run by the start.
    struct FCase
    {
        EBattleFlowTask Kind;
        int OpeningFrames;
        std::vector<FHud> Opening; // up to the first wait for a choice
        std::uint8_t Panel;
        FHud Prompt;               // each frame the list waits for a choice
        std::vector<FHud> Closing; // after a cancel
    };
    const std::vector<FCase> cases = {
        {EBattleFlowTask::EtherList,
         5,
         {{13, 1, 16}, {13, 1, 17}, {13, 1, 18}, {13, 1, 19}, {17, 1, 0}, {18, 1, 0}, {8, 1, 0}, {19, 1, 0}},
         1,
         {19, 1, 0},
         {{20, 1, 1}, {23, 1, 0}, {9, 1, 0}, {24, 1, 0}, {24, 1, 1}, {24, 1, 2}, {24, 1, 3}}},
        {EBattleFlowTask::ItemList,
         3,
         {{13, 1, 0}, {13, 1, 1}, {8, 1, 0}, {14, 1, 1}, {15, 1, 0}, {16, 1, 0}},
         2,
         {16, 1, 0},
         {{20, 1, 0}, {23, 1, 0}, {9, 1, 0}, {24, 1, 0}, {24, 1, 1}}},
        {EBattleFlowTask::GearSpecialList,
         3,
         {{13, 1, 32}, {13, 1, 33}, {13, 1, 34}, {25, 1, 0}, {8, 1, 0}, {26, 1, 0}},
         4,
         {26, 1, 0},
         {{20, 1, 2}, {23, 1, 0}, {9, 1, 0}, {24, 1, 0}, {24, 1, 1}, {24, 1, 2}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "list " << int{KindOf(c.Kind)});
        FListFixture l;
        // Set beforehand so that the 0 expected after opening proves that the list clears it; the
        // cancel below has to bring it back to 1.
        l.F->RingOpening = 1;
        l.F->ListRow = 3; // left by an earlier list
        EXPECT_EQ(l.Open(c.Kind), c.OpeningFrames);
        EXPECT_EQ(l.Hud(), c.Opening);
        EXPECT_EQ(l.F->Flow.HudPanel, c.Panel);
        EXPECT_EQ(l.F->RingOpening, 0);
        EXPECT_EQ(l.F->ListResult, 2);
        EXPECT_EQ(l.F->ListPos, 0);
        // The specials fit into positions 0 to 3 and need no row, so nothing is asserted about the
        // old value for them.
        if (c.Kind != EBattleFlowTask::GearSpecialList)
        {
            EXPECT_EQ(l.F->ListRow, 0);
        }
        if (c.Kind == EBattleFlowTask::ItemList)
        {
            EXPECT_EQ(l.F->ListRefresh, 0);
            EXPECT_EQ(l.F->ListRefreshArg, 0);
            EXPECT_EQ(l.F->ListRefreshMode, 0);
        }

        // Drops the opening commands, so that the comparison covers exactly one waiting frame.
        l.F.Show.Clear();
        l.Frame(NoChoice);
        EXPECT_EQ(l.Hud(), std::vector<FHud>{c.Prompt});

        l.F.Show.Clear();
        // The cancel takes effect at once: result, panel and ring have changed after this single
        // frame, although the closing commands still need further frames.
        l.Frame(5);
        EXPECT_EQ(l.F->ListResult, 0);
        EXPECT_EQ(l.F->Flow.HudPanel, 0);
        EXPECT_EQ(l.F->RingOpening, 1);
        // Show was cleared before the cancel, so Closing covers the cancel frame as well as these
        // frames. The ether list has seven closing commands and takes five more frames, the item
        // list five and three, the specials six and four.
        EXPECT_EQ(l.RunOut(), static_cast<int>(c.Closing.size()) - 2);
        EXPECT_EQ(l.F->Flow.FlowDepth, 0);
        EXPECT_EQ(l.Hud(), c.Closing);
        EXPECT_EQ(l.F->FaultCode, 0);
    }
}

// An ether row is worth 16 scroll steps. Going on, the row changes when the value reaches 16 * the
// new row; going back, only when it has dropped below that, hence 17 steps. From row 1 to 0 the
// sixteenth step gives 0 and the seventeenth wraps to 0xFFFF, after which the list sets the value
// to 0.
TEST(BattleListsTest, TheEtherListWaitsForTheScrollToReachTheNextRow)
{
    struct FCase
    {
        std::uint8_t Pos;
        std::uint8_t Row;
        std::uint8_t Choice;
        int Frames; // scroll steps until the row changes
        std::uint8_t ToPos;
        std::uint8_t ToRow;
    };
    const std::vector<FCase> cases = {
        {11, 0, 0, 16, 10, 1}, // entry 11 -> 12
        {10, 0, 1, 16, 10, 1}, // entry 10 -> 12
        {11, 1, 0, 32, 10, 2}, // the value starts at row 0's: it climbs through row 1's
        // Back up, the value has to pass below the row above's.
        {0, 1, 2, 17, 1, 0}, // entry 2 -> 1
        {1, 1, 3, 17, 1, 0}, // entry 3 -> 1
        {0, 2, 2, 17, 1, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "at " << int{c.Pos} << "+2x" << int{c.Row} << " choice " << int{c.Choice});
        FListFixture l;
        l.Open(EBattleFlowTask::EtherList);
        l.F->ListPos = c.Pos;
        l.F->ListRow = c.Row;
        // A scroll back has to start from the value belonging to its row. The cases that scroll on
        // keep the 0 left by the opening, which is why the step from row 1 to row 2 takes 32 steps
        // and not 16.
        if (c.Choice >= 2)
            l.F->ListScroll = static_cast<std::uint16_t>(16 * c.Row);
        l.Frame(c.Choice);
        ASSERT_NE(l.F->ListScrollMode, 0);
        // The choice frame itself adds no step, because the scroll steps before the mode is set.
        // These Frames - 1 frames stop one step short of the change, and the next single frame has
        // to complete it.
        for (int i = 1; i < c.Frames; ++i)
            l.Frame(NoChoice);
        EXPECT_EQ(l.F->ListRow, c.Row);
        EXPECT_EQ(l.F->ListPos, c.Pos);
        l.Frame(NoChoice);
        EXPECT_EQ(l.F->ListRow, c.ToRow);
        EXPECT_EQ(l.F->ListPos, c.ToPos);
        // The value lands exactly on the new row even where the last step overshot: from 15 to 16
        // going back to row 1, or from 0xFFFF to 0.
        EXPECT_EQ(l.F->ListScroll, 16 * c.ToRow);
        EXPECT_EQ(l.F->ListScrollMode, 0);
        EXPECT_EQ(l.F->ListResult, 2);
        EXPECT_EQ(l.List().State, 4);
    }
}

// Unlike the ether list, the item list moves its row in the frame of the choice and sets the value
// to 13 * the new row, so row 4 gives 52. The mode is back at 0 by the end of that frame and the
// prompt is still issued.
TEST(BattleListsTest, TheItemListScrollsByThirteenAtOnce)
{
    struct FCase
    {
        std::uint8_t Pos;
        std::uint8_t Row;
        std::uint8_t Choice;
        std::uint8_t ToPos;
        std::uint8_t ToRow;
        std::uint16_t Scroll;
    };
    const std::vector<FCase> cases = {
        {15, 0, 0, 14, 1, 13},  // entry 15 -> 16
        {14, 3, 1, 14, 4, 52},  // entry 20 -> 22
        {0, 5, 2, 1, 4, 52},    // entry 10 -> 9
        {1, 2, 3, 1, 1, 13},    // entry 5 -> 3
        {15, 16, 0, 15, 16, 7}, // entry 47: nothing, the value untouched
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "at " << int{c.Pos} << "+2x" << int{c.Row} << " choice " << int{c.Choice});
        FListFixture l;
        l.Open(EBattleFlowTask::ItemList);
        l.F->ListPos = c.Pos;
        l.F->ListRow = c.Row;
        // No multiple of 13, so the last case can tell a value left alone from one recomputed for
        // its row.
        l.F->ListScroll = 7;
        l.F.Show.Clear();
        l.Frame(c.Choice);
        EXPECT_EQ(l.F->ListRow, c.ToRow);
        EXPECT_EQ(l.F->ListPos, c.ToPos);
        EXPECT_EQ(l.F->ListScroll, c.Scroll);
        EXPECT_EQ(l.F->ListScrollMode, 0);
        EXPECT_EQ(l.Hud(), (std::vector<FHud>{FHud{16, 1, 0}}));
    }
}

// --- Choosing --------------------------------------------------------------------------------------------

TEST(BattleListsTest, AnUnlearnedOrTooDearEtherIsRefusedAndTheListStaysOpen)
{
    // An ether is accepted only if its bit is set in the word for the member's current state, foot
    // or gear, and its cost does not exceed the points.
    struct FCase
    {
        const char* Name;
        bool InGear;
        std::uint8_t Pos;
        std::uint8_t Row;
        std::size_t Word;
        std::uint16_t Learned;
        std::uint16_t Points;
        bool Accepted;
    };
    // 0x1000, the bit of ether 3 counted from the top. By the same count ether 15 is the lowest
    // bit, value 1.
    const std::uint16_t bit3 = 0x8000 >> 3;
    const std::vector<FCase> cases = {
        {"learned on foot", false, 3, 0, FootEthersWord, bit3, 10, true},
        {"exactly enough points", false, 3, 0, FootEthersWord, bit3, 9, true},
        {"too dear", false, 3, 0, FootEthersWord, bit3, 8, false},
        {"another ether learned", false, 3, 0, FootEthersWord, 0x8000 >> 4, 10, false},
        {"the gear's word on foot", false, 3, 0, GearEthersWord, bit3, 10, false},
        {"learned in the gear", true, 3, 0, GearEthersWord, bit3, 10, true},
        {"the foot word in the gear", true, 3, 0, FootEthersWord, bit3, 10, false},
        {"ether 13 past the window's first row", false, 11, 1, FootEthersWord, 0x8000 >> 13, 10, true},
        {"ether 15", false, 11, 2, FootEthersWord, 1, 10, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FListFixture l;
        l.F.SetInGear(Member, c.InGear);
        // Has to match the entry the list computes from the cursor: position 11 in row 1 is 11 + 2
        // = 13, so the cost goes into record 13 of the list that is active on foot or in the gear.
        const std::size_t k = c.Pos + 2u * c.Row;
        FAbilityRecord& ether = l.F->Abilities[c.InGear ? GearEther(k) : FootEther(k)];
        // The cost in points, compared with Char80. Points of 9 are accepted and 8 refused, so the
        // limit is inclusive.
        ether.Bytes19[0] = 9;
        ether.Word0 = 0x1001;
        l.SetPartyWord(c.Word, c.Learned);
        l.F->Combatants[Member].Char80 = c.Points;
        l.Open(EBattleFlowTask::EtherList);
        l.F->ListPos = c.Pos;
        l.F->ListRow = c.Row;
        l.F.Show.Clear();
        l.Frame(4);
        if (c.Accepted)
        {
            ASSERT_EQ(l.F->Flow.FlowDepth, 2);
            EXPECT_EQ(l.TopKind(), KindOf(EBattleFlowTask::ChooseTarget));
            // The flags are the ether's Word0, passed on unchanged for target selection to
            // interpret.
            EXPECT_EQ(l.F->TargetFlags, 0x1001);
            EXPECT_EQ(l.F->TargetActor, Member);
            EXPECT_EQ(l.F->TargetAllEnemies, 0);
            EXPECT_EQ(l.F->Flow.HudPanel, 0);
            EXPECT_EQ(l.Hud(), (std::vector<FHud>{{20, 1, 1}, {22, 1, 0}}));
            EXPECT_TRUE(l.Calls("PlayEffect").empty());
        }
        else
        {
            // A refusal leaves the list waiting in state 4 with its panel, plays effect 79 and
            // issues the usual prompt in the same frame.
            EXPECT_EQ(l.F->Flow.FlowDepth, 1);
            EXPECT_EQ(l.List().State, 4);
            EXPECT_EQ(l.F->ListResult, 2);
            EXPECT_EQ(l.F->Flow.HudPanel, 1);
            EXPECT_EQ(l.Calls("PlayEffect"), std::vector<std::int64_t>{79});
            EXPECT_EQ(l.Hud(), (std::vector<FHud>{FHud{19, 1, 0}}));
        }
        // Holds for both outcomes: picking an entry costs nothing until the target is confirmed.
        EXPECT_EQ(l.F->Combatants[Member].Char80, c.Points);
        EXPECT_EQ(l.F->FaultCode, 0);
    }
}

// Three conditions have to hold together: fuel of at least Word36, the learned bit or, for special
// 1 alone, gear number 15 with option D set, and no overlap between CommandBits and the special's
// mask. Specials 0, 1 and 2 use masks 13, 14 and 15, but special 3 uses mask 3.
TEST(BattleListsTest, AGearSpecialNeedsFuelALearnedBitOrTheAlternateLookAndAFreeMask)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Special;
        std::uint16_t Learned;
        std::uint8_t GearNumber;
        std::uint8_t OptionD;
        std::uint16_t CommandBits;
        std::uint16_t Fuel;
        bool NoProgram;
        bool Accepted;
    };
    const std::vector<FCase> cases = {
        {"special 0 learned", 0, 0x8000, 0, 0, 0, 30, false, true},
        {"special 3 learned", 3, 0x1000, 0, 0, 0, 30, false, true},
        {"too little fuel", 0, 0x8000, 0, 0, 0, 29, false, false},
        {"not learned", 2, 0x8000, 0, 0, 0, 30, false, false},
        {"the alternate look gives special 1", 1, 0, 15, 1, 0, 30, false, true},
        {"the alternate look needs option 3", 1, 0, 15, 0, 0, 30, false, false},
        {"the alternate look gives no other special", 2, 0, 15, 1, 0, 30, false, false},
        {"special 0 blocked by mask 13", 0, 0x8000, 0, 0, 1u << 13, 30, false, false},
        {"special 1 blocked by mask 14", 1, 0x4000, 0, 0, 1u << 14, 30, false, false},
        {"special 2 blocked by mask 15", 2, 0x2000, 0, 0, 1u << 15, 30, false, false},
        {"special 3 blocked by mask 3", 3, 0x1000, 0, 0, 1u << 3, 30, false, false},
        {"special 3 beside another lock", 3, 0x1000, 0, 0, 1u << 13, 30, false, true},
        {"no program: no mask", 0, 0x8000, 0, 0, 0xFFFF, 30, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FListFixture l;
        l.F.SetInGear(Member, true);
        FTextCodeOptions options;
        options.D = c.OptionD;
        // The state keeps only the address of this local, so it has to outlive every frame run in
        // the loop body.
        l.F->CharacterOptionBytes = &options;
        // Without a program there are no masks to compare, so even CommandBits of 0xFFFF blocks
        // nothing.
        if (c.NoProgram)
            l.F->Program = nullptr;
        FCombatant& member = l.F->Combatants[Member];
        member.GearNumber() = c.GearNumber;
        member.CommandBits = c.CommandBits;
        member.Gear56 = c.Fuel;
        FAbilityRecord& special = l.F->Abilities[Special(c.Special)];
        special.Word36 = 30;
        special.Word0 = 0x4000;
        l.SetPartyWord(SpecialsWord, c.Learned);
        l.Open(EBattleFlowTask::GearSpecialList);
        // Reaches the entry by real cursor moves, one per frame; the ASSERT after the loop stops
        // the case if the cursor is elsewhere, as the checks below would then judge another
        // special.
        for (int i = 0; i < c.Special; ++i)
            l.Frame(1);
        ASSERT_EQ(l.F->ListPos, c.Special);
        l.F.Show.Clear();
        l.Frame(4);
        if (c.Accepted)
        {
            ASSERT_EQ(l.F->Flow.FlowDepth, 2);
            EXPECT_EQ(l.TopKind(), KindOf(EBattleFlowTask::ChooseTarget));
            EXPECT_EQ(l.F->TargetFlags, 0x4000);
            EXPECT_EQ(l.Hud(), (std::vector<FHud>{{20, 1, 2}, {22, 1, 0}}));
        }
        else
        {
            EXPECT_EQ(l.F->Flow.FlowDepth, 1);
            EXPECT_EQ(l.F->ListResult, 2);
            EXPECT_EQ(l.Calls("PlayEffect"), std::vector<std::int64_t>{79});
        }
        EXPECT_EQ(member.Gear56, c.Fuel);
        EXPECT_EQ(l.F->FaultCode, 0);
    }
}

// Only choices 1 and 3 move this cursor, by one entry and without wrapping at 0 or 3. Choices 0
// and 2 do nothing, although they move the cursor in the other two lists.
TEST(BattleListsTest, TheSpecialsCursorStaysWithinItsFourEntriesAndNeverScrolls)
{
    // A scroll an ether list left running when it was cancelled does not move the specials.
    FListFixture l;
    l.F.SetInGear(Member, true);
    // Steps still run in Frame while this mode is set, so the scroll value keeps changing
    // underneath; position and row must not follow it.
    l.F->ListScrollMode = 1;
    l.F->ListScroll = 500;
    l.Open(EBattleFlowTask::GearSpecialList);
    const std::vector<std::pair<std::uint8_t, std::uint8_t>> moves = {{3, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 3},
                                                                      {0, 3}, {2, 3}, {3, 2}, {3, 1}, {3, 0}};
    for (const auto& [choice, pos] : moves)
    {
        l.Frame(choice);
        EXPECT_EQ(l.F->ListPos, pos) << "choice " << int{choice};
    }
    EXPECT_EQ(l.F->ListRow, 0);
    EXPECT_EQ(l.F->ListResult, 2);
}

// Item 0 marks an empty entry and is an ordinary refusal with effect 79. Item numbers from 48 up
// and an entry beyond the 48 of the list raise fault 4 instead. In both cases nothing is pushed
// and the result stays 2.
TEST(BattleListsTest, AnEmptyItemEntryIsRefusedAndABadOneFaults)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Row;
        std::uint8_t Item;
        std::uint8_t Fault;
    };
    const std::vector<FCase> cases = {
        {"an empty entry", 2, 0, 0},
        {"item 48", 2, 48, 4},
        {"item 255", 2, 255, 4},
        {"an entry past the list", 24, 0, 4}, // entry 49
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FListFixture l;
        l.Open(EBattleFlowTask::ItemList);
        l.F->ListPos = 1;
        l.F->ListRow = c.Row;
        // Position 1 in row 2 is entry 5. For row 24 the entry would be 49, so the test must not
        // write there itself and only lets the list try to read it.
        if (c.Row < 24)
            l.F->ItemLists[0][1 + 2u * c.Row] = c.Item;
        l.F.Show.Clear();
        l.Frame(4);
        EXPECT_EQ(l.F->FaultCode, c.Fault);
        EXPECT_EQ(l.F->Flow.FlowDepth, 1);
        EXPECT_EQ(l.F->ListResult, 2);
        if (c.Fault == 0)
        {
            EXPECT_EQ(l.Calls("PlayEffect"), std::vector<std::int64_t>{79});
            EXPECT_EQ(l.List().State, 4);
        }
    }
}

// A choice confirmed or cancelled in target selection, for each list.
struct FChoiceCase
{
    EBattleFlowTask Kind;
    std::uint8_t Pos;    // set after the list opened
    std::uint16_t Flags; // the targeting flags handed on
    // What the task that uses the choice gets to see: the entry number for ethers, the item number
    // and not its entry for items, and 16 + the special's number for specials. Special 2 gives 18,
    // which keeps it apart from the ethers although both go to UseEther.
    std::uint8_t Chosen; // ChosenEntry
    std::uint16_t Paid;  // the points or fuel left (items: unused)
    EBattleFlowTask Use;
    // The last argument of HUD commands 20 and 21, which differs per list: 1 for ethers, 0 for
    // items, 2 for specials.
    std::uint8_t HudArg;
    std::uint8_t Panel;
    std::uint8_t Prompt;
};

const std::vector<FChoiceCase> ChoiceCases = {
    {EBattleFlowTask::EtherList, 5, 0x0002, 5, 40, EBattleFlowTask::UseEther, 1, 1, 19},
    {EBattleFlowTask::ItemList, 5, 0x1001, 7, 0, EBattleFlowTask::UseItem, 0, 2, 16},
    {EBattleFlowTask::GearSpecialList, 2, 0x2002, 18, 20, EBattleFlowTask::UseEther, 2, 4, 26},
};

// The member with ether 5 (cost 10 of 50 points), item 7 at entry 5 and special 2 (30 of 50 fuel).
void SetUpChoices(FListFixture& l, EBattleFlowTask kind)
{
    // Fills in the data for all three lists whatever the kind; only the gear flag depends on it.
    // It has to run before Open, and the cases then set ListPos to the entry prepared here.
    FCombatant& member = l.F->Combatants[Member];
    member.Char80 = 50;
    member.Gear56 = 50;
    l.F->Abilities[FootEther(5)].Bytes19[0] = 10;
    l.F->Abilities[FootEther(5)].Word0 = 0x0002;
    l.SetPartyWord(FootEthersWord, 0x8000 >> 5);
    l.F->ItemLists[0][5] = 7;
    l.F->Items[7].Word4 = 0x1001;
    l.F->Abilities[Special(2)].Word36 = 30;
    l.F->Abilities[Special(2)].Word0 = 0x2002;
    l.SetPartyWord(SpecialsWord, 0x8000 >> 2);
    if (kind == EBattleFlowTask::GearSpecialList)
        l.F.SetInGear(Member, true);
}

// Picks the field the list charges. Items cost neither points nor fuel, so they give a constant 0
// and the callers expect 0 both before and after.
std::uint16_t PaidField(FListFixture& l, EBattleFlowTask kind)
{
    const FCombatant& member = l.F->Combatants[Member];
    return kind == EBattleFlowTask::EtherList         ? member.Char80
           : kind == EBattleFlowTask::GearSpecialList ? member.Gear56
                                                      : 0;
}

// The first choice 4 picks the entry and the second confirms the target. Payment happens in the
// confirming frame, before the use is pushed: 50 - 10 = 40 points for the ether, 50 - 30 = 20 fuel
// for the special.
TEST(BattleListsTest, AConfirmedTargetPaysForTheChoiceAndPushesItsUse)
{
    for (const FChoiceCase& c : ChoiceCases)
    {
        SCOPED_TRACE(testing::Message() << "list " << int{KindOf(c.Kind)});
        FListFixture l;
        SetUpChoices(l, c.Kind);
        l.Open(c.Kind);
        l.F->ListPos = c.Pos;
        l.Frame(4);
        ASSERT_EQ(l.F->Flow.FlowDepth, 2);
        EXPECT_EQ(l.TopKind(), KindOf(EBattleFlowTask::ChooseTarget));
        EXPECT_EQ(l.F->TargetFlags, c.Flags);
        EXPECT_EQ(l.F->TargetActor, Member);
        EXPECT_EQ(l.F->ListResult, 2); // nothing paid before the target is confirmed
        EXPECT_EQ(PaidField(l, c.Kind), c.Kind == EBattleFlowTask::ItemList ? 0 : 50);

        l.F.Show.Clear();
        l.Frame(4);
        EXPECT_EQ(l.F->ListResult, 1);
        EXPECT_EQ(l.F->ChosenEntry, c.Chosen);
        EXPECT_EQ(PaidField(l, c.Kind), c.Paid);
        if (c.Kind == EBattleFlowTask::ItemList)
        {
            // Entry 5 split over two columns: 5 / 2 = row 2, 5 % 2 = column 1.
            EXPECT_EQ(l.F->ChosenItemRow, 2);
            EXPECT_EQ(l.F->ChosenItemColumn, 1);
        }
        EXPECT_EQ(l.F->Flow.HudPanel, 0);
        l.RunOut();
        ASSERT_EQ(l.F->Flow.FlowDepth, 2);
        EXPECT_EQ(l.TopKind(), KindOf(c.Use));
        // The list stays below the pushed task in state 9, so the stack still holds two tasks
        // here.
        EXPECT_EQ(l.List().State, 9);
        EXPECT_EQ(l.F->RingOpening, 0); // only a cancel reopens the ring
        EXPECT_EQ(l.Hud().front(), (FHud{20, Member, c.HudArg}));
        EXPECT_EQ(l.F->FaultCode, 0);
    }
}

// A flow result of 0 sends the list back to state 4 within the same frame, with panel and prompt
// restored and nothing charged. The result stays 2, since cancelling the target does not cancel
// the list.
TEST(BattleListsTest, ACancelledTargetReturnsToTheListWithTheMemberFocused)
{
    for (const FChoiceCase& c : ChoiceCases)
    {
        SCOPED_TRACE(testing::Message() << "list " << int{KindOf(c.Kind)});
        FListFixture l;
        SetUpChoices(l, c.Kind);
        l.Open(c.Kind);
        l.F->ListPos = c.Pos;
        l.Frame(4);
        l.F.Show.Clear();
        l.Frame(5);
        EXPECT_EQ(l.F->Flow.FlowDepth, 1);
        EXPECT_EQ(l.List().State, 4);
        EXPECT_EQ(l.F->ListResult, 2);
        EXPECT_EQ(l.F->Flow.HudPanel, c.Panel);
        EXPECT_EQ(PaidField(l, c.Kind), c.Kind == EBattleFlowTask::ItemList ? 0 : 50);
        EXPECT_EQ(l.Hud(), (std::vector<FHud>{{9, 1, 0}, {21, 1, c.HudArg}, {c.Prompt, 1, 0}}));
        // Frames the member together with its current target, 2 + 16 = 18, while MarkTargets gets
        // the target alone, 16.
        EXPECT_EQ(l.Calls("FrameCombatants"), std::vector<std::int64_t>{(1 << Member) | (1 << Enemy)});
        EXPECT_EQ(l.Calls("MarkTargets"), std::vector<std::int64_t>{1 << Enemy});

        // The same entry can be chosen again.
        l.Frame(4);
        EXPECT_EQ(l.TopKind(), KindOf(EBattleFlowTask::ChooseTarget));
        EXPECT_EQ(l.F->FaultCode, 0);
    }
}

// With a target of 255 the frame mask holds the member alone, but MarkTargets still gets 1, the
// bit of slot 0, and no fault is expected from the missing target.
TEST(BattleListsTest, WithoutATargetTheMembersMarkerFallsOnSlotZero)
{
    FListFixture l;
    SetUpChoices(l, EBattleFlowTask::EtherList);
    l.F->Target[Member] = 255;
    l.Open(EBattleFlowTask::EtherList);
    l.F->ListPos = 5;
    l.Frame(4);
    l.F.Show.Clear();
    l.Frame(5);
    EXPECT_EQ(l.Calls("FrameCombatants"), std::vector<std::int64_t>{1 << Member});
    EXPECT_EQ(l.Calls("MarkTargets"), std::vector<std::int64_t>{1});
}

TEST(BattleListsTest, TheListsTakeTargetSelectionsResult)
{
    // With the battle's own target selection: an enemy to aim at is confirmed and the ether used; with
    // every enemy down, target selection ends at once and the list is back in the same frame.
    for (const bool enemyDown : {false, true})
    {
        SCOPED_TRACE(enemyDown ? "enemy down" : "enemy standing");
        FListFixture l;
        // Undoes the replacement made by ListBodies for this one task. It has to happen before
        // Open, which passes the table on; the use of the ether still stays pushed.
        l.Bodies[KindOf(EBattleFlowTask::ChooseTarget)] =
            StandardFlowTasks()[KindOf(EBattleFlowTask::ChooseTarget)];
        SetUpChoices(l, EBattleFlowTask::EtherList);
        // Overrides the flags written by SetUpChoices, so it has to come after that call.
        l.F->Abilities[FootEther(5)].Word0 = 0x1000; // one enemy
        if (enemyDown)
            l.F->Combatants[Enemy].Status() = 0x8000;
        l.Open(EBattleFlowTask::EtherList);
        l.F->ListPos = 5;
        l.Frame(4);
        // No second choice is needed here: one frame pushes target selection, ends it and returns
        // to the waiting list, and the 50 points stay untouched.
        if (enemyDown)
        {
            EXPECT_EQ(l.F->Flow.FlowDepth, 1);
            EXPECT_EQ(l.List().State, 4);
            EXPECT_EQ(l.F->ListResult, 2);
            EXPECT_EQ(l.F->Combatants[Member].Char80, 50);
            continue;
        }
        ASSERT_EQ(l.TopKind(), KindOf(EBattleFlowTask::ChooseTarget));
        // Confirms the target the real selection offers, the only enemy standing, hence a
        // candidate mask of 1 << 4 = 16.
        l.Frame(4);
        EXPECT_EQ(l.F->ListResult, 1);
        EXPECT_EQ(l.F->TargetCandidatesMask, 1 << Enemy);
        l.RunOut();
        EXPECT_EQ(l.TopKind(), KindOf(EBattleFlowTask::UseEther));
        EXPECT_EQ(l.F->Combatants[Member].Char80, 40);
        EXPECT_EQ(l.F->FaultCode, 0);
    }
}

// Slot 3 is the first that is no party member. The fault has to come from the start alone, before
// any Frame and before the list issues its first HUD command.
TEST(BattleListsTest, AListStopsOnABadActor)
{
    for (const EBattleFlowTask kind :
         {EBattleFlowTask::EtherList, EBattleFlowTask::ItemList, EBattleFlowTask::GearSpecialList})
    {
        FListFixture l;
        l.F->StartMemberFlow(3, KindOf(kind), l.Bodies);
        EXPECT_EQ(l.F->FaultCode, 11);
        EXPECT_TRUE(l.Hud().empty());
    }
}

} // namespace
} // namespace Varnoth
