#pragma once

// The field's overlay layer drawn by the test rasteriser, so that tests can show a person the windows,
// fades and instruments they built: each screen primitive as a quad in the list's order, textured ones
// through the page and palette of their texture attributes, the console's semi-transparency where the
// primitive asks for it (in the page's mode for a textured primitive, in its own for an untextured one). Clip rectangles are not applied (the tests' frames are the screen). Texture
// coordinates are bytes on the console; a coordinate of 256 (a quad's far edge at the end of a page) is
// drawn as 255.

#include "core/fielddraw/FieldFrameBuffer.h"
#include "core/graphics/Vram.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <cstddef>

namespace Varnoth::Test
{

// The rasteriser's state and vertices of one primitive.
FRasterState RasterStateOf(const FScreenPrimitive& primitive);
std::array<FRasterVertex, 4> RasterVerticesOf(const FScreenPrimitive& primitive);

// Primitives [first, first + count) of the layer (count clamped to the layer's size).
void RasteriseLayer(const FFieldLayer& layer, const FVram& vram, FSoftwareRasteriser& raster,
                    std::size_t first = 0, std::size_t count = static_cast<std::size_t>(-1));

} // namespace Varnoth::Test
