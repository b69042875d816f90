// The map change: a script's request to leave for another map, the transition out, the change itself
// into a fresh field that carries a fixed set of members from the old one, and the transition in.
//
// The map-change and door opcodes leave the destination in MapWord, set StopScripts[2] and, with
// ChangeMapTransition, a transition number and frame count. Once the request step finds the change ready,
// RequestMapChange prepares the field for leaving and starts the transition: 0, 1 and 6 fade out first
// (phase MapChangeOut) and change at the end of the fade; 2 to 5 change at once and then hold or blend
// away the captured picture (phase MapChangeIn), but for 2 and 4 without frames, which end at once.
// Transition numbers past 6 are none the console program could load: with a notice list that takes the
// notice they run as transition 3.

#include "core/field/FieldSession.h"

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/graphics/SpriteEngine.h"
#include "core/input/PadQueue.h"
#include "core/sound/FieldSongPlayer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace Varnoth
{
namespace
{

constexpr std::uint32_t MapNumberMask = 0xFFF;
// The console's transition numbers; a number past the last loads no map.
constexpr std::uint32_t LastTransition = 6;
// The transition that a number past the last runs as, when the notice list takes the notice.
constexpr std::uint32_t FallbackTransition = 3;
constexpr const char* TransitionNotice = "a map change with a transition past the seven";
// What a finished change leaves for the next one.
constexpr std::uint32_t DefaultTransitionKind = 2;
constexpr std::int32_t DefaultTransitionFrames = 32;
// The blend of the held picture: both levels at 128, the zoom at 1.0 (4,096), growing by 32 a frame up to
// 8,896; the blend level of phase MapChangeIn starts at 128.0 (16.16).
constexpr std::uint8_t BlendFull = 128;
constexpr std::int32_t BlendZoomStart = 4096;
constexpr std::int32_t BlendZoomStep = 32;
constexpr std::int32_t BlendZoomLimit = 8896;
constexpr std::int32_t BlendLevelStart = 0x800000;
// Transitions 3 and 5 hold the picture this many frames after the change.
constexpr std::int32_t HeldPictureFrames = 4;
// Transition 5 copies 255 rows of the kept picture to x 320, y 255, outside the kept area.
constexpr FVramRect HeldPictureSource{704, 256, 320, 255};
constexpr FVramRect HeldPictureTarget{320, 255, 320, 255};
// The phase MapChangeOut's draw mode (the field drawing chooses its passes by it).
constexpr std::uint8_t FadeOutDrawMode = 1;
constexpr std::int32_t RunningSpriteValue = 255;
// ContinueFrame's step that runs the program requests.
constexpr std::uint8_t ProgramRequestsStep = 4;
// The movie parameters' bytes that a fresh field takes afresh after the carried ones.
constexpr std::size_t MovieParamsCleared = 24;
constexpr std::size_t MovieParamsZeroed = 25;

// The 32-bit value with its low byte taken from another's.
constexpr std::int32_t WithLowByte(std::int32_t value, std::int32_t from) noexcept
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(value) & 0xFFFFFF00u) |
                                     (static_cast<std::uint32_t>(from) & 0xFFu));
}

// The end of every change: the backup of the kept area given back (transition 6 held none), the default
// transition for the next change, the pad events of the change dropped, and the field running.
void EndMapChange(FFieldSession& session)
{
    FFieldState& state = session.State;
    if (session.MapChangeTransition != LastTransition)
        state.Screen.QueueVramRestore();
    state.TransitionKind = DefaultTransitionKind;
    state.TransitionFrames = DefaultTransitionFrames;
    state.Entering = false;
    if (session.Environment.PadQueue != nullptr)
        session.Environment.PadQueue->Clear();
    state.Entered = true;
    session.Phase = EFieldPhase::Running;
}

// The held picture of the change at full level and its normal size.
void HoldPicture(FFieldScreen& screen) noexcept
{
    screen.BlendLevels = {BlendFull, BlendFull};
    screen.BlendZoom = BlendZoomStart;
}

