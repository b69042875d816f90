// Gear actions: the executor's target loop (the ability moved on for targets on foot), the gear effects,
// the gear strike's resistance and cap, gear statuses and their messages, the settling of a gear hit and
// the gear ring's values at the start of a gear's turn.

#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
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

// The single-effect tests work on ability 0 (any valid number serves them).
constexpr std::uint16_t EffectAbility = 0;

// Gear word properties 15 to 20 are Gear124 words 0 to 5; on-foot word property 6 is Char124 word 4.
std::uint16_t& GearWord(FCombatant& c, std::size_t property)
{
    // Subtracting 15 turns a property number into an array index, so property 17 reads Gear124[2].
    // The property must be 15 to 20: a smaller one wraps round to a huge std::size_t index. A
    // reference comes back, so one helper serves both to arrange a word and to check it.
    return c.Gear124[property - 15];
}

// The exchange of attacker slot a against defender slot d, as CarryOutAction leaves it before its loop.
void SetExchange(FRulesFixture& f, std::uint8_t a, std::uint8_t d, std::uint16_t ability = EffectAbility)
{
    // The tests that call a single rule directly have no executor to set these fields, so this
    // helper must run before the rule and before a case's own changes to the exchange.
    f->ActionActor = a;
    f->Attacker = f->StatAttacker = f->GearAttacker = a;
    // DefenderCopy starts equal to the other defender fields. A case that needs to tell them apart
    // must change it after this call, as the one for effect 5 does.
    f->Defender = f->StatDefender = f->GearDefender = f->DefenderCopy = d;
    f->ActionAbility = ability;
    f->ActionAmount.fill(0);
    // 255 marks a slot that has no result yet. The tests rely on it to show that a slot was not
    // touched, since 0 is itself a result, that of an HP hit.
    f->ActionResult.fill(255);
}

TEST(GearActionsTest, OnFootTargetsMoveTheAbilityOnForEveryTarget)
{
    // Member 0's gear attack 1 (ability 115) against enemies 3 and 4: a target on foot moves it on by 15,
    // and the next target on foot by 15 again.
    for (const bool firstInGear : {false, true})
    {
        // Both passes use the same arrangement but for enemy 3. With it in a gear the abilities
        // run are 115 and then 130; with it on foot they are 130 and then 145.
        SCOPED_TRACE(firstInGear);
        FRulesFixture f(77);
        FCombatant& m = f.Place(0);
        f.SetInGear(0, true);
        m.GearLevel() = 1;
        m.GearLevelMax() = 2;
        // The factor for ability 145, which multiplies this value by its power: 3 x 7 = 21.
        m.Char88[3] = 7; // byte property 9
        FCombatant& e3 = f.Place(3);
        f.SetInGear(3, firstInGear);
        e3.GearFuelMax() = 200;
        // Enemy 3 starts with word property 17 bit 9 set and word property 6 bit 5 clear; enemy 4
        // starts the other way round. The run must therefore set the bit on one and clear it on
        // the other.
        GearWord(e3, 17) = 0x0200;
        FCombatant& e4 = f.Place(4);
        e4.GearFuelMax() = 400;
        e4.Char124[4] = 0x0020;

        // The three abilities that can be reached differ in effect, power and shown number, so the
        // results tell which one was used on which target.
        FAbilityRecord& a115 = f->Abilities[115];
        a115.ActionKind() = 7; // fuel gained
        a115.Power() = 20;
        a115.ShownNumber() = 1150;
        FAbilityRecord& a130 = f->Abilities[130];
        a130.ActionKind() = 6; // fuel lost
        a130.Power() = 10;
        a130.ShownNumber() = 1300;
        FAbilityRecord& a145 = f->Abilities[145];
        a145.ActionKind() = 10; // healed by ether power
        a145.Power() = 3;
        a145.ShownNumber() = 1450;
        // Four different values show that LastAbilityBytes keeps its order, with the element
        // third. They are set on ability 145 alone, the last one used when both targets are on
        // foot.
        a145.Byte32 = 0x11;
        a145.Byte33 = 0x22;
        a145.Element() = 0x05;
        a145.Byte35 = 0x44;

        // Defender 0 is just a starting value, as the loop takes its targets from TargetMask.
        SetExchange(f, 0, 0);
        f->ActionIndex = 1;
        // Bits 3 and 4 name slots 3 and 4, and the loop takes the lower slot first. The order
        // matters, because a move of the ability for slot 3 still holds when slot 4 is reached.
        f->TargetMask = 0x0018;
        f->CarryOutGearAction();

        EXPECT_EQ(f->FaultCode, 0);
        if (firstInGear)
        {
            EXPECT_EQ(f->ActionResult[3], 11);
            EXPECT_EQ(f->ActionAmount[3], 200); // 20 x 200 / 20
            EXPECT_EQ(f->ActionResult[4], 10);
            EXPECT_EQ(f->ActionAmount[4], 200); // 10 x 400 / 20
            // The moved number stays in ActionAbility after the loop, so code that reads it later
            // sees the last ability used and not the 115 it began with.
            EXPECT_EQ(f->ActionAbility, 130);
            EXPECT_EQ(f->ActionNumber, 1300);
        }
        else
        {
            EXPECT_EQ(f->ActionResult[3], 10);
            EXPECT_EQ(f->ActionAmount[3], 100); // 10 x 200 / 20
            EXPECT_EQ(f->ActionResult[4], 2);
            EXPECT_EQ(f->ActionAmount[4], 21); // 3 x 7
            EXPECT_EQ(f->ActionAbility, 145);
            EXPECT_EQ(f->ActionNumber, 1450);
            EXPECT_EQ(f->LastAbilityBytes, (std::array<std::uint8_t, 4>{0x11, 0x22, 0x05, 0x44}));
        }
        // Slot 0 was named as the defender before the call but is not in the mask, so its result
        // must still be 255.
        EXPECT_EQ(f->ActionResult[0], 255);
        EXPECT_EQ(f->LastActionIndex, 1);
        EXPECT_EQ(f->LevelSlot, 0);
        // Each hit raises the level by one, never past its maximum.
        EXPECT_EQ(m.GearLevel(), 2);
        // Word property 6 bit 5 follows word property 17 bit 9.
        EXPECT_EQ(e3.Char124[4], 0x0020);
        EXPECT_EQ(e4.Char124[4], 0);
        // Gaining fuel, losing fuel and healing take nothing from the random sequence, so the seed
        // must come out as it went in.
        EXPECT_EQ(f.Seed, 77u);
    }
}

