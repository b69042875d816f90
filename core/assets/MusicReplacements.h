#pragma once

// The player's music replacements: WAVE recordings in the music folder of the external assets, each
// naming the song it replaces by a 64-bit key (the first eight bytes of the SHA-1 digest of the song's
// sequence file, as 16 hexadecimal digits) at the end of its file name. The music export writes the
// disc's own songs under such names into the folder "original", which the listing passes over, so that
// a player can export a song, edit it and drop it back into the music folder.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace Varnoth
{

// Song key to the path of its ".wav" file. Built once by the listing and shared read-only.
using FMusicReplacementMap = std::map<std::uint64_t, std::filesystem::path>;

// The largest replacement file that is read.
inline constexpr std::uint64_t MaxMusicReplacementBytes = std::uint64_t{512} << 20;

// Every ".wav" file below the folder whose stem ends in a key: dot files and dot folders, the top-level
// folder "original", symbolic links and anything but regular files are passed over. Among several files
// of one key the first by the UTF-8 bytes of its path wins. A folder that does not exist (or is not a
// folder) gives an empty map; a walk that fails gives "cannot list the music replacements: " and the
// system's message.
TResult<std::shared_ptr<const FMusicReplacementMap>>
ListMusicReplacements(const std::filesystem::path& folder);

// The replacement file's bytes, or no value when the map has none for the key. Fails with the open's error,
// with "music replacement has an invalid size: " and the path for an empty file or one above 512 MiB, and
// with "cannot read music replacement: " and the path when the read fails.
TResult<std::optional<FBytes>> ReadMusicReplacement(const FMusicReplacementMap& map, std::uint64_t songKey);

// Whether the path's extension, lower-cased, is ".wav".
bool IsWaveFileName(const std::filesystem::path& path);

} // namespace Varnoth
