// Performance records: each action's amounts and results per slot with the turn's running totals, applied
// to the combatants, merged for a technique chain, and the turn-end losses.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Varnoth
{

namespace
{

// Result kinds of a record's slot.
constexpr std::uint8_t ResultDamage = 0;
constexpr std::uint8_t ResultPointsLost = 1;
constexpr std::uint8_t ResultHealing = 2;
constexpr std::uint8_t ResultPointsRestored = 3;
// Kinds 4 and 6 change no values, and MergeChainRecords passes over them when it looks for a
// slot's result.
constexpr std::uint8_t ResultNothing = 4;
constexpr std::uint8_t ResultOtherDamage = 5;
constexpr std::uint8_t ResultNothingElse = 6;
// Lowers HP through the same branch as damage, but IsTotalled leaves it out of the running totals.
constexpr std::uint8_t ResultTurnEndHpLoss = 8;
constexpr std::uint8_t ResultPointsLostAgain = 9;
constexpr std::uint8_t ResultFuelLost = 10;
constexpr std::uint8_t ResultFuelGained = 11;
// Marks a slot without a result or a total not yet begun. Zero could not serve, because it means
// damage.
constexpr std::uint8_t NoKind = 255;

// Record kinds.
constexpr std::uint8_t CounterFollows = 243;
constexpr std::uint8_t AttacksEnd = 254;

// The HUD command that redraws the combatants' values after a record.
constexpr std::uint8_t HudValuesChanged = 35;

constexpr std::uint16_t StatusDown = 0x8000;
constexpr std::uint16_t StatusHpLoss = 0x0800;
constexpr std::uint16_t StatusPointLoss = 0x0200;
constexpr std::uint16_t GearStatusFuelLoss = 0x0080;
// The same bit as StatusDown, but tested in Gear124[2], so the two do not clash.
constexpr std::uint16_t BoosterOn = 0x8000;

// Covers the kinds that enter the totals as damage, not all those that lower HP.
bool IsDamage(std::uint8_t k) noexcept
{
    return k == ResultDamage || k == ResultOtherDamage;
}

bool IsTotalled(std::uint8_t k) noexcept
{
    return IsDamage(k) || k == ResultHealing;
}

// Folds amount a of result kind k into the running total t of kind tk: the same side adds, the other side
// takes it off or turns the total over, a total of no kind starts anew. Wide values, wrapped by the caller.
void FoldTotal(std::uint8_t k, std::int64_t a, std::int64_t& t, std::uint8_t& tk) noexcept
{
    // Damage of 30 followed by healing of 10 leaves 20 of damage.
    const bool healing = k == ResultHealing;
    if (!IsTotalled(tk))
    {
        tk = k;
        t = a;
    }
    else if (healing == (tk == ResultHealing))
        t += a;
    else if (a < t)
        t -= a;
    else
    {
        // Damage of 30 met by healing of 50 becomes 20 of healing. Equal amounts also end here, as
        // a total of 0 on the newer side.
        t = a - t;
        tk = healing ? ResultHealing : ResultDamage;
    }
}

// v less amount, not below 0 (16-bit values).
std::uint16_t LessNotBelowZero(std::uint16_t v, std::int32_t amount) noexcept
{
    // The 64-bit difference can fall below zero before it is cut: 5 less 9 gives 0.
    const std::int64_t r = std::int64_t{v} - amount;
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(r, 0)));
}

// v plus amount, at most the maximum (16-bit values).
std::uint16_t MoreAtMost(std::uint16_t v, std::int32_t amount, std::uint16_t max) noexcept
{
    // Adding in 64 bits lets the limit act before the result is narrowed: 95 plus 10 with a
    // maximum of 99 gives 99.
    const std::int64_t r = std::int64_t{v} + amount;
    return static_cast<std::uint16_t>(static_cast<std::uint64_t>(std::min<std::int64_t>(r, max)));
}

} // namespace

