// Carrying out a chosen ether or item: the UseEther and UseItem flow tasks, and the items' effects on
// their targets.

#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameStateBytes.h"

#include <optional>

namespace Varnoth
{

namespace
{

// What a run of a flow task returns: Yield to be run again, with task.State telling the next run
// where to go on, and Done once the task has ended.
constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;

// Result kinds of an item's target.
constexpr std::uint8_t ItemResultHurt = 0;
constexpr std::uint8_t ItemResultHealed = 2;
constexpr std::uint8_t ItemResultPoints = 3;
// ApplyItem gives each slot this value first, so a slot keeps it unless healing or points reach
// it.
constexpr std::uint8_t ItemResultNone = 255;

// The item's effect flags (its Word10).
constexpr std::uint16_t EffectHeal = 0x8000;
constexpr std::uint16_t EffectPoints = 0x4000;
constexpr std::uint16_t EffectCureStatus = 0x2000;
constexpr std::uint16_t EffectCureStatusB = 0x1000;
constexpr std::uint16_t EffectGroupFive = 0x0800;
constexpr std::uint16_t EffectGroupSeven = 0x0400;
constexpr std::uint16_t EffectGroupNine = 0x0200;
constexpr std::uint16_t EffectRevive = 0x0100;
constexpr std::uint16_t EffectUncontrolled = 0x0080;
constexpr std::uint16_t EffectGuardSome = 0x0040;
constexpr std::uint16_t EffectResistSome = 0x0020;
constexpr std::uint16_t EffectResistAll = 0x0010;
constexpr std::uint16_t EffectClearWord = 0x0008;
// Word10 exactly this value: a special item, whose power byte picks the effect.
constexpr std::uint16_t SpecialItem = 1;

constexpr std::uint16_t UncontrolledBit = 0x0002;
constexpr std::uint16_t UncontrolledLock = 0xFFEF;
constexpr std::uint16_t SealCommandBit = 0x0020;
// Leaves bits 0, 1, 7, 14 and 15 open, so a status using bit 0x0002 still gets past it;
// ResistAllBits leaves just bit 0 open.
constexpr std::uint16_t ResistSomeBits = 0x3F7C;
constexpr std::uint16_t ResistAllBits = 0xFFFE;
constexpr std::uint16_t KindNotHealable = 0x8000;
constexpr std::uint16_t DoubleHealing = 0x0080;
// A bit of RestartClockMask, which also takes one bit per revived slot. It tells ApplyItem to
// present the failure and UseItemTask to leave the stock alone.
constexpr std::uint16_t ItemFailed = 0x8000;
constexpr std::uint16_t TopNibble = 0xF000;
constexpr std::uint16_t SecondNibble = 0x0F00;

constexpr std::uint8_t LastClearableWord = 5;
// The selector of the cleared word is this plus twice the item's power byte: powers 0 to 5 give
// 132, 134 and so on up to 142.
constexpr std::uint32_t ClearedWordSelector = 132;
constexpr std::uint8_t ItemStatusTurns = 5;
constexpr std::uint8_t RevivingCharacter = 2;
constexpr std::uint8_t LastRecordedCharacter = static_cast<std::uint8_t>(StateLayout::CharacterCount - 1);
constexpr std::uint64_t CharacterWordA = 68;
constexpr std::uint64_t CharacterWordB = 72;
constexpr std::uint16_t CounterRaise = 10;

// Battle messages.
constexpr std::uint8_t MessageBonusRaised = 40;
constexpr std::uint8_t MessageNotOnGear = 48;
constexpr std::uint8_t MessageUncontrolled = 49;
constexpr std::uint8_t MessageUncontrolledFailed = 50;
constexpr std::uint8_t MessageNotOnEnemy = 51;
constexpr std::uint8_t MessageWordFourCleared = 53;
constexpr std::uint8_t MessageWordSixCleared = 54;
constexpr std::uint8_t MessageWordEightCleared = 55;

// The number under which the show presents an item that failed.
constexpr std::uint16_t FailedItemAction = 194;
// The kind of an item's performance record.
constexpr std::uint8_t ItemRecordKind = 245;
constexpr std::uint8_t PlaybackWithRoute = 1;
constexpr std::uint8_t EtherOnFootOffset = 23;
constexpr std::uint8_t EtherInGearOffset = 22;
constexpr std::uint16_t AimModeBits = 0x0007;

// Replaces one nibble of word 8 instead of merging into it. The caller has already merged v in, so
// an old 0x2000 with v 0x1000 stands at 0x3000 here; keeping 0x0FFF and adding v again leaves
// 0x1000. Without the mask the old and new settings would both stay set.
void RaiseStatusGroupNine(FBattleRulesState& s, std::uint8_t user, std::uint8_t slot, std::uint16_t keep,
                          std::uint16_t v)
{
    std::uint16_t& word = s.Combatants[slot].Char124[8];
    word = static_cast<std::uint16_t>((word & keep) | v);
    s.SetItemStatusCounters(user, slot, 9, v, ItemStatusTurns);
    s.SetStatusMessage(9, v);
}

// Every performance record not in use, before a choice is carried out.
void MarkRecordsUnused(FBattleRulesState& s) noexcept
{
    for (FPerformanceRecord& record : s.Performances)
        record.Kind = FPerformanceRecord::NotInUse;
}

// The ability number of the member's ether or special c: ability c + 22 of its character list on foot,
// c + 21 of its gear list in its gear; none when the member is not a party slot or the entry lies past
// its list.
std::optional<std::uint32_t> ChosenEtherNumber(const FBattleRulesState& s, std::uint8_t member,
                                               std::uint8_t c)
{
    // The index is computed in 32 bits and checked against the list's length before the member's
    // stride is added; otherwise a large choice could name an entry outside the member's own list.
    // Choice 1 gives index 23 on foot and 22 in the gear.
    if (member >= PartySlotCount)
        return std::nullopt;
    if (s.Combatants[member].InGear())
    {
        const std::uint32_t index = std::uint32_t{c} + EtherInGearOffset - 1;
        if (index >= GearAbilityCount)
            return std::nullopt;
        return BattleAbilities::GearFirst + BattleAbilities::GearStride * member + index;
    }
    const std::uint32_t index = std::uint32_t{c} + EtherOnFootOffset - 1;
    if (index >= CharacterAbilityCount)
        return std::nullopt;
    return BattleAbilities::CharacterStride * member + index;
}

// The targets of a choice: every candidate when the aim mode's low three bits are set, else the cursor's.
std::uint16_t ChoiceTargets(FBattleRulesState& s, std::uint16_t flags)
{
    return (flags & AimModeBits) != 0 ? s.TargetCandidatesMask : s.SlotBit(s.TargetCursor);
}

// The counter record before the choice's own; false when a fault or a full record list stops it.
bool AddCounterAndCheck(FBattleRulesState& s, std::uint16_t targets, std::uint8_t member)
{
    s.AddCounterRecord(targets, member);
    return !s.HasFault() && s.CurrentRecord() != nullptr;
}

// The choice's record takes its kind, actor and targets, the enemies hit react, and the records close.
void CloseChoiceRecord(FBattleRulesState& s, std::uint8_t member, std::uint8_t kind,
                       const std::uint16_t* message)
{
    // Shared end of both tasks, run after AccumulateRecord. A null message leaves the record's
    // Message as it is, which is what the ether task wants. PerformanceCount goes up only once the
    // record is filled and the reactions have passed without a fault, so a faulted record is not
    // counted.
    FPerformanceRecord* const record = s.CurrentRecord();
    if (record == nullptr)
        return;
    record->Kind = kind;
    if (message != nullptr)
        record->Message = *message;
    record->Actor = member;
    record->TargetBits = s.TargetMask;
    s.ReactToHits(member);
    if (s.HasFault())
        return;
    ++s.PerformanceCount;
    s.FinishAttackRecords(member);
}

bool IsBusy(FBattleRulesState& s)
{
    // Without a show nothing is ever performing, so the tasks run through their waiting states at
    // once.
    return s.Show != nullptr && s.Show->IsPerforming();
}

// Playback gets the member's single Target, even when the choice itself covers every candidate.
void StartChoicePlayback(FBattleRulesState& s, std::uint8_t member)
{
    const std::uint8_t next = s.NextInTurnOrder(member);
    if (s.Show != nullptr)
        s.Show->StartPlayback(PlaybackWithRoute, member, s.Target[member], next);
}

} // namespace

// Resets the results of the last action, then lets each chosen slot take the effect in slot order.
// A fault stops the loop, but what earlier slots received stays. RestartClockMask is not reset
// here, so the failed bit must be clear on entry.
void FBattleRulesState::ApplyItem(std::uint8_t actor, std::uint16_t targets, std::uint32_t item)
{
    TargetMask = targets;
    MessageBlockMask = 0;
    ActionAbleMask = AbleMask;
    ActionAmount.fill(0);
    ActionResult.fill(ItemResultNone);
    if (item >= BattleItemCount)
    {
        SetFault(EBattleFault::BadAbility);
        return;
    }
    const FItemRecord& record = Items[item];
    for (std::uint8_t s = 0; s < BattleSlotCount && !HasFault(); ++s)
        if ((targets & (1u << s)) != 0)
            ApplyItemEffect(actor, s, record);
    // One target that refuses the item is enough to present the whole use as failed, even if
    // others took it.
    ActionNumber = (RestartClockMask & ItemFailed) != 0 ? FailedItemAction : record.Word14;
}

// Healing and points only note an amount and a result for the slot and return. The other effects
// change the combatant directly and may combine, since each flag is tested in turn; the order
// matters where a later step writes the same words again. Special items match none of these flags
// and are handled by the switch at the end.
void FBattleRulesState::ApplyItemEffect(std::uint8_t actor, std::uint8_t slot, const FItemRecord& item)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    const std::uint16_t f = item.Word10;
    const std::uint8_t p = item.Byte8;
    const std::uint16_t v = item.Word12;
    const std::uint8_t t = item.Byte9;
    FCombatant& c = Combatants[slot];

