// Facing and turning: to eight-way direction codes, relative to the camera, by eighths, toward another
// actor, at random; and the facing read back.
//
// Angles are 4,096 to a turn, an eighth 512. A turn to an angle writes the actor's Heading and Facing
// with bit 15 set (standing), and its ShownFacing too while the map's init scripts run (InitDone clear),
// so that an actor turned at map start is drawn turned at once instead of turning on screen. TurnToActor
// does the same; FaceActor and FacePartyMember leave ShownFacing alone, and RandomTurn writes only Heading.
// The camera's direction that the screen-relative turns count from is its wanted view yaw (WantedViewYaw),
// as the camera step leaves it each frame and the camera opcodes read it.

#include "core/base/ConsoleMath.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/FixedAngle.h"

#include <array>
#include <optional>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

constexpr std::uint16_t StandingBit = 0x8000;
constexpr std::uint32_t AngleMask = 0xFFF;
constexpr std::uint32_t EighthShift = 9; // an eighth of a turn is 512
constexpr std::uint32_t LargestDirectionCode = 15;
// The party slots that FacePartyMember names.
constexpr std::uint32_t PartySlots = 3;

// The angle a SetFacingCode operand 0 to 7 turns to, in eighths.
constexpr std::array<std::uint8_t, 8> FacingCodeEighths{6, 2, 4, 0, 5, 7, 3, 1};

// Turns the actor to the angle: Heading = Facing = angle OR 0x8000, and ShownFacing during the init.
void TurnTo(FFieldState& state, FFieldActorScript& script, std::uint32_t angle) noexcept
{
    const std::uint16_t facing = static_cast<std::uint16_t>(angle | StandingBit);
    script.SetHeading(facing);
    script.SetFacing(facing);
    if (!state.InitScriptsDone)
        script.SetShownFacing(facing);
}

// The camera's direction, which the screen-relative turns count from.
std::int32_t CameraDirection(const FFieldState& state) noexcept
{
    return state.Camera.WantedViewYaw;
}

// A screen-relative direction v (0 to 15): (v x 512 - the camera's direction - 1,024) AND 0xFFF; a v above
// 15 (as unsigned) is fault 9 (v) and none.
std::optional<std::uint32_t> ScreenDirectionAngle(FFieldState& state, std::int32_t v) noexcept
{
    if (static_cast<std::uint32_t>(v) > LargestDirectionCode)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, v);
        return std::nullopt;
    }
    const std::int32_t angle = Sub32(Sub32(ShiftLeft32(v, EighthShift), CameraDirection(state)), 1024);
    return static_cast<std::uint32_t>(angle) & AngleMask;
}

// The nearest eighth of a turn to the current facing, (Facing + 256) >> 9: bit 15 of Facing only adds a
// multiple of 8, which the callers' AND 7 removes.
std::int32_t FacingEighth(const FFieldActorScript& script) noexcept
{
    return (std::int32_t{script.Facing()} + 256) >> EighthShift;
}

// The facing from one actor toward another: the 16-bit negation of the angle of the differences of their
// 16.16 positions (taken in 32 bits, wrapping as the console's do) with bit 15 set. The angle is 0 without
// an arctangent table (only a field state made by hand lacks it), as the field's own directions take it.
std::uint16_t FacingToward(const FFieldState& state, const FFieldActorScript& from,
                           const FFieldActorScript& to) noexcept
{
    const std::int32_t dx = Sub32(to.Position(0), from.Position(0));
    const std::int32_t dz = Sub32(to.Position(2), from.Position(2));
    const std::int32_t angle = state.ArctanTable != nullptr ? Atan2Fixed(dz, dx, *state.ArctanTable) : 0;
    return static_cast<std::uint16_t>(Neg32(angle) | StandingBit);
}

// Turn v (69): the running actor to direction code v; a code above 15 is fault 9, the pc kept.
void Turn(FFieldState& state)
{
    const std::optional<std::uint16_t> angle =
        DirectionCodeAngle(state, static_cast<std::uint32_t>(OperandValue(state, 1)));
    if (!angle)
        return;
    TurnTo(state, *state.CurrentScript, *angle);
    Advance(state, 3);
}

