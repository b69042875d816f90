#pragma once

// One pass over a movie's sectors for the movie player. Video sectors (pieces of compressed frames) and XA
// sound sectors (the movie's sound at 37,800 Hz) are interleaved on the disc; each ReadNext returns the next
// complete frame's bitstream, and on the way decodes every sound sector it passes and resamples its sound
// to the 44,100 Hz stereo that the sound processor's CD input takes.
//
// Only an image of raw 2,352-byte sectors shows which sectors hold sound (mode 2, Form 2, the audio bit);
// an image of 2,048-byte sectors yields no sound and every sector counts as video. Form 2 sectors without
// the audio bit are passed over without reading their data.

#include "core/base/Result.h"
#include "core/formats/MovieSectors.h"
#include "core/formats/XaAudio.h"
#include "core/sound/CdAudioResampler.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Varnoth
{

class FIso9660;

class FMovieStreamReader
{
  public:
    // The player pushes one read's sound into the CD input, which holds two seconds; a read appends no more
    // than that, however many sound sectors lie before the next frame. The rest is decoded (the sound's
    // history and the resampler go on) and dropped, as the full input would drop it.
    static constexpr std::size_t MaxFramesPerRead = 88200;

    // Sectors [firstSector, firstSector + sectorCount) of the disc, which must outlive the reader.
    FMovieStreamReader(const FIso9660& source, std::uint32_t firstSector, std::uint32_t sectorCount);

    // The next complete frame, or none at the end of the sectors; the resampled sound of the sound sectors
    // read on the way is appended to `samples` (stereo interleaved, 16-bit). Fails with the disc's read
    // error, or with "sector N holds 18900 Hz sound, which the resampler does not take".
    TResult<std::optional<FMovieFrameData>> ReadNext(std::vector<std::int16_t>& samples);

    std::uint64_t NextSector() const noexcept { return Next; }

  private:
    const FIso9660* Source;
    std::uint64_t Next;
    std::uint64_t End; // in 64 bits: first + count does not wrap
    FMovieFrameAssembler Assembler;
    FXaChannelState LeftHistory;
    FXaChannelState RightHistory;
    FCdAudioResampler Resampler;
    std::vector<std::int16_t> Decoded;   // the samples of the current sound sector
    std::vector<std::int16_t> Resampled; // their output frames
};

} // namespace Varnoth
