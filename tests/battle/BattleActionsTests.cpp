// Carrying out an action: the set-up, the target loop with its counterattacks and draws, the settling of
// a hit, what the action leaves for the show, the ammunition it spends and the stocks it reads, and the
// usage counters it raises.

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSetup.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::Above;
using Test::DrawsBetween;
using Test::Exactly;
using Test::FRoll;
using Test::FRulesFixture;
using Test::NthDraw;
using Test::SeedRolling;
using Test::StatusWordProperty;

// Carries out single battle actions on a small arranged field and checks what they leave behind. A
// test typically places combatants in an FRulesFixture, writes the abilities they use and picks a
// seed whose rolls force the wanted branch. It then calls SetUpAction for the whole path, or
// SettleHit, RollSpecialResult or a stock function alone. Outcomes are read per slot from
// ActionResult and ActionAmount, where 255 marks a slot the action did not reach. Comparing the
// seed before and after counts the draws, since one too many would shift those that follow.
constexpr std::uint8_t Untouched = 255;

// A draw whose r mod 100 lies in [Low, High].

// The ability an actor's action index names: 38k + index for party member k, 240 + index for an enemy.
FAbilityRecord& AbilityOf(FRulesFixture& f, std::uint8_t actor, std::uint8_t index)
{
    // Member 2's index 3 is 38 x 2 + 3 = 79, and an enemy's index 1 is 241. The enemies share one
    // range, so what a test writes for one enemy's index holds for the same index of the others.
    return f->Abilities[actor < PartySlotCount ? 38u * actor + index : 240u + index];
}

// An ability of kind 1 that heals by the attacker's byte property 9 (Char88[3]) times its power: no draw.
FAbilityRecord& MakeHeal(FAbilityRecord& q, std::uint8_t power)
{
    // Only the kind and the power are written; flags, element and chance stay as they were. A case
    // that needs another kind has to write it after this call.
    q.ActionKind() = 1;
    q.Power() = power;
    return q;
}

// An ability of kind 4 that hits for a fixed amount by formula (chance 99 from the ability: one draw
// that always succeeds).
FAbilityRecord& MakeFixed(FAbilityRecord& q, std::uint8_t formula)
{
    // The formulas used here are 5 for the defender's HP, 1 for one less than that and 4 for a hit
    // of 1. As the draw cannot fail, the seed has no say in whether the blow lands.
    q.ActionKind() = 4;
    q.ChanceSource() = 1;
    q.Chance() = 99;
    q.Formula() = formula;
    return q;
}

// The result codes met in these tests are 0 for an HP hit, 1 for an EP hit, 2 for a healing, 4 for
// no effect, 5 for a halved hit, 6 for a miss and 7 for a blow that was countered.
void ExpectEntries(FRulesFixture& f, std::uint32_t slot, std::uint8_t result, std::int32_t amount)
{
    EXPECT_EQ(f->ActionResult[slot], result) << "slot " << slot;
    EXPECT_EQ(f->ActionAmount[slot], amount) << "slot " << slot;
}

// An action without targets still takes its closing steps: it spends ammunition, raises the usage
// counter and records the ability's bytes. Only the work per target falls away, and with it the
// draws.
TEST(BattleActionsTest, AnEmptyMaskRunsNoHandlerButFinishesTheAction)
{
    FRulesFixture f(99);
    FCombatant& a = f.Place(0);
    a.Kind = 4;
    a.AmmoPrimary() = 60;
    a.UsageStepA() = 2;
    a.UsageStepB() = 3;
    *a.UsageCounter(3) = 100;
    // The top nibbles of words 10 and 11 combine to 3 | 5 = 7, and 0x40 | 0x07 gives the 0x47
    // expected below.
    StatusWordProperty(a, 10) = 0x3000;
    StatusWordProperty(a, 11) = 0x5000;
    f.Place(4).Hp = 50;
    ASSERT_TRUE(SetItemStock(f.Game, 60, 5));
    FAbilityRecord& q = MakeHeal(AbilityOf(f, 0, 3), 9);
    q.Byte32 = 0x11;
    q.Byte33 = 0x22;
    q.Element() = 0x40; // low six bits 0: the attacker's element nibbles 3 | 5 complete it
    q.Byte35 = 0x44;
    // These values play the part of an earlier action's leavings. The set-up must clear them in
    // all entries, though the mask names no slot.
    f->ActionResult.fill(3);
    f->ActionAmount.fill(8);
    f->AbleMask = 0x001F;
    f->ReactionMark = 0x00FF;

    f->SetUpAction(0, 3, 0, 77);

    for (std::size_t slot = 0; slot < ActionEntryCount; ++slot)
        ExpectEntries(f, static_cast<std::uint32_t>(slot), Untouched, 0);
    EXPECT_EQ(f->LastAbilityBytes, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x47, 0x44}));
    EXPECT_EQ(f->LastActionIndex, 3);
    EXPECT_EQ(GetItemStock(f.Game, 60), 4);
    // Both steps are added in one go: 100 + 2 + 3.
    EXPECT_EQ(*a.UsageCounter(3), 105);
    EXPECT_EQ(f->ActionNumber, 77);
    EXPECT_EQ(f->ActionAbleMask, 0x001F);
    EXPECT_EQ(f->ReactionMark, 0);
    EXPECT_EQ(f->ActionAbility, 3);
    EXPECT_EQ(f.Seed, 99u);
    EXPECT_EQ(f->FaultCode, 0);
}

