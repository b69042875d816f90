#pragma once

// A frame's worth of sprite-cell uploads, as the benchmarks and the fast-path tests of video memory use it:
// 500 cells of 16 units x 32 rows (64 x 32 texels of 4 bits) with edge marks, in the sprite area (x
// 512-1023, y 256-511) on a grid of 32 x 8 slots that later cells of the frame write over again, as the
// game refreshes its cells; the units from a fixed-seed generator.

#include "core/graphics/Vram.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

inline constexpr int SpriteCellsPerFrame = 500;
inline constexpr int SpriteCellWidth = 16;  // units
inline constexpr int SpriteCellHeight = 32; // rows

std::vector<FVramImage> MakeSpriteCellFrame(std::uint32_t seed, std::uint8_t tag = 0);

} // namespace Varnoth::Test
