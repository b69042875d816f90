// The attack input on foot: the walk up to the target, the buttons paid with action points, the combo
// patterns that become learned techniques, character 0's automatic chain, the nearest target in a
// direction, and what the gear's attack input shares. The flow runs as the ring runs it: the attack
// input's task is pushed afresh each frame, and a press is carried out on the next frame.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/BattleProgramBuilder.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FBattleProgramBuilder;
using Test::FRecordedCall;
using Test::FRulesFixture;
using Test::SevenBytes;

// Slots below the enemy's hold party members, and reaction data is indexed by Enemy -
// FirstEnemySlot, so moving Enemy changes which script entry the tests fill. Target masks follow
// the slot number as well: slot 4 is the mask 1 << 4, or 16.
constexpr std::uint8_t Member = 0;
constexpr std::uint8_t Enemy = 4;
// Tasks on the flow stack keep their kind as a plain byte, so the enum values are cast once here.
constexpr std::uint8_t FootCombo = static_cast<std::uint8_t>(EBattleFlowTask::FootCombo);
constexpr std::uint8_t ApproachTarget = static_cast<std::uint8_t>(EBattleFlowTask::ApproachTarget);

using FPresses = std::array<std::uint8_t, 7>;

// A party member in slot 0 (character 0 unless a test changes it) whose attack input is open on foot
// against the enemy in slot 4, with the turn's points; it already stands at its target's cell.
struct FAttackFixture
{
    // The points go into both the current count and the count at the start of the turn, because
    // the wait after an attack is looked up by the pair. Tests that call the rules directly rely
    // on the other fields set here as well, such as the empty ComboInput.
    explicit FAttackFixture(std::uint8_t points)
    {
        f.Place(Member).Hp = 100;
        FCombatant& enemy = f.Place(Enemy);
        enemy.Hp = enemy.HpMax = 1000;
        f.LinkShow();
        // Program points into this fixture's own Tables, so entries a test adds after construction
        // are seen by the rules. A copied fixture would still point at the tables of the first
        // one.
        f->Program = &Tables.Program();
        f->Flow.FlowActor = Member;
        f->Target[Member] = Enemy;
        f->AttackTarget = Enemy;
        f->ActionPoints = f->ActionPointsAtStart = points;
        // 255 marks an unused place in the sequence. Zero cannot serve, since 0 is the code button
        // 4 leaves there.
        f->ComboInput.fill(255);
        // 8 is the choice for a frame without a press, so it also stands for no opening button
        // yet.
        f->ComboOpenButton = 8;
        f->AttackMoved = 1;
        f->RingEntry = 5;
        f->DefaultTargets.fill(255);
        f->DefaultTargets[0] = Enemy;
        f->DefaultTargetCount = 1;
    }

    // One frame of the attack input with the choice: the task is pushed when the stack is empty.
    void Frame(std::uint8_t choice)
    {
        // An accepted press leaves its task on the stack in state 3, and that same task must run
        // on the next frame to carry the press out. Pushing a fresh one regardless would lose it.
        // A refused press pops the task, so the next frame starts again from state 0.
        if (f->Flow.FlowDepth == 0)
        {
            f->Flow.FlowTasks[0] = {FootCombo, 0, 0};
            f->Flow.FlowDepth = 1;
        }
        // The choice is 4, 6 or 7 for an attack button, 5 for cancel, 0 for the first direction
        // and 8 for nothing.
        f->RunFlowTasksWithChoice(choice);
    }

    // A press and the frame after it, which carries it out.
    void Press(std::uint8_t button)
    {
        // The second frame passes 8 so that it only carries out the first one's press and does not
        // add another.
        Frame(button);
        Frame(8);
    }

    void SetCharacter(std::uint8_t character) { f->PartyMembers[Member] = character; }

    void Learn(std::uint8_t character, std::uint8_t technique)
    {
        // The learned techniques are one bit each in a 16-bit word, counted from the top:
        // technique 0 is 0x8000 and technique 3 is 0x1000. The new bit is ORed onto the word
        // already there, so repeated calls add up. A technique of 16 or more would set no bit.
        const std::uint64_t at = PartyRecordOffset(character, 0);
        WriteStateWord(&f.Game, at,
                       static_cast<std::uint16_t>(ReadStateWord(&f.Game, at) | (0x8000u >> technique)));
    }

    std::vector<std::int64_t> Effects() const
    {
        // Only the first argument, the effect's number, is kept, in the order of the calls. The
        // tests expect 77 for an accepted press, 79 for a refused one and 76 when the target
        // moves.
        std::vector<std::int64_t> out;
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == "PlayEffect")
                out.push_back(call.Arguments[0]);
        return out;
    }

    bool SentHud(std::uint8_t command) const
    {
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == "RunHudCommand" && call.Arguments[0] == command)
                return true;
        return false;
    }

    std::vector<std::uint8_t> CountedKinds()
    {
        // Reading stops at PerformanceCount. The closing mark of kind 254 is written at that index
        // without being counted, so it does not show up here and has to be read from Performances
        // directly.
        std::vector<std::uint8_t> out;
        for (std::size_t i = 0; i < f->PerformanceCount; ++i)
            out.push_back(f->Performances[i].Kind);
        return out;
    }

    // Tables is declared before f so that it is built first and destroyed last, which keeps the
    // Program pointer held in f valid for as long as f exists.
    FBattleProgramBuilder Tables;
    FRulesFixture f;
};

