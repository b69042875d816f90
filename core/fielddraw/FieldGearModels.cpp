// The field's gear model set behind the field's interface, the loader of the gears' files over the disc
// and the paired performers built from the Battle program's gears.

#include "core/fielddraw/FieldGearModels.h"

#include "core/field/FieldState.h"
#include "core/gear/BattleModel.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/SceneModels.h"

#include <string>

namespace Varnoth
{
namespace
{

// The model set reports a failure as an optional text, where an empty optional means success. This
// turns that into the field's error type and keeps the text unchanged.
FOptionalError FromModuleFault(std::optional<std::string> fault)
{
    if (!fault)
        return std::nullopt;
    return FError(std::move(*fault));
}

} // namespace

std::vector<FModelLightSlot> GearLightSlots(const FGearModels& models)
{
    // The list has one entry per slot number, so a free slot keeps its default entry and later
    // slots stay at their own index.
    std::vector<FModelLightSlot> slots(GearModelSlotCount);
    for (std::int32_t n = 0; n < GearModelSlotCount; ++n)
    {
        if (models.Slot(n) == nullptr)
            continue;
        const FGearSlotDrawState& state = models.DrawStates[static_cast<std::size_t>(n)];
        FModelLightSlot& slot = slots[static_cast<std::size_t>(n)];
        // The names cross here: Shown comes from the slot's Drawn state, and Visible from its
        // Animated state.
        slot.Shown = state.Drawn != 0;
        slot.Visible = state.Animated != 0;
        // The root's world transform is its rotation without the model's scale.
        slot.LightRotation = state.RootWorld;
        slot.LightRotation.Translation = {};
        slot.Joints.reserve(state.Parts.size());
        for (const FGearSlotPartEntry& part : state.Parts)
            slot.Joints.push_back({part.Shown != 0, part.World});
    }
    return slots;
}

FFieldGearModels::FFieldGearModels() = default;
FFieldGearModels::~FFieldGearModels() = default;

std::string_view FFieldGearModels::FaultText() const noexcept
{
    // The view copies nothing, so a caller that keeps the text must copy it. Without a fault the
    // view is empty.
    return Set.HasFault() ? std::string_view(*Set.Fault()) : std::string_view();
}

// True means the animation was started on a slot that holds a model. The set's own call answers
// the other way round: a value from it is a fault, so it becomes false here.
bool FFieldGearModels::PlayAnimation(std::int32_t slot, std::int32_t animation)
{
    // The module starts nothing on a free slot and says nothing of it; the field counts that a refusal.
    if (Set.PlayAnimation(slot, 0, animation))
        return false;
    return Set.Slot(slot) != nullptr;
}

std::optional<FFixedTransform> FFieldGearModels::GetBoneMatrix(std::int32_t slot, std::int32_t bone) const
{
    return Set.GetBoneMatrix(slot, bone);
}

std::optional<FFieldGearSlotModel> FFieldGearModels::SlotModel(std::int32_t slot) const
{
    const FGearModelSlot* model = Set.Slot(slot);
    if (model == nullptr)
        return std::nullopt;
    // Just the ground-plane movement is handed out; the root's Y is left behind.
    return FFieldGearSlotModel{model->RootMovement.X, model->RootMovement.Z};
}

std::vector<FModelLightSlot> FFieldGearModels::LightSlots() const
{
    return GearLightSlots(Set);
}

void FFieldGearModels::FreeAllModels()
{
    Set.FreeAllModels();
}

void FFieldGearModels::ClearPendingUploads()
{
    Set.ClearPendingUploads();
}

void FFieldGearModels::SetInUse(bool inUse)
{
    InUseFlag = inUse;
}

std::int32_t FFieldGearModels::ChangeCounter() const noexcept
{
    return Set.ChangeCounter;
}

void FFieldGearModels::FreeModel(std::int32_t slot)
{
    Set.FreeModel(slot);
}

FOptionalError FFieldGearModels::PlaceModel(std::int32_t slot, IFieldGearModel& files,
                                            std::uint64_t texturePlace)
{
    // The files must be the kind that LoadModel makes. They are read through a const pointer, so
    // their packs stay intact after the call, whereas LoadGears moves the packs out of its files.
    const auto* read = dynamic_cast<const FFieldGearFiles*>(&files);
    if (read == nullptr)
        return MakeFieldGearsError(
            JoinText("gear slot ", slot, " is given files that the disc's gear loader did not read"));
    return FromModuleFault(Set.PlaceModel(slot, read->Files.ModelPack, read->Files.MotionPack,
                                          GearTexturePlacement(texturePlace), FShortVector{}));
}

void FFieldGearModels::Fail(std::string_view text)
{
    Set.Fail(text);
}

void FFieldGearModels::SetSceneLighting(const FGearSlotLightingBlock& lighting)
{
    // The block is stored even when Relight is zero; Given alone tells whether it counts as given.
    // LoadGears sets the same pair before placing its models and drops Given afterwards.
    Set.Light.Block = lighting.Geometry;
    Set.Light.Given = lighting.Relight != 0;
}

void FFieldGearModels::ClearShownOnActor(std::int32_t slot)
{
    // This lasts until DrawGearActors next handles the slot, because that sets Visible anew from
    // the actor's record.
    if (FGearModelSlot* model = Set.Slot(slot))
        model->Visible = 0;
}

// Swaps the slot's model scale and returns the previous one, so that a caller can put it back. A
// free slot gives 0, which can't be told from a held scale of 0.
std::int16_t FFieldGearModels::ReplacePlacingValue(std::int32_t slot, std::int16_t value)
{
    FGearModelSlot* model = Set.Slot(slot);
    if (model == nullptr)
        return 0;
    const std::int16_t held = model->ModelScale;
    model->ModelScale = value;
    return held;
}

void FFieldGearModels::SetBaseHeight(std::int32_t slot, std::int16_t height)
{
    if (FGearModelSlot* model = Set.Slot(slot))
        model->FloorHeight = height;
}

void FFieldGearModels::SetInstancePosition(std::int32_t slot, std::int32_t x, std::int32_t z)
{
    FGearModelSlot* model = Set.Slot(slot);
    // Bone 0 is the root, so an empty skeleton has nothing to move. Y is left alone; the height
    // goes through FloorHeight instead.
    if (model == nullptr || model->Skeleton.empty())
        return;
    model->Skeleton[0].Translation.X = x;
    model->Skeleton[0].Translation.Z = z;
}

FGearModels* FieldGearModelSet(FFieldState& field) noexcept
{
    // The cast gives null both for an empty pointer and for another implementation of the
    // interface, so callers need a single null check.
    auto* models = dynamic_cast<FFieldGearModels*>(field.GearModels.get());
    return models != nullptr ? &models->Models() : nullptr;
}

const FGearModels* FieldGearModelSet(const FFieldState& field) noexcept
{
    const auto* models = dynamic_cast<const FFieldGearModels*>(field.GearModels.get());
    return models != nullptr ? &models->Models() : nullptr;
}

// Unpacks four signed 16-bit values, lowest bits first. For example, 0x0001FFFF00100140 gives 320,
// 16, -1 and 1.
FModelPlacement GearTexturePlacement(std::uint64_t texturePlace) noexcept
{
    const auto part = [texturePlace](unsigned shift)
    { return static_cast<std::int16_t>(static_cast<std::uint16_t>((texturePlace >> shift) & 0xFFFF)); };
    return {part(0), part(16), part(32), part(48)};
}

TResult<std::unique_ptr<IFieldGearModel>> FFieldGearSource::LoadModel(std::int32_t model)
{
    TResult<FGearModel> files = LoadGearModel(*Disc, *Index, model);
    if (!files)
        return std::move(files).Error();
    // The caller owns the result. Its concrete type matters, as PlaceModel and LoadGears cast back
    // to it to reach the packs.
    return std::unique_ptr<IFieldGearModel>(std::make_unique<FFieldGearFiles>(std::move(files).Value()));
}

std::shared_ptr<const FGearPerformer> FFieldGearSource::LoadSelfPairedModel(std::int32_t gear,
                                                                            const FModelPlacement& place)
{
    return BuildPairedGearPerformer(*Disc, *Index, FindSingleGearPairing(gear), place);
}

std::shared_ptr<const FGearPerformer>
FFieldGearSource::LoadPairedModel(std::int32_t gearA, std::int32_t gearB, const FModelPlacement& place)
{
    return BuildPairedGearPerformer(*Disc, *Index, FindGearPairing(gearA, gearB), place);
}

std::unique_ptr<IFieldGearSource> MakeFieldGearSource(const FIso9660* disc, const FDiscFileIndex* index)
{
    // Null stands for having no disc; LoadGears turns it into an error once a map has gears.
    if (disc == nullptr || index == nullptr)
        return nullptr;
    return std::make_unique<FFieldGearSource>(*disc, *index);
}

// Each failure here ends in null and its error text is dropped, so a caller can't tell a missing
// pairing from a failed read.
std::shared_ptr<const FGearPerformer> BuildPairedGearPerformer(const FIso9660& disc,
                                                               const FDiscFileIndex& index,
                                                               const FGearPairing* pairing,
                                                               const FModelPlacement& place)
{
    if (pairing == nullptr)
        return nullptr;
    const TResult<FBattleObjectTables> tables = ReadBattleObjectTables(disc, index);
    if (!tables)
        return nullptr;
    TResult<FBattleModel> performer = ReadGearVariant(disc, index, *tables, pairing->GearA, 0);
    if (!performer)
        return nullptr;
    // A Scene of -1 takes the second model from GearB's variant 0. Any other value names a scene:
    // with Scene 5 and SceneEntry 2, entry 2 of scene 5 is read and GearB is not.
    TResult<FBattleModel> drawn = pairing->Scene == -1
                                      ? ReadGearVariant(disc, index, *tables, pairing->GearB, 0)
                                      : ReadSceneModels(disc, index, pairing->Scene, pairing->SceneEntry);
    if (!drawn)
        return nullptr;
    // The order of the packs matters: GearA's model and motion come first, then those of the drawn
    // model.
    TResult<FGearPerformer> built = BuildGearPerformer(*pairing, performer->ModelPack, performer->MotionPack,
                                                       drawn->ModelPack, drawn->MotionPack, place);
    if (!built)
        return nullptr;
    return std::make_shared<const FGearPerformer>(std::move(built).Value());
}

FError MakeFieldGearsError(std::string_view text)
{
    return FError("the field's gears: " + std::string(text));
}

} // namespace Varnoth
