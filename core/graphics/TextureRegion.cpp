/*
 * Turns upload rectangles, measured in 16-bit units, into texel regions of a texture page, and
 * joins such regions. ClipUploadToPage is the common step of both FUploadLog collectors: it finds
 * the part inside the page and returns it with key 0, and the collector then fills in the key. The
 * two joining functions sort first so that regions of one key lie side by side; one joins only
 * neighbours, the other everything under a key.
 */
#include "core/graphics/TextureRegion.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// Clamps instead of letting the cast wrap: 65536 becomes 65535, not 0, and a negative size becomes
// 0.
std::uint16_t ToSize16(std::int32_t size) noexcept
{
    return static_cast<std::uint16_t>(std::clamp<std::int32_t>(size, 0, 0xFFFF));
}

// An inclusive rectangle of texels.
struct FCorners
{
    std::int32_t X0 = 0;
    std::int32_t Y0 = 0;
    std::int32_t X1 = 0;
    std::int32_t Y1 = 0;
};

// Two rectangles join when, on both axes, each one starts at most one past its partner's end: they
// overlap, lie edge to edge or meet at a corner.
bool Touch(const FCorners& a, const FCorners& b) noexcept
{
    return a.X0 <= b.X1 + 1 && b.X0 <= a.X1 + 1 && a.Y0 <= b.Y1 + 1 && b.Y0 <= a.Y1 + 1;
}

// One pass is not enough, because a rectangle that grows may now touch one kept beside it. With
// columns 0-9, 20-29 and 10-19 on the same rows, the first pass joins the third to the first,
// giving 0-19 and 20-29, and the second pass joins those into 0-29.
std::vector<FCorners> MergeTouchingRects(std::vector<FCorners> rects)
{
    // Each pass moves every rectangle into the first one already kept that it touches; a pass that joins
    // nothing ends it. Every join removes a rectangle, so there are at most as many passes as rectangles.
    for (bool joined = true; joined;)
    {
        joined = false;
        std::vector<FCorners> kept;
        kept.reserve(rects.size());
        for (const FCorners& rect : rects)
        {
            auto it =
                std::find_if(kept.begin(), kept.end(), [&](const FCorners& k) { return Touch(k, rect); });
            if (it == kept.end())
            {
                kept.push_back(rect);
                continue;
            }
            it->X0 = std::min(it->X0, rect.X0);
            it->Y0 = std::min(it->Y0, rect.Y0);
            it->X1 = std::max(it->X1, rect.X1);
            it->Y1 = std::max(it->Y1, rect.Y1);
            joined = true;
        }
        rects = std::move(kept);
    }
    return rects;
}

} // namespace

// The size counts both corners, so 0 to 255 gives 256, which is why the sizes are 16 bits wide
// while U and V are bytes.
FTextureRegion::FTextureRegion(TextureKey key, std::uint8_t u0, std::uint8_t v0, std::uint8_t u1,
                               std::uint8_t v1) noexcept
    : Key(key), U(u0), V(v0), Width(static_cast<std::uint16_t>(std::max(u1, u0) - u0 + 1)),
      Height(static_cast<std::uint16_t>(std::max(v1, v0) - v0 + 1))
{
}

FTextureRegion FTextureRegion::WholePage(TextureKey key) noexcept
{
    FTextureRegion region;
    region.Key = key;
    region.Width = 256;
    region.Height = 256;
    return region;
}

FVramRect FTextureRegion::VramRect() const noexcept
{
    const FTexturePage page = DecodeTextureKeyPage(Key);
    const std::int32_t t = TexelsPerUnit(page.ColourDepth);
    const bool wide = WideWidth != 0;
    // Counts texels from column 0 of video memory, so that a region starting or ending inside a
    // unit covers that whole unit. A 4-bit page at X 64 with U 6 and Width 4 has first = 262: it
    // starts in unit 262 / 4 = 65, ends in unit 265 / 4 = 66 and is 2 units wide.
    const std::int32_t first = page.X * t + (wide ? WideX : U);
    const std::int32_t width = wide ? WideWidth : Width;
    const std::int32_t x = first / t;
    FVramRect rect;
    rect.X = static_cast<std::int16_t>(x);
    rect.Y = static_cast<std::int16_t>(page.Y + (wide ? WideY : V));
    rect.Width = static_cast<std::int16_t>((first + width - 1) / t - x + 1);
    rect.Height = static_cast<std::int16_t>(wide ? WideHeight : Height);
    return rect;
}

