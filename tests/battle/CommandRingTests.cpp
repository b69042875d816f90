// The command ring: its moves by the ring table (refusals, the second press), the commands its entries
// start, the blocked commands its set-up computes, and the MemberCommand task over frames as the HUD and
// the show see it.

#include "core/base/Bytes.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"
#include "tests/support/battle/RulesStateBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FRecordedCall;
using Test::FRulesFixture;

// Stored in Target for a member who aims at nobody. The attack entries 1, 7 and 16 are refused
// while it is set.
constexpr std::uint8_t NoTarget = 255;
// A slot outside the party, which takes slots 0 to 2. In the masks sent to the show it is bit 4,
// 0x0010.
constexpr std::uint8_t Enemy = 4;

// Flow tasks keep their kind as a plain byte, and the task table is indexed by the same number, so
// both uses go through this cast.
std::uint8_t KindOf(EBattleFlowTask kind)
{
    return static_cast<std::uint8_t>(kind);
}

// A rules state with member 0 placed, the show linked and a program whose command mask k is bit k.
class FRingFixture
{
  public:
    // Leaves member 0 and the enemy placed, nobody aiming and nothing blocked by a mask until a
    // test sets CommandBits. Tests that need a target set Target[0] themselves.
    FRingFixture()
    {
        F.LinkShow();
        // The rules state keeps a pointer into this fixture, so a fixture must not be copied or
        // moved: the copy's state would still point to the first one's Program.
        F->Program = &Program;
        F.Place(0);
        F.Place(Enemy);
        // With one bit per command a test can block exactly command k by setting bit k of
        // CommandBits: 1u << 10 blocks command 10 and no other.
        for (std::size_t k = 0; k < FBattleProgram::Words16Count; ++k)
            SetMask(k, static_cast<std::uint16_t>(1u << k));
        F->Target.fill(NoTarget);
    }

    // Masks are little-endian words of two bytes each, so word 3 starts 6 bytes after Words16At.
    // `k` is not checked and must be below Words16Count.
    void SetMask(std::size_t k, std::uint16_t mask)
    {
        StoreU16Le(Program.Record().data() + FBattleProgram::Words16At + 2 * k, mask);
    }
    // One frame of the flow with the code the input read (directions and buttons accepted as the input
    // wait accepts them).
    bool Frame(std::uint8_t code)
    {
        // Codes 0 to 7 pass through AcceptInputCode first, as a press would; 8 and above, such as
        // 8 for a frame without a press, go in as they are. The code is accepted before the tasks
        // run, so it still sees the SoundAllowed of the frame before. Returns true while the flow
        // still has a task.
        return F->RunFlowTasksWithChoice(code <= 7 ? F->AcceptInputCode(code) : code);
    }

    // The effect numbers played since the last Show.Clear(), in order. Only the first argument of
    // each call is kept.
    std::vector<std::int64_t> Sounds() const
    {
        std::vector<std::int64_t> sounds;
        for (const FRecordedCall& call : F.Show.Calls)
            if (call.Slot == "PlayEffect")
                sounds.push_back(call.Arguments.at(0));
        return sounds;
    }
    // The HUD commands' numbers in order.
    std::vector<std::int64_t> Hud() const
    {
        std::vector<std::int64_t> commands;
        for (const FRecordedCall& call : F.Show.Calls)
            if (call.Slot == "RunHudCommand")
                commands.push_back(call.Arguments.at(0));
        return commands;
    }
    // Needs at least one task on the stack; at depth 0 the index would fall before the first task.
    std::uint8_t TopKind() { return F->Flow.FlowTasks[F->Flow.FlowDepth - 1].Kind; }

    FRulesFixture F;
    FBattleProgram Program;
};

std::size_t Count(const std::vector<std::int64_t>& values, std::int64_t value)
{
    return static_cast<std::size_t>(std::count(values.begin(), values.end(), value));
}

// --- The ring table ----------------------------------------------------------------------------------

struct FRingCase
{
    std::uint8_t Entry;
    // Command numbers, not ring entries. The test sets their flags directly, without the program's
    // masks or the ring's set-up.
    std::vector<std::uint8_t> Blocked;
    // Pressed one after another in the same fixture, so the armed second press carries over from
    // one to the next.
    std::vector<std::uint8_t> Directions;
    std::uint8_t Expected;
    std::size_t Refusals; // effects 79
    std::uint8_t Armed;   // RingSecondPress afterwards
};

