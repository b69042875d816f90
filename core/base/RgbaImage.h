#pragma once

// A picture of 8-bit red, green, blue and alpha samples, row by row from the top: what PNG files become
// when they are read, what the font sheet is read from and made into, and what the tests' pictures of
// video memory are.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Varnoth
{

struct FRgbaImage
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels; // R, G, B, A a pixel, row-major

    // Whether the pixels hold exactly Width x Height pixels of 4 bytes (and neither size is negative).
    bool HasConsistentSize() const noexcept
    {
        if (Width < 0 || Height < 0)
            return false;
        const std::uint64_t pixels = static_cast<std::uint64_t>(Width) * static_cast<std::uint64_t>(Height);
        return Pixels.size() / 4 == pixels && Pixels.size() % 4 == 0;
    }

    friend bool operator==(const FRgbaImage&, const FRgbaImage&) = default;
};

} // namespace Varnoth
