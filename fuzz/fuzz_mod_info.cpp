// Reads arbitrary bytes as a "mod.txt": the parse may never crash, and every value it gives is one line's
// text, without line feeds and without blanks or tabs at either end.

#include "core/assets/ModsFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

void CheckValue(std::string_view value, std::string_view text)
{
    Check(value.find('\n') == std::string_view::npos);
    Check(value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back())));
    Check(value.size() <= text.size());
    Check(text.find(value) != std::string_view::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const FModInfoText info = ParseModInfo(text);
    CheckValue(info.Name, text);
    CheckValue(info.Author, text);
    CheckValue(info.Version, text);
    return 0;
}
