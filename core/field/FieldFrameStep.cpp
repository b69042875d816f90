// The session's frame step: the frame's length and pad feed, the phase table, the running frame, the entry
// and pause phases, the requests to the host. The map change's phases are the map change's
// (core/field/FieldMapChange.cpp), the dissolves', the map picture's, the movies' and the menu fade's the
// transitions' (core/field/FieldTransitions.cpp), the requests after the tick their own
// (core/field/FieldRequests.cpp).

#include "core/field/FieldSession.h"

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/input/PadQueue.h"
#include "core/kernel/ConsoleContext.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/sound/FieldSoundLink.h"
#include "core/state/GameClocks.h"
#include "core/state/GameRecord.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace Varnoth
{
namespace
{

// Buttons of the game's pad word by the numbers the field tests. The landed GameButtons names swap the
// two face buttons below, so the field keeps its own numbers: 0x40 runs and keeps the pause from
// starting, 0x800 is Start.
constexpr std::uint16_t RunButtonBit = 0x0040;
constexpr std::uint16_t StartButtonBit = 0x0800;
// L1, R1, Select and Start held together, nothing else.
constexpr std::uint16_t SoftResetChord = 0x090C;
// The input mask while a door pauses the pad: the four d-pad bits off.
constexpr std::uint16_t DoorPauseMask = 0x0FFF;

// The request that stops the game.
constexpr std::uint8_t StopRequestKind = 7;
// The variable word that every running frame sets to 1.
constexpr std::size_t RunningFrameVariable = 40;
// What the entry fade gives the sprite engine's frame value while the kept picture is not copied.
constexpr std::int32_t FadingSpriteValue = -0x40000;
constexpr std::int32_t RunningSpriteValue = 255;
// One frame of the entry's blend: 4.0 in 16.16.
constexpr std::int32_t BlendStep = 0x40000;
constexpr std::int32_t BlendZoomStep = 32;
constexpr std::int32_t BlendZoomLimit = 8896;
// The buttons stay blocked this many samples after an entry that copies the kept picture.
constexpr std::int32_t EntryButtonBlockFrames = 240;
constexpr std::int32_t EntryCopyFadeFrames = 8;
constexpr std::int32_t EntryFadeFrames = 32;
// Where the entry's copy puts the kept picture.
constexpr std::int16_t EntryCopyTargetX = 512;
constexpr std::int16_t EntryCopyTargetY = 0;
// The draw modes of the phases (the field drawing chooses its passes by them).
constexpr std::uint8_t PausedDrawMode = 2;
constexpr std::uint8_t BlendDrawMode = 3;

// The frame length of the current phase in 64 bits: E = ExtraVblanks + 2 for the phases that run at
// the field's frame rate (and for a phase past the table), a fixed count for the others.
std::int64_t PhaseLength(const FFieldSession& session) noexcept
{
    const std::int64_t fieldLength = std::int64_t{session.State.ExtraVblanks} + 2;
    switch (session.Phase)
    {
    case EFieldPhase::EntryBlend:
    case EFieldPhase::PadMissing:
    case EFieldPhase::Paused:
    case EFieldPhase::MapChangeOut:
    case EFieldPhase::PictureIn:
    case EFieldPhase::PictureShown:
    case EFieldPhase::PictureOut:
        return 2;
    case EFieldPhase::MovieStart:
    case EFieldPhase::MenuReturn:
    case EFieldPhase::MenuOut:
        return 1;
    case EFieldPhase::MovieEnd:
        return 5;
    case EFieldPhase::MoviePlaying:
        // PlayMovieEx every other blank, PlayMovie every blank, PlayMovieInScene at the field's rate.
        return session.State.MovieMode == 0 ? 2 : session.State.MovieMode == 1 ? 1 : fieldLength;
    default:
        return fieldLength;
    }
}

// Whether a frame can last that many vertical blanks: at least one, and a count the host's 32 bits hold.
bool IsFrameLength(std::int64_t blanks) noexcept
{
    return blanks >= 1 && blanks <= std::numeric_limits<std::int32_t>::max();
}

// The pad queue's connected flag; a session without a pad queue has no pad to miss.
bool PadConnected(const FFieldSession& session) noexcept
{
    return session.Environment.PadQueue == nullptr || session.Environment.PadQueue->Port1.Connected != 0;
}

// The pad-event counter is the game record's tick counter; without a game record there is none.
void SavePadCount(FFieldSession& session) noexcept
{
    if (session.Environment.GameRecord != nullptr)
        session.SavedPadCount = static_cast<std::uint32_t>(session.Environment.GameRecord->TickCounter);
}

void RestorePadCount(FFieldSession& session) noexcept
{
    if (session.Environment.GameRecord != nullptr)
        session.Environment.GameRecord->TickCounter = static_cast<std::int32_t>(session.SavedPadCount);
}

FPlayTime CurrentClock(const FFieldSession& session) noexcept
{
    return session.Environment.PlayTime != nullptr ? *session.Environment.PlayTime : FPlayTime{};
}

} // namespace

FFixedTransform HostViewTransform(const FFieldHostView& view) noexcept
{
    FFixedTransform transform;
    for (std::size_t row = 0; row < view.Points.size(); ++row)
    {
        const FShortVector& point = view.Points[row];
        transform.Matrix[row * 3] = point.X;
        transform.Matrix[row * 3 + 1] = point.Y;
        transform.Matrix[row * 3 + 2] = point.Z;
    }
    transform.Translation.X = static_cast<std::int32_t>(static_cast<std::uint32_t>(view.Value64));
    transform.Translation.Y = static_cast<std::int32_t>(static_cast<std::uint32_t>(view.Value64 >> 32));
    transform.Translation.Z = static_cast<std::int32_t>(view.Value32);
    return transform;
}

namespace
{

// The tick's lights: the lit actor's transform with the map's built lights; on a map with gears and gear
// models the gears' light search and the screen's light colours; then the gears' return lighting.
void UpdateFieldLights(FFieldSession& session)
{
    FFieldState& state = session.State;
    if (state.Drawing != nullptr && session.Map != nullptr)
    {
        const FLightSetup built = state.Drawing->BuildFieldLights(*session.Map);
        if (const std::optional<FFixedTransform> lit = state.FindLitActorTransform(built.LightMatrix))
        {
            session.LightTransform = *lit;
            session.LightColours = built.ColourMatrix;
            session.LightBackColour = built.BackColour;
            session.LightsValid = true;
        }
    }
    if (state.GearModels != nullptr && state.GearCount != 0)
    {
        const std::vector<FModelLightSlot> slots = state.GearModels->LightSlots();
        if (const std::optional<FFixedTransform> gear = FindGearLightTransform(slots, state.Screen.Light))
            session.LightTransform = *gear;
        FGeometryState colours;
        state.Screen.Light.CopyTo(colours);
        session.LightColours = colours.ColourMatrix;
        session.LightBackColour = colours.BackColour;
        session.ViewValid = true;
        session.LightsValid = true;
    }
    session.RefreshLightView();
}

} // namespace

bool FFieldState::WantsPause() const noexcept
{
    return (PadRepeat & StartButtonBit) != 0 && (PadButtons & RunButtonBit) == 0 && PauseDisabled == 0;
}

std::int32_t FFieldSession::FrameLengthInVblanks() const
{
    const std::int64_t blanks = PhaseLength(*this);
    return IsFrameLength(blanks) ? static_cast<std::int32_t>(blanks) : 1;
}

FOptionalError FFieldSession::StepFrame(std::span<const FPadSample> samples, IFieldDrawSink* frameContext)
{
    if (Phase == EFieldPhase::AwaitHost)
        return FError(DescribeWaitingRequest(Request.Kind));
    const std::int64_t blanks = PhaseLength(*this);
    if (!IsFrameLength(blanks))
        return MakeError("the field's frame lasts ", blanks, " vertical blanks, which no frame can");
    if (samples.size() != static_cast<std::size_t>(blanks))
        return MakeError("the field's frame lasts ", blanks, " vertical blanks, not ", samples.size());

    State.Screen.BeginFrame();
    // The previous frame's drawing has taken the gear models' queued uploads.
    if (State.GearModels != nullptr)
        State.GearModels->ClearPendingUploads();
    // The movie phases feed the pad samples in their own steps.
    if (Phase != EFieldPhase::MovieStart && Phase != EFieldPhase::MoviePlaying &&
        Phase != EFieldPhase::MovieEnd)
        FeedPadSamples(samples);

    FrameContext = frameContext;
    FrameSamples = samples;
    PhaseDrawMode = 0;
    // Each phase step sets again what it draws.
    State.Screen.BlendOn = false;
    State.Screen.PictureOn = false;
    State.Screen.MenuFadeOn = false;

    FOptionalError result;
    switch (Phase)
    {
    case EFieldPhase::EntryFade:
        result = StepEntryFade();
        break;
    case EFieldPhase::EntryBlend:
        result = StepEntryBlend();
        break;
    case EFieldPhase::Running:
        result = ContinueFrame(0);
        break;
    case EFieldPhase::PadMissing:
        result = StepPadMissing();
        break;
    case EFieldPhase::Paused:
        result = StepPaused();
        break;
    case EFieldPhase::MapChangeOut:
        result = StepMapChangeOut();
        break;
    case EFieldPhase::MapChangeIn:
        result = StepMapChangeIn();
        break;
    case EFieldPhase::DissolveOut:
    case EFieldPhase::DissolveHold:
    case EFieldPhase::DissolveIn:
        result = StepDissolve();
        break;
    case EFieldPhase::PictureIn:
    case EFieldPhase::PictureShown:
    case EFieldPhase::PictureOut:
        result = StepMapPicture();
        break;
    case EFieldPhase::MovieLeadA:
    case EFieldPhase::MovieLeadB:
        result = StepMovieLead();
        break;
    case EFieldPhase::MovieStart:
    case EFieldPhase::MovieEnd:
        result = StepMovie();
        break;
    case EFieldPhase::MoviePlaying:
        result = StepMoviePlaying();
        break;
    case EFieldPhase::MenuReturn:
    case EFieldPhase::MenuOut:
        result = StepMenuFade();
        break;
    default:
        // A phase past the table (a save state may bring one) runs no step.
        break;
    }
    FrameContext = nullptr;
    FrameSamples = {};
    return result;
}

FOptionalError FFieldSession::ContinueFrame(std::uint8_t step)
{
    if (step == 4)
        return HandleProgramRequests();
    if (step > 4)
        return ContinueRequests(step);

    if (step == 0)
    {
        // R0: the counter before this frame's pause check; a pad that went missing pauses the field.
        SavePadCount(*this);
        if (!PadConnected(*this))
        {
            SetSoundPaused(true);
            Phase = EFieldPhase::PadMissing;
            PhaseDrawMode = PausedDrawMode;
            return {};
        }
    }
    if (step <= 1)
    {
        // R1: Start pauses; otherwise the pad events counted since the save do not count.
        if (State.WantsPause())
        {
            SetSoundPaused(true);
            Phase = EFieldPhase::Paused;
            PhaseDrawMode = PausedDrawMode;
            return {};
        }
        RestorePadCount(*this);
    }
    if (step <= 2)
    {
        // R2: the tick, unless the player resets the game.
        State.Variables[RunningFrameVariable] = 1;
        if (CheckSoftReset())
            return {};
        if (FOptionalError fault = RunFieldTick(RunningSpriteValue, false))
            return fault;
        if (State.DissolveKind != 0 && StartDissolve())
            return {};
    }
    // R3: the requests end the frame.
    return HandleFieldRequests();
}

FOptionalError FFieldSession::RunFieldTick(std::int32_t spriteValue, bool finish)
{
    if (State.ActorModels != nullptr)
    {
        FSpriteEngine& engine = State.ActorModels->Engine();
        engine.FrameValue = spriteValue;
        engine.FrameFlag = 1;
    }
    const FFieldTickInput input = TakeFrameInput();
    if (FOptionalError fault = State.Tick(input))
        return fault;
    UpdateFieldLights(*this);
    if (State.ActorModels != nullptr)
        if (FOptionalError fault = State.ActorModels->Engine().DescribeFault())
            return fault;
    if (finish)
        return State.CloseTick();
    return {};
}

FFieldTickInput FFieldSession::TakeFrameInput()
{
    const FPadPortEvent event =
        Environment.PadQueue != nullptr ? Environment.PadQueue->TakeMerged() : FPadPortEvent{};
    FFieldTickInput input;
    if (!InputBlocked)
    {
        const std::uint16_t mask = DoorPauseLeft > 0 ? DoorPauseMask : 0xFFFF;
        input.Held = event.Held & mask;
        input.Pressed = event.Pressed & mask;
        input.Repeat = event.Repeat & mask;
        input.StickDirections = event.StickOnly & mask;
        input.StickX = event.StickX;
        input.StickY = event.StickY;
        input.ExtraButtons = event.CameraButtons;
    }
    // The play-time clock's five bytes: frames, seconds, minutes and hours in the word, low byte first.
    const FPlayTime clock = CurrentClock(*this);
    input.Clock = std::uint32_t{clock.Frames} | std::uint32_t{clock.Seconds} << 8 |
                  std::uint32_t{clock.Minutes} << 16 | std::uint32_t{clock.Hours} << 24;
    input.ClockByte = clock.Stopped;
    input.ViewAngle = ViewAngle;
    input.Context = FrameContext;
    return input;
}

void FFieldSession::FeedPadSamples(std::span<const FPadSample> samples)
{
    const FPadSample neutral{}; // the second port: no buttons, sticks at rest
    for (const FPadSample& sample : samples)
    {
        if (Environment.Console != nullptr)
            Environment.Console->FeedPadSample(sample, neutral);
        else
        {
            std::uint32_t eventNumber = 0;
            if (Environment.GameRecord != nullptr)
            {
                std::int32_t& counter = Environment.GameRecord->TickCounter;
                counter = Add32(counter, 1);
                eventNumber = static_cast<std::uint32_t>(counter);
            }
            if (Environment.PadQueue != nullptr)
                Environment.PadQueue->Push(sample, eventNumber, neutral);
            if (Environment.PlayTime != nullptr)
                AdvancePlayTime(*Environment.PlayTime);
        }

        DoorPauseLeft = DoorPauseLeft > 0 ? DoorPauseLeft - 1 : 0;
        if (ButtonBlockFrames > 0)
            --ButtonBlockFrames;
        else if (sample.Buttons == 0)
            InputBlocked = false;
        if (Environment.Vibration != nullptr)
            Environment.Vibration->Tick();
    }
}

bool FFieldSession::CheckSoftReset()
{
    if (Environment.PadQueue == nullptr || Environment.PadQueue->Port1.PreviousHeld != SoftResetChord)
        return false;
    FFieldRequest stop;
    stop.Kind = StopRequestKind;
    PostRequest(stop, 0, 0);
    return true;
}

void FFieldSession::PostRequest(const FFieldRequest& request, std::uint16_t extra, std::uint8_t reason)
{
    Request = request;
    RequestExtra = extra;
    RequestReason = reason;
    Phase = EFieldPhase::AwaitHost;
}

void FFieldSession::SetSoundPaused(bool paused)
{
    if (Environment.SoundPause == nullptr)
        return;
    if (paused)
        Environment.SoundPause->Pause();
    else
        Environment.SoundPause->Resume();
}

std::string FFieldSession::DescribeWaitingRequest(std::uint8_t kind)
{
    return JoinText("the field waits for its request (", std::int32_t{kind}, ") to be taken");
}

FOptionalError FFieldSession::FinishEntry()
{
    if (EntryResumed)
    {
        const FGameState* game = Environment.GameRecord != nullptr ? &Environment.GameRecord->State : nullptr;
        if (FOptionalError fault = State.FinishBattleReturn(game))
            return fault;
    }
    State.Resumed = false;
    if (Environment.PadQueue != nullptr)
        Environment.PadQueue->Clear();
    if (State.SoundPlayer != nullptr)
        State.SoundPlayer->ResumeSong(EntryEffect.Low);
    if (FOptionalError fault = State.StoreLocation(CurrentClock(*this)))
        return fault;

    FFieldScreen& screen = State.Screen;
    if (EntryEffect.Low != 0)
    {
        // The kept picture of the field left is shown at the blend's first level while the buttons wait.
        InputBlocked = EntryEffect.Argument != 0;
        ButtonBlockFrames = EntryEffect.Argument != 0 ? EntryButtonBlockFrames : 0;
        FVramRequest copy;
        copy.Kind = 0;
        copy.X = KeptPictureRect.X;
        copy.Y = KeptPictureRect.Y;
        copy.Width = KeptPictureRect.Width;
        copy.Height = KeptPictureRect.Height;
        copy.TargetX = EntryCopyTargetX;
        copy.TargetY = EntryCopyTargetY;
        copy.Brightness = screen.BlendLevels[0];
        screen.LateRequests.push_back(copy);
        screen.EntryCopyFlag = 1;
    }
    else
        screen.StartFadeIn(EntryFadeFrames);
    State.Entering = true;

    if (EntryEffect.High == 0 || EntryEffect.Low != 0)
    {
        Phase = EFieldPhase::EntryFade;
        PhaseFrames = EntryEffect.Low != 0 ? EntryCopyFadeFrames : EntryFadeFrames;
    }
    else
        StartRunning();
    return {};
}

void FFieldSession::StartRunning()
{
    State.Screen.QueueVramRestore();
    State.Entering = false;
    State.Entered = true;
    if (State.GearModels != nullptr)
        State.GearModels->SetInUse(false);
    Phase = EFieldPhase::Running;
}

FOptionalError FFieldSession::StepEntryFade()
{
    FFieldScreen& screen = State.Screen;
    screen.BlendOn = true;
    const bool copied = EntryEffect.Low != 0;
    if (FOptionalError fault = RunFieldTick(copied ? RunningSpriteValue : FadingSpriteValue, true))
        return fault;
    if (!copied)
    {
        // The back half of the blend (the one the tick's parity does not show) takes the level.
        screen.BlendLevels[static_cast<std::size_t>(~State.FrameParity & 1)] =
            static_cast<std::uint8_t>(ShiftRightArithmetic(BlendLevel, 16));
        BlendLevel =
            static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{BlendLevel} - BlendStep, 0));
        if (screen.BlendZoom < BlendZoomLimit)
            screen.BlendZoom += BlendZoomStep;
    }
    const std::int32_t frames = PhaseFrames;
    PhaseFrames = Sub32(frames, 1);
    if (frames == 1)
        StartRunning();
    return {};
}

