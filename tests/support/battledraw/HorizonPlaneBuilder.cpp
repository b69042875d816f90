/*
 * Fills in horizon planes: MakeHorizonPlane sets the colours, texture words and grid, and
 * MakeFarHorizonPlane adds the height and distances to such a plane.
 */
#include "tests/support/battledraw/HorizonPlaneBuilder.h"

#include <cstddef>

namespace Varnoth::Test
{

FStageHorizonPlane MakeHorizonPlane(std::int16_t spacing, std::int16_t tileSize,
                                    const FHorizonPlaneColours& colours)
{
    FStageHorizonPlane plane;
    plane.TileSize = tileSize;
    plane.ColourA = colours[0];
    plane.ColourB = colours[1];
    plane.ColourC = colours[2];
    plane.ColourD = colours[3];
    plane.ColourE = colours[4];
    plane.Texpage = 0x35;
    plane.Clut = 480 << 6;
    const std::size_t side = FStageHorizonPlane::GridSide;
    for (std::size_t r = 0; r < side; ++r)
        for (std::size_t c = 0; c < side; ++c)
            plane.Grid[side * r + c] = {static_cast<std::int16_t>(spacing * (static_cast<int>(c) - 4)), 0,
                                        static_cast<std::int16_t>(spacing * (static_cast<int>(r) - 4))};
    return plane;
}

FStageHorizonPlane MakeFarHorizonPlane(const FHorizonPlaneColours& colours)
{
    FStageHorizonPlane plane = MakeHorizonPlane(1000, 32, colours);
    plane.PlaneHeight = -1400;
    plane.HorizonDistance = 20000;
    plane.SecondDistance = 128;
    plane.ThirdDistance = 64;
    plane.HeightOffset = 1250;
    plane.ProjectionDistance = 300;
    return plane;
}

} // namespace Varnoth::Test
