// The action kinds 1-7 on one exchange (healing by power, status infliction, transfers, fixed amounts,
// cures, revival, gear repair), the follow-up effects, and the handler table by kind.

#include "core/battle/BattleRulesState.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::DrawsBetween;
using Test::Exactly;
using Test::FRoll;
using Test::FRulesFixture;
using Test::NthDraw;
using Test::SeedRolling;
using Test::StatusWordProperty;

// Record 250 is free for the cases to rewrite, because the only other record they look at is 38 x
// 5 + 22 = 212, in the revival test.
constexpr std::uint16_t AbilityNumber = 250;
// Differs from the result codes expected below (0, 1, 2, 3 and 6), so an entry still at 255 shows
// that the handler never wrote it.
constexpr std::uint8_t Untouched = 255;

// A draw whose r mod 100 lies in [Low, High].

// The exchange of the attacker slot against the defender slot with the ability, every entry untouched.
void Aim(FRulesFixture& f, std::uint8_t attacker, std::uint8_t defender)
{
    // The current, stat and gear indices all get the same slot, so a handler finds the same
    // combatant whichever of them it reads. Aim only stores indices; placing the combatants is
    // left to the caller.
    f->Attacker = f->StatAttacker = f->GearAttacker = attacker;
    f->Defender = f->StatDefender = f->GearDefender = f->DefenderCopy = defender;
    f->ActionAbility = AbilityNumber;
    // Results start at 255 but amounts start at 0. An expected amount of 0 therefore cannot tell a
    // written zero from an entry left alone; the result code has to show that.
    f->ActionResult.fill(Untouched);
    f->ActionAmount.fill(0);
}

// One case of a handler: a party attacker in slot 1 against the enemy in slot 5.
struct FKindCase
{
    // Printed through SCOPED_TRACE, so a failed expectation inside the shared runner can be
    // matched to its case.
    const char* Name;
    // The draws the seed must produce, in order. The length is also the expected number of draws,
    // so an empty list demands that the handler draws nothing.
    std::vector<FRoll> Rolls;
    // Runs after the exchange is aimed and the kind is set, just before the handler, so it may
    // override anything prepared up to then.
    std::function<void(FRulesFixture&, FAbilityRecord&, FCombatant& a, FCombatant& d)> Arrange;
    std::uint8_t DefenderResult;
    std::int32_t DefenderAmount;
    // The defaults let a case that leaves the attacker's entry alone end after DefenderAmount. The
    // cases are filled by position, so one that needs Check or Fault must also spell out the
    // fields before it.
    std::uint8_t AttackerResult = Untouched;
    std::int32_t AttackerAmount = 0;
    std::function<void(FRulesFixture&, const FCombatant& a, const FCombatant& d)> Check = nullptr;
    // Compared in each case, so the default of 0 also asserts that an ordinary case raises no
    // fault.
    std::uint8_t Fault = 0;
};

// Runs each case on its own fixture, so nothing a handler changes can leak into the next one. The
// results and amounts of both sides, the number of draws and the fault code are compared for each
// case; Check covers whatever else the case changes.
void RunKind(std::uint8_t kind, const std::vector<FKindCase>& cases)
{
    for (const FKindCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(SeedRolling(c.Rolls));
        // Remembered before any setup, so a draw made while placing or arranging would be counted
        // together with the handler's own.
        const std::uint32_t start = f.Seed;
        FCombatant& a = f.Place(1);
        FCombatant& d = f.Place(5);
        Aim(f, 1, 5);
        FAbilityRecord& q = f->Abilities[AbilityNumber];
        q.ActionKind() = kind;
        c.Arrange(f, q, a, d);
        // Goes through the table rather than calling the handler by name, so a handler stored
        // under the wrong kind fails here too. The kind is the index itself, with no offset.
        ActionKindHandlers()[kind](f.Rules());
        EXPECT_EQ(f->ActionResult[5], c.DefenderResult);
        EXPECT_EQ(f->ActionAmount[5], c.DefenderAmount);
        EXPECT_EQ(f->ActionResult[1], c.AttackerResult);
        EXPECT_EQ(f->ActionAmount[1], c.AttackerAmount);
        // Catches a handler that skips a roll or takes an extra one, which would shift the random
        // sequence for whatever draws next.
        EXPECT_EQ(DrawsBetween(start, f.Seed), c.Rolls.size());
        EXPECT_EQ(f->FaultCode, c.Fault);
        if (c.Check)
            c.Check(f, a, d);
    }
}

