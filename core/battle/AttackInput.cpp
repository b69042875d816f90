// The attack input on foot: the walk up to the target, the face buttons as attacks paid with action
// points, the combo patterns that become learned techniques, and character 0's automatic chain; and what
// the gear's attack input shares with it.

#include "core/base/ConsoleMath.h"
#include "core/battle/BattleProgram.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;

constexpr std::uint8_t NoSlot = 255;
constexpr std::uint8_t NoPress = 255;
constexpr std::uint8_t ComboPatternCount = static_cast<std::uint8_t>(FBattleProgram::CommandRecordCount);
constexpr std::uint8_t LastTechnique = 15;  // technique bytes above it name none
constexpr std::uint8_t TechniqueOffset = 8; // ComboTechnique holds a technique plus 8
constexpr std::uint8_t LastAnimation = 7;   // ComboTechnique 0-7: plain attack animations
constexpr std::uint8_t NoOpenButton = 8;
constexpr std::uint8_t MaxPresses = 7;
constexpr std::uint8_t TableCharacters = static_cast<std::uint8_t>(FBattleProgram::Row23Count);
constexpr std::uint8_t ChainCharacter = 0;
constexpr std::uint8_t RequestingCharacter = 4;
constexpr std::uint8_t RaisedGearLevel = 4;

// The flow's choices: the four directions, the cancel button.
constexpr std::uint8_t LastDirectionChoice = 3;
constexpr std::uint8_t Cancel = 5;

// Ring entries: the attack entry, the attack input on foot (and while the ring reopens).
constexpr std::uint8_t AttackEntry = 1;
constexpr std::uint8_t GearAttackEntry = 16;
constexpr std::uint8_t FootInputEntry = 5;
constexpr std::uint8_t GearInputEntry = 25;
constexpr std::uint8_t ReopeningFootInputEntry = 100;
constexpr std::uint8_t NoEntryShown = 255;

// Sound effects.
constexpr std::uint16_t EffectDirection = 76;
constexpr std::uint16_t EffectPress = 77;
constexpr std::uint16_t EffectRefused = 79;

// HUD commands of the attack input.
constexpr std::uint8_t HudMemberActs = 5;       // the approach starts; a press took points
constexpr std::uint8_t HudAttackInputFrame = 6; // with 1, each frame of the input
constexpr std::uint8_t HudApproachCancelled = 7;
constexpr std::uint8_t HudAttackInputOpens = 8;
constexpr std::uint8_t HudRingLeft = 9;
constexpr std::uint8_t HudDirections = 10; // the slot and the mask of directions with a target
constexpr std::uint8_t HudPressCounted = 11;
constexpr std::uint8_t HudRequestClosed = 31;

// Record kinds.
constexpr std::uint8_t RecordCounterFollows = 243;
constexpr std::uint8_t RecordAttackBegins = 253;
constexpr std::array<std::uint8_t, 3> ChainRecordKinds{29, 30, 31}; // by opening button 6, 7, 4

constexpr std::uint16_t CounterBit = 0x0800; // of the target's flags word

// The wait after an attack, and the plain attack animations (three per previous animation) in the
// program's record.
constexpr std::size_t WaitRows = 8;
constexpr std::size_t AnimationsAt = 523;
constexpr std::size_t AnimationBytes = 24;
constexpr std::int32_t WaitScale = 100;
constexpr std::int32_t WaitDivisor = 56;

// The three attack buttons on foot: the points a press costs, the code it leaves in ComboInput and the
// command that blocks it.
struct FAttackButton
{
    std::uint8_t Button = 0;
    std::uint8_t Cost = 0;
    std::uint8_t Code = 0;
    std::uint8_t Command = 0;
};

constexpr std::array<FAttackButton, 3> AttackButtons{{
    {6, 1, 2, 0},
    {7, 2, 3, 1},
    {4, 3, 0, 2},
}};

std::optional<FAttackButton> AttackButtonOf(std::uint8_t choice) noexcept
{
    for (const FAttackButton& b : AttackButtons)
        if (b.Button == choice)
            return b;
    return std::nullopt;
}

// Character 0's automatic chain: by points (3-7) and opening button (6, 7, other), the buttons pressed.
struct FChainRow
{
    std::array<std::uint8_t, 5> Buttons{};
    std::uint8_t Count = 0;
};

