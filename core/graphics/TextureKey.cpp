/*
 * Converts between the console's texture words, the packed TextureKey and the page and CLUT
 * structs, by shifts and masks alone. The extended decoders differ from the plain ones only in the
 * row bits they accept. Encoding drops the blend mode, so a page decoded from a key has blend mode
 * 0.
 */
#include "core/graphics/TextureKey.h"

namespace Varnoth
{
namespace
{

std::uint8_t DepthOfBits(std::uint32_t bits) noexcept
{
    return bits >= 2 ? ColourDepthDirect : static_cast<std::uint8_t>(bits);
}

} // namespace

FTexturePage DecodeTexpageWord(std::uint16_t word) noexcept
{
    FTexturePage page;
    page.X = (word & 0xF) * 64;
    page.Y = ((word >> 4) & 1) * 256;
    page.BlendMode = static_cast<std::uint8_t>((word >> 5) & 3);
    page.ColourDepth = DepthOfBits((word >> 7) & 3u);
    return page;
}

FTexturePage DecodeTexpageWordExtended(std::uint16_t word) noexcept
{
    FTexturePage page = DecodeTexpageWord(word);
    // Bit 11 comes on top of bit 4: word 0x0810 gives row 256 + 512 = 768.
    page.Y += ((word >> 11) & 1) * 512;
    return page;
}

FClutPosition DecodeClutWord(std::uint16_t word) noexcept
{
    return {(word & 0x3F) * 16, (word >> 6) & 0x1FF};
}

FClutPosition DecodeClutWordExtended(std::uint16_t word) noexcept
{
    return {(word & 0x3F) * 16, word >> 6};
}

TextureKey EncodeTextureKey(const FTexturePage& page, const FClutPosition& clut) noexcept
{
    const auto bits = [](std::int32_t value, std::uint32_t mask)
    { return static_cast<std::uint32_t>(value) & mask; };
    // Page (320, 256) at depth 1 with CLUT (32, 480) packs to 0x780235. Values out of range are
    // masked, not refused: page X -64 becomes -1, then 15.
    TextureKey key = bits(page.X / 64, 0xF);
    key |= bits(page.Y / 256, 1) << 4;
    key |= bits(page.ColourDepth, 3) << 5;
    key |= (page.Y >= 512 ? 1u : 0u) << 7;
    key |= bits(clut.X / 16, 0x3F) << 8;
    key |= bits(clut.Y, 0x3FF) << 14;
    return key;
}

FTexturePage DecodeTextureKeyPage(TextureKey key) noexcept
{
    FTexturePage page;
    page.X = static_cast<std::int32_t>(key & 0xF) * 64;
    // Row 768 was stored as bit 4 = 1 and bit 7 = 1, and returns as (1 + 2) * 256.
    page.Y = static_cast<std::int32_t>(((key >> 4) & 1) + 2 * ((key >> 7) & 1)) * 256;
    page.ColourDepth = DepthOfBits((key >> 5) & 3);
    page.BlendMode = 0;
    return page;
}

FClutPosition DecodeTextureKeyClut(TextureKey key) noexcept
{
    return {static_cast<std::int32_t>((key >> 8) & 0x3F) * 16,
            static_cast<std::int32_t>((key >> 14) & 0x3FF)};
}

} // namespace Varnoth
