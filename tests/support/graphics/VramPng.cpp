/*
 * Turns a rectangle of video memory into RGBA bytes row by row, splitting each unit into one or
 * more pixels by its kind. The versions that take a CLUT position first copy the palette out of
 * the same memory and then go through the span version, and the file writers hand the finished
 * image to the PNG layer.
 */
#include "tests/support/graphics/VramPng.h"

#include "core/assets/PngImage.h"

#include <array>

namespace Varnoth::Test
{
namespace
{

void AppendColour(std::vector<std::uint8_t>& pixels, std::uint16_t colour)
{
    const FRgbaColour rgba = ConsoleColourToRgba(colour);
    pixels.insert(pixels.end(), {rgba.R, rgba.G, rgba.B, rgba.A});
}

} // namespace

FRgbaImage VramRectToRgba(const FVram& vram, const FVramRect& rect, std::uint8_t pixelKind,
                          std::span<const std::uint16_t> palette)
{
    const std::int32_t t = TexelsPerUnit(pixelKind);
    FRgbaImage image;
    // This comes before any size is computed, as a negative side would become a huge size_t in the
    // reserve. The caller gets the default image.
    if (rect.Width <= 0 || rect.Height <= 0)
        return image;
    image.Width = rect.Width * t;
    image.Height = rect.Height;
    image.Pixels.reserve(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4);
    for (std::int32_t i = 0; i < rect.Height; ++i)
        for (std::int32_t j = 0; j < rect.Width; ++j)
        {
            const std::uint16_t unit = vram.ReadSampledUnit(rect.Y + i, rect.X + j);
            if (t == 1)
            {
                AppendColour(image.Pixels, unit);
                continue;
            }
            // The lowest bits are the leftmost texel: at four texels a unit, 0x4321 gives the
            // indices 1, 2, 3, 4.
            const std::int32_t bits = 16 / t;
            for (std::int32_t k = 0; k < t; ++k)
            {
                const std::size_t index = (unit >> (bits * k)) & ((1u << bits) - 1);
                AppendColour(image.Pixels, index < palette.size() ? palette[index] : 0);
            }
        }
    return image;
}

FRgbaImage VramRectToRgba(const FVram& vram, const FVramRect& rect, std::uint8_t pixelKind,
                          const FClutPosition& clut)
{
    std::array<std::uint16_t, 256> colours{};
    // For any other kind no palette is read and the span is empty; units of one texel do not look
    // at it.
    const std::size_t count = pixelKind == PixelKindIndex4 ? 16 : pixelKind == PixelKindIndex8 ? 256 : 0;
    for (std::size_t i = 0; i < count; ++i)
        colours[i] = vram.ReadSampledUnit(clut.Y, clut.X + static_cast<std::int32_t>(i));
    // The span points into the local array, which is enough because the image is complete, with
    // its own pixels, before this returns.
    return VramRectToRgba(vram, rect, pixelKind, std::span<const std::uint16_t>(colours.data(), count));
}

FOptionalError WriteRgbaPng(const std::filesystem::path& path, const FRgbaImage& image)
{
    return WritePngFile(path, image);
}

FOptionalError WriteVramPng(const std::filesystem::path& path, const FVram& vram, const FVramRect& rect,
                            std::uint8_t pixelKind, std::span<const std::uint16_t> palette)
{
    return WriteRgbaPng(path, VramRectToRgba(vram, rect, pixelKind, palette));
}

FOptionalError WriteVramPng(const std::filesystem::path& path, const FVram& vram, const FVramRect& rect,
                            std::uint8_t pixelKind, const FClutPosition& clut)
{
    return WriteRgbaPng(path, VramRectToRgba(vram, rect, pixelKind, clut));
}

TResult<FRgbaImage> ReadPngRgba(const std::filesystem::path& path)
{
    // Test pictures are at most a whole video memory wide and tall, four texels a unit.
    return ReadPngFile(path, FPngLimits{4096, 4096});
}

} // namespace Varnoth::Test
