#pragma once

// PNG files in and out, through libpng: the one place where pictures that players make (the font sheet,
// and later texture packs) are read, and where exported pictures are written.
//
// Any PNG is read as 8-bit RGBA: palette pictures, grey with or without alpha, 1-, 2- and 4-bit samples,
// 16-bit samples (scaled to 8 bits), interlaced pictures, and a tRNS key or palette alpha made into the
// alpha channel. The header's size is checked against the caller's limits before any pixel memory is
// taken. libpng reports its errors by a long jump; that jump stays inside this layer's C-style frames,
// which own nothing, and the error comes back as a text.

#include "core/base/Bytes.h"
#include "core/base/Result.h"
#include "core/base/RgbaImage.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <utility>

namespace Varnoth
{

// The largest picture a reader accepts. A file whose header states more is refused before its pixels
// are read or their memory is taken.
struct FPngLimits
{
    std::uint32_t MaxWidth = 0;
    std::uint32_t MaxHeight = 0;
    // For files: a larger file is refused without being read.
    std::uint64_t MaxFileBytes = std::uint64_t{64} << 20;
};

// The picture of a PNG file's bytes. Errors: "the picture is not a PNG", "the PNG is W x H pixels, more
// than the W x H it may be", "the PNG is damaged: " + libpng's text (a cut file, a broken chunk, image
// data past the picture's stated size, ...).
TResult<FRgbaImage> DecodePng(FByteSpan bytes, const FPngLimits& limits);

// The width and height that a PNG's header chunk states, read without decoding anything. Errors: "the
// picture is not a PNG" (no signature), "the PNG has no header chunk" (the first chunk is not a whole
// IHDR), "the PNG's header states a size of W x H pixels" (a side of 0 or past 2^31 - 1).
TResult<std::pair<std::uint32_t, std::uint32_t>> ReadPngSize(FByteSpan bytes);

// A PNG file of the picture (8-bit RGBA, not interlaced). Errors: "a picture of W x H pixels with N
// bytes cannot be written as a PNG" when the sizes do not agree, or libpng's text.
TResult<FBytes> EncodePng(const FRgbaImage& image);
TResult<FBytes> EncodePng(std::span<const std::uint8_t> rgba, std::int32_t width, std::int32_t height);

// The same for files. Reading: "cannot read the picture " + path + ": " + the cause, also for a file
// that is missing or larger than the limit. Writing makes the folders above the file and goes through a
// ".new" file that replaces the old one only when it is complete; its errors begin "cannot write the
// picture " + path + ": ".
TResult<FRgbaImage> ReadPngFile(const std::filesystem::path& path, const FPngLimits& limits);
FOptionalError WritePngFile(const std::filesystem::path& path, const FRgbaImage& image);

} // namespace Varnoth
