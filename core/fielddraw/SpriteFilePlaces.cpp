// The video memory places of the field's sprite files, and the texture regions of the sprite files whose
// frames write their own cells there.

#include "core/fielddraw/SpriteFilePlaces.h"

#include "core/base/ConsoleMath.h"
#include "core/field/FieldMap.h"
#include "core/fielddraw/SpriteSection.h"
#include "core/graphics/SpriteEngine.h"

#include <algorithm>
#include <span>

namespace Varnoth
{

namespace
{

// A CLUT word names a column in steps of 16 units in 6 bits: palette set j and j + 64 lie at one column,
// so they give every part the same key and box, and the sets past the 64th add no region.
constexpr std::int32_t ClutColumns = 64;

// A file whose frames carry their cells (not compact) writes them to its place itself; a compact file's
// frames read cells that the map's images put there.
bool PlacesItsCells(const FSpriteFile& file) noexcept
{
    return !file.IsCompact();
}

} // namespace

FSpriteFilePlace MakeSpriteFilePlace(const FSpriteSlotPlacement& placement, std::int32_t row,
                                     std::int32_t column)
{
    return FSpriteFilePlace{Add32(256, Mul32(16, column)), Add32(480, row), placement.X, placement.Y};
}

FSpriteFilePlace DefaultSpriteFilePlace()
{
    return FSpriteFilePlace{256, 224, 640, 256};
}

std::vector<FTextureRegion> FieldSpriteSheetRegions(const FFieldMap& map)
{
    const TResult<std::vector<FSpriteFile>> files = ParseSpriteSection(map.SpriteSection);
    if (!files)
        return {};
    std::vector<FTextureRegion> regions;
    std::vector<FTextureRegion> fileRegions;
    const std::size_t placed = std::min(files->size(), map.SlotPlacements.size());
    for (std::size_t i = 0; i < placed; ++i)
    {
        const FSpriteFile& file = (*files)[i];
        if (!PlacesItsCells(file))
            continue;
        fileRegions.clear();
        const auto row = static_cast<std::int32_t>(i);
        const std::int32_t sets = std::min(file.CountPaletteSets(), ClutColumns);
        for (std::int32_t set = 0; set < sets; ++set)
            // The regions come from the built parts alone: the uploads are not kept.
            ForEachSpriteFileFrame(
                file, MakeSpriteFilePlace(map.SlotPlacements[i], row, set), static_cast<std::uint32_t>(set),
                nullptr,
                [&fileRegions](std::uint32_t, std::span<const FSpritePart> parts)
                {
                    for (const FSpritePart& part : parts)
                        fileRegions.push_back(MakeSheetPartRegion(part));
                },
                true);
        const std::vector<FTextureRegion> merged = UnionTextureRegionsByKey(fileRegions);
        regions.insert(regions.end(), merged.begin(), merged.end());
    }
    return regions;
}

} // namespace Varnoth
