// Feeds arbitrary bytes to the movie subtitles: an executable's text is put together from the input (the
// file-number base, the subtitle list at 0x80017208 and an area of headers and cue records at 0x80019000),
// the cues ReadMovieSubtitles finds there are parsed with the rest of the input as the subtitle file, and
// each track's images are asked for frame by frame.
//
// Input: 4 bytes base word, 1 byte list length n (entries of 8 bytes, at most 32), n x 8 bytes of list,
// 2 bytes length m of the header area (at most 4,096), m bytes of it, then the subtitle file.

#include "core/base/Checksums.h"
#include "core/disc/BootExecutable.h"
#include "core/disc/MovieSubtitles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

using namespace Varnoth;

constexpr std::uint32_t LoadAddress = 0x80010000;
constexpr std::uint32_t TextBytes = 0xA000;
constexpr std::uint32_t BaseOffset = 0xA74;
constexpr std::uint32_t ListOffset = 0x7208;
constexpr std::uint32_t AreaOffset = 0x9000;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Takes up to `count` bytes from the input.
FByteSpan Take(FByteSpan& input, std::size_t count)
{
    const FByteSpan taken = input.first(std::min(count, input.size()));
    input = input.subspan(taken.size());
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    FByteSpan input(data, size);
    FBootExecutable exe;
    exe.LoadAddress = LoadAddress;
    exe.LoadedLength = TextBytes;
    exe.Bytes.assign(FBootExecutable::HeaderBytes + TextBytes, 0);
    std::uint8_t* text = exe.Bytes.data() + FBootExecutable::HeaderBytes;

    const FByteSpan base = Take(input, 4);
    std::copy(base.begin(), base.end(), text + BaseOffset);
    const FByteSpan count = Take(input, 1);
    const std::size_t entries = count.empty() ? 0 : std::min<std::size_t>(count[0], 32);
    const FByteSpan list = Take(input, 8 * entries);
    std::copy(list.begin(), list.end(), text + ListOffset);
    const FByteSpan areaLength = Take(input, 2);
    const std::size_t areaBytes =
        areaLength.size() < 2 ? 0
                              : std::min<std::size_t>(LoadU16Le(areaLength.data()), TextBytes - AreaOffset);
    const FByteSpan area = Take(input, areaBytes);
    std::copy(area.begin(), area.end(), text + AreaOffset);
    const FByteSpan file = input;

    const FMovieSubtitles subtitles = ReadMovieSubtitles(exe);
    for (const FMovieSubtitleEntry& entry : subtitles)
    {
        Check(FindMovieSubtitleEntry(subtitles, entry.MovieNumber) != nullptr);
        TResult<FMovieSubtitleTrack> track = ParseMovieSubtitleFile(file, entry.Cues);
        if (!track)
            continue;
        Check(track->Images.size() == entry.Cues.size());
        for (std::size_t i = 0; i < entry.Cues.size(); ++i)
        {
            const FMovieSubtitleImage& image = *track->Images[i];
            Check(image.Pixels.size() == std::size_t(image.Width) * std::size_t(image.Height) * 4);
            Check(image.Width == entry.Cues[i].Width && image.Height == entry.Cues[i].Height);
        }
        for (std::uint32_t frame = 0; frame < 300; frame += 7)
            if (const auto image = track->ImageAt(frame))
                Check(image->Width <= 320 && image->Y + image->Height <= 224);
        track->Cursor = 0;
        (void)track->ImageAt(0xFFFFFFFF);
        Check(track->Cursor == track->Cues.size());
    }

    // The movie table lies inside the text; its digest is that of its bytes.
    const FMovieTableCatalogue catalogue{Sha1ToHex(ComputeSha1(exe.View(0x800107AC, 680)))};
    Check(IsKnownMovieTable(exe, catalogue));
    Check(!IsKnownMovieTable(exe));
    return 0;
}
