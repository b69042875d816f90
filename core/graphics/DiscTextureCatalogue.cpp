/*
 * Walks a disc and yields the pictures of its textures, each identified by a content key. The
 * constructor turns the available readers and the disc's counts into a fixed list of jobs, and
 * each Step runs the next one: it decodes the data into a video memory image, lists the regions
 * drawn from it and passes them to AddTexture. That method drops repeats and blank pictures and
 * records which job holds which key. Keys met within a job are kept apart from those of finished
 * jobs until the job succeeds, so a failed job hides nothing from later ones.
 */
#include "core/graphics/DiscTextureCatalogue.h"

#include "core/base/Checksums.h"

#include "core/base/RgbaImage.h"
#include "core/formats/Lzss.h"
#include "core/formats/SectionedFile.h"
#include "core/formats/TimImage.h"
#include "core/graphics/ContentKeys.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureRegionImage.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>

namespace Varnoth
{

namespace
{

// What A, B and C of a job mean depends on its kind. A sprite file has its directory in B and its
// number in C; a disc file has its record in A and, if located, its place in B and C; battle
// models have their number in A, the model kind in B and the variant in C. The other kinds use A
// alone.
constexpr std::uint8_t KindSpriteFile = 0;
constexpr std::uint8_t KindFieldMap = 1;
constexpr std::uint8_t KindDiscFile = 2;
constexpr std::uint8_t KindBattleModels = 3;
constexpr std::uint8_t KindBattleParty = 4;
constexpr std::uint8_t KindBattleEffect = 5;
constexpr std::uint8_t KindBattleHud = 6;
constexpr std::uint8_t KindGearModel = 7;

// Battle model kinds (B of a kind-3 job).
constexpr std::int32_t ModelStage = 0;
// The one model kind that also has sprite cells to visit after its image sets.
constexpr std::int32_t ModelScene = 1;
constexpr std::int32_t ModelGear = 2;
constexpr std::int32_t ModelSpecialSet = 3;

// The sprite files of disc directory 4: two runs of file numbers, both ends included.
constexpr std::int32_t SpriteDirectory = 4;
// 33 files in the first run and 121 in the second, 154 jobs in all.
constexpr std::pair<std::int32_t, std::int32_t> SpriteFileRuns[] = {{5, 37}, {1914, 2034}};
constexpr std::int32_t FieldMapCount = 730;
// 4 MiB; a larger record gets no job.
constexpr std::int32_t LargestDiscFileBytes = 0x400000;
constexpr std::int32_t BattleGearCount = 19;
constexpr std::int32_t SpecialSetCount = 3;
constexpr std::int32_t PartyMemberCount = 11;
constexpr std::int32_t GearModelCount = 72;
// A map lays out its first 32 sprite files only.
constexpr std::size_t MapSpriteFileLimit = 32;
// Width of one palette in the units of PaletteX: a palette count of 3 spans 48.
constexpr std::int32_t PaletteUnits = 16;
// The sprite engine keeps a palette set's number in four bits: sets from 16 on lay out again what sets
// 0 to 15 did, so a file's count (its own word, as large as its size allows) is not walked past them.
constexpr std::int32_t PaletteSetLimit = 16;

constexpr std::uint64_t NameKeyMultiplier = 0x9e3779b97f4a7c15ull;

// The text snprintf left in the buffer (it stops at 31 characters).
std::string FinishName(const char* buffer, int written)
{
    // snprintf returns a negative number when it fails, and the buffer must not be read then. A
    // result above 31 means the text was cut, but what is there still ends in a zero.
    if (written <= 0)
        return {};
    return std::string(buffer);
}

// Looks at the fourth byte of each RGBA pixel. A picture without pixels counts as transparent too,
// so AddTexture drops it.
bool IsFullyTransparent(const FRgbaImage& picture) noexcept
{
    for (std::size_t i = 3; i < picture.Pixels.size(); i += 4)
        if (picture.Pixels[i] != 0)
            return false;
    return true;
}

// An upload as the sprite engine hands it to its sink.
void UploadInto(FVram& image, const FVramImage& upload)
{
    image.Upload(upload);
}

// No value tells AddTexture to take the palette that the region's key names in the image. That
// differs from an empty span, which means hashing without a palette.
std::optional<std::span<const std::uint16_t>> PaletteOf(const FTextureUse& use)
{
    if (!use.Palette)
        return std::nullopt;
    return std::span<const std::uint16_t>(*use.Palette);
}

} // namespace

// The order of the pushes fixes the job numbers that Step, KeyName and the index entries use. A
// group is added only when every reader it tests for is set, so a missing reader shortens the list
// instead of producing jobs that fail.
FDiscTextureCatalogue::FDiscTextureCatalogue(const FIso9660& disc, const FDiscFileIndex& index,
                                             FTextureCatalogueReaders readers)
    : Disc(disc), FileIndex(index), Readers(std::move(readers))
{
    const FTextureCatalogueReaders& r = Readers;

    // 1. Sprite files.
    if (r.LoadSpriteFile && r.DefaultSpriteFilePlace)
        for (const auto& [first, last] : SpriteFileRuns)
            for (std::int32_t file = first; file <= last; ++file)
                Jobs.push_back({KindSpriteFile, 0, SpriteDirectory, file});

    // 2. Field maps.
    if (r.LoadFieldMap && r.BuildSceneryModel && r.UploadSpriteImageSet && r.ModelTextureRegions &&
        r.ScriptSkyboxRegions && r.ParseSpriteSection && r.FieldSpriteSheetRegions && r.MakeSpriteFilePlace)
        for (std::int32_t map = 0; map < FieldMapCount; ++map)
            Jobs.push_back({KindFieldMap, map, 0, 0});

    // 3. Loose disc files.
    for (std::size_t record = 0; record < FileIndex.Records.size(); ++record)
    {
        // Empty records are left out, and the record number must fit the signed 32-bit field A.
        const std::int32_t size = FileIndex.Records[record].Size;
        if (size < 1 || size > LargestDiscFileBytes ||
            record > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            continue;
        // B stays -1 for a record the index cannot place; KeyName then names the job by its record
        // number.
        FItem item{KindDiscFile, static_cast<std::int32_t>(record), -1, 0};
        if (const auto place = FileIndex.Locate(record))
        {
            item.B = place->first;
            item.C = place->second;
        }
        Jobs.push_back(item);
    }

    // The loads that decide which battle jobs there are.
    if (r.ReadBattleObjectTables)
    {
        // The tables are kept for the gear and special set jobs, which pass them on to their
        // reader. A failed load is not an error here: the value stays empty and section 6 adds no
        // jobs.
        TResult<std::any> tables = r.ReadBattleObjectTables(Disc, FileIndex);
        if (tables)
            BattleObjectTables = std::move(*tables);
    }
    if (r.LoadBattleEffects)
    {
        // Handled like the tables above: without these files the party and effect jobs are not
        // listed.
        TResult<std::any> files = r.LoadBattleEffects(Disc, FileIndex);
        if (files)
            BattleSpriteFiles = std::move(*files);
    }

    // 4. Battle stages.
    if (r.CountBattleStages && r.ReadSceneImageSets)
    {
        // The count is the disc's own word: every stage has a layout file of its own in the index, so a
        // count past the index's records names stages no disc can hold and would only make a huge list.
        const std::int64_t stages = std::min<std::int64_t>(
            r.CountBattleStages(FileIndex), static_cast<std::int64_t>(FileIndex.Records.size()));
        // The limit is worked out in 64 bits before the number is narrowed for the job. A count of
        // zero or less adds nothing.
        for (std::int64_t stage = 0; stage < stages; ++stage)
            Jobs.push_back({KindBattleModels, static_cast<std::int32_t>(stage), ModelStage, 0});
    }

    // 5. Battle scenes.
    if (r.ListBattleScenes && r.ReadSceneImageSets && r.ReadBattleSceneGraphics &&
        r.ForEachBattleSceneSpriteCell)
        for (const std::uint16_t scene : r.ListBattleScenes(FileIndex))
            Jobs.push_back({KindBattleModels, scene, ModelScene, 0});

    // 6. Gears and special sets.
    if (BattleObjectTables.has_value() && r.GearVariantCount && r.ReadSceneImageSets)
    {
        for (std::int32_t gear = 0; gear < BattleGearCount; ++gear)
        {
            // The count is the last variant, not the number of variants: 2 gives variants 0, 1 and
            // 2, and 0 still gives one job.
            const std::int32_t variants = r.GearVariantCount(BattleObjectTables, gear);
            for (std::int32_t variant = 0; variant >= 0 && variant <= variants; ++variant)
                Jobs.push_back({KindBattleModels, gear, ModelGear, variant});
        }
        for (std::int32_t set = 0; set < SpecialSetCount; ++set)
            Jobs.push_back({KindBattleModels, set, ModelSpecialSet, 0});
    }

    // 7. The party's battle sprites and the effects.
    if (BattleSpriteFiles.has_value())
    {
        if (r.ForEachBattleCharacterCell)
            for (std::int32_t member = 0; member < PartyMemberCount; ++member)
                Jobs.push_back({KindBattleParty, member, 0, 0});
        if (r.CountEffectFiles && r.ForEachBattleCommonEffectCell && r.ForEachBattleEffectCell)
        {
            // Effect -1 stands for the cells common to the effects; real effects count from 0.
            Jobs.push_back({KindBattleEffect, -1, 0, 0});
            // As with the stages: every effect has files of its own in the index, so a count past its
            // records is the disc's word for effects no disc holds.
            const std::int32_t effects = static_cast<std::int32_t>(std::min<std::int64_t>(
                r.CountEffectFiles(BattleSpriteFiles), static_cast<std::int64_t>(FileIndex.Records.size())));
            for (std::int32_t effect = 0; effect < effects; ++effect)
                Jobs.push_back({KindBattleEffect, effect, 0, 0});
        }
    }

    // 8. The battle HUD, then the result screen.
    if (r.ForEachBattleHudCell)
    {
        // A is 0 for the HUD and 1 for the result screen.
        Jobs.push_back({KindBattleHud, 0, 0, 0});
        Jobs.push_back({KindBattleHud, 1, 0, 0});
    }

    // 9. Gear models.
    if (r.LoadGearModel && r.InstantiateGearModel)
        for (std::int32_t gear = 0; gear < GearModelCount; ++gear)
            Jobs.push_back({KindGearModel, gear, 0, 0});
}

// Runs one job and returns its new pictures. An empty list does not mark the end, because a job
// whose textures were all met before returns one as well. After an error the next call goes on
// with the following job.
TResult<std::vector<FDiscTexture>> FDiscTextureCatalogue::Step()
{
    if (NextJob >= Jobs.size())
        return std::vector<FDiscTexture>{};
    // These sets cover a single job. SeenKeys is the one that carries over from job to job.
    JobKeys.clear();
    JobNamedKeys.clear();
    JobSeenKeys.clear();

    const FItem item = Jobs[NextJob];
    std::vector<FDiscTexture> pictures;
    FOptionalError error;
    switch (item.Kind)
    {
    case KindSpriteFile:
        error = AddSpriteFile(item.B, item.C, pictures);
        break;
    case KindFieldMap:
        error = AddMap(item.A, pictures);
        break;
    case KindDiscFile:
        error = AddDiscFile(static_cast<std::size_t>(item.A), pictures);
        break;
    case KindBattleModels:
        error = AddBattleModels(item, pictures);
        break;
    case KindBattleParty:
        error = AddBattleParty(item.A, pictures);
        break;
    case KindBattleEffect:
        error = AddBattleEffect(item.A, pictures);
        break;
    case KindBattleHud:
        error = AddBattleHud(item.A != 0, pictures);
        break;
    case KindGearModel:
        error = AddGearModel(item.A, pictures);
        break;
    default:
        break;
    }

    // NextJob moves on only after the job has run, because AddTexture stamps it on pictures and
    // index entries. It moves on after a failure too, so a bad job is not tried again.
    const std::size_t job = NextJob++;
    if (error)
    {
        // The pictures are dropped, so their contents stay unseen: a later job meeting them yields them.
        JobSeenKeys.clear();
        return MakeError(KeyName(job), ": ", *error);
    }
    // The job succeeded and its pictures go to the caller, so from now on their contents count as
    // already delivered.
    SeenKeys.insert(JobSeenKeys.begin(), JobSeenKeys.end());
    JobSeenKeys.clear();
    return pictures;
}

// Gives a job a path-like name made from its kind and numbers: directory 4, file 5 becomes
// sprites/04-0005. Step puts the same name in front of its errors. A number past the list gives an
// empty name.
std::string FDiscTextureCatalogue::KeyName(std::size_t job) const
{
    if (job >= Jobs.size())
        return {};
    const FItem& item = Jobs[job];
    char buffer[32];
    switch (item.Kind)
    {
    case KindSpriteFile:
        return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "sprites/%02d-%04d", item.B, item.C));
    case KindFieldMap:
        return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "field/%04d", item.A));
    case KindDiscFile:
        // A located file is named by its place, such as files/02/0005; otherwise record 12 becomes
        // records/000012.
        if (item.B >= 0)
            return FinishName(buffer,
                              std::snprintf(buffer, sizeof buffer, "files/%02d/%04d", item.B, item.C));
        return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "records/%06d", item.A));
    case KindBattleModels:
        switch (item.B & 0xFF)
        {
        case ModelStage:
            return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "battle/stages/%03d", item.A));
        case ModelScene:
            return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "battle/enemies/%03d", item.A));
        case ModelGear:
            return FinishName(buffer,
                              std::snprintf(buffer, sizeof buffer, "battle/gears/%02d-%d", item.A, item.C));
        case ModelSpecialSet:
            return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "battle/special/%d", item.A));
        default:
            return {};
        }
    case KindBattleParty:
        return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "battle/party/%02d", item.A));
    case KindBattleEffect:
        if (item.A < 0)
            return "battle/effects/common";
        return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "battle/effects/%03d", item.A));
    case KindBattleHud:
        return item.A != 0 ? "battle/result" : "battle/hud";
    case KindGearModel:
        return FinishName(buffer, std::snprintf(buffer, sizeof buffer, "gears/%02d", item.A));
    default:
        return {};
    }
}

