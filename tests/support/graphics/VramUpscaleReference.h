#pragma once

// The doubling rule of the upscaled video-memory copies, on the CPU, to check the GPU's copies texel by
// texel. A level holds one palette index a texel and the image borders of each texel; level 0 is video
// memory's console rows read as 4-bit or 8-bit indices, and each doubling makes the next level at twice
// the width and height: a quarter of a texel takes the index of the two neighbours it lies between when
// those agree with each other and not with the opposite two, else the texel's own; a neighbour across an
// image border (flagged on either side) counts as the texel itself; columns and rows wrap.

#include "core/graphics/Vram.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

struct FIndexLevel
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Indices;
    std::vector<std::uint8_t> Borders; // VramEdge* bits of each texel

    std::uint8_t At(std::int32_t x, std::int32_t y) const
    {
        return Indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                       static_cast<std::size_t>(x)];
    }
};

// Depth index 0: four 4-bit indices a unit (lowest bits first); 1: two 8-bit indices a unit.
FIndexLevel ReadIndexLevel(const FVram& vram, std::int32_t depthIndex);
FIndexLevel DoubleIndexLevel(const FIndexLevel& level);

} // namespace Varnoth::Test
