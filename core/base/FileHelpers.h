#pragma once

// The file helpers that saves, save states, settings, exports and copies share: reading a whole file,
// writing a file atomically through a ".new" file, renaming without replacing, publishing a finished
// temporary file under its final name without ever replacing an existing one, and copies of files and
// folder trees built on that.

#include "core/base/Bytes.h"
#include "core/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace Varnoth
{

// The file's bytes; an empty optional when nothing is there. With a bound, a file whose opened size is
// above it is refused without being read, and reading stops at the bound (a file that grows meanwhile is
// refused too), so a large file that merely carries the name costs no memory.
TResult<std::optional<FBytes>> ReadWholeFile(const std::filesystem::path& path,
                                             std::optional<std::uint64_t> maxBytes = std::nullopt);

// The largest text file (cue sheet) that is read.
inline constexpr std::uint64_t MaxTextFileBytes = 16u << 20;

// The file's bytes unchanged (no line-end translation); a file above MaxTextFileBytes is refused.
TResult<std::string> ReadTextFile(const std::filesystem::path& path);

// The step at which an atomic write stopped.
enum class EAtomicWriteStep : std::uint8_t
{
    // The folder could not be made, or path.new could not be written: nothing changed under the path.
    WriteTemporary,
    // path.new was written but could not be renamed over the path: it stays, the old file too.
    PutInPlace,
};

struct FAtomicWriteFailure
{
    EAtomicWriteStep Step = EAtomicWriteStep::WriteTemporary;
    // The system's reason.
    std::error_code Code;
};

// Writes path.new, syncs it to the disk, renames it over the path and syncs the folder, so that a power
// cut leaves either the old file or the new one, never an empty or partial file. A caller that reports
// the two failures differently passes `failure`, which then tells the step and the system's reason.
FOptionalError WriteFileAtomically(const std::filesystem::path& path, FByteSpan bytes,
                                   FAtomicWriteFailure* failure = nullptr);

// Writes the bytes into a file made new under the path, after removing whatever file, link or FIFO stood
// there (never following it); a folder there is an error. On failure the new file is removed again.
std::optional<std::error_code> WriteNewFile(const std::filesystem::path& path, FByteSpan bytes);

// True when renamed; false when `to` already exists (nothing is replaced).
TResult<bool> RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// True when the temporary file's content now stands under the final name; false when the final name was
// already taken (the temporary file is removed and the existing file kept).
TResult<bool> PublishFile(const std::filesystem::path& temporary, const std::filesystem::path& finalPath);

// The text of a failed file operation: the verb phrase, a blank, the path, ": " and the system's message
// ("cannot copy /home/player/Saves/No01.sav: Permission denied").
FError MakeFileError(std::string_view what, const std::filesystem::path& path, const std::error_code& code);

// Copies the source to the target unless something already stands under the target's name: an existing
// file (or link) is kept and counts as done, a folder there is an error ("cannot copy to"). The copy is
// made in the temporary file, which must not exist, and published under the target's name without
// replacing a file that appeared meanwhile, so no half-written file ever stands under the target's name.
// Missing folders above the target are made.
FOptionalError CopyFileSafely(const std::filesystem::path& source, const std::filesystem::path& target,
                              const std::filesystem::path& temporary);

// Copies every regular file below the source folder (a link is followed to see what it names; links to
// folders are not entered) whose name does not end in ".new" (the leftovers of an interrupted write) to
// the same relative place below the target folder, with CopyFileSafely and the one temporary file. A
// missing source folder copies nothing; the first error ends the copy, and what was copied stays.
FOptionalError CopyFolderTree(const std::filesystem::path& source, const std::filesystem::path& target,
                              const std::filesystem::path& temporary);

// Whether the path lies inside the folder (or is the folder) with no symbolic link on the way below it.
// The folder must be given in canonical form (absolute, no links, no "." or ".." elements; see
// MakeCanonicalPath), else the answer is false, as it is for an empty folder or a path that cannot be made
// absolute. Elements of the path that do not exist yet are accepted.
bool IsPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace Varnoth
