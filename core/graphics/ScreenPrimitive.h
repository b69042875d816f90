#pragma once

// One entry of the game screen's screen list: a polygon in screen pixels with its colours, texture
// coordinates and texture attributes. The game screen's picture builders fill most of it; the graphics
// core fills full-screen style quads (InitGouraudQuad, InitScreenQuad) and matches entries of two game
// frames by their interpolation id (MatchScreenPrimitivesById).

#include <array>
#include <cstdint>

namespace Varnoth
{

struct FScreenVertex
{
    float X = 0;
    float Y = 0;
    std::uint8_t Red = 0, Green = 0, Blue = 0;
    std::uint8_t Flags = 0;
    float U = 0;
    float V = 0;
};

struct FScreenPrimitive
{
    std::array<FScreenVertex, 4> Vertices{};
    std::uint8_t VertexCount = 0;
    std::uint8_t Untextured = 0;
    std::array<std::uint8_t, 24> TextureAttributes{}; // the picture builder's texture description
    std::uint8_t Textured = 0;
    // Drawing parameters of the game screen's own: the quad initialisers write 256, then the bytes
    // 0, 0, 0, 0, 0, 4, 0, 2, then 0.
    std::uint32_t DrawWord = 0;
    std::array<std::uint8_t, 8> DrawBytes{};
    std::uint16_t DrawHalf = 0;
    std::int32_t InterpolationId = 0; // 0: not matched with the previous frame
};

} // namespace Varnoth
