#pragma once

// A byte source in memory whose reads can be held at a gate, so that a test can stop a CHD's decodings
// inside their reads of the file and see what waits for them, what is dropped, and that nothing reads on
// after the image is gone. Counts its reads, those in progress and those held.

#include "core/base/ByteSource.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Varnoth::Test
{

class FGatedByteSource final : public IByteSource
{
  public:
    explicit FGatedByteSource(FBytes bytes) : Bytes(std::move(bytes)) {}

    // Reads from now on that begin at or after the offset wait at the gate.
    void Hold(std::uint64_t fromOffset = 0);
    // Lets the waiting reads through, and every later one.
    void Release();
    // Returns once `count` reads wait at the gate; each read that reaches it wakes the waiter. There is no
    // time limit: however slowly a loaded machine brings the reads, the wait ends with them (reads that
    // never come are a fault, which the test runner's timeout ends).
    void WaitForHeld(std::uint32_t count) const;

    std::uint64_t Reads() const;
    std::uint32_t InProgress() const;
    std::uint32_t Held() const;
    // The bytes, for damaging them before an image is opened.
    FBytes& MutableBytes() noexcept { return Bytes; }

    std::uint64_t Size() const override { return Bytes.size(); }
    FOptionalError ReadAt(std::uint64_t offset, FMutableByteSpan span) const override;

  private:
    FBytes Bytes;
    mutable std::mutex Mutex;
    mutable std::condition_variable Changed;
    bool Holding = false;
    std::uint64_t HoldFrom = 0;
    mutable std::uint64_t ReadCount = 0;
    mutable std::uint32_t InProgressCount = 0;
    mutable std::uint32_t HeldCount = 0;
};

} // namespace Varnoth::Test