// An enemy in slot 10 heals (kind 1, 6 x 10 = 60) all three members; member 0 can counter with its
// ability 20, which heals the enemy by 4 x 5 = 20 and shows the number 123.
struct FCounterParty
{
    explicit FCounterParty(FRulesFixture& f)
    {
        FCombatant& enemy = f.Place(10);
        enemy.Char88[3] = 6;
        MakeHeal(AbilityOf(f, 10, 1), 10);
        // Word 8 bit 12 is what lets a member counter. All three carry it, so as long as nobody
        // counters, each of them rolls in turn.
        for (std::uint8_t k = 0; k < 3; ++k)
            StatusWordProperty(f.Place(k), 8) = 0x1000;
        f->Combatants[0].Char88[3] = 4;
        // Its amount of 20 and number 123 differ from those of the enemy's action, so a test can
        // tell whose action is in force at the end.
        FAbilityRecord& counter = MakeHeal(f->Abilities[20], 5);
        counter.Flags() = 0x0001;
        counter.ShownNumber() = 123;
    }
};

// The limits are inclusive: kind 0 counters on a roll of 60 and kind 1 on 50. A counterattack
// exchanges attacker and defender in the shared state, and without the fix the target loop goes on
// from the exchanged values. If member 0 does not counter, the blow reaches all three members.
TEST(BattleActionsTest, ACounterattackWithoutTheFixSkipsTheLaterTargets)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t MemberKind;
        // The length is also the number of draws expected, so a counter by the first target must
        // leave the seed just one draw further.
        std::vector<FRoll> Rolls; // one per party target that draws
        bool Counters;
    };
    const FCase cases[] = {
        {"kind 0 counters on 60", 0, {Exactly(60)}, true},
        {"kind 0 does not on 61", 0, {Exactly(61), Above(60), Above(60)}, false},
        {"kind 1 counters on 50", 1, {Exactly(50)}, true},
        {"kind 1 does not on 51", 1, {Exactly(51), Above(60), Above(60)}, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(SeedRolling(c.Rolls));
        // Kept before the action runs, since f.Seed moves on with each draw.
        const std::uint32_t start = f.Seed;
        FCounterParty party(f);
        f->Combatants[0].Kind = c.MemberKind;

        f->SetUpAction(10, 1, 0x0007, 9);

        EXPECT_EQ(DrawsBetween(start, f.Seed), c.Rolls.size());
        EXPECT_EQ(f->FaultCode, 0);
        if (c.Counters)
        {
            // The enemy's slot 10 becomes the loop's place: slots 1 and 2 are never reached.
            ExpectEntries(f, 0, 7, 0);
            ExpectEntries(f, 10, 2, 20);
            ExpectEntries(f, 1, Untouched, 0);
            ExpectEntries(f, 2, Untouched, 0);
            EXPECT_EQ(f->Attacker, 0);
            EXPECT_EQ(f->StatAttacker, 0);
            EXPECT_EQ(f->ActionAbility, 20);
            EXPECT_EQ(f->ActionNumber, 123);
            EXPECT_EQ(f->PendingMessage, 52);
        }
        else
        {
            for (std::uint32_t k = 0; k < 3; ++k)
                ExpectEntries(f, k, 2, 60);
            ExpectEntries(f, 10, Untouched, 0);
            EXPECT_EQ(f->Attacker, 10);
            EXPECT_EQ(f->ActionAbility, 241);
            // The enemy's own action leaves the number 1, not the 9 that was passed in; a counter
            // would have left 123.
            EXPECT_EQ(f->ActionNumber, 1);
            EXPECT_EQ(f->PendingMessage, 0);
        }
    }
}

TEST(BattleActionsTest, ACounterattackWithTheFixKeepsTheGroupAttack)
{
    // Only the first counter draws: members 1 and 2 take the enemy's blow without a draw.
    FRulesFixture f(SeedRolling({Exactly(0)}));
    const std::uint32_t start = f.Seed;
    FCounterParty party(f);
    // Has to be set before SetUpAction runs, because the target loop is where it takes effect.
    f.SetBattleSwitch(BattleFix::CounterKeepsGroupAttack, 1);

    f->SetUpAction(10, 1, 0x0007, 9);

    EXPECT_EQ(DrawsBetween(start, f.Seed), 1u);
    ExpectEntries(f, 0, 7, 0);
    // The enemy's action is back in force for the later targets: they are healed by its 6 x 10 =
    // 60 and not by the counter's 4 x 5 = 20.
    ExpectEntries(f, 1, 2, 60);
    ExpectEntries(f, 2, 2, 60);
    ExpectEntries(f, 10, 2, 20);
    // Afterwards the counterattack is the exchange the show sees.
    EXPECT_EQ(f->Attacker, 0);
    EXPECT_EQ(f->StatAttacker, 0);
    EXPECT_EQ(f->Defender, 10);
    EXPECT_EQ(f->StatDefender, 10);
    EXPECT_EQ(f->ActionAbility, 20);
    EXPECT_EQ(f->ActionNumber, 123);
    EXPECT_EQ(f->PendingMessage, 52);
    EXPECT_EQ(f->LastAbilityBytes, f->Abilities[20].LastAbilityBytes());
    EXPECT_EQ(f->FaultCode, 0);
}

