// The battle end: its event pass and the show's end stages, then the end machine with the rewards, the
// item stocks, the drops and the result screen's pages and tallies.
//
// The event machine's flags as the battle end reads them:
//   - the win flag of a lost battle is Events.DefeatScripted (the event takes the defeat over);
//   - the end flag that makes the show's end stage 1 take argument 1 is Events.NoResultScreen;
//   - the after-event flag taken before the finish is Events.AfterBattleValueSet;
//   - the machine is not set up for an end pass while Events.EventEndsBattle is set and
//     Events.EndPassWanted is clear;
//   - the step byte the end pass resets is Events.EventsStopped (only the end pass clears it).

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"
#include "core/battle/GrowthTable.h"
#include "core/state/BalanceScales.h"
#include "core/state/GameState.h"
#include "core/state/GameStateBytes.h"
#include "core/state/StateLayout.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t WonLimit = 64;     // EndFlags below it: won
constexpr std::uint8_t EscapedBit = 0x40; // EndFlags bit 6: escaped
// 129 is not below WonLimit and has bit 6 clear, so it counts neither as won nor as escaped.
constexpr std::uint8_t LostFlags = 129;
constexpr std::uint8_t WonFlags = 1;
// 33 is below WonLimit, so PrepareBattleEnd still takes it as a win; RunBattleEnd has to test for
// it separately.
constexpr std::uint8_t NoRewardFlags = 33; // like any value above 63: no rewards, no result screen
constexpr std::uint8_t NoRewardMode = 3;   // the game-state record's first byte
constexpr std::uint8_t NoScreenFormationFlag = 0x08;
constexpr std::uint8_t Confirm = 4;
constexpr std::uint16_t DeadBit = 0x8000;
constexpr std::uint16_t SecondCountersOffFlag = 0x8000; // of the flag word at 8891
constexpr std::uint16_t StageSevenFlag = 0x4000;        // of the flag word at 8891
constexpr std::uint16_t ForcedDropsFlag = 0x0800;       // of a party member's Char50
constexpr std::uint32_t MoneyLimit = 9'999'999;
constexpr std::uint8_t MostItems = 99;
constexpr std::uint8_t LastRecordCharacter = 10;
constexpr std::uint8_t LastPartyRecordCharacter = 50; // the result screen reads no party record past it
constexpr std::uint8_t EmptyMember = 255;

// Event variables the end pass sets.
constexpr std::size_t EndPassVariable = 0;
// Party slot s uses variable 16 + s, so slot 2 writes variable 18.
constexpr std::size_t FirstDownVariable = 16;

// The result kinds.
constexpr std::uint8_t ResultWon = 0;
constexpr std::uint8_t ResultEscaped = 1;
constexpr std::uint8_t ResultLost = 2;
constexpr std::uint8_t ResultDefeatScripted = 3;
constexpr std::uint8_t ResultLeftToEvent = 255;

// The show's end stages (SoundRequest kinds) and the listener's sound requests.
constexpr std::uint8_t StageBegin = 0;
constexpr std::uint8_t StageResult = 1;
constexpr std::uint8_t StageClose = 2;
constexpr std::uint8_t StageDefeat = 3;
constexpr std::uint8_t PlayEffect = 4;
constexpr std::uint8_t StopEffects = 5;
constexpr std::uint16_t TallySound = 91;
constexpr std::uint16_t DropsSound = 91;
constexpr std::array<std::uint16_t, 3> LevelUpSounds{92, 93, 94};

// Record fields the battle end reads and writes.
constexpr std::uint64_t RecordExperience = 60;
constexpr std::uint64_t RecordSecondExperience = 64;
constexpr std::uint64_t RecordLevel = 98;
constexpr std::uint64_t PartyLearnedWord = 0;
constexpr std::uint64_t PartyEtherWord = 2;
constexpr std::uint64_t PartyGearTechniqueWord = 4;
constexpr std::uint64_t PartyStage = 23;
constexpr std::uint8_t FirstRisingStage = 3;
constexpr std::uint8_t LastRisingStage = 5;
constexpr std::uint8_t StageSix = 6;
constexpr std::uint8_t StageSevenLevel = 49; // a level above it
// Character 3's byte 160, its party-record flags word and the byte that picks the value.
constexpr std::uint64_t FormByteOffset = 785 + 3 * 164;
constexpr std::uint8_t FormByteValue = 18;
constexpr std::uint64_t FormFlagsOffset = 5951;
constexpr std::uint64_t FormChoiceOffset = 4476;