TEST(AttackInputTest, FindComboNeedsAllSevenBytes)
{
    FAttackFixture s(7);
    // Patterns 5 and 6 are equal on purpose, to fix that the lowest index is returned. Pattern 9
    // fills all seven places and so has no 255 at its end to stop a comparison early.
    s.Tables.Combo(2, {2, 3}).Combo(5, {2, 3, 0}).Combo(6, {2, 3, 0}).Combo(9, {2, 2, 2, 2, 2, 2, 2});
    struct FCase
    {
        const char* Name;
        FPresses Input;
        // 13 is the answer for no match, so a caller must test for it before using the result as a
        // pattern number.
        std::uint8_t Found;
    };
    const FCase cases[] = {
        {"the shorter pattern", SevenBytes({2, 3}), 2},
        {"the first of two equal patterns", SevenBytes({2, 3, 0}), 5},
        {"a prefix of a pattern", SevenBytes({2}), 13},
        {"a longer sequence", SevenBytes({2, 3, 0, 0}), 13},
        {"differs only in the seventh byte", {2, 2, 2, 2, 2, 2, 3}, 13},
        {"all seven bytes", {2, 2, 2, 2, 2, 2, 2}, 9},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        s.f->ComboInput = c.Input;
        EXPECT_EQ(s.f->FindCombo(), c.Found);
    }
    // The sequence here is the one that found pattern 2 above, so the 13 comes from the absent
    // program alone.
    s.f->Program = nullptr;
    s.f->ComboInput = SevenBytes({2, 3});
    EXPECT_EQ(s.f->FindCombo(), 13);
}

// The slot in 1 at the origin, candidates placed around it.
struct FPlacesFixture
{
    FPlacesFixture()
    {
        // The rules hold a pointer to this fixture's own Table, so the fixture must stay where it
        // was built while f is in use.
        f->ArctangentTable = &Table;
        f->DefaultTargets.fill(255);
    }

    void Put(std::uint8_t slot, std::int16_t x, std::int16_t z)
    {
        f->Slots[slot].PlaceX = x;
        f->Slots[slot].PlaceZ = z;
    }

    void Candidates(std::initializer_list<std::uint8_t> slots)
    {
        // Clearing first removes entries of an earlier, longer list. An entry of 255 is skipped by
        // the search, so the list needs no other end mark.
        f->DefaultTargets.fill(255);
        std::size_t i = 0;
        for (const std::uint8_t s : slots)
            f->DefaultTargets[i++] = s;
    }

    // The slot each direction 0-3 finds from slot 1.
    std::array<std::uint8_t, 4> Found()
    {
        std::array<std::uint8_t, 4> out{};
        // A direction with nothing in it gives back the asking slot, here 1, so a result of 1
        // means no target.
        for (std::uint8_t d = 0; d < 4; ++d)
            out[d] = f->NearestTargetInDirection(1, d);
        return out;
    }

    FArctangentTable Table = Varnoth::Test::MakeTestArctangentTable();
    FRulesFixture f;
};

