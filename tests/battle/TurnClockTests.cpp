// The turn clock: the wait formula and its one draw, the clocks' frame, the choice of the next actor in
// the drawn order, re-arming, restarts and the default target.

#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace Varnoth
{
namespace
{

using Test::DrawsBetween;
using Test::FRulesFixture;
using Test::NthDraw;

// Rebuilds the wait from the seed's first draw, apart from the code under test. The low three bits
// of the draw give r from 0 to 7 and b is the share of the speed, so a b of 90 gives a wait from
// 72 to 79. The largest b used here, 162, still leaves 169 - 7 - 162 = 0, so the narrowing to a
// byte loses nothing.
std::uint8_t ExpectedWait(std::uint32_t seed, std::int32_t b)
{
    const std::int32_t r = static_cast<std::int32_t>(NthDraw(seed, 1) & 7);
    return static_cast<std::uint8_t>(169 - r - b);
}

TEST(TurnClockTest, AnEnemysWaitFromItsSpeed)
{
    struct FCase
    {
        std::uint8_t Speed;
        bool InGear;
        std::int32_t B;
    };
    // B is nine times the speed up to a cap that is lower than the last uncapped value: 18 gives
    // 162 and keeps it, while 19 would give 171 and drops to 160. A change to the cap has to keep
    // both rows.
    const FCase cases[] = {{0, false, 0},     {18, false, 162}, {19, false, 160},
                           {255, false, 160}, {10, true, 90},   {18, true, 162}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(int(c.Speed));
        FRulesFixture f(1234);
        FCombatant& e = f.Place(6);
        (c.InGear ? e.Gear152 : e.Char88[2]) = c.Speed;
        (c.InGear ? e.Char88[2] : e.Gear152) = 99; // the other speed byte is not read
        f.SetInGear(6, c.InGear);
        EXPECT_EQ(f->DrawWait(6), ExpectedWait(1234, c.B));
        // One draw and no more: a second would shift the random numbers of everything drawn after
        // the wait.
        EXPECT_EQ(DrawsBetween(1234, f.Seed), 1u);
        // The draw overwrites both attacker fields with the slot, on foot and in a gear alike.
        EXPECT_EQ(f->StatAttacker, 6);
        EXPECT_EQ(f->GearAttacker, 6);
    }
}

TEST(TurnClockTest, AMembersWaitFromItsSpeedAndItsLastAbility)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        bool InGear;
        // The index within the member's own list. The Ability column fits 38 records a member on
        // foot, then 42 a member for gears from record 114: slot 1 with index 4 gives 38 + 4 = 42,
        // and in a gear slot 1 with index 2 gives 114 + 42 + 2 = 158.
        std::uint8_t ActionIndex;
        // Taken from the speed of 10 before the product: 3 leaves 7 and a B of 63, -5 gives 15 and
        // 135, and -10 gives 180, which is capped to 160. A modifier equal to the speed would
        // leave 0, but B is then 9, as for a speed of 1.
        std::int8_t Modifier;
        std::uint16_t Ability;
        std::int32_t B;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"on foot, a slower ability", 1, false, 4, 3, 42, 63, 0},
        {"a modifier equal to the speed", 0, false, 3, 10, 3, 9, 0},
        {"a faster ability", 2, false, 1, -5, 77, 135, 0},
        {"capped", 2, false, 1, -10, 77, 160, 0},
        {"in a gear", 1, true, 2, 2, 158, 72, 0},
        {"the gear list's 42nd entry: no modifier", 0, true, 41, 0, 155, 90, 0},
        {"past the common abilities: fault 4 and record 0", 2, true, 200, 0, 398, 81, 4},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(99);
        FCombatant& m = f.Place(c.Slot);
        m.Char88[2] = 10;
        m.Gear152 = 10;
        f.SetInGear(c.Slot, c.InGear);
        f->ActionIndex = c.ActionIndex;
        f->Abilities[c.Ability].SetSpeedModifier(c.Modifier);
        // The 1 makes the fallback visible: (10 - 1) * 9 = 81, where no modifier would give 90.
        f->Abilities[0].SetSpeedModifier(1); // read only on fault 4
        // Replaces the table's 0 with a modifier that would give (10 - 7) * 9 = 27, so the
        // expected 90 proves that this entry's modifier is passed over.
        if (c.Ability == 155)
            f->Abilities[155].SetSpeedModifier(7);
        EXPECT_EQ(f->DrawWait(c.Slot), ExpectedWait(99, c.B));
        EXPECT_EQ(f->ActionAbility, c.Ability);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }
}

