#pragma once

// Which parts of video memory changed, in the forms the renderer works with: a mask of the 16 x 8 tiles
// of the console area (as FVram::TilesWrittenAfter gives it), the rectangles that must be redrawn in the
// scaled copies of video memory, those rectangles in texels of a scaled copy, and whether a texture reads
// any of them (through its texels or its palette).

#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

// Word i is tile row i (rows 8i to 8i + 7), bit j tile column j (units 16j to 16j + 15).
using FVramTileMask = std::array<std::uint64_t, VramTileRows>;

// Every tile of the console area.
FVramTileMask MakeFullTileMask() noexcept;

// The rectangles to redraw when the masked tiles changed: every changed tile and the eight around it (the
// scaled copies look one texel beyond their own, so a change reaches one tile further), the memory's
// rows and columns wrapping. The widened tiles are scanned row by row; each row's runs of tiles become
// strips, and a strip that lines up with a rectangle of the row above (same x, same width) lengthens it.
// Rectangles never cross the wrap, never overlap, and come out in the order they were started.
std::vector<FVramRect> ChangedTilesToRects(const FVramTileMask& mask);

// A rectangle of a scaled copy of video memory, in texels and rows.
struct FTexelRect
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend constexpr bool operator==(const FTexelRect&, const FTexelRect&) = default;
};

// The scaled copies hold one palette index a texel: depth index 0 for 4-bit pages (4 texels a unit), 1
// for 8-bit pages (2 texels a unit). A rectangle of units then covers (x c, y f, width c, height f) with
// c = texels a unit x f at scale factor f.
FTexelRect ScaleVramRectToTexels(const FVramRect& rect, std::int32_t depthIndex,
                                 std::int32_t factor) noexcept;

// Whether [a, a + aLength) and [b, b + bLength) meet on a circle of `modulus` values (a power of two):
// both starts are reduced onto the circle (negative ones too), lengths are capped at the modulus, and
// an empty length meets nothing.
bool OverlapsWrapped(std::int32_t a, std::int32_t aLength, std::int32_t b, std::int32_t bLength,
                     std::int32_t modulus) noexcept;

// Whether any rectangle (units and rows) touches what a texture reads: its texels when the region lies in
// the console's rows (columns wrapping at 1,024, rows at 512), and, unless told to ignore it, the palette
// row of a 4- or 8-bit texture (16 or 256 entries) when that row is a console row.
bool IsTextureTouchedByRects(std::span<const FVramRect> rects, const FTextureRegion& region,
                             bool ignorePalette) noexcept;

} // namespace Varnoth
