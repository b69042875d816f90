#pragma once

// The picture files of texture packs: PNG (through the PNG layer), JPEG (through libjpeg), and BMP and TGA
// by readers of our own. Every reader first reads the size the header states, so that a caller can refuse
// a picture before any pixel memory is taken, then decodes to 8-bit RGBA. A file is never trusted: every
// read is bounded by the bytes there are, and a size whose pixels would not fit the caller's budget is
// refused before decoding.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/base/RgbaImage.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

enum class EPackPictureFormat : std::uint8_t
{
    Png,
    Jpeg,
    Bmp,
    Tga,
};

// The format told from the bytes: PNG and JPEG by their signatures, BMP by "BM", and TGA by a header of
// an uncompressed or run-length true-colour or colour-mapped picture; none for anything else.
std::optional<EPackPictureFormat> DetectPackPictureFormat(FByteSpan bytes);

struct FPictureSize
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    friend bool operator==(const FPictureSize&, const FPictureSize&) = default;
};

// The size the header states (width and height at least 1), or why the bytes are no picture of the format.
TResult<FPictureSize> ReadPackPictureSize(FByteSpan bytes, EPackPictureFormat format);

// The picture as 8-bit RGBA, refused when its stated size has more pixels than maxPixels (counted in 64
// bits). A grey JPEG is refused.
TResult<FRgbaImage> DecodePackPictureBytes(FByteSpan bytes, EPackPictureFormat format,
                                           std::uint64_t maxPixels);

// The BMP and TGA readers alone (they give RGBA: red and blue in their places).
TResult<FRgbaImage> DecodeBmp(FByteSpan bytes, std::uint64_t maxPixels);
TResult<FRgbaImage> DecodeTga(FByteSpan bytes, std::uint64_t maxPixels);

} // namespace Varnoth
