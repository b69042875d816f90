#pragma once

// The shared body of the CHD hunk-codec fuzz targets. The first byte picks the hunk size; the rest is
// the hunk's packed bytes. One decoder serves every input, as one serves every hunk of an image, so a
// failed hunk must leave it ready for the next. The codec must fill the hunk exactly or fail.

#include "core/chd/ChdCodecs.h"
#include "core/chd/ChdImage.h"

#include <cstddef>
#include <cstdint>

namespace Varnoth
{

enum class EFuzzHunkSizes
{
    // 4 to 1,024 bytes in steps of 4, or 2,048 to 65,536 in steps of 2,048.
    Plain,
    // 1 to 32 CD frames: hunks under and over 65,536 bytes take length fields of 2 and 3 bytes.
    CdFrames,
};

inline int FuzzChdCodec(std::uint32_t codec, EFuzzHunkSizes sizes, const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static FChdHunkDecoder decoder;
    const std::size_t hunkSize =
        sizes == EFuzzHunkSizes::CdFrames
            ? (1 + data[0] % 32) * ChdCdFrameBytes
            : (data[0] < 128 ? 4 * (1 + std::size_t{data[0]} * 2) : 2048 * (1 + data[0] % 32));
    FBytes hunk(hunkSize);
    Chd::FImage::DecodeHunk(decoder, codec, FByteSpan(data + 1, size - 1), hunk);
    return 0;
}

} // namespace Varnoth
