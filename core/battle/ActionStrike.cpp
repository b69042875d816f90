// The strike, action kind 0: the hit roll, the attack and defence values, the element factors, the
// buffs, the desperation boost, the random spread and the cap.
//
// A below is the combatant of StatAttacker, D that of StatDefender; "in a gear" is bit 7 of the
// GearState of the Attacker or Defender slot itself. Values that the console keeps in 32 bits wrap as
// its registers do (unsigned arithmetic, or Mul32/Add32), divisions truncate.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"

#include <algorithm>
#include <cstdint>

namespace Varnoth
{

namespace
{

// Ability flags.
constexpr std::uint16_t FlagSpecialHit = 0x0002;
constexpr std::uint16_t FlagFixedNoDefence = 0x0008; // with the release byte
constexpr std::uint16_t FlagNoPhysicalBase = 0x0020;
constexpr std::uint16_t FlagMissesGears = 0x0040;
constexpr std::uint16_t FlagEther = 0x0100;
// With this flag, a defender in a gear, or one with bit 3 of word 21, gets HitNone straight away.
constexpr std::uint16_t FlagFootOnlyHitTests = 0x0200;
constexpr std::uint16_t FlagFixedMultiplier = 0x0400;
constexpr std::uint16_t FlagNoEffect = 0x1000;
constexpr std::uint16_t FlagEtherPowerBase = 0x2000;
constexpr std::uint16_t FlagSureHit = 0x8000;

// The hit kinds.
constexpr std::uint8_t HitFull = 1;
constexpr std::uint8_t HitHalved = 2;
constexpr std::uint8_t HitNone = 3;
// HitRoll never returns this kind. ApplyElements writes it over whatever the roll gave when the
// defender absorbs the element.
constexpr std::uint8_t HitAbsorbed = 4;
constexpr std::uint8_t HitSpecial = 5;

constexpr std::uint32_t AmmunitionKind = 4;

// Bit 0 is the lowest. Bytes and 16-bit words widen to 32 bits on the way in, so the bit number
// must stay below 32.
constexpr bool Has(std::uint32_t value, unsigned bit) noexcept
{
    return ((value >> bit) & 1u) != 0;
}

// Two word properties ORed, as most of the formulas read them.
std::uint32_t Words(const FCombatant& c, std::uint32_t n, std::uint32_t m) noexcept
{
    // A bit counts as set when either word carries it; two words with the same bit do not add up.
    return CombatantWordValue(c, n) | CombatantWordValue(c, m);
}

std::uint32_t Times(std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::uint32_t>(Mul32(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)));
}

std::uint32_t Plus(std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::uint32_t>(Add32(static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)));
}

} // namespace

