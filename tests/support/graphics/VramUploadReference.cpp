#include "tests/support/graphics/VramUploadReference.h"

#include "core/base/Checksums.h"
#include "core/base/Log.h"
#include "core/base/Result.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/TextureWindow.h"

#include <algorithm>
#include <deque>

namespace Varnoth::VramReference
{
namespace
{

// Columns wrap at 1,024 units everywhere.
FVramRuns WrapColumns(std::int32_t x, std::int32_t width) noexcept
{
    return WrapVramRuns(x, width, VramWidth);
}

// Rows of the console area wrap at 512: a write never reaches the port's area.
FVramRuns WrapRows(std::int32_t y, std::int32_t height) noexcept
{
    return WrapVramRuns(y, height, VramConsoleRows);
}

// Rows of the port's own area do not wrap: the rows of the image that fall outside 512-1023 are skipped.
FVramRuns ClipPortRows(std::int32_t y, std::int32_t height) noexcept
{
    FVramRuns runs;
    const std::int32_t first = std::max(0, VramConsoleRows - y);
    const std::int32_t last = std::min(height, VramHeight - y);
    if (height > 0 && first < last)
        runs.Items[runs.Size++] = {first, y + first, last - first};
    return runs;
}

bool HasArea(const FVramRect& rect) noexcept
{
    return rect.Width > 0 && rect.Height > 0;
}

std::uint64_t TexelCount(const FVramRect& rect) noexcept
{
    return HasArea(rect) ? static_cast<std::uint64_t>(rect.Width) * static_cast<std::uint64_t>(rect.Height)
                         : 0;
}

// An image must hold a texel for every unit of its rectangle; a shorter one is a fault of its maker, and
// the video memory refuses it whole rather than read past its texels.
bool HoldsItsTexels(const FVramImage& image) noexcept
{
    const FVramRect rect = ImageRect(image);
    if (image.Units.size() >= TexelCount(rect))
        return true;
    LogWarning(JoinText("video memory refused an image of ", rect.Width, " x ", rect.Height, " units at (",
                        rect.X, ", ", rect.Y, ") that holds only ", image.Units.size(), " texels"));
    return false;
}

std::int32_t FloorMod(std::int32_t value, std::int32_t modulus) noexcept
{
    const std::int32_t r = value % modulus;
    return r < 0 ? r + modulus : r;
}

} // namespace

void FPlainVram::CountWrite() noexcept
{
    ++WriteCount;
    if ((WriteCount & 0x3FFFFFFFu) == 0)
        AgeTileWriteNumbers();
}

// Every 2^30 writes, tile numbers given out more than 2^31 writes ago are brought up to exactly 2^31 ago,
// so that no tile number is ever 2^32 writes old and none can pass for a recent one after the wrap.
void FPlainVram::AgeTileWriteNumbers() noexcept
{
    constexpr std::uint32_t oldest = 0x80000000u;
    for (std::uint32_t& number : TileWriteNumbers)
        if (WriteCount - number > oldest)
            number = WriteCount - oldest;
}

void FPlainVram::RemoveOverlappedLogEntries(const FVramRect& rect)
{
    const std::int32_t nw = std::min<std::int32_t>(rect.Width, VramWidth);
    const std::int32_t nh = std::min<std::int32_t>(rect.Height, VramConsoleRows);
    if (nw <= 0 || nh <= 0 || UploadLog.empty())
        return;
    // Overlap on the 1,024 x 512 torus.
    const auto overlaps = [&](const FUploadLogEntry& entry)
    {
        const std::int32_t ew = std::min<std::int32_t>(entry.Rect.Width, VramWidth);
        const std::int32_t eh = std::min<std::int32_t>(entry.Rect.Height, VramConsoleRows);
        if (ew <= 0 || eh <= 0)
            return false;
        const std::int32_t dx = WrapVramColumn(rect.X - entry.Rect.X);
        const std::int32_t dy = WrapConsoleRow(rect.Y - entry.Rect.Y);
        const bool columns = dx < ew || dx + nw > VramWidth;
        const bool rows = dy < eh || dy + nh > VramConsoleRows;
        return columns && rows;
    };
    UploadLog.erase(std::remove_if(UploadLog.begin(), UploadLog.end(), overlaps), UploadLog.end());
}

void FPlainVram::StampTiles(const FVramRect& rect) noexcept
{
    const std::int32_t rows = std::min<std::int32_t>(rect.Height, VramConsoleRows);
    const std::int32_t columns = std::min<std::int32_t>(rect.Width, VramWidth);
    for (std::int32_t i = 0; i < rows; i += VramTileHeight - FloorMod(rect.Y + i, VramTileHeight))
    {
        const std::int32_t tileRow = WrapConsoleRow(rect.Y + i) / VramTileHeight;
        for (std::int32_t j = 0; j < columns; j += VramTileWidth - FloorMod(rect.X + j, VramTileWidth))
        {
            const std::int32_t tileColumn = WrapVramColumn(rect.X + j) / VramTileWidth;
            TileWriteNumbers[static_cast<std::size_t>(tileRow * VramTileColumns + tileColumn)] = WriteCount;
        }
    }
}

namespace
{

// Copies the image's texels (and edge flags) through the runs of rows and columns that stay.
void CopyImage(const FVramImage& image, const FVramRuns& rowRuns, const FVramRuns& columnRuns,
               TVramPlane<std::uint16_t>& texels, TVramPlane<std::uint8_t>& edgeFlags) noexcept
{
    const std::int32_t width = image.Width;
    const std::int32_t height = image.Height;
    for (const FVramRun& rows : rowRuns)
        for (std::int32_t r = 0; r < rows.Count; ++r)
        {
            const std::int32_t i = rows.Source + r;
            const std::uint16_t* source =
                image.Units.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
            const std::size_t rowStart = static_cast<std::size_t>(rows.Destination + r) * VramWidth;
            std::uint8_t rowFlags = 0;
            if (image.MarkEdges)
                rowFlags = static_cast<std::uint8_t>((i == 0 ? VramEdgeTop : 0) |
                                                     (i == height - 1 ? VramEdgeBottom : 0));
            for (const FVramRun& columns : columnRuns)
            {
                const std::size_t at = rowStart + static_cast<std::size_t>(columns.Destination);
                const std::size_t count = static_cast<std::size_t>(columns.Count);
                std::memcpy(&texels[at], source + columns.Source, count * sizeof(std::uint16_t));
                std::uint8_t* flags = &edgeFlags[at];
                std::memset(flags, rowFlags, count);
                if (image.MarkEdges)
                {
                    if (columns.Source == 0)
                        flags[0] |= VramEdgeLeft;
                    if (columns.Source + columns.Count == width)
                        flags[count - 1] |= VramEdgeRight;
                }
            }
        }
}

} // namespace

bool FPlainVram::Write(const FVramImage& image)
{
    if (!HoldsItsTexels(image))
        return false;
    const FVramRect rect = ImageRect(image);
    CountWrite();
    if (Recording)
        RecordedRects.push_back(rect);
    RemoveOverlappedLogEntries(rect);
    if (image.PaletteView)
        UploadLog.push_back({rect, image.PaletteView->PixelKind, image.PaletteView->Palette});
    if (!HasArea(rect))
        return true;
    CopyImage(image, WrapRows(rect.Y, rect.Height), WrapColumns(rect.X, rect.Width), Texels, EdgeFlags);
    StampTiles(rect);
    return true;
}

void FPlainVram::Upload(const FVramImage& image)
{
    if (!Write(image))
        return;
    const std::span<const std::uint16_t> texels(image.Units.data(),
                                                static_cast<std::size_t>(TexelCount(ImageRect(image))));
    SourceMap.AddUpload(image, texels, image.Tag != 0 ? image.Tag : DefaultTag);
}

void FPlainVram::CopyRect(const FVramImage& image, const FVramRect& from)
{
    if (!Write(image))
        return;
    const FVramRect to = ImageRect(image);
    SourceMap.CopyPieces(from, to.X, to.Y);
}

void FPlainVram::UploadUntracked(const FVramImage& image)
{
    if (!Write(image))
        return;
    SourceMap.Forget(ImageRect(image));
}

void FPlainVram::WriteRect(const FVramImage& image)
{
    if (!HoldsItsTexels(image))
        return;
    CountWrite();
    const FVramRect rect = ImageRect(image);
    if (!HasArea(rect))
        return;
    CopyImage(image, ClipPortRows(rect.Y, rect.Height), WrapColumns(rect.X, rect.Width), Texels, EdgeFlags);
}

void FPlainVram::ReadRectInto(const FVramRect& rect, FVramImage& image) const
{
    const std::int32_t width = std::max<std::int32_t>(rect.Width, 0);
    const std::int32_t height = std::max<std::int32_t>(rect.Height, 0);
    image.X = static_cast<std::uint16_t>(rect.X);
    image.Y = static_cast<std::uint16_t>(rect.Y);
    image.Width = static_cast<std::int16_t>(width);
    image.Height = static_cast<std::int16_t>(height);
    image.Units.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::uint16_t* out = image.Units.data();
    for (std::int32_t i = 0; i < height; ++i)
    {
        const std::uint16_t* row = &Texels[static_cast<std::size_t>(WrapConsoleRow(rect.Y + i)) * VramWidth];
        for (std::int32_t j = 0; j < width; ++j)
            *out++ = row[WrapVramColumn(rect.X + j)];
    }
}

void FPlainVram::CopyRectWithin(const FVramRect& rect, std::int16_t x, std::int16_t y, FVramImage& upload)
{
    // A rectangle wider or taller than the memory copies as one of the memory's size: its wrapped texels
    // repeat, and each repeat lands on the texel it repeats, so the memory comes out the same, while the
    // record stays within the memory's size (a sequence's 16-bit sizes would otherwise make it 2 GiB).
    const FVramRect bounded{rect.X, rect.Y,
                            static_cast<std::int16_t>(std::min<std::int32_t>(rect.Width, VramWidth)),
                            static_cast<std::int16_t>(std::min<std::int32_t>(rect.Height, VramConsoleRows))};
    ReadRectInto(bounded, upload);
    // A copy moves texels only: what the record held of an earlier upload (its palette, edge marks and
    // source tag) does not come along.
    upload.MarkEdges = false;
    upload.PaletteView.reset();
    upload.Tag = 0;
    upload.X = static_cast<std::uint16_t>(x);
    upload.Y = static_cast<std::uint16_t>(y);
    CopyRect(upload, bounded);
}

void FPlainVram::NoteRead(const FVramRect& rect)
{
    if (!HasArea(rect))
    {
        SourceMap.NoteRead(rect, 0);
        return;
    }
    // Row by row as the console hands the rectangle out, wrapping as it does; a read may repeat columns.
    std::uint32_t crc = 0;
    for (std::int32_t i = 0; i < rect.Height; ++i)
    {
        const std::uint16_t* row = &Texels[static_cast<std::size_t>(WrapConsoleRow(rect.Y + i)) * VramWidth];
        std::int32_t column = WrapVramColumn(rect.X);
        for (std::int32_t remaining = rect.Width; remaining > 0;)
        {
            const std::int32_t count = std::min(remaining, VramWidth - column);
            crc = Crc32Words(std::span<const std::uint16_t>(row + column, static_cast<std::size_t>(count)),
                             crc);
            remaining -= count;
            column = 0;
        }
    }
    SourceMap.NoteRead(rect, crc);
}

// The block is an upload like any other (tracked as the source of its rectangle), made from texels that
// still lie in a file's bytes. An empty block writes nothing and reads nothing.
bool FPlainVram::UploadImageBlock(FByteSpan bytes, std::uint64_t position, const FVramRect& rect)
{
    if (!HasArea(rect))
        return true;
    const std::uint64_t count = TexelCount(rect);
    if (!RangeInside(bytes.size(), position, 2 * count))
        return false;
    FVramImage image;
    image.X = static_cast<std::uint16_t>(rect.X);
    image.Y = static_cast<std::uint16_t>(rect.Y);
    image.Width = rect.Width;
    image.Height = rect.Height;
    image.Units.resize(static_cast<std::size_t>(count));
    const std::uint8_t* source = bytes.data() + position;
    for (std::uint16_t& unit : image.Units)
    {
        unit = LoadU16Le(source);
        source += 2;
    }
    Upload(image);
    return true;
}

// --- The source map ---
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

// Removes every piece that meets the box and appends the parts of each outside it: the band above, the
// band below, then the parts to the left and to the right. Pieces that do not meet it keep their order;
// the parts follow them in the order of the pieces they came from. Works in place, for the map is carved
// on every upload, and gives how far the pieces reach afterwards.
// Which of the packed rectangles meet the box: how many, the first of them, and how far the others
// reach. One tight pass over values, as the map is looked through on every upload.
struct FMeeting
{
    std::size_t Count = 0;
    std::size_t First = 0;
    FExtent Others;
};

FMeeting FindMeeting(const FVramRect* rects, std::size_t size, const FBox& cut) noexcept
{
    const std::int32_t left = cut.X, right = cut.X + cut.W, top = cut.Y, bottom = cut.Y + cut.H;
    FMeeting meeting;
    meeting.First = size;
    if (right <= left || bottom <= top)
    {
        for (std::size_t k = 0; k < size; ++k)
            Reach(meeting.Others, rects[k]);
        return meeting;
    }
    std::int32_t reachRight = 0, reachBottom = 0;
    for (std::size_t k = 0; k < size; ++k)
    {
        const std::int32_t x = rects[k].X, y = rects[k].Y;
        const std::int32_t r = x + rects[k].Width, b = y + rects[k].Height;
        if ((x < right) & (left < r) & (y < bottom) & (top < b))
        {
            meeting.First = std::min(meeting.First, k);
            ++meeting.Count;
            continue;
        }
        reachRight = std::max(reachRight, r);
        reachBottom = std::max(reachBottom, b);
    }
    meeting.Others = {reachRight, reachBottom};
    return meeting;
}

bool Meets(const FVramRect& rect, const FBox& cut) noexcept
{
    FBox meet;
    return Intersect(ToBox(rect), cut, meet);
}

FExtent CarveBox(std::deque<FVramSourcePiece>& pieces, std::vector<FVramRect>& rects, const FBox& cut)
{
    const FMeeting meeting = FindMeeting(rects.data(), rects.size(), cut);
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
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(first));
    }
    else
    {
        std::size_t write = first;
        for (std::size_t read = first; read < rects.size(); ++read)
        {
            if (Meets(rects[read], cut))
            {
                cutPiece(pieces[read]);
                continue;
            }
            if (write != read)
            {
                pieces[write] = std::move(pieces[read]);
                rects[write] = rects[read];
            }
            ++write;
        }
        pieces.resize(write);
        rects.resize(write);
    }
    for (FVramSourcePiece& part : parts)
    {
        Reach(extent, part.Rect);
        rects.push_back(part.Rect);
        pieces.push_back(std::move(part));
    }
    return extent;
}

} // namespace

