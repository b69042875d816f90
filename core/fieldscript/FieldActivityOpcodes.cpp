// The actors' activity: frozen and unfrozen, removed from the map, stopped once or for good, wandering at
// random; their walking speed, movement mode and positional sound.
//
// A stop zeroes the actor's per-frame move (MoveStep) and its carried move (GlideVelocity) and leaves it
// standing where it faces: Heading gets the standing bit and Facing takes the same value. A frozen actor
// (control bit 0x1) is passed over by the frame pass; a removed one (status bit 0x100000) never runs again,
// and its record's bit 0x20 keeps it from being drawn. Freezing and removing close the message window of
// the actor that runs the instruction, not of the one frozen. The sprite values (speeds, the speed divisor)
// are written only when the running actor has a sprite: an actor without one is no fault here.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMessageWindow.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/Sprite.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint16_t StandingBit = 0x8000;
constexpr std::uint32_t AngleMask = 0xFFF;
// Control flags: bit 15 move mode 1 (a glide ends facing SavedFacing).
constexpr std::uint32_t MoveModeOneControl = 0x8000;
// Status flags: bit 19 move mode 2.
constexpr std::uint32_t MoveModeTwoStatus = 0x80000;
// The actor record's flags: bit 5, the actor is not drawn.
constexpr std::uint16_t RecordNotDrawn = 0x20;
// The sprite's speed divisor: bits 7-18 of its AnimFlags.
constexpr std::uint32_t SpeedDivisorBits = 0xFFFu << SpriteAnimFlags::DivisorShift; // 0x7FF80
// The positional sound's modes: SetActorSound, SetActorSound2, and none.
constexpr std::uint8_t SoundModePlain = 0;
constexpr std::uint8_t SoundModeSecond = 0x80;
constexpr std::uint8_t NoSoundMode = 0xFF;
// A wandering actor decides anew when the low four bits of its counter come round to 0.
constexpr std::uint16_t WanderDecisionMask = 0xF;
// The draw's bits: 0x30 the seed's bits 20-21 (any set: the actor stands), 0x1 its bit 16 (the turn's side).
constexpr std::int32_t WanderStandBits = 0x30;
constexpr std::int32_t WanderSideBit = 0x1;
constexpr std::uint32_t WanderTurn = 512;       // an eighth of a turn
constexpr std::uint32_t WanderOtherSide = 3072; // with the eighth: 3,584, an eighth the other way

// Stops the actor where it is: no move this frame or carried, standing in its direction of travel.
void StopActor(FFieldActorScript& script) noexcept
{
    for (std::int32_t axis = 0; axis < 3; ++axis)
    {
        script.SetMoveStep(axis, 0);
        script.SetGlideVelocity(axis, 0);
    }
    const std::uint16_t standing = static_cast<std::uint16_t>(script.Heading() | StandingBit);
    script.SetHeading(standing);
    script.SetFacing(standing);
}

// The running actor's sprite, when it has one, loses its speeds.
void StopRunningSprite(FFieldState& state) noexcept
{
    if (FSprite* sprite = state.ActorSprite(state.CurrentActor))
    {
        sprite->SpeedX = 0;
        sprite->SpeedZ = 0;
        sprite->Speed = 0;
    }
}

// FreezeActor a (27): actor a's script is frozen and the actor stopped; the running actor's window closes.
// An empty party slot only advances; an actor without a script state is fault 3, the pc kept.
void FreezeActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        script->SetControlFlags(script->ControlFlags() | ActorFrozenFlag);
        StopActor(*script);
        CloseMessageWindowOf(state.MessageWindows, state.CurrentActor);
    }
    Advance(state, 2);
}

// UnfreezeActor a (28): actor a's script runs again.
void UnfreezeActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        script->SetControlFlags(script->ControlFlags() & ~ActorFrozenFlag);
    }
    Advance(state, 2);
}

// RemoveActor a (29): actor a is frozen, removed and not drawn; the running actor's window closes. An
// actor without a script state or without a record is fault 3, the pc kept and nothing changed (the
// console left the pc on an actor without a record and, with no fault, repeated the instruction every
// frame).
void RemoveActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        FFieldActor* record = RecordOfActor(state, actor);
        if (record == nullptr)
            return;
        script->SetControlFlags(script->ControlFlags() | ActorFrozenFlag);
        script->SetStatusFlags(script->StatusFlags() | ActorRemovedFlag);
        record->Flags = static_cast<std::uint16_t>(record->Flags | RecordNotDrawn);
        CloseMessageWindowOf(state.MessageWindows, state.CurrentActor);
    }
    Advance(state, 2);
}

