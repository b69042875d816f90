// The technique chain: a party member spends its stored action points on up to seven of its learned
// techniques against one enemy (the ComboChain flow task and its editor).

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
constexpr std::uint8_t GoesOn = 1; // the editor's result: the task goes on

constexpr std::uint8_t NoEntry = 255;
constexpr std::uint8_t ChainLength = 7;       // techniques a member has, and that a chain holds
constexpr std::uint8_t DonePosition = 7;      // the editor's cursor past the technique rows
constexpr std::uint8_t TechniqueRecordAt = 7; // technique j is the member's ability j + 7
constexpr std::uint8_t TechniqueShownAt = 8;  // ComboTechnique holds a technique plus 8
constexpr std::size_t PriceByte = 4;          // of the ability's Bytes19

// The editor's results.
constexpr std::uint8_t ChainGoes = 1;
constexpr std::uint8_t ChainLeft = 2;

// The editor's choices.
constexpr std::uint8_t ChoiceDown = 0;
constexpr std::uint8_t ChoiceRight = 1;
constexpr std::uint8_t ChoiceUp = 2;
constexpr std::uint8_t ChoiceLeft = 3;
constexpr std::uint8_t ChoiceConfirm = 4;
constexpr std::uint8_t ChoiceCancel = 5;

// Target selection: enemies only, every valid enemy a candidate.
constexpr std::uint16_t AimAtEnemies = 0x1000;
constexpr std::uint8_t EveryEnemy = 1;

constexpr std::uint8_t ChainPanel = 3;
constexpr std::uint8_t OpeningWait = 10;
constexpr std::uint8_t ClosingFrames = 4;
constexpr std::uint8_t ClosingFramesSent = 2;

// HUD commands of the chain.
constexpr std::uint8_t HudChainGoes = 6;
constexpr std::uint8_t HudPanelOpens = 8;
constexpr std::uint8_t HudRingLeft = 9;
constexpr std::uint8_t HudPanelPrepared = 13;
constexpr std::uint8_t HudPanelClosed = 20;
constexpr std::uint8_t HudPanelReopened = 21;
constexpr std::uint8_t HudTargetsOpen = 22;
constexpr std::uint8_t HudPanelGone = 23;
constexpr std::uint8_t HudClosingFrame = 24;
constexpr std::uint8_t HudChainOpens = 27;
constexpr std::uint8_t HudChainFrame = 28;
constexpr std::uint8_t HudChainCloses = 29;
constexpr std::array<std::uint16_t, 2> PreparedParts{48, 49};

constexpr std::uint8_t RecordCounterFollows = 243;
constexpr std::uint16_t CounterBit = 0x0800; // of the target's flags word

// The member's ability record of technique j.
constexpr std::uint32_t TechniqueRecord(std::uint8_t member, std::uint32_t technique) noexcept
{
    return BattleAbilities::CharacterStride * member + technique + TechniqueRecordAt;
}

// The editor's cursor after a move choice (the choices that move it; others leave it).
std::uint8_t MovedCursor(std::uint8_t c, std::uint8_t choice) noexcept
{
    switch (choice)
    {
    case ChoiceDown:
        return c < DonePosition ? static_cast<std::uint8_t>(c + 1) : c;
    case ChoiceRight:
        return c <= DonePosition - 2 ? static_cast<std::uint8_t>(c + 2) : c;
    case ChoiceUp:
        return c > 0 ? static_cast<std::uint8_t>(c - 1) : c;
    case ChoiceLeft:
        return c > 1 ? static_cast<std::uint8_t>(c - 2) : c;
    case 6:
    case 7:
    case 9:
    case 10:
        return DonePosition;
    default:
        return c;
    }
}

