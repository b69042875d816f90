// Feeds arbitrary bytes to the CHD "zlib" hunk codec.

#include "fuzz/ChdCodecFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Varnoth::FuzzChdCodec(Varnoth::ChdCodecZlib, Varnoth::EFuzzHunkSizes::Plain, data, size);
}
