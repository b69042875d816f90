// The attack input in a gear: presses paid with fuel, pairs of levels that become the gear's learned
// techniques, gear level 4's opening press, the cancel, the closing, and the bounds of the pair indexes.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/BattleProgramBuilder.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;

constexpr std::uint8_t Member = 0; // party slot 0, character 0
constexpr std::uint8_t Enemy = 3;
constexpr std::uint8_t NoInput = 8;
constexpr std::uint8_t GearCombo = static_cast<std::uint8_t>(EBattleFlowTask::GearCombo);

// Choices by level: 6, 7, 4 press levels 0, 1, 2.
constexpr std::uint8_t ButtonOfLevel[3] = {6, 7, 4};

// A member in its gear attacking an enemy, with its gear level, fuel, the fifteen fuel costs (cost i is
// 10 + i) and the gear technique bytes (index i names technique i, so a technique read shows the index
// it came from); every gear technique learned unless a test says otherwise.
struct FGearAttack
{
    explicit FGearAttack(std::uint8_t level, std::uint16_t fuel = 1000)
    {
        f.LinkShow();
        f.Place(Member).Gear56 = fuel;
        f.SetInGear(Member, true);
        // Far from down, so that the attacks carried out leave it able to take more.
        FCombatant& enemy = f.Place(Enemy);
        enemy.Hp = enemy.HpMax = 30000;
        enemy.GearHp = enemy.GearHpMax = 1000000;
        f->SavedGearLevel = level;
        f->Target[Member] = Enemy;
        f->AttackTarget = Enemy;
        f->ComboInput.fill(255);
        f->ComboOpenButton = 8;
        for (std::uint8_t i = 0; i < 15; ++i)
        {
            f->GearTurnValues.FuelCost[i] = static_cast<std::uint16_t>(10 + i);
            Program.GearTechnique(i, i);
        }
        f->Program = &Program.Program();
        SetGearWord(0xFFFF);
    }

    void SetGearWord(std::uint16_t word) { WriteStateWord(&f.Game, PartyRecordOffset(0, 4), word); }
    void TargetOnFoot() { f.SetInGear(Enemy, false); }
    void TargetInGear() { f.SetInGear(Enemy, true); }

    // One frame of the attack input: the ring pushes the task afresh unless one is still on the stack.
    void Frame(std::uint8_t choice)
    {
        if (f->Flow.FlowDepth == 0)
        {
            f->Flow.FlowChoice = choice;
            f->StartMemberFlow(Member, GearCombo);
        }
        else
            f->RunFlowTasksWithChoice(choice);
    }

    // A first press recorded on level `first` and carried out, as a turn at this gear level makes it.
    void AfterFirstPress(std::uint8_t first)
    {
        f->ComboInput[0] = first;
        f->ComboLength = 1;
        f->GearAttacksDone = 1;
    }

    std::vector<std::int64_t> Effects() const
    {
        std::vector<std::int64_t> effects;
        for (const FRecordedCall& call : f.Show.Calls)
            if (call.Slot == "PlayEffect")
                effects.push_back(call.Arguments[0]);
        return effects;
    }
    bool SentHud(std::int64_t command, std::int64_t a, std::int64_t b = 0) const
    {
        const FRecordedCall wanted{"RunHudCommand", {command, a, b}};
        return std::ranges::find(f.Show.Calls, wanted) != f.Show.Calls.end();
    }
    std::uint16_t Fuel() { return f->Combatants[Member].Gear56; }

    FRulesFixture f;
    Test::FBattleProgramBuilder Program;
};

