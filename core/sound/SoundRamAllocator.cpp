/*
 * Hands out stretches of sound RAM by keeping only the used blocks, in a chain of record indices
 * sorted by address. Free space is never stored: a gap is whatever lies between one block's end
 * and the next block's start, or the end of sound RAM, so freed neighbours merge by themselves.
 * Both ways of allocating find the predecessor and check the gap before Link inserts a record.
 * Address 0 belongs to the head, which lets 0 mean failure throughout.
 */
#include "core/sound/SoundRamAllocator.h"

#include "core/sound/SoundRam.h"

namespace Varnoth
{

void FSoundRamAllocator::Reset()
{
    Records = {};
    Records[0] = {1, 0, 0, SoundRamHeadBlockBytes};
}

std::uint32_t FSoundRamAllocator::FreeRecord() const noexcept
{
    for (std::uint32_t r = 1; r < Records.size(); ++r)
        if (!Records[r].InUse)
            return r;
    return 0;
}

std::uint32_t FSoundRamAllocator::Link(std::uint32_t after, std::uint64_t address, std::uint64_t bytes)
{
    const std::uint32_t record = FreeRecord();
    if (record == 0)
        return 0;
    // The new record must take over the old successor before the predecessor is redirected, or the
    // rest of the chain is lost. The narrowing is lossless because callers have checked the range
    // against sound RAM.
    Records[record] = {1, Records[after].Next, static_cast<std::uint32_t>(address),
                       static_cast<std::uint32_t>(bytes)};
    Records[after].Next = record;
    return static_cast<std::uint32_t>(address);
}

std::uint32_t FSoundRamAllocator::Allocate(std::uint64_t bytes)
{
    // Every record on the chain lies inside sound RAM, so the sums below stay far from overflow; the walk
    // ends after at most as many steps as there are records.
    std::uint32_t current = 0;
    for (std::size_t steps = 0; steps < Records.size(); ++steps)
    {
        const std::uint64_t start = std::uint64_t{Records[current].Address} + Records[current].Size;
        const std::uint32_t next = Records[current].Next;
        const std::uint64_t limit = next == 0 ? SoundRamBytes : Records[next].Address;
        // After Reset, a request for 256 bytes gets 4112 and the following one starts its search
        // at 4368.
        if (limit >= start && limit - start >= bytes)
            return Link(current, start, bytes);
        if (next == 0)
            return 0;
        current = next;
    }
    return 0;
}

std::uint32_t FSoundRamAllocator::AllocateAt(std::uint64_t bytes, std::uint64_t address)
{
    if (address == 0)
        return 0;
    std::uint32_t before = 0;
    for (std::size_t steps = 0; steps < Records.size(); ++steps)
    {
        const std::uint32_t next = Records[before].Next;
        if (next == 0 || Records[next].Address >= address)
            break;
        before = next;
    }
    const std::uint32_t next = Records[before].Next;
    const std::uint64_t end = std::uint64_t{Records[before].Address} + Records[before].Size;
    const std::uint64_t limit = next == 0 ? SoundRamBytes : Records[next].Address;
    // The order matters: address > limit is ruled out first, so the unsigned subtraction cannot
    // wrap. An address of 4096 fails here because the head ends at 4112.
    if (address < end || address > limit || limit - address < bytes)
        return 0;
    return Link(before, address, bytes);
}

std::uint32_t FSoundRamAllocator::Free(std::uint32_t address)
{
    std::uint32_t before = 0;
    for (std::size_t steps = 0; steps < Records.size(); ++steps)
    {
        const std::uint32_t next = Records[before].Next;
        if (next == 0)
            return 0;
        if (Records[next].Address == address)
        {
            // Unlink first, since clearing the record also wipes its Next.
            Records[before].Next = Records[next].Next;
            Records[next] = {};
            return address;
        }
        before = next;
    }
    return 0;
}

} // namespace Varnoth
