// The actors' orientation and appearance: model rotations and scales, tints, draw modes, sprite blends,
// hidden sprites and turn speeds.
//
// A model actor's rotation and scale live in its record as a 4.12 matrix that FFieldState::
// RebuildActorRotation makes again from the record's three angles (Rotation, signed 16-bit values whose
// low 12 bits the rotation uses) and the script state's Scale after every change of either. A sprite
// actor takes its scale, blend and speed from its sprite; an actor without a sprite skips that part
// silently. An actor code that resolves to 255 skips its instruction unchanged; an actor without a script
// state or record is fault 3 with its number, the pc kept.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/Sprite.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The record flag of an actor drawn as a model.
constexpr std::uint16_t DrawnAsModelFlag = 0x2000;
// StatusFlags bits 11 and 25, set together: the sprite is hidden.
constexpr std::uint32_t SpriteHiddenFlags = (1u << 11) | (1u << 25);
// StatusFlags bit 17: the model's yaw mode.
constexpr std::uint32_t ModelYawModeFlag = 1u << 17;
// DrawFlags bits 5-6: the draw mode.
constexpr std::uint32_t DrawModeMask = 0x60;
constexpr unsigned DrawModeShift = 5;
// The scale word of a sprite whose model is scaled by three values.
constexpr std::int16_t ScaledSpriteScale = 3072;
// The largest model part value stored.
constexpr std::int32_t LargestModelPartValue = 4095;
// The tint byte's sets.
constexpr std::uint8_t TintSetA = 1;
constexpr std::uint8_t TintSetB = 2;

// The angle of an axis (0 x, 1 y, 2 z) of the record.
std::int16_t& AngleOf(FFieldActor& record, std::int32_t axis) noexcept
{
    switch (axis)
    {
    case 0:
        return record.Rotation.X;
    case 1:
        return record.Rotation.Y;
    default:
        return record.Rotation.Z;
    }
}

// The angle turned by v (negated for Sign -1), wrapping as a signed 16-bit value.
template <std::int32_t Sign> void TurnAngle(std::int16_t& angle, std::int32_t v) noexcept
{
    angle = Wrap16(Sign > 0 ? Add32(angle, v) : Sub32(angle, v));
}

// The script state of the actor named by the code at the offset, or none: a code of 255 advances by the
// instruction's bytes, an actor without a script state is fault 3 and leaves the pc.
FFieldActorScript* NamedActorScript(FFieldState& state, std::uint32_t codeOffset, std::uint32_t length,
                                    std::int32_t& actor)
{
    actor = ResolveActorCode(state, OperandByte(state, codeOffset));
    if (actor != NoActor)
        return ScriptOfActor(state, actor);
    Advance(state, length);
    return nullptr;
}

// AddRotationX v (BD) to SubRotationZ v (C2): the running actor's angle of the axis turned by v, the
// matrix rebuilt.
template <std::int32_t Axis, std::int32_t Sign> void TurnRotation(FFieldState& state)
{
    FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    TurnAngle<Sign>(AngleOf(*record, Axis), OperandValue(state, 1));
    state.RebuildActorRotation(state.CurrentActor);
    Advance(state, 3);
}

// RotateActor b a v (FA): actor a's angle b / 2 turned by v, up for an even b and down for an odd one; b
// of 6 or more turns nothing. The matrix is rebuilt in every case.
void RotateActor(FFieldState& state)
{
    std::int32_t actor = NoActor;
    if (NamedActorScript(state, 2, 5, actor) == nullptr)
        return;
    FFieldActor* record = RecordOfActor(state, actor);
    if (record == nullptr)
        return;
    const std::uint8_t b = OperandByte(state, 1);
    const std::int32_t v = OperandValue(state, 3);
    if (b < 6)
    {
        std::int16_t& angle = AngleOf(*record, b / 2);
        if (b % 2 == 0)
            TurnAngle<1>(angle, v);
        else
            TurnAngle<-1>(angle, v);
    }
    state.RebuildActorRotation(actor);
    Advance(state, 5);
}

// SetModelRotation v b (58): the running actor's angle b (0 x, 1 y, 2 z) = v; b of 3 or more sets
// nothing. The matrix is rebuilt in every case.
void SetModelRotation(FFieldState& state)
{
    FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    const std::int32_t v = OperandValue(state, 1);
    const std::uint8_t b = OperandByte(state, 3);
    if (b < 3)
        AngleOf(*record, b) = Wrap16(v);
    state.RebuildActorRotation(state.CurrentActor);
    Advance(state, 4);
}

