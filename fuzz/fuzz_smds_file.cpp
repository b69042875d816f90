// Feeds arbitrary bytes to the song parser. What it accepts must be safe to play: every track offset
// starts a whole command stream inside the file, the track count is 1 to 32 and the reverb type at most 9.

#include "core/sound/SoundCommandStream.h"
#include "core/sound/SoundFiles.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    TResult<FSoundSong> song = ParseSmdsFile(FBytes(data, data + size));
    if (!song.HasValue())
    {
        if (!song.ErrorText().starts_with("smds file: "))
            std::abort();
        return 0;
    }
    if (song->Bytes.size() != size || song->TrackOffsets.empty() || song->TrackOffsets.size() > 32 ||
        song->ReverbType() > 9)
        std::abort();
    for (std::uint16_t offset : song->TrackOffsets)
        if (offset != 0 && (offset >= size || !IsWholeCommandStream(song->Bytes, offset)))
            std::abort();
    return 0;
}
