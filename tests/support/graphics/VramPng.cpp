#include "tests/support/graphics/VramPng.h"

#include <png.h>

#include <array>
#include <string>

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
    const std::size_t count = pixelKind == PixelKindIndex4 ? 16 : pixelKind == PixelKindIndex8 ? 256 : 0;
    for (std::size_t i = 0; i < count; ++i)
        colours[i] = vram.ReadSampledUnit(clut.Y, clut.X + static_cast<std::int32_t>(i));
    return VramRectToRgba(vram, rect, pixelKind, std::span<const std::uint16_t>(colours.data(), count));
}

FOptionalError WriteRgbaPng(const std::filesystem::path& path, const FRgbaImage& image)
{
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() !=
            static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4)
        return MakeError("a picture of ", image.Width, " x ", image.Height,
                         " pixels cannot be written as a PNG");
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_RGBA;
    const std::string name = path.string();
    if (png_image_write_to_file(&png, name.c_str(), 0, image.Pixels.data(), 0, nullptr) == 0)
    {
        const std::string message = png.message;
        png_image_free(&png);
        return MakeError("cannot write the PNG ", name, ": ", message);
    }
    return std::nullopt;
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
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    const std::string name = path.string();
    if (png_image_begin_read_from_file(&png, name.c_str()) == 0)
    {
        const std::string message = png.message;
        png_image_free(&png);
        return MakeError("cannot read the PNG ", name, ": ", message);
    }
    png.format = PNG_FORMAT_RGBA;
    FRgbaImage image;
    image.Width = static_cast<std::int32_t>(png.width);
    image.Height = static_cast<std::int32_t>(png.height);
    image.Pixels.resize(PNG_IMAGE_SIZE(png));
    if (png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr) == 0)
    {
        const std::string message = png.message;
        png_image_free(&png);
        return MakeError("cannot read the PNG ", name, ": ", message);
    }
    return image;
}

} // namespace Varnoth::Test
