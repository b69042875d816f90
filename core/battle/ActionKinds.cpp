// The action kinds but the strike (healing, statuses, transfers, fixed amounts, cures, revival, gear
// repair), the follow-up effects after a hit, and the table of the eight handlers by kind.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/BalanceScales.h"

namespace Varnoth
{

namespace
{

constexpr std::uint8_t ResultHpHit = static_cast<std::uint8_t>(EActionResult::HpHit);
constexpr std::uint8_t ResultEpHit = static_cast<std::uint8_t>(EActionResult::EpHit);
constexpr std::uint8_t ResultHpHealed = static_cast<std::uint8_t>(EActionResult::HpHealed);
constexpr std::uint8_t ResultEpHealed = static_cast<std::uint8_t>(EActionResult::EpHealed);
constexpr std::uint8_t ResultMissed = static_cast<std::uint8_t>(EActionResult::Missed);

constexpr std::uint8_t MessageBuffsRemoved = 58;
constexpr std::uint8_t BuffRemovalGroup = 110;
// Formula 6 of FixedAmount lowers a larger HP maximum to this value.
constexpr std::uint32_t WholeHpMax = 9999;

// Zeroes the property in place. A null pointer from the lookup is skipped, so callers pass a
// property number without checking it first.
void ClearWordProperty(FCombatant& c, std::uint32_t n) noexcept
{
    if (std::uint16_t* w = CombatantWordProperty(c, n))
        *w = 0;
}

// Slot s's result (and amount); a slot past the entries is fault 11 and writes nothing.
bool HasEntry(FBattleRulesState& s, std::uint32_t slot) noexcept
{
    if (slot < ActionEntryCount)
        return true;
    s.SetFault(EBattleFault::BadSlot);
    return false;
}

// Leaves the slot's amount as it was: a miss recorded through this overload does not zero an
// amount written earlier.
void SetResult(FBattleRulesState& s, std::uint32_t slot, std::uint8_t result) noexcept
{
    if (HasEntry(s, slot))
        s.ActionResult[slot] = result;
}

// One check guards both writes, so a slot's result and amount change together or not at all.
void SetResult(FBattleRulesState& s, std::uint32_t slot, std::uint8_t result, std::int32_t amount) noexcept
{
    if (!HasEntry(s, slot))
        return;
    s.ActionResult[slot] = result;
    s.ActionAmount[slot] = amount;
}

void SetAmount(FBattleRulesState& s, std::uint32_t slot, std::int32_t amount) noexcept
{
    if (HasEntry(s, slot))
        s.ActionAmount[slot] = amount;
}

// The chance of a transfer or a fixed amount: the attacker's byte property 13 (source 0) or the
// ability's own (source 1); any other source is fault 3 and chance 0.
std::uint32_t SourcedChance(FBattleRulesState& s, const FAbilityRecord& q)
{
    switch (q.ChanceSource())
    {
    case 0:
        return CombatantByteValue(s.StatAttackerRecord(), 13);
    case 1:
        return q.Chance();
    default:
        // The callers miss only when the chance is below the draw, so even this chance of 0 passes
        // on a draw of 0, and the handler then goes on with the fault set.
        s.SetFault(EBattleFault::UnknownChanceSource);
        return 0;
    }
}

// Asks the Defender slot itself, while the formulas take their figures from StatDefender; the two
// indices are kept apart throughout.
bool DefenderInGear(FBattleRulesState& s) noexcept
{
    return s.SlotCombatant(s.Defender).InGear();
}

bool AttackerInGear(FBattleRulesState& s) noexcept
{
    return s.SlotCombatant(s.Attacker).InGear();
}

} // namespace

void FBattleRulesState::HealByPower()
{
    const FAbilityRecord& q = CurrentAbility();
    const FCombatant& a = StatAttackerRecord();
    const FCombatant& d = SlotCombatant(StatDefender);
    std::int32_t amount =
        ApplyStatusToPower(CombatantByteValue(a, 9), q.Power(), CombatantWordValue(a, 9),
                           static_cast<std::uint16_t>(CombatantWordValue(d, 11) | CombatantWordValue(d, 10)));
    // A defender in a gear still gets the healed result, with amount 0, and not a miss.
    // HealGearByMax is the handler that works from gear HP.
    if (DefenderInGear(*this))
        amount = 0;
    SetResult(*this, Defender, ResultHpHealed, amount);
}

// Tries the status first, then sets its counters. Which flags matter and where the turn count
// comes from depend on the release byte: either bit of 0x0480 selects the ability's StatusTurns,
// otherwise bit 0x4000 selects a fixed 5. Abilities without such a flag use their power as the
// count.
void FBattleRulesState::InflictAbilityStatus()
{
    const FAbilityRecord& q = CurrentAbility();
    const std::uint8_t group = q.StatusGroup();
    const std::uint16_t bits = q.StatusBits();
    const bool s = InflictStatus(q.Chance(), group, bits);
    // Without the fix, a status that missed still sets its turn counter.
    const bool took = s || !FixSwitches.IsOn(BattleFix::FailedStatusKeepsCount);
    const bool release = FixSwitches.ReleaseByte() != 0;
    const std::uint16_t mask = release ? 0x0480 : 0x4000;
    if ((q.Flags() & mask) != 0)
    {
        if (took)
            SetAttackerStatusCounters(Defender, group, bits, release ? q.StatusTurns() : std::uint8_t{5});
        // Leaves before the miss is recorded: for a flagged ability, a status that did not take
        // puts no missed result in the defender's entry.
        return;
    }
    if (took)
        SetAttackerStatusCounters(Defender, group, bits, q.Power());
    if (!s)
        SetResult(*this, Defender, ResultMissed);
}

// One draw decides, then the formula picks whose maximum is the base and whether HP (0, 1, 5) or
// EP (2, 3) moves. An unknown formula has already used its draw and writes no result.
void FBattleRulesState::Transfer()
{
    const FAbilityRecord& q = CurrentAbility();
    const std::uint32_t chance = SourcedChance(*this, q);
    const std::uint32_t r = DrawRandom() % 100;
    // Chance c passes for remainders 0 to c, which is c + 1 values of 100: a chance of 29 passes
    // on 29 and misses from 30, and 99 never misses.
    if (chance < r)
    {
        SetResult(*this, Defender, ResultMissed);
        return;
    }
    const FCombatant& a = StatAttackerRecord();
    const FCombatant& d = SlotCombatant(StatDefender);
    const std::int32_t power = q.Power();
    std::int32_t hp = 0;
    std::int32_t ep = 0;
    switch (q.Formula())
    {
    case 0:
        // Power counts twentieths of the maximum: 500 HP at power 5 gives 2500 / 20 = 125.
        hp = Mul32(a.HpMax, power) / 20;
        break;
    case 1:
        hp = Mul32(d.HpMax, power) / 20;
        break;
    case 5:
        // Takes all but one HP, so 320 gives 319; the ability's power plays no part.
        hp = std::int32_t{d.Hp} - 1;
        break;
    case 2:
        ep = a.EpMax();
        break;
    case 3:
        ep = d.EpMax();
        break;
    default:
        return;
    }
    if (q.Formula() <= 1 || q.Formula() == 5)
    {
        // The attacker's entry goes first. If both indices name the same slot, the defender's hit
        // replaces the healing.
        SetResult(*this, Attacker, ResultHpHealed, hp);
        SetResult(*this, Defender, ResultHpHit, hp);
        return;
    }
    // Bit 9 in either word blocks EP transfers only; the HP formulas have returned by now. The
    // chance has been rolled already, so a blocked transfer costs a draw too.
    if (((CombatantWordValue(d, 9) | CombatantWordValue(d, 8)) & 0x0200) != 0)
    {
        SetResult(*this, Defender, ResultMissed);
        return;
    }
    // Both sides get the same figure, taken from a maximum and not from the EP the defender has
    // left: 80 at power 10 gives 40.
    const std::int32_t amount = Mul32(ep, power) / 20;
    SetResult(*this, Attacker, ResultEpHealed, amount);
    SetResult(*this, Defender, ResultEpHit, amount);
}

void FBattleRulesState::FixedAmount()
{
    const FAbilityRecord& q = CurrentAbility();
    const std::uint32_t chance = SourcedChance(*this, q);
    const std::uint32_t r = DrawRandom() % 100;
    if (chance < r)
    {
        SetResult(*this, Defender, ResultMissed);
        return;
    }
    // Set ahead of the switch, because formulas 0 to 6 add only an amount. Formula 7 either
    // replaces this result with a miss or leaves the amount alone.
    SetResult(*this, Defender, ResultHpHit);

    FCombatant& d = SlotCombatant(StatDefender);
    const bool defenderInGear = DefenderInGear(*this);
    // Gear HP for a defender in a gear, its own HP otherwise. Only formulas 0 and 1 read through
    // this; formula 5 takes the defender's own HP in either case.
    const auto current = [&]() -> std::uint32_t
    { return defenderInGear ? SlotCombatant(GearDefender).GearHp : std::uint32_t{d.Hp}; };
    switch (q.Formula())
    {
    case 0:
        // A power of 0 divides as the console does: all bits set.
        SetAmount(*this, Defender,
                  static_cast<std::int32_t>(q.Power() != 0 ? current() / q.Power() : 0xFFFFFFFFu));
        break;
    case 1:
        SetAmount(*this, Defender, static_cast<std::int32_t>(current() - 1));
        break;
    case 2:
        // The amount is the HP the attacker has lost, from its gear if it sits in one: a maximum
        // of 3000 with 1800 left gives 1200.
        if (AttackerInGear(*this))
        {
            const FCombatant& g = SlotCombatant(GearAttacker);
            SetAmount(*this, Defender, static_cast<std::int32_t>(g.GearHpMax - g.GearHp));
        }
        else
        {
            const FCombatant& a = StatAttackerRecord();
            SetAmount(*this, Defender, std::int32_t{a.HpMax} - std::int32_t{a.Hp});
        }
        break;
    case 3:
        SetAmount(*this, Defender, std::int32_t{d.Ep()} * 10);
        break;
    case 4:
        SetAmount(*this, Defender, 1);
        break;
    case 5:
        SetAmount(*this, Defender, d.Hp);
        break;
    case 6:
        if (defenderInGear)
        {
            FCombatant& g = SlotCombatant(GearDefender);
            // The amount is taken before the maximum is cut: a maximum of 12000 reports 12000 and
            // is then stored as 9999.
            SetAmount(*this, Defender, static_cast<std::int32_t>(g.GearHpMax));
            if (g.GearHpMax > WholeHpMax)
                g.GearHpMax = WholeHpMax;
        }
        else
        {
            SetAmount(*this, Defender, d.HpMax);
            if (d.HpMax > WholeHpMax)
                d.HpMax = static_cast<std::uint16_t>(WholeHpMax);
        }
        break;
    case 7:
        if (defenderInGear)
            SetResult(*this, Defender, ResultMissed);
        else
        {
            d.Status() |= 0x0001;
            d.StatusB() |= 0x0001;
        }
        break;
    default:
        break;
    }
}

// The status group is read as a set of bits here, so one cure can clear several groups. Success
// writes no result; only a failed roll does.
void FBattleRulesState::CureStatus()
{
    const FAbilityRecord& q = CurrentAbility();
    const std::uint32_t r = DrawRandom() % 100;
    if (q.Chance() < r)
    {
        SetResult(*this, Defender, ResultMissed);
        return;
    }
    FCombatant& d = SlotCombatant(StatDefender);
    const std::uint8_t groups = q.StatusGroup();
    // The top two bits survive: 0x8201 becomes 0x8000. Bit 15, which DefencePower counts for
    // fallen members, is therefore out of a cure's reach, while Revive zeroes the whole word.
    if ((groups & 0x80) != 0)
        d.Status() &= 0xC000;
    if ((groups & 0x40) != 0)
    {
        d.StatusB() = 0;
        d.CommandBits &= static_cast<std::uint16_t>(~0x0020);
    }
    // Only the even word of each pair is cleared. The strike ORs words 6 and 7, 8 and 9, and 10
    // and 11, so a bit held in the odd word stays in force.
    if ((groups & 0x20) != 0)
        ClearWordProperty(d, 6);
    if ((groups & 0x10) != 0)
        ClearWordProperty(d, 8);
    if ((groups & 0x08) != 0)
        ClearWordProperty(d, 10);
}

// Takes no draw and cannot miss. It wipes both status words completely and heals tenths of the
// maximum: power 3 with 400 HP gives 120.
void FBattleRulesState::Revive()
{
    if (SlotCombatant(Defender).Kind == 2)
        ClearSealStatus(Defender, true);
    const FAbilityRecord& q = CurrentAbility();
    FCombatant& d = SlotCombatant(StatDefender);
    d.Status() = 0;
    d.StatusB() = 0;
    ClearWordProperty(d, 6);
    ClearWordProperty(d, 8);
    ClearWordProperty(d, 10);
    SetResult(*this, Defender, ResultHpHealed, Mul32(q.Power(), d.HpMax) / 10);
    // The bound keeps the shift to battle slots; slot 4 sets 0x0010. Earlier marks are kept.
    if (Defender < BattleSlotCount)
        RevivedSlots = static_cast<std::uint16_t>(RevivedSlots | (1u << Defender));
}

// Power counts twentieths of the gear's maximum: 6000 at power 5 gives 1500. The figure comes from
// GearDefender, but the entry written is Defender's.
void FBattleRulesState::HealGearByMax()
{
    const FAbilityRecord& q = CurrentAbility();
    const std::uint32_t max = SlotCombatant(GearDefender).GearHpMax;
    SetResult(*this, Defender, ResultHpHealed, static_cast<std::int32_t>(max * q.Power() / 20));
}

// This function writes no result of its own, so a status that fails to take returns quietly.
void FBattleRulesState::AttackerAddedStatus()
{
    const FCombatant& a = StatAttackerRecord();
    const std::uint8_t chance = a.AddedStatusChance();
    const std::uint8_t group = a.AddedStatusGroup();
    const std::uint16_t bits = a.AddedStatusBits();
    if (!InflictStatus(chance, group, bits))
        return;
    const FAbilityRecord& q = CurrentAbility();
    SetAttackerStatusCounters(Defender, q.StatusGroup(), q.StatusBits(), 5);
}

void FBattleRulesState::RemoveBuffs()
{
    const FAbilityRecord& q = CurrentAbility();
    // Drawn before the group is looked at, so an ability of another group still moves the random
    // sequence on by one.
    const std::uint32_t r = DrawRandom() % 100;
    if (q.Chance() < r || q.StatusGroup() != BuffRemovalGroup)
        return;
    FCombatant& d = SlotCombatant(StatDefender);
    const std::uint16_t bits = q.StatusBits();
    // Bit 15 stands for word 6 and each lower bit for the next word, down to bit 10 for word 11:
    // 0xA000 clears words 6 and 8.
    for (std::uint32_t k = 0; k < 6; ++k)
        if ((bits & (0x8000u >> k)) != 0)
            ClearWordProperty(d, 6 + k);
    PendingMessage = MessageBuffsRemoved;
}

// The position in the array is the action kind, so the order must not change. The index is not
// checked here; a caller must keep it below 8.
const std::array<FActionHandler, 8>& ActionKindHandlers() noexcept
{
    static const std::array<FActionHandler, 8> handlers{
        [](FBattleRulesState& s) { s.Strike(); },
        [](FBattleRulesState& s) { s.HealByPower(); },
        [](FBattleRulesState& s) { s.InflictAbilityStatus(); },
        [](FBattleRulesState& s) { s.Transfer(); },
        [](FBattleRulesState& s) { s.FixedAmount(); },
        [](FBattleRulesState& s) { s.CureStatus(); },
        [](FBattleRulesState& s) { s.Revive(); },
        [](FBattleRulesState& s) { s.HealGearByMax(); },
    };
    return handlers;
}

} // namespace Varnoth
