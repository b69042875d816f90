// The actors' properties that the field runtime and drawing read: shown or hidden, talk, animations,
// collision box and flags, walkmesh layers, the actor ridden, message portraits, the talk point, the extra
// rotation and state bits; and their position and character read back.
//
// The handlers only set fields of the actor's script state and record; the runtime and the drawing act on
// them. Every opcode without an actor operand acts on the running actor. An actor code that resolves to
// 255 (an empty party slot) names no actor: the instruction does nothing but advance. An actor without a
// record or script state is fault 3, which leaves the pc on the instruction; a bad variable address is
// fault 4, and the pc still advances.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldActor.h"
#include "core/field/FieldMovement.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/fieldscript/FieldScriptSlots.h"
#include "core/graphics/FixedAngle.h"

#include <array>
#include <cstdint>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The record's flag that keeps the actor from being drawn (and from turning, following and gathering).
constexpr std::uint16_t RecordHiddenFlag = FieldActorNoMapModel; // 0x20

// ControlFlags.
constexpr std::uint32_t TalkDisabledFlag = ActorControl::TalkDisabled; // 0x20000
constexpr std::uint32_t StateFlag23 = ActorControl::StateFlag23;       // 0x800000

// StatusFlags.
constexpr std::uint32_t ShowFlag = 0x400;
// Bit 11, which the default body also sets: the actor is not aligned to the floor's slope.
constexpr std::uint32_t NoFloorAlignFlag = ActorDefaultBodyFlag;
// Set by the runtime when the animation has played to its end.
constexpr std::uint32_t AnimationFinishedFlag = 0x10000;
// Cleared whenever a script sets the animation, so that the set animation plays.
constexpr std::uint32_t AnimationByMoveFlag = ActorStatus::SpriteByMoveDirection; // 0x1000000
constexpr std::uint32_t ClearedOnShowFlag = 0x2000000;

// The walkmesh mask: bits 0-2 close walking layers 0-2, bits 3-5 switch off the attribute words of
// layers 0-2 (bit 6, layer 3's, is not set here).
constexpr std::uint32_t WalkmeshLayerBits = ActorStatus::ClosedLayers;                       // bits 0-2
constexpr std::uint32_t WalkmeshAttributeShift = ActorStatus::IgnoreAttributesShift;         // 3
constexpr std::uint32_t WalkmeshAttributeBits = WalkmeshLayerBits << WalkmeshAttributeShift; // bits 3-5
constexpr std::uint32_t OperandAttributeShift = 4; // the operand's bits 4-6 give mask bits 3-5

// SetCollisionFlags: which ControlFlags bit each bit of the value sets. The value's bit 0x02 and bits above
// 0x40 have no bit.
struct FCollisionBit
{
    std::uint32_t ValueBit = 0;
    std::uint32_t ControlBit = 0;
};
constexpr std::array<FCollisionBit, 6> CollisionBits{{
    {0x01, 0x80},
    {0x04, 0x20},
    {0x08, 0x10},
    {0x10, 0x08},
    {0x20, 0x04},
    {0x40, 0x8000000},
}};
constexpr std::uint32_t CollisionControlBits = []
{
    std::uint32_t bits = 0;
    for (const FCollisionBit& bit : CollisionBits)
        bits |= bit.ControlBit;
    return bits;
}();
static_assert(~CollisionControlBits == 0xF7FFFF43u, "SetCollisionFlags keeps every other bit");

// SetCollisionSize: the operand byte of each CollisionSize value (the second, the height, comes third).
constexpr std::array<std::uint32_t, 4> CollisionSizeOperands{1, 3, 2, 4};

// MiscFlags bits 0-1: the axis of the extra rotation.
constexpr std::uint16_t ExtraRotationAxisBits = 3;
constexpr std::uint16_t ExtraRotationX = 1;
constexpr std::uint16_t ExtraRotationY = 2;
constexpr std::uint16_t ExtraRotationZ = 3;

// Animation 255: none.
constexpr std::int16_t NoAnimation = 255;
// What Show leaves in ShowMark.
constexpr std::uint16_t ShownMark = 255;
// SetMessageFace: 252 is no portrait, 253 to 255 the characters of party slots 0 to 2.
constexpr std::int32_t NoFaceCode = 252;
constexpr std::int32_t FirstPartyFaceCode = 253;
constexpr std::uint8_t NoFace = 255;

