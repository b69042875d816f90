#pragma once

// ASCII text helpers with the "C" locale's rules, whatever the process locale is.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Varnoth
{

// isspace in the "C" locale: blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsSpaceC(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsDigitC(char c) noexcept
{
    return c >= '0' && c <= '9';
}
// The value of a hexadecimal digit of either case, or -1.
constexpr int HexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
constexpr char ToLowerAscii(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
constexpr char ToUpperAscii(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

inline std::string ToLowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ToLowerAscii(c);
    return out;
}
inline std::string ToUpperAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = ToUpperAscii(c);
    return out;
}

// Trims C-locale white space from both ends.
constexpr std::string_view TrimSpaceC(std::string_view text) noexcept
{
    while (!text.empty() && IsSpaceC(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpaceC(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal number of one or more digits and nothing else, without overflow.
template <class TUnsigned = std::uint32_t>
std::optional<TUnsigned> ParseDecimalDigits(std::string_view text) noexcept
{
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (!IsDigitC(c))
            return std::nullopt;
    TUnsigned value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace Varnoth
