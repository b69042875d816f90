#pragma once

// Where the player's folders lie. The games folder holds the disc images; the folder that contains it
// holds "Mods" (one folder per mod) and "Assets", whose "font", "textures", "text" and "music" folders
// take the player's font sheet, texture packs, text overrides and music replacements. Every path given
// here is absolute and normalised, with "/" separators; nothing here creates a folder (the writers that
// put files into them do), and a missing folder reads as empty.
//
// Also here: the readers of the font folder and the text folder, which log what they find and never fail
// the game (the disc's own font and text stay in use).

#include "core/base/Result.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Varnoth
{

class FMesFontSheet;
class FMessageOverrides;

// The value of the last "-Games=" argument (the option matched without regard to case; a value in double
// quotes loses them), none without one.
std::optional<std::string> FindGamesOption(std::span<const std::string> arguments);

// The games folder: the option's value made absolute against the base folder (the program's folder), else
// the root folder's "Games"; normalised ("/" separators, "." and ".." collapsed, trailing separators
// dropped). A value that names a file-system root (its parent would be itself) is refused: "the games
// folder cannot be a root folder: " + the path.
TResult<std::filesystem::path> GetGamesFolder(std::span<const std::string> arguments,
                                              const std::filesystem::path& baseFolder,
                                              const std::filesystem::path& rootFolder);

// The folder joined with the UTF-8 name, made absolute against the base folder and normalised; creates
// nothing.
std::filesystem::path MakeSubfolder(const std::filesystem::path& folder, std::string_view name,
                                    const std::filesystem::path& baseFolder);

// The folders beside the games folder: "Mods", "Assets" and Assets' "font", "textures", "text", "music".
struct FAssetFolders
{
    std::filesystem::path Games, Mods, Assets, Font, Textures, Text, Music;
};

// The games folder of GetGamesFolder (with its errors) and the folders in the folder that contains it.
TResult<FAssetFolders> GetAssetFolders(std::span<const std::string> arguments,
                                       const std::filesystem::path& baseFolder,
                                       const std::filesystem::path& rootFolder);

// The sheet of the folder's "font.tsv" and "font.png"; empty when neither is there or it cannot be read
// (each problem logged).
std::shared_ptr<const FMesFontSheet> FindFontSheet(const std::filesystem::path& folder);

// The text overrides of the folder's files, with the sheet's characters and widths (the disc font's
// characters without a sheet); empty when they cannot be read (logged).
std::shared_ptr<const FMessageOverrides> FindMessageOverrides(const std::filesystem::path& folder,
                                                              const FMesFontSheet* fontSheet);

} // namespace Varnoth
