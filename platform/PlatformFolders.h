#pragma once

// The folders the engine's path services give the shell: the program's root folder (the installed
// program's top folder, where "Games" and "Portable" lie beside it) and the user's settings folder (where
// the engine keeps per-user application data; on this platform the XDG data folder).

#include <filesystem>

namespace Varnoth::Platform
{

// The folder that holds the running program. Without /proc, the folder of `argv0` made absolute.
std::filesystem::path ProgramFolder(const char* argv0 = nullptr);

// $XDG_DATA_HOME when it is set to an absolute path (a relative one is ignored, as the XDG rules say),
// else $HOME/.local/share, else the .local/share folder of the account's home from the user database;
// empty when there is no home at all.
std::filesystem::path UserSettingsFolder();

// The same rule on the two values of the environment (null when unset), without the user database.
std::filesystem::path UserSettingsFolderFrom(const char* xdgDataHome, const char* home);

} // namespace Varnoth::Platform
