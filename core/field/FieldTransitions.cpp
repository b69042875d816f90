// The transitions that interrupt the running field: the scripts' dissolves, the map picture the player
// calls up with Select, the movies and the fade out to the in-game menu and back. Each runs as a group of
// the session's phases (dissolves 7 to 9, the map picture 10 to 12, movies 13 to 17, the menu fade 19 and
// 18) and ends by putting the session back in the running phase and going on with the frame where the
// running frame would have gone on.

#include "core/field/FieldSession.h"

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/field/FieldParticles.h"
#include "core/input/PadQueue.h"
#include "core/state/GameState.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

// The dissolve kinds of the opcodes ScreenDissolve1 to ScreenDissolve3: 1 a new capture of the picture
// blended into the field, 2 the kept capture blended in, 3 the screen fades out and holds.
constexpr std::uint8_t NewCaptureDissolve = 1;
constexpr std::uint8_t KeptCaptureDissolve = 2;
constexpr std::uint8_t FadeOutDissolve = 3;
// The blend level of the dissolves in 16.16: 128.0 is the whole picture.
constexpr std::int32_t FullBlendLevel = 0x800000;
constexpr std::uint8_t BlendLevelHalf = 0x80;
constexpr std::int32_t BlendZoomOne = 4096;
// The running frame's step after the tick: the requests.
constexpr std::uint8_t RequestsStep = 3;
constexpr std::int32_t RunningSpriteValue = 255;

// The map picture: 16 frames in and out, in brightness steps of 8, shown at 128 until Select.
constexpr std::int32_t PictureFadeFrames = 16;
constexpr std::int32_t PictureBrightnessStep = 8;
constexpr std::uint8_t PictureShownBrightness = 128;
constexpr std::size_t PictureBrightnessByte = 14;
constexpr std::uint16_t SelectButton = 0x0100;
constexpr std::uint8_t PictureDrawMode = 4;
// ContinueRequests' reasons: after the map picture, after a movie, after the menu.
constexpr std::uint8_t AfterPictureReason = 6;
constexpr std::uint8_t AfterMovieReason = 7;
constexpr std::uint8_t AfterMenuReason = 8;

// Movies. The request the host plays it from, the draw mode of its phases, the modes of the movie
// opcodes (PlayMovieEx beside the field, PlayMovie on the whole screen, PlayMovieInScene in the scene),
// the bytes of MovieParams the field reads (the end frame's word, the no-end-frame byte, the options
// with the player's skip), Circle that skips, and the dissolve that brings the field back.
constexpr std::uint8_t MovieRequestKind = 6;
constexpr std::uint8_t MovieDrawMode = 5;
constexpr std::uint8_t MovieBesideField = 0;
constexpr std::uint8_t MovieOnScreen = 1;
constexpr std::uint8_t MovieInScene = 2;
constexpr std::size_t MovieEndFrameWord = 6;
constexpr std::size_t MovieBlendByte = 24;
constexpr std::size_t MovieNoEndByte = 26;
constexpr std::size_t MovieOptionsByte = 27;
constexpr std::uint8_t MovieSkippable = 0x80;
constexpr std::uint16_t CircleButton = 0x0020;
constexpr std::int32_t MovieReturnDissolveFrames = 32;

// The menu fade: 32 frames out, 33 back with the return fade and 35 without; the request of kind 5 with
// reason 8.
constexpr std::uint8_t MenuRequestKind = 5;
constexpr std::uint8_t MenuDrawMode = 6;
constexpr std::int32_t MenuOutFrames = 32;
constexpr std::int32_t MenuReturnFadeFrames = 33;
constexpr std::int32_t MenuReturnFrames = 35;
constexpr std::uint32_t NoPendingMenu = 255;
constexpr std::uint32_t MenuModeMask = 0x7F;
constexpr std::uint32_t MenuByPlayerButton = 0x80;
// PendingMenu of the member change menu that a script opened.
constexpr std::uint32_t ScriptMemberChangeMenu = 1;
// The entry flags of MapWord: the party rides its gears.
constexpr std::uint32_t RidingMapBits = 0xC000;
// Actor 0's script entry that the field runs after a menu.
constexpr std::int32_t AfterMenuEntry = 3;
constexpr std::int32_t NoSpriteCode = 255;

