// Feeds arbitrary bytes to the LZSS decoders and checks the quick decoder against a plain item-by-item
// reading of the groups: the same bytes or the same error, for whole streams and for a wanted prefix.

#include "core/formats/Lzss.h"
#include "tests/support/formats/LzssPacker.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using namespace Varnoth;

void Check(const TResult<FBytes>& quick, const TResult<FBytes>& plain)
{
    const bool same = quick.HasValue() == plain.HasValue() &&
                      (quick.HasValue() ? *quick == *plain : quick.ErrorText() == plain.ErrorText());
    if (!same)
    {
        std::fprintf(stderr, "decoders disagree: '%s' / '%s'\n", std::string(quick.ErrorText()).c_str(),
                     std::string(plain.ErrorText()).c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    const FByteSpan bytes(data, size);
    auto whole = DecompressLzss(bytes);
    auto declared = ReadLzssSize(bytes);
    if (declared)
    {
        Check(whole, Varnoth::Test::DecodeLzssItemByItem(bytes, *declared, false));
        // A wanted count taken from the stream's own bytes, at most the size word.
        const std::uint32_t wanted = size > 5 ? (data[4] | (data[5] << 8)) % (*declared + 1) : *declared;
        Check(DecompressLzssAtLeast(bytes, wanted), Varnoth::Test::DecodeLzssItemByItem(bytes, wanted, true));
    }
    else if (whole)
    {
        std::abort();
    }
    return 0;
}