TEST(CommandRingTest, DirectionsMoveByTheRingTable)
{
    // Rows with repeated directions trace the second press. With 10 and 7 blocked, {3, 3, 3}
    // refuses and arms, refuses and disarms, then refuses and arms again: three refusals, still at
    // entry 1, armed at the end.
    const std::vector<FRingCase> cases = {
        {1, {}, {3}, 4, 0, 0},
        {1, {7}, {3}, 4, 0, 0},        // the first move tests command 10 only
        {1, {10}, {3}, 1, 1, 1},       // refused, the second press armed
        {1, {10}, {3, 3}, 10, 1, 0},   // the second press takes the alternative (command 7 free)
        {1, {10, 7}, {3, 3}, 1, 2, 0}, // the alternative blocked too: refused again, disarmed
        {1, {10, 7}, {3, 3, 3}, 1, 3, 1},
        {1, {5}, {0}, 1, 1, 0}, // kind 2 blocked
        {1, {}, {0}, 7, 0, 0},
        {1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {2}, 3, 0, 0}, // kind 1 ignores blocks
        {1, {}, {1, 0}, 1, 0, 0},                                                  // 1 -> 2 -> 1
        {2, {10, 9}, {3, 0}, 7, 1, 0}, // armed in one direction, a blocked move the other way takes its
                                       // alternative
        {7, {8}, {2, 2}, 3, 1, 0},     // an alternative without a test
        {4, {7}, {3}, 4, 1, 0},
        {10, {}, {3, 0}, 1, 0, 0},     // 10 -> 4 -> 1
        {16, {}, {0, 2, 3}, 24, 0, 0}, // 16 -> 21 -> 23 -> 24
        {16, {6}, {3, 3}, 24, 1, 0},
        {16, {13}, {0}, 16, 1, 0},
        {22, {13}, {0, 0}, 16, 1, 0},
        {24, {}, {3, 1, 2}, 18, 0, 0},    // 24 -> 19 -> 17 -> 18
        {12, {}, {0, 1, 2, 3}, 12, 0, 0}, // no row: nothing
    };
    for (const FRingCase& c : cases)
    {
        // A new fixture for each row, so no blocked flag, armed press or recorded sound is left
        // from the row before.
        FRingFixture r;
        for (const std::uint8_t k : c.Blocked)
            r.F->CommandBlocked[0][k] = 1;
        r.F->RingEntry = c.Entry;
        r.F->SoundAllowed = 1;
        for (const std::uint8_t d : c.Directions)
        {
            // MoveOnRing takes no direction as an argument; it reads FlowChoice. The accepted code
            // is stored there by hand because no flow runs in this test.
            r.F->Flow.FlowChoice = r.F->AcceptInputCode(d);
            // A refused move returns 1 just like a move that is taken. The result only tells that
            // nothing was pushed, so refusals have to be counted by their sound.
            EXPECT_EQ(r.F->MoveOnRing(0), 1);
        }
        SCOPED_TRACE(testing::Message() << "entry " << int{c.Entry});
        EXPECT_EQ(r.F->RingEntry, c.Expected);
        // Accepted directions may play an effect of their own, so effect 79 is counted by itself
        // and the whole list is not compared.
        EXPECT_EQ(Count(r.Sounds(), 79), c.Refusals);
        EXPECT_EQ(r.F->RingSecondPress, c.Armed);
        EXPECT_EQ(r.F->Flow.FlowDepth, 0);
        EXPECT_EQ(r.F->FaultCode, 0);
    }
}

TEST(CommandRingTest, TheSecondPressOverTheMemberCommandFrames)
{
    // From entry 1 with the ethers (command 10) blocked, direction 3 refuses and arms the second press;
    // direction 3 again moves to entry 10 while boarding (command 7) is free. A move that changes the
    // entry shown disarms it.
    FRingFixture r;
    // Must be set before the ring opens, because the set-up turns the lock word into the blocked
    // flags.
    r.F->Combatants[0].CommandBits = 1u << 10;
    r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
    // The test plays the HUD's part here: the started command waits until RingState is 1.
    r.F->Flow.RingState[0] = 1;
    r.Frame(8);
    ASSERT_EQ(r.F->RingEntry, 1);
    // Drops the opening's effect and HUD commands, so the lists below hold only what the presses
    // cause.
    r.F.Show.Clear();

    // The first input after the ring opened was read while input sounds were still off.
    r.Frame(3);
    // Only the refusal is heard. The second press below also has 76, the sound of an accepted
    // direction, which this one lacks.
    EXPECT_EQ(r.Sounds(), (std::vector<std::int64_t>{79}));
    EXPECT_EQ(r.F->RingEntry, 1);
    EXPECT_EQ(r.F->RingSecondPress, 1);
    r.Frame(3);
    EXPECT_EQ(r.Sounds(), (std::vector<std::int64_t>{79, 76}));
    EXPECT_EQ(r.F->RingEntry, 10);
    EXPECT_EQ(r.F->RingSecondPress, 0);
    // The refused press gives one 2. The press that moves gives a 2 and then a 4, and the 4 comes
    // only when a new entry is shown.
    EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{2, 2, 4})); // the new entry shown once

    // 10 -> 7 -> 8; there direction 3 is refused and arms, and the move to another entry disarms.
    r.F->Combatants[0].CommandBits = 0;
    // Sets the flag directly, since the ring is already open and its set-up has run.
    r.F->CommandBlocked[0][7] = 1;
    r.Frame(0);
    r.Frame(1); // 7 -> 8
    // The next two presses make sense only from entry 8, so the test stops if the way there
    // changed.
    ASSERT_EQ(r.F->RingEntry, 8);
    r.Frame(3); // 8's direction 3 tests 7: refused, armed
    EXPECT_EQ(r.F->RingSecondPress, 1);
    r.Frame(1); // 8 -> 2, shown: disarmed
    EXPECT_EQ(r.F->RingEntry, 2);
    EXPECT_EQ(r.F->RingSecondPress, 0);
}

// --- The entries' commands ---------------------------------------------------------------------------

struct FSelectCase
{
    std::uint8_t Entry;
    std::uint8_t Target;
    // The kind of the task that must lie on top of the stack afterwards.
    std::uint8_t Pushed; // 0 none
    // Tells a refusal from a choice that merely does nothing: both push nothing, but only the
    // refusal plays effect 79.
    bool Refused;
};

