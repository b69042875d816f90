// Status effects: the chance and its one draw, the checks and effects by group, the turn counters and
// their count-down, the battle messages, the seal bit's abilities, and slot bytes past the combatants.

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
using Test::SeedDrawing;
using Test::StatusWordProperty;

// Checks how status effects are put on a combatant, given a number of turns and counted down, and
// how the seal bit locks abilities. InflictStatus makes one random draw, tests the target's words
// for the effect's group and then sets bits, cancels others or refuses, and leaves a message
// number. The counter functions write turns into a slot's Extra20, and CountDownStatus later
// lowers them and clears the bits that run out. The tests work on a rules fixture that holds the
// combatants, the abilities, the seed and a fault code, which reports slots and abilities out of
// range.
TEST(StatusEffectsTest, InflictStatusByGroup)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Chance;
        // SeedDrawing finds a seed that gives this roll. The effect takes when the roll is not
        // above the chance, so a chance of 0 still succeeds on a roll of 0.
        std::uint32_t Roll; // r mod 100 of the one draw
        std::uint8_t Group;
        std::uint16_t Bits;
        // Runs after the target is placed and before the call, and may be null. It receives the
        // fixture as well, since some cases turn on a battle switch or the release byte.
        std::function<void(FRulesFixture&, FCombatant&)> Arrange;
        // True does not mean that a bit was set: cancelling an opposite effect and an unknown
        // group both return true, with message 0.
        bool Result;
        std::uint8_t Message;
        std::function<void(const FCombatant&)> Check;
    };
    // Status words are reached in two ways: StatusWordProperty's index is the Char124 index plus
    // two, so property 6 is Char124[4] and property 10 is Char124[8]. The odd property after a
    // word is its companion, which holds resistances or lasting effects: 0x0800 in property 3
    // turns away group 0's 0x0800. Group 9 keeps two separate nibbles in one word: setting 0x1000
    // over 0x3200 gives 0x1200, with the low one untouched.
    const FCase cases[] = {
        {"a chance of 0 takes on a roll of 0", 0, 0, 2, 0x0020, nullptr, true, 7,
         [](const FCombatant& t) { EXPECT_EQ(t.StatusB(), 0x0020); }},
        {"a chance of 0 misses on a roll of 1", 0, 1, 2, 0x0020, nullptr, false, 0,
         [](const FCombatant& t) { EXPECT_EQ(t.StatusB(), 0); }},
        {"a chance of 99 takes on a roll of 99", 99, 99, 0, 0x1000, nullptr, true, 2,
         [](const FCombatant& t) { EXPECT_EQ(t.Status(), 0x1000); }},
        {"the roll equal to the chance takes", 40, 40, 5, 0x4000, nullptr, true, 15,
         [](const FCombatant& t) { EXPECT_EQ(t.Char124[4], 0x4000); }},
        {"group 0 resisted", 99, 0, 0, 0x0800,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 3) = 0x0800; }, false, 0,
         [](const FCombatant& t) { EXPECT_EQ(t.Status(), 0); }},
        {"group 0 bit 12 ends group 5 bit 15", 99, 0, 0, 0x1000,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 6) = 0x8001; }, true, 2,
         [](const FCombatant& t) { EXPECT_EQ(StatusWordProperty(const_cast<FCombatant&>(t), 6), 0x0001); }},
        {"group 5 refused by status bit 0", 99, 0, 5, 0x8000,
         [](FRulesFixture&, FCombatant& t) { t.Status() = 1; }, false, 0,
         [](const FCombatant& t) { EXPECT_EQ(t.Char124[4], 0); }},
        {"group 5 bit 15 ends group 0 bit 12", 99, 0, 5, 0x8000,
         [](FRulesFixture&, FCombatant& t) { t.Status() = 0x1000; }, true, 14,
         [](const FCombatant& t) { EXPECT_EQ(t.Status(), 0); }},
        {"group 7 bit 1 cancels a held bit 0 instead", 99, 0, 7, 0x0002,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 8) = 0x0001; }, true, 0,
         [](const FCombatant& t) { EXPECT_EQ(t.Char124[6], 0); }},
        {"group 7 bit 0 cancels a held bit 3 instead", 99, 0, 7, 0x0001,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 8) = 0x0008; }, true, 0,
         [](const FCombatant& t) { EXPECT_EQ(t.Char124[6], 0); }},
        {"group 7 bit 1 with nothing to cancel", 99, 0, 7, 0x0002, nullptr, true, 25,
         [](const FCombatant& t) { EXPECT_EQ(t.Char124[6], 0x0002); }},
        {"group 7 refused by StatusB bit 0", 99, 0, 7, 0x8000,
         [](FRulesFixture&, FCombatant& t) { t.StatusB() = 1; }, false, 0, nullptr},
        {"group 7 takes the element nibble's place", 99, 0, 7, 0x8000,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 10) = 0x3400; }, true, 21,
         [](const FCombatant& t)
         {
             // The group 7 bit pushes out the high nibble alone: 0x3400 keeps its 0x0400.
             EXPECT_EQ(t.Char124[6], 0x8000);
             EXPECT_EQ(t.Char124[8], 0x0400);
         }},
        {"group 7 sets directly under its switch", 99, 0, 7, 0x8000,
         [](FRulesFixture& f, FCombatant& t)
         {
             StatusWordProperty(t, 10) = 0x3400;
             f.SetBattleSwitch(BattleFix::EtherBuffsSetDirectly, 1);
         },
         true, 21, [](const FCombatant& t) { EXPECT_EQ(t.Char124[8], 0x3400); }},
        {"group 9 replaces the held nibble", 99, 0, 9, 0x1000,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 10) = 0x3200; }, true, 30,
         [](const FCombatant& t) { EXPECT_EQ(t.Char124[8], 0x1200); }},
        {"group 9 blocked by a lasting nibble", 99, 0, 9, 0x1000,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 11) = 0x2000; }, false, 57,
         [](const FCombatant& t) { EXPECT_EQ(t.Char124[8], 0); }},
        {"group 9 low nibble blocked", 99, 0, 9, 0x0100,
         [](FRulesFixture&, FCombatant& t) { StatusWordProperty(t, 11) = 0x0800; }, false, 57, nullptr},
        {"group 2 bit 11 locks command 5", 99, 0, 2, 0x0800, nullptr, true, 11,
         [](const FCombatant& t) { EXPECT_EQ(t.CommandBits, 0x0020); }},
        {"release: group 0 bit 6 reports 40", 99, 0, 0, 0x0040,
         [](FRulesFixture& f, FCombatant&) { f.SetReleaseByte(1); }, true, 40, nullptr},
        {"release: group 2 bit 11 reports 13", 99, 0, 2, 0x0800,
         [](FRulesFixture& f, FCombatant&) { f.SetReleaseByte(1); }, true, 13, nullptr},
        {"defence down on foot reports 6 under its switch", 99, 0, 0, 0x0100,
         [](FRulesFixture& f, FCombatant&) { f.SetBattleSwitch(BattleFix::DefDownOnFoot, 1); }, true, 6,
         nullptr},
        {"no row leaves the message", 99, 0, 0, 0x0100, nullptr, true, 0,
         [](const FCombatant& t) { EXPECT_EQ(t.Status(), 0x0100); }},
        {"an unknown group draws and changes nothing", 99, 0, 4, 0xFFFF, nullptr, true, 0,
         [](const FCombatant& t) { EXPECT_EQ(t, FCombatant{}); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(SeedDrawing(c.Roll));
        const std::uint32_t start = f.Seed;
        FCombatant& target = f.Place(4);
        // Both are set because they play different parts: Defender decides whether the target
        // counts as being in a gear, and GearDefender names the slot that takes the status.
        f->Defender = f->GearDefender = 4;
        if (c.Arrange)
            c.Arrange(f, target);
        EXPECT_EQ(f->InflictStatus(c.Chance, c.Group, c.Bits), c.Result);
        EXPECT_EQ(f->PendingMessage, c.Message);
        // One draw in each of these cases, refused and unknown ones included. A rule that skipped
        // the draw would shift the random numbers of the rest of the battle.
        EXPECT_EQ(DrawsBetween(start, f.Seed), 1u);
        if (c.Check)
            c.Check(target);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(StatusEffectsTest, ADefenderInItsGearDrawsNothing)
{
    FRulesFixture f(77);
    f.Place(3);
    f.Place(4);
    // Slot 3 is in its gear but slot 4 is the one that would take the status. The refusal comes
    // before the draw, so the seed stays at 77 even though a chance of 99 could not miss.
    f.SetInGear(3, true);
    f->Defender = 3;
    f->GearDefender = 4;
    EXPECT_FALSE(f->InflictStatus(99, 0, 0x1000));
    EXPECT_EQ(f.Seed, 77u);
    EXPECT_EQ(f->Combatants[4].Status(), 0);
}

TEST(StatusEffectsTest, TheUncontrolledStatusKeepsOneMemberActing)
{
    struct FCase
    {
        std::uint8_t PartyCount;
        std::uint16_t OthersStatus; // of slots 1 and 2
        bool Takes;
    };
    // Status bits 1, 14 and 15 each count a member as down, and another member must be left
    // standing for the effect to take. PartyCount limits the search: in a party of two, slot 2 is
    // not looked at. A party of one is refused, as no one else could act.
    const FCase cases[] = {
        {3, 0x0000, true},  {3, 0x4000, false}, // two members down: refused
        {2, 0x0000, true},  {2, 0x8000, false}, // a party of two with one down
        {1, 0x0000, false}, {3, 0x0002, false}, // the bit itself counts as down
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.PartyCount) << " " << c.OthersStatus);
        FRulesFixture f(SeedDrawing(0));
        f.Place(0).CommandBits = 0x1234;
        f.Place(1).Status() = c.OthersStatus;
        f.Place(2).Status() = c.OthersStatus;
        f->PartyCount = c.PartyCount;
        f->Defender = f->GearDefender = 0;
        EXPECT_EQ(f->PartyStandingTest(), c.Takes);
        // The call returns true in both outcomes; the refusal shows in message 50 and in the
        // unchanged status.
        EXPECT_TRUE(f->InflictStatus(99, 0, 0x0002));
        EXPECT_EQ(f->PendingMessage, c.Takes ? 49 : 50);
        EXPECT_EQ(f->Combatants[0].Status(), c.Takes ? 0x0002 : 0);
        // The command bits are replaced, not added to: 0x1234 has bit 4 set, while the new value
        // 0xFFEF has all bits except bit 4.
        EXPECT_EQ(f->Combatants[0].CommandBits, c.Takes ? 0xFFEF : 0x1234);
    }
}

