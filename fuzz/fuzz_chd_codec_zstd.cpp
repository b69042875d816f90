// Feeds arbitrary bytes to the CHD "zstd" hunk codec.

#include "fuzz/ChdCodecFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return Varnoth::FuzzChdCodec(Varnoth::ChdCodecZstd, Varnoth::EFuzzHunkSizes::Plain, data, size);
}
