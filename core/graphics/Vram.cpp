#include "core/graphics/Vram.h"

#include "core/base/Checksums.h"
#include "core/base/Log.h"
#include "core/base/Result.h"

#include <algorithm>
#include <atomic>

namespace Varnoth
{
namespace
{

// The process-wide source of identities; memories are made on several threads (the texture catalogue
// builds its own on workers).
std::atomic<std::uint32_t>& IdentityCounter()
{
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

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

FVram::FVram() : Identity(IdentityCounter().fetch_add(1, std::memory_order_relaxed) + 1) {}

void FVram::CountWrite() noexcept
{
    ++WriteCount;
    if ((WriteCount & 0x3FFFFFFFu) == 0)
        AgeTileWriteNumbers();
}

// Every 2^30 writes, tile numbers given out more than 2^31 writes ago are brought up to exactly 2^31 ago,
// so that no tile number is ever 2^32 writes old and none can pass for a recent one after the wrap.
void FVram::AgeTileWriteNumbers() noexcept
{
    constexpr std::uint32_t oldest = 0x80000000u;
    for (std::uint32_t& number : TileWriteNumbers)
        if (WriteCount - number > oldest)
            number = WriteCount - oldest;
}

void FVram::RemoveOverlappedLogEntries(const FVramRect& rect)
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

void FVram::StampTiles(const FVramRect& rect) noexcept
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

// Copies `count` units of a row. Rows of 8 to 64 units (a sprite cell's 16 among them) go in 16-byte
// pieces, the last one ending at the row's end and overlapping the one before, so that they cost no call;
// the image and the memory never overlap.
inline void CopyRowUnits(std::uint16_t* to, const std::uint16_t* from, std::size_t count) noexcept
{
    constexpr std::size_t Piece = 16 / sizeof(std::uint16_t);
    if (count < Piece || count > 64)
    {
        std::memcpy(to, from, count * sizeof(std::uint16_t));
        return;
    }
    std::size_t k = 0;
    for (; k + Piece <= count; k += Piece)
        std::memcpy(to + k, from + k, 16);
    if (k < count)
        std::memcpy(to + count - Piece, from + count - Piece, 16);
}

// Sets `count` flag bytes of a row; 16 to 128 of them in 16-byte pieces as above.
inline void FillRowFlags(std::uint8_t* to, std::uint8_t value, std::size_t count) noexcept
{
    constexpr std::size_t Piece = 16;
    if (count < Piece || count > 128)
    {
        std::memset(to, value, count);
        return;
    }
    std::uint8_t piece[Piece];
    std::memset(piece, value, Piece);
    std::size_t k = 0;
    for (; k + Piece <= count; k += Piece)
        std::memcpy(to + k, piece, Piece);
    if (k < count)
        std::memcpy(to + count - Piece, piece, Piece);
}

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
                CopyRowUnits(&texels[at], source + columns.Source, count);
                std::uint8_t* flags = &edgeFlags[at];
                FillRowFlags(flags, rowFlags, count);
                if (image.MarkEdges)
                {
                    // The end flags are stored whole rather than added to what the fill just wrote, which
                    // would read the fill back.
                    const std::uint8_t left = columns.Source == 0 ? VramEdgeLeft : 0;
                    const std::uint8_t right = columns.Source + columns.Count == width ? VramEdgeRight : 0;
                    if (count == 1)
                        flags[0] = static_cast<std::uint8_t>(rowFlags | left | right);
                    else
                    {
                        flags[0] = static_cast<std::uint8_t>(rowFlags | left);
                        flags[count - 1] = static_cast<std::uint8_t>(rowFlags | right);
                    }
                }
            }
        }
}

} // namespace

bool FVram::Write(const FVramImage& image)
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

void FVram::Upload(const FVramImage& image)
{
    if (!Write(image))
        return;
    const std::span<const std::uint16_t> texels(image.Units.data(),
                                                static_cast<std::size_t>(TexelCount(ImageRect(image))));
    SourceMap.AddUpload(image, texels, image.Tag != 0 ? image.Tag : DefaultTag);
}