TEST(GearAttackInputTest, APressShortOfFuelIsRefusedAndSpendsNothing)
{
    struct FCase
    {
        std::uint16_t Fuel;
        bool SecondOfPair; // the press would complete a pair (the press before it armed the combo)
        bool Refused;
    };
    const FCase cases[] = {
        {9, false, true},   // level 0 costs 10
        {10, false, false}, // exactly the cost is enough
        {13, true, true},   // pair (0, 1) is index 4, costing 14: the combo ends
        {14, true, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "fuel " << c.Fuel << " second " << c.SecondOfPair);
        FGearAttack g(2, c.Fuel);
        g.TargetInGear();
        if (c.SecondOfPair)
        {
            g.AfterFirstPress(0);
            g.f->ComboArmed = 1;
        }
        g.Frame(ButtonOfLevel[c.SecondOfPair ? 1 : 0]);
        if (c.Refused)
        {
            EXPECT_EQ(g.Effects(), std::vector<std::int64_t>{79});
            EXPECT_EQ(g.f->SoundAllowed, 0); // held on for the refusal only
            EXPECT_EQ(g.f->GearPressed, 0);
            EXPECT_EQ(g.f->ComboLength, c.SecondOfPair ? 1 : 0);
            EXPECT_EQ(g.f->ComboFinished, c.SecondOfPair ? 1 : 0);
            EXPECT_EQ(g.f->Flow.FlowDepth, 0);
        }
        else
        {
            EXPECT_EQ(g.Effects(), std::vector<std::int64_t>{77});
            EXPECT_EQ(g.f->GearPressed, 1);
            EXPECT_EQ(g.f->RingEntry, 25);
            EXPECT_EQ(g.f->RingShown, 25);
        }
        g.Frame(NoInput);
        EXPECT_EQ(g.Fuel() == c.Fuel, c.Refused);
        EXPECT_FALSE(g.f->HasFault());
    }
}

// A first press below the gear level on a target in its gear opens a pair; the second press becomes the
// gear technique of the pair's index 3 + 3 x first + second, when learned and the level allows it.
TEST(GearAttackInputTest, ASecondPressCompletesTheLearnedPairOfItsIndex)
{
    struct FCase
    {
        std::uint8_t Level;
        std::uint8_t First;
        std::uint8_t Second;
        std::uint16_t GearWord;
        bool Taken;
    };
    const FCase cases[] = {
        {2, 0, 0, 0xFFFF, true},
        {2, 0, 2, 0xFFFF, true},
        {3, 2, 1, 0xFFFF, true},                   // index 10
        {3, 2, 2, 0xFFFF, true},                   // index 11
        {2, 1, 1, 0xFFFF & ~(0x8000 >> 7), false}, // technique 7 not learned
        {1, 1, 0, 0xFFFF, false},                  // the gear level does not exceed the first level
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "level " << int(c.Level) << " pair " << int(c.First) << "," << int(c.Second));
        FGearAttack g(c.Level);
        g.TargetInGear();
        g.SetGearWord(c.GearWord);
        g.AfterFirstPress(c.First);
        g.f->ComboTechnique = 99;
        FBattleFlowTask task{GearCombo, 2, 7};
        const std::uint8_t result = g.f->PressGearAttack(Member, c.Second, task);
        const std::uint8_t index = static_cast<std::uint8_t>(3 + 3 * c.First + c.Second);
        if (c.Taken)
        {
            EXPECT_EQ(result, 1); // recorded: carried out on the task's next run
            EXPECT_EQ(g.f->ComboTechnique, index);
            EXPECT_EQ(g.f->ComboLength, 2);
            EXPECT_EQ(g.f->ComboInput[1], c.Second);
            EXPECT_EQ(g.f->ComboArmed, 1);
            EXPECT_TRUE(g.SentHud(36, Member, c.Second));
            EXPECT_EQ(task, (FBattleFlowTask{GearCombo, 3, 0})); // a pair has no further level
        }
        else
        {
            // Ignored: no sound, nothing spent, nothing recorded.
            EXPECT_EQ(result, 0);
            EXPECT_TRUE(g.Effects().empty());
            EXPECT_EQ(g.f->ComboTechnique, 99);
            EXPECT_EQ(g.f->ComboLength, 1);
            EXPECT_EQ(g.f->GearPressed, 0);
            EXPECT_EQ(task, (FBattleFlowTask{GearCombo, 2, 7}));
        }
        EXPECT_FALSE(g.f->HasFault());
    }
}