TEST(GearActionsTest, TheExecutorStopsOnAFault)
{
    // An enemy's gear attack 2 (ability 242) against seven targets on foot: the seventh moves it on to
    // 347, past the common abilities.
    {
        FRulesFixture f;
        f.Place(10);
        f.SetInGear(10, true);
        for (std::uint8_t slot = 0; slot < 10; ++slot)
            f.Place(slot);
        // These are the six numbers that slots 0 to 5 reach: 242 + 15 = 257 for slot 0, up to 332
        // for slot 5. Effect 2 is valid and harmless here, so the first six targets pass and the
        // fault can come from the seventh alone.
        for (std::uint16_t n = 257; n <= 332; n = static_cast<std::uint16_t>(n + 15))
            f->Abilities[n].ActionKind() = 2;
        SetExchange(f, 10, 0);
        f->ActionIndex = 2;
        // The mask names ten slots, 0 to 9, so the run has targets left when it stops.
        f->TargetMask = 0x03FF;
        f->CarryOutGearAction();
        EXPECT_EQ(f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadAbility));
        // Defender keeps the slot being handled when the fault arose, here slot 6, the seventh
        // target. A loop that ran on would have left a higher one.
        EXPECT_EQ(f->Defender, 6);
    }
    // An effect above 10 stops the loop at its first target.
    {
        FRulesFixture f;
        f.Place(0);
        f.SetInGear(0, true);
        f.Place(3);
        f.SetInGear(3, true);
        f.Place(4);
        f.SetInGear(4, true);
        // Member 0's attack 3 uses ability 114 + 3 = 117, and both targets sit in gears, so the
        // number does not move. The lowest effect number past the valid range is 11.
        f->Abilities[114 + 3].ActionKind() = 11;
        SetExchange(f, 0, 0);
        f->ActionIndex = 3;
        f->TargetMask = 0x0018;
        f->CarryOutGearAction();
        EXPECT_EQ(f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadActionKind));
        // Slot 3 is the first target in the mask. Slot 4 was not reached, and neither slot was
        // given a result.
        EXPECT_EQ(f->Defender, 3);
        EXPECT_EQ(f->ActionResult[3], 255);
        EXPECT_EQ(f->ActionResult[4], 255);
    }
    // An enemy's index past its list is refused before anything runs.
    {
        FRulesFixture f;
        f.Place(5);
        SetExchange(f, 5, 0);
        f->ActionIndex = 98;
        f->TargetMask = 1;
        f->CarryOutGearAction();
        EXPECT_EQ(f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadAbility));
        EXPECT_EQ(f->ActionResult[0], 255);
    }
}