// Returns the record now being filled, which is the one just past those counted. When the list is
// full it sets a fault and returns null, so callers test the pointer.
FPerformanceRecord* FBattleRulesState::CurrentRecord() noexcept
{
    if (PerformanceCount >= PerformanceRecordCount)
    {
        SetFault(EBattleFault::PerformanceOverflow);
        return nullptr;
    }
    return &Performances[PerformanceCount];
}

// Closes the current record by counting it. ClearRecord has to come before this call; afterwards
// it would clear the next record instead.
void FBattleRulesState::AllocRecord(std::uint8_t actor, std::uint8_t kind, std::uint16_t value)
{
    FPerformanceRecord* const record = CurrentRecord();
    if (record == nullptr)
        return;
    record->Actor = actor;
    record->Kind = kind;
    record->Message = value;
    ++PerformanceCount;
}

// Puts the end mark in the record after the last counted one without counting it, so a later
// AllocRecord takes the same place and overwrites the mark. SoundAllowed is cleared even when no
// record is left.
void FBattleRulesState::FinishAttackRecords(std::uint8_t actor)
{
    if (FPerformanceRecord* const record = CurrentRecord())
    {
        record->Kind = AttacksEnd;
        record->Actor = actor;
    }
    SoundAllowed = 0;
}

// Goes through the whole array, not just the counted records, and leaves amounts, totals and
// PerformanceCount as they were.
void FBattleRulesState::PointRecordsAt(std::uint8_t actor, std::uint32_t slot)
{
    const std::uint16_t bit = SlotBit(slot);
    for (FPerformanceRecord& record : Performances)
    {
        record.Kind = NoKind;
        record.AfterKind = NoKind;
        record.Actor = actor;
        record.TargetBits = bit;
    }
}

// Message and Wide keep their old values here; AllocRecord and AccumulateRecord set them.
void FBattleRulesState::ClearRecord()
{
    FPerformanceRecord* const record = CurrentRecord();
    if (record == nullptr)
        return;
    record->Amount16.fill(0);
    record->Amount32.fill(0);
    record->Total16.fill(0);
    record->Total32.fill(0);
    record->ResultKind.fill(NoKind);
    record->Total16Kind.fill(NoKind);
    record->Total32Kind.fill(NoKind);
    record->TargetBits = 0;
    record->Actor = NoKind;
    // The record's last 32-bit word (the last total kind, the kind and the two bytes after it) is
    // 0x00FFFFFF.
    record->Kind = NoKind;
    record->AfterKind = 0xFF;
    record->LastByte = 0;
}

// With no kind set, the next totalled amount in a slot replaces its total instead of being folded
// into it.
void FBattleRulesState::ResetTurnTotals()
{
    RunningTotal16.fill(0);
    RunningTotal32.fill(0);
    RunningTotal16Kind.fill(NoKind);
    RunningTotal32Kind.fill(NoKind);
}

// Takes the finished action from ActionResult and ActionAmount, then applies it to the combatants.
// A second call for the same action would total it and take it off twice.
void FBattleRulesState::AccumulateRecord(std::uint32_t index)
{
    if (index >= PerformanceRecordCount)
    {
        SetFault(EBattleFault::PerformanceOverflow);
        return;
    }
    FPerformanceRecord& record = Performances[index];
    for (std::size_t i = 0; i < BattleSlotCount; ++i)
    {
        const std::uint8_t k = ActionResult[i];
        // Both widths are kept: an amount of 70000 is 4464 in Amount16 and 70000 in Amount32.
        record.Amount16[i] = Wrap16(ActionAmount[i]);
        record.Amount32[i] = ActionAmount[i];
        record.ResultKind[i] = k;
        if (IsTotalled(k))
        {
            // The two widths are folded separately, each with its own kind, because a wrapped
            // amount can lead to a different total.
            std::int64_t t16 = RunningTotal16[i];
            FoldTotal(k, record.Amount16[i], t16, RunningTotal16Kind[i]);
            RunningTotal16[i] = Wrap16(t16);
            std::int64_t t32 = RunningTotal32[i];
            FoldTotal(k, record.Amount32[i], t32, RunningTotal32Kind[i]);
            RunningTotal32[i] = Wrap32(t32);
        }
        // Copied for untouched slots as well, so each record shows where all slots stand after the
        // action.
        record.Total16[i] = RunningTotal16[i];
        record.Total16Kind[i] = RunningTotal16Kind[i];
        record.Total32[i] = RunningTotal32[i];
        record.Total32Kind[i] = RunningTotal32Kind[i];
    }
    record.Wide = FixSwitches.BattleSwitch(BattleFix::WholeAmounts);
    // The amounts go in before the HUD command, so the redraw finds the new values.
    ApplyRecordAmounts(index);
    if (Show != nullptr)
        Show->RunHudCommand(HudValuesChanged, 0, 0);
}

