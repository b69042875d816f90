/*
 * Copies the gear images within video memory, with the direction choosing which rectangle of each
 * pair is the source. Both directions use the same index and size, so a restore puts each image
 * back where the keep took it from.
 */
#include "core/battledraw/GearPlaceCopies.h"

#include <array>
#include <cstddef>

namespace Varnoth
{
namespace
{

constexpr std::int16_t GearImageWidth = 64;
constexpr std::int16_t GearImageHeight = 256;
// One image width apart, so the three fill x 512 to 703 without overlapping.
constexpr std::array<std::int16_t, FBattleObjectTables::PlacementCount> KeepingPlaceX{640, 576, 512};
constexpr std::int16_t KeepingPlaceY = 256;

} // namespace

void CopyGearPlaces(FVram& vram, const FBattleObjectTables& tables, std::int32_t direction,
                    FVramImage& upload)
{
    // Any other direction names no copy.
    for (std::size_t i = 0; i < FBattleObjectTables::PlacementCount; ++i)
    {
        const FModelPlacement& place = tables.GearPlacements[i];
        if (direction == GearPlaceKeep)
            vram.CopyRectWithin(FVramRect{place.ImageX, place.ImageY, GearImageWidth, GearImageHeight},
                                KeepingPlaceX[i], KeepingPlaceY, upload);
        else if (direction == GearPlaceRestore)
            vram.CopyRectWithin(FVramRect{KeepingPlaceX[i], KeepingPlaceY, GearImageWidth, GearImageHeight},
                                place.ImageX, place.ImageY, upload);
    }
}

} // namespace Varnoth