// Each case changes one thing about the exchange. The draws matter as much as the counter: a
// condition that rules it out beforehand must also save the roll, or the rolls after it would come
// out differently.
TEST(BattleActionsTest, TheCounterattackDrawOnlyWhenItsConditionsHold)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Attacker;
        std::function<void(FRulesFixture&, FCombatant& member, FAbilityRecord& q)> Arrange;
        std::uint32_t Draws;
        bool Counters;
    };
    const FCase cases[] = {
        {"an enemy's blow on a member with word 8 bit 12", 10, nullptr, 1, true},
        {"the member is down (Status bit 15)", 10,
         [](FRulesFixture&, FCombatant& m, FAbilityRecord&) { m.Status() = 0x8000; }, 0, false},
        {"Status bit 13", 10, [](FRulesFixture&, FCombatant& m, FAbilityRecord&) { m.Status() = 0x2000; }, 0,
         false},
        {"StatusB bit 12", 10, [](FRulesFixture&, FCombatant& m, FAbilityRecord&) { m.StatusB() = 0x1000; },
         0, false},
        {"no word 8 bit 12", 10,
         [](FRulesFixture&, FCombatant& m, FAbilityRecord&) { StatusWordProperty(m, 8) = 0x0800; }, 0, false},
        {"an ability with flag 0x2000", 10,
         [](FRulesFixture&, FCombatant&, FAbilityRecord& q) { q.Flags() = 0x2000; }, 0, false},
        {"an ether (flag 0x100)", 10,
         [](FRulesFixture&, FCombatant&, FAbilityRecord& q) { q.Flags() = 0x0100; }, 0, false},
        {"a member's blow", 1, nullptr, 0, false},
        {"a member's blow on a member with StatusB bit 13", 1,
         [](FRulesFixture&, FCombatant& m, FAbilityRecord&) { m.StatusB() = 0x2000; }, 1, true},
        {"a kind-2 ability draws but is never countered", 10,
         [](FRulesFixture&, FCombatant&, FAbilityRecord& q)
         {
             // Replaces the healing written by MakeHeal. The two draws are the counter roll, which
             // leads to nothing here, and the ability's own.
             q.ActionKind() = 2; // its status draw follows
             q.Chance() = 99;
         },
         2, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Both rolls are 0, below the limits of 60 and 50, so a counter that fails to come was
        // stopped by a condition and not by chance.
        FRulesFixture f(SeedRolling({Exactly(0), Exactly(0)}));
        const std::uint32_t start = f.Seed;
        FCombatant& member = f.Place(0);
        StatusWordProperty(member, 8) = 0x1000;
        f.Place(c.Attacker);
        FAbilityRecord& q = MakeHeal(AbilityOf(f, c.Attacker, 1), 10);
        MakeHeal(f->Abilities[20], 5);
        // Runs after MakeHeal so that a case can replace the kind or the flags. A case with
        // nullptr keeps the plain blow.
        if (c.Arrange)
            c.Arrange(f, member, q);

        f->SetUpAction(c.Attacker, 1, 0x0001, 9);

        EXPECT_EQ(DrawsBetween(start, f.Seed), c.Draws);
        EXPECT_EQ(f->ActionResult[0] == 7, c.Counters);
        EXPECT_EQ(f->Attacker, c.Counters ? 0 : c.Attacker);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(BattleActionsTest, EachDrawIsCountedPerTarget)
{
    // An ether transfer (kind 3, chance 99) with the buff-removal follow-up, by a kind-1 member on three
    // enemies: the special-result roll first, then per target the transfer's draw, SettleHit's (slot 4:
    // StatusB bit 13; slot 5: HitFlags bit 7) and the follow-up's.
    FRulesFixture f(4242);
    const std::uint32_t start = f.Seed;
    FCombatant& a = f.Place(0);
    a.Kind = 1;
    a.HpMax = 400;
    for (std::uint8_t slot = 3; slot <= 5; ++slot)
        f.Place(slot).Hp = 9000;
    f->Combatants[4].StatusB() = 0x2000;
    f->Combatants[5].HitFlags() = 0x0080;
    FAbilityRecord& q = AbilityOf(f, 0, 2);
    q.ActionKind() = 3;
    q.ChanceSource() = 1;
    q.Chance() = 99;
    q.Formula() = 0;
    q.Power() = 5;
    // 0x0100 makes the ability an ether and 0x0004 brings the follow-up.
    q.Flags() = 0x0100 | 0x0004;

    f->SetUpAction(0, 2, 0x0038, 0);

    // One special-result roll, two draws for slot 3 and three each for slots 4 and 5 make nine. No
    // rolls need forcing, because chance 99 succeeds on any draw.
    EXPECT_EQ(DrawsBetween(start, f.Seed), 1u + 2u + 3u + 3u);
    // Slot 3 carries neither mark, so its amount does not hang on a roll, whereas that of slot 5
    // would. Result 2 in slot 0 is the attacker's gain from the transfer.
    EXPECT_EQ(f->ActionResult[3], 0);
    EXPECT_EQ(f->ActionAmount[3], 100);
    EXPECT_EQ(f->ActionResult[0], 2);
    EXPECT_EQ(f->FaultCode, 0);
}

// Calls SettleHit alone on a result and an amount written by hand, so that each adjustment can be
// seen by itself. Some cases set two conditions at once and thereby fix the order of the steps,
// such as halving before reflecting.
TEST(BattleActionsTest, SettleHit)
{
    struct FCase
    {
        const char* Name;
        // The seed must have moved by as many draws as there are rolls here, so an empty list
        // asserts that nothing is drawn.
        std::vector<FRoll> Rolls;
        std::uint8_t Attacker;
        std::uint8_t Defender;
        std::function<void(FRulesFixture&, FCombatant& q, FAbilityRecord& ability)> Arrange;
        std::uint8_t ResultIn;
        std::int32_t AmountIn;
        std::uint8_t Result;
        std::int32_t Amount;
        std::function<void(FRulesFixture&, const FCombatant& q)> Check = nullptr;
        std::uint8_t Fault = 0;
    };
    // Arrange is called without a check for an empty function, so the case with nothing to set up
    // still needs a body.
    const auto none = [](FRulesFixture&, FCombatant&, FAbilityRecord&) {};
    const FCase cases[] = {
        {"StatusB loses bit 12 and keeps bit 13 on 70",
         {Exactly(70)},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.StatusB() = 0x3000; },
         0,
         40,
         0,
         40,
         [](FRulesFixture&, const FCombatant& q) { EXPECT_EQ(q.StatusB(), 0x2000); }},
        {"bit 13 cleared on 69",
         {Exactly(69)},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.StatusB() = 0x3000; },
         0,
         40,
         0,
         40,
         [](FRulesFixture&, const FCombatant& q) { EXPECT_EQ(q.StatusB(), 0); }},
        {"an ether on word 22 bit 14 heals",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord& a)
         {
             // No element is set here: bit 14 turns the ether without one. The later case with bit
             // 14 but without this flag stays a hit.
             a.Flags() = 0x0100;
             q.Char54 = 0x4000;
         },
         0,
         40,
         2,
         40},
        {"an ether of element 0x10 on word 22 bit 13 heals",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord& a)
         {
             a.Flags() = 0x0100;
             // Bit 13 goes by the element: 0x10 is turned into a healing, while 0x01 in the next
             // case stays a hit.
             a.Element() = 0x10;
             q.Char54 = 0x2000;
         },
         0,
         40,
         2,
         40},
        {"an ether of element 0x01 on word 22 bit 13 hits",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord& a)
         {
             a.Flags() = 0x0100;
             a.Element() = 0x01;
             q.Char54 = 0x2000;
         },
         0,
         40,
         0,
         40},
        {"no ether on word 22 bit 14 hits",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.Char54 = 0x4000; },
         0,
         40,
         0,
         40},
        {"HitFlags bit 7, kind 0: halved on 79",
         {Exactly(79)},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.HitFlags() = 0x0080; },
         0,
         101,
         0,
         50},
        {"HitFlags bit 7, kind 0: half again on 80",
         {Exactly(80)},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.HitFlags() = 0x0080; },
         0,
         101,
         0,
         151},
        {"HitFlags bit 7, kind 1: halved on 59",
         {Exactly(59)},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&)
         {
             // Bit 7 lets a roll decide between half the amount and half again. Lower rolls halve
             // it, up to 79 for a defender of kind 0 but only up to 59 for kind 1. With 101 that
             // gives 101 / 2 = 50, rounded down, or 101 + 50 = 151.
             q.HitFlags() = 0x0080;
             q.Kind = 1;
         },
         0,
         101,
         0,
         50},
        {"HitFlags bit 7, kind 1: half again on 60",
         {Exactly(60)},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&)
         {
             q.HitFlags() = 0x0080;
             q.Kind = 1;
         },
         0,
         101,
         0,
         151},
        {"HitFlags bit 5 reflects the halved amount on the attacker",
         {Exactly(0)},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.HitFlags() = 0x00A0; },
         0,
         101,
         0,
         50,
         [](FRulesFixture& f, const FCombatant&) { ExpectEntries(f, 1, 0, 50); }},
        {"a member's hit on an uncontrolled member gives its commands back",
         {},
         1,
         2,
         [](FRulesFixture& f, FCombatant& q, FAbilityRecord&)
         {
             // Bit 1 marks the member as uncontrolled. Bit 8 is set beside it to show that the
             // rest of the word survives.
             q.Status() = 0x0102;
             q.CommandBits = 0xFFEF;
             // Differs from the current bits, so that their return can be seen. The saved bits are
             // kept by party slot, here the defender's 2.
             f->SavedCommandBits[2] = 0x1234;
         },
         0,
         40,
         0,
         40,
         [](FRulesFixture&, const FCombatant& q)
         {
             EXPECT_EQ(q.Status(), 0x0100);
             EXPECT_EQ(q.CommandBits, 0x1234);
         }},
        {"an enemy's hit leaves the uncontrolled member",
         {},
         6,
         2,
         [](FRulesFixture& f, FCombatant& q, FAbilityRecord&)
         {
             // The blow comes from enemy slot 6 this time. It takes a hit by another party member
             // to clear the bit.
             q.Status() = 0x0002;
             f->SavedCommandBits[2] = 0x1234;
         },
         0,
         40,
         0,
         40,
         [](FRulesFixture&, const FCombatant& q) { EXPECT_EQ(q.Status(), 0x0002); }},
        {"a member's hit on itself leaves it",
         {},
         2,
         2,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.Status() = 0x0002; },
         0,
         40,
         0,
         40,
         [](FRulesFixture&, const FCombatant& q) { EXPECT_EQ(q.Status(), 0x0002); }},
        {"an uncontrolled enemy under a member's hit is fault 11",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.Status() = 0x0002; },
         0,
         40,
         0,
         40,
         nullptr,
         11},
        {"felling a kind-3 defender ends the enemies' StatusB bit 5",
         {},
         1,
         5,
         [](FRulesFixture& f, FCombatant& q, FAbilityRecord&)
         {
             q.Kind = 3;
             // The amount of 301 is more than the 300 HP, so the blow fells the defender; the next
             // case stops at 299 and leaves bit 5 alone.
             q.Hp = 300;
             // Slot 0 is a party member and keeps bit 5, while slots 3 and 10, at the two ends of
             // the enemy slots, lose it. Bit 0 shows that nothing else in the word is touched.
             f->Combatants[0].StatusB() = 0x0021;
             f->Combatants[3].StatusB() = 0x0021;
             f->Combatants[10].StatusB() = 0x0020;
         },
         0,
         301,
         0,
         301,
         [](FRulesFixture& f, const FCombatant&)
         {
             EXPECT_EQ(f->Combatants[0].StatusB(), 0x0021);
             EXPECT_EQ(f->Combatants[3].StatusB(), 0x0001);
             EXPECT_EQ(f->Combatants[10].StatusB(), 0);
         }},
        {"a kind-3 defender not felled",
         {},
         1,
         5,
         [](FRulesFixture& f, FCombatant& q, FAbilityRecord&)
         {
             q.Kind = 3;
             q.Hp = 300;
             f->Combatants[3].StatusB() = 0x0020;
         },
         0,
         299,
         0,
         299,
         [](FRulesFixture& f, const FCombatant&) { EXPECT_EQ(f->Combatants[3].StatusB(), 0x0020); }},
        {"word 22 bit 15: a hit heals",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.Char54 = 0x8000; },
         0,
         40,
         2,
         40},
        {"word 22 bit 15: a halved hit heals",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.Char54 = 0x8000; },
         5,
         40,
         2,
         40},
        {"word 22 bit 15: a healing hits",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.Char54 = 0x8000; },
         2,
         40,
         0,
         40},
        {"word 22 bit 15: a miss stays",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { q.Char54 = 0x8000; },
         6,
         40,
         6,
         40},
        {"word 7 bit 7 doubles a healing",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { StatusWordProperty(q, 7) = 0x0080; },
         2,
         40,
         2,
         80},
        {"word 7 bit 7 doubles the hit that word 22 turned",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&)
         {
             // The turn has to come first: the hit of 40 becomes a healing and is then doubled to
             // 80. The other way round, word 7 would find a hit, leave it alone, and the amount
             // would stay 40.
             StatusWordProperty(q, 7) = 0x0080;
             q.Char54 = 0x8000;
         },
         0,
         40,
         2,
         80},
        {"word 7 bit 7 leaves a hit",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { StatusWordProperty(q, 7) = 0x0080; },
         0,
         40,
         0,
         40},
        {"word 9 bit 9 cancels an EP hit",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { StatusWordProperty(q, 9) = 0x0200; },
         1,
         40,
         1,
         0},
        {"word 9 bit 9 leaves an HP hit",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&) { StatusWordProperty(q, 9) = 0x0200; },
         0,
         40,
         0,
         40},
        {"a miss draws nothing",
         {},
         1,
         5,
         [](FRulesFixture&, FCombatant& q, FAbilityRecord&)
         {
             // Both marks that would cost a roll are set, but a miss passes them by: nothing is
             // drawn, and even bit 12 of StatusB stays.
             q.HitFlags() = 0x0080;
             q.StatusB() = 0x3000;
         },
         6,
         40,
         6,
         40,
         [](FRulesFixture&, const FCombatant& q) { EXPECT_EQ(q.StatusB(), 0x3000); }},
        {"nothing to settle", {}, 1, 5, none, 0, 40, 0, 40},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(SeedRolling(c.Rolls));
        const std::uint32_t start = f.Seed;
        f.Place(c.Attacker);
        FCombatant& q = f.Place(c.Defender);
        // SettleHit is entered here without SetUpAction, so the roles and the ability number have
        // to be written by hand.
        f->Attacker = f->StatAttacker = f->GearAttacker = c.Attacker;
        f->Defender = f->StatDefender = f->GearDefender = c.Defender;
        f->ActionAbility = 250;
        f->ActionResult.fill(Untouched);
        f->ActionResult[c.Defender] = c.ResultIn;
        f->ActionAmount[c.Defender] = c.AmountIn;
        // Comes after the general set-up so that a case can override it.
        c.Arrange(f, q, f->Abilities[250]);

        f->SettleHit();

        ExpectEntries(f, c.Defender, c.Result, c.Amount);
        EXPECT_EQ(DrawsBetween(start, f.Seed), c.Rolls.size());
        EXPECT_EQ(f->FaultCode, c.Fault);
        if (c.Check)
            c.Check(f, q);
    }
}