void FBattleRulesState::ApplyRecordAmounts(std::uint32_t index)
{
    if (index >= PerformanceRecordCount)
    {
        SetFault(EBattleFault::PerformanceOverflow);
        return;
    }
    const FPerformanceRecord& record = Performances[index];
    const bool whole = FixSwitches.IsOn(BattleFix::WholeAmounts);
    // A fault raised while one slot is handled, for instance in LeavePosition, leaves the
    // remaining slots untouched.
    for (std::uint8_t i = 0; i < BattleSlotCount && !HasFault(); ++i)
    {
        if (SlotPresent[i] == 0)
            continue;
        FCombatant& c = Combatants[i];
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << i);
        // A slot that is already down takes no result, not even healing.
        if ((c.Status() & StatusDown) != 0)
        {
            MessageBlockMask |= bit;
            continue;
        }
        const std::uint8_t k = record.ResultKind[i];
        // Must come before the switch, whose default branch treats what it gets as damage. NoKind
        // is 255 and stops here.
        if (k > ResultFuelGained)
            continue;
        const std::int32_t a = record.Amount16[i];
        // The wide amount is used for gear HP alone; foot HP, points and fuel work with a.
        const std::int32_t b = whole ? record.Amount32[i] : a;
        const bool wideHp = Slots[i].GearFlag != 0;
        // Force16 sends healing to the foot HP even for a slot in a gear. Damage does not look at
        // it and goes by wideHp.
        const bool restoresIn16 = !wideHp || Force16 != 0;
        switch (k)
        {
        case ResultPointsLost:
        case ResultPointsLostAgain:
            // The continue skips the MemberChanged mark at the end of the loop, so changes to
            // points do not set it.
            c.Char80 = LessNotBelowZero(c.Char80, a);
            continue;
        case ResultHealing:
            if (restoresIn16)
                c.Hp = MoreAtMost(c.Hp, a, c.HpMax);
            else
            {
                const std::int64_t hp = std::min<std::int64_t>(std::int64_t{c.GearHp} + b, c.GearHpMax);
                c.GearHp = static_cast<std::uint32_t>(static_cast<std::uint64_t>(hp));
            }
            break;
        case ResultPointsRestored:
            // For a slot in a gear without Force16, restored points are dropped.
            if (restoresIn16)
                c.Char80 = MoreAtMost(c.Char80, a, c.Char82);
            continue;
        case ResultNothing:
        case ResultNothingElse:
            continue;
        case ResultFuelLost:
            c.Gear56 = LessNotBelowZero(c.Gear56, a);
            break;
        case ResultFuelGained:
            c.Gear56 = MoreAtMost(c.Gear56, a, c.Gear58);
            break;
        default: // the damage kinds 0, 5, 7 and 8
        {
            bool down = false;
            if (wideHp)
            {
                // Worked out in signed 64 bits, so a blow larger than the unsigned GearHp shows as
                // negative. Reaching exactly 0 counts as down.
                const std::int64_t hp = std::int64_t{c.GearHp} - b;
                down = hp <= 0;
                c.GearHp = down ? 0u : static_cast<std::uint32_t>(hp);
                if (down)
                    c.Gear124[0] |= StatusDown;
            }
            else
            {
                // Compared before subtracting, so the difference stored is above 0: with HP of 40,
                // an amount of 39 leaves 1 and an amount of 40 brings the slot down.
                down = a >= std::int32_t{c.Hp};
                c.Hp = down ? std::uint16_t{0}
                            : static_cast<std::uint16_t>(static_cast<std::uint32_t>(c.Hp - a));
            }
            // The status bit makes later records pass this slot by. Enemies also give up their
            // position, while party members keep theirs.
            if (down)
            {
                c.Status() |= StatusDown;
                MessageBlockMask |= bit;
                if (i >= FirstEnemySlot)
                    LeavePosition(i);
            }
            break;
        }
        }
        MemberChanged[i] = 1;
    }
}