// A new picture is captured for the blend, shown opaque or translucent over the field.
void CapturePicture(FFieldScreen& screen, bool translucent) noexcept
{
    screen.CaptureNumber += 1; // unsigned: wraps
    screen.BlendTranslucent = translucent;
    screen.BlendHidden = true;
}

// The window's records as the fresh field takes them: every view of the old map's messages is dropped
// (the entry sets the message table afresh).
FFieldMessageWindow WithoutMessageViews(const FFieldMessageWindow& window)
{
    FFieldMessageWindow copy = window;
    copy.Message = {};
    if (copy.Text)
    {
        copy.Text->Typed.Span = {};
        copy.Text->Outer.Span = {};
    }
    return copy;
}

// The frame's video-memory queues of the old screen go ahead of the new screen's: the drawing executes
// them after the frame step, which the old field's backup must not miss (the backup mark is carried).
// An upload's offset into the pixel buffer moves by the old pixels put ahead of it.
void TakeFrameRequests(FFieldScreen& from, FFieldScreen& to)
{
    constexpr std::uint16_t UploadKind = 2;
    const auto shift = static_cast<std::uint32_t>(from.PixelBuffer.size());
    for (FVramRequest& request : to.Requests)
        if (request.Kind == UploadKind)
            request.Offset += shift;
    to.Requests.insert(to.Requests.begin(), from.Requests.begin(), from.Requests.end());
    to.LateRequests.insert(to.LateRequests.begin(), from.LateRequests.begin(), from.LateRequests.end());
    to.PixelBuffer.insert(to.PixelBuffer.begin(), from.PixelBuffer.begin(), from.PixelBuffer.end());
}

} // namespace

bool FFieldState::IsMapChangeReady() noexcept
{
    if (StopScripts[2] == 0)
        return false;
    if ((SoundPlayer != nullptr && SoundPlayer->IsSongPending()) || ExtAnimWait != 0 || PartyJoinWait != 0)
        return false;
    // A destination is seen on one frame and taken on a later one.
    const auto destination = static_cast<std::int32_t>(MapWord & MapNumberMask);
    if (destination != SeenDestination)
    {
        SeenDestination = destination;
        return false;
    }
    return Screen.Fades[0].Frames == 0;
}

