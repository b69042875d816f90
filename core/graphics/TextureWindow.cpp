/*
 * Looks up texture colours the way a page and its CLUT describe them. ReadKeyClut copies out the
 * palette a key names, for callers that convert many texels, while SampleTextureTexel follows a
 * single texel from its unit through the palette to its colour. ReadTextureWindow runs that lookup
 * for all 65,536 texels of a page.
 */
#include "core/graphics/TextureWindow.h"

namespace Varnoth
{

// The result views the caller's buffer and is valid only as long as it. Its length is 16, 256 or,
// for direct colour, 0; buffer entries past that length are left untouched.
std::span<const std::uint16_t> ReadKeyClut(const FVram& vram, TextureKey key,
                                           std::span<std::uint16_t, 256> buffer) noexcept
{
    const std::uint8_t depth = DecodeTextureKeyPage(key).ColourDepth;
    const std::size_t count = depth == ColourDepthIndex4 ? 16 : depth == ColourDepthIndex8 ? 256 : 0;
    const FClutPosition clut = DecodeTextureKeyClut(key);
    for (std::size_t i = 0; i < count; ++i)
        buffer[i] = vram.ReadSampledUnit(clut.Y, clut.X + static_cast<std::int32_t>(i));
    return std::span<const std::uint16_t>(buffer.data(), count);
}

std::uint16_t SampleTextureTexel(const FVram& vram, const FTexturePage& page, const FClutPosition& clut,
                                 std::uint8_t u, std::uint8_t v) noexcept
{
    const std::int32_t row = page.Y + v;
    switch (page.ColourDepth)
    {
    case ColourDepthIndex4:
    {
        const std::uint16_t unit = vram.ReadSampledUnit(row, page.X + u / 4);
        // The leftmost texel sits in the lowest four bits: u = 6 reads the second unit, shifts by
        // 4 * 2 = 8 and takes bits 8-11.
        const std::int32_t index = (unit >> (4 * (u % 4))) & 0xF;
        return vram.ReadSampledUnit(clut.Y, clut.X + index);
    }
    case ColourDepthIndex8:
    {
        const std::uint16_t unit = vram.ReadSampledUnit(row, page.X + u / 2);
        // Even columns use the low byte, odd ones the high byte, so u = 7 is the high byte of the
        // fourth unit.
        const std::int32_t index = (u % 2) == 0 ? (unit & 0xFF) : (unit >> 8);
        return vram.ReadSampledUnit(clut.Y, clut.X + index);
    }
    case ColourDepthDirect:
        return vram.ReadSampledUnit(row, page.X + u);
    // Pages decoded from a word or key have depth 0, 1 or 2; only a page filled in by hand gets
    // here, and it reads as colour 0.
    default:
        return 0;
    }
}

FRgbaImage ReadTextureWindow(const FVram& vram, const FTexturePage& page, const FClutPosition& clut)
{
    FRgbaImage image;
    image.Width = 256;
    image.Height = 256;
    image.Pixels.resize(256 * 256 * 4);
    std::uint8_t* out = image.Pixels.data();
    // The counters are int because a byte could never reach 256 and the loops would not end.
    for (std::int32_t v = 0; v < 256; ++v)
        for (std::int32_t u = 0; u < 256; ++u)
        {
            const FRgbaColour rgba = ConsoleColourToRgba(SampleTextureTexel(
                vram, page, clut, static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)));
            *out++ = rgba.R;
            *out++ = rgba.G;
            *out++ = rgba.B;
            *out++ = rgba.A;
        }
    return image;
}

} // namespace Varnoth