// The blend level of the half the tick's parity does not show.
std::uint8_t& BackBlendLevel(FFieldState& state) noexcept
{
    return state.Screen.BlendLevels[static_cast<std::size_t>(~state.FrameParity & 1)];
}

std::uint8_t BlendLevelByte(std::int32_t level) noexcept
{
    return static_cast<std::uint8_t>(FixedIntegerPart(level));
}

// The blend's step for a frame count: a count of 0 gives -1, as the console divides.
std::int32_t BlendStepOf(std::int32_t frames) noexcept
{
    return ConsoleDivide(FullBlendLevel, frames);
}

bool HasPartySprites(const FFieldState& state) noexcept
{
    return state.Drawing != nullptr && state.PartySprites != nullptr;
}

} // namespace

// --- Dissolves ---------------------------------------------------------------------------------------------

bool FFieldSession::StartDissolve()
{
    FFieldScreen& screen = State.Screen;
    State.ResetFacePortraits();
    screen.QueueVramBackup();
    switch (State.DissolveKind)
    {
    case NewCaptureDissolve:
        State.FrameParity = static_cast<std::uint8_t>(State.FrameParity ^ 1);
        return StartDissolveIn(true);
    case FadeOutDissolve:
        screen.BlendTranslucent = true;
        screen.BlendLevels = {BlendLevelHalf, BlendLevelHalf};
        screen.BlendZoom = BlendZoomOne;
        screen.StartFadeOut(State.DissolveFrames);
        BackBlendLevel(State) = 0;
        BlendLevel = 0;
        PhaseFrames = 0;
        Phase = State.DissolveFrames < 1 ? EFieldPhase::DissolveHold : EFieldPhase::DissolveOut;
        return true;
    default:
        return StartDissolveIn(false);
    }
}

bool FFieldSession::StartDissolveIn(bool newCapture)
{
    FFieldScreen& screen = State.Screen;
    screen.BlendTranslucent = true;
    screen.BlendLevels = {BlendLevelHalf, BlendLevelHalf};
    screen.BlendZoom = BlendZoomOne;
    if (newCapture)
    {
        ++screen.CaptureNumber;
        screen.BlendHidden = true;
    }
    // The picture comes back from black.
    screen.FadedOut = true;
    screen.StartFadeIn(State.DissolveFrames);
    BlendLevel = FullBlendLevel;
    PhaseFrames = 0;
    if (State.DissolveFrames > 0)
    {
        Phase = EFieldPhase::DissolveIn;
        return true;
    }
    State.DissolveKind = 0;
    screen.QueueVramRestore();
    Phase = EFieldPhase::Running;
    return false;
}

FOptionalError FFieldSession::StepDissolve()
{
    FFieldScreen& screen = State.Screen;
    screen.BlendOn = true;
    if (FOptionalError fault = RunFieldTick(RunningSpriteValue, true))
        return fault;
    const std::int32_t frames = State.DissolveFrames;

    if (Phase == EFieldPhase::DissolveIn)
    {
        BackBlendLevel(State) = BlendLevelByte(BlendLevel);
        BlendLevel = std::max(Sub32(BlendLevel, BlendStepOf(frames)), 0);
        PhaseFrames = Add32(PhaseFrames, 1);
        // A count past the frames (a script may shorten them) ends the dissolve as well.
        if (PhaseFrames < frames)
            return {};
        State.DissolveKind = 0;
        screen.QueueVramRestore();
        Phase = EFieldPhase::Running;
        return ContinueFrame(RequestsStep);
    }

    if (Phase == EFieldPhase::DissolveOut)
    {
        BackBlendLevel(State) = BlendLevelByte(BlendLevel);
        BlendLevel = Add32(BlendLevel, BlendStepOf(frames));
        PhaseFrames = Add32(PhaseFrames, 1);
        if (PhaseFrames < frames)
            return {};
        if (State.DissolveKind == FadeOutDissolve)
        {
            Phase = EFieldPhase::DissolveHold;
            return {};
        }
    }
    // The fade out or the hold ends once a script chose another kind: a blend back in (kinds 1 and 2) or
    // the field at once.
    if (State.DissolveKind == FadeOutDissolve)
        return {};
    if (State.DissolveKind == NewCaptureDissolve || State.DissolveKind == KeptCaptureDissolve)
    {
        if (StartDissolveIn(false))
            return {};
        return ContinueFrame(RequestsStep);
    }
    State.DissolveKind = 0;
    screen.QueueVramRestore();
    Phase = EFieldPhase::Running;
    return ContinueFrame(RequestsStep);
}