// A blow counts as felling when its amount reaches the defender's HP: 300 against 300 does, 299
// does not. The counter is the attacker's own, and it stays put when the attacker is an enemy.
TEST(BattleActionsTest, FelledCountStopsAt65000)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Actor;
        std::uint8_t Formula; // 5: the defender's HP 300; 1: one less
        std::uint16_t Before;
        std::uint16_t After;
    };
    const FCase cases[] = {
        {"a felling blow counts", 0, 5, 0, 1},          {"64,999 reaches 65,000", 0, 5, 64999, 65000},
        {"65,000 stays", 0, 5, 65000, 65000},           {"a blow short of the HP does not count", 0, 1, 7, 7},
        {"an enemy's blow does not count", 3, 5, 7, 7},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(31);
        FCombatant& a = f.Place(c.Actor);
        a.FelledCount() = c.Before;
        f.Place(4).Hp = 300;
        MakeFixed(AbilityOf(f, c.Actor, 2), c.Formula);

        f->SetUpAction(c.Actor, 2, 0x0010, 0);

        EXPECT_EQ(f->ActionResult[4], 0);
        EXPECT_EQ(f->ActionAmount[4], c.Formula == 5 ? 300 : 299);
        EXPECT_EQ(a.FelledCount(), c.After);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// Takes the swap through the whole action, so what is turned is a result the action worked out
// itself. The amount is kept: the healing of 3 x 7 becomes a hit of 21.
TEST(BattleActionsTest, WordProperty22Bit15SwapsHitAndHealing)
{
    struct FCase
    {
        const char* Name;
        bool Heal; // kind 1 (a healing of 3 x 7) or kind 4 formula 4 (a hit of 1)
        std::uint8_t Result;
        std::int32_t Amount;
    };
    const FCase cases[] = {
        {"a hit heals", false, 2, 1},
        {"a healing hits", true, 0, 21},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(12);
        f.Place(0).Char88[3] = 3;
        f.Place(4).Char54 = 0x8000;
        FAbilityRecord& q = AbilityOf(f, 0, 1);
        if (c.Heal)
            MakeHeal(q, 7);
        else
            MakeFixed(q, 4);

        f->SetUpAction(0, 1, 0x0010, 0);

        ExpectEntries(f, 4, c.Result, c.Amount);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

TEST(BattleActionsTest, AKindFourActorWithoutAmmunitionSpendsNothing)
{
    // The strike's hit roll finds the primary ammunition empty: no effect, nothing consumed, not even
    // the secondary that action 7 would spend.
    FRulesFixture f(3);
    FCombatant& a = f.Place(0);
    a.Kind = 4;
    a.AmmoPrimary() = 60;
    a.AmmoSecondary() = 61;
    f.Place(4).Hp = 500;
    // With 0 of the primary and 3 of the secondary, ordinary spending by action 7 would show as a
    // fall of item 61 to 2.
    ASSERT_TRUE(SetItemStock(f.Game, 60, 0));
    ASSERT_TRUE(SetItemStock(f.Game, 61, 3));
    FAbilityRecord& q = AbilityOf(f, 0, 7);
    q.ActionKind() = 0;
    q.StatMask() = 0x80;
    q.Power() = 10;

    f->SetUpAction(0, 7, 0x0010, 0);

    EXPECT_EQ(f->NoAmmunition, 1);
    ExpectEntries(f, 4, 4, 0);
    EXPECT_EQ(GetItemStock(f.Game, 60), 0);
    EXPECT_EQ(GetItemStock(f.Game, 61), 3);
    EXPECT_EQ(f->FaultCode, 0);
}

// The cases stand at the edges of the ranges: 0 and 3 spend the primary, 4 and 5 nothing, 6 the
// secondary, 7 and 19 both, and 20 nothing again. The fault on a bad primary does not keep the
// secondary from being spent.
TEST(BattleActionsTest, AmmunitionSpentByActionIndex)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::uint8_t Index;
        std::uint8_t Primary;
        std::uint8_t PrimaryAfter;   // stock of item 60 (10 before)
        std::uint8_t SecondaryAfter; // stock of item 61 (10 before)
        std::uint8_t Fault = 0;
    };
    const FCase cases[] = {
        {"action 0: the primary", 4, 0, 60, 9, 10},
        {"action 3: the primary", 4, 3, 60, 9, 10},
        {"action 4: none", 4, 4, 60, 10, 10},
        {"action 5: none", 4, 5, 60, 10, 10},
        {"action 6: the secondary", 4, 6, 60, 10, 9},
        {"action 7: both", 4, 7, 60, 9, 9},
        {"action 19: both", 4, 19, 60, 9, 9},
        {"action 20: none", 4, 20, 60, 10, 10},
        {"not an ammunition user", 1, 7, 60, 10, 10},
        {"a primary of 210 or more is fault 12 and the secondary is still spent", 4, 7, 250, 10, 9, 12},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(8);
        FCombatant& a = f.Place(0);
        a.Kind = c.Kind;
        a.AmmoPrimary() = c.Primary;
        a.AmmoSecondary() = 61;
        ASSERT_TRUE(SetItemStock(f.Game, 60, 10));
        ASSERT_TRUE(SetItemStock(f.Game, 61, 10));
        MakeHeal(AbilityOf(f, 0, c.Index), 1);

        // The mask of 0 leaves no targets, so no hit roll comes in between and only the spending
        // touches the stocks.
        f->SetUpAction(0, c.Index, 0, 0);

        EXPECT_EQ(GetItemStock(f.Game, 60), c.PrimaryAfter);
        EXPECT_EQ(GetItemStock(f.Game, 61), c.SecondaryAfter);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }
}

// The limit is looked at before the steps are added, so 64,999 + 3 + 4 runs past 65,000 to 65,006,
// and the second action adds nothing. The count of felled enemies differs only in that it grows by
// one and so stops at 65,000 exactly.
TEST(BattleActionsTest, AUsageCounterAt64999GrowsOnceThenStays)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Actor;
        std::uint8_t Index;
        std::uint16_t AfterOne;
        std::uint16_t AfterTwo;
    };
    const FCase cases[] = {
        {"a member's action 6", 1, 6, 65006, 65006},
        {"a member's action 0", 1, 0, 65006, 65006},
        {"action 7 has no counter", 1, 7, 64999, 64999},
        {"an enemy counts nothing", 4, 6, 64999, 64999},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(8);
        FCombatant& a = f.Place(c.Actor);
        a.UsageStepA() = 3;
        a.UsageStepB() = 4;
        // Action 7 has no counter of its own, so the test watches counter 6 to see that it is not
        // raised in its place.
        const std::uint32_t k = c.Index < 7 ? c.Index : 6;
        *a.UsageCounter(k) = 64999;
        MakeHeal(AbilityOf(f, c.Actor, c.Index), 1);

        f->SetUpAction(c.Actor, c.Index, 0, 0);
        EXPECT_EQ(*a.UsageCounter(k), c.AfterOne);
        f->SetUpAction(c.Actor, c.Index, 0, 0);
        EXPECT_EQ(*a.UsageCounter(k), c.AfterTwo);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// The release byte turns the comparison round: at 0 the result comes on a roll of t or more, at 1
// on a roll below t. The rolls 34 and 35 lie on either side of t. One draw is made whatever the
// outcome.
TEST(BattleActionsTest, TheSpecialResultRoll)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Release;
        std::uint32_t Roll;
        bool Comes;
    };
    // t = the ability's chance 30 + the attacker's byte property 9 (5) = 35.
    const FCase cases[] = {
        {"release 0: a roll of t comes", 0, 35, true},
        {"release 0: below t does not", 0, 34, false},
        {"release byte: below t comes", 1, 34, true},
        {"release byte: a roll of t does not", 1, 35, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(SeedRolling({Exactly(c.Roll)}));
        const std::uint32_t start = f.Seed;
        f.SetReleaseByte(c.Release);
        f.Place(2).Char88[3] = 5;
        // The roll takes the attacker's stats and the ability through these fields, which have to
        // be filled here because SetUpAction is not called.
        f->StatAttacker = 2;
        f->ActionAbility = 250;
        f->Abilities[250].SpecialChance() = 30;

        f->RollSpecialResult();

        EXPECT_EQ(f->SpecialResult, c.Comes ? 1 : 0);
        EXPECT_EQ(f->PendingMessage, c.Comes ? 56 : 0);
        EXPECT_EQ(DrawsBetween(start, f.Seed), 1u);
    }
}

