#pragma once

// Video memories for the tests of its GPU copy: palette-indexed pictures from a small alphabet of
// indices (so that the doubling rule meets equal neighbours often), with and without image borders,
// some across the wraps of columns and rows.

#include "core/formats/TimImage.h"
#include "core/graphics/Vram.h"

#include <cstdint>
#include <random>

namespace Varnoth::VramFixture
{

// Units of a 4-bit picture take nibbles 0 to 3; of an 8-bit picture, bytes 0, 7 and 200.
inline FVramImage IndexedImage(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               bool eightBit, bool markEdges, std::uint32_t seed)
{
    std::mt19937 random(seed);
    FVramImage image;
    image.X = static_cast<std::uint16_t>(x);
    image.Y = static_cast<std::uint16_t>(y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.MarkEdges = markEdges;
    static constexpr std::uint16_t bytes[] = {0, 7, 200};
    for (std::int32_t i = 0; i < width * height; ++i)
    {
        std::uint16_t unit = 0;
        if (eightBit)
            unit = static_cast<std::uint16_t>(bytes[random() % 3] | (bytes[random() % 3] << 8));
        else
            for (int n = 0; n < 4; ++n)
                unit = static_cast<std::uint16_t>(unit | ((random() % 4) << (4 * n)));
        image.Units.push_back(unit);
    }
    return image;
}

// A memory with 4-bit and 8-bit pictures side by side, bordered and not, one across the column wrap and
// one across the row wrap.
inline void FillIndexedVram(FVram& vram)
{
    vram.Upload(IndexedImage(0, 0, 64, 256, false, true, 1));
    vram.Upload(IndexedImage(64, 0, 64, 256, false, false, 2));
    vram.Upload(IndexedImage(128, 0, 128, 256, true, true, 3));
    vram.Upload(IndexedImage(256, 256, 40, 30, true, false, 4));
    vram.Upload(IndexedImage(300, 256, 17, 9, false, true, 5));
    vram.Upload(IndexedImage(1016, 100, 16, 24, false, true, 6)); // eight units on each side of the wrap
    vram.Upload(IndexedImage(500, 504, 32, 16, true, true, 7));   // eight rows on each side of the wrap
    vram.Upload(IndexedImage(640, 300, 200, 150, false, false, 8));
}

} // namespace Varnoth::VramFixture
