#pragma once

// VRAM streams built sector by sector for tests: each block a header sector (its kind, place, width, block
// count, data-sector count and row counts) and its data sectors, whose texels name their sector and index.
// Fields that a broken stream gets wrong can be written as given.

#include "core/base/Bytes.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth::Test
{

struct FVramStreamBlock
{
    std::uint32_t Kind = 0x1200;
    std::uint16_t XBase = 0, YBase = 0, XOffset = 0, YOffset = 0;
    std::uint16_t Width = 16;
    std::int32_t BlockCount = 1;
    std::vector<std::int16_t> Rows = {};                    // one row count a data sector
    std::optional<std::int32_t> SectorCount = std::nullopt; // N when it is not the number of row counts
    std::optional<std::size_t> DataSectorsWritten =
        std::nullopt; // when fewer data sectors follow than announced
};

// The texel at index k of the data sector `sector` of a block.
constexpr std::uint16_t VramStreamTexel(std::size_t sector, std::size_t k) noexcept
{
    return static_cast<std::uint16_t>(0x1000 * (sector + 1) + k);
}

// A stream of the blocks, each a header sector and its data sectors.
FBytes WriteVramStream(const std::vector<FVramStreamBlock>& blocks);

} // namespace Varnoth::Test