// Each quarter owns its lower edge: direction 0 runs from -512 up to but not including 512,
// direction 3 from 512 to 1536, and direction 1 from -1536 to -512. Direction 2 takes the rest, on
// both sides of the half turn, which is why 2048 and the angle just past -1536 both land there.
TEST(AttackInputTest, EachDirectionTakesItsQuarterOfTurn)
{
    // Angles of 4,096 to a turn from slot 1 to the candidate: the quarters meet at 512, 1536, -1536 and
    // -512, and each edge belongs to one quarter only.
    struct FCase
    {
        const char* Name;
        std::int16_t X;
        std::int16_t Z;
        int Direction;
    };
    const FCase cases[] = {
        {"angle 0", 100, 0, 0},         {"angle 512", 100, 100, 3},   {"angle -512", 100, -100, 0},
        {"angle 1024", 0, 100, 3},      {"angle 1536", -100, 100, 2}, {"angle 2048", -100, 0, 2},
        {"angle -1536", -100, -100, 1}, {"angle -1024", 0, -100, 1},  {"just past -1536", -100, -99, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPlacesFixture p;
        p.Put(1, 0, 0);
        p.Put(5, c.X, c.Z);
        p.Candidates({5});
        // The other three directions must give back slot 1, so a candidate counted in two quarters
        // at an edge fails the comparison.
        std::array<std::uint8_t, 4> expected{1, 1, 1, 1};
        expected[c.Direction] = 5;
        EXPECT_EQ(p.Found(), expected);
        EXPECT_EQ(p.f->FaultCode, 0);
    }
}

TEST(AttackInputTest, TheNearestCandidateOfTheListWins)
{
    struct FCase
    {
        const char* Name;
        std::vector<std::uint8_t> List;
        std::uint8_t Right; // what direction 0 finds from slot 1
        // The 11 in this column is the fault code for a slot out of range. It equals the bad slot
        // number in the last case only by coincidence, since slots 12 and 200 elsewhere give the
        // same code.
        std::uint8_t Fault;
    };
    // Slot 1 at the origin; 5 at 300, 6 at 100, 7 at 100 again, 8 to the left.
    const FCase cases[] = {
        {"the nearer", {5, 6}, 6, 0},
        {"the first of two as near", {7, 6, 5}, 7, 0},
        {"another quarter does not count", {8, 5}, 5, 0},
        {"empty entries and the slot itself skipped", {255, 1, 5}, 5, 0},
        {"none to the right", {8}, 1, 0},
        {"a candidate past the slots", {6, 11}, 1, 11},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPlacesFixture p;
        // Slots 6 and 7 are equally far away, 100 * 100 + 10 * 10 = 10,100 squared, against 90,000
        // for slot 5. The tie goes to the one listed first and not to the lower slot number, so a
        // later candidate must be strictly nearer to replace an earlier one.
        p.Put(5, 300, 0);
        p.Put(6, 100, 10);
        p.Put(7, 100, -10);
        p.Put(8, -100, 0);
        p.f->DefaultTargets.fill(255);
        for (std::size_t i = 0; i < c.List.size(); ++i)
            p.f->DefaultTargets[i] = c.List[i];
        EXPECT_EQ(p.f->NearestTargetInDirection(1, 0), c.Right);
        // With a bad entry in the list the search gives up what it had: {6, 11} returns the asking
        // slot 1 although slot 6 came first and was a valid match.
        EXPECT_EQ(p.f->FaultCode, c.Fault);
    }

    FPlacesFixture p;
    p.Candidates({5});
    // An asking slot out of range is handed back unchanged along with the fault, so the caller
    // still receives a value but must not index with it.
    EXPECT_EQ(p.f->NearestTargetInDirection(12, 0), 12);
    EXPECT_EQ(p.f->FaultCode, 11);

    // Without the game's arctangent table no candidate lies in any quarter.
    FPlacesFixture q;
    q.Put(5, 100, 0);
    q.Candidates({5});
    q.f->ArctangentTable = nullptr;
    EXPECT_EQ(q.Found(), (std::array<std::uint8_t, 4>{1, 1, 1, 1}));
}

TEST(AttackInputTest, FarApartPlacesSquareInThirtyTwoBits)
{
    // A difference past 46,340 squares past 2^31: read without sign it is simply far (beyond the first
    // 0xFFFFFF), so the nearer candidate still wins and a lone far one is no match. Past 2^32 the sum
    // wraps as the console's does.
    struct FCase
    {
        const char* Name;
        std::int16_t FarX;
        std::int16_t FarZ;
        std::vector<std::uint8_t> List;
        std::uint8_t Right;
    };
    // 50,000 squared is 2,500,000,000, which read as signed would be negative and beat every real
    // distance. In the last case 65,535 squared plus 363 squared is 4,294,967,994, and taking off
    // 2^32 leaves 698. That is less than the 1,000,000 of slot 6, so the far candidate wins.
    const FCase cases[] = {
        {"50,000 away and a near one", 30000, 0, {5, 6}, 6},
        {"50,000 away alone", 30000, 0, {5}, 1},
        {"65,535 and 363 away: the sum wraps to 698", 32767, 363, {6, 5}, 5},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FPlacesFixture p;
        // The case with a z offset starts at the lowest 16-bit value, so the x difference is 32767
        // + 32768 = 65,535; the others get 30000 + 20000 = 50,000. Neither fits in 16 signed bits,
        // so the difference has to be taken in a wider type before it is squared.
        const std::int16_t from = c.FarZ != 0 ? -32768 : -20000;
        p.Put(1, from, 0);
        p.Put(5, c.FarX, c.FarZ);
        p.Put(6, static_cast<std::int16_t>(from + 1000), 0);
        p.f->DefaultTargets.fill(255);
        for (std::size_t i = 0; i < c.List.size(); ++i)
            p.f->DefaultTargets[i] = c.List[i];
        EXPECT_EQ(p.f->NearestTargetInDirection(1, 0), c.Right);
        EXPECT_EQ(p.f->FaultCode, 0);
    }
}

TEST(AttackInputTest, ButtonFourWithTwoPointsIsRefusedAndEndsTheInput)
{
    // Button 4 costs three points, one more than the turn has. The refusal takes nothing and
    // closes the combo, even though two points would still pay for button 6 or 7.
    FAttackFixture s(2);
    s.Frame(4);

    EXPECT_EQ(s.Effects(), (std::vector<std::int64_t>{79}));
    EXPECT_EQ(s.f->ActionPoints, 2);
    EXPECT_EQ(s.f->ComboFinished, 1);
    EXPECT_EQ(s.f->AttackStarted, 0);
    EXPECT_EQ(s.f->Flow.FlowDepth, 0);
    EXPECT_EQ(s.f->Performances[0].Kind, 254); // the closing mark, not counted
    EXPECT_EQ(s.f->PerformanceCount, 0);

    // The next frame's task ends at once.
    s.f.Show.Clear();
    // Button 6 costs one point and could be paid, so it is ComboFinished that keeps this press
    // from doing anything.
    s.Frame(6);
    EXPECT_TRUE(s.f.Show.Calls.empty());
    EXPECT_EQ(s.f->ActionPoints, 2);
}

TEST(AttackInputTest, ABlockedButtonIsRefusedWithoutCancelling)
{
    FAttackFixture s(5);
    s.f->CommandBlocked[Member][0] = 1; // button 6
    s.Frame(6);

    EXPECT_EQ(s.Effects(), (std::vector<std::int64_t>{79}));
    EXPECT_EQ(s.f->ActionPoints, 5);
    // Unlike a press that cannot be paid, a blocked one leaves the combo open, so the player can
    // choose another button on the next frame.
    EXPECT_EQ(s.f->ComboFinished, 0);
    EXPECT_EQ(s.f->RingEntry, 5);
    // The refused 6 is replaced by 5, the same value a cancel press has, yet this frame does not
    // act on it as a cancel: RingEntry stays 5 where a real cancel sets it to 1.
    EXPECT_EQ(s.f->Flow.FlowChoice, 5);
    EXPECT_EQ(s.f->Flow.FlowDepth, 0);
}

TEST(AttackInputTest, CancellingBeforeAPressGoesBackToTheRing)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Character;
        std::uint8_t Pending;
        bool PanelClosed;
        bool FollowUpPushed;
    };
    const FCase cases[] = {
        {"character 0", 0, 0, false, false},
        {"character 4", 4, 0, true, false},
        {"character 4 with its command pending", 4, 1, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(4);
        s.SetCharacter(c.Character);
        // With panel 0 the first frame of character 4 would push its request task instead of
        // handling the cancel. The value also shows that character 0 leaves the panel as it is.
        s.f->Flow.HudPanel = 5; // character 4's request is open
        s.f->Flow.HudCommandPending = c.Pending;
        s.Frame(5);

        EXPECT_EQ(s.f->RingEntry, 1);
        EXPECT_EQ(s.f->ActionPoints, 4);
        EXPECT_EQ(s.f->ComboFinished, 0);
        // Each frame of the attack input turns input sounds off, so going back to the ring has to
        // turn them on again.
        EXPECT_EQ(s.f->SoundAllowed, 1);
        EXPECT_EQ(s.f.Show.SlotsCalled().front(), "FrameCombatants");
        EXPECT_TRUE(s.SentHud(7));
        EXPECT_TRUE(s.SentHud(9));
        EXPECT_EQ(s.SentHud(31), c.PanelClosed);
        EXPECT_EQ(s.f->Flow.HudPanel, c.PanelClosed ? 0 : 5);
        const std::vector<std::string> slots = s.f.Show.SlotsCalled();
        EXPECT_EQ(std::count(slots.begin(), slots.end(), "ReturnMemberToPlace"), 1);
        if (c.FollowUpPushed)
        {
            // The follow-up lies on top of the attack input's own task, which waits below it in
            // state 2 until the follow-up is popped. Without a pending command the stack is simply
            // emptied.
            ASSERT_EQ(s.f->Flow.FlowDepth, 2);
            EXPECT_EQ(s.f->Flow.FlowTasks[1].Kind,
                      static_cast<std::uint8_t>(EBattleFlowTask::SpecialFollowUp));
            EXPECT_EQ(s.f->Flow.FlowTasks[0], (FBattleFlowTask{FootCombo, 2, 0}));
        }
        else
        {
            EXPECT_EQ(s.f->Flow.FlowDepth, 0);
        }
        EXPECT_EQ(s.f->FaultCode, 0);
    }

    // Once points were spent, the cancel ends the attack input instead.
    FAttackFixture s(4);
    // The press costs one of the four points and sets the attack going. From then on cancel can no
    // longer return to the ring, so RingEntry keeps 5, the three points left are not touched and
    // HUD command 7 is not sent.
    s.Press(6);
    s.f.Show.Clear();
    s.Frame(5);
    EXPECT_EQ(s.f->ComboFinished, 1);
    EXPECT_EQ(s.f->RingEntry, 5);
    EXPECT_EQ(s.f->ActionPoints, 3);
    EXPECT_FALSE(s.SentHud(7));
}

