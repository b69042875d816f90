// Feeds arbitrary streams to the VRAM stream reader and uploads what it gives into a video memory:
// neither may crash, read out of bounds or allocate without a bound.
//
// Random bytes almost never form a header sector, so the input is spread over sectors: every 48 input
// bytes become the first bytes of one 2,048-byte sector, and a sector whose first byte is odd is marked as
// a header (kind 0x1200). The fuzzer thus steers every header field and the first rows of data.

#include "core/base/Bytes.h"
#include "core/graphics/Vram.h"
#include "core/graphics/VramStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t ChunkBytes = 48;
    const std::size_t sectors = std::min<std::size_t>((size + ChunkBytes - 1) / ChunkBytes, 64);
    FBytes stream(sectors * VramStreamSectorSize, 0);
    for (std::size_t s = 0; s < sectors; ++s)
    {
        const std::size_t take = std::min(ChunkBytes, size - s * ChunkBytes);
        std::uint8_t* sector = stream.data() + s * VramStreamSectorSize;
        std::copy_n(data + s * ChunkBytes, take, sector);
        if (sector[0] & 1)
            StoreU32Le(sector, 0x1200);
    }
    const auto images = LoadVramStream(stream);
    if (!images)
        return 0;
    static auto vram = std::make_unique<FVram>();
    for (const FVramImage& image : *images)
        vram->Upload(image);
    return 0;
}
