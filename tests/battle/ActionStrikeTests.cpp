// The strike: the hit roll's branches and draws, the attack and defence formulas with their faults, the
// element factors, the desperation boost, and whole strikes from immunity to the cap, with the number and
// order of their draws.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
#include "tests/support/battle/RulesStateBuilder.h"
#include "tests/support/state/PartyFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace Varnoth
{
namespace
{

using Test::DrawsBetween;
using Test::FRulesFixture;
using Test::NthDraw;
using Test::SeedAfterDraws;

// The first seed from 1 whose draws pass the test.
std::uint32_t SeedWhere(const std::function<bool(std::uint32_t seed)>& test)
{
    // Counting up from 1 makes the choice repeatable: a condition gives the same seed on each run,
    // and one that is true at once gives seed 1. The loop has no upper limit, so a case must ask
    // for rolls that some seed really produces, or the test never ends.
    std::uint32_t seed = 1;
    while (!test(seed))
        ++seed;
    return seed;
}

// A seed whose first draws give these r mod 100 (a negative entry: any).
std::uint32_t SeedRolling(std::int32_t first, std::int32_t second = -1)
{
    // A negative entry passes its half of the condition before any draw is computed, so
    // SeedRolling(-1, -1) is simply seed 1. The rolls are compared after mod 100, which is how the
    // hit-roll cases state their edges: SeedRolling(89, 85) finds a seed whose first draw ends in
    // 89 and whose second ends in 85.
    return SeedWhere(
        [&](std::uint32_t s)
        {
            return (first < 0 || NthDraw(s, 1) % 100 == static_cast<std::uint32_t>(first)) &&
                   (second < 0 || NthDraw(s, 2) % 100 == static_cast<std::uint32_t>(second));
        });
}

// Returns a reference into the combatant itself, so a test can set a property by assignment. The
// looked-up pointer is dereferenced unchecked: n must be a number that CombatantWordProperty
// resolves. An assignment replaces the whole word, so bits that must stand together go into one
// value, as in 0x5000 for bits 14 and 12.
std::uint16_t& Word(FCombatant& c, std::uint32_t n)
{
    return *CombatantWordProperty(c, n);
}

// The byte counterpart of Word, with the same precondition on n. The value assigned is cut to 8
// bits, so 255 is the largest a case can set.
std::uint8_t& Byte(FCombatant& c, std::uint32_t n)
{
    return *CombatantByteProperty(c, n);
}

// The exchange the tests use: party slot 0 strikes enemy slot 3 with ability 0, every result untouched.
struct FExchange
{
    // The default seed of 1 serves the tests of steps that must not draw: they check that the seed
    // is still 1 afterwards.
    explicit FExchange(std::uint32_t seed = 1) : F(seed)
    {
        F.Place(0);
        F.Place(3);
        // The acting slot, the slot whose stats count and the slot whose gear counts are separate
        // indices. They start equal here; the gear tests move only GearAttacker or GearDefender to
        // another record.
        F->Attacker = F->StatAttacker = F->GearAttacker = 0;
        F->Defender = F->StatDefender = F->GearDefender = F->DefenderCopy = 3;
        F->ActionAbility = 0;
        // 255 marks a slot as having no result. A test can then tell a slot the strike left alone
        // from one that got result 0, which is a plain hit.
        F->ActionResult.fill(255);
    }

    // A and D look the slot up on each call, so they follow StatAttacker and StatDefender. After a
    // test changes one of these indices, the same call names another combatant; set up the old one
    // first.
    FCombatant& A() { return F->Combatants[F->StatAttacker]; }
    FCombatant& D() { return F->Combatants[F->StatDefender]; }
    // Slot 0 of the ability table, the one ActionAbility points at. Flags, element, formulas and
    // power set here are those of the strike under test.
    FAbilityRecord& Q() { return F->Abilities[0]; }

    // The dot reaches the fixture itself (Seed, Place, the switches), while the arrow reaches the
    // rules state under test (Strike, Combatants, ActionResult).
    FRulesFixture F;
};

// The plain blow: a sure hit of PowerA 50 and byte property 4 of 10 (attack 60) against byte property 7
// of 20 (defence 20), multiplier 20: v = 60 x 4 - 20 x 3 = 180 before the spread.
void ArrangePlainBlow(FExchange& x)
{
    x.A().PowerA() = 50;
    Byte(x.A(), 4) = 10;
    Byte(x.D(), 7) = 20;
    // Bit 15 makes the hit sure, so the roll takes no draw and the spread is the first one. A case
    // that clears the flags brings the hit roll's draws back in front of it.
    x.Q().Flags() = 0x8000;
    // Mask bit 7 selects PowerA alone as the stat that joins the base: 50 + 10 = 60.
    x.Q().StatMask() = 0x80;
    // The power is applied over 20, so 20 leaves v unchanged and 40 turns 180 into 360.
    x.Q().Power() = 20;
}

// The spread on v of at least 1 with the draw x.
std::int32_t AfterSpread(std::int32_t v, std::uint32_t x)
{
    // Below 10 the spread adds 0 or 1; from 10 on it adds 0 to v / 10 + 1. For v = 180 the modulus
    // is 18 + 2 = 20, so the result lies between 180 and 199. The caller must keep v at 1 or more,
    // because a v of 0 takes no draw at all.
    return v < 10 ? v + static_cast<std::int32_t>(x & 1) : v + static_cast<std::int32_t>(x % (v / 10 + 2));
}

// Runs whole strikes, each from a seed picked for its rolls, and checks result, amount and the
// number of draws together. The draw count matters as much as the amount: one draw too many or too
// few would shift each later roll that uses the same generator.
TEST(ActionStrikeTest, StrikesFromImmunityToTheCap)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FExchange&)> Arrange;
        std::function<bool(std::uint32_t seed)> Seed;
        // The result codes these cases expect in the defender's slot: 0 a hit, 2 healing, 4 no
        // effect and 5 a halved hit. An immune defender also gets 0, told apart only by its amount
        // of 0.
        std::uint8_t Result;
        std::int32_t Amount;
        std::uint32_t Draws;
    };
    // For cases whose outcome does not depend on the roll; SeedWhere then returns 1.
    const auto any = [](std::uint32_t) { return true; };
    const FCase cases[] = {
        {"v 0 after the defence: no spread draw, a hit deals 1", [](FExchange& x) { Byte(x.D(), 7) = 80; },
         any, 0, 1, 0},
        {"a strike without effect still draws the spread", [](FExchange& x) { x.Q().Flags() = 0x1000; }, any,
         4, 0, 1},
        {"a halved hit halves after the spread: (180 + 19) / 2",
         [](FExchange& x)
         {
             // The sure-hit flag must go, or the roll would end before it looks at gear-state bit
             // 0. With the bit set, a first roll under 95 halves. The spread comes next, 180 + 19
             // = 199, and only then the halving, which truncates to 99.
             x.Q().Flags() = 0;
             x.D().GearState() = 0x01;
         },
         [](std::uint32_t s) { return NthDraw(s, 1) % 100 < 95 && NthDraw(s, 2) % 20 == 19; }, 5, 99, 2},
        {"two hit-roll draws, then the spread", [](FExchange& x) { x.Q().Flags() = 0; },
         [](std::uint32_t s)
         { return NthDraw(s, 1) % 100 < 90 && NthDraw(s, 2) % 100 < 85 && NthDraw(s, 3) % 20 == 7; },
         0, 187, 3},
        {"a hit roll of 90 misses after one draw; the spread still draws",
         [](FExchange& x) { x.Q().Flags() = 0; }, [](std::uint32_t s) { return NthDraw(s, 1) % 100 == 90; },
         4, 0, 2},
        {"10,001 is capped at 9,999",
         [](FExchange& x)
         {
             // With v = 9,996 the spread's modulus is 999 + 2 = 1,001. A remainder of 5 gives
             // 10,001, which the cap brings down to 9,999.
             x.A().PowerA() = 196; // v = 196 x 4 x 255 / 20 = 9,996
             Byte(x.A(), 4) = 0;
             Byte(x.D(), 7) = 0;
             x.Q().Power() = 255;
         },
         [](std::uint32_t s) { return NthDraw(s, 1) % 1001 == 5; }, 0, 9999, 1},
        {"9,998 stays",
         [](FExchange& x)
         {
             // The same blow as in the case before with a remainder of 2: 9,998 lies under the cap
             // and must come through unchanged.
             x.A().PowerA() = 196;
             Byte(x.A(), 4) = 0;
             Byte(x.D(), 7) = 0;
             x.Q().Power() = 255;
         },
         [](std::uint32_t s) { return NthDraw(s, 1) % 1001 == 2; }, 0, 9998, 1},
        {"word property 21 bit 15 stops a physical strike without a draw",
         [](FExchange& x)
         {
             // With no sure-hit flag and gear-state bit 0 set, a hit roll would take a draw. The
             // expected count of 0 therefore shows that the immunity is decided before the roll,
             // not after it.
             x.Q().Flags() = 0;
             x.D().GearState() = 0x01;
             Word(x.D(), 21) = 0x8000;
         },
         any, 0, 0, 0},
        {"bit 14 stops an ether without a draw",
         [](FExchange& x)
         {
             // Bit 8 marks the ability as an ether and bit 15 keeps the hit sure. Word property 21
             // has one immunity bit for each sort of strike: 15 for the physical one and 14 for
             // the ether.
             x.Q().Flags() = 0x8100;
             Word(x.D(), 21) = 0x4000;
         },
         any, 0, 0, 0},
        {"bit 15 does not stop an ether: 60 x 5 - 20 x 4",
         [](FExchange& x)
         {
             x.Q().Flags() = 0x8100;
             // The physical immunity on an ether strike has no effect. An ether weighs attack by 5
             // and defence by 4: 300 - 80 = 220, modulus 24, and a remainder of 3 gives 223.
             Word(x.D(), 21) = 0x8000;
         },
         [](std::uint32_t s) { return NthDraw(s, 1) % 24 == 3; }, 0, 223, 1},
        {"an absorbed element heals: 42 x 4 - 60 = 108",
         [](FExchange& x)
         {
             x.Q().Element() = 0x01;
             // Bit 8 is the element's own bit in the resisting nibble, bit 3 the absorption. The
             // resistance still lowers the factor to 7 tenths, so attack 60 becomes 42 before the
             // formula. The spread's modulus is 108 / 10 + 2 = 12, and 108 + 5 = 113 is healed.
             Word(x.D(), 10) = 0x0108;
         },
         [](std::uint32_t s) { return NthDraw(s, 1) % 12 == 5; }, 2, 113, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case gets an exchange of its own, so no status, result or seed carries over from
        // the case before.
        FExchange x(SeedWhere(c.Seed));
        const std::uint32_t start = x.F.Seed;
        ArrangePlainBlow(x);
        // The case's changes come after the plain blow, since they override parts of it. In the
        // other order ArrangePlainBlow would write the flags, power and properties back.
        c.Arrange(x);
        x.F->Strike();
        EXPECT_EQ(x.F->ActionResult[3], c.Result);
        EXPECT_EQ(x.F->ActionAmount[3], c.Amount);
        EXPECT_EQ(DrawsBetween(start, x.F.Seed), c.Draws);
        // The attacker's slot must keep its 255: none of these strikes gives anything back to the
        // striker.
        EXPECT_EQ(x.F->ActionResult[0], 255);
        EXPECT_EQ(x.F->FaultCode, 0);
    }
}