TEST(StatusEffectsTest, CounterIndexOfEveryGroup)
{
    struct FCase
    {
        std::uint8_t Group;
        std::uint16_t Bits;
        std::uint8_t Index;
    };
    // 15 stands for no counter, one past the 14 in use. The bits must match a single effect: group
    // 0 knows 0x1000 and 0x2000 but not both together, and group 9 maps a lone bit of its low
    // nibble to 13 and of its high nibble to 12, while 0x0300 has no counter.
    const FCase cases[] = {
        {0, 0x1000, 1},  {0, 0x2000, 0},  {0, 0x3000, 15}, {2, 0x0800, 3},  {2, 0x1000, 2},  {5, 0x4000, 5},
        {5, 0x8000, 4},  {5, 0x2000, 15}, {7, 0x4000, 10}, {7, 0x1000, 11}, {7, 0x8000, 9},  {9, 0x0100, 13},
        {9, 0x0800, 13}, {9, 0x1000, 12}, {9, 0x8000, 12}, {9, 0x0300, 15}, {1, 0x1000, 15}, {255, 0, 15},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(StatusCounterIndex(c.Group, c.Bits), c.Index) << int(c.Group) << " " << c.Bits;
}

TEST(StatusEffectsTest, TurnsOfTheCounters)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Group;
        std::uint16_t Bits;
        std::uint8_t Turns;
        std::function<void(FRulesFixture&, FCombatant& actor, FCombatant& target, FCombatant& slot)> Arrange;
        // A mask, since one call can start several counters: group 5 bits 11 to 13 fill counters
        // 6, 7 and 8 under their switch.
        std::uint32_t Counters; // the counters that get the turns
        std::uint8_t Expected;
    };
    // The turns are kept in a byte, so 200 doubled is 400 - 256 = 144. Doubling comes before
    // halving: 5 goes to 10, back to 5, and the slot's own bit makes it 10 again, whereas halving
    // first would lose the odd turn and end at 8.
    const FCase cases[] = {
        {"group 0 bit 12", 0, 0x1000, 3, nullptr, 1u << 1, 3},
        {"the actor's doubling keeps a byte", 2, 0x1000, 200,
         [](FRulesFixture&, FCombatant& a, FCombatant&, FCombatant&) { StatusWordProperty(a, 9) = 0x2000; },
         1u << 2, 144},
        {"the target's bit 0 doubles", 7, 0x4000, 3,
         [](FRulesFixture&, FCombatant&, FCombatant& t, FCombatant&) { StatusWordProperty(t, 8) = 0x0001; },
         1u << 10, 6},
        {"the target's bit 1 halves", 7, 0x4000, 3,
         [](FRulesFixture&, FCombatant&, FCombatant& t, FCombatant&) { StatusWordProperty(t, 9) = 0x0002; },
         1u << 10, 1},
        {"both, then the slot's Char50 bit 6", 9, 0x0200, 5,
         [](FRulesFixture&, FCombatant&, FCombatant& t, FCombatant& s)
         {
             StatusWordProperty(t, 8) = 0x0004;
             StatusWordProperty(t, 9) = 0x0008;
             s.Char50 = 0x0040;
         },
         1u << 13, 10},
        {"the slot's bit counts only for groups 5, 7 and 9", 0, 0x1000, 5,
         [](FRulesFixture&, FCombatant&, FCombatant&, FCombatant& s) { s.Char50 = 0x0040; }, 1u << 1, 5},
        {"group 5 bits 13 to 11 need their switch", 5, 0x3800, 4, nullptr, 0, 0},
        {"group 5 bits 13 to 11 under every_buff_expires", 5, 0x3800, 4,
         [](FRulesFixture& f, FCombatant&, FCombatant&, FCombatant&)
         { f.SetBattleSwitch(BattleFix::EveryBuffExpires, 1); },
         (1u << 6) | (1u << 7) | (1u << 8), 4},
        {"release: group 2 bit 11 has no counter", 2, 0x0800, 4,
         [](FRulesFixture& f, FCombatant&, FCombatant&, FCombatant&) { f.SetReleaseByte(1); }, 0, 0},
        {"release: group 9 any high bits take counter 12", 9, 0x3000, 4,
         [](FRulesFixture& f, FCombatant&, FCombatant&, FCombatant&) { f.SetReleaseByte(1); }, 1u << 12, 4},
        {"release: group 9 a low nibble takes counter 13", 9, 0x1300, 4,
         [](FRulesFixture& f, FCombatant&, FCombatant&, FCombatant&) { f.SetReleaseByte(1); }, 1u << 13, 4},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        // The actor and target stand outside the battle's slots. They can change the number of
        // turns, but the counters are written to slot 5.
        FCombatant actor;
        FCombatant target;
        FCombatant& slot = f.Place(5);
        if (c.Arrange)
            c.Arrange(f, actor, target, slot);
        f->SetStatusCounters(actor, &target, 5, c.Group, c.Bits, c.Turns);
        // Looks at all 14 counters, so that turns written to a wrong one are noticed too.
        for (std::size_t j = 0; j < 14; ++j)
            EXPECT_EQ(slot.Extra20[j], (c.Counters & (1u << j)) != 0 ? c.Expected : 0) << j;
    }
}

