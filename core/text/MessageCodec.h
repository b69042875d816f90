#pragma once

// The byte codes of a message and their text form.
//
// Bytes, read from the first on:
//   00             end of the message
//   01             new line
//   02             new page (an 01 right after it belongs to the page break)
//   03             a wait inside the page ("more")
//   04 to 0E       passed through, no width
//   0F i [args]    a control; for i 0 to 15 its argument bytes follow (MessageControls), from 16 none
//   10 to FD       a one-byte glyph
//   FE xx, FF xx   a two-byte glyph
//
// The text form is UTF-8: characters of the character map stand for their glyphs, a line feed for 01,
// and every other code is written in braces: {page}, {more}, {Circle}, {Square}, {Triangle}, {Cross},
// {box} (FF FF), a control by name with its arguments in hexadecimal ({wait 1E}, {table 01 02}), {x1F}
// for a control from 16 on, {05} for one byte and {FE2A} for a two-byte glyph. Text written here uses
// upper-case hexadecimal; the reader takes either case.
//
// Decoding never fails and every walk stops at the end of its span, so a message without its end byte
// is safe to read. Decoding and encoding again gives back the message as MeasureEncodedText cuts it (with
// an end byte added when the span had none).
//
// Window measures count a narrow glyph 2 and a wide one 3 (the units of a table's window widths); a
// width map keys its glyphs with the lead byte high (FGlyphCode::CodecValue).

#include "core/base/Bytes.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MessageTable.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint8_t MessageEndByte = 0x00;
inline constexpr std::uint8_t MessageNewLine = 0x01;
inline constexpr std::uint8_t MessageNewPage = 0x02;
inline constexpr std::uint8_t MessageMore = 0x03;
inline constexpr std::uint8_t MessageControlByte = 0x0F;
inline constexpr std::uint8_t FirstOneByteGlyph = 0x10;
inline constexpr std::uint8_t LastOneByteGlyph = 0xFD;
// Controls below this index take argument bytes; from it on none.
inline constexpr std::uint8_t FirstBareControl = 16;

struct FMessageControl
{
    std::string_view Name;
    std::uint8_t ArgumentCount = 0;
};

// The controls 0 to 15 by index.
std::span<const FMessageControl, FirstBareControl> MessageControls() noexcept;

// Glyph widths by code, lead byte high.
using FGlyphWidthMap = std::unordered_map<std::uint16_t, int>;

// 2 for a glyph code up to 0x60, 3 above (so every two-byte glyph is 3).
constexpr int DefaultGlyphWidth(std::uint16_t codecValue) noexcept
{
    return codecValue <= 0x60 ? 2 : 3;
}

// What a message needs of its window: the line count of its longest page and its widest line.
struct FMessageWindowNeed
{
    std::uint32_t Lines = 1;
    std::uint32_t Widest = 0;

    // Lines in the high 32 bits, widest line in the low 32 bits.
    constexpr std::uint64_t Packed() const noexcept { return (std::uint64_t{Lines} << 32) | Widest; }
    static constexpr FMessageWindowNeed Unpack(std::uint64_t packed) noexcept
    {
        return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
    }

    friend bool operator==(const FMessageWindowNeed&, const FMessageWindowNeed&) = default;
};

// The encoded message with its end byte, by the ASCII character map; none when the text cannot be
// encoded (a character without a glyph, malformed UTF-8, an unclosed brace or a brace that is no code).
std::optional<FBytes> EncodeMessageText(std::string_view text);
std::optional<FBytes> EncodeMessageTextWith(std::string_view text, const FGlyphCharacterMap& map);

// The text form of a message, up to its end byte or the end of the span.
std::string DecodeMessageText(FByteSpan message);
std::string DecodeMessageTextWith(FByteSpan message, const FGlyphCharacterMap& map);

// Appends the bytes of the code written inside one pair of braces; false (the output unchanged) when
// the text is no code.
bool EncodeTextCode(std::string_view inner, FBytes& out);

// "{name 1E 02}" and "{FE2A}": the two writers of braced codes.
void AppendControlCodeText(std::string& out, std::string_view name, FByteSpan arguments);
void AppendHexCodeText(std::string& out, FByteSpan bytes);

// How much of a span a message takes, and whether its end byte lies inside the span.
struct FEncodedTextExtent
{
    std::size_t Length = 0;
    bool HasEndByte = false;
};
FEncodedTextExtent MeasureEncodedTextExtent(FByteSpan message) noexcept;

// The message's length up to and including its end byte, at most the span's length.
std::size_t MeasureEncodedText(FByteSpan message) noexcept;

// The window a message needs, by the default widths or by a width map.
FMessageWindowNeed MeasureMessageWindow(FByteSpan message) noexcept;
FMessageWindowNeed MeasureMessageWindowWith(FByteSpan message, const FGlyphWidthMap& widths) noexcept;

// The encoded text with the window its default widths need; none when encoding fails or the window
// would be wider or have more lines than 255.
std::optional<FEncodedMessage> EncodeMessageWithSize(std::string_view text);

// Pages first to last (from 1) with an end byte; none when the message has fewer than `first` pages.
std::optional<FBytes> ExtractMessagePages(FByteSpan message, std::int32_t first, std::int32_t last);

// Two messages as consecutive pages of one.
FBytes JoinMessagePages(FByteSpan a, FByteSpan b);

// The glyphs of a message in order (lead byte high), layout codes and controls left out.
std::vector<std::uint16_t> ListMessageGlyphCodes(FByteSpan message);

} // namespace Varnoth