// Follows one sure hit through the modifiers. The seed is the same for all cases, so each states
// only its value before the spread; the expected amount is worked out from the first draw of that
// seed.
TEST(ActionStrikeTest, BuffsElementsAndTheReleaseByteShapeTheValue)
{
    // What happens to the value after the spread: nothing, a division by 3 or a doubling. It has
    // to be kept apart from BeforeSpread, because (v + spread) / 3 is not the same as the spread
    // taken on v / 3.
    enum class EFinish
    {
        Plain,
        Third,
        Double
    };
    struct FCase
    {
        const char* Name;
        std::function<void(FExchange&)> Arrange;
        std::int32_t BeforeSpread;
        EFinish Finish;
        std::function<void(FExchange&)> Check;
    };
    // The buffs change the attack or defence before the weights 4 and 3. Attacker bit 3 gives 60 +
    // 12 = 72, so 72 x 4 - 60 = 228; defender bit 2 gives 24, so 240 - 72 = 168. Each step
    // truncates, so their order shows: 72 + 7 = 79, 79 - 15 = 64, 64 - 6 = 58. The cases put the
    // bits in word property 8 or 9, so both words stay covered.
    const FCase cases[] = {
        {"the plain blow", [](FExchange&) {}, 180, EFinish::Plain, nullptr},
        {"attacker bit 3: +1/5", [](FExchange& x) { Word(x.A(), 9) = 0x0008; }, 228, EFinish::Plain, nullptr},
        {"attacker bit 1: +1/10", [](FExchange& x) { Word(x.A(), 8) = 0x0002; }, 204, EFinish::Plain,
         nullptr},
        {"attacker bit 2: -1/5", [](FExchange& x) { Word(x.A(), 9) = 0x0004; }, 132, EFinish::Plain, nullptr},
        {"attacker bit 0: -1/10", [](FExchange& x) { Word(x.A(), 8) = 0x0001; }, 156, EFinish::Plain,
         nullptr},
        {"attacker bits 0-3 in order: 60, 72, 79, 64, 58", [](FExchange& x) { Word(x.A(), 9) = 0x000F; }, 172,
         EFinish::Plain, nullptr},
        {"defender bit 2: +1/5", [](FExchange& x) { Word(x.D(), 8) = 0x0004; }, 168, EFinish::Plain, nullptr},
        {"defender bit 0: +1/10", [](FExchange& x) { Word(x.D(), 9) = 0x0001; }, 174, EFinish::Plain,
         nullptr},
        {"defender bit 3: -1/5", [](FExchange& x) { Word(x.D(), 8) = 0x0008; }, 192, EFinish::Plain, nullptr},
        {"defender bit 1: -1/10", [](FExchange& x) { Word(x.D(), 9) = 0x0002; }, 186, EFinish::Plain,
         nullptr},
        {"element bit 5 weakens the defender's blows", [](FExchange& x) { x.Q().Element() = 0x20; }, 180,
         EFinish::Plain, [](FExchange& x) { EXPECT_EQ(x.D().StatusB(), 0x0080); }},
        {"element bit 4 breaks the guard at once: def 15", [](FExchange& x) { x.Q().Element() = 0x10; }, 195,
         EFinish::Plain, [](FExchange& x) { EXPECT_EQ(x.D().StatusB(), 0); }},
        {"word property 5 bit 6 keeps the guard",
         [](FExchange& x)
         {
             // Without the protection, element bit 4 would cut the defence to 15 and give 240 - 45
             // = 195. Word property 5 bit 6 keeps it at 20 and the value at 180.
             x.Q().Element() = 0x10;
             Word(x.D(), 5) = 0x0040;
         },
         180, EFinish::Plain, [](FExchange& x) { EXPECT_EQ(x.D().StatusB(), 0); }},
        {"element bit 4 with attacker bit 14 heals its EP",
         [](FExchange& x)
         {
             // The healing goes into the attacker's own slot 0 as result 3 with its own amount,
             // next to the defender's hit in slot 3. The blow itself still has the broken guard's
             // value, 195.
             x.Q().Element() = 0x10;
             Word(x.A(), 10) = 0x4000;
             x.A().EpMax() = 55;
         },
         195, EFinish::Plain,
         [](FExchange& x)
         {
             EXPECT_EQ(x.F->ActionResult[0], 3);
             EXPECT_EQ(x.F->ActionAmount[0], 10);
         }},
        {"with bits 14 and 12 the HP healing wins",
         [](FExchange& x)
         {
             x.Q().Element() = 0x10;
             // 0x5000 sets bits 14 and 12 together. There is only one result per slot, so the two
             // healings cannot both be recorded; result 2 with the HP amount must be the one that
             // stays.
             Word(x.A(), 11) = 0x5000;
             x.A().EpMax() = 55;
             x.A().HpMax = 123;
         },
         195, EFinish::Plain,
         [](FExchange& x)
         {
             EXPECT_EQ(x.F->ActionResult[0], 2);
             EXPECT_EQ(x.F->ActionAmount[0], 24);
         }},
        {"a weakened attacker: atk 45", [](FExchange& x) { x.A().StatusB() = 0x0080; }, 120, EFinish::Plain,
         [](FExchange& x) { EXPECT_EQ(x.A().StatusB(), 0); }},
        {"flag 10 fixes the multiplier at 20",
         [](FExchange& x)
         {
             // Bit 10 joins the sure hit of bit 15. Power 40 would double the value to 360, so the
             // expected 180 shows that the power is not read.
             x.Q().Flags() = 0x8400;
             x.Q().Power() = 40;
         },
         180, EFinish::Plain, nullptr},
        {"power 40 doubles", [](FExchange& x) { x.Q().Power() = 40; }, 360, EFinish::Plain, nullptr},
        {"formula 2 takes no multiplier: atk (10 + 50) x 40 / 20",
         [](FExchange& x)
         {
             // Formula 2 already has the power inside the attack: 60 x 40 / 20 = 120, and 120 x 4
             // - 60 = 420. Applied a second time, the multiplier would give 840.
             x.Q().Formula() = 2;
             x.Q().Power() = 40;
         },
         420, EFinish::Plain, nullptr},
        {"an ether's special result: a third",
         [](FExchange& x)
         {
             x.Q().Flags() = 0x8100;
             // SpecialResult is set by hand before the strike, so only its effect on the amount is
             // tested: the ether's 220 gets its spread first and is then divided by 3, truncating.
             x.F->SpecialResult = 1;
         },
         220, EFinish::Third, nullptr},
        {"release: 60 x 4 - 15 + 20 - 60", [](FExchange& x) { x.F.SetReleaseByte(1); }, 185, EFinish::Plain,
         nullptr},
        {"release: defender bit 9 is its +1/10",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             // Under the release byte the defender's +1/10 sits in bit 9. Defence 22 weighs 66, so
             // 245 - 66 = 179. The next case sets the old bit 0 and must stay at 185.
             Word(x.D(), 9) = 0x0200;
         },
         179, EFinish::Plain, nullptr},
        {"release: defender bit 0 is not",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             Word(x.D(), 9) = 0x0001;
         },
         185, EFinish::Plain, nullptr},
        {"release: a weakened attacker by bit 15",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             // The release byte moves the weakness from StatusB bit 7 to bit 15. Attack falls to
             // 45, and the amount taken off falls with it: 180 - 11 + 20 - 60 = 129. The 15 of the
             // plain case and the 11 here both fit a quarter of the attack, truncated.
             x.A().StatusB() = 0x8000;
         },
         129, EFinish::Plain, nullptr},
        {"release: flag 3 drops the defence and fixes 20",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             // Bit 3 stands beside the sure hit's bit 15. The defence's 60 falls away, leaving 240
             // - 15 + 20 = 245, and the power of 40 has no effect.
             x.Q().Flags() = 0x8008;
             x.Q().Power() = 40;
         },
         245, EFinish::Plain, nullptr},
        {"release: word property 11 bit 0 keeps the defence, atk 85",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             // The same bit that adds half the stats to the attack: 60 + 50 / 2 = 85. Then 340 -
             // 21 + 20 - 60 = 279, with the defence still counted and the power of 40 not doubling
             // anything.
             Word(x.A(), 11) = 0x0001;
             x.Q().Power() = 40;
         },
         279, EFinish::Plain, nullptr},
        {"release: an ether's special result doubles",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             x.Q().Flags() = 0x8100;
             // The same special result that divides by 3 without the release byte doubles with it.
             // The value before the spread is 225, and the doubling takes in the spread too.
             x.F->SpecialResult = 1;
         },
         300 - 15 + 20 - 80, EFinish::Double, nullptr},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x(4321);
        ArrangePlainBlow(x);
        c.Arrange(x);
        x.F->Strike();
        // The sure hit draws nothing, so the spread uses the first draw. It must be computed on
        // the value before the finish: the modulus for the ether's 220 is 24, and only the sum is
        // then divided or doubled.
        std::int32_t expected = AfterSpread(c.BeforeSpread, NthDraw(4321, 1));
        if (c.Finish == EFinish::Third)
            expected /= 3;
        if (c.Finish == EFinish::Double)
            expected *= 2;
        EXPECT_EQ(x.F->ActionResult[3], 0);
        EXPECT_EQ(x.F->ActionAmount[3], expected);
        // Comparing the seed itself, not just the amount, proves that exactly one draw was taken,
        // even where an extra one would not change the amount.
        EXPECT_EQ(x.F.Seed, SeedAfterDraws(4321, 1));
        EXPECT_EQ(x.F->FaultCode, 0);
        // Most cases pass nullptr, and calling an empty std::function would throw, so the check
        // must be tested first.
        if (c.Check)
            c.Check(x);
    }
}

