#pragma once

// A large byte source that costs almost nothing: a few bytes in memory, then zeros up to a declared size,
// like a sparse file. It remembers the largest single read, so a test can tell that a reader never asked
// for what a hostile image claims.

#include "core/base/ByteSource.h"

#include <atomic>
#include <cstdint>
#include <utility>

namespace Varnoth::Test
{

class FSparseByteSource final : public IByteSource
{
  public:
    // `bytes` at the start, zeros behind them up to `size` (at least the bytes' length).
    FSparseByteSource(FBytes bytes, std::uint64_t size);

    std::uint64_t LargestRead() const noexcept { return Largest.load(); }

    std::uint64_t Size() const override { return TotalSize; }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override;

  private:
    FBytes Bytes;
    std::uint64_t TotalSize;
    mutable std::atomic<std::uint64_t> Largest{0};
};

} // namespace Varnoth::Test