// TurnScreen v (6A): the running actor to the screen-relative direction v.
void TurnScreen(FFieldState& state)
{
    const std::optional<std::uint32_t> angle = ScreenDirectionAngle(state, OperandValue(state, 1));
    if (!angle)
        return;
    TurnTo(state, *state.CurrentScript, *angle);
    Advance(state, 3);
}

// The actor of the code at offset 1 turned to the angle, once the angle was found: nothing for an empty
// party slot, fault 3 for an actor without a script state.
void TurnNamedActor(FFieldState& state, std::uint32_t angle)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        TurnTo(state, *script, angle);
    }
    Advance(state, 4);
}

// TurnActor a v (67): actor a to direction code v; v is checked before the actor.
void TurnActor(FFieldState& state)
{
    const std::optional<std::uint16_t> angle =
        DirectionCodeAngle(state, static_cast<std::uint32_t>(OperandValue(state, 2)));
    if (angle)
        TurnNamedActor(state, *angle);
}

// TurnActorScreen a v (68): actor a to the screen-relative direction v.
void TurnActorScreen(FFieldState& state)
{
    const std::optional<std::uint32_t> angle = ScreenDirectionAngle(state, OperandValue(state, 2));
    if (angle)
        TurnNamedActor(state, *angle);
}

// TurnBy v (6B) and TurnByNeg v (6C): by v eighths from the facing's nearest eighth, one way or the other.
template <std::int32_t Sign> void TurnBy(FFieldState& state)
{
    const std::int32_t eighths =
        Add32(FacingEighth(*state.CurrentScript), Mul32(Sign, OperandValue(state, 1)));
    TurnTo(state, *state.CurrentScript, (static_cast<std::uint32_t>(eighths) & 7) << EighthShift);
    Advance(state, 3);
}

// SetFacingCode b (5F): to the eighth the table gives for b (0 to 7); b of 8 or more is fault 9 (b).
void SetFacingCode(FFieldState& state)
{
    const std::uint8_t code = OperandByte(state, 1);
    if (code >= FacingCodeEighths.size())
    {
        state.Fault.Record(EFieldFault::IndexPastTable, code);
        return;
    }
    TurnTo(state, *state.CurrentScript, std::uint32_t{FacingCodeEighths[code]} << EighthShift);
    Advance(state, 2);
}

// SetFacingScreenDir b (AA): to ((b + 6) x 512 - the camera's direction) AND 0xFFF for b 0 to 7; b of 8 or
// more is fault 9 with b + 8.
void SetFacingScreenDir(FFieldState& state)
{
    const std::int32_t code = OperandByte(state, 1);
    if (code >= 8)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, code + 8);
        return;
    }
    const std::int32_t angle = Sub32(ShiftLeft32(code + 6, EighthShift), CameraDirection(state));
    TurnTo(state, *state.CurrentScript, static_cast<std::uint32_t>(angle) & AngleMask);
    Advance(state, 2);
}

// The running actor faces the actor: Heading and Facing, never ShownFacing. Nothing for an empty party
// slot; fault 3 for an actor without a script state.
void FaceResolvedActor(FFieldState& state, std::int32_t actor)
{
    if (actor != NoActor)
    {
        const FFieldActorScript* target = ScriptOfActor(state, actor);
        if (target == nullptr)
            return;
        FFieldActorScript& script = *state.CurrentScript;
        const std::uint16_t facing = FacingToward(state, script, *target);
        script.SetHeading(facing);
        script.SetFacing(facing);
    }
    Advance(state, 2);
}

// FaceActor a (6F).
void FaceActor(FFieldState& state)
{
    FaceResolvedActor(state, ResolveActorCode(state, OperandByte(state, 1)));
}