// The bit is granted at levels strictly above the threshold. The entries add up: level 49 gives
// nothing, level 50 gives 8, level 60 gives 8 | 4 = 12 and level 70 gives 14.
struct FLevelBit
{
    std::uint8_t Threshold;
    std::uint16_t Bit;
};
constexpr std::array<FLevelBit, 3> LevelBits{{{49, 8}, {59, 4}, {69, 2}}};

// The state list each drop kind goes to (kinds 5 and above are dropped).
constexpr std::array<std::int32_t, 5> DropKindLists{1, 2, 0, 3, 4};

// Counts bits from the top: 0 gives 0x8000, 2 gives 0x2000 and 15 gives 1. RunBattleEnd relies on
// this order when it turns a learned bit into an entry number.
std::uint16_t Bit16(std::uint32_t i) noexcept
{
    return static_cast<std::uint16_t>(0x8000u >> i);
}

} // namespace

// --- The battle end's event pass ----------------------------------------------------------------------

void FBattleRulesState::PrepareBattleEnd()
{
    // Sorts the outcome by EndFlags and sets up RunEndEvents. The tests run in order: won,
    // escaped, defeat taken over by the event, then plain defeat with or without a script.
    EndStepRunning = 1;
    AfterEventFlag = 0;
    EndPassKeptFlags = 0;
    EndShowArgument = 1;
    // Step 2 skips the event pass. It must be set before the branches below, because
    // StartEndEventPass moves it back to 1 when a pass is wanted.
    EndStep = 2;
    if (EndFlags < WonLimit)
    {
        EndResultKind = ResultWon;
        WriteGameStateByte(0, 0);
        EndShowArgument = 0;
        StartEndEventPass();
    }
    else if ((EndFlags & EscapedBit) != 0)
    {
        EndResultKind = ResultEscaped;
        WriteGameStateByte(0, 2);
        EndShowArgument = 2;
    }
    else if (HasEventScript != 0 && Events.DefeatScripted != 0)
    {
        WriteGameStateByte(0, 3);
        // From here the scripted defeat passes as a win, so RunBattleEnd may give rewards. The
        // write has to come before StartEndEventPass, which saves EndFlags for restoring later.
        EndFlags = WonFlags;
        EndResultKind = ResultDefeatScripted;
        StartEndEventPass();
    }
    else if (HasEventScript != 0)
    {
        // Without the fix the event is left to decide, and game-state byte 0 keeps its value.
        if (FixSwitches.EventSwitch(1) != 0)
        {
            EndResultKind = ResultLost;
            WriteGameStateByte(0, 1);
        }
        else
            EndResultKind = ResultLeftToEvent;
    }
    else
    {
        EndResultKind = ResultLost;
        WriteGameStateByte(0, 1);
    }
}

// Sets up one more run of the battle's events after the outcome is known. When it returns early,
// EndStep stays at 2 and RunEndEvents goes straight to the show.
void FBattleRulesState::StartEndEventPass()
{
    if (HasEventScript == 0)
        return;
    // Written before the next test, so the variable holds 255 even when no pass is set up.
    EventVariables[EndPassVariable] = 255;
    if (Events.EventEndsBattle != 0 && Events.EndPassWanted == 0)
        return;
    Events.EventsStopped = 0;
    // The pass runs with EndFlags at 0. RunEndEvents puts the kept value back once the events are
    // done.
    EndPassKeptFlags = EndFlags;
    EndFlags = 0;
    for (std::size_t s = 0; s < PartySlotCount; ++s)
    {
        const FCombatant& c = Combatants[s];
        // A slot counts as down if bit 15 is set in either word 15 or the status word. The
        // variable becomes 0x8000 or 0, never another value.
        EventVariables[FirstDownVariable + s] =
            static_cast<std::uint16_t>((CombatantWordValue(c, 15) | c.Status()) & DeadBit);
    }
    RequestBattleEventPass(*this);
    EndStep = 1;
}

