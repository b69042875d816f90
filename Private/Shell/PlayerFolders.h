#pragma once

// Where the player's own data lives: one profile folder holding the settings file "Settings.txt", the
// save store's folder "Saves" and the save states' folder "States". It is "Portable" beside the program
// when that folder exists (a profile that travels with the program, on a stick, say), else "Varnoth" in
// the user's settings folder. The first start with a new "Portable" folder copies the user's existing
// profile into it once, without replacing anything, and marks it with the empty file
// ".profile-imported"; a failed import leaves no mark, so the next start tries again, and that run uses
// the user folder.

#include "core/base/Result.h"

#include <filesystem>
#include <string_view>

namespace Varnoth
{

inline constexpr std::string_view ProfileFolderName = "Varnoth";
inline constexpr std::string_view PortableFolderName = "Portable";
inline constexpr std::string_view SettingsFileName = "Settings.txt";
inline constexpr std::string_view SavesFolderName = "Saves";
inline constexpr std::string_view StatesFolderName = "States";
inline constexpr std::string_view ImportMarkerName = ".profile-imported";

// The folders of one profile.
struct FPlayerFolders
{
    // The portable folder, or empty for the user folder.
    std::filesystem::path Profile;
    // The user folder: the user's settings folder joined with "Varnoth".
    std::filesystem::path User;

    // The folder the player's files are in: the portable folder, else the user folder.
    std::filesystem::path Folder() const { return Profile.empty() ? User : Profile; }
    std::filesystem::path SettingsFile() const { return Folder() / SettingsFileName; }
    std::filesystem::path SavesFolder() const { return Folder() / SavesFolderName; }
    // "States" beside the saves folder.
    std::filesystem::path StatesFolder() const { return SavesFolder().parent_path() / StatesFolderName; }
};

// The user folder below a user settings folder.
std::filesystem::path UserFolderIn(const std::filesystem::path& userSettingsFolder);

// The profile folder of a program root folder and a user folder: the root's "Portable" (made absolute)
// when it is a folder and its import succeeds, else empty (the user folder). A failed import is logged
// as a warning.
std::filesystem::path FindProfileFolder(const std::filesystem::path& rootFolder,
                                        const std::filesystem::path& userFolder);

// Imports the user's profile into the portable folder once: the settings file, then the saves folder and
// the "States" folder beside it, each file only where nothing stands yet, then the marker. Nothing
// when the marker is there already.
FOptionalError ImportPortableProfile(const std::filesystem::path& portableFolder,
                                     const std::filesystem::path& userSettingsFile,
                                     const std::filesystem::path& userSavesFolder);

// The process's profile folder (empty = the user folder), worked out on its first use from the
// program's folder and the user's settings folder, and kept for the rest of the run.
const std::filesystem::path& GetProfileFolder();
// The process's user folder, likewise kept from its first use.
std::filesystem::path GetUserFolder();
// The process's folders: GetProfileFolder and GetUserFolder.
FPlayerFolders GetPlayerFolders();
std::filesystem::path GetSettingsFilePath();
std::filesystem::path GetSavesFolder();
std::filesystem::path GetStatesFolder();

} // namespace Varnoth
