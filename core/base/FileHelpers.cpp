#include "core/base/FileHelpers.h"

#include "core/base/FileCalls.h"
#include "core/base/Path.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

TResult<std::optional<FBytes>> ReadWholeFile(const std::filesystem::path& path)
{
    std::error_code statusError;
    const std::filesystem::file_status status = std::filesystem::status(path, statusError);
    if (statusError || !std::filesystem::exists(status))
        return std::optional<FBytes>();

    const FFileCalls& os = CurrentFileCalls();
    const FError unreadable = MakeError("the file ", PathToText(path), " cannot be read");
    // Only regular files are read: a folder cannot be, and a device or FIFO under the name (/dev/zero,
    // say) would never end or would stall the reader.
    if (!std::filesystem::is_regular_file(status))
        return unreadable;
    const FDescriptorGuard file(OpenRetrying(os, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0)
        return unreadable;
    struct stat opened
    {
    };
    if (::fstat(file.Get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return unreadable;

    FBytes bytes;
    bytes.reserve(static_cast<std::size_t>(opened.st_size > 0 ? opened.st_size : 0));
    std::uint8_t buffer[65536];
    for (;;)
    {
        const ssize_t got = os.Read(file.Get(), buffer, sizeof buffer);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            return unreadable;
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return std::optional<FBytes>(std::move(bytes));
}

TResult<std::string> ReadTextFile(const std::filesystem::path& path)
{
    // Text files here are cue sheets, a few hundred bytes each. The games folder is the player's, so a
    // large file that merely carries the name is refused instead of being read whole into memory.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (!sizeError && size > MaxTextFileBytes)
        return MakeError(PathToText(path), " is too large for a text file (", size, " bytes)");
    TResult<std::optional<FBytes>> bytes = ReadWholeFile(path);
    if (!bytes || !bytes->has_value())
        return MakeError("cannot open ", PathToText(path));
    const FBytes& content = **bytes;
    return std::string(content.begin(), content.end());
}

FOptionalError WriteFileAtomically(const std::filesystem::path& path, FByteSpan bytes)
{
    const FFileCalls& os = CurrentFileCalls();
    const std::filesystem::path folder = path.parent_path();
    if (!folder.empty())
    {
        std::error_code folderError;
        std::filesystem::create_directories(folder, folderError);
        if (folderError)
            return MakeError("the folder ", PathToText(folder),
                             " cannot be made: ", SystemErrorText(folderError));
    }

    std::filesystem::path temporary = path;
    temporary += ".new";
    const FError unwritable = MakeError("the file ", PathToText(temporary), " cannot be written");
    {
        FDescriptorGuard file(
            OpenRetrying(os, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (file.Get() < 0)
            return unwritable;
        // The content must be on the disk before the rename makes it the file: otherwise a power cut
        // right after the rename could leave an empty or partial file where the old one stood.
        if (!WriteAll(os, file.Get(), bytes) || os.Sync(file.Get()) != 0)
            return unwritable;
        if (os.Close(file.Release()) != 0)
            return unwritable;
    }

    if (os.Rename(temporary.c_str(), path.c_str()) != 0)
        return MakeError("the file ", PathToText(path), " cannot be put in place: ", SystemText(errno));
    SyncFolder(os, folder);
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

} // namespace Varnoth