// Ammunition use and the stored element bytes are checked with an empty target mask, which shows
// that both happen even when the target loop has nothing to do.
TEST(GearActionsTest, AmmunitionAndTheLastAbilitysBytes)
{
    // Member 0's gear with items 50 (5 in stock) and 51 (7) loaded; no targets.
    struct FCase
    {
        std::uint8_t Index;
        std::uint8_t Kind;
        std::uint8_t GearNumber;
        std::uint8_t Primary;
        std::uint8_t Secondary;
        std::uint8_t Element;
    };
    // For kind 4, indexes 0 and 15 use one primary round (5 to 4), 2 and 17 one secondary (7 to
    // 6), 3 and 14 one of both, and 1 and 16 none. Kind 0 uses none. The element 0x4B is the
    // ability's 0x40 with 0x0B, which the top nibbles 3 and 8 of word properties 19 and 9 make
    // together. For kind 0, gears 13 and 5 at index 1 show GearPowerB's 0x21 instead.
    const FCase cases[] = {
        {0, 4, 0, 4, 7, 0x4B}, {15, 4, 0, 4, 7, 0x4B}, {2, 4, 0, 5, 6, 0x4B}, {17, 4, 0, 5, 6, 0x4B},
        {3, 4, 0, 4, 6, 0x4B}, {14, 4, 0, 4, 6, 0x4B}, {1, 4, 0, 5, 7, 0x4B}, {16, 4, 0, 5, 7, 0x4B},
        {0, 0, 0, 5, 7, 0x4B}, {1, 0, 13, 5, 7, 0x21}, {1, 0, 5, 5, 7, 0x21}, {2, 0, 5, 5, 7, 0x4B},
    };
    for (const FCase& c : cases)
    {
        // The casts to int are needed because a std::uint8_t goes to the stream as a character,
        // and a 0 would not be readable in the trace.
        SCOPED_TRACE(testing::Message()
                     << "index " << int(c.Index) << " kind " << int(c.Kind) << " gear " << int(c.GearNumber));
        FRulesFixture f;
        FCombatant& m = f.Place(0);
        f.SetInGear(0, true);
        m.Kind = c.Kind;
        m.GearNumber() = c.GearNumber;
        m.GearAmmoPrimary() = 50;
        m.GearAmmoSecondary() = 51;
        m.GearPowerB() = 0x21;
        GearWord(m, 19) = 0x3000;
        m.Char124[7] = 0x8000; // word property 9
        // ASSERT ends the test at once if the stock can't be set, since the counts checked below
        // would then mean nothing.
        ASSERT_TRUE(SetGearAmmunitionStock(f.Game, 50, 5));
        ASSERT_TRUE(SetGearAmmunitionStock(f.Game, 51, 7));
        // Abilities 114 to 131 cover the indexes 0 to 17 that the cases use, so a difference in
        // the element byte can't come from the ability itself.
        for (std::size_t i = 0; i < 18; ++i)
            f->Abilities[114 + i].Element() = 0x40;
        SetExchange(f, 0, 0);
        f->ActionIndex = c.Index;
        f->TargetMask = 0;
        f->CarryOutGearAction();
        EXPECT_EQ(GetGearAmmunitionStock(f.Game, 50), c.Primary);
        EXPECT_EQ(GetGearAmmunitionStock(f.Game, 51), c.Secondary);
        EXPECT_EQ(f->LastAbilityBytes[2], c.Element);
        EXPECT_EQ(f->LastActionIndex, c.Index);
        EXPECT_EQ(f->ActionResult, (std::array<std::uint8_t, ActionEntryCount>{
                                       255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}));
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// The defence is read straight from GearDefencePower, with no strike, so that the loss and the
// choice between blow and ether can be checked without a draw.
TEST(GearActionsTest, GearDefenceAfterItsLoss)
{
    struct FCase
    {
        const char* Name;
        bool Ether;
        bool DefenderInGear;
        std::uint8_t Loss;
        std::uint16_t Word17;
        std::uint32_t Expected;
    };
    // The gear's word property 13 is 200 (the defence of a gear against blows), its byte property 10 40
    // and its word property 14 100 (against ethers).
    const FCase cases[] = {
        {"a blow, no loss", false, true, 0, 0, 200},
        {"a blow at 25 percent", false, true, 25, 0, 150},
        {"a loss past 100 takes all", false, true, 150, 0, 0},
        {"an ether at 50 percent", true, true, 50, 0, 90},          // 40 + 100 x 50 / 100
        {"an ether with word 17 bit 5", true, true, 50, 0x20, 135}, // 90 + 45
        {"an ether on foot", true, false, 50, 0, 40},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.Place(0);
        f.SetInGear(0, true);
        FCombatant& d = f.Place(5);
        f.SetInGear(5, c.DefenderInGear);
        d.Gear110[1] = 200;
        d.Gear110[2] = 100;
        d.Char88[4] = 40; // byte property 10
        d.GearDefenceLoss() = c.Loss;
        GearWord(d, 17) = c.Word17;
        FAbilityRecord& q = f->Abilities[EffectAbility];
        // An ether case sets flag bit 8 and defence formula 1 together; a blow leaves both at 0.
        q.Flags() = c.Ether ? 0x0100 : 0;
        q.DefenceFormula() = c.Ether ? 1 : 0;
        SetExchange(f, 0, 5);
        EXPECT_EQ(f->GearDefencePower(), c.Expected);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// These effects are called by number through the handler table, outside the target loop, so each
// case must arrange what its effect reads: the exchange, the ability and the defender's values.
TEST(GearActionsTest, GearEffects)
{
    struct FCase
    {
        const char* Name;
        std::size_t Effect;
        // Arrange may change the combatants, the ability or the exchange itself. Check may be null
        // when the result and the amount say enough.
        std::function<void(FRulesFixture&, FAbilityRecord&)> Arrange;
        std::uint8_t Result;
        std::int32_t Amount;
        std::function<void(FRulesFixture&)> Check;
    };
    const FCase cases[] = {
        {"2 clears the defence loss", 2,
         [](FRulesFixture& f, FAbilityRecord&) { f->Combatants[5].GearDefenceLoss() = 40; }, 255, 0,
         [](FRulesFixture& f) { EXPECT_EQ(f->Combatants[5].GearDefenceLoss(), 0); }},
        {"3 repairs by tenths", 3,
         [](FRulesFixture& f, FAbilityRecord&)
         {
             // 3 x 12000 / 10 = 3600. The tenths come from the defender and not from the ability's
             // power, which is left alone here.
             f->Combatants[5].GearRepairTenths() = 3;
             f->Combatants[5].GearHpMax = 12000;
         },
         2, 3600, nullptr},
        {"3 holds the product to 32 bits", 3,
         [](FRulesFixture& f, FAbilityRecord&)
         {
             // The product is cut to 32 bits before the division by 10. A wider type would give
             // 429,496,730 in place of 1.
             f->Combatants[5].GearRepairTenths() = 2;
             f->Combatants[5].GearHpMax = 0x80000005;
         },
         2, 1, nullptr}, // (2 x 0x80000005) mod 2^32 = 10, / 10
        {"4 repairs by power", 4,
         [](FRulesFixture& f, FAbilityRecord& q)
         {
             // The repair is in twentieths of the maximum: 5 x 12000 / 20 = 3000.
             q.Power() = 5;
             f->Combatants[5].GearHpMax = 12000;
         },
         2, 3000, nullptr},
        {"5 raises the third copy's level and the defender's turns", 5,
         [](FRulesFixture& f, FAbilityRecord&) { f->DefenderCopy = 6; }, 255, 0,
         [](FRulesFixture& f)
         {
             // With DefenderCopy at 6 and Defender at 5 the two writes land on different
             // combatants: slot 6 gets level 4 and slot 5 gets the 3 turns. With both at one slot
             // the test could not see the difference.
             EXPECT_EQ(f->Combatants[6].GearLevel(), 4);
             EXPECT_EQ(f->Combatants[5].GearLevel(), 0);
             EXPECT_EQ(f->Combatants[5].GearLevelTurns(), 3);
             EXPECT_EQ(f->Combatants[6].GearLevelTurns(), 0);
         }},
        {"6 drains fuel", 6,
         [](FRulesFixture& f, FAbilityRecord& q)
         {
             // Fuel moves in twentieths of the tank as well: 4 x 510 / 20 = 102. The handler just
             // records the amount under result 10 for a loss and 11 for a gain.
             q.Power() = 4;
             f->Combatants[5].GearFuelMax() = 510;
         },
         10, 102, nullptr},
        {"7 gains fuel", 7,
         [](FRulesFixture& f, FAbilityRecord& q)
         {
             q.Power() = 4;
             f->Combatants[5].GearFuelMax() = 510;
         },
         11, 102, nullptr},
        {"8 clears gear statuses and the command lock", 8,
         [](FRulesFixture& f, FAbilityRecord&)
         {
             // With every bit set, the outcome 0xF80B shows exactly which are cleared: bits 2 and
             // 4 to 10. Bits 0, 1, 3 and 11 to 15 must survive.
             GearWord(f->Combatants[5], 15) = 0xFFFF;
             // Bit 5 is the lock that goes; bit 0 stands for the other command bits, which must
             // stay.
             f->Combatants[5].CommandBits = 0x0021;
         },
         255, 0,
         [](FRulesFixture& f)
         {
             EXPECT_EQ(GearWord(f->Combatants[5], 15), 0xF80B);
             EXPECT_EQ(f->Combatants[5].CommandBits, 0x0001);
         }},
        {"10 heals by the attacker's ether power", 10,
         [](FRulesFixture& f, FAbilityRecord& q)
         {
             // The attacker in slot 1 supplies the factor, not the defender: 6 x 25 = 150.
             q.Power() = 6;
             f->Combatants[1].Char88[3] = 25; // byte property 9
         },
         2, 150, nullptr},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(9);
        f.Place(1);
        f.SetInGear(1, true);
        f.Place(5);
        f.SetInGear(5, true);
        f.Place(6);
        SetExchange(f, 1, 5);
        // Arrange runs after SetExchange, which would otherwise undo a change to DefenderCopy.
        c.Arrange(f, f->Abilities[EffectAbility]);
        GearEffectHandlers()[c.Effect](f.Rules());
        EXPECT_EQ(f->ActionResult[5], c.Result);
        EXPECT_EQ(f->ActionAmount[5], c.Amount);
        if (c.Check)
            c.Check(f);
        EXPECT_EQ(f.Seed, 9u);
        EXPECT_EQ(f->FaultCode, 0);
    }
}

// A gear strike of a sure hit (no hit-roll draw) whose attack is g = byte property 3 x byte property 2
// plus s = byte property 20 (stat mask bit 7), against a gear without defence: w = 4 x atk, the spread
// (one draw), the resistance by type, the cap.
TEST(GearActionsTest, GearStrikeResistanceAndCap)
{
    struct FCase
    {
        const char* Name;
        // A case uses either the flat part or the product. Byte 20 at 200 gives w = 800, well
        // under the cap; 50 x 50 = 2500 gives w = 10,000, which reaches it even with a spread of
        // 0.
        std::uint8_t Byte20;
        std::uint8_t Byte2;
        std::uint8_t Byte3;
        std::uint16_t TypeBits;
        std::array<std::uint8_t, 16> Resist;
        std::function<std::int32_t(std::int32_t)> Expected; // from w after the spread
    };
    // Builds a resistance table with one or two bytes set. The default j of 16 lies past the last
    // index and means that there is no second byte.
    const auto resist = [](std::size_t i, std::uint8_t v, std::size_t j = 16, std::uint8_t vj = 0)
    {
        std::array<std::uint8_t, 16> r{};
        r[i] = v;
        if (j < 16)
            r[j] = vj;
        return r;
    };
    const auto same = [](std::int32_t w) { return w; };
    const auto zero = [](std::int32_t) { return 0; };
    // Type bit n reads resistance byte 15 - n, and a resistance of r leaves (20 - r) twentieths.
    // In 0x0401 bits 10 and 0 are set: bit 10 picks byte 5 with its 4, so 16 twentieths remain.
    // Byte 15 holds 20 and would take everything if the lowest bit were used.
    const FCase cases[] = {
        {"no type bits", 200, 0, 0, 0, resist(0, 20), same},
        {"bit 15 reads byte 0", 200, 0, 0, 0x8000, resist(0, 10), [](std::int32_t w) { return 10 * w / 20; }},
        {"a resistance of 20 takes all", 200, 0, 0, 0x0400, resist(5, 20), zero},
        {"more than 20 takes all", 200, 0, 0, 0x0400, resist(5, 25), zero},
        {"the highest bit names the byte", 200, 0, 0, 0x0401, resist(15, 20, 5, 4),
         [](std::int32_t w) { return 16 * w / 20; }},
        {"bit 0 reads byte 15", 200, 0, 0, 0x0001, resist(15, 20), zero},
        {"10,000 and more show as 9,999", 0, 50, 50, 0, resist(0, 0), [](std::int32_t) { return 9999; }},
        {"far past 10,000", 0, 100, 100, 0, resist(0, 0), [](std::int32_t) { return 9999; }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(4321);
        FCombatant& a = f.Place(0);
        f.SetInGear(0, true);
        a.Gear18[0] = c.Byte20;
        a.Gear60[0] = c.Byte2;
        a.Gear60[3] = c.Byte3;
        FCombatant& d = f.Place(5);
        f.SetInGear(5, true);
        d.GearResist() = c.Resist;
        FAbilityRecord& q = f->Abilities[EffectAbility];
        q.Flags() = 0x8000; // a sure hit
        // The byte 20 part counts through the stat mask, so the cases without it clear the mask
        // and rest on the product alone.
        q.StatMask() = c.Byte20 != 0 ? 0x80 : 0x00;
        q.Power() = 20;
        q.TypeBits() = c.TypeBits;
        SetExchange(f, 0, 5);

        f->GearStrike();

        const std::int32_t atk = c.Byte20 + c.Byte2 * c.Byte3;
        const std::int32_t w = 4 * atk;
        // The spread is a remainder by w / 15 + 2. For w = 800 that is 53 + 2 = 55, so 0 to 54 is
        // added.
        const std::int32_t spread =
            static_cast<std::int32_t>(NthDraw(4321, 1) % static_cast<std::uint32_t>(w / 15 + 2));
        EXPECT_EQ(f->ActionResult[5], 0);
        // The spread is added before the resistance is taken, and the order matters because the
        // division by 20 drops the fraction.
        EXPECT_EQ(f->ActionAmount[5], c.Expected(w + spread));
        // The draw is spent even when the resistance takes the whole hit. The result is then still
        // 0, a hit, with an amount of 0.
        EXPECT_EQ(DrawsBetween(4321, f.Seed), 1u);
    }
}

// These cases decide the hit roll before chance comes in. The unchanged seed is part of the rule:
// one extra draw would shift each later roll of the battle.
TEST(GearActionsTest, GearHitRollsWithoutADraw)
{
    struct FCase
    {
        const char* Name;
        std::uint16_t Flags;
        std::function<void(FRulesFixture&)> Arrange;
        // The kind returned is 1 for a full hit, 2 for a halved one and 3 for a miss.
        std::uint8_t Kind;
        std::uint8_t Fault;
    };
    // The last case puts an ammunition number past the table in the primary slot. The roll then
    // gives a miss and sets a fault as well, so the fault code must be read along with the kind.
    const FCase cases[] = {
        {"flag 12 has no effect", 0x1000, nullptr, 3, 0},
        {"flag 9 against word property 21 bit 3", 0x0200,
         [](FRulesFixture& f) { f->Combatants[5].Char52 = 0x0008; }, 3, 0},
        {"sure hit", 0x8000, nullptr, 1, 0},
        {"defender's StatusB bit 12", 0, [](FRulesFixture& f) { f->Combatants[5].StatusB() = 0x1000; }, 1, 0},
        {"a gear with word property 15 bit 10", 0,
         [](FRulesFixture& f) { GearWord(f->Combatants[5], 15) = 0x0400; }, 1, 0},
        {"ammunition past the table", 0, [](FRulesFixture& f) { f->Combatants[0].GearAmmoPrimary() = 162; },
         3, static_cast<std::uint8_t>(EBattleFault::OutsideTable)},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(55);
        f.Place(0);
        f.SetInGear(0, true);
        f.Place(5);
        f.SetInGear(5, true);
        f->Abilities[EffectAbility].Flags() = c.Flags;
        SetExchange(f, 0, 5);
        if (c.Arrange)
            c.Arrange(f);
        EXPECT_EQ(f->GearHitRoll(), c.Kind);
        EXPECT_EQ(f->FaultCode, c.Fault);
        EXPECT_EQ(f.Seed, 55u);
    }
}

TEST(GearActionsTest, GearHitRollAgainstAnEnemyOnFoot)
{
    // acc = (40 + the gear's accuracy 10, no ammunition in stock) / 2 on foot = 25; eva = 60 plus half of
    // -5 towards zero = 58; d = 5 - 58 + 25 = -28; t = 85: v = r + 28 hits below 85, a second roll at 85
    // or more halves.
    struct FCase
    {
        std::uint32_t First;
        std::uint32_t Second;
        std::uint8_t Kind;
        std::uint32_t Draws;
    };
    // A first roll of 57 gives 57 + 28 = 85, a miss with no second roll. A first roll of 56 gives
    // 84 and hits; a second of 57 then halves, while one of 56 leaves a full hit. The last case
    // has the lowest first roll and the highest second one.
    const FCase cases[] = {{57, 0, 3, 1}, {56, 57, 2, 2}, {56, 56, 1, 2}, {0, 99, 2, 2}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.First << ", " << c.Second);
        // Looks for a seed whose first draws give the wanted rolls. The second draw is compared
        // just when the case uses it, so the 0 given for the missing case has no meaning.
        std::uint32_t seed = 1;
        while (NthDraw(seed, 1) % 100 != c.First || (c.Draws == 2 && NthDraw(seed, 2) % 100 != c.Second))
            ++seed;
        FRulesFixture f(seed);
        FCombatant& a = f.Place(0);
        f.SetInGear(0, true);
        a.Char88[6] = 40; // byte property 11
        a.SetGearAccuracy(10);
        FCombatant& d = f.Place(4);
        d.Char88[7] = 60; // byte property 12
        d.SetGearAccuracy(-5);
        // This bonus is the 5 at the start of d.
        f->Abilities[EffectAbility].SetHitBonus(5);
        SetExchange(f, 0, 4);
        EXPECT_EQ(f->GearHitRoll(), c.Kind);
        EXPECT_EQ(DrawsBetween(seed, f.Seed), c.Draws);
    }
}

TEST(GearActionsTest, AGearStatusNeedsADefenderInAGear)
{
    // The status can come from the attacker's gear or from the ability. Both sets of values are
    // filled in alike, so the refusal must hold for either source.
    for (const bool fromAttacker : {false, true})
    {
        SCOPED_TRACE(fromAttacker);
        FRulesFixture f(31);
        FCombatant& a = f.Place(0);
        f.SetInGear(0, true);
        // A roll runs from 0 to 99, so a chance of 99 can't fail. The refusal then has to come
        // from the defender being on foot, and it comes before the draw, as the seed shows.
        a.GearStatusChance() = 99;
        a.GearStatusGroup() = 0;
        a.GearStatusBits() = 0x0010;
        FCombatant& d = f.Place(4);
        FAbilityRecord& q = f->Abilities[EffectAbility];
        q.Chance() = 99;
        q.StatusGroup() = 0;
        q.StatusBits() = 0x0010;
        q.Power() = 3;
        SetExchange(f, 0, 4);
        EXPECT_FALSE(f->ApplyGearStatus(fromAttacker));
        EXPECT_EQ(GearWord(d, 15), 0);
        EXPECT_EQ(f.Seed, 31u);
    }
    // As effect 1 the refusal is a miss.
    FRulesFixture f(31);
    f.Place(0);
    f.Place(4);
    f->Abilities[EffectAbility].Chance() = 99;
    SetExchange(f, 0, 4);
    // Handler 1 turns the refusal into result 6 for the defender's slot, where ApplyGearStatus by
    // itself just returns false.
    GearEffectHandlers()[1](f.Rules());
    EXPECT_EQ(f->ActionResult[4], 6);
    EXPECT_EQ(f.Seed, 31u);
}

TEST(GearActionsTest, GearStatusByGroup)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Group;
        std::uint16_t Bits;
        std::function<void(FCombatant&)> Arrange;
        // Took can be true with no status left on the gear and no message: cancelling an opposite
        // status counts as success too.
        bool Took;
        std::uint8_t Message;
        std::function<void(const FCombatant&)> Check;
    };
    // A status that lasts puts the ability's power, 4 here, in its own entry of Extra20. An entry
    // still at 0 shows that no turns were started.
    const FCase cases[] = {
        {"group 0 bit 4", 0, 0x0010, nullptr, true, 42,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[0], 0x0010);
             EXPECT_EQ(g.Extra20[5], 4);
         }},
        {"group 0 bit 5 also sets Status bit 12", 0, 0x0020, nullptr, true, 41,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[0], 0x0020);
             EXPECT_EQ(g.Extra20[4], 4);
             EXPECT_EQ(g.Status(), 0x1000);
         }},
        {"group 0 bit 5 ends word 17 bit 15 instead", 0, 0x0020,
         [](FCombatant& g)
         {
             // Word property 17 bit 15 has a copy in word property 6, and both must go together.
             // The low bits 0x0001 and 0x0002 are there to show that the rest of each word is
             // kept.
             g.Gear124[2] = 0x8001;
             g.Char124[4] = 0x8002;
         },
         true, 0,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[2], 0x0001);
             EXPECT_EQ(g.Char124[4], 0x0002);
             EXPECT_EQ(g.Gear124[0], 0);
             EXPECT_EQ(g.Extra20[4], 0);
         }},
        {"group 0 bit 10 also sets Status bit 13", 0, 0x0400, nullptr, true, 36,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[0], 0x0400);
             EXPECT_EQ(g.Extra20[0], 4);
             EXPECT_EQ(g.Status(), 0x2000);
         }},
        {"group 0 bit 12 sets StatusB bit 13, no turns", 0, 0x1000, nullptr, true, 0,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[0], 0x1000);
             EXPECT_EQ(g.StatusB(), 0x2000);
             // The whole array is compared, so a turn counter started in the wrong entry would
             // show as well.
             EXPECT_EQ(g.Extra20, (std::array<std::uint8_t, 14>{}));
         }},
        {"group 0 immunity", 0, 0x0080, [](FCombatant& g) { g.Gear124[1] = 0x0080; }, false, 0,
         [](const FCombatant& g)
         {
             // Word property 16 holds the immunities to group 0 at the same bit positions as the
             // statuses in word property 15: 0x0080 there refuses 0x0080 here.
             EXPECT_EQ(g.Gear124[0], 0);
             EXPECT_EQ(g.Extra20[3], 0);
         }},
        {"group 1 bit 1 cancels a held bit 0", 1, 0x0002, [](FCombatant& g) { g.Gear124[2] = 0x0001; }, true,
         0, [](const FCombatant& g) { EXPECT_EQ(g.Gear124[2], 0); }},
        {"group 1 bit 0 cancels a held bit 3", 1, 0x0001, [](FCombatant& g) { g.Gear124[2] = 0x0008; }, true,
         0, [](const FCombatant& g) { EXPECT_EQ(g.Gear124[2], 0); }},
        {"group 1 bit 6", 1, 0x0040, nullptr, true, 21,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[2], 0x0040);
             EXPECT_EQ(g.Extra20[11], 4);
         }},
        {"group 1 bit 12", 1, 0x1000, nullptr, true, 45,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[2], 0x1000);
             EXPECT_EQ(g.Extra20[10], 4);
         }},
        {"group 3 high nibble", 3, 0x2000, [](FCombatant& g) { g.Gear124[4] = 0x5123; }, true, 29,
         [](const FCombatant& g)
         {
             // Group 3 puts a value in a nibble and does not merge bits: the 5 gives way to 2,
             // where an OR would have made 7. The lower 0x123 stays.
             EXPECT_EQ(g.Gear124[4], 0x2123);
             EXPECT_EQ(g.Extra20[7], 4);
         }},
        {"group 3 high nibble refused", 3, 0x2000,
         [](FCombatant& g)
         {
             g.Gear124[4] = 0x5123;
             // A 1 in the top nibble of word property 20 refuses the 2 asked for, so this is not a
             // match of single bits. The old value 5 stays in place.
             g.Gear124[5] = 0x1000;
         },
         false, 0,
         [](const FCombatant& g)
         {
             EXPECT_EQ(g.Gear124[4], 0x5123);
             EXPECT_EQ(g.Extra20[7], 0);
         }},
        {"group 3 low nibble", 3, 0x0400, [](FCombatant& g) { g.Gear124[4] = 0x1300; }, true, 31,
         [](const FCombatant& g)
         {
             // The low nibble here is bits 8 to 11, the lower half of the word's high byte: 3
             // becomes 4 and the 1 above it stays.
             EXPECT_EQ(g.Gear124[4], 0x1400);
             EXPECT_EQ(g.Extra20[8], 4);
         }},
        {"group 3 low nibble refused", 3, 0x0400, [](FCombatant& g) { g.Gear124[5] = 0x0100; }, false, 0,
         [](const FCombatant& g) { EXPECT_EQ(g.Gear124[4], 0); }},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(12);
        f.Place(0);
        f.SetInGear(0, true);
        FCombatant& g = f.Place(5);
        f.SetInGear(5, true);
        if (c.Arrange)
            c.Arrange(g);
        FAbilityRecord& q = f->Abilities[EffectAbility];
        q.Chance() = 99;
        q.Power() = 4;
        q.StatusGroup() = c.Group;
        q.StatusBits() = c.Bits;
        SetExchange(f, 0, 5);
        EXPECT_EQ(f->ApplyGearStatus(false), c.Took);
        EXPECT_EQ(f->PendingMessage, c.Message);
        c.Check(g);
        // One draw is spent in each case, even where the status is refused or cancels another.
        EXPECT_EQ(DrawsBetween(12, f.Seed), 1u);
    }
}