    // Healing and points end the effect; the record applies their amounts.
    if ((f & EffectHeal) != 0) // the sign of the flags as a signed word
    {
        // A power of 20 heals 1,000, or 2,000 when bit 0x0080 of word 5 is set.
        const std::int32_t per = (c.Char124[5] & DoubleHealing) != 0 ? 100 : 50;
        ActionAmount[slot] = std::int32_t{p} * per;
        // The amount is the same either way; for a combatant with this bit the result kind turns
        // healing into damage.
        ActionResult[slot] = (c.Char54 & KindNotHealable) != 0 ? ItemResultHurt : ItemResultHealed;
        return;
    }
    if ((f & EffectPoints) != 0)
    {
        ActionAmount[slot] = std::int32_t{p} * 10;
        ActionResult[slot] = ItemResultPoints;
        return;
    }

    // A gear takes only the special items.
    if (c.InGear() && f != SpecialItem)
    {
        // Healing and points have returned above, so they do reach a gear. The failed bit keeps
        // the item in stock.
        PendingMessage = MessageNotOnGear;
        RestartClockMask |= ItemFailed;
        return;
    }

    // Bit 15 is the one status bit that survives this cure; reviving below clears that one too.
    if ((f & EffectCureStatus) != 0)
        c.Status() &= 0x8000;
    if ((f & EffectCureStatusB) != 0)
    {
        c.StatusB() = 0;
        c.CommandBits &= static_cast<std::uint16_t>(~SealCommandBit);
    }
    // Power counts tenths of the maximum: 5 with a maximum of 333 gives 1,665 / 10 = 166 HP. The
    // product is formed in 32 bits because it can pass 65,535. Powers up to 10 keep HP within the
    // maximum.
    if ((f & EffectRevive) != 0)
    {
        if (c.Kind == RevivingCharacter)
            ClearSealStatus(slot, false);
        c.Status() = 0;
        c.StatusB() = 0;
        c.Char124[4] = 0;
        c.Char124[6] = 0;
        c.Char124[8] = 0;
        c.Hp = static_cast<std::uint16_t>(std::uint32_t{c.HpMax} * p / 10);
        RestartClockMask |= static_cast<std::uint16_t>(1u << slot);
    }