// Reads every frame of one sprite file under each of its palette sets and adds the sheet parts as
// named pictures, cells-0 for set 0 and so on. Because the sets have different names, a part that
// looks the same in two of them is still returned for both.
FOptionalError FDiscTextureCatalogue::AddSpriteFile(std::int32_t directory, std::int32_t file,
                                                    std::vector<FDiscTexture>& out)
{
    if (!Readers.LoadSpriteFile || !Readers.DefaultSpriteFilePlace)
        return FError("sprite files cannot be read here");
    const TResult<FSpriteFile> sprite = Readers.LoadSpriteFile(Disc, FileIndex, directory, file);
    if (!sprite)
        return sprite.Error();
    // Composed frames are laid out by their owner's placements: the file alone shows nothing of them.
    if (sprite->IsCompact())
        return std::nullopt;

    FVram image;
    // A file read by itself has no owner to place it, so the default place is used for all of its
    // sets.
    const FSpriteFilePlace place = Readers.DefaultSpriteFilePlace();
    const std::int32_t sets = std::min(sprite->CountPaletteSets(), PaletteSetLimit);
    for (std::int32_t set = 0; set < sets; ++set)
    {
        const std::string name = "cells-" + std::to_string(set);
        // The first callback writes into the image and the second cuts parts out of it, so both
        // must work on the same one.
        ForEachSpriteFileFrame(
            *sprite, place, static_cast<std::uint32_t>(set),
            [&image](const FVramImage& upload) { UploadInto(image, upload); },
            [&](std::uint32_t, std::span<const FSpritePart> parts)
            {
                for (const FSpritePart& part : parts)
                    AddTexture(image, MakeSheetPartRegion(part), out, name, std::nullopt);
            },
            true);
    }
    return std::nullopt;
}