TEST(ActionKindsTest, HealByPower)
{
    // Byte property 9 (Char88[3]) 10 times power 12 is 120.
    const auto base = [](FAbilityRecord& q, FCombatant& a)
    {
        a.Char88[3] = 10;
        q.Power() = 12;
    };
    // Healing has no chance roll, hence the empty roll lists. Result 2 with the amount goes to the
    // defender's entry, and the attacker's entry stays untouched.
    RunKind(1,
            {
                {"the product",
                 {},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&) { base(q, a); },
                 2,
                 120},
                {"doubled by the attacker's word 9 bit 13",
                 {},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     base(q, a);
                     // 0x2000 is bit 13 alone: 120 x 2 = 240. The word belongs to the attacker,
                     // while the two tenths cases below set a word of the defender.
                     StatusWordProperty(a, 9) = 0x2000;
                 },
                 2,
                 240},
                {"seven tenths by the defender's word 10 bit 8",
                 {},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant& d)
                 {
                     base(q, a);
                     // 0x0100 is bit 8 alone: 120 x 7 / 10 = 84.
                     StatusWordProperty(d, 10) = 0x0100;
                 },
                 2,
                 84},
                {"thirteen tenths by the defender's word 11 bit 9",
                 {},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant& d)
                 {
                     base(q, a);
                     // 0x0200 is bit 9 alone: 120 x 13 / 10 = 156.
                     StatusWordProperty(d, 11) = 0x0200;
                 },
                 2,
                 156},
                {"nothing for a defender in its gear",
                 {},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     base(q, a);
                     // The heal still reports result 2, not the miss code 6; only the amount drops
                     // to 0.
                     f.SetInGear(5, true);
                 },
                 2,
                 0},
            });
}

// The status bit and its turn counter are checked apart, because a miss can leave the bit clear
// and still rewrite the counter.
TEST(ActionKindsTest, InflictAbilityStatusSetsItsCounter)
{
    // Group 0 bit 12 (counter 1) with chance 40: a roll of 40 takes, 41 misses. The counter starts at 99.
    const auto status = [](FAbilityRecord& q, FCombatant& d, std::uint16_t flags)
    {
        q.Chance() = 40;
        q.StatusGroup() = 0;
        q.StatusBits() = 0x1000;
        // Power 7, StatusTurns 9, the follow-up's 5 and the starting 99 all differ, so the final
        // counter alone tells which source was used, or that none was.
        q.Power() = 7;
        q.StatusTurns() = 9;
        q.Flags() = flags;
        d.Extra20[1] = 99;
    };
    const auto expect = [](std::uint16_t statusBits, std::uint8_t counter)
    {
        // Captures by copy, since the returned check runs long after the parameters of expect are
        // gone.
        return [=](FRulesFixture&, const FCombatant&, const FCombatant& d)
        {
            EXPECT_EQ(d.Status(), statusBits);
            EXPECT_EQ(d.Extra20[1], counter);
        };
    };
    // A status that takes leaves the result entry untouched. Only a miss of the kind's own use
    // writes 6; a follow-up (flag bit 14) stays silent even when it misses.
    RunKind(2,
            {
                {"a follow-up that takes counts 5 turns",
                 {Exactly(40)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d) { status(q, d, 0x4000); },
                 Untouched,
                 0,
                 Untouched,
                 0,
                 expect(0x1000, 5)},
                {"a follow-up that misses still counts 5 turns",
                 {Exactly(41)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d) { status(q, d, 0x4000); },
                 Untouched,
                 0,
                 Untouched,
                 0,
                 expect(0, 5)},
                {"the kind's own use counts Power turns",
                 {Exactly(40)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d) { status(q, d, 0); },
                 Untouched,
                 0,
                 Untouched,
                 0,
                 expect(0x1000, 7)},
                {"a miss without the fix still resets the counter",
                 {Exactly(41)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d) { status(q, d, 0); },
                 6,
                 0,
                 Untouched,
                 0,
                 expect(0, 7)},
                {"a miss with the fix keeps the counter",
                 {Exactly(41)},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     status(q, d, 0);
                     // The same roll of 41 as in the case before, with only the switch added: the
                     // counter now stays at 99 instead of becoming 7.
                     f.SetBattleSwitch(BattleFix::FailedStatusKeepsCount, 1);
                 },
                 6,
                 0,
                 Untouched,
                 0,
                 expect(0, 99)},
                {"release byte: flag bit 10 counts StatusTurns",
                 {Exactly(40)},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // 0x0400 is bit 10. With the release byte set it makes the counter take
                     // StatusTurns, 9, in place of Power, 7.
                     status(q, d, 0x0400);
                     f.SetReleaseByte(1);
                 },
                 Untouched,
                 0,
                 Untouched,
                 0,
                 expect(0x1000, 9)},
                {"release byte: flag bit 14 is outside the mask",
                 {Exactly(40)},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // The same flag gave 5 turns in the first case. With the release byte set it
                     // no longer marks a follow-up, so the counter takes Power, 7.
                     status(q, d, 0x4000);
                     f.SetReleaseByte(1);
                 },
                 Untouched,
                 0,
                 Untouched,
                 0,
                 expect(0x1000, 7)},
                {"a defender in its gear draws nothing and misses",
                 {},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     status(q, d, 0);
                     // Being in a gear decides the miss before any roll. The keep-count switch is
                     // not set here, so the counter is still overwritten with 7 although no status
                     // was set.
                     f.SetInGear(5, true);
                 },
                 6,
                 0,
                 Untouched,
                 0,
                 expect(0, 7)},
            });
}

