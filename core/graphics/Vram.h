#pragma once

// The program's image of the console's video memory: 1,024 x 1,024 16-bit units. Rows 0-511 are the
// console's memory; rows 512-1023 are an area that only the port's own placements use. Every game mode
// puts its textures, palettes and fonts here exactly where the console would, and the renderer and the
// texture packs read it. Besides the texels it keeps what the console never had: an edge flag per texel,
// a write number per 16 x 8 tile (so that a reader can tell what changed since it last looked), a log of
// the uploads that carried their own palette, and a source map telling which upload's data lies where, so
// that replacement pictures can be found for any texture the game draws.
//
// Coordinates are 16-bit units and rows. One rule bounds every write (WrapVramSpan): columns wrap at 1,024
// and console rows at 512, as on the console, and a rectangle wider than 1,024 units or higher than 512
// rows lands on itself, so that only its last 1,024 columns and 512 rows stay. The port's own area does
// not wrap: rows outside 512-1023 are skipped there.

#include "core/base/Checksums.h"
#include "core/formats/TimImage.h"
#include "core/graphics/TextureKey.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace Varnoth
{

struct FTextureRegion;

inline constexpr std::int32_t VramWidth = 1024;      // units a row
inline constexpr std::int32_t VramHeight = 1024;     // rows, the port's area included
inline constexpr std::int32_t VramConsoleRows = 512; // rows of the console's own memory
inline constexpr std::size_t VramTexelCount = std::size_t{1} << 20;
inline constexpr std::int32_t VramTileWidth = 16; // units
inline constexpr std::int32_t VramTileHeight = 8; // rows
inline constexpr std::int32_t VramTileColumns = VramWidth / VramTileWidth;
inline constexpr std::int32_t VramTileRows = VramConsoleRows / VramTileHeight;

// Edge flags of a texel: where it lay in the image that wrote it (the renderer keeps filtering from
// bleeding across image borders with them).
inline constexpr std::uint8_t VramEdgeLeft = 1;
inline constexpr std::uint8_t VramEdgeRight = 2;
inline constexpr std::uint8_t VramEdgeTop = 4;
inline constexpr std::uint8_t VramEdgeBottom = 8;

// The non-negative remainders by which columns and console rows wrap.
constexpr std::int32_t WrapVramColumn(std::int32_t x) noexcept
{
    return x & (VramWidth - 1);
}
constexpr std::int32_t WrapConsoleRow(std::int32_t y) noexcept
{
    return y & (VramConsoleRows - 1);
}

// The rule that bounds every write. A span of `length` columns (or rows) from `start` on a memory of
// `period` of them (1,024 columns, or the console's 512 rows) that wraps as the console's does is written
// value after value, so that a span longer than the period lands on itself and only its last `period`
// values stay: the first `Skip` are written over, and the other `Length` lie from `Start` (0 to
// period - 1) on, running across the wrap where Start + Length passes the period. The texel writes, the
// tiles and the source map all take rectangles by this rule.
struct FVramSpan
{
    std::int32_t Skip = 0;
    std::int32_t Start = 0;
    std::int32_t Length = 0;
};

constexpr FVramSpan WrapVramSpan(std::int32_t start, std::int32_t length, std::int32_t period) noexcept
{
    if (length <= 0)
        return {};
    const std::int32_t skip = length > period ? length - period : 0;
    return {skip, (start + skip) & (period - 1), length - skip};
}

// A run of a span's columns or rows: `Count` of them, from `Source` inside the span, land at `Destination`
// (0 to period - 1) in video memory.
struct FVramRun
{
    std::int32_t Source = 0;
    std::int32_t Destination = 0;
    std::int32_t Count = 0;
};

struct FVramRuns
{
    FVramRun Items[2];
    int Size = 0;

    constexpr const FVramRun* begin() const noexcept { return Items; }
    constexpr const FVramRun* end() const noexcept { return Items + Size; }
};

// What stays of a span (WrapVramSpan) as at most two runs, the second from 0 on where the first passes
// the period.
constexpr FVramRuns WrapVramRuns(std::int32_t start, std::int32_t length, std::int32_t period) noexcept
{
    FVramRuns runs;
    const FVramSpan span = WrapVramSpan(start, length, period);
    if (span.Length <= 0)
        return runs;
    const std::int32_t head = span.Length < period - span.Start ? span.Length : period - span.Start;
    runs.Items[runs.Size++] = {span.Skip, span.Start, head};
    if (head < span.Length)
        runs.Items[runs.Size++] = {span.Skip + head, 0, span.Length - head};
    return runs;
}

// The write counter and the tiles' write numbers are unsigned and wrap after 2^32 writes (about 40 hours
// of play at 500 writes a frame). Write numbers are compared by how long ago they were given out: `a` is
// later than `b` when fewer writes have passed since `a` than since `b`, counted back from the current
// count `now`. The video memory keeps every tile number within 2^31 + 2^30 writes of the count, so a tile
// untouched for longer reads as written long ago rather than as just written.
constexpr bool IsWriteNumberAfter(std::uint32_t a, std::uint32_t b, std::uint32_t now) noexcept
{
    return now - a < now - b;
}
// For readers that remember a count: true when `a` lies before `b` on the wrapping counter (less than
// 2^31 writes before it).
constexpr bool WriteCountPrecedes(std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::int32_t>(a - b) < 0;
}

// A rectangle of video memory in units and rows; x and y may lie outside the memory where a Part of the
// game says so (uploads wrap).
struct FVramRect
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Width = 0;
    std::int16_t Height = 0;

    friend constexpr bool operator==(const FVramRect&, const FVramRect&) = default;
};