// The order of the calls fixes the order of the random draws: up to two in HitRoll, one in
// DesperationBoost if AttackPower reaches it, and one for the spread. Moving a step changes which
// number each of them gets, and so the outcome of this and later actions.
void FBattleRulesState::Strike()
{
    const FAbilityRecord& q = CurrentAbility();
    FCombatant& a = SlotCombatant(StatAttacker);
    FCombatant& d = SlotCombatant(StatDefender);
    const bool release = FixSwitches.ReleaseByte() != 0;
    const std::uint16_t flags = q.Flags();
    // Kept as a number because it enters the weights: attack counts 4 times and defence 3 times,
    // or 5 and 4 for an ether. Without the release byte, attack 100 against defence 60 gives 400 -
    // 180 = 220, or 500 - 240 = 260 for an ether.
    const std::int32_t e = (flags & FlagEther) != 0 ? 1 : 0;
    const std::uint8_t element = q.Element();

    // Skips a slot past the entries silently, without raising a fault.
    const auto write = [this](std::uint32_t slot, std::uint8_t result, std::int32_t amount)
    {
        if (slot >= ActionEntryCount)
            return;
        ActionResult[slot] = result;
        ActionAmount[slot] = amount;
    };

    // 1. Immunity: no draw at all.
    if (Has(CombatantWordValue(d, 21), e != 0 ? 14 : 15))
    {
        // Reported as a hit of 0, not as a miss. Nothing else has happened yet: no status bit is
        // used up and NoAmmunition is not touched.
        write(Defender, static_cast<std::uint8_t>(EActionResult::HpHit), 0);
        return;
    }

    // 2. The hit kind, then the attack and defence values (the desperation boost draws in between).
    std::uint8_t k = HitRoll();
    // Both values are worked out even when the roll gave HitNone, since these calls can draw and
    // raise faults.
    std::uint32_t atk = AttackPower();
    std::uint32_t def = DefencePower();

    // 3. The attacker's buffs, each step kept in 16 bits.
    const std::uint32_t aBuffs = Words(a, 9, 8);
    // The steps compound, each working on the last one's outcome: attack 100 with bits 3 and 0
    // becomes 120, then 120 - 12 = 108.
    if (Has(aBuffs, 3))
        atk = (atk + atk / 5) & 0xFFFF;
    if (Has(aBuffs, 1))
        atk = (atk + atk / 10) & 0xFFFF;
    if (Has(aBuffs, 2))
        atk = (atk - atk / 5) & 0xFFFF;
    if (Has(aBuffs, 0))
        atk = (atk - atk / 10) & 0xFFFF;

    // 4. The defender's buffs.
    const std::uint32_t dBuffs = Words(d, 9, 8);
    // Bits 2 and 3 work the other way round from the attacker's: bit 2 adds a fifth to defence,
    // bit 3 takes one off. The release byte moves the tenths from bits 0 and 1 to bits 9 and 8.
    // Nothing is masked to 16 bits here.
    if (Has(dBuffs, 2))
        def += def / 5;
    if (Has(dBuffs, release ? 9 : 0))
        def += def / 10;
    if (Has(dBuffs, 3))
        def -= def / 5;
    if (Has(dBuffs, release ? 8 : 1))
        def -= def / 10;

    // 5-6. The element's further effects.
    if (Has(element, 4))
    {
        // Set ahead of step 7, which reads the same bit: the guard broken here already costs the
        // defender a quarter of its defence in this strike, and the bit is cleared again there.
        if (!Has(CombatantWordValue(d, 5), 6))
            d.StatusB() |= 0x0040;
        const std::uint32_t aElements = Words(a, 11, 10);
        // The division comes before the doubling, so a maximum of 95 gives 9 * 2 = 18. If bit 12
        // is set as well, the HP write below replaces this entry, as both go to the attacker's
        // slot.
        if (Has(aElements, 14))
            write(Attacker, static_cast<std::uint8_t>(EActionResult::EpHealed),
                  static_cast<std::int32_t>(a.EpMax() / 10) * 2);
        if (Has(aElements, 12))
            write(Attacker, static_cast<std::uint8_t>(EActionResult::HpHealed),
                  static_cast<std::int32_t>(a.HpMax / 10) * 2);
    }
    // Step 7 reads this bit from the attacker's side, so it weakens a blow struck by the combatant
    // that now receives it.
    if (Has(element, 5) && !Has(CombatantWordValue(d, 5), 7))
        d.StatusB() |= 0x0080;

    // 7. The broken guard and the weakened blow, each used up by this strike.
    if ((d.StatusB() & (release ? 0x4040 : 0x0040)) != 0)
    {
        // Under the release byte bit 14 has the same effect as bit 6, but only bit 6 is cleared,
        // so a guard broken by bit 14 stays broken after the strike. Bits 15 and 7 of the attacker
        // behave alike below.
        def -= def / 4;
        d.StatusB() &= static_cast<std::uint16_t>(~0x0040u);
    }
    if ((a.StatusB() & (release ? 0x8080 : 0x0080)) != 0)
    {
        atk -= atk / 4;
        a.StatusB() &= static_cast<std::uint16_t>(~0x0080u);
    }

    // 8-9. The base value and the multiplier.
    std::uint32_t m = 0;
    std::int32_t v = 0;
    if (!release)
    {
        // A multiplier of 20 cancels the division by 20 in step 10, leaving the base value as it
        // is.
        m = (flags & FlagFixedMultiplier) != 0 ? 20u : q.Power();
        ApplyElements(atk, def, k);
        v = Mul32(static_cast<std::int32_t>(atk), e + 4);
    }
    else
    {
        // The attacker's own bit fixes the multiplier at 20 but keeps the defence, even when the
        // ability's flag is set too. The flag alone also drops the defence to 0.
        const bool ownBit = Has(CombatantWordValue(a, 11), 0);
        if ((flags & FlagFixedNoDefence) != 0 || ownBit)
        {
            if (!ownBit)
                def = 0;
            m = 20;
        }
        else
            m = q.Power();
        // Called after the buffs, so the element factor scales the buffed attack, and before step
        // 12, since it may change the hit kind.
        ApplyElements(atk, def, k);
        // Attack 100 with multiplier 30 gives 400 - 25 + 30 = 405 when not an ether; the
        // multiplier is added here and applied again as a factor in step 10.
        v = Add32(Sub32(Mul32(static_cast<std::int32_t>(atk), e + 4), static_cast<std::int32_t>(atk / 4)),
                  static_cast<std::int32_t>(m));
    }
    if (def != 0)
        v = Sub32(v, Mul32(static_cast<std::int32_t>(def), e + 3));

    // 10. The ability's multiplier (m is at most 255).
    if (q.Formula() == 0 || q.Formula() == 1)
        v = Mul32(v, static_cast<std::int32_t>(m)) / 20;

    // 11. The spread: one draw from a value of 1 on.
    if (v < 1)
        v = 0;
    else
    {
        // No draw is made when the value is below 1, so the defence can shift the random sequence.
        // A value of 220 gains 0 to 23 (220 / 10 + 2 = 24 remainders); one below 10 gains 0 or 1.
        const std::uint32_t x = DrawRandom();
        if (v < 10)
            v += static_cast<std::int32_t>(x & 1u);
        else
            v = Add32(v, static_cast<std::int32_t>(x % static_cast<std::uint32_t>(v / 10 + 2)));
    }

    // 12. The hit kind's effect.
    std::uint8_t result = Defender < ActionEntryCount ? ActionResult[Defender] : std::uint8_t{255};
    switch (k)
    {
    case HitFull:
        // A full hit does at least 1, even where the defence swallowed the whole blow. The other
        // kinds have no such floor: a halved 1 becomes 0.
        v = std::max(v, 1);
        result = static_cast<std::uint8_t>(EActionResult::HpHit);
        break;
    case HitHalved:
        v /= 2;
        result = static_cast<std::uint8_t>(EActionResult::HalvedHit);
        break;
    case HitNone:
        // The attack, the status bits of steps 5 to 7 and the spread have all been worked through
        // by now; only the amount is dropped.
        v = 0;
        result = static_cast<std::uint8_t>(EActionResult::NoEffect);
        break;
    case HitAbsorbed:
        // The value is kept and becomes the amount healed.
        result = static_cast<std::uint8_t>(EActionResult::HpHealed);
        break;
    case HitSpecial:
        result = static_cast<std::uint8_t>(EActionResult::Special);
        break;
    default:
        break;
    }

    // 13. The special result on an ether.
    if (SpecialResult != 0 && e == 1 && v != 0)
        v = release ? Mul32(v, 2) : v / 3;

    // 14. The cap.
    const std::int32_t amount = v < 0 ? 0 : (v >= 10000 ? 9999 : v);
    // Written last: if the attacker and the defender are the same slot, this replaces any healing
    // recorded in step 5.
    write(Defender, result, amount);
}