TEST(ActionKindsTest, TransferByFormula)
{
    // Chance from the ability (source 1) at 50: a roll of 50 succeeds.
    const auto transfer = [](FAbilityRecord& q, std::uint8_t formula, std::uint8_t power)
    {
        // Source 1 takes the chance from the ability record; the cases near the end replace it to
        // reach the other sources.
        q.ChanceSource() = 1;
        q.Chance() = 50;
        q.Formula() = formula;
        q.Power() = power;
    };
    // A transfer writes the same amount to both entries and tells the sides apart by result code:
    // 0 for the defender and 2 for the attacker when HP moves, 1 and 3 when EP moves. A miss
    // writes 6 to the defender only.
    RunKind(3,
            {
                {"0: the attacker's HpMax 400 x 5 / 20",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     // Formula 0 counts in twentieths of the attacker's maximum: 400 x 5 / 20 =
                     // 100.
                     transfer(q, 0, 5);
                     a.HpMax = 400;
                 },
                 0,
                 100,
                 2,
                 100},
                {"1: the defender's HpMax 1000 x 3 / 20",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // The same twentieths, but of the defender's maximum: 1000 x 3 / 20 = 150.
                     transfer(q, 1, 3);
                     d.HpMax = 1000;
                 },
                 0,
                 150,
                 2,
                 150},
                {"5: all of the defender's HP but one",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // Power is 0 because formula 5 does not use it: 77 - 1 = 76.
                     transfer(q, 5, 0);
                     // The subtraction is signed and has no lower limit, so the next case, with 0
                     // HP, expects 0 - 1 = -1 in both entries.
                     d.Hp = 77;
                 },
                 0,
                 76,
                 2,
                 76},
                {"5: a defender at 0 HP gives -1",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant&) { transfer(q, 5, 0); },
                 0,
                 -1,
                 2,
                 -1},
                {"2: the attacker's EpMax 90 x 10 / 20",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     // 90 x 10 / 20 = 45, reported with the EP codes 1 and 3.
                     transfer(q, 2, 10);
                     a.EpMax() = 90;
                 },
                 1,
                 45,
                 3,
                 45},
                {"3: the defender's EpMax 60 x 20 / 20",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // Power 20 is twenty twentieths, so the whole maximum of 60 moves.
                     transfer(q, 3, 20);
                     d.EpMax() = 60;
                 },
                 1,
                 60,
                 3,
                 60},
                {"3: word 8 bit 9 makes the EP transfer miss",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     transfer(q, 3, 20);
                     d.EpMax() = 60;
                     // The inputs of the case before plus bit 9. The roll of 50 would succeed and
                     // is still drawn, yet the defender's entry becomes 6 and the attacker's stays
                     // untouched.
                     StatusWordProperty(d, 8) = 0x0200;
                 },
                 6,
                 0},
                {"4 changes nothing",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     transfer(q, 4, 5);
                     // HpMax is filled in so that a formula 4 treated like formula 0 would show up
                     // as 400 x 5 / 20 = 100.
                     a.HpMax = 400;
                 },
                 Untouched,
                 0},
                {"a roll above the chance misses",
                 {Exactly(51)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     // The same inputs as the first case, one point above the chance: 51 against
                     // 50. No amount reaches either side.
                     transfer(q, 0, 5);
                     a.HpMax = 400;
                 },
                 6,
                 0},
                {"source 0: the attacker's byte property 13",
                 {Exactly(30)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     transfer(q, 0, 5);
                     q.ChanceSource() = 0;
                     // The ability's own chance is zeroed, so the roll of 30 can succeed only
                     // through the attacker's value set below, which it just meets.
                     q.Chance() = 0;
                     a.Char88[8] = 30;
                     a.HpMax = 400;
                 },
                 0,
                 100,
                 2,
                 100},
                {"an unknown source is fault 3 and chance 0",
                 {Exactly(0)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     transfer(q, 0, 5);
                     // The fault does not stop the handler. The chance becomes 0 and the
                     // comparison includes equality, so a roll of 0 still succeeds and the full
                     // 100 moves while fault code 3 stays raised.
                     q.ChanceSource() = 2;
                     a.HpMax = 400;
                 },
                 0,
                 100,
                 2,
                 100,
                 nullptr,
                 3},
            });
}

