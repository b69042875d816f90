// The current actor's body: sprites, the placeholder, the field's gears, texture sets and extra animations.
//
// A body comes from the actor model system through FFieldState::SetActorModel; the handlers here order
// the steps around it (the record's body flags first, the position copied once the body is made) and keep
// the flags that the movement and drawing code read. A gear body also takes the field's next gear slot:
// its model word (model number x 2) and its per-gear byte (GearTexturePageOffsets, cleared), with the slot
// in bits 13-15 of the actor's model word. The texture opcodes point the sprite's texture sets (slot 1 the
// first, slot 2 the second; slot 0 is the cell area the reset keeps) at a page (x in 64-texel units) and a
// colour row, and note them in the actor's model words. An extra animation file is loaded into the actor's
// slot of the actor model system and later attached to its sprite; map changes and battles wait while
// ExtAnimWait is set.

#include "core/base/ConsoleMath.h"
#include "core/field/ActorModelSystem.h"
#include "core/fieldscript/FieldActorBodies.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// Control flags.
constexpr std::uint32_t ActorSpriteBodyClear = 1u << 7; // cleared when a sprite file gives the body
// Status flags.
constexpr std::uint32_t ActorExtraAnimationResetBit = 1u << 16; // bit 16, which PlayExtAnimReset clears
// The actor record's flags.
constexpr std::uint16_t ActorRecordNoBody = 0x20; // cleared when the actor gets a body

// The model word (TextureBits): bits 13-15 the gear slot, 16 and 17 which texture sets are in use, 24-27
// the first set's page.
constexpr std::uint32_t GearSlotShift = 13;
constexpr std::uint32_t GearSlotMask = 7u << GearSlotShift;
constexpr std::uint32_t FirstSetInUse = 1u << 16;
constexpr std::uint32_t BothSetsInUse = 1u << 17;
constexpr std::uint32_t FirstPageShift = 24;
constexpr std::uint32_t TextureSetBits = 0x0FFE0000; // bits 17-27
// The second model word (TextureBits2): bits 0-8 the first set's colour row, 15-18 the second set's page,
// 19-27 the second set's colour row.
constexpr std::uint32_t FirstRowMask = 0x1FF;
constexpr std::uint32_t SecondPageShift = 15;
constexpr std::uint32_t SecondRowShift = 19;
constexpr std::uint32_t SecondSetBits = 0x0007FE00; // bits 9-18
constexpr std::uint32_t SecondRowBits = 0x0FF80000; // bits 19-27

// Extra animation files follow this one in the disc's sprite directory.
constexpr std::int32_t FirstExtraAnimationFile = 1914;
// The highest gear slot: the field keeps four gears.
constexpr std::int32_t LastGearSlot = FieldGearSlots - 1;

// After a body from a sprite file or party slot: the position copied, the body flags set and the record's
// no-body flag cleared.
void FinishSpriteBody(FFieldState& state, std::uint32_t length)
{
    state.SyncCurrentActorPosition();
    Advance(state, length);
    FFieldActorScript& script = *state.CurrentScript;
    script.SetStatusFlags(script.StatusFlags() & ~ActorDefaultBodyFlag);
    script.SetControlFlags((script.ControlFlags() & ~ActorSpriteBodyClear) | ActorHasBodyFlag);
    if (FFieldActor* record = RecordOfActor(state, state.CurrentActor))
        record->Flags = static_cast<std::uint16_t>(record->Flags & ~ActorRecordNoBody);
}

// SetModel v: the sprite of the map's file v.
void SetModel(FFieldState& state)
{
    const std::int32_t file = OperandValue(state, 1);
    state.PrepareActorBody();
    if (!state.SetActorModel(state.CurrentActor, 0, file, 0, static_cast<std::uint8_t>(file | 0x80), 0))
        return;
    FinishSpriteBody(state, 3);
}