// Ties the order of the draws to the amount: each of the four draws is restricted to its own role,
// so swapping two steps would change the result or the final seed.
TEST(ActionStrikeTest, TheDesperationDrawComesBetweenTheHitRollAndTheSpread)
{
    // Two members below a quarter (+200%), the third draw under 10 (x 3/2): 60 x 3 x 3/2 = 270;
    // v = 270 x 4 - 60 = 1,020, spread mod 104 from the fourth draw.
    const std::uint32_t seed = SeedWhere(
        [](std::uint32_t s)
        {
            // The first two draws pass both hit edges, 90 and 85, the third lands in the boost's
            // chance, and the fourth sets the spread to 50. The expected amount is then 1,020 + 50
            // = 1,070.
            return NthDraw(s, 1) % 100 < 90 && NthDraw(s, 2) % 100 < 85 && NthDraw(s, 3) % 100 < 10 &&
                   NthDraw(s, 4) % 104 == 50;
        });
    FExchange x(seed);
    ArrangePlainBlow(x);
    // Clears the sure hit of the plain blow. With it the roll would take no draw and the boost
    // would read the first draw instead of the third.
    x.Q().Flags() = 0;
    // The desperation cases strike with an attacker of kind 7.
    x.A().Kind = 7;
    for (std::uint8_t slot : {1, 2})
    {
        // 10 of 100 is below a quarter, so each of the two members adds the full attack once more:
        // 60 becomes 180.
        x.F.Place(slot).Hp = 10;
        x.F->Combatants[slot].HpMax = 100;
    }
    x.F->Strike();
    EXPECT_EQ(x.F->ActionResult[3], 0);
    EXPECT_EQ(x.F->ActionAmount[3], 1070);
    EXPECT_EQ(x.F.Seed, SeedAfterDraws(seed, 4));
}

