/*
 * Builds the user data of video sectors, cuts a frame's bitstream over several of them, and
 * strings raw sectors into one stream. AddVideoFrame goes through SplitMovieFrame, which calls
 * MakeVideoSectorData per chunk, and wraps each result as a Form 1 sector; AddSoundSector wraps
 * sound as Form 2. Both end in AddRawSector, which alone advances the stream and its block number.
 */
#include "tests/support/formats/MovieWriter.h"

#include <algorithm>

namespace Varnoth::Test
{

namespace
{
constexpr std::size_t ChunkBytes = 2016;
} // namespace

FBytes MakeVideoSectorData(const FVideoSectorHeader& header, FByteSpan chunk, FByteSpan bitstreamHeader)
{
    FBytes out;
    out.reserve(CdUserDataBytes);
    AppendU16Le(out, header.Magic);
    AppendU16Le(out, header.Type);
    AppendU16Le(out, header.Chunk);
    AppendU16Le(out, header.Chunks);
    AppendU32Le(out, header.FrameNumber);
    AppendU32Le(out, header.FrameSize);
    AppendU16Le(out, header.Width);
    AppendU16Le(out, header.Height);
    // The fields above fill 20 bytes. Zeroing up to 32 first gives the copy existing bytes to
    // overwrite; it fills at most 20 to 27.
    out.resize(32, 0);
    std::copy_n(bitstreamHeader.begin(), std::min<std::size_t>(bitstreamHeader.size(), 8), out.begin() + 20);
    out.insert(out.end(), chunk.begin(),
               chunk.begin() + static_cast<std::ptrdiff_t>(std::min(chunk.size(), ChunkBytes)));
    out.resize(CdUserDataBytes, 0);
    return out;
}

std::vector<FBytes> SplitMovieFrame(std::uint32_t frameNumber, std::uint16_t width, std::uint16_t height,
                                    FByteSpan bitstream)
{
    // Rounds up: 5,000 bytes make chunks of 2,016, 2,016 and 968. An empty bitstream still gets
    // one sector.
    const std::size_t chunks = std::max<std::size_t>(1, (bitstream.size() + ChunkBytes - 1) / ChunkBytes);
    std::vector<FBytes> sectors;
    for (std::size_t k = 0; k < chunks; ++k)
    {
        FVideoSectorHeader header;
        header.Chunk = static_cast<std::uint16_t>(k);
        header.Chunks = static_cast<std::uint16_t>(chunks);
        header.FrameNumber = frameNumber;
        header.FrameSize = static_cast<std::uint32_t>(bitstream.size());
        header.Width = width;
        header.Height = height;
        const std::size_t start = std::min(k * ChunkBytes, bitstream.size());
        const std::size_t length = std::min(ChunkBytes, bitstream.size() - start);
        // Each sector repeats the first bytes of the whole frame, not of its own chunk.
        sectors.push_back(MakeVideoSectorData(header, bitstream.subspan(start, length),
                                              bitstream.first(std::min<std::size_t>(8, bitstream.size()))));
    }
    return sectors;
}

void FMovieStreamWriter::AddVideoFrame(std::uint32_t frameNumber, std::uint16_t width, std::uint16_t height,
                                       FByteSpan bitstream)
{
    for (const FBytes& data : SplitMovieFrame(frameNumber, width, height, bitstream))
    {
        const FSubheader subheader{1, 1, static_cast<std::uint8_t>(CdSubmodeData | CdSubmodeRealTime), 0};
        // The sector is built with the current Lba before AddRawSector increments it.
        AddRawSector(MakeMode2Form1Sector(Lba, data, subheader));
    }
}

void FMovieStreamWriter::AddSoundSector(FByteSpan soundGroups, std::uint8_t codingInfo, std::uint8_t channel)
{
    const FSubheader subheader{1, channel,
                               static_cast<std::uint8_t>(CdSubmodeAudio | CdSubmodeRealTime | CdSubmodeForm2),
                               codingInfo};
    AddRawSector(MakeMode2Form2Sector(Lba, soundGroups, subheader));
}

void FMovieStreamWriter::AddRawSector(FByteSpan sector)
{
    Stream.insert(Stream.end(), sector.begin(), sector.end());
    // Pads to a whole sector. Lba rises by one per call whatever the length, so a call should
    // bring between one byte and one sector to keep numbers and positions in step.
    Stream.resize((Stream.size() + CdRawSectorBytes - 1) / CdRawSectorBytes * CdRawSectorBytes, 0);
    ++Lba;
}

} // namespace Varnoth::Test
