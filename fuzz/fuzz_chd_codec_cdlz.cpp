// Feeds arbitrary bytes to the CHD "cdlz" hunk codec. The first byte picks the hunk size; the rest is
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
    // 1 to 32 CD frames: hunks under and over 65,536 bytes take length fields of 2 and 3 bytes.
    const std::size_t hunkSize = (1 + data[0] % 32) * ChdCdFrameBytes;
    FBytes hunk(hunkSize);
    Chd::FImage::DecodeHunk(decoder, ChdCodecCdLzma, FByteSpan(data + 1, size - 1), hunk);
    return 0;
}
