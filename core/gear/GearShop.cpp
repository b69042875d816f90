/*
 * Owns one module of gear models for the shop and takes it through begin, load, step and free.
 * Begin swaps in a fresh module, so it has to come before a load: a gear placed earlier goes away
 * with the old module. The module reports a fault as optional text, which is passed on as an
 * error; no text means success.
 */
#include "core/gear/GearShop.h"

#include "core/base/ConsoleMath.h"

namespace Varnoth
{
namespace
{

FOptionalError ToError(const std::optional<std::string>& fault)
{
    if (!fault)
        return std::nullopt;
    return FError(*fault);
}

} // namespace

FGearShopModels::FGearShopModels() : Models(std::make_unique<FGearModels>()) {}

FOptionalError FGearShopModels::Begin(std::uint8_t growable, std::uint8_t stepMode)
{
    Growable = growable;
    StepMode = stepMode;
    // The seed and the table are copied across before the assignment below destroys the old
    // module.
    auto models = std::make_unique<FGearModels>();
    models->RandomSeed = Models->RandomSeed;
    models->ArctangentTable = Models->ArctangentTable;
    Models = std::move(models);

    // The shop's light: no light directions, an even grey from the first light's colour and the ambient.
    FGeometryState& block = Models->Light.Block;
    block = FGeometryState{};
    for (int row = 0; row < 3; ++row)
        block.ColourMatrix.At(row, 0) = 1536;
    block.BackColour = {960, 960, 960};
    if (!Models->Light.Given)
        Models->Light.Given = true;
    return ToError(Models->Begin(GearShopTracks, Growable));
}

FOptionalError FGearShopModels::Step()
{
    // The cast turns the unsigned count into a negative number: 0x801CB480 arrives as
    // -2,145,602,432. A nonzero step mode passes 0 instead.
    return ToError(Models->Advance(StepMode != 0 ? 0 : static_cast<std::int32_t>(GearShopBlankCount)));
}

void FGearShopModels::FreeModels()
{
    Models->FreeAllModels();
}

FOptionalError LoadGearShopModel(FGearShopModels& shop, const FGearShopEntry& entry, FGearModel files)
{
    // Tested before the slot is freed, so an entry without a model leaves the gear already on show
    // in place.
    if (entry.Model == -1)
        return MakeError("the gear shop shows a gear without a model");
    FGearModels& models = *shop.Models;
    models.FreeModel(GearShopSlot);
    if (FOptionalError error = ToError(models.PlaceModel(GearShopSlot, std::move(files.ModelPack),
                                                         std::move(files.MotionPack), GearShopPlacement, {})))
        return error;
    FGearModelSlot* slot = models.Slot(GearShopSlot);
    if (slot == nullptr || slot->Skeleton.empty())
        return MakeError("the gear shop's gear model ", entry.Model, " did not load");
    slot->FloorHeight = entry.GroundHeight;
    slot->ModelScale = entry.ModelScale;
    FBone& root = slot->Skeleton[0];
    root.Angles.Y = Sub16(root.Angles.Y, 1024);
    root.Angles.X = Sub16(root.Angles.X, 32);
    return ToError(models.PlayAnimation(GearShopSlot, 0, entry.Script));
}

} // namespace Varnoth