// Collects a map's textures in three steps: the regions of its scenery model, those of its
// script's skybox, then its sprites. An error in a later step returns after pictures were already
// added to `out`; Step drops them.
FOptionalError FDiscTextureCatalogue::AddMap(std::int32_t map, std::vector<FDiscTexture>& out)
{
    const FTextureCatalogueReaders& r = Readers;
    if (!r.LoadFieldMap || !r.BuildSceneryModel || !r.UploadSpriteImageSet || !r.ModelTextureRegions ||
        !r.ScriptSkyboxRegions || !r.ParseSpriteSection || !r.FieldSpriteSheetRegions ||
        !r.MakeSpriteFilePlace)
        return FError("field maps cannot be read here");

    const TResult<std::any> loaded = r.LoadFieldMap(Disc, FileIndex, map);
    if (!loaded)
        return loaded.Error();
    const std::any& field = *loaded;
    const TResult<std::any> scenery = r.BuildSceneryModel(field);
    if (!scenery)
        return scenery.Error();

    // Holds the map's own image set. It must be filled before any region is read, because both the
    // texels and the palettes come from it.
    FVram images;
    r.UploadSpriteImageSet(field, images);
    for (const FTextureRegion& region : r.ModelTextureRegions(*scenery))
        AddTexture(images, region, out, {}, std::nullopt);
    for (const FTextureRegion& region : r.ScriptSkyboxRegions(field))
        AddTexture(images, region, out, {}, std::nullopt);

    const TResult<std::vector<FSpriteFile>> sprites = r.ParseSpriteSection(field);
    if (!sprites)
        return sprites.Error();
    const std::vector<FTextureRegion> sheetRegions = r.FieldSpriteSheetRegions(field);

    // Frames go into a second memory, created for the first file that needs it. Uploading them
    // into `images` could overwrite sheets and palettes that a composed file later in the list
    // still reads.
    std::unique_ptr<FVram> frames;
    const std::size_t visited = std::min(sprites->size(), MapSpriteFileLimit);
    for (std::size_t s = 0; s < visited; ++s)
    {
        const FSpriteFile& file = (*sprites)[s];
        const auto sprite = static_cast<std::int32_t>(s);
        const std::int32_t sets = std::min(file.CountPaletteSets(), PaletteSetLimit);
        if (!file.IsCompact())
        {
            // Each palette set at its own place, as the field's drawing places it, so that the keys are
            // those of the textures the field draws.
            if (!frames)
                frames = std::make_unique<FVram>();
            FVram& image = *frames;
            for (std::int32_t set = 0; set < sets; ++set)
            {
                char buffer[32];
                // Set 1 of sprite 3 is named sprite-03-cells-1.
                const std::string name = FinishName(
                    buffer, std::snprintf(buffer, sizeof buffer, "sprite-%02d-cells-%d", sprite, set));
                ForEachSpriteFileFrame(
                    file, r.MakeSpriteFilePlace(field, sprite, set), static_cast<std::uint32_t>(set),
                    [&image](const FVramImage& upload) { UploadInto(image, upload); },
                    [&](std::uint32_t, std::span<const FSpritePart> parts)
                    {
                        for (const FSpritePart& part : parts)
                            AddTexture(image, MakeSheetPartRegion(part), out, name, std::nullopt);
                    },
                    true);
            }
            continue;
        }

        // Composed frames draw from the map's sprite sheets through the file's palettes: each set is
        // written at its place, then the sheet regions on that palette row and within its span are read.
        const std::int64_t paletteUnits = std::int64_t{file.U16(file.Palettes)} * PaletteUnits;
        for (std::int32_t set = 0; set < sets; ++set)
        {
            const FSpriteFilePlace place = r.MakeSpriteFilePlace(field, sprite, set);
            // The upload has to come before the regions are read, since AddTexture takes each
            // region's palette from `images` and would otherwise hash the colours that were there
            // before.
            images.Upload(MakeSpritePaletteUpload(file, place, set));
            for (const FTextureRegion& region : sheetRegions)
            {
                const FClutPosition clut = DecodeTextureKeyClut(region.Key);
                // A sheet region belongs to this set only if its key points at the set's row and
                // inside its span. Other regions are left for the set or file whose palettes they
                // name.
                if (clut.Y == place.PaletteY && clut.X >= place.PaletteX &&
                    clut.X < std::int64_t{place.PaletteX} + paletteUnits)
                    AddTexture(images, region, out, {}, std::nullopt);
            }
        }
    }
    return std::nullopt;
}