TEST(CommandRingTest, EntriesPushTheirCommandsAndAttacksNeedATarget)
{
    // Entries 1 and 16 share a task, as do 2, 8, 17 and 22, and 4 and 19, so on foot and in a gear
    // the same tasks are used. The lists and boarding open without a target. Entries 0 and 11 give
    // neither a task nor a refusal, even with a target.
    const std::vector<FSelectCase> cases = {
        {1, Enemy, KindOf(EBattleFlowTask::ApproachTarget), false},
        {16, Enemy, KindOf(EBattleFlowTask::ApproachTarget), false},
        {1, NoTarget, 0, true},
        {16, NoTarget, 0, true},
        {7, Enemy, KindOf(EBattleFlowTask::ComboChain), false},
        {7, NoTarget, 0, true},
        {2, NoTarget, KindOf(EBattleFlowTask::ItemList), false},
        {8, NoTarget, KindOf(EBattleFlowTask::ItemList), false},
        {17, NoTarget, KindOf(EBattleFlowTask::ItemList), false},
        {22, NoTarget, KindOf(EBattleFlowTask::ItemList), false},
        {4, NoTarget, KindOf(EBattleFlowTask::EtherList), false},
        {19, NoTarget, KindOf(EBattleFlowTask::EtherList), false},
        {10, NoTarget, KindOf(EBattleFlowTask::BoardGear), false},
        {24, NoTarget, KindOf(EBattleFlowTask::GearSpecialList), false},
        {11, Enemy, 0, false},
        {0, Enemy, 0, false},
    };
    for (const FSelectCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "entry " << int{c.Entry});
        // These three buttons all confirm. Button 5 is left out because it does nothing on the
        // ring, as the next test shows.
        for (const std::uint8_t button : {4, 6, 7})
        {
            FRingFixture r;
            r.F->Target[0] = c.Target;
            r.F->RingEntry = c.Entry;
            r.F->SoundAllowed = 1;
            r.F->Flow.FlowChoice = button;
            // The result is 2 when a task was pushed and 1 when none was, which lets the caller
            // know that something new lies above it.
            EXPECT_EQ(r.F->MoveOnRing(0), c.Pushed != 0 ? 2 : 1);
            EXPECT_EQ(r.F->Flow.FlowDepth, c.Pushed != 0 ? 1 : 0);
            // Without a push the stack is empty and TopKind has nothing to read.
            if (c.Pushed != 0)
            {
                EXPECT_EQ(r.TopKind(), c.Pushed);
            }
            EXPECT_EQ(r.Sounds(), c.Refused ? std::vector<std::int64_t>{79} : std::vector<std::int64_t>{});
            // Choosing an entry of this table does not finish the command, even when it pushes a
            // task.
            EXPECT_EQ(r.F->CommandDone, 0);
        }
    }
}

TEST(CommandRingTest, TheAttackEntriesPushTheAttackInputAndOtherChoicesDoNothing)
{
    struct FCase
    {
        std::uint8_t Entry;
        std::uint8_t Pushed;
        // RingShown afterwards, starting from 7. Entries 5 and 25 leave it alone, while 100 and
        // 101 set it to 255, the value it has when a command starts and no entry has been shown.
        std::uint8_t Shown;
    };
    for (const FCase c : {FCase{5, KindOf(EBattleFlowTask::FootCombo), 7},
                          FCase{100, KindOf(EBattleFlowTask::FootCombo), 255},
                          FCase{25, KindOf(EBattleFlowTask::GearCombo), 7},
                          FCase{101, KindOf(EBattleFlowTask::GearCombo), 255}})
    {
        FRingFixture r;
        r.F->RingEntry = c.Entry;
        r.F->RingShown = 7;
        // Choice 8 is no press at all. These entries push their task without one, unlike the
        // entries that wait for a confirm button.
        r.F->Flow.FlowChoice = 8;
        EXPECT_EQ(r.F->MoveOnRing(0), 2);
        EXPECT_EQ(r.TopKind(), c.Pushed);
        EXPECT_EQ(r.F->RingShown, c.Shown);
    }
    // The target is set and the entry is the attack, so a wrongly accepted choice would show up as
    // a pushed task. The values include 5, the one button below 8 that does not confirm, and 255.
    for (const std::uint8_t choice : {5, 8, 12, 13, 14, 255})
    {
        FRingFixture r;
        r.F->Target[0] = Enemy;
        r.F->RingEntry = 1;
        r.F->Flow.FlowChoice = choice;
        EXPECT_EQ(r.F->MoveOnRing(0), 1);
        EXPECT_EQ(r.F->Flow.FlowDepth, 0);
        EXPECT_EQ(r.F->RingEntry, 1);
    }
}

TEST(CommandRingTest, APushOnAFullStackIsFault17)
{
    FRingFixture r;
    // Fills the stack by its count alone; the tasks in it are not looked at. Entry 2 with button 4
    // would otherwise push the item list.
    r.F->Flow.FlowDepth = FBattleFlowBlock::TaskCount;
    r.F->RingEntry = 2;
    r.F->Flow.FlowChoice = 4;
    // The third possible result: 0 means that the push failed and a fault is set, neither of which
    // the ordinary results 1 and 2 can mean.
    EXPECT_EQ(r.F->MoveOnRing(0), 0);
    EXPECT_EQ(r.F->FaultCode, 17);
}

TEST(CommandRingTest, GuardEndsTheCommandAndKeepsLeftoverPointsUnderTheReleaseByte)
{
    struct FCase
    {
        std::uint8_t Release;
        std::uint8_t StoreBefore;
        std::uint8_t StoreAfter;
    };
    // The flag afterwards is the flag before or the release byte. The last case shows that a guard
    // without the release byte does not clear a flag that is already set.
    for (const FCase c : {FCase{0, 0, 0}, FCase{1, 0, 1}, FCase{0, 1, 1}})
    {
        FRingFixture r;
        r.F.SetReleaseByte(c.Release);
        r.F->StoreLeftoverPoints = c.StoreBefore;
        r.F->CountedTurn = 1;
        // Entry 3 is the guard. Calling SelectRingEntry directly skips the button handling in
        // MoveOnRing.
        EXPECT_EQ(r.F->SelectRingEntry(0, 3), 1);
        EXPECT_EQ(r.F->StoreLeftoverPoints, c.StoreAfter);
        // The guard is the low bit of GearState, even for a member on foot. Only that bit is
        // compared, so the in-gear bit 0x80 cannot disturb the check.
        EXPECT_EQ(r.F->Combatants[0].GearState() & 0x01, 0x01); // guarding
        EXPECT_EQ(r.F->CountedTurn, 0);
        // The guard is complete by itself: no task is pushed, and the command is over at once.
        EXPECT_EQ(r.F->CommandDone, 1);
    }
}

