// Feeds arbitrary bytes to the readers of the boot executable's tables: the file index (with a table of
// known layouts that names the input's own text, so that the known-layout branch runs too), the movies'
// subtitle list, the layout digest and the release identification. The bytes fill the records, the
// directory starts and the subtitle list of an executable; none of the readers may crash, read out of
// bounds or disagree with themselves.

#include "core/disc/BootExecutable.h"
#include "core/base/Checksums.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/DiscIdentity.h"
#include "core/disc/MovieSubtitles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Varnoth;

namespace
{

constexpr std::uint32_t LoadAddress = 0x80010000;
constexpr std::size_t TextBytes = 0x20000;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Place(FBytes& exe, std::uint32_t address, const std::uint8_t* data, std::size_t size)
{
    const std::size_t offset = 2048 + (address - LoadAddress);
    if (offset >= exe.size())
        return;
    std::memcpy(exe.data() + offset, data, std::min(size, exe.size() - offset));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte shortens the text, so that tables cut short are tried as well.
    const std::size_t cut = size > 0 ? data[0] * std::size_t{512} : 0;
    FBytes exe(2048 + TextBytes - std::min(cut, TextBytes), 0);
    std::memcpy(exe.data(), "PS-X EXE", 8);
    StoreU32Le(exe.data() + 24, LoadAddress);
    StoreU32Le(exe.data() + 28, static_cast<std::uint32_t>(exe.size() - 2048));
    Place(exe, 0x80010004, data, size);
    Place(exe, 0x80017208, data, size);
    Place(exe, 0x80018004, data, size);

    TResult<FBootExecutable> parsed = ParsePsxExecutable(exe);
    Check(parsed.HasValue());
    const FBootExecutable& executable = *parsed;

    FFileIndexCatalogue catalogue = BuiltInFileIndexCatalogue();
    const std::size_t text = std::min<std::size_t>(executable.LoadedLength, executable.Bytes.size() - 2048);
    catalogue.Layouts[size % 6].TextDigest =
        Sha1ToHex(ComputeSha1(FByteSpan(executable.Bytes).subspan(2048, text)));
    TResult<FDiscFileIndex> index = FDiscFileIndex::Build(executable, catalogue);
    if (index.HasValue())
    {
        Check(index->Records.size() <= 4680);
        for (std::int32_t d = -1; d <= 61; ++d)
            for (std::int32_t n : {-1, 0, 1, 2, 100, 4680, 0x7FFFFFFF})
                if (const FDiscFileRecord* record = index->Find(d, n))
                {
                    Check(record >= index->Records.data() &&
                          record < index->Records.data() + index->Records.size());
                    const auto place =
                        index->Locate(static_cast<std::uint64_t>(record - index->Records.data()));
                    Check(place.has_value());
                    Check(index->Find(place->first, place->second) == record);
                }
        for (std::int32_t movie : {-1, 0, 1, 1000, 0x7FFFFFFF})
            (void)FindDiscMovie(*index, movie);
        (void)index->Locate(~std::uint64_t{0});
    }

    const FMovieSubtitles subtitles = ReadMovieSubtitles(executable);
    for (const FMovieSubtitleEntry& entry : subtitles)
        for (const FMovieSubtitleCue& cue : entry.Cues)
        {
            Check(cue.Width > 0 && cue.X + cue.Width <= 320);
            Check(cue.Height > 0 && cue.Y + cue.Height <= 224);
        }

    const std::string layout = ComputeLayoutDigest(exe);
    Check(layout.empty() || layout.size() == 40);
    (void)IdentifyRelease("QZRT_314.15", exe);
    return 0;
}
