// The disc texture catalogue's readers over the game's own loaders. What a loader gives travels to the
// catalogue as a std::any holding a shared pointer to the loaded object (std::any needs copyable
// contents); a reader handed an any that holds something else, or nothing, answers with an error or with
// nothing rather than guessing.

#include "core/programs/TextureCatalogueReaders.h"

#include "core/battle/BattleSceneGraphics.h"
#include "core/battle/BattleStage.h"
#include "core/battledraw/BattleObjects.h"
#include "core/battledraw/BattleSpriteCells.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "core/battlehud/BattleHudData.h"
#include "core/field/FieldLocation.h"
#include "core/field/FieldMap.h"
#include "core/fielddraw/FieldGearModels.h"
#include "core/fielddraw/FieldMapImages.h"
#include "core/fielddraw/FieldTextureRegions.h"
#include "core/fielddraw/SceneryModel.h"
#include "core/fielddraw/SpriteFilePlaces.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/gear/BattleObjectTables.h"
#include "core/gear/GearModel.h"
#include "core/gear/GearModelInstance.h"

#include <array>
#include <cstddef>
#include <memory>
#include <utility>

namespace Varnoth
{

namespace
{

// The object an any carries, or null when it carries something else or nothing.
template <class T> const T* HeldObject(const std::any& value) noexcept
{
    const auto* held = std::any_cast<std::shared_ptr<const T>>(&value);
    return held != nullptr ? held->get() : nullptr;
}

template <class T> TResult<std::any> Shared(TResult<T>&& loaded)
{
    if (!loaded)
        return std::move(loaded).Error();
    return std::any(std::shared_ptr<const T>(std::make_shared<T>(std::move(loaded).Value())));
}

FError NotLoaded(const char* what)
{
    return MakeError("the texture catalogue was handed no loaded ", what);
}

// Where the field's gear loader puts the textures of gear slot 0 when no gear has moved the pages.
FModelPlacement FirstGearSlotPlacement() noexcept
{
    const std::array<std::uint8_t, FieldGearSlots> pageOffsets{};
    const std::optional<std::uint64_t> place = GearSlotTexturePlace(pageOffsets, 0);
    return GearTexturePlacement(place.value_or(0));
}

} // namespace

FTextureCatalogueReaders MakeTextureCatalogueReaders()
{
    FTextureCatalogueReaders readers;

    // Sprite files.
    readers.LoadSpriteFile = [](const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                std::int32_t file) { return LoadSpriteFile(disc, index, directory, file); };
    readers.DefaultSpriteFilePlace = [] { return DefaultSpriteFilePlace(); };

    // Field maps, with the field drawing's reader of the archives' images.
    readers.LoadFieldMap = [](const FIso9660& disc, const FDiscFileIndex& index, std::int32_t map)
    {
        const FFieldArchiveImageReader images;
        return Shared(LoadFieldMap(disc, index, map, images));
    };
    readers.BuildSceneryModel = [](const std::any& map) -> TResult<std::any>
    {
        const FFieldMap* loaded = HeldObject<FFieldMap>(map);
        if (loaded == nullptr)
            return NotLoaded("field map");
        return Shared(BuildSceneryModel(*loaded));
    };
    // The archive's images as the field uploads them at a map's start, without the lift of the last rows.
    readers.UploadSpriteImageSet = [](const std::any& map, FVram& image)
    {
        if (const FFieldMap* loaded = HeldObject<FFieldMap>(map))
            UploadFieldMapImages(*loaded, image, false);
    };
    readers.ModelTextureRegions = [](const std::any& scenery) -> std::vector<FTextureRegion>
    {
        const FSceneryModel* model = HeldObject<FSceneryModel>(scenery);
        return model != nullptr ? ModelTextureRegions(*model) : std::vector<FTextureRegion>{};
    };
    readers.ScriptSkyboxRegions = [](const std::any& map) -> std::vector<FTextureRegion>
    {
        const FFieldMap* loaded = HeldObject<FFieldMap>(map);
        return loaded != nullptr ? ScriptSkyboxRegions(*loaded) : std::vector<FTextureRegion>{};
    };
    readers.ParseSpriteSection = [](const std::any& map) -> TResult<std::vector<FSpriteFile>>
    {
        const FFieldMap* loaded = HeldObject<FFieldMap>(map);
        if (loaded == nullptr)
            return NotLoaded("field map");
        return ParseSpriteSection(loaded->SpriteSection);
    };
    readers.FieldSpriteSheetRegions = [](const std::any& map) -> std::vector<FTextureRegion>
    {
        const FFieldMap* loaded = HeldObject<FFieldMap>(map);
        return loaded != nullptr ? FieldSpriteSheetRegions(*loaded) : std::vector<FTextureRegion>{};
    };
    // Sprite S with palette set P as the map's sheets place it; a sprite no slot places lies where the
    // field puts the sprite files no map places.
    readers.MakeSpriteFilePlace = [](const std::any& map, std::int32_t sprite, std::int32_t paletteSet)
    {
        const FFieldMap* loaded = HeldObject<FFieldMap>(map);
        if (loaded == nullptr || sprite < 0 ||
            static_cast<std::size_t>(sprite) >= loaded->SlotPlacements.size())
            return DefaultSpriteFilePlace();
        return MakeSpriteFilePlace(loaded->SlotPlacements[static_cast<std::size_t>(sprite)], sprite,
                                   paletteSet);
    };

    // Battle models.
    readers.CountBattleStages = [](const FDiscFileIndex& index) { return CountBattleStages(index); };
    readers.ListBattleScenes = [](const FDiscFileIndex& index) { return ListBattleScenes(index); };
    readers.ReadBattleObjectTables = [](const FIso9660& disc, const FDiscFileIndex& index)
    { return Shared(ReadBattleObjectTables(disc, index)); };
    readers.GearVariantCount = [](const std::any& tables, std::int32_t gear) -> std::int32_t
    {
        const FBattleObjectTables* read = HeldObject<FBattleObjectTables>(tables);
        if (read == nullptr || gear < 0 || static_cast<std::size_t>(gear) >= read->GearModels.size())
            return 0;
        return read->GearModels[static_cast<std::size_t>(gear)].VariantCount;
    };
    readers.ReadSceneImageSets = [](const FIso9660& disc, const FDiscFileIndex& index, const std::any& tables,
                                    std::int32_t kind, std::int32_t number, std::int32_t variant,
                                    FVram& image) -> TResult<std::vector<FTextureUse>>
    {
        // Stages and scenes read nothing of the tables; gears and special sets need them.
        static const FBattleObjectTables NoTables{};
        const FBattleObjectTables* read = HeldObject<FBattleObjectTables>(tables);
        if (read == nullptr && (kind == 2 || kind == 3))
            return NotLoaded("battle object tables");
        const FBattleObjectTables& used = read != nullptr ? *read : NoTables;
        return ReadSceneImageSets(disc, index, used, GearPlaceRecords(used), kind, number, variant, image);
    };
    readers.ReadBattleSceneGraphics =
        [](const FIso9660& disc, const FDiscFileIndex& index, std::int32_t scene)
    { return Shared(ReadBattleSceneGraphics(disc, index, scene)); };
    readers.ForEachBattleSceneSpriteCell = [](const std::any& graphics,
                                              const FCatalogueCellVisit& visit) -> FOptionalError
    {
        const FBattleSceneGraphics* read = HeldObject<FBattleSceneGraphics>(graphics);
        if (read == nullptr)
            return NotLoaded("battle scene graphics");
        return ForEachBattleSceneSpriteCell(*read, visit);
    };

    // The party's battle sprites and the effects.
    readers.LoadBattleEffects = [](const FIso9660& disc, const FDiscFileIndex& index)
    { return Shared(LoadBattleEffects(disc, index)); };
    readers.CountEffectFiles = [](const std::any& files) -> std::int32_t
    {
        const FBattleSpriteFiles* read = HeldObject<FBattleSpriteFiles>(files);
        return read != nullptr ? read->EffectCount : 0;
    };
    readers.ForEachBattleCharacterCell = [](const std::any& files, std::int32_t member,
                                            const FCatalogueCellVisit& visit) -> FOptionalError
    {
        const FBattleSpriteFiles* read = HeldObject<FBattleSpriteFiles>(files);
        if (read == nullptr)
            return NotLoaded("battle sprite files");
        return ForEachBattleCharacterCell(*read, member, visit);
    };
    readers.ForEachBattleCommonEffectCell = [](const std::any& files,
                                               const FCatalogueCellVisit& visit) -> FOptionalError
    {
        const FBattleSpriteFiles* read = HeldObject<FBattleSpriteFiles>(files);
        if (read == nullptr)
            return NotLoaded("battle sprite files");
        return ForEachBattleCommonEffectCell(*read, visit);
    };
    readers.ForEachBattleEffectCell = [](const std::any& files, std::int32_t effect,
                                         const FCatalogueCellVisit& visit) -> FOptionalError
    {
        const FBattleSpriteFiles* read = HeldObject<FBattleSpriteFiles>(files);
        if (read == nullptr)
            return NotLoaded("battle sprite files");
        return ForEachBattleEffectCell(*read, effect, visit);
    };

    // The battle HUD and the result screen.
    readers.ForEachBattleHudCell = [](const FIso9660& disc, const FDiscFileIndex& index, bool resultScreen,
                                      const FCatalogueHudVisit& visit)
    { return ForEachBattleHudCell(disc, index, resultScreen, visit); };

    // Gear models, at the textures' place of gear slot 0 of a field that holds no gears yet.
    readers.LoadGearModel = [](const FIso9660& disc, const FDiscFileIndex& index, std::int32_t model)
    { return Shared(LoadGearModel(disc, index, model)); };
    readers.InstantiateGearModel = [](FVram& image, const std::any& model) -> std::vector<FTextureUse>
    {
        const FGearModel* loaded = HeldObject<FGearModel>(model);
        if (loaded == nullptr)
            return {};
        return InstantiateGearModel(image, loaded->ModelPack, FirstGearSlotPlacement(), {}, std::nullopt);
    };

    return readers;
}

} // namespace Varnoth
