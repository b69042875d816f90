/*
 * Derives 64-bit keys from what a texture looks like, and parses the hash pairs in replacement
 * picture names. Hashing runs in two stages: the first digests a region's texels and notes the
 * palette indices they use, the second mixes in the colours of just those indices. One region hash
 * can therefore be finished with several palettes without reading the texels again.
 */
#include "core/graphics/ContentKeys.h"

#include "core/graphics/TextureWindow.h"

#include <vector>

namespace Varnoth
{
namespace
{

// Colours that differ only in the two lowest bits of a channel name the same texture.
constexpr std::uint16_t ColourKeyBits = 0x0C63;

// At most eight digits are accepted, so the shifts cannot push a digit out of 32 bits. An empty
// text is refused rather than read as 0.
std::optional<std::uint32_t> ParseHex32(std::string_view text) noexcept
{
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text)
    {
        std::uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return value;
}

} // namespace

FRegionHash HashTextureRegion(const FVram& vram, const FTextureRegion& region)
{
    const FTexturePage page = DecodeTextureKeyPage(region.Key);
    const bool wide = region.WideWidth != 0;
    // A non-zero WideWidth means that the wide box replaces all four values of the ordinary one.
    const std::int32_t u0 = wide ? region.WideX : region.U;
    const std::int32_t v0 = wide ? region.WideY : region.V;
    const std::uint16_t w = wide ? region.WideWidth : region.Width;
    const std::uint16_t h = wide ? region.WideHeight : region.Height;
    const bool direct = page.ColourDepth == ColourDepthDirect;

    FRegionHash hash;
    FSha1 sha;
    // The size is hashed first, so that a 2 by 8 and a 4 by 4 box with the same run of texels get
    // different digests.
    const std::uint8_t head[5] = {page.ColourDepth, static_cast<std::uint8_t>(w & 0xFF),
                                  static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(h & 0xFF),
                                  static_cast<std::uint8_t>(h >> 8)};
    sha.Update(head);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * (direct ? 2 : 1));
    for (std::int32_t i = v0; i < v0 + h; ++i)
    {
        std::uint8_t* out = row.data();
        for (std::int32_t k = u0; k < u0 + w; ++k)
        {
            const std::uint16_t texel = vram.ReadPageTexel(page, static_cast<std::uint16_t>(k), i);
            if (direct)
            {
                *out++ = static_cast<std::uint8_t>(texel & 0xFF);
                *out++ = static_cast<std::uint8_t>(texel >> 8);
            }
            else
            {
                const std::uint8_t index = static_cast<std::uint8_t>(texel);
                // Index 70 sets bit 6 of word 1.
                hash.Used[index / 64] |= std::uint64_t{1} << (index % 64);
                *out++ = index;
            }
        }
        sha.Update(row);
    }
    hash.Digest = sha.Finish();
    return hash;
}

std::uint64_t HashTextureWithPalette(const FRegionHash& hash, std::span<const std::uint16_t> palette)
{
    // With no palette the texel digest alone is the key; the second SHA-1 is not run.
    if (palette.empty())
        return ReadU64Be(hash.Digest.data());
    FSha1 sha;
    sha.Update(hash.Digest);
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        if (!hash.Uses(static_cast<std::uint8_t>(i)))
            continue;
        // An index past the end of a short palette counts as colour 0. Colour 0 itself is left as
        // it is, since setting the key bits would make it equal to 0x0001, which becomes 0x0C63.
        std::uint16_t colour = i < palette.size() ? palette[i] : 0;
        if (colour != 0)
            colour |= ColourKeyBits;
        const std::uint8_t entry[3] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(colour & 0xFF),
                                       static_cast<std::uint8_t>(colour >> 8)};
        sha.Update(entry);
    }
    const FSha1Digest digest = sha.Finish();
    return ReadU64Be(digest.data());
}

std::uint64_t FinishRegionHashWithVramPalette(const FVram& vram, TextureKey key, const FRegionHash& hash)
{
    // The buffer has room for a full 256-colour palette and lives until the hash is finished.
    std::array<std::uint16_t, 256> buffer{};
    return HashTextureWithPalette(hash, ReadKeyClut(vram, key, buffer));
}

std::uint64_t HashTextureRegionKey(const FVram& vram, const FTextureRegion& region)
{
    return FinishRegionHashWithVramPalette(vram, region.Key, HashTextureRegion(vram, region));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseTextureNameHash(std::string_view text) noexcept
{
    // The split is at the first dash. A second one lands in the right half and fails there as a
    // non-digit, and a missing half fails as empty.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint32_t> first = ParseHex32(text.substr(0, dash));
    const std::optional<std::uint32_t> second = ParseHex32(text.substr(dash + 1));
    if (!first || !second)
        return std::nullopt;
    return std::pair{*first, *second};
}

} // namespace Varnoth
