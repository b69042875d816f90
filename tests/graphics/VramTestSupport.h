#pragma once

// Fixtures of the video-memory tests: images built in code, a literal model of the console-area and
// port-area writes (one texel at a time, the way the console's memory takes them), and zlib's CRC over
// bytes assembled here, independently of the code under test.

#include "core/formats/TimImage.h"
#include "core/graphics/Vram.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace Varnoth::VramTest
{

using FTexelFunction = std::function<std::uint16_t(std::int32_t row, std::int32_t column)>;

inline FVramImage MakeImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            const FTexelFunction& texel, bool markEdges = false)
{
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.MarkEdges = markEdges;
    for (std::int32_t i = 0; i < height; ++i)
        for (std::int32_t j = 0; j < width; ++j)
            image.Units.push_back(texel(i, j));
    return image;
}

// Texels that differ across an image and between images of different seeds; never 0.
inline FVramImage MakePatternImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   std::uint16_t seed = 1, bool markEdges = false)
{
    return MakeImage(
        x, y, width, height,
        [seed](std::int32_t i, std::int32_t j)
        {
            return static_cast<std::uint16_t>(((seed * 0x9E37u) ^ (static_cast<std::uint32_t>(i) * 1031u) ^
                                               (static_cast<std::uint32_t>(j) * 7u)) |
                                              1u);
        },
        markEdges);
}

inline FVramImage MakeFilledImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                  std::uint16_t value)
{
    return MakeImage(x, y, width, height, [value](std::int32_t, std::int32_t) { return value; });
}

inline FVramImage WithPalette(FVramImage image, std::uint8_t pixelKind, std::vector<std::uint16_t> colours)
{
    image.PaletteView =
        FPaletteView{pixelKind, std::make_shared<const std::vector<std::uint16_t>>(std::move(colours))};
    return image;
}

inline std::int32_t Mod(std::int64_t value, std::int64_t modulus)
{
    const std::int64_t r = value % modulus;
    return static_cast<std::int32_t>(r < 0 ? r + modulus : r);
}

// The writes as their rule reads, texel by texel in image order, later texels replacing earlier ones.
struct FReferenceVram
{
    std::vector<std::uint16_t> Texels = std::vector<std::uint16_t>(VramTexelCount);
    std::vector<std::uint8_t> Flags = std::vector<std::uint8_t>(VramTexelCount);

    void Put(std::int32_t row, std::int32_t column, const FVramImage& image, std::int32_t i, std::int32_t j)
    {
        const std::size_t at = static_cast<std::size_t>(row) * 1024 + static_cast<std::size_t>(column);
        Texels[at] = image.Units[static_cast<std::size_t>(i) * static_cast<std::size_t>(image.Width) +
                                 static_cast<std::size_t>(j)];
        Flags[at] = !image.MarkEdges
                        ? 0
                        : static_cast<std::uint8_t>((j == 0 ? 1 : 0) | (j == image.Width - 1 ? 2 : 0) |
                                                    (i == 0 ? 4 : 0) | (i == image.Height - 1 ? 8 : 0));
    }

    void Write(const FVramImage& image)
    {
        const std::int32_t x = static_cast<std::int16_t>(image.X), y = static_cast<std::int16_t>(image.Y);
        for (std::int32_t i = 0; i < image.Height; ++i)
            for (std::int32_t j = 0; j < image.Width; ++j)
                Put(Mod(y + i, 512), Mod(x + j, 1024), image, i, j);
    }

    void WriteRect(const FVramImage& image)
    {
        const std::int32_t x = static_cast<std::int16_t>(image.X), y = static_cast<std::int16_t>(image.Y);
        for (std::int32_t i = 0; i < image.Height; ++i)
            if (y + i >= 512 && y + i < 1024)
                for (std::int32_t j = 0; j < image.Width; ++j)
                    Put(y + i, Mod(x + j, 1024), image, i, j);
    }
};

// The first texel where the memory and the model differ, as row x 1,024 + column; -1 when none does.
inline std::int64_t FirstDifference(const FVram& vram, const FReferenceVram& reference)
{
    for (std::size_t i = 0; i < VramTexelCount; ++i)
        if (vram.Texels[i] != reference.Texels[i] || vram.EdgeFlags[i] != reference.Flags[i])
            return static_cast<std::int64_t>(i);
    return -1;
}

// zlib's CRC-32 over the units as bytes, low byte first.
inline std::uint32_t ZlibCrcOfUnits(std::span<const std::uint16_t> units)
{
    std::vector<unsigned char> bytes;
    for (const std::uint16_t unit : units)
    {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

inline std::uint16_t TexelAt(const FVram& vram, std::int32_t row, std::int32_t column)
{
    return vram.Texels[static_cast<std::size_t>(row) * 1024 + static_cast<std::size_t>(column)];
}

inline std::uint32_t TileAt(const FVram& vram, std::int32_t tileRow, std::int32_t tileColumn)
{
    return vram.TileWriteNumbers[static_cast<std::size_t>(tileRow * 64 + tileColumn)];
}

} // namespace Varnoth::VramTest
