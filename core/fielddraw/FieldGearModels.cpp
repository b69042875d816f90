// The field's gear actors.

#include "core/fielddraw/FieldGearModels.h"

#include "core/field/FieldState.h"

namespace Varnoth
{

FFieldGearModels::FFieldGearModels() = default;
FFieldGearModels::~FFieldGearModels() = default;

std::string_view FFieldGearModels::FaultText() const noexcept
{
    return {};
}
bool FFieldGearModels::PlayAnimation(std::int32_t, std::int32_t)
{
    return false;
}
std::optional<FFixedTransform> FFieldGearModels::GetBoneMatrix(std::int32_t, std::int32_t) const
{
    return std::nullopt;
}
std::optional<FFieldGearSlotModel> FFieldGearModels::SlotModel(std::int32_t) const
{
    return std::nullopt;
}
std::vector<FModelLightSlot> FFieldGearModels::LightSlots() const
{
    return {};
}
void FFieldGearModels::FreeAllModels() {}
void FFieldGearModels::ClearPendingUploads() {}
void FFieldGearModels::SetInUse(bool) {}
std::int32_t FFieldGearModels::ChangeCounter() const noexcept
{
    return 0;
}
void FFieldGearModels::FreeModel(std::int32_t) {}
FOptionalError FFieldGearModels::PlaceModel(std::int32_t, IFieldGearModel&, std::uint64_t)
{
    return {};
}
void FFieldGearModels::Fail(std::string_view) {}
void FFieldGearModels::SetSceneLighting(const FGearSlotLightingBlock&) {}
void FFieldGearModels::ClearShownOnActor(std::int32_t) {}
std::int16_t FFieldGearModels::ReplacePlacingValue(std::int32_t, std::int16_t)
{
    return 0;
}
void FFieldGearModels::SetBaseHeight(std::int32_t, std::int16_t) {}
void FFieldGearModels::SetInstancePosition(std::int32_t, std::int32_t, std::int32_t) {}

FGearModels* FieldGearModelSet(FFieldState& field) noexcept
{
    auto* models = dynamic_cast<FFieldGearModels*>(field.GearModels.get());
    return models != nullptr ? &models->Models() : nullptr;
}

const FGearModels* FieldGearModelSet(const FFieldState& field) noexcept
{
    const auto* models = dynamic_cast<const FFieldGearModels*>(field.GearModels.get());
    return models != nullptr ? &models->Models() : nullptr;
}

std::unique_ptr<IFieldGearSource> MakeFieldGearSource(const FIso9660*, const FDiscFileIndex*)
{
    return nullptr;
}

FError MakeFieldGearsError(std::string_view text)
{
    return FError("the field's gears: " + std::string(text));
}

FOptionalError LoadGearsAtEntry(FFieldState&)
{
    return {};
}
FOptionalError ReloadGears(FFieldState&)
{
    return {};
}
FOptionalError StepGearModels(FFieldState&)
{
    return {};
}
FOptionalError UpdatePointLights(FFieldState&)
{
    return {};
}
FOptionalError DrawGearActors(FFieldState&, std::int32_t, std::int32_t)
{
    return {};
}
FOptionalError ReplayGearAnimations(FFieldState&)
{
    return {};
}

} // namespace Varnoth