    // For groups 5, 7 and 9 the status word's index is one below the group number given to the
    // counters and the message.
    if ((f & EffectGroupFive) != 0)
    {
        c.Char124[4] |= v;
        SetItemStatusCounters(actor, slot, 5, v, ItemStatusTurns);
        SetStatusMessage(5, v);
    }
    if ((f & EffectGroupSeven) != 0)
    {
        c.Char124[6] |= v;
        SetItemStatusCounters(actor, slot, 7, v, ItemStatusTurns);
        SetStatusMessage(7, v);
    }
    if ((f & EffectGroupNine) != 0)
    {
        // Word 9 holds the guards for word 8, nibble by nibble: a nibble of v is started with
        // counters and a message only if the matching nibble of word 9 is empty.
        c.Char124[8] |= v;
        if ((v & TopNibble) != 0 && (c.Char124[9] & TopNibble) == 0)
            RaiseStatusGroupNine(*this, actor, slot, static_cast<std::uint16_t>(~TopNibble), v);
        if ((v & SecondNibble) != 0 && (c.Char124[9] & SecondNibble) == 0)
            RaiseStatusGroupNine(*this, actor, slot, static_cast<std::uint16_t>(~SecondNibble), v);
    }

    // A working copy, so the switch can add resistances without changing f, which is still tested
    // below. With the switch on, flags 0x0080 and a v without bit 0x0002 become 0x00A0 here and so
    // also set ResistSomeBits.
    std::uint16_t resist = f;
    if (FixSwitches.IsOn(BattleFix::ImmunityItemsWork))
    {
        if ((f & EffectUncontrolled) != 0 && (v & UncontrolledBit) == 0)
            resist |= EffectResistSome;
        if ((f & EffectGuardSome) != 0)
            resist |= EffectResistAll;
    }
    // These bits are what special item 11 checks before it sets a status: after ResistSomeBits, a
    // status of 0x0004 no longer takes hold.
    if ((resist & EffectResistSome) != 0)
        c.Char124[1] |= ResistSomeBits;
    if ((resist & EffectResistAll) != 0)
        c.Char124[1] |= ResistAllBits;

