#pragma once

// The party gears' model images (64 x 256 each, at the Battle program's three gear places) are put aside
// while a battle effect uses their video memory and brought back afterwards: place i pairs with the
// keeping place at x 640, 576, 512 (i = 0, 1, 2), y 256.

#include "core/gear/BattleObjectTables.h"
#include "core/graphics/Vram.h"

#include <cstdint>

namespace Varnoth
{

inline constexpr std::int32_t GearPlaceKeep = 1;    // each place's image to its keeping place
inline constexpr std::int32_t GearPlaceRestore = 0; // each keeping place back to its place

// Copies the three images in the direction; `upload` takes each copy's texels in turn (the last one stays).
void CopyGearPlaces(FVram& vram, const FBattleObjectTables& tables, std::int32_t direction,
                    FVramImage& upload);

} // namespace Varnoth
