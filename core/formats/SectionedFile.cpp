/*
 * Checks and unpacks files of LZSS streams reached through an offset table, with no state kept
 * between calls. CountLzssSections judges the whole table without unpacking anything.
 * ReadLzssSection checks just the entry it needs and hands DecompressLzss everything from that
 * offset on.
 */
#include "core/formats/SectionedFile.h"

#include "core/formats/Lzss.h"

namespace Varnoth
{

namespace
{
constexpr std::uint32_t MostSections = 64;
}

std::optional<std::uint32_t> CountLzssSections(FByteSpan bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const std::uint32_t count = LoadU32Le(bytes.data());
    if (count < 1 || count > MostSections)
        return std::nullopt;
    const std::uint64_t tableEnd = 4 + 4 * std::uint64_t{count};
    if (bytes.size() < tableEnd)
        return std::nullopt;
    std::uint64_t bound = tableEnd;
    for (std::uint32_t k = 1; k <= count; ++k)
    {
        const std::uint32_t offset = LoadU32Le(bytes.data() + 4 * std::size_t{k});
        // Equal offsets pass, since the bound is the previous offset itself. With two sections the
        // first may start no earlier than 4 + 4 * 2 = 12.
        if (offset < bound || offset >= bytes.size())
            return std::nullopt;
        bound = offset;
    }
    return count;
}

TResult<FBytes> ReadLzssSection(FByteSpan bytes, std::uint32_t section)
{
    // Section 0 would read the count word as its offset.
    if (section == 0 || bytes.size() < 4 || LoadU32Le(bytes.data()) < section ||
        bytes.size() < 4 * std::uint64_t{section} + 4)
        return MakeError("the file lacks section ", section);
    const std::uint32_t offset = LoadU32Le(bytes.data() + 4 * std::size_t{section});
    if (offset >= bytes.size())
        return MakeError("section ", section, " starts past the file's end");
    return DecompressLzss(bytes.subspan(offset));
}

} // namespace Varnoth