FVramSourceInfo MakePlainSourceInfo(const FVramRect& rect, std::span<const std::uint16_t> texels) noexcept
{
    FVramSourceInfo info;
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

void FPlainSourceMap::Carve(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (PieceRects.size() != Pieces.size())
    {
        // Someone changed the pieces directly: pack their rectangles again.
        PieceRects.clear();
        ReachRight = ReachBottom = 0;
        for (const FVramSourcePiece& piece : Pieces)
        {
            PieceRects.push_back(piece.Rect);
            ReachRight = std::max(ReachRight, piece.Rect.X + piece.Rect.Width);
            ReachBottom = std::max(ReachBottom, piece.Rect.Y + piece.Rect.Height);
        }
    }
    const FBox cut{x, y, width, height};
    for (const FBox& image : TorusImages(cut, {ReachRight, ReachBottom}))
    {
        const FExtent extent = CarveBox(Pieces, PieceRects, image);
        ReachRight = extent.Right;
        ReachBottom = extent.Bottom;
    }
}

void FPlainSourceMap::Place(FVramSourcePiece piece)
{
    Carve(piece.Rect.X, piece.Rect.Y, piece.Rect.Width, piece.Rect.Height);
    ReachRight = std::max(ReachRight, piece.Rect.X + piece.Rect.Width);
    ReachBottom = std::max(ReachBottom, piece.Rect.Y + piece.Rect.Height);
    PieceRects.push_back(piece.Rect);
    Pieces.push_back(std::move(piece));
}

void FPlainSourceMap::AddUpload(const FVramImage& image, std::span<const std::uint16_t> texels,
                                std::uint8_t tag)
{
    const FVramRect rect = ImageRect(image);
    if (rect.Width <= 0 || rect.Height <= 0)
        return;
    if (rect.Width == VramWidth && rect.Height == VramConsoleRows)
    {
        Pieces.clear(); // the whole console area at once: nothing earlier is left to track
        PieceRects.clear();
        ReachRight = ReachBottom = 0;
        return;
    }
    const FVramRect reduced{static_cast<std::int16_t>(WrapVramColumn(rect.X)),
                            static_cast<std::int16_t>(WrapConsoleRow(rect.Y)), rect.Width, rect.Height};
    auto info = std::make_shared<FVramSourceInfo>(MakePlainSourceInfo(reduced, texels));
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

void FPlainSourceMap::CopyPieces(const FVramRect& from, std::int32_t dx, std::int32_t dy)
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

void FPlainSourceMap::Forget(const FVramRect& rect)
{
    if (rect.Width > 0 && rect.Height > 0)
        Carve(WrapVramColumn(rect.X), WrapConsoleRow(rect.Y), rect.Width, rect.Height);
}

void FPlainSourceMap::NoteRead(const FVramRect& rect, std::uint32_t crc)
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

} // namespace Varnoth::VramReference