// The lift happens inside DrawWait, even when the draw is for an enemy. It needs at least one
// member down, and the down and the uncontrolled counts together must reach three: 1 + 2 lifts, 1
// + 1 does not, and 0 + 3 does not either.
TEST(TurnClockTest, TheUncontrolledStatusIsLiftedWhenTooFewCanAct)
{
    struct FCase
    {
        std::array<std::uint16_t, 3> Status;
        bool Lifted;
    };
    const FCase cases[] = {
        {{0x4000, 0x0002, 0x0002}, true},  // one down, two uncontrolled
        {{0x8000, 0xC000, 0x0002}, true},  // two down, one uncontrolled
        {{0x0002, 0x0002, 0x0002}, false}, // nobody down: all three keep it
        {{0x4000, 0x0002, 0x0000}, false},
        {{0x4002, 0x0002, 0x0000}, true}, // a down member with the bit counts for both
    };
    for (const FCase& c : cases)
    {
        FRulesFixture f;
        for (std::uint8_t k = 0; k < 3; ++k)
        {
            f.Place(k).Status() = c.Status[k];
            f->Combatants[k].CommandBits = 0xFFEF;
            // A different value for each member, so that bits restored from the wrong slot would
            // show. Only a member who had the status gets the saved bits back; the others keep
            // 0xFFEF.
            f->SavedCommandBits[k] = static_cast<std::uint16_t>(0x100 + k);
        }
        f.Place(5);
        f->DrawWait(5);
        for (std::uint8_t k = 0; k < 3; ++k)
        {
            const bool had = (c.Status[k] & 2) != 0;
            EXPECT_EQ(f->Combatants[k].Status(), c.Lifted ? c.Status[k] & 0xFFFD : c.Status[k]) << int(k);
            EXPECT_EQ(f->Combatants[k].CommandBits, c.Lifted && had ? 0x100 + k : 0xFFEF) << int(k);
        }
    }
}

TEST(TurnClockTest, OneFrameOfTheClocks)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FRulesFixture&, FCombatant&)> Arrange;
        // Haste makes the step 2, and the last step stops at 0 instead of passing it: 5, 3, 1, 0,
        // which also sets Ready. Slowness skips the first frame and then every second one, so with
        // haste as well the clock goes 5, 3, 3, 1.
        std::vector<std::int16_t> Countdowns; // after each frame
        std::uint8_t ReadyAtEnd;
    };
    // Haste on foot is the top bit of either Char124[4] or Char124[5]; the rows use one each.
    const std::vector<FCase> cases = {
        {"one a frame", nullptr, {4, 3, 2}, 0},
        {"hasted", [](FRulesFixture&, FCombatant& c) { c.Char124[5] = 0x8000; }, {3, 1, 0}, 1},
        {"slowed", [](FRulesFixture&, FCombatant& c) { c.Status() = 0x1000; }, {5, 4, 4, 3}, 0},
        {"hasted and slowed",
         [](FRulesFixture&, FCombatant& c)
         {
             c.Status() = 0x1000;
             c.Char124[4] = 0x8000;
         },
         {5, 3, 3, 1},
         0},
        {"stopped", [](FRulesFixture&, FCombatant& c) { c.Status() = 0x0080; }, {5, 5}, 0},
        {"unable to act", [](FRulesFixture&, FCombatant& c) { c.StatusB() = 0x1000; }, {5, 5}, 0},
        {"the gear's haste needs the release byte",
         [](FRulesFixture& f, FCombatant& c)
         {
             c.Gear124[3] = 0x8000;
             f.SetInGear(4, true);
         },
         {4, 3},
         0},
        {"the gear's haste with it",
         [](FRulesFixture& f, FCombatant& c)
         {
             c.Gear124[3] = 0x8000;
             f.SetInGear(4, true);
             f.SetReleaseByte(1);
         },
         {3, 1},
         0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        FCombatant& m = f.Place(4);
        f->Countdown[4] = 5;
        f->ClockRunning = 1;
        // The plain row has no arrangement, and calling an empty std::function throws.
        if (c.Arrange)
            c.Arrange(f, m);
        for (const std::int16_t expected : c.Countdowns)
        {
            f->TickClocks();
            EXPECT_EQ(f->Countdown[4], expected);
        }
        EXPECT_EQ(f->Ready[4], c.ReadyAtEnd);
    }
}

