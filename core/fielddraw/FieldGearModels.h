#pragma once

// The field's gear actors: up to four gears of a map whose models live in one gear model set that the
// field state owns (FFieldGearModels, the field's IFieldGearModels over an FGearModels), loaded from the
// disc when a map is entered or rebuilt (FFieldGearSource), stepped once a tick, placed where their actors
// stand when the sprite pass meets them, their last animations played again after a battle, and the
// field's three point lights that tint the light setup of the field's models. Every fault starts with
// "the field's gears: ".

#include "core/base/Result.h"
#include "core/field/FieldServices.h"
#include "core/gear/GearModels.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Varnoth
{

struct FFieldState;
class FIso9660;
class FDiscFileIndex;

// The field state's gear models: one gear model set behind the field's interface.
class FFieldGearModels final : public IFieldGearModels
{
  public:
    FFieldGearModels();
    ~FFieldGearModels() override;

    FGearModels& Models() noexcept { return Set; }
    const FGearModels& Models() const noexcept { return Set; }

    std::string_view FaultText() const noexcept override;
    bool PlayAnimation(std::int32_t slot, std::int32_t animation) override;
    std::optional<FFixedTransform> GetBoneMatrix(std::int32_t slot, std::int32_t bone) const override;
    std::optional<FFieldGearSlotModel> SlotModel(std::int32_t slot) const override;
    std::vector<FModelLightSlot> LightSlots() const override;
    void FreeAllModels() override;
    void ClearPendingUploads() override;
    void SetInUse(bool inUse) override;
    std::int32_t ChangeCounter() const noexcept override;
    void FreeModel(std::int32_t slot) override;
    FOptionalError PlaceModel(std::int32_t slot, IFieldGearModel& files, std::uint64_t texturePlace) override;
    void Fail(std::string_view text) override;
    void SetSceneLighting(const FGearSlotLightingBlock& lighting) override;
    void ClearShownOnActor(std::int32_t slot) override;
    std::int16_t ReplacePlacingValue(std::int32_t slot, std::int16_t value) override;
    void SetBaseHeight(std::int32_t slot, std::int16_t height) override;
    void SetInstancePosition(std::int32_t slot, std::int32_t x, std::int32_t z) override;

  private:
    FGearModels Set;
};

// The field state's gear model set, or null when the field has none.
FGearModels* FieldGearModelSet(FFieldState& field) noexcept;
const FGearModels* FieldGearModelSet(const FFieldState& field) noexcept;

// The session's loader of gear model files over the disc.
std::unique_ptr<IFieldGearSource> MakeFieldGearSource(const FIso9660* disc, const FDiscFileIndex* index);

FError MakeFieldGearsError(std::string_view text);

FOptionalError LoadGearsAtEntry(FFieldState& field);
FOptionalError ReloadGears(FFieldState& field);
FOptionalError StepGearModels(FFieldState& field);
FOptionalError UpdatePointLights(FFieldState& field);
FOptionalError DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal);
FOptionalError ReplayGearAnimations(FFieldState& field);

} // namespace Varnoth
