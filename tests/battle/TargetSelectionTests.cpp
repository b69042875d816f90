// Target selection: the side lists and the candidates of a targeting request, ChooseTarget frame by
// frame (its directions walk the list the attack input walks), the counter record of an action and the AI
// hit records of its targets.

#include "core/battle/BattleRulesState.h"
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

using Test::FRecordedCall;
using Test::FRulesFixture;

constexpr std::uint8_t ChooseTarget = static_cast<std::uint8_t>(EBattleFlowTask::ChooseTarget);
constexpr std::uint8_t NoChoice = 8;

// The candidates as listed; every place past the count must hold 255.
std::vector<std::uint8_t> Listed(FRulesFixture& f)
{
    const std::uint8_t count = f->DefaultTargetCount;
    EXPECT_LE(count, 11);
    for (std::size_t i = count; i < f->DefaultTargets.size(); ++i)
        EXPECT_EQ(f->DefaultTargets[i], 255) << "place " << i;
    return {f->DefaultTargets.begin(), f->DefaultTargets.begin() + std::min<std::size_t>(count, 12)};
}

// Members 0-2 and enemies 3-7, with slot 8 absent: member 1 down, enemy 5 down on foot, enemy 6 down in
// its gear (its in-gear status word) though status word A is clear, enemy 7 hidden. Enemy 4 is in its
// gear with a clear in-gear word although status word A would call it down.
struct FSidesFixture
{
    FSidesFixture()
    {
        for (std::uint8_t slot = 0; slot <= 7; ++slot)
            f.Place(slot).Hp = 10;
        f->Combatants[1].Status() = 0x8000;
        f->Combatants[5].Status() = 0x4000;
        f.SetInGear(4, true);
        f->Combatants[4].Status() = 0xC001;
        f.SetInGear(6, true);
        f->Combatants[6].Gear124[0] = 0x0001;
        f->Slots[7].Hidden = 1;
        // Leftovers of an earlier list.
        f->DefaultTargets.fill(9);
        f->DefaultTargetCount = 12;
        f->TargetCandidatesMask = 0xFFFF;
    }

    FRulesFixture f;
};

TEST(TargetSelectionTest, SideListsTakeTheirSidesInOrder)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Mode;
        bool Down;
        bool PartyFirst;
        std::vector<std::uint8_t> List;
        std::uint16_t Mask;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"the enemies standing", 0, false, true, {3, 4}, 0x0018, 0},
        {"the enemies, down ones too", 0, true, false, {3, 4, 5, 6}, 0x0078, 0},
        {"the party standing", 1, false, false, {0, 2}, 0x0005, 0},
        {"the party, down ones too", 1, true, true, {0, 1, 2}, 0x0007, 0},
        {"both sides, the party first", 2, false, true, {0, 2, 3, 4}, 0x001D, 0},
        {"both sides, the enemies first", 2, false, false, {3, 4, 0, 2}, 0x001D, 0},
        {"both sides, all of them", 2, true, false, {3, 4, 5, 6, 0, 1, 2}, 0x007F, 0},
        {"a mode past both sides lists none", 3, true, true, {}, 0, 17},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSidesFixture s;
        const std::uint8_t first = s.f->BuildSideList(c.Mode, c.Down, c.PartyFirst);
        EXPECT_EQ(Listed(s.f), c.List);
        EXPECT_EQ(first, c.List.empty() ? 255 : c.List.front());
        EXPECT_EQ(s.f->TargetCandidatesMask, c.Mask);
        EXPECT_EQ(s.f->FaultCode, c.Fault);
    }
}

