/*
 * Builds each block as a 2,048-byte header sector followed by its data sectors, all in one stream.
 * The announced sector count and the number of sectors written both default to the number of row
 * counts, and each can be set apart from it. Header bytes that no field covers keep the filler
 * 0xEE.
 */
#include "tests/support/graphics/VramStreamWriter.h"

namespace Varnoth::Test
{

FBytes WriteVramStream(const std::vector<FVramStreamBlock>& blocks)
{
    FBytes stream;
    for (const FVramStreamBlock& block : blocks)
    {
        FBytes header(2048, 0xEE);
        StoreU32Le(&header[0], block.Kind);
        StoreU16Le(&header[4], block.XBase);
        StoreU16Le(&header[6], block.YBase);
        StoreU16Le(&header[8], block.XOffset);
        StoreU16Le(&header[10], block.YOffset);
        StoreU16Le(&header[12], block.Width);
        StoreU32Le(&header[20], static_cast<std::uint32_t>(block.BlockCount));
        StoreU32Le(&header[24], static_cast<std::uint32_t>(block.SectorCount.value_or(
                                    static_cast<std::int32_t>(block.Rows.size()))));
        // The first 1,010 row counts fit behind the 28 bytes; later ones are left out.
        for (std::size_t i = 0; i < block.Rows.size() && 28 + 2 * i + 2 <= 2048; ++i)
            StoreU16Le(&header[28 + 2 * i], static_cast<std::uint16_t>(block.Rows[i]));
        stream.insert(stream.end(), header.begin(), header.end());
        const std::size_t written = block.DataSectorsWritten.value_or(block.Rows.size());
        for (std::size_t s = 0; s < written; ++s)
        {
            FBytes data(2048, 0xDD);
            // The numbering starts again in each block: texel 5 of its second data sector is
            // 0x2005.
            for (std::size_t k = 0; k < 1024; ++k)
                StoreU16Le(&data[2 * k], VramStreamTexel(s, k));
            stream.insert(stream.end(), data.begin(), data.end());
        }
    }
    return stream;
}

} // namespace Varnoth::Test
