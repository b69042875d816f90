#pragma once

// The field's gear actors: up to four gears of a map whose models live in one gear model set that the
// field state owns (FFieldGearModels, the field's IFieldGearModels over an FGearModels), loaded from the
// disc when a map is entered or rebuilt (FFieldGearSource), stepped once a tick, placed where their actors
// stand when the sprite pass meets them, their last animations played again after a battle, and the
// field's three point lights that tint the light setup of the field's models. Every fault of these
// operations starts with "the field's gears: "; the gear models' own faults ("the gears' models: ") and
// the gear files' come up as they are.

#include "core/base/Result.h"
#include "core/field/FieldServices.h"
#include "core/gear/GearModel.h"
#include "core/gear/GearModels.h"
#include "core/gear/GearPerformer.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace Varnoth
{

struct FFieldState;
class FIso9660;
class FDiscFileIndex;

// A gear model's files read from the disc (FFieldGearSource::LoadModel), kept for a gear slot until the
// gear models place them.
class FFieldGearFiles final : public IFieldGearModel
{
  public:
    explicit FFieldGearFiles(FGearModel files) : Files(std::move(files)) {}

    FGearModel Files;
};

// The field state's gear models: one gear model set behind the field's interface. What the field calls a
// slot model's ShownOnActor byte is the slot's visible byte, its PlacingValue the slot's scale word, its
// BaseHeight the floor height the root's y follows, and its instance's x and z the root bone's.
class FFieldGearModels final : public IFieldGearModels
{
  public:
    FFieldGearModels();
    ~FFieldGearModels() override;

    FGearModels& Models() noexcept { return Set; }
    const FGearModels& Models() const noexcept { return Set; }
    // Set while a field with gears runs (SetInUse).
    bool InUse() const noexcept { return InUseFlag; }

    std::string_view FaultText() const noexcept override;
    bool PlayAnimation(std::int32_t slot, std::int32_t animation) override;
    std::optional<FFixedTransform> GetBoneMatrix(std::int32_t slot, std::int32_t bone) const override;
    // The slot's root movement of its last step (the previous place minus the current), x and z.
    std::optional<FFieldGearSlotModel> SlotModel(std::int32_t slot) const override;
    // Each slot's drawn and animated bytes, its root's unscaled rotation and its drawn parts' world
    // transforms.
    std::vector<FModelLightSlot> LightSlots() const override;
    void FreeAllModels() override;
    void ClearPendingUploads() override;
    void SetInUse(bool inUse) override;
    std::int32_t ChangeCounter() const noexcept override;
    void FreeModel(std::int32_t slot) override;
    // The files must be FFieldGearFiles (what FFieldGearSource reads); their packs are copied, so the
    // files stay the caller's as they were. The texture place is GearSlotTexturePlace's 64-bit form.
    FOptionalError PlaceModel(std::int32_t slot, IFieldGearModel& files, std::uint64_t texturePlace) override;
    void Fail(std::string_view text) override;
    // The lighting record's geometry state lights the next placed models; its relight flag says whether
    // it was given.
    void SetSceneLighting(const FGearSlotLightingBlock& lighting) override;
    void ClearShownOnActor(std::int32_t slot) override;
    std::int16_t ReplacePlacingValue(std::int32_t slot, std::int16_t value) override;
    void SetBaseHeight(std::int32_t slot, std::int16_t height) override;
    void SetInstancePosition(std::int32_t slot, std::int32_t x, std::int32_t z) override;

  private:
    FGearModels Set;
    bool InUseFlag = false;
};

// What the light search reads of the set's ten slots: each occupied slot's drawn and animated bytes, its
// root's unscaled rotation and its drawn parts' world transforms; empty slots stay unshown.
std::vector<FModelLightSlot> GearLightSlots(const FGearModels& models);

// The field state's gear model set, or null when the field has none.
FGearModels* FieldGearModelSet(FFieldState& field) noexcept;
const FGearModels* FieldGearModelSet(const FFieldState& field) noexcept;

// The texture place of a gear slot in GearSlotTexturePlace's 64-bit form as the gear models' placement:
// bits 0-15 the page images' x, 16-31 their y, 32-47 the palettes' x, 48-63 their row.
FModelPlacement GearTexturePlacement(std::uint64_t texturePlace) noexcept;

// The session's loader of gear model files over the disc and its file index (neither owned; both outlive
// the source). The two paired loads give the performer that draws a gear's slot as a paired model, or
// none when the pairing is not one of the records or any of its files fails.
class FFieldGearSource : public IFieldGearSource
{
  public:
    FFieldGearSource(const FIso9660& disc, const FDiscFileIndex& index) : Disc(&disc), Index(&index) {}

    // Gear model n of the disc's gear model directory as FFieldGearFiles, or LoadGearModel's text.
    TResult<std::unique_ptr<IFieldGearModel>> LoadModel(std::int32_t model) override;
    // Gear n's single pairing over itself (FindSingleGearPairing).
    virtual std::shared_ptr<const FGearPerformer> LoadSelfPairedModel(std::int32_t gear,
                                                                      const FModelPlacement& place);
    // Gear a over gear b (FindGearPairing).
    virtual std::shared_ptr<const FGearPerformer> LoadPairedModel(std::int32_t gearA, std::int32_t gearB,
                                                                  const FModelPlacement& place);

  private:
    const FIso9660* Disc;
    const FDiscFileIndex* Index;
};

// The loader over the disc; none without a disc or without its index (the gears then have no files).
std::unique_ptr<IFieldGearSource> MakeFieldGearSource(const FIso9660* disc, const FDiscFileIndex* index);

// The performer of a pairing, its textures at the place: the pairing's first gear (variant 0 of the Battle
// program's table) performs and the second is drawn, its own model (variant 0) or, for a pairing with a
// scene, that battle scene's model entry. None for no pairing and for any failure to read or build.
std::shared_ptr<const FGearPerformer> BuildPairedGearPerformer(const FIso9660& disc,
                                                               const FDiscFileIndex& index,
                                                               const FGearPairing* pairing,
                                                               const FModelPlacement& place);

// "the field's gears: " followed by the text.
FError MakeFieldGearsError(std::string_view text);

// A new gear model set for the map's GearCount gears, lit by the lighting record, each gear's model read
// through the state's GearSource and placed in its slot, with the paired performers of maps 293 and 296.
// A failure leaves the new, partly filled set in place.
FOptionalError LoadGears(FFieldState& field, const FGearSlotLightingBlock& lighting);
// At a map's entry: lit by the screen light's back colour alone (each byte x 16), relighting.
FOptionalError LoadGearsAtEntry(FFieldState& field);
// After a field movie: lit by GearReturnLighting.
FOptionalError ReloadGears(FFieldState& field);
// The field tick's step: the point lights, then the gear models' tick of one vertical blank.
FOptionalError StepGearModels(FFieldState& field);
// The three point lights write their columns of the screen light's colour matrix.
FOptionalError UpdatePointLights(FFieldState& field);
// The model of the k-th gear actor the sprite pass meets, placed where actor a stands.
FOptionalError DrawGearActors(FFieldState& field, std::int32_t actor, std::int32_t ordinal);
// After a battle: each gear's last animation played again.
FOptionalError ReplayGearAnimations(FFieldState& field);

} // namespace Varnoth
