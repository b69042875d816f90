/*
 * Finds the program's folder through /proc and the user's data folder through the environment,
 * then the user database. An empty path stands for "not found" at each step, which is what moves
 * UserSettingsFolder on to its next source.
 */
#include "platform/PlatformFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace Varnoth::Platform
{

namespace
{

bool IsAbsoluteText(const char* text)
{
    return text && std::filesystem::path(text).is_absolute();
}

// The home folder of the account the program runs as, from the user database.
std::filesystem::path AccountHome()
{
    // sysconf answers -1 when the system names no limit, hence the fixed size.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A missing account is no error to getpwuid_r: it returns 0 and leaves `found` null.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !IsAbsoluteText(found->pw_dir))
        return {};
    // pw_dir points into `buffer`, so the path must be copied out before the function ends.
    return found->pw_dir;
}

} // namespace

std::filesystem::path ProgramFolder(const char* argv0)
{
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty())
        self = std::filesystem::absolute(argv0 ? argv0 : ".", error);
    return self.parent_path();
}

std::filesystem::path UserSettingsFolderFrom(const char* xdgDataHome, const char* home)
{
    if (IsAbsoluteText(xdgDataHome))
        return std::filesystem::path(xdgDataHome);
    if (IsAbsoluteText(home))
        return std::filesystem::path(home) / ".local" / "share";
    return {};
}

std::filesystem::path UserSettingsFolder()
{
    std::filesystem::path folder = UserSettingsFolderFrom(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    if (folder.empty())
        if (const std::filesystem::path home = AccountHome(); !home.empty())
            folder = home / ".local" / "share";
    return folder;
}

} // namespace Varnoth::Platform
