// Feeds arbitrary bytes to the save icon's decoder as the section of the Menu's archive that holds it. An
// icon that decodes is 256 pixels of RGBA whose alpha is 0 exactly where the colour is black without
// its mask bit, and whose channels are the 5-bit components widened to 0 to 255.

#include "core/menu/MenuSheetEdits.h"

#include <cstdint>
#include <cstdlib>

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
    const TResult<FSaveIconPixels> icon = DecodeSaveIcon(FByteSpan(data, size));
    if (!icon)
        return 0;
    for (std::size_t n = 0; n < 256; ++n)
    {
        const std::uint8_t alpha = (*icon)[4 * n + 3];
        Check(alpha == 0 || alpha == 255);
        if (alpha == 0)
            Check((*icon)[4 * n] == 0 && (*icon)[4 * n + 1] == 0 && (*icon)[4 * n + 2] == 0);
        for (std::size_t c = 0; c < 3; ++c)
        {
            // One of the 32 widened levels: the level back from the value widens to it again.
            const std::uint32_t value = (*icon)[4 * n + c];
            const std::uint32_t level = (value * 31 + 254) / 255;
            Check(level * 255 / 31 == value);
        }
    }
    return 0;
}