// Searches one file for TIM pictures in three readings: as it is, unpacked as a whole, and section
// by section. Most files fit only some of these, so a failed unpacking is passed over and just a
// failed disc read is an error. A picture found by more than one reading is added once, as its key
// is the same.
FOptionalError FDiscTextureCatalogue::AddDiscFile(std::size_t record, std::vector<FDiscTexture>& out)
{
    if (record >= FileIndex.Records.size())
        return MakeError("the file index has no record ", record);
    const FDiscFileRecord& entry = FileIndex.Records[record];
    TResult<FBytes> sectors = ReadIndexedFileSectors(Disc, entry);
    if (!sectors)
        return sectors.Error();
    // The read returns whole sectors, so what lies past the recorded size is cut off: 3,000 of
    // 4,096 bytes are searched for a size of 3,000. A shorter read is searched as far as it goes.
    const std::size_t size =
        std::min<std::size_t>(sectors->size(), entry.Size > 0 ? static_cast<std::size_t>(entry.Size) : 0);
    const FByteSpan file(sectors->data(), size);

    AddTimImages(file, out);
    if (const TResult<FBytes> unpacked = DecompressLzss(file))
        AddTimImages(*unpacked, out);
    // Sections are numbered from 1, so the last one is the count itself.
    if (const std::optional<std::uint32_t> sections = CountLzssSections(file))
        for (std::uint32_t k = 1; k <= *sections; ++k)
            if (const TResult<FBytes> section = ReadLzssSection(file, k))
                AddTimImages(*section, out);
    return std::nullopt;
}