// The rectangle of an image. Its x and y are the 16-bit words the game wrote, read as signed, so that a
// picture placed at x = -24 lies left of column 0.
constexpr FVramRect ImageRect(const FVramImage& image) noexcept
{
    return {static_cast<std::int16_t>(image.X), static_cast<std::int16_t>(image.Y), image.Width,
            image.Height};
}

// An upload that came with a palette, as long as nothing has been written over it.
struct FUploadLogEntry
{
    FVramRect Rect; // as the image gave it, x and y not reduced
    std::uint8_t PixelKind = PixelKindIndex4;
    std::shared_ptr<const std::vector<std::uint16_t>> Palette; // shared with the image, never copied
};

// What is known of one tracked upload; shared by every piece of the source map that came from it.
struct FVramSourceInfo
{
    std::uint32_t Crc = 0; // CRC-32 of the upload's texels, each unit low byte first
    std::int16_t Width = 0;
    std::int16_t Height = 0;
    // The smallest and largest of all 4-bit digits and of all bytes of the texels (0 with no texels): the
    // part of a palette that the data can use as 4-bit or as 8-bit indices.
    std::uint8_t LowNibble = 0;
    std::uint8_t HighNibble = 0;
    std::uint8_t LowByte = 0;
    std::uint8_t HighByte = 0;
    std::uint8_t Tag = 0;
};

struct FVramSourcePiece
{
    std::shared_ptr<const FVramSourceInfo> Source;
    FVramRect Rect; // x 0-1023 and y 0-511 where placed; x + width may pass 1,024 (pieces do not wrap)
    std::int16_t SourceX = 0; // where the rectangle's top-left lies inside the upload, units
    std::int16_t SourceY = 0; // rows
};

// A rectangle the game read out of video memory, with what lay there, so that the sources can be restored
// when the same data is written back.
struct FVramReadRecord
{
    FVramRect Rect; // x and y reduced to the console area
    std::uint32_t Crc = 0;
    std::vector<FVramSourcePiece> Pieces; // clipped to the rectangle
};

inline constexpr std::size_t VramReadRecordLimit = 32;

// The edges of the source map's pieces in their order, one array for each edge in 32 bits (right and
// bottom are position plus size), so that a carve looks through them in tight loops that run on vectors.
struct FVramPieceEdges
{
    std::vector<std::int32_t> Left, Top, Right, Bottom;

    std::size_t Size() const noexcept { return Left.size(); }
    void Clear() noexcept;
    void Append(const FVramRect& rect);
    void Erase(std::size_t index) noexcept;
    void Move(std::size_t from, std::size_t to) noexcept;
    void Resize(std::size_t size);
};

// Which tracked upload's data lies where in the console area. Pieces never overlap one another.
class FVramSourceMap
{
  public:
    // Oldest first. A queue, for every upload takes out the piece it covers, as a rule one of the oldest.
    std::deque<FVramSourcePiece> Pieces;
    std::vector<FVramReadRecord> Reads; // at most 32, oldest first

