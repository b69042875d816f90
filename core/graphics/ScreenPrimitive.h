#pragma once

// One entry of the game screen's screen list: a polygon in screen pixels with its colours, texture
// coordinates and texture attributes. The game screen's picture builders fill most of it; the graphics
// core fills full-screen style quads (InitGouraudQuad, InitScreenQuad) and matches entries of two game
// frames by their interpolation id (MatchScreenPrimitivesById).

#include "core/graphics/TextureKey.h"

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

// The texture attribute block: which video memory a textured primitive samples (0 the picture's own) and
// the page and palette there. Its 24 bytes, little-endian: the source (16-bit) at 0, page x (units) at 4,
// page y at 8, the colour depth at 12, the page's blend mode at 13, palette x at 16 and y at 20 (32-bit
// each); the other bytes are 0.
struct FScreenTextureAttributes
{
    std::uint16_t Source = 0;
    FTexturePage Page;
    FClutPosition Palette;

    std::array<std::uint8_t, 24> ToBytes() const noexcept;
};

// The fields after the textured flag, named. The quad builders leave them as the console's defaults:
//   DrawWord, low byte first: the texel-bounds flag (0), the modulate flag (1: texels multiplied by the
//   vertex colour; the overlays' tint mark), the semi-transparent flag (0 opaque, 1 the console's
//   semi-transparency, 2 the whole quad blended) and the semi-transparency mode (0 to 3);
//   DrawBytes: the clip rectangle as four 16-bit values x, y, width, height (0, 0, 1,024, 512);
//   DrawHalf: the unbounded flag (low byte) and the marked flag.
struct FScreenClipRect
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;

    friend constexpr bool operator==(const FScreenClipRect&, const FScreenClipRect&) = default;
};

void SetClipRect(FScreenPrimitive& primitive, const FScreenClipRect& clip) noexcept;
FScreenClipRect GetClipRect(const FScreenPrimitive& primitive) noexcept;

// The overlays' flags word: the modulate flag in its low byte, the semi-transparent flag in its high byte
// (0x201: modulated, the whole quad blended; 0x101: modulated, the console's semi-transparency).
inline constexpr std::uint16_t SemiTransparentBlendFlags = 0x101;
inline constexpr std::uint16_t WholeQuadBlendFlags = 0x201;
void SetBlendFlags(FScreenPrimitive& primitive, std::uint16_t flagsWord) noexcept;
std::uint16_t GetBlendFlags(const FScreenPrimitive& primitive) noexcept;

// The tint mark: whether the texels are multiplied by the colour (the modulate flag).
void SetTintMark(FScreenPrimitive& primitive, bool tinted) noexcept;
bool GetTintMark(const FScreenPrimitive& primitive) noexcept;

// The semi-transparency mode (0 to 3, the console's: 0 average, 1 add, 2 subtract, 3 add a quarter).
void SetBlendMode(FScreenPrimitive& primitive, std::uint8_t mode) noexcept;
std::uint8_t GetBlendMode(const FScreenPrimitive& primitive) noexcept;

} // namespace Varnoth