TEST(CommandRingTest, TheChargeAddsFuelUpToTheMaximumFromAWideSum)
{
    struct FCase
    {
        std::uint16_t Fuel;
        std::uint16_t Max;
        std::uint16_t Charge;
        std::uint16_t Expected;
    };
    // 60000 + 10000 is 70000, which in 16 bits would wrap to 4464 and pass as less than the
    // maximum. The sum must be formed wider and only then limited to 65535. With 90 of 100 and a
    // charge of 30 the sum of 120 is cut to 100, and a maximum of 0 keeps the fuel at 0.
    for (const FCase c : {FCase{50, 100, 30, 80}, FCase{90, 100, 30, 100}, FCase{100, 100, 30, 100},
                          FCase{60000, 65535, 10000, 65535}, FCase{0, 0, 30, 0}})
    {
        FRingFixture r;
        r.F.SetInGear(0, true);
        r.F->Combatants[0].Gear56 = c.Fuel;
        r.F->Combatants[0].Gear58 = c.Max;
        r.F->GearTurnValues.ChargeAmount = c.Charge;
        r.F->CountedTurn = 1;
        // Entry 18 is the charge.
        EXPECT_EQ(r.F->SelectRingEntry(0, 18), 1);
        EXPECT_EQ(r.F->Combatants[0].Gear56, c.Expected);
        // Set even when the fuel was already full and stays the same, as in the case with 100 of
        // 100.
        EXPECT_EQ(r.F->MemberChanged[0], 1);
        // Charging guards as well and, like the guard, clears CountedTurn and finishes the
        // command.
        EXPECT_EQ(r.F->Combatants[0].GearState() & 0x01, 0x01);
        EXPECT_EQ(r.F->CountedTurn, 0);
        EXPECT_EQ(r.F->CommandDone, 1);
    }
}

TEST(CommandRingTest, TheBoosterToggles)
{
    struct FCase
    {
        std::uint8_t Release;
        std::uint16_t Word2, Word3, Haste; // Gear124 words 2 and 3, Char124 word 4, before
        std::uint16_t Word2After, Word3After, HasteAfter;
        bool Cleared; // Gear124 word 0's 0x0020 and Status's 0x1000 cleared
    };
    // Bit 0x8000 is the switch. Without the release byte it is flipped in word 2 and carried into
    // the haste word, so 0x0001 becomes 0x8001 and 0x0002 becomes 0x8002. With the release byte
    // only word 3 changes: in the last row word 2 keeps its 0x8000 while word 3 goes off.
    const std::vector<FCase> cases = {
        {0, 0x0001, 0, 0x0002, 0x8001, 0, 0x8002, true},  // on
        {0, 0x8001, 0, 0x8002, 0x0001, 0, 0x0002, false}, // off
        {0, 0x8000, 0, 0x0000, 0x0000, 0, 0x0000, false}, // off, the haste bit already clear
        {1, 0x0000, 0x0004, 0, 0x0000, 0x8004, 0, true},  // released: word 3 on
        {1, 0x8000, 0x8004, 0, 0x8000, 0x0004, 0, false}, // released: word 3 off
    };
    for (const FCase& c : cases)
    {
        FRingFixture r;
        r.F.SetReleaseByte(c.Release);
        FCombatant& m = r.F->Combatants[0];
        // Both words start with the bit that switching on clears and with 0x0001, which has to
        // survive. Clearing the whole word would therefore be noticed.
        m.Gear124[0] = 0x0021;
        m.Status() = 0x1001;
        m.Gear124[2] = c.Word2;
        m.Gear124[3] = c.Word3;
        m.Char124[4] = c.Haste;
        // Entry 21 is the booster.
        EXPECT_EQ(r.F->SelectRingEntry(0, 21), 1);
        EXPECT_EQ(m.Gear124[2], c.Word2After);
        EXPECT_EQ(m.Gear124[3], c.Word3After);
        EXPECT_EQ(m.Char124[4], c.HasteAfter);
        // The two bits go only when the booster is switched on; switching it off leaves 0x0021 and
        // 0x1001 as they were.
        EXPECT_EQ(m.Gear124[0], c.Cleared ? 0x0001 : 0x0021);
        EXPECT_EQ(m.Status(), c.Cleared ? 0x0001 : 0x1001);
        EXPECT_EQ(r.F->CommandDone, 1);
    }
}

TEST(CommandRingTest, EscapeEndsTheBattleWhenTheRollPasses)
{
    struct FCase
    {
        std::uint32_t Roll;
        std::uint8_t EndFlags;
    };
    // Entries 9 and 23 must behave alike. The rolls stand on both sides of the limit: 0 to 49
    // escape and 50 to 99 do not.
    for (const std::uint8_t entry : {9, 23})
        for (const FCase c : {FCase{0, 64}, FCase{49, 64}, FCase{50, 0}, FCase{99, 0}})
        {
            FRingFixture r;
            // Picks a seed whose draw gives the wanted roll, so the outcome does not depend on
            // chance.
            r.F.Seed = Varnoth::Test::SeedDrawing(c.Roll);
            EXPECT_EQ(r.F->SelectRingEntry(0, entry), 1);
            EXPECT_EQ(r.F->EndFlags, c.EndFlags);
            // A failed escape uses up the command just like a successful one; only EndFlags tells
            // them apart.
            EXPECT_EQ(r.F->CommandDone, 1);
        }
}

// --- The ring's set-up -------------------------------------------------------------------------------

