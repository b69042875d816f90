// A party member that acts on its own: the AutoAction flow task carries out what the combatant queries
// chose for it, against a random valid target.

#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/state/GameRandom.h"

#include <algorithm>
#include <array>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;

constexpr std::uint8_t NoTargetByte = 255;

// AutoActionKind: attack, ether, board the gear; other kinds guard.
constexpr std::uint8_t AutoAttack = 1;
constexpr std::uint8_t AutoEther = 2;
constexpr std::uint8_t AutoBoard = 4;

constexpr std::uint8_t RequestingCharacter = 4;
constexpr std::uint8_t RecordAttackBegins = 253;

// The task's states.
constexpr std::uint8_t StateChoose = 1;
constexpr std::uint8_t StateCarryOut = 2;
constexpr std::uint8_t StateAttack = 3;
constexpr std::uint8_t StateBoard = 4;
constexpr std::uint8_t StateClosing = 5;

bool ShowIsBusy(FBattleRulesState& state)
{
    return state.Show != nullptr && state.Show->IsPerforming();
}

// The member guards instead of acting: its turn does not count, and its command is done.
void Guard(FBattleRulesState& state, std::uint8_t m)
{
    state.BeginGuard(m);
    state.CountedTurn = 0;
    state.CommandDone = 1;
}

// TargetCursor drawn from the slots the member may aim at, never the member itself; false (fault 20)
// when it has no other one.
bool DrawAutomaticTarget(FBattleRulesState& state, std::uint8_t m)
{
    std::array<std::uint8_t, BattleSlotCount> list{};
    list.fill(NoTargetByte);
    std::size_t count = 0;
    for (std::uint8_t slot = 0; slot < BattleSlotCount; ++slot)
        if (state.IsValidTarget(m, slot))
            list[count++] = slot;
    if (std::none_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(count),
                     [m](std::uint8_t slot) { return slot != m; }))
    {
        state.SetFault(EBattleFault::NoAutomaticTarget);
        return false;
    }
    // The drawn byte is bits 16-23 of a full-period generator: every index 0-10 comes up within 2^24
    // draws, so the loop ends once a listed slot other than m exists.
    std::uint32_t unlinked = 0;
    std::uint32_t& seed = state.Random != nullptr ? *state.Random : unlinked;
    std::uint8_t drawn = NoTargetByte;
    do
        drawn = list[RandomBetween(seed, 0, static_cast<std::uint8_t>(BattleSlotCount - 1))];
    while (drawn == NoTargetByte || drawn == m);
    state.TargetCursor = drawn;
    return true;
}

// State 2 by the chosen kind; a flow task result when it pushed or must yield, else Done to go on.
std::uint8_t CarryOut(FBattleRulesState& state, FBattleFlowTask& task, std::uint8_t m)
{
    FCombatant& member = state.Combatants[m];
    switch (state.AutoActionKind)
    {
    case AutoEther:
    {
        const FAbilityRecord& ether = state.EtherRecord(m, state.AutoActionIndex);
        if (state.HasFault())
            return Yield;
        const std::uint8_t cost = ether.EtherCost();
        if (cost > member.Char80)
        {
            Guard(state, m);
            return Done;
        }
        member.Char80 = static_cast<std::uint16_t>(member.Char80 - cost);
        state.ChosenEntry = state.AutoActionIndex;
        return state.PushFlowTask(static_cast<std::uint8_t>(EBattleFlowTask::UseEther));
    }
    case AutoAttack:
    {
        state.AttackMoved = 0;
        state.ComboTechnique = member.InGear() ? state.AutoActionIndex : std::uint8_t{0};
        // The playback points every record at the target and so empties them: the attack's opening
        // record follows it, as it follows the approach of an attack the player makes.
        state.StartActionPlayback(m);
        if (state.HasFault())
            return Yield;
        if (state.PartyMembers[m] != RequestingCharacter)
        {
            const std::uint8_t at = state.PerformanceCount;
            state.AllocRecord(m, RecordAttackBegins, 0);
            if (state.PerformanceCount == at + 1)
                state.Performances[at].TargetBits = state.SlotBit(state.Target[m]);
        }
        task.State = StateAttack;
        return Done;
    }
    case AutoBoard:
        state.PrepareBoarding(m);
        task.State = StateBoard;
        return Done;
    default:
        Guard(state, m);
        return Done;
    }
}

} // namespace

std::uint8_t AutoActionTask(FBattleRulesState& state, FBattleFlowTask& task)
{
    const std::uint8_t m = state.Flow.FlowActor;
    if (m >= PartySlotCount)
    {
        state.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    // Each state either yields, pushes, ends the task or goes on to the next state in the same run.
    while (!state.HasFault())
    {
        switch (task.State)
        {
        case 0:
            task.State = StateChoose;
            return Yield;
        case StateChoose:
        {
            state.CountedTurn = 1;
            state.CommandDone = 0;
            state.EndGuard(m);
            state.ChooseAutoAction(m);
            if (state.HasFault())
                return Yield;
            const std::uint8_t kind = state.AutoActionKind;
            if ((kind == AutoAttack || kind == AutoEther) && !DrawAutomaticTarget(state, m))
                return Yield;
            const std::uint8_t target = state.TargetCursor;
            state.PointRecordsAt(m, target);
            state.Target[m] = target;
            state.SetFocusMask(static_cast<std::uint16_t>(state.SlotBit(m) | state.SlotBit(target)));
            task.State = StateCarryOut;
            return Yield;
        }
        case StateCarryOut:
        {
            state.Flow.QuietTurnStart = 1;
            task.State = StateClosing;
            const std::uint8_t result = CarryOut(state, task, m);
            if (result != Done)
                return result; // 2: UseEther runs at once; 0: a fault or a failed push
            break;
        }
        case StateAttack:
            if (ShowIsBusy(state))
                return Yield;
            state.AppendAttack(m, static_cast<std::uint8_t>(state.AutoActionIndex + 1), false);
            if (!state.HasFault())
                state.FinishAttackRecords(m);
            task.State = StateClosing;
            break;
        case StateBoard:
            if (ShowIsBusy(state))
                return Yield;
            state.FinishBoarding(m);
            state.CommandDone = 1;
            task.State = StateClosing;
            break;
        case StateClosing:
            if (state.CommandDone == 0 && state.EndFlags == 0 && state.TurnAnnounced == 0)
                return Yield;
            state.Flow.QuietTurnStart = 0;
            return Done;
        default:
            // A state no step gives: the task is dropped.
            return Done;
        }
    }
    return Yield;
}

} // namespace Varnoth
