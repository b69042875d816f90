// Feeds arbitrary bytes to the CHD "flac" hunk codec. The first byte picks the hunk size; the rest is
// the hunk's packed bytes. One decoder serves every input, as one serves every hunk of an image, so a
// failed hunk must leave it ready for the next. The codec must fill the hunk exactly or fail.

#include "core/disc/ChdCodecs.h"
#include "core/disc/ChdImage.h"

#include <cstddef>
#include <cstdint>

using namespace Varnoth;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static FChdHunkDecoder decoder;
    // 4 to 1,024 bytes in steps of 4, or 2,048 to 65,536 in steps of 2,048.
    const std::size_t hunkSize =
        data[0] < 128 ? 4 * (1 + std::size_t{data[0]} * 2) : 2048 * (1 + data[0] % 32);
    FBytes hunk(hunkSize);
    Chd::FImage::DecodeHunk(decoder, ChdCodecFlac, FByteSpan(data + 1, size - 1), hunk);
    return 0;
}
