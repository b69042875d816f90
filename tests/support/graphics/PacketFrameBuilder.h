#pragma once

// Console packets of a game frame built in code for tests, fuzz seeds and benchmarks: draw-mode changes,
// screen-space and camera-space polygons, lines and polylines, and rectangles, each with only the fields
// its command reads set and the rest cleared as the game programs leave them.

#include "core/graphics/GpuPacket.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace Varnoth::Test
{

struct FPacketColour
{
    std::uint8_t Red = 128;
    std::uint8_t Green = 128;
    std::uint8_t Blue = 128;
};

// One vertex record: a screen position, a texel and a colour.
FGpuVertex PacketVertex(std::int16_t x, std::int16_t y, std::uint8_t u = 0, std::uint8_t v = 0,
                        FPacketColour colour = {});

// A draw-mode packet (code 0xE1) with its 32-bit word.
FGpuPacket MakeDrawModePacket(std::uint32_t word);

// A screen-space polygon of the given code (0x20-0x3F) with up to four vertex records, and an id.
FGpuPacket MakePolygonPacket(std::uint8_t code, std::initializer_list<FGpuVertex> vertices,
                             std::uint32_t interpolationId = 0);

// A polygon in camera space (space 1 the frame camera's, any other value a fixed camera's): the camera-space
// points, up to four; the vertex records keep their texels and colours from `vertices` when given.
FGpuPacket MakeCameraPolygonPacket(std::uint8_t code, std::uint8_t space,
                                   std::initializer_list<std::array<std::int16_t, 3>> points,
                                   std::uint32_t interpolationId = 0,
                                   std::initializer_list<FGpuVertex> vertices = {});

// The packet's texture words set (for polygons: its texpage and CLUT; rectangles read only the CLUT).
FGpuPacket WithTexture(FGpuPacket packet, std::uint16_t texpage, std::uint16_t clut);

// A line (code 0x40 with `extraBits`) from one point to another in one colour.
FGpuPacket MakeLinePacket(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                          FPacketColour colour = {}, std::uint8_t extraBits = 0);

// A polyline (code 0x48) of up to four points with the given point count (which may say more or fewer).
FGpuPacket MakePolylinePacket(std::initializer_list<FGpuVertex> points, std::uint8_t pointCount);

// A variable-size rectangle (code 0x60-0x67) at (x, y), of w x h, from texel (u, v).
FGpuPacket MakeRectanglePacket(std::uint8_t code, std::int16_t x, std::int16_t y, std::int16_t width,
                               std::int16_t height, std::uint8_t u = 0, std::uint8_t v = 0,
                               FPacketColour colour = {});

} // namespace Varnoth::Test
