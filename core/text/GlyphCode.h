#pragma once

// A glyph of the message font, named as the message bytes name it: a lead byte (0 for a one-byte glyph,
// 0xFE or 0xFF for a two-byte one) and the code byte.
//
// Two layouts hold a glyph code as one 16-bit value, and each reader keeps to its own:
//   - the text codec's measures and width maps put the lead byte high: a one-byte glyph c is c, the
//     two-byte glyph FE 2A is 0xFE2A (CodecValue);
//   - the font's lookups put the lead byte low and the code byte high: a one-byte glyph c is 256 x c,
//     FE 2A is 0x2AFE (FontValue).
// Convert through this type, never by hand.

#include <cstdint>
#include <functional>

namespace Varnoth
{

struct FGlyphCode
{
    std::uint8_t Lead = 0; // 0 for a one-byte glyph
    std::uint8_t Code = 0;

    static constexpr FGlyphCode OneByte(std::uint8_t code) noexcept { return {0, code}; }

    constexpr bool IsTwoByte() const noexcept { return Lead != 0; }

    // Lead byte high: the order of the message bytes read as one big-endian number.
    constexpr std::uint16_t CodecValue() const noexcept
    {
        return static_cast<std::uint16_t>((Lead << 8) | Code);
    }
    static constexpr FGlyphCode FromCodecValue(std::uint16_t value) noexcept
    {
        return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    }

    // Lead byte low, code byte high.
    constexpr std::uint16_t FontValue() const noexcept
    {
        return static_cast<std::uint16_t>((Code << 8) | Lead);
    }
    static constexpr FGlyphCode FromFontValue(std::uint16_t value) noexcept
    {
        return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    }

    friend constexpr bool operator==(FGlyphCode, FGlyphCode) = default;
};

} // namespace Varnoth

template <> struct std::hash<Varnoth::FGlyphCode>
{
    std::size_t operator()(Varnoth::FGlyphCode code) const noexcept { return code.CodecValue(); }
};
