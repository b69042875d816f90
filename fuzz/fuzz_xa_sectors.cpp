// Feeds arbitrary bytes to the XA decoder: the first byte is the coding information, the rest sound
// groups sector by sector (the last sector may be short). Each sector adds exactly its samples.

#include "core/formats/XaAudio.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    if (size < 1)
        return 0;
    const FXaCodingInfo info = DecodeXaCodingInfo(data[0]);
    const FByteSpan groups(data + 1, size - 1);
    FXaChannelState left, right;
    std::vector<std::int16_t> output;
    std::size_t offset = 0;
    do
    {
        const std::size_t before = output.size();
        const std::size_t length = std::min(XaSectorSoundBytes, groups.size() - offset);
        DecodeXaSector(groups.subspan(offset, length), info, left, right, output);
        if (output.size() - before != (info.EightBit ? 2016u : 4032u))
            std::abort();
        offset += length;
    } while (offset < groups.size());
    return 0;
}