TEST(GearActionsTest, GearStatusGroupsThatHitOrReset)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Group;
        std::uint16_t Bits;
        std::uint8_t Result;
        std::int32_t Amount;
        std::array<std::uint16_t, 6> WordsAfter; // word properties 15 to 20
        std::uint16_t StatusAfter;
    };
    // The gear has 1,000 HP, words 15-20 0x0F0F and Status 0x0001.
    constexpr std::uint16_t W = 0x0F0F;
    // Group 12 divides the HP by the bits: 1000 / 4 = 250. With bits 0 there is no division, and
    // the amount has all 32 bits set, which reads as -1. Group 16 also sets bit 0 of word property
    // 15, but 0x0F0F already has it, so just Status bit 7 shows a change.
    const FCase cases[] = {
        {"12 a fraction of the HP", 12, 4, 0, 250, {W, W, W, W, W, W}, 0x0001},
        {"12 with bits 0", 12, 0, 0, static_cast<std::int32_t>(0xFFFFFFFFu), {W, W, W, W, W, W}, 0x0001},
        {"13 all but one", 13, 0, 0, 999, {W, W, W, W, W, W}, 0x0001},
        {"14 clears words 17 and 19", 14, 2, 255, 0, {W, W, 0, W, 0, W}, 0x0001},
        {"14 with bits 1 also 18 and 20", 14, 1, 255, 0, {W, W, 0, 0, 0, 0}, 0x0001},
        {"15 ends bit 0 and Status bit 7", 15, 0, 255, 0, {0x0F0E, W, W, W, W, W}, 0x0001},
        {"16 sets both", 16, 0, 255, 0, {W, W, W, W, W, W}, 0x0081},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        f.Place(0);
        f.SetInGear(0, true);
        FCombatant& g = f.Place(5);
        f.SetInGear(5, true);
        g.GearHp = 1000;
        g.Gear124 = {W, W, W, W, W, W};
        // Group 15 must find Status bit 7 set in order to end it; the other groups start without
        // it, so that group 16 can be seen to set it.
        g.Status() = c.Group == 15 ? 0x0081 : 0x0001;
        FAbilityRecord& q = f->Abilities[EffectAbility];
        q.Chance() = 99;
        q.StatusGroup() = c.Group;
        q.StatusBits() = c.Bits;
        SetExchange(f, 0, 5);
        EXPECT_TRUE(f->ApplyGearStatus(false));
        EXPECT_EQ(f->ActionResult[5], c.Result);
        EXPECT_EQ(f->ActionAmount[5], c.Amount);
        EXPECT_EQ(g.Gear124, c.WordsAfter);
        EXPECT_EQ(g.Status(), c.StatusAfter);
        EXPECT_EQ(f->PendingMessage, 0);
    }
}

