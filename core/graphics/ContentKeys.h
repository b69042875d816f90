#pragma once

// Names of textures by their content rather than by where they happen to lie. The 64-bit content key of
// a region is a SHA-1 over the region's texels and the palette colours they use; the texture catalogue
// and the texture dump name textures by it. Replacement pictures of a texture pack are filed under a pair
// of CRC-32 values (an upload's CRC and a palette's), written as "<hex>-<hex>".

#include "core/base/Checksums.h"
#include "core/graphics/TextureKey.h"
#include "core/graphics/TextureRegion.h"
#include "core/graphics/Vram.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace Varnoth
{

struct FRegionHash
{
    FSha1Digest Digest{};
    std::array<std::uint64_t, 4> Used{}; // the palette indices the texels use, bit i % 64 of word i / 64

    bool Uses(std::uint8_t index) const noexcept { return (Used[index / 64] >> (index % 64)) & 1; }
};

// SHA-1 over the colour depth, the box's width and height (each low byte first), then the box's texels
// row by row: palette indices as one byte each (noted in the used set), direct colours as two bytes.
FRegionHash HashTextureRegion(const FVram& vram, const FTextureRegion& region);

// The content key: without a palette, the first 8 digest bytes (big-endian); with one, the first 8 bytes
// of a SHA-1 over the digest and, for each used index in rising order, the index and its colour (low byte
// first), with the two lowest bits of each channel set in any colour but 0, so that colours differing
// only there give the same key.
std::uint64_t HashTextureWithPalette(const FRegionHash& hash, std::span<const std::uint16_t> palette);

// The content key with the palette the key names in video memory.
std::uint64_t FinishRegionHashWithVramPalette(const FVram& vram, TextureKey key, const FRegionHash& hash);
std::uint64_t HashTextureRegionKey(const FVram& vram, const FTextureRegion& region);

// The two numbers of a replacement picture's name: 1 to 8 hex digits, the first "-", 1 to 8 hex digits.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseTextureNameHash(std::string_view text) noexcept;

} // namespace Varnoth