// Bit 5 of the attacker's StatusB pulls its blow to the kind-3 member in the highest slot, so the
// masks 0x0001 and 0x0006 both become 0x0004. A mask of all three members, a mask on the enemies
// and a party without kind 3 pass unchanged.
TEST(BattleActionsTest, AForcedTargetTakesTheLastKindThreeMember)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Mask;
        bool KindThree; // members 1 and 2 of kind 3
        std::uint16_t After;
    };
    const FCase cases[] = {
        {"a single member", 0x0001, true, 0x0004},   {"two members", 0x0006, true, 0x0004},
        {"all three stay", 0x0007, true, 0x0007},    {"an enemy mask stays", 0x0008, true, 0x0008},
        {"no kind-3 member", 0x0001, false, 0x0001},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(8);
        f.Place(10).StatusB() = 0x0020;
        for (std::uint8_t k = 0; k < 3; ++k)
            f.Place(k).Kind = c.KindThree && k != 0 ? 3 : 0;
        // Gives the case with mask 0x0008 its target.
        f.Place(3);
        MakeHeal(AbilityOf(f, 10, 0), 1);

        f->SetUpAction(10, 0, c.Mask, 0);

        EXPECT_EQ(f->TargetMask, c.After);
        // Checks the slots as well as the mask, because the new target must be the one acted on
        // and the old one must be left alone.
        for (std::uint32_t slot = 0; slot < 4; ++slot)
            EXPECT_EQ(f->ActionResult[slot], (c.After >> slot) & 1 ? 2 : Untouched) << "slot " << slot;
    }
}

