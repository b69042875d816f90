// The ether, item and gear special lists that the HUD shows for a party member: their frames, the
// cursor and the scroll, and the choice handed to target selection.
//
// The three lists share one frame (states 0-9): the list opens over a few HUD frames, waits for a
// choice, hands an accepted entry to target selection, pays for it once the target is confirmed, scrolls
// its window, closes over a few HUD frames and, when something was chosen, pushes the task that carries
// it out. What differs between them is kept in a small table (FListFrame) and in the few steps below that
// look at the list's kind.

#include "core/battle/BattleProgram.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

#include <array>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t Yield = 0;
constexpr std::uint8_t Done = 1;
constexpr std::uint8_t NoSlot = 255;

// ListResult.
constexpr std::uint8_t ListCancelled = 0;
constexpr std::uint8_t ListChosen = 1;
constexpr std::uint8_t ListChoosing = 2;

// FlowChoice codes the lists take.
constexpr std::uint8_t ChoiceNext = 0;
constexpr std::uint8_t ChoiceNextRow = 1;
constexpr std::uint8_t ChoicePrevious = 2;
constexpr std::uint8_t ChoicePreviousRow = 3;
constexpr std::uint8_t ChoiceConfirm = 4;
constexpr std::uint8_t ChoiceCancel = 5;

// ListScrollMode.
constexpr std::uint8_t ScrollNone = 0;
constexpr std::uint8_t ScrollDownOne = 1;
constexpr std::uint8_t ScrollUpOne = 2;
constexpr std::uint8_t ScrollDownRow = 3;
constexpr std::uint8_t ScrollUpRow = 4;

constexpr std::uint16_t EffectRefusedEntry = 79;

// HUD commands of the lists.
constexpr std::uint8_t HudListOpens = 8;
constexpr std::uint8_t HudMemberShown = 9;
constexpr std::uint8_t HudOpenFrame = 13;
constexpr std::uint8_t HudItemRefresh = 14;
constexpr std::uint8_t HudItemsShown = 15;
constexpr std::uint8_t HudItemPrompt = 16;
constexpr std::uint8_t HudEthersOpen = 17;
constexpr std::uint8_t HudEthersShown = 18;
constexpr std::uint8_t HudEtherPrompt = 19;
constexpr std::uint8_t HudListHidden = 20;
constexpr std::uint8_t HudListBack = 21;
constexpr std::uint8_t HudTargeting = 22;
constexpr std::uint8_t HudListCloses = 23;
constexpr std::uint8_t HudCloseFrame = 24;
constexpr std::uint8_t HudSpecialsOpen = 25;
constexpr std::uint8_t HudSpecialPrompt = 26;

// The ethers: 16, a window of 12 scrolled by a 16-step animation.
constexpr std::uint8_t EtherCount = 16;
constexpr std::uint8_t EtherWindow = 12;
constexpr std::uint16_t EtherScrollStep = 16;
constexpr std::uint32_t LearnedEthersOnFoot = 2; // party-record words
constexpr std::uint32_t LearnedEthersInGear = 6;
constexpr std::uint32_t FootEtherFirst = 22; // within the member's character abilities
constexpr std::uint32_t GearEtherFirst = 21; // within the member's gear abilities

// The items: 48, a window of 16 moved by 13 at once.
constexpr std::uint8_t ItemWindow = 16;
constexpr std::uint16_t ItemScrollStep = 13;

// The gear's four specials: gear abilities 37-40, learned by party-record word 26 (or the alternate
// look), blocked by the program's command masks 13, 14, 15 and 3.
constexpr std::uint8_t SpecialCount = 4;
constexpr std::uint32_t SpecialFirst = 37;
constexpr std::uint32_t LearnedSpecials = 26;
constexpr std::array<std::size_t, SpecialCount> SpecialMaskWords{13, 14, 15, 3};
constexpr std::uint8_t SpecialEntryBase = 16; // ChosenEntry of special k

enum class EListKind : std::uint8_t
{
    Ethers,
    Items,
    Specials,
};