void FVram::CopyRect(const FVramImage& image, const FVramRect& from)
{
    if (!Write(image))
        return;
    const FVramRect to = ImageRect(image);
    SourceMap.CopyPieces(from, to.X, to.Y);
}

void FVram::UploadUntracked(const FVramImage& image)
{
    if (!Write(image))
        return;
    SourceMap.Forget(ImageRect(image));
}

void FVram::WriteRect(const FVramImage& image)
{
    if (!HoldsItsTexels(image))
        return;
    CountWrite();
    const FVramRect rect = ImageRect(image);
    if (!HasArea(rect))
        return;
    CopyImage(image, ClipPortRows(rect.Y, rect.Height), WrapColumns(rect.X, rect.Width), Texels, EdgeFlags);
}

void FVram::ReadRectInto(const FVramRect& rect, FVramImage& image) const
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

void FVram::CopyRectWithin(const FVramRect& rect, std::int16_t x, std::int16_t y, FVramImage& upload)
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

void FVram::NoteRead(const FVramRect& rect)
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

std::uint32_t FVram::LastWriteIn(const FVramRect& rect) const noexcept
{
    if (!HasArea(rect))
        return 0;
    if (rect.Y >= VramConsoleRows)
        return WriteCount;
    const std::int32_t rows = std::min<std::int32_t>(rect.Height, VramConsoleRows);
    const std::int32_t columns = std::min<std::int32_t>(rect.Width, VramWidth);
    bool found = false;
    std::uint32_t latest = 0;
    for (std::int32_t i = 0; i < rows; i += VramTileHeight - FloorMod(rect.Y + i, VramTileHeight))
    {
        const std::int32_t tileRow = WrapConsoleRow(rect.Y + i) / VramTileHeight;
        for (std::int32_t j = 0; j < columns; j += VramTileWidth - FloorMod(rect.X + j, VramTileWidth))
        {
            const std::int32_t tileColumn = WrapVramColumn(rect.X + j) / VramTileWidth;
            const std::uint32_t number =
                TileWriteNumbers[static_cast<std::size_t>(tileRow * VramTileColumns + tileColumn)];
            if (!found || IsWriteNumberAfter(number, latest, WriteCount))
                latest = number;
            found = true;
        }
    }
    return latest;
}

std::array<std::uint64_t, VramTileRows>&
FVram::TilesWrittenAfter(std::array<std::uint64_t, VramTileRows>& out, std::uint32_t after) const noexcept
{
    const std::uint32_t since = WriteCount - after;
    for (std::int32_t r = 0; r < VramTileRows; ++r)
    {
        std::uint64_t bits = 0;
        const std::uint32_t* row = &TileWriteNumbers[static_cast<std::size_t>(r * VramTileColumns)];
        for (std::int32_t c = 0; c < VramTileColumns; ++c)
            if (WriteCount - row[c] < since)
                bits |= std::uint64_t{1} << c;
        out[static_cast<std::size_t>(r)] = bits;
    }
    return out;
}

std::uint16_t FVram::ReadPageTexel(const FTexturePage& page, std::uint16_t u, std::int32_t v) const noexcept
{
    const std::int32_t row = page.Y + v;
    const std::int32_t t = TexelsPerUnit(page.ColourDepth);
    if (t == 1)
        return ReadSampledUnit(row, page.X + u);
    const std::int32_t texel = page.X * t + u;
    if (t == 4)
    {
        const std::uint16_t unit = ReadSampledUnit(row, texel >> 2);
        return static_cast<std::uint16_t>((unit >> (4 * (texel & 3))) & 0xF);
    }
    const std::uint16_t unit = ReadSampledUnit(row, texel >> 1);
    return static_cast<std::uint16_t>((unit >> (8 * (texel & 1))) & 0xFF);
}

} // namespace Varnoth

namespace Varnoth
{

// The block is an upload like any other (tracked as the source of its rectangle), made from texels that
// still lie in a file's bytes. An empty block writes nothing and reads nothing.
bool FVram::UploadImageBlock(FByteSpan bytes, std::uint64_t position, const FVramRect& rect)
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

} // namespace Varnoth