// State 0: the candidates are the learned techniques in order, each with its price.
void OpenChain(FBattleRulesState& s, std::uint8_t m)
{
    s.ChainShown = 0;
    s.ChainCursor = 0;
    s.ChainCount = 0;
    s.ChainResult = 0;
    s.ChainPoints = s.SlotRecords[m].StoredPoints;
    s.RingOpening = 0;
    s.ChainCandidates.fill(NoEntry);
    s.ChainCosts.fill(NoEntry);
    s.Chain.fill(NoEntry);
    s.ChainRows.fill(NoEntry);
    const std::uint16_t learned = s.ReadPartyCommandWord(s.PartyMembers[m], 0);
    std::uint8_t next = 0;
    for (std::uint8_t j = 0; j < ChainLength && !s.HasFault(); ++j)
    {
        if ((learned & (0x8000u >> j)) == 0)
            continue;
        const std::uint32_t number = TechniqueRecord(m, j);
        if (!IsValidAbilityIndex(number) || !FBattleRulesState::IsAbilityIndexInList(number))
        {
            s.SetFault(EBattleFault::BadAbility);
            break;
        }
        s.ChainCandidates[next] = j;
        s.ChainCosts[next] = s.Abilities[number].Bytes19[PriceByte];
        ++next;
    }
    for (const std::uint16_t part : PreparedParts)
        s.SendHudCommand(HudPanelPrepared, m, part);
}

// The member focused with its target, and the target marked (slot 0's bit when it has none).
void FocusOnMember(FBattleRulesState& s, std::uint8_t m)
{
    const std::uint8_t target = s.Target[m];
    s.SetFocusMask(static_cast<std::uint16_t>(s.SlotBit(m) | s.SlotBit(target)));
    s.SetTargetMarker(s.SlotBit(target != NoEntry ? target : 0));
}

// State 7 with a chain to go: the member aims at the chosen enemy and the playback starts.
void StartChain(FBattleRulesState& s, std::uint8_t m)
{
    s.SoundAllowed = 0;
    s.SetTargetMarker(0);
    s.Target[m] = s.TargetCursor;
    s.BuildMoveRoute(m, s.Target[m]);
    if (s.HasFault())
        return;
    s.MemberActing = 1;
    s.StartActionPlayback(m);
}

// State 8: the chain's records, the counter record first when the target counters. A fault or a full
// record list ends the walk where it is, without its closing records.
void WalkChain(FBattleRulesState& s, std::uint8_t m)
{
    s.ResumeAttackInput();
    const std::uint8_t t = s.Target[m];
    if (t >= BattleSlotCount)
    {
        s.SetFault(EBattleFault::BadSlot);
        return;
    }
    const std::uint16_t targetBit = s.SlotBit(t);
    if ((s.Combatants[t].Char52 & CounterBit) != 0)
    {
        const std::uint8_t at = s.PerformanceCount;
        s.AllocRecord(m, RecordCounterFollows, 0);
        if (s.HasFault())
            return;
        s.Performances[at].TargetBits = targetBit;
    }
    for (const std::uint8_t technique : s.Chain)
    {
        if (technique == NoEntry)
            continue;
        if (technique >= ChainLength)
        {
            // Only the editor fills the chain, with the member's own techniques 0-6.
            s.SetFault(EBattleFault::BadAbility);
            return;
        }
        s.ComboTechnique = static_cast<std::uint8_t>(technique + TechniqueShownAt);
        const auto ability = static_cast<std::uint8_t>(technique + TechniqueRecordAt);
        s.SetUpAction(m, ability, targetBit, ability);
        if (s.HasFault())
            return;
        FPerformanceRecord* const record = s.CurrentRecord();
        if (record == nullptr)
            return;
        s.AccumulateRecord(s.PerformanceCount);
        if (s.HasFault())
            return;
        record->Kind = ability;
        record->Actor = m;
        record->TargetBits = s.TargetMask;
        ++s.PerformanceCount;
    }
    s.FinishAttackRecords(m);
    s.MoveToFootCell(m, t);
}

} // namespace

