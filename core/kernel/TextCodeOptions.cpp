/*
 * Remaps two character codes, each behind its own option switch, and passes others through.
 */
#include "core/kernel/TextCodeOptions.h"

namespace Varnoth
{

std::uint8_t MapTextControlCode(const FTextCodeOptions& options, std::uint8_t code) noexcept
{
    if (code == 9 && options.A != 0)
        return 2;
    if (code == 10 && options.B != 0)
        return 6;
    return code;
}

} // namespace Varnoth
