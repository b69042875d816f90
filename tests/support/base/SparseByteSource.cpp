/*
 * Answers reads from a short stored prefix and fills the rest with zeros, noting each request's
 * size in an atomic that const reads may update.
 */
#include "tests/support/base/SparseByteSource.h"

#include <algorithm>
#include <cstring>

namespace Varnoth::Test
{

// The size is taken from the member Bytes, since `bytes` has already been moved from.
FSparseByteSource::FSparseByteSource(FBytes bytes, std::uint64_t size)
    : Bytes(std::move(bytes)), TotalSize(std::max<std::uint64_t>(size, Bytes.size()))
{
}

FOptionalError FSparseByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    // Recorded before the range check, so refused reads count too.
    std::uint64_t seen = Largest.load();
    while (span.size() > seen && !Largest.compare_exchange_weak(seen, span.size()))
    {
    }
    if (FOptionalError outside = CheckReadRange(offset, span.size(), TotalSize))
        return outside;
    std::fill(span.begin(), span.end(), std::uint8_t{0});
    // With 4 stored bytes, reading 8 at offset 2 copies 2 and leaves 6 zeros.
    if (offset < Bytes.size())
    {
        const std::size_t stored =
            static_cast<std::size_t>(std::min<std::uint64_t>(span.size(), Bytes.size() - offset));
        std::memcpy(span.data(), Bytes.data() + offset, stored);
    }
    return std::nullopt;
}

} // namespace Varnoth::Test
