// A party member acting on its own: the AutoAction task carries out the kind the combatant queries
// choose (attack, ether, boarding, guard) against a target drawn from the valid ones, never the member
// itself, over frames as the show sees it.

#include "core/base/Bytes.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/BattleProgramBuilder.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::Above;
using Test::Exactly;
using Test::FRecordedCall;
using Test::FRoll;
using Test::FRulesFixture;
using Test::FTestMember;
using Test::MakePartyState;
using Test::NthDraw;
using Test::SeedAfterDraws;
using Test::SeedRolling;

// Follows a party member that acts without orders, from the choice of its action to the end of its
// task. A test arranges an FAutoFixture, and all but the last then let StartAndChoose start the
// task and run it through its choice. Seeds are picked so that the draws force one branch. Further
// RunFlowTasks calls move the task on, with Show.Performing holding it back or letting it go. The
// checks read the rules state through f-> and the recorded show calls through Called.
constexpr std::uint8_t Member = 0;
constexpr std::uint8_t Character = 1;
constexpr std::uint8_t Enemy = 4;
constexpr std::uint8_t AutoAction = static_cast<std::uint8_t>(EBattleFlowTask::AutoAction);
constexpr std::uint8_t UseEther = static_cast<std::uint8_t>(EBattleFlowTask::UseEther);
// The member's command bits that refuse boarding and the ether: the combatant queries then draw an
// attack (their first two draws made and ignored, the third above 79 choosing attack index 2).
constexpr std::uint16_t AttackOnly = 0x0120;

// The index 0-10 that draw n from the seed gives the target draw.
std::uint32_t TargetIndexOfDraw(std::uint32_t seed, std::uint32_t n)
{
    // Only the low byte of the draw counts: a draw ending in 0x34 (52) gives 52 % 11 = 8. The
    // reduction has to match the task's own, or the seeds found with it would land on other
    // entries.
    return (NthDraw(seed, n) & 0xFF) % 11;
}

// Tries the seeds 1, 2, 3 and so on, so the same condition gives the same seed on each run. Some
// seed must meet the condition, because the loop has no other way out.
std::uint32_t FirstSeedWhere(const std::function<bool(std::uint32_t)>& fits)
{
    std::uint32_t seed = 1;
    while (!fits(seed))
        ++seed;
    return seed;
}

// Member 0 (character 1, on foot, its ethers 0-3 learned) and an enemy in slot 4, the show linked.
struct FAutoFixture
{
    FAutoFixture()
    {
        const FTestMember members[] = {{.Character = Character, .LearnedEthers = 0xF000}};
        f.Game = MakePartyState(members, {Character, 255, 255});
        FCombatant& member = f.Place(Member);
        member.Kind = Character;
        member.Hp = member.HpMax = 100;
        f->PartyMembers[Member] = Character;
        FCombatant& enemy = f.Place(Enemy);
        enemy.Hp = enemy.HpMax = 1000;
        f.LinkShow();
        f->Program = &Tables.Program();
        f->Target.fill(255);
        f->TargetCursor = 255;
    }

    // The first frames: the task's opening yield, then the choice and the target.
    void StartAndChoose(std::uint32_t seed, const FFlowTaskTable& bodies = StandardFlowTasks())
    {
        // The seed goes in before the task starts, so that NthDraw counts from the task's first
        // draw. A test that replaces a body passes its table here and to its later RunFlowTasks
        // calls too.
        f.Seed = seed;
        f->StartMemberFlow(Member, AutoAction, bodies);
        f->RunFlowTasks(bodies);
    }

    // Looks through the calls of all frames so far, not just the latest, and compares the slot
    // name and the first argument alone. A call without arguments never matches.
    bool Called(const std::string& slot, std::int64_t first) const
    {
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == slot && !call.Arguments.empty() && call.Arguments[0] == first)
                return true;
        return false;
    }

    // Declared before f because members are destroyed in reverse order: f holds a pointer into
    // Tables and so has to go first.
    Test::FBattleProgramBuilder Tables;
    FRulesFixture f;
};