// --- The map picture ---------------------------------------------------------------------------------------

void FFieldSession::ShowMapPicture(const FMapPictureRecord& picture)
{
    State.Screen.Picture = picture.ToBytes();
    PhaseFrames = PictureFadeFrames;
    Phase = EFieldPhase::PictureIn;
}

FOptionalError FFieldSession::StepMapPicture()
{
    FFieldScreen& screen = State.Screen;
    std::uint8_t& brightness = screen.Picture[PictureBrightnessByte];
    State.FrameParity = static_cast<std::uint8_t>(State.FrameParity ^ 1);
    screen.PictureOn = true;
    PhaseDrawMode = PictureDrawMode;
    switch (Phase)
    {
    case EFieldPhase::PictureIn:
        // 0, 8, ... 120 over the 16 frames.
        brightness = static_cast<std::uint8_t>(
            Sub32(Mul32(-PictureBrightnessStep, PhaseFrames), PictureShownBrightness));
        PhaseFrames = Sub32(PhaseFrames, 1);
        if (PhaseFrames <= 0)
            Phase = EFieldPhase::PictureShown;
        return {};
    case EFieldPhase::PictureShown:
        brightness = PictureShownBrightness;
        State.SetPadInput(TakeFrameInput());
        if ((State.PadRepeat & SelectButton) != 0)
        {
            PhaseFrames = PictureFadeFrames;
            Phase = EFieldPhase::PictureOut;
        }
        return {};
    default:
        // 128 down to 8 over the 16 frames.
        brightness = static_cast<std::uint8_t>(Mul32(PhaseFrames, PictureBrightnessStep));
        PhaseFrames = Sub32(PhaseFrames, 1);
        if (PhaseFrames > 0)
            return {};
        Phase = EFieldPhase::Running;
        return ContinueRequests(AfterPictureReason);
    }
}

// --- Movies ------------------------------------------------------------------------------------------------

FOptionalError FFieldSession::StepMovieLead()
{
    if (FOptionalError fault = RunFieldTick(RunningSpriteValue, false))
        return fault;
    // The movie starts on a frame of parity 0.
    if (State.FrameParity != 0)
        return {};
    if (Phase == EFieldPhase::MovieLeadA)
    {
        Phase = EFieldPhase::MovieLeadB;
        return {};
    }
    State.ReleaseGearModels();
    for (std::int32_t slot = 0; slot < ParticleEffectSlots; ++slot)
        StopParticleEffect(State.Particles, slot);
    State.MovieFrame = 0;
    State.MovieWaiting = 1;
    // The host plays it while the field steps on: no wait for the host.
    FFieldRequest movie;
    movie.Kind = MovieRequestKind;
    movie.MovieParams = State.MovieParams;
    Request = movie;
    RequestExtra = State.MovieMode;
    RequestReason = 0;
    Phase = EFieldPhase::MovieStart;
    return {};
}

FOptionalError FFieldSession::StepMovie()
{
    PhaseDrawMode = MovieDrawMode;
    FeedPadSamples(FrameSamples);
    if (Phase == EFieldPhase::MovieEnd)
        return FinishMovie();
    if (CheckSoftReset())
        return {};
    State.MovieFrame = static_cast<std::int32_t>(MovieFrames);
    Phase = EFieldPhase::MoviePlaying;
    return {};
}