constexpr std::uint8_t ChainFewestPoints = 3;
constexpr std::uint8_t ChainMostPoints = 7;
constexpr std::array<std::array<FChainRow, 3>, 5> ChainTable{{
    {{{{6, 6, 6}, 3}, {{7, 6}, 2}, {{4}, 1}}},
    {{{{6, 4}, 2}, {{6, 4}, 2}, {{6, 4}, 2}}},
    {{{{6, 6, 4}, 3}, {{7, 4}, 2}, {{7, 4}, 2}}},
    {{{{6, 6, 6, 4}, 4}, {{7, 6, 4}, 3}, {{4, 4}, 2}}},
    {{{{6, 6, 6, 6, 4}, 5}, {{7, 7, 4}, 3}, {{4, 6, 4}, 3}}},
}};

std::size_t ChainColumn(std::uint8_t openButton) noexcept
{
    return openButton == 6 ? 0 : openButton == 7 ? 1 : 2;
}

std::uint8_t MemberCharacter(const FBattleRulesState& s, std::uint8_t slot) noexcept
{
    return slot < s.PartyMembers.size() ? s.PartyMembers[slot] : NoCharacter;
}

// The character's technique for combo pattern i, none when its byte is above 15 or without a program; a
// character past the technique rows is fault 17.
std::optional<std::uint8_t> TechniqueFor(FBattleRulesState& s, std::uint8_t character, std::uint8_t combo)
{
    if (character >= TableCharacters)
    {
        s.SetFault(EBattleFault::StackOrRange);
        return std::nullopt;
    }
    if (s.Program == nullptr || combo >= ComboPatternCount)
        return std::nullopt;
    const FByteSpan row = s.Program->Row23(character);
    if (combo >= row.size() || row[combo] > LastTechnique)
        return std::nullopt;
    return row[combo];
}

// Technique t is learned when the member's learned word (party record word 0, limited to what it can
// learn) has bit 0x8000 >> t, the order the gear's learned word uses.
bool IsTechniqueLearned(FBattleRulesState& s, std::uint8_t character, std::uint32_t technique)
{
    if (technique > LastTechnique)
        return false;
    return (s.ReadPartyCommandWord(character, 0) & (0x8000u >> technique)) != 0;
}

// The learned technique that combo pattern i stands for, if any.
std::optional<std::uint8_t> LearnedTechniqueFor(FBattleRulesState& s, std::uint8_t character,
                                                std::uint8_t combo)
{
    if (combo >= ComboPatternCount)
        return std::nullopt;
    const std::optional<std::uint8_t> technique = TechniqueFor(s, character, combo);
    if (!technique || !IsTechniqueLearned(s, character, *technique))
        return std::nullopt;
    return technique;
}

// The plain attack animation after animation `previous` for a press of the cost; none (fault 17) past the
// table. 0 without a program.
std::optional<std::uint8_t> BasicAttackAnimation(FBattleRulesState& s, std::uint8_t previous,
                                                 std::uint8_t cost)
{
    const std::int32_t i = std::int32_t{previous} * 3 + cost - 1;
    if (i < 0 || i >= static_cast<std::int32_t>(AnimationBytes))
    {
        s.SetFault(EBattleFault::StackOrRange);
        return std::nullopt;
    }
    if (s.Program == nullptr)
        return std::uint8_t{0};
    return s.Program->Record()[AnimationsAt + static_cast<std::size_t>(i)];
}

// The member's wait after an attack: the table's byte for the points at the start and the points left,
// scaled by 100 / 56; either count 8 or more is fault 17 and 0.
std::int16_t AfterAttackWait(FBattleRulesState& s)
{
    const std::uint8_t start = s.ActionPointsAtStart;
    const std::uint8_t left = s.ActionPoints;
    if (start >= WaitRows || left >= WaitRows)
    {
        s.SetFault(EBattleFault::StackOrRange);
        return 0;
    }
    if (s.Program == nullptr)
        return 0;
    const FByteSpan row = s.Program->ByteRow8(start);
    const std::uint8_t byte = left < row.size() ? row[left] : std::uint8_t{0};
    return static_cast<std::int16_t>(std::int32_t{byte} * WaitScale / WaitDivisor);
}

