#pragma once

// The section container the gear files nest: a 32-bit count (1 to 1,023), then that many 32-bit offsets
// relative to the container's own position. The console adds each offset to the position in 32 bits, so
// an offset can wrap round to a place before the container; the sum must still lie inside the file, and
// may equal its length (an empty last section).

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint32_t MaxGearSections = 1023;

// The absolute offsets of the container at `position`. The faults name the container:
// "the gear's NAME lies past its file", "... is not a section container", "... points past its file".
// Readers that only ask whether there is a container drop the text.
TResult<std::vector<std::uint32_t>> ReadSectionContainer(FByteSpan bytes, std::uint64_t position,
                                                         std::string_view name);

} // namespace Varnoth