// The first press: on a target on foot it takes the level's technique byte alone; on a gear target it is
// recorded when below the gear level, and a further level is possible when a pair from it is learned.
TEST(GearAttackInputTest, TheFirstPressChoosesItsTechniqueAndWhetherAPairCanFollow)
{
    struct FCase
    {
        std::uint8_t Level;
        bool TargetInGear;
        std::uint8_t Press;
        std::uint16_t GearWord;
        bool Recorded;
        std::uint8_t Further;
    };
    constexpr std::uint16_t PairsOfZero = (0x8000 >> 3) | (0x8000 >> 4) | (0x8000 >> 5);
    const FCase cases[] = {
        {2, false, 1, 0xFFFF, false, 1},
        {0, true, 0, 0xFFFF, false, 1}, // gear level 0 records no pair
        {2, true, 2, 0xFFFF, false, 1}, // not below the gear level
        {2, true, 0, PairsOfZero, true, 1},
        {2, true, 0, 0x8000 >> 5, true, 1}, // pair (0, 2) alone, command 2 free
        {2, true, 0, 0, true, 0},           // no pair from level 0 learned
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << int(c.Level) << " press " << int(c.Press));
        FGearAttack g(c.Level);
        c.TargetInGear ? g.TargetInGear() : g.TargetOnFoot();
        g.SetGearWord(c.GearWord);
        FBattleFlowTask task{GearCombo, 2, 0};
        // Unrecorded presses are carried out at once (2), recorded ones on the next run (1).
        EXPECT_EQ(g.f->PressGearAttack(Member, c.Press, task), c.Recorded ? 1 : 2);
        EXPECT_EQ(task, (FBattleFlowTask{GearCombo, 3, c.Further}));
        EXPECT_EQ(g.f->ComboTechnique, c.Press);
        EXPECT_EQ(g.f->ComboLength, c.Recorded ? 1 : 0);
        EXPECT_EQ(g.SentHud(36, Member, c.Press), c.Recorded);
        EXPECT_EQ(g.Effects(), std::vector<std::int64_t>{77});
        EXPECT_EQ(g.f->GearPressed, 1);
        EXPECT_EQ(g.f->ComboArmed, 0);
        EXPECT_FALSE(g.f->HasFault());
    }
}

TEST(GearAttackInputTest, APressWhileTheRingOpensLeavesTheRingToOpen)
{
    FGearAttack g(2);
    g.f->RingOpening = 1;
    FBattleFlowTask task{GearCombo, 2, 0};
    g.f->PressGearAttack(Member, 0, task);
    EXPECT_EQ(g.f->RingEntry, 101);
    EXPECT_EQ(g.f->RingShown, 255);
    EXPECT_EQ(g.f->RingInputSeen, 1);
}

TEST(GearAttackInputTest, ABlockedFurtherCommandAllowsNoFurtherLevel)
{
    FGearAttack g(2);
    g.TargetInGear();
    g.SetGearWord(0x8000 >> 5); // only pair (0, 2)
    g.f->CommandBlocked[Member][2] = 1;
    g.Frame(ButtonOfLevel[0]);
    ASSERT_EQ(g.f->Flow.FlowDepth, 1);
    EXPECT_EQ(g.f->Flow.FlowTasks[0].Arg, 0);
}

TEST(GearAttackInputTest, GearLevelFourOpensWithLevel255ThenTakesTheTechniquesFrom12)
{
    FGearAttack g(4);
    g.TargetOnFoot(); // level 4 pairs whatever the target
    g.Frame(ButtonOfLevel[0]);
    EXPECT_EQ(g.f->GearAttacksDone, 1);
    EXPECT_EQ(g.f->ComboLength, 1);
    EXPECT_EQ(g.f->ComboInput[0], 255);
    EXPECT_TRUE(g.SentHud(36, Member, 255));
    EXPECT_TRUE(g.Effects().empty()); // the opening is no attack: no sound, no fuel
    EXPECT_EQ(g.f->GearPressed, 0);
    ASSERT_EQ(g.f->Flow.FlowDepth, 1);
    EXPECT_EQ(g.f->Flow.FlowTasks[0].State, 4);
    EXPECT_EQ(g.f->Flow.FlowTasks[0].Arg, 1);
    g.Frame(NoInput); // dropped
    EXPECT_EQ(g.f->Flow.FlowDepth, 0);
    EXPECT_EQ(g.Fuel(), 1000);

    g.Frame(ButtonOfLevel[1]);
    EXPECT_EQ(g.Effects(), std::vector<std::int64_t>{77});
    EXPECT_EQ(g.f->ComboTechnique, 13);
    EXPECT_EQ(g.f->ComboInput[1], 1);
    EXPECT_EQ(g.f->ComboArmed, 1);
    EXPECT_FALSE(g.f->HasFault());
}