// SetMoveMode b (F6): 0 leaves both modes, and a sprite that moved in mode 2 stops; 1 keeps the facing to
// end glides on; 2 sets mode 2. Any other value changes nothing.
void SetMoveMode(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    switch (OperandByte(state, 1))
    {
    case 0:
        script.SetControlFlags(script.ControlFlags() & ~MoveModeOneControl);
        if ((script.StatusFlags() & MoveModeTwoStatus) != 0)
        {
            script.SetStatusFlags(script.StatusFlags() & ~MoveModeTwoStatus);
            StopRunningSprite(state);
        }
        break;
    case 1:
        script.SetControlFlags(script.ControlFlags() | MoveModeOneControl);
        script.SetSavedFacing(script.Facing());
        break;
    case 2:
        script.SetStatusFlags(script.StatusFlags() | MoveModeTwoStatus);
        break;
    default:
        break;
    }
    Advance(state, 2);
}

// SetSpeed v (21): the walking speed, and the sprite's speed divisor from the same value's low 12 bits.
void SetSpeed(FFieldState& state)
{
    const std::int32_t speed = OperandValue(state, 1);
    state.CurrentScript->SetSpeed(static_cast<std::uint16_t>(speed));
    if (FSprite* sprite = state.ActorSprite(state.CurrentActor))
        sprite->AnimFlags = (sprite->AnimFlags & ~SpeedDivisorBits) |
                            (static_cast<std::uint32_t>(ShiftLeft32(speed, SpriteAnimFlags::DivisorShift)) &
                             SpeedDivisorBits);
    Advance(state, 3);
}

// Stop (5A): the running actor stops and its sprite with it; yields.
void Stop(FFieldState& state)
{
    YieldRun(state);
    StopActor(*state.CurrentScript);
    StopRunningSprite(state);
    Advance(state, 1);
}

// StopAndHalt (5B): the stop, for good: the pc stays, so the actor stops and yields here every frame.
void StopAndHalt(FFieldState& state)
{
    YieldRun(state);
    StopActor(*state.CurrentScript);
    StopRunningSprite(state);
}

// WanderStep (59): the wander counter counts, and every sixteenth frame the actor decides: with three
// chances in four it stands (Facing gets the standing bit), else it heads an eighth of a turn to one side
// of its facing. On the other frames it heads along its facing. One draw at each decision; always yields.
void WanderStep(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint16_t counter = static_cast<std::uint16_t>(script.WanderCounter() + 1);
    script.SetWanderCounter(counter);
    std::uint16_t heading = script.Facing();
    if ((counter & WanderDecisionMask) == 0)
    {
        // The draw is bits 16-30 of the new seed: its 0x30 the seed's 0x300000, its bit 0 the seed's 0x10000.
        const std::int32_t draw = DrawFieldRandom(state);
        if ((draw & WanderStandBits) != 0)
        {
            heading = static_cast<std::uint16_t>(script.Facing() | StandingBit);
            script.SetFacing(heading);
        }
        else
        {
            const std::uint32_t side = (draw & WanderSideBit) != 0 ? WanderOtherSide : 0;
            heading = static_cast<std::uint16_t>((script.Facing() + side + WanderTurn) & AngleMask);
        }
    }
    YieldRun(state);
    script.SetHeading(heading);
    Advance(state, 1);
}

// SetActorSound s p (FE13) and SetActorSound2 s p (FE14): the running actor's positional sound s with
// parameter p (its low byte) in the mode; the slot it held is freed so that the positional sounds take the
// new one. Sound 0 is none.
template <std::uint8_t Mode> void SetActorSound(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint16_t sound = static_cast<std::uint16_t>(OperandValue(state, 1));
    const std::int32_t parameter = OperandValue(state, 3);
    script.SetActorSound(sound);
    script.SetActorSoundMode(Mode);
    script.SetActorSoundParam(static_cast<std::uint8_t>(parameter));
    Advance(state, 5);
    state.ReleaseActorSound(state.CurrentActor);
    if (sound == 0)
        script.SetActorSoundMode(NoSoundMode);
}

} // namespace

void RegisterActivityOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x21, &SetSpeed);
    registry.Set(0x27, &FreezeActor);
    registry.Set(0x28, &UnfreezeActor);
    registry.Set(0x29, &RemoveActor);
    registry.Set(0x59, &WanderStep);
    registry.Set(0x5A, &Stop);
    registry.Set(0x5B, &StopAndHalt);
    registry.Set(0xF6, &SetMoveMode);
    registry.Set(0xFE13, &SetActorSound<SoundModePlain>);
    registry.Set(0xFE14, &SetActorSound<SoundModeSecond>);
}

} // namespace Varnoth
