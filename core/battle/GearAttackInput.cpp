// The attack input in a gear: each press is an attack level paid with fuel, and pairs of levels become
// the gear's learned techniques.
//
// The gear's 15 technique bytes (bytes 547-561 of the battle program) are indexed 0-2 for an attack on a
// target on foot, 3 + 3 x first level + second level for a pair of levels, and 12-14 at gear level 4,
// whose first press only opens the pair (level 255). The fuel costs of GearTurnValues share those
// indexes. Every index is computed wide and checked: past 14 is fault 17.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;
constexpr std::uint8_t Pushed = 2;

constexpr std::uint8_t RaisedLevel = 4;    // SavedGearLevel's raised gear level
constexpr std::uint8_t OpeningLevel = 255; // the level gear level 4's opening records
constexpr std::uint32_t TechniqueBytesAt = 547;
constexpr std::uint32_t TechniqueCount = 15; // indexes 0-14
constexpr std::uint32_t LevelFourFirst = 12;
constexpr std::uint8_t NoTechnique = 16;    // technique bytes from 16 on name none
constexpr std::uint32_t GearWordOffset = 4; // the gear's learned word in the party record
constexpr std::uint8_t RequestingCharacter = 4;
constexpr std::uint8_t MaxPresses = 7;

// Flow choices.
constexpr std::uint8_t LastDirectionChoice = 3;
constexpr std::uint8_t ButtonFour = 4;
constexpr std::uint8_t Cancel = 5;
constexpr std::uint8_t ButtonSix = 6;
constexpr std::uint8_t ButtonSeven = 7;

// Effects.
constexpr std::uint16_t EffectRefused = 79;
constexpr std::uint16_t EffectPress = 77;

// HUD commands.
constexpr std::uint8_t HudEndApproach = 9;
constexpr std::uint8_t HudCancelGearAttack = 12;
constexpr std::uint8_t HudGearAttackDone = 33;
constexpr std::uint8_t HudGearLevel = 36;

// Ring entries.
constexpr std::uint8_t GearRingEntry = 16;
constexpr std::uint8_t GearAttackEntry = 25;
constexpr std::uint8_t GearAttackEntryOpening = 101;
constexpr std::uint8_t NothingShown = 255;

// The attack level of a face button (6, 7, 4: levels 0, 1, 2, which are also the commands checked), or
// 255 for any other choice.
std::uint8_t LevelOfButton(std::uint8_t choice) noexcept
{
    switch (choice)
    {
    case ButtonSix:
        return 0;
    case ButtonSeven:
        return 1;
    case ButtonFour:
        return 2;
    default:
        return 255;
    }
}

std::uint8_t MemberCharacter(const FBattleRulesState& state, std::uint8_t slot) noexcept
{
    return slot < state.PartyMembers.size() ? state.PartyMembers[slot] : NoCharacter;
}

// The gear technique byte at index i (0 without a program); past 14 fault 17 and `valid` false.
std::uint8_t TechniqueByte(FBattleRulesState& state, std::uint32_t i, bool& valid) noexcept
{
    valid = i < TechniqueCount;
    if (!valid)
    {
        state.SetFault(EBattleFault::StackOrRange);
        return NoTechnique;
    }
    if (state.Program == nullptr)
        return 0;
    return state.Program->Record()[TechniqueBytesAt + i];
}

// Whether the gear technique at index i names a technique the member's gear has learned.
bool IsTechniqueLearned(FBattleRulesState& state, std::uint8_t slot, std::uint32_t i)
{
    bool valid = false;
    const std::uint8_t technique = TechniqueByte(state, i, valid);
    if (!valid || technique >= NoTechnique)
        return false;
    const std::uint16_t word = state.ReadPartyCommandWord(MemberCharacter(state, slot), GearWordOffset);
    return (word & (0x8000u >> technique)) != 0;
}

bool InMask(std::uint16_t mask, std::uint8_t slot) noexcept
{
    return slot < BattleSlotCount && (mask & (1u << slot)) != 0;
}