// SetStateFlags: b of 8 or more does nothing; bit 0 shifts the mask to the high half, bit 1 chooses
// StatusFlags, bit 2 clears.
constexpr std::uint8_t StateFlagsForms = 8;
constexpr std::uint8_t StateFlagsHighHalf = 1;
constexpr std::uint8_t StateFlagsStatusWord = 2;
constexpr std::uint8_t StateFlagsClear = 4;

// SetInteractOffsetFront: 36 units in front, as 9 / 1,024 of the 4.12 cosine and -36 / 4,096 of the sine.
constexpr std::int32_t FrontCosineFactor = 9;
constexpr std::uint32_t FrontCosineShift = 10;
constexpr std::int32_t FrontSineFactor = -36;
constexpr std::uint32_t FrontSineShift = 12;

void SetStatusBits(FFieldActorScript& script, std::uint32_t set, std::uint32_t clear) noexcept
{
    script.SetStatusFlags((script.StatusFlags() & ~clear) | set);
}

void SetControlBits(FFieldActorScript& script, std::uint32_t set, std::uint32_t clear) noexcept
{
    script.SetControlFlags((script.ControlFlags() & ~clear) | set);
}

void SetRecordHidden(FFieldActor& record, bool hidden) noexcept
{
    record.Flags = static_cast<std::uint16_t>(hidden ? record.Flags | RecordHiddenFlag
                                                     : record.Flags & ~RecordHiddenFlag);
}

void Hide(FFieldState& state)
{
    FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    SetRecordHidden(*record, true);
    Advance(state, 1);
}

// HideActor a: hides the actor whether or not it was removed.
void HideActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        FFieldActor* record = RecordOfActor(state, actor);
        if (record == nullptr)
            return;
        SetRecordHidden(*record, true);
    }
    Advance(state, 2);
}

// Show: the running actor is shown even when it was removed, and its ShowMark set.
void Show(FFieldState& state)
{
    FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    SetRecordHidden(*record, false);
    FFieldActorScript& script = *state.CurrentScript;
    SetStatusBits(script, 0, ClearedOnShowFlag);
    script.SetShowMark(ShownMark);
    Advance(state, 1);
}

// ShowActor a: a removed actor stays hidden; ShowMark is left alone.
void ShowActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        FFieldActor* record = RecordOfActor(state, actor);
        if (record == nullptr)
            return;
        FFieldActorScript* script = ScriptOfActor(state, actor);
        if (script == nullptr)
            return;
        if ((script->StatusFlags() & ActorRemovedFlag) == 0)
        {
            SetRecordHidden(*record, false);
            SetStatusBits(*script, 0, ClearedOnShowFlag);
        }
    }
    Advance(state, 2);
}

template <std::uint32_t Set, std::uint32_t Clear> void ChangeControlFlags(FFieldState& state)
{
    SetControlBits(*state.CurrentScript, Set, Clear);
    Advance(state, 1);
}

// SetStateFlags b w: sets (b 0 to 3) or clears (b 4 to 7) the bits of w in ControlFlags (b bit 1 clear) or
// StatusFlags (set), w taken to the high half when b bit 0 is set. It advances by 4 whatever b is.
void SetStateFlags(FFieldState& state)
{
    const std::uint8_t form = OperandByte(state, 1);
    if (form < StateFlagsForms)
    {
        std::uint32_t mask = OperandWord(state, 2);
        if ((form & StateFlagsHighHalf) != 0)
            mask <<= 16;
        const bool clear = (form & StateFlagsClear) != 0;
        FFieldActorScript& script = *state.CurrentScript;
        if ((form & StateFlagsStatusWord) != 0)
            SetStatusBits(script, clear ? 0 : mask, clear ? mask : 0);
        else
            SetControlBits(script, clear ? 0 : mask, clear ? mask : 0);
    }
    Advance(state, 4);
}

// PlayAnimation b: the animation b, to be waited for; its end is awaited from now.
void PlayAnimation(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    SetStatusBits(script, 0, AnimationByMoveFlag);
    script.SetAnimation(OperandByte(state, 1));
    SetStatusBits(script, 0, AnimationFinishedFlag);
    Advance(state, 2);
}