// Whether angle a (4,096 to a turn, as Atan2Fixed gives it) lies in the quarter of direction d.
bool IsInQuarter(std::uint8_t direction, std::int32_t a) noexcept
{
    switch (direction)
    {
    case 0:
        return ((a + 512) & 0xFC00) == 0;
    case 1:
        return ((a + 1536) & 0xFC00) == 0;
    case 2:
        return ((a + 2048) & 0xFE00) == 0 || static_cast<std::uint16_t>(a - 1536) < 513;
    case 3:
        return ((a - 512) & 0xFC00) == 0;
    default:
        return false;
    }
}

// The closing test of a run: no points left, or the combo over, ends the attack input.
void CloseWhenOver(FBattleRulesState& s, std::uint8_t m, bool comboEnded)
{
    if (s.ActionPoints == 0 || comboEnded)
    {
        s.FinishAttackRecords(m);
        s.ComboFinished = 1;
    }
}

// Choice 5 of the attack input on foot: back to the ring while no point was spent, else the attack
// input ends. A flow task result (2 when character 4's follow-up was pushed).
std::uint8_t CancelFootAttack(FBattleRulesState& s, std::uint8_t m)
{
    if (s.ActionPoints != s.ActionPointsAtStart)
    {
        s.FinishAttackRecords(m);
        s.ComboFinished = 1;
        return Done;
    }
    if (s.Show != nullptr)
        s.Show->ReturnMemberToPlace();
    s.SoundAllowed = 1;
    s.SendHudCommand(HudApproachCancelled, m);
    s.RingEntry = AttackEntry;
    s.SendHudCommand(HudRingLeft, m);
    return s.CloseRequestPanel(m);
}

// A face button in the attack input on foot: the press is made (and carried out on the next run) or
// refused. A flow task result.
std::uint8_t HandleAttackButton(FBattleRulesState& s, FBattleFlowTask& task, std::uint8_t m,
                                const FAttackButton& button)
{
    const std::uint8_t character = MemberCharacter(s, m);
    if (character == ChainCharacter && !s.Combatants[m].InGear() && s.GetCharacterOptions().D != 0)
    {
        s.ComboCost = s.ActionPoints;
        s.ComboOpenButton = button.Button;
        s.PressAttack(m, button.Button, false);
        task.State = 3;
        return Yield;
    }
    if (button.Button == 4 && s.ComboLength != 0)
    {
        const std::optional<std::uint8_t> technique = LearnedTechniqueFor(s, character, s.FindCombo());
        if (technique && s.ActionPoints >= 3)
            ++s.ComboArmed;
    }
    s.ComboCost = button.Cost;
    if (s.ActionPoints >= s.ComboCost)
    {
        s.PressAttack(m, button.Button, true);
        task.State = 3;
        return Yield;
    }
    // A press the points cannot pay ends the attack input.
    s.PlaySoundEffect(EffectRefused);
    CloseWhenOver(s, m, true);
    return Done;
}

} // namespace

std::uint8_t FBattleRulesState::FindCombo() const noexcept
{
    if (Program == nullptr)
        return ComboPatternCount;
    for (std::uint8_t i = 0; i < ComboPatternCount; ++i)
    {
        const FByteSpan pattern = Program->CommandRecord(i);
        if (pattern.size() == ComboInput.size() &&
            std::equal(pattern.begin(), pattern.end(), ComboInput.begin()))
            return i;
    }
    return ComboPatternCount;
}

