/*
 * Produces RGBA pictures of texture regions, four bytes a pixel, row by row from the top. The
 * public readers differ only in where the palette comes from and in how the semi-transparency bit
 * becomes alpha; they all end in ReadTextureRegionImageThroughPalette. That function takes page
 * and depth from the region's key, but looks colours up only in the palette it is handed.
 */
#include "core/graphics/TextureRegionImage.h"

#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstddef>

namespace Varnoth
{

namespace
{

// Repeats the top three bits in the low ones so that the full range is reached: 31 gives 248 + 7 =
// 255, 16 gives 128 + 4 = 132, and 0 stays 0.
std::uint8_t WidenChannel(std::uint32_t c) noexcept
{
    return static_cast<std::uint8_t>((c << 3) | (c >> 2));
}

} // namespace

FRgbaImage ReadTextureRegionImage(const FVram& vram, const FTextureRegion& region)
{
    // ReadKeyClut returns a view into this buffer, so the buffer has to live until the picture is
    // done. For a direct-colour key the view is empty.
    std::array<std::uint16_t, 256> buffer{};
    return ReadTextureRegionImageThroughPalette(vram, region, ReadKeyClut(vram, region.Key, buffer), false);
}

FRgbaImage ReadTextureRegionImageTranslucent(const FVram& vram, const FTextureRegion& region)
{
    std::array<std::uint16_t, 256> buffer{};
    return ReadTextureRegionImageThroughPalette(vram, region, ReadKeyClut(vram, region.Key, buffer), true);
}

FRgbaImage ReadTextureRegionImageWithClut(const FVram& vram, const FTextureRegion& region,
                                          std::span<const std::uint16_t> palette)
{
    return ReadTextureRegionImageThroughPalette(vram, region, palette, false);
}

FRgbaImage ReadTextureRegionImageThroughPalette(const FVram& vram, const FTextureRegion& region,
                                                std::span<const std::uint16_t> palette, bool translucent)
{
    const FTexturePage page = DecodeTextureKeyPage(region.Key);
    const bool direct = page.ColourDepth == ColourDepthDirect;
    const bool wide = region.WideWidth != 0;
    const std::int32_t originX = wide ? region.WideX : region.U;
    const std::int32_t originY = wide ? region.WideY : region.V;
    const std::int32_t width = wide ? region.WideWidth : region.Width;
    const std::int32_t height = wide ? region.WideHeight : region.Height;

    FRgbaImage image;
    image.Width = width;
    image.Height = height;
    // The sizes are widened before multiplying, because two 16-bit sizes times 4 can exceed an
    // int. A zero width or height gives an empty picture, and the loops below do not run.
    image.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);

    // The palette is copied into a local table once, so that each texel costs one look-up; entries past
    // the caller's palette stay 0, which reads as transparent.
    std::array<std::uint16_t, 256> colours{};
    const std::size_t paletteCount = palette.size() < colours.size() ? palette.size() : colours.size();
    for (std::size_t i = 0; i < paletteCount; ++i)
        colours[i] = palette[i];

    std::uint8_t* out = image.Pixels.data();
    for (std::int32_t v = originY; v < originY + height; ++v)
        for (std::int32_t u = originX; u < originX + width; ++u)
        {
            // A column left of the page wraps to the unsigned coordinate the page read expects.
            const std::uint16_t texel = vram.ReadPageTexel(page, static_cast<std::uint16_t>(u), v);
            // The mask keeps the index inside the 256-entry table.
            const std::uint16_t c = direct ? texel : colours[texel & 0xFF];
            out[0] = WidenChannel(c & 31u);
            out[1] = WidenChannel((c >> 5) & 31u);
            out[2] = WidenChannel((c >> 10) & 31u);
            // Colour 0 is tested first, on the whole value: 0x8000 is black with the bit set, so
            // it gets 255, or 128 when translucent, but never 0.
            out[3] = c == 0 ? 0 : translucent && (c & 0x8000u) != 0 ? 128 : 255;
            out += 4;
        }
    return image;
}

} // namespace Varnoth