// Calls HitRoll alone, on an ability without the plain blow's flags. The kinds it returns are not
// the strike's result codes: 1 is a hit, 2 halved, 3 no effect and 5 the special hit, where a
// whole strike records 0 for a hit, 5 for a halved one and 4 for no effect.
TEST(ActionStrikeTest, HitRollBranches)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FExchange&)> Arrange;
        // Only the draws a branch takes are fixed. Where the second is -1, the count in Draws must
        // show that the roll ended after the first.
        std::int32_t First; // r mod 100 of the draws (-1: any)
        std::int32_t Second;
        std::uint8_t Kind;
        std::uint32_t Draws;
    };
    // In the ordinary branch a first roll under 90 goes on and one from 90 misses; a second roll
    // under 85 hits and one from 85 halves. A modifier t shifts both edges: blinded is -50, giving
    // 40 and 35, keen eyes +30, giving 120 and 115, and both together -20. Each edge is tested on
    // either side, since an off-by-one shows nowhere else.
    const FCase cases[] = {
        {"flag 6 never hits a gear",
         [](FExchange& x)
         {
             // The sure-hit bit 15 is set as well, so the case also fixes the order: flag 6
             // against a gear is decided before the sure hit. The cases for flag 12, guard bit 8
             // and flag 9 set bit 15 for the same purpose.
             x.Q().Flags() = 0x8040;
             x.F.SetInGear(3, true);
         },
         -1, -1, 3, 0},
        {"flag 6 against a defender on foot", [](FExchange& x) { x.Q().Flags() = 0x8040; }, -1, -1, 1, 0},
        {"a sure hit by flag 15", [](FExchange& x) { x.Q().Flags() = 0x8000; }, -1, -1, 1, 0},
        {"a sure hit on Status bit 13", [](FExchange& x) { x.D().Status() = 0x2000; }, -1, -1, 1, 0},
        {"a sure hit on StatusB bit 12", [](FExchange& x) { x.D().StatusB() = 0x1000; }, -1, -1, 1, 0},
        {"the special hit", [](FExchange& x) { x.Q().Flags() = 0x0002; }, -1, -1, 5, 0},
        {"flag 12 has no effect", [](FExchange& x) { x.Q().Flags() = 0x9000; }, -1, -1, 3, 0},
        {"guard bit 8 has no effect",
         [](FExchange& x)
         {
             Word(x.D(), 7) = 0x0100;
             x.Q().Flags() = 0x8000;
         },
         -1, -1, 3, 0},
        {"flag 9 against word 21 bit 3",
         [](FExchange& x)
         {
             x.Q().Flags() = 0x8200;
             Word(x.D(), 21) = 0x0008;
         },
         -1, -1, 3, 0},
        {"flag 9 against a defender on foot", [](FExchange& x) { x.Q().Flags() = 0x8200; }, -1, -1, 1, 0},
        {"gear-state bit 0: 94 halves", [](FExchange& x) { x.D().GearState() = 0x01; }, 94, -1, 2, 1},
        {"gear-state bit 0: 95 hits", [](FExchange& x) { x.D().GearState() = 0x01; }, 95, -1, 1, 1},
        {"89 then 85 halves", nullptr, 89, 85, 2, 2},
        {"89 then 84 hits", nullptr, 89, 84, 1, 2},
        {"90 misses after one draw", nullptr, 90, -1, 3, 1},
        {"a blinded attacker: 40 misses", [](FExchange& x) { x.A().Status() = 0x0400; }, 40, -1, 3, 1},
        {"a blinded attacker: 39 rolls again", [](FExchange& x) { x.A().Status() = 0x0400; }, 39, 35, 2, 2},
        {"keen eyes: 99 rolls again, 99 - 0 < 115 hits", [](FExchange& x) { Word(x.A(), 6) = 0x1000; }, 99,
         99, 1, 2},
        {"keen but blinded: t -20, 70 misses",
         [](FExchange& x)
         {
             // Both modifiers apply and add up: +30 - 50 = -20. The first edge becomes 70, so a
             // roll of 70 is the lowest that misses.
             Word(x.A(), 7) = 0x1000;
             x.A().Status() = 0x0400;
         },
         70, -1, 3, 1},
        {"evasive defender: t -50, 40 misses", [](FExchange& x) { Word(x.D(), 6) = 0x0800; }, 40, -1, 3, 1},
        {"guard bit 5: 49 hits", [](FExchange& x) { Word(x.D(), 6) = 0x0020; }, 49, -1, 1, 1},
        {"guard bit 5: 50 has no effect", [](FExchange& x) { Word(x.D(), 6) = 0x0020; }, 50, -1, 3, 1},
        {"guard bit 6: 50 halves", [](FExchange& x) { Word(x.D(), 7) = 0x0040; }, 50, -1, 2, 1},
        {"guard bit 6: 49 hits", [](FExchange& x) { Word(x.D(), 7) = 0x0040; }, 49, -1, 1, 1},
        {"a negative edge: 29 + 60 rolls again, 25 + 60 halves", [](FExchange& x) { x.Q().SetHitBonus(-60); },
         29, 25, 2, 2},
        {"a negative edge: 30 + 60 misses", [](FExchange& x) { x.Q().SetHitBonus(-60); }, 30, -1, 3, 1},
        {"the edge 30 - 10 + 5 = 25: 99 - 25 rolls again, no halving",
         [](FExchange& x)
         {
             // The edge is the attacker's byte property 11 less the defender's 12 plus the
             // ability's bonus, and it is taken from the roll. 99 - 25 = 74 lies under both 90 and
             // 85, so even the highest roll hits in full.
             Byte(x.A(), 11) = 30;
             Byte(x.D(), 12) = 10;
             x.Q().SetHitBonus(5);
         },
         99, 99, 1, 2},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x(SeedRolling(c.First, c.Second));
        const std::uint32_t start = x.F.Seed;
        if (c.Arrange)
            c.Arrange(x);
        EXPECT_EQ(x.F->HitRoll(), c.Kind);
        EXPECT_EQ(DrawsBetween(start, x.F.Seed), c.Draws);
        EXPECT_EQ(x.F->NoAmmunition, 0);
        EXPECT_EQ(x.F->FaultCode, 0);
    }
}

// Kind 4 marks the user of ammunition. Bit 7 of the mask asks for the primary item and bit 4 for
// the secondary, and the ability is a sure hit, so only the ammunition can turn the kind from 1 to
// 3.
TEST(ActionStrikeTest, HitRollOfAnAmmunitionUser)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t StatMask;
        std::uint8_t Primary;
        std::uint8_t Secondary;
        std::uint8_t Kind;
        std::uint8_t NoAmmunition;
        std::uint8_t Fault;
    };
    // Only item 50 has stock. With mask 0x80 an empty secondary must not matter, while 0x90 makes
    // it spoil the strike. An item past the table counts as having none and also leaves fault 12;
    // with mask 0 the items are not looked up, so item 0 causes neither.
    const FCase cases[] = {
        {"a loaded primary", 0x80, 50, 0, 1, 0, 0},
        {"an empty primary", 0x80, 51, 0, 3, 1, 0},
        {"the secondary unasked", 0x80, 50, 51, 1, 0, 0},
        {"an empty secondary", 0x90, 50, 51, 3, 1, 0},
        {"an item past the stock table", 0x80, 210, 0, 3, 1, 12},
        {"no ammunition asked", 0x00, 0, 0, 1, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x;
        // A failed set-up must end the test here, since each loaded case relies on this stock.
        ASSERT_TRUE(SetItemStock(x.F.Game, 50, 5));
        x.A().Kind = 4;
        x.A().AmmoPrimary() = c.Primary;
        x.A().AmmoSecondary() = c.Secondary;
        x.Q().Flags() = 0x8000;
        x.Q().StatMask() = c.StatMask;
        EXPECT_EQ(x.F->HitRoll(), c.Kind);
        EXPECT_EQ(x.F->NoAmmunition, c.NoAmmunition);
        EXPECT_EQ(x.F->FaultCode, c.Fault);
        // The ammunition test and the sure hit are both decided without a draw, so the seed must
        // still be the default 1.
        EXPECT_EQ(x.F.Seed, 1u);
    }
}