// The tests run from certain outcomes to rolled ones, and the first match returns. Outcomes
// settled by flags, ammunition or status use no draw, so reordering the tests changes both the
// result and the random sequence.
std::uint8_t FBattleRulesState::HitRoll()
{
    const FAbilityRecord& q = CurrentAbility();
    FCombatant& a = SlotCombatant(StatAttacker);
    const FCombatant& d = SlotCombatant(StatDefender);
    const FCombatant& defenderSlot = SlotCombatant(Defender);
    const bool defenderInGear = defenderSlot.InGear();
    const std::uint16_t flags = q.Flags();

    // 1. Never against a gear.
    if ((flags & FlagMissesGears) != 0 && defenderInGear)
        return HitNone;

    // 2. Ammunition: an empty slot or an item past the stock table (fault 12) gives no effect.
    if (a.Kind == AmmunitionKind)
    {
        // Only the slots named by the stat mask are checked, bit 7 for the primary and bit 4 for
        // the secondary; if both are named, both must be in stock. The stock is read here, not
        // reduced.
        const auto loaded = [this](std::uint32_t item) { return ReadItemStock(item) != 0; };
        if ((Has(q.StatMask(), 7) && !loaded(a.AmmoPrimary())) ||
            (Has(q.StatMask(), 4) && !loaded(a.AmmoSecondary())))
        {
            NoAmmunition = 1;
            return HitNone;
        }
    }

    // 3. The hit tests.
    const std::uint32_t dGuard = Words(d, 7, 6);
    const bool testsApply =
        (flags & FlagFootOnlyHitTests) == 0 || (!Has(CombatantWordValue(d, 21), 3) && !defenderInGear);
    // Stands before the sure hit, so FlagSureHit does not get past these conditions.
    if (!testsApply || (flags & FlagNoEffect) != 0 || Has(dGuard, 8))
        return HitNone;

    // An ability with both the sure and the special flag ends here as a full hit.
    if (Has(d.Status(), 13) || Has(d.StatusB(), 12) || (flags & FlagSureHit) != 0)
        return HitFull;
    if ((flags & FlagSpecialHit) != 0)
        return HitSpecial;

    const bool blinded = Has(a.Status(), 10);
    // Shifts the limits of the last test: a lower value means more misses and more halved hits.
    std::int32_t b = blinded ? -50 : 0;
    if (Has(Words(a, 7, 6), 12))
        b = blinded ? -20 : 30;

    if ((defenderSlot.GearState() & 0x01) != 0)
    {
        const std::uint32_t r = DrawRandom();
        // Remainders 0 to 94 give a halved hit, 95 to 99 a full one. Such a defender is never
        // missed at this point, whatever the accuracy.
        return r % 100 < 95 ? HitHalved : HitFull;
    }

    const std::int32_t edge = static_cast<std::int32_t>(CombatantByteValue(a, 11)) -
                              static_cast<std::int32_t>(CombatantByteValue(d, 12)) + q.HitBonus();
    const std::uint32_t r = DrawRandom();
    // A lower value is better for the attacker: 20 - 12 with a bonus of 5 makes an edge of 13, so
    // a remainder of 60 becomes 47.
    const std::int32_t v = Wrap16(static_cast<std::int32_t>(r % 100) - edge);

    // Bit 5 allows only a full hit or none, bit 6 only a full or a halved one. Both split at 50
    // and skip the second draw.
    if (Has(dGuard, 5))
        return v < 50 ? HitFull : HitNone;
    if (Has(dGuard, 6))
        return v >= 50 ? HitHalved : HitFull;

    // With no edge and t at 0, remainders from 90 on miss. Bit 11 brings that limit down to 40.
    const std::int32_t t = Has(dGuard, 11) ? b - 50 : b;
    if (v >= t + 90)
        return HitNone;
    // A fresh draw, made only once the blow has landed, decides between full and halved: with no
    // edge and t at 0, remainders 85 to 99 halve it.
    const std::uint32_t r2 = DrawRandom();
    return static_cast<std::int32_t>(r2 % 100) - edge >= t + 85 ? HitHalved : HitFull;
}

