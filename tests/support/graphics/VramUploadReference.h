#pragma once

// The video memory's writes in their plain form, as they stood before the fast paths, kept as the
// reference those paths are checked against: every texel, edge flag, tile number, log entry, recorded
// rectangle, source-map piece and read record must come out as FVram's. Texels are copied row by row with
// a memcpy and a memset per run, the source map looks through its packed rectangles one at a time, and
// the CRC and statistics of an upload take its texels byte by byte.

#include "core/formats/TimImage.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace Varnoth::VramReference
{

class FPlainSourceMap
{
  public:
    std::deque<FVramSourcePiece> Pieces;
    std::vector<FVramReadRecord> Reads;

    void AddUpload(const FVramImage& image, std::span<const std::uint16_t> texels, std::uint8_t tag);
    void CopyPieces(const FVramRect& from, std::int32_t dx, std::int32_t dy);
    void Forget(const FVramRect& rect);
    void NoteRead(const FVramRect& rect, std::uint32_t crc);
    void Carve(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void Place(FVramSourcePiece piece);

  private:
    std::int32_t ReachRight = 0;
    std::int32_t ReachBottom = 0;
    std::vector<FVramRect> PieceRects;
};

// The CRC and the texels' statistics, a byte at a time.
FVramSourceInfo MakePlainSourceInfo(const FVramRect& rect, std::span<const std::uint16_t> texels) noexcept;

// The writing side of FVram, with the same public state.
class FPlainVram
{
  public:
    TVramPlane<std::uint16_t> Texels;
    TVramPlane<std::uint8_t> EdgeFlags;
    std::uint32_t WriteCount = 0;
    std::array<std::uint32_t, VramTileRows * VramTileColumns> TileWriteNumbers{};
    bool Recording = false;
    std::vector<FVramRect> RecordedRects;
    std::vector<FUploadLogEntry> UploadLog;
    FPlainSourceMap SourceMap;
    std::uint8_t DefaultTag = 0;

    void Upload(const FVramImage& image);
    void CopyRect(const FVramImage& image, const FVramRect& from);
    void UploadUntracked(const FVramImage& image);
    bool UploadImageBlock(FByteSpan bytes, std::uint64_t position, const FVramRect& rect);
    void WriteRect(const FVramImage& image);
    void NoteRead(const FVramRect& rect);
    void ReadRectInto(const FVramRect& rect, FVramImage& image) const;
    void CopyRectWithin(const FVramRect& rect, std::int16_t x, std::int16_t y, FVramImage& upload);

  private:
    bool Write(const FVramImage& image);
    void CountWrite() noexcept;
    void AgeTileWriteNumbers() noexcept;
    void StampTiles(const FVramRect& rect) noexcept;
    void RemoveOverlappedLogEntries(const FVramRect& rect);
};

} // namespace Varnoth::VramReference