// What the shared frame needs of each list.
struct FListFrame
{
    EListKind Kind;
    std::uint8_t Panel;      // HudPanel while the list is shown
    std::uint8_t HudArg;     // the second argument of HUD commands 20 and 21
    std::uint8_t OpenArg;    // the second argument of the first opening frame (HUD command 13)
    std::uint8_t Frames;     // the opening and closing frames
    EBattleFlowTask UseTask; // carries the choice out
};

constexpr FListFrame EtherFrame{EListKind::Ethers, 1, 1, 16, 4, EBattleFlowTask::UseEther};
constexpr FListFrame ItemFrame{EListKind::Items, 2, 0, 0, 2, EBattleFlowTask::UseItem};
constexpr FListFrame SpecialFrame{EListKind::Specials, 4, 2, 32, 3, EBattleFlowTask::UseEther};

void SendHud(FBattleRulesState& state, std::uint8_t command, std::uint8_t slot, std::uint16_t b = 0)
{
    state.SendHudCommand(command, slot, b);
}

bool InGear(const FBattleRulesState& state, std::uint8_t slot)
{
    return state.SlotRecords[slot].SlotInGear != 0;
}

// Bit 0x8000 >> k of the member's party-record word.
bool IsLearned(FBattleRulesState& state, std::uint8_t m, std::uint32_t word, std::uint32_t k)
{
    return (state.ReadPartyCommandWord(state.PartyMembers[m], word) & (0x8000u >> k)) != 0;
}

// The entry under the cursor.
std::uint32_t CursorEntry(const FBattleRulesState& state)
{
    return std::uint32_t{state.ListPos} + 2u * state.ListRow;
}

// The member's gear special k; a rejected number is fault 4 and an empty record.
const FAbilityRecord& SpecialRecord(FBattleRulesState& state, std::uint8_t m, std::uint32_t k)
{
    static const FAbilityRecord empty{};
    const std::uint32_t n = static_cast<std::uint32_t>(BattleAbilities::GearFirst) +
                            static_cast<std::uint32_t>(BattleAbilities::GearStride) * m + SpecialFirst + k;
    if (k >= SpecialCount || !FBattleRulesState::IsAbilityIndexInList(n) || !IsValidAbilityIndex(n))
    {
        state.SetFault(EBattleFault::BadAbility);
        return empty;
    }
    return state.Abilities[n];
}

// The member focused with its target, and its target marked (slot 0's bit when it has none), as the
// command ring shows them.
void FocusOnMember(FBattleRulesState& state, std::uint8_t m)
{
    const std::uint8_t target = state.Target[m];
    state.SetFocusMask(static_cast<std::uint16_t>(state.SlotBit(m) | state.SlotBit(target)));
    state.SetTargetMarker(state.SlotBit(target != NoSlot ? target : 0));
}

// Choice 4 on the list: the targeting flags of an entry that may be used, else nothing (the entry is
// refused). A fault leaves nothing too.
struct FPick
{
    bool Accepted = false;
    std::uint16_t Flags = 0;
};

FPick PickEther(FBattleRulesState& state, std::uint8_t m)
{
    const std::uint32_t k = CursorEntry(state);
    if (k >= EtherCount)
        return {};
    const FAbilityRecord& ether = state.EtherRecord(m, k);
    if (state.HasFault() || state.Combatants[m].Char80 < ether.EtherCost())
        return {};
    if (!IsLearned(state, m, InGear(state, m) ? LearnedEthersInGear : LearnedEthersOnFoot, k))
        return {};
    return {true, ether.TargetingFlags()};
}

FPick PickItem(FBattleRulesState& state)
{
    const std::uint32_t entry = CursorEntry(state);
    const std::uint8_t c = entry < BattleItemCount ? state.ItemLists[0][entry] : 0xFF;
    if (c >= BattleItemCount)
    {
        state.SetFault(EBattleFault::BadAbility);
        return {};
    }
    if (c == 0)
        return {};
    return {true, state.Items[c].Word4};
}