TEST(GearActionsTest, GearStatusChanceAndTheAttackersOwn)
{
    // r mod 100 above the chance refuses; the attacker's gear status lasts 5 turns.
    for (const std::uint32_t roll : {30u, 31u})
    {
        SCOPED_TRACE(roll);
        const std::uint32_t seed = SeedDrawing(roll);
        FRulesFixture f(seed);
        FCombatant& a = f.Place(0);
        f.SetInGear(0, true);
        a.GearStatusChance() = 30;
        a.GearStatusGroup() = 0;
        a.GearStatusBits() = 0x0200;
        FCombatant& g = f.Place(5);
        f.SetInGear(5, true);
        SetExchange(f, 0, 5);
        // A roll equal to the chance still takes: 30 passes a chance of 30 and 31 does not.
        const bool took = roll <= 30;
        EXPECT_EQ(f->ApplyGearStatus(true), took);
        EXPECT_EQ(g.Gear124[0], took ? 0x0200 : 0);
        // The ability's power is not set here, so the 5 turns can't have come from it.
        EXPECT_EQ(g.Extra20[1], took ? 5 : 0);
        EXPECT_EQ(f->PendingMessage, took ? 37 : 0);
        EXPECT_EQ(DrawsBetween(seed, f.Seed), 1u);
    }
}