// Replaces the records named in list with a single one and closes the gaps from first on. An empty
// list changes nothing.
void FBattleRulesState::MergeChainRecords(std::uint32_t first, std::span<const std::uint8_t> list,
                                          std::uint8_t kind)
{
    if (list.empty())
        return;
    // All indexes are checked before any record is read or moved, so a bad one leaves the list as
    // it was.
    if (first >= PerformanceRecordCount ||
        std::any_of(list.begin(), list.end(), [](std::uint8_t n) { return n >= PerformanceRecordCount; }))
    {
        SetFault(EBattleFault::PerformanceOverflow);
        return;
    }
    // The last listed record is the base because its running totals already contain the earlier
    // actions of the chain.
    FPerformanceRecord merged = Performances[list.back()];
    for (std::size_t i = 0; i < BattleSlotCount; ++i)
    {
        std::int32_t sum = 0;
        for (const std::uint8_t n : list)
        {
            // Empty results are passed over so that a miss at the end does not hide an earlier
            // hit: kinds 0 and then 4 leave kind 0.
            const std::uint8_t k = Performances[n].ResultKind[i];
            if (k == ResultNothing || k == ResultNothingElse || k == NoKind)
                continue;
            sum = Add32(sum, Performances[n].Amount32[i]);
            merged.ResultKind[i] = k;
        }
        // Damage and healing take the running total. Other kinds have none, so their amounts are
        // summed: point losses of 3 and 4 give 7.
        if (IsTotalled(merged.ResultKind[i]))
        {
            merged.Amount16[i] = merged.Total16[i];
            merged.Amount32[i] = merged.Total32[i];
        }
        else
        {
            merged.Amount16[i] = Wrap16(sum);
            merged.Amount32[i] = sum;
        }
    }
    merged.Kind = kind;

    const auto isListed = [&](std::size_t n) { return std::find(list.begin(), list.end(), n) != list.end(); };
    const std::size_t end = std::min<std::size_t>(PerformanceCount, PerformanceRecordCount);
    bool metListed = false;
    bool counterKept = false;
    FPerformanceRecord counter;
    // Unlisted records are copied aside first, because the rewriting below starts again at first
    // and would overwrite records still needed.
    std::array<FPerformanceRecord, PerformanceRecordCount> kept;
    std::size_t keptCount = 0;
    for (std::size_t n = first; n < end; ++n)
    {
        const FPerformanceRecord& record = Performances[n];
        if (isListed(n))
        {
            metListed = true;
            // The merged record points at the targets of all the listed records met in this scan.
            merged.TargetBits |= record.TargetBits;
        }
        else if (record.Kind != CounterFollows)
            kept[keptCount++] = record;
        else if (!metListed && !counterKept)
        {
            // Of the counter records, the first one standing before the listed records is kept.
            // The others are dropped.
            counter = record;
            counterKept = true;
        }
    }

    // The new order is counter, merged, then the rest. If records 2 to 5 are counter, listed,
    // other, listed and first is 2, they become counter, merged, other, and the count falls from 6
    // to 5.
    std::size_t at = first;
    const auto put = [&](const FPerformanceRecord& record)
    {
        // The merged record is added even if the scan met no listed one, so the list can grow by
        // one and needs this check.
        if (at >= PerformanceRecordCount)
        {
            SetFault(EBattleFault::PerformanceOverflow);
            return;
        }
        Performances[at++] = record;
    };
    if (counterKept)
        put(counter);
    put(merged);
    for (std::size_t n = 0; n < keptCount; ++n)
        put(kept[n]);
    PerformanceCount = static_cast<std::uint8_t>(at);
}