TEST(GearAttackInputTest, GearLevelFourRefusesAnUnlearnedTechniqueAndChecksItsFuel)
{
    {
        FGearAttack g(4);
        g.SetGearWord(static_cast<std::uint16_t>(0xFFFF & ~(0x8000 >> 14)));
        g.AfterFirstPress(255);
        g.Frame(ButtonOfLevel[2]);
        EXPECT_TRUE(g.Effects().empty());
        EXPECT_EQ(g.f->ComboLength, 1);
    }
    {
        FGearAttack g(4, 24); // index 14 costs 24: enough
        g.AfterFirstPress(255);
        g.Frame(ButtonOfLevel[2]);
        EXPECT_EQ(g.Effects(), std::vector<std::int64_t>{77});
        EXPECT_EQ(g.f->ComboTechnique, 14);
    }
}

// Indexes that state bytes or a pressed level carry past 14, and an eighth press, are fault 17; none reads
// or writes outside its table, and no fuel is spent.
TEST(GearAttackInputTest, IndexesPastTheTablesAreFault17)
{
    struct FCase
    {
        const char* Name;
        void (*Arrange)(FGearAttack&);
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"a first level past 2", [](FGearAttack& g) { g.AfterFirstPress(4); }, 17},
        {"a first level of 255 below gear level 4", [](FGearAttack& g) { g.AfterFirstPress(255); }, 17},
        {"an eighth press",
         [](FGearAttack& g)
         {
             g.AfterFirstPress(0);
             g.f->ComboLength = 7;
             g.f->ComboInput.fill(0);
             g.f->ComboArmed = 1;
         },
         17},
        {"a target slot past 10 after the first press",
         [](FGearAttack& g)
         {
             g.f->AttackStarted = 1;
             g.f->Target[Member] = 11;
         },
         11},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FGearAttack g(3);
        g.TargetInGear();
        c.Arrange(g);
        const auto inputBefore = g.f->ComboInput;
        FBattleFlowTask task{GearCombo, 2, 0};
        EXPECT_EQ(g.f->PressGearAttack(Member, 0, task), 0);
        EXPECT_EQ(g.f->FaultCode, c.Fault);
        EXPECT_EQ(g.f->ComboInput, inputBefore);
        EXPECT_EQ(g.Fuel(), 1000);
    }
}

TEST(GearAttackInputTest, AnActorPastTheSlotsIsFault11AndTheTaskStays)
{
    FGearAttack g(2);
    g.f->Flow.FlowChoice = 6;
    g.f->StartMemberFlow(12, GearCombo);
    EXPECT_EQ(g.f->FaultCode, 11);
    EXPECT_EQ(g.f->Flow.FlowDepth, 1);
    EXPECT_TRUE(g.f.Show.Calls.empty());
}

TEST(GearAttackInputTest, TheLevelSelectionChecksItsOwnIndexes)
{
    FGearAttack g(2);
    g.TargetOnFoot();
    const FBattleRulesState::FGearLevelChoice choice = g.f->SelectGearLevel(Member, 15);
    EXPECT_EQ(g.f->FaultCode, 17);
    EXPECT_EQ(choice.FurtherLevel, 0);
    EXPECT_FALSE(choice.Recorded);

    FGearAttack armed(2);
    armed.TargetInGear();
    armed.AfterFirstPress(0);
    armed.f->ComboArmed = 1;
    armed.f->SelectGearLevel(Member, 200);
    EXPECT_EQ(armed.f->FaultCode, 17);
}