// SetSprite v v: the body of sprite file a with palette column b, its first animation step not taken.
void SetSprite(FFieldState& state)
{
    const std::int32_t sprite = OperandValue(state, 1);
    const std::int32_t palette = OperandValue(state, 3);
    state.PrepareActorBody();
    if (!state.SetActorModel(state.CurrentActor, 0, sprite, palette, static_cast<std::uint8_t>(sprite | 0x80),
                             1))
        return;
    FinishSpriteBody(state, 5);
}

void SetHiddenModel(FFieldState& state)
{
    if (state.GiveDefaultModel())
        Advance(state, 1);
}

// SetGearModel v: the actor becomes the field's next gear, with gear model v. The gear count indexes the
// four gear slots; a save state brings it back as it was and a release lowers it, so any count outside
// 0 to 3 is fault 16 with the count (the console checked only a count above 3).
void SetGearModel(FFieldState& state)
{
    const std::int32_t model = OperandValue(state, 1);
    state.PrepareActorBody();
    const std::int32_t gear = state.GearCount;
    if (gear < 0 || gear > LastGearSlot)
    {
        state.Fault.Record(EFieldFault::GearSlotPastFour, gear);
        return;
    }
    if (!state.SetActorModel(state.CurrentActor, 0, 0, 0, 0x80, 1))
        return;
    state.SyncCurrentActorPosition();
    Advance(state, 3);
    FFieldActorScript& script = *state.CurrentScript;
    script.SetControlFlags(script.ControlFlags() | ActorHasBodyFlag);
    if (FFieldActor* record = RecordOfActor(state, state.CurrentActor))
        record->Flags = static_cast<std::uint16_t>(record->Flags & ~ActorRecordNoBody);
    script.SetStatusFlags((script.StatusFlags() & ~ActorDefaultBodyFlag) | ActorStatus::Gear);
    const std::size_t slot = static_cast<std::size_t>(gear);
    state.GearModelWords[slot] = static_cast<std::uint16_t>(ShiftLeft32(model, 1));
    state.GearTexturePageOffsets[slot] = 0;
    script.SetTextureBits((script.TextureBits() & ~GearSlotMask) |
                          (static_cast<std::uint32_t>(gear) << GearSlotShift));
    state.GearCount = gear + 1;
}

// LoadExtAnim v: loads extra animation file v + 1914 for the actor. It waits (the pc back on the FE byte,
// so that the instruction runs again next frame) while another load is pending, and always yields.
void LoadExtAnim(FFieldState& state)
{
    YieldRun(state);
    if (state.ExtAnimWait != 0)
    {
        StepBackToPrefix(state);
        return;
    }
    const std::int32_t file = Add32(OperandValue(state, 1), FirstExtraAnimationFile);
    state.CurrentScript->SetExtAnimFile(file);
    if (state.ActorModels == nullptr)
    {
        state.Fault.Record(EFieldFault::NoActorModelSystem, state.CurrentActor);
        return;
    }
    if (!state.ActorModels->LoadExtraAnimationSet(state.CurrentActor, file))
    {
        state.Fault.Record(EFieldFault::NoSpriteForFile, file);
        return;
    }
    state.ExtAnimWait = 1;
    Advance(state, 3);
}

// LoadExtAnimWait: the load is over and the actor's sprite takes the loaded set; it never waits.
void LoadExtAnimWait(FFieldState& state)
{
    if (state.ActorModels == nullptr)
    {
        state.Fault.Record(EFieldFault::NoActorModelSystem, state.CurrentActor);
        return;
    }
    state.ExtAnimWait = 0;
    state.ActorModels->AttachExtraAnimationSet(state.CurrentActor);
    YieldRun(state);
    Advance(state, 1);
}

void FreeExtAnim(FFieldState& state)
{
    state.CurrentScript->SetExtAnimFile(-1);
    YieldRun(state);
    Advance(state, 1);
}