TEST(StatusEffectsTest, TheAttackersCountersUseGearDefenderAsTarget)
{
    FRulesFixture f;
    StatusWordProperty(f.Place(0), 9) = 0x2000; // the attacker doubles
    StatusWordProperty(f.Place(6), 8) = 0x0001; // the defender doubles again
    f.Place(7);
    f->Attacker = 0;
    f->GearDefender = 6;
    // Slot 7 receives the counters, while the turns depend on slots 0 and 6: 3 doubles to 6 for
    // the attacker and to 12 for the defender.
    f->SetAttackerStatusCounters(7, 5, 0x8000, 3);
    EXPECT_EQ(f->Combatants[7].Extra20[4], 12);
}

TEST(StatusEffectsTest, CountDownOnFoot)
{
    struct FCase
    {
        const char* Name;
        std::size_t Property; // word [2] to [11]
        std::uint16_t Bits;
        // A bit set here as well makes the effect permanent: its counter is not even lowered, so
        // it still reads 1 afterwards.
        std::uint16_t Lasting; // set in the companion word
        std::size_t Counter;
        std::uint8_t Count;
        // The returned mask has its own bit numbers, unlike those of the status words: group 0's
        // 0x1000 is reported as 0x4000 and group 2's as 0x2000.
        std::uint16_t Ended;
        std::uint16_t Left;
        std::uint8_t CountAfter;
    };
    // The counter is lowered first and then compared with 0. A count of 1 therefore ends the
    // effect now, while a count of 0 wraps to 255 and gives it 255 more turns. Whoever sets a
    // status that should end soon has to set its counter as well.
    const FCase cases[] = {
        {"group 0 ends at 1", 2, 0x1000, 0, 1, 1, 0x4000, 0, 0},
        {"group 0 goes on", 2, 0x1000, 0, 1, 2, 0, 0x1000, 1},
        {"a counter of 0 wraps and goes on", 2, 0x1000, 0, 1, 0, 0, 0x1000, 255},
        {"group 2 bit 12", 4, 0x1000, 0, 2, 1, 0x2000, 0, 0},
        {"group 5 bit 11", 6, 0x0800, 0, 8, 1, 0x0080, 0, 0},
        {"a lasting group 5 bit is not counted", 6, 0x8000, 0x8000, 4, 1, 0, 0x8000, 1},
        {"group 7 bit 12", 8, 0x1000, 0, 11, 1, 0x0010, 0, 0},
        {"group 7 bit 13 has no counter", 8, 0x2000, 0, 9, 1, 0, 0x2000, 1},
        {"the high nibble", 10, 0x3000, 0, 12, 1, 0x0008, 0, 0},
        {"the low nibble", 10, 0x0500, 0, 13, 1, 0x0004, 0, 0},
        {"a lasting nibble", 10, 0x0500, 0x0100, 13, 1, 0, 0x0500, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        FCombatant& m = f.Place(2);
        StatusWordProperty(m, c.Property) = c.Bits;
        StatusWordProperty(m, c.Property + 1) = c.Lasting;
        m.Extra20[c.Counter] = c.Count;
        EXPECT_EQ(f->CountDownStatus(2), c.Ended);
        EXPECT_EQ(StatusWordProperty(m, c.Property), c.Left);
        EXPECT_EQ(m.Extra20[c.Counter], c.CountAfter);
    }

    // Bit 11 of status word B ends with the command lock it set.
    FRulesFixture f;
    FCombatant& m = f.Place(1);
    m.StatusB() = 0x0800;
    // Bit 0 is a command lock unrelated to the status, and it must survive when bit 5 is cleared.
    m.CommandBits = 0x0021;
    m.Extra20[3] = 1;
    EXPECT_EQ(f->CountDownStatus(1), 0x1000);
    EXPECT_EQ(m.CommandBits, 0x0001);
}

TEST(StatusEffectsTest, CountDownInAGear)
{
    // The switch decides which word loses its high nibble when the counter ends: Gear124[0]
    // without it, Gear124[4] with it. The other word keeps its 0x3000.
    for (const bool elementsExpire : {false, true})
    {
        SCOPED_TRACE(elementsExpire);
        FRulesFixture f;
        f.SetBattleSwitch(BattleFix::GearElementsExpire, elementsExpire ? 1 : 0);
        FCombatant& m = f.Place(0);
        f.SetInGear(0, true);
        m.Status() = 0x1000;
        m.Gear124[0] = 0x0020 | 0x3000;
        m.Gear124[4] = 0x3000;
        m.Gear124[2] = 0x0040;
        m.Extra20[4] = 1;
        m.Extra20[7] = 1;
        m.Extra20[11] = 1;
        m.Char124[4] = 0x8000; // not counted in a gear
        m.Extra20[1] = 1;
        // Nothing is reported in a gear, although several effects end in this call.
        EXPECT_EQ(f->CountDownStatus(0), 0);
        // This bit is dropped at once and not counted down: its counter, number 1, still holds 1
        // below.
        EXPECT_EQ(m.Status(), 0);
        EXPECT_EQ(m.Gear124[0], elementsExpire ? 0x3000 : 0x0000);
        EXPECT_EQ(m.Gear124[4], elementsExpire ? 0x0000 : 0x3000);
        EXPECT_EQ(m.Gear124[2], 0);
        EXPECT_EQ(m.Char124[4], 0x8000);
        EXPECT_EQ(m.Extra20[1], 1);
    }
}

TEST(StatusEffectsTest, TheSealLocksAndUnlocksItsList)
{
    // On foot, member 1's list: 38 + 22, 24-32.
    FRulesFixture f;
    FCombatant& m = f.Place(1);
    StatusWordProperty(m, 8) = 0x0400;
    // While bit 10 of word 8 is held, this call writes 1 into the lock words of the member's
    // sealed abilities. Each slot has 38 abilities on foot, so member 1's start at 38.
    f->ReleaseSealedAbilities(1);
    for (std::size_t i = 20; i < 34; ++i)
        EXPECT_EQ(f->Abilities[38 + i].LockWord(), (i == 22 || (i >= 24 && i <= 32)) ? 1 : 0) << i;
    // The second argument asks for no check of the ability in use. Clearing writes 0x2000 over the
    // 1 in the lock word, not 0, and takes the seal bit away.
    f->ClearSealStatus(1, false);
    EXPECT_EQ(f->Abilities[38 + 22].LockWord(), 0x2000);
    EXPECT_EQ(StatusWordProperty(m, 8), 0);

    // In a gear: 114 + 42 + 21, 23-28, and the gear's seal bit.
    FRulesFixture g;
    FCombatant& n = g.Place(1);
    g.SetInGear(1, true);
    n.Gear124[2] = 0x2000;
    g->ClearSealStatus(1, false);
    for (const std::size_t i : {21, 23, 24, 25, 26, 27, 28})
        EXPECT_EQ(g->Abilities[156 + i].LockWord(), 0x2000) << i;
    // Entry 22 belongs to the list on foot and not to the gear's, so it stays as it was.
    EXPECT_EQ(g->Abilities[156 + 22].LockWord(), 0);
    EXPECT_EQ(n.Gear124[2], 0);

    // With the release byte the gear's bit stays; character 3 takes its own list.
    FRulesFixture r;
    r.SetReleaseByte(1);
    FCombatant& o = r.Place(0);
    o.Kind = 3;
    // In spite of the gear, the release byte makes the call use the on-foot list, which starts at
    // 0 for this slot.
    r.SetInGear(0, true);
    o.Gear124[2] = 0x2000;
    StatusWordProperty(o, 8) = 0x0400;
    r->ClearSealStatus(0, false);
    EXPECT_EQ(o.Gear124[2], 0x2000);
    EXPECT_EQ(StatusWordProperty(o, 8), 0);
    for (std::size_t i = 28; i <= 31; ++i)
        EXPECT_EQ(r->Abilities[i].LockWord(), 0x2000);
    // Two entries of this character's list get 0x4000 where the others get 0x2000, so the value
    // depends on the ability and not just on the call.
    EXPECT_EQ(r->Abilities[25].LockWord(), 0x4000);
    EXPECT_EQ(r->Abilities[26].LockWord(), 0x4000);
    EXPECT_EQ(r->Abilities[22].LockWord(), 0);
    // The bit in word 8 is already gone, so the gear's bit alone is enough to lock the list again.
    r->ReleaseSealedAbilities(0); // the gear's seal bit is still set
    EXPECT_EQ(r->Abilities[25].LockWord(), 1);
    EXPECT_EQ(r->Abilities[31].LockWord(), 1);
}

TEST(StatusEffectsTest, TheCheckedClearNeedsTheAbilitysFlag)
{
    FRulesFixture f;
    StatusWordProperty(f.Place(0), 8) = 0x0400;
    f->ActionAbility = 7;
    // With the check on, the seal goes only if the ability named by ActionAbility has flag 0x0100.
    // Ability 7 does not have it yet, so nothing changes.
    f->ClearSealStatus(0, true);
    EXPECT_EQ(StatusWordProperty(f->Combatants[0], 8), 0x0400);
    f->Abilities[7].Flags() = 0x0100;
    f->ClearSealStatus(0, true);
    EXPECT_EQ(StatusWordProperty(f->Combatants[0], 8), 0);

    // An ability past the list is fault 4; ability 0 is read in its place.
    StatusWordProperty(f->Combatants[0], 8) = 0x0400;
    f->ActionAbility = 440;
    f->ClearSealStatus(0, true);
    EXPECT_EQ(f->FaultCode, 4);
    EXPECT_EQ(StatusWordProperty(f->Combatants[0], 8), 0x0400);
}

TEST(StatusEffectsTest, SlotBytesPastTheCombatantsUseSlotZero)
{
    // GearDefender, Attacker and the counted slot are bytes other rules write: a slot above 10 is fault 7
    // and slot 0's record stands in, never a read past the eleven.
    FRulesFixture f(SeedDrawing(0));
    f.Place(0);
    // Defender is in range, so the fault comes from GearDefender alone. The call carries on after
    // it and still returns true.
    f->Defender = 1;
    f->GearDefender = 200;
    EXPECT_TRUE(f->InflictStatus(99, 0, 0x1000));
    EXPECT_EQ(f->FaultCode, 7);
    EXPECT_EQ(f->Combatants[0].Status(), 0x1000);

    FRulesFixture g;
    g.Place(0).Status() = 0x1000;
    g->Combatants[0].Extra20[1] = 1;
    // 11 is the first slot out of range. The countdown runs on slot 0 and returns its ended bit,
    // so a caller who needs to know that the slot was wrong has to look at the fault code.
    EXPECT_EQ(g->CountDownStatus(11), 0x4000);
    EXPECT_EQ(g->FaultCode, 7);
    EXPECT_EQ(g->Combatants[0].Status(), 0);

    FRulesFixture h;
    h->Attacker = 255;
    // Both the attacker and the counted slot are out of range here, and slot 0 stands in for both.
    h->SetAttackerStatusCounters(12, 0, 0x1000, 4);
    EXPECT_EQ(h->FaultCode, 7);
    EXPECT_EQ(h->Combatants[0].Extra20[1], 4);

    // Lists past the 440 abilities: fault 4 and nothing written.
    FRulesFixture k;
    // The on-foot lists start at 38 times the slot: 11 x 38 = 418, and with entry 22 that is 440,
    // the first index past the end.
    k->LockAbilities(11, false, 1);
    EXPECT_EQ(k->FaultCode, 4);
    // Reset by hand, so that the second call has to raise the fault itself.
    k->FaultCode = 0;
    k->LockAbilities(8, true, 1); // 114 + 336 + 21 = 471
    EXPECT_EQ(k->FaultCode, 4);
}

} // namespace
} // namespace Varnoth
