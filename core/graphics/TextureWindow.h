#pragma once

// Reading textures out of video memory as the console's texture unit samples them: the palette a key
// names, single texels through their page and CLUT, and a whole 256 x 256 texture window as RGBA.

#include "core/base/RgbaImage.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace Varnoth
{

struct FRgbaColour
{
    std::uint8_t R = 0;
    std::uint8_t G = 0;
    std::uint8_t B = 0;
    std::uint8_t A = 0;

    friend constexpr bool operator==(const FRgbaColour&, const FRgbaColour&) = default;
};

// A console colour in 8 bits a channel: each 5-bit channel c becomes c x 8 + c / 4; alpha is 0 for the
// transparent colour 0, 128 with the semi-transparency bit, else 255.
constexpr FRgbaColour ConsoleColourToRgba(std::uint16_t colour) noexcept
{
    const auto widen = [](std::uint32_t c) { return static_cast<std::uint8_t>(c * 8 + c / 4); };
    FRgbaColour rgba;
    rgba.R = widen(colour & 31u);
    rgba.G = widen((colour >> 5) & 31u);
    rgba.B = widen((colour >> 10) & 31u);
    rgba.A = colour == 0 ? 0 : (colour & 0x8000u) != 0 ? 128 : 255;
    return rgba;
}

// The palette a key names: 16 colours for a 4-bit key, 256 for an 8-bit key, none for direct colour.
// Colour i lies in the key's CLUT row (0-1023), column (CLUT x + i) mod 1,024.
std::span<const std::uint16_t> ReadKeyClut(const FVram& vram, TextureKey key,
                                           std::span<std::uint16_t, 256> buffer) noexcept;

// The colour the console's texture unit gives for texel (u, v) of a page through a CLUT.
std::uint16_t SampleTextureTexel(const FVram& vram, const FTexturePage& page, const FClutPosition& clut,
                                 std::uint8_t u, std::uint8_t v) noexcept;

// The page's 256 x 256 window as the texture unit sees it.
FRgbaImage ReadTextureWindow(const FVram& vram, const FTexturePage& page, const FClutPosition& clut);

} // namespace Varnoth
