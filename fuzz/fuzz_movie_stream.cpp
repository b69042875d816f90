// Feeds arbitrary bytes to the movie stream reader as a sector image: byte 0 chooses raw 2,352-byte sectors
// (odd) or 2,048-byte ones (even), bytes 1-2 and 3-4 the first sector and the count of sectors read (as
// 16-bit numbers; the count may run past the image), the rest is the image. Every frame is decoded to its
// picture; a read never appends more than two seconds of sound.

#include "core/base/ByteSource.h"
#include "core/disc/Iso9660.h"
#include "core/sound/MdecPicture.h"
#include "core/sound/MovieStreamReader.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    if (size < 5)
        return 0;
    const std::uint32_t sectorSize = (data[0] & 1) != 0 ? CdRawSectorBytes : CdUserDataBytes;
    const std::uint32_t first = LoadU16Le(data + 1);
    const std::uint32_t count = LoadU16Le(data + 3);
    const FIso9660 disc(std::make_shared<FMemoryByteSource>(FBytes(data + 5, data + size)), sectorSize, 0);

    FMovieStreamReader reader(disc, first, count);
    // Each read takes one sector at least, so the loop ends with the range.
    while (true)
    {
        std::vector<std::int16_t> samples;
        auto frame = reader.ReadNext(samples);
        if (samples.size() > 2 * FMovieStreamReader::MaxFramesPerRead || samples.size() % 2 != 0)
            std::abort();
        if (!frame || !frame->has_value())
            break;
        if (auto picture =
                DecodeMoviePicture((*frame)->Bitstream, (*frame)->Width, (*frame)->Height, GetMdecTables()))
            picture->Deblock();
    }
    if (reader.NextSector() > std::uint64_t{first} + count)
        std::abort();
    return 0;
}