// Tests AttackPower by itself, with powers that add up to distinct sums: 0xF0 gives 150 plus the
// base 12, and 0xA0 gives 10 + 40 + 12 = 62. A wrong stat, base or order of truncation therefore
// shows in the number.
TEST(ActionStrikeTest, AttackPowerFormulas)
{
    // PowerA-D 10, 20, 40, 80; byte property 4 (the physical base) 12, byte property 9 (the ether base) 30.
    struct FCase
    {
        const char* Name;
        std::function<void(FExchange&)> Arrange;
        std::uint32_t Power;
        std::uint8_t Fault;
    };
    // The power of 30 matters to formula 2 only, where it stands over 20. Formulas 0 and 1 must
    // give the same values whatever it is.
    const auto formula = [](FExchange& x, std::uint8_t f, std::uint8_t mask, std::uint8_t power = 30)
    {
        x.Q().Formula() = f;
        x.Q().StatMask() = mask;
        x.Q().Power() = power;
    };
    const FCase cases[] = {
        {"0: every stat and the base", [&](FExchange& x) { formula(x, 0, 0xF0); }, 162, 0},
        {"0: PowerA and PowerC", [&](FExchange& x) { formula(x, 0, 0xA0); }, 62, 0},
        {"0: mask bit 3 is fault 1", [&](FExchange& x) { formula(x, 0, 0x08); }, 12, 1},
        {"0: word 7 bit 13, n 5",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             // n scales the base in quarters and leaves the stat alone; 4 is the neutral value.
             // Here 12 x 5 / 4 = 15, plus 10 is 25; with n 3 the base falls to 9 and the sum to
             // 19.
             Word(x.A(), 7) = 0x2000;
         },
         25, 0},
        {"0: Status bit 9, n 3",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             x.A().Status() = 0x0200;
         },
         19, 0},
        {"0: the last stand at 35 of 100, n 11",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             // The last stand raises n as HP falls. 35 holds three whole tenths of 100, and 14 - 3
             // = 11, so the base is 12 x 11 / 4 = 33 and the attack 43.
             Word(x.A(), 6) = 0x0400;
             x.A().Hp = 35;
             x.A().HpMax = 100;
         },
         43, 0},
        {"0: the last stand below 10 HP at most, n 15",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             Word(x.A(), 6) = 0x0400;
             x.A().Hp = 9;
             // A tenth of 9 truncates to 0 and cannot serve as a divisor, so this range has a
             // fixed n of 15: 12 x 15 / 4 + 10 = 55.
             x.A().HpMax = 9;
         },
         55, 0},
        {"0: the last stand's n kept in a byte, -986 is 38",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             Word(x.A(), 6) = 0x0400;
             // HP far above the maximum drives n below zero: 14 - 1000 / 1 = -986. Kept in 8 bits
             // that is -986 + 1024 = 38, so the base becomes 12 x 38 / 4 = 114 and the attack 124.
             // A wider n would change this value.
             x.A().Hp = 1000;
             x.A().HpMax = 10;
         },
         124, 0},
        {"0: word 10 bit 0 adds half the stats",
         [&](FExchange& x)
         {
             formula(x, 0, 0xF0);
             // Half of the selected stats is added, not half of the base: 162 + 150 / 2 = 237.
             Word(x.A(), 10) = 0x0001;
         },
         237, 0},
        {"0: flag 5 drops the base",
         [&](FExchange& x)
         {
             formula(x, 0, 0xF0);
             x.Q().Flags() = 0x0020;
         },
         150, 0},
        {"1: the ether base", [&](FExchange& x) { formula(x, 1, 0xF0); }, 30, 0},
        {"1: an ether with word 9 bit 15, n 5",
         [&](FExchange& x)
         {
             formula(x, 1, 0);
             x.Q().Flags() = 0x0100;
             Word(x.A(), 9) = 0x8000;
         },
         37, 0},
        {"1: an ether with StatusB bit 10, n 3",
         [&](FExchange& x)
         {
             formula(x, 1, 0);
             x.Q().Flags() = 0x0100;
             x.A().StatusB() = 0x0400;
         },
         22, 0},
        {"1: an ether doubled by word 8 bit 13",
         [&](FExchange& x)
         {
             formula(x, 1, 0);
             x.Q().Flags() = 0x0100;
             Word(x.A(), 8) = 0x2000;
         },
         60, 0},
        {"2: (12 + 10) x 30 / 20", [&](FExchange& x) { formula(x, 2, 0x80); }, 33, 0},
        {"2: an ammunition user's stats x 6/10",
         [&](FExchange& x)
         {
             formula(x, 2, 0x80);
             // Only the stat is reduced, not the base: 10 x 6 / 10 = 6, then (12 + 6) x 30 / 20 =
             // 27.
             x.A().Kind = 4;
         },
         27, 0},
        {"2: an ether, 30 x 30 / 20",
         [&](FExchange& x)
         {
             formula(x, 2, 0x80);
             x.Q().Flags() = 0x0100;
         },
         45, 0},
        {"2: mask bit 3 is fault 1", [&](FExchange& x) { formula(x, 2, 0x88); }, 33, 1},
        {"2 release: (floor(660 x 26,215 / 65,536) + 30) / 8",
         [&](FExchange& x)
         {
             formula(x, 2, 0x80);
             // B is 12 + 10 = 22, and 22 x 30 = 660. The product with 26,215 / 65,536 truncates to
             // 264, then (264 + 30) / 8 = 36. Each truncation counts, so the steps cannot be
             // merged into one fraction.
             x.F.SetReleaseByte(1);
         },
         36, 0},
        {"2 release: flag 13 takes the ether base, B 42",
         [&](FExchange& x)
         {
             formula(x, 2, 0x80);
             x.F.SetReleaseByte(1);
             // B is 42, the physical base 12 plus the ether base 30, with the stat of 10 left out:
             // 1,260 scales to 504, and (504 + 30) / 8 = 66.
             x.Q().Flags() = 0x2000;
         },
         66, 0},
        {"2 release: an ether, B 30",
         [&](FExchange& x)
         {
             // Mask bit 3 is set on purpose. For a physical strike it is fault 1, but an ether
             // takes its base without the mask, so no fault is expected.
             formula(x, 2, 0x88);
             x.F.SetReleaseByte(1);
             x.Q().Flags() = 0x0100;
         },
         48, 0},
        {"3 is fault 2", [&](FExchange& x) { formula(x, 3, 0xF0); }, 0, 2},
        {"an ammunition user against word 23 bit 5",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             x.A().Kind = 4;
             // Word property 23 holds the defender's weaknesses. Bit 5 adds a quarter, 22 to 27;
             // with bit 6 as well it is a half, 33.
             Word(x.D(), 23) = 0x0020;
         },
         27, 0},
        {"and bits 5 and 6",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             x.A().Kind = 4;
             Word(x.D(), 23) = 0x0060;
         },
         33, 0},
        {"element bit 5 against word 23 bit 5",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             x.Q().Element() = 0x20;
             Word(x.D(), 23) = 0x0020;
         },
         27, 0},
        {"kind 8's ether by its byte property 23",
         [&](FExchange& x)
         {
             formula(x, 1, 0);
             x.Q().Flags() = 0x0100;
             x.A().Kind = 8;
             // The byte property takes the place of the usual n of 4: 30 x 6 / 4 = 45.
             Byte(x.A(), 23) = 6;
         },
         45, 0},
        {"kind 10: +1/5",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             x.A().Kind = 10;
         },
         26, 0},
        {"element bit 4 against word 23 bit 4: twice +1/4",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             // The two quarters are added one after the other, each truncated: 22 + 5 = 27, then
             // 27 + 6 = 33.
             x.Q().Element() = 0x10;
             Word(x.D(), 23) = 0x0010;
         },
         33, 0},
        {"an enemy attacker of kind 10 gains nothing",
         [&](FExchange& x)
         {
             formula(x, 0, 0x80);
             // The copy must be made before the indices move, because A() reads StatAttacker. Slot
             // 4 then has the same stats as slot 0, and only the slot differs from the case of
             // kind 10 before it, so the missing fifth must come from the enemy side.
             x.F.Place(4) = x.A();
             x.F->Combatants[4].Kind = 10;
             x.F->Attacker = x.F->StatAttacker = x.F->GearAttacker = 4;
         },
         22, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x;
        x.A().PowerA() = 10;
        x.A().PowerB() = 20;
        x.A().PowerC() = 40;
        x.A().PowerD() = 80;
        Byte(x.A(), 4) = 12;
        Byte(x.A(), 9) = 30;
        // The stats above are defaults, so the case's changes have to come last.
        c.Arrange(x);
        EXPECT_EQ(x.F->AttackPower(), c.Power);
        // A fault does not always empty the result: a bad mask bit keeps the sum of the good
        // parts, while an unknown formula gives 0.
        EXPECT_EQ(x.F->FaultCode, c.Fault);
        EXPECT_EQ(x.F.Seed, 1u);
    }
}