// With the switch on, the loaded item's element replaces the gun's power byte, and the ability
// takes its element from there. Both the actor and the ability record are therefore changed by the
// action, and the last bytes recorded show the new element.
TEST(BattleActionsTest, AnEtherGunsElement)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Index;
        std::uint8_t Loaded;
        bool Switch;
        std::uint8_t Gun; // PowerB (action 4) or PowerC (action 5) afterwards, the ability's element too
    };
    // PowerB 9, PowerC 12; items 60 and 61 have the elements 0x21 and 0x22.
    const FCase cases[] = {
        {"action 4 without the switch: the gun's own", 4, 60, false, 9},
        {"action 4 with the switch: the loaded item's", 4, 60, true, 0x21},
        {"action 5 with the switch", 5, 61, true, 0x22},
        {"an item outside 50-97 leaves the gun's", 4, 98, true, 9},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(8);
        if (c.Switch)
        {
            FBattleSetup setup;
            // The byte is written before FixSwitches is built from the setup, or the switch would
            // not be seen.
            setup.Record()[FBattleSetup::SwitchesAt + 18] = 1;
            f->FixSwitches = FBattleFixSwitches(setup);
        }
        FCombatant& a = f.Place(0);
        a.Kind = 4;
        a.PowerB() = 9;
        a.PowerC() = 12;
        // Action 4 goes by Char112 and action 5 by Char113. The other one is left at 0, so a
        // mix-up would not give the expected element.
        a.Char112 = c.Index == 4 ? c.Loaded : 0;
        a.Char113 = c.Index == 5 ? c.Loaded : 0;
        // The table begins with item 50, so item 60 is entry 10 and item 61 is entry 11.
        f->AmmoElements[10] = 0x21;
        f->AmmoElements[11] = 0x22;
        FAbilityRecord& q = MakeHeal(AbilityOf(f, 0, c.Index), 1);
        // No case expects this value, so it shows whether the element was overwritten.
        q.Element() = 0x3F;

        f->SetUpAction(0, c.Index, 0, 0);

        EXPECT_EQ(c.Index == 4 ? a.PowerB() : a.PowerC(), c.Gun);
        EXPECT_EQ(q.Element(), c.Gun);
        EXPECT_EQ(f->LastAbilityBytes[2], c.Gun);
    }
}