// The running actor's Scale and, when it has a sprite, the sprite's scale word; the matrix rebuilt.
void ScaleRunningActor(FFieldState& state, std::int32_t x, std::int32_t y, std::int32_t z,
                       std::int32_t spriteScale)
{
    FFieldActorScript& script = *state.CurrentScript;
    script.SetScale(0, Wrap16(x));
    script.SetScale(1, Wrap16(y));
    script.SetScale(2, Wrap16(z));
    if (FSprite* sprite = state.ActorSprite(state.CurrentActor))
        sprite->Scale = Wrap16(spriteScale);
    state.RebuildActorRotation(state.CurrentActor);
}

// SetScale v (FE03): Scale = (v, v, v), the sprite's scale word (3 x v) >> 2.
void SetScale(FFieldState& state)
{
    const std::int32_t v = OperandValue(state, 1);
    ScaleRunningActor(state, v, v, v, ShiftRightArithmetic(Mul32(v, 3), 2));
    Advance(state, 3);
}

// SetScaleXYZ v v v (FE08): Scale = the three values, the sprite's scale word 3,072.
void SetScaleXyz(FFieldState& state)
{
    ScaleRunningActor(state, OperandValue(state, 1), OperandValue(state, 3), OperandValue(state, 5),
                      ScaledSpriteScale);
    Advance(state, 7);
}

// The tint sets that the tint byte selects (bit 0 TintA, bit 1 TintB) take the low bytes of the three
// values at the offsets.
void WriteTint(FFieldState& state, FFieldActorScript& script, std::uint8_t sets, std::uint32_t firstOffset)
{
    for (std::int32_t component = 0; component < 3; ++component)
    {
        const auto value = static_cast<std::uint8_t>(
            OperandValue(state, firstOffset + 2 * static_cast<std::uint32_t>(component)));
        if ((sets & TintSetA) != 0)
            script.SetTintA(component, value);
        if ((sets & TintSetB) != 0)
            script.SetTintB(component, value);
    }
}

// SetTint b v v v (FE5F): the running actor's tint.
void SetTint(FFieldState& state)
{
    WriteTint(state, *state.CurrentScript, OperandByte(state, 1), 2);
    Advance(state, 8);
}

// SetActorTint b a v v v (FE9A): actor a's tint.
void SetActorTint(FFieldState& state)
{
    std::int32_t actor = NoActor;
    FFieldActorScript* script = NamedActorScript(state, 2, 9, actor);
    if (script == nullptr)
        return;
    WriteTint(state, *script, OperandByte(state, 1), 3);
    Advance(state, 9);
}

// The draw mode (the first operand AND 3) into DrawFlags bits 5-6, every other bit kept, and DrawValue.
void WriteDrawMode(FFieldState& state, FFieldActorScript& script, std::uint32_t firstOffset,
                   std::uint32_t flagOffset)
{
    const std::int32_t mode = OperandFlagged(state, firstOffset, flagOffset, 0x80) & 3;
    const std::int32_t value = OperandFlagged(state, firstOffset + 2, flagOffset, 0x40);
    script.SetDrawFlags((script.DrawFlags() & ~DrawModeMask) |
                        ((static_cast<std::uint32_t>(mode) << DrawModeShift) & DrawModeMask));
    script.SetDrawValue(Wrap16(value));
}

// SetDrawMode o80 o40 f (DD): the running actor's draw mode and value.
void SetDrawMode(FFieldState& state)
{
    WriteDrawMode(state, *state.CurrentScript, 1, 5);
    Advance(state, 6);
}

// SetDrawModeActor a o80 o40 f (E0): actor a's.
void SetDrawModeActor(FFieldState& state)
{
    std::int32_t actor = NoActor;
    FFieldActorScript* script = NamedActorScript(state, 1, 7, actor);
    if (script == nullptr)
        return;
    WriteDrawMode(state, *script, 2, 6);
    Advance(state, 7);
}

// SetSpriteBlend v (FE5E): the running actor's sprite blended in mode v by the sprite engine.
void SetSpriteBlend(FFieldState& state)
{
    const std::int32_t mode = OperandValue(state, 1);
    // A sprite comes from the actor model system, whose engine runs it.
    if (FSprite* sprite = state.ActorSprite(state.CurrentActor))
        state.ActorModels->Engine().SetBlend(*sprite, static_cast<std::uint32_t>(mode));
    Advance(state, 3);
}

