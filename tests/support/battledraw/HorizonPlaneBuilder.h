#pragma once

// Horizon planes for tests and benchmarks: the stage's 9 x 9 grid around the origin with its texture at
// page (320, 256) and its CLUT at (0, 480), and the distances of a plane seen from below.

#include "core/battledraw/StageLayers.h"

#include <array>
#include <cstdint>

namespace Varnoth::Test
{

// A plane's colours A to E in order: the sky, the graded band's top, the floor, the haze band's top
// (255 - the sky) and its bottom.
using FHorizonPlaneColours = std::array<FStageColour, 5>;

// A sky blue over an olive floor.
inline constexpr FHorizonPlaneColours BlueSkyOliveFloor = {
    {{110, 150, 210}, {150, 130, 100}, {60, 70, 45}, {145, 105, 45}, {0, 0, 0}}};

// A plane of the colours whose grid points lie `spacing` apart at height 0 (row r, column c at
// (spacing (c - 4), 0, spacing (r - 4))), its tile size `tileSize`, the texture page word 0x35 (4-bit, at
// (320, 256), additive) and the CLUT word of (0, 480); every distance and the scroll 0.
FStageHorizonPlane MakeHorizonPlane(std::int16_t spacing, std::int16_t tileSize,
                                    const FHorizonPlaneColours& colours);

// The plane of the colours with its horizon 20,000 beyond the look-at point at height -1,400, the second and
// third points at a half and a quarter of it, the projection distance 300 and the grid's 8 x 8 tiles of
// 1,000 (tile size 32: each 2 x 2 block one 32 x 32 square of the texture) 1,250 above a quarter of the
// eye's height, where its facing side is seen from below.
FStageHorizonPlane MakeFarHorizonPlane(const FHorizonPlaneColours& colours);

} // namespace Varnoth::Test