TEST(AttackInputTest, APressPaysItsPointsAndIsCarriedOutOnTheNextFrame)
{
    struct FCase
    {
        std::uint8_t Button;
        std::uint8_t Code;
        std::uint8_t Cost;
    };
    // Each button has a choice number, a code stored in ComboInput and a price. Button 6 stores 2
    // and costs one point, button 7 stores 3 and costs two, button 4 stores 0 and costs three.
    const FCase cases[] = {{6, 2, 1}, {7, 3, 2}, {4, 0, 3}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int{c.Button});
        FAttackFixture s(5);
        // The animation entry is for no previous animation and this cost. The wait entry is for
        // five points at the start and what is left after paying, so button 7 uses the pair 5 and
        // 3.
        s.Tables.BasicAttack(0, c.Cost, 2).AfterAttackWait(5, 5 - c.Cost, 112);
        s.Frame(c.Button);

        EXPECT_EQ(s.Effects(), (std::vector<std::int64_t>{77}));
        EXPECT_EQ(s.f->ActionPoints, 5 - c.Cost);
        EXPECT_EQ(s.f->ComboInput, SevenBytes({c.Code}));
        EXPECT_EQ(s.f->AttackStarted, 1);
        EXPECT_EQ(s.f->RingEntry, 5);
        EXPECT_EQ(s.f->RingShown, 5);
        EXPECT_TRUE(s.SentHud(11));
        // The first frame pays and adds only the opening record, 253. The attack's own record
        // follows on the second frame.
        EXPECT_EQ(s.CountedKinds(), (std::vector<std::uint8_t>{253}));
        ASSERT_EQ(s.f->Flow.FlowDepth, 1);
        // State 3 marks a press that is paid but not yet carried out.
        EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 3);

        s.Frame(8);
        EXPECT_EQ(s.f->Flow.FlowDepth, 0);
        EXPECT_EQ(s.f->ComboTechnique, 2);
        // ActionIndex counts from zero while ComboTechnique counts from one, so 2 becomes 1.
        EXPECT_EQ(s.f->ActionIndex, 1);
        EXPECT_EQ(s.CountedKinds().size(), 2u);
        EXPECT_EQ(s.f->Performances[1].Actor, Member);
        EXPECT_EQ(s.f->Performances[1].TargetBits, 1u << Enemy);
        EXPECT_EQ(s.f->Countdown[Member], 200); // 112 * 100 / 56
        EXPECT_EQ(s.f->StoreLeftoverPoints, 1);
        EXPECT_EQ(s.f->ComboFinished, 0);
        EXPECT_EQ(s.f->FaultCode, 0);
    }
}

TEST(AttackInputTest, ThePressMadeWhileTheRingReopensLeavesTheRingToReopen)
{
    FAttackFixture s(5);
    // With the ring still opening, the press leaves 100 and 255 in RingEntry and RingShown where
    // an ordinary press leaves 5 in both, and RingInputSeen records that input came in.
    s.f->RingOpening = 1;
    s.Frame(6);
    EXPECT_EQ(s.f->RingEntry, 100);
    EXPECT_EQ(s.f->RingShown, 255);
    EXPECT_EQ(s.f->RingInputSeen, 1);
}

TEST(AttackInputTest, TheWaitAfterAnAttackComesFromTheTable)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Points;
        std::uint8_t Byte;
        std::int16_t Wait;
        std::uint8_t Fault;
    };
    // The byte is multiplied by 100 and divided by 56 without rounding: 100 gives 10,000 / 56 =
    // 178 and 255 gives 25,500 / 56 = 455. The table covers up to seven points at the start, so
    // eight raise fault 17 and leave a wait of 0.
    const FCase cases[] = {
        {"scaled and truncated", 7, 100, 178, 0},
        {"the largest byte", 7, 255, 455, 0},
        {"eight points at the start", 8, 100, 0, 17},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(c.Points);
        if (c.Points < 8)
            s.Tables.AfterAttackWait(c.Points, c.Points - 1, c.Byte);
        // The old wait of 99 must be replaced, not added to, and in the fault case it must not
        // survive either.
        s.f->Countdown[Member] = 99;
        s.Press(6);
        EXPECT_EQ(s.f->Countdown[Member], c.Wait);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
    }
}

