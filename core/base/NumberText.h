#pragma once

// Numbers in the text formats of scripts and map sources: read as whole words, written with upper-case
// digits and zero padding.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Varnoth
{

// The whole text as a number: an optional '-', then decimal digits, or hexadecimal digits of either case
// after "0x" or "0X"; at least one digit and nothing else (no '+', no blanks). The magnitude is at most
// 0xFFFFFFFF and the result is negated after a '-'; any other text gives none. Callers apply their own
// ranges.
std::optional<std::int64_t> ParseNumber(std::string_view text) noexcept;

// Appends the value in the base (2 to 36; any other base writes decimal): '-' for a negative value, then
// zeros until the digits reach the minimum count, then the digits of the magnitude, letters upper case.
// Base 16 with 4 digits writes 0x1A as "001A"; base 10 with 1 digit writes -7 as "-7".
void AppendPaddedInteger(std::string& text, std::int64_t value, int base, int minimumDigits);

} // namespace Varnoth