// The reader fills the image and reports which regions are drawn with which palettes. A scene then
// adds its sprite cells, which arrive by callback with an image and a name of their own.
FOptionalError FDiscTextureCatalogue::AddBattleModels(const FItem& item, std::vector<FDiscTexture>& out)
{
    const FTextureCatalogueReaders& r = Readers;
    if (!r.ReadSceneImageSets)
        return FError("battle models cannot be read here");
    FVram image;
    // B goes in before A here: first the model kind, then the number, then the variant.
    const TResult<std::vector<FTextureUse>> uses =
        r.ReadSceneImageSets(Disc, FileIndex, BattleObjectTables, item.B, item.A, item.C, image);
    if (!uses)
        return uses.Error();
    AddTextureUses(image, *uses, out);
    if (item.B != ModelScene)
        return std::nullopt;

    if (!r.ReadBattleSceneGraphics || !r.ForEachBattleSceneSpriteCell)
        return FError("battle scenes' sprites cannot be read here");
    const TResult<std::any> graphics = r.ReadBattleSceneGraphics(Disc, FileIndex, item.A);
    if (!graphics)
        return graphics.Error();
    return r.ForEachBattleSceneSpriteCell(
        *graphics, [&](const FVram& cells, const FTextureRegion& region, std::string_view name)
        { AddTexture(cells, region, out, std::string(name), std::nullopt); });
}