TEST(AutoActionTest, TheTargetDrawSkipsEmptyEntriesAndTheMember)
{
    // The list is {0, 5, 255, ...}: the draws land on an empty entry, then on the member, then on 5.
    FAutoFixture s;
    s.f->SlotPresent[Enemy] = 0;
    s.f.Place(5).Hp = 10;
    s.f->Combatants[Member].CommandBits = AttackOnly;
    // Draw 3 above 79 picks attack index 2. Draws 4 to 6 then pick list entries: 2 or higher is
    // empty, 0 is the member and 1 is slot 5, so the seed forces two redraws before a valid
    // target.
    const std::uint32_t seed = FirstSeedWhere(
        [](std::uint32_t x)
        {
            return NthDraw(x, 3) % 100 > 79 && TargetIndexOfDraw(x, 4) >= 2 && TargetIndexOfDraw(x, 5) == 0 &&
                   TargetIndexOfDraw(x, 6) == 1;
        });

    s.StartAndChoose(seed);

    EXPECT_EQ(s.f->FaultCode, 0);
    EXPECT_EQ(s.f->AutoActionKind, 1);
    EXPECT_EQ(s.f->AutoActionIndex, 2);
    EXPECT_EQ(s.f->TargetCursor, 5);
    EXPECT_EQ(s.f->Target[Member], 5);
    EXPECT_EQ(s.f.Seed, SeedAfterDraws(seed, 6));
    // 0x0021 is bits 0 and 5, the member and its target together.
    EXPECT_TRUE(s.Called("FrameCombatants", 0x0021));
    EXPECT_EQ(s.f->Performances[7].TargetBits, 0x0020);
    EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 2);
    EXPECT_EQ(s.f->CountedTurn, 1);
}

// With the enemy absent or hidden, no entry but the member is left, and redrawing could never give
// another. The task has to raise the fault instead, leaving cursor and target at 255 and itself on
// the stack.
TEST(AutoActionTest, AMemberWhoseOnlyValidTargetIsItselfIsFault20)
{
    struct FCase
    {
        const char* Name;
        bool EnemyHidden;
        std::vector<FRoll> Rolls; // the combatant queries' draws
        std::uint16_t CommandBits;
    };
    const FCase cases[] = {
        {"attack, alone", false, {}, AttackOnly},
        {"attack, the enemy hidden", true, {}, AttackOnly},
        {"ether, alone", false, {Above(9), {0, 24}}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FAutoFixture s;
        if (c.EnemyHidden)
            s.f->Slots[Enemy].Hidden = 1;
        else
            s.f->SlotPresent[Enemy] = 0;
        s.f->Combatants[Member].CommandBits = c.CommandBits;
        // Seed 1 serves the attack cases, whose outcome does not hang on which attack is drawn.
        // The ether case needs a first roll above 9 to pass over boarding and a second of 0 to 24
        // to pick the ether.
        s.StartAndChoose(c.Rolls.empty() ? 1 : SeedRolling(c.Rolls));

        EXPECT_EQ(s.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::NoAutomaticTarget));
        EXPECT_EQ(s.f->TargetCursor, 255);
        EXPECT_EQ(s.f->Target[Member], 255);
        EXPECT_EQ(s.f->Flow.FlowDepth, 1);
        EXPECT_FALSE(s.Called("FrameCombatants", 0x0001));
    }
}

