// The cell visitors of the battle's 2-D sprites: each lays a sprite file out frame by frame, as the sprite
// engine would, into a video memory image of its own and hands every built cell to the callback.

#include "core/battledraw/BattleSpriteCells.h"

#include "core/battledraw/SceneImages.h"
#include "core/graphics/SpriteEngine.h"
#include "core/graphics/VramStream.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

namespace Varnoth
{

namespace
{

// Where the battle lays its sprites out (palette x, palette y, cell x, cell y).
constexpr FSpriteFilePlace PlainSpritePlace{0, 448, 768, 256};   // attacks and effects of plain frames
constexpr FSpriteFilePlace CompactEffectPlace{0, 500, 896, 256}; // compact effects and nested sprites
constexpr FSpriteFilePlace CommonEffectsPlace{0, 465, 896, 0};
constexpr std::int32_t CharacterPaletteRow = 448;
constexpr std::int32_t CharacterCellRow = 448;
constexpr std::int32_t CharacterCellColumnBase = 256;
constexpr std::int32_t ScenePaletteRowBase = 451; // entry e's palettes lie on row 451 + e
constexpr std::int32_t SceneCellRow = 256;
// A scene graphics entry's sprite data lies past the file's 8-byte header.
constexpr std::uint32_t SceneSpriteDataStart = 8;

// An upload of the sprite engine into an image, as the engine uploads into video memory: rows below 512
// as the console's, the others into the port's own rows.
void UploadCell(FVram& image, const FVramImage& upload)
{
    if (static_cast<std::int16_t>(upload.Y) > VramConsoleRows - 1)
        image.WriteRect(upload);
    else
        image.Upload(upload);
}

// Every frame of the file at the place with one palette set, laid out into the image; every built cell
// goes to the callback with the image as it stands after that frame's uploads.
void VisitFrames(const FSpriteFile& file, const FSpriteFilePlace& place, std::uint32_t paletteSet,
                 FVram& image, bool uploadPalettes, const FCellVisit& visit, std::string_view name)
{
    ForEachSpriteFileFrame(
        file, place, paletteSet, [&image](const FVramImage& upload) { UploadCell(image, upload); },
        [&](std::uint32_t, std::span<const FSpritePart> parts)
        {
            for (const FSpritePart& part : parts)
                visit(image, MakeSheetPartRegion(part), name);
        },
        uploadPalettes);
}

// Frame word bit 15 (the compact bit; a byte past the file's end reads 0).
bool HasCompactFrames(const FBattleSpriteFile& file) noexcept
{
    return file.Sprite.IsCompact();
}

} // namespace

std::string CellsName(std::int32_t paletteSet)
{
    return "cells-" + std::to_string(paletteSet);
}

std::string AttacksCellsName(std::int32_t paletteSet)
{
    return "attacks-cells-" + std::to_string(paletteSet);
}

FCellNamer SectionCellsName(std::int32_t section)
{
    return [section](std::int32_t paletteSet)
    { return "section-" + std::to_string(section) + "-cells-" + std::to_string(paletteSet); };
}

void VisitCells(const FSpriteFile& file, const FSpriteFilePlace& place, const FCellNamer& namer,
                const FCellVisit& visit, const FVram* base, bool uploadPalettes)
{
    const std::int32_t sets = file.CountPaletteSets();
    for (std::int32_t set = 0; set < sets; ++set)
    {
        // Every set starts from the same base: nothing of one set's lay-out reaches the next.
        FVram image = base != nullptr ? FVram(*base) : FVram();
        const std::string name = namer(set);
        VisitFrames(file, place, static_cast<std::uint32_t>(set), image, uploadPalettes, visit, name);
    }
}

FOptionalError ForEachBattleCharacterCell(const FBattleSpriteFiles& files, std::int32_t character,
                                          const FCellVisit& visit)
{
    const TResult<FBattleSpriteFile> sprite = files.ReadCharacterBattleSpriteFile(character);
    if (!sprite)
        return sprite.Error();
    const TResult<FBattleSpriteFile> attacks = files.ReadCharacterAttacksFile(character);
    if (!attacks)
        return attacks.Error();

    const FSpriteFilePlace spritePlace{
        0, CharacterPaletteRow, static_cast<std::int32_t>(files.CharacterColumn) + CharacterCellColumnBase,
        CharacterCellRow};
    VisitCells(sprite->Sprite, spritePlace, CellsName, visit, nullptr, true);
    VisitCells(attacks->Sprite, HasCompactFrames(*attacks) ? spritePlace : PlainSpritePlace, AttacksCellsName,
               visit, nullptr, true);
    return std::nullopt;
}

FOptionalError ForEachBattleCommonEffectCell(const FBattleSpriteFiles& files, const FCellVisit& visit)
{
    const TResult<FBytes> images = files.ReadCommonEffectImagesFile();
    if (!images)
        return images.Error();
    const TResult<FBattleSpriteFile> effects = files.ReadCommonEffectsSpriteFile();
    if (!effects)
        return effects.Error();

    FVram base;
    if (!UploadImageSetToVram(*images, 0, base))
        return FError("the common effects' images run past their file");
    // The cells take their colours from the palettes the images brought.
    VisitCells(effects->Sprite, CommonEffectsPlace, CellsName, visit, &base, false);
    return std::nullopt;
}

FOptionalError ForEachBattleEffectCell(const FBattleSpriteFiles& files, std::int32_t effect,
                                       const FCellVisit& visit)
{
    if (files.IsBattleEffectDummy(effect))
        return std::nullopt;
    const TResult<FBattleSpriteFile> file = files.ReadBattleEffectFile(effect);
    if (!file)
        return file.Error();
    const TResult<FBytes> textures = files.ReadBattleEffectFileBytes(effect);
    if (!textures)
        return textures.Error();

    FVram base;
    if (!textures->empty())
    {
        const TResult<std::vector<FVramImage>> uploads = LoadVramStream(*textures);
        if (!uploads)
            return uploads.Error();
        for (const FVramImage& upload : *uploads)
            base.Upload(upload);
    }

    // Plain frames bring their cells and palettes; compact ones use what the textures put in place.
    const bool compact = HasCompactFrames(*file);
    VisitCells(file->Sprite, compact ? CompactEffectPlace : PlainSpritePlace, CellsName, visit, &base,
               !compact);
    const std::size_t sections = std::min(file->Sections.size(), file->NestedSprites.size());
    for (std::size_t k = 0; k < sections; ++k)
    {
        const std::optional<FSpriteFile>& nested = file->NestedSprites[k];
        if (!nested)
            continue; // sound data
        VisitCells(*nested, CompactEffectPlace, SectionCellsName(static_cast<std::int32_t>(k)), visit, &base,
                   false);
    }
    return std::nullopt;
}

FOptionalError ForEachBattleSceneSpriteCell(const FBattleSceneGraphics& graphics, const FCellVisit& visit)
{
    const FSceneColumns columns = PlaceSceneGraphics(graphics);
    if (!columns.Ok)
        return FError("the scene's image sets run past its file");

    // One image for the whole scene: each entry's uploads stay for the entries after it.
    FVram image;
    FScenePlaces places;
    const std::size_t entries = std::min(columns.Columns.size(), graphics.Entries.size());
    for (std::size_t e = 0; e < entries; ++e)
    {
        const FBattleSceneGraphicsEntry& entry = graphics.Entries[e];
        if (entry.ModelFlag() != 0)
            continue;
        const FSceneUpload upload = UploadSceneGraphicsEntry(places, graphics, e, columns.Columns[e], image);
        const std::uint32_t data = entry.DataOffset();
        if (!upload.Valid || data < SceneSpriteDataStart || data >= graphics.Bytes.size())
            return MakeError("sprite entry ", e, " cannot be placed as the setup places it");
        const FByteSpan bytes(graphics.Bytes.data() + data, graphics.Bytes.size() - data);
        const TResult<FBattleSpriteFile> sprite = ReadBattleSpriteFile(bytes);
        if (!sprite)
            return sprite.Error();

        char name[48];
        std::snprintf(name, sizeof name, "sprite-%02d-cells-%d", static_cast<int>(e),
                      static_cast<int>(entry.PaletteByte()));
        const FSpriteFilePlace place{0, ScenePaletteRowBase + static_cast<std::int32_t>(e),
                                     static_cast<std::int32_t>(upload.Column), SceneCellRow};
        VisitFrames(sprite->Sprite, place, entry.PaletteByte(), image, true, visit, name);
    }
    return std::nullopt;
}

} // namespace Varnoth
