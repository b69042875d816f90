#pragma once

// Cue sheets: the tracks a sheet names, in sheet order.

#include "core/base/CdSectorGeometry.h"
#include "core/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

struct FCueTrack
{
    std::uint32_t Number = 0;
    std::string Mode;          // as written, e.g. "MODE2/2352", "AUDIO"
    std::filesystem::path File; // the FILE line's data file, joined to the sheet's folder
    std::int32_t SectorSize = 0; // from the mode; 0 when the mode gives no size
    std::int32_t Start = 0;      // the INDEX 01 frame within its file

    friend bool operator==(const FCueTrack&, const FCueTrack&) = default;
};

// Frames (sectors) per second of CD time.
inline constexpr std::uint32_t CueFramesPerSecond = CdSectorsPerSecond;

TResult<std::vector<FCueTrack>> ParseCueSheet(std::string_view text, const std::filesystem::path& folder);

// The next token of a line's rest; the rest becomes what follows the token.
std::string_view NextCueToken(std::string_view& rest);

// The file name of a FILE line's rest (quoted, or up to the first blank or tab).
std::string ParseCueFileName(std::string_view rest);

// MM:SS:FF as a frame count.
std::optional<std::uint32_t> ParseCueTime(std::string_view token);

} // namespace Varnoth