FPick PickSpecial(FBattleRulesState& state, std::uint8_t m)
{
    const std::uint32_t k = state.ListPos;
    const FAbilityRecord& special = SpecialRecord(state, m, k);
    if (state.HasFault() || state.Combatants[m].Gear56 < special.SpecialFuelCost())
        return {};
    const bool learned = IsLearned(state, m, LearnedSpecials, k) ||
                         IsAltLookSlot(state, state.GetCharacterOptions(), m, static_cast<std::uint8_t>(k));
    const std::uint16_t mask = state.Program != nullptr ? state.Program->Words16(SpecialMaskWords[k]) : 0;
    if (!learned || (mask & state.Combatants[m].CommandBits) != 0)
        return {};
    return {true, special.TargetingFlags()};
}

// The target is confirmed: the entry is paid for and chosen.
void ConfirmChoice(FBattleRulesState& state, const FListFrame& list, std::uint8_t m)
{
    FCombatant& c = state.Combatants[m];
    switch (list.Kind)
    {
    case EListKind::Ethers:
    {
        const std::uint32_t k = CursorEntry(state);
        const FAbilityRecord& ether = state.EtherRecord(m, k);
        if (state.HasFault())
            return;
        c.Char80 = static_cast<std::uint16_t>(c.Char80 - ether.EtherCost());
        state.ChosenEntry = static_cast<std::uint8_t>(k);
        break;
    }
    case EListKind::Items:
    {
        const std::uint32_t entry = CursorEntry(state);
        if (entry >= BattleItemCount)
        {
            state.SetFault(EBattleFault::BadAbility);
            return;
        }
        state.ChosenEntry = state.ItemLists[0][entry];
        state.ChosenItemRow = static_cast<std::uint8_t>(entry / 2);
        state.ChosenItemColumn = static_cast<std::uint8_t>(entry % 2);
        break;
    }
    case EListKind::Specials:
    {
        const std::uint32_t k = state.ListPos;
        const FAbilityRecord& special = SpecialRecord(state, m, k);
        if (state.HasFault())
            return;
        c.Gear56 = static_cast<std::uint16_t>(c.Gear56 - special.SpecialFuelCost());
        state.ChosenEntry = static_cast<std::uint8_t>(k + SpecialEntryBase);
        break;
    }
    }
    state.ListResult = ListChosen;
}

// A row scroll that has finished or, for the ethers, whose animation has reached the next row.
void StepScrollOfList(FBattleRulesState& state, EListKind kind)
{
    const std::uint8_t mode = state.ListScrollMode;
    const bool down = mode == ScrollDownOne || mode == ScrollDownRow;
    const bool up = mode == ScrollUpOne || mode == ScrollUpRow;
    if (!down && !up)
        return;
    const std::int32_t row = state.ListRow;
    if (kind == EListKind::Ethers)
    {
        // The animation value is compared as the signed word it is, so that the scroll from row 1 to row 0
        // ends once it passes below 0.
        const std::int32_t scroll = static_cast<std::int16_t>(state.ListScroll);
        if (down ? scroll < EtherScrollStep * (row + 1) : scroll >= EtherScrollStep * (row - 1))
            return;
        state.ListScroll = static_cast<std::uint16_t>(EtherScrollStep * (down ? row + 1 : row - 1));
    }
    else
        state.ListScroll =
            static_cast<std::uint16_t>(ItemScrollStep * row + (down ? ItemScrollStep : -ItemScrollStep));
    state.ListRow = static_cast<std::uint8_t>(down ? row + 1 : row - 1);
    if (mode == ScrollDownOne)
        --state.ListPos;
    else if (mode == ScrollUpOne)
        ++state.ListPos;
    state.ListScrollMode = ScrollNone;
}

