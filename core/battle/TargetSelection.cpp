// Target selection: the candidate lists of a targeting request, the ChooseTarget flow task, and the
// counter records and AI hit records of the slots an action aims at.
//
// The candidates live in DefaultTargets (255 past DefaultTargetCount) with their bits in
// TargetCandidatesMask: the same list that the default target fills and that NearestTargetInDirection
// walks, so a direction in target selection and in the attack input finds the same slot.

#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

#include <array>
#include <cstdint>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;

constexpr std::uint8_t NoCandidate = 255;
// At most one entry per slot: eleven of the list's twelve places are ever used.
constexpr std::size_t CandidateLimit = BattleSlotCount;
constexpr std::uint8_t FirstEnemy = static_cast<std::uint8_t>(FirstEnemySlot);
constexpr std::uint8_t SlotEnd = static_cast<std::uint8_t>(BattleSlotCount);

// A status word with any of these bits is down (or out of reach): such a slot is listed only when down
// combatants are allowed, and it is what a revival may aim at.
constexpr std::uint16_t DownBits = 0xC001;

// Targeting flags.
constexpr std::uint16_t AimModeBits = 0x000F;
constexpr std::uint16_t AimManyBits = 0x0007; // what the action's use reads: 0 one target
constexpr std::uint16_t AimPlace = 2;
constexpr std::uint16_t EnemiesOnly = 0x1000;
constexpr std::uint16_t BothSides = 0x2000;
constexpr std::uint16_t ActorItself = 0x4000;
constexpr std::uint16_t DownOnly = 0x8000;

constexpr std::uint16_t PartyBits = 0x0007;
constexpr std::uint16_t EnemyBits = 0x07F8;
constexpr std::uint16_t AllSlotBits = PartyBits | EnemyBits;

// Side list modes.
constexpr std::uint8_t SideEnemies = 0;
constexpr std::uint8_t SideParty = 1;
constexpr std::uint8_t SideBoth = 2;

// ChooseTarget's results and choices.
constexpr std::uint8_t Choosing = 0;
constexpr std::uint8_t Cancelled = 1;
constexpr std::uint8_t Confirmed = 2;
constexpr std::uint8_t NoInputSeen = 254;
constexpr std::uint8_t LastDirectionInput = 3;
constexpr std::uint8_t ConfirmInput = 4;
constexpr std::uint8_t CancelInput = 5;

constexpr std::uint8_t HudTargetDirections = 10;

constexpr std::uint8_t CounterRecordKind = 243;
constexpr std::uint16_t CountersFlag = 0x0800; // of the flags word Char52

// The status word the side lists read: the in-gear status word while the slot is in its gear (or
// boarding), else status word A.
std::uint16_t SideStatusWord(const FBattleRulesState& s, std::uint8_t slot) noexcept
{
    const FCombatant& c = s.Combatants[slot];
    return s.SlotRecords[slot].SlotInGear != 0 ? c.Gear124[0] : c.Status();
}

bool IsDown(const FBattleRulesState& s, std::uint8_t slot) noexcept
{
    return (SideStatusWord(s, slot) & DownBits) != 0;
}

void ClearCandidates(FBattleRulesState& s) noexcept
{
    s.DefaultTargets.fill(NoCandidate);
    s.DefaultTargetCount = 0;
    s.TargetCandidatesMask = 0;
}

void AddCandidate(FBattleRulesState& s, std::uint8_t slot)
{
    if (s.DefaultTargetCount >= CandidateLimit)
        return;
    s.DefaultTargets[s.DefaultTargetCount++] = slot;
    s.TargetCandidatesMask = static_cast<std::uint16_t>(s.TargetCandidatesMask | s.SlotBit(slot));
}

void AddSide(FBattleRulesState& s, std::uint8_t first, std::uint8_t end, bool downAllowed)
{
    for (std::uint8_t slot = first; slot < end; ++slot)
        if (s.SlotPresent[slot] != 0 && s.Slots[slot].Hidden == 0 && (downAllowed || !IsDown(s, slot)))
            AddCandidate(s, slot);
}

