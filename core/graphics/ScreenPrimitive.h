#pragma once

// One entry of a screen draw list: a polygon in the console's screen units with its colours, texture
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

// The texture attributes of a textured primitive: which video memory it samples (0 the picture's own, 1
// the glyph video memory of the button pictures) and the page and palette there.
struct FScreenTextureAttributes
{
    std::uint16_t Source = 0;
    FTexturePage Page;
    FClutPosition Palette;

    friend constexpr bool operator==(const FScreenTextureAttributes&, const FScreenTextureAttributes&) = default;
};

struct FScreenClipRect
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;

    friend constexpr bool operator==(const FScreenClipRect&, const FScreenClipRect&) = default;
};

// The clip rectangle the quad initialisers give: all of video memory.
inline constexpr FScreenClipRect VramClipRect{0, 0, 1024, 512};

struct FScreenPrimitive
{
    std::array<FScreenVertex, 4> Vertices{};
    std::uint8_t VertexCount = 0;
    std::uint8_t Shaded = 0; // each vertex has its own colour
    FScreenTextureAttributes Texture;
    std::uint8_t Textured = 0;
    // The texels a textured polygon may sample: u min, v min, u max, v max, valid when HasTexelBounds.
    std::array<std::uint8_t, 4> TexelBounds{};
    std::uint8_t HasTexelBounds = 0;
    std::uint8_t Modulate = 0; // texels multiplied by the vertex colour (the overlays' tint mark)
    // 0 opaque, 1 the console's semi-transparency, 2 semi-transparent and drawn in one blended draw even
    // when textured.
    std::uint8_t SemiTransparent = 0;
    std::uint8_t SemiMode = 0; // 0 average, 1 add, 2 subtract, 3 add a quarter
    FScreenClipRect Clip;
    std::uint8_t Unbounded = 0; // covers the whole picture area whatever its vertices say
    std::uint8_t Marked = 0;    // shifted right by the draw range's shift, or left out when asked
    std::uint32_t InterpolationId = 0; // 0: not matched with the previous frame
};

// Accessors of the drawing fields, as the overlays set them (the blend flags as one word: the modulate
// flag in its low byte, the semi-transparent flag in its high byte).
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
