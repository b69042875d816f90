#pragma once

// An area of a field map (the archive's area section): four corners of x, y, z. The script machine's zone
// tests read them through the field state.

#include "core/graphics/FixedTransform.h"

#include <array>

namespace Varnoth
{

inline constexpr std::uint64_t FieldAreaBytes = 24;

struct FFieldArea
{
    std::array<FShortVector, 4> Corners{};

    friend bool operator==(const FFieldArea&, const FFieldArea&) = default;
};

} // namespace Varnoth