std::uint32_t FBattleRulesState::AttackPower()
{
    const FAbilityRecord& q = CurrentAbility();
    FCombatant& a = SlotCombatant(StatAttacker);
    const FCombatant& d = SlotCombatant(StatDefender);
    const bool release = FixSwitches.ReleaseByte() != 0;
    const bool ether = (q.Flags() & FlagEther) != 0;
    const bool inGear = SlotCombatant(Attacker).InGear();

    // 1. The terms.
    std::uint32_t f = 0;
    std::uint32_t e = 0;
    std::uint32_t c = 0;
    std::uint32_t h = 0;
    std::uint32_t g = 0;
    if (inGear)
    {
        const FCombatant& gear = SlotCombatant(GearAttacker);
        f = CombatantByteValue(gear, 20);
        e = gear.GearPowerB();
        c = gear.GearPowerC();
        const std::uint32_t p2 = CombatantByteValue(gear, 2);
        const std::uint32_t l = CombatantByteValue(gear, 3) + (Has(Words(gear, 18, 17), 12) ? 2u : 0u);
        g = l * p2;
        // The loss is two steps of p2, and the comparison keeps the unsigned subtraction from
        // wrapping: l 5 with p2 12 drops from 60 to 36, while l 2 gives 0.
        if (FixSwitches.IsOn(BattleFix::GearPowerLoss) && Has(CombatantWordValue(gear, 15), 2))
            g = 2 * p2 < l * p2 ? (l - 2) * p2 : 0u;
    }
    else
    {
        f = a.PowerA();
        e = a.PowerB();
        c = a.PowerC();
        h = a.PowerD();
        g = CombatantByteValue(a, 4);
    }

    // 2. The stat sum and the ether base.
    const std::uint8_t mask = q.StatMask();
    // The mask picks which terms count: 0xC0 adds f and e only. In a gear h is still 0, which is
    // why bit 4 is among the contradicting bits there.
    std::uint32_t s =
        (Has(mask, 7) ? f : 0u) + (Has(mask, 6) ? e : 0u) + (Has(mask, 5) ? c : 0u) + (Has(mask, 4) ? h : 0u);
    if (Has(Words(a, 11, 10), 0))
        s += s / 2;
    std::uint32_t o = CombatantByteValue(a, 9);

    // 3. The physical base on foot by the attacker's state, or the ether base.
    if (!ether)
    {
        if (!inGear)
        {
            const std::uint32_t words = Words(a, 7, 6);
            std::int32_t n = Has(words, 13) ? 5 : 4;
            if (Has(a.Status(), 9))
                n -= 1;
            if (Has(words, 10))
            {
                const std::int32_t tenth = a.HpMax / 10;
                // Each tenth of HP lost adds one quarter to the base: with 90 of 300 HP left,
                // tenths is 3 and n goes from 4 to 11. A maximum below 10 would divide by zero, so
                // -1 stands in.
                const std::int32_t tenths = tenth != 0 ? a.Hp / tenth : -1;
                n = n - tenths + 10;
            }
            g = g * (static_cast<std::uint32_t>(n) & 0xFF) / 4;
        }
    }
    else
    {
        // Unlike the physical base, this applies in a gear too: 40 with bit 15 becomes 40 * 5 / 4
        // = 50, and bit 13 doubles it to 100.
        const std::uint32_t words = Words(a, 9, 8);
        std::uint32_t n = Has(words, 15) ? 5 : 4;
        if (Has(a.StatusB(), 10))
            n -= 1;
        o = o * n / 4;
        if (Has(words, 13))
            o *= 2;
    }

    // 4. No physical base.
    if ((q.Flags() & FlagNoPhysicalBase) != 0)
        g = 0;

    // 5. The formula; a stat mask naming a term the attacker has not contradicts formulas 0 and 2.
    const std::uint8_t contradicting = inGear ? 0x18 : 0x08;
    const std::uint32_t power = q.Power();
    std::uint32_t result = 0;
    switch (q.Formula())
    {
    case 0:
        result = (s + g) & 0xFFFF;
        // The fault is only recorded; the result stands and the strike goes on.
        if ((mask & contradicting) != 0)
            SetFault(EBattleFault::AttackFormulaMask);
        break;
    case 1:
        result = o;
        break;
    case 2:
        // Only the stat sum shrinks, 55 to 33; the physical base g is left whole.
        if (a.Kind == AmmunitionKind)
            s = s * 6 / 10;
        if (release)
        {
            const std::uint32_t base = ether ? o : g + ((q.Flags() & FlagEtherPowerBase) != 0 ? o : s);
            // Multiplying by 26215 and shifting by 16 stands for a factor of 0.4, and needs 64
            // bits to hold the product. Base 50 at power 60: 3000 becomes 1200, then (1200 + 60) /
            // 8 = 157.
            const std::uint64_t scaled = (std::uint64_t{Times(base, power)} * 26215u) >> 16;
            result = Plus(static_cast<std::uint32_t>(scaled), power) / 8;
        }
        else if (ether)
            result = power * o / 20;
        else
        {
            result = Times(g + s, power) / 20;
            if ((mask & contradicting) != 0)
                SetFault(EBattleFault::AttackFormulaMask);
        }
        break;
    default:
        SetFault(EBattleFault::UnknownFormula);
        break;
    }

    // 6. A party attacker's own strengths.
    if (Attacker < PartySlotCount)
    {
        const std::uint32_t dWeak = CombatantWordValue(d, 23);
        // Runs ahead of the other strengths, so they build on the boosted value.
        if (a.Kind == 7)
            result = DesperationBoost(result);
        if (a.Kind == AmmunitionKind || Has(q.Element(), 5))
        {
            if (Has(dWeak, 5))
                result = Plus(result, result / 4);
            if (Has(dWeak, 5) && Has(dWeak, 6))
                result = Plus(result, result / 4);
        }
        if (a.Kind == 8 && ether && !inGear)
            result = Times(result, CombatantByteValue(SlotCombatant(Attacker), 23)) / 4;
        if (a.Kind == 10)
            result = Plus(result, result / 5);
        if (Has(q.Element(), 4) && Has(dWeak, 4))
        {
            // Two steps of a quarter, each truncated: 200 becomes 250, then 312.
            result = Plus(result, result / 4);
            result = Plus(result, result / 4);
        }
    }
    return result;
}