// The shared frame of the three lists.
std::uint8_t RunList(FBattleRulesState& state, FBattleFlowTask& task, const FListFrame& list)
{
    const std::uint8_t m = state.Flow.FlowActor;
    if (m >= PartySlotCount)
    {
        state.SetFault(EBattleFault::BadSlot);
        return Done;
    }
    const bool ethers = list.Kind == EListKind::Ethers;
    const bool items = list.Kind == EListKind::Items;
    const bool specials = list.Kind == EListKind::Specials;
    // Each state either yields, pushes, ends the task or goes on to the next state in the same run.
    while (!state.HasFault())
    {
        switch (task.State)
        {
        case 0:
            state.ListPos = 0;
            state.ListResult = ListChoosing;
            state.RingOpening = 0;
            if (!specials)
            {
                state.ListRow = 0;
                state.ListScroll = 0;
                state.ListScrollMode = ScrollNone;
            }
            if (items)
            {
                state.ListRefresh = 1;
                state.ListRefreshArg = 0;
                state.ListRefreshMode = 1;
            }
            task.State = 1;
            break;
        case 1:
            if (task.Arg < list.Frames)
            {
                SendHud(state, HudOpenFrame, m, static_cast<std::uint16_t>(list.OpenArg + task.Arg));
                ++task.Arg;
                return state.PushFlowWait(1);
            }
            if (ethers)
            {
                task.State = 2;
                SendHud(state, HudEthersOpen, m);
                return state.PushFlowWait(1);
            }
            if (specials)
            {
                SendHud(state, HudSpecialsOpen, m);
                state.Flow.HudPanel = list.Panel;
            }
            SendHud(state, HudListOpens, m);
            task.State = 3;
            break;
        case 2:
            if (items)
            {
                SendHud(state, HudItemsShown, m);
                state.Flow.HudPanel = list.Panel;
                state.ListRefreshArg = static_cast<std::uint8_t>(state.ListRefresh - 1);
                state.ListRefresh = 0;
                state.ListRefreshMode = 0;
                SendHud(state, HudItemPrompt, m);
                task.State = 4;
                return Yield;
            }
            if (ethers)
            {
                SendHud(state, HudEthersShown, m);
                state.Flow.HudPanel = list.Panel;
                SendHud(state, HudListOpens, m);
            }
            task.State = 3;
            break;
        case 3:
            if (items && state.ListRefresh != 0)
            {
                SendHud(state, HudItemRefresh, m, state.ListRefreshMode != 0 ? 1 : 0);
                task.State = 2;
                return state.PushFlowWait(1);
            }
            SendHud(state, ethers ? HudEtherPrompt : items ? HudItemPrompt : HudSpecialPrompt, m);
            task.State = 4;
            return Yield;
        case 4:
        {
            const std::uint8_t choice = state.Flow.FlowChoice;
            task.State = 6;
            if (choice == ChoiceConfirm)
            {
                const FPick pick = ethers  ? PickEther(state, m)
                                   : items ? PickItem(state)
                                           : PickSpecial(state, m);
                if (state.HasFault())
                    break;
                if (pick.Accepted)
                {
                    state.Flow.HudPanel = 0;
                    SendHud(state, HudListHidden, m, list.HudArg);
                    SendHud(state, HudTargeting, m);
                    task.State = 5;
                    return state.PushChooseTarget(pick.Flags, m, 0);
                }
                state.PlaySoundEffect(EffectRefusedEntry);
            }
            else if (ethers)
                state.MoveListCursor(EtherWindow, EtherCount);
            else if (items)
                state.MoveListCursor(ItemWindow, static_cast<std::uint8_t>(BattleItemCount));
            else if (choice == ChoiceNextRow && state.ListPos < SpecialCount - 1)
                ++state.ListPos;
            else if (choice == ChoicePreviousRow && state.ListPos > 0)
                --state.ListPos;
            else if (choice == ChoiceCancel)
                state.ListResult = ListCancelled;
            break;
        }
        case 5:
            if (state.Flow.FlowResult != 0)
                ConfirmChoice(state, list, m);
            else
            {
                SendHud(state, HudMemberShown, m);
                SendHud(state, HudListBack, m, list.HudArg);
                state.Flow.HudPanel = list.Panel;
                FocusOnMember(state, m);
            }
            task.State = 6;
            break;
        case 6:
            // The specials have no rows: a scroll mode left over from another list does not move them.
            if (!specials)
                StepScrollOfList(state, list.Kind);
            if (state.ListResult == ListChoosing)
            {
                task.State = 3;
                break;
            }
            state.Flow.HudPanel = 0;
            if (state.ListResult != ListChosen)
                state.RingOpening = 1;
            SendHud(state, HudListHidden, m, list.HudArg);
            task.State = 7;
            task.Arg = 0;
            return state.PushFlowWait(1);
        case 7:
            if (task.Arg == 0)
            {
                SendHud(state, HudListCloses, m);
                SendHud(state, HudMemberShown, m);
            }
            if (task.Arg < list.Frames)
            {
                SendHud(state, HudCloseFrame, m, task.Arg);
                ++task.Arg;
                return state.PushFlowWait(1);
            }
            task.State = 8;
            break;
        case 8:
            if (state.ListResult != ListChosen)
                return Done;
            task.State = 9;
            return state.PushFlowTask(static_cast<std::uint8_t>(list.UseTask));
        default:
            return Done;
        }
    }
    return Yield;
}

} // namespace

