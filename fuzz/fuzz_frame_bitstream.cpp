// Feeds arbitrary bytes to the movie readers: as a frame bitstream of a picture size taken from the
// input's first bytes (up to the largest a sector header can claim), and as video sectors to the frame
// assembler. A decoded frame holds at least a DC word and an end of block for each of its blocks.

#include "core/formats/FrameBitstream.h"
#include "core/formats/MovieSectors.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    using namespace Varnoth;
    if (size < 4)
        return 0;
    const std::int32_t width = 16 * (1 + (data[0] | ((data[1] & 0x0F) << 8)));
    const std::int32_t height = 16 * (1 + (data[2] | ((data[3] & 0x0F) << 8)));
    const FByteSpan bitstream(data + 4, size - 4);
    if (auto words = DecodeMovieFrame(bitstream, width, height))
    {
        const std::uint64_t blocks = std::uint64_t(width / 16) * (height / 16) * 6;
        if (words->size() < 2 * blocks)
            std::abort();
    }
    (void)DecodeMovieFrame(bitstream, 320, 224);

    FMovieFrameAssembler assembler;
    for (std::size_t offset = 0; offset < bitstream.size(); offset += 512)
        if (auto frame = assembler.AddMovieSector(bitstream.subspan(offset)))
            (void)DecodeMovieFrame(frame->Bitstream, frame->Width, frame->Height);
    return 0;
}