TEST(GearActionsTest, DefenceLossAddsUpToNinetyNine)
{
    struct FCase
    {
        std::uint8_t Loss;
        std::uint16_t Bits;
        bool Immune;
        bool Took;
        std::uint8_t LossAfter;
        std::uint8_t Message;
    };
    // The sum is held to 99 before it goes back into the byte: 50 + 120 = 170 gives 99, while 10 +
    // 20 = 30 is kept as it is. An immune gear keeps its old loss and no message is set.
    const FCase cases[] = {
        {50, 120, false, true, 99, 40},
        {50, 230, false, true, 99, 40}, // never a byte wrap (280 would keep 24)
        {10, 20, false, true, 30, 40},
        {50, 120, true, false, 50, 0}, // word property 16 bit 6: the gear takes no loss
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.Loss) << " + " << c.Bits << (c.Immune ? " immune" : ""));
        FRulesFixture f(8);
        f.Place(0);
        f.SetInGear(0, true);
        FCombatant& g = f.Place(5);
        f.SetInGear(5, true);
        g.GearDefenceLoss() = c.Loss;
        g.Gear124[1] = c.Immune ? 0x0040 : 0;
        FAbilityRecord& q = f->Abilities[EffectAbility];
        q.Chance() = 99;
        // In group 11 the status bits are not flags but the number of percent to add.
        q.StatusGroup() = 11;
        q.StatusBits() = c.Bits;
        SetExchange(f, 0, 5);
        EXPECT_EQ(f->ApplyGearStatus(false), c.Took);
        EXPECT_EQ(g.GearDefenceLoss(), c.LossAfter);
        EXPECT_EQ(f->PendingMessage, c.Message);
    }
}

TEST(GearActionsTest, SettlingStepsTheLevelAndTheGauge)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Attacker;
        std::uint8_t Index;
        std::uint8_t Release;
        // The level saved at the start of the turn is held apart from the current one, so a case
        // can make the two differ.
        std::uint8_t Saved;
        std::uint8_t LevelMax;
        std::uint8_t Level;
        std::uint8_t Gauge;
    };
    // The gear starts at level 3 with gauge 10.
    const FCase cases[] = {
        {"attack 1 at the maximum", 1, 1, 0, 3, 3, 3, 10},
        {"attack 1 below the maximum", 1, 1, 0, 3, 4, 4, 10},
        {"special 4", 1, 4, 0, 3, 3, 2, 11},
        {"special 5 adds once more", 1, 5, 0, 3, 3, 2, 12},
        {"special 11 with the release byte", 1, 11, 1, 3, 3, 0, 35}, // 10 + 22 + 3
        {"a level never below 0", 1, 9, 0, 2, 3, 0, 13},
        {"attack 12 steps nothing", 1, 12, 0, 3, 3, 3, 10},
        {"an enemy steps nothing", 4, 5, 0, 3, 3, 3, 10},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f(3);
        f.SetReleaseByte(c.Release);
        FCombatant& a = f.Place(c.Attacker);
        f.SetInGear(c.Attacker, true);
        a.GearLevel() = 3;
        a.GearLevelMax() = c.LevelMax;
        a.GearGauge() = 10;
        f.Place(6);
        SetExchange(f, c.Attacker, 6);
        // The executor fills LevelSlot during its run. The test calls the settling directly, so it
        // has to supply the slot itself.
        f->LevelSlot = c.Attacker;
        f->SavedGearLevel = c.Saved;
        f->ActionIndex = c.Index;
        f->SettleGearHit();
        EXPECT_EQ(a.GearLevel(), c.Level);
        EXPECT_EQ(a.GearGauge(), c.Gauge);
        // No result was recorded for slot 6, so the settling has no hit to roll for and the seed
        // stays.
        EXPECT_EQ(f.Seed, 3u);
    }
}