TEST(GearAttackInputTest, CancellingBeforeACarriedOutPressReturnsToTheGearRing)
{
    struct FCase
    {
        std::uint8_t Level;
        std::uint8_t AttacksDone;
        bool BackToRing;
    };
    const FCase cases[] = {
        {2, 0, true},
        {4, 1, true},  // after level 4's opening
        {4, 2, true},  // level 4 always goes back
        {2, 1, false}, // an attack was carried out: the input ends
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << int(c.Level) << " done " << int(c.AttacksDone));
        FGearAttack g(c.Level);
        g.f->GearAttacksDone = c.AttacksDone;
        g.f->ComboLength = c.AttacksDone;
        g.f->RingEntry = 25;
        g.f->PerformanceCount = 2;
        g.Frame(5);
        EXPECT_EQ(g.Fuel(), 1000);
        EXPECT_TRUE(g.Effects().empty());
        EXPECT_EQ(g.f->Flow.FlowDepth, 0);
        const auto& calls = g.f.Show.Calls;
        const auto cancel = std::ranges::find(calls, FRecordedCall{"RunHudCommand", {12, Member, 0}});
        if (c.BackToRing)
        {
            ASSERT_NE(cancel, calls.end());
            ASSERT_EQ(std::distance(cancel, calls.end()), 3);
            EXPECT_EQ(cancel[1], (FRecordedCall{"ReturnMemberToPlace", {}}));
            EXPECT_EQ(cancel[2], (FRecordedCall{"RunHudCommand", {9, Member, 0}}));
            EXPECT_EQ(g.f->RingEntry, 16);
            EXPECT_EQ(g.f->SoundAllowed, 1);
            EXPECT_EQ(g.f->ComboFinished, 0);
            EXPECT_EQ(g.f->Performances[2].Kind, 255);
            if (c.Level == 4)
            {
                EXPECT_EQ(g.f->GearAttacksDone, 0);
                EXPECT_EQ(g.f->ComboLength, 0);
            }
        }
        else
        {
            EXPECT_EQ(cancel, calls.end());
            EXPECT_EQ(g.f->RingEntry, 25);
            EXPECT_EQ(g.f->ComboFinished, 1);
            EXPECT_EQ(g.f->Performances[2].Kind, 254); // the attack records closed
        }
    }
}

TEST(GearAttackInputTest, ABlockedLevelRefusesAndCancels)
{
    for (std::uint8_t level = 0; level < 3; ++level)
    {
        SCOPED_TRACE(int(level));
        FGearAttack g(2);
        g.f->CommandBlocked[Member][level] = 1;
        g.Frame(ButtonOfLevel[level]);
        EXPECT_EQ(g.Effects(), std::vector<std::int64_t>{79});
        EXPECT_EQ(g.f->RingEntry, 16);
        EXPECT_EQ(g.f->GearPressed, 0);
        EXPECT_EQ(g.Fuel(), 1000);
    }
}

TEST(GearAttackInputTest, TheInputClosesOnceNoFurtherLevelIsPossibleOrTheTargetBlocksMessages)
{
    struct FCase
    {
        std::uint8_t Level;
        std::uint8_t AttacksDone;
        std::uint8_t First;
        bool TargetBlocked;
        bool Closed;
    };
    const FCase cases[] = {
        {2, 0, 255, true, false}, // nothing carried out yet
        {2, 1, 0, false, false},  // a pair from level 0 can follow at level 2
        {2, 1, 1, false, false},  // a pair from level 1 can still follow at level 2
        {2, 1, 2, false, true},   // no pair from level 2 below level 2
        {2, 1, 255, false, true}, // the press stood alone
        {0, 1, 0, false, true},   {2, 1, 0, true, true}, {4, 1, 255, false, false}, {4, 1, 255, true, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "level " << int(c.Level) << " first " << int(c.First)
                                        << " blocked " << c.TargetBlocked);
        FGearAttack g(c.Level);
        g.f->GearAttacksDone = c.AttacksDone;
        g.f->ComboInput[0] = c.First;
        g.f->MessageBlockMask = c.TargetBlocked ? std::uint16_t{1u << Enemy} : std::uint16_t{0};
        g.f->PerformanceCount = 1;
        g.Frame(NoInput);
        EXPECT_EQ(g.f->ComboFinished, c.Closed ? 1 : 0);
        EXPECT_EQ(g.f->Performances[1].Kind, c.Closed ? 254 : 255);
        EXPECT_EQ(g.f->MemberChangedShown[Member], 1);
        EXPECT_EQ(g.f->Flow.FlowDepth, 0);
    }
}