std::uint8_t FirstCandidate(const FBattleRulesState& s) noexcept
{
    return s.DefaultTargetCount != 0 ? s.DefaultTargets[0] : NoCandidate;
}

// The slots of the mask that lie on the place (Cell) of the slot.
std::uint16_t SamePlace(const FBattleRulesState& s, std::uint16_t mask, std::uint8_t slot) noexcept
{
    std::uint16_t out = 0;
    for (std::uint8_t k = 0; k < SlotEnd; ++k)
        if ((mask & (1u << k)) != 0 && s.Slots[k].Cell == s.Slots[slot].Cell)
            out = static_cast<std::uint16_t>(out | (1u << k));
    return out;
}

} // namespace

std::uint8_t FBattleRulesState::BuildSideList(std::uint8_t mode, bool downAllowed, bool partyFirst)
{
    ClearCandidates(*this);
    const auto party = static_cast<std::uint8_t>(PartySlotCount);
    switch (mode)
    {
    case SideEnemies:
        AddSide(*this, FirstEnemy, SlotEnd, downAllowed);
        break;
    case SideParty:
        AddSide(*this, 0, party, downAllowed);
        break;
    case SideBoth:
        if (partyFirst)
        {
            AddSide(*this, 0, party, downAllowed);
            AddSide(*this, FirstEnemy, SlotEnd, downAllowed);
        }
        else
        {
            AddSide(*this, FirstEnemy, SlotEnd, downAllowed);
            AddSide(*this, 0, party, downAllowed);
        }
        break;
    default:
        SetFault(EBattleFault::StackOrRange);
        break;
    }
    return FirstCandidate(*this);
}

