// Reads arbitrary bytes as the header of one of the Italian translation's movie patches: the check may
// never crash nor read past the 56 header bytes, and what it accepts names disc 1 or 2.

#include "core/assets/ItalianTranslation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Varnoth;

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto description = DescribeMoviePatchHeader(FByteSpan(data, size));
    if (description)
    {
        Check(size >= 56 && std::memcmp(data, "PPF30", 5) == 0 && data[5] == 2);
        Check(description->DiscNumber == 1 || description->DiscNumber == 2);
    }
    // Only the header counts: whatever follows it changes nothing.
    if (size > 56)
        Check(DescribeMoviePatchHeader(FByteSpan(data, 56)) == description);
    return 0;
}