// Separates the record that fights from the record that supplies the gear. The two are different
// slots here, so a value read from the wrong one cannot match by chance.
TEST(ActionStrikeTest, AttackPowerInAGear)
{
    // The attacker's slot 0 fights through the gear record of slot 1: byte property 20 the first stat,
    // GearPowerB the second, byte properties 3 x 2 the base.
    struct FCase
    {
        const char* Name;
        std::uint8_t Mask;
        std::uint8_t Base2;
        std::uint8_t Base3;
        std::uint16_t Word18;
        std::uint16_t Word15;
        bool PowerLoss;
        std::uint32_t Power;
        std::uint8_t Fault;
    };
    // L is byte property 3. Word 18 bit 12 adds 2 to it, and the power loss, word 15 bit 2, takes
    // 2 away, but only with its battle switch on; at L 2 that leaves a base of 0 and just
    // GearPowerB. In the 16-bit case L is 257, so L itself is not cut to a byte: 257 x 255 + 1 =
    // 65,536, which wraps to 0.
    const FCase cases[] = {
        {"5 x 10 and GearPowerB", 0x40, 10, 5, 0, 0, false, 57, 0},
        {"word 18 bit 12 adds 2 to L", 0x40, 10, 5, 0x1000, 0, false, 77, 0},
        {"the power loss: (5 - 2) x 10", 0x40, 10, 5, 0, 0x0004, true, 37, 0},
        {"the power loss at L 2: none", 0x40, 10, 2, 0, 0x0004, true, 7, 0},
        {"the power loss needs its switch", 0x40, 10, 5, 0, 0x0004, false, 57, 0},
        {"formula 0 keeps 16 bits: 257 x 255 + 1", 0x80, 255, 255, 0x1000, 0, false, 0, 0},
        {"mask bit 4 names no gear stat: fault 1", 0x10, 10, 5, 0, 0, false, 50, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x;
        FCombatant& gear = x.F.Place(1);
        // Only the gear index moves. SetInGear on slot 0 is what makes the formula use it.
        x.F->GearAttacker = 1;
        x.F.SetInGear(0, true);
        x.A().PowerB() = 99; // the on-foot stats stay out
        Byte(x.A(), 4) = 99;
        Byte(gear, 20) = 1;
        gear.GearPowerB() = 7;
        Byte(gear, 2) = c.Base2;
        Byte(gear, 3) = c.Base3;
        Word(gear, 18) = c.Word18;
        Word(gear, 15) = c.Word15;
        x.F.SetBattleSwitch(BattleFix::GearPowerLoss, c.PowerLoss ? 1 : 0);
        x.Q().StatMask() = c.Mask;
        EXPECT_EQ(x.F->AttackPower(), c.Power);
        EXPECT_EQ(x.F->FaultCode, c.Fault);
    }
}

// Tests DefencePower by itself. Formula 0 adds a part c, byte property 7, and a part f, byte
// property 5; formula 1 takes byte property 10 as c, and formula 2 is byte property 7 alone.
// Modifiers touch only one of the parts, so the sum shows which.
TEST(ActionStrikeTest, DefencePowerFormulas)
{
    // The defender's byte properties 7, 5 and 10: 20, 30 and 40.
    struct FCase
    {
        const char* Name;
        std::function<void(FExchange&)> Arrange;
        std::uint32_t Defence;
        std::uint8_t Fault;
    };
    // Assigns the whole flag word, so it must come before any other flag a case wants to add.
    const auto ether = [](FExchange& x) { x.Q().Flags() = 0x0100; };
    const FCase cases[] = {
        {"0: 20 + 30", nullptr, 50, 0},
        {"1: 40", [](FExchange& x) { x.Q().DefenceFormula() = 1; }, 40, 0},
        {"2: 20", [](FExchange& x) { x.Q().DefenceFormula() = 2; }, 20, 0},
        {"3 is fault 2", [](FExchange& x) { x.Q().DefenceFormula() = 3; }, 0, 2},
        {"guard word 6 bit 8: f 45", [](FExchange& x) { Word(x.D(), 6) = 0x0100; }, 65, 0},
        {"bit 8 does not count with the defence-up switch",
         [](FExchange& x)
         {
             Word(x.D(), 6) = 0x0100;
             // The switch changes which guard bit raises f: 14 in place of 8. Each bit is tested
             // with the switch on, once without effect and once with f at 45.
             x.F.SetBattleSwitch(BattleFix::DefUpOnFoot, 1);
         },
         50, 0},
        {"bit 14 does with it",
         [](FExchange& x)
         {
             Word(x.D(), 7) = 0x4000;
             x.F.SetBattleSwitch(BattleFix::DefUpOnFoot, 1);
         },
         65, 0},
        {"Status bit 8 alone changes nothing", [](FExchange& x) { x.D().Status() = 0x0100; }, 50, 0},
        {"with the defence-down switch: f 20",
         [](FExchange& x)
         {
             x.D().Status() = 0x0100;
             // Status bit 8 needs the switch to count. It leaves two thirds of f: 30 becomes 20,
             // and 20 + 20 = 40.
             x.F.SetBattleSwitch(BattleFix::DefDownOnFoot, 1);
         },
         40, 0},
        {"an ether's c by word 9 bit 14",
         [&](FExchange& x)
         {
             ether(x);
             x.Q().DefenceFormula() = 1;
             Word(x.D(), 9) = 0x4000;
         },
         60, 0},
        {"an ether leaves f",
         [&](FExchange& x)
         {
             ether(x);
             Word(x.D(), 6) = 0x0100;
         },
         50, 0},
        {"release, an ether: n 6",
         [&](FExchange& x)
         {
             ether(x);
             x.F.SetReleaseByte(1);
             x.Q().DefenceFormula() = 1;
             // Under the release byte c is scaled by n quarters, starting from 4. Word bit 14
             // raises n to 6 and StatusB bit 9 takes 2 off, so 40 becomes 60, 40 with both, or 20
             // with the second alone.
             Word(x.D(), 8) = 0x4000;
         },
         60, 0},
        {"release, an ether: n 6 - 2",
         [&](FExchange& x)
         {
             ether(x);
             x.F.SetReleaseByte(1);
             x.Q().DefenceFormula() = 1;
             Word(x.D(), 8) = 0x4000;
             x.D().StatusB() = 0x0200;
         },
         40, 0},
        {"release, an ether: n 4 - 2",
         [&](FExchange& x)
         {
             ether(x);
             x.F.SetReleaseByte(1);
             x.Q().DefenceFormula() = 1;
             x.D().StatusB() = 0x0200;
         },
         20, 0},
        {"release: n 6, f 45",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             Word(x.D(), 7) = 0x4000;
         },
         65, 0},
        {"release: Status bit 6, n 2, f 15",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             x.D().Status() = 0x0040;
         },
         35, 0},
        {"release: n 6 and bit 8, f 67",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             // 0x4100 sets bits 14 and 8. Under the release byte both count, one after the other:
             // 30 x 6 / 4 = 45, then 45 x 3 / 2 = 67, truncated. The defence-down switch comes
             // last, 67 x 2 / 3 = 44, which gives the 64 of the next case.
             Word(x.D(), 6) = 0x4100;
         },
         87, 0},
        {"release: the defence-down switch after both",
         [](FExchange& x)
         {
             x.F.SetReleaseByte(1);
             Word(x.D(), 6) = 0x4100;
             x.D().Status() = 0x0100;
             x.F.SetBattleSwitch(BattleFix::DefDownOnFoot, 1);
         },
         64, 0},
        {"two fallen, HitFlags bit 2: 50 x 2 / 4", [](FExchange& x) { x.D().HitFlags() = 0x0004; }, 25, 0},
        {"two fallen, HitFlags bit 1: 50 x 4 / 2", [](FExchange& x) { x.D().HitFlags() = 0x0002; }, 100, 0},
        {"two fallen, bits 2 and 1 in turn", [](FExchange& x) { x.D().HitFlags() = 0x0006; }, 50, 0},
        {"two fallen, an ether: bit 2 does not count",
         [&](FExchange& x)
         {
             ether(x);
             x.Q().DefenceFormula() = 1;
             x.D().HitFlags() = 0x0004;
         },
         40, 0},
        {"two fallen, an ether: bit 0 does",
         [&](FExchange& x)
         {
             ether(x);
             // Each sort of strike has its own HitFlags bits. Bit 2 belongs to the physical one
             // and does nothing here, while bit 0 raises the ether's 40 to 40 x 4 / 2 = 80.
             x.Q().DefenceFormula() = 1;
             x.D().HitFlags() = 0x0001;
         },
         80, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x;
        Byte(x.D(), 7) = 20;
        Byte(x.D(), 5) = 30;
        Byte(x.D(), 10) = 40;
        // The name is part of the set-up: a case that needs fallen members must begin with these
        // words, and renaming it takes them away. With two fallen, 50 x 2 / 4 = 25 and 50 x 4 / 2
        // = 100.
        const bool fallen = std::string_view(c.Name).starts_with("two fallen");
        if (fallen)
            for (std::uint8_t slot : {1, 2})
                x.F.Place(slot).Status() = 0x8000;
        if (c.Arrange)
            c.Arrange(x);
        EXPECT_EQ(x.F->DefencePower(), c.Defence);
        EXPECT_EQ(x.F->FaultCode, c.Fault);
    }
}