TEST(CommandRingTest, SetUpBlocksTheCommandsOfTheLockWordAndOpensWithEffect90)
{
    FRingFixture r;
    // Each mask has two bits eight places apart, and the masks repeat after eight commands. This
    // replaces the fixture's one bit per command, so the result can be seen to come from the masks
    // and not from the command number.
    for (std::size_t k = 0; k < FBattleProgram::Words16Count; ++k)
        r.SetMask(k, static_cast<std::uint16_t>(0x0101u << (k % 8)));
    r.F->Combatants[0].CommandBits = 0x0003;
    // Stale flags in every place, so a command that the set-up skips instead of clearing would be
    // found.
    r.F->CommandBlocked[0].fill(0xFFFF);
    r.F->SetUpCommandRing(0);
    for (std::size_t k = 0; k < FBattleProgram::Words16Count; ++k)
        EXPECT_EQ(r.F->CommandBlocked[0][k], 0x0003 & (0x0101u << (k % 8))) << k;
    EXPECT_EQ(r.Sounds(), (std::vector<std::int64_t>{90}));
    // Input sounds are off after the set-up, which is why the first press on a new ring makes no
    // sound of its own.
    EXPECT_EQ(r.F->SoundAllowed, 0);

    // Without a program nothing is blocked.
    r.F->Program = nullptr;
    // All bits are locked, so zeros below can come only from the missing program.
    r.F->Combatants[0].CommandBits = 0xFFFF;
    r.F->SetUpCommandRing(0);
    for (const std::uint16_t word : r.F->CommandBlocked[0])
        EXPECT_EQ(word, 0);
}

struct FOpeningCase
{
    std::uint8_t Character;
    bool InGear;
    // The lock word. Under the fixture's masks bit 9 blocks command 9, the one the set-up tests
    // for the attack.
    std::uint16_t CommandBits;
    std::uint16_t Status;
    std::uint8_t Entry;
    // On foot this is the direction that leads from entry 1 to the opening entry: 3 for entry 4, 1
    // for entry 2, and 0 when the ring opens at entry 1 itself.
    std::uint8_t PreviousDirection;
    // The HUD command of the opening: 0 on foot, 32 in a gear.
    std::int64_t Hud;
};

TEST(CommandRingTest, SetUpChoosesTheOpeningEntry)
{
    // On foot the status bit outranks the blocked attack: with both, the ring opens at the items
    // and not at the ethers. In a gear the status bit has no say, so 0x0002 still opens at 16, or
    // at 19 when command 9 is blocked.
    const std::vector<FOpeningCase> cases = {
        {0, false, 0, 0, 1, 0, 0},
        {0, false, 1u << 9, 0, 4, 3, 0}, // attack blocked: the ethers
        {0, false, 0, 0x0002, 2, 1, 0},  // status bit 0x0002: the items
        {0, false, 1u << 9, 0x0002, 2, 1, 0},
        {0, true, 0, 0x0002, 16, 0, 32},
        {0, true, 1u << 9, 0, 19, 3, 32},
        {7, true, 0, 0, 16, 0, 32},
        {7, true, 1u << 9, 0x0002, 19, 3, 32},
        {7, false, 1u << 9, 0, 4, 3, 0}, // on foot character 7 is like any other
    };
    for (const FOpeningCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "character " << int{c.Character} << " gear " << c.InGear
                                        << " bits " << c.CommandBits);
        FRingFixture r;
        r.F->PartyMembers[0] = c.Character;
        r.F.SetInGear(0, c.InGear);
        r.F->Combatants[0].CommandBits = c.CommandBits;
        r.F->Combatants[0].Status() = c.Status;
        r.F->SetUpCommandRing(0);
        EXPECT_EQ(r.F->RingEntry, c.Entry);
        EXPECT_EQ(r.F->PreviousDirection, c.PreviousDirection);
        // The list is compared whole, so the set-up must send exactly one HUD command.
        EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{c.Hud}));
    }
}

TEST(CommandRingTest, CharacterSevenInItsGearAlwaysHasCommands4And13Blocked)
{
    FRingFixture r;
    r.F->PartyMembers[0] = 7;
    r.F.SetInGear(0, true);
    // An empty lock word blocks nothing, so the two flags below can come only from the rule for
    // this character in its gear.
    r.F->Combatants[0].CommandBits = 0;
    r.F->SetUpCommandRing(0);
    EXPECT_TRUE(r.F->IsCommandBlocked(0, 4));
    EXPECT_TRUE(r.F->IsCommandBlocked(0, 13));
    // Shows that the rule does not block everything: the attack's command stays free.
    EXPECT_FALSE(r.F->IsCommandBlocked(0, 9));

    // Any other member in its gear only by its lock word.
    FRingFixture other;
    other.F.SetInGear(0, true);
    other.F->SetUpCommandRing(0);
    EXPECT_FALSE(other.F->IsCommandBlocked(0, 4));
    EXPECT_FALSE(other.F->IsCommandBlocked(0, 13));
}

struct FStockCase
{
    bool InGear;
    std::uint8_t GearNumber;    // the byte at 1441
    std::uint8_t First, Second; // the item numbers read
    // How many of each item are in stock; 0 blocks the command that needs it.
    std::uint8_t FirstStock, SecondStock;
    bool FirstBlocked, SecondBlocked;
    std::uint8_t Fault;
};