TEST(GearActionsTest, SettlingAGearHit)
{
    // A hit ends StatusB bit 13 and the gear's word 15 bit 12 on a draw below 80.
    for (const std::uint32_t roll : {79u, 80u})
    {
        SCOPED_TRACE(roll);
        const std::uint32_t seed = SeedDrawing(roll);
        FRulesFixture f(seed);
        f.Place(4);
        FCombatant& d = f.Place(6);
        f.SetInGear(6, true);
        // Bit 0 is set beside the bit that can end, to show that the settling clears one bit and
        // not the whole word. The gear word below is arranged in the same way.
        d.StatusB() = 0x2001;
        GearWord(d, 15) = 0x1001;
        SetExchange(f, 4, 6);
        // Result 0, an HP hit, is what makes the settling draw; the later cases with results 10
        // and 1 leave the seed alone.
        f->ActionResult[6] = 0;
        f->ActionAmount[6] = 120;
        f->SettleGearHit();
        EXPECT_EQ(d.StatusB(), roll < 80 ? 0x0001 : 0x2001);
        EXPECT_EQ(GearWord(d, 15), roll < 80 ? 0x0001 : 0x1001);
        EXPECT_EQ(f->ActionAmount[6], 120);
        EXPECT_EQ(DrawsBetween(seed, f.Seed), 1u);
    }
    // Fuel lost against word property 16 bit 7, and an EP hit against word property 9 bit 9, do nothing.
    struct FCase
    {
        std::uint8_t Result;
        std::uint16_t Word16;
        std::uint16_t Word9;
        std::int32_t Amount;
    };
    // Each protection is also tried where it must not count: without its bit, fuel loss keeps its
    // 50, and word property 16 bit 7 does not stop an EP hit. A protected hit loses its amount but
    // keeps its result code.
    const FCase cases[] = {{10, 0x0080, 0, 0}, {10, 0, 0, 50}, {1, 0, 0x0200, 0}, {1, 0x0080, 0, 50}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "result " << int(c.Result));
        FRulesFixture f(2);
        f.Place(4);
        FCombatant& d = f.Place(6);
        f.SetInGear(6, true);
        GearWord(d, 16) = c.Word16;
        d.Char124[7] = c.Word9;
        SetExchange(f, 4, 6);
        f->ActionResult[6] = c.Result;
        f->ActionAmount[6] = 50;
        f->SettleGearHit();
        EXPECT_EQ(f->ActionAmount[6], c.Amount);
        EXPECT_EQ(f->ActionResult[6], c.Result);
        EXPECT_EQ(f.Seed, 2u);
    }
}

// A gear in slot 2 at its turn's start: its gauge 10, undamaged, the level-4 flag of the game state set.
struct FTurnGear
{
    // Places the combatant and gives it values that pass the conditions for a level 4 chance, so a
    // case needs to change just the one it is about.
    FTurnGear(FRulesFixture& f, std::uint8_t slot) : Gear(f.Place(slot))
    {
        SetStateFlagByte(f.Game, 6, 0x40);
        Gear.GearGauge() = 10;
        Gear.GearHp = 5000;
        Gear.GearHpMax = 5000;
        // 50 is the lowest value that passes; 49 brings the chance to 0.
        Gear.Char88[9] = 50; // byte property 14
        Gear.GearNumber() = 2;
        // Half a tank is above an eighth of the maximum, so the fuel gives no warning unless a
        // test lowers it.
        Gear.GearFuel() = 50;
        Gear.GearFuelMax() = 100;
    }
    // A reference into the fixture's own combatant, so the fixture must outlive this object, and
    // changes through it are seen by the rules.
    FCombatant& Gear;
};

TEST(GearActionsTest, TurnValuesOfAGear)
{
    FRulesFixture f(6);
    FTurnGear t(f, 2);
    FCombatant& c = t.Gear;
    // Rising costs from 10 to 24 show that the fifteen entries are read in order, starting at
    // ability 198 for slot 2.
    for (std::size_t i = 0; i < 15; ++i)
        f->Abilities[198 + i].SpecialFuelCost() = static_cast<std::uint16_t>(10 + i);
    // The ability just past the fifteen has a cost that would stand out if the range began one too
    // far.
    f->Abilities[198 + 15].SpecialFuelCost() = 999;
    c.GearChargeRate() = 3;
    c.GearLevel() = 2;
    c.Gear60[3] = 7;  // byte property 3
    c.Gear60[0] = 11; // byte property 2
    c.Gear18[0] = 5;  // byte property 20
    c.Kind = 4;
    c.GearPowerC() = 9;
    c.Gear152 = 33; // byte property 19
    c.GearDefenceLoss() = 12;
    // 100 / 8 is 12 in whole numbers, and 10 lies below it, which gives the warning bit 0x0800.
    c.GearFuel() = 10; // below 100 / 8
    GearWord(c, 15) = 0x0110;
    // Bit 15 of this word comes back as Word17High = 1.
    GearWord(c, 17) = 0x8000;

    f->ComputeGearTurnValues(2);

    const FGearTurnValues& v = f->GearTurnValues;
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(v.FuelCost[i], 10 + i) << i;
    EXPECT_EQ(v.ChargeAmount, 10 * 3 + 40);
    // 7 x 11 = 77, plus 5 and 9, makes 91.
    EXPECT_EQ(v.AttackValue, 7 * 11 + 5 + 9);
    EXPECT_EQ(v.GearByte19, 33);
    EXPECT_EQ(v.DefenceLoss, 12);
    EXPECT_EQ(v.LevelFourChance, (10 + 5) * 3);
    EXPECT_EQ(v.WarningBits, 0x8000 | 0x1000 | 0x0800);
    EXPECT_EQ(v.Word17High, 1);
    EXPECT_EQ(f->SavedGearLevel, 2);
    // The chance is 45, yet nothing is drawn: the gear is at level 2, and the roll belongs to
    // level 3.
    EXPECT_EQ(f.Seed, 6u);
}