// Steps the end sequence across calls: true means call again later, false means it is over. The
// usual path is step 1 (events), 2, 3, 4 and then 0; without an event pass it begins at 2. A fault
// also ends it.
bool FBattleRulesState::RunEndEvents()
{
    const auto request = [this](std::uint8_t kind, std::uint16_t value)
    {
        if (Show != nullptr)
            Show->Cue(kind, value);
    };
    while (EndStepRunning != 0 && !HasFault())
    {
        switch (EndStep)
        {
        case 0:
            if (HasEventScript != 0 && StepBattleEvents(*this))
                return true;
            // The defeat stage is requested only for the exact value 129, and not when the event
            // left an after-battle value.
            if (AfterEventFlag == 0 && EndFlags == LostFlags)
                request(StageDefeat, 0);
            EndStepRunning = 0;
            return false;
        case 1:
            if (StepBattleEvents(*this))
                return true;
            // This overwrites whatever the pass left in EndFlags, so the outcome settled in
            // PrepareBattleEnd stands.
            EndFlags = EndPassKeptFlags;
            EndStep = 2;
            break;
        case 2:
            request(StageBegin, 0);
            if (Events.NoResultScreen != 0)
                EndShowArgument = 1;
            // The step advances before the busy test, so a call that resumes after the wait does
            // not send StageBegin twice. Steps 3 and 4 follow the same pattern.
            EndStep = 3;
            if (IsShowBusy(*this))
                return true;
            break;
        case 3:
            if (IsShowBusy(*this))
                return true;
            request(StageResult, EndShowArgument);
            EndStep = 4;
            if (IsShowBusy(*this))
                return true;
            break;
        case 4:
            if (IsShowBusy(*this))
                return true;
            // Without a script the show is closed here, except after an escape or in a formation
            // with flag 0x08. With a script the event's finish runs instead, and step 0 keeps
            // stepping it.
            if (HasEventScript == 0)
            {
                if ((EndFlags & EscapedBit) == 0 && (Formation.Flags() & NoScreenFormationFlag) == 0)
                    request(StageClose, 0);
            }
            else
            {
                // Must be read before the finish is requested; step 0 uses this copy to decide on
                // the defeat stage.
                AfterEventFlag = Events.AfterBattleValueSet;
                RequestBattleEventFinish(*this);
            }
            EndStep = 0;
            break;
        default:
            EndStepRunning = 0;
            return false;
        }
    }
    EndStepRunning = 0;
    return false;
}

// --- The battle-end machine ---------------------------------------------------------------------------

// The machine's bytes and the result screen's display flags start clear.
void FBattleRulesState::BeginBattleEnd()
{
    // RunBattleEnd keeps its whole position in these members, so stale values from an earlier
    // battle would resume in the middle of a screen.
    BattleEnded = 0;
    EndRunning = 0;
    EndState = 0;
    EndLoop = 0;
    EndMember = 0;
    EndBit = 0;
    EndSecondPass = 0;
    EndSavedFlags = 0;
    RewardsGiven = 0;
    ShowSecondCounters = 0;
    SoundsPlayed = 0;
    ResultScreenUp = 0;
    ResultHeaderShown = 0;
    LevelUpShown = 0;
    LearnedShown = 0;
    DropsShown = 0;
    PanelShown.fill(0);
    TallyRunning = 0;
    TallyDone.fill(0);

    BattleEnded = 1;
    EndRunning = 1;
    Flow.InputMode = 0;
    SendHudCommand(41);
    // State 0 falls to the default case of RunBattleEnd and ends it at once, so the machine has to
    // start at 1.
    EndState = 1;
}