void FFieldState::CarryOverInto(FFieldState& fresh) const
{
    // 1. The party.
    fresh.PartyCharacters = PartyCharacters;

    // 2. The camera's kept points, where its paths and animations stand (not their frames), the scripts'
    // registers, its counters, the shake's frames and the pitch.
    FFieldCamera& camera = fresh.Camera;
    camera.ExtraPoints = Camera.ExtraPoints;
    camera.TargetPath.Position = Camera.TargetPath.Position;
    camera.TargetPath.Step = Camera.TargetPath.Step;
    camera.EyePath.Position = Camera.EyePath.Position;
    camera.EyePath.Step = Camera.EyePath.Step;
    const auto carryAnimation = [](FFieldCameraAnimation& to, const FFieldCameraAnimation& from)
    {
        to.Value = from.Value;
        to.Step = from.Step;
    };
    carryAnimation(camera.ZoomAnimation, Camera.ZoomAnimation);
    carryAnimation(camera.ElevationAnimation, Camera.ElevationAnimation);
    carryAnimation(camera.DistanceAnimation, Camera.DistanceAnimation);
    camera.ScriptYaw = Camera.ScriptYaw;
    camera.ScriptPitch = Camera.ScriptPitch;
    camera.ScriptDistance = Camera.ScriptDistance;
    camera.FrameCounter = Camera.FrameCounter;
    camera.CatchUpCounter = Camera.CatchUpCounter;
    camera.ShakeFrames = Camera.ShakeFrames;
    camera.Pitch = Camera.Pitch;

    // 3. The encounters and the battle that waits.
    fresh.Encounter.Countdown = Encounter.Countdown;
    fresh.EncounterWeights = EncounterWeights;
    fresh.BattleNumber = BattleNumber;
    fresh.BattleResult = BattleResult;
    fresh.MapChangePending = MapChangePending;

    // 4. A requested battle or program (not the battle request's pending and then-map flags).
    fresh.StopScripts[0] = StopScripts[0];
    fresh.BattleRequest.BattleKindCopy = BattleRequest.BattleKindCopy;
    fresh.StopScripts[1] = StopScripts[1];
    fresh.BattleRequest.Arena = BattleRequest.Arena;
    fresh.BattleRequest.ArenaBytes = BattleRequest.ArenaBytes;
    fresh.ProgramRequested = ProgramRequested;
    fresh.BattleRequest.Program = BattleRequest.Program;

    // 5. The movie's parameters, without its end.
    fresh.MovieParams = MovieParams;
    fresh.MovieParams[MovieParamsCleared] = 255;
    fresh.MovieParams[MovieParamsZeroed] = 0;

    // 6. The buttons held since a script cleared them, and the on-foot check.
    fresh.ButtonLatch = ButtonLatch;
    fresh.OnFoot = OnFoot;

    // 7. The message windows without their views of the old map's messages. The message table and its
    // overrides stay behind: the entry sets them afresh, and the text options too.
    for (std::size_t w = 0; w < MessageWindows.size(); ++w)
        fresh.MessageWindows[w] = WithoutMessageViews(MessageWindows[w]);
    fresh.MessageSpeed = MessageSpeed;
    fresh.OpenWindowMask = OpenWindowMask;
    fresh.FacePortraits = FacePortraits;
    fresh.FaceSlotNext = FaceSlotNext;
    fresh.FaceStamp = FaceStamp;
    fresh.WindowBlinkCounter = WindowBlinkCounter;
    fresh.WindowBlinkPhase = WindowBlinkPhase;
    fresh.Entering = Entering;
    fresh.TextOptions = TextOptions;
    fresh.TextOptionsWord = TextOptionsWord;

    // 8.
    fresh.WindowsOpenedThisFrame = WindowsOpenedThisFrame;

    // 9. The particle opcodes' emitter set and their five words (not the running effects).
    fresh.Particles.Emitters = Particles.Emitters;
    fresh.Particles.Owner = Particles.Owner;
    fresh.Particles.Kind = Particles.Kind;
    fresh.Particles.ParamA = Particles.ParamA;
    fresh.Particles.ParamB = Particles.ParamB;
    fresh.Particles.EmitterIndex = Particles.EmitterIndex;

    // 10.
    fresh.Timer = Timer;

    // 11. Of the screen: the fades' steps, the held picture's blend, the compass's angle, the resolution,
    // the light block's spare values (the words after each of its two matrices that it keeps: their
    // translations), the point lights switched off, and the backup of the kept area.
    FFieldScreen& screen = fresh.Screen;
    for (std::size_t f = 0; f < Screen.Fades.size(); ++f)
    {
        screen.Fades[f].StepRed = Screen.Fades[f].StepRed;
        screen.Fades[f].StepGreen = Screen.Fades[f].StepGreen;
        screen.Fades[f].StepBlue = Screen.Fades[f].StepBlue;
    }
    screen.BlendOn = Screen.BlendOn;
    screen.BlendTranslucent = Screen.BlendTranslucent;
    screen.BlendHidden = Screen.BlendHidden;
    screen.BlendLevels = Screen.BlendLevels;
    screen.BlendZoom = Screen.BlendZoom;
    screen.CaptureNumber = Screen.CaptureNumber;
    screen.HudAngle = Screen.HudAngle;
    screen.HighResolution = Screen.HighResolution;
    screen.Light.LightMatrix.Translation = Screen.Light.LightMatrix.Translation;
    screen.Light.ColourMatrix.Translation = Screen.Light.ColourMatrix.Translation;
    screen.PointLights = Screen.PointLights;
    for (FFieldPointLight& light : screen.PointLights)
        light.ActorIndex = -1;
    screen.VramBackupHeld = Screen.VramBackupHeld;

    // 12. The gears' last animations and texture pages.
    fresh.GearLastAnimations = GearLastAnimations;
    fresh.GearTexturePageOffsets = GearTexturePageOffsets;

    // 13.
    fresh.MoveSettings[2] = MoveSettings[2];
    fresh.TalkReady = TalkReady;
    fresh.MenuKind = WithLowByte(fresh.MenuKind, MenuKind);
    fresh.MenuCount = MenuCount;
    fresh.MovieFrame = MovieFrame;
}

