/*
 * Lists folders and reads files without following a symbolic link at the path's last element. Both
 * listing functions run the same walk, which filters out dot names and entries of the wrong kind,
 * and differ only in what their callback keeps. Reading a file first checks its kind, then opens
 * it, and checks its size before any memory is taken for it.
 */
#include "core/assets/FolderListing.h"

#include "core/base/ByteSource.h"
#include "core/base/Path.h"

#include <algorithm>
#include <system_error>

namespace Varnoth
{

namespace fs = std::filesystem;

namespace
{

bool IsDotName(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

// Whether the entry, looked at without following a link, is of the kind asked for.
bool IsEntryOfKind(const fs::directory_entry& entry, EFolderEntries kind)
{
    // An entry that cannot be inspected, for instance because it was deleted during the walk, is
    // skipped and does not end the walk.
    std::error_code error;
    const fs::file_status status = entry.symlink_status(error);
    if (error)
        return false;
    return kind == EFolderEntries::Directories ? fs::is_directory(status) : fs::is_regular_file(status);
}

// Calls `take` for each entry of the kind, in the file system's order, until it answers false.
template <class TTake> void WalkFolder(const fs::path& folder, EFolderEntries kind, TTake&& take)
{
    // The error code overloads keep a missing or unreadable folder from throwing. A failed open
    // sets the error before the first test of the loop, and a failed increment sets it before the
    // next one.
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (const fs::directory_iterator end; !error && entry != end; entry.increment(error))
    {
        if (IsDotName(entry->path()) || !IsEntryOfKind(*entry, kind))
            continue;
        if (!take(entry->path()))
            return;
    }
}

} // namespace

std::vector<fs::path> ListFolder(const fs::path& folder, EFolderEntries kind)
{
    std::vector<fs::path> paths;
    WalkFolder(folder, kind,
               [&paths](const fs::path& path)
               {
                   paths.push_back(path);
                   return true;
               });
    // The file system's order is unspecified, so sorting makes the result repeatable for callers
    // in which a later file replaces an earlier one.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::optional<fs::path> FirstRegularFile(const fs::path& folder)
{
    std::optional<fs::path> first;
    WalkFolder(folder, EFolderEntries::RegularFiles,
               [&first](const fs::path& path)
               {
                   first = path;
                   return false;
               });
    return first;
}

bool IsRealDirectory(const fs::path& path)
{
    std::error_code error;
    // The status call runs before the error is tested, because the left side of the "and" is
    // evaluated first.
    return fs::is_directory(fs::symlink_status(path, error)) && !error;
}

bool IsRealRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(fs::symlink_status(path, error)) && !error;
}

std::string FileNameUtf8(const fs::path& path)
{
    return PathToText(path.filename());
}

TResult<std::optional<FBytes>> ReadRealFile(const fs::path& path, std::uint64_t maxBytes)
{
    if (!IsRealRegularFile(path))
        return std::optional<FBytes>();
    // Opened without following a link, so a link put under the name since the look above is not read.
    TResult<std::unique_ptr<FFileByteSource>> source = OpenFileByteSource(path, EFileLinks::Refuse);
    if (!source)
        return std::move(source).Error();
    const std::uint64_t size = (*source)->Size();
    // Checked before the buffer is allocated, so that an oversized file costs no memory. A file of
    // exactly maxBytes is still accepted.
    if (size > maxBytes)
        return MakeError("the file ", PathToText(path), " is too large: ", size, " bytes, more than ",
                         maxBytes);
    FBytes bytes(static_cast<std::size_t>(size));
    if (FOptionalError error = (*source)->ReadAt(0, bytes))
        return MakeError("the file ", PathToText(path), " cannot be read: ", *error);
    return std::optional<FBytes>(std::move(bytes));
}

} // namespace Varnoth