TEST(CommandRingTest, CharacterFourNeedsItsItemsInStock)
{
    // On foot item numbers end at 209 and in a gear at 161; the rows with 209, 210, 161 and 162
    // stand on those limits. A number past the end blocks its own command and raises fault 12,
    // while the other command is still judged by its stock.
    const std::vector<FStockCase> cases = {
        {false, 0, 60, 61, 3, 0, false, true, 0},
        {false, 0, 60, 61, 0, 5, true, false, 0},
        {false, 0, 209, 0, 1, 1, false, false, 0},
        {false, 0, 210, 61, 0, 1, true, false, 12}, // past the stock: fault 12, blocked
        {true, 0, 60, 61, 0, 2, true, false, 0},
        {true, 40, 60, 61, 2, 0, false, true, 0},
        {true, 3, 161, 62, 1, 1, false, false, 0},
        {true, 3, 162, 62, 1, 1, true, false, 12},
        {true, 3, 62, 255, 1, 1, false, true, 12},
    };
    for (const FStockCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "gear " << c.InGear << " items " << int{c.First} << ", " << int{c.Second});
        FRingFixture r;
        r.F->PartyMembers[0] = 4;
        r.F.SetInGear(0, c.InGear);
        FGameState* g = &r.F.Game;
        // The two stocks begin at different places, and each is indexed directly by the item
        // number: item 60 on foot is counted at 8843 + 60 = 8903.
        const std::uint64_t stock = c.InGear ? 8891 : 8843;
        WriteStateByte(g, 1441, c.GearNumber);
        // In a gear the item numbers come from the gear's own record of 164 bytes, so gear 3 has
        // its first at 2433 + 492 = 2925 and its second three bytes on. On foot they have fixed
        // places. The gear number therefore has to be stored before the set-up reads it.
        WriteStateByte(g, c.InGear ? 2433 + 164u * c.GearNumber : 1392, c.First);
        WriteStateByte(g, c.InGear ? 2436 + 164u * c.GearNumber : 1395, c.Second);
        // A number past the stock has no count of its own, and writing one would change some other
        // byte of the state.
        if (c.First < (c.InGear ? 162 : 210))
            WriteStateByte(g, stock + c.First, c.FirstStock);
        if (c.Second < (c.InGear ? 162 : 210))
            WriteStateByte(g, stock + c.Second, c.SecondStock);
        r.F->SetUpCommandRing(0);
        // The first item decides command 0 and the second command 2. Command 1 needs no item and
        // must stay free in every row.
        EXPECT_EQ(r.F->IsCommandBlocked(0, 0), c.FirstBlocked);
        EXPECT_EQ(r.F->IsCommandBlocked(0, 2), c.SecondBlocked);
        EXPECT_FALSE(r.F->IsCommandBlocked(0, 1));
        EXPECT_EQ(r.F->FaultCode, c.Fault);
    }

    // A gear number past 40 is fault 12 and reads items 0 and 0.
    FRingFixture r;
    r.F->PartyMembers[0] = 4;
    r.F.SetInGear(0, true);
    WriteStateByte(&r.F.Game, 1441, 41);
    // Stocks item 0, the number that both commands fall back to. The two commands then come out
    // free although the fault is set.
    WriteStateByte(&r.F.Game, 8891, 1);
    r.F->SetUpCommandRing(0);
    EXPECT_EQ(r.F->FaultCode, 12);
    EXPECT_FALSE(r.F->IsCommandBlocked(0, 0));
    EXPECT_FALSE(r.F->IsCommandBlocked(0, 2));

    // Other characters have no stock rule.
    FRingFixture other;
    // No stock is written here, so the stock rule would block command 0 if it applied to this
    // member.
    other.F->SetUpCommandRing(0);
    EXPECT_FALSE(other.F->IsCommandBlocked(0, 0));
}

// --- MemberCommand over frames -----------------------------------------------------------------------

TEST(CommandRingTest, MemberCommandOnFootOverFrames)
{
    FRingFixture r;
    r.F->SlotRecords[0].PointsPerTurn = 5;
    r.F->Target[0] = Enemy;
    // The start value differs from the current one, so the reload from 3 to 40 at the end of the
    // command can be seen.
    r.F->CountdownStart[0] = 40;
    r.F->Countdown[0] = 3;
    r.F->MemberActing = 1;
    r.F->CommandDone = 1; // left from an earlier turn
    r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
    // RingState goes from 3, asked for, to 1 when the HUD has opened the ring, and to 0 when the
    // command has closed it.
    EXPECT_EQ(r.F->Flow.RingState[0], 3);
    EXPECT_EQ(r.F->ActionPoints, 5);
    EXPECT_EQ(r.F->ActionPointsAtStart, 5);
    EXPECT_EQ(r.F->RingShown, 255);
    EXPECT_EQ(r.F->LastDirection, 255);
    EXPECT_EQ(r.F->ComboOpenButton, 8);
    EXPECT_EQ(r.F->CommandDone, 0);
    EXPECT_EQ(r.F->CountedTurn, 1);
    // Starting only prepares the state; nothing reaches the show before the ring is open.
    EXPECT_TRUE(r.F.Show.Calls.empty());

    EXPECT_TRUE(r.Frame(8)); // the HUD has not opened the ring yet
    EXPECT_TRUE(r.F.Show.Calls.empty());

    r.F->Flow.RingState[0] = 1;
    r.F->ComboInput.fill(0);
    // Left over from an earlier combo. The opening has to clear the length and fill the inputs
    // with 255.
    r.F->ComboLength = 3;
    r.F->Combatants[0].GearState() = 0x01; // guarding from the last turn
    EXPECT_TRUE(r.Frame(8));
    // The order is part of the check. The set-up comes first with effect 90 and HUD command 0,
    // then the framing, then the ring and its entry. The frame mask holds member 0 and the enemy,
    // 0x0001 | 0x0010, and the target mask only the enemy.
    EXPECT_EQ(r.F.Show.Calls, (std::vector<FRecordedCall>{
                                  {"PlayEffect", {90}},
                                  {"RunHudCommand", {0, 0, 0}},
                                  {"FrameCombatants", {0x0001 | 0x0010}},
                                  {"MarkTargets", {0x0010}},
                                  {"RunHudCommand", {2, 0, 0}},
                                  {"RunHudCommand", {4, 0, 0}},
                              }));
    EXPECT_EQ(r.F->ComboInput, (std::array<std::uint8_t, 7>{255, 255, 255, 255, 255, 255, 255}));
    EXPECT_EQ(r.F->ComboLength, 0);
    // A guard lasts until the member's next command opens, so it is dropped here and not when the
    // last turn ended.
    EXPECT_EQ(r.F->Combatants[0].GearState() & 0x01, 0);
    EXPECT_EQ(r.F->RingShown, 1);
    EXPECT_EQ(r.F->RingOpening, 1);
    // State 4 is where the task stays while it takes input; the later tests use it to tell that
    // the ring is still open.
    EXPECT_EQ(r.F->Flow.FlowTasks[0].State, 4);

    r.F.Show.Clear();
    EXPECT_TRUE(r.Frame(2)); // 1 -> 3, the guard; read while input sounds were still off
    EXPECT_EQ(r.F->RingEntry, 3);
    // Sounds were switched on during this frame, after the code had been accepted, so only the
    // next press is heard.
    EXPECT_EQ(r.F->SoundAllowed, 1);
    EXPECT_TRUE(r.Sounds().empty());
    EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{2, 4}));

    r.F.Show.Clear();
    EXPECT_FALSE(r.Frame(6)); // guard: done, the ring closes and the task ends
    // 6 closes the ring, and 1 follows because a command was given. A ring that closes without a
    // command sends no 1.
    EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{6, 1}));
    // 77 is the sound of an accepted button; directions have 76.
    EXPECT_EQ(r.Sounds(), (std::vector<std::int64_t>{77}));
    EXPECT_EQ(r.F->Flow.RingState[0], 0);
    EXPECT_EQ(r.F->RingOpening, 0);
    EXPECT_EQ(r.F->SoundAllowed, 0);
    // Ending the command also restarts the countdown, marks the member as changed for the show and
    // clears MemberActing.
    EXPECT_EQ(r.F->Countdown[0], 40);
    EXPECT_EQ(r.F->MemberChangedShown[0], 1);
    EXPECT_EQ(r.F->MemberActing, 0);
    EXPECT_EQ(r.F->Flow.FlowDepth, 0);
    EXPECT_EQ(r.F->FaultCode, 0);
}

