#pragma once

// Globally unique identifiers as the engine makes them: 128 random bits, written as 32 uppercase
// hexadecimal digits.

#include <array>
#include <cstdint>
#include <string>

namespace Varnoth::Platform
{

struct FGuid
{
    std::array<std::uint32_t, 4> Parts{};

    // A new identifier from the system's random source.
    static FGuid NewGuid();

    // The four parts in order, each as eight uppercase hexadecimal digits.
    std::string ToString() const;

    friend bool operator==(const FGuid&, const FGuid&) = default;
};

} // namespace Varnoth::Platform
