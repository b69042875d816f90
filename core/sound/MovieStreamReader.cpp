/*
 * Walks a range of disc sectors once, sorting each into video, sound or neither by its header.
 * Video sectors go to an assembler until a frame is complete, which ends the call; sound sectors
 * are decoded, resampled and appended to the caller's samples. The assembler, the decoder's
 * histories and the resampler are members, so frames and sound carry on across calls.
 */
#include "core/sound/MovieStreamReader.h"

#include "core/base/CdSectorGeometry.h"
#include "core/disc/Iso9660.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

namespace
{
// Sector numbers are 32-bit; a range that would run past the last of them ends there.
constexpr std::uint64_t SectorNumberEnd = std::uint64_t{std::numeric_limits<std::uint32_t>::max()} + 1;
} // namespace

FMovieStreamReader::FMovieStreamReader(const FIso9660& source, std::uint32_t firstSector,
                                       std::uint32_t sectorCount)
    : Source(&source), Next(firstSector),
      End(std::min(std::uint64_t{firstSector} + sectorCount, SectorNumberEnd))
{
}

TResult<std::optional<FMovieFrameData>> FMovieStreamReader::ReadNext(std::vector<std::int16_t>& samples)
{
    const bool raw = Source->GetSectorSize() == CdRawSectorBytes;
    std::size_t framesAppended = 0;
    while (Next < End)
    {
        // Next moves on before anything can fail, so a call after an error goes on with the
        // following sector.
        const std::uint32_t sector = static_cast<std::uint32_t>(Next++);
        TResult<FSectorHeader> header = Source->ReadSectorHeader(sector);
        if (header.HasError())
            return std::move(header).Error();
        const bool form2 = (header->Submode & CdSubmodeForm2) != 0;
        const bool audio = raw && header->Mode == 2 && form2 && (header->Submode & CdSubmodeAudio) != 0;
        const bool video = !raw || header->Mode != 2 || !form2;
        if (!audio && !video)
            continue;

        TResult<FBytes> data = Source->ReadSectorUserData(sector);
        if (data.HasError())
            return std::move(data).Error();

        if (video)
        {
            if (std::optional<FMovieFrameData> frame = Assembler.AddMovieSector(*data))
                return std::optional<FMovieFrameData>(std::move(*frame));
            continue;
        }

        const FXaCodingInfo info = DecodeXaCodingInfo(header->CodingInfo);
        if (info.HalfRate)
            return MakeError("sector ", sector, " holds 18900 Hz sound, which the resampler does not take");
        Decoded.clear();
        DecodeXaSector(*data, info, LeftHistory, RightHistory, Decoded);
        Resampled.clear();
        Resampler.Push(Decoded, info.Stereo ? 2 : 1, Resampled);
        // With 87,000 frames already appended and 2,000 resampled, 1,200 are kept and 800 dropped.
        // The total never passes the limit, so the subtraction cannot wrap.
        const std::size_t frames = std::min(Resampled.size() / 2, MaxFramesPerRead - framesAppended);
        samples.insert(samples.end(), Resampled.begin(),
                       Resampled.begin() + static_cast<std::ptrdiff_t>(2 * frames));
        framesAppended += frames;
    }
    // A frame still incomplete here is not returned, but the sound read on the way has been
    // appended.
    return std::optional<FMovieFrameData>();
}

} // namespace Varnoth