TEST(GearActionsTest, TheLevelFourChance)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Slot;
        std::function<void(FRulesFixture&, FCombatant&)> Arrange;
        std::uint8_t Chance;
    };
    // The base is gauge 10 + 5 = 15. An undamaged gear in slot 2 counts it three times, for 45,
    // unless the switch asks for damage alone. Otherwise it is multiplied by the tenths of HP
    // lost: 3999 of 5000 is 1001 lost, two whole tenths of 500, so 30. With gauge 30 the product
    // 35 x 3 = 105 is held to 99.
    const FCase cases[] = {
        {"slot 2 undamaged", 2, nullptr, 45},
        {"slot 0 undamaged", 0, nullptr, 15},
        {"by damage alone", 2,
         [](FRulesFixture& f, FCombatant&) { f.SetBattleSwitch(BattleFix::InfinityByDamageAlone, 1); }, 15},
        {"two tenths lost", 0, [](FRulesFixture&, FCombatant& c) { c.GearHp = 3999; }, 30},
        {"less than a tenth lost counts as one", 2, [](FRulesFixture&, FCombatant& c) { c.GearHp = 4999; },
         15},
        {"a maximum below 10", 2,
         [](FRulesFixture&, FCombatant& c)
         {
             // A tenth of 9 is 0 in whole numbers, so the lost tenths can't be found by dividing
             // by it. The chance is then 99.
             c.GearHpMax = 9;
             c.GearHp = 8;
         },
         99},
        {"held to 99", 2, [](FRulesFixture&, FCombatant& c) { c.GearGauge() = 30; }, 99},
        {"the game-state flag clear", 2,
         [](FRulesFixture& f, FCombatant&) { SetStateFlagByte(f.Game, 6, 0xBF); }, 0},
        {"no game state", 2, [](FRulesFixture& f, FCombatant&) { f->GameState = nullptr; }, 0},
        {"byte property 14 below 50", 2, [](FRulesFixture&, FCombatant& c) { c.Char88[9] = 49; }, 0},
        {"gear 3", 2, [](FRulesFixture&, FCombatant& c) { c.GearNumber() = 3; }, 0},
        {"gear 15", 2,
         [](FRulesFixture& f, FCombatant& c)
         {
             // Gear 15 gets 99 even with the game-state flag clear, while gear 3 gets 0 with the
             // flag set.
             c.GearNumber() = 15;
             SetStateFlagByte(f.Game, 6, 0);
         },
         99},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FRulesFixture f;
        // The standard values go in before Arrange, which then replaces one or two of them. The
        // flag byte 0xBF has each bit set but bit 6, so the chance of 0 there shows that bit 6 is
        // the one read.
        FTurnGear t(f, c.Slot);
        if (c.Arrange)
            c.Arrange(f, t.Gear);
        f->ComputeGearTurnValues(c.Slot);
        EXPECT_EQ(f->GearTurnValues.LevelFourChance, c.Chance);
        EXPECT_EQ(f->FaultCode, 0);
    }
    FRulesFixture f;
    // Slot 3 is past the three party slots and must end in a fault rather than in values.
    f->ComputeGearTurnValues(3);
    EXPECT_EQ(f->FaultCode, static_cast<std::uint8_t>(EBattleFault::BadSlot));
}

TEST(GearActionsTest, TheLevelFourStateSteps)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Level;
        std::uint8_t Turns;
        bool FlagSet;
        std::uint32_t Roll; // r mod 100 of the one draw (the chance is 45)
        std::uint16_t HitFlags;
        std::uint8_t LevelAfter;
        std::uint8_t TurnsAfter;
        std::uint16_t Word17After;
        std::uint8_t GaugeAfter;
        std::uint32_t Draws;
    };
    // The roll must be below the chance: 44 reaches level 4 and 45 does not, unlike a gear status,
    // which also takes on an equal roll. Word property 17 bit 14 is set while level 4 lasts. When
    // the last turn runs out, the level, the turns, that bit and the gauge go to 0 together.
    const FCase cases[] = {
        {"level 3 reaches level 4", 3, 0, true, 44, 0, 4, 3, 0x4001, 10, 1},
        {"for 6 turns with HitFlags bit 6", 3, 0, true, 44, 0x0040, 4, 6, 0x4001, 10, 1},
        {"level 3 misses", 3, 0, true, 45, 0, 3, 0, 0x0001, 10, 1},
        {"no draw without the flag", 3, 0, false, 0, 0, 3, 0, 0x0001, 10, 0},
        {"level 4 counts down", 4, 2, true, 0, 0, 4, 1, 0x4001, 10, 0},
        {"level 4 ends", 4, 1, true, 0, 0, 0, 0, 0x0001, 0, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The cases without a draw use a roll of 0, which would succeed if it were drawn, so a
        // roll made by mistake would show in the level as well as in the seed.
        const std::uint32_t seed = SeedDrawing(c.Roll);
        FRulesFixture f(seed);
        FTurnGear t(f, 2);
        FCombatant& g = t.Gear;
        if (!c.FlagSet)
            SetStateFlagByte(f.Game, 6, 0);
        g.GearLevel() = c.Level;
        g.GearLevelTurns() = c.Turns;
        g.HitFlags() = c.HitFlags;
        // A gear already at level 4 must start with bit 14 set, as the step that raised it would
        // have left it. Bit 0 has to survive in both directions.
        GearWord(g, 17) = c.Level == 4 ? 0x4001 : 0x0001;
        f->ComputeGearTurnValues(2);
        // The level is saved before the step, so after a rise from 3 to 4 the saved one is still
        // 3.
        EXPECT_EQ(f->SavedGearLevel, c.Level);
        EXPECT_EQ(g.GearLevel(), c.LevelAfter);
        EXPECT_EQ(g.GearLevelTurns(), c.TurnsAfter);
        EXPECT_EQ(GearWord(g, 17), c.Word17After);
        EXPECT_EQ(g.GearGauge(), c.GaugeAfter);
        EXPECT_EQ(DrawsBetween(seed, f.Seed), c.Draws);
    }
}

TEST(GearActionsTest, AnEmptyTankEndsTheFuelState)
{
    // The braces give both values the type std::uint8_t. Plain 0 and 1 would make a list of int.
    for (const std::uint8_t release : {std::uint8_t{0}, std::uint8_t{1}})
    {
        SCOPED_TRACE(int(release));
        FRulesFixture f;
        f.SetReleaseByte(release);
        FTurnGear t(f, 1);
        FCombatant& g = t.Gear;
        g.GearFuel() = 0;
        // The state is set in word property 17, in its copy in word property 6 and in word
        // property 18. The release byte decides which goes: with 0 the first two are cleared and
        // word property 18 stays, and with 1 it is the other way round.
        GearWord(g, 17) = 0x8000;
        GearWord(g, 18) = 0x8000;
        g.Char124[4] = 0x8000;
        f->ComputeGearTurnValues(1);
        EXPECT_EQ(GearWord(g, 17), release == 0 ? 0 : 0x8000);
        EXPECT_EQ(g.Char124[4], release == 0 ? 0 : 0x8000);
        EXPECT_EQ(GearWord(g, 18), release == 0 ? 0x8000 : 0);
        // The value is taken after the clearing, so with release byte 0 it is 0 although the bit
        // was set when the turn began.
        EXPECT_EQ(f->GearTurnValues.Word17High, release == 0 ? 0 : 1);
        // An empty tank is below an eighth of the maximum too, so the low-fuel warning stands
        // under both release bytes.
        EXPECT_EQ(f->GearTurnValues.WarningBits, 0x0800);
    }
}

} // namespace
} // namespace Varnoth