    if ((f & EffectClearWord) != 0)
    {
        // Past 5 the selector would leave the range meant for clearing, so it is a fault. Powers
        // 1, 3 and 5 clear their word without a message.
        if (p > LastClearableWord)
        {
            SetFault(EBattleFault::BadItemCounter);
            return;
        }
        CombatantStatusWord(c, std::uint32_t{p} * 2 + ClearedWordSelector) = 0;
        if (p == 0)
            PendingMessage = MessageWordFourCleared;
        else if (p == 2)
            PendingMessage = MessageWordSixCleared;
        else if (p == 4)
            PendingMessage = MessageWordEightCleared;
    }

    if ((f & EffectUncontrolled) != 0 && (v & UncontrolledBit) != 0)
    {
        // Enemies leave here, so SavedCommandBits below is indexed by party slots alone. The
        // failed bit is not set, so this outcome does not by itself keep the item in stock.
        if (slot >= FirstEnemySlot)
        {
            PendingMessage = MessageNotOnEnemy;
            return;
        }
        // Byte 9 picks the direction: nonzero lifts the status and puts back the saved command
        // bits, zero tries to impose it. The lock sets every command bit except 0x0010, which is
        // why the saved copy is needed to undo it.
        if (t != 0)
        {
            c.Status() &= static_cast<std::uint16_t>(~v);
            c.CommandBits = SavedCommandBits[slot];
        }
        else if (PartyStandingTest())
        {
            c.Status() |= v;
            c.CommandBits = UncontrolledLock;
            PendingMessage = MessageUncontrolled;
        }
        else
            PendingMessage = MessageUncontrolledFailed;
    }

