/*
 * Joins the sectors of a movie frame, which must arrive in chunk order, into one bitstream. The
 * frame's state is kept between calls, and the call that adds the last chunk returns the frame.
 */
#include "core/formats/MovieSectors.h"

#include <algorithm>

namespace Varnoth
{

std::optional<FMovieFrameData> FMovieFrameAssembler::AddMovieSector(FByteSpan data)
{
    if (data.size() < MovieSectorBytes)
        return std::nullopt;
    const std::uint8_t* p = data.data();
    const std::uint16_t chunk = LoadU16Le(p + 4);
    const std::uint16_t chunks = LoadU16Le(p + 6);
    const std::uint32_t frameNumber = LoadU32Le(p + 8);
    const std::uint32_t frameSize = LoadU32Le(p + 12);
    // A sector refused here leaves the frame being collected untouched, so its next chunk can
    // still follow.
    if (LoadU16Le(p) != 0x0160 || LoadU16Le(p + 2) != 0x8001 || chunks < 1 || chunk >= chunks ||
        frameSize > std::uint64_t{chunks} * MovieChunkBytes)
        return std::nullopt;

    if (chunk == 0)
    {
        FrameNumber = frameNumber;
        Width = LoadU16Le(p + 16);
        Height = LoadU16Le(p + 18);
        ChunkCount = chunks;
        FrameSize = frameSize;
        Collected.clear();
        // A header may claim up to 65,535 chunks; the bytes grow only as the sectors arrive.
        Collected.reserve(std::min<std::size_t>(frameSize, 16 * MovieChunkBytes));
    }
    else if (chunk != NextChunk || frameNumber != FrameNumber || chunks != ChunkCount)
    {
        // No later chunk matches 0, so the rest of this frame is refused until a chunk 0 starts
        // another.
        NextChunk = 0;
        return std::nullopt;
    }

    Collected.insert(Collected.end(), p + MovieSectorHeaderBytes, p + MovieSectorBytes);
    // Cannot wrap: chunk is below chunks, so at most 65,534 + 1.
    NextChunk = static_cast<std::uint16_t>(chunk + 1);
    if (NextChunk != ChunkCount)
        return std::nullopt;

    NextChunk = 0;
    FMovieFrameData frame;
    frame.FrameNumber = FrameNumber;
    frame.Width = Width;
    frame.Height = Height;
    // Cuts off what the last sector carries past the frame's size.
    Collected.resize(FrameSize, 0);
    frame.Bitstream = std::move(Collected);
    Collected = FBytes();
    return frame;
}

} // namespace Varnoth