// Runs the battle-end machine for one frame. In the switch, break goes on to the next state within
// the same call, while return true ends the frame and keeps EndState for the next call. It returns
// false when the machine has stopped. States 3 to 32 are the result screen; 33 and 34 close down
// with or without it.
bool FBattleRulesState::RunBattleEnd(FByteSpan growthTable, std::uint8_t mode)
{
    // Read once per call. The states are laid out so that a frame ends, or a new item is shown,
    // before another wait can use the same press.
    const bool confirmed = Flow.FlowChoice == Confirm;
    const auto member = [this] { return static_cast<std::uint16_t>(EndMember); };
    // Either of the member's two LevelRises entries is enough. The bounds test comes first because
    // EndMember can reach PartySlotCount.
    const auto levelRose = [this] {
        return EndMember < PartySlotCount && (LevelRises[EndMember][0] != 0 || LevelRises[EndMember][1] != 0);
    };
    // Party-record word 0 or 2 of the member's character, read raw (not limited to the learnable
    // entries), and the new bits against the copies taken when the fight began.
    const auto newBits = [this](std::size_t word) -> std::uint16_t
    {
        if (EndMember >= PartySlotCount || PartyMembers[EndMember] > LastPartyRecordCharacter)
            return 0;
        const std::uint8_t c = PartyMembers[EndMember];
        const std::uint16_t now =
            ReadGameStateWord(PartyRecordOffset(c, word == 0 ? PartyLearnedWord : PartyEtherWord));
        // Keeps bits set now but clear in the copy: 0xA000 now against 0x8000 before leaves
        // 0x2000, which state 18 shows as entry 2.
        return static_cast<std::uint16_t>(now & ~PartyPositions[EndMember][word]);
    };

    while (true)
    {
        if (HasFault() || EndRunning == 0)
        {
            EndRunning = 0;
            return false;
        }
        switch (EndState)
        {
        case 1:
            EndState = 2;
            return true;
        case 2:
            SendHudCommand(42);
            // Stocks go back before drops are added. Drop kind 2 goes to list 0, the list written
            // here, so storing after CollectDrops could overwrite the added counts.
            StoreItemStocks();
            if (!(EndFlags >= WonLimit || EndFlags == NoRewardFlags || Events.EventEndsBattle != 0 ||
                  mode == NoRewardMode))
            {
                if (Show != nullptr)
                    Show->LoadSoundBank();
                RewardsGiven = GiveRewards(growthTable) ? 1 : 0;
            }
            // RewardsGiven is also 0 when GiveRewards paid out but the battle shows no result
            // screen; both cases skip to the closing states.
            EndState = RewardsGiven != 0 ? 3 : 33;
            break;
        case 3:
            ResultWaitsForInput = 0;
            ResultScreenUp = 1;
            SendHudCommand(43);
            ShowSecondCounters =
                (ReadGameStateWord(StateLayout::Flags8891) & SecondCountersOffFlag) == 0 ? 1 : 0;
            EndState = 4;
            return true;
        case 4:
            // The screen runs with EndFlags at 0. State 32 restores the saved value, so a new path
            // that leaves the screen must pass through it.
            EndSavedFlags = EndFlags;
            EndFlags = 0;
            EndState = 5;
            EndLoop = 0;
            break;
        // This state only ends the frame, which spreads the header commands of state 6 over
        // separate frames.
        case 5:
            EndState = 6;
            return true;
        case 6:
            if (EndLoop == 0)
            {
                SendHudCommand(44);
                ResultHeaderShown = 1;
                TurnAnnounced = 0;
            }
            else
                SendHudCommand(static_cast<std::uint8_t>(44 + std::min<std::uint8_t>(EndLoop, 5)));
            // EndLoop runs from 0 to 5, so commands 44 to 49 go out in turn. The sixth pass leaves
            // for state 7 without ending the frame.
            ++EndLoop;
            if (EndLoop < 6)
                EndState = 5;
            else
            {
                ResultWaitsForInput = 1;
                EndState = 7;
            }
            break;
        case 7:
            if (!confirmed)
                return true;
            ResultWaitsForInput = 0;
            EndState = 8;
            return true;
        case 8:
            ResultWaitsForInput = 1;
            TallyRunning = 1;
            EndState = 9;
            break;
        case 9:
            // The count-up ends either when StepTallies clears TallyRunning or when the player
            // confirms. Both ways reach FinishTallies, so the final figures do not depend on which
            // came first.
            if (TallyRunning != 0 && !confirmed)
            {
                if (Show != nullptr)
                    Show->Cue(PlayEffect, TallySound);
                return true;
            }
            ResultWaitsForInput = 0;
            TallyRunning = 0;
            FinishTallies();
            SendHudCommand(47, 0, 1);
            EndState = 10;
            return true;
        case 10:
            ResultWaitsForInput = 1;
            EndState = 11;
            break;
        case 11:
            if (!confirmed)
                return true;
            ResultWaitsForInput = 0;
            EndState = 12;
            return true;
        case 12:
            PanelShown[1] = 1;
            SendHudCommand(50, 1, 0);
            PanelShown[1] = 0;
            SendHudCommand(51, 1, 0);
            EndMember = 0;
            EndState = 13;
            break;
        // Start of the loop over party members: 13 chooses the member, 14 and 15 show a level
        // rise, 16 to 20 show new entries, and 21 moves on. Empty slots are skipped without
        // spending a frame.
        case 13:
            if (EndMember >= PartySlotCount)
            {
                EndState = 22;
                break;
            }
            if (Slots[EndMember].Character == NoCharacter)
            {
                ++EndMember;
                break;
            }
            // Set before the test because both outcomes continue at 14; only a shown level rise
            // ends the frame here.
            EndState = 14;
            if (levelRose())
            {
                PanelShown[1] = 1;
                SendHudCommand(51, 1, 1);
                SendHudCommand(52, member(), 0);
                LevelUpShown = 1;
                PlayLevelUpSounds();
                ResultWaitsForInput = 0;
                return true;
            }
            break;
        case 14:
            ResultWaitsForInput = 1;
            EndState = 15;
            break;
        case 15:
            // A member without a level rise passes without waiting for a confirm.
            if (levelRose() && !confirmed)
                return true;
            LevelUpShown = 0;
            EndState = 16;
            return true;
        case 16:
            // A member past character 50 (or an empty entry) has no new bits.
            if (newBits(0) == 0 && newBits(1) == 0)
            {
                EndState = 21;
                break;
            }
            // The panel opens unless it is open already; either way the frame ends here.
            EndState = 17;
            if (PanelShown[1] == 0)
            {
                PanelShown[1] = 1;
                SendHudCommand(50, 1, 0);
            }
            return true;
        case 17:
            SendHudCommand(53, member(), 0);
            ResultWaitsForInput = 0;
            EndBit = 0;
            EndSecondPass = 0;
            EndState = 18;
            break;
        case 18:
        {
            // EndBit walks the bits; a shown bit leaves it on the next one.
            const std::uint16_t bits = newBits(EndSecondPass != 0 ? 1 : 0);
            // The search resumes at EndBit, so bits already shown are not visited again. Reaching
            // 16 means the word is used up.
            for (; EndBit < 16; ++EndBit)
                if ((bits & Bit16(EndBit)) != 0)
                    break;
            if (EndBit < 16)
            {
                // The second word's entries are offset by 0x80 to tell them apart: bit 3 is shown
                // as 3 in the first pass and as 131 in the second.
                const std::uint16_t shown =
                    static_cast<std::uint16_t>(EndSecondPass != 0 ? EndBit + 0x80 : EndBit);
                SendHudCommand(54, member(), shown);
                LearnedShown = 1;
                PlayLevelUpSounds();
                // Moves past the bit just shown. Without it state 18 would find the same bit again
                // after the confirm.
                ++EndBit;
                EndState = 19;
                return true;
            }
            if (EndSecondPass == 0)
            {
                // The first word is done, so the search restarts at bit 0 in the second. EndState
                // stays 18 and the loop runs again in the same call.
                EndSecondPass = 1;
                EndBit = 0;
            }
            else
            {
                LearnedShown = 0;
                EndState = 21;
            }
            break;
        }
        case 19:
            ResultWaitsForInput = 1;
            EndState = 20;
            break;
        case 20:
            if (!confirmed)
                return true;
            ResultWaitsForInput = 0;
            EndState = 18;
            break;
        case 21:
            ResultWaitsForInput = 0;
            PanelShown[1] = 0;
            SendHudCommand(51, 1, 0);
            ++EndMember;
            EndState = 13;
            break;
        case 22:
        case 31:
            ResultHeaderShown = 0;
            LevelUpShown = 0;
            LearnedShown = 0;
            // States 22 and 31 clear the same flags but lead to different places: 22 on to the
            // drops, 31 to the end of the screen.
            EndState = EndState == 22 ? 23 : 32;
            return true;
        case 23:
            PanelShown[0] = 1;
            SendHudCommand(50, 0, 0);
            EndState = 24;
            return true;
        case 24:
            PanelShown[2] = 1;
            SendHudCommand(50, 2, 0);
            EndState = 25;
            return true;
        case 25:
            EndState = 26;
            return true;
        case 26:
            // AfterBattle only drew the drops; here they enter the game state. DropSummary is
            // filled before the HUD command that follows.
            CollectDrops();
            SendHudCommand(55);
            DropsShown = 1;
            PlaySoundEffect(DropsSound);
            ResultWaitsForInput = 1;
            EndState = 27;
            break;
        case 27:
            if (!confirmed)
                return true;
            ResultWaitsForInput = 0;
            DropsShown = 0;
            SendHudCommand(51, 0, 0);
            PanelShown[1] = 0;
            SendHudCommand(51, 1, 0);
            PanelShown[2] = 0;
            SendHudCommand(51, 2, 0);
            EndState = 28;
            return true;
        case 28:
        case 29:
        case 30:
        {
            // States 28, 29 and 30 handle panels 0, 1 and 2, one per frame. The increment below
            // then leads from 30 to 31.
            const std::uint8_t panel = static_cast<std::uint8_t>(EndState - 28);
            PanelShown[panel] = 0;
            SendHudCommand(24, 0, panel);
            ++EndState;
            return true;
        }
        case 32:
            EndFlags = EndSavedFlags;
            ResultScreenUp = 0;
            if (Show != nullptr)
                Show->Cue(StopEffects, 0);
            EndState = 33;
            break;
        case 33:
            SendHudCommand(24, 0, 5);
            EndState = 34;
            return true;
        case 34:
            SendHudCommand(24, 0, 4);
            // The frame still counts as running; the next call takes the default case and returns
            // false.
            EndState = 0;
            return true;
        default:
            EndRunning = 0;
            return false;
        }
    }
}