FOptionalError FFieldSession::StepMoviePlaying()
{
    PhaseDrawMode = MovieDrawMode;
    switch (State.MovieMode)
    {
    case MovieBesideField:
        // The field's own frame waits: only the pad, a blank at a time.
        for (std::size_t k = 0; k < FrameSamples.size(); ++k)
        {
            FeedPadSamples(FrameSamples.subspan(k, 1));
            if (CheckSoftReset())
                return {};
        }
        break;
    case MovieOnScreen:
        // Only the scripts and the message windows run while the movie holds the screen.
        State.FrameParity = static_cast<std::uint8_t>(State.FrameParity ^ 1);
        State.SetPadInput(TakeFrameInput());
        if (FOptionalError fault = State.RunScriptsForFrame())
            return fault;
        State.StepMessageWindowClosing();
        State.TickMessageWindows(State.PadPressed, State.PadRepeat, FrameLengthInVblanks());
        FeedPadSamples(FrameSamples);
        if (CheckSoftReset())
            return {};
        break;
    case MovieInScene:
        // The field runs on around the movie.
        PhaseDrawMode = 0;
        FeedPadSamples(FrameSamples);
        if (FOptionalError fault = RunFieldTick(RunningSpriteValue, false))
            return fault;
        if (CheckSoftReset())
            return {};
        break;
    default:
        break;
    }

    State.MovieFrame = static_cast<std::int32_t>(MovieFrames);
    const std::array<std::uint8_t, MovieParamBytes>& params = State.MovieParams;
    if ((params[MovieOptionsByte] & MovieSkippable) != 0)
    {
        State.SetPadInput(TakeFrameInput());
        if ((State.PadRepeat & CircleButton) != 0)
        {
            Phase = EFieldPhase::MovieEnd;
            return {};
        }
    }
    const bool stopped = State.MovieMode == MovieInScene && State.MovieStops != 0;
    const bool atEnd = params[MovieNoEndByte] == 0 &&
                       State.MovieFrame >= std::int32_t{LoadU16Le(params.data() + MovieEndFrameWord)};
    if (stopped || atEnd)
        return FinishMovie();
    return {};
}

FOptionalError FFieldSession::FinishMovie()
{
    // The gears' models, released for the movie, come back lit as the field is now.
    RefreshLightView();
    if (State.Drawing != nullptr)
        if (FOptionalError fault = State.Drawing->ReloadGears(State))
            return fault;
    FFieldScreen& screen = State.Screen;
    if (State.MovieMode != MovieInScene)
    {
        // The movie overwrote the field's textures; the field dissolves back in.
        screen.RequestTextureRefresh();
        State.DissolveFrames = MovieReturnDissolveFrames;
        State.DissolveKind = NewCaptureDissolve;
    }
    State.MovieParams[MovieBlendByte] = 255;
    State.MovieMode = 0;
    screen.Backdrop.Faded = State.ReturnFade != 0;
    State.MoviePending = false;
    Request = FFieldRequest{};
    RequestExtra = 0;
    RequestReason = 0;
    Phase = EFieldPhase::Running;
    return ContinueRequests(AfterMovieReason);
}

// --- The menu fade -----------------------------------------------------------------------------------------

void FFieldSession::StartMenuFade()
{
    FFieldRequest menu;
    menu.Kind = MenuRequestKind;
    menu.MenuMode = static_cast<std::uint8_t>(State.PendingMenu & MenuModeMask);
    menu.MenuArgument = static_cast<std::uint8_t>(State.MenuKind);
    menu.ByPlayerButton = (State.PendingMenu & MenuByPlayerButton) != 0 ? 1 : 0;
    State.OnFoot = State.IsOnFoot() ? 1 : 0;
    menu.OnFoot = State.OnFoot;
    MenuRequest = menu;
    // What the menu may change of the party: the ride flags and the slots, kept to compare afterwards.
    if (State.GameState != nullptr)
    {
        for (std::size_t k = 0; k < MenuFlagBytes.size(); ++k)
            MenuFlagBytes[k] = GetStateFlagByte(*State.GameState, static_cast<std::int32_t>(k));
        MenuPartySlots = GetPartySlots(*State.GameState);
    }
    else
    {
        MenuFlagBytes = {0, 0, 0};
        MenuPartySlots = {NoPartyMember, NoPartyMember, NoPartyMember};
    }
    MenuFrames = 0;
    PhaseFrames = MenuOutFrames;
    Phase = EFieldPhase::MenuOut;
}