std::optional<FTextureRegion> ClipUploadToPage(const FVramRect& upload, const FTexturePage& page) noexcept
{
    const std::int32_t t = TexelsPerUnit(page.ColourDepth);
    const std::int32_t rowStart = std::max<std::int32_t>(upload.Y, page.Y);
    const std::int32_t rowEnd = std::min<std::int32_t>(page.Y + 256, upload.Y + upload.Height);
    // An upload that only borders on the page, or has no rows, ends here; the strict column test
    // below does the same for columns.
    if (rowEnd <= rowStart)
        return std::nullopt;
    std::int32_t shift = 0, columnStart = 0, columnEnd = 0;
    bool found = false;
    // The unshifted position is tried first, then the one a full memory width to the right. A
    // 64-unit upload at X -32 misses the 4-bit page at X 960 at first; shifted to 992 it covers
    // units 992-1023, which gives U = 128 and Width = 128.
    for (const std::int32_t s : {0, VramWidth})
    {
        columnStart = std::max<std::int32_t>(upload.X + s, page.X);
        // A page is always 256 texels wide, so it spans 64, 128 or 256 units depending on the
        // depth.
        columnEnd = std::min<std::int32_t>(page.X + 256 / t, upload.X + upload.Width + s);
        if (columnStart < columnEnd)
        {
            shift = s;
            found = true;
            break;
        }
    }
    if (!found)
        return std::nullopt;

    FTextureRegion region;
    region.U = static_cast<std::uint8_t>((columnStart - page.X) * t);
    region.V = static_cast<std::uint8_t>(rowStart - page.Y);
    region.Width = ToSize16((columnEnd - columnStart) * t);
    region.Height = ToSize16(rowEnd - rowStart);

    // The whole upload in texels relative to the page, taken with the same shift as the match, or
    // a wrapped upload would get an origin far off to the left.
    const std::int32_t wideX = (upload.X + shift - page.X) * t;
    const std::int32_t wideY = upload.Y - page.Y;
    const std::int32_t wideWidth = upload.Width * t;
    const std::int32_t wideHeight = upload.Height;
    const bool differs =
        wideX != region.U || wideY != region.V || wideWidth != region.Width || wideHeight != region.Height;
    // An upload so large that its extent does not fit the wide fields keeps only its part in the page.
    const bool fits =
        wideX >= -0x8000 && wideX <= 0x7FFF && wideY >= -0x8000 && wideY <= 0x7FFF && wideWidth <= 0xFFFF;
    // An upload lying wholly inside the page leaves the wide fields at 0, which tells readers to
    // use U, V, Width and Height.
    if (differs && fits)
    {
        region.WideX = static_cast<std::int16_t>(wideX);
        region.WideY = static_cast<std::int16_t>(wideY);
        region.WideWidth = static_cast<std::uint16_t>(wideWidth);
        region.WideHeight = static_cast<std::uint16_t>(wideHeight);
    }
    return region;
}

void FUploadLog::RegionsInPage(FUploadLog log, TextureKey key, std::vector<FTextureRegion>& out)
{
    const FTexturePage page = DecodeTextureKeyPage(key);
    if (page.Y >= VramConsoleRows)
        return;
    for (const FUploadLogEntry& entry : log.Entries())
    {
        if (entry.PixelKind != page.ColourDepth)
            continue;
        if (std::optional<FTextureRegion> region = ClipUploadToPage(entry.Rect, page))
        {
            // The caller's key is stored unchanged, so regions found for two palettes of the same
            // page stay distinct. Results are appended; what out already holds remains.
            region->Key = key;
            out.push_back(*region);
        }
    }
}

