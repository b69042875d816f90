// The source map of the video memory: for every part of the console area whose content is known to come
// from a tracked upload, a piece naming the upload and where inside it the part lies. Texture packs file
// replacement pictures under an upload's CRC, so a picture keeps matching when the game moves the data,
// reads it out and writes it back, or recolours palette entries that the data never uses.

#include "core/base/Checksums.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/TextureWindow.h"
#include "core/graphics/Vram.h"

#include <algorithm>
#include <atomic>
#include <deque>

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

// Pieces and read records are not wrapped: one that runs past column 1,023 or row 511 stands for the
// cells on the other side as well. So a rectangle meets them in each of its positions on the 1,024 x 512
// torus that can reach one: as it is, 1,024 columns to the left when it runs past column 1,023, 1,024 to
// the right when something else does, and likewise by 512 rows.
struct FExtent
{
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

FExtent ExtentOfReads(const std::vector<FVramReadRecord>& reads) noexcept
{
    FExtent extent;
    for (const FVramReadRecord& read : reads)
    {
        extent.Right = std::max(extent.Right, read.Rect.X + read.Rect.Width);
        extent.Bottom = std::max(extent.Bottom, read.Rect.Y + read.Rect.Height);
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

void Reach(FExtent& extent, const FVramRect& rect) noexcept
{
    extent.Right = std::max(extent.Right, rect.X + rect.Width);
    extent.Bottom = std::max(extent.Bottom, rect.Y + rect.Height);
}

// Which of the pieces meet the box: how many, the first of them, and how far the others reach.
struct FMeeting
{
    std::size_t Count = 0;
    std::size_t First = 0;
    FExtent Others;
};

// The pieces are looked through on every upload, so this runs over blocks of edges in loops without
// branches that the compiler turns into vector code; only a block holding a meeting piece is looked
// through again to find the first. A piece meets the box when its left lies before the box's right, the
// box's left before its right, and likewise for top and bottom. The reach of the others starts from 0.
// Built twice below from this one body, for AVX2 and for the SSE2 every x86-64 has.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((always_inline))
#endif
inline FMeeting
FindMeetingIn(const FVramPieceEdges& edges, const FBox& cut) noexcept
{
    const std::size_t size = edges.Size();
    const std::int32_t* lefts = edges.Left.data();
    const std::int32_t* tops = edges.Top.data();
    const std::int32_t* rights = edges.Right.data();
    const std::int32_t* bottoms = edges.Bottom.data();
    const std::int32_t left = cut.X, right = cut.X + cut.W, top = cut.Y, bottom = cut.Y + cut.H;
    FMeeting meeting;
    meeting.First = size;
    std::int32_t reachRight = 0, reachBottom = 0;
    if (right <= left || bottom <= top)
    {
        for (std::size_t k = 0; k < size; ++k)
        {
            reachRight = std::max(reachRight, rights[k]);
            reachBottom = std::max(reachBottom, bottoms[k]);
        }
        meeting.Others = {reachRight, reachBottom};
        return meeting;
    }
    const auto meets = [&](std::size_t k) noexcept -> std::int32_t
    {
        return static_cast<std::int32_t>((lefts[k] < right) & (left < rights[k]) & (tops[k] < bottom) &
                                         (top < bottoms[k]));
    };
    constexpr std::size_t Block = 16;
    std::size_t k = 0;
    for (; k + Block <= size; k += Block)
    {
        std::int32_t blockCount = 0;
        for (std::size_t j = k; j < k + Block; ++j)
        {
            const std::int32_t m = meets(j);
            blockCount += m;
            // A meeting piece adds 0, which never raises a reach that starts from 0.
            reachRight = std::max(reachRight, rights[j] & (m - 1));
            reachBottom = std::max(reachBottom, bottoms[j] & (m - 1));
        }
        if (blockCount == 0)
            continue;
        if (meeting.Count == 0)
            for (std::size_t j = k; j < k + Block; ++j)
                if (meets(j) != 0)
                {
                    meeting.First = j;
                    break;
                }
        meeting.Count += static_cast<std::size_t>(blockCount);
    }
    for (; k < size; ++k)
    {
        if (meets(k) != 0)
        {
            meeting.First = std::min(meeting.First, k);
            ++meeting.Count;
            continue;
        }
        reachRight = std::max(reachRight, rights[k]);
        reachBottom = std::max(reachBottom, bottoms[k]);
    }
    meeting.Others = {reachRight, reachBottom};
    return meeting;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VARNOTH_CARVE_AVX2 1
// Eight edges a step, with a native maximum.
__attribute__((target("avx2"))) FMeeting FindMeetingAvx2(const FVramPieceEdges& edges,
                                                         const FBox& cut) noexcept
{
    return FindMeetingIn(edges, cut);
}
#else
#define VARNOTH_CARVE_AVX2 0
#endif

FMeeting FindMeetingBaseline(const FVramPieceEdges& edges, const FBox& cut) noexcept
{
    return FindMeetingIn(edges, cut);
}

std::atomic<bool> CarveBaselineOnly{false};

// The AVX2 form where the CPU has it (and the SSE2 form was not asked for). Both run the same integer
// operations on the same values, so they agree exactly.
FMeeting FindMeeting(const FVramPieceEdges& edges, const FBox& cut) noexcept
{
#if VARNOTH_CARVE_AVX2
    static const bool hasAvx2 = __builtin_cpu_supports("avx2");
    if (hasAvx2 && !CarveBaselineOnly.load(std::memory_order_relaxed))
        return FindMeetingAvx2(edges, cut);
#endif
    return FindMeetingBaseline(edges, cut);
}

// Whether piece k and the box have a common area (as Intersect says).
bool Meets(const FVramPieceEdges& edges, std::size_t k, const FBox& cut) noexcept
{
    return std::max(edges.Left[k], cut.X) < std::min(edges.Right[k], cut.X + cut.W) &&
           std::max(edges.Top[k], cut.Y) < std::min(edges.Bottom[k], cut.Y + cut.H);
}

// Removes every piece that meets the box and appends the parts of each outside it: the band above, the
// band below, then the parts to the left and to the right. Pieces that do not meet it keep their order;
// the parts follow them in the order of the pieces they came from. Works in place, for the map is carved
// on every upload, and gives how far the pieces reach afterwards.
FExtent CarveBox(std::deque<FVramSourcePiece>& pieces, FVramPieceEdges& edges, const FBox& cut)
{
    const FMeeting meeting = FindMeeting(edges, cut);
    FExtent extent = meeting.Others;
    if (meeting.Count == 0)
        return extent;
    const std::size_t first = meeting.First;
    const std::size_t count = meeting.Count;
    std::vector<FVramSourcePiece> parts;
    const auto cutPiece = [&](const FVramSourcePiece& piece)
    {
        const FBox p = ToBox(piece.Rect);
        FBox i;
        Intersect(p, cut, i);
        if (p.Y < i.Y)
            parts.push_back(PartOf(piece, {p.X, p.Y, p.W, i.Y - p.Y}));
        if (i.Y + i.H < p.Y + p.H)
            parts.push_back(PartOf(piece, {p.X, i.Y + i.H, p.W, p.Y + p.H - i.Y - i.H}));
        if (p.X < i.X)
            parts.push_back(PartOf(piece, {p.X, i.Y, i.X - p.X, i.H}));
        if (i.X + i.W < p.X + p.W)
            parts.push_back(PartOf(piece, {i.X + i.W, i.Y, p.X + p.W - i.X - i.W, i.H}));
    };
    if (count == 1)
    {
        // The usual case, an upload over one earlier one: the queue closes the gap from its nearer end.
        cutPiece(pieces[first]);
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first));
        edges.Erase(first);
    }
    else
    {
        std::size_t write = first;
        for (std::size_t read = first; read < edges.Size(); ++read)
        {
            if (Meets(edges, read, cut))
            {
                cutPiece(pieces[read]);
                continue;
            }
            if (write != read)
            {
                pieces[write] = std::move(pieces[read]);
                edges.Move(read, write);
            }
            ++write;
        }
        pieces.resize(write);
        edges.Resize(write);
    }
    for (FVramSourcePiece& part : parts)
    {
        Reach(extent, part.Rect);
        edges.Append(part.Rect);
        pieces.push_back(std::move(part));
    }
    return extent;
}

} // namespace

void SetVramCarveBaselineOnly(bool baselineOnly) noexcept
{
    CarveBaselineOnly.store(baselineOnly, std::memory_order_relaxed);
}

FVramSourceInfo MakeVramSourceInfo(const FVramRect& rect, std::span<const std::uint16_t> texels) noexcept
{
    FVramSourceInfo info;
    // Every upload is summed whole.
    info.Crc = Crc32Words(texels);
    info.Width = rect.Width;
    info.Height = rect.Height;
    if (texels.empty())
        return info;
    // Smallest and largest digit and byte over the texels' bytes (in any order), in byte arithmetic so
    // that the loop runs on vectors.
    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(texels.data());
    std::uint8_t lowNibble = 15, highNibble = 0, lowByte = 0xFF, highByte = 0;
    for (std::size_t k = 0; k < texels.size_bytes(); ++k)
    {
        const std::uint8_t b = bytes[k];
        const std::uint8_t lo = b & 0xF, hi = static_cast<std::uint8_t>(b >> 4);
        lowByte = std::min(lowByte, b);
        highByte = std::max(highByte, b);
        lowNibble = std::min(lowNibble, std::min(lo, hi));
        highNibble = std::max(highNibble, std::max(lo, hi));
    }
    info.LowNibble = lowNibble;
    info.HighNibble = highNibble;
    info.LowByte = lowByte;
    info.HighByte = highByte;
    return info;
}

void FVramPieceEdges::Clear() noexcept
{
    Left.clear();
    Top.clear();
    Right.clear();
    Bottom.clear();
}

void FVramPieceEdges::Append(const FVramRect& rect)
{
    Left.push_back(rect.X);
    Top.push_back(rect.Y);
    Right.push_back(rect.X + rect.Width);
    Bottom.push_back(rect.Y + rect.Height);
}

void FVramPieceEdges::Erase(std::size_t index) noexcept
{
    for (std::vector<std::int32_t>* edge : {&Left, &Top, &Right, &Bottom})
        edge->erase(edge->begin() + static_cast<std::ptrdiff_t>(index));
}

void FVramPieceEdges::Move(std::size_t from, std::size_t to) noexcept
{
    Left[to] = Left[from];
    Top[to] = Top[from];
    Right[to] = Right[from];
    Bottom[to] = Bottom[from];
}

void FVramPieceEdges::Resize(std::size_t size)
{
    Left.resize(size);
    Top.resize(size);
    Right.resize(size);
    Bottom.resize(size);
}

void FVramSourceMap::Carve(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (PieceEdges.Size() != Pieces.size())
    {
        // Someone changed the pieces directly: take their edges again.
        PieceEdges.Clear();
        ReachRight = ReachBottom = 0;
        for (const FVramSourcePiece& piece : Pieces)
        {
            PieceEdges.Append(piece.Rect);
            ReachRight = std::max(ReachRight, piece.Rect.X + piece.Rect.Width);
            ReachBottom = std::max(ReachBottom, piece.Rect.Y + piece.Rect.Height);
        }
    }
    const FBox cut{x, y, width, height};
    for (const FBox& image : TorusImages(cut, {ReachRight, ReachBottom}))
    {
        const FExtent extent = CarveBox(Pieces, PieceEdges, image);
        ReachRight = extent.Right;
        ReachBottom = extent.Bottom;
    }
}

void FVramSourceMap::Place(FVramSourcePiece piece)
{
    Carve(piece.Rect.X, piece.Rect.Y, piece.Rect.Width, piece.Rect.Height);
    ReachRight = std::max(ReachRight, piece.Rect.X + piece.Rect.Width);
    ReachBottom = std::max(ReachBottom, piece.Rect.Y + piece.Rect.Height);
    PieceEdges.Append(piece.Rect);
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
        PieceEdges.Clear();
        ReachRight = ReachBottom = 0;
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

    const FVramSpan columns = WrapVramSpan(rect.X, rect.Width, VramWidth);
    const FVramSpan rows = WrapVramSpan(rect.Y, rect.Height, VramConsoleRows);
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
    const FVramSpan sourceColumns = WrapVramSpan(from.X, from.Width, VramWidth);
    const FVramSpan sourceRows = WrapVramSpan(from.Y, from.Height, VramConsoleRows);
    const FBox s{sourceColumns.Start, sourceRows.Start, sourceColumns.Length, sourceRows.Length};
    const FBox d{(dx + sourceColumns.Skip) & (VramWidth - 1), (dy + sourceRows.Skip) & (VramConsoleRows - 1),
                 s.W, s.H};
    std::vector<FVramSourcePiece> moved;
    const FTorusImages sources = TorusImages(s, {ReachRight, ReachBottom});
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
    const FTorusImages oldReads = TorusImages(r, ExtentOfReads(Reads));
    Reads.erase(std::remove_if(Reads.begin(), Reads.end(),
                               [&](const FVramReadRecord& old)
                               {
                                   FBox i;
                                   return std::any_of(oldReads.begin(), oldReads.end(),
                                                      [&](const FBox& image)
                                                      { return Intersect(ToBox(old.Rect), image, i); });
                               }),
                Reads.end());
    const FTorusImages reads = TorusImages(r, {ReachRight, ReachBottom});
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
    const std::uint32_t wholePaletteCrc = palette.empty() ? 0 : Crc32Words(palette);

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
            usedPaletteCrc = low <= high ? Crc32Words(palette.subspan(low, high - low + 1)) : 0;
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