std::uint8_t FBattleRulesState::NearestTargetInDirection(std::uint8_t slot, std::uint8_t direction)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return slot;
    }
    // The squared distance is the console's 32-bit word read without sign: a sum of squares is never
    // negative, so a signed reading would make every place more than 46,340 away on one axis the nearest.
    std::uint32_t best = 0xFFFFFF;
    std::uint8_t nearest = slot;
    const FBattleSlot& from = Slots[slot];
    for (const std::uint8_t candidate : DefaultTargets)
    {
        if (candidate == NoSlot || candidate == slot)
            continue;
        if (candidate >= BattleSlotCount)
        {
            SetFault(EBattleFault::BadSlot);
            return slot;
        }
        // Without the game's arctangent table no angle is known, and no candidate lies in a quarter.
        if (ArctangentTable == nullptr)
            continue;
        const FBattleSlot& to = Slots[candidate];
        const std::int32_t dx = std::int32_t{to.PlaceX} - from.PlaceX;
        const std::int32_t dz = std::int32_t{to.PlaceZ} - from.PlaceZ;
        const auto distance = static_cast<std::uint32_t>(Add32(Mul32(dx, dx), Mul32(dz, dz)));
        if (distance < best && IsInQuarter(direction, Atan2Fixed(dz, dx, *ArctangentTable)))
        {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

void FBattleRulesState::MoveAttackTarget(std::uint8_t slot, std::uint8_t direction)
{
    if (direction > LastDirectionChoice || AttackStarted != 0)
        return;
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    AttackTarget = NearestTargetInDirection(AttackTarget, direction);
    PointRecordsAt(slot, AttackTarget);
    // The attack input keeps the pad's own input sounds off; the move of the target plays its own.
    PlaySoundEffect(EffectDirection);
    if (AttackTarget >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    BuildMoveRoute(slot, AttackTarget);
}

std::uint8_t FBattleRulesState::ShowAttackDirections(std::uint8_t slot)
{
    if (AttackStarted != 0)
        return Done;
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return Done;
    }
    const std::uint16_t targetBit = SlotBit(AttackTarget);
    SetFocusMask(targetBit);
    SetTargetMarker(targetBit);
    SendHudCommand(HudDirections, slot, CandidateDirections(AttackTarget));
    if (SavedGearLevel != RaisedGearLevel && MemberCharacter(*this, slot) == RequestingCharacter &&
        Flow.HudPanel == 0)
        return PushFlowTask(static_cast<std::uint8_t>(EBattleFlowTask::SpecialRequest));
    return Done;
}

void FBattleRulesState::BeginAttack(std::uint8_t slot)
{
    if (AttackStarted != 0)
        return;
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    AttackStarted = 1;
    SetTargetMarker(0);
    Target[slot] = AttackTarget;
    SendHudCommand(HudRingLeft, slot);
    SetFocusMask(static_cast<std::uint16_t>(SlotBit(slot) | SlotBit(AttackTarget)));
    if (MemberCharacter(*this, slot) == RequestingCharacter)
    {
        Flow.HudPanel = 0;
        SendHudCommand(HudRequestClosed, slot);
        return;
    }
    const std::uint8_t at = PerformanceCount;
    AllocRecord(slot, RecordAttackBegins, 0);
    if (PerformanceCount == at + 1)
        Performances[at].TargetBits = SlotBit(AttackTarget);
}

bool FBattleRulesState::AppendAttack(std::uint8_t slot, std::uint8_t cost, bool automatic)
{
    if (slot >= BattleSlotCount || Target[slot] >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return true;
    }
    const std::uint8_t t = Target[slot];
    const bool inGear = Combatants[slot].InGear();
    const std::uint8_t character = MemberCharacter(*this, slot);
    if (AttackMoved == 0)
    {
        AttackMoved = 1;
        if (inGear)
            MoveToGearCell(slot, t);
        else if (character != RequestingCharacter)
            MoveToFootCell(slot, t);
        if (HasFault())
            return true;
    }
    if (CurrentRecord() == nullptr)
        return false;
    ClearRecord();

    bool ended = false;
    if (inGear)
        ComboTechnique = static_cast<std::uint8_t>(ComboTechnique + 1);
    else
    {
        if (ComboTechnique > LastAnimation)
        {
            ended = true;
            // An unlearned technique falls back to a plain attack after animation 7.
            if (!automatic && !IsTechniqueLearned(*this, character, ComboTechnique - TechniqueOffset))
            {
                ComboTechnique = LastAnimation;
                ended = false;
            }
        }
        if (ComboTechnique <= LastAnimation)
        {
            const std::optional<std::uint8_t> animation = BasicAttackAnimation(*this, ComboTechnique, cost);
            if (!animation)
                return true;
            ComboTechnique = *animation;
        }
    }

    const std::uint16_t targetBit = SlotBit(t);
    if ((Combatants[t].Char52 & CounterBit) != 0)
    {
        const std::uint8_t at = PerformanceCount;
        AllocRecord(slot, RecordCounterFollows, 0);
        if (PerformanceCount == at + 1)
            Performances[at].TargetBits = targetBit;
    }

    const auto ability = static_cast<std::uint8_t>(ComboTechnique - 1);
    SetUpAction(slot, ability, targetBit, ability);
    if (HasFault())
        return true;
    FPerformanceRecord* const record = CurrentRecord();
    if (record == nullptr)
        return true;
    const std::uint8_t at = PerformanceCount;
    record->Actor = slot;
    record->TargetBits = TargetMask;
    record->Kind = static_cast<std::uint8_t>(ActionNumber & 0xFF);
    ++PerformanceCount;
    RecordAiHit(slot, t);
    if (t >= FirstEnemySlot && RunEnemyReactionScript(t) != 0)
        ended = true;
    if (!HasFault())
        AccumulateRecord(at);
    return ended;
}

void FBattleRulesState::RunComboChain(std::uint8_t slot)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    const std::uint8_t points = std::clamp(ComboCost, ChainFewestPoints, ChainMostPoints);
    const std::size_t column = ChainColumn(ComboOpenButton);
    const FChainRow& row = ChainTable[points - ChainFewestPoints][column];
    const std::uint8_t character = MemberCharacter(*this, slot);

    ComboInput.fill(NoPress);
    ComboLength = 0;
    const std::uint8_t first = PerformanceCount;
    std::array<std::uint8_t, 5> attacks{};
    std::size_t attackCount = 0;
    for (std::size_t i = 0; i < row.Count && !HasFault(); ++i)
    {
        const std::optional<FAttackButton> button = AttackButtonOf(row.Buttons[i]);
        if (!button)
            break;
        if (i + 1 == row.Count && button->Button == 4)
        {
            const std::uint8_t combo = FindCombo();
            if (combo < ComboPatternCount)
                if (const std::optional<std::uint8_t> technique = TechniqueFor(*this, character, combo))
                    ComboTechnique = static_cast<std::uint8_t>(*technique + TechniqueOffset);
            if (HasFault())
                break;
        }
        ComboInput[ComboLength++] = button->Code;
        const std::uint8_t before = PerformanceCount;
        const bool ended = AppendAttack(slot, button->Cost, true);
        if (PerformanceCount > before && before < PerformanceRecordCount)
        {
            // A counter record followed by the attack's: the attack's is the one the chain keeps.
            std::uint8_t attack = before;
            if (Performances[before].Kind == RecordCounterFollows && PerformanceCount > before + 1)
                ++attack;
            attacks[attackCount++] = attack;
        }
        if (ended)
            break;
    }
    if (!HasFault())
        MergeChainRecords(first, std::span<const std::uint8_t>(attacks.data(), attackCount),
                          ChainRecordKinds[column]);
}

std::uint8_t FBattleRulesState::CloseRequestPanel(std::uint8_t slot)
{
    if (MemberCharacter(*this, slot) != RequestingCharacter)
        return Done;
    Flow.HudPanel = 0;
    SendHudCommand(HudRequestClosed, slot);
    if (Flow.HudCommandPending != 0)
        return PushFlowTask(static_cast<std::uint8_t>(EBattleFlowTask::SpecialFollowUp));
    return Done;
}

void FBattleRulesState::PressAttack(std::uint8_t slot, std::uint8_t button, bool pointCheck)
{
    const std::optional<FAttackButton> pressed = AttackButtonOf(button);
    if (slot >= BattleSlotCount || !pressed)
    {
        SetFault(slot >= BattleSlotCount ? EBattleFault::BadSlot : EBattleFault::StackOrRange);
        return;
    }
    PlaySoundEffect(EffectPress);
    BeginAttack(slot);
    if (RingOpening != 0)
    {
        RingEntry = ReopeningFootInputEntry;
        RingShown = NoEntryShown;
        RingInputSeen = 1;
    }
    else
    {
        RingEntry = FootInputEntry;
        RingShown = FootInputEntry;
    }
    ActionPoints = static_cast<std::uint8_t>(ActionPoints - ComboCost);
    SendHudCommand(HudMemberActs, slot);
    if (ComboLength < MaxPresses)
        ComboInput[ComboLength++] = pressed->Code;
    else
        SetFault(EBattleFault::StackOrRange);
    if (ComboArmed != 0 && ComboLength != 0 && ComboLength <= MaxPresses)
    {
        // The patterns end before their finishing press: look the sequence up without the newest.
        std::uint8_t& newest = ComboInput[ComboLength - 1];
        const std::uint8_t kept = newest;
        newest = NoPress;
        const std::uint8_t combo = FindCombo();
        newest = kept;
        const std::optional<std::uint8_t> technique =
            LearnedTechniqueFor(*this, MemberCharacter(*this, slot), combo);
        if (technique && !IsCommandBlocked(slot, 2))
            ComboTechnique = static_cast<std::uint8_t>(*technique + TechniqueOffset);
    }
    if (pointCheck)
        SendHudCommand(HudPressCounted, slot);
}

void FBattleRulesState::StartActionPlayback(std::uint8_t slot)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    SendHudCommand(HudMemberActs, slot);
    const std::uint8_t target = Target[slot];
    PointRecordsAt(slot, target);
    SoundAllowed = 0;
    const bool routeKind = BuildMoveRoute(slot, target);
    if (HasFault())
        return;
    const std::uint8_t next = NextInTurnOrder(slot);
    if (Show != nullptr)
        Show->StartPlayback(routeKind ? 1 : 0, slot, target, next);
}