    // A new upload of the image's texels (the image's rectangle; texels as many as it covers).
    void AddUpload(const FVramImage& image, std::span<const std::uint16_t> texels, std::uint8_t tag);
    // The pieces in `from` move along with a copy of its data to (dx, dy).
    void CopyPieces(const FVramRect& from, std::int32_t dx, std::int32_t dy);
    // What lies in the rectangle is no longer known to come from anywhere.
    void Forget(const FVramRect& rect);
    void NoteRead(const FVramRect& rect, std::uint32_t crc);

    // Removes every piece that meets the rectangle, keeping the parts of each outside it. Pieces are not
    // wrapped, but one that runs past column 1,023 or row 511 stands for the cells across the wrap too, and
    // is carved there as well.
    void Carve(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void Place(FVramSourcePiece piece);

  private:
    // How far the pieces reach (their largest right and bottom edges), kept up by every change, so that a
    // carve knows whether anything lies across the wrap without looking through all pieces first.
    std::int32_t ReachRight = 0;
    std::int32_t ReachBottom = 0;

    // The pieces' edges again, for the carve to look through.
    FVramPieceEdges PieceEdges;
};

FVramSourceInfo MakeVramSourceInfo(const FVramRect& rect, std::span<const std::uint16_t> texels) noexcept;

// Makes the source map's carve look through its pieces with SSE2 alone even on a CPU with AVX2 (where it
// otherwise uses AVX2), so that tests can compare the two forms; any thread, taking effect on later carves.
void SetVramCarveBaselineOnly(bool baselineOnly) noexcept;

// Where a tracked upload's data meets a texture region (FVram::FindRegionSources).
struct FRegionSource
{
    std::uint32_t SourceCrc = 0;
    std::uint32_t WholePaletteCrc = 0; // CRC-32 of the palette the region's key names; 0 without one
    std::uint32_t UsedPaletteCrc = 0;  // of the entries the upload's data can use
    std::int32_t SourceWidth = 0;      // the upload's size, units
    std::int32_t SourceHeight = 0;
    std::int32_t SourceX = 0; // the overlap's top-left inside the upload, texels of the region's depth
    std::int32_t SourceY = 0; // rows
    std::int32_t RegionX = 0; // the overlap's top-left relative to the region's, texels
    std::int32_t RegionY = 0; // rows
    std::int32_t Width = 0;   // of the overlap, texels
    std::int32_t Height = 0;  // rows
    std::uint8_t Tag = 0;

    friend bool operator==(const FRegionSource&, const FRegionSource&) = default;
};

// One plane of 1,048,576 values, allocated once on a 32-byte boundary and never resized; copies copy the
// values.
template <class T> class TVramPlane
{
  public:
    static constexpr std::size_t Count = VramTexelCount;

    TVramPlane() : Values(Allocate()) { std::memset(Values, 0, Count * sizeof(T)); }
    TVramPlane(const TVramPlane& other) : Values(Allocate())
    {
        std::memcpy(Values, other.Values, Count * sizeof(T));
    }
    TVramPlane& operator=(const TVramPlane& other)
    {
        if (this != &other)
            std::memcpy(Values, other.Values, Count * sizeof(T));
        return *this;
    }
    ~TVramPlane() { ::operator delete (Values, std::align_val_t{Alignment}); }

    T& operator[](std::size_t index) noexcept { return Values[index]; }
    const T& operator[](std::size_t index) const noexcept { return Values[index]; }
    T* Data() noexcept { return Values; }
    const T* Data() const noexcept { return Values; }
    static constexpr std::size_t Size() noexcept { return Count; }
    std::span<T, Count> View() noexcept { return std::span<T, Count>(Values, Count); }
    std::span<const T, Count> View() const noexcept { return std::span<const T, Count>(Values, Count); }
    T* begin() noexcept { return Values; }
    T* end() noexcept { return Values + Count; }
    const T* begin() const noexcept { return Values; }
    const T* end() const noexcept { return Values + Count; }

  private:
    static constexpr std::size_t Alignment = 32;
    static T* Allocate()
    {
        return static_cast<T*>(::operator new (Count * sizeof(T), std::align_val_t{Alignment}));
    }

    T* Values;
};

// One video memory. Used by one thread at a time; copied by value where a mode hands its memory on (a copy
// keeps the identity and the write count). Readers on other threads get copies of the planes.
class FVram
{
  public:
    // Takes the next identity from the process-wide counter. Allocation failure ends the process.
    FVram();