std::uint32_t FBattleRulesState::DefencePower()
{
    const FAbilityRecord& q = CurrentAbility();
    const FCombatant& d = SlotCombatant(StatDefender);
    const bool release = FixSwitches.ReleaseByte() != 0;
    const bool ether = (q.Flags() & FlagEther) != 0;
    const bool inGear = SlotCombatant(Defender).InGear();

    // 1. The terms.
    std::uint32_t e = 0;
    std::uint32_t f = 0;
    if (inGear)
    {
        const FCombatant& gear = SlotCombatant(GearDefender);
        e = CombatantWordValue(gear, 13);
        // Subtracting the truncated half rounds the rest up: 101 becomes 51.
        if (release && Has(Words(gear, 18, 17), 13))
            e -= e / 2;
    }
    else
    {
        e = CombatantByteValue(d, 7);
        f = CombatantByteValue(d, 5);
    }
    std::uint32_t c = CombatantByteValue(d, 10);

    // 2-3. The defender's state.
    const bool defenceDown = FixSwitches.IsOn(BattleFix::DefDownOnFoot) && Has(d.Status(), 8);
    if (!release)
    {
        if (ether)
        {
            if (Has(Words(d, 9, 8), 14))
                c = 3 * c / 2;
        }
        else if (!inGear)
        {
            // The fix only changes which bit raises the defence. The rise and the fall below can
            // cancel out: 30 becomes 45, then 30 again.
            if (Has(Words(d, 7, 6), FixSwitches.IsOn(BattleFix::DefUpOnFoot) ? 14 : 8))
                f = 3 * f / 2;
            if (defenceDown)
                f = 2 * f / 3;
        }
    }
    else if (ether)
    {
        // Counted in quarters: 6 is half as much again, 2 is half, and both states together return
        // to 4, no change.
        std::uint32_t n = Has(Words(d, 9, 8), 14) ? 6 : 4;
        if (Has(d.StatusB(), 9))
            n -= 2;
        c = n * c / 4;
    }
    else if (!inGear)
    {
        const std::uint32_t words = Words(d, 7, 6);
        std::uint32_t n = Has(words, 14) ? 6 : 4;
        if (Has(d.Status(), 6))
            n -= 2;
        f = f * n / 4;
        // Comes on top of the quarters above: 20 with bit 14 is 30, and with bit 8 as well 45.
        if (Has(words, 8))
            f = 3 * f / 2;
        if (defenceDown)
            f = 2 * f / 3;
    }

    // 4. The formula.
    std::uint32_t result = 0;
    switch (q.DefenceFormula())
    {
    case 0:
        result = e + f;
        break;
    case 1:
        result = c;
        break;
    case 2:
        result = e;
        break;
    default:
        // The result stays 0 here, and Strike then subtracts no defence.
        SetFault(EBattleFault::UnknownFormula);
        break;
    }

    // 5. The fallen members' weight on a defender on foot.
    if (!inGear)
    {
        std::uint32_t p = 0;
        for (std::size_t k = 0; k < PartySlotCount; ++k)
            p += Has(Combatants[k].Status(), 15) ? 1u : 0u;
        if (p != 0)
        {
            // Bit 2 lowers the defence as members fall, bits 1 and 0 raise it: with two fallen,
            // 2/4 against 4/2. Bits 1 and 0 multiply together if both are set, and bit 0 alone
            // also counts against an ether.
            const std::uint16_t hitFlags = d.HitFlags();
            if (Has(hitFlags, 2) && !ether)
                result = result * (4 - p) / 4;
            if (Has(hitFlags, 1) && !ether)
                result = result * (p + 2) / 2;
            if (Has(hitFlags, 0))
                result = result * (p + 2) / 2;
        }
    }
    return result;
}

