#pragma once

// How the console names a texture: the texture page word of a drawing command (which 256 x 256 window of
// video memory, which colour depth, which blend mode) and its CLUT word (where the palette lies). The port
// packs both into one 24-bit TextureKey, by which the texture catalogue, the texture packs, the renderer
// and the game modes that list their uploads speak of a texture.
//
// Key bits: 0-3 page x / 64; 4 (page y / 256) mod 2; 5-6 colour depth; 7 the page lies in rows 512-1023
// (the port's own area); 8-13 CLUT x / 16; 14-23 CLUT row (0-1023).

#include <cstdint>

namespace Varnoth
{

using TextureKey = std::uint32_t;

// Colour depths of a texture page; they equal the pixel kinds of the video memory's uploads.
inline constexpr std::uint8_t ColourDepthIndex4 = 0; // four 4-bit palette indices a unit
inline constexpr std::uint8_t ColourDepthIndex8 = 1; // two 8-bit palette indices a unit
inline constexpr std::uint8_t ColourDepthDirect = 2; // one 15-bit colour a unit

struct FTexturePage
{
    std::int32_t X = 0; // VRAM units, a multiple of 64
    std::int32_t Y = 0; // rows, a multiple of 256
    std::uint8_t ColourDepth = ColourDepthIndex4;
    std::uint8_t BlendMode = 0; // the console's semi-transparency mode, 0-3

    friend constexpr bool operator==(const FTexturePage&, const FTexturePage&) = default;
};

struct FClutPosition
{
    std::int32_t X = 0; // units, a multiple of 16
    std::int32_t Y = 0; // row

    friend constexpr bool operator==(const FClutPosition&, const FClutPosition&) = default;
};

// Texels a 16-bit unit holds at a colour depth: 4, 2, or 1 (direct colour and anything else).
constexpr std::int32_t TexelsPerUnit(std::uint8_t colourDepth) noexcept
{
    return colourDepth == ColourDepthIndex4 ? 4 : colourDepth == ColourDepthIndex8 ? 2 : 1;
}

// The console's texture page word: x from bits 0-3, y from bit 4, blend mode bits 5-6, depth bits 7-8.
FTexturePage DecodeTexpageWord(std::uint16_t word) noexcept;
// The same, with bit 11 adding 512 rows, so that the port's own primitives reach rows 512-1023.
FTexturePage DecodeTexpageWordExtended(std::uint16_t word) noexcept;

// The console's CLUT word: x from bits 0-5 in steps of 16 units, the row from the bits above, in 9 bits.
FClutPosition DecodeClutWord(std::uint16_t word) noexcept;
// The same with the row taken from the whole word (0-1023), for the port's own primitives.
FClutPosition DecodeClutWordExtended(std::uint16_t word) noexcept;

TextureKey EncodeTextureKey(const FTexturePage& page, const FClutPosition& clut) noexcept;
// The key's page; blend mode 0, and the unused depth 3 reads as direct colour.
FTexturePage DecodeTextureKeyPage(TextureKey key) noexcept;
FClutPosition DecodeTextureKeyClut(TextureKey key) noexcept;

} // namespace Varnoth
