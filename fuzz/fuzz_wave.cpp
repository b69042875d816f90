// Feeds arbitrary bytes to the WAVE reader; what it accepts must write back and read back to the same
// music.

#include "core/formats/WaveMusic.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    auto music = ReadWaveMusic(FByteSpan(data, size));
    if (!music)
        return 0;
    auto bytes = WriteWaveMusic(*music);
    if (!bytes)
        std::abort();
    auto back = ReadWaveMusic(*bytes);
    if (!back || !(*back == *music))
        std::abort();
    return 0;
}