TEST(CommandRingTest, MemberCommandWithoutATargetRefusesTheAttackAndKeepsTheRingOpen)
{
    for (const std::uint8_t entry : {1, 7})
    {
        FRingFixture r;
        r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
        r.F->Flow.RingState[0] = 1;
        r.Frame(8);
        // Puts the ring on the entry directly; the frame after it shows the entry and turns input
        // sounds on before the press under test.
        r.F->RingEntry = entry;
        r.Frame(8);
        r.F.Show.Clear();
        EXPECT_TRUE(r.Frame(4));
        // The button is accepted first and the attack refused afterwards, so both effects are
        // heard in that order.
        EXPECT_EQ(r.Sounds(), (std::vector<std::int64_t>{77, 79}));
        EXPECT_EQ(Count(r.Hud(), 6), 0u);
        EXPECT_EQ(r.F->Flow.RingState[0], 1);
        EXPECT_EQ(r.F->Flow.FlowDepth, 1);
        EXPECT_EQ(r.F->Flow.FlowTasks[0].State, 4);
        // A refusal costs nothing: the member still has its command, and the same task goes on
        // taking input.
        EXPECT_EQ(r.F->CommandDone, 0);
    }
}

TEST(CommandRingTest, MemberCommandInAGearWaitsForTheGearRing)
{
    FRingFixture r;
    r.F.SetInGear(0, true);
    r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
    r.F->Flow.RingState[0] = 1;
    EXPECT_TRUE(r.Frame(8));
    EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{32}));
    // In a gear the task goes through states 8 and 9 before it takes input. FlowTasks[0] is the
    // command itself, and the Wait lies above it.
    EXPECT_EQ(r.F->Flow.FlowTasks[0].State, 8);
    EXPECT_EQ(r.TopKind(), KindOf(EBattleFlowTask::Wait));
    EXPECT_TRUE(r.Frame(8));
    // HUD commands 33 and 34 each come a frame later than the step before, so showing all of them
    // at once would fail here.
    EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{32, 33}));
    EXPECT_EQ(r.F->Flow.FlowTasks[0].State, 9);
    EXPECT_TRUE(r.Frame(8));
    EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{32, 33, 34, 4})); // no on-foot command 2
    EXPECT_EQ(r.F->RingEntry, 16);
    EXPECT_EQ(r.F->Flow.FlowTasks[0].State, 4);

    // Character 7 goes straight to its ring.
    FRingFixture pilot;
    pilot.F->PartyMembers[0] = 7;
    pilot.F.SetInGear(0, true);
    pilot.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
    pilot.F->Flow.RingState[0] = 1;
    pilot.Frame(8);
    // For this character the steps 33 and 34 and their waits are left out, and the first frame
    // already ends in state 4.
    EXPECT_EQ(pilot.Hud(), (std::vector<std::int64_t>{32, 4}));
    EXPECT_EQ(pilot.F->Flow.FlowTasks[0].State, 4);
}

TEST(CommandRingTest, MemberCommandPushesTheAttackInputEveryFrame)
{
    FRingFixture r;
    r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
    r.F->Flow.RingState[0] = 1;
    r.Frame(8);
    // Entry 5 pushes the attack input without a press, so frames with choice 8 are enough.
    r.F->RingEntry = 5;
    // A stand-in for the attack input that counts its runs.
    FFlowTaskTable bodies = StandardFlowTasks();
    // Returning 1 ends the task, so it leaves the stack in the same frame and the command below
    // can push it again in the next. ComboCost only serves as the counter here.
    bodies[KindOf(EBattleFlowTask::FootCombo)] = [](FBattleRulesState& s, FBattleFlowTask&) -> std::uint8_t
    {
        ++s.ComboCost;
        return 1;
    };
    for (int frame = 0; frame < 2; ++frame)
    {
        r.F->RunFlowTasksWithChoice(8, bodies);
        EXPECT_EQ(r.F->ComboCost, frame + 1);
        // Back to the command alone after every frame. Were the attack input left on the stack,
        // the depth would grow instead.
        EXPECT_EQ(r.F->Flow.FlowDepth, 1);
        EXPECT_EQ(r.F->Flow.FlowTasks[0].State, 4);
    }
}