TEST(ActionKindsTest, FixedAmountByFormula)
{
    // The same chance setup as for the transfers, so a roll of 50 hits and 51 misses.
    const auto fixed = [](FAbilityRecord& q, std::uint8_t formula, std::uint8_t power)
    {
        q.ChanceSource() = 1;
        q.Chance() = 50;
        q.Formula() = formula;
        q.Power() = power;
    };
    // This kind reports to the defender's entry alone; the attacker's entry stays untouched in
    // each case, even where the amount comes from the attacker's own HP.
    RunKind(4,
            {
                {"0: HP 900 / 4",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // Here Power is a divisor rather than a multiplier: 900 / 4 = 225.
                     fixed(q, 0, 4);
                     d.Hp = 900;
                 },
                 0,
                 225},
                {"0: Power 0 gives all bits set",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // Dividing by zero must not trap. The amount comes back as 0xFFFFFFFF, which
                     // reads as -1 in the signed amount entry.
                     fixed(q, 0, 0);
                     d.Hp = 900;
                 },
                 0,
                 static_cast<std::int32_t>(0xFFFFFFFFu)},
                {"0: a defender in its gear by its gear HP 5000 / 4",
                 {Exactly(50)},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 0, 4);
                     // Both pools are filled so the source shows in the amount: 5000 / 4 = 1250
                     // from the gear, while the HP of 900 would give 225.
                     d.Hp = 900;
                     d.GearHp = 5000;
                     f.SetInGear(5, true);
                 },
                 0,
                 1250},
                {"1: HP 900 - 1",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // A Power of 0 does no harm here, since formula 1 does not divide: 900 - 1 =
                     // 899.
                     fixed(q, 1, 0);
                     d.Hp = 900;
                 },
                 0,
                 899},
                {"2: the attacker's missing HP 500 - 120",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     // Formula 2 measures the attacker, not the target: 500 - 120 = 380.
                     fixed(q, 2, 0);
                     a.HpMax = 500;
                     a.Hp = 120;
                 },
                 0,
                 380},
                {"2: an attacker in its gear by its gear HP 8000 - 3000",
                 {Exactly(50)},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant& a, FCombatant&)
                 {
                     fixed(q, 2, 0);
                     a.HpMax = 500;
                     a.Hp = 120;
                     // The values on foot are the same as before and would give 380; the gear's
                     // give 8000 - 3000 = 5000. It is the attacker's slot that is in its gear
                     // here.
                     a.GearHpMax = 8000;
                     a.GearHp = 3000;
                     f.SetInGear(1, true);
                 },
                 0,
                 5000},
                {"3: EP 12 x 10",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 3, 0);
                     // 12 x 10 = 120. The source is EP, but the result code is 0, the one used for
                     // HP.
                     d.Ep() = 12;
                 },
                 0,
                 120},
                {"4: one",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant&) { fixed(q, 4, 0); },
                 0,
                 1},
                {"5: HP",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 5, 0);
                     d.Hp = 4321;
                 },
                 0,
                 4321},
                {"6: HpMax 12,000, then lowered to 9,999",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 6, 0);
                     // The amount is taken before the cap is applied: it reports 12,000, and only
                     // then does the maximum itself drop to 9,999. Capping first would report
                     // 9,999.
                     d.HpMax = 12000;
                 },
                 0,
                 12000,
                 Untouched,
                 0,
                 [](FRulesFixture&, const FCombatant&, const FCombatant& d) { EXPECT_EQ(d.HpMax, 9999); }},
                {"6: HpMax 9,999 stays",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 6, 0);
                     // Exactly at the cap, so the amount and the maximum left behind agree.
                     d.HpMax = 9999;
                 },
                 0,
                 9999,
                 Untouched,
                 0,
                 [](FRulesFixture&, const FCombatant&, const FCombatant& d) { EXPECT_EQ(d.HpMax, 9999); }},
                {"6: a gear's maximum 20,000 lowered to 9,999",
                 {Exactly(50)},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 6, 0);
                     // Above the cap on purpose. With the defender in its gear only the gear's
                     // maximum is lowered, so this one must still be 12,000 afterwards.
                     d.HpMax = 12000;
                     d.GearHpMax = 20000;
                     f.SetInGear(5, true);
                 },
                 0,
                 20000,
                 Untouched,
                 0,
                 [](FRulesFixture&, const FCombatant&, const FCombatant& d)
                 {
                     EXPECT_EQ(d.GearHpMax, 9999u);
                     EXPECT_EQ(d.HpMax, 12000);
                 }},
                {"7: both status words gain bit 0",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 7, 0);
                     // A bit set beforehand shows that bit 0 is added rather than written over the
                     // word: 0x0100 becomes 0x0101. The result is 0 with no amount, so this is a
                     // hit that deals nothing.
                     d.Status() = 0x0100;
                 },
                 0,
                 0,
                 Untouched,
                 0,
                 [](FRulesFixture&, const FCombatant&, const FCombatant& d)
                 {
                     EXPECT_EQ(d.Status(), 0x0101);
                     EXPECT_EQ(d.StatusB(), 0x0001);
                 }},
                {"7: a defender in its gear is missed",
                 {Exactly(50)},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant&)
                 {
                     fixed(q, 7, 0);
                     // The roll of 50 succeeds and is still drawn, but being in a gear turns the
                     // hit into a miss and Status stays 0.
                     f.SetInGear(5, true);
                 },
                 6,
                 0,
                 Untouched,
                 0,
                 [](FRulesFixture&, const FCombatant&, const FCombatant& d) { EXPECT_EQ(d.Status(), 0); }},
                {"8: a hit of no amount",
                 {Exactly(50)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     fixed(q, 8, 0);
                     // Filled so that an amount derived from HP would show; formula 8 must report
                     // a hit with 0.
                     d.Hp = 900;
                 },
                 0,
                 0},
                {"a roll above the chance misses",
                 {Exactly(51)},
                 [&](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     // Formula 5 would report 900 on a hit, so the expected 0 shows that no amount
                     // is written on a miss.
                     fixed(q, 5, 0);
                     d.Hp = 900;
                 },
                 6,
                 0},
            });
}

