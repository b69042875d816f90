// Gear actions: the gear executor with its target loop, the eleven gear effects, the gear strike with its
// hit roll and defence, gear statuses and their messages, the settling of a gear hit, and the values the
// gear command ring shows at the start of a gear's turn.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameState.h"
#include "core/state/StateLayout.h"

#include <algorithm>
#include <array>

namespace Varnoth
{

namespace
{

// The gear status that a gear status group's bits give, and the battle message that reports it.
struct FGearStatusMessage
{
    // Compared for equality together with Bits; ApplyGearStatus passes the status group here,
    // except for group 11, which borrows a group 0 row.
    std::uint8_t Group;
    std::uint16_t Bits;
    std::uint8_t Message;
};

// A row matches only when the whole status word equals Bits, so a word with two bits set, such as
// 0x0600 in group 0, finds no row and leaves PendingMessage as it was. Several group 1 bits share
// a message: 0x0008 and 0x0002 both give 25.
constexpr std::array<FGearStatusMessage, 25> GearStatusMessages{{
    {0, 0x0400, 36}, {0, 0x0200, 37}, {0, 0x0100, 38}, {0, 0x0080, 39}, {0, 0x0040, 40},
    {0, 0x0020, 41}, {0, 0x0010, 42}, {0, 0x0004, 43}, {1, 0x1000, 45}, {1, 0x0800, 46},
    {1, 0x0400, 47}, {1, 0x0040, 21}, {1, 0x0020, 22}, {1, 0x0008, 25}, {1, 0x0002, 25},
    {1, 0x0004, 26}, {1, 0x0001, 26}, {3, 0x8000, 27}, {3, 0x4000, 28}, {3, 0x2000, 29},
    {3, 0x1000, 30}, {3, 0x0400, 31}, {3, 0x0800, 32}, {3, 0x0100, 33}, {3, 0x0200, 34},
}};

// The gear statuses' turn bytes (Extra20) by the bits that start them, as the turn count-down reads
// them: group 0 in word property 15, group 1 in word property 17, group 3's two element nibbles.
struct FGearTurnByte
{
    std::uint16_t Bits;
    // Index into the target's Extra20 bytes, where the number of turns is written.
    std::uint8_t Counter;
};

// The group 0 bits 0x0040, 0x0004 and 0x1000 have no row, so starting one of them writes no turn
// byte.
constexpr std::array<FGearTurnByte, 6> GearTurnBytesGroup0{{
    {0x0400, 0},
    {0x0200, 1},
    {0x0100, 2},
    {0x0080, 3},
    {0x0020, 4},
    {0x0010, 5},
}};
constexpr std::array<FGearTurnByte, 3> GearTurnBytesGroup1{{{0x1000, 10}, {0x0040, 11}, {0x0020, 12}}};
// Group 3 keeps one turn byte per nibble: this one for bits 12 to 15 of word property 19, the next
// for bits 8 to 11.
constexpr std::uint8_t GearElementTurnHigh = 7;
constexpr std::uint8_t GearElementTurnLow = 8;

// Meant for n from 0 to 15; a higher bit is cut off by the cast and gives a mask of 0, which Has
// never matches.
constexpr std::uint16_t Bit(unsigned n) noexcept
{
    return static_cast<std::uint16_t>(1u << n);
}

// True when at least one bit of the mask is set, not when all are: a mask of 0x000A matches a
// value of 0x0002.
bool Has(std::uint32_t value, std::uint32_t bits) noexcept
{
    return (value & bits) != 0;
}

// A null word property is skipped without a fault, as in the two setters below.
void ClearWordBits(FCombatant& c, std::uint32_t n, std::uint16_t bits) noexcept
{
    if (std::uint16_t* w = CombatantWordProperty(c, n))
        *w = static_cast<std::uint16_t>(*w & ~bits);
}

void SetWordBits(FCombatant& c, std::uint32_t n, std::uint16_t bits) noexcept
{
    if (std::uint16_t* w = CombatantWordProperty(c, n))
        *w = static_cast<std::uint16_t>(*w | bits);
}

void SetWord(FCombatant& c, std::uint32_t n, std::uint16_t value) noexcept
{
    if (std::uint16_t* w = CombatantWordProperty(c, n))
        *w = value;
}

// The position of the highest set bit counted from bit 15 (bit 15 gives 0, bit 0 gives 15).
std::size_t ResistIndex(std::uint16_t typeBits) noexcept
{
    // A word of 0 also ends at 15, the same as bit 0, so GearStrike asks for an index only when
    // the type bits are not 0. For example, 0x2000 gives 2.
    std::size_t i = 0;
    while (i < 15 && (typeBits & (0x8000u >> i)) == 0)
        ++i;
    return i;
}

// value × factor / divisor on the console's 32-bit products.
std::uint32_t Scaled(std::uint32_t value, std::uint32_t factor, std::uint32_t divisor) noexcept
{
    // The product wraps at 32 bits before the division, so widening it would change results for
    // very large inputs. The divisor must not be 0.
    return (value * factor) / divisor;
}

std::uint8_t SlotOrSpare(std::uint8_t slot) noexcept
{
    // Keeps writes to the per-slot action arrays in range: a slot past the end lands on the last
    // entry.
    return slot < ActionEntryCount ? slot : static_cast<std::uint8_t>(ActionEntryCount - 1);
}

} // namespace

void FBattleRulesState::CarryOutGearAction()
{
    // Party abilities lie in blocks of GearStride, one for each ActionActor, while other attackers
    // share one run from CommonFirst and differ only by ActionIndex.
    const std::uint32_t ability =
        Attacker < PartySlotCount ? BattleAbilities::GearFirst +
                                        BattleAbilities::GearStride * std::uint32_t{ActionActor} + ActionIndex
                                  : BattleAbilities::CommonFirst + std::uint32_t{ActionIndex};
    if (!IsValidAbilityIndex(ability))
    {
        SetFault(EBattleFault::BadAbility);
        return;
    }
    ActionAbility = static_cast<std::uint16_t>(ability);
    ClearSealStatus(Attacker, true);
    LevelSlot = ActionActor;
    // Reset before the roll below, because GearStrike scales ether damage by any value other than
    // 0 and would otherwise use the previous action's result.
    SpecialResult = 0;
    if (HasFault())
        return;

    // Flag bit 8 marks an ether ability, the same bit that GearStrike and GearDefencePower test.
    if (Has(CurrentAbility().Flags(), Bit(8)) && StatAttackerRecord().Kind == 1)
        RollSpecialResult();
    const std::uint8_t gearNumber = StatAttackerRecord().GearNumber();
    // For these two gears the second ability takes its element from the gear. It has to be written
    // before the target loop, since the strike reads the element from the ability record.
    if ((gearNumber == 5 || gearNumber == 13) && ActionIndex == 1)
        CurrentAbility().Element() = SlotCombatant(GearAttacker).GearPowerB();
    if (HasFault())
        return;

    // The target loop. An on-foot target moves ActionAbility on to the ability made for targets on foot;
    // the change stays, so every further on-foot target moves it on again.
    const std::uint8_t release = FixSwitches.ReleaseByte();
    // The mask bit moves in step with Defender, so bit n of TargetMask selects battle slot n. The
    // continue below still passes through the shift in the loop header.
    std::uint32_t bit = 1;
    for (Defender = 0; Defender < BattleSlotCount; ++Defender, bit <<= 1)
    {
        if ((TargetMask & bit) == 0)
            continue;
        // The handlers and hit rules read the target through different members, so all four must
        // name the same slot before an effect runs.
        StatDefender = GearDefender = DefenderCopy = Defender;
        if (!Combatants[Defender].InGear())
        {
            // For the first target on foot both ranges land on places 15 to 17 of the block: index
            // 12 moves 3 on to 15, and index 0 moves 15 on to 15. Indexes 3 to 11 keep their
            // ability.
            if (ActionIndex >= 12 && ActionIndex <= 14)
                ActionAbility = static_cast<std::uint16_t>(ActionAbility + 3);
            else if (ActionIndex <= 2)
                ActionAbility = static_cast<std::uint16_t>(ActionAbility + 15);
        }
        // Read after the move above, so that the effect belongs to the ability this target really
        // gets.
        const std::uint8_t effect = CurrentAbility().ActionKind();
        if (HasFault())
            return;
        if (effect >= GearEffectHandlers().size())
        {
            SetFault(EBattleFault::BadActionKind);
            return;
        }
        GearEffectHandlers()[effect](*this);
        if (HasFault())
            return;

        const std::uint16_t flags = CurrentAbility().Flags();
        // A status that rides on a hit is tried only while the result is 0. If flag bits 11 and 14
        // are both set, the release byte decides: at 0 the attacker gear's own status is used,
        // otherwise the ability's. The return value is ignored, so a failed status roll does not
        // turn the hit into a miss.
        if (ActionResult[Defender] == 0)
        {
            if (Has(flags, Bit(11)) && !(release != 0 && Has(flags, Bit(14))))
                ApplyGearStatus(true);
            else if (Has(flags, Bit(14)))
                ApplyGearStatus(false);
        }
        ActionNumber = CurrentAbility().ShownNumber();
        SettleGearHit();
        if (HasFault())
            return;
        // Copies bit 9 of word 17 to bit 5 of word 6 after each target, clearing as well as
        // setting it. GearHitRoll reads that bit from words 6 and 7 and would otherwise work from
        // an old state.
        FCombatant& d = Combatants[Defender];
        if (Has(CombatantWordValue(d, 17), Bit(9)))
            SetWordBits(d, 6, Bit(5));
        else
            ClearWordBits(d, 6, Bit(5));
    }

    // Gear ammunition.
    if (StatAttackerRecord().Kind == 4)
    {
        // Ammunition is spent once per action, after all targets, so each hit roll in the loop
        // sees the stock from before the action. Indexes 3 to 14 use both kinds, 0 and 15 only the
        // primary, 2 and 17 only the secondary, and 1 and 16 neither. A fault in the loop returns
        // before this point.
        const FCombatant& gear = SlotCombatant(GearAttacker);
        const std::uint8_t primary = gear.GearAmmoPrimary();
        const std::uint8_t secondary = gear.GearAmmoSecondary();
        const std::uint8_t a = ActionIndex;
        const bool takesPrimary = a == 0 || a == 15 || (a >= 3 && a <= 14);
        const bool takesSecondary = a == 2 || a == 17 || (a >= 3 && a <= 14);
        if (takesPrimary)
            ConsumeGearAmmunitionStock(primary);
        if (takesSecondary)
            ConsumeGearAmmunitionStock(secondary);
    }

    // What the show keeps of the ability.
    LastAbilityBytes = CurrentAbility().LastAbilityBytes();
    LastActionIndex = ActionIndex;
    // An ability without any of the low six bits in this byte borrows the element nibble of the
    // gear and its pilot: a word of 0x4000 becomes 0x04. The OR keeps the byte's two top bits.
    if ((LastAbilityBytes[2] & 0x3F) == 0)
    {
        const std::uint16_t elements =
            static_cast<std::uint16_t>(CombatantWordValue(SlotCombatant(GearAttacker), 19) |
                                       CombatantWordValue(StatAttackerRecord(), 9));
        LastAbilityBytes[2] = static_cast<std::uint8_t>(LastAbilityBytes[2] | (elements >> 12));
    }
}

// Works out one target's result and amount in a fixed order: hit roll, attack and defence,
// elements, buffs, base value, spread, resistance, then the result code. Each step rounds down on
// integers and works on the value before it, so changing the order changes the damage.
void FBattleRulesState::GearStrike()
{
    const FAbilityRecord& q = CurrentAbility();
    const bool ether = Has(q.Flags(), Bit(8));
    const std::uint32_t e = ether ? 1 : 0;
    const std::uint8_t release = FixSwitches.ReleaseByte();

    // Rolled before the damage spread is drawn; swapping the two would hand each a different
    // number from the random sequence.
    std::uint8_t k = GearHitRoll();
    std::uint32_t atk = AttackPower();

    if (ether)
    {
        const FCombatant& g = SlotCombatant(GearAttacker);
        // The ether factor counts in quarters, so 4 leaves the attack unchanged: a factor of 6
        // turns 100 into 600 / 4 = 150.
        std::uint32_t h = CombatantByteValue(g, 23);
        const bool halved = Has(CombatantWordValue(g, 15), Bit(8));
        // The halving status differs by release byte. With a factor of 10, a nonzero byte gives 5,
        // while 0 drops it straight to 4. Neither path halves the factor below 4, but with a 0
        // byte an unhalved factor of 1 to 3 stays as it is.
        if (release != 0)
        {
            if (halved)
                h /= 2;
            h = std::max<std::uint32_t>(h, 4);
        }
        else if (halved || h == 0)
            h = 4;
        const std::uint32_t product = h * atk;
        std::uint32_t raised = product / 4;
        // Adds half of the raised value again: a product of 600 gives 150 + 75 = 225. The added
        // part is cut to its low 15 bits.
        if (Has(CombatantWordValue(g, 18) | CombatantWordValue(g, 17), Bit(6)))
            raised += (product / 8) & 0x7FFF;
        atk = raised;
    }

    std::uint32_t def = GearDefencePower();
    ApplyElements(atk, def, k);

    // Buffs of both gears.
    const auto buffWord = [release](const FCombatant& c)
    {
        // With a release byte of 0, buffs in word 18 count as well as those in word 17; otherwise
        // only word 17 counts.
        return static_cast<std::uint16_t>(release == 0 ? CombatantWordValue(c, 17) | CombatantWordValue(c, 18)
                                                       : CombatantWordValue(c, 17));
    };
    const std::uint16_t attackerBuffs = buffWord(SlotCombatant(GearAttacker));
    // The buffs compound, each taking its share of the running value: an attack of 100 with bits 3
    // and 1 becomes 120, then 132.
    if (Has(attackerBuffs, Bit(3)))
        atk += atk / 5;
    if (Has(attackerBuffs, Bit(1)))
        atk += atk / 10;
    if (Has(attackerBuffs, Bit(2)))
        atk -= atk / 5;
    if (Has(attackerBuffs, release != 0 ? Bit(4) : Bit(0)))
        atk -= atk / 10;
    // Bits 2 and 3 work the opposite way for the defender: bit 2 lowers attack but raises defence,
    // and bit 3 raises attack but lowers defence.
    const std::uint16_t defenderBuffs = buffWord(SlotCombatant(GearDefender));
    if (Has(defenderBuffs, Bit(2)))
        def += def / 5;
    if (Has(defenderBuffs, Bit(0)))
        def += def / 10;
    if (Has(defenderBuffs, Bit(3)))
        def -= def / 5;
    if (Has(defenderBuffs, release != 0 ? Bit(5) : Bit(1)))
        def -= def / 10;

    // The element's further effects.
    const std::uint8_t element = q.Element();
    // Puts a mark on the target unless its word 5 protects it. The mark is used up further down in
    // this same strike, where it takes a quarter off the defence.
    if (Has(element, Bit(4)))
    {
        FCombatant& d = SlotCombatant(StatDefender);
        if (!Has(CombatantWordValue(d, 5), Bit(6)))
            d.StatusB() |= Bit(6);
        const FCombatant& g = SlotCombatant(GearAttacker);
        const std::uint16_t elements =
            static_cast<std::uint16_t>(CombatantWordValue(g, 20) | CombatantWordValue(g, 19));
        // The healing goes to the attacker's own slot, beside the target's entry. If both element
        // bits are set, the HP entry replaces the EP one. Dividing before doubling rounds to whole
        // tenths: a maximum of 57 heals 10, not 11.
        const std::uint8_t self = SlotOrSpare(Attacker);
        if (Has(elements, Bit(14)))
        {
            ActionResult[self] = static_cast<std::uint8_t>(EActionResult::EpHealed);
            ActionAmount[self] = (StatAttackerRecord().EpMax() / 10) * 2;
        }
        if (Has(elements, Bit(12)))
        {
            ActionResult[self] = static_cast<std::uint8_t>(EActionResult::HpHealed);
            ActionAmount[self] = static_cast<std::int32_t>((g.GearHpMax / 10) * 2);
        }
    }
    // Unlike the mark above, this one stays in the target's record. It takes a quarter off the
    // attack when that combatant is the attacker in this function, and is then cleared.
    if (Has(element, Bit(5)))
    {
        FCombatant& d = SlotCombatant(StatDefender);
        if (!Has(CombatantWordValue(d, 5), Bit(15)))
            d.StatusB() |= Bit(7);
    }
    {
        FCombatant& d = SlotCombatant(StatDefender);
        if (Has(d.StatusB(), Bit(6)))
        {
            def -= def / 4;
            d.StatusB() = static_cast<std::uint16_t>(d.StatusB() & ~Bit(6));
        }
        FCombatant& a = StatAttackerRecord();
        if (Has(a.StatusB(), Bit(7)))
        {
            atk -= atk / 4;
            a.StatusB() = static_cast<std::uint16_t>(a.StatusB() & ~Bit(7));
        }
    }

    // The base value, signed on the console's 32-bit arithmetic.
    const std::int32_t attack = static_cast<std::int32_t>(atk);
    // Attack weighs one part more than defence: 4 to 3, or 5 to 4 for ether. Attack 100 against
    // defence 80 gives 400 - 240 = 160. The value stays signed because a strong defence can take
    // it below 0.
    std::int32_t w = Mul32(static_cast<std::int32_t>(e + 4), attack);
    if (release != 0)
        w = Add32(w, Sub32(q.Power(), static_cast<std::int32_t>(atk / 8)));
    w = Sub32(w, Mul32(static_cast<std::int32_t>(e + 3), static_cast<std::int32_t>(def)));
    // Power counts in twentieths: 160 at power 30 becomes 240. Flag bit 10 puts 20 in place of the
    // power, which leaves the value as it is, and formulas from 2 up skip the step.
    if (q.Formula() < 2)
        w = Mul32(Has(q.Flags(), Bit(10)) ? 20 : q.Power(), w) / 20;

    // The spread.
    if (w <= 0)
        w = 0;
    else
    {
        // Drawn only for a positive value, so a strike without damage uses no random number here.
        // A value of 240 gains 0 to 17 (240 / 15 + 2 = 18 outcomes); one of 14 or less gains 0 to
        // 2.
        const std::uint32_t r = DrawRandom();
        const std::int32_t spread =
            w > 14 ? static_cast<std::int32_t>(r % static_cast<std::uint32_t>(w / 15 + 2))
                   : static_cast<std::int32_t>(r % 3);
        w = Add32(w, spread);
    }

    // The defender gear's resistance to the ability's type.
    if (q.TypeBits() != 0)
    {
        // Resistance counts in twentieths: 5 leaves 15/20 of the value. The test for 20 and above
        // also keeps the factor 20 - f from going negative and turning damage around.
        const std::uint8_t f = SlotCombatant(GearDefender).GearResist()[ResistIndex(q.TypeBits())];
        if (f >= 20)
            w = 0;
        else if (f != 0)
            w = Mul32(20 - f, w) / 20;
    }

    const std::uint8_t target = SlotOrSpare(Defender);
    switch (k)
    {
    case 1:
        ActionResult[target] = static_cast<std::uint8_t>(EActionResult::HpHit);
        break;
    case 2:
    {
        ActionResult[target] = static_cast<std::uint8_t>(EActionResult::HalvedHit);
        // Capped at 9 so that a guarded hit keeps at least a twentieth. A value of 200 falls to
        // 100 with guard 0 and to 70 with guard 3.
        const std::int32_t guard =
            std::min<std::int32_t>(CombatantByteValue(SlotCombatant(GearDefender), 21), 9);
        w = Mul32(10 - guard, w) / 20;
        break;
    }
    case 3:
        ActionResult[target] = static_cast<std::uint8_t>(EActionResult::NoEffect);
        w = 0;
        break;
    // GearHitRoll gives only 1 to 3, so a 4 can come only from the element step.
    case 4:
        ActionResult[target] = static_cast<std::uint8_t>(EActionResult::HpHealed);
        break;
    default:
        break;
    }

    // A special result affects ether strikes alone: a third of the value with a release byte of 0,
    // double otherwise. It comes before the clamp, so doubling cannot pass 9999.
    if (SpecialResult != 0 && ether && w != 0)
        w = release == 0 ? w / 3 : Mul32(w, 2);
    ActionAmount[target] = w < 0 ? 0 : std::min<std::int32_t>(w, 9999);
}

// Returns the code that GearStrike switches on: 1 a full hit, 2 a halved hit, 3 no effect. The
// tests run from certain outcomes to rolled ones, and the early returns draw no random number.
std::uint8_t FBattleRulesState::GearHitRoll()
{
    const FAbilityRecord& q = CurrentAbility();
    const std::uint16_t flags = q.Flags();
    const FCombatant& d = SlotCombatant(StatDefender);
    const std::uint16_t defenderWords =
        static_cast<std::uint16_t>(CombatantWordValue(d, 7) | CombatantWordValue(d, 6));
    // Comes before the certain hits, so a target that nothing can affect stays unaffected even
    // when the next test would also hold.
    if ((Has(flags, Bit(9)) && Has(CombatantWordValue(d, 21), Bit(3))) || Has(flags, Bit(12)) ||
        Has(defenderWords, Bit(8)))
        return 3;
    // These certain hits return before ammunition is looked at, so they land even with an empty
    // stock.
    if (Has(d.Status(), Bit(13)) || Has(d.StatusB(), Bit(12)) || Has(flags, Bit(15)))
        return 1;

    // The stock of an ammunition item, or none past the table (fault 12).
    const auto stock = [this](std::uint8_t item, bool& outside)
    {
        // The bound is tested before the stock is read. The fault set here stops
        // CarryOutGearAction once the handler returns.
        outside = item >= StateLayout::GearAmmunitionStockBound;
        if (outside)
        {
            SetFault(EBattleFault::OutsideTable);
            return std::uint8_t{0};
        }
        return ReadGearAmmunitionStock(item);
    };

    const FCombatant& ga = SlotCombatant(GearAttacker);
    const FCombatant& gd = SlotCombatant(GearDefender);
    const FCombatant& a = StatAttackerRecord();
    bool outside = false;
    // Read for every kind of attacker, not only kind 4, because the accuracy below also depends on
    // it.
    const std::uint8_t s = stock(ga.GearAmmoPrimary(), outside);
    if (outside)
        return 3;
    std::int32_t acc = CombatantByteValue(a, 11);
    // The gear's own accuracy counts only when the primary stock is 0.
    if (s == 0)
        acc += ga.GearAccuracy();
    std::int32_t eva = CombatantByteValue(d, 12);
    if (gd.GearAccuracy() != 0)
        eva += gd.GearAccuracy() / 2;

    if (a.Kind == 4)
    {
        // A kind 4 attacker needs ammunition for the abilities that ask for it: StatMask bit 7
        // requires primary stock and bit 5 requires secondary stock.
        if (Has(q.StatMask(), Bit(7)) && s == 0)
            return 3;
        if (Has(q.StatMask(), Bit(5)))
        {
            const std::uint8_t second = stock(ga.GearAmmoSecondary(), outside);
            if (outside || second == 0)
                return 3;
        }
    }

    if (Has(CombatantWordValue(ga, 18) | CombatantWordValue(ga, 17), Bit(11)))
        acc += acc / 2;
    std::int32_t base = 0;
    // A target in a gear can raise its evasion by half, add 30 to the hit limit, or be hit for
    // certain. Against a target on foot the accuracy is halved first.
    if (SlotCombatant(Defender).InGear())
    {
        if (Has(CombatantWordValue(gd, 18) | CombatantWordValue(gd, 17), Bit(10)))
            eva += eva / 2;
        base = Has(CombatantWordValue(gd, 15), Bit(4)) ? 30 : 0;
        if (Has(CombatantWordValue(gd, 15), Bit(10) | Bit(11)))
            return 1;
    }
    else
    {
        acc /= 2;
        if (Has(defenderWords, Bit(11)))
            eva += eva / 2;
    }

    // This gear state skips accuracy and evasion: 95 rolls in 100 give a halved hit, the rest a
    // full one.
    if (Has(SlotCombatant(Defender).GearState(), Bit(0)))
        return DrawRandom() % 100 < 95 ? 2 : 1;

    // The margin is subtracted from the roll, so lower is better for the attacker. With bonus 0,
    // accuracy 20 and evasion 10 the margin is 10, and a roll of 70 gives 60.
    const std::int32_t d0 = q.HitBonus() - eva + acc;
    const std::int32_t v = static_cast<std::int32_t>(DrawRandom() % 100) - d0;
    // With this bit the limit is fixed at 49 and decides between no effect and a full hit; the
    // value of 60 above has no effect. The next bit uses the same limit but gives a halved hit
    // instead.
    if (Has(defenderWords, Bit(5)))
        return v > 49 ? 3 : 1;
    if (Has(defenderWords, Bit(6)))
        return v > 49 ? 2 : 1;

    // The usual limit is 85, or 25 when the attacking gear has bit 4 of word 15. A value of 60
    // passes the first and fails the second. Only a pass draws the second roll, which can still
    // halve the hit: 97 - 10 = 87 reaches 85.
    const std::int32_t t = base + 85 - (Has(CombatantWordValue(ga, 15), Bit(4)) ? 60 : 0);
    if (v < t)
    {
        const std::int32_t v2 = static_cast<std::int32_t>(DrawRandom() % 100) - d0;
        return v2 >= t ? 2 : 1;
    }
    return 3;
}

// Defence loss works on different parts: on the whole defence for ordinary abilities, but only on
// the gear's word 14 for ether ones.
std::uint32_t FBattleRulesState::GearDefencePower()
{
    std::uint32_t def = DefencePower();
    const FCombatant& g = SlotCombatant(GearDefender);
    // A loss past 100 percent (which no rule sets) takes the whole defence, no more.
    const std::uint32_t loss = std::min<std::uint32_t>(g.GearDefenceLoss(), 100);
    // For example, defence 200 with a loss of 30 leaves 140.
    if (!Has(CurrentAbility().Flags(), Bit(8)))
    {
        if (loss != 0)
            def = Scaled(def, 100 - loss, 100);
        return def;
    }
    std::uint32_t c = CombatantWordValue(g, 14);
    if (c != 0 && loss != 0)
        c = c * (100 - loss) / 100;
    // A target on foot gets nothing from the gear's ether defence, but the half added below can
    // still apply.
    std::uint32_t result = SlotCombatant(Defender).InGear() ? def + c : def;
    const std::uint16_t bit = FixSwitches.ReleaseByte() != 0 ? Bit(7) : Bit(5);
    if (Has(CombatantWordValue(g, 18) | CombatantWordValue(g, 17), bit))
        result += result / 2;
    return result;
}

// Returns true when the status took hold or cancelled an opposing one, and false when the target
// is on foot, the roll failed or the gear resisted. What bits means depends on the group: a mask,
// an amount, a divisor or a choice.
bool FBattleRulesState::ApplyGearStatus(bool fromAttacker)
{
    std::uint8_t chance = 0;
    std::uint8_t turns = 0;
    std::uint16_t bits = 0;
    std::uint8_t group = 0;
    if (fromAttacker)
    {
        const FCombatant& g = SlotCombatant(GearAttacker);
        chance = g.GearStatusChance();
        // A status from the gear lasts a fixed 5 turns; for one from the ability, Power holds the
        // turns.
        turns = 5;
        bits = g.GearStatusBits();
        group = g.GearStatusGroup();
    }
    else
    {
        const FAbilityRecord& q = CurrentAbility();
        chance = q.Chance();
        turns = q.Power();
        bits = q.StatusBits();
        group = q.StatusGroup();
    }

    FCombatant& target = SlotCombatant(Defender);
    // Tested before the roll, so a target on foot uses up no random number.
    if (!target.InGear())
        return false;
    // Equality succeeds, so a chance of 99 never fails and a chance of 0 still works for a roll of
    // 0.
    if (chance < DrawRandom() % 100)
        return false;

    FCombatant& g = SlotCombatant(GearDefender);
    const auto setTurns = [&](std::uint8_t counter) { target.Extra20[counter] = turns; };
    // Kept apart from group and bits because group 11 carries an amount in bits and must report
    // under another row.
    std::uint8_t messageGroup = group;
    std::uint16_t messageBits = bits;
    switch (group)
    {
    case 0:
        // The new status and bit 15 of word 17 cancel out: the held bit goes, the new status is
        // not set, and no message or turn byte is written. The copy in word 6 must go with it.
        if (Has(bits, 0x0020) && Has(CombatantWordValue(g, 17), Bit(15)))
        {
            ClearWordBits(g, 17, Bit(15));
            ClearWordBits(SlotCombatant(StatDefender), 6, Bit(15));
            return true;
        }
        // Word 16 is the gear's immunity mask; one shared bit refuses the whole status word, not
        // just that bit.
        if (Has(bits, CombatantWordValue(g, 16)))
            return false;
        for (const FGearTurnByte& t : GearTurnBytesGroup0)
            if (Has(bits, t.Bits))
                setTurns(t.Counter);
        // Some gear statuses are mirrored in the combatant's own status words. GearHitRoll reads
        // Status bit 13 for its certain hit, and SettleGearHit reads StatusB bit 13 to end that
        // status.
        if (Has(bits, 0x0020))
            target.Status() |= Bit(12);
        if (Has(bits, 0x0400))
        {
            ClearWordBits(g, 15, Bit(10)); // the OR below sets it again
            target.Status() |= Bit(13);
        }
        if (Has(bits, 0x1000))
        {
            ClearWordBits(g, 15, Bit(12)); // the OR below sets it again
            target.StatusB() |= Bit(13);
        }
        SetWordBits(g, 15, bits);
        break;
    case 1:
    {
        const std::uint16_t held = CombatantWordValue(g, 17);
        // Bits 3 and 1 oppose bits 2 and 0. Meeting a held opposite only removes it: 0x0008 on a
        // held 0x0001 leaves neither set. Both bits of the opposing pair are cleared.
        if (Has(bits, 0x000A) && Has(held, 0x0005))
        {
            ClearWordBits(g, 17, 0x0005);
            return true;
        }
        if (Has(bits, 0x0005) && Has(held, 0x000A))
        {
            ClearWordBits(g, 17, 0x000A);
            return true;
        }
        SetWordBits(g, 17, bits);
        for (const FGearTurnByte& t : GearTurnBytesGroup1)
            if (Has(bits, t.Bits))
                setTurns(t.Counter);
        break;
    }
    case 3:
        // An element nibble replaces the one held rather than joining it: 0x2000 on 0x8123 gives
        // 0x2123. An element already in the same nibble of word 20 refuses the change.
        if (bits > 0x0FFF)
        {
            if (CombatantWordValue(g, 20) > 0x0FFF)
                return false;
            SetWord(g, 19, static_cast<std::uint16_t>((CombatantWordValue(g, 19) & 0x0FFF) | bits));
            setTurns(GearElementTurnHigh);
        }
        // A word that fills both nibbles runs through both blocks, so a refusal here returns false
        // with the high nibble already changed.
        if (Has(bits, 0x0F00))
        {
            if (Has(CombatantWordValue(g, 20), 0x0F00))
                return false;
            SetWord(g, 19, static_cast<std::uint16_t>((CombatantWordValue(g, 19) & ~0x0F00) | bits));
            setTurns(GearElementTurnLow);
        }
        break;
    case 10:
        ClearWordBits(g, 19, bits);
        break;
    case 11:
        // A gear immune to the defence loss takes nothing and reports a miss.
        if (Has(CombatantWordValue(g, 16), Bit(6)))
            return false;
        // Here bits is a number of percent to add: 95 + 10 is held at 99, so GearDefencePower
        // always has at least one percent to work with.
        g.GearDefenceLoss() =
            static_cast<std::uint8_t>(std::min<std::uint32_t>(std::uint32_t{g.GearDefenceLoss()} + bits, 99));
        // Points the message lookup at the group 0 row for 0x0040, since the amount in bits would
        // match no row of group 11.
        messageGroup = 0;
        messageBits = 0x0040;
        break;
    // Here bits is a divisor: a gear with 900 HP and bits of 3 takes 300.
    case 12:
        ActionResult[SlotOrSpare(Defender)] = static_cast<std::uint8_t>(EActionResult::HpHit);
        ActionAmount[SlotOrSpare(Defender)] =
            static_cast<std::int32_t>(ConsoleDivideUnsigned(g.GearHp, bits));
        break;
    // Takes all but one HP, before SettleGearHit has its turn at the amount.
    case 13:
        ActionResult[SlotOrSpare(Defender)] = static_cast<std::uint8_t>(EActionResult::HpHit);
        ActionAmount[SlotOrSpare(Defender)] = static_cast<std::int32_t>(g.GearHp - 1);
        break;
    // Wipes words 17 and 19; only bits equal to 1 also wipes words 18 and 20, which the strike and
    // defence rules combine with them.
    case 14:
        SetWord(g, 17, 0);
        SetWord(g, 19, 0);
        if (bits == 1)
        {
            SetWord(g, 18, 0);
            SetWord(g, 20, 0);
        }
        break;
    case 15:
        ClearWordBits(g, 15, Bit(0));
        SlotCombatant(StatDefender).Status() &= static_cast<std::uint16_t>(~Bit(7));
        break;
    case 16:
        SetWordBits(g, 15, Bit(0));
        SlotCombatant(StatDefender).Status() |= Bit(7);
        break;
    default:
        break;
    }

    // Reached only by statuses that did not return early; without a matching row the earlier
    // PendingMessage stays.
    for (const FGearStatusMessage& row : GearStatusMessages)
        if (row.Group == messageGroup && row.Bits == messageBits)
        {
            PendingMessage = row.Message;
            break;
        }
    return true;
}

// Runs once for every target, after the effect and any status, so the level and gauge changes for
// a party attacker are repeated on an action with several targets.
void FBattleRulesState::SettleGearHit()
{
    const std::uint8_t slot = SlotOrSpare(Defender);
    std::int32_t amount = ActionAmount[slot];
    std::uint8_t& result = ActionResult[slot];

    if (Attacker < PartySlotCount)
    {
        const std::uint8_t a = ActionIndex;
        FCombatant& level = SlotCombatant(LevelSlot);
        // Indexes 0 to 2 raise the level by one up to the maximum; the sum is widened so that it
        // cannot wrap in 8 bits. Indexes 3 to 11 cost 1, 2 or 3 levels, counted from the level
        // saved at the start of the turn, so more targets do not cost more: saved level 3 with
        // index 7 gives 1.
        if (a < 3)
        {
            if (std::uint32_t{level.GearLevel()} + 1 <= level.GearLevelMax())
                ++level.GearLevel();
        }
        else if (a <= 11)
            // Never below level 0 (a level the gear did not have before the attack).
            level.GearLevel() = static_cast<std::uint8_t>(std::max(0, SavedGearLevel - a / 3));
        FCombatant& user = StatAttackerRecord();
        if (a >= 3 && a <= 11)
        {
            // Index 8 adds 8 / 3 = 2 to the gauge, or 16 with a nonzero release byte. Being the
            // last of its three it adds another 2, for 4 or 18. The sum is kept to 8 bits.
            const std::uint32_t step = FixSwitches.ReleaseByte() != 0 ? 2u * a : a / 3u;
            user.GearGauge() = static_cast<std::uint8_t>(user.GearGauge() + step);
            if (a == 5 || a == 8 || a == 11)
                user.GearGauge() = static_cast<std::uint8_t>(user.GearGauge() + a / 3);
        }
    }

    FCombatant& q = SlotCombatant(StatDefender);
    // A hit with result 0 ends this status 80 times in 100. Both copies are cleared together,
    // since ApplyGearStatus sets them as a pair.
    if (result == 0 && Has(q.StatusB(), Bit(13)) && DrawRandom() % 100 < 80)
    {
        q.StatusB() = static_cast<std::uint16_t>(q.StatusB() & ~Bit(13));
        ClearWordBits(SlotCombatant(GearDefender), 15, Bit(12));
    }
    // Bit 7 of the immunity word turns fuel loss into 0 but keeps the result code.
    if (result == static_cast<std::uint8_t>(EActionResult::FuelLost) &&
        Has(CombatantWordValue(SlotCombatant(GearDefender), 16), Bit(7)))
        amount = 0;
    if (result == 0)
        HalveOrReflectHit(q, amount);
    if (Has(CombatantWordValue(q, 9), Bit(9)) && result == 1)
        amount = 0;
    ActionAmount[slot] = amount;
}

// Here the status is the whole action, so a failure is shown as a miss, unlike a status that rides
// on a hit. Cancelling an opposing status counts as a success.
void FBattleRulesState::InflictGearStatus()
{
    if (!ApplyGearStatus(false))
        ActionResult[SlotOrSpare(Defender)] = static_cast<std::uint8_t>(EActionResult::Missed);
}

void FBattleRulesState::ClearGearDefenceLoss()
{
    SlotCombatant(GearDefender).GearDefenceLoss() = 0;
}

// Heals a share of the maximum HP, not of what is missing: 3 tenths of 5000 give 1500.
void FBattleRulesState::RepairGearByTenths()
{
    const FCombatant& g = SlotCombatant(GearDefender);
    const std::uint8_t slot = SlotOrSpare(Defender);
    ActionResult[slot] = static_cast<std::uint8_t>(EActionResult::HpHealed);
    ActionAmount[slot] = static_cast<std::int32_t>(Scaled(g.GearRepairTenths(), g.GearHpMax, 10));
}

// Power counts in twentieths of the maximum, so power 5 restores a quarter.
void FBattleRulesState::RepairGearByPower()
{
    const FCombatant& g = SlotCombatant(GearDefender);
    const std::uint8_t slot = SlotOrSpare(Defender);
    ActionResult[slot] = static_cast<std::uint8_t>(EActionResult::HpHealed);
    ActionAmount[slot] = static_cast<std::int32_t>(Scaled(CurrentAbility().Power(), g.GearHpMax, 20));
}

// Sets level 4 for three turns; ComputeGearTurnValues counts them down and then resets the level.
// Both members name the same slot inside the target loop.
void FBattleRulesState::RaiseGearLevel()
{
    SlotCombatant(DefenderCopy).GearLevel() = 4;
    SlotCombatant(Defender).GearLevelTurns() = 3;
}

// The loss is a share of the full tank, not of the fuel left, so power 20 asks for a whole tank.
// SettleGearHit sets it to 0 for an immune gear.
void FBattleRulesState::DrainFuel()
{
    const std::uint8_t slot = SlotOrSpare(Defender);
    ActionResult[slot] = static_cast<std::uint8_t>(EActionResult::FuelLost);
    ActionAmount[slot] = static_cast<std::int32_t>(
        Scaled(CurrentAbility().Power(), SlotCombatant(GearDefender).GearFuelMax(), 20));
}

void FBattleRulesState::GainFuel()
{
    const std::uint8_t slot = SlotOrSpare(Defender);
    ActionResult[slot] = static_cast<std::uint8_t>(EActionResult::FuelGained);
    ActionAmount[slot] = static_cast<std::int32_t>(
        Scaled(CurrentAbility().Power(), SlotCombatant(GearDefender).GearFuelMax(), 20));
}

void FBattleRulesState::ClearGearStatus()
{
    FCombatant& g = SlotCombatant(GearDefender);
    // The mask clears bits 4 to 10 and bit 2, which are the group 0 bits that have a message. The
    // others stay, among them bit 12, which is paired with StatusB bit 13.
    SetWord(g, 15, static_cast<std::uint16_t>(CombatantWordValue(g, 15) & 0xF80B));
    FCombatant& d = SlotCombatant(StatDefender);
    d.CommandBits = static_cast<std::uint16_t>(d.CommandBits & ~Bit(5));
}

void FBattleRulesState::HealByEtherPower()
{
    const std::uint8_t slot = SlotOrSpare(Defender);
    ActionResult[slot] = static_cast<std::uint8_t>(EActionResult::HpHealed);
    ActionAmount[slot] = static_cast<std::int32_t>(std::uint32_t{CurrentAbility().Power()} *
                                                   CombatantByteValue(StatAttackerRecord(), 9));
}

// Fills the shared GearTurnValues for one party slot and also advances the level 4 state, so a
// second call in the same turn would count a turn too many or roll again.
void FBattleRulesState::ComputeGearTurnValues(std::uint8_t slot)
{
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    FCombatant& c = Combatants[slot];
    FGearTurnValues& v = GearTurnValues;
    const std::uint8_t release = FixSwitches.ReleaseByte();

    const std::size_t first = BattleAbilities::GearFirst + BattleAbilities::GearStride * slot;
    for (std::size_t i = 0; i < v.FuelCost.size(); ++i)
        v.FuelCost[i] = Abilities[first + i].SpecialFuelCost();

    std::uint32_t charge =
        c.GearChargeRate() == 0
            ? 30u
            : std::uint32_t{release != 0 ? std::uint16_t{10} : v.FuelCost[0]} * c.GearChargeRate();
    // A base of 30 becomes 70 at level 2 (20 for each level), but 300 at level 4, which multiplies
    // instead.
    if (c.GearLevel() >= 1 && c.GearLevel() <= 3)
        charge += 20u * c.GearLevel();
    else if (c.GearLevel() == 4)
        charge *= 10;
    v.ChargeAmount = static_cast<std::uint16_t>(charge);

    std::uint32_t attack =
        std::uint32_t{CombatantByteValue(c, 3)} * CombatantByteValue(c, 2) + CombatantByteValue(c, 20);
    if (c.Kind == 4)
        attack += c.GearPowerC();
    v.AttackValue = static_cast<std::uint16_t>(attack);
    v.GearByte19 = CombatantByteValue(c, 19);
    v.DefenceLoss = c.GearDefenceLoss();

    // The chance of the level-4 state: wide, then held to 99.
    const bool enabled = GameState != nullptr && Has(GetStateFlagByte(*GameState, 6), Bit(6));
    std::uint64_t u = FixSwitches.IsOn(BattleFix::InfinityByDamageAlone) ? 1u : slot + 1u;
    // A damaged gear uses the tenths of HP it has lost: 3200 of 5000 gives 1800 / 500 = 3, and
    // never less than 1. A maximum under 10 makes the divisor 0, which is left to the console
    // division.
    if (c.GearHp != c.GearHpMax)
    {
        u = ConsoleDivideUnsigned(c.GearHpMax - c.GearHp, c.GearHpMax / 10);
        if (u == 0)
            u = 1;
    }
    // The gauge scales the chance: gauge 20 with 3 lost tenths gives 25 * 3 = 75. The 64-bit type
    // keeps a large product from wrapping before it is held to 99.
    if (!enabled || CombatantByteValue(c, 14) < 50 || c.GearNumber() == 3)
        u = 0;
    else
        u = (std::uint64_t{c.GearGauge()} + 5) * u;
    // Comes after the zeroing above, so gear 15 shows 99 even when the state is not enabled; the
    // roll at the end still needs it enabled.
    if (c.GearNumber() == 15 || u > 99)
        u = 99;
    v.LevelFourChance = static_cast<std::uint8_t>(u);

    const std::uint16_t status = CombatantWordValue(c, 15);
    // Collects status bits in the order of the warning word, not that of word 15: bit 8 comes
    // before bit 9. Fuel under an eighth of the maximum adds 0x0800.
    std::uint16_t warnings = 0;
    if (Has(status, Bit(8)))
        warnings |= 0x8000;
    if (Has(status, Bit(9)))
        warnings |= 0x4000;
    if (Has(status, Bit(7)))
        warnings |= 0x2000;
    if (Has(status, Bit(4)))
        warnings |= 0x1000;
    if (c.GearFuel() < c.GearFuelMax() / 8)
        warnings |= 0x0800;
    v.WarningBits = warnings;
    // Must come before Word17High is taken below, so that a state ended by an empty tank is not
    // shown as still running.
    if (c.GearFuel() == 0)
    {
        if (release == 0)
        {
            ClearWordBits(c, 17, Bit(15));
            ClearWordBits(c, 6, Bit(15));
        }
        else
            ClearWordBits(c, 18, Bit(15));
    }
    v.Word17High = static_cast<std::uint8_t>(CombatantWordValue(c, 17) >> 15);

    // Saved before level 4 can begin or end here, because SettleGearHit takes the cost of indexes
    // 3 to 11 from this value.
    SavedGearLevel = c.GearLevel();
    if (c.GearLevel() == 4)
    {
        // With 3 turns set, the third call reaches 0 and drops both level and gauge. The else
        // below keeps a gear from going back into level 4 in the call that ended it.
        --c.GearLevelTurns();
        if (c.GearLevelTurns() == 0)
        {
            ClearWordBits(c, 17, Bit(14));
            c.GearLevel() = 0;
            c.GearGauge() = 0;
        }
    }
    else if (c.GearLevel() == 3 && enabled)
    {
        // Drawn only at level 3 with the state enabled. A chance of 99 still fails on a roll of
        // 99.
        if (DrawRandom() % 100 < u)
        {
            SetWordBits(c, 17, Bit(14));
            c.GearLevelTurns() = Has(c.HitFlags(), Bit(6)) ? 6 : 3;
            c.GearLevel() = 4;
        }
    }
}

// An ability's ActionKind is the index into this table, so the order of the entries is part of the
// data format: a handler put in the middle would shift the effects after it.
const std::array<FActionHandler, 11>& GearEffectHandlers() noexcept
{
    static const std::array<FActionHandler, 11> handlers{
        [](FBattleRulesState& s) { s.GearStrike(); },
        [](FBattleRulesState& s) { s.InflictGearStatus(); },
        [](FBattleRulesState& s) { s.ClearGearDefenceLoss(); },
        [](FBattleRulesState& s) { s.RepairGearByTenths(); },
        [](FBattleRulesState& s) { s.RepairGearByPower(); },
        [](FBattleRulesState& s) { s.RaiseGearLevel(); },
        [](FBattleRulesState& s) { s.DrainFuel(); },
        [](FBattleRulesState& s) { s.GainFuel(); },
        [](FBattleRulesState& s) { s.ClearGearStatus(); },
        [](FBattleRulesState& s) { s.FixedAmount(); },
        [](FBattleRulesState& s) { s.HealByEtherPower(); },
    };
    return handlers;
}

} // namespace Varnoth