TEST(GearAttackInputTest, AFinishedInputIsDoneAtOnce)
{
    FGearAttack g(2);
    g.f->ComboFinished = 1;
    g.f->SoundAllowed = 1;
    g.Frame(ButtonOfLevel[0]);
    EXPECT_EQ(g.f->SoundAllowed, 0);
    EXPECT_TRUE(g.f.Show.Calls.empty());
    EXPECT_EQ(g.f->Flow.FlowDepth, 0);
}

// Carrying the attack out (through AppendAttack, which steps ComboTechnique on in a gear) pays the
// technique's fuel cost, tells the HUD and counts it; a press with no further level closes the input.
TEST(GearAttackInputTest, FiringPaysTheTechniquesFuelAndClosesWhenNoLevelFollows)
{
    struct FCase
    {
        std::uint8_t Further;
        std::uint8_t Technique; // as the selection left it
        std::uint16_t Fuel;
        std::uint16_t FuelAfter;
        bool Closed;
    };
    const FCase cases[] = {
        {1, 0, 100, 90, false}, // FuelCost[0] = 10
        {0, 9, 100, 81, true},  // technique 9 + 1 in a gear: FuelCost[9] = 19
        {1, 14, 12, 0, false},  // a cost past the fuel left empties it
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "technique " << int(c.Technique));
        FGearAttack g(2, c.Fuel);
        g.f->ComboTechnique = c.Technique;
        g.f->PerformanceCount = 0;
        g.f->FireGearAttack(Member, c.Further);
        EXPECT_FALSE(g.f->HasFault());
        EXPECT_EQ(g.Fuel(), c.FuelAfter);
        EXPECT_TRUE(g.SentHud(33, Member));
        EXPECT_EQ(g.f->GearAttacksDone, 1);
        EXPECT_EQ(g.f->ComboArmed, c.Further != 0 ? 0 : 1);
        EXPECT_EQ(g.f->ComboFinished, c.Closed ? 1 : 0);
    }
}

TEST(GearAttackInputTest, FiringATechniqueOutsideTheCostsIsFault17AndSpendsNothing)
{
    FGearAttack g(2);
    g.f->ComboTechnique = 15; // 16 after the step
    g.f->FireGearAttack(Member, 1);
    EXPECT_EQ(g.f->FaultCode, 17);
    EXPECT_EQ(g.Fuel(), 1000);
    EXPECT_EQ(g.f->GearAttacksDone, 0);
}

// A whole turn at gear level 2: level 0 opens a pair, level 1 completes it as technique 4, and each attack
// pays its own fuel.
TEST(GearAttackInputTest, ATurnOfTwoPressesMakesThePairsTechnique)
{
    FGearAttack g(2, 100);
    g.TargetInGear();
    g.Frame(ButtonOfLevel[0]);
    g.Frame(NoInput);
    EXPECT_EQ(g.Fuel(), 90); // level 0 stepped to 1 pays FuelCost[0]
    EXPECT_EQ(g.f->GearAttacksDone, 1);
    EXPECT_EQ(g.f->ComboFinished, 0);
    g.Frame(ButtonOfLevel[1]);
    EXPECT_EQ(g.f->ComboTechnique, 4);
    g.Frame(NoInput);
    EXPECT_EQ(g.Fuel(), 90 - 14);
    EXPECT_EQ(g.f->GearAttacksDone, 2);
    EXPECT_EQ(g.f->ComboFinished, 1);
    EXPECT_EQ(g.Effects(), (std::vector<std::int64_t>{77, 77}));
    EXPECT_FALSE(g.f->HasFault());
}

} // namespace
} // namespace Varnoth
