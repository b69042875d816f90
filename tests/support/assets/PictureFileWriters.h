#pragma once

// Small BMP and TGA files of a picture, for the pack pictures' readers: BMP of 8 (a palette of the
// picture's colours), 24 and 32 bits, stored from the bottom row up or from the top down, with the
// information headers of 40, 108 or 124 bytes and colour masks or none; TGA true colour of 24 and 32
// bits, raw or run-length, from either origin. The offsets of the header fields are given so that a test
// can make any of them lie.

#include "core/base/Bytes.h"
#include "core/base/RgbaImage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Varnoth::Test
{

// Offsets in a BMP file.
inline constexpr std::size_t BmpPixelOffsetAt = 10;
inline constexpr std::size_t BmpInfoHeaderBytesAt = 14;
inline constexpr std::size_t BmpWidthAt = 18;
inline constexpr std::size_t BmpHeightAt = 22;
inline constexpr std::size_t BmpPlanesAt = 26;
inline constexpr std::size_t BmpBitsAt = 28;
inline constexpr std::size_t BmpCompressionAt = 30;
inline constexpr std::size_t BmpColoursUsedAt = 46;
inline constexpr std::size_t BmpMasksAt = 54;

struct FBmpOptions
{
    std::uint16_t Bits = 24;            // 8, 24 or 32
    bool TopDown = false;               // a negative height
    std::uint32_t InfoHeaderBytes = 40; // 40, 108 or 124
    // 32 bits: the usual masks as BI_BITFIELDS (after a 40-byte header, else inside it).
    bool BitFields = false;
};

// The picture as a BMP. 24 and 8 bits drop the alpha; 8 bits needs at most 256 colours.
FBytes WriteBmp(const FRgbaImage& image, const FBmpOptions& options = {});

// Offsets in a TGA file.
inline constexpr std::size_t TgaIdBytesAt = 0;
inline constexpr std::size_t TgaColourMapTypeAt = 1;
inline constexpr std::size_t TgaImageTypeAt = 2;
inline constexpr std::size_t TgaWidthAt = 12;
inline constexpr std::size_t TgaHeightAt = 14;
inline constexpr std::size_t TgaDepthAt = 16;
inline constexpr std::size_t TgaDescriptorAt = 17;
inline constexpr std::size_t TgaHeaderBytes = 18;

struct FTgaOptions
{
    std::uint8_t Bits = 32; // 24 or 32
    bool RunLength = false; // image type 10 instead of 2
    bool TopDown = false;   // descriptor bit 5
    std::string Id = "";    // the identification field, at most 255 bytes
};

// The picture as a TGA. Run-length packets may run on from one row into the next.
FBytes WriteTga(const FRgbaImage& image, const FTgaOptions& options = {});

// A picture whose pixels differ in every channel, with alphas of 0, 128 and 255.
FRgbaImage MakePicture(std::int32_t width, std::int32_t height);

} // namespace Varnoth::Test
