#include "tests/support/base/FaultyByteSource.h"

#include <cstring>

namespace Varnoth::Test
{

bool FFaultyByteSource::ReadAt(std::uint64_t offset, FMutableByteSpan span) const
{
    ++ReadCount;
    if (!RangeInside(Bytes.size(), offset, span.size()))
        return false;
    if (FailFrom < FailTo && offset < FailTo && offset + span.size() > FailFrom)
        return false;
    if (!span.empty())
        std::memcpy(span.data(), Bytes.data() + offset, span.size());
    return true;
}

} // namespace Varnoth::Test