void FUploadLog::CollectRegions(FUploadLog log, std::vector<FTextureUse>& out)
{
    for (const FUploadLogEntry& entry : log.Entries())
    {
        // The page of the entry's top-left corner, dividing toward zero as the catalogue always has: an
        // entry left of column 0 is seen from a page left of it.
        FTexturePage page;
        page.X = ((entry.Rect.X / 64) * 64) % VramWidth;
        page.Y = ((entry.Rect.Y / 256) * 256) % VramConsoleRows;
        page.ColourDepth = entry.PixelKind;
        // The CLUT bits stay 0 because the palette travels with the use instead. An entry at X
        // -100 gets page X -64, whose key names the page at X 960, while the clip below still
        // works with -64.
        const TextureKey key = EncodeTextureKey(page, {});
        if (std::optional<FTextureRegion> region = ClipUploadToPage(entry.Rect, page))
        {
            region->Key = key;
            out.push_back({*region, entry.Palette});
        }
    }
}

std::vector<FTextureRegion> MergeTextureRegions(std::vector<FTextureRegion> regions)
{
    // Key is the first field compared, so sorting puts regions of one key next to each other, as
    // the grouping loop requires.
    std::sort(regions.begin(), regions.end());
    std::vector<FTextureRegion> merged;
    for (std::size_t first = 0; first < regions.size();)
    {
        std::size_t last = first;
        std::vector<FCorners> rects;
        for (; last < regions.size() && regions[last].Key == regions[first].Key; ++last)
        {
            const FTextureRegion& r = regions[last];
            // The corners are inclusive: U 0 with Width 16 ends at 15, so a region starting at U
            // 16 counts as touching and one at U 17 does not.
            rects.push_back({r.U, r.V, r.U + r.Width - 1, r.V + r.Height - 1});
        }
        for (const FCorners& rect : MergeTouchingRects(std::move(rects)))
        {
            FTextureRegion region;
            region.Key = regions[first].Key;
            region.U = static_cast<std::uint8_t>(rect.X0);
            region.V = static_cast<std::uint8_t>(rect.Y0);
            region.Width = ToSize16(rect.X1 - rect.X0 + 1);
            region.Height = ToSize16(rect.Y1 - rect.Y0 + 1);
            merged.push_back(region);
        }
        first = last;
    }
    std::sort(merged.begin(), merged.end());
    return merged;
}

std::vector<FTextureRegion> UnionTextureRegionsByKey(std::span<const FTextureRegion> regions)
{
    std::vector<FTextureRegion> sorted(regions.begin(), regions.end());
    std::sort(sorted.begin(), sorted.end());
    std::vector<FTextureRegion> out;
    for (const FTextureRegion& region : sorted)
    {
        if (out.empty() || out.back().Key != region.Key)
        {
            out.push_back(region);
            continue;
        }
        FTextureRegion& last = out.back();
        // All four edges are taken before anything is written back, since right and bottom depend
        // on the old U and V. Right and bottom are exclusive here: U 0 and U 240, both 16 wide,
        // give right = 256 and Width = 256.
        const std::int32_t u = std::min(last.U, region.U);
        const std::int32_t v = std::min(last.V, region.V);
        const std::int32_t right = std::max(last.U + last.Width, region.U + region.Width);
        const std::int32_t bottom = std::max(last.V + last.Height, region.V + region.Height);
        last.U = static_cast<std::uint8_t>(u);
        last.V = static_cast<std::uint8_t>(v);
        last.Width = ToSize16(right - u);
        last.Height = ToSize16(bottom - v);
        // The wide form described just one of the joined regions and would take precedence over
        // the new box if WideWidth stayed set. A region alone under its key is copied with its
        // wide form intact.
        last.WideX = last.WideY = 0;
        last.WideWidth = last.WideHeight = 0;
    }
    return out;
}

} // namespace Varnoth
