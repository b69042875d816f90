#include "core/base/FileHelpers.h"

#include "core/base/FileCalls.h"
#include "core/base/Path.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Varnoth
{

namespace
{

std::string SystemText(int errorNumber)
{
    return SystemErrorText(std::error_code(errorNumber, std::system_category()));
}

int OpenRetrying(const FFileCalls& os, const char* path, int flags, mode_t mode = 0)
{
    int descriptor;
    do
        descriptor = os.Open(path, flags, mode);
    while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// Closes the descriptor when the scope ends, unless Release() handed it on. This is the clean-up of a
// path that has failed already, so it closes directly.
class FDescriptorGuard
{
  public:
    explicit FDescriptorGuard(int descriptor) noexcept : Descriptor(descriptor) {}
    ~FDescriptorGuard()
    {
        if (Descriptor >= 0)
            ::close(Descriptor);
    }
    FDescriptorGuard(const FDescriptorGuard&) = delete;
    FDescriptorGuard& operator=(const FDescriptorGuard&) = delete;

    int Get() const noexcept { return Descriptor; }
    int Release() noexcept
    {
        const int descriptor = Descriptor;
        Descriptor = -1;
        return descriptor;
    }

  private:
    int Descriptor;
};

bool WriteAll(const FFileCalls& os, int descriptor, FByteSpan bytes)
{
    const std::uint8_t* data = bytes.data();
    std::size_t remaining = bytes.size();
    while (remaining > 0)
    {
        const ssize_t written = os.Write(descriptor, data, remaining);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        data += written;
        remaining -= static_cast<std::size_t>(written);
    }
    return true;
}

// Makes a finished rename survive a power cut by syncing the folder that holds the name. Some file
// systems cannot sync a folder; the file is in place by then, so this is done as well as it can be.
void SyncFolder(const FFileCalls& os, const std::filesystem::path& folder)
{
    const std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
    const int descriptor = OpenRetrying(os, target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    os.Sync(descriptor);
    os.Close(descriptor);
}

// Removes a file; one that is already gone is no error. The errno value on failure, else 0.
int RemoveIfPresent(const FFileCalls& os, const std::filesystem::path& path)
{
    if (os.Unlink(path.c_str()) == 0 || errno == ENOENT)
        return 0;
    return errno;
}

} // namespace

TResult<std::optional<FBytes>> ReadWholeFile(const std::filesystem::path& path,
                                             std::optional<std::uint64_t> maxBytes)
{
    const std::string name = PathToText(path);
    const auto unreadable = [&name](std::string_view reason)
    { return MakeError("the file ", name, " cannot be read: ", reason); };

    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(path, statusError);
    // Nothing there (a link whose target is gone included). Any other failure to look (a loop of links, a
    // folder on the way that cannot be searched) is no proof that nothing is there.
    if (status.type() == std::filesystem::file_type::not_found)
        return std::optional<FBytes>();
    if (statusError)
        return unreadable(SystemErrorText(statusError));

    const FFileCalls& os = CurrentFileCalls();
    // Only regular files are read: a folder cannot be, and a device or FIFO under the name (/dev/zero,
    // say) would never end or would stall the reader.
    if (std::filesystem::is_directory(status))
        return unreadable(SystemText(EISDIR));
    if (!std::filesystem::is_regular_file(status))
        return unreadable("it is not a regular file");
    const FDescriptorGuard file(OpenRetrying(os, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return unreadable(SystemText(errno));
    struct stat opened
    {
    };
    if (::fstat(file.Get(), &opened) != 0)
        return unreadable(SystemText(errno));
    if (!S_ISREG(opened.st_mode))
        return unreadable("it is not a regular file");

    const std::uint64_t size = opened.st_size > 0 ? static_cast<std::uint64_t>(opened.st_size) : 0;
    const std::uint64_t limit = maxBytes.value_or(std::numeric_limits<std::uint64_t>::max());
    const auto tooLarge = [&name, limit](std::uint64_t bytes)
    { return MakeError("the file ", name, " is too large: ", bytes, " bytes, more than ", limit); };
    if (size > limit)
        return tooLarge(size);

    FBytes bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    std::uint8_t buffer[65536];
    for (;;)
    {
        // One byte past the bound is asked for at most, to tell a file that grew past it.
        const std::uint64_t room = limit - std::min<std::uint64_t>(limit, bytes.size());
        const std::size_t want = room < sizeof buffer ? static_cast<std::size_t>(room + 1) : sizeof buffer;
        const ssize_t got = os.Read(file.Get(), buffer, want);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return unreadable(SystemText(errno));
        }
        if (got == 0)
            break;
        if (static_cast<std::uint64_t>(got) > room)
            return tooLarge(bytes.size() + static_cast<std::uint64_t>(got));
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return std::optional<FBytes>(std::move(bytes));
}

TResult<std::string> ReadTextFile(const std::filesystem::path& path)
{
    // Text files here are cue sheets, a few hundred bytes each. The games folder is the player's, so a
    // large file that merely carries the name is refused instead of being read whole into memory.
    TResult<std::optional<FBytes>> bytes = ReadWholeFile(path, MaxTextFileBytes);
    if (!bytes)
        return std::move(bytes).Error();
    if (!bytes->has_value())
        return MakeError("cannot open ", PathToText(path));
    const FBytes& content = **bytes;
    return std::string(content.begin(), content.end());
}

FOptionalError WriteFileAtomically(const std::filesystem::path& path, FByteSpan bytes,
                                   FAtomicWriteFailure* failure)
{
    const auto fail = [failure](EAtomicWriteStep step, std::error_code code, FError error)
    {
        if (failure)
            *failure = FAtomicWriteFailure{step, code};
        return FOptionalError(std::move(error));
    };
    const FFileCalls& os = CurrentFileCalls();
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty())
    {
        std::error_code folderError;
        std::filesystem::create_directories(folder, folderError);
        if (folderError)
            return fail(EAtomicWriteStep::WriteTemporary, folderError,
                        MakeError("the folder ", PathToText(folder),
                                  " cannot be made: ", SystemErrorText(folderError)));
    }

    std::filesystem::path temporary = path;
    temporary += ".new";
    const auto unwritable = [&](int error)
    {
        return fail(EAtomicWriteStep::WriteTemporary, std::error_code(error, std::system_category()),
                    MakeError("the file ", PathToText(temporary), " cannot be written"));
    };
    {
        FDescriptorGuard file(
            OpenRetrying(os, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (file.Get() < 0)
            return unwritable(errno);
        // The content must be on the disk before the rename makes it the file: otherwise a power cut
        // right after the rename could leave an empty or partial file where the old one stood.
        if (!WriteAll(os, file.Get(), bytes) || os.Sync(file.Get()) != 0)
            return unwritable(errno);
        if (os.Close(file.Release()) != 0)
            return unwritable(errno);
    }

    if (os.Rename(temporary.c_str(), path.c_str()) != 0)
    {
        const int error = errno;
        return fail(EAtomicWriteStep::PutInPlace, std::error_code(error, std::system_category()),
                    MakeError("the file ", PathToText(path), " cannot be put in place: ", SystemText(error)));
    }
    SyncFolder(os, folder);
    return std::nullopt;
}

std::optional<std::error_code> WriteNewFile(const std::filesystem::path& path, FByteSpan bytes)
{
    const FFileCalls& os = CurrentFileCalls();
    // Whatever stood under the name goes first (a folder stays and makes the open fail): the bytes never
    // reach another file through a link, a hard link or a FIFO that was planted there.
    if (const int removed = RemoveIfPresent(os, path); removed != 0 && removed != EISDIR && removed != EPERM)
        return std::error_code(removed, std::system_category());
    FDescriptorGuard file(
        OpenRetrying(os, path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.Get() < 0)
        return std::error_code(errno, std::system_category());
    if (!WriteAll(os, file.Get(), bytes))
    {
        const int error = errno != 0 ? errno : EIO;
        ::close(file.Release());
        RemoveIfPresent(os, path);
        return std::error_code(error, std::system_category());
    }
    if (os.Close(file.Release()) != 0)
    {
        const int error = errno;
        RemoveIfPresent(os, path);
        return std::error_code(error, std::system_category());
    }
    return std::nullopt;
}

TResult<bool> RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const FFileCalls& os = CurrentFileCalls();
    // A plain rename(2) would replace `to`; RENAME_NOREPLACE fails with EEXIST instead, atomically.
    if (os.RenameNoReplace(from.c_str(), to.c_str()) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP)
    {
        // A file system without the flag: a hard link never replaces either, and unlinking the old name
        // completes the move.
        if (os.Link(from.c_str(), to.c_str()) == 0)
        {
            if (os.Unlink(from.c_str()) == 0)
                return true;
            error = errno;
            // Undo the link so that a failed move does not leave the content under both names.
            os.Unlink(to.c_str());
            return MakeError("cannot publish ", PathToText(to), ": ", ErrnoText(error));
        }
        else
            error = errno;
    }

    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::symlink_status(to, statusError);
    if (!statusError && std::filesystem::exists(status))
        return false;
    return MakeError("cannot publish ", PathToText(to), ": ", ErrnoText(error));
}

TResult<bool> PublishFile(const std::filesystem::path& temporary, const std::filesystem::path& finalPath)
{
    const FFileCalls& os = CurrentFileCalls();
    bool published = false;
    if (os.Link(temporary.c_str(), finalPath.c_str()) == 0)
        published = true;
    else if (errno != EEXIST)
    {
        // No hard links here (or another hindrance): move the file instead, still never replacing.
        TResult<bool> renamed = RenameWithoutReplacing(temporary, finalPath);
        if (!renamed)
            return std::move(renamed).Error();
        if (*renamed)
            return true;
    }

    if (const int error = RemoveIfPresent(os, temporary); error != 0)
        return MakeError("cannot remove ", PathToText(temporary), ": ", SystemText(error));
    return published;
}

FError MakeFileError(std::string_view what, const std::filesystem::path& path, const std::error_code& code)
{
    return MakeError(what, " ", PathToText(path), ": ", SystemErrorText(code));
}

namespace
{

std::error_code ErrnoCode(int error)
{
    return std::error_code(error, std::generic_category());
}

// Copies the source's bytes into a new file under the temporary's name; an existing file there is never
// opened. The system's reason on failure; a temporary made here is removed again then.
std::optional<std::error_code> CopyIntoNewFile(const FFileCalls& os, const std::filesystem::path& source,
                                               const std::filesystem::path& temporary)
{
    // Not blocking on open: a FIFO under the source's name must not stall the copy.
    const FDescriptorGuard input(OpenRetrying(os, source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (input.Get() < 0)
        return ErrnoCode(errno);
    struct stat opened
    {
    };
    if (::fstat(input.Get(), &opened) != 0)
        return ErrnoCode(errno);
    if (S_ISDIR(opened.st_mode))
        return ErrnoCode(EISDIR);
    if (!S_ISREG(opened.st_mode))
        return ErrnoCode(EINVAL);

    FDescriptorGuard output(
        OpenRetrying(os, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (output.Get() < 0)
        return ErrnoCode(errno);
    const auto undo = [&](int error)
    {
        if (output.Get() >= 0)
            ::close(output.Release());
        RemoveIfPresent(os, temporary);
        return ErrnoCode(error);
    };

    std::uint8_t buffer[65536];
    for (;;)
    {
        const ssize_t got = os.Read(input.Get(), buffer, sizeof buffer);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return undo(errno);
        }
        if (got == 0)
            break;
        errno = 0;
        if (!WriteAll(os, output.Get(), FByteSpan(buffer, static_cast<std::size_t>(got))))
            return undo(errno != 0 ? errno : EIO); // a write that delivered nothing
    }
    // On the disk before it is published, as every file that takes the place of a player's file.
    if (os.Sync(output.Get()) != 0)
        return undo(errno);
    if (os.Close(output.Release()) != 0)
        return undo(errno);
    return std::nullopt;
}

bool EndsWithNew(const std::filesystem::path& path)
{
    constexpr std::string_view suffix = ".new";
    const std::string name = PathToText(path.filename());
    return name.size() >= suffix.size() &&
           std::string_view(name).substr(name.size() - suffix.size()) == suffix;
}

} // namespace

FOptionalError CopyFileSafely(const std::filesystem::path& source, const std::filesystem::path& target,
                              const std::filesystem::path& temporary)
{
    std::error_code inspectError;
    const std::filesystem::file_status status = std::filesystem::symlink_status(target, inspectError);
    if (status.type() != std::filesystem::file_type::not_found)
    {
        if (inspectError)
            return MakeFileError("cannot inspect", target, inspectError);
        if (std::filesystem::is_directory(status))
            return MakeFileError("cannot copy to", target, ErrnoCode(EISDIR));
        // Something stands under the name: it is the player's and is never replaced.
        return std::nullopt;
    }

    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty())
    {
        std::error_code folderError;
        std::filesystem::create_directories(folder, folderError);
        if (folderError)
            return MakeFileError("cannot create", folder, folderError);
    }
    const FFileCalls& os = CurrentFileCalls();
    if (const std::optional<std::error_code> copyError = CopyIntoNewFile(os, source, temporary))
        return MakeFileError("cannot copy", source, *copyError);
    TResult<bool> published = PublishFile(temporary, target);
    if (!published)
        return std::move(published).Error();
    return std::nullopt;
}

FOptionalError CopyFolderTree(const std::filesystem::path& source, const std::filesystem::path& target,
                              const std::filesystem::path& temporary)
{
    std::error_code error;
    std::filesystem::recursive_directory_iterator entries(source, error);
    if (error)
    {
        if (error == std::errc::no_such_file_or_directory)
            return std::nullopt;
        return MakeFileError("cannot read", source, error);
    }
    for (const std::filesystem::recursive_directory_iterator end; entries != end;)
    {
        const std::filesystem::directory_entry& entry = *entries;
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && !EndsWithNew(entry.path()))
        {
            const std::filesystem::path relative = entry.path().lexically_relative(source);
            if (FOptionalError copyError = CopyFileSafely(entry.path(), target / relative, temporary))
                return copyError;
        }
        entries.increment(error);
        if (error)
            return MakeFileError("cannot read", source, error);
    }
    return std::nullopt;
}

} // namespace Varnoth

namespace Varnoth
{

bool IsPathInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    if (path.empty() || folder.empty())
        return false;
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        return false;
    // A ".." is refused outright: after a link it would climb from where the link leads, which no lexical
    // tidying of the path can tell. No path a walk of the folder gives holds one.
    for (const fs::path& element : absolute)
        if (element == "..")
            return false;
    fs::path normal = absolute.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();

    // A folder that is not in its canonical form could hide a link or a ".." that leads elsewhere.
    const fs::path canonicalFolder = fs::weakly_canonical(folder, error);
    if (error || canonicalFolder != folder)
        return false;

    const fs::path relative = normal.lexically_relative(folder);
    if (relative.empty() || relative.has_root_path() || *relative.begin() == "..")
        return false;
    if (relative == ".")
        return true;

    // Every element below the folder is looked at without following it: none may be a link (one that leads
    // back up into the folder included). Elements that do not exist yet are accepted.
    fs::path step = folder;
    for (const fs::path& element : relative)
    {
        step /= element;
        const fs::file_status status = fs::symlink_status(step, error);
        if (status.type() == fs::file_type::not_found)
            return true;
        if (error || status.type() == fs::file_type::symlink)
            return false;
    }
    return true;
}

} // namespace Varnoth