FOptionalError FFieldSession::RequestMapChange(bool& waiting)
{
    // 1-2. The field is entered no more; the leader, whose variables the map left stores, must have a
    // script state.
    waiting = false;
    State.Entered = false;
    if (State.LeaderActor >= State.ActorScripts.size())
        return MakeError("field map ", State.MapNumber, " changes maps, and its leader, actor ",
                         std::int32_t{State.LeaderActor}, ", has no script state");

    // 3. The field left stops what it plays and shows.
    State.SyncSystemVariables(State.ActorScripts[State.LeaderActor]);
    for (std::int32_t slot = 0; slot < ParticleEffectSlots; ++slot)
        StopParticleEffect(State.Particles, slot);
    State.StopPositionalSounds();
    State.CloseAllMessageWindows();

    // 4-5. The transition, or the one a number past the last runs as.
    MapChangeTransition = State.TransitionKind;
    const std::int32_t frames = State.TransitionFrames;
    if (MapChangeTransition > LastTransition)
    {
        if (State.Notices == nullptr || !State.Notices->AddUniqueString(TransitionNotice))
            return MakeError("field map ", State.MapNumber, " changes maps with transition ",
                             MapChangeTransition, ", with which the original loads no map");
        MapChangeTransition = FallbackTransition;
    }

    // 6. The kept area is backed up for all but transition 6.
    FFieldScreen& screen = State.Screen;
    if (MapChangeTransition != LastTransition)
        screen.QueueVramBackup();

    // 7. Transitions 0, 1 and 6 fade out first (1 to white); 0 and 1 hold a captured picture.
    const std::uint32_t transition = MapChangeTransition;
    if (transition == 0 || transition == 1 || transition == LastTransition)
    {
        if (transition == 1)
            screen.StartWhiteFadeOut(frames);
        else
            screen.StartFadeOut(frames);
        if (transition != LastTransition)
        {
            CapturePicture(screen, false);
            HoldPicture(screen);
        }
        if (frames < 1)
            return ChangeMap();
        PhaseFrames = frames;
        Phase = EFieldPhase::MapChangeOut;
        waiting = true;
        return std::nullopt;
    }

    // 8. Transitions 2 to 5 change at once under the held picture: 3 and 5 opaque, 2 translucent, 4
    // translucent over the picture held before.
    HoldPicture(screen);
    if (transition == 3 || transition == 5)
        CapturePicture(screen, false);
    else if (transition == 2)
        CapturePicture(screen, true);
    else
        screen.BlendTranslucent = true;
    if (FOptionalError error = ChangeMap())
        return error;

    FFieldScreen& shown = State.Screen; // the new field's
    if (transition == 5)
    {
        FVramRequest copy;
        copy.Kind = 0;
        copy.X = HeldPictureSource.X;
        copy.Y = HeldPictureSource.Y;
        copy.Width = HeldPictureSource.Width;
        copy.Height = HeldPictureSource.Height;
        copy.TargetX = HeldPictureTarget.X;
        copy.TargetY = HeldPictureTarget.Y;
        copy.Brightness = 128;
        shown.Requests.push_back(copy);
        shown.NoteVramWrite(HeldPictureTarget);
    }
    else if (transition == 2 || transition == 4)
    {
        State.Entering = true;
        shown.StartFadeIn(frames);
        BlendLevel = BlendLevelStart;
        if (frames < 1)
            return std::nullopt;
    }
    PhaseFrames = 0;
    Phase = EFieldPhase::MapChangeIn;
    waiting = true;
    return std::nullopt;
}