// --- Rewards and the post-battle updates ---------------------------------------------------------------

bool FBattleRulesState::GiveRewards(FByteSpan growthTable)
{
    // Kept first because AfterBattle takes no table argument and its ReadGrowthByte calls pass
    // just an offset.
    GrowthTable = growthTable;
    TotalExperience = 0;
    DefeatedMask = 0;
    std::uint64_t experience = 0;
    std::uint64_t money = 0;
    if (Events.EventEndsBattle == 0)
        for (std::size_t s = FirstEnemySlot; s < BattleSlotCount; ++s)
        {
            const FCombatant& c = Combatants[s];
            const std::size_t enemy = s - FirstEnemySlot;
            // An enemy pays only if it is present, not hidden, has status bit 15 set and did not
            // leave the battle.
            if (SlotPresent[s] == 0 || Slots[s].Hidden != 0 || (c.Status() & DeadBit) == 0 ||
                AiLeftBattle[enemy] != 0)
                continue;
            experience += c.RewardExperience;
            money += c.RewardMoney;
            // Bit i stands for enemy i and lets AfterBattle draw drops for the same enemies that
            // paid. Enemies 0 and 2 give a mask of 5.
            DefeatedMask = static_cast<std::uint8_t>(DefeatedMask | (1u << enemy));
        }
    // The sum is gathered in 64 bits and held to the 32-bit maximum before scaling, so a large
    // total cannot wrap round.
    TotalExperience = ScaleBattleReward(
        static_cast<std::uint32_t>(std::min<std::uint64_t>(experience, 0xFFFFFFFF)), FixSwitches.Balance(0));
    const std::uint32_t paid = ScaleBattleReward(static_cast<std::uint32_t>(money), FixSwitches.Balance(1));
    if (GameState != nullptr)
    {
        // Added in 64 bits and capped: 9,999,900 plus 250 is stored as 9,999,999. MoneyGained
        // below still holds the full 250.
        const std::uint64_t gold = std::uint64_t{GetGold(*GameState)} + paid;
        SetGold(*GameState, static_cast<std::uint32_t>(std::min<std::uint64_t>(gold, MoneyLimit)));
    }
    SetTargetMarker(0);
    MoneyGained = paid;

    // EmptyMember is 255, above both character limits, so the range tests in this file reject an
    // empty entry.
    for (std::uint8_t& m : PartyMembers)
        if (m == NoCharacter)
            m = EmptyMember;
    // Companions are removed after the totals are taken but before AfterBattle, which then no
    // longer counts them as standing. Clearing Slots makes the result screen pass over them too.
    if (FixedCompanions != 0)
    {
        PartyMembers[1] = EmptyMember;
        PartyMembers[2] = EmptyMember;
        Slots[1].Character = NoCharacter;
        Slots[2].Character = NoCharacter;
    }

    AfterBattle();
    // Says whether the result screen is shown, not whether rewards were given; those are already
    // applied.
    return !(Events.NoResultScreen != 0 || (Formation.Flags() & NoScreenFormationFlag) != 0);
}

