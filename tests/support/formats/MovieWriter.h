#pragma once

// Movie sectors for fixtures: the 2,048 bytes of user data of a video sector (32-byte header and one
// 2,016-byte chunk of a frame's bitstream), a frame split into such sectors, and a stream of raw 2,352-byte
// sectors (video as Mode 2 Form 1, sound as Form 2) such as a movie file on the disc holds.

#include "core/base/Bytes.h"
#include "tests/support/base/CdSector.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

struct FVideoSectorHeader
{
    std::uint16_t Magic = 0x0160;
    std::uint16_t Type = 0x8001;
    std::uint16_t Chunk = 0;
    std::uint16_t Chunks = 1;
    std::uint32_t FrameNumber = 0;
    std::uint32_t FrameSize = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
};

// One sector's 2,048 bytes: the header, then the chunk's bytes padded with zeros (or cut) to 2,016. Bytes
// 20-31 repeat the first 8 bytes of the bitstream, as the console's encoder writes them, when given.
FBytes MakeVideoSectorData(const FVideoSectorHeader& header, FByteSpan chunk, FByteSpan bitstreamHeader = {});

// A frame's bitstream split into as many sectors as its 2,016-byte chunks.
std::vector<FBytes> SplitMovieFrame(std::uint32_t frameNumber, std::uint16_t width, std::uint16_t height,
                                    FByteSpan bitstream);

// Raw sectors one after another, numbered from a first logical block.
class FMovieStreamWriter
{
  public:
    explicit FMovieStreamWriter(std::uint32_t firstLba = 0) : Lba(firstLba) {}

    // A frame's video sectors (Mode 2 Form 1, data and real-time, channel 1).
    void AddVideoFrame(std::uint32_t frameNumber, std::uint16_t width, std::uint16_t height,
                       FByteSpan bitstream);
    // One Form 2 sector of XA sound: the 2,304 bytes of sound groups (padded to 2,324), the coding byte.
    void AddSoundSector(FByteSpan soundGroups, std::uint8_t codingInfo, std::uint8_t channel = 1);
    void AddRawSector(FByteSpan sector);

    const FBytes& Bytes() const { return Stream; }
    std::uint32_t SectorCount() const { return static_cast<std::uint32_t>(Stream.size() / CdRawSectorBytes); }

  private:
    std::uint32_t Lba;
    FBytes Stream;
};

} // namespace Varnoth::Test