// Changes all three arguments in place. The attack factor is gathered in tenths over steps 2 to 4
// and applied once in step 5, so weakness and resistance offset each other before any rounding.
void FBattleRulesState::ApplyElements(std::uint32_t& attack, std::uint32_t& defence, std::uint8_t& hitKind)
{
    const FAbilityRecord& q = CurrentAbility();
    const FCombatant& a = SlotCombatant(StatAttacker);
    const FCombatant& d = SlotCombatant(StatDefender);
    const bool release = FixSwitches.ReleaseByte() != 0;
    const bool ether = (q.Flags() & FlagEther) != 0;
    const bool attackerInGear = SlotCombatant(Attacker).InGear();
    const bool defenderInGear = SlotCombatant(Defender).InGear();

    // 1. The attacker's elements and the strike's element.
    const std::uint32_t w = attackerInGear ? Words(SlotCombatant(GearAttacker), 19, 20) : Words(a, 11, 10);
    // A strike without an element takes the attacker's, from the top four bits of w: 0x5000 gives
    // 5, two elements at once.
    std::uint32_t x = q.Element() & 0x3Fu;
    if (x == 0 && w >= 0x1000)
        x = w >> 12;

    // 2. The defender's weakness, the stronger when the attacker carries the element too.
    const std::uint32_t weak = CombatantWordValue(d, 23);
    std::int32_t factor = 10;
    if ((x & weak) != 0)
    {
        factor = Has(weak, 6) ? 18 : 15;
        if (((w >> 12) & x) != 0)
            factor = Has(weak, 6) ? 20 : 17;
    }

    // 3. The defender's resistance and absorption.
    const std::uint32_t v = defenderInGear ? Words(SlotCombatant(GearDefender), 20, 19) : Words(d, 11, 10);
    // The shift lines bits 8 to 11 of v up with the four lowest element bits; element bits 4 and 5
    // cannot be resisted here.
    if (((v >> 8) & x & 0xFu) != 0)
    {
        // Each step is 3 tenths, or 6 for an ether with bit 2, and bit 1 takes it twice: 15 - 3 -
        // 3 = 9. An ether could reach 10 - 6 - 6 = -2, which step 5 raises to 1.
        const std::int32_t step = ether && Has(v, 2) ? 6 : 3;
        factor -= step;
        if (Has(v, 3))
            hitKind = HitAbsorbed;
        if (Has(v, 1))
        {
            factor -= step;
            if (Has(v, 3))
                hitKind = HitAbsorbed;
        }
    }

    // 4. The opposite element.
    std::uint32_t held = (v >> 8) & 0xFu;
    // Brings bits 4 to 7 of v down as well. The higher bits that come along do no harm, as only
    // bits 0 to 3 are tested.
    if (release)
        held |= v >> 4;
    // The pairs are 1 with 2 and 4 with 8. The comparisons are exact, so a strike of several
    // elements at once gets no bonus.
    if ((x == 1 && Has(held, 1)) || (x == 2 && Has(held, 0)) || (x == 4 && Has(held, 3)) ||
        (x == 8 && Has(held, 2)))
        factor += 3;

    // 5. The factor, never below a tenth.
    attack = Times(attack, static_cast<std::uint32_t>(std::max(factor, 1))) / 10;

    // 6. The defender's element stance.
    if (release && x != 0)
    {
        std::uint32_t up = 0;
        std::uint32_t down = 0;
        if (defenderInGear)
        {
            const std::uint32_t word = CombatantWordValue(SlotCombatant(GearDefender), 17);
            up = Has(word, 8) ? 1u : 0u;
            down = Has(word, 14) ? 1u : 0u;
        }
        else
        {
            const std::uint32_t word = CombatantWordValue(d, 8);
            up = Has(word, 11) ? 1u : 0u;
            down = Has(word, 10) ? 1u : 0u;
        }
        // Tenths again: up makes defence 50 into 60, down into 40, and both together leave it at
        // 50.
        defence = Times(defence, 10 + 2 * up - 2 * down) / 10;
    }

    // 7. The sharpened blow and the hardened guard.
    if (Has(a.HitFlags(), 4))
        attack = Plus(attack, attack / 5);
    if (Has(d.HitFlags(), 4))
        defence = Plus(defence, defence / 5);
}