// Applies what the battle changed, in order: experience, learning, stages, gear technique bits,
// stored party values, drops. Levels are read after SplitExperience, so a change made there counts
// at once. A fault stops the remaining steps.
void FBattleRulesState::AfterBattle()
{
    // A party slot counts as standing while it holds a present member without status A bit 15 (whatever
    // its character: the split faults on one past the records).
    bool anyStanding = false;
    for (std::size_t s = 0; s < PartySlotCount; ++s)
        if (SlotPresent[s] != 0 && PartyMembers[s] != EmptyMember && PartyMembers[s] != NoCharacter &&
            (Combatants[s].Status() & DeadBit) == 0)
            anyStanding = true;
    // With nobody standing the whole update is skipped, drops included.
    if (!anyStanding)
        return;

    SplitExperience();
    if (!HasFault())
        LearnAfterBattle();

    const std::uint16_t flags = ReadGameStateWord(StateLayout::Flags8891);
    // Goes through records 0 to 10, whether or not the character fought. Stages 3 to 5 rise by the
    // growth table; stage 6 rises to 7 above level 49, and only with flag 0x4000 set.
    for (std::uint8_t c = 0; c <= LastRecordCharacter && !HasFault(); ++c)
    {
        const std::uint8_t stage = ReadGameStateByte(PartyRecordOffset(c, PartyStage));
        const std::uint8_t level = ReadGameStateByte(CharacterRecordOffset(c, RecordLevel));
        if (stage >= FirstRisingStage && stage <= LastRisingStage)
        {
            // The column follows the stage: stage 4 reads the second StageLevels byte. A record
            // rises at most one stage per battle, since the stage is read once.
            const std::uint8_t needed = ReadGrowthByte(
                GrowthRowOffset(c, GrowthTableLayout::StageLevels + (stage - FirstRisingStage)));
            // The fault test comes first so that a failed table read cannot raise a stage.
            if (!HasFault() && level >= needed)
                WriteGameStateByte(PartyRecordOffset(c, PartyStage), static_cast<std::uint8_t>(stage + 1));
        }
        else if (stage == StageSix && level > StageSevenLevel && (flags & StageSevenFlag) != 0)
            WriteGameStateByte(PartyRecordOffset(c, PartyStage), StageSix + 1);
    }

    for (std::size_t s = 0; s < PartySlotCount && !HasFault(); ++s)
    {
        const std::uint8_t c = PartyMembers[s];
        if (c > LastRecordCharacter)
            continue;
        const std::uint8_t level = ReadGameStateByte(CharacterRecordOffset(c, RecordLevel));
        std::uint16_t word = ReadGameStateWord(PartyRecordOffset(c, PartyGearTechniqueWord));
        // Bits are only added, so entries the word already holds are kept.
        for (const FLevelBit& entry : LevelBits)
            if (level > entry.Threshold)
                word = static_cast<std::uint16_t>(word | entry.Bit);
        WriteGameStateWord(PartyRecordOffset(c, PartyGearTechniqueWord), word);
    }
    if (HasFault())
        return;

    StorePartyValues();
    if (HasFault())
        return;

    // One present party member with the flag is enough to force drops for every defeated enemy.
    bool forced = false;
    for (std::size_t s = 0; s < PartySlotCount; ++s)
        if (SlotPresent[s] != 0 && (Combatants[s].Char50 & ForcedDropsFlag) != 0)
            forced = true;
    for (std::size_t i = 0; i < EnemySlotCount; ++i)
    {
        // 0 means no drop, and CollectDrops skips it; clearing also removes a value from an
        // earlier battle.
        DropItem[i] = 0;
        if ((DefeatedMask & (1u << i)) == 0)
            continue;
        // RewardBytes: chance 1, chance 2, item 1, item 2, kind 1, kind 2.
        const std::array<std::uint8_t, 6>& reward = Combatants[FirstEnemySlot + i].RewardBytes;
        // The draw is made even when drops are forced, so forcing does not skip a random number.
        // With a chance of 25, remainders 0 to 24 succeed; 0 never does by itself. The second
        // chance gets its own draw and only after the first failed, so an enemy drops one item at
        // most.
        if (DrawRandom() % 100 < reward[0] || forced)
        {
            DropKind[i] = reward[4];
            DropItem[i] = reward[2];
        }
        else if (DrawRandom() % 100 < reward[1])
        {
            DropKind[i] = reward[5];
            DropItem[i] = reward[3];
        }
    }

    // The whole word is replaced, not merged: a nonzero choice byte gives 0xC000, zero gives
    // 0x4000.
    if (ReadGameStateByte(FormByteOffset) == FormByteValue)
        WriteGameStateWord(FormFlagsOffset, static_cast<std::uint16_t>(
                                                ReadGameStateByte(FormChoiceOffset) != 0 ? 0xC000 : 0x4000));
}