// Depends on the sprite files the constructor loaded; the reader calls back for each cell, and the
// cell's name keeps equal pictures apart.
FOptionalError FDiscTextureCatalogue::AddBattleParty(std::int32_t member, std::vector<FDiscTexture>& out)
{
    if (!Readers.ForEachBattleCharacterCell || !BattleSpriteFiles.has_value())
        return FError("the battle sprite files are not loaded");
    return Readers.ForEachBattleCharacterCell(
        BattleSpriteFiles, member,
        [&](const FVram& cells, const FTextureRegion& region, std::string_view name)
        { AddTexture(cells, region, out, std::string(name), std::nullopt); });
}

FOptionalError FDiscTextureCatalogue::AddBattleEffect(std::int32_t effect, std::vector<FDiscTexture>& out)
{
    if (!BattleSpriteFiles.has_value())
        return FError("the battle sprite files are not loaded");
    // Shared by the common and the numbered effects. It writes to `out` by reference, so it must
    // not be kept after this call.
    const FCatalogueCellVisit visit =
        [&](const FVram& cells, const FTextureRegion& region, std::string_view name)
    { AddTexture(cells, region, out, std::string(name), std::nullopt); };
    if (effect < 0)
    {
        if (!Readers.ForEachBattleCommonEffectCell)
            return FError("the common effects cannot be read here");
        return Readers.ForEachBattleCommonEffectCell(BattleSpriteFiles, visit);
    }
    if (!Readers.ForEachBattleEffectCell)
        return FError("the battle effects cannot be read here");
    return Readers.ForEachBattleEffectCell(BattleSpriteFiles, effect, visit);
}

