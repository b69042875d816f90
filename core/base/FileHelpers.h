#pragma once

// The file helpers that saves, save states, exports and copies share: reading a whole file, writing a
// file atomically through a ".new" file, renaming without replacing, and publishing a finished temporary
// file under its final name without ever replacing an existing one.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace Varnoth
{

// The file's bytes; an empty optional when nothing is there.
TResult<std::optional<FBytes>> ReadWholeFile(const std::filesystem::path& path);

// The largest text file (cue sheet) that is read.
inline constexpr std::uint64_t MaxTextFileBytes = 16u << 20;

// The file's bytes unchanged (no line-end translation); a file above MaxTextFileBytes is refused.
TResult<std::string> ReadTextFile(const std::filesystem::path& path);

// Writes path.new, syncs it to the disk, renames it over the path and syncs the folder, so that a power
// cut leaves either the old file or the new one, never an empty or partial file.
FOptionalError WriteFileAtomically(const std::filesystem::path& path, FByteSpan bytes);

// True when renamed; false when `to` already exists (nothing is replaced).
TResult<bool> RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// True when the temporary file's content now stands under the final name; false when the final name was
// already taken (the temporary file is removed and the existing file kept).
TResult<bool> PublishFile(const std::filesystem::path& temporary, const std::filesystem::path& finalPath);

} // namespace Varnoth