// Copies the battle's item counts back to state list 0, matching by item number rather than by
// position. A number the state list lacks is not added.
void FBattleRulesState::StoreItemStocks()
{
    if (GameState == nullptr)
        return;
    const FMutableByteSpan numbers = GetStateSpan(*GameState, 0);
    const FMutableByteSpan counts = GetStateSpanAlt(*GameState, 0);
    // The shorter of the two spans sets the limit, so both can be indexed with the same k.
    const std::size_t slots = std::min(numbers.size(), counts.size());
    for (std::size_t e = 0; e < BattleItemCount; ++e)
    {
        const std::uint8_t number = ItemLists[2][e];
        if (number == 0)
            continue;
        for (std::size_t k = 0; k < slots; ++k)
            if (numbers[k] == number)
                counts[k] = ItemLists[1][e];
    }
}

// Merges equal drops, then adds them to the game state. Two drops of kind 0 item 7 and one of kind
// 3 item 7 become two entries, with counts 2 and 1.
void FBattleRulesState::CollectDrops()
{
    DropSummary.fill({});
    std::size_t entries = 0;
    for (std::size_t i = 0; i < EnemySlotCount; ++i)
    {
        if (DropItem[i] == 0)
            continue;
        FDropEntry* same = nullptr;
        // Kind and item must both match, since the same item number in another kind goes to
        // another list.
        for (std::size_t e = 0; e < entries; ++e)
            if (DropSummary[e].Kind == DropKind[i] && DropSummary[e].Item == DropItem[i])
                same = &DropSummary[e];
        if (same != nullptr)
            ++same->Count;
        else if (entries < DropSummary.size())
            DropSummary[entries++] = {DropKind[i], DropItem[i], 1};
    }
    for (std::size_t e = 0; e < entries && !HasFault(); ++e)
        if (DropSummary[e].Kind < DropKindLists.size())
            AddToStateList(DropKindLists[DropSummary[e].Kind], DropSummary[e].Item, DropSummary[e].Count);
}