FOptionalError FFieldSession::StepMenuFade()
{
    FFieldScreen& screen = State.Screen;
    screen.MenuFadeOn = true;
    PhaseDrawMode = MenuDrawMode;
    const std::int64_t frame = MenuFrames;
    MenuFrames = Add32(MenuFrames, 1);
    PhaseFrames = Sub32(PhaseFrames, 1);

    if (Phase == EFieldPhase::MenuOut)
    {
        screen.MenuFadeLevel = static_cast<std::uint8_t>(frame);
        if (PhaseFrames <= 0)
            PostRequest(MenuRequest, 0, AfterMenuReason);
        return {};
    }

    std::int64_t level = 31;
    if (frame - 2 >= 0)
        level = State.ReturnFade != 0 ? frame + 30 : std::max<std::int64_t>(33 - frame, 0);
    screen.MenuFadeLevel = static_cast<std::uint8_t>(level);
    if (PhaseFrames > 0)
        return {};
    Phase = EFieldPhase::Running;
    screen.Backdrop.Faded = State.ReturnFade != 0;
    if (FOptionalError fault = RefreshPartyAfterMenu())
        return fault;
    return ContinueRequests(AfterMenuReason);
}

FOptionalError FFieldSession::ResumeAfterMenu(std::uint32_t result)
{
    if (Phase != EFieldPhase::AwaitHost || RequestReason != AfterMenuReason)
        return FError("the field has no menu to go on after");
    Request = FFieldRequest{};
    RequestExtra = 0;
    RequestReason = 0;
    State.ApplyMenuResult(static_cast<std::uint8_t>(State.PendingMenu & MenuModeMask),
                          static_cast<std::uint8_t>(result));
    MenuFrames = 0;
    Phase = EFieldPhase::MenuReturn;
    PhaseFrames = State.ReturnFade != 0 ? MenuReturnFadeFrames : MenuReturnFrames;
    return {};
}

FOptionalError FFieldSession::RefreshPartyAfterMenu()
{
    const bool sprites = HasPartySprites(State);
    if (State.PendingMenu == ScriptMemberChangeMenu)
    {
        // The member change a script opened: the three slots loaded again for the new party, then the map
        // entered again.
        if (sprites)
        {
            for (std::int32_t slot = 0; slot < 3; ++slot)
                State.Drawing->SetPartySpriteCode(*State.PartySprites, slot, NoSpriteCode);
            State.Drawing->SetPartySpritesLoadedFor(*State.PartySprites, 0);
            if (State.GameState != nullptr)
                if (FOptionalError fault = State.Drawing->LoadGearSprites(
                        *State.PartySprites, (State.MapWord & RidingMapBits) != 0, *State.GameState,
                        State.PartyCharacters))
                    return fault;
        }
        State.StopScripts[2] = 1;
        State.PartySpritesChanged = 1;
        State.PendingMenu = NoPendingMenu;
        State.MenuCount = 0;
        return {};
    }

    const bool partyChanged = (State.PendingMenu & MenuByPlayerButton) != 0 && State.GameState != nullptr &&
                              GetPartySlots(*State.GameState) != MenuPartySlots;
    if (partyChanged)
    {
        if (sprites)
            if (FOptionalError fault =
                    State.Drawing->ChangePartyGearSprites(State, *State.PartySprites, *State.GameState))
                return fault;
    }
    else if (sprites)
    {
        // The slots a menu marked for reloading, in slot order.
        for (std::int32_t slot = 0; slot < 3; ++slot)
        {
            const std::int32_t code = State.Drawing->PartySpriteCode(*State.PartySprites, slot);
            if (code == NoSpriteCode)
                continue;
            if (FOptionalError fault = State.Drawing->LoadSpriteFile(*State.PartySprites, slot, code))
                return fault;
        }
    }

    State.RunningAfterMenu = 1;
    FOptionalError fault = State.RunFirstActorScript(AfterMenuEntry);
    State.RunningAfterMenu = 0;
    if (fault)
        return fault;
    // The members whose ride the menu changed board or leave their gears.
    const std::array<bool, 3> changed = State.RideFlagsChanged(MenuFlagBytes);
    std::array<std::uint8_t, 3> selection{};
    for (std::size_t k = 0; k < selection.size(); ++k)
        selection[k] = changed[k] ? 1 : 0;
    if (FOptionalError boarding = State.RestoreGearBoarding(selection, 0))
        return boarding;
    State.PendingMenu = NoPendingMenu;
    State.MenuCount = 0;
    return {};
}

} // namespace Varnoth