TEST(AutoActionTest, AnAttackApproachesThenAppendsItsHitOnceTheShowIsIdle)
{
    struct FCase
    {
        std::uint8_t Character;
        bool OpeningRecord;
    };
    for (const FCase c : {FCase{Character, true}, FCase{4, false}})
    {
        SCOPED_TRACE(testing::Message() << "character " << int{c.Character});
        FAutoFixture s;
        s.f->Combatants[Member].Kind = c.Character;
        s.f->PartyMembers[Member] = c.Character;
        s.f->Combatants[Member].CommandBits = AttackOnly;
        s.Tables.BasicAttack(0, 3, 2);
        // Set to something other than 0 so that the resets checked after the next frame can be
        // seen.
        s.f->AttackMoved = 1;
        s.f->ComboTechnique = 40;
        s.StartAndChoose(FirstSeedWhere([](std::uint32_t x) { return NthDraw(x, 3) % 100 > 79; }));
        ASSERT_EQ(s.f->TargetCursor, Enemy);

        s.f.Show.Performing = true;
        s.f->RunFlowTasks();
        EXPECT_EQ(s.f->Flow.QuietTurnStart, 1);
        EXPECT_EQ(s.f->AttackMoved, 0);
        EXPECT_EQ(s.f->ComboTechnique, 0);
        EXPECT_TRUE(s.Called("RunHudCommand", 5));
        EXPECT_TRUE(s.Called("StartPlayback", 0) || s.Called("StartPlayback", 1));
        const std::uint8_t opening = c.OpeningRecord ? 1 : 0;
        ASSERT_EQ(s.f->PerformanceCount, opening);
        if (c.OpeningRecord)
        {
            EXPECT_EQ(s.f->Performances[0].Kind, 253);
            EXPECT_EQ(s.f->Performances[0].Actor, Member);
            EXPECT_EQ(s.f->Performances[0].TargetBits, 1u << Enemy);
        }
        EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 3);

        s.f->RunFlowTasks(); // the show still plays the approach
        EXPECT_EQ(s.f->PerformanceCount, opening);

        s.f.Show.Performing = false;
        s.f->RunFlowTasks();
        EXPECT_EQ(s.f->FaultCode, 0);
        ASSERT_EQ(s.f->PerformanceCount, opening + 1);
        EXPECT_EQ(s.f->Performances[opening].Actor, Member);
        EXPECT_EQ(s.f->Performances[opening].Kind, 1); // the animation chosen for a press costing 3
        // The entry of kind 254 lies one past the counted ones: with an opening record the count
        // is 2 and this entry is at index 2.
        EXPECT_EQ(s.f->Performances[opening + 1].Kind, 254);
        EXPECT_EQ(s.f->Flow.FlowDepth, 1); // until the turn is announced
        EXPECT_EQ(s.f->Flow.QuietTurnStart, 1);

        // Appending the hit does not end the task. It stays on the stack until this flag is set,
        // and QuietTurnStart falls back to 0 as it leaves.
        s.f->TurnAnnounced = 1;
        s.f->RunFlowTasks();
        EXPECT_EQ(s.f->Flow.FlowDepth, 0);
        EXPECT_EQ(s.f->Flow.QuietTurnStart, 0);
    }
}

TEST(AutoActionTest, AnEtherIsUsedWhenThePointsCoverItElseTheMemberGuards)
{
    struct FCase
    {
        std::uint16_t Points;
        std::uint8_t Cost;
        bool Used;
    };
    // Points equal to the cost are enough, 0 for 0 included; only 3 for 4 falls short.
    const FCase cases[] = {{10, 4, true}, {4, 4, true}, {3, 4, false}, {0, 0, true}};
    // UseEther stays on the stack, so that the push shows.
    FFlowTaskTable bodies = StandardFlowTasks();
    bodies[UseEther] = [](FBattleRulesState&, FBattleFlowTask&) -> std::uint8_t { return 0; };
    const std::uint32_t seed = SeedRolling({Above(9), {0, 24}});
    const std::uint8_t index = static_cast<std::uint8_t>(NthDraw(seed, 3) % 4);
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Points << " points for " << int{c.Cost});
        FAutoFixture s;
        FCombatant& member = s.f->Combatants[Member];
        member.Char80 = c.Points;
        // The cost goes to abilities 22 to 37 alike, so it does not matter which of the learned
        // ethers the third draw picks.
        for (std::size_t k = 0; k < 16; ++k)
            s.f->Abilities[22 + k].EtherCost() = c.Cost;
        s.StartAndChoose(seed, bodies);
        // The choice does not look at the points: even 3 points against a cost of 4 give kind 2
        // here, and the guard replaces the ether one frame later.
        ASSERT_EQ(s.f->AutoActionKind, 2);
        ASSERT_EQ(s.f->AutoActionIndex, index);
        EXPECT_EQ(s.f->Target[Member], Enemy);

        s.f->RunFlowTasks(bodies);
        EXPECT_EQ(s.f->FaultCode, 0);
        if (c.Used)
        {
            ASSERT_EQ(s.f->Flow.FlowDepth, 2);
            EXPECT_EQ(s.f->Flow.FlowTasks[1].Kind, UseEther);
            EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 5);
            // The replaced body does nothing, so AutoAction itself has taken the cost by the time
            // UseEther is on the stack: 10 - 4 leaves 6.
            EXPECT_EQ(member.Char80, c.Points - c.Cost);
            EXPECT_EQ(s.f->ChosenEntry, index);
            EXPECT_EQ(s.f->CommandDone, 0);
            EXPECT_EQ(s.f->Flow.QuietTurnStart, 1);
        }
        else
        {
            EXPECT_EQ(s.f->Flow.FlowDepth, 0);
            EXPECT_EQ(member.Char80, c.Points);
            EXPECT_EQ(member.GearState() & 0x01, 0x01); // guarding
            EXPECT_EQ(s.f->CountedTurn, 0);
            EXPECT_EQ(s.f->CommandDone, 1);
            EXPECT_EQ(s.f->Flow.QuietTurnStart, 0);
        }
    }
}