TEST(AttackInputTest, ThePlainAttackFollowsThePreviousAnimationAndTheCost)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Before;
        std::uint8_t Cost;
        bool Automatic;
        bool Learned;
        std::uint8_t After;
        bool Ended;
        std::uint8_t Fault;
    };
    // Animation byte for (previous p, cost n) is 10 p + n.
    const FCase cases[] = {
        {"the first attack", 0, 1, false, false, 1, false, 0},
        {"after animation 2", 2, 3, false, false, 23, false, 0},
        {"after animation 7", 7, 2, false, false, 72, false, 0},
        {"a learned technique ends the combo", 11, 1, false, true, 11, true, 0},
        {"an unlearned one is a plain attack after 7", 11, 1, false, false, 71, false, 0},
        {"a chain needs no learning", 11, 1, true, false, 11, true, 0},
        {"no cost", 0, 0, false, false, 0, true, 17},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(5);
        for (std::uint8_t p = 0; p < 8; ++p)
            for (std::uint8_t n = 1; n <= 3; ++n)
                s.Tables.BasicAttack(p, n, static_cast<std::uint8_t>(10 * p + n));
        // Technique 3 is the one that ComboTechnique 11 refers to, 8 + 3.
        if (c.Learned)
            s.Learn(0, 3);
        s.f->ComboTechnique = c.Before;

        // The return value tells the caller whether the combo is over, which is true both after a
        // technique and after a fault.
        EXPECT_EQ(s.f->AppendAttack(Member, c.Cost, c.Automatic), c.Ended);
        EXPECT_EQ(s.f->ComboTechnique, c.After);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
        if (c.Fault == 0)
        {
            EXPECT_EQ(s.f->ActionIndex, c.After - 1);
            EXPECT_EQ(s.f->PerformanceCount, 1);
        }
    }
}

TEST(AttackInputTest, ACounteringTargetGetsItsRecordFirst)
{
    FAttackFixture s(5);
    // This bit in the target's Char52 makes AppendAttack put a record of kind 243, aimed at the
    // target, ahead of the attack. The attack's record is then at index 1, so code that expects it
    // at 0 would pick the wrong one.
    s.f->Combatants[Enemy].Char52 = 0x0800;
    s.f->AppendAttack(Member, 1, false);
    EXPECT_EQ(s.CountedKinds().front(), 243);
    EXPECT_EQ(s.f->Performances[0].TargetBits, 1u << Enemy);
    EXPECT_EQ(s.f->PerformanceCount, 2);
    EXPECT_EQ(s.f->Performances[1].Actor, Member);
}

TEST(AttackInputTest, TheArmedLookupTakesTheSequenceWithoutItsNewestPress)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Armed;
        bool Learned;
        std::uint8_t TechniqueByte;
        bool CommandTwoBlocked;
        std::uint8_t Technique;
    };
    // Pattern 4 is button 6 and the finishing button 4; character 0's technique for it is 3.
    const FCase cases[] = {
        {"armed and learned", 1, true, 3, false, 11}, {"not armed", 0, true, 3, false, 0},
        {"not learned", 1, false, 3, false, 0},       {"no technique for the pattern", 1, true, 16, false, 0},
        {"command 2 blocked", 1, true, 3, true, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(5);
        s.Tables.Combo(4, {2}).Technique(0, 4, c.TechniqueByte);
        if (c.Learned)
            s.Learn(0, 3);
        // Command 2 belongs to button 4. PressAttack is called directly, so the block does not
        // refuse the press here; it only keeps the technique from being used.
        s.f->CommandBlocked[Member][2] = c.CommandTwoBlocked ? 1 : 0;
        // These fields are what an earlier press of button 6 leaves behind, together with the
        // three points button 4 costs. PressAttack appends the code 0 and takes the cost whichever
        // attack results.
        s.f->ComboInput = SevenBytes({2});
        s.f->ComboLength = 1;
        s.f->ComboArmed = c.Armed;
        s.f->ComboCost = 3;

        s.f->PressAttack(Member, 4, true);
        EXPECT_EQ(s.f->ComboTechnique, c.Technique);
        EXPECT_EQ(s.f->ComboInput, SevenBytes({2, 0}));
        EXPECT_EQ(s.f->ComboLength, 2);
        EXPECT_EQ(s.f->ActionPoints, 2);
    }
}

TEST(AttackInputTest, APatternOfLearnedPressesFinishesAsItsTechnique)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Points;
        bool Learned;
        std::uint8_t Armed;
        std::uint8_t Technique;
        std::uint8_t Finished;
    };
    // Button 6 costs one point and gives animation 10 * 0 + 1 = 1, then button 4 costs the
    // remaining three. If learned, the {2} before it selects technique 3, stored as 11. If not,
    // the table gives 10 * 1 + 3 = 13, which is an animation entry here and not technique 5.
    const FCase cases[] = {
        {"learned, with points for it", 4, true, 1, 11, 1},
        {"not learned", 4, false, 0, 1 * 10 + 3, 1}, // the plain attack after animation 1; no point left
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(c.Points);
        s.Tables.Combo(4, {2}).Technique(0, 4, 3);
        for (std::uint8_t p = 0; p < 8; ++p)
            for (std::uint8_t n = 1; n <= 3; ++n)
                s.Tables.BasicAttack(p, n, static_cast<std::uint8_t>(10 * p + n));
        if (c.Learned)
            s.Learn(0, 3);
        s.Press(6);
        EXPECT_EQ(s.f->ComboTechnique, 1);
        s.Press(4);
        EXPECT_EQ(s.f->ComboArmed, c.Armed);
        EXPECT_EQ(s.f->ComboTechnique, c.Technique);
        EXPECT_EQ(s.f->ComboFinished, c.Finished);
        EXPECT_EQ(s.f->FaultCode, 0);
    }
}

