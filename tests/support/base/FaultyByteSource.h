#pragma once

// A byte source in memory for tests of readers: fails reads over a chosen range and counts them.

#include "core/base/ByteSource.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace Varnoth::Test
{

// Bytes in memory whose reads fail when they touch [FailFrom, FailTo): a disc whose medium goes bad in
// places. Counts the reads it is asked for, and lets a test change its bytes after a reader opened it.
class FFaultyByteSource final : public IByteSource
{
  public:
    explicit FFaultyByteSource(FBytes bytes) : Bytes(std::move(bytes)) {}

    void FailRange(std::uint64_t from, std::uint64_t to)
    {
        FailFrom = from;
        FailTo = to;
    }
    std::uint64_t Reads() const noexcept { return ReadCount.load(); }
    // The reads since the last call.
    std::uint64_t TakeReads() noexcept { return ReadCount.exchange(0); }
    FBytes& MutableBytes() noexcept { return Bytes; }

    std::uint64_t Size() const override { return Bytes.size(); }
    // A read of the failing range fails as a medium error would, with the system's text of EIO.
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override;

  private:
    FBytes Bytes;
    std::uint64_t FailFrom = 0;
    std::uint64_t FailTo = 0;
    mutable std::atomic<std::uint64_t> ReadCount{0};
};

} // namespace Varnoth::Test
