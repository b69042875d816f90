// Feeds arbitrary bytes to the LZSS decoders and checks the quick decoder against a plain item-by-item
// reading of the groups: the same bytes or the same error, for whole streams and for a wanted prefix.

#include "core/disc/Lzss.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using namespace Varnoth;

TResult<FBytes> PlainDecode(FByteSpan bytes, std::uint32_t target, bool stop)
{
    FBytes out;
    if (target == 0)
        return out;
    std::size_t pos = 4;
    while (true)
    {
        if (pos >= bytes.size())
            return FError("LZSS stream ends before its data does");
        const std::uint8_t flags = bytes[pos++];
        for (int bit = 0; bit < 8; ++bit)
        {
            if (stop && out.size() >= target)
                break;
            if (((flags >> bit) & 1) == 0)
            {
                if (pos >= bytes.size())
                    return FError("LZSS stream ends before its data does");
                out.push_back(bytes[pos++]);
                continue;
            }
            if (bytes.size() - pos < 2)
                return FError("LZSS stream ends before its data does");
            const std::size_t distance = bytes[pos] + 256 * (bytes[pos + 1] & 0x0F);
            const std::size_t length = (bytes[pos + 1] >> 4) + 3;
            if (distance == 0 || distance > out.size())
                return FError("LZSS reference outside the output written so far");
            const std::size_t start = out.size();
            for (std::size_t j = 0; j < length && !(stop && out.size() >= target); ++j)
                out.push_back(out[start - distance + j]);
            pos += 2;
        }
        if (out.size() >= target)
            break;
    }
    if (out.size() > target)
        return FError("LZSS stream passes its size inside a group");
    return out;
}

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
        Check(whole, PlainDecode(bytes, *declared, false));
        // A wanted count taken from the stream's own bytes, at most the size word.
        const std::uint32_t wanted = size > 5 ? (data[4] | (data[5] << 8)) % (*declared + 1) : *declared;
        Check(DecompressLzssAtLeast(bytes, wanted), PlainDecode(bytes, wanted, true));
    }
    else if (whole)
    {
        std::abort();
    }
    return 0;
}