TEST(TargetSelectionTest, TargetingFlagsChooseTheCandidatesAndTheCursor)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::uint8_t AllEnemies;
        bool NoneDown;
        std::vector<std::uint8_t> List;
        std::uint16_t Mask;
        std::uint8_t Cursor;
    };
    // Actor 2; the route from its place to enemy 3's is closed, which only the valid-target test sees.
    const FCase cases[] = {
        {"aim mode 0: the party", 0x0000, 0, false, {0, 2}, 0x0005, 0},
        {"aim mode 1: the party", 0x0001, 0, false, {0, 2}, 0x0005, 0},
        {"aim mode 2: the party", 0x0002, 0, false, {0, 2}, 0x0005, 0},
        {"enemies only", 0x1001, 0, false, {3, 4}, 0x0018, 3},
        {"both sides, the party first", 0x2000, 0, false, {0, 2, 3, 4}, 0x001D, 0},
        {"both sides with enemies only: the enemies first", 0x3002, 0, false, {3, 4, 0, 2}, 0x001D, 3},
        {"the actor alone, the list empty", 0x5001, 0, false, {}, 0x0004, 2},
        {"revival in the party: the down member", 0x8000, 0, false, {1}, 0x0002, 1},
        {"revival on both sides: the cursor on the last down", 0xA000, 0, false, {1, 5, 6}, 0x0062, 6},
        {"revival with no one down", 0x9000, 0, true, {}, 0, 255},
        {"revival of the actor itself", 0xC000, 0, true, {}, 0x0004, 2},
        {"every valid enemy", 0x1000, 1, false, {4}, 0x0010, 4},
        {"every valid enemy of a party request keeps no bit", 0x0000, 1, false, {4}, 0, 4},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSidesFixture s;
        s.f->Slots[2].Cell = 1;
        s.f->Slots[3].Cell = 2;
        s.f->Stage.Record()[320 + 64 * 1 + 8 * 2] = 1;
        if (c.NoneDown)
        {
            s.f->Combatants[1].Status() = 0;
            s.f->Combatants[5].Status() = 0;
            s.f->Combatants[6].Gear124[0] = 0;
        }
        s.f->BuildTargetList(c.Flags, 2, c.AllEnemies);
        EXPECT_EQ(Listed(s.f), c.List);
        EXPECT_EQ(s.f->TargetCandidatesMask, c.Mask);
        EXPECT_EQ(s.f->TargetCursor, c.Cursor);
        EXPECT_EQ(s.f->FaultCode, 0);
    }

    FSidesFixture s;
    s.f->BuildTargetList(0x4000, 11, 0);
    EXPECT_EQ(s.f->TargetCursor, 255);
    EXPECT_EQ(Listed(s.f), std::vector<std::uint8_t>{});
    EXPECT_EQ(s.f->FaultCode, 11);
}