// The battle end's own rule: an entry is free while its item byte is 0.
void FBattleRulesState::AddToStateList(std::int32_t list, std::uint8_t item, std::uint8_t count)
{
    if (GameState == nullptr)
        return;
    const FMutableByteSpan items = GetStateSpan(*GameState, list);
    const FMutableByteSpan counts = GetStateSpanAlt(*GameState, list);
    // Items and counts are parallel arrays; unequal lengths would let an item index run outside
    // the counts.
    if (items.empty() || counts.size() != items.size())
    {
        SetFault(EBattleFault::OutsideTable);
        return;
    }
    // The whole list is searched for the item before a free entry is used, so a gap early in the
    // list cannot cause a second entry for it.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k] == item)
        {
            // Summed in 32 bits so the byte cannot wrap before the cap: 98 plus 3 gives 99.
            counts[k] = static_cast<std::uint8_t>(
                std::min<std::uint32_t>(std::uint32_t{counts[k]} + count, MostItems));
            return;
        }
    // With neither a match nor a free entry, the list stays as it is.
    for (std::size_t k = 0; k < items.size(); ++k)
        if (items[k] == 0)
        {
            items[k] = item;
            counts[k] = count;
            return;
        }
}

// --- The experience count-up -----------------------------------------------------------------------------

void FBattleRulesState::FinishTallies()
{
    // Takes the totals from the character records instead of adding the remaining gains, so the
    // result is the same however far StepTallies got. An entry past character 10 keeps its shown
    // figures, but its gains are cleared.
    for (std::size_t m = 0; m < PartySlotCount; ++m)
    {
        const std::uint8_t c = PartyMembers[m];
        if (c <= LastRecordCharacter)
        {
            DisplayBlocks[m].Experience = ReadGameStateLong(CharacterRecordOffset(c, RecordExperience));
            DisplayBlocks[m].SecondExperience =
                ReadGameStateLong(CharacterRecordOffset(c, RecordSecondExperience));
        }
        GainedExperience[m] = 0;
        GainedSecondExperience[m] = 0;
    }
    SendHudCommand(48);
    SendHudCommand(49);
}

// Moves every unfinished counter by one point per call and returns true while the count-up goes
// on. It does nothing before the header is shown or when state 9 is not waiting on it.
bool FBattleRulesState::StepTallies()
{
    if (ResultHeaderShown == 0 || TallyRunning == 0)
        return false;
    bool finished = true;
    for (std::size_t m = 0; m < PartySlotCount; ++m)
    {
        if (GainedExperience[m] != 0)
        {
            ++DisplayBlocks[m].Experience;
            --GainedExperience[m];
        }
        if (GainedSecondExperience[m] != 0)
        {
            ++DisplayBlocks[m].SecondExperience;
            --GainedSecondExperience[m];
        }
        // Member m owns entries 2m and 2m + 1, so member 1 uses 2 and 3.
        TallyDone[2 * m] = GainedExperience[m] == 0 ? 1 : 0;
        TallyDone[2 * m + 1] = GainedSecondExperience[m] == 0 ? 1 : 0;
        // The second counters always step but hold up the end only when shown. With gains of 3 and
        // 5, the count-up ends after 3 calls if they are hidden and after 5 if not.
        if (TallyDone[2 * m] == 0 || (ShowSecondCounters != 0 && TallyDone[2 * m + 1] == 0))
            finished = false;
    }
    // Clearing this lets state 9 go on without a confirm; FinishTallies then settles any hidden
    // remainder.
    if (finished)
        TallyRunning = 0;
    return !finished;
}

// Plays the sounds once per battle end, on the first level rise or learned entry shown.
// BeginBattleEnd clears the flag for the next battle.
void FBattleRulesState::PlayLevelUpSounds()
{
    if (SoundsPlayed != 0)
        return;
    // Set before the listener test, so the chance counts as used even without a show.
    SoundsPlayed = 1;
    if (Show == nullptr)
        return;
    for (const std::uint16_t sound : LevelUpSounds)
        Show->Cue(PlayEffect, sound);
}

} // namespace Varnoth