TEST(AutoActionTest, BoardingWaitsForTheShowAndKeepsTheTargetCursor)
{
    FAutoFixture s;
    s.f->Slots[Member].Cell = 1;
    s.f->PositionCells[1] = {1, 0b0001};
    s.StartAndChoose(SeedRolling({Exactly(3)}));
    ASSERT_EQ(s.f->AutoActionKind, 4);
    EXPECT_EQ(s.f->Target[Member], 255);
    // One draw only: boarding needs no target, so Target still shows the cursor's 255.
    EXPECT_EQ(s.f.Seed, SeedAfterDraws(SeedRolling({Exactly(3)}), 1));

    s.f.Show.Performing = true;
    s.f->RunFlowTasks();
    EXPECT_TRUE(s.Called("CallMemberGear", Member));
    EXPECT_EQ(s.f->Slots[Member].Cell, 1);
    // The cell 16 places up is taken while the show still plays; the one at index 1 is given up
    // only once the show is idle.
    EXPECT_EQ(s.f->PositionCells[16 + 1], (FPositionCell{1, 1}));
    EXPECT_EQ(s.f->SlotRecords[Member].SlotInGear, 0);
    EXPECT_EQ(s.f->Flow.FlowTasks[0].State, 4);

    s.f.Show.Performing = false;
    s.f->RunFlowTasks();
    EXPECT_EQ(s.f->FaultCode, 0);
    EXPECT_EQ(s.f->SlotRecords[Member].SlotInGear, 2);
    EXPECT_TRUE(s.f->Combatants[Member].InGear());
    EXPECT_EQ(s.f->PositionCells[1], (FPositionCell{0, 0}));
    EXPECT_EQ(s.f->CommandDone, 1);
    EXPECT_EQ(s.f->Flow.FlowDepth, 0);
    EXPECT_EQ(s.f->Flow.QuietTurnStart, 0);
}

TEST(AutoActionTest, AnyOtherKindGuardsAndEndsAtOnce)
{
    // Character 8 without boarding or an ether: kind 0.
    FAutoFixture s;
    s.f->Combatants[Member].Kind = 8;
    s.f->TargetCursor = Enemy;
    // Above 9 refuses boarding and above 24 refuses the ether, which leaves kind 0.
    s.StartAndChoose(SeedRolling({Above(9), Above(24)}));
    ASSERT_EQ(s.f->AutoActionKind, 0);
    EXPECT_EQ(s.f->Target[Member], Enemy); // the cursor as it was

    s.f->RunFlowTasks();
    EXPECT_EQ(s.f->FaultCode, 0);
    EXPECT_EQ(s.f->Flow.FlowDepth, 0);
    EXPECT_EQ(s.f->Combatants[Member].GearState() & 0x01, 0x01);
    EXPECT_EQ(s.f->CountedTurn, 0);
    EXPECT_EQ(s.f->CommandDone, 1);
    EXPECT_EQ(s.f->Flow.QuietTurnStart, 0);
    EXPECT_EQ(s.f->PerformanceCount, 0);
}

TEST(AutoActionTest, AnActorPastThePartyIsFault11)
{
    FAutoFixture s;
    // Party members take slots 0 to 2, so 3 is the first one refused. StartMemberFlow raises the
    // fault itself, before a frame has run.
    s.f->StartMemberFlow(3, AutoAction);
    EXPECT_EQ(s.f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadSlot));
}

} // namespace
} // namespace Varnoth
