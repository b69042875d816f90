#pragma once

// Paints console primitive packets with the test rasteriser, so that drawing tests can show a person
// what a frame's list draws. Polygons (0x20-0x3F) draw as triangles or quads in the console's strip order,
// flat or Gouraud, textured through their page and CLUT words (their blending from the page word), raw or
// modulated. Textured rectangles (0x64-0x67) draw through the page of the last draw-mode packet with
// their own CLUT, at vertex 0 with RectWidth x RectHeight; flat rectangles (0x60-0x63) likewise untextured.
// Draw-mode packets (0xE1) set the page and the blending of later rectangles and untextured
// semi-transparent polygons. Lines (0x40-0x5F) draw untextured from vertex to vertex (two vertices, or
// PolylineCount of them for a polyline), flat or Gouraud. Pages and CLUTs in rows 512 and below are named
// with the extended decoders. Other codes draw nothing. It is an aid for looking, not the game's renderer.

#include "core/graphics/GpuPacket.h"
#include "core/graphics/Vram.h"
#include "tests/support/graphics/SoftwareRasteriser.h"

#include <cstdint>
#include <span>

namespace Varnoth::Test
{

// What the draw-mode packets passed so far have set.
struct FPacketPaintState
{
    std::uint16_t Texpage = 0;
    std::uint8_t BlendMode = 0;
};

// One packet, every vertex moved by (dx, dy); draw modes update the state.
void PaintGpuPacket(FSoftwareRasteriser& raster, const FVram& vram, const FGpuPacket& packet,
                    FPacketPaintState& state, std::int32_t dx = 0, std::int32_t dy = 0);
// The packets in their order.
void PaintGpuPackets(FSoftwareRasteriser& raster, const FVram& vram, std::span<const FGpuPacket> packets,
                     std::int32_t dx = 0, std::int32_t dy = 0);

} // namespace Varnoth::Test