// Choice 5: back to the gear's ring while nothing was carried out (always at gear level 4, whose
// opening carries nothing out); else the attack input ends here. A flow task result.
std::uint8_t CancelGearAttack(FBattleRulesState& state, std::uint8_t m)
{
    const bool raised = state.SavedGearLevel == RaisedLevel;
    if (state.GearAttacksDone != 0 && !raised)
    {
        state.FinishAttackRecords(m);
        state.ComboFinished = 1;
        return Done;
    }
    state.SendHudCommand(HudCancelGearAttack, m);
    if (state.Show != nullptr)
        state.Show->ReturnMemberToPlace();
    state.SoundAllowed = 1;
    state.RingEntry = GearRingEntry;
    state.SendHudCommand(HudEndApproach, m);
    if (raised)
    {
        state.GearAttacksDone = 0;
        state.ComboLength = 0;
        return Done;
    }
    if (MemberCharacter(state, m) == RequestingCharacter)
        return state.CloseRequestPanel(m);
    return Done;
}

} // namespace

FBattleRulesState::FGearLevelChoice FBattleRulesState::SelectGearLevel(std::uint8_t slot, std::uint8_t level)
{
    const std::uint8_t k = SavedGearLevel;
    const std::uint8_t t = slot < Target.size() ? Target[slot] : NothingShown;
    if (t >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return {};
    }
    bool valid = false;
    // A target on foot takes the single attack of the level.
    if (!Combatants[t].InGear() && k != RaisedLevel)
    {
        const std::uint8_t technique = TechniqueByte(*this, level, valid);
        if (!valid)
            return {};
        ComboTechnique = technique;
        return {1, false};
    }
    // A first press below the gear level can start a pair; any other first press stands alone.
    if (GearAttacksDone == 0 && !(k >= 1 && level < k))
    {
        ComboTechnique = level;
        return {1, false};
    }
    if (ComboLength >= MaxPresses)
    {
        SetFault(EBattleFault::StackOrRange);
        return {0, true};
    }
    ComboInput[ComboLength] = level;
    ++ComboLength;
    SendHudCommand(HudGearLevel, slot, level);
    const std::uint32_t first = ComboInput[0];
    std::uint32_t i = 0;
    if (k == RaisedLevel)
        i = level == OpeningLevel ? LevelFourFirst : LevelFourFirst + level;
    else if (ComboArmed == 0)
        i = 3 + 3u * level;
    else
        i = 3 + 3 * first + level;
    const bool learned = IsTechniqueLearned(*this, slot, i);
    if (HasFault())
        return {0, true};
    if (ComboArmed != 0 && learned)
    {
        const std::uint8_t technique =
            TechniqueByte(*this, first == OpeningLevel ? LevelFourFirst + level : i, valid);
        if (valid)
            ComboTechnique = technique;
        return {0, true};
    }
    ComboTechnique = level;
    const std::uint32_t second = k == RaisedLevel ? LevelFourFirst + 1 : 3u * level + 4;
    const std::uint32_t third = k == RaisedLevel ? LevelFourFirst + 2 : 3u * level + 5;
    const bool further = learned || (IsTechniqueLearned(*this, slot, second) && !IsCommandBlocked(slot, 1)) ||
                         (IsTechniqueLearned(*this, slot, third) && !IsCommandBlocked(slot, 2));
    return {static_cast<std::uint8_t>(further && !HasFault() ? 1 : 0), true};
}

std::uint8_t FBattleRulesState::PressGearAttack(std::uint8_t slot, std::uint8_t level, FBattleFlowTask& task)
{
    const std::uint8_t k = SavedGearLevel;
    const bool pressed = ComboLength != 0;
    const std::uint32_t first = ComboInput[0];
    std::uint32_t e = level;
    if (k == RaisedLevel)
        e = LevelFourFirst + level;
    else if (pressed)
        e = level + 3 * first + 3;
    // A further press must complete a learned pair (below the gear level); else it is ignored.
    if (pressed)
    {
        if (!IsTechniqueLearned(*this, slot, e))
            return 0;
        if (first != OpeningLevel && k != RaisedLevel && k <= first)
            return 0;
    }
    if (e >= TechniqueCount)
    {
        SetFault(EBattleFault::StackOrRange);
        return 0;
    }
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return 0;
    }
    if (Combatants[slot].Gear56 < GearTurnValues.FuelCost[e])
    {
        const std::uint8_t allowed = SoundAllowed;
        SoundAllowed = 1;
        PlayInputSound(EffectRefused);
        SoundAllowed = allowed;
        if (ComboArmed != 0)
        {
            FinishAttackRecords(slot);
            ComboFinished = 1;
        }
        return 0;
    }
    PlaySoundEffect(EffectPress);
    GearPressed = 1;
    BeginAttack(slot);
    if (pressed)
        ++ComboArmed;
    if (RingOpening != 0)
    {
        RingEntry = GearAttackEntryOpening;
        RingShown = NothingShown;
        RingInputSeen = 1;
    }
    else
    {
        RingEntry = GearAttackEntry;
        RingShown = GearAttackEntry;
    }
    const FGearLevelChoice choice = SelectGearLevel(slot, level);
    if (HasFault())
        return 0;
    task.Arg = choice.FurtherLevel;
    task.State = 3;
    return choice.Recorded ? 1 : 2;
}

