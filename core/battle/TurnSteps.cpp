// A combatant's turn: its start, the thirty numbered steps with their four-deep return stack, and the
// waits for the show, the battle events and the player between them.
//
// Every step either yields (the turn goes on at the next frame), moves on to another step in the same
// run, or ends the turn. The only loop that moves on without yielding is the counter round (steps 6-8),
// which walks the eight enemies once; everything else reaches a yielding step or the turn's end within a
// few steps, so a run always ends.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleRulesState.h"

namespace Varnoth
{

namespace
{

// The value a step leaves in the yield variable. Yield leaves the run loop with TurnStep already
// naming where the next frame resumes, so a step that yields sets its successor first unless it
// wants to be run again.
constexpr bool Yield = true;
constexpr bool MoveOn = false;

constexpr std::size_t ReturnStackDepth = 4;
constexpr std::uint8_t FirstEnemy = static_cast<std::uint8_t>(FirstEnemySlot);
constexpr std::uint8_t NoChoice = 8; // the frame's choice when the player pressed nothing

// The steps that the helpers and the table name.
namespace Step
{
// BeginTurn starts from this value and Finish leaves it behind. It has no case of its own in
// RunTurnSteps, so running it ends the turn.
inline constexpr std::uint8_t None = 0;
inline constexpr std::uint8_t RunFlow = 1;
inline constexpr std::uint8_t MemberDone = 2;
inline constexpr std::uint8_t ClearAfterAction = 3;
inline constexpr std::uint8_t EventsAfterAction = 4;
inline constexpr std::uint8_t StartCounters = 5;
inline constexpr std::uint8_t NextCounter = 6;
inline constexpr std::uint8_t EventsAfterCounter = 7;
inline constexpr std::uint8_t CounterDone = 8;
inline constexpr std::uint8_t ClearAfterEnemy = 9;
inline constexpr std::uint8_t EnemyMessage = 10;
inline constexpr std::uint8_t ClearAfterMessage = 11;
inline constexpr std::uint8_t EventsAfterEnemy = 12;
inline constexpr std::uint8_t ShowChanges = 13;
inline constexpr std::uint8_t StartPlayback = 14;
inline constexpr std::uint8_t TurnEndEffects = 15;
inline constexpr std::uint8_t CheckAgain = 16;
inline constexpr std::uint8_t EndPlayback = 17;
inline constexpr std::uint8_t Finish = 18;
inline constexpr std::uint8_t MessagePause = 19;
inline constexpr std::uint8_t MessageHold = 20;
inline constexpr std::uint8_t AfterMessage = 21;
inline constexpr std::uint8_t BeginEnemy = 22;
inline constexpr std::uint8_t EnemyPlayback = 23;
inline constexpr std::uint8_t EnemyCommands = 24;
inline constexpr std::uint8_t WaitAnnounced = 25;
inline constexpr std::uint8_t WaitEvents = 26;
inline constexpr std::uint8_t HudFrame = 27;
inline constexpr std::uint8_t AfterHudFrame = 28;
inline constexpr std::uint8_t WaitShow = 29;
} // namespace Step

// Turn events for the show.
namespace TurnEvent
{
inline constexpr std::uint8_t ShowMessage = 0;
inline constexpr std::uint8_t HoldMessage = 1;
inline constexpr std::uint8_t ClearHud = 2;
inline constexpr std::uint8_t StartPlayback = 3;
inline constexpr std::uint8_t EndPlayback = 4;
} // namespace TurnEvent

// HUD commands of the turn.
constexpr std::uint8_t HudMemberDone = 3;
constexpr std::uint8_t HudMemberTurn = 37;

// The pause yields on counts 3, 2 and 1, and on the fourth visit, at 0, it sends the hold event.
constexpr std::uint8_t MessagePauseFrames = 3;
// The hold tests the count before it is lowered, so without a press 58 visits keep waiting (59
// down to 2) and the 59th, which finds 1, closes the message.
constexpr std::uint8_t MessageHoldFrames = 59;

// Two separate bits, 0x2000 and 0x0080, and either one is enough to stop the combatant. The 0x2000
// here belongs to word A and is unrelated to ActsOnItsOwn, which has the same value in word B.
constexpr std::uint16_t CannotActA = 0x2080;   // a timed stop or stopped, in status word A
constexpr std::uint16_t CannotActB = 0x1000;   // in status word B
constexpr std::uint16_t ActsOnItsOwn = 0x2000; // in status word B
constexpr std::uint8_t HiddenBit = 0x80;
constexpr std::uint16_t NoActionMessage = 0x0400; // in Char52

constexpr std::uint64_t TurnCounterOffset = 2; // the game state's 16-bit count of the party's turns

// Without a show the event is dropped. WaitShow treats a missing show as one that is not
// performing, so the turn still runs to its end.
void SendTurnEvent(FBattleRulesState& state, std::uint8_t kind, std::uint16_t value)
{
    if (state.Show != nullptr)
        state.Show->Notify(kind, value);
}

bool CannotAct(const FCombatant& c) noexcept
{
    return (c.Status() & CannotActA) != 0 || (c.StatusB() & CannotActB) != 0;
}

// A message is waiting and no slot the action hit blocks it.
bool MessageToShow(const FBattleRulesState& state) noexcept
{
    // Both masks hold one bit per battle slot, and a single shared bit suppresses the message: a
    // block mask of 0x0010 with targets 0x0018 shares 0x0010, so nothing is shown. An empty
    // TargetMask blocks nothing.
    return state.PendingMessage != 0 && (state.MessageBlockMask & state.TargetMask) == 0;
}

// Copies the flags and leaves the source set. ShowChanges publishes the action's changes,
// TurnEndEffects then clears the source, and CheckAgain publishes what was marked after that, so
// the two sets are shown apart.
void ShowChangedMembers(FBattleRulesState& state) noexcept
{
    for (std::size_t m = 0; m < PartySlotCount; ++m)
        state.MemberChangedShown[m] = state.MemberChanged[m];
}

void ClearChangedMembers(FBattleRulesState& state) noexcept
{
    for (std::size_t m = 0; m < PartySlotCount; ++m)
        state.MemberChanged[m] = 0;
}

} // namespace

// ActingSlot comes in counted from one and is made zero-based here: 3 becomes slot 2, and 0 means
// nobody acts, which leaves TurnRunning at 0. A party member enters the steps at RunFlow,
// MemberDone or ClearAfterAction, an enemy at BeginEnemy or the HUD clear. Except when a member's
// flow has to wait, the first steps run within this call.
void FBattleRulesState::BeginTurn(std::uint8_t argument)
{
    TurnArg = argument;
    TurnStep = Step::None;
    TurnLoop = 0;
    TurnCountdown = 0;
    TurnReturns.fill(0);
    TurnReturnDepth = 0;
    TurnSlot = 0;
    TurnRunning = 0;
    PartyTurn = 0;
    TurnStartMarker = 1;
    PendingMessage = 0;

    if (ActingSlot == 0)
        return;
    ResetTurnTotals();
    ClearChangedMembers(*this);
    --ActingSlot;
    // The clock stands still for the whole turn; Finish starts it again.
    ClockRunning = 0;
    const std::uint8_t slot = ActingSlot;
    // The slot has to be checked before it indexes Combatants and Slots below. TurnRunning is
    // still 0 here, so the refused turn cannot be continued.
    if (slot >= BattleSlotCount)
    {
        SetFault(EBattleFault::BadSlot);
        return;
    }

    TargetMask = 0;
    PerformanceCount = 0;
    TurnAnnounced = 0;
    CounterWords.fill(0);
    CountDownStatus(slot);
    TurnRunning = 1;
    if (HasFault())
    {
        TurnRunning = 0;
        return;
    }

    const FCombatant& c = Combatants[slot];
    if (slot < PartySlotCount)
    {
        EnemyHit.fill(0);
        PartyTurn = 1;
        SendHudCommand(HudMemberTurn, slot, 1);
        // A member who cannot act skips MemberDone, so the turn is not counted and no
        // HudMemberDone is sent, but the events and the enemies' counter round still follow.
        // PendingMessage was zeroed above, so a message found here was left by the calls since
        // then.
        if (CannotAct(c))
        {
            if (MessageToShow(*this))
                ShowMessageThen(Step::ClearAfterAction);
            else
                TurnStep = Step::ClearAfterAction;
        }
        else
        {
            const EBattleFlowTask kind = (c.StatusB() & ActsOnItsOwn) != 0 ? EBattleFlowTask::AutoAction
                                                                           : EBattleFlowTask::MemberCommand;
            StartMemberFlow(slot, static_cast<std::uint8_t>(kind));
            if (HasFault())
            {
                TurnRunning = 0;
                return;
            }
            // Returns without running the steps, because RunFlow needs the player's choice and
            // ContinueTurn is what stores it. A flow that is already finished goes straight on to
            // MemberDone.
            if (Flow.FlowDepth != 0)
            {
                // The flow waits for a later frame.
                TurnStep = Step::RunFlow;
                return;
            }
            TurnStep = Step::MemberDone;
        }
    }
    else
    {
        if (argument == 0)
            RunEnemyActionScript(slot);
        if (HasFault())
        {
            TurnRunning = 0;
            return;
        }
        // The show looks up the message the AI left for the slot it is given.
        if ((Slots[slot].Hidden & HiddenBit) == 0 && (c.Char52 & NoActionMessage) == 0 && Show != nullptr)
            Show->ShowBattleMessage(slot);
        // An enemy that cannot act clears the HUD and joins its path at the events, passing over
        // its playback, its AI commands and the message check.
        if (CannotAct(c))
            ClearHudThen(Step::EventsAfterEnemy);
        else
        {
            TurnSlot = slot;
            // The return step is pushed before the enemy's steps begin. The stack then goes from 9
            // to 9, 24 while the show plays; WaitShow pops 24, the commands run, and WaitAnnounced
            // pops 9.
            if (PushTurnStep(Step::ClearAfterEnemy))
                TurnStep = Step::BeginEnemy;
        }
    }
    RunTurnSteps();
}

// Called once a frame with that frame's choice, which is stored before the run because RunFlow and
// MessageHold read it from Flow. The result is true while the turn still needs further frames; a
// turn that has ended or faulted gives false.
bool FBattleRulesState::ContinueTurn(std::uint8_t choice)
{
    if (TurnRunning == 0 || HasFault())
        return false;
    Flow.FlowChoice = choice;
    RunTurnSteps();
    return TurnRunning != 0 && !HasFault();
}

// Stores the step that a later pop returns to. On a full stack it raises the fault and returns
// false; callers then leave TurnStep as it is, and the fault stops the run loop.
bool FBattleRulesState::PushTurnStep(std::uint8_t next)
{
    if (TurnReturnDepth >= ReturnStackDepth)
    {
        SetFault(EBattleFault::StackOrRange);
        return false;
    }
    TurnReturns[TurnReturnDepth] = next;
    ++TurnReturnDepth;
    return true;
}

// Goes through MessagePause, MessageHold and AfterMessage, which pops next. Both waits count in
// the one TurnCountdown, so it is loaded here for the pause and again when the hold begins.
void FBattleRulesState::ShowMessageThen(std::uint8_t next)
{
    SendTurnEvent(*this, TurnEvent::ShowMessage, PendingMessage);
    TurnCountdown = MessagePauseFrames;
    if (PushTurnStep(next))
        TurnStep = Step::MessagePause;
}

// Without an event script this costs no frame and pushes nothing. Otherwise a pass is requested
// first, and WaitEvents steps it until it reports that it is done, then pops next.
void FBattleRulesState::RunEventsThen(std::uint8_t next)
{
    if (HasEventScript == 0)
    {
        TurnStep = next;
        return;
    }
    RequestBattleEventPass(*this);
    if (PushTurnStep(next))
        TurnStep = Step::WaitEvents;
}

// Costs one frame: HudFrame yields with AfterHudFrame set, and that step pops next on the
// following run.
void FBattleRulesState::ClearHudThen(std::uint8_t next)
{
    SendTurnEvent(*this, TurnEvent::ClearHud, 0);
    if (PushTurnStep(next))
        TurnStep = Step::HudFrame;
}

// All progress is kept in members (step, countdown, loop index and return stack), so a run can
// stop at a yield and resume in a later call.
void FBattleRulesState::RunTurnSteps()
{
    // Goes to the step on top of the return stack. An empty stack has nothing to return to: the turn is
    // taken as over. A depth past the stack's four entries is a number out of range.
    const auto pop = [this]() -> bool
    {
        if (TurnReturnDepth > ReturnStackDepth)
        {
            SetFault(EBattleFault::StackOrRange);
            return MoveOn;
        }
        if (TurnReturnDepth == 0)
        {
            TurnRunning = 0;
            return MoveOn;
        }
        // The depth counts the entries, so it is lowered before the read: at depth 2 the top entry
        // is index 1.
        --TurnReturnDepth;
        TurnStep = TurnReturns[TurnReturnDepth];
        return MoveOn;
    };
    const auto messageCheck = [this](std::uint8_t next)
    {
        if (MessageToShow(*this))
            ShowMessageThen(next);
        else
            TurnStep = next;
    };

    while (TurnRunning != 0 && !HasFault())
    {
        const std::uint8_t actor = ActingSlot;
        bool yield = MoveOn;
        switch (TurnStep)
        {
        case Step::RunFlow:
            // True means the flow is still waiting. TurnStep is left unchanged, so the next frame
            // calls it again with a new choice.
            if (RunFlowTasksWithChoice(Flow.FlowChoice))
                yield = Yield;
            else
                TurnStep = Step::MemberDone;
            break;
        case Step::MemberDone:
            if (CountedTurn != 0)
            {
                const std::uint16_t turns = ReadGameStateWord(TurnCounterOffset);
                // The counter is 16 bits wide and wraps from 65535 to 0.
                WriteGameStateWord(TurnCounterOffset, static_cast<std::uint16_t>(turns + 1));
            }
            SendHudCommand(HudMemberDone, actor);
            SetTargetMarker(0);
            messageCheck(Step::ClearAfterAction);
            break;
        case Step::ClearAfterAction:
            ClearHudThen(Step::EventsAfterAction);
            break;
        case Step::EventsAfterAction:
            RunEventsThen(Step::StartCounters);
            break;
        case Step::StartCounters:
            // Enemy e has bit e + FirstEnemy in TargetMask. Flags are only set here; BeginTurn
            // cleared them at the start of the member's turn.
            for (std::uint8_t e = 0; e < EnemySlotCount; ++e)
                if ((TargetMask & (1u << (e + FirstEnemy))) != 0)
                    EnemyHit[e] = 1;
            SaveActingSlot();
            TurnLoop = 0;
            TurnStep = Step::NextCounter;
            break;
        case Step::NextCounter:
        {
            // TurnLoop stays on the enemy that takes its counter turn; step 8 moves past it.
            bool found = false;
            // Resumes at TurnLoop instead of 0. If enemy 2 counters, CounterDone makes it 3 and
            // the search goes on with enemies 3 to 7. Without that increment the same enemy would
            // be asked again.
            for (; TurnLoop < EnemySlotCount; ++TurnLoop)
            {
                found = RunEnemyCounterScript(TurnLoop);
                if (found || HasFault())
                    break;
            }
            if (HasFault())
                break;
            if (!found)
            {
                // The closing steps use ActingSlot as the turn's actor, so it is restored before
                // they run.
                RestoreActingSlot();
                TurnStep = Step::ShowChanges;
                break;
            }
            // A message closed earlier in the turn leaves this at 1, which would let WaitAnnounced
            // pass at once for the new counter turn.
            TurnAnnounced = 0;
            TurnSlot = static_cast<std::uint8_t>(TurnLoop + FirstEnemy);
            if (PushTurnStep(Step::EventsAfterCounter))
                TurnStep = Step::BeginEnemy;
            break;
        }
        case Step::EventsAfterCounter:
            RunEventsThen(Step::CounterDone);
            break;
        case Step::CounterDone:
            ++TurnLoop;
            TurnStep = Step::NextCounter;
            break;
        case Step::ClearAfterEnemy:
            ClearHudThen(Step::EnemyMessage);
            break;
        case Step::EnemyMessage:
            messageCheck(Step::ClearAfterMessage);
            break;
        case Step::ClearAfterMessage:
            ClearHudThen(Step::EventsAfterEnemy);
            break;
        case Step::EventsAfterEnemy:
            RunEventsThen(Step::ShowChanges);
            break;
        case Step::ShowChanges:
            ShowChangedMembers(*this);
            TurnStep = Step::StartPlayback;
            yield = Yield;
            break;
        case Step::StartPlayback:
            RestartMarkedClocks();
            PartyTurn = 0;
            SendHudCommand(HudMemberTurn, actor, 0);
            for (std::uint8_t s = 0; s < BattleSlotCount; ++s)
                AimAtDefaultTarget(s);
            // The next slot is worked out before the call, so NextInTurnOrder runs even when there
            // is no show to receive the event.
            SendTurnEvent(*this, TurnEvent::StartPlayback, NextInTurnOrder(actor));
            if (PushTurnStep(Step::TurnEndEffects))
                TurnStep = Step::WaitShow;
            break;
        case Step::TurnEndEffects:
            // Cleared before the turn-end effects, so that members they mark are not mixed with
            // those already shown. The effects are skipped once EndFlags is non-zero, which is
            // read after PrepareOpening.
            ClearChangedMembers(*this);
            PrepareOpening();
            if (EndFlags == 0)
                ApplyTurnEndEffects(actor);
            if (PushTurnStep(Step::CheckAgain))
                TurnStep = Step::WaitShow;
            break;
        case Step::CheckAgain:
            PrepareOpening();
            ShowChangedMembers(*this);
            TurnStep = Step::EndPlayback;
            yield = Yield;
            break;
        case Step::EndPlayback:
            SendTurnEvent(*this, TurnEvent::EndPlayback, 0);
            if (PushTurnStep(Step::Finish))
                TurnStep = Step::WaitShow;
            break;
        case Step::Finish:
            RearmActorWait();
            ClockRunning = 1;
            TurnStep = Step::None;
            TurnRunning = 0;
            break;
        case Step::MessagePause:
            if (TurnCountdown > 0)
            {
                --TurnCountdown;
                yield = Yield;
                break;
            }
            SendTurnEvent(*this, TurnEvent::HoldMessage, 1);
            // Zero while the message is held and 1 once it has closed.
            TurnAnnounced = 0;
            TurnCountdown = MessageHoldFrames;
            TurnStep = Step::MessageHold;
            yield = Yield;
            break;
        case Step::MessageHold:
            // The window stays until a press, or until the hold's frames have run out.
            if (Flow.FlowChoice == NoChoice)
            {
                const std::uint8_t left = TurnCountdown--;
                if (left != 1)
                {
                    yield = Yield;
                    break;
                }
            }
            TurnAnnounced = 1;
            SendTurnEvent(*this, TurnEvent::HoldMessage, 0);
            TurnStep = Step::AfterMessage;
            yield = Yield;
            break;
        case Step::AfterMessage:
        case Step::AfterHudFrame:
            yield = pop();
            break;
        case Step::BeginEnemy:
            BeginEnemyTurn(TurnSlot);
            TurnStep = Step::EnemyPlayback;
            yield = Yield;
            break;
        case Step::EnemyPlayback:
            NextInTurnOrderForShow(TurnSlot);
            if (PushTurnStep(Step::EnemyCommands))
                TurnStep = Step::WaitShow;
            break;
        case Step::EnemyCommands:
            CarryOutAiCommands(TurnSlot);
            TurnStep = Step::WaitAnnounced;
            break;
        case Step::WaitAnnounced:
            yield = TurnAnnounced == 0 ? Yield : pop();
            break;
        case Step::WaitEvents:
            // A true result means that events remain, so the step yields and is called again next
            // frame; the script advances one call per frame.
            yield = StepBattleEvents(*this) ? Yield : pop();
            break;
        case Step::HudFrame:
            TurnStep = Step::AfterHudFrame;
            yield = Yield;
            break;
        case Step::WaitShow:
            yield = Show != nullptr && Show->IsPerforming() ? Yield : pop();
            break;
        default:
            // Step 0 and any step past the table end the turn.
            TurnRunning = 0;
            break;
        }
        // This stands outside the switch, so it leaves the while loop; the breaks in the cases
        // above only end their step.
        if (yield)
            break;
    }
    // A fault raised inside a step ends the turn here, whatever step it had reached.
    if (HasFault())
        TurnRunning = 0;
}

} // namespace Varnoth
