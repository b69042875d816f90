// Feeds arbitrary bytes to the display text of the import browser and the menus: the result never holds
// a byte the game's font lacks (or an underscore), is never longer than the input, and ShortenText keeps
// to its width (or "..") for every width the first byte names.

#include "core/saves/ImportBrowser.h"
#include "core/text/GlyphCharacterMap.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string shown = MakeDisplayText(text);
    Check(shown.size() <= text.size());
    for (const char c : shown)
        Check(c != '_' && (c == '?' || CharacterToGlyphCode(c).has_value()));
    const std::size_t width = size == 0 ? 0 : data[0] % 40;
    const std::string cut = ShortenText(text, width);
    Check(cut.size() <= std::max<std::size_t>(width, 2));
    Check(cut == shown || cut.ends_with(".."));
    (void)IsMemoryCardFileName(std::string(text));
    return 0;
}