// Gives the defender on-foot values and modifiers that would all change the number if they were
// read, then checks that only the gear's word counts for formulas 0 and 2.
TEST(ActionStrikeTest, DefencePowerInAGear)
{
    // Slot 3 fights through the gear record of slot 4: word property 13 is its defence; c stays the
    // defender's own byte property 10, and the fallen members do not weigh on a gear.
    struct FCase
    {
        const char* Name;
        std::uint8_t Formula;
        std::uint8_t Release;
        std::uint16_t GearWord17;
        std::uint32_t Defence;
    };
    // Bit 13 of the gear's word 17 is set both with and without the release byte: it must be
    // ignored in the first case and halve 100 to 50 in the third.
    const FCase cases[] = {
        {"0: word 13 alone", 0, 0, 0x2000, 100},
        {"1: the defender's c", 1, 0, 0, 40},
        {"release: word 17 bit 13 halves", 0, 1, 0x2000, 50},
        {"release without the bit", 2, 1, 0, 100},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x;
        FCombatant& gear = x.F.Place(4);
        x.F->GearDefender = 4;
        x.F.SetInGear(3, true);
        x.F.Place(1).Status() = 0x8000;
        Byte(x.D(), 7) = 20;
        Byte(x.D(), 5) = 30;
        Byte(x.D(), 10) = 40;
        // Guard bit 8, the HitFlags bits and the fallen member above are decoys: on foot they
        // would change the defence, in a gear they must not.
        Word(x.D(), 6) = 0x0100;
        x.D().HitFlags() = 0x0007;
        Word(gear, 13) = 100;
        Word(gear, 17) = c.GearWord17;
        x.F.SetReleaseByte(c.Release);
        x.Q().DefenceFormula() = c.Formula;
        EXPECT_EQ(x.F->DefencePower(), c.Defence);
        EXPECT_EQ(x.F->FaultCode, 0);
    }
}

// ApplyElements scales an attack by F tenths, with 10 as neutral. Working on a round 100 makes
// each expected attack ten times F, so the parts can be read off directly.
TEST(ActionStrikeTest, ElementFactors)
{
    // Attack 100 and defence 50 against the factor F / 10.
    struct FCase
    {
        const char* Name;
        std::function<void(FExchange&)> Arrange;
        std::uint32_t Attack;
        std::uint32_t Defence;
        std::uint8_t Kind;
    };
    const auto element = [](FExchange& x, std::uint8_t e) { x.Q().Element() = e; };
    // A weakness adds 5, its bit 6 another 3, and the attacker's own matching element 2: all
    // together 10 + 5 + 3 + 2 = 20. A resistance takes 3 and an opposite element adds 3. The
    // defender's words 10 and 11 hold V in the low byte and N in bits 8 to 11.
    const FCase cases[] = {
        {"no element", nullptr, 100, 50, 1},
        {"a weakness: 15",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 23) = 0x0001;
         },
         150, 50, 1},
        {"a weakness with bit 6: 18",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 23) = 0x0041;
         },
         180, 50, 1},
        {"the attacker's element too: 17",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 23) = 0x0001;
             Word(x.A(), 10) = 0x1000;
         },
         170, 50, 1},
        {"and bit 6: 20",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 23) = 0x0041;
             Word(x.A(), 11) = 0x1000;
         },
         200, 50, 1},
        {"no element of its own: the attacker's",
         [](FExchange& x)
         {
             Word(x.D(), 23) = 0x0001;
             Word(x.A(), 10) = 0x1000;
         },
         170, 50, 1},
        {"attacker words below 0x1000 give none",
         [](FExchange& x)
         {
             Word(x.D(), 23) = 0x00FF;
             // The attacker's own elements are in the top nibble of words 10 and 11. 0x0FFF fills
             // all bits below it, so the full set of weaknesses in word 23 still finds no element
             // to meet.
             Word(x.A(), 10) = 0x0FFF;
         },
         100, 50, 1},
        {"a resistance: 7",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 10) = 0x0100;
         },
         70, 50, 1},
        {"resisted twice by V bit 1: 4",
         [&](FExchange& x)
         {
             element(x, 1);
             // N holds element 1 and V bit 1 takes the resistance a second time: 10 - 3 - 3 = 4.
             Word(x.D(), 11) = 0x0102;
         },
         40, 50, 1},
        {"V bit 2 takes 3 from a blow",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 10) = 0x0104;
         },
         70, 50, 1},
        {"V bit 2 takes 6 from an ether",
         [&](FExchange& x)
         {
             element(x, 1);
             x.Q().Flags() = 0x0100;
             Word(x.D(), 10) = 0x0104;
         },
         40, 50, 1},
        {"an ether resisted twice by 6: F -2 counts as 1",
         [&](FExchange& x)
         {
             element(x, 1);
             x.Q().Flags() = 0x0100;
             // V bits 1 and 2 together: an ether loses 6 twice, 10 - 12 = -2. F has a floor of 1,
             // so the attack keeps a tenth and becomes 10, not 0 or a huge unsigned value.
             Word(x.D(), 10) = 0x0106;
         },
         10, 50, 1},
        {"absorbed: V bit 3",
         [&](FExchange& x)
         {
             element(x, 1);
             // Absorption changes the kind to 4 but still lowers the attack to 70; the strike uses
             // that value as the amount healed.
             Word(x.D(), 10) = 0x0108;
         },
         70, 50, 4},
        {"bit 3 without the element's nibble absorbs nothing",
         [&](FExchange& x)
         {
             element(x, 2);
             // The element is 2 and N holds only 1, so bit 3 has nothing to absorb. As 1 is the
             // opposite of 2, the factor rises to 13 instead.
             Word(x.D(), 10) = 0x0108;
         },
         130, 50, 1},
        {"the opposite of 1 is N bit 1",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 10) = 0x0200;
         },
         130, 50, 1},
        {"the opposite of 4 is N bit 3",
         [&](FExchange& x)
         {
             element(x, 4);
             Word(x.D(), 10) = 0x0800;
         },
         130, 50, 1},
        {"the opposite of 8 is N bit 2",
         [&](FExchange& x)
         {
             element(x, 8);
             Word(x.D(), 10) = 0x0400;
         },
         130, 50, 1},
        {"two elements have no opposite",
         [&](FExchange& x)
         {
             element(x, 3);
             Word(x.D(), 10) = 0x0400;
         },
         100, 50, 1},
        {"V >> 4 counts only under the release byte",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 10) = 0x0020;
         },
         100, 50, 1},
        {"release: V >> 4 holds the opposite",
         [&](FExchange& x)
         {
             element(x, 1);
             // With the release byte, bits 4 to 7 of the word are matched against elements as
             // well: 0x20 >> 4 is 2, the opposite of 1, so F is 13. The case before shows the same
             // bits ignored without it.
             Word(x.D(), 10) = 0x0020;
             x.F.SetReleaseByte(1);
         },
         130, 50, 1},
        {"release: word 8 bit 11 raises the defence",
         [&](FExchange& x)
         {
             element(x, 1);
             // These stance bits change the defence by a fifth, 50 to 60 or 40, and only when the
             // strike has an element.
             Word(x.D(), 8) = 0x0800;
             x.F.SetReleaseByte(1);
         },
         100, 60, 1},
        {"release: bit 10 lowers it",
         [&](FExchange& x)
         {
             element(x, 1);
             Word(x.D(), 8) = 0x0400;
             x.F.SetReleaseByte(1);
         },
         100, 40, 1},
        {"release: no element, no stance",
         [](FExchange& x)
         {
             Word(x.D(), 8) = 0x0400;
             x.F.SetReleaseByte(1);
         },
         100, 50, 1},
        {"HitFlags bit 4 on both sides",
         [](FExchange& x)
         {
             x.A().HitFlags() = 0x0010;
             x.D().HitFlags() = 0x0010;
         },
         120, 60, 1},
        {"in gears: the gear records' words 19 and 20",
         [&](FExchange& x)
         {
             x.F.Place(1);
             x.F.Place(4);
             x.F->GearAttacker = 1;
             x.F->GearDefender = 4;
             x.F.SetInGear(0, true);
             x.F.SetInGear(3, true);
             Word(x.A(), 10) = 0x2000; // the on-foot words stay out
             Word(x.D(), 10) = 0x0100;
             // In a gear the attacker's element comes from word 20 of its gear record and the
             // defender's N from word 19 of its own, but the weakness in word 23 is still read
             // from the defender itself. 10 + 5 + 2 + 3 = 20 needs all three to be right.
             Word(x.F->Combatants[1], 20) = 0x1000;
             Word(x.D(), 23) = 0x0001;
             Word(x.F->Combatants[4], 19) = 0x0200;
         },
         200, 50, 1},
        {"release in a gear: the gear's word 17 bits 8 and 14",
         [&](FExchange& x)
         {
             element(x, 1);
             x.F.Place(4);
             x.F->GearDefender = 4;
             x.F.SetInGear(3, true);
             // The on-foot bit would raise the defence to 60. The expected 40 shows that word 17
             // bit 14 of the gear is read in its place.
             Word(x.D(), 8) = 0x0800;
             Word(x.F->Combatants[4], 17) = 0x4000;
             x.F.SetReleaseByte(1);
         },
         100, 40, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x;
        if (c.Arrange)
            c.Arrange(x);
        std::uint32_t attack = 100;
        std::uint32_t defence = 50;
        std::uint8_t kind = 1;
        // All three arguments are changed in place, so they start afresh in each case, with kind
        // 1, a hit.
        x.F->ApplyElements(attack, defence, kind);
        EXPECT_EQ(attack, c.Attack);
        EXPECT_EQ(defence, c.Defence);
        EXPECT_EQ(kind, c.Kind);
        EXPECT_EQ(x.F.Seed, 1u);
    }
}

