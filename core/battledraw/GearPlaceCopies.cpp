#include "core/battledraw/GearPlaceCopies.h"

#include <array>
#include <cstddef>

namespace Varnoth
{
namespace
{

constexpr std::int16_t GearImageWidth = 64;
constexpr std::int16_t GearImageHeight = 256;
constexpr std::array<std::int16_t, FBattleObjectTables::PlacementCount> KeepingPlaceX{640, 576, 512};
constexpr std::int16_t KeepingPlaceY = 256;

// The console's move-image: the source is read into `upload`, which is written at the destination; the
// sources that lay in the rectangle move along.
void MoveImage(FVram& vram, const FVramRect& from, std::int16_t x, std::int16_t y, FVramImage& upload)
{
    vram.ReadRectInto(from, upload);
    upload.X = static_cast<std::uint16_t>(x);
    upload.Y = static_cast<std::uint16_t>(y);
    vram.CopyRect(upload, from);
}

} // namespace

void CopyGearPlaces(FVram& vram, const FBattleObjectTables& tables, std::int32_t direction,
                    FVramImage& upload)
{
    // Any other direction names no copy.
    for (std::size_t i = 0; i < FBattleObjectTables::PlacementCount; ++i)
    {
        const FModelPlacement& place = tables.GearPlacements[i];
        if (direction == GearPlaceKeep)
            MoveImage(vram, FVramRect{place.ImageX, place.ImageY, GearImageWidth, GearImageHeight},
                      KeepingPlaceX[i], KeepingPlaceY, upload);
        else if (direction == GearPlaceRestore)
            MoveImage(vram, FVramRect{KeepingPlaceX[i], KeepingPlaceY, GearImageWidth, GearImageHeight},
                      place.ImageX, place.ImageY, upload);
    }
}

} // namespace Varnoth
