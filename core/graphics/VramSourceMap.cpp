// The source map of the video memory: for every part of the console area whose content is known to come
// from a tracked upload, a piece naming the upload and where inside it the part lies. Texture packs file
// replacement pictures under an upload's CRC, so a picture keeps matching when the game moves the data,
// reads it out and writes it back, or recolours palette entries that the data never uses.

#include "core/disc/Checksums.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// Rectangles are worked on in 32 bits: sums of a position and a size may pass the 16 bits they are
// stored in.
struct FBox
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t W = 0;
    std::int32_t H = 0;
};

FBox ToBox(const FVramRect& rect) noexcept
{
    return {rect.X, rect.Y, rect.Width, rect.Height};
}

FVramRect ToRect(const FBox& box) noexcept
{
    return {static_cast<std::int16_t>(box.X), static_cast<std::int16_t>(box.Y),
            static_cast<std::int16_t>(box.W), static_cast<std::int16_t>(box.H)};
}

// The intersection of two rectangles, without wrap; false when it is empty.
bool Intersect(const FBox& a, const FBox& b, FBox& out) noexcept
{
    const std::int32_t x0 = std::max(a.X, b.X);
    const std::int32_t x1 = std::min(a.X + a.W, b.X + b.W);
    const std::int32_t y0 = std::max(a.Y, b.Y);
    const std::int32_t y1 = std::min(a.Y + a.H, b.Y + b.H);
    if (x1 <= x0 || y1 <= y0)
        return false;
    out = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

// The part `box` of a piece, keeping its source and shifting where inside the upload it lies.
FVramSourcePiece PartOf(const FVramSourcePiece& piece, const FBox& box) noexcept
{
    FVramSourcePiece part;
    part.Source = piece.Source;
    part.Rect = ToRect(box);
    part.SourceX = static_cast<std::int16_t>(piece.SourceX + box.X - piece.Rect.X);
    part.SourceY = static_cast<std::int16_t>(piece.SourceY + box.Y - piece.Rect.Y);
    return part;
}

// The part of a span of `length` at `start` that stays in a memory of `period` values: a longer span
// lands on itself, leaving its last `period` values (the rule by which the video memory writes). Gives
// how many values are skipped and where the rest begins.
struct FTail
{
    std::int32_t Skip = 0;
    std::int32_t Start = 0;
    std::int32_t Length = 0;
};

FTail TailOf(std::int32_t start, std::int32_t length, std::int32_t period) noexcept
{
    const std::int32_t skip = length > period ? length - period : 0;
    return {skip, (start + skip) & (period - 1), length - skip};
}

// Pieces and read records are not wrapped: one that runs past column 1,023 or row 511 stands for the
// cells on the other side as well. So a rectangle meets them in each of its positions on the 1,024 x 512
// torus that can reach one: as it is, 1,024 columns to the left when it runs past column 1,023, 1,024 to
// the right when something else does, and likewise by 512 rows.
struct FExtent
{
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

template <class TItem, class TRectOf>
FExtent ExtentOf(const std::vector<TItem>& items, TRectOf rectOf) noexcept
{
    FExtent extent;
    for (const TItem& item : items)
    {
        const FVramRect rect = rectOf(item);
        extent.Right = std::max(extent.Right, rect.X + rect.Width);
        extent.Bottom = std::max(extent.Bottom, rect.Y + rect.Height);
    }
    return extent;
}

struct FTorusImages
{
    FBox Items[9];
    int Size = 0;

    const FBox* begin() const noexcept { return Items; }
    const FBox* end() const noexcept { return Items + Size; }
};

FTorusImages TorusImages(const FBox& box, const FExtent& reach) noexcept
{
    std::int32_t columnShifts[3] = {0}, rowShifts[3] = {0};
    int columns = 1, rows = 1;
    if (box.X + box.W > VramWidth || box.X < 0)
        columnShifts[columns++] = box.X < 0 ? VramWidth : -VramWidth;
    if (reach.Right > box.X + VramWidth)
        columnShifts[columns++] = VramWidth;
    if (box.Y + box.H > VramConsoleRows || box.Y < 0)
        rowShifts[rows++] = box.Y < 0 ? VramConsoleRows : -VramConsoleRows;
    if (reach.Bottom > box.Y + VramConsoleRows)
        rowShifts[rows++] = VramConsoleRows;
    FTorusImages images;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            images.Items[images.Size++] = {box.X + columnShifts[c], box.Y + rowShifts[r], box.W, box.H};
    return images;
}

// Removes every piece that meets the box and appends the parts of each outside it: the band above, the
// band below, then the parts to the left and to the right. Pieces that do not meet it keep their order;
// the parts follow them in the order of the pieces they came from.
void CarveBox(std::vector<FVramSourcePiece>& pieces, const FBox& cut)
{
    FBox meet;
    const auto first =
        std::find_if(pieces.begin(), pieces.end(),
                     [&](const FVramSourcePiece& piece) { return Intersect(ToBox(piece.Rect), cut, meet); });
    if (first == pieces.end())
        return;
    std::vector<FVramSourcePiece> kept(std::make_move_iterator(pieces.begin()),
                                       std::make_move_iterator(first));
    std::vector<FVramSourcePiece> parts;
    for (auto it = first; it != pieces.end(); ++it)
    {
        const FBox p = ToBox(it->Rect);
        FBox i;
        if (!Intersect(p, cut, i))
        {
            kept.push_back(std::move(*it));
            continue;
        }
        if (p.Y < i.Y)
            parts.push_back(PartOf(*it, {p.X, p.Y, p.W, i.Y - p.Y}));
        if (i.Y + i.H < p.Y + p.H)
            parts.push_back(PartOf(*it, {p.X, i.Y + i.H, p.W, p.Y + p.H - i.Y - i.H}));
        if (p.X < i.X)
            parts.push_back(PartOf(*it, {p.X, i.Y, i.X - p.X, i.H}));
        if (i.X + i.W < p.X + p.W)
            parts.push_back(PartOf(*it, {i.X + i.W, i.Y, p.X + p.W - i.X - i.W, i.H}));
    }
    kept.insert(kept.end(), std::make_move_iterator(parts.begin()), std::make_move_iterator(parts.end()));
    pieces = std::move(kept);
}

} // namespace

FVramSourceInfo MakeVramSourceInfo(const FVramRect& rect, std::span<const std::uint16_t> texels) noexcept
{
    FVramSourceInfo info;
    info.Crc = Crc32Words(texels, 0);
    info.Width = rect.Width;
    info.Height = rect.Height;
    if (texels.empty())
        return info;
    std::uint32_t lowByte = 0xFF, highByte = 0, digits = 0;
    for (const std::uint16_t v : texels)
    {
        const std::uint32_t lo = v & 0xFFu, hi = v >> 8;
        lowByte = std::min(lowByte, std::min(lo, hi));
        highByte = std::max(highByte, std::max(lo, hi));
        digits |= (1u << (v & 0xF)) | (1u << ((v >> 4) & 0xF)) | (1u << ((v >> 8) & 0xF)) | (1u << (v >> 12));
    }
    info.LowByte = static_cast<std::uint8_t>(lowByte);
    info.HighByte = static_cast<std::uint8_t>(highByte);
    info.LowNibble = static_cast<std::uint8_t>(__builtin_ctz(digits));
    info.HighNibble = static_cast<std::uint8_t>(31 - __builtin_clz(digits));
    return info;
}

void FVramSourceMap::Carve(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const FBox cut{x, y, width, height};
    for (const FBox& image :
         TorusImages(cut, ExtentOf(Pieces, [](const FVramSourcePiece& p) { return p.Rect; })))
        CarveBox(Pieces, image);
}

void FVramSourceMap::Place(FVramSourcePiece piece)
{
    Carve(piece.Rect.X, piece.Rect.Y, piece.Rect.Width, piece.Rect.Height);
    Pieces.push_back(std::move(piece));
}

void FVramSourceMap::AddUpload(const FVramImage& image, std::span<const std::uint16_t> texels,
                               std::uint8_t tag)
{
    const FVramRect rect = ImageRect(image);
    if (rect.Width <= 0 || rect.Height <= 0)
        return;
    if (rect.Width == VramWidth && rect.Height == VramConsoleRows)
    {
        Pieces.clear(); // the whole console area at once: nothing earlier is left to track
        return;
    }
    const FVramRect reduced{static_cast<std::int16_t>(WrapVramColumn(rect.X)),
                            static_cast<std::int16_t>(WrapConsoleRow(rect.Y)), rect.Width, rect.Height};
    auto info = std::make_shared<FVramSourceInfo>(MakeVramSourceInfo(reduced, texels));
    info->Tag = tag;

    // Data that was read out and comes back unchanged gets its old sources back. What was written over
    // the rectangle since is gone from all of it, also where the read found no source.
    for (const FVramReadRecord& record : Reads)
        if (record.Rect == reduced && record.Crc == info->Crc)
        {
            Forget(rect);
            for (const FVramSourcePiece& piece : record.Pieces)
                Place(piece);
            return;
        }

    const FTail columns = TailOf(rect.X, rect.Width, VramWidth);
    const FTail rows = TailOf(rect.Y, rect.Height, VramConsoleRows);
    FVramSourcePiece piece;
    piece.Source = std::move(info);
    piece.Rect = ToRect({columns.Start, rows.Start, columns.Length, rows.Length});
    piece.SourceX = static_cast<std::int16_t>(columns.Skip);
    piece.SourceY = static_cast<std::int16_t>(rows.Skip);
    Place(std::move(piece));
}

void FVramSourceMap::CopyPieces(const FVramRect& from, std::int32_t dx, std::int32_t dy)
{
    if (from.Width <= 0 || from.Height <= 0)
        return;
    // Destination column dx + j receives source column from.x + j for the columns of the copy that stay.
    const FTail sourceColumns = TailOf(from.X, from.Width, VramWidth);
    const FTail sourceRows = TailOf(from.Y, from.Height, VramConsoleRows);
    const FBox s{sourceColumns.Start, sourceRows.Start, sourceColumns.Length, sourceRows.Length};
    const FBox d{(dx + sourceColumns.Skip) & (VramWidth - 1), (dy + sourceRows.Skip) & (VramConsoleRows - 1),
                 s.W, s.H};
    std::vector<FVramSourcePiece> moved;
    const FTorusImages sources =
        TorusImages(s, ExtentOf(Pieces, [](const FVramSourcePiece& p) { return p.Rect; }));
    for (const FVramSourcePiece& piece : Pieces)
        for (const FBox& image : sources)
        {
            FBox i;
            if (!Intersect(ToBox(piece.Rect), image, i))
                continue;
            FVramSourcePiece part = PartOf(piece, i);
            part.Rect = ToRect({d.X + i.X - image.X, d.Y + i.Y - image.Y, i.W, i.H});
            moved.push_back(std::move(part));
        }
    Carve(d.X, d.Y, d.W, d.H);
    for (FVramSourcePiece& piece : moved)
        Place(std::move(piece));
}

void FVramSourceMap::Forget(const FVramRect& rect)
{
    if (rect.Width > 0 && rect.Height > 0)
        Carve(WrapVramColumn(rect.X), WrapConsoleRow(rect.Y), rect.Width, rect.Height);
}

void FVramSourceMap::NoteRead(const FVramRect& rect, std::uint32_t crc)
{
    if (rect.Width <= 0 || rect.Height <= 0)
        return;
    FVramReadRecord record;
    record.Rect = {static_cast<std::int16_t>(WrapVramColumn(rect.X)),
                   static_cast<std::int16_t>(WrapConsoleRow(rect.Y)), rect.Width, rect.Height};
    record.Crc = crc;
    const FBox r = ToBox(record.Rect);
    const FTorusImages oldReads =
        TorusImages(r, ExtentOf(Reads, [](const FVramReadRecord& old) { return old.Rect; }));
    Reads.erase(std::remove_if(Reads.begin(), Reads.end(),
                               [&](const FVramReadRecord& old)
                               {
                                   FBox i;
                                   return std::any_of(oldReads.begin(), oldReads.end(),
                                                      [&](const FBox& image)
                                                      { return Intersect(ToBox(old.Rect), image, i); });
                               }),
                Reads.end());
    const FTorusImages reads =
        TorusImages(r, ExtentOf(Pieces, [](const FVramSourcePiece& p) { return p.Rect; }));
    for (const FVramSourcePiece& piece : Pieces)
        for (const FBox& image : reads)
        {
            FBox i;
            if (Intersect(ToBox(piece.Rect), image, i))
                record.Pieces.push_back(PartOf(piece, i));
        }
    if (Reads.size() >= VramReadRecordLimit)
        Reads.erase(Reads.begin());
    Reads.push_back(std::move(record));
}

std::vector<FRegionSource> FVram::FindRegionSources(const FTextureRegion& region) const
{
    std::vector<FRegionSource> found;
    const FTexturePage page = DecodeTextureKeyPage(region.Key);
    if (page.Y >= VramConsoleRows || SourceMap.Pieces.empty())
        return found;
    const std::int32_t t = TexelsPerUnit(page.ColourDepth);
    const bool wide = region.WideWidth != 0;
    const std::int32_t x0 = page.X * t + (wide ? region.WideX : region.U);
    const std::int32_t y0 = page.Y + (wide ? region.WideY : region.V);
    const std::int32_t width = wide ? region.WideWidth : region.Width;
    const std::int32_t height = wide ? region.WideHeight : region.Height;

    std::array<std::uint16_t, 256> buffer{};
    const std::span<const std::uint16_t> palette = ReadKeyClut(*this, region.Key, buffer);
    const std::uint32_t wholePaletteCrc = palette.empty() ? 0 : Crc32Words(palette, 0);

    for (const FVramSourcePiece& piece : SourceMap.Pieces)
    {
        const FVramSourceInfo& info = *piece.Source;
        std::uint32_t usedPaletteCrc = wholePaletteCrc;
        if (!palette.empty())
        {
            const bool nibbles = page.ColourDepth == ColourDepthIndex4;
            const std::size_t low = nibbles ? info.LowNibble : info.LowByte;
            const std::size_t high =
                std::min<std::size_t>(nibbles ? info.HighNibble : info.HighByte, palette.size() - 1);
            usedPaletteCrc = low <= high ? Crc32Words(palette.subspan(low, high - low + 1), 0) : 0;
        }
        // The same piece seen on both sides of the 1,024-unit wrap.
        for (const std::int32_t shift : {0, VramWidth, -VramWidth})
        {
            const std::int32_t columnStart = (piece.Rect.X + shift) * t;
            const std::int32_t columnEnd = (piece.Rect.X + shift + piece.Rect.Width) * t;
            const std::int32_t left = std::max(columnStart, x0);
            const std::int32_t right = std::min(columnEnd, x0 + width);
            const std::int32_t top = std::max<std::int32_t>(piece.Rect.Y, y0);
            const std::int32_t bottom = std::min<std::int32_t>(piece.Rect.Y + piece.Rect.Height, y0 + height);
            if (right <= left || bottom <= top)
                continue;
            FRegionSource source;
            source.SourceCrc = info.Crc;
            source.WholePaletteCrc = wholePaletteCrc;
            source.UsedPaletteCrc = usedPaletteCrc;
            source.SourceWidth = info.Width;
            source.SourceHeight = info.Height;
            source.SourceX = left + (piece.SourceX - (piece.Rect.X + shift)) * t;
            source.SourceY = top + piece.SourceY - piece.Rect.Y;
            source.RegionX = left - x0;
            source.RegionY = top - y0;
            source.Width = right - left;
            source.Height = bottom - top;
            source.Tag = info.Tag;
            found.push_back(source);
        }
    }
    return found;
}

} // namespace Varnoth
