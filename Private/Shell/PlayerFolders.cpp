/*
 * Decides whether the player's files live in a portable folder inside the program's folder or in
 * the user's own settings folder, and copies the user's profile into the portable folder once.
 * FindProfileFolder runs that import when the portable folder exists, and answers with an empty
 * path when there is none or the import fails. A marker file published as the import's last step
 * records that it is done. The chosen folders are settled once per run, and the settings, saves
 * and states paths derive from them.
 */
#include "Private/Shell/PlayerFolders.h"

#include "core/base/FileCalls.h"
#include "core/base/FileHelpers.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "platform/Guid.h"
#include "platform/PlatformFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <system_error>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;

// Creates the import temporary as an empty file; false when it cannot be made.
bool CreateEmptyFile(const fs::path& path)
{
    // O_EXCL makes the open fail when the name is already taken, so an existing file is never
    // reused. Only an open interrupted by a signal (EINTR) is tried again.
    const FFileCalls& os = CurrentFileCalls();
    int descriptor;
    do
        descriptor = os.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return false;
    // Closing an empty file that nothing was written to loses nothing even when it reports a failure.
    os.Close(descriptor);
    return true;
}

// One temporary name serves the copies and then the marker, so each step must leave it free for
// the next. The first error ends the import before the marker is made.
FOptionalError RunImport(const fs::path& portableFolder, const fs::path& userSettingsFile,
                         const fs::path& userSavesFolder, const fs::path& temporary)
{
    std::error_code inspectError;
    // A missing settings file is no failure, its copy is just skipped. The type is tested before
    // the error code, because a missing file can set the code as well.
    const fs::file_status settings = fs::status(userSettingsFile, inspectError);
    if (settings.type() != fs::file_type::not_found)
    {
        if (inspectError)
            return MakeFileError("cannot inspect", userSettingsFile, inspectError);
        if (FOptionalError error =
                CopyFileSafely(userSettingsFile, portableFolder / SettingsFileName, temporary))
            return error;
    }
    if (FOptionalError error = CopyFolderTree(userSavesFolder, portableFolder / SavesFolderName, temporary))
        return error;
    // The states folder is looked for beside the saves folder, under the same parent.
    if (FOptionalError error = CopyFolderTree(userSavesFolder.parent_path() / StatesFolderName,
                                              portableFolder / StatesFolderName, temporary))
        return error;

    // Made only after every copy has succeeded: a marker set earlier would stop the next start
    // from finishing a broken import.
    if (!CreateEmptyFile(temporary))
        return FError("cannot write the portable profile import marker");
    // A marker that another start put there meanwhile is as good as this one.
    TResult<bool> published = PublishFile(temporary, portableFolder / ImportMarkerName);
    if (!published)
        return std::move(published).Error();
    return std::nullopt;
}

} // namespace

fs::path UserFolderIn(const fs::path& userSettingsFolder)
{
    return userSettingsFolder / ProfileFolderName;
}

FOptionalError ImportPortableProfile(const fs::path& portableFolder, const fs::path& userSettingsFile,
                                     const fs::path& userSavesFolder)
{
    const fs::path marker = portableFolder / ImportMarkerName;
    std::error_code inspectError;
    // symlink_status does not follow links, so a link to a regular file is not taken for the
    // marker.
    const fs::file_status status = fs::symlink_status(marker, inspectError);
    if (fs::is_regular_file(status))
        return std::nullopt; // imported before
    if (status.type() != fs::file_type::not_found)
    {
        if (inspectError)
            return MakeFileError("cannot inspect", marker, inspectError);
        // A folder, a link or anything else under the marker's name: no file can be published there, so
        // the import could never be marked done.
        return FError("the portable profile import marker is unavailable");
    }

    // The fresh GUID keeps two programs starting at once from using the same temporary.
    const fs::path temporary =
        portableFolder / (".profile-import-" + Platform::FGuid::NewGuid().ToString() + ".tmp");
    FOptionalError error = RunImport(portableFolder, userSettingsFile, userSavesFolder, temporary);
    if (error)
    {
        // A failed removal is ignored, so that the caller gets the import's own error; the
        // temporary may not exist at all.
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return error;
}

fs::path FindProfileFolder(const fs::path& rootFolder, const fs::path& userFolder)
{
    std::error_code error;
    // If the absolute path cannot be formed, the path as given is used.
    fs::path portable = fs::absolute(rootFolder / PortableFolderName, error);
    if (error)
        portable = rootFolder / PortableFolderName;
    portable = portable.lexically_normal();
    // Nothing here creates the folder: its presence is what selects the portable profile. A plain
    // file of that name does not count.
    if (!fs::is_directory(portable, error))
        return {};
    if (const FOptionalError importError =
            ImportPortableProfile(portable, userFolder / SettingsFileName, userFolder / SavesFolderName))
    {
        LogWarning(JoinText("Portable profile import failed. Using the user profile for this run: ",
                            importError->What()));
        // The whole run stays with the user profile instead of a partly filled portable one, and
        // the next start tries the import again.
        return {};
    }
    return portable;
}

fs::path GetUserFolder()
{
    static const fs::path folder = UserFolderIn(Platform::UserSettingsFolder());
    return folder;
}

const fs::path& GetProfileFolder()
{
    // The static is initialised at the first call, so the import runs at most once through here,
    // and a portable folder added later is not noticed until the next start.
    static const fs::path folder = FindProfileFolder(Platform::ProgramFolder(), GetUserFolder());
    return folder;
}

FPlayerFolders GetPlayerFolders()
{
    return FPlayerFolders{GetProfileFolder(), GetUserFolder()};
}

fs::path GetSettingsFilePath()
{
    return GetPlayerFolders().SettingsFile();
}

fs::path GetSavesFolder()
{
    return GetPlayerFolders().SavesFolder();
}

fs::path GetStatesFolder()
{
    return GetPlayerFolders().StatesFolder();
}

} // namespace Varnoth