// PlayExtAnim b: the next move plays extra animation NOT b (16-bit) instead of walking; b = 0 gives
// 0xFFFF, which is not 255, the value that means none.
void PlayExtAnim(FFieldState& state)
{
    state.CurrentScript->SetAnimOverride(Wrap16(~std::uint32_t{OperandByte(state, 1)}));
    Advance(state, 2);
}

void PlayExtAnimReset(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    script.SetAnimOverride(Wrap16(~std::uint32_t{OperandByte(state, 1)}));
    script.SetStatusFlags(script.StatusFlags() & ~ActorExtraAnimationResetBit);
    Advance(state, 2);
}

struct FTextureSet
{
    std::int32_t Page = 0; // in 64-texel units, 0 to 15
    std::int32_t Row = 0;  // the colour row
};

// A texture operand pair: the page in the low 4 bits of c, the row (c >> 4) x 256 + f.
FTextureSet ReadTextureSet(FFieldState& state, std::uint32_t offset)
{
    const std::int32_t c = OperandValue(state, offset);
    const std::int32_t f = OperandValue(state, offset + 2);
    return {c & 15, Add32(ShiftLeft32(ShiftRightArithmetic(c, 4), 8), f)};
}

void PointTextureSet(FSprite& sprite, std::size_t slot, const FTextureSet& set)
{
    sprite.TextureSlots[slot] = {Wrap16(ShiftLeft32(set.Page, 6)), Wrap16(set.Row)};
}

// The sprite's texture slots reset to the count and its first set pointed; nothing without a sprite
// (fault 23).
FSprite* PointFirstTextureSet(FFieldState& state, std::int32_t slotCount)
{
    FSprite* sprite = state.CurrentActorSprite();
    if (sprite == nullptr)
        return nullptr;
    const FTextureSet first = ReadTextureSet(state, 1);
    state.ActorModels->Engine().ResetTextureSlots(*sprite, slotCount);
    PointTextureSet(*sprite, 1, first);
    FFieldActorScript& script = *state.CurrentScript;
    script.SetTextureBits2((script.TextureBits2() & ~FirstRowMask) |
                           (static_cast<std::uint32_t>(first.Row) & FirstRowMask));
    script.SetTextureBits((script.TextureBits() & ~TextureSetBits) |
                          (static_cast<std::uint32_t>(first.Page) << FirstPageShift) | FirstSetInUse);
    return sprite;
}

void SetTextureSlots(FFieldState& state)
{
    if (PointFirstTextureSet(state, 2) != nullptr)
        Advance(state, 5);
}

void SetTextureSlots2(FFieldState& state)
{
    FSprite* sprite = PointFirstTextureSet(state, 3);
    if (sprite == nullptr)
        return;
    const FTextureSet second = ReadTextureSet(state, 5);
    PointTextureSet(*sprite, 2, second);
    FFieldActorScript& script = *state.CurrentScript;
    const std::uint32_t row = static_cast<std::uint32_t>(second.Row) & FirstRowMask;
    script.SetTextureBits2((script.TextureBits2() & ~(SecondSetBits | SecondRowBits)) |
                           (static_cast<std::uint32_t>(second.Page) << SecondPageShift) |
                           (row << SecondRowShift));
    script.SetTextureBits((script.TextureBits() & ~FirstSetInUse) | BothSetsInUse);
    Advance(state, 9);
}

} // namespace

void RegisterActorBodyOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0x0B, &SetModel);
    registry.Set(0xFE15, &SetSprite);
    registry.Set(0xBC, &SetHiddenModel);
    registry.Set(0x93, &SetGearModel);
    registry.Set(0xFE4A, &LoadExtAnim);
    registry.Set(0xFE4B, &LoadExtAnimWait);
    registry.Set(0xFE4E, &FreeExtAnim);
    registry.Set(0xFE4D, &PlayExtAnim);
    registry.Set(0xFE4C, &PlayExtAnimReset);
    registry.Set(0xFEA6, &SetTextureSlots);
    registry.Set(0xFEA7, &SetTextureSlots2);
}

} // namespace Varnoth
