/*
 * Makes identifiers from the system's random bytes and prints them as upper-case hexadecimal
 * without separators.
 */
#include "platform/Guid.h"

#include <cerrno>
#include <cstddef>
#include <random>
#include <sys/random.h>

namespace Varnoth::Platform
{

FGuid FGuid::NewGuid()
{
    FGuid guid;
    auto* bytes = reinterpret_cast<unsigned char*>(guid.Parts.data());
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from where it stopped.
    while (filled < sizeof guid.Parts)
    {
        const ssize_t got = ::getrandom(bytes + filled, sizeof guid.Parts - filled, 0);
        if (got > 0)
            filled += static_cast<std::size_t>(got);
        else if (got == 0 || errno != EINTR)
            break;
    }
    if (filled < sizeof guid.Parts)
    {
        // A kernel without getrandom: the library's source, which reads the system's random device.
        std::random_device device;
        // Draws all parts anew, including those already filled.
        for (std::uint32_t& part : guid.Parts)
            part = device();
    }
    return guid;
}

std::string FGuid::ToString() const
{
    constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    // Highest digit first with leading zeros kept, so 0x1A prints as "0000001A".
    for (const std::uint32_t part : Parts)
        for (int shift = 28; shift >= 0; shift -= 4)
            text.push_back(Digits[(part >> shift) & 0xF]);
    return text;
}

} // namespace Varnoth::Platform