// All three losses are worked out from the slot's state before any is applied, so an earlier loss
// does not alter a later one.
void FBattleRulesState::ApplyTurnEndEffects(std::uint8_t slot)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    const FCombatant& c = Combatants[slot];
    if ((c.Status() & StatusDown) != 0)
        return;
    const std::uint16_t gearStatus = c.Gear124[0];
    const bool hpLoss = (c.Status() & StatusHpLoss) != 0;
    // Either the member's StatusB or the gear's status can cause the loss of points; both use the
    // same bit.
    const bool pointLoss = ((c.StatusB() | gearStatus) & StatusPointLoss) != 0;
    const bool fuelLoss = (gearStatus & GearStatusFuelLoss) != 0;
    const std::uint32_t hpMax = Slots[slot].GearFlag != 0 ? c.GearHpMax : c.HpMax;
    // A twentieth rounded down: a maximum of 999 loses 49, and one below 20 loses nothing.
    const std::int32_t h = hpLoss ? static_cast<std::int32_t>(hpMax / 20) : 0;
    const std::int32_t p = pointLoss ? c.Char82 / 20 : 0;
    std::int32_t f = fuelLoss ? c.Gear58 / 50 : 0;

    const std::uint8_t release = FixSwitches.ReleaseByte();
    const std::uint16_t gearBooster = c.Gear124[3];
    // The release byte chooses the source: Gear124[3] together with being in a gear, or else the
    // top bit of Gear124[2].
    const bool booster = release != 0 ? gearBooster != 0 && c.InGear() : (c.Gear124[2] & BoosterOn) != 0;
    if (booster)
    {
        // Adds to the loss from the fuel status: with Gear58 at 2500, both together take 100.
        f += c.Gear58 / 50;
        if (release != 0)
        {
            // The first matching bit decides, and it acts on the whole fuel loss, status share
            // included. A loss of 100 becomes 0 for 0x4, 75 for 0x1 and 50 for 0x2.
            if ((gearBooster & 0x4) != 0)
                f = 0;
            else if ((gearBooster & 0x1) != 0)
                f -= f / 4;
            else if ((gearBooster & 0x2) != 0)
                f -= f / 2;
        }
    }
    // Tests the causes, not the amounts, so a loss rounded down to 0 still reaches ShowNumbers.
    if (!hpLoss && !pointLoss && !fuelLoss && !booster)
        return;

    const std::array<std::pair<std::int32_t, std::uint8_t>, 3> losses{
        {{h, ResultTurnEndHpLoss}, {p, ResultPointsLostAgain}, {f, ResultFuelLost}}};
    for (const auto& [value, kind] : losses)
    {
        if (HasFault())
            break;
        if (value == 0)
            continue;
        // ClearRecord works on the record at PerformanceCount, so the count is reset first. Each
        // loss reuses record 0, overwriting what it held.
        PerformanceCount = 0;
        ClearRecord();
        FPerformanceRecord& record = Performances[0];
        record.ResultKind[slot] = kind;
        record.Amount16[slot] = Wrap16(value);
        record.Amount32[slot] = value;
        // Applied directly instead of through AccumulateRecord, so the running totals stay
        // unchanged. If the HP loss brings the slot down, the points and fuel records that follow
        // have no effect.
        ApplyRecordAmounts(0);
    }

    if (Show != nullptr)
    {
        FTurnEndLosses shown{h, p, f};
        if (!FixSwitches.IsOn(BattleFix::WholeAmounts))
        {
            // Without whole amounts the numbers shown keep their low 16 bits, so 70000 appears as
            // 4464.
            shown.Hp &= 0xFFFF;
            shown.Points &= 0xFFFF;
            shown.Fuel &= 0xFFFF;
        }
        Show->ShowNumbers(slot, shown);
    }
}

} // namespace Varnoth