    // Texels, row-major (index = row x 1,024 + column): console colours (bits 0-4 red, 5-9 green, 10-14
    // blue, 15 semi-transparency, 0 transparent) or packed palette indices.
    TVramPlane<std::uint16_t> Texels;
    TVramPlane<std::uint8_t> EdgeFlags; // VramEdge* bits, 0 where the image did not ask for them
    std::uint32_t WriteCount = 0;       // raised once by every write operation
    std::uint32_t Identity = 0;         // 1 for the first memory made in the process, then 2, ...
    // Tile (r, c) covers rows 8r to 8r + 7 and columns 16c to 16c + 15 of the console area; each write
    // there stamps the tiles it touches with the new WriteCount. Rows 512-1023 have no tiles.
    std::array<std::uint32_t, VramTileRows * VramTileColumns> TileWriteNumbers{};
    bool Recording = false;               // set by an owner: every write appends its rectangle below
    std::vector<FVramRect> RecordedRects; // taken whole by the owner
    std::vector<FUploadLogEntry> UploadLog;
    FVramSourceMap SourceMap;
    std::uint8_t DefaultTag = 0; // the source tag of uploads whose image has none

    // Writes the image and records it as the new source of its rectangle.
    void Upload(const FVramImage& image);
    // The console's move-image command: the caller has read the texels at `from` into the image, which is
    // written at its own place; the sources that lay in `from` move along.
    void CopyRect(const FVramImage& image, const FVramRect& from);
    // Writes the image; what lay there is no longer known to come from anywhere.
    void UploadUntracked(const FVramImage& image);
    // Uploads the rectangle's texels, read as little-endian 16-bit values from the bytes at the position;
    // false (nothing written) when they run past the bytes. A width or height below 1 is an empty block.
    bool UploadImageBlock(FByteSpan bytes, std::uint64_t position, const FVramRect& rect);
    // Writes into the port's own area only (rows 512-1023; other rows are skipped, columns wrap).
    void WriteRect(const FVramImage& image);
    // The game read the rectangle out of video memory (the console's store-image command); the caller
    // reads the texels itself.
    void NoteRead(const FVramRect& rect);
    // The image takes the rectangle and its texels, read row by row with columns wrapping at 1,024 and rows
    // at 512 (a width or height below 1 reads nothing).
    void ReadRectInto(const FVramRect& rect, FVramImage& image) const;
    // The console's move-image command within this memory: the rectangle is read into `upload` (as
    // ReadRectInto), which then stands at (x, y) and is written there; the sources that lay in the
    // rectangle move along. Sizes past the memory's 1,024 x 512 copy as the memory's size (the same outcome).
    void CopyRectWithin(const FVramRect& rect, std::int16_t x, std::int16_t y, FVramImage& upload);

    // The latest write number among the tiles the rectangle touches; 0 for an empty rectangle; the current
    // count for a rectangle in the port's area.
    std::uint32_t LastWriteIn(const FVramRect& rect) const noexcept;
    // Bit c of out[r] is set when tile (r, c) was written after the write numbered `after`.
    std::array<std::uint64_t, VramTileRows>& TilesWrittenAfter(std::array<std::uint64_t, VramTileRows>& out,
                                                               std::uint32_t after) const noexcept;
    std::vector<FRegionSource> FindRegionSources(const FTextureRegion& region) const;

    // The palette index (4- and 8-bit pages) or colour (direct pages) of texel u of row v of the page;
    // u may pass 255 for wide regions. Rows follow ReadSampledUnit.
    std::uint16_t ReadPageTexel(const FTexturePage& page, std::uint16_t u, std::int32_t v) const noexcept;
    // The unit at a row and column as the texture samplers see them: a row below 512 wraps into the
    // console area (also a negative one), rows 512-1023 are the port's area, rows from 1,024 on read 0;
    // columns wrap at 1,024.
    std::uint16_t ReadSampledUnit(std::int32_t row, std::int32_t column) const noexcept
    {
        if (row >= VramHeight)
            return 0;
        const std::int32_t wrapped = row < VramConsoleRows ? WrapConsoleRow(row) : row;
        return Texels[static_cast<std::size_t>(wrapped) * VramWidth +
                      static_cast<std::size_t>(WrapVramColumn(column))];
    }

  private:
    // The step shared by Upload, CopyRect and UploadUntracked; false when the image was refused.
    bool Write(const FVramImage& image);
    void CountWrite() noexcept;
    void AgeTileWriteNumbers() noexcept;
    void StampTiles(const FVramRect& rect) noexcept;
    void RemoveOverlappedLogEntries(const FVramRect& rect);
};

} // namespace Varnoth