// While the status 0x2000 is set, a frame lowers Extra20[0] and leaves the wait alone. From 2, the
// second frame ends the stop with the wait still at 5, and only the third brings it to 4.
TEST(TurnClockTest, TheTimedStopCountsInsteadOfTheWait)
{
    for (const bool gearStopEnds : {false, true})
    {
        FRulesFixture f;
        // The switch decides only whether the gear's own stop bit is cleared together with the
        // status; the status itself ends either way.
        f.SetBattleSwitch(BattleFix::GearStopEnds, gearStopEnds ? 1 : 0);
        FCombatant& m = f.Place(2);
        m.Status() = 0x2000;
        m.Gear124[0] = 0x0400;
        m.Extra20[0] = 2;
        f->Countdown[2] = 5;
        f->ClockRunning = 1;
        f->TickClocks();
        f->TickClocks();
        EXPECT_EQ(m.Status(), 0);
        EXPECT_EQ(m.Gear124[0], gearStopEnds ? 0 : 0x0400);
        EXPECT_EQ(f->Countdown[2], 5);
        f->TickClocks();
        EXPECT_EQ(f->Countdown[2], 4);
    }

    // A step of 2 from 1 wraps the counter to 255 and the stop goes on.
    FRulesFixture g;
    FCombatant& m = g.Place(0);
    m.Status() = 0x2000;
    // Haste doubles the step of the stop's counter just as it does the step of the wait.
    m.Char124[4] = 0x8000;
    m.Extra20[0] = 1;
    g->ClockRunning = 1;
    g->TickClocks();
    EXPECT_EQ(m.Extra20[0], 255);
    EXPECT_EQ(m.Status(), 0x2000);
}

TEST(TurnClockTest, NoClockMovesWhileStoppedAbsentOrReady)
{
    FRulesFixture f;
    f.Place(0);
    f.Place(1);
    f->Countdown = {5, 5, 5};
    // Ready at 255 marks a slot out of the fight; like any slot that is already ready, it must not
    // count down.
    f->Ready[1] = 255;
    f->TickClocks();
    EXPECT_EQ(f->Countdown[0], 5); // the clocks are not running
    f->ClockRunning = 1;
    f->TickClocks();
    EXPECT_EQ(f->Countdown[0], 4);
    EXPECT_EQ(f->Countdown[1], 5);
    EXPECT_EQ(f->Countdown[2], 5); // absent
}

TEST(TurnClockTest, TheNextActorComesInTheDrawnOrder)
{
    FRulesFixture f;
    // No slot is placed in this test: the search goes by Ready and the drawn order alone.
    f->TurnOrder = {4, 9, 0, 2, 7, 1, 10, 3, 5, 6, 8};
    f->TurnOrderPos = 3;

    f->ChooseNextActor(); // nobody ready
    EXPECT_EQ(f->ActingSlot, 0);
    // A search that finds nobody leaves the position where it was, while a successful one moves it
    // just past the slot found.
    EXPECT_EQ(f->TurnOrderPos, 3);

    f->Ready[9] = 1; // position 1
    f->Ready[7] = 1; // position 4
    f->ChooseNextActor();
    EXPECT_EQ(f->ActingSlot, 8); // slot 7 + 1, met first from position 3
    EXPECT_EQ(f->TurnOrderPos, 5);
    f->Ready[7] = 0;
    f->ChooseNextActor(); // round past position 10 to position 1
    EXPECT_EQ(f->ActingSlot, 10);
    EXPECT_EQ(f->TurnOrderPos, 2);

    f->Ready[9] = 255; // out of the fight: not ready
    f->ChooseNextActor();
    EXPECT_EQ(f->ActingSlot, 0);

    // A position that other rules wrote past the order starts the search at 0.
    f->Ready[4] = 1;
    f->TurnOrderPos = 200;
    f->ChooseNextActor();
    EXPECT_EQ(f->ActingSlot, 5);
    EXPECT_EQ(f->TurnOrderPos, 1);
}

