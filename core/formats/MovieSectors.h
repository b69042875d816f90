#pragma once

// The video sectors of the game's movies. A movie is a run of sectors in which video sectors alternate
// with XA sound sectors; the first 2,048 bytes of a video sector's user data are a 32-byte header and
// 2,016 bytes of one frame's bitstream. The assembler gathers a frame's chunks as they arrive and hands
// the frame over when its last chunk is in; sectors that do not fit the frame under way are dropped.

#include "core/base/Bytes.h"
#include "core/base/CdSectorGeometry.h"

#include <cstdint>
#include <optional>

namespace Varnoth
{

inline constexpr std::size_t MovieSectorBytes = CdUserDataBytes; // the part of a video sector read here
inline constexpr std::size_t MovieSectorHeaderBytes = 32;
inline constexpr std::size_t MovieChunkBytes = 2016;

struct FMovieFrameData
{
    std::uint32_t FrameNumber = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    FBytes Bitstream; // exactly the frame size of its sectors' headers
};

class FMovieFrameAssembler
{
  public:
    // Takes one video sector's user data; the frame when this sector completed it.
    std::optional<FMovieFrameData> AddMovieSector(FByteSpan data);

  private:
    std::uint32_t FrameNumber = 0;
    std::uint16_t Width = 0;
    std::uint16_t Height = 0;
    FBytes Collected;
    std::uint16_t NextChunk = 0; // 0 when no frame is under way
    std::uint16_t ChunkCount = 0;
    std::uint32_t FrameSize = 0;
};

} // namespace Varnoth
