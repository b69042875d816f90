// Reads random settings text. Whatever the text holds, reading gives a record whose written form is
// stable: writing, reading and writing again gives the same text and the same record.

#include "core/kernel/SettingsText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Varnoth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FGameSettings first = ParseSettings(text);
    const std::string written = WriteSettingsFile(first);
    const FGameSettings second = ParseSettings(written);
    const std::string rewritten = WriteSettingsFile(second);
    if (written != rewritten || !(first == second))
        __builtin_trap();
    return 0;
}