FOptionalError FFieldSession::StepEntryBlend()
{
    const std::uint8_t parity = State.FrameParity;
    State.FrameParity = static_cast<std::uint8_t>(parity ^ 1);
    PhaseDrawMode = BlendDrawMode;
    FFieldScreen& screen = State.Screen;
    screen.BlendOn = true;
    screen.BlendLevels[parity & 1U] = static_cast<std::uint8_t>(ShiftRightArithmetic(BlendLevel, 16));
    BlendLevel = Sub32(BlendLevel, BlendStep);
    if (BlendLevel < 0)
        return FinishEntry();
    return {};
}

FOptionalError FFieldSession::StepPadMissing()
{
    PhaseDrawMode = PausedDrawMode;
    State.SetPadInput(TakeFrameInput());
    if (CheckSoftReset() || !PadConnected(*this))
        return {};
    // The pad is back: the frame runs from its pause check.
    SetSoundPaused(false);
    Phase = EFieldPhase::Running;
    PhaseDrawMode = 0;
    return ContinueFrame(1);
}

FOptionalError FFieldSession::StepPaused()
{
    PhaseDrawMode = PausedDrawMode;
    State.SetPadInput(TakeFrameInput());
    if (CheckSoftReset() || (State.PadRepeat & StartButtonBit) == 0)
        return {};
    // Start again: the pad events of the pause do not count, and the frame runs its tick.
    SetSoundPaused(false);
    RestorePadCount(*this);
    Phase = EFieldPhase::Running;
    PhaseDrawMode = 0;
    return ContinueFrame(2);
}

FGearSlotLightingBlock FFieldSession::BuildLightView() const
{
    FGearSlotLightingBlock block;
    if (!ViewValid || !LightsValid)
        return block;
    block.Geometry.Transform = HostViewTransform(LightView);
    block.Geometry.LightMatrix = LightTransform;
    block.Geometry.ColourMatrix = LightColours;
    block.Geometry.BackColour = LightBackColour;
    block.Relight = 1;
    return block;
}

void FFieldSession::RefreshLightView()
{
    State.GearReturnLighting = BuildLightView();
}

} // namespace Varnoth