// SetMoveAnimation b: the animation b, the finished bit kept.
void SetMoveAnimation(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    SetStatusBits(script, 0, AnimationByMoveFlag);
    script.SetAnimation(OperandByte(state, 1));
    Advance(state, 2);
}

// WaitAnimation: until the runtime marks the animation finished the instruction runs again, without
// yielding, until the run's budget is spent, frame after frame; then the animation is none.
void WaitAnimation(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    if ((script.StatusFlags() & AnimationFinishedFlag) == 0)
        return;
    script.SetAnimation(NoAnimation);
    Advance(state, 1);
}

// SetIdleAnimation b (FE45).
void SetIdleAnimation(FFieldState& state)
{
    state.CurrentScript->SetIdleAnimation(OperandByte(state, 1));
    Advance(state, 2);
}

// SetCollisionFlags v: the six collision bits of ControlFlags replaced by those the value's bits give.
void SetCollisionFlags(FFieldState& state)
{
    const auto value = static_cast<std::uint32_t>(OperandValue(state, 1));
    std::uint32_t bits = 0;
    for (const FCollisionBit& bit : CollisionBits)
        if ((value & bit.ValueBit) != 0)
            bits |= bit.ControlBit;
    SetControlBits(*state.CurrentScript, bits, CollisionControlBits);
    Advance(state, 3);
}

// SetCollisionSize b b b b: each non-zero byte n makes its value 2n; a zero byte leaves it.
void SetCollisionSize(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    for (std::size_t value = 0; value < CollisionSizeOperands.size(); ++value)
    {
        const std::uint8_t n = OperandByte(state, CollisionSizeOperands[value]);
        if (n != 0)
            script.SetCollisionSize(static_cast<std::int32_t>(value), static_cast<std::uint16_t>(n * 2));
    }
    Advance(state, 5);
}

// SetWalkmeshMask b: mask bits 0-2 from b bits 0-2, bits 3-5 from b bits 4-6; b bit 3 and bit 7 unused.
void SetWalkmeshMask(FFieldState& state)
{
    const std::uint32_t b = OperandByte(state, 1);
    const std::uint32_t mask = (b & WalkmeshLayerBits) |
                               (((b >> OperandAttributeShift) & WalkmeshLayerBits) << WalkmeshAttributeShift);
    SetStatusBits(*state.CurrentScript, mask, WalkmeshLayerBits | WalkmeshAttributeBits);
    Advance(state, 2);
}

// SetNoFloorAlign v (FE09).
void SetNoFloorAlign(FFieldState& state)
{
    const bool off = OperandValue(state, 1) != 0;
    SetStatusBits(*state.CurrentScript, off ? NoFloorAlignFlag : 0, off ? 0 : NoFloorAlignFlag);
    Advance(state, 3);
}

// SetShowFlag b (FE07): 0 clears, 1 sets, any other value changes nothing.
void SetShowFlag(FFieldState& state)
{
    const std::uint8_t b = OperandByte(state, 1);
    if (b == 0)
        SetStatusBits(*state.CurrentScript, 0, ShowFlag);
    else if (b == 1)
        SetStatusBits(*state.CurrentScript, ShowFlag, 0);
    Advance(state, 2);
}

// SetInteractOffsetFront: the talk point 36 units in front of the actor's facing (its record's rotation
// y), each component truncated toward minus infinity by the arithmetic shift; the floor alignment off.
void SetInteractOffsetFront(FFieldState& state)
{
    const FFieldActor* record = RecordOfActor(state, state.CurrentActor);
    if (record == nullptr)
        return;
    const std::int32_t facing = record->Rotation.Y;
    const std::int32_t x = ShiftRightArithmetic(Mul32(CosFixed(facing), FrontCosineFactor), FrontCosineShift);
    const std::int32_t z = ShiftRightArithmetic(Mul32(SinFixed(facing), FrontSineFactor), FrontSineShift);
    FFieldActorScript& script = *state.CurrentScript;
    script.SetInteractOffset(0, static_cast<std::int16_t>(x));
    script.SetInteractOffset(1, static_cast<std::int16_t>(z));
    SetStatusBits(script, NoFloorAlignFlag, 0);
    Advance(state, 1);
}

// AttachToActor a: the actor ridden, by its index, not looked up.
void AttachToActor(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
        state.CurrentScript->SetAttachedTo(static_cast<std::uint8_t>(actor));
    Advance(state, 2);
}

