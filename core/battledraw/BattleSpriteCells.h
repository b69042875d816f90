#pragma once

// The battle's 2-D sprites laid out cell by cell for the texture catalogue: each visitor lays a sprite file
// out in a private video memory image, palette set by palette set, and hands every cell of every frame to
// the callback with the image, the cell's texture region and a stable name (the name keys exported and
// replaced pictures, so it never changes).

#include "core/base/Result.h"
#include "core/battle/BattleSceneGraphics.h"
#include "core/battledraw/BattleSpriteFiles.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Varnoth
{

using FCellVisit =
    std::function<void(const FVram& image, const FTextureRegion& region, std::string_view name)>;
using FCellNamer = std::function<std::string(std::int32_t paletteSet)>;

// "cells-" i, "attacks-cells-" i, "section-" k "-cells-" i.
std::string CellsName(std::int32_t paletteSet);
std::string AttacksCellsName(std::int32_t paletteSet);
FCellNamer SectionCellsName(std::int32_t section);

void VisitCells(const FSpriteFile& file, const FSpriteFilePlace& place, const FCellNamer& namer,
                const FCellVisit& visit, const FVram* base, bool uploadPalettes);

FOptionalError ForEachBattleCharacterCell(const FBattleSpriteFiles& files, std::int32_t character,
                                          const FCellVisit& visit);
FOptionalError ForEachBattleCommonEffectCell(const FBattleSpriteFiles& files, const FCellVisit& visit);
FOptionalError ForEachBattleEffectCell(const FBattleSpriteFiles& files, std::int32_t effect,
                                       const FCellVisit& visit);
FOptionalError ForEachBattleSceneSpriteCell(const FBattleSceneGraphics& graphics, const FCellVisit& visit);

} // namespace Varnoth