void FBattleRulesState::BuildTargetList(std::uint16_t flags, std::uint8_t actor, std::uint8_t allEnemies)
{
    ClearCandidates(*this);
    TargetCursor = NoCandidate;
    if (actor >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    if (allEnemies != 0)
    {
        for (std::uint8_t slot = FirstEnemy; slot < SlotEnd; ++slot)
            if (IsValidTarget(actor, slot))
                AddCandidate(*this, slot);
    }
    else
    {
        const std::uint8_t mode = (flags & BothSides) != 0     ? SideBoth
                                  : (flags & EnemiesOnly) != 0 ? SideEnemies
                                                               : SideParty;
        BuildSideList(mode, (flags & DownOnly) != 0, (flags & EnemiesOnly) == 0);
    }
    const std::uint16_t limit = (flags & BothSides) != 0     ? AllSlotBits
                                : (flags & EnemiesOnly) != 0 ? EnemyBits
                                                             : PartyBits;
    TargetCandidatesMask = static_cast<std::uint16_t>(TargetCandidatesMask & limit);
    TargetCursor = FirstCandidate(*this);

    if ((flags & DownOnly) != 0)
    {
        // A revival: only the down candidates stay, in their order, and the cursor starts on the last.
        const std::array<std::uint8_t, 12> listed = DefaultTargets;
        const std::uint8_t count = DefaultTargetCount;
        ClearCandidates(*this);
        for (std::uint8_t i = 0; i < count && i < CandidateLimit; ++i)
            if (listed[i] < BattleSlotCount && IsDown(*this, listed[i]))
                AddCandidate(*this, listed[i]);
        TargetCandidatesMask = static_cast<std::uint16_t>(TargetCandidatesMask & limit);
        TargetCursor = DefaultTargetCount != 0 ? DefaultTargets[DefaultTargetCount - 1] : NoCandidate;
    }
    if ((flags & ActorItself) != 0)
    {
        ClearCandidates(*this);
        TargetCursor = actor;
        TargetCandidatesMask = SlotBit(actor);
    }
}

std::uint8_t FBattleRulesState::PushChooseTarget(std::uint16_t flags, std::uint8_t actor,
                                                 std::uint8_t allEnemies)
{
    TargetFlags = flags;
    TargetActor = actor;
    TargetAllEnemies = allEnemies;
    return PushFlowTask(static_cast<std::uint8_t>(EBattleFlowTask::ChooseTarget));
}

std::uint16_t FBattleRulesState::CandidateDirections(std::uint8_t slot)
{
    std::uint16_t directions = 0;
    for (std::uint8_t d = 0; d <= LastDirectionInput && !HasFault(); ++d)
        if (NearestTargetInDirection(slot, d) != slot)
            directions = static_cast<std::uint16_t>(directions | (1u << d));
    return directions;
}

void FBattleRulesState::AddCounterRecord(std::uint16_t targets, std::uint8_t actor)
{
    std::uint16_t counters = 0;
    for (std::uint8_t slot = FirstEnemy; slot < SlotEnd; ++slot)
        if ((targets & (1u << slot)) != 0 && (Combatants[slot].Char52 & CountersFlag) != 0)
            counters = static_cast<std::uint16_t>(counters | (1u << slot));
    if (counters == 0)
        return;
    const std::uint8_t at = PerformanceCount;
    AllocRecord(actor, CounterRecordKind, 0);
    if (PerformanceCount == at + 1)
        Performances[at].TargetBits = counters;
}

void FBattleRulesState::ReactToHits(std::uint8_t actor)
{
    for (std::uint8_t slot = FirstEnemy; slot < SlotEnd && !HasFault(); ++slot)
        if ((TargetMask & (1u << slot)) != 0)
            RecordAiHit(actor, slot);
}

std::uint8_t ChooseTargetTask(FBattleRulesState& s, FBattleFlowTask& task)
{
    if (task.State == 0)
    {
        s.BuildTargetList(s.TargetFlags, s.TargetActor, s.TargetAllEnemies);
        s.TargetResult = s.TargetCursor == NoCandidate ? Cancelled : Choosing;
        s.TargetChosenMask = s.TargetCandidatesMask;
        s.TargetLastInput = NoInputSeen;
        if (s.TargetCursor == NoCandidate)
        {
            s.SetFlowResult(0);
            return Done;
        }
        task.State = 1;
        return Yield;
    }

    // The cursor is a byte other rules can write: never aim past the slots.
    const std::uint8_t cursor = s.TargetCursor;
    if (cursor >= BattleSlotCount)
    {
        s.SetFault(EBattleFault::BadSlot);
        return Done;
    }

    // The aim as the action will take it: one target, the candidates on the cursor's place, or every
    // chosen candidate.
    const std::uint16_t aim = s.TargetFlags & AimModeBits;
    std::uint16_t marked = s.TargetChosenMask;
    if ((aim & AimManyBits) == 0)
        marked = s.SlotBit(cursor);
    else if (aim == AimPlace)
    {
        marked = SamePlace(s, s.TargetCandidatesMask, cursor);
        s.TargetChosenMask = marked;
    }
    s.SetFocusMask(marked);
    s.SetTargetMarker(marked);

    const std::uint8_t choice = s.Flow.FlowChoice;
    if (choice <= LastDirectionInput)
    {
        const std::uint8_t next = s.NearestTargetInDirection(cursor, choice);
        if (s.HasFault())
            return Done;
        if (next < BattleSlotCount && (s.TargetCandidatesMask & (1u << next)) != 0)
            s.TargetCursor = next;
    }
    else if (choice == ConfirmInput)
    {
        s.TargetResult = Confirmed;
        s.TargetCandidatesMask = s.TargetChosenMask;
    }
    else if (choice == CancelInput)
        s.TargetResult = Cancelled;

    if (choice != s.TargetLastInput)
    {
        const std::uint16_t directions = s.CandidateDirections(s.TargetCursor);
        if (s.HasFault())
            return Done;
        s.SendHudCommand(HudTargetDirections, s.TargetActor, directions);
        s.TargetLastInput = choice;
    }

    if (s.TargetResult == Choosing)
        return Yield;
    s.SetFlowResult(static_cast<std::uint8_t>(s.TargetResult - 1));
    return Done;
}

} // namespace Varnoth
