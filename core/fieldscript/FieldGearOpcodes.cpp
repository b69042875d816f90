// Gear models loaded, placed, released and animated on their actors, points on their joints, the gears'
// parameters, and the field's three point lights.
//
// A gear actor's model lives in the gears' models module (GearModels, slots 0 to 9), which the field
// reaches through IFieldGearModels; the actor names its gear slot in bits 13-15 of its model word, and the
// field's own gear list (GearModelWords, GearLastAnimations, GearBaseScales, GearTexturePageOffsets) keeps
// four of them. A gear is made in two steps: GearModel 1 reads the model's files through the gear loader
// (GearSource) into the slot's file set (GearModelSlots), and GearModel 2 places them on the actor. The
// gears' module records its own failure texts, once; the opcodes raise fault 15 with the running actor
// beside them.

#include "core/base/ConsoleMath.h"
#include "core/field/FieldLocation.h"
#include "core/field/FieldMovement.h"
#include "core/fieldscript/FieldOpcodeSupport.h"
#include "core/fieldscript/FieldOpcodeTables.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace Varnoth
{
namespace
{

using namespace FieldScript;

// The field's own gear slots and the gears' module's slots.
constexpr std::uint32_t LastFieldGearSlot = FieldGearSlots - 1;
constexpr std::uint32_t LastModuleGearSlot = 9;
// The field's point lights.
constexpr std::uint32_t LastPointLight = 2;

// The start of GearModel and GearRelease: the actor is no longer a gear actor until a placing makes it one
// again; its gear slot; the run yields whatever the instruction does.
std::uint8_t BeginGearInstruction(FFieldState& state)
{
    FFieldActorScript& script = *state.CurrentScript;
    script.SetStatusFlags(script.StatusFlags() & ~ActorStatus::Gear);
    YieldRun(state);
    return script.GearSlot();
}

void RecordGearHasNoModel(FFieldState& state)
{
    state.Fault.Record(EFieldFault::GearHasNoModel, state.CurrentActor);
}

// b = 0 of GearModel and GearRelease: the slot's model is no longer shown on the actor (fault 15 without
// gear models); the instruction completes either way.
void DetachGearModel(FFieldState& state, std::uint8_t slot)
{
    if (state.GearModels != nullptr)
        state.GearModels->ClearShownOnActor(slot);
    else
        RecordGearHasNoModel(state);
    Advance(state, 2);
}

// GearModel 1: reads gear model N's files for the actor's slot, N being the value operand of the GearModel
// 2 that follows (offset 5, past this instruction). The slot's old model is freed first.
void LoadGearFiles(FFieldState& state, std::uint8_t slot)
{
    if (state.GearModels == nullptr)
    {
        RecordGearHasNoModel(state);
        return;
    }
    state.GearModels->FreeModel(slot);
    const std::int32_t model = OperandValue(state, 5);
    if (slot > LastFieldGearSlot)
    {
        state.Fault.Record(EFieldFault::GearSlotPastFour, slot);
        return;
    }
    state.GearModelWords[slot] = static_cast<std::uint16_t>(ShiftLeft32(model, 1));
    std::string error = "no disc to read gears from";
    if (state.GearSource != nullptr)
    {
        TResult<std::unique_ptr<IFieldGearModel>> files = state.GearSource->LoadModel(model & 0x7FFF);
        if (files)
        {
            state.GearModelSlots[slot] = std::move(files).Value();
            Advance(state, 2);
            return;
        }
        error = files.Error().What();
    }
    state.GearModels->Fail(JoinText("gear model ", model, "'s files cannot be read: ", error));
    RecordGearHasNoModel(state);
}

// GearModel 2 (b v): places the slot's read files on the actor, lit by the field's gear lighting, with
// the actor's scale, height and position; the actor becomes a gear actor.
void PlaceGearFiles(FFieldState& state, std::uint8_t slot)
{
    (void)OperandValue(state, 2); // read, and not used
    if (state.GearModels == nullptr)
    {
        RecordGearHasNoModel(state);
        return;
    }
    if (slot > LastFieldGearSlot)
    {
        state.Fault.Record(EFieldFault::GearSlotPastFour, slot);
        return;
    }
    IFieldGearModels& models = *state.GearModels;
    std::unique_ptr<IFieldGearModel>& files = state.GearModelSlots[slot];
    if (files == nullptr)
    {
        models.Fail(
            JoinText("gear slot ", slot,
                     " is loaded with no files read for it, where the original loads the last ones it "
                     "freed"));
        RecordGearHasNoModel(state);
        return;
    }
    models.SetSceneLighting(state.GearReturnLighting);
    const std::optional<std::uint64_t> place = GearSlotTexturePlace(state.GearTexturePageOffsets, slot);
    if (!place || models.PlaceModel(slot, *files, *place))
    {
        RecordGearHasNoModel(state);
        return;
    }
    files.reset();
    FFieldActorScript& script = *state.CurrentScript;
    const std::int32_t placing = ShiftRightArithmetic(Mul32(script.Scale(0), 5), 6);
    state.GearBaseScales[slot] = models.ReplacePlacingValue(slot, Wrap16(placing));
    models.SetBaseHeight(slot, Wrap16(FixedIntegerPart(script.Position(1))));
    models.SetInstancePosition(slot, FixedIntegerPart(script.Position(0)),
                               FixedIntegerPart(script.Position(2)));
    script.SetStatusFlags(script.StatusFlags() | ActorStatus::Gear);
    Advance(state, 4);
}

// GearModel b: 0 detach, 1 load the files, 2 place them; any other b waits for ever (it yields each frame).
void GearModel(FFieldState& state)
{
    const std::uint8_t slot = BeginGearInstruction(state);
    switch (OperandByte(state, 1))
    {
    case 0:
        DetachGearModel(state, slot);
        return;
    case 1:
        LoadGearFiles(state, slot);
        return;
    case 2:
        PlaceGearFiles(state, slot);
        return;
    default:
        StepBackToPrefix(state);
        return;
    }
}

// GearRelease b: 0 detach, 1 free the slot's model and lower the gear count; any other b waits. The count
// stops at 0, and one below it (from a save state) comes back to 0: a negative count would index the gear
// list below its first slot when the next gear is made (the console lowered it with no floor).
void GearRelease(FFieldState& state)
{
    const std::uint8_t slot = BeginGearInstruction(state);
    switch (OperandByte(state, 1))
    {
    case 0:
        DetachGearModel(state, slot);
        return;
    case 1:
        if (state.GearModels == nullptr)
        {
            RecordGearHasNoModel(state);
            return;
        }
        state.GearModels->FreeModel(slot);
        state.GearCount = state.GearCount > 0 ? state.GearCount - 1 : 0;
        Advance(state, 2);
        return;
    default:
        StepBackToPrefix(state);
        return;
    }
}

// GearModelAnim v v: animation a on gear slot s, noted in the field's gear list. During the init scripts
// it only advances. The module plays it before the slot is checked against the field's four.
void GearModelAnim(FFieldState& state)
{
    if (!state.InitScriptsDone)
    {
        Advance(state, 5);
        return;
    }
    const std::int32_t slot = OperandValue(state, 1);
    const std::int32_t animation = OperandValue(state, 3);
    if (state.GearModels == nullptr || !state.GearModels->PlayAnimation(slot, animation))
    {
        RecordGearHasNoModel(state);
        return;
    }
    if (static_cast<std::uint32_t>(slot) > LastFieldGearSlot)
    {
        state.Fault.Record(EFieldFault::GearSlotPastFour, slot);
        return;
    }
    state.GearLastAnimations[static_cast<std::size_t>(slot)] = Wrap16(animation);
    Advance(state, 5);
}

std::int16_t ClampToShort(std::int32_t value)
{
    return static_cast<std::int16_t>(Clamp<std::int32_t>(value, std::numeric_limits<std::int16_t>::min(),
                                                         std::numeric_limits<std::int16_t>::max()));
}

// GetGearJointPoint g j x z y f V V V: the point (x, z, y) on joint j of gear slot g's model, in field
// coordinates, each component held to 16 bits. A joint without a transform (no gear models, a free slot,
// a joint past the skeleton) leaves the point as it is.
void GetGearJointPoint(FFieldState& state)
{
    constexpr std::uint32_t Flags = 11;
    const std::int32_t gear = OperandFlagged(state, 1, Flags, 0x80);
    const std::int32_t joint = OperandFlagged(state, 3, Flags, 0x40);
    if (static_cast<std::uint32_t>(gear) > LastModuleGearSlot)
    {
        state.Fault.Record(EFieldFault::JointPastGearSlots, gear);
        return;
    }
    FFixedTransform transform = FFixedTransform::Identity();
    if (state.GearModels != nullptr)
    {
        const std::optional<FFixedTransform> jointTransform = state.GearJointPoint(gear, joint);
        if (!state.GearModels->FaultText().empty())
        {
            RecordGearHasNoModel(state);
            return;
        }
        if (jointTransform)
            transform = *jointTransform;
    }
    const FShortVector point{Wrap16(OperandFlagged(state, 5, Flags, 0x20)),
                             Wrap16(OperandFlagged(state, 7, Flags, 0x10)),
                             Wrap16(OperandFlagged(state, 9, Flags, 0x08))};
    const FLongVector field = RotateTranslate(transform, point);
    StoreOperandVariable(state, 12, ClampToShort(field.X));
    StoreOperandVariable(state, 14, ClampToShort(field.Y));
    StoreOperandVariable(state, 16, ClampToShort(field.Z));
    Advance(state, 18);
}

// AttachToGearJoint v v: the actor's gear joint word, (first << 12) OR second.
void AttachToGearJoint(FFieldState& state)
{
    const std::int32_t high = OperandValue(state, 1);
    const std::int32_t low = OperandValue(state, 3);
    state.CurrentScript->SetGearJoint(static_cast<std::uint32_t>(ShiftLeft32(high, 12) | low));
    Advance(state, 5);
}

// SetGearPoolSize v.
void SetGearPoolSize(FFieldState& state)
{
    state.GearChannelCount = Wrap16(OperandValue(state, 1));
    Advance(state, 3);
}

// SetGearTextureSlot v v: gear s's flag byte (which moves its textures' page) takes the low byte of the
// second value.
void SetGearTextureSlot(FFieldState& state)
{
    const std::int32_t slot = OperandValue(state, 1);
    const std::int32_t value = OperandValue(state, 3);
    if (static_cast<std::uint32_t>(slot) > LastFieldGearSlot)
    {
        state.Fault.Record(EFieldFault::GearSlotPastFour, slot);
        return;
    }
    state.GearTexturePageOffsets[static_cast<std::size_t>(slot)] = static_cast<std::uint8_t>(value);
    Advance(state, 5);
}

// The point light of a light number, or fault 9 with it.
FFieldPointLight* PointLight(FFieldState& state, std::int32_t light)
{
    if (static_cast<std::uint32_t>(light) > LastPointLight)
    {
        state.Fault.Record(EFieldFault::IndexPastTable, light);
        return nullptr;
    }
    return &state.Screen.PointLights[static_cast<std::size_t>(light)];
}

// SetPointLightColor n and seven values: light n's two triples and its seventh value.
void SetPointLightColor(FFieldState& state)
{
    constexpr std::uint32_t Flags = 17;
    const std::int32_t light = OperandFlagged(state, 1, Flags, 0x80);
    std::array<std::int32_t, 7> values{};
    for (std::uint32_t i = 0; i < values.size(); ++i)
        values[i] = OperandFlagged(state, 3 + 2 * i, Flags, static_cast<std::uint8_t>(0x40 >> i));
    FFieldPointLight* target = PointLight(state, light);
    if (target == nullptr)
        return;
    for (std::size_t i = 0; i < 3; ++i)
    {
        target->ColourA[i] = Wrap16(values[i]);
        target->ColourB[i] = Wrap16(values[3 + i]);
    }
    target->Radius = values[6];
    Advance(state, 18);
}

// SetPointLightPos n x z y f a: light n stands at (x, y, z) and follows actor a (-1, none, for a party
// slot without a member).
void SetPointLightPos(FFieldState& state)
{
    constexpr std::uint32_t Flags = 9;
    const std::int32_t light = OperandFlagged(state, 1, Flags, 0x80);
    const std::int32_t x = OperandFlagged(state, 3, Flags, 0x40);
    const std::int32_t z = OperandFlagged(state, 5, Flags, 0x20);
    const std::int32_t y = OperandFlagged(state, 7, Flags, 0x10);
    const std::int32_t actor = ResolveActorCode(state, OperandByte(state, 10));
    FFieldPointLight* target = PointLight(state, light);
    if (target == nullptr)
        return;
    target->Position = {Wrap16(x), Wrap16(y), Wrap16(z)};
    target->ActorIndex = actor == NoActor ? std::int16_t{-1} : Wrap16(actor);
    Advance(state, 11);
}

} // namespace

void RegisterGearOpcodes(FFieldOpcodeRegistry& registry)
{
    registry.Set(0xFE5C, &GearModel);
    registry.Set(0xFECA, &GearRelease);
    registry.Set(0xFE3C, &GearModelAnim);
    registry.Set(0xFEAF, &GetGearJointPoint);
    registry.Set(0xFEC5, &AttachToGearJoint);
    registry.Set(0xFECE, &SetGearPoolSize);
    registry.Set(0xFEDC, &SetGearTextureSlot);
    registry.Set(0xFE88, &SetPointLightColor);
    registry.Set(0xFE89, &SetPointLightPos);
}

} // namespace Varnoth