TEST(ActionKindsTest, CureStatusByGroups)
{
    // Every status word full; the groups' bits say which are cleared.
    const auto cure = [](FAbilityRecord& q, FCombatant& d, std::uint8_t groups)
    {
        // Chance is set without choosing a source, and a roll of 50 succeeds.
        q.Chance() = 50;
        q.StatusGroup() = groups;
        // Words 3, 5, 7, 9 and 11 are filled too, so that a cure reaching past its own word can be
        // noticed.
        for (std::size_t w = 2; w <= 11; ++w)
            StatusWordProperty(d, w) = 0xFFFF;
        d.CommandBits = 0xFFFF;
    };
    // The words 2, 4, 6, 8, 10 and the command bits afterwards.
    const auto expect = [](std::array<std::uint16_t, 6> words)
    {
        return [=](FRulesFixture&, const FCombatant&, const FCombatant& d)
        {
            // Works on a copy because d is const here, while StatusWordProperty hands out a word
            // that can be written.
            FCombatant c = d;
            EXPECT_EQ(StatusWordProperty(c, 2), words[0]);
            EXPECT_EQ(StatusWordProperty(c, 4), words[1]);
            EXPECT_EQ(StatusWordProperty(c, 6), words[2]);
            EXPECT_EQ(StatusWordProperty(c, 8), words[3]);
            EXPECT_EQ(StatusWordProperty(c, 10), words[4]);
            EXPECT_EQ(c.CommandBits, words[5]);
            // The cure works on the even words only; the first and last odd words must come out
            // full.
            EXPECT_EQ(StatusWordProperty(c, 3), 0xFFFF);
            EXPECT_EQ(StatusWordProperty(c, 11), 0xFFFF);
        };
    };
    // The returned function copies the group bits, because it runs after this call has ended.
    const auto arrange = [&](std::uint8_t groups)
    { return [=](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d) { cure(q, d, groups); }; };
    // A cure that succeeds leaves the result entry untouched, and a miss writes 6. Full words show
    // exactly what each bit removes: bit 7 leaves 0xC000 of Status, and bit 6 also takes bit 5
    // from the command bits, 0xFFFF to 0xFFDF. Group bits 0 to 2 select nothing, though the roll
    // is still spent.
    RunKind(5, {
                   {"bit 7 keeps Status bits 14-15",
                    {Exactly(50)},
                    arrange(0x80),
                    Untouched,
                    0,
                    Untouched,
                    0,
                    expect({0xC000, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})},
                   {"bit 6 clears StatusB and command bit 5",
                    {Exactly(50)},
                    arrange(0x40),
                    Untouched,
                    0,
                    Untouched,
                    0,
                    expect({0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFDF})},
                   {"bit 5 clears word 6",
                    {Exactly(50)},
                    arrange(0x20),
                    Untouched,
                    0,
                    Untouched,
                    0,
                    expect({0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF})},
                   {"bit 4 clears word 8",
                    {Exactly(50)},
                    arrange(0x10),
                    Untouched,
                    0,
                    Untouched,
                    0,
                    expect({0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF})},
                   {"bit 3 clears word 10",
                    {Exactly(50)},
                    arrange(0x08),
                    Untouched,
                    0,
                    Untouched,
                    0,
                    expect({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF})},
                   {"all five groups",
                    {Exactly(50)},
                    arrange(0xFF),
                    Untouched,
                    0,
                    Untouched,
                    0,
                    expect({0xC000, 0, 0, 0, 0, 0xFFDF})},
                   {"the low three bits cure nothing",
                    {Exactly(50)},
                    arrange(0x07),
                    Untouched,
                    0,
                    Untouched,
                    0,
                    expect({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})},
                   {"a roll above the chance misses",
                    {Exactly(51)},
                    arrange(0xFF),
                    6,
                    0,
                    Untouched,
                    0,
                    expect({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF})},
               });
}

