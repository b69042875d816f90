/*
 * Looks at the first bytes of the file for a byte-order mark, strips it and returns the rest as
 * UTF-8. UTF-16 passes through Utf16ToUtf8, which joins surrogate pairs into one code point and
 * hands each code point to AppendUtf8; everything else is copied without validation.
 */
#include "core/settings/SettingsFileBytes.h"

namespace Varnoth
{
namespace
{

constexpr char32_t ReplacementCharacter = 0xFFFD;

// The ranges give one to four bytes: U+20AC is below 0x10000 and becomes E2 82 AC. Surrogates must
// not come here, as they would be encoded like any other three-byte value.
void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80)
        text.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        text.push_back(static_cast<char>(0xC0 | (c >> 6)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        text.push_back(static_cast<char>(0xE0 | (c >> 12)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        text.push_back(static_cast<char>(0xF0 | (c >> 18)));
        text.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr bool IsHighSurrogate(char32_t unit) noexcept
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t unit) noexcept
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::string Utf16ToUtf8(FByteSpan bytes, bool bigEndian)
{
    const std::size_t units = bytes.size() / 2; // an odd last byte is no unit
    const auto unitAt = [&](std::size_t index) -> char32_t
    {
        const std::uint8_t first = bytes[index * 2];
        const std::uint8_t second = bytes[index * 2 + 1];
        return bigEndian ? (char32_t{first} << 8 | second) : (char32_t{second} << 8 | first);
    };
    std::string text;
    // One unit needs at most three bytes and a pair four for its two units, so the text never
    // outgrows this.
    text.reserve(units * 3);
    for (std::size_t index = 0; index < units; ++index)
    {
        const char32_t unit = unitAt(index);
        if (IsHighSurrogate(unit) && index + 1 < units && IsLowSurrogate(unitAt(index + 1)))
        {
            // The increment takes the low half too, so the loop does not meet it again. D83D DE00
            // gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t low = unitAt(++index);
            AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        }
        else if (IsHighSurrogate(unit) || IsLowSurrogate(unit))
            AppendUtf8(text, ReplacementCharacter);
        else
            AppendUtf8(text, unit);
    }
    return text;
}

} // namespace

std::string DecodeSettingsFileBytes(FByteSpan bytes)
{
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return Utf16ToUtf8(bytes.subspan(2), false);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return Utf16ToUtf8(bytes.subspan(2), true);
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        bytes = bytes.subspan(3);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace Varnoth