// The cells come without names, so a picture that an earlier job returned is not returned again.
FOptionalError FDiscTextureCatalogue::AddBattleHud(bool resultScreen, std::vector<FDiscTexture>& out)
{
    if (!Readers.ForEachBattleHudCell)
        return FError("the battle HUD cannot be read here");
    return Readers.ForEachBattleHudCell(Disc, FileIndex, resultScreen,
                                        [&](const FVram& cells, const FTextureRegion& region)
                                        { AddTexture(cells, region, out, {}, std::nullopt); });
}

// Instantiating the model fills the empty image and returns the regions its parts use, so it has
// to run before any texture is read.
FOptionalError FDiscTextureCatalogue::AddGearModel(std::int32_t gear, std::vector<FDiscTexture>& out)
{
    if (!Readers.LoadGearModel || !Readers.InstantiateGearModel)
        return FError("gear models cannot be read here");
    const TResult<std::any> model = Readers.LoadGearModel(Disc, FileIndex, gear);
    if (!model)
        return model.Error();
    FVram image;
    const std::vector<FTextureUse> uses = Readers.InstantiateGearModel(image, *model);
    AddTextureUses(image, uses, out);
    return std::nullopt;
}

// Uploads each picture found and adds the regions that this one upload gives rise to.
void FDiscTextureCatalogue::AddTimImages(std::span<const std::uint8_t> bytes, std::vector<FDiscTexture>& out)
{
    for (const FTimImage& tim : FindTimImages(bytes))
    {
        if (!tim.Picture.PaletteView)
            continue;
        // Created at the first picture and reused for later ones and later files. Old contents
        // stay in it, which is why the steps below look at the newest upload alone.
        if (!FileVram)
            FileVram = std::make_unique<FVram>();
        FVram& vram = *FileVram;
        const std::uint32_t writes = vram.WriteCount;
        vram.Upload(tim.Picture);
        // A refused upload writes nothing and logs nothing.
        if (vram.WriteCount == writes || vram.UploadLog.empty())
            continue;
        std::vector<FTextureUse> uses;
        // The log handed over holds just the last entry, so regions of earlier pictures are not
        // collected again.
        FUploadLog::CollectRegions(FUploadLog(std::span<const FUploadLogEntry>(&vram.UploadLog.back(), 1)),
                                   uses);
        for (const FTextureUse& use : uses)
        {
            // A use without a palette passes an empty span, not a missing one: the key then comes
            // from the texels alone and not from colours an earlier picture may have left in the
            // shared memory.
            const std::span<const std::uint16_t> palette =
                use.Palette ? std::span<const std::uint16_t>(*use.Palette) : std::span<const std::uint16_t>();
            AddTexture(vram, use.Region, out, {}, palette);
        }
    }
}

