// The battle's rules host: its creation, the opening, the waits between logic steps and the phases.

#include "core/battle/BattleEvents.h"
#include "core/battle/BattleEventsArchive.h"
#include "core/battle/BattleRules.h"
#include "core/battle/BattleShow.h"
#include "core/battle/BattleStage.h"
#include "core/state/GameStateBytes.h"

#include <string>

namespace Varnoth
{

namespace
{

// The opening's wave mode of battle kinds 1-4 (index kind - 1).
constexpr std::array<std::uint8_t, 4> WaveModes{0, 2, 3, 1};
// Each opening frame takes one off, and Create runs the first. The 82nd Step therefore finds the
// count at 0 and begins the phases.
constexpr std::int32_t WaveCountdown = 82;
// IntroStep and the shatter's phase once the five set-up frames are done.
constexpr std::int32_t SetUpDone = 5;
// For this kind the show's Prepare 4 gets 0 instead of 1.
constexpr std::uint8_t AmbushKind = 4;

// The event mode holds from the end of the opening until phase 4 switches to the turn mode.
constexpr std::uint8_t InputModeTurn = 1;
constexpr std::uint8_t InputModeEvent = 2;

constexpr std::uint8_t WaitNone = 0;
constexpr std::uint8_t WaitEffect = 1;
constexpr std::uint8_t WaitBeginInput = 2;
constexpr std::uint8_t WaitInput = 3;

// The show's answers; without a show nothing performs, so nothing holds the rules.
bool RunRoutines(IBattleShow* show)
{
    return show == nullptr || show->RunRoutines();
}

bool IsReady(IBattleShow* show)
{
    return show == nullptr || show->IsReady();
}

bool EndFrame(IBattleShow* show)
{
    return show == nullptr || show->EndFrameSlot();
}

bool IsScreenEffectRunning(IBattleShow* show)
{
    // Without a show no effect runs, so a wait goes straight to its input part.
    return show != nullptr && show->IsScreenEffectRunning();
}

bool IsEvenFrame(IBattleShow* show)
{
    return show != nullptr && show->IsEvenFrame();
}

bool HasStopped(IBattleShow* show)
{
    return show != nullptr && show->HasStopped();
}

void Prepare(IBattleShow* show, std::uint8_t kind, std::uint8_t a)
{
    if (show != nullptr)
        show->Prepare(kind, a, 0);
}

// A negative count asks for no extra steps.
std::int32_t ExtraTicks(IBattleShow* show)
{
    return show != nullptr ? show->ExtraTicks() : 0;
}

} // namespace

// Everything that can fail with an error is done before the host is built. A show that stops
// during the first frame is not an error here: the host is still returned, but already in its
// final phase.
TResult<std::unique_ptr<FBattleRules>> FBattleRules::Create(const FBattleSetup& setup,
                                                            const FBattleRulesLinks& links)
{
    // The set-up steps need the battle data, and the scene and the stage come from the disc.
    if (links.BattleData == nullptr)
        return FError("the battle's data is not loaded");
    if (links.Disc == nullptr || links.FileIndex == nullptr)
        return FError("the battle's disc is not open");

    const FBattleFormation formation = CopyFormationRecord(setup.Formation());
    TResult<FBattleSceneFile> scene = ReadBattleScene(*links.Disc, *links.FileIndex, formation.SceneNumber());
    if (!scene)
        return std::move(scene).Error();
    const TResult<FBattleStageLayout> stage =
        ReadBattleStage(*links.Disc, *links.FileIndex, formation.StageNumber());
    if (!stage)
        return stage.Error();

    // Each event takes two entries of the archive (its script and its table): the number is checked
    // against the events, so that an event's table is never read past the archive.
    if ((formation.Flags() & FBattleFormation::EventScriptFlag) != 0)
    {
        // A missing archive counts as no events, so a formation with the event flag then fails.
        // With three scripts, number 2 passes and 3 is refused.
        const std::size_t events = links.EventsArchive != nullptr ? links.EventsArchive->Scripts.size() : 0;
        if (formation.EventScript() >= events)
            return FError("the battle's event script " + std::to_string(formation.EventScript()) +
                          " is past the event archive's");
    }

    auto host = std::make_unique<FBattleRules>(setup, links, std::move(scene).Value(), *stage);
    FBattleRules& rules = *host;
    // The show is given the address of the state inside the heap object, which stays the same when
    // the unique_ptr is returned.
    if (links.Show != nullptr)
        links.Show->SetRulesState(&rules.State);
    rules.State.Reset(formation, rules.Scene.Bytes);
    if (links.GrowthTable != nullptr)
        rules.State.GrowthTable = *links.GrowthTable;
    Prepare(links.Show, 0, rules.BattleKind);

    // The lower bound keeps kind 0 from indexing before the table. Kind 3, for example, takes
    // entry 2, which is mode 3.
    if (rules.BattleKind >= 1 && rules.BattleKind <= WaveModes.size())
    {
        rules.IntroCountdown = WaveCountdown;
        rules.IntroEffect = std::make_unique<FScreenEffectGrid>();
        rules.IntroEffect->Begin(WaveModes[rules.BattleKind - 1]);
    }
    else
    {
        // Without a linked seed the shatter draws from a scratch seed; without the console's arctangent
        // table the cells take a table of zeros (every angle 0), so the opening still runs.
        static const FArctangentTable zeroTable{};
        std::uint32_t scratchSeed = 0;
        rules.IntroGrid = std::make_unique<FScreenShatterGrid>();
        FScreenEffectGrid::Build(*rules.IntroGrid,
                                 links.RandomSeed != nullptr ? *links.RandomSeed : scratchSeed,
                                 links.ArctangentTable != nullptr ? *links.ArctangentTable : zeroTable);
    }

    // The first opening frame runs here, after the show has been told the battle kind and the
    // effect exists.
    rules.RunIntro();
    if (HasStopped(links.Show))
    {
        rules.State.SetFault(EBattleFault::ShowStopped);
        rules.Phase = FinalPhase;
    }
    return host;
}

FBattleRules::FBattleRules(const FBattleSetup& setup, const FBattleRulesLinks& links, FBattleSceneFile scene,
                           const FBattleStageLayout& stage)
    : Links(links), BattleKind(setup.BattleKind()), Scene(std::move(scene)), Stage(stage)
{
    // The state gets its own copies of the links because its methods work without the host. The
    // formation is not set here: Create resets the state with it afterwards.
    State.GameState = links.GameState;
    State.Random = links.RandomSeed;
    State.HostBlock = links.HostBlock;
    State.Show = links.Show;
    State.Program = links.ProgramTables;
    State.ArctangentTable = links.ArctangentTable;
    State.ScriptWords = links.ScriptWords;
    State.CharacterOptionBytes = links.CharacterOptions;
    State.OpeningByte = setup.OpeningByte();
    State.FromHost = setup.FromHost();
    State.FixSwitches = FBattleFixSwitches(setup);
}

void FBattleRules::Step()
{
    // The final phase is not left again; further calls do nothing.
    if (Phase == FinalPhase)
        return;
    // A wait under way goes before any logic, so no phase advances until the wait has ended.
    if (WaitMode != WaitNone)
        RunWait();
    else if (Phase == 0)
        RunIntro();
    else if (ShowReady != 0)
    {
        // If the show's routines are not done, RunPhases is not called this frame, yet a wait
        // begins all the same. A 0 from RunPhases starts no wait, because the battle is then over.
        if (!RunRoutines(State.Show) || RunPhases() != 0)
            StartWait();
    }
    else
        StartWait();

    // The phase test keeps a battle that has just ended, with its result or an earlier fault, from
    // being marked as stopped by the show.
    if (Phase != FinalPhase && HasStopped(State.Show))
    {
        State.SetFault(EBattleFault::ShowStopped);
        Phase = FinalPhase;
    }
}

bool FBattleRules::IsRunning() const noexcept
{
    if (Phase <= 4)
        return true;
    if (Phase <= 7)
        return !State.IsPartyDown();
    return false;
}

std::uint32_t FBattleRules::GetFrameVBlanks() const noexcept
{
    return Phase == 0 ? 2 : 1;
}

const FScreenShatterGrid* FBattleRules::GetIntroGrid() const noexcept
{
    return Phase == 0 ? IntroGrid.get() : nullptr;
}

const FScreenEffectGrid* FBattleRules::GetIntroEffect() const noexcept
{
    return Phase == 0 ? IntroEffect.get() : nullptr;
}

std::int32_t FBattleRules::GetIntroFrame() const noexcept
{
    // Unlike the two getters above, this one does not look at the phase and still answers after
    // the opening.
    return IntroGrid != nullptr ? IntroGrid->Frame : IntroFrame;
}

void FBattleRules::RunIntro()
{
    // 0 means that no set-up step falls on this frame.
    std::int32_t setUpStep = 0;
    if (IntroGrid != nullptr)
    {
        // The shatter has to have both run out its timer and reached the last set-up phase, so the
        // phases cannot begin with combatants half set up.
        if (IntroGrid->Timer == 0 && IntroGrid->Phase == SetUpDone)
        {
            BeginPhases();
            return;
        }
        setUpStep = FScreenEffectGrid::StepCells(*IntroGrid);
    }
    else if (IntroEffect != nullptr)
    {
        // IntroStep gives set-up steps 1, 2, 3 and 4 on the first four frames and then rests at 5,
        // while the countdown goes on alone.
        if (IntroCountdown == 0 && IntroStep == SetUpDone)
        {
            BeginPhases();
            return;
        }
        if (IntroCountdown > 0)
            --IntroCountdown;
        // The parity goes 1, 0, 1 and so on, starting with 1 on the first frame.
        IntroParity = 1 - IntroParity;
        IntroEffect->Step(IntroParity);
        if (IntroStep < SetUpDone)
            setUpStep = IntroStep++;
    }
    else
    {
        // A host without an opening effect has nothing to show: the phases begin at once.
        BeginPhases();
        return;
    }
    // The frame that hands over to the phases returns earlier and is not counted.
    ++IntroFrame;

    // Step 2 only copies the stage into the state. Steps 1, 3 and 4 become the state's set-up
    // steps 0, 1 and 2, so the stage is in place before its step 1.
    if (setUpStep == 2)
        State.Stage = Stage;
    else if (setUpStep == 1 || setUpStep == 3 || setUpStep == 4)
    {
        if (Links.BattleData != nullptr)
            State.SetUpStep(static_cast<std::uint8_t>(setUpStep == 1 ? 0 : setUpStep - 2), *Links.BattleData,
                            Scene, PartyContext());
    }

    // A fault goes before the stop chord, so StopRequested is set only by the player. The whole
    // button word must match: one more button held does not stop the battle.
    if (State.HasFault())
        Phase = FinalPhase;
    else if (Links.PadButtons != nullptr && *Links.PadButtons == StopChord)
    {
        StopRequested = 1;
        Phase = FinalPhase;
    }
}

void FBattleRules::BeginPhases()
{
    Prepare(State.Show, 1, 0);
    State.PrepareOpening();
    State.Flow.InputMode = InputModeEvent;
    State.ClockRunning = 1;
    // Sent after PrepareOpening because it passes on the state's event flag.
    Prepare(State.Show, 2, State.HasEventScript != 0 ? 1 : 0);
    // Set before StartWait, which may itself move to the final phase on the stop chord; set
    // afterwards, it would undo that stop.
    Phase = 1;
    StartWait();
}

std::uint8_t FBattleRules::RunPhases()
{
    FBattleRulesState& s = State;
    // Runs phase after phase until one needs a frame. With a ready show and no event script, the
    // first call goes from phase 1 through 5 and begins a turn before it returns 1.
    while (!s.HasFault())
    {
        switch (Phase)
        {
        case 1:
            Prepare(s.Show, 3, 0);
            Phase = 2;
            break;
        case 2:
            // The phase stays at 2 until the show is ready, and Prepare 3 is not sent again
            // because phase 1 has been left.
            if (!IsReady(s.Show))
                return 1;
            Prepare(s.Show, 4, BattleKind != AmbushKind ? 1 : 0);
            if (s.HasEventScript != 0)
                LoadBattleEvent(s.Formation.EventScript());
            Phase = 3;
            break;
        case 3:
            if (s.HasEventScript != 0)
            {
                // While the event still has steps to make, phase 3 is kept and resumed after the
                // wait. Once it is through, one more pass is requested, which phase 4 steps.
                if (StepBattleEvents(s))
                    return 1;
                RequestBattleEventPass(s);
            }
            Phase = 4;
            break;
        case 4:
            if (s.HasEventScript != 0 && StepBattleEvents(s))
                return 1;
            // If the event has already ended the battle, the input stays in event mode and phase 5
            // goes straight on to the end.
            if (s.Events.EventEndsBattle == 0)
                s.Flow.InputMode = InputModeTurn;
            s.BeginBattleFixups();
            for (std::size_t k = 0; k < PartySlotCount; ++k)
            {
                const std::uint8_t character = s.PartyMembers[k];
                // Only taken seats are read; an empty one keeps the position it had.
                if (character != NoCharacter)
                    s.PartyPositions[k] = {s.ReadGameStateWord(PartyRecordOffset(character, 0)),
                                           s.ReadGameStateWord(PartyRecordOffset(character, 2))};
            }
            Phase = 5;
            break;
        case 5:
            // Tested before the show's readiness, so a decided battle does not wait for the show,
            // and phase 7 runs in the same call.
            if (s.EndFlags != 0 || s.Events.EventEndsBattle != 0)
            {
                s.PrepareBattleEnd();
                Phase = 7;
                break;
            }
            if (!IsReady(s.Show))
                return 1;
            if (s.AiRequest != 0)
                s.SetFault(EBattleFault::AiRequestSet);
            else
            {
                s.ChooseNextActor();
                if (!s.HasFault())
                {
                    s.BeginTurn(0);
                    // If the turn does not keep running, the phase stays at 5 and the next actor
                    // is chosen after the wait.
                    if (s.TurnRunning != 0)
                        Phase = 6;
                }
            }
            // This break leaves only the switch. The loop condition then sees the fault and falls
            // through to the final phase, where returning 1 would have started another wait.
            if (s.HasFault())
                break;
            return 1;
        case 6:
            // A finished turn goes back to phase 5, which tests the end flags again before it
            // picks another actor.
            if (!s.ContinueTurn(s.Flow.FlowChoice) && !s.HasFault())
                Phase = 5;
            if (s.HasFault())
                break;
            return 1;
        case 7:
            // BeginBattleEnd is called once, when the end events are through, and a wait still
            // separates it from phase 8.
            if (!s.RunEndEvents())
            {
                s.BeginBattleEnd();
                Phase = 8;
            }
            if (s.HasFault())
                break;
            return 1;
        case 8:
            if (s.RunBattleEnd(s.GrowthTable, s.ReadGameStateByte(0)))
            {
                if (s.HasFault())
                    break;
                return 1;
            }
            if (s.HasFault())
                break;
            // Moved on before the even-frame test, so a wait here resumes at the result and does
            // not repeat the battle end. Without a show there is no such wait.
            Phase = 9;
            if (IsEvenFrame(s.Show))
                return 1;
            break;
        case 9:
            Result = s.MakeBattleResult();
            // Set nowhere else in the phases, so it stays 0 after a fault or a stop and tells the
            // host that Result holds nothing.
            ResultTaken = 1;
            Phase = FinalPhase;
            return 0;
        default:
            return 0;
        }
    }
    // A fault (on entry or from a phase) ends the battle without a result.
    Phase = FinalPhase;
    return 0;
}

void FBattleRules::StartWait()
{
    // Tested before the show steps, so a stopped battle draws no further frame.
    if (Links.PadButtons != nullptr && *Links.PadButtons == StopChord)
    {
        StopRequested = 1;
        Phase = FinalPhase;
        return;
    }
    if (State.Show != nullptr)
        State.Show->StepFrame(0, 0, 0);
    // Asked after the show's frame has been stepped; it is how many additional input frames this
    // wait will run.
    WaitCount = ExtraTicks(State.Show);
    if (IsScreenEffectRunning(State.Show))
        WaitMode = WaitEffect;
    else
    {
        WaitMode = WaitBeginInput;
        // Without an effect the input begins in the same frame. If it finishes at once and no
        // extra ticks are due, the wait is already over and the next Step makes a logic step.
        RunWait();
    }
}

void FBattleRules::RunWait()
{
    switch (WaitMode)
    {
    case WaitEffect:
        if (State.Show != nullptr)
            State.Show->StepScreenEffect();
        // The effect gets one step per call. In the call that ends it, control falls through and
        // the input begins without losing a frame.
        if (IsScreenEffectRunning(State.Show))
            return;
        [[fallthrough]];
    case WaitBeginInput:
        // False means the input is still open: the mode is then parked on WaitInput and later
        // calls resume it until it is done.
        if (!InputWait.Begin(*this))
        {
            WaitMode = WaitInput;
            return;
        }
        break;
    case WaitInput:
        if (!InputWait.Resume(*this))
            return;
        break;
    default:
        WaitMode = WaitNone;
        return;
    }

    // Runs the extra ticks within one call as long as the input keeps finishing. With WaitCount 2
    // that is two StepFrame calls and then the end of the wait.
    for (;;)
    {
        if (WaitCount < 1)
        {
            WaitMode = WaitNone;
            // When the show cannot end its frame, ShowReady is 0 and the next Step starts another
            // wait instead of a logic step.
            ShowReady = EndFrame(State.Show) ? 1 : 0;
            return;
        }
        // Counted before the step, so a tick that is parked and later resumed is not run a second
        // time.
        --WaitCount;
        if (!InputWait.StepFrame(*this))
        {
            WaitMode = WaitInput;
            return;
        }
    }
}

void FBattleRules::LoadBattleEvent(std::uint32_t n)
{
    // The story documents' rebuild of the message table is not made yet: the archive's table is always
    // used and EventMessages stays empty.
    const FBattleEventsArchive* archive = Links.EventsArchive;
    FByteSpan script;
    FByteSpan messages;
    const FOverriddenTable* override = nullptr;
    std::uint8_t textVariant = 0;
    if (archive != nullptr)
    {
        // The three lists are checked separately, as they may differ in length; whatever is
        // missing stays empty or null.
        if (n < archive->Scripts.size())
            script = archive->Scripts[n];
        if (n < archive->Messages.size())
            messages = archive->Messages[n];
        // The first test is for the index, the second for an entry that holds a table. The pointer
        // leads into the archive; nothing is copied here.
        if (n < archive->MessageOverrides.size() && archive->MessageOverrides[n])
            override = &*archive->MessageOverrides[n];
        textVariant = archive->TextVariant;
    }
    StartBattleEvents(State, script, messages, textVariant, override);
}

} // namespace Varnoth
