#pragma once

// The disc's textures, one asset at a time: every kind of asset that carries textures (sprite files, field
// maps, loose disc files holding TIM pictures, battle stages, scenes, gears and special sets, the party's
// battle sprites, the battle effects, the battle HUD and result screen, gear models) is laid out in a
// scratch video-memory image with the game's own loaders, and each texture it uses becomes an RGBA picture
// named by its 64-bit content key: the key that texture capture and the texture packs use too. The texture
// export drives it, one job per step, so that it can show progress and stop between jobs.
//
// The loaders of the areas above the graphics core (the field, field drawing, gears, the battle and its
// drawing and HUD) come in through FTextureCatalogueReaders; what they load stays opaque here (std::any).
// A kind whose readers are missing is left out of the job list.

#include "core/base/Result.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <any>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace Varnoth
{

// One picture a catalogue job yields: rows top to bottom, R, G, B, A a texel.
struct FDiscTexture
{
    std::uint64_t Job = 0; // the job's number
    std::uint64_t Key = 0; // content key
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;
    std::string Name; // empty for an unnamed texture; named ones form a sheet per name and job
};

// Called with each cell of a sprite layout: the image the cells were uploaded into, the cell's region and
// its name ("cells-0", "attacks-cells-1", "section-2-cells-0", "sprite-03-cells-0").
using FCatalogueCellVisit =
    std::function<void(const FVram& image, const FTextureRegion& region, std::string_view name)>;
// Called with each picture of the battle HUD or result screen.
using FCatalogueHudVisit = std::function<void(const FVram& image, const FTextureRegion& region)>;

// The loaders of the areas above the graphics core. Objects they load (a field map, its scenery, the
// battle object tables, the battle sprite files, a scene's graphics, a gear model) travel as std::any and
// are handed back to the readers that use them.
struct FTextureCatalogueReaders
{
    // Sprite files (job kind 0) and the maps' sprite files.
    std::function<TResult<FSpriteFile>(const FIso9660&, const FDiscFileIndex&, std::int32_t directory,
                                       std::int32_t file)>
        LoadSpriteFile;
    std::function<FSpriteFilePlace()> DefaultSpriteFilePlace;

    // Field maps (kind 1).
    std::function<TResult<std::any>(const FIso9660&, const FDiscFileIndex&, std::int32_t map)> LoadFieldMap;
    std::function<TResult<std::any>(const std::any& map)> BuildSceneryModel;
    // Uploads the map's image set into the image.
    std::function<void(const std::any& map, FVram& image)> UploadSpriteImageSet;
    std::function<std::vector<FTextureRegion>(const std::any& scenery)> ModelTextureRegions;
    std::function<std::vector<FTextureRegion>(const std::any& map)> ScriptSkyboxRegions;
    // The map's sprite section parsed into its sprite files.
    std::function<TResult<std::vector<FSpriteFile>>(const std::any& map)> ParseSpriteSection;
    std::function<std::vector<FTextureRegion>(const std::any& map)> FieldSpriteSheetRegions;
    // The place of the map's sprite file `sprite` (its placement record) for palette set `paletteSet`.
    std::function<FSpriteFilePlace(const std::any& map, std::int32_t sprite, std::int32_t paletteSet)>
        MakeSpriteFilePlace;

    // Battle models (kind 3). The object tables are needed for gears and special sets only; the model
    // reader gets an empty std::any for stages and scenes when they could not be read.
    std::function<std::int64_t(const FDiscFileIndex&)> CountBattleStages;
    std::function<std::vector<std::uint16_t>(const FDiscFileIndex&)> ListBattleScenes;
    std::function<TResult<std::any>(const FIso9660&, const FDiscFileIndex&)> ReadBattleObjectTables;
    // Gear g's variants beyond the first.
    std::function<std::int32_t(const std::any& tables, std::int32_t gear)> GearVariantCount;
    // Places model kind `kind` (0 stage, 1 scene, 2 gear, 3 special set) number `number`, variant
    // `variant`, into the image and gives its texture uses.
    std::function<TResult<std::vector<FTextureUse>>(const FIso9660&, const FDiscFileIndex&,
                                                    const std::any& tables, std::int32_t kind,
                                                    std::int32_t number, std::int32_t variant, FVram& image)>
        ReadSceneImageSets;
    std::function<TResult<std::any>(const FIso9660&, const FDiscFileIndex&, std::int32_t scene)>
        ReadBattleSceneGraphics;
    std::function<FOptionalError(const std::any& graphics, const FCatalogueCellVisit&)>
        ForEachBattleSceneSpriteCell;

    // The party's battle sprites and the effects (kinds 4 and 5).
    std::function<TResult<std::any>(const FIso9660&, const FDiscFileIndex&)> LoadBattleEffects;
    std::function<std::int32_t(const std::any& files)> CountEffectFiles;
    std::function<FOptionalError(const std::any& files, std::int32_t member, const FCatalogueCellVisit&)>
        ForEachBattleCharacterCell;
    std::function<FOptionalError(const std::any& files, const FCatalogueCellVisit&)>
        ForEachBattleCommonEffectCell;
    std::function<FOptionalError(const std::any& files, std::int32_t effect, const FCatalogueCellVisit&)>
        ForEachBattleEffectCell;

    // The battle HUD and the result screen (kind 6).
    std::function<FOptionalError(const FIso9660&, const FDiscFileIndex&, bool resultScreen,
                                 const FCatalogueHudVisit&)>
        ForEachBattleHudCell;

    // Gear models (kind 7): the model loaded, then placed at the textures' place of gear slot 0.
    std::function<TResult<std::any>(const FIso9660&, const FDiscFileIndex&, std::int32_t model)>
        LoadGearModel;
    std::function<std::vector<FTextureUse>(FVram& image, const std::any& model)> InstantiateGearModel;
};

class FDiscTextureCatalogue
{
  public:
    struct FItem
    {
        std::uint8_t Kind = 0; // 0-7
        std::int32_t A = 0;
        std::int32_t B = 0;
        std::int32_t C = 0;

        friend bool operator==(const FItem&, const FItem&) = default;
    };

    struct FIndexEntry
    {
        std::uint64_t Key = 0;
        std::uint32_t Job = 0;
        std::uint16_t Width = 0;
        std::uint16_t Height = 0;

        friend bool operator==(const FIndexEntry&, const FIndexEntry&) = default;
    };

    // The disc and the index must outlive the catalogue. Reads the battle object tables, the battle sprite
    // files, the scene list and the stage count; failures there only leave jobs out.
    FDiscTextureCatalogue(const FIso9660& disc, const FDiscFileIndex& index,
                          FTextureCatalogueReaders readers);

    // Runs the next job and moves on by one, whether it succeeds or not; its error is the job's KeyName,
    // ": " and the loader's text. Past the last job: an empty list, nothing changed.
    TResult<std::vector<FDiscTexture>> Step();

    std::string KeyName(std::size_t job) const;
    std::size_t JobCount() const noexcept { return Jobs.size(); }
    std::size_t NextJobNumber() const noexcept { return NextJob; }
    const std::vector<FItem>& JobList() const noexcept { return Jobs; }
    const std::vector<FIndexEntry>& IndexEntries() const noexcept { return Index; }
    // The image that every disc-file job's pictures are uploaded into; null before the first of them.
    const FVram* DiscFileImage() const noexcept { return FileVram.get(); }

    // The per-kind operations: append to the job's picture list; an error ends the job.
    FOptionalError AddSpriteFile(std::int32_t directory, std::int32_t file, std::vector<FDiscTexture>& out);
    FOptionalError AddMap(std::int32_t map, std::vector<FDiscTexture>& out);
    FOptionalError AddDiscFile(std::size_t record, std::vector<FDiscTexture>& out);
    FOptionalError AddBattleModels(const FItem& item, std::vector<FDiscTexture>& out);
    FOptionalError AddBattleParty(std::int32_t member, std::vector<FDiscTexture>& out);
    FOptionalError AddBattleEffect(std::int32_t effect, std::vector<FDiscTexture>& out);
    FOptionalError AddBattleHud(bool resultScreen, std::vector<FDiscTexture>& out);
    FOptionalError AddGearModel(std::int32_t gear, std::vector<FDiscTexture>& out);

    void AddTimImages(std::span<const std::uint8_t> bytes, std::vector<FDiscTexture>& out);
    void AddTextureUses(const FVram& image, std::span<const FTextureUse> uses,
                        std::vector<FDiscTexture>& out);
    void AddTexture(const FVram& image, const FTextureRegion& region, std::vector<FDiscTexture>& out,
                    const std::string& name, std::optional<std::span<const std::uint16_t>> palette);

    // The mixed key of a named texture: K xor (FNV-1a 64 of the name x 0x9e3779b97f4a7c15).
    static std::uint64_t MixNamedKey(std::uint64_t key, std::string_view name) noexcept;

  private:
    const FIso9660& Disc;
    const FDiscFileIndex& FileIndex;
    FTextureCatalogueReaders Readers;
    std::vector<FItem> Jobs;
    std::size_t NextJob = 0;
    std::unordered_set<std::uint64_t> SeenKeys;
    // The keys the running job has yielded pictures for: they join SeenKeys only when the job succeeds.
    std::unordered_set<std::uint64_t> JobSeenKeys;
    std::unordered_set<std::uint64_t> JobKeys;
    std::unordered_set<std::uint64_t> JobNamedKeys;
    std::vector<FIndexEntry> Index;
    std::unique_ptr<FVram> FileVram;
    std::any BattleObjectTables; // empty when they could not be read
    std::any BattleSpriteFiles;  // empty when they could not be loaded
};

} // namespace Varnoth
