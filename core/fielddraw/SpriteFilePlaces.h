#pragma once

// Where the field's sprite files lie in video memory, and the rectangles their cells are read from.

#include "core/field/FieldArchive.h"
#include "core/graphics/SpriteFile.h"
#include "core/graphics/TextureRegion.h"

#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FFieldMap;

// Palettes at x 256 + 16 c, y 480 + r; cells at the placement's x and y.
FSpriteFilePlace MakeSpriteFilePlace(const FSpriteSlotPlacement& placement, std::int32_t row, std::int32_t column);
// The place of party slot 0's sprite, for sprite files that no map places.
FSpriteFilePlace DefaultSpriteFilePlace();
// The regions the map's placed sprite files read their cells from; empty when its sprite section cannot
// be parsed.
std::vector<FTextureRegion> FieldSpriteSheetRegions(const FFieldMap& map);

} // namespace Varnoth