TEST(TargetSelectionTest, NoCandidateEndsTheChoiceAtOnce)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
    };
    // Every enemy is down and member 1 is the only one standing: a request without revival for the
    // enemies, and a revival of the party, find nobody.
    const FCase cases[] = {
        {"enemies all down", 0x1000},
        {"enemies all down, every candidate", 0x1001},
        {"no member down to revive", 0x8000},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.LinkShow();
        f.Place(1);
        for (std::uint8_t slot = 3; slot <= 5; ++slot)
            f.Place(slot).Status() = 0x8000;
        f->Flow.FlowResult = 7;
        f->Flow.FlowActor = 1;
        ASSERT_EQ(f->PushChooseTarget(c.Flags, 1, 0), 2);
        f->RunFlowTasksWithChoice(NoChoice);
        EXPECT_EQ(f->Flow.FlowDepth, 0);
        EXPECT_EQ(f->Flow.FlowResult, 0);
        EXPECT_EQ(f->TargetResult, 1);
        EXPECT_EQ(f->TargetCursor, 255);
        EXPECT_TRUE(f.Show.Calls.empty());
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(TargetSelectionTest, PushChooseTargetStoresTheRequest)
{
    FRulesFixture f;
    f->Flow.FlowDepth = 2;
    EXPECT_EQ(f->PushChooseTarget(0x2001, 1, 1), 2);
    EXPECT_EQ(f->Flow.FlowDepth, 3);
    EXPECT_EQ(f->Flow.FlowTasks[2], (FBattleFlowTask{ChooseTarget, 0, 0}));
    EXPECT_EQ(f->TargetFlags, 0x2001);
    EXPECT_EQ(f->TargetActor, 1);
    EXPECT_EQ(f->TargetAllEnemies, 1);

    f->Flow.FlowDepth = 4;
    EXPECT_EQ(f->PushChooseTarget(0x1000, 0, 0), 0);
    EXPECT_EQ(f->FaultCode, 17);
}

// Member 0 picks among enemies 3, 4 and 5: 3 in the middle at place 1, 4 to its right at place 1, 5 to its
// left at place 2.
struct FChoiceFixture
{
    explicit FChoiceFixture(std::uint16_t flags)
    {
        f.LinkShow();
        f->ArctangentTable = &Table;
        f.Place(0);
        Put(3, 0, 1);
        Put(4, 200, 1);
        Put(5, -200, 2);
        f->Flow.FlowActor = 0;
        f->PushChooseTarget(flags, 0, 0);
    }

    void Put(std::uint8_t slot, std::int16_t x, std::uint8_t cell)
    {
        f.Place(slot).Hp = 10;
        f->Slots[slot].PlaceX = x;
        f->Slots[slot].Cell = cell;
    }

    // One frame with the choice; the calls the listener saw in it.
    std::vector<FRecordedCall> Frame(std::uint8_t choice)
    {
        f.Show.Clear();
        f->RunFlowTasksWithChoice(choice);
        return f.Show.Calls;
    }

    FArctangentTable Table = Varnoth::Test::MakeTestArctangentTable();
    FRulesFixture f;
};

std::vector<FRecordedCall> Marked(std::uint16_t mask)
{
    return {{"FrameCombatants", {mask}}, {"MarkTargets", {mask}}};
}

std::vector<FRecordedCall> Then(std::vector<FRecordedCall> calls, const FRecordedCall& call)
{
    calls.push_back(call);
    return calls;
}

FRecordedCall Directions(std::uint16_t mask)
{
    return {"RunHudCommand", {10, 0, mask}};
}

TEST(TargetSelectionTest, ChooseTargetWalksTheCandidatesFrameByFrame)
{
    FChoiceFixture s(0x1000);
    // The list is built on the first frame, nothing shown yet.
    EXPECT_TRUE(s.Frame(NoChoice).empty());
    EXPECT_EQ(s.f->TargetCursor, 3);
    EXPECT_EQ(s.f->TargetLastInput, 254);
    EXPECT_EQ(s.f->TargetChosenMask, 0x0038);

    // The directions go to the HUD when the choice changes; the aim is marked before the move.
    EXPECT_EQ(s.Frame(NoChoice), Then(Marked(0x0008), Directions(0b0101)));
    EXPECT_EQ(s.Frame(NoChoice), Marked(0x0008));
    EXPECT_EQ(s.Frame(0), Then(Marked(0x0008), Directions(0b0100)));
    EXPECT_EQ(s.f->TargetCursor, 4);
    EXPECT_EQ(s.Frame(0), Marked(0x0010)); // nothing further right; the same choice sends nothing
    EXPECT_EQ(s.f->TargetCursor, 4);
    EXPECT_EQ(s.Frame(2), Then(Marked(0x0010), Directions(0b0101)));
    EXPECT_EQ(s.f->TargetCursor, 3);
    EXPECT_EQ(s.Frame(2), Marked(0x0008));
    EXPECT_EQ(s.f->TargetCursor, 5);
    EXPECT_EQ(s.Frame(1), Then(Marked(0x0020), Directions(0b0001))); // nothing below 5
    EXPECT_EQ(s.f->TargetCursor, 5);

    // The attack input walks the same list and shows the same directions.
    s.f->AttackTarget = 3;
    s.f->MoveAttackTarget(0, 0);
    EXPECT_EQ(s.f->AttackTarget, 4);
    s.f->MoveAttackTarget(0, 2);
    s.f->MoveAttackTarget(0, 2);
    EXPECT_EQ(s.f->AttackTarget, 5);
    s.f.Show.Clear();
    s.f->ShowAttackDirections(0);
    EXPECT_EQ(s.f.Show.Calls.back(), Directions(0b0001));
    EXPECT_EQ(s.f->CandidateDirections(5), 0b0001);

    // Confirming ends the task with FlowResult 1.
    EXPECT_EQ(s.Frame(4), Then(Marked(0x0020), Directions(0b0001)));
    EXPECT_EQ(s.f->TargetResult, 2);
    EXPECT_EQ(s.f->Flow.FlowResult, 1);
    EXPECT_EQ(s.f->Flow.FlowDepth, 0);
    EXPECT_EQ(s.f->TargetCursor, 5);
    EXPECT_EQ(s.f->FaultCode, 0);
}

TEST(TargetSelectionTest, TheAimModeMarksAndConfirmsItsSlots)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::uint8_t Choice;
        std::uint16_t Marked;
        std::uint8_t Result;
        std::uint16_t Candidates; // after the choice
    };
    const FCase cases[] = {
        {"one target confirmed", 0x1000, 4, 0x0008, 1, 0x0038},
        {"every candidate confirmed", 0x1001, 4, 0x0038, 1, 0x0038},
        {"the cursor's place confirmed", 0x1002, 4, 0x0018, 1, 0x0018},
        {"the cursor's place cancelled", 0x1002, 5, 0x0018, 0, 0x0038},
        {"one target cancelled", 0x1000, 5, 0x0008, 0, 0x0038},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FChoiceFixture s(c.Flags);
        s.Frame(NoChoice);
        s.Frame(NoChoice);
        EXPECT_EQ(s.Frame(c.Choice), Then(Marked(c.Marked), Directions(0b0101)));
        EXPECT_EQ(s.f->Flow.FlowDepth, 0);
        EXPECT_EQ(s.f->Flow.FlowResult, c.Result);
        EXPECT_EQ(s.f->TargetResult, c.Result + 1);
        EXPECT_EQ(s.f->TargetCandidatesMask, c.Candidates);
    }

    // The place follows the cursor: enemy 5 stands alone at place 2.
    FChoiceFixture s(0x1002);
    s.Frame(NoChoice);
    s.Frame(2);
    EXPECT_EQ(s.Frame(NoChoice), Then(Marked(0x0020), Directions(0b0001)));
    EXPECT_EQ(s.f->TargetChosenMask, 0x0020);
    s.Frame(4);
    EXPECT_EQ(s.f->TargetCandidatesMask, 0x0020);
    EXPECT_EQ(s.f->Flow.FlowResult, 1);
}