TEST(ActionKindsTest, ReviveAndHealGearByMax)
{
    const auto revive = [](FAbilityRecord& q, FCombatant& d)
    {
        q.Power() = 5;
        // An odd maximum shows the rounding: 801 x 5 / 10 is 400.5, and the amount is cut to 400.
        d.HpMax = 801;
        // Bit 15 survives a status cure, but a revival clears the whole word.
        d.Status() = 0x8000;
        d.StatusB() = 0x0020;
        StatusWordProperty(d, 6) = 0x1111;
        StatusWordProperty(d, 8) = 0x0400; // the seal on foot
        StatusWordProperty(d, 10) = 0x3333;
        // An odd word that must survive, while the even words around it are cleared.
        StatusWordProperty(d, 7) = 0x7777;
    };
    const auto revived = [](FRulesFixture& f, const FCombatant&, const FCombatant& d)
    {
        FCombatant c = d;
        EXPECT_EQ(c.Status(), 0);
        EXPECT_EQ(c.StatusB(), 0);
        EXPECT_EQ(StatusWordProperty(c, 6), 0);
        EXPECT_EQ(StatusWordProperty(c, 8), 0);
        EXPECT_EQ(StatusWordProperty(c, 10), 0);
        EXPECT_EQ(StatusWordProperty(c, 7), 0x7777);
        EXPECT_EQ(f->RevivedSlots, 0x0021); // slot 0 marked before, slot 5 now
    };
    // Revival draws nothing. It reports like a heal, with result 2 and the amount in the
    // defender's entry.
    RunKind(6,
            {
                {"Power 5 tenths of HpMax 801",
                 {},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     revive(q, d);
                     // Slot 0 is marked beforehand, so a handler that assigns the mask instead of
                     // adding bit 5 would lose it.
                     f->RevivedSlots = 1;
                 },
                 2,
                 400,
                 Untouched,
                 0,
                 [&](FRulesFixture& f, const FCombatant& a, const FCombatant& d)
                 {
                     revived(f, a, d);
                     EXPECT_EQ(f->Abilities[38 * 5 + 22].LockWord(), 0); // no seal release for kind 0
                 }},
                {"a kind-2 defender's sealed abilities are released first",
                 {},
                 [&](FRulesFixture& f, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     revive(q, d);
                     // The first case has neither this flag nor kind 2, and its lock word stays 0.
                     q.Flags() = 0x0100;
                     d.Kind = 2;
                     f->RevivedSlots = 1;
                 },
                 2,
                 400,
                 Untouched,
                 0,
                 [&](FRulesFixture& f, const FCombatant& a, const FCombatant& d)
                 {
                     revived(f, a, d);
                     // The release shows as bit 13 in the lock word of record 212, and the status
                     // words are still cleared as in the first case.
                     EXPECT_EQ(f->Abilities[38 * 5 + 22].LockWord(), 0x2000);
                 }},
            });
    // Twentieths here, against tenths for revival: 12,345 x 4 / 20 = 2,469. The defender is not
    // put in its gear, so the amount goes by the gear's maximum whether or not it is in use.
    RunKind(7,
            {
                {"Power 4 twentieths of the gear's maximum 12,345",
                 {},
                 [](FRulesFixture&, FAbilityRecord& q, FCombatant&, FCombatant& d)
                 {
                     q.Power() = 4;
                     d.GearHpMax = 12345;
                     // A small HP maximum that would give only 500 x 4 / 20 = 100 if the handler
                     // picked the wrong pool.
                     d.HpMax = 500;
                 },
                 2,
                 2469},
            });
}