std::uint32_t FBattleRulesState::DesperationBoost(std::uint32_t result)
{
    const FCombatant& a = SlotCombatant(StatAttacker);
    const bool release = FixSwitches.ReleaseByte() != 0;

    std::uint32_t n = 0;
    for (std::size_t k = 0; k < PartySlotCount; ++k)
    {
        const FCombatant& member = Combatants[k];
        // Only members of kinds 0 and 3 count; the attacker's own HP does not matter unless it is
        // one of them.
        if (member.Kind != 0 && member.Kind != 3)
            continue;
        const std::uint32_t current = member.InGear() ? member.GearHp : member.Hp;
        const std::uint32_t maximum = member.InGear() ? member.GearHpMax : member.HpMax;
        // Below half counts once and below a quarter once more, so 20 of 100 left adds 2. Exactly
        // half adds nothing.
        n += (current < maximum / 2 ? 1u : 0u) + (current < maximum / 4 ? 1u : 0u);
    }
    // Each point adds half of the result: 80 with three points becomes 80 + 120 = 200.
    result = Plus(result, Times(result / 2, n));

    const bool keen = Has(a.HitFlags(), 9);
    const std::uint32_t chance = release ? (keen ? 100u : 25u) : (keen ? 60u : 10u);
    const std::uint32_t r = DrawRandom();
    // The comparison is strict, so a chance of 25 is exactly 25 remainders of 100, unlike the
    // ability chances, which pass on one more. Success makes it half as much again, or double with
    // bit 10.
    if (r % 100 < chance)
        result = Has(a.HitFlags(), 10) ? Times(result, 2) : Times(result, 3) / 2;
    return result;
}

} // namespace Varnoth
