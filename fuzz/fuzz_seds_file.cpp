// Feeds arbitrary bytes to the effect-set parser (the checksum is made to hold when the input asks for
// it, so that the tables behind it are reached). What it accepts must be safe to play: every channel
// offset starts a whole command stream, a jump bit is set exactly where the stream three bytes on is whole
// too, and the volume table lies inside the file.

#include "core/sound/SoundCommandStream.h"
#include "core/sound/SoundFiles.h"
#include "tests/support/sound/SoundFileWriters.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    FBytes bytes(data, data + size);
    // Inputs whose byte 4 is odd are sealed: the word at byte 4, which the game does not read, is set
    // so that the checked length's words add up to 0.
    if (bytes.size() >= 32 && (bytes[4] & 1))
        Test::SealSedsChecksum(bytes);
    TResult<FSoundSequence> set = ParseSedsFile(bytes);
    if (!set.HasValue())
    {
        if (!set.ErrorText().starts_with("seds file: "))
            std::abort();
        return 0;
    }
    const std::size_t effects = set->EffectCount();
    if (set->ChannelOffsets.size() != 2 * effects || set->JumpBits.size() != 2 * effects ||
        32 + 4 * effects > set->Bytes.size())
        std::abort();
    for (std::size_t j = 0; j < 2 * effects; ++j)
    {
        const std::uint16_t offset = set->ChannelOffsets[j];
        if (offset != 0 && !IsWholeCommandStream(set->Bytes, offset))
            std::abort();
        if (set->JumpBits[j] != (offset != 0 && IsWholeCommandStream(set->Bytes, std::uint64_t{offset} + 3)))
            std::abort();
    }
    return 0;
}