// Two sources are mixed here: the attacker's fields decide the chance and the status bit, while
// the ability's group and bits decide which counter is set. The two are given different groups so
// the test can tell them apart.
TEST(ActionKindsTest, AttackerAddedStatusCountsTheAbilitysStatus)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Roll;
        std::uint16_t Status;
        std::uint8_t CounterTwo; // the ability's group 2 bit 12 counter
    };
    // The attacker's added status (group 0 bit 12, chance 30); the counter set is the ability's.
    const FCase cases[] = {
        {"it takes", 30, 0x1000, 5},
        {"it misses", 31, 0, 99},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(SeedRolling({Exactly(c.Roll)}));
        const std::uint32_t start = f.Seed;
        FCombatant& a = f.Place(1);
        FCombatant& d = f.Place(5);
        Aim(f, 1, 5);
        a.AddedStatusChance() = 30;
        a.AddedStatusGroup() = 0;
        a.AddedStatusBits() = 0x1000;
        // Counter 1 belongs to the status the attacker adds and counter 2 to the ability's. Both
        // start at 99, so any write to either one shows.
        d.Extra20[1] = 99;
        d.Extra20[2] = 99;
        FAbilityRecord& q = f->Abilities[AbilityNumber];
        q.StatusGroup() = 2;
        q.StatusBits() = 0x1000;
        // Called directly, since this follow-up is not reached through the table of kinds.
        f->AttackerAddedStatus();
        EXPECT_EQ(d.Status(), c.Status);
        EXPECT_EQ(d.Extra20[2], c.CounterTwo);
        // Stays at 99 even when the status takes, although this is the counter of the bit just set
        // in Status.
        EXPECT_EQ(d.Extra20[1], 99);
        EXPECT_EQ(DrawsBetween(start, f.Seed), 1u);
        // Neither outcome is reported in the result entry; a miss does not write 6 here.
        EXPECT_EQ(f->ActionResult[5], Untouched);
    }
}

