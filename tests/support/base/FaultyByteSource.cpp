/*
 * Serves reads from memory, counting each one before its checks, so refused reads count too.
 */
#include "tests/support/base/FaultyByteSource.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace Varnoth::Test
{

FOptionalError FFaultyByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    ++ReadCount;
    if (FOptionalError outside = CheckReadRange(offset, span.size(), Bytes.size()))
        return outside;
    // With [100, 200) failing, 10 bytes at 90 are read, but 10 at 91 fail.
    if (FailFrom < FailTo && offset < FailTo && offset + span.size() > FailFrom)
        return MakeSystemReadError(offset, span.size(), std::error_code(EIO, std::system_category()));
    if (!span.empty())
        std::memcpy(span.data(), Bytes.data() + offset, span.size());
    return std::nullopt;
}

} // namespace Varnoth::Test
