#include "core/disc/MovieSubtitles.h"

#include "core/base/Bytes.h"
#include "core/disc/BootExecutable.h"

namespace Varnoth
{

namespace
{

constexpr std::uint32_t FileNumberBaseAddress = 0x80010A74;
constexpr std::uint32_t ListAddress = 0x80017208;
constexpr std::uint32_t ListEnd = 0x80018000;
constexpr std::uint32_t EntryBytes = 8;
constexpr std::uint32_t HeaderBytes = 16;
constexpr std::uint32_t CueBytes = 24;

// The subtitle lines are drawn over a 320 x 224 movie picture.
constexpr std::uint32_t MaxColumns = 20;
constexpr std::uint32_t PictureLines = 224;
constexpr std::uint32_t TopLineUnit = 48;

// One cue record, or none when it would not fit the picture or is malformed.
std::optional<FMovieSubtitleCue> ReadCue(const std::uint8_t* record)
{
    const std::uint32_t fileOffset = LoadU32Le(record + 0);
    const std::uint16_t heightWord = LoadU16Le(record + 4);
    const std::uint16_t topWord = LoadU16Le(record + 6);
    const std::uint16_t firstColumn = LoadU16Le(record + 10);
    const std::uint16_t endColumn = LoadU16Le(record + 12);
    const std::uint16_t startFrame = LoadU16Le(record + 16);
    const std::uint16_t endFrame = LoadU16Le(record + 18);

    const std::uint32_t height = heightWord >> 3;
    if ((heightWord & 7) != 0 || height == 0 || topWord % TopLineUnit != 0)
        return std::nullopt;
    if (firstColumn >= endColumn || endColumn > MaxColumns)
        return std::nullopt;
    const std::uint32_t top = topWord / TopLineUnit;
    if (top + height > PictureLines)
        return std::nullopt;

    FMovieSubtitleCue cue;
    cue.StartFrame = startFrame;
    cue.EndFrame = endFrame;
    cue.X = static_cast<std::int32_t>(firstColumn) * 16;
    cue.Y = static_cast<std::int32_t>(top);
    cue.Width = static_cast<std::int32_t>(endColumn - firstColumn) * 16;
    cue.Height = static_cast<std::int32_t>(height);
    cue.FileOffset = fileOffset;
    return cue;
}

} // namespace

FMovieSubtitles ReadMovieSubtitles(const FBootExecutable& executable)
{
    FMovieSubtitles subtitles;
    const FByteSpan baseWord = executable.View(FileNumberBaseAddress, 4);
    if (baseWord.empty())
        return subtitles;
    const std::uint32_t base = LoadU32Le(baseWord.data());

    for (std::uint32_t address = ListAddress; address + EntryBytes <= ListEnd; address += EntryBytes)
    {
        const FByteSpan entry = executable.View(address, EntryBytes);
        if (entry.empty())
            break;
        const std::uint32_t headerAddress = LoadU32Le(entry.data());
        if (headerAddress == 0)
            break;
        const FByteSpan header = executable.View(headerAddress, HeaderBytes);
        if (header.empty())
            continue;
        const std::uint32_t cueStart = LoadU32Le(header.data() + 4);
        const std::uint32_t cueEnd = LoadU32Le(header.data() + 8);
        if (cueStart >= cueEnd || (cueEnd - cueStart) % CueBytes != 0)
            continue;
        // The records must lie inside the loaded text, which bounds their number by the executable's size.
        const FByteSpan cues = executable.View(cueStart, cueEnd - cueStart);
        if (cues.empty())
            continue;

        FMovieSubtitleEntry movie;
        movie.MovieNumber = static_cast<std::int32_t>(LoadU32Le(entry.data() + 4) - 1u);
        // In 64 bits the sum cannot wrap onto a small record number; a base and a file number of 0 give a
        // number that names no record.
        movie.FileIndexNumber = std::uint64_t{base} + LoadU32Le(header.data()) - 1;
        for (std::size_t offset = 0; offset < cues.size(); offset += CueBytes)
            if (const std::optional<FMovieSubtitleCue> cue = ReadCue(cues.data() + offset))
                movie.Cues.push_back(*cue);
        subtitles.push_back(std::move(movie));
    }
    return subtitles;
}

const FMovieSubtitleEntry* FindMovieSubtitleEntry(const FMovieSubtitles& subtitles, std::int32_t movieNumber)
{
    for (const FMovieSubtitleEntry& entry : subtitles)
        if (entry.MovieNumber == movieNumber)
            return &entry;
    return nullptr;
}

} // namespace Varnoth