// SetSpriteSpeed v (FE04): the running actor's sprite's speed word = 2 x v.
void SetSpriteSpeed(FFieldState& state)
{
    const std::int32_t v = OperandValue(state, 1);
    if (FSprite* sprite = state.ActorSprite(state.CurrentActor))
        sprite->Speed = Mul32(v, 2);
    Advance(state, 3);
}

// SetTurnSpeed v (FE5B): the running actor's TurnSpeed.
void SetTurnSpeed(FFieldState& state)
{
    state.CurrentScript->SetTurnSpeed(Wrap16(OperandValue(state, 1)));
    Advance(state, 3);
}

// SetModelTurnSpeed v (FE47): the turn speed of every model.
void SetModelTurnSpeed(FFieldState& state)
{
    state.ModelTurnSpeed = static_cast<std::uint16_t>(OperandValue(state, 1));
    Advance(state, 3);
}

// SetModelYawMode b (FE46): StatusFlags bit 17 set for b = 0, cleared otherwise.
void SetModelYawMode(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint32_t flags = script.StatusFlags() & ~ModelYawModeFlag;
    script.SetStatusFlags(OperandByte(state, 1) == 0 ? flags | ModelYawModeFlag : flags);
    Advance(state, 2);
}

// SetModelPartValue v v (DB): for an actor drawn as a model, ModelPartValues[i] = min(value, 4,095); an i
// past 31 (as unsigned) is fault 9 (i) with the pc kept. An actor not drawn as a model stores nothing.
void SetModelPartValue(FFieldState& state)
{
    const FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    const std::int32_t index = OperandValue(state, 1);
    const std::int32_t value = OperandValue(state, 3);
    if ((record->Flags & DrawnAsModelFlag) != 0)
    {
        if (static_cast<std::uint32_t>(index) >= ActorScriptLayout::ModelPartValueCount)
        {
            state.Fault.Record(EFieldFault::IndexPastTable, index);
            return;
        }
        state.CurrentScript->SetModelPartValues(index, std::min(value, LargestModelPartValue));
    }
    Advance(state, 5);
}

void HideSpriteOf(FFieldActorScript& script) noexcept
{
    script.SetStatusFlags(script.StatusFlags() | SpriteHiddenFlags);
}

// HideSpriteSelf (FEC3): the running actor's sprite hidden.
void HideSpriteSelf(FFieldState& state)
{
    HideSpriteOf(*state.CurrentScript);
    Advance(state, 1);
}

// HideSprite a (FEC4): actor a's.
void HideSprite(FFieldState& state)
{
    std::int32_t actor = NoActor;
    if (FFieldActorScript* script = NamedActorScript(state, 1, 2, actor))
    {
        HideSpriteOf(*script);
        Advance(state, 2);
    }
}

} // namespace

void RegisterAppearanceOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xBD, &TurnRotation<0, 1>);
    registry.Set(0xBE, &TurnRotation<0, -1>);
    registry.Set(0xBF, &TurnRotation<1, 1>);
    registry.Set(0xC0, &TurnRotation<1, -1>);
    registry.Set(0xC1, &TurnRotation<2, 1>);
    registry.Set(0xC2, &TurnRotation<2, -1>);
    registry.Set(0xFA, &RotateActor);
    registry.Set(0x58, &SetModelRotation);
    registry.Set(0xFE03, &SetScale);
    registry.Set(0xFE08, &SetScaleXyz);
    registry.Set(0xFE5F, &SetTint);
    registry.Set(0xFE9A, &SetActorTint);
    registry.Set(0xDD, &SetDrawMode);
    registry.Set(0xE0, &SetDrawModeActor);
    registry.Set(0xFE5E, &SetSpriteBlend);
    registry.Set(0xFE04, &SetSpriteSpeed);
    registry.Set(0xFE5B, &SetTurnSpeed);
    registry.Set(0xFE47, &SetModelTurnSpeed);
    registry.Set(0xFE46, &SetModelYawMode);
    registry.Set(0xDB, &SetModelPartValue);
    registry.Set(0xFEC3, &HideSpriteSelf);
    registry.Set(0xFEC4, &HideSprite);
}

} // namespace Varnoth
