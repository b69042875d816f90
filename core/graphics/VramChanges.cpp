/*
 * Turns a mask of changed video memory tiles into rectangles to redraw, and checks textures
 * against rectangles of that kind. ChangedTilesToRects works in units and rows; its result can go
 * to ScaleVramRectToTexels for the matching area of a scaled copy, or to IsTextureTouchedByRects,
 * which leaves the wrapping to OverlapsWrapped. The functions share no state, so the mask and the
 * rectangles carry everything from one step to the next.
 */
#include "core/graphics/VramChanges.h"

#include <algorithm>
#include <bit>

namespace Varnoth
{

FVramTileMask MakeFullTileMask() noexcept
{
    FVramTileMask mask;
    mask.fill(~std::uint64_t{0});
    return mask;
}

std::vector<FVramRect> ChangedTilesToRects(const FVramTileMask& mask)
{
    static_assert(VramTileColumns == 64, "a tile row is one 64-bit word");
    FVramTileMask widened{};
    for (std::int32_t i = 0; i < VramTileRows; ++i)
    {
        const std::uint64_t row = mask[static_cast<std::size_t>(i)];
        if (row == 0)
            continue;
        // Columns wrap: bit 0 and bit 63 are neighbours, which the rotations give.
        const std::uint64_t spread = row | std::rotl(row, 1) | std::rotr(row, 1);
        // Adding VramTileRows keeps the remainder from going negative, so row 0 also spreads into
        // the last row. Up to three rows write to the same word, hence the OR.
        for (std::int32_t d = -1; d <= 1; ++d)
            widened[static_cast<std::size_t>((i + d + VramTileRows) % VramTileRows)] |= spread;
    }

    struct FStrip
    {
        std::int32_t X = 0;
        std::int32_t Width = 0;
        // An index into rects rather than a pointer, since push_back may move the elements.
        std::size_t Rect = 0;
    };
    std::vector<FVramRect> rects;
    std::vector<FStrip> above;
    std::vector<FStrip> here;
    for (std::int32_t i = 0; i < VramTileRows; ++i)
    {
        here.clear();
        const std::uint64_t row = widened[static_cast<std::size_t>(i)];
        std::int32_t j = 0;
        while (j < VramTileColumns)
        {
            // j stays below 64 here, as a shift by the full word width would be undefined.
            const std::uint64_t rest = row >> j;
            if (rest == 0)
                break;
            j += std::countr_zero(rest);
            // The shift brings in zeros from the top, so a run stops at column 63 and one across
            // the wrap gives two rectangles. Bits 1 and 2 alone give j = 1, run = 2, so x = 16 and
            // width = 32.
            const std::int32_t run = std::countr_one(row >> j);
            const std::int32_t x = j * VramTileWidth;
            const std::int32_t width = run * VramTileWidth;
            const auto match =
                std::find_if(above.begin(), above.end(),
                             [&](const FStrip& strip) { return strip.X == x && strip.Width == width; });
            std::size_t index = 0;
            if (match != above.end())
            {
                index = match->Rect;
                rects[index].Height = static_cast<std::int16_t>(rects[index].Height + VramTileHeight);
            }
            else
            {
                index = rects.size();
                rects.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(i * VramTileHeight),
                                 static_cast<std::int16_t>(width),
                                 static_cast<std::int16_t>(VramTileHeight)});
            }
            here.push_back({x, width, index});
            j += run;
        }
        // Only the row just scanned can be lengthened; an empty row leaves no strips, so a gap
        // ends its rectangles.
        std::swap(above, here);
    }
    return rects;
}

FTexelRect ScaleVramRectToTexels(const FVramRect& rect, std::int32_t depthIndex, std::int32_t factor) noexcept
{
    const std::int32_t across = (depthIndex == 1 ? 2 : 4) * factor;
    return {rect.X * across, rect.Y * factor, rect.Width * across, rect.Height * factor};
}

bool OverlapsWrapped(std::int32_t a, std::int32_t aLength, std::int32_t b, std::int32_t bLength,
                     std::int32_t modulus) noexcept
{
    if (aLength <= 0 || bLength <= 0 || modulus <= 0)
        return false;
    const std::int64_t m = modulus;
    // The mask reduces negative starts too: with m = 1024, -16 becomes 1008.
    const std::int64_t a0 = static_cast<std::int64_t>(a) & (m - 1);
    const std::int64_t b0 = static_cast<std::int64_t>(b) & (m - 1);
    const std::int64_t aEnd = a0 + std::min<std::int64_t>(aLength, m);
    const std::int64_t bEnd = b0 + std::min<std::int64_t>(bLength, m);
    const auto meets = [](std::int64_t x0, std::int64_t x1, std::int64_t y0, std::int64_t y1)
    { return x0 < y1 && y0 < x1; };
    // Both starts lie in [0, m) and no length exceeds m, so one turn either way is enough. With m
    // = 1024, [1008, 1040) meets [0, 16) only once the latter is moved to [1024, 1040).
    return meets(a0, aEnd, b0, bEnd) || meets(a0 + m, aEnd + m, b0, bEnd) ||
           meets(a0, aEnd, b0 + m, bEnd + m);
}

bool IsTextureTouchedByRects(std::span<const FVramRect> rects, const FTextureRegion& region,
                             bool ignorePalette) noexcept
{
    if (rects.empty())
        return false;
    const FVramRect texels = region.VramRect();
    const FClutPosition clut = DecodeTextureKeyClut(region.Key);
    const std::uint8_t depth = DecodeTextureKeyPage(region.Key).ColourDepth;
    const bool paletted = depth == ColourDepthIndex4 || depth == ColourDepthIndex8;
    const std::int32_t paletteLength = depth == ColourDepthIndex4 ? 16 : 256;
    for (const FVramRect& rect : rects)
    {
        // The row is tested first because OverlapsWrapped would fold a row past the console area
        // back onto a console row and report a false hit.
        if (texels.Y < VramConsoleRows &&
            OverlapsWrapped(texels.X, texels.Width, rect.X, rect.Width, VramWidth) &&
            OverlapsWrapped(texels.Y, texels.Height, rect.Y, rect.Height, VramConsoleRows))
            return true;
        if (!ignorePalette && paletted && clut.Y < VramConsoleRows &&
            OverlapsWrapped(clut.X, paletteLength, rect.X, rect.Width, VramWidth) &&
            OverlapsWrapped(clut.Y, 1, rect.Y, std::min<std::int32_t>(rect.Height, VramConsoleRows),
                            VramConsoleRows))
            return true;
    }
    return false;
}

} // namespace Varnoth
