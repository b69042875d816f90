/*
 * Converts integers from and to text: parsing reports bad input as an empty optional, writing
 * appends to the caller's string.
 */
#include "core/base/NumberText.h"

#include "core/base/Text.h"

#include <algorithm>

namespace Varnoth
{

std::optional<std::int64_t> ParseNumber(std::string_view text) noexcept
{
    bool negative = false;
    if (!text.empty() && text.front() == '-')
    {
        negative = true;
        text.remove_prefix(1);
    }
    std::uint32_t base = 10;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        base = 16;
        text.remove_prefix(2);
    }
    // Catches empty text and a lone "-" or "0x", which the loop below would otherwise let through
    // as 0.
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text)
    {
        const int digit = HexDigitValue(c);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base)
            return std::nullopt;
        value = value * base + static_cast<std::uint32_t>(digit);
        // Checked after each digit, so value is at most 0xFFFFFFFF before the next step and the
        // 64-bit product cannot wrap, however long the text is.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    const auto magnitude = static_cast<std::int64_t>(value);
    return negative ? -magnitude : magnitude;
}

void AppendPaddedInteger(std::string& text, std::int64_t value, int base, int minimumDigits)
{
    if (base < 2 || base > 36)
        base = 10;
    // The magnitude in unsigned arithmetic, so that the most negative value has one too.
    std::uint64_t magnitude =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // Base 2 is the longest case: the most negative value has the magnitude 2^63, which takes
    // exactly 64 digits.
    char digits[64];
    int count = 0;
    do
    {
        const auto digit = static_cast<int>(magnitude % static_cast<std::uint64_t>(base));
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + (digit - 10));
        magnitude /= static_cast<std::uint64_t>(base);
    } while (magnitude != 0);
    if (value < 0)
        text.push_back('-');
    // The sign is not counted: -7 in base 10 with 3 digits gives "-007".
    if (minimumDigits > count)
        text.append(static_cast<std::size_t>(minimumDigits - count), '0');
    std::reverse(digits, digits + count);
    text.append(digits, static_cast<std::size_t>(count));
}

} // namespace Varnoth