TEST(CommandRingTest, TheStoredPoolNeverPassesTwentyEight)
{
    struct FCase
    {
        std::uint8_t Stored;
        std::uint8_t Points;
        std::uint8_t Release; // the guard keeps the points only with the release byte
        std::uint8_t Expected;
    };
    // 20 + 8 reaches the limit exactly, and 27 + 200 goes past it. 250 + 10 would wrap to 4 in a
    // byte, so the limit must apply to the full sum of 260. Without the release byte the stored 20
    // stays as it is.
    for (const FCase c : {FCase{20, 5, 1, 25}, FCase{20, 8, 1, 28}, FCase{27, 200, 1, 28},
                          FCase{28, 0, 1, 28}, FCase{20, 5, 0, 20}, FCase{250, 10, 1, 28}})
    {
        FRingFixture r;
        r.F.SetReleaseByte(c.Release);
        r.F->SlotRecords[0].StoredPoints = c.Stored;
        // These become the action points when the command starts. The guard spends none of them,
        // so all are left over to be stored.
        r.F->SlotRecords[0].PointsPerTurn = c.Points;
        r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
        r.F->Flow.RingState[0] = 1;
        r.Frame(8);
        r.Frame(2); // 1 -> 3
        r.Frame(4); // guard
        EXPECT_EQ(r.F->Flow.FlowDepth, 0);
        EXPECT_EQ(r.F->SlotRecords[0].StoredPoints, c.Expected) << int{c.Stored} << " + " << int{c.Points};
    }
}

TEST(CommandRingTest, MemberCommandClosesWithoutACommandWhenTheTurnEnds)
{
    // No choice possible (255): the ring closes without HUD command 1; the announced turn likewise.
    for (const bool announce : {false, true})
    {
        FRingFixture r;
        r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
        r.F->Flow.RingState[0] = 1;
        r.Frame(8);
        r.F.Show.Clear();
        if (announce)
            r.F->TurnAnnounced = 1;
        // The code is passed directly, not through Frame, because 255 is no press but the sign
        // that no choice can be made.
        EXPECT_FALSE(r.F->RunFlowTasksWithChoice(announce ? 8 : 255));
        // An announced turn closes the ring before the frame's usual command 2, while 255 is
        // noticed only after it.
        EXPECT_EQ(r.Hud(), (announce ? std::vector<std::int64_t>{6} : std::vector<std::int64_t>{2, 6}));
        EXPECT_EQ(r.F->CommandDone, 0);
        EXPECT_EQ(r.F->Flow.RingState[0], 0);
    }
}

TEST(CommandRingTest, MemberCommandHandsCharacterFoursPendingRequestOn)
{
    FRingFixture r;
    r.F->PartyMembers[0] = 4;
    // On foot while the ring opens; the value changes to 2 only afterwards, so the opening itself
    // takes the usual way.
    r.F->SlotRecords[0].SlotInGear = 0;
    r.F->StartMemberFlow(0, KindOf(EBattleFlowTask::MemberCommand));
    r.F->Flow.RingState[0] = 1;
    r.Frame(8);
    r.F->SlotRecords[0].SlotInGear = 2; // boarding, as the show may leave it
    r.F->Flow.HudCommandPending = 1;
    // The guard finishes the command in one press, which leads straight to the closing where the
    // pending request is looked at.
    r.F->RingEntry = 3;
    r.F.Show.Clear();
    EXPECT_TRUE(r.Frame(4));
    EXPECT_EQ(r.Hud(), (std::vector<std::int64_t>{6, 1, 24})); // the follow-up's own first frame
    // The half-finished boarding value 2 is settled to 1 when the request is handed on.
    EXPECT_EQ(r.F->SlotRecords[0].SlotInGear, 1);
    ASSERT_EQ(r.F->Flow.FlowDepth, 2);
    EXPECT_EQ(r.TopKind(), KindOf(EBattleFlowTask::SpecialFollowUp));
    // The command stays on the stack in state 7 beneath the follow-up, which is why the frame
    // returned true although the ring has closed.
    EXPECT_EQ(r.F->Flow.FlowTasks[0].State, 7);
}

// The party has slots 0 to 2, so 3 is the first that cannot have a command. The start itself
// raises the fault.
TEST(CommandRingTest, MemberCommandForASlotPastThePartyIsFault11)
{
    FRingFixture r;
    r.F->StartMemberFlow(3, KindOf(EBattleFlowTask::MemberCommand));
    EXPECT_EQ(r.F->FaultCode, 11);
    EXPECT_TRUE(r.F.Show.Calls.empty());
}

TEST(CommandRingTest, AnyEntryChoiceAndStateStaysInsideTheRules)
{
    // Bytes other rules (or a damaged state) can leave: every entry and choice, and task states past 9.
    FRingFixture r;
    // One fixture runs through all 65536 pairs, so each call also meets whatever state the earlier
    // ones left behind.
    for (int entry = 0; entry < 256; ++entry)
        for (int choice = 0; choice < 256; ++choice)
        {
            // Emptied every time, or the pushed tasks would fill the stack and a later push would
            // raise fault 17.
            r.F->Flow.FlowDepth = 0;
            r.F->Target[0] = static_cast<std::uint8_t>(choice % 12);
            r.F->RingEntry = static_cast<std::uint8_t>(entry);
            r.F->Flow.FlowChoice = static_cast<std::uint8_t>(choice);
            // Odd choices run with every command blocked and even ones with none.
            r.F->CommandBlocked[0].fill(static_cast<std::uint16_t>(choice & 1));
            const std::uint8_t result = r.F->MoveOnRing(0);
            // Result 0 would mean a failed push. ASSERT ends the sweep at the first bad pair and
            // does not report thousands of them.
            ASSERT_TRUE(result == 1 || result == 2);
            ASSERT_EQ(r.F->FaultCode, 0) << entry << " " << choice;
        }
    r.F->Flow.FlowActor = 0;
    // State 200 has no step of its own. The task must end and leave the stack empty, not stay
    // there frame after frame.
    r.F->Flow.FlowTasks[0] = {KindOf(EBattleFlowTask::MemberCommand), 200, 0};
    r.F->Flow.FlowDepth = 1;
    EXPECT_EQ(r.F->RunFlowTasks(), 0);
    EXPECT_EQ(r.F->Flow.FlowDepth, 0);
}

} // namespace
} // namespace Varnoth