TEST(TargetSelectionTest, ACursorPastTheSlotsIsAFault)
{
    FChoiceFixture s(0x1000);
    s.Frame(NoChoice);
    s.f->TargetCursor = 11;
    EXPECT_TRUE(s.Frame(NoChoice).empty());
    EXPECT_EQ(s.f->FaultCode, 11);
}

TEST(TargetSelectionTest, CounteringEnemiesGetOneRecord)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Targets;
        std::uint8_t Used;  // records in use before
        std::uint16_t Bits; // of the new record; 0 none
        std::uint8_t Fault;
    };
    // Enemies 4 and 6 counter, and so would member 1 if members did.
    const FCase cases[] = {
        {"both counterers", 0x0050, 0, 0x0050, 0},  {"one counterer among others", 0x001A, 3, 0x0010, 0},
        {"no counterer aimed at", 0x0028, 0, 0, 0}, {"a member's flag does not count", 0x0002, 0, 0, 0},
        {"no free record", 0x0010, 32, 0, 16},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        for (const std::uint8_t slot : {1, 4, 6})
            f.Place(slot).Char52 = 0x0800;
        f->PerformanceCount = c.Used;
        f->AddCounterRecord(c.Targets, 2);
        EXPECT_EQ(f->FaultCode, c.Fault);
        if (c.Bits == 0)
        {
            EXPECT_EQ(f->PerformanceCount, c.Used);
            continue;
        }
        ASSERT_EQ(f->PerformanceCount, c.Used + 1);
        const FPerformanceRecord& r = f->Performances[c.Used];
        EXPECT_EQ(r.Kind, 243);
        EXPECT_EQ(r.Actor, 2);
        EXPECT_EQ(r.TargetBits, c.Bits);
        EXPECT_EQ(r.Message, 0);
    }
}

TEST(TargetSelectionTest, TheEnemiesAimedAtLearnOfTheHit)
{
    FRulesFixture f;
    for (FEnemyAiMemory& e : f->EnemyScripts)
        e.Variables.fill(0xEE);
    f->TargetMask = 0x0219; // member 0, enemies 3, 4 and 9
    f->ReactToHits(1);
    for (std::uint8_t enemy = 0; enemy < 8; ++enemy)
    {
        const bool hit = enemy == 0 || enemy == 1 || enemy == 6;
        EXPECT_EQ(f->EnemyScripts[enemy].Variables[30], hit ? 0x02 : 0xEE) << "enemy " << int{enemy};
    }
    EXPECT_EQ(f->FaultCode, 0);

    f->ReactToHits(11);
    EXPECT_EQ(f->FaultCode, 11);
}

} // namespace
} // namespace Varnoth
