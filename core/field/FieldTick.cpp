// The field tick: one step of the field's game logic in its fixed order, the scripts-and-actors half, the
// layer-step check and the tick's close.
//
// The order is the game's behaviour: the pad input is latched before the scripts read it, the scripts
// run before the actors move, the actors move before they meet, talk and touch, the camera follows the
// moved actors, and the screen's fades, waves, windows and scrolls step after the camera. A step that
// fails ends the tick with its fault; the state stays as that step left it.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMovement.h"
#include "core/field/FieldParticles.h"
#include "core/field/FieldScrolls.h"
#include "core/field/FieldState.h"
#include "core/field/PlayerControl.h"
#include "core/graphics/Sprite.h"
#include "core/sound/FieldSongPlayer.h"
#include "core/state/GameClocks.h"
#include "core/state/GameRandom.h"

#include <cstdint>
#include <string>

namespace Varnoth
{
namespace
{

// Flag word 0 of a script state: switched off, and held with its animation (no layer step).
constexpr std::uint32_t NoLayerStepControl = ActorControl::Held | ActorControl::HeldWithAnimation;

} // namespace

FError FFieldState::DescribeTickFault(std::string_view text)
{
    return FError("the field's tick stopped: " + std::string(text));
}

FOptionalError FFieldState::Tick(const FFieldTickInput& input)
{
    // 1-4: the frame's parity, the particles' per-frame flags, the input and the location.
    FrameParity ^= 1;
    ClearParticleFlags(Particles);
    ClockWord = input.Clock;
    ClockByte = input.ClockByte;
    ViewAngle = input.ViewAngle;
    SetPadInput(input);
    if (FOptionalError error = StoreLocation(KeptClock()))
        return error;

    // 5-8: the scripts and the actors, the camera that follows them, their turns and their sounds.
    if (FOptionalError error = StepActors())
        return error;
    if (!UpdateCamera())
        return DescribeTickFault("the camera follows an actor without a script state, or the map has no "
                                 "camera layer");
    TurnActors();
    if (FOptionalError error = UpdatePositionalSounds())
        return error;

    // 9-14: the fades, the compass, the carried models, the sprites and the particles.
    Screen.StepFades(FixFlags[FieldFixSlowFadesRiseFromBlack] != 0);
    UpdateCompass();
    if (Drawing != nullptr)
    {
        if (FOptionalError error = Drawing->UpdateAttachedModels(*this))
            return error;
    }
    if (FOptionalError error = DrawSpriteActors(Camera.DerivedViews, input.Context))
        return error;
    RestoreSpriteAnimationRates();
    if (Drawing != nullptr)
    {
        if (FOptionalError error = Drawing->UpdateParticleOwners(*this))
            return error;
    }

    // 15-20: the cockpit's instruments (they need the arctangent), the screen wave, the gears' models,
    // the message windows, the line scrolls and the row fade. The texture scrolls take no step: the
    // opcode accumulates them and the scenery drawing reads the sums (FindModelUvScroll).
    if (ArctanTable != nullptr)
        Screen.Cockpit.Step(Camera, *ArctanTable);
    Screen.Wave.Step();
    if (Drawing != nullptr)
    {
        if (FOptionalError error = Drawing->StepGearModels(*this))
            return error;
    }
    StepMessageWindowClosing();
    TickMessageWindows(PadPressed, PadRepeat, Add32(ExtraVblanks, 2));
    StepLineScrolls(Screen, FixFlags[FieldFixScrollersWrapWithinWidth] != 0);
    Screen.RowFadeDrawn = Screen.RowFadePending;
    Screen.RowFadePending = false;

    // 21: what the drawing and the message windows read of this tick's camera.
    ViewVectors = Camera.DerivedViews[0];
    ProjectionDistance = Wrap16(Camera.Distance);
    return std::nullopt;
}

FOptionalError FFieldState::StepActors()
{
    TrailValid = false;
    if (FOptionalError error = RunScriptsForFrame())
        return error;

    // A party sprite file loaded again (a member changed) leaves the sprites bound to its old file.
    if (FixFlags[FieldFixPartySpritesFollowTheirFile] != 0 && PartySprites != nullptr &&
        ActorModels != nullptr && Drawing != nullptr)
        Drawing->RebindPartySprites(*this);

    for (FFieldActorScript& script : ActorScripts)
        script.KeepLastPosition();
    if (LeaderActor < ActorScripts.size())
    {
        const FFieldActorScript& leader = ActorScripts[LeaderActor];
        LeaderFramePosition = {leader.Position(0), leader.Position(2)};
    }

    ActorStepWord = 0;
    for (std::size_t actor = 0; actor < ActorScripts.size(); ++actor)
        if (FOptionalError error = MoveActor(static_cast<std::int32_t>(actor)))
            return error;
    if (FOptionalError error = CheckMeetings())
        return error;
    if (FOptionalError error = CheckLayerSteps())
        return error;

    // A locked player, or a party gathered at the leader, neither talks nor touches.
    if (PlayerLock == 0 && !PartyGathered && !CheckTalkAndTouch())
        return DescribeTickFault("the talk and touch checks have no leader");
    TickRan = 1;
    if (!StepFollowers())
        return DescribeTickFault("a follower has no sprite");
    return std::nullopt;
}

FOptionalError FFieldState::CheckLayerSteps()
{
    for (std::size_t i = 0; i < ActorScripts.size(); ++i)
    {
        if (i == LeaderActor)
            continue;
        // An actor without a record takes kind flags 0: no walker.
        const std::uint16_t kind = i < Actors.size() ? Actors[i].Flags : 0;
        FFieldActorScript& script = ActorScripts[i];
        if (!IsWalkingActorKind(kind) ||
            (script.StatusFlags() & ActorStatus::OffScreenMask) == ActorStatus::OffScreen ||
            (script.ControlFlags() & NoLayerStepControl) != 0)
            continue;
        const auto actor = static_cast<std::int32_t>(i);
        if (!LayerStep(actor))
            return DescribeTickFault("actor " + std::to_string(actor) +
                                     " has no sprite or walkmesh floor for its layer step");
        // An actor whose action has ended drops its action request.
        const FSprite* const sprite = ActorSprite(actor);
        if (sprite != nullptr && sprite->ProgramStopped())
            script.SetControlFlags(script.ControlFlags() & ~ActorControl::MoveSettings);
    }
    return std::nullopt;
}

FOptionalError FFieldState::CloseTick()
{
    if (RandomSeed != nullptr)
        (void)AdvanceRandomSeed(*RandomSeed);
    if (SoundPlayer != nullptr)
    {
        if (FOptionalError error = SoundPlayer->RunPending())
            return error;
    }
    if (InputFreeze > 0)
        --InputFreeze;
    return std::nullopt;
}

} // namespace Varnoth
