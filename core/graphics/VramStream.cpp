/*
 * Turns a run of fixed-size sectors into pictures with target positions, walking the input once
 * from front to back. A block's header sector supplies the width, the start position and one row
 * count per data sector; a data sector that holds rows becomes a picture of its own, and the
 * running y puts it below the one before. An unknown kind or the end of the input stops the walk
 * and keeps the pictures read, while impossible header values give an error instead.
 */
#include "core/graphics/VramStream.h"

namespace Varnoth
{
namespace
{

// Header sector fields.
constexpr std::size_t KindOffset = 0;
constexpr std::size_t XBaseOffset = 4;
constexpr std::size_t YBaseOffset = 6;
constexpr std::size_t XOffsetOffset = 8;
constexpr std::size_t YOffsetOffset = 10;
constexpr std::size_t WidthOffset = 12;
constexpr std::size_t BlockCountOffset = 20;
constexpr std::size_t SectorCountOffset = 24;
constexpr std::size_t RowCountsOffset = 28;

constexpr std::uint32_t HeaderKind = 0x1200;
constexpr std::uint32_t HeaderKindAlternate = 0x1201;
// So many row counts fit in the header sector after its fixed fields.
constexpr std::int32_t MaxDataSectors =
    static_cast<std::int32_t>((VramStreamSectorSize - RowCountsOffset) / 2);

} // namespace

TResult<std::vector<FVramImage>> LoadVramStream(FByteSpan bytes)
{
    std::vector<FVramImage> images;
    // Integer division drops a partial sector at the end, so an index below this count stands for
    // a whole sector inside the input.
    const std::size_t sectors = bytes.size() / VramStreamSectorSize;
    const auto sectorAt = [&](std::size_t index) { return bytes.data() + index * VramStreamSectorSize; };

    std::size_t sector = 0;
    bool haveBlockCount = false;
    std::int32_t blocksLeft = 0;
    while (sector < sectors)
    {
        const std::uint8_t* header = sectorAt(sector);
        const std::uint32_t kind = LoadU32Le(header + KindOffset);
        if (kind != HeaderKind && kind != HeaderKindAlternate)
            break;
        ++sector;
        const std::int32_t dataSectors = LoadI32Le(header + SectorCountOffset);
        if (dataSectors == 0)
            continue; // an empty header is not a block
        if (!haveBlockCount)
        {
            // Only the first non-empty header sets the count. With 3, it falls to 2 and then 1
            // after the first two blocks, and the check after the third ends the walk.
            blocksLeft = LoadI32Le(header + BlockCountOffset);
            haveBlockCount = true;
        }
        const std::int16_t width = LoadI16Le(header + WidthOffset);
        if (width < 1 || width > 1024)
            return MakeError("VRAM stream block is ", width, " units wide");
        if (dataSectors < 0 || dataSectors > MaxDataSectors)
            return FError("VRAM stream block's row counts do not fit in its header");
        const std::uint16_t x =
            static_cast<std::uint16_t>(LoadU16Le(header + XBaseOffset) + LoadU16Le(header + XOffsetOffset));
        std::uint16_t y =
            static_cast<std::uint16_t>(LoadU16Le(header + YBaseOffset) + LoadU16Le(header + YOffsetOffset));

        for (std::int32_t i = 0; i < dataSectors; ++i)
        {
            if (sector >= sectors)
                return images;
            const std::int16_t rows = LoadI16Le(header + RowCountsOffset + 2 * static_cast<std::size_t>(i));
            // Also keeps the copy below inside the sector: at width 64 a row takes 128 bytes, so
            // 16 rows just fill it and 17 fail.
            if (rows < 0 || std::int64_t{rows} * width * 2 > static_cast<std::int64_t>(VramStreamSectorSize))
                return MakeError("VRAM stream sector holds ", rows, " rows of ", width, " units");
            if (rows > 0)
            {
                const std::uint8_t* data = sectorAt(sector);
                FVramImage image;
                image.X = x;
                image.Y = y;
                image.Width = width;
                image.Height = rows;
                image.Units.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(width));
                for (std::size_t k = 0; k < image.Units.size(); ++k)
                    image.Units[k] = LoadU16Le(data + 2 * k);
                images.push_back(std::move(image));
            }
            y = static_cast<std::uint16_t>(y + rows);
            // A sector with 0 rows adds no picture but is still consumed, which keeps row counts
            // and sectors in step.
            ++sector;
        }
        if (blocksLeft <= 1)
            break; // the last block announced, or a count of 0 or less
        --blocksLeft;
    }
    return images;
}

} // namespace Varnoth
