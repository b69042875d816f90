// Reads random settings files as the settings subsystem does: the file's bytes through the decoder of
// its encodings, then the settings text. Whatever the bytes hold, text decoded from UTF-16 is valid
// UTF-8, and reading gives a record whose written form is stable: writing, reading and writing again
// gives the same text and the same record.

#include "core/settings/SettingsFileBytes.h"
#include "core/settings/SettingsText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing past
// U+10FFFF.
bool IsValidUtf8(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80                   ? 1
                                   : lead >= 0xC2 && lead < 0xE0 ? 2
                                   : lead >= 0xE0 && lead < 0xF0 ? 3
                                   : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                 : 0;
        if (length == 0 || at + length > text.size())
            return false;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i)
        {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (next & 0x3F);
        }
        const char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < lowest[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Varnoth;
    const FByteSpan bytes(data, size);
    const std::string text = DecodeSettingsFileBytes(bytes);
    const bool utf16 =
        size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    if (utf16 && !IsValidUtf8(text))
        __builtin_trap();

    const FGameSettings first = ParseSettings(text);
    const std::string written = WriteSettingsFile(first);
    const FGameSettings second = ParseSettings(written);
    const std::string rewritten = WriteSettingsFile(second);
    if (written != rewritten || !(first == second))
        __builtin_trap();
    return 0;
}