TEST(ActionKindsTest, RemoveBuffs)
{
    struct FCase
    {
        const char* Name;
        std::uint32_t Roll;
        // Compared as a whole number here, unlike the cure's group bits: 110 acts, and 109 leaves
        // all words alone.
        std::uint8_t Group;
        std::uint16_t Bits;
        std::array<std::uint16_t, 6> Words; // words 6-11 afterwards
        std::uint8_t Message;
    };
    constexpr std::uint16_t F = 0xFFFF;
    // Bits 15 down to 10 stand for words 6 up to 11, so 0x8400 (bits 15 and 10) clears words 6 and
    // 11, and 0x7000 clears 7, 8 and 9. The mask 0x03FF has none of these bits, yet the successful
    // roll still posts message 58.
    const FCase cases[] = {
        {"every bit clears its word", 50, 110, 0xFC00, {0, 0, 0, 0, 0, 0}, 58},
        {"bits 15 and 10: words 6 and 11", 50, 110, 0x8400, {0, F, F, F, F, 0}, 58},
        {"bits 14, 13 and 12: words 7, 8 and 9", 0, 110, 0x7000, {F, 0, 0, 0, F, F}, 58},
        {"no bit still reports", 50, 110, 0x03FF, {F, F, F, F, F, F}, 58},
        {"another group removes nothing", 50, 109, 0xFC00, {F, F, F, F, F, F}, 0},
        {"a roll above the chance removes nothing", 51, 110, 0xFC00, {F, F, F, F, F, F}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(SeedRolling({Exactly(c.Roll)}));
        const std::uint32_t start = f.Seed;
        f.Place(1);
        FCombatant& d = f.Place(5);
        Aim(f, 1, 5);
        // Filling starts at word 2, below the range that can be removed, so the checks on words 2
        // and 5 can prove that nothing under word 6 is touched.
        for (std::size_t w = 2; w <= 11; ++w)
            StatusWordProperty(d, w) = F;
        FAbilityRecord& q = f->Abilities[AbilityNumber];
        q.Chance() = 50;
        q.StatusGroup() = c.Group;
        q.StatusBits() = c.Bits;
        f->RemoveBuffs();
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(StatusWordProperty(d, 6 + k), c.Words[k]) << "word " << 6 + k;
        EXPECT_EQ(StatusWordProperty(d, 2), F);
        EXPECT_EQ(StatusWordProperty(d, 5), F);
        EXPECT_EQ(f->PendingMessage, c.Message);
        // One draw in each case, including the one whose group removes nothing.
        EXPECT_EQ(DrawsBetween(start, f.Seed), 1u);
    }
}

TEST(ActionKindsTest, AnExchangeSlotPastTheCombatantsFaults)
{
    // A defender byte of 12 names no entry: the handler writes nothing and raises the slot fault.
    FRulesFixture f(5);
    // Only the attacker is placed; slot 12 is just a number stored in the exchange.
    f.Place(1);
    Aim(f, 1, 12);
    // A nonzero Power, so that a missing write cannot be explained by an ability of no strength.
    f->Abilities[AbilityNumber].Power() = 3;
    // A copy taken before the call, with its entries still at 255, to compare the whole array with
    // afterwards.
    const auto results = f->ActionResult;
    f->HealGearByMax();
    // Only the presence of a fault is asked for, not its number.
    EXPECT_NE(f->FaultCode, 0);
    EXPECT_EQ(f->ActionResult, results);
}

} // namespace
} // namespace Varnoth