std::uint8_t FBattleRulesState::EditChain(FBattleFlowTask& task, std::uint8_t slot)
{
    std::uint8_t c = ChainCursor;
    const std::uint8_t choice = Flow.FlowChoice;
    if (choice == ChoiceConfirm && c == DonePosition)
    {
        if (ChainCount != 0)
        {
            Flow.HudPanel = 0;
            SendHudCommand(HudPanelClosed, slot, ChainPanel);
            SendHudCommand(HudTargetsOpen, slot);
            task.State = 4;
            return PushChooseTarget(AimAtEnemies, slot, EveryEnemy);
        }
        ChainResult = ChainLeft;
    }
    else if (choice == ChoiceConfirm && c < DonePosition)
    {
        // A row without a candidate, a full chain or a price above the points left: refused silently.
        const std::uint8_t technique = ChainCandidates[c];
        const std::uint8_t cost = ChainCosts[c];
        if (ChainCount < ChainLength && technique != NoEntry && ChainPoints >= cost)
        {
            Chain[ChainCount] = technique;
            ChainRows[ChainCount] = c;
            ChainChosenCosts[ChainCount] = cost;
            ++ChainCount;
            ChainPoints = static_cast<std::uint8_t>(ChainPoints - cost);
        }
    }
    else if (choice == ChoiceCancel)
    {
        if (ChainCount == 0)
            ChainResult = ChainLeft;
        else if (ChainCount > ChainLength)
            SetFault(EBattleFault::StackOrRange);
        else
        {
            // The entry is emptied too: the walk performs every entry of Chain that is not empty.
            --ChainCount;
            ChainPoints = static_cast<std::uint8_t>(ChainPoints + ChainChosenCosts[ChainCount]);
            Chain[ChainCount] = NoEntry;
            ChainRows[ChainCount] = NoEntry;
        }
    }
    else
        c = MovedCursor(c, choice);
    ChainCursor = c;
    task.State = 5;
    return GoesOn;
}

std::uint8_t ComboChainTask(FBattleRulesState& s, FBattleFlowTask& task)
{
    const std::uint8_t m = s.Flow.FlowActor;
    if (m >= PartySlotCount)
    {
        s.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    // Each state either yields, pushes, ends the task or goes on to the next state in the same run.
    while (!s.HasFault())
    {
        switch (task.State)
        {
        case 0:
            OpenChain(s, m);
            task.State = 1;
            return s.PushFlowWait(OpeningWait);
        case 1:
            s.SendHudCommand(HudChainOpens, m);
            s.Flow.HudPanel = ChainPanel;
            s.SendHudCommand(HudPanelOpens, m);
            task.State = 2;
            break;
        case 2:
            s.ChainShown = 1;
            s.SendHudCommand(HudChainFrame, m);
            task.State = 3;
            return Yield;
        case 3:
        {
            const std::uint8_t edited = s.EditChain(task, m);
            if (edited != GoesOn)
                return edited; // 2: target selection runs at once; 0: the push failed (fault 17)
            break;
        }
        case 4:
            if (s.Flow.FlowResult != 0)
            {
                s.SlotRecords[m].StoredPoints = s.ChainPoints;
                s.ChainResult = ChainGoes;
            }
            else
            {
                s.SendHudCommand(HudRingLeft, m);
                s.SendHudCommand(HudPanelReopened, m, ChainPanel);
                s.Flow.HudPanel = ChainPanel;
                FocusOnMember(s, m);
            }
            task.State = 5;
            break;
        case 5:
            if (s.ChainResult == 0)
            {
                task.State = 2;
                break;
            }
            s.Flow.HudPanel = 0;
            if (s.ChainResult == ChainGoes)
                s.SendHudCommand(HudChainGoes, m);
            s.SendHudCommand(HudChainCloses, m);
            task.State = 6;
            task.Arg = 0;
            break;
        case 6:
            if (task.Arg < ClosingFrames)
            {
                if (task.Arg < ClosingFramesSent)
                    s.SendHudCommand(HudClosingFrame, m, task.Arg);
                ++task.Arg;
                return s.PushFlowWait(1);
            }
            s.SendHudCommand(HudPanelGone, m);
            s.SendHudCommand(HudRingLeft, m);
            task.State = 7;
            break;
        case 7:
            if (s.ChainResult == ChainLeft)
            {
                s.RingOpening = 1;
                s.RingShown = NoEntry;
                return Done;
            }
            StartChain(s, m);
            task.State = 8;
            break;
        case 8:
            if (s.Show != nullptr && s.Show->IsPerforming())
                return Yield;
            WalkChain(s, m);
            task.State = 9;
            break;
        case 9:
            if (s.TurnAnnounced == 0)
                return Yield;
            s.ComboFinished = 1;
            return Done;
        default:
            // A state no step gives: the task is dropped.
            return Done;
        }
    }
    return Yield;
}

} // namespace Varnoth