void FBattleRulesState::ResumeAttackInput() noexcept
{
    SoundAllowed = 1;
    AttackMoved = 0;
}

std::uint8_t ApproachTargetTask(FBattleRulesState& s, FBattleFlowTask& task)
{
    const std::uint8_t m = s.Flow.FlowActor;
    if (m >= BattleSlotCount)
    {
        s.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    const bool gearAttack = s.RingEntry == GearAttackEntry;
    if (task.State == 0)
    {
        if (!gearAttack)
            s.SoundAllowed = 0;
        s.StartActionPlayback(m);
        if (s.HasFault())
            return Done;
        task.State = 1;
    }
    if (s.Show != nullptr && s.Show->IsPerforming())
        return Yield;

    s.ResumeAttackInput();
    s.AttackTarget = s.Target[m];
    s.OrderDefaultTargets(m);
    if (std::find(s.DefaultTargets.begin(), s.DefaultTargets.end(), s.AttackTarget) == s.DefaultTargets.end())
    {
        s.DefaultTargets[0] = s.AttackTarget;
        s.DefaultTargetCount = std::max<std::uint8_t>(s.DefaultTargetCount, 1);
    }
    s.SendHudCommand(HudAttackInputOpens, m);
    if (gearAttack)
    {
        s.RingEntry = GearInputEntry;
        s.SoundAllowed = 0;
    }
    else
        s.RingEntry = FootInputEntry;
    return Done;
}

std::uint8_t FootComboTask(FBattleRulesState& s, FBattleFlowTask& task)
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
    {
        s.SoundAllowed = 0;
        if (s.ComboFinished != 0)
            return Done;
        s.ComboCost = 0;
        task.State = 1;
        const std::uint8_t shown = s.ShowAttackDirections(m);
        if (shown != Done)
            return shown; // pushed character 4's request, or a failed push
        [[fallthrough]];
    }
    case 1:
    {
        task.State = 2;
        std::uint8_t& choice = s.Flow.FlowChoice;
        if (choice == Cancel)
        {
            const std::uint8_t closed = CancelFootAttack(s, m);
            if (closed != Done)
                return closed;
        }
        else if (const std::optional<FAttackButton> button = AttackButtonOf(choice);
                 button && s.IsCommandBlocked(m, button->Command))
        {
            choice = Cancel;
            s.PlaySoundEffect(EffectRefused);
        }
        [[fallthrough]];
    }
    case 2:
    {
        const std::uint8_t choice = s.Flow.FlowChoice;
        s.MoveAttackTarget(m, choice);
        if (s.HasFault())
            return Done;
        s.SendHudCommand(HudAttackInputFrame, m, 1);
        const std::optional<FAttackButton> button = AttackButtonOf(choice);
        if (!button)
            return Done;
        return HandleAttackButton(s, task, m, *button);
    }
    case 3:
    {
        bool ended = false;
        if (s.ComboOpenButton == NoOpenButton)
            ended = s.AppendAttack(m, s.ComboCost, false);
        else
            s.RunComboChain(m);
        if (s.HasFault())
            return Yield;
        s.Countdown[m] = AfterAttackWait(s);
        s.StoreLeftoverPoints = 1;
        CloseWhenOver(s, m, ended);
        return Done;
    }
    default:
        return Done;
    }
}

} // namespace Varnoth
