/*
 * Unpacks the console rows of video memory into one palette index per byte, then enlarges such a
 * level to twice its size by the Scale2x rule. Indices and borders are parallel arrays, row by
 * row, and the borders keep neighbouring images from shaping each other's edges. Doubling returns
 * a level of the same form, so its result can be doubled again.
 */
#include "tests/support/graphics/VramUpscaleReference.h"

namespace Varnoth::Test
{

FIndexLevel ReadIndexLevel(const FVram& vram, std::int32_t depthIndex)
{
    // Depth index 0 splits a unit into 4 indices of 4 bits, any other value into 2 of 8 bits, so
    // the level is 4,096 or 2,048 wide.
    const std::int32_t perUnit = depthIndex == 0 ? 4 : 2;
    const std::int32_t bits = 16 / perUnit;
    FIndexLevel level;
    level.Width = VramWidth * perUnit;
    level.Height = VramConsoleRows;
    level.Indices.resize(static_cast<std::size_t>(level.Width) * static_cast<std::size_t>(level.Height));
    level.Borders.resize(level.Indices.size());
    for (std::int32_t y = 0; y < level.Height; ++y)
        for (std::int32_t x = 0; x < level.Width; ++x)
        {
            const std::size_t unit =
                static_cast<std::size_t>(y) * VramWidth + static_cast<std::size_t>(x / perUnit);
            const std::int32_t sub = x % perUnit;
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(level.Width) +
                                   static_cast<std::size_t>(x);
            // The lowest bits hold the leftmost index: at 4 bits, 0x4321 gives 1, 2, 3, 4 from
            // left to right.
            level.Indices[at] =
                static_cast<std::uint8_t>((vram.Texels[unit] >> (sub * bits)) & ((1u << bits) - 1u));
            const std::uint8_t flags = vram.EdgeFlags[unit];
            // Top and bottom marks hold for every index of the unit, left and right only for its
            // outermost ones; otherwise borders would appear inside an image.
            std::uint8_t borders = flags & (VramEdgeTop | VramEdgeBottom);
            if ((flags & VramEdgeLeft) && sub == 0)
                borders |= VramEdgeLeft;
            if ((flags & VramEdgeRight) && sub == perUnit - 1)
                borders |= VramEdgeRight;
            level.Borders[at] = borders;
        }
    return level;
}

FIndexLevel DoubleIndexLevel(const FIndexLevel& level)
{
    const std::int32_t w = level.Width;
    const std::int32_t h = level.Height;
    const auto at = [w](std::int32_t x, std::int32_t y)
    { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x); };
    // The size is added first because % keeps a negative sign: column -1 becomes w - 1.
    const auto wrapX = [w](std::int32_t x) { return (x + w) % w; };
    const auto wrapY = [h](std::int32_t y) { return (y + h) % h; };

    FIndexLevel next;
    next.Width = w * 2;
    next.Height = h * 2;
    next.Indices.resize(static_cast<std::size_t>(next.Width) * static_cast<std::size_t>(next.Height));
    next.Borders.resize(next.Indices.size());
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
        {
            const std::uint8_t p = level.Indices[at(x, y)];
            const std::uint8_t b = level.Borders[at(x, y)];
            // A mark on either side of the shared edge hides the neighbour, and p stands in for
            // it.
            const auto neighbour =
                [&](std::int32_t nx, std::int32_t ny, std::uint8_t towards, std::uint8_t back)
            {
                const std::size_t n = at(wrapX(nx), wrapY(ny));
                return (b & towards) || (level.Borders[n] & back) ? p : level.Indices[n];
            };
            const std::uint8_t up = neighbour(x, y - 1, VramEdgeTop, VramEdgeBottom);
            const std::uint8_t down = neighbour(x, y + 1, VramEdgeBottom, VramEdgeTop);
            const std::uint8_t left = neighbour(x - 1, y, VramEdgeLeft, VramEdgeRight);
            const std::uint8_t right = neighbour(x + 1, y, VramEdgeRight, VramEdgeLeft);
            // A corner takes its two adjoining neighbours' index only when they agree and each
            // differs from the one opposite it. With p, right and down 5 and left and up 7, only
            // the top left quarter becomes 7.
            const std::uint8_t quarters[4] = {
                left == up && left != down && up != right ? up : p,
                up == right && up != left && right != down ? right : p,
                down == left && down != right && left != up ? left : p,
                right == down && right != up && down != left ? down : p,
            };
            for (std::int32_t q = 0; q < 4; ++q)
            {
                const std::int32_t qx = q & 1;
                const std::int32_t qy = q >> 1;
                const std::size_t out =
                    static_cast<std::size_t>(2 * y + qy) * static_cast<std::size_t>(next.Width) +
                    static_cast<std::size_t>(2 * x + qx);
                next.Indices[out] = quarters[q];
                // Only the quarters on the outer side inherit a mark, so no border runs through
                // the middle of a doubled index.
                std::uint8_t borders = 0;
                if ((b & VramEdgeLeft) && qx == 0)
                    borders |= VramEdgeLeft;
                if ((b & VramEdgeRight) && qx == 1)
                    borders |= VramEdgeRight;
                if ((b & VramEdgeTop) && qy == 0)
                    borders |= VramEdgeTop;
                if ((b & VramEdgeBottom) && qy == 1)
                    borders |= VramEdgeBottom;
                next.Borders[out] = borders;
            }
        }
    return next;
}

} // namespace Varnoth::Test