const FAbilityRecord& FBattleRulesState::EtherRecord(std::uint8_t slot, std::uint32_t index)
{
    static const FAbilityRecord empty{};
    if (slot >= PartySlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return empty;
    }
    const std::uint32_t n =
        InGear(*this, slot)
            ? static_cast<std::uint32_t>(BattleAbilities::GearFirst + BattleAbilities::GearStride * slot) +
                  GearEtherFirst + index
            : static_cast<std::uint32_t>(BattleAbilities::CharacterStride * slot) + FootEtherFirst + index;
    if (index >= EtherCount || !IsAbilityIndexInList(n) || !IsValidAbilityIndex(n))
    {
        SetFault(EBattleFault::BadAbility);
        return empty;
    }
    return Abilities[n];
}

void FBattleRulesState::MoveListCursor(std::uint8_t window, std::uint8_t count)
{
    const std::uint32_t entry = CursorEntry(*this);
    switch (Flow.FlowChoice)
    {
    case ChoiceNext:
        if (entry + 1 >= count)
            return;
        if (ListPos + 1u < window)
            ++ListPos;
        else
            ListScrollMode = ScrollDownOne;
        return;
    case ChoiceNextRow:
        if (entry + 2 >= count)
            return;
        if (ListPos + 2u < window)
            ListPos = static_cast<std::uint8_t>(ListPos + 2);
        else
            ListScrollMode = ScrollDownRow;
        return;
    case ChoicePrevious:
        if (entry == 0)
            return;
        if (ListPos > 0)
            --ListPos;
        else
            ListScrollMode = ScrollUpOne;
        return;
    case ChoicePreviousRow:
        if (entry < 2)
            return;
        if (ListPos >= 2)
            ListPos = static_cast<std::uint8_t>(ListPos - 2);
        else
            ListScrollMode = ScrollUpRow;
        return;
    case ChoiceCancel:
        ListResult = ListCancelled;
        return;
    default:
        return;
    }
}

void FBattleRulesState::StepListScroll()
{
    if (ListScrollMode == ScrollDownOne || ListScrollMode == ScrollDownRow)
        ++ListScroll;
    else if (ListScrollMode == ScrollUpOne || ListScrollMode == ScrollUpRow)
        --ListScroll;
}

std::uint8_t EtherListTask(FBattleRulesState& state, FBattleFlowTask& task)
{
    return RunList(state, task, EtherFrame);
}

std::uint8_t ItemListTask(FBattleRulesState& state, FBattleFlowTask& task)
{
    return RunList(state, task, ItemFrame);
}

std::uint8_t GearSpecialListTask(FBattleRulesState& state, FBattleFlowTask& task)
{
    return RunList(state, task, SpecialFrame);
}

} // namespace Varnoth