// Checks the boost with the two other party members in varied states. The draw is taken in each
// case, whether or not the chance can come, so the number of draws stays the same.
TEST(ActionStrikeTest, DesperationBoost)
{
    struct FMember
    {
        std::uint8_t Kind;
        std::uint16_t Hp;
        std::uint16_t HpMax;
        bool InGear;
    };
    struct FCase
    {
        const char* Name;
        FMember Slot1;
        FMember Slot2;
        std::uint16_t HitFlags;
        std::uint8_t Release;
        std::uint32_t Roll;
        std::uint32_t Result;
        std::uint32_t Boosted;
    };
    const FMember low{0, 10, 100, false};
    const FMember well{0, 100, 100, false};
    // The boost counts in halves of the value, truncated once: a member below half adds one, below
    // a quarter two. 101 gives 101 + 4 x 50 = 301. The chance comes under 10, or under 60 with
    // HitFlags bit 9, or under 25 with the release byte. In the last case 0xFFFFFFFF + 4 x
    // 0x7FFFFFFF is 0x2FFFFFFFB, of which the low 32 bits stay.
    const FCase cases[] = {
        {"two below a quarter: +200%", low, low, 0, 0, 50, 100, 300},
        {"half of an odd value truncates", low, low, 0, 0, 50, 101, 301},
        {"and the chance: x 3/2", low, low, 0, 0, 9, 100, 450},
        {"10 misses the chance", low, low, 0, 0, 10, 100, 300},
        {"HitFlags bit 10 doubles", low, low, 0x0400, 0, 9, 100, 600},
        {"HitFlags bit 9: 59 comes", well, well, 0x0200, 0, 59, 100, 150},
        {"HitFlags bit 9: 60 does not", well, well, 0x0200, 0, 60, 100, 100},
        {"release: 24 comes", well, well, 0, 1, 24, 100, 150},
        {"release: 25 does not", well, well, 0, 1, 25, 100, 100},
        {"release with bit 9: always", well, well, 0x0200, 1, 99, 100, 150},
        {"49 of 100 is below half only", {0, 49, 100, false}, well, 0, 0, 50, 100, 150},
        {"50 of 100 is not below half", {0, 50, 100, false}, well, 0, 0, 50, 100, 100},
        {"24 of 100 is below a quarter", {3, 24, 100, false}, well, 0, 0, 50, 100, 200},
        {"kind 5 does not count", {5, 10, 100, false}, well, 0, 0, 50, 100, 100},
        {"a member in its gear counts its gear's HP", {0, 0, 100, true}, well, 0, 0, 50, 100, 150},
        {"the sum wraps in 32 bits", low, low, 0, 0, 50, 0xFFFFFFFFu, 0xFFFFFFFBu},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FExchange x(SeedRolling(static_cast<std::int32_t>(c.Roll)));
        const std::uint32_t start = x.F.Seed;
        x.A().Kind = 7;
        x.A().HitFlags() = c.HitFlags;
        x.F.SetReleaseByte(c.Release);
        const FMember members[] = {c.Slot1, c.Slot2};
        for (std::uint8_t slot : {1, 2})
        {
            // Slots 1 and 2 map to entries 0 and 1; slot 0 is the attacker itself.
            const FMember& m = members[slot - 1];
            FCombatant& member = x.F.Place(slot);
            member.Kind = m.Kind;
            member.Hp = m.Hp;
            member.HpMax = m.HpMax;
            // Set for all members, though only one in its gear may use it. That case has 0 HP on
            // foot, which would count as below a quarter and give 200; the expected 150 proves
            // that the gear's 30 of 100 was read.
            member.GearHp = 30; // of 100: below half only
            member.GearHpMax = 100;
            x.F.SetInGear(slot, m.InGear);
        }
        EXPECT_EQ(x.F->DesperationBoost(c.Result), c.Boosted);
        EXPECT_EQ(DrawsBetween(start, x.F.Seed), 1u);
    }
}

// Slot numbers beyond the table must end in fault 7 with no result recorded in any slot.
TEST(ActionStrikeTest, SlotsPastTheCombatantsAreFaultsNotWrites)
{
    FExchange x;
    ArrangePlainBlow(x);
    // The plain blow has to be arranged before this line, because D() would index Combatants with
    // 200 afterwards. Two different bad numbers are used for the stat slot and the acting slot.
    x.F->StatDefender = 200;
    x.F->Defender = 12;
    x.F->Strike();
    EXPECT_EQ(x.F->FaultCode, 7);
    // Goes through all slots, including slot 3, which DefenderCopy still names: not even the copy
    // may be used to record a result.
    for (std::uint8_t r : x.F->ActionResult)
        EXPECT_EQ(r, 255);
}

} // namespace
} // namespace Varnoth