// FacePartyMember b (70): the actor of party slot b (0 to 2); b of 3 or more is fault 9 (b).
void FacePartyMember(FFieldState& state)
{
    const std::uint8_t slot = OperandByte(state, 1);
    if (slot >= PartySlots)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, slot);
        return;
    }
    FaceResolvedActor(state, state.PartyActors[slot]);
}

// TurnToActor a a (FE17): the first actor faces the second, ShownFacing too during the init; either code
// naming an empty party slot does nothing.
void TurnToActor(FFieldState& state)
{
    const std::int32_t turner = ResolveActorCode(state, OperandByte(state, 1));
    const std::int32_t target = ResolveActorCode(state, OperandByte(state, 2));
    if (turner != NoActor && target != NoActor)
    {
        FFieldActorScript* turnerScript = ScriptOfActor(state, turner);
        if (turnerScript == nullptr)
            return;
        const FFieldActorScript* targetScript = ScriptOfActor(state, target);
        if (targetScript == nullptr)
            return;
        const std::uint16_t facing = FacingToward(state, *turnerScript, *targetScript);
        turnerScript->SetHeading(facing);
        turnerScript->SetFacing(facing);
        if (!state.InitScriptsDone)
            turnerScript->SetShownFacing(facing);
    }
    Advance(state, 3);
}

// RandomTurn (FE01): the wander counter counts; when its low four bits come round to 0 the seed is drawn
// once and the actor heads an eighth of a turn off its facing: back (0xFC00 + 512) when bit 0x10000 of the
// new seed is set, forward (+512) when it is clear or the field has no seed. Otherwise it heads along its
// facing as it is. Only Heading changes, and after a draw without the standing bit, so the actor walks that
// way. Always yields.
void RandomTurn(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint16_t counter = static_cast<std::uint16_t>(script.WanderCounter() + 1);
    script.SetWanderCounter(counter);
    std::uint16_t heading = script.Facing();
    if ((counter & 0xF) == 0)
    {
        // The draw is bits 16-30 of the new seed: its bit 0 is the seed's bit 0x10000.
        const bool back = (DrawFieldRandom(state) & 1) != 0;
        heading = static_cast<std::uint16_t>((script.Facing() + (back ? 0xFC00u : 0u) + 512u) & AngleMask);
    }
    YieldRun(state);
    script.SetHeading(heading);
    Advance(state, 1);
}

// GetFacing V (2E): the direction code of the facing's nearest eighth, 0 to 7.
void GetFacing(FFieldState& state)
{
    StoreOperandVariable(state, 1, (FacingEighth(*state.CurrentScript) + 2) & 7);
    Advance(state, 3);
}

// GetFacingAngle V (FE71): the facing's 12-bit angle. Four bytes with its prefix, as it decodes.
void GetFacingAngle(FFieldState& state)
{
    StoreOperandVariable(state, 1, state.CurrentScript->Facing() & AngleMask);
    Advance(state, 3);
}

// GetActorFacing a V (FE75): actor a's 12-bit facing angle into the variable at offset 2; nothing stored
// for an empty party slot, fault 3 for an actor without a script state.
void GetActorFacing(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        const FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        StoreOperandVariable(state, 2, script->Facing() & AngleMask);
    }
    Advance(state, 4);
}

} // namespace

void RegisterFacingOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x69, &Turn);
    registry.Set(0x6A, &TurnScreen);
    registry.Set(0x67, &TurnActor);
    registry.Set(0x68, &TurnActorScreen);
    registry.Set(0x6B, &TurnBy<1>);
    registry.Set(0x6C, &TurnBy<-1>);
    registry.Set(0x5F, &SetFacingCode);
    registry.Set(0xAA, &SetFacingScreenDir);
    registry.Set(0x6F, &FaceActor);
    registry.Set(0x70, &FacePartyMember);
    registry.Set(0xFE17, &TurnToActor);
    registry.Set(0xFE01, &RandomTurn);
    registry.Set(0x2E, &GetFacing);
    registry.Set(0xFE71, &GetFacingAngle);
    registry.Set(0xFE75, &GetActorFacing);
}

} // namespace Varnoth