void FBattleRulesState::FireGearAttack(std::uint8_t slot, std::uint8_t further)
{
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }
    ComboArmed = further != 0 ? 0 : 1;
    AppendAttack(slot, 0, false);
    if (HasFault())
        return;
    if (ComboTechnique < 1 || ComboTechnique > TechniqueCount)
    {
        SetFault(EBattleFault::StackOrRange);
        return;
    }
    // The press checked the fuel against its own cost index; a technique that costs more than is left
    // empties the tank rather than wrapping it round to a full one.
    std::uint16_t& fuel = Combatants[slot].Gear56;
    const std::uint16_t cost = GearTurnValues.FuelCost[ComboTechnique - 1u];
    fuel = static_cast<std::uint16_t>(fuel > cost ? fuel - cost : 0);
    SendHudCommand(HudGearAttackDone, slot);
    ++GearAttacksDone;
    if (ComboArmed != 0)
    {
        FinishAttackRecords(slot);
        ComboFinished = 1;
    }
}

std::uint8_t GearComboTask(FBattleRulesState& state, FBattleFlowTask& task)
{
    const std::uint8_t m = state.Flow.FlowActor;
    if (m >= BattleSlotCount)
    {
        state.SetFault(EBattleFault::BadSlot);
        return Yield;
    }
    const std::uint8_t k = state.SavedGearLevel;
    switch (task.State)
    {
    case 0:
        state.SoundAllowed = 0;
        if (state.ComboFinished != 0)
            return Done;
        state.ComboCost = 0;
        task.State = 1;
        if (state.ShowAttackDirections(m) == Pushed)
            return Pushed;
        if (state.HasFault())
            return Yield;
        [[fallthrough]];
    case 1:
    {
        task.State = 2;
        std::uint8_t& choice = state.Flow.FlowChoice;
        const std::uint8_t level = LevelOfButton(choice);
        if (level != 255 && state.IsCommandBlocked(m, level))
        {
            choice = Cancel;
            state.PlaySoundEffect(EffectRefused);
        }
        if (choice == Cancel)
        {
            const std::uint8_t result = CancelGearAttack(state, m);
            if (result == Pushed || state.HasFault())
                return result == Pushed ? Pushed : Yield;
        }
        [[fallthrough]];
    }
    case 2:
    {
        const std::uint8_t choice = state.Flow.FlowChoice;
        if (choice <= LastDirectionChoice && state.AttackStarted == 0)
            state.MoveAttackTarget(m, choice);
        if (m < state.MemberChangedShown.size())
            state.MemberChangedShown[m] = 1;
        const std::uint8_t t = state.Target[m];
        const bool noFurtherLevel = k != RaisedLevel && (k == 0 || k - 1 < state.ComboInput[0]);
        if (state.GearAttacksDone != 0 && (noFurtherLevel || InMask(state.MessageBlockMask, t)))
        {
            state.FinishAttackRecords(m);
            state.ComboFinished = 1;
            return state.HasFault() ? Yield : Done;
        }
        const std::uint8_t level = LevelOfButton(choice);
        if (level == 255 || state.HasFault())
            return state.HasFault() ? Yield : Done;
        if (k == RaisedLevel && state.GearAttacksDone == 0)
        {
            state.GearAttacksDone = 1;
            task.Arg = state.SelectGearLevel(m, OpeningLevel).FurtherLevel;
            task.State = 4;
            return Yield;
        }
        const std::uint8_t pressed = state.PressGearAttack(m, level, task);
        if (state.HasFault())
            return Yield;
        if (pressed == 1)
            return Yield;
        if (pressed == 2)
            state.FireGearAttack(m, task.Arg);
        return state.HasFault() ? Yield : Done;
    }
    case 3:
        state.FireGearAttack(m, task.Arg);
        return state.HasFault() ? Yield : Done;
    default:
        // State 4 (gear level 4's opening) and anything else: dropped.
        return Done;
    }
}

} // namespace Varnoth
