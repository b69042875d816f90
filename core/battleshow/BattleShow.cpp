/*
 * Carries out the calls the battle rules make on the show, passing each to the part that does the
 * work: the performance machine, the HUD, the sound or the show's own State. The constructor links
 * those parts to one another, and the battle itself starts later through Prepare. Requests that
 * need a routine go onto the performance machine's command stack, which runs at once inside the
 * call. Sound and HUD may both be null, and calls for them then do nothing. Faults from every part
 * meet in State, where the first one stays.
 */
#include "core/battleshow/BattleShow.h"

#include "core/battle/BattleRulesState.h"
#include "core/battle/BattleSound.h"
#include "core/battledraw/BattleEventProgram.h"

namespace Varnoth
{

namespace
{

// Show commands that the HUD carries out itself: positions, panels, the message box and portraits.
bool IsHudCommand(std::uint8_t kind) noexcept
{
    return kind == 26 || kind == 27 || kind == 29 || kind == 30 || kind == 31;
}

std::uint8_t LowByte(std::uint32_t value) noexcept
{
    return static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

FBattleShow::FBattleShow(const FBattleShowLinks& links, IBattleSound* sound, IBattleHud* hud)
    : Links(links), Sound(sound), Hud(hud)
{
    // The parts get the addresses of State's members and of the show itself, so the show must stay
    // where it was built: a copied or moved one would leave them pointing at the old object.
    State.Camera.Listener = &State.SpriteActors;
    State.SpriteActors.Link(State.SpriteEngine, State.Geometry, State.Camera, State.Floor, State.ScreenFade,
                            State.ScreenShake, *this);
    State.SpriteActors.Tint = &State.StageTint;
    State.SpriteActors.Popups = &State.Popups;
    State.ShowTasks.Engine = &State.SpriteEngine;
    State.StageTint.Host = this;
    State.Performance.Show = this;
}

FBattleShow::~FBattleShow()
{
    if (Begun)
        EndBattle();
}

void FBattleShow::Fail(std::uint8_t code)
{
    FailWithText(code, {});
}

void FBattleShow::FailWithText(std::uint8_t code, std::string_view text)
{
    // Code 0 means no fault. Once a code is set, later faults change neither it nor its text, so
    // the report names the first cause and not what followed from it.
    if (State.FaultCode != 0)
        return;
    State.FaultCode = code;
    State.FaultText = text;
}

std::uint8_t FBattleShow::GetFaultCode(const FBattleRulesState*) const
{
    // The show's own fault goes before the HUD's stop, so a HUD that stops after a fault doesn't
    // hide the cause.
    if (State.FaultCode != 0)
        return State.FaultCode;
    if (Hud != nullptr && Hud->HasStopped())
        return ShowFault::HudStopped;
    return 0;
}

std::int32_t FBattleShow::ActorEffectId(std::uint8_t effect) const noexcept
{
    // Set id in the high half, effect number in the low byte: set 3 with effect 5 gives
    // 0x00030005. The shift is done unsigned so that a negative id has defined bits.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(State.SpriteActors.EffectSetId) << 16) |
                                     effect);
}

std::uint16_t FBattleShow::FrameCombatants(std::uint16_t slots)
{
    return State.Camera.Focus(slots, State.SpriteActors.TakeSnapshot(), State.Geometry);
}

void FBattleShow::ShowMessage(std::uint8_t window, std::uint16_t message)
{
    if (Hud != nullptr)
        Hud->ShowMessage(window, static_cast<std::uint8_t>(message));
}

void FBattleShow::ShowBattleMessage(std::uint16_t message)
{
    if (Hud != nullptr)
        Hud->ShowBattleMessage(static_cast<std::uint8_t>(message));
}

bool FBattleShow::StartPlayback(std::uint32_t flags, std::uint8_t slot, std::uint8_t sequence,
                                std::uint8_t tail)
{
    return State.Performance.StartPlayback(flags, slot, sequence, tail);
}

void FBattleShow::ReturnMemberToPlace()
{
    State.Performance.ReturnMemberToPlace();
}

void FBattleShow::MarkTargets(std::uint16_t slots)
{
    // The rules' acting slot is the one whose sprite cycles its colour; the battle objects take the mask as
    // the objects that glow with the pulsed ambient.
    const std::int32_t acting = RulesState != nullptr ? RulesState->ActingSlot : -1;
    State.Markers.MarkTargets(slots, acting, LiveSprites(State.SpriteActors.Slots));
    State.Objects.GlowMask = slots;
}

void FBattleShow::PlayEffect(std::uint16_t effect)
{
    // A negative id means that no effect set is loaded. This is tested before the sound, so the
    // fault is raised even when there is no sound to play on.
    if (State.SpriteActors.EffectSetId < 0)
    {
        Fail(ShowFault::NoActorEffectSet);
        return;
    }
    if (Sound != nullptr)
        Sound->PlaySystemEffect(ActorEffectId(static_cast<std::uint8_t>(effect)));
}

void FBattleShow::CallMemberGear(std::uint8_t slot)
{
    State.Performance.PushCallGear(slot);
}

bool FBattleShow::ShowNumbers(std::uint8_t slot, const FTurnEndLosses& numbers)
{
    // True means the command stack ran empty within this call. False means a routine is still
    // waiting, or the stack was full and nothing was pushed.
    return State.Performance.PushNumbers(slot, {numbers.Hp, numbers.Points, numbers.Fuel});
}

void FBattleShow::BeginBattleEvent()
{
    const FBattleEventProgram* program = Links.EventProgram;
    if (program == nullptr)
    {
        Fail(ShowFault::MissingFile);
        return;
    }
    State.Performance.BeginEvent(program);
}

void FBattleShow::LoadSoundBank()
{
    LoadCommonSoundBank();
}

void FBattleShow::DispatchCommand(const FBattleShowCommand& command, std::uint32_t)
{
    if (!IsHudCommand(command.Kind()))
    {
        RunCommand(command);
        return;
    }
    if (Hud != nullptr)
        Hud->ShowPortrait(command);
}

bool FBattleShow::IsPerforming()
{
    return State.Performance.IsPerforming();
}

void FBattleShow::Notify(std::uint8_t kind, std::uint32_t a)
{
    switch (kind)
    {
    case 0:
        if (Hud != nullptr)
            Hud->ShowMessageKind7(LowByte(a));
        break;
    case 1:
        // Only the low byte counts, and any nonzero value becomes 1: 0x0100 clears the flag,
        // 0x0102 sets it.
        if (Hud != nullptr)
            Hud->SetSlotFlag(7, LowByte(a) != 0 ? 1 : 0);
        break;
    case 2:
        if (Hud != nullptr)
            Hud->ClearEntries();
        break;
    case 3:
        State.Performance.PushPrepareNextTurn(LowByte(a));
        break;
    case 4:
        State.Performance.PushRestoreLooks();
        break;
    default:
        break;
    }
}

void FBattleShow::RunHudCommand(std::uint8_t command, std::uint16_t a, std::uint16_t b)
{
    if (Hud != nullptr)
        Hud->RunCommand(command, static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b));
}

void FBattleShow::Cue(std::uint8_t kind, std::uint32_t a)
{
    // Kinds 0 and 1 push routines that may last many frames, so IsPerforming tells when they are
    // over; the others act directly on the fade or the sound.
    switch (kind)
    {
    case 0:
        State.Performance.PushAwaitQuiet();
        break;
    case 1:
        State.Performance.PushEndBattle(LowByte(a));
        break;
    case 2:
        State.ScreenFade.Start(64, 2, 64, 64, 64, 0);
        break;
    case 3:
        if (Sound != nullptr)
            Sound->FadeSequenceVolume(0, 240);
        break;
    case 4:
        if (Sound != nullptr)
            Sound->PlayEffectAuto(ActorEffectId(LowByte(a)));
        break;
    case 5:
        if (Sound != nullptr)
            Sound->StopEffectChannels();
        break;
    default:
        break;
    }
}

void FBattleShow::SetRulesState(FBattleRulesState* state)
{
    RulesState = state;
}

void FBattleShow::Prepare(std::uint8_t kind, std::uint32_t a, std::uint32_t)
{
    switch (kind)
    {
    case 0:
        BeginBattleSounds(LowByte(a));
        break;
    case 1:
        // The HUD gets the rules state as it stands now, so SetRulesState has to come before this
        // kind.
        if (Hud != nullptr)
            Hud->Begin(RulesState, State.Vram);
        break;
    case 2:
        LoadAndBegin(LowByte(a) != 0);
        break;
    case 3:
        if (Hud != nullptr)
            Hud->ResetWindows();
        break;
    case 4:
        if (EffectSetBytes.empty() || Sound == nullptr)
            break;
        // Effects still playing from the set are stopped before the set is unloaded, so the order
        // matters.
        if (LowByte(a) != 0)
            Sound->StopEffectsOfSet(EffectSetBytes);
        Sound->UnloadEffectSet(EffectSetBytes);
        break;
    default:
        break;
    }
}

void FBattleShow::StepFrame(std::uint32_t pad, std::uint32_t, std::uint32_t b)
{
    if (Begun)
        Step(pad, b);
}

bool FBattleShow::IsScreenEffectRunning()
{
    return Begun && State.ScreenEffectCounter < ScreenEffectIdle;
}

void FBattleShow::StepScreenEffect()
{
    const std::int32_t old = State.ScreenEffectCounter;
    if (old >= ScreenEffectIdle)
        return;
    const std::int32_t counter = old + 1;
    State.ScreenEffectCounter = counter;
    // Acts on every second call, with an argument that alternates: old 1 gives counter 2 and
    // Step(1), old 3 gives counter 4 and Step(0). The last step is at counter 328; from 330 on the
    // counter only runs on to ScreenEffectIdle.
    if ((old & 1) != 0 && counter < 330)
        State.ScreenEffect.Step((counter / 2) & 1);
}

std::int32_t FBattleShow::ExtraTicks()
{
    return Begun ? State.ExtraTicks : 0;
}

bool FBattleShow::IsEvenFrame()
{
    return Begun && State.SpriteActors.FrameParity == 0;
}

bool FBattleShow::EndFrameSlot()
{
    return Begun ? EndFrame() : true;
}

bool FBattleShow::RunRoutines()
{
    // With no battle begun there is nothing to wait for, so the answer is true, as for an empty
    // command stack.
    return Begun ? RunRoutinesChecked() : true;
}

bool FBattleShow::IsReady()
{
    return State.Ready != 0;
}

void FBattleShow::AnimateCursor(std::uint8_t kind)
{
    if (Hud != nullptr)
        Hud->AnimateCursor(kind);
}

void FBattleShow::SetPaused(std::uint32_t flag)
{
    if (Sound == nullptr)
        return;
    if (LowByte(flag) != 0)
        Sound->Pause();
    else
        Sound->Resume();
}

bool FBattleShow::HasStopped()
{
    // Tests the same two sources as GetFaultCode; a new kind of stop has to be added to both.
    if (State.FaultCode != 0)
        return true;
    return Hud != nullptr && Hud->HasStopped();
}

} // namespace Varnoth