// The faults come after the entries are cleared to 255 and before the closing steps. An earlier
// action's results are thus gone, while the record of the last action stays as it was.
TEST(BattleActionsTest, FaultsStopTheAction)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Actor;
        std::uint8_t Index;
        std::uint8_t Fault;
    };
    const FCase cases[] = {
        {"an actor above 10", 11, 0, 11},
        {"an enemy's index past the common abilities", 3, 98, 4},
        {"an action kind above 7", 3, 0, 5},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(8);
        // Actor 11 has no slot, so placing it would reach past the combatants.
        if (c.Actor < BattleSlotCount)
            f.Place(c.Actor).UsageStepA() = 1;
        f.Place(4);
        // This is index 0 of the enemies, which only the last case gets as far as using.
        f->Abilities[240].ActionKind() = 8;
        f->ActionResult.fill(1);
        f->LastActionIndex = 77;

        f->SetUpAction(c.Actor, c.Index, 0x0030, 0);

        EXPECT_EQ(f->FaultCode, c.Fault);
        for (std::size_t slot = 0; slot < ActionEntryCount; ++slot)
            EXPECT_EQ(f->ActionResult[slot], Untouched);
        EXPECT_EQ(f->LastActionIndex, 77); // the closing steps never ran
    }
}

// The state's bytes from the item stock to the record's end, each different and none 0.
void FillStockRegion(FGameState& game)
{
    FMutableByteSpan record = game.Record();
    for (std::size_t i = StateLayout::ItemStock; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>(i % 251 + 1);
}

// Item k is read at 8843 + k and gear item k at 8891 + k. Numbers outside 50 to 97 are not
// refused: they read whatever field lies there, up to the record's last byte at 9052. The next
// number would fall on 9053, which gives 0 and fault 12.
TEST(BattleActionsTest, StocksReadTheirBytes)
{
    struct FCase
    {
        const char* Name;
        bool Gear;
        std::uint32_t Item;
        std::uint32_t Offset; // record offset of the byte read; 0: none
    };
    const FCase cases[] = {
        {"item 0: item list 4's first byte", false, 0, 8843},
        {"item 49", false, 49, 8892},
        {"item 50: the first stock", false, 50, 8893},
        {"item 97: the last stock", false, 97, 8940},
        {"item 98: the gear table", false, 98, 8941},
        {"item 209: the record's last byte", false, 209, 9052},
        {"item 210: fault 12", false, 210, 0},
        {"gear item 0: the flag word", true, 0, 8891},
        {"gear item 50", true, 50, 8941},
        {"gear item 97", true, 97, 8988},
        {"gear item 98: member mask C", true, 98, 8989},
        {"gear item 161: the record's last byte", true, 161, 9052},
        {"gear item 162: fault 12", true, 162, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        FillStockRegion(f.Game);
        const std::uint8_t read = c.Gear ? f->ReadGearAmmunitionStock(c.Item) : f->ReadItemStock(c.Item);
        if (c.Offset == 0)
        {
            // No filled byte is 0, so this 0 cannot have come from the record.
            EXPECT_EQ(read, 0);
            EXPECT_EQ(f->FaultCode, 12);
        }
        else
        {
            EXPECT_EQ(read, c.Offset % 251 + 1);
            EXPECT_EQ(f->FaultCode, 0);
        }
    }

    FRulesFixture unlinked;
    // Without a linked game state, reading gives 0 and spending does nothing, and neither raises a
    // fault.
    unlinked->GameState = nullptr;
    EXPECT_EQ(unlinked->ReadItemStock(60), 0);
    EXPECT_EQ(unlinked->ReadGearAmmunitionStock(60), 0);
    unlinked->ConsumeItemStock(60);
    EXPECT_EQ(unlinked->FaultCode, 0);
}

// Spending is narrower than reading: only 50 to 97 lower a byte. Other numbers within the record
// change nothing and raise no fault, and the first number past its end is fault 12.
TEST(BattleActionsTest, OnlyTheCountedAmmunitionIsConsumed)
{
    struct FCase
    {
        const char* Name;
        bool Gear;
        std::uint32_t Item;
        std::uint32_t Offset; // record offset lowered by one; 0: nothing changes
        std::uint8_t Fault = 0;
    };
    const FCase cases[] = {
        {"item 50", false, 50, 8893},
        {"item 97", false, 97, 8940},
        {"item 0 takes nothing", false, 0, 0},
        {"item 49 takes nothing", false, 49, 0},
        {"item 98 takes nothing", false, 98, 0},
        {"item 209 takes nothing", false, 209, 0},
        {"item 210 is fault 12", false, 210, 0, 12},
        {"gear item 50", true, 50, 8941},
        {"gear item 97", true, 97, 8988},
        {"gear item 0 takes nothing", true, 0, 0},
        {"gear item 98 takes nothing", true, 98, 0},
        {"gear item 161 takes nothing", true, 161, 0},
        {"gear item 162 is fault 12", true, 162, 0, 12},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        FillStockRegion(f.Game);
        // Comparing the whole state catches a change to a wrong byte as well as a missing one.
        FGameState expected = f.Game;
        // The fill leaves no byte at 0, so taking one away does not wrap.
        if (c.Offset != 0)
            expected.Record()[c.Offset] = static_cast<std::uint8_t>(expected.Record()[c.Offset] - 1);
        if (c.Gear)
            f->ConsumeGearAmmunitionStock(c.Item);
        else
            f->ConsumeItemStock(c.Item);
        EXPECT_TRUE(f.Game == expected);
        EXPECT_EQ(f->FaultCode, c.Fault);
    }

    // An empty stock stays empty.
    FRulesFixture empty;
    // Taking one from 0 would wrap to 255 and turn an empty stock into a large one, so the state
    // must still equal a blank one.
    empty->ConsumeItemStock(50);
    empty->ConsumeGearAmmunitionStock(50);
    EXPECT_TRUE(empty.Game == FGameState{});
}

TEST(BattleActionsTest, ShotsOfItemsThatNameNoAmmunitionLeaveTheStateAlone)
{
    // Action 7 of an ammunition user spends its primary 0 and its secondary 98: item list 4, the flag
    // word, the gear table and member mask C stay as they were.
    FRulesFixture f(8);
    FillStockRegion(f.Game);
    // Copied after the fill, so that one byte lowered in any field makes the states differ.
    const FGameState before = f.Game;
    FCombatant& a = f.Place(0);
    a.Kind = 4;
    a.AmmoPrimary() = 0;
    a.AmmoSecondary() = 98;
    MakeHeal(AbilityOf(f, 0, 7), 1);

    f->SetUpAction(0, 7, 0, 0);

    EXPECT_TRUE(f.Game == before);
    // The comparison above covers these fields too, but a failure here names the one that changed.
    EXPECT_EQ(GetFlags8891(f.Game), GetFlags8891(before));
    EXPECT_EQ(GetMemberMaskC(f.Game), GetMemberMaskC(before));
    EXPECT_EQ(f->FaultCode, 0);

    // The gear table's shots of the same numbers.
    f->ConsumeGearAmmunitionStock(0);
    // Gear number 98 would fall on 8891 + 98 = 8989, which belongs to member mask C, just as
    // number 0 falls on the flag word at 8891.
    f->ConsumeGearAmmunitionStock(98);
    EXPECT_TRUE(f.Game == before);
    EXPECT_EQ(f->FaultCode, 0);
}

} // namespace
} // namespace Varnoth