TEST(TurnClockTest, AForcedNextActor)
{
    FRulesFixture f;
    f->Countdown[10] = 40;
    // Forced values count from 1, like the ActingSlot they become: 11 is slot 10, the last one,
    // and 12 is out of range.
    f->ForcedNext = 11;
    f->ChooseNextActor();
    EXPECT_EQ(f->ActingSlot, 11);
    EXPECT_EQ(f->Ready[10], 1);
    EXPECT_EQ(f->Countdown[10], 0);
    // The request is used up by the choice; left standing, it would force the same slot at the
    // next choice too.
    EXPECT_EQ(f->ForcedNext, 0);

    f->ForcedNext = 12;
    f->ChooseNextActor();
    EXPECT_EQ(f->FaultCode, 11);
}

TEST(TurnClockTest, WaitsAtSetUpAndAfterATurn)
{
    FRulesFixture f(5);
    f.Place(0).Char88[2] = 3;
    f.Place(7).Char88[2] = 8;
    // Ready starts set for all eleven slots to show that set-up clears absent slots as well. These
    // get a wait of 255 and no draw, which is why slot 7 uses the second draw.
    f->Ready = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    f->SlowPhase[7] = 1;
    f->DrawInitialWaits();
    EXPECT_EQ(DrawsBetween(5, f.Seed), 2u); // one for each present slot, in slot order
    EXPECT_EQ(f->Countdown[0], ExpectedWait(5, 27));
    EXPECT_EQ(f->Countdown[7], ExpectedWait(Varnoth::Test::SeedAfterDraws(5, 1), 72));
    EXPECT_EQ(f->CountdownStart[7], f->Countdown[7]);
    EXPECT_EQ(f->Countdown[1], 255);
    EXPECT_EQ(f->CountdownStart[1], 255);
    EXPECT_EQ(f->Ready, (std::array<std::uint8_t, 11>{}));
    EXPECT_EQ(f->SlowPhase[7], 0);

    // Here ActingSlot is the slot itself, not the slot plus one that ChooseNextActor leaves. So 7
    // re-arms slot 7, and 11, a good value after the choice, is a fault here.
    f->ActingSlot = 7;
    f->Ready[7] = 1;
    const std::uint32_t before = f.Seed;
    f->RearmActorWait();
    EXPECT_EQ(f->Ready[7], 0);
    EXPECT_EQ(f->Countdown[7], ExpectedWait(before, 72));
    // A combatant out of the fight keeps its mark through the re-arming; clearing it would let its
    // clock run again.
    f->Ready[7] = 255;
    f->RearmActorWait();
    EXPECT_EQ(f->Ready[7], 255);
    f->ActingSlot = 11;
    f->RearmActorWait();
    EXPECT_EQ(f->FaultCode, 11);
}

TEST(TurnClockTest, MarkedClocksRestart)
{
    FRulesFixture f;
    f->Ready = {1, 1, 1, 1};
    f->Countdown = {0, 0, 0, 0};
    f->CountdownStart = {30, 31, 32, 33};
    // Only the three members can be restarted, yet the whole mask is cleared, including the bits
    // that did nothing.
    f->RestartClockMask = 0x8009; // member 0; bits 3 and 15 name no member
    f->RestartMarkedClocks();
    EXPECT_EQ(f->Ready[0], 0);
    EXPECT_EQ(f->Countdown[0], 30);
    EXPECT_EQ(f->MemberChangedShown, (std::array<std::uint8_t, 3>{1, 0, 0}));
    EXPECT_EQ(f->Ready[3], 1);
    EXPECT_EQ(f->Countdown[3], 0);
    EXPECT_EQ(f->RestartClockMask, 0);
}

