#pragma once

// Lines of the player's text files (the text overrides and "font.tsv"), as editors on any system write
// them: a UTF-8 byte order mark at the start is no part of the first line, and a carriage return before
// a line feed is no part of its line.

#include <string_view>

namespace Varnoth
{

inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view WithoutByteOrderMark(std::string_view text) noexcept
{
    return text.starts_with(Utf8ByteOrderMark) ? text.substr(Utf8ByteOrderMark.size()) : text;
}

// The text's first line, without its line feed and a carriage return before it; the text keeps what
// follows. The text after a final line feed is empty and gives no further line.
constexpr std::string_view TakeTextLine(std::string_view& text) noexcept
{
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

} // namespace Varnoth