TEST(AttackInputTest, CharacterZerosChainTakesItsRowByPointsAndOpeningButton)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Points;
        std::uint8_t Button;
        FPresses Input;
        std::uint8_t Kind;
    };
    // Each sequence costs exactly its row's points: {2, 2, 2, 2, 0} is 1 + 1 + 1 + 1 + 3 = 7, {3,
    // 3, 0} is 2 + 2 + 3 = 7 and {3, 0} is 2 + 3 = 5. More than seven points use the 7-point row
    // and fewer than three use the 3-point row. The record's kind depends on the opening button
    // alone: 29 for 6, 30 for 7 and 31 for 4.
    const FCase cases[] = {
        {"9 points take the 7-point row", 9, 6, SevenBytes({2, 2, 2, 2, 0}), 29},
        {"7 points, button 7", 7, 7, SevenBytes({3, 3, 0}), 30},
        {"7 points, button 4", 7, 4, SevenBytes({0, 2, 0}), 31},
        {"2 points take the 3-point row", 2, 4, SevenBytes({0}), 31},
        {"5 points, button 7", 5, 7, SevenBytes({3, 0}), 30},
        {"3 points, button 6", 3, 6, SevenBytes({2, 2, 2}), 29},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(c.Points);
        s.f->ComboCost = c.Points;
        s.f->ComboOpenButton = c.Button;
        s.f->RunComboChain(Member);

        EXPECT_EQ(s.f->ComboInput, c.Input);
        // However many attacks the chain makes, they end up as a single counted record.
        EXPECT_EQ(s.CountedKinds(), (std::vector<std::uint8_t>{c.Kind}));
        EXPECT_EQ(s.f->FaultCode, 0);
    }

    // The closing button 4 finishes the pattern of the presses before it, learned or not.
    FAttackFixture s(9);
    // The row is {2, 2, 2, 2, 0}, so when the last press is made the four before it match pattern
    // 1. Character 0's technique 5 for that pattern is stored as 8 + 5 = 13, and nothing was
    // learned here.
    s.Tables.Combo(1, {2, 2, 2, 2}).Technique(0, 1, 5);
    s.f->ComboCost = 9;
    s.f->ComboOpenButton = 6;
    s.f->RunComboChain(Member);
    EXPECT_EQ(s.f->ComboTechnique, 13);
    EXPECT_EQ(s.f->ActionIndex, 12);
}

TEST(AttackInputTest, CharacterZeroWithOptionThreeSpendsAllPointsOnTheChain)
{
    FAttackFixture s(7);
    // The rules only keep a pointer to these options, so they have to outlive the calls on both
    // fixtures below.
    FTextCodeOptions options;
    options.D = 1;
    s.f->CharacterOptionBytes = &options;
    s.Tables.AfterAttackWait(7, 0, 56);
    // The press takes all seven points at once, not the two button 7 normally costs, and keeps the
    // button so that the next frame can choose the chain's row.
    s.Frame(7);
    EXPECT_EQ(s.f->ActionPoints, 0);
    EXPECT_EQ(s.f->ComboOpenButton, 7);
    EXPECT_FALSE(s.SentHud(11));
    s.Frame(8);
    EXPECT_EQ(s.f->ComboInput, SevenBytes({3, 3, 0}));
    // The opening record and the chain merged into one.
    EXPECT_EQ(s.CountedKinds(), (std::vector<std::uint8_t>{253, 30}));
    // The wait uses the pair of seven points at the start and none left: 56 * 100 / 56 = 100.
    EXPECT_EQ(s.f->Countdown[Member], 100);
    EXPECT_EQ(s.f->ComboFinished, 1);
    EXPECT_EQ(s.f->FaultCode, 0);

    // Another character presses as usual.
    FAttackFixture t(7);
    t.SetCharacter(2);
    t.f->CharacterOptionBytes = &options;
    t.Frame(7);
    // Character 2 pays only the two points of button 7 and leaves no opening button, although the
    // same option is set.
    EXPECT_EQ(t.f->ActionPoints, 5);
    EXPECT_EQ(t.f->ComboOpenButton, 8);
}

TEST(AttackInputTest, AnEnemysReactionScriptCanEndTheCombo)
{
    // The enemy's reaction script passes opcode 98, or only ends.
    struct FCase
    {
        const char* Name;
        FBytes Script;
        std::uint8_t Finished;
        std::size_t ChainAttacks; // records of character 0's chain before it merged them
    };
    const FCase cases[] = {
        {"opcode 98 ends it", {98, 0, 0, 0, 0xFF, 0, 0, 0}, 1, 1},
        {"a script without it", {0xFF, 0, 0, 0}, 0, 3},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(5);
        s.f->SceneBytes = c.Script;
        // The flags are indexed from the first enemy slot and not by slot number. Without the flag
        // the script would not be taken as this enemy's reaction.
        s.f->AiHasReaction[Enemy - FirstEnemySlot] = 1;
        s.Press(6);
        // The point is spent in both cases: the script can end the combo but does not give back
        // what the press cost.
        EXPECT_EQ(s.f->ActionPoints, 4);
        EXPECT_EQ(s.f->ComboFinished, c.Finished);
        EXPECT_EQ(s.f->FaultCode, 0);

        // The chain stops at the attack whose reaction ended it.
        FAttackFixture t(5);
        t.f->SceneBytes = c.Script;
        t.f->AiHasReaction[Enemy - FirstEnemySlot] = 1;
        // Five points opened with button 6 make a chain of three attacks when nothing stops it.
        // With opcode 98 the first attack's reaction ends it, so ComboLength stays 1, and the
        // shortened chain is still merged into one record of kind 29.
        t.f->ComboCost = 5;
        t.f->ComboOpenButton = 6;
        t.f->RunComboChain(Member);
        EXPECT_EQ(t.f->ComboLength, c.ChainAttacks);
        EXPECT_EQ(t.CountedKinds(), (std::vector<std::uint8_t>{29}));
    }
}

