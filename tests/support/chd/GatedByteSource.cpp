/*
 * Serves reads from a buffer in memory and parks those that begin at or beyond a chosen offset
 * until the gate opens. One mutex guards the flag and the counters. One condition variable works
 * both ways: a parked read announces itself to waiters, and opening the gate wakes the parked
 * reads.
 */
#include "tests/support/chd/GatedByteSource.h"

#include <cstring>

namespace Varnoth::Test
{

void FGatedByteSource::Hold(std::uint64_t fromOffset)
{
    const std::lock_guard lock(Mutex);
    Holding = true;
    HoldFrom = fromOffset;
}

void FGatedByteSource::Release()
{
    {
        const std::lock_guard lock(Mutex);
        Holding = false;
    }
    Changed.notify_all();
}

void FGatedByteSource::WaitForHeld(std::uint32_t count) const
{
    std::unique_lock lock(Mutex);
    Changed.wait(lock, [&] { return HeldCount >= count; });
}

std::uint64_t FGatedByteSource::Reads() const
{
    const std::lock_guard lock(Mutex);
    return ReadCount;
}

std::uint32_t FGatedByteSource::InProgress() const
{
    const std::lock_guard lock(Mutex);
    return InProgressCount;
}

std::uint32_t FGatedByteSource::Held() const
{
    const std::lock_guard lock(Mutex);
    return HeldCount;
}

FOptionalError FGatedByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    {
        std::unique_lock lock(Mutex);
        ++ReadCount;
        ++InProgressCount;
        if (Holding && offset >= HoldFrom)
        {
            ++HeldCount;
            Changed.notify_all();
            // Waiting gives up the mutex, so other reads and Release can go on. The test looks at
            // the flag alone: a new Hold offset does not free a parked read.
            Changed.wait(lock, [&] { return !Holding; });
            --HeldCount;
        }
    }
    FOptionalError error = CheckReadRange(offset, span.size(), Bytes.size());
    if (!error && !span.empty())
        std::memcpy(span.data(), Bytes.data() + offset, span.size());
    {
        const std::lock_guard lock(Mutex);
        --InProgressCount;
    }
    Changed.notify_all();
    return error;
}

} // namespace Varnoth::Test