// DetachFromActor (FE49).
void DetachFromActor(FFieldState& state)
{
    state.CurrentScript->SetAttachedTo(NoActorByte);
    Advance(state, 1);
}

// SetMessageFace v (FE0D): the portrait of character v; 252 none, 253 to 255 the characters of party
// slots 0 to 2 (255 for an empty slot); any other value its low byte.
void SetMessageFace(FFieldState& state)
{
    const std::int32_t code = OperandValue(state, 1);
    std::uint8_t face = static_cast<std::uint8_t>(code);
    if (code == NoFaceCode)
        face = NoFace;
    else if (code >= FirstPartyFaceCode && code <= FirstPartyFaceCode + 2)
        face = state.PartyCharacters[static_cast<std::size_t>(code - FirstPartyFaceCode)];
    state.CurrentScript->SetMessageFace(face);
    Advance(state, 3);
}

// SetExtraRotationX / Y / Z v: the axis in MiscFlags bits 0-1, the other bits kept, and the angle.
template <std::uint16_t Axis> void SetExtraRotation(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    script.SetMiscFlags(static_cast<std::uint16_t>((script.MiscFlags() & ~ExtraRotationAxisBits) | Axis));
    script.SetExtraRotation(static_cast<std::uint16_t>(OperandValue(state, 1)));
    Advance(state, 3);
}

// GetActorPosition a V V V: the low 16 bits of the record's x, z and y, in that order of the variables.
void GetActorPosition(FFieldState& state)
{
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 1));
    if (actor != NoActor)
    {
        const FFieldActor* record = RecordOfActor(state, actor);
        if (record == nullptr)
            return;
        StoreOperandVariable(state, 2, record->Position.X);
        StoreOperandVariable(state, 4, record->Position.Z);
        StoreOperandVariable(state, 6, record->Position.Y);
    }
    Advance(state, 8);
}

void GetCharacterId(FFieldState& state)
{
    StoreOperandVariable(state, 1, state.CurrentScript->CharacterId());
    Advance(state, 3);
}

// GetLeaderCharacterId V: a leader without a script state is fault 3 with its index.
void GetLeaderCharacterId(FFieldState& state)
{
    const FFieldActorScript* leader = ScriptOfActor(state, state.LeaderActor);
    if (leader == nullptr)
        return;
    StoreOperandVariable(state, 1, leader->CharacterId());
    Advance(state, 3);
}

} // namespace

void RegisterPropertyOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x23, &Hide);
    registry.Set(0x25, &HideActor);
    registry.Set(0x22, &Show);
    registry.Set(0x24, &ShowActor);
    registry.Set(0x2B, &ChangeControlFlags<0, TalkDisabledFlag>); // EnableTalk
    registry.Set(0x2A, &ChangeControlFlags<TalkDisabledFlag, 0>); // DisableTalk
    registry.Set(0xCD, &ChangeControlFlags<StateFlag23, 0>);      // SetStateFlag23
    registry.Set(0xCE, &ChangeControlFlags<0, StateFlag23>);      // ClearStateFlag23
    registry.Set(0xF8, &SetStateFlags);
    registry.Set(0x5D, &PlayAnimation);
    registry.Set(0x2C, &SetMoveAnimation);
    registry.Set(0x5E, &WaitAnimation);
    registry.Set(0xFE45, &SetIdleAnimation);
    registry.Set(0x20, &SetCollisionFlags);
    registry.Set(0x18, &SetCollisionSize);
    registry.Set(0x1F, &SetWalkmeshMask);
    registry.Set(0xFE09, &SetNoFloorAlign);
    registry.Set(0xFE07, &SetShowFlag);
    registry.Set(0x46, &SetInteractOffsetFront);
    registry.Set(0xF9, &AttachToActor);
    registry.Set(0xFE49, &DetachFromActor);
    registry.Set(0xFE0D, &SetMessageFace);
    registry.Set(0xD7, &SetExtraRotation<ExtraRotationX>);
    registry.Set(0xD8, &SetExtraRotation<ExtraRotationY>);
    registry.Set(0xD9, &SetExtraRotation<ExtraRotationZ>);
    registry.Set(0x2D, &GetActorPosition);
    registry.Set(0x2F, &GetCharacterId);
    registry.Set(0x30, &GetLeaderCharacterId);
}

} // namespace Varnoth
