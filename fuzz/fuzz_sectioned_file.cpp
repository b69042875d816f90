// Feeds arbitrary bytes to the sectioned-file readers: the shape test and every section it admits, and
// the first sections without the shape test.

#include "core/formats/SectionedFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    const FByteSpan bytes(data, size);
    if (const auto count = CountLzssSections(bytes))
    {
        if (*count < 1 || *count > 64)
            std::abort();
        for (std::uint32_t k = 1; k <= *count; ++k)
            (void)ReadLzssSection(bytes, k);
    }
    for (std::uint32_t k = 0; k <= 4; ++k)
        (void)ReadLzssSection(bytes, k);
    (void)ReadLzssSection(bytes, 0xFFFFFFFF);
    return 0;
}
