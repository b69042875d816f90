#include "core/disc/CueSheet.h"

#include "core/base/CdSectorGeometry.h"
#include "core/base/Path.h"
#include "core/base/Text.h"

#include <limits>

namespace Varnoth
{

namespace
{

constexpr std::uint64_t FramesPerMinute = 60 * CueFramesPerSecond;

constexpr bool IsBlankOrTab(char c) noexcept
{
    return c == ' ' || c == '\t';
}

std::size_t FindBlankOrTab(std::string_view text) noexcept
{
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsBlankOrTab(text[i]))
            return i;
    return std::string_view::npos;
}

// Bytes per sector given by a track mode: the number after its first "/", 2,352 for "AUDIO", else 0.
std::int32_t SectorSizeOfMode(std::string_view mode)
{
    const std::size_t slash = mode.find('/');
    if (slash == std::string_view::npos)
        return mode == "AUDIO" ? static_cast<std::int32_t>(CdRawSectorBytes) : 0;
    return ParseDecimalDigits<std::int32_t>(mode.substr(slash + 1)).value_or(0);
}

// The sheet's folder joined with a FILE name: a relative name lands inside the folder, an absolute one
// stands for itself, and an empty name is the folder itself (not the folder with a separator added).
std::filesystem::path JoinSheetFile(const std::filesystem::path& folder, const std::string& name)
{
    if (name.empty())
        return folder;
    return folder / TextToPath(name);
}

} // namespace

std::string_view NextCueToken(std::string_view& rest)
{
    const std::string_view trimmed = TrimSpaceC(rest);
    const std::size_t end = FindBlankOrTab(trimmed);
    if (end == std::string_view::npos)
    {
        rest = trimmed.substr(trimmed.size());
        return trimmed;
    }
    rest = trimmed.substr(end);
    return trimmed.substr(0, end);
}

std::string ParseCueFileName(std::string_view rest)
{
    const std::string_view trimmed = TrimSpaceC(rest);
    if (!trimmed.empty() && trimmed.front() == '"')
    {
        const std::string_view quoted = trimmed.substr(1);
        return std::string(quoted.substr(0, quoted.find('"')));
    }
    return std::string(trimmed.substr(0, FindBlankOrTab(trimmed)));
}

std::optional<std::uint32_t> ParseCueTime(std::string_view token)
{
    const std::size_t first = token.find(':');
    if (first == std::string_view::npos || first + 1 >= token.size())
        return std::nullopt;
    const std::size_t second = token.find(':', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint32_t> minutes = ParseDecimalDigits(token.substr(0, first));
    const std::optional<std::uint32_t> seconds =
        ParseDecimalDigits(token.substr(first + 1, second - first - 1));
    const std::optional<std::uint32_t> frames = ParseDecimalDigits(token.substr(second + 1));
    if (!minutes || !seconds || !frames)
        return std::nullopt;
    // Seconds and frames are not held below 60 and 75, as sheets in the wild are read; the total is
    // worked out in 64 bits (it cannot overflow there) and a total beyond 32 bits is no time.
    const std::uint64_t total =
        *minutes * FramesPerMinute + std::uint64_t{*seconds} * CueFramesPerSecond + *frames;
    if (total > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(total);
}

TResult<std::vector<FCueTrack>> ParseCueSheet(std::string_view text, const std::filesystem::path& folder)
{
    std::optional<std::filesystem::path> currentFile;
    std::vector<FCueTrack> tracks;
    std::uint64_t lineNumber = 0;
    while (true)
    {
        ++lineNumber;
        const std::size_t lineEnd = text.find('\n');
        std::string_view rest = text.substr(0, lineEnd);

        const std::string_view keyword = NextCueToken(rest);
        if (keyword == "FILE")
            currentFile = JoinSheetFile(folder, ParseCueFileName(rest));
        else if (keyword == "TRACK")
        {
            const std::optional<std::uint32_t> number = ParseDecimalDigits(NextCueToken(rest));
            const std::string_view mode = NextCueToken(rest);
            if (!number || mode.empty() || !currentFile)
                return MakeError("malformed TRACK on line ", lineNumber);
            FCueTrack track;
            track.Number = *number;
            track.Mode = std::string(mode);
            track.File = *currentFile;
            track.SectorSize = SectorSizeOfMode(mode);
            tracks.push_back(std::move(track));
        }
        else if (keyword == "INDEX")
        {
            const std::optional<std::uint32_t> index = ParseDecimalDigits(NextCueToken(rest));
            const std::optional<std::uint32_t> time = ParseCueTime(NextCueToken(rest));
            if (!index || !time || tracks.empty())
                return MakeError("malformed INDEX on line ", lineNumber);
            // Only INDEX 01 sets the track's start, a signed 32-bit frame number: a later time cannot be
            // one and is refused rather than left to turn negative. Other indexes are ignored, whatever
            // time they give.
            if (*index == 1)
            {
                if (*time > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
                    return MakeError("malformed INDEX on line ", lineNumber);
                tracks.back().Start = static_cast<std::int32_t>(*time);
            }
        }

        if (lineEnd == std::string_view::npos)
            break;
        text.remove_prefix(lineEnd + 1);
    }
    if (tracks.empty())
        return MakeError("the sheet has no tracks");
    return tracks;
}

} // namespace Varnoth
