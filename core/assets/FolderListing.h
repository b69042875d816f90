#pragma once

// Walking the player's Mods folder. Every walk here takes only what really stands in the folder: names
// beginning with "." are left out, and a symbolic link is neither followed nor listed, so a link planted
// in the folder cannot make the program read or list a file elsewhere.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Varnoth
{

enum class EFolderEntries : std::uint8_t
{
    Directories,
    RegularFiles,
};

// The folder's directories or regular files (not links to them), names beginning with "." left out,
// sorted by path element by element and character code. A folder that cannot be opened lists nothing; an
// error while walking ends the list with the entries read so far.
std::vector<std::filesystem::path> ListFolder(const std::filesystem::path& folder, EFolderEntries kind);

// The first regular file the folder gives (in the file system's order), names beginning with "." left
// out; none when it holds none or cannot be opened.
std::optional<std::filesystem::path> FirstRegularFile(const std::filesystem::path& folder);

// A directory, or a regular file, that is no symbolic link (looked at without following it).
bool IsRealDirectory(const std::filesystem::path& path);
bool IsRealRegularFile(const std::filesystem::path& path);

// The path's last element in UTF-8.
std::string FileNameUtf8(const std::filesystem::path& path);

// The bytes of a regular file that is no link, of at most maxBytes: none when nothing readable is there
// (missing, a link, a folder), an error when it cannot be read or is larger than the bound (nothing is
// read then).
TResult<std::optional<FBytes>> ReadRealFile(const std::filesystem::path& path, std::uint64_t maxBytes);

} // namespace Varnoth