TEST(AttackInputTest, ADirectionBeforeTheFirstPressMovesTheTarget)
{
    FAttackFixture s(5);
    const FArctangentTable table = Varnoth::Test::MakeTestArctangentTable();
    s.f->ArctangentTable = &table;
    s.f.Place(5);
    s.f->Slots[Enemy].PlaceX = 0;
    s.f->Slots[5].PlaceX = 100;
    s.f->DefaultTargets[1] = 5;
    s.f->SoundAllowed = 1;

    // The search starts from the current target's place and not from the member's. Slot 5 at x 100
    // lies in direction 0 from the enemy at 0, and from slot 5 direction 2 leads back.
    s.f->MoveAttackTarget(Member, 0);
    EXPECT_EQ(s.f->AttackTarget, 5);
    EXPECT_EQ(s.Effects(), (std::vector<std::int64_t>{76}));
    // The loop covers the whole array and not just the counted records, since a record added later
    // must already carry the new target.
    for (const FPerformanceRecord& r : s.f->Performances)
        EXPECT_EQ(r.TargetBits, 1u << 5);
    EXPECT_EQ(s.f->FaultCode, 0);
    s.f->MoveAttackTarget(Member, 2);
    EXPECT_EQ(s.f->AttackTarget, Enemy);

    // The directions with a target go to the HUD; the first press fixes the target.
    s.f.Show.Clear();
    EXPECT_EQ(s.f->ShowAttackDirections(Member), 1);
    // The last argument has one bit per direction, bit 0 for direction 0. Seen from the enemy only
    // slot 5 is there, so the mask is 1.
    EXPECT_EQ(s.f.Show.Calls.back(), (FRecordedCall{"RunHudCommand", {10, Member, 0b0001}}));
    // Once the attack has begun, a direction no longer moves the target and the directions are no
    // longer sent to the HUD, though ShowAttackDirections still returns 1.
    s.f->BeginAttack(Member);
    EXPECT_EQ(s.f->Target[Member], Enemy);
    s.f.Show.Clear();
    s.f->MoveAttackTarget(Member, 0);
    EXPECT_EQ(s.f->ShowAttackDirections(Member), 1);
    EXPECT_EQ(s.f->AttackTarget, Enemy);
    EXPECT_TRUE(s.f.Show.Calls.empty());
}

TEST(AttackInputTest, ADirectionFrameSoundsWhileInputSoundsAreOff)
{
    // Each frame of the attack input turns the pad's input sounds off; the target's move still sounds.
    FAttackFixture s(5);
    const FArctangentTable table = Varnoth::Test::MakeTestArctangentTable();
    s.f->ArctangentTable = &table;
    s.f.Place(5);
    s.f->Slots[5].PlaceX = 100;
    s.f->DefaultTargets[1] = 5;
    s.f->SoundAllowed = 1;
    s.Frame(0);
    EXPECT_EQ(s.f->SoundAllowed, 0);
    EXPECT_EQ(s.f->AttackTarget, 5);
    EXPECT_EQ(s.Effects(), (std::vector<std::int64_t>{76}));
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(AttackInputTest, TheAttackBeginsOncePerTurn)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Character;
        std::vector<std::uint8_t> Records;
        bool PanelClosed;
    };
    const FCase cases[] = {
        {"character 0 opens its attack record", 0, {253}, false},
        {"character 4 closes its request panel", 4, {}, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(5);
        s.SetCharacter(c.Character);
        // The old target 3 differs from AttackTarget, so the check below can tell that BeginAttack
        // copies the chosen target over it.
        s.f->Target[Member] = 3;
        s.f->Flow.HudPanel = 5;
        s.f->BeginAttack(Member);
        // The second call must change nothing. Without the AttackStarted flag, character 0 would
        // get a second opening record and the targets would be marked twice.
        s.f->BeginAttack(Member);

        EXPECT_EQ(s.f->AttackStarted, 1);
        EXPECT_EQ(s.f->Target[Member], Enemy);
        EXPECT_EQ(s.CountedKinds(), c.Records);
        if (!c.Records.empty())
        {
            EXPECT_EQ(s.f->Performances[0].TargetBits, 1u << Enemy);
        }
        EXPECT_EQ(s.f->Flow.HudPanel, c.PanelClosed ? 0 : 5);
        const std::vector<std::string> slots = s.f.Show.SlotsCalled();
        EXPECT_EQ(std::count(slots.begin(), slots.end(), "MarkTargets"), 1);
        EXPECT_EQ(s.f.Show.Calls[0], (FRecordedCall{"MarkTargets", {0}}));
    }
}

