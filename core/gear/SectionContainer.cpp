#include "core/gear/SectionContainer.h"

namespace Varnoth
{

TResult<std::vector<std::uint32_t>> ReadSectionContainer(FByteSpan bytes, std::uint64_t position,
                                                         std::string_view name)
{
    const std::uint64_t size = bytes.size();
    // A position past 32 bits is past anything the console addresses.
    if (!RangeInside(size, position, 4) || position > 0xFFFFFFFFu)
        return MakeError("the gear's ", name, " lies past its file");
    const std::uint32_t count = LoadU32Le(bytes.data() + position);
    if (count < 1 || count > MaxGearSections || !RangeInside(size, position + 4, 4 * std::uint64_t{count}))
        return MakeError("the gear's ", name, " is not a section container");
    std::vector<std::uint32_t> offsets(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        // As the console adds them: in 32 bits (the position lies inside the file, so it fits).
        const std::uint32_t absolute = LoadU32Le(bytes.data() + position + 4 + 4 * std::uint64_t{i}) +
                                       static_cast<std::uint32_t>(position);
        if (absolute > size)
            return MakeError("the gear's ", name, " points past its file");
        offsets[i] = absolute;
    }
    return offsets;
}

} // namespace Varnoth