void FDiscTextureCatalogue::AddTextureUses(const FVram& image, std::span<const FTextureUse> uses,
                                           std::vector<FDiscTexture>& out)
{
    for (const FTextureUse& use : uses)
        AddTexture(image, use.Region, out, {}, PaletteOf(use));
}

// Decides whether a region yields a picture, an index entry, both or neither. A named region is
// compared by content and name within its job; an unnamed one by content, within the job and
// against all finished jobs.
void FDiscTextureCatalogue::AddTexture(const FVram& image, const FTextureRegion& region,
                                       std::vector<FDiscTexture>& out, const std::string& name,
                                       std::optional<std::span<const std::uint16_t>> palette)
{
    // A given palette, even an empty one, replaces the one the region's key names in video memory.
    const std::uint64_t key = palette ? HashTextureWithPalette(HashTextureRegion(image, region), *palette)
                                      : HashTextureRegionKey(image, region);
    const bool named = !name.empty();
    if (named)
    {
        // The same content under cells-0 and cells-1 passes twice, while a repeat under one name
        // stops here.
        if (!JobNamedKeys.insert(MixNamedKey(key, name)).second)
            return;
    }
    else if (JobKeys.contains(key))
        return;

    // Named pictures are returned even if an earlier job had the same content, so that a job's set
    // of cells is complete. An unnamed one seen before skips the decoding but still reaches the
    // index below.
    if (named || !SeenKeys.contains(key))
    {
        FRgbaImage picture = palette ? ReadTextureRegionImageWithClut(image, region, *palette)
                                     : ReadTextureRegionImage(image, region);
        // Leaves before any content key is stored, so a blank region gets no index entry either.
        if (IsFullyTransparent(picture))
            return;
        // Held back in the job's own set; Step moves it to SeenKeys once the job has succeeded.
        JobSeenKeys.insert(key);
        FDiscTexture texture;
        texture.Job = NextJob;
        texture.Key = key;
        texture.Width = picture.Width;
        texture.Height = picture.Height;
        texture.Pixels = std::move(picture.Pixels);
        texture.Name = name;
        out.push_back(std::move(texture));
    }

    // One entry per key and job, whether or not a picture was returned. Content found in jobs 3
    // and 9 is thus listed for both, although an unnamed one is pictured only in the first.
    if (JobKeys.insert(key).second)
    {
        // The same choice of box that the hash makes, so the listed size is that of the hashed
        // texels.
        const bool wide = region.WideWidth != 0;
        Index.push_back({key, static_cast<std::uint32_t>(NextJob), wide ? region.WideWidth : region.Width,
                         wide ? region.WideHeight : region.Height});
    }
}

// Combines content and name into one value for JobNamedKeys; the texture itself keeps its plain
// content key. The name is hashed byte by byte and spread by an odd multiplier, which maps
// different hashes to different products in 64 bits.
std::uint64_t FDiscTextureCatalogue::MixNamedKey(std::uint64_t key, std::string_view name) noexcept
{
    std::uint64_t hash = Fnv1a64Basis;
    for (const char c : name)
        hash = Fnv1a64Step(hash, static_cast<std::uint8_t>(c));
    return key ^ (hash * NameKeyMultiplier);
}

} // namespace Varnoth