TEST(AttackInputTest, CharacterFoursRequestOpensWithTheAttackInput)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Character;
        std::uint8_t Panel;
        std::uint8_t GearLevel;
        bool Pushed;
    };
    // The request is pushed only when the member is character 4, its panel is still closed and the
    // saved gear level is not 4. Each of the other cases breaks one of these conditions.
    const FCase cases[] = {
        {"character 4", 4, 0, 0, true},
        {"its request already open", 4, 5, 0, false},
        {"at gear level 4", 4, 0, 4, false},
        {"another character", 1, 0, 0, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(5);
        s.SetCharacter(c.Character);
        s.f->Flow.HudPanel = c.Panel;
        s.f->SavedGearLevel = c.GearLevel;
        s.f->Flow.FlowTasks[0] = {FootCombo, 0, 0};
        s.f->Flow.FlowDepth = 1;
        // A result of 2 means another task was pushed on top. The caller's own task moves to state
        // 1 first, so that it goes on from there, and does not push the request again, once the
        // request is popped.
        const std::uint8_t result = FootComboTask(s.f.Rules(), s.f->Flow.FlowTasks[0]);
        EXPECT_EQ(result == 2, c.Pushed);
        if (c.Pushed)
        {
            EXPECT_EQ(s.f->Flow.FlowDepth, 2);
            EXPECT_EQ(s.f->Flow.FlowTasks[1].Kind,
                      static_cast<std::uint8_t>(EBattleFlowTask::SpecialRequest));
            EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 1);
        }
    }
}

TEST(AttackInputTest, TheApproachWaitsForTheShowThenOpensTheAttackInput)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Entry;
        std::uint8_t Character;
        bool TargetListed;
        std::uint8_t NextEntry;
        std::uint8_t Sound;
        std::int64_t RouteKind;
    };
    const FCase cases[] = {
        {"on foot", 1, 0, true, 5, 1, 0},
        {"in a gear", 16, 0, true, 25, 0, 0},
        {"character 4's route", 1, 4, true, 5, 1, 1},
        {"a target the list lacks goes first", 1, 0, false, 5, 1, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAttackFixture s(5);
        s.SetCharacter(c.Character);
        s.f.Place(3).Hp = 50;
        // With the enemy not present the rebuilt target list leaves it out, and the approach then
        // has to put it in front at index 0. When it is present, slot 3 comes first and the enemy
        // is at index 1.
        s.f->SlotPresent[Enemy] = c.TargetListed ? 1 : 0;
        s.f->Countdown = {};
        s.f->Countdown[Member] = 9;
        s.f->Countdown[3] = 7;
        s.f->Countdown[Enemy] = 8;
        s.f->TurnOrder = {0, 3, 4, 255, 255, 255, 255, 255, 255, 255, 255};
        s.f->RingEntry = c.Entry;
        s.f->AttackMoved = 1;
        // 9 is a marker that differs from the real target, so it shows when AttackTarget is
        // written: only after the walk has ended, not when it starts.
        s.f->AttackTarget = 9;
        s.f->SoundAllowed = 1;
        // While the show reports that it is performing, the task stays in state 1 and keeps its
        // place on the stack.
        s.f.Show.Performing = true;
        s.f->Flow.FlowTasks[0] = {ApproachTarget, 0, 0};
        s.f->Flow.FlowDepth = 1;

        s.f->RunFlowTasksWithChoice(8);
        ASSERT_EQ(s.f->Flow.FlowDepth, 1);
        EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 1);
        EXPECT_EQ(s.f->SoundAllowed, 0);
        EXPECT_EQ(s.f.Show.Calls[0], (FRecordedCall{"RunHudCommand", {5, Member, 0}}));
        EXPECT_EQ(s.f.Show.Calls[1], (FRecordedCall{"StartPlayback", {c.RouteKind, Member, Enemy, 3}}));
        for (const FPerformanceRecord& r : s.f->Performances)
            EXPECT_EQ(r.TargetBits, 1u << Enemy);
        EXPECT_EQ(s.f->AttackTarget, 9);

        s.f->RunFlowTasksWithChoice(8); // still busy
        EXPECT_EQ(s.f->Flow.FlowDepth, 1);

        s.f.Show.Performing = false;
        s.f->RunFlowTasksWithChoice(8);
        EXPECT_EQ(s.f->Flow.FlowDepth, 0);
        EXPECT_EQ(s.f->AttackTarget, Enemy);
        EXPECT_EQ(s.f->AttackMoved, 0);
        // The entry the approach was started from decides where it leads: 1 opens the attack input
        // on foot at 5, and 16 opens the gear's at 25. Input sounds come back on foot only.
        EXPECT_EQ(s.f->RingEntry, c.NextEntry);
        EXPECT_EQ(s.f->SoundAllowed, c.Sound);
        EXPECT_EQ(s.f.Show.Calls.back(), (FRecordedCall{"RunHudCommand", {8, Member, 0}}));
        EXPECT_EQ(s.f->DefaultTargets[c.TargetListed ? 1 : 0], Enemy);
        EXPECT_EQ(s.f->FaultCode, 0);
    }
}

TEST(AttackInputTest, BadSlotsAreFaultsNotReads)
{
    FAttackFixture s(5);
    // Slot 200 is past the slot arrays. AppendAttack raises the fault and also returns true, so a
    // caller that loops over attacks stops there.
    s.f->Target[Member] = 200;
    EXPECT_TRUE(s.f->AppendAttack(Member, 1, false));
    EXPECT_EQ(s.f->FaultCode, 11);

    FAttackFixture t(5);
    t.f->Flow.FlowActor = 12;
    t.Frame(6);
    EXPECT_EQ(t.f->FaultCode, 11);

    FAttackFixture u(5);
    u.SetCharacter(16);
    // With seven points and button 4 the chain is {0, 2, 0}, so the last press finds pattern 0
    // from the {0, 2} before it. That leads to the technique lookup for character 16, which is
    // outside the table and gives fault 17.
    u.Tables.Combo(0, {0, 2});
    u.f->ComboCost = 7;
    u.f->ComboOpenButton = 4;
    u.f->RunComboChain(Member);
    EXPECT_EQ(u.f->FaultCode, 17);

    FAttackFixture v(5);
    // The sequence already holds seven codes, so an eighth press has no place in ComboInput and
    // must fault before it writes past the end.
    v.f->ComboLength = 7;
    v.f->ComboCost = 1;
    v.f->PressAttack(Member, 6, true);
    EXPECT_EQ(v.f->FaultCode, 17);
}

} // namespace
} // namespace Varnoth