TEST(TurnClockTest, TheDefaultTargetAndTheFacing)
{
    // Enemies 3-6 against member 0 at place 2: those at place 2 first, the weakest of them in front.
    FRulesFixture f;
    f.Place(0);
    f->Slots[0].Cell = 2;
    f->Slots[0].PlaceX = 100;
    struct FEnemy
    {
        std::uint8_t Slot;
        std::uint8_t Cell;
        std::uint16_t Hp;
        std::int16_t X;
    };
    // Slots 4, 5 and 6 share place 2 and so come before slot 3, though it has the lowest Hp. Slots
    // 5 and 6 tie at 40 and the earlier one wins; swapping it with slot 4 gives 5, 4, 6, 3.
    for (const FEnemy& e :
         {FEnemy{3, 5, 1, 10}, FEnemy{4, 2, 80, 300}, FEnemy{5, 2, 40, 50}, FEnemy{6, 2, 40, 60}})
    {
        f.Place(e.Slot).Hp = e.Hp;
        f->Slots[e.Slot].Cell = e.Cell;
        f->Slots[e.Slot].PlaceX = e.X;
    }
    EXPECT_EQ(f->OrderDefaultTargets(0), 5);
    EXPECT_EQ(f->DefaultTargetCount, 4);
    EXPECT_EQ(f->DefaultTargets[0], 5);
    EXPECT_EQ(f->DefaultTargets[1], 4); // swapped with the front
    EXPECT_EQ(f->DefaultTargets[3], 3);
    // The value 255 closes the list after its last target.
    EXPECT_EQ(f->DefaultTargets[4], 255);
    f->AimAtDefaultTarget(0);
    EXPECT_EQ(f->Target[0], 5);
    EXPECT_EQ(f->Slots[0].Facing, 1); // 50 < 100

    // The first does not share the place: the weakest of all goes first.
    f->Slots[0].Cell = 7;
    EXPECT_EQ(f->OrderDefaultTargets(0), 3);

    // Hidden, absent, down and cut-off combatants are no targets; none left gives 255 and X 12.
    f->Slots[3].Hidden = 0x80;
    f->SlotPresent[4] = 0;
    f->Combatants[5].Status() = 0x4000;
    // The closed-route table starts at 320, with 64 bytes for each starting place and 8 for each
    // destination, so this is byte 320 + 448 + 16 = 784. It removes slot 6, the last enemy left.
    f->Stage.Record()[320 + 64 * 7 + 8 * 2] = 1; // the route from place 7 to place 2 is closed
    f->AimAtDefaultTarget(0);
    EXPECT_EQ(f->Target[0], 255);
    EXPECT_EQ(f->Slots[0].Facing, 1); // 12, for the missing target, is below 100
    f->Slots[0].PlaceX = 5;
    f->AimAtDefaultTarget(0);
    EXPECT_EQ(f->Slots[0].Facing, 0);
    f->Slots[0].PlaceX = -5; // compared unsigned: 12 is below 0xFFFB
    f->AimAtDefaultTarget(0);
    EXPECT_EQ(f->Slots[0].Facing, 1);
    EXPECT_EQ(f->DefaultTargetCount, 0);
}

// A slot's bit: the low sixteen from bit 0 up, 16-31 from bit 15 down, 255 none, and fault 17 for the rest.
TEST(TurnClockTest, TheBitOfASlot)
{
    struct FCase
    {
        // Wider than a byte so that 256 can be passed: cut to eight bits it would become slot 0
        // and give bit 0 instead of a fault.
        std::uint32_t Slot;
        std::uint16_t Bit;
        std::uint8_t Fault;
    };
    // From 16 up the bit is 31 minus the slot, so 15 and 16 both give 0x8000, and 31 comes back to
    // 0x0001.
    for (const FCase c :
         {FCase{0, 0x0001, 0}, FCase{10, 0x0400, 0}, FCase{15, 0x8000, 0}, FCase{16, 0x8000, 0},
          FCase{31, 0x0001, 0}, FCase{32, 0, 17}, FCase{254, 0, 17}, FCase{255, 0, 0}, FCase{256, 0, 17}})
    {
        FRulesFixture f;
        EXPECT_EQ(f->SlotBit(c.Slot), c.Bit) << c.Slot;
        EXPECT_EQ(f->FaultCode, c.Fault) << c.Slot;
    }
}

} // namespace
} // namespace Varnoth