FOptionalError FFieldSession::ChangeMap()
{
    // 1-2. The old field (on the heap: the record is large) is handed to the map's loading half, which
    // carries what it keeps into the new one. The old field lives until the change ends, however it ends.
    const auto old = std::make_unique<FFieldState>(std::move(State));
    const std::uint32_t mapWord = old->MapWord;
    if (FOptionalError error = LoadMapState(mapWord, old.get(), nullptr, false))
        return error;
    // The video-memory requests the old field queued this frame (the backup the change asked for) still
    // reach the drawing, before the new field's.
    TakeFrameRequests(old->Screen, State.Screen);

    // 3-5. The new map's init scripts, the party, the sprite engine's first fault.
    if (FOptionalError error = State.RunInitScripts())
        return error;
    if (FOptionalError error = PlaceParty(mapWord, false))
        return error;
    if (ActorModels != nullptr)
        if (FOptionalError error = ActorModels->Engine().DescribeFault())
            return error;

    // 6. The transition goes on in the new field, which fades in after a fade-out.
    State.TransitionKind = old->TransitionKind;
    State.TransitionFrames = old->TransitionFrames;
    const std::int32_t frames = old->TransitionFrames;
    if (MapChangeTransition == 0 || MapChangeTransition == LastTransition)
        State.Screen.StartFadeIn(frames);
    else if (MapChangeTransition == 1)
        State.Screen.StartWhiteFadeIn(frames);
    return std::nullopt;
}

FOptionalError FFieldSession::StepMapChangeOut()
{
    // 1-3. One frame of the fade-out over the held picture.
    PhaseDrawMode = FadeOutDrawMode;
    State.FrameParity = static_cast<std::uint8_t>(State.FrameParity ^ 1);
    if (MapChangeTransition != LastTransition)
        State.Screen.BlendOn = true;
    State.Screen.StepFades(State.FixFlags[FieldFixSlowFadesRiseFromBlack] != 0);
    PhaseFrames = Sub32(PhaseFrames, 1);
    if (PhaseFrames > 0)
        return std::nullopt;

    // 4-5. Faded out: the change, and the new field runs on in this frame.
    if (FOptionalError error = ChangeMap())
        return error;
    EndMapChange(*this);
    return ContinueFrame(ProgramRequestsStep);
}

FOptionalError FFieldSession::StepMapChangeIn()
{
    // 1. The new field ticks under the held picture.
    FFieldScreen& screen = State.Screen;
    screen.BlendOn = true;
    if (FOptionalError fault = RunFieldTick(RunningSpriteValue, true))
        return fault;

    // 2. Transitions 2 and 4 blend the picture away over their frames while it grows; 3 and 5 hold it.
    std::int32_t limit = HeldPictureFrames;
    if (MapChangeTransition == 2 || MapChangeTransition == 4)
    {
        const std::int32_t frames = State.TransitionFrames;
        limit = frames;
        screen.BlendLevels[static_cast<std::size_t>((State.FrameParity + 1) & 1)] =
            static_cast<std::uint8_t>(ShiftRightArithmetic(BlendLevel, 16));
        // Without frames the console's division gives -1: the level rises by 1.
        BlendLevel = Sub32(BlendLevel, ConsoleDivide(BlendLevelStart, frames));
        if (BlendLevel < 0)
            BlendLevel = 0;
        if (screen.BlendZoom < BlendZoomLimit)
            screen.BlendZoom += BlendZoomStep;
    }

    // 3-4.
    PhaseFrames = Add32(PhaseFrames, 1);
    if (PhaseFrames < limit)
        return std::nullopt;
    EndMapChange(*this);
    return ContinueFrame(ProgramRequestsStep);
}

FOptionalError FFieldSession::FinishMapChange()
{
    EndMapChange(*this);
    return std::nullopt;
}

} // namespace Varnoth