    // An exact comparison: flag 1 together with any other flag does not count as special.
    if (f != SpecialItem)
        return;
    switch (p)
    {
    case 10:
        c.Char56 = v;
        break;
    // A single guarded bit blocks the whole of v. The counters run for the item's own byte 9 here,
    // not the fixed five turns of the flag effects.
    case 11:
        if ((c.Char124[1] & v) == 0)
        {
            c.Status() |= v;
            SetItemStatusCounters(actor, slot, 0, v, t);
            SetStatusMessage(0, v);
        }
        break;
    // The same pattern for status B, with word 3 as its guard and counter group 2.
    case 12:
        if ((c.Char124[3] & v) == 0)
        {
            c.StatusB() |= v;
            SetItemStatusCounters(actor, slot, 2, v, t);
            SetStatusMessage(2, v);
        }
        break;
    case 13:
        // Only the low byte of v is added, and the sum wraps at 256: 0x0105 adds 5.
        c.Gear153 = static_cast<std::uint8_t>(c.Gear153 + (v & 0xFF));
        PendingMessage = MessageBonusRaised;
        break;
    case 14:
    {
        // The state holds the records of characters 0-10 only: a higher number would write into the
        // gear or party records behind them.
        const std::uint8_t character = c.Kind;
        if (character > LastRecordedCharacter)
        {
            SetFault(EBattleFault::OutsideTable);
            break;
        }
        // Each field is a pair of 16-bit words, at 68 and 70 and at 72 and 74; the first of each
        // pair becomes 1 and the second 0.
        for (const std::uint64_t field : {CharacterWordA, CharacterWordB})
        {
            WriteStateWord(GameState, CharacterRecordOffset(character, field), 1);
            WriteStateWord(GameState, CharacterRecordOffset(character, field + 2), 0);
        }
        break;
    }
    case 15:
        // UsageCounter may return null for an index, and such counters are skipped.
        for (std::uint32_t k = 0; k < FCombatant::UsageCounterCount; ++k)
            if (std::uint16_t* counter = c.UsageCounter(k))
                *counter = static_cast<std::uint16_t>(*counter + CounterRaise);
        break;
    default:
        break;
    }
}

// The switch decides whose values set the counters: the item's user and target, or the attacker
// and defender of the last action. The acting combatant is copied while the target is passed by
// address, so when someone uses an item on itself, changes to the target leave the copy as it was.
// SlotCombatant can raise a fault, hence the check before either is used.
void FBattleRulesState::SetItemStatusCounters(std::uint8_t user, std::uint8_t slot, std::uint8_t group,
                                              std::uint16_t bits, std::uint8_t turns)
{
    if (!FixSwitches.IsOn(BattleFix::ItemBuffsByItsUser))
    {
        // By the last action's attacker and defender; before any action of the battle there is no
        // defender yet, and the item's target stands in for it.
        if (GearDefender < BattleSlotCount)
        {
            SetAttackerStatusCounters(slot, group, bits, turns);
            return;
        }
        const FCombatant attacker = SlotCombatant(Attacker);
        const FCombatant* const defender = &SlotCombatant(slot);
        if (!HasFault())
            SetStatusCounters(attacker, defender, slot, group, bits, turns);
        return;
    }
    const FCombatant actor = SlotCombatant(user);
    const FCombatant* const target = &SlotCombatant(slot);
    if (HasFault())
        return;
    SetStatusCounters(actor, target, slot, group, bits, turns);
}

