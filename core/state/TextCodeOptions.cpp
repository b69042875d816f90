/*
 * Reads and changes four switches kept as bytes, where any nonzero value counts as on. The mapping
 * functions and the code 11 test only read them, while the toggle writes one. Packing reduces each
 * switch to one bit, so a value such as 5 comes back from unpacking as 1.
 */
#include "core/state/TextCodeOptions.h"

namespace Varnoth
{

std::uint8_t MapTextControlCode(const FTextCodeOptions& options, std::uint8_t code) noexcept
{
    return MapOptionMember(options.A, options.B, code);
}

std::uint8_t RemapTextCode(const FTextCodeOptions& options, std::uint8_t code) noexcept
{
    if ((code == 11 || code == 16) && options.A != 0)
        return 3;
    return code;
}

bool IsFlaggedTextCode11(const FTextCodeOptions& options, std::uint8_t code) noexcept
{
    return code == 11 && options.A != 0;
}

bool ToggleTextCodeOption(FTextCodeOptions& options, std::uint8_t code) noexcept
{
    // Picks the switch by character code; null stands for a code without one and leaves the
    // options untouched.
    std::uint8_t* sw = code == 9    ? &options.A
                       : code == 10 ? &options.B
                       : code == 1  ? &options.C
                       : code == 0  ? &options.D
                                    : nullptr;
    if (!sw)
        return false;
    *sw = *sw != 0 ? 0 : 1;
    return true;
}

std::uint8_t PackTextCodeOptions(const FTextCodeOptions& options) noexcept
{
    // With A and C on this gives 1 | 4 = 5.
    return static_cast<std::uint8_t>((options.A != 0 ? 1 : 0) | (options.B != 0 ? 2 : 0) |
                                     (options.C != 0 ? 4 : 0) | (options.D != 0 ? 8 : 0));
}

FTextCodeOptions UnpackTextCodeOptions(std::uint8_t packed) noexcept
{
    return FTextCodeOptions{
        static_cast<std::uint8_t>(packed & 1), static_cast<std::uint8_t>((packed >> 1) & 1),
        static_cast<std::uint8_t>((packed >> 2) & 1), static_cast<std::uint8_t>((packed >> 3) & 1)};
}

} // namespace Varnoth