// State 0 works out the whole action and starts the playback, state 1 waits for the show and
// closes the record, state 2 waits for the turn to be announced. The effect is thus computed
// before it is shown, the reverse of UseItemTask.
std::uint8_t UseEtherTask(FBattleRulesState& s, FBattleFlowTask& task)
{
    const std::uint8_t m = s.Flow.FlowActor;
    if (m >= PartySlotCount)
    {
        s.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    switch (task.State)
    {
    case 0:
    {
        s.SoundAllowed = 0;
        s.SetTargetMarker(0);
        MarkRecordsUnused(s);
        const std::uint8_t c = s.ChosenEntry;
        const bool inGear = s.Combatants[m].InGear();
        // One more than the ability's index within the member's list, which is why 1 is taken off
        // again for SetUpAction: choice 1 on foot is stored as 24 and carried out as ability 23.
        s.ComboTechnique = static_cast<std::uint8_t>(c + (inGear ? EtherInGearOffset : EtherOnFootOffset));
        const std::optional<std::uint32_t> number = ChosenEtherNumber(s, m, c);
        if (!number || !IsValidAbilityIndex(*number) || !FBattleRulesState::IsAbilityIndexInList(*number))
        {
            s.SetFault(EBattleFault::BadAbility);
            return Done;
        }
        const std::uint16_t targets = ChoiceTargets(s, s.Abilities[*number].Word0);
        if (!AddCounterAndCheck(s, targets, m))
            return Yield;
        // The counter record has to come first; the record cleared and filled from here on is the
        // choice's own.
        s.ClearRecord();
        const auto ability = static_cast<std::uint8_t>(s.ComboTechnique - 1);
        s.SetUpAction(m, ability, targets, ability);
        if (s.HasFault())
            return Done;
        s.AccumulateRecord(s.PerformanceCount);
        if (s.HasFault())
            return Done;
        // The user is added so that the focus covers both sides of the action.
        s.SetFocusMask(static_cast<std::uint16_t>(s.TargetMask | s.SlotBit(m)));
        StartChoicePlayback(s, m);
        task.State = 1;
        return Yield;
    }
    case 1:
        if (IsBusy(s))
            return Yield;
        // The record's kind is one byte, so just the low byte of the action number is kept.
        CloseChoiceRecord(s, m, static_cast<std::uint8_t>(s.ActionNumber & 0xFF), nullptr);
        if (s.HasFault())
            return Done;
        task.State = 2;
        [[fallthrough]];
    default:
        return s.TurnAnnounced != 0 ? Done : Yield;
    }
}

// Starts the playback first and applies the item only when the show has finished, so stock and
// targets stay untouched during the performance. Any battle slot may act here, while UseEtherTask
// accepts party slots only.
std::uint8_t UseItemTask(FBattleRulesState& s, FBattleFlowTask& task)
{
    const std::uint8_t m = s.Flow.FlowActor;
    if (m >= BattleSlotCount)
    {
        s.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    switch (task.State)
    {
    case 0:
        s.SoundAllowed = 0;
        s.SetTargetMarker(0);
        MarkRecordsUnused(s);
        StartChoicePlayback(s, m);
        task.State = 1;
        return Yield;
    case 1:
    {
        if (IsBusy(s))
            return Yield;
        const std::uint8_t item = s.ChosenEntry;
        if (item >= BattleItemCount)
        {
            s.SetFault(EBattleFault::BadAbility);
            return Done;
        }
        const std::uint16_t targets = ChoiceTargets(s, s.Items[item].Word4);
        // Kept in the state because the last step may come in a later run and needs to know whom
        // the item reached.
        s.ChosenTargets = targets;
        if (!AddCounterAndCheck(s, targets, m))
            return Yield;
        s.ClearRecord();
        s.ApplyItem(m, targets, item);
        if (s.HasFault())
            return Done;
        // The item lists hold numbers in list 0 and counts in list 1, two columns to a row: row 3,
        // column 1 is entry 7. A count already at 0 is not lowered, which would wrap it to 255,
        // and an entry without stock loses its item number.
        if ((s.RestartClockMask & ItemFailed) == 0)
        {
            const std::uint32_t entry = std::uint32_t{s.ChosenItemRow} * 2 + s.ChosenItemColumn;
            if (entry >= BattleItemCount)
            {
                s.SetFault(EBattleFault::BadAbility);
                return Done;
            }
            std::uint8_t& stock = s.ItemLists[1][entry];
            if (stock != 0)
                --stock;
            if (stock == 0)
                s.ItemLists[0][entry] = 0;
        }
        // Force16 is raised for this one call and put back before the fault check, so a fault
        // cannot leave it changed.
        const std::uint8_t force = s.Force16;
        s.Force16 = 1;
        s.AccumulateRecord(s.PerformanceCount);
        s.Force16 = force;
        if (s.HasFault())
            return Done;
        // The record's kind is the same for every item, so the message carries the action number:
        // the item's Word14, or 194 after a failure.
        const std::uint16_t message = s.ActionNumber;
        CloseChoiceRecord(s, m, ItemRecordKind, &message);
        if (s.HasFault())
            return Done;
        task.State = 2;
        [[fallthrough]];
    }
    default:
        // Reached in the same run when the turn is already announced. Only then are the party
        // members among the targets marked as changed; enemy bits in the mask are passed over.
        if (s.TurnAnnounced == 0)
            return Yield;
        for (std::uint8_t k = 0; k < PartySlotCount; ++k)
            if ((s.ChosenTargets & (1u << k)) != 0)
                s.MemberChangedShown[k] = 1;
        return Done;
    }
}

} // namespace Varnoth
