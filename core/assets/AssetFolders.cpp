#include "core/assets/AssetFolders.h"

#include "core/assets/PngImage.h"
#include "core/base/FileHelpers.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/base/Text.h"
#include "core/text/GlyphCharacterMap.h"
#include "core/text/MesFontSheet.h"
#include "core/text/MessageOverrides.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <system_error>
#include <utility>

namespace Varnoth
{
namespace
{

namespace fs = std::filesystem;

constexpr std::string_view GamesOption = "-games=";

// The path made absolute against the base folder, "." and ".." collapsed and trailing separators dropped.
fs::path MakeAbsoluteFolder(const fs::path& path, const fs::path& baseFolder)
{
    fs::path joined = baseFolder / path; // an absolute path stays as it is
    if (!joined.is_absolute())
    {
        // A base folder that is itself relative stands for the working folder's.
        std::error_code error;
        fs::path absolute = fs::absolute(joined, error);
        if (!error)
            joined = std::move(absolute);
    }
    // A leading "//" is the root like "/" on this system: the path keeps one separator there.
    std::string text = joined.native();
    const std::size_t leading = std::min(text.find_first_not_of('/'), text.size());
    if (leading > 1)
        text.erase(0, leading - 1);
    fs::path normal = fs::path(text).lexically_normal();
    // "/games/" keeps an empty last component; the folder is the one before it. A root stays as it is.
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

bool EntryExists(const fs::path& path)
{
    // A link counts as there (its read then fails when it leads nowhere), as does an entry whose status
    // cannot be taken for another reason than its absence.
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

void LogUnreadableFontFile(const fs::path& path)
{
    LogWarning("Font sheet: cannot read " + PathToText(path));
}

} // namespace

std::optional<std::string> FindGamesOption(std::span<const std::string> arguments)
{
    std::optional<std::string> found;
    for (const std::string& argument : arguments)
    {
        if (argument.size() < GamesOption.size() ||
            ToLowerAscii(std::string_view(argument).substr(0, GamesOption.size())) != GamesOption)
            continue;
        // The system has split the command line already: an unquoted value is the rest of its argument,
        // blanks included ("-Games=/srv/My Games" as one argument names that folder).
        std::string_view value = std::string_view(argument).substr(GamesOption.size());
        if (!value.empty() && value.front() == '"')
        {
            // The quoted text, up to the closing quote (or the end when there is none).
            value.remove_prefix(1);
            const std::size_t close = value.find('"');
            if (close != std::string_view::npos)
                value = value.substr(0, close);
        }
        found = std::string(value);
    }
    return found;
}

TResult<fs::path> GetGamesFolder(std::span<const std::string> arguments, const fs::path& baseFolder,
                                 const fs::path& rootFolder)
{
    const std::optional<std::string> option = FindGamesOption(arguments);
    const fs::path games = option ? MakeAbsoluteFolder(TextToPath(*option), baseFolder)
                                  : MakeSubfolder(rootFolder, "Games", baseFolder);
    // The folders beside the games folder lie in its parent; a root has none of its own.
    if (games.parent_path() == games)
        return MakeError("the games folder cannot be a root folder: ", PathToText(games));
    return games;
}

fs::path MakeSubfolder(const fs::path& folder, std::string_view name, const fs::path& baseFolder)
{
    return MakeAbsoluteFolder(folder / TextToPath(std::string(name)), baseFolder);
}

TResult<FAssetFolders> GetAssetFolders(std::span<const std::string> arguments, const fs::path& baseFolder,
                                       const fs::path& rootFolder)
{
    TResult<fs::path> games = GetGamesFolder(arguments, baseFolder, rootFolder);
    if (!games)
        return std::move(games).Error();
    FAssetFolders folders;
    folders.Games = std::move(*games);
    const fs::path beside = folders.Games.parent_path();
    folders.Mods = MakeSubfolder(beside, "Mods", baseFolder);
    folders.Assets = MakeSubfolder(beside, "Assets", baseFolder);
    folders.Font = MakeSubfolder(folders.Assets, "font", baseFolder);
    folders.Textures = MakeSubfolder(folders.Assets, "textures", baseFolder);
    folders.Text = MakeSubfolder(folders.Assets, "text", baseFolder);
    folders.Music = MakeSubfolder(folders.Assets, "music", baseFolder);
    return folders;
}

std::shared_ptr<const FMesFontSheet> FindFontSheet(const fs::path& folder)
{
    const fs::path tablePath = folder / "font.tsv";
    const fs::path picturePath = folder / "font.png";
    const bool hasTable = EntryExists(tablePath);
    const bool hasPicture = EntryExists(picturePath);
    if (!hasTable && !hasPicture)
        return nullptr;

    std::string table;
    if (hasTable)
    {
        TResult<std::string> text = ReadTextFile(tablePath);
        if (!text)
        {
            LogUnreadableFontFile(tablePath);
            return nullptr;
        }
        table = std::move(*text);
    }

    std::optional<FRgbaImage> picture;
    if (hasPicture)
    {
        // The largest sheet is the export's grid at the largest scale; the file bound is the reader's own.
        FPngLimits limits;
        limits.MaxWidth = static_cast<std::uint32_t>(FontSheetWidth * FontSheetMaxScale);
        limits.MaxHeight = static_cast<std::uint32_t>(FontSheetHeight * FontSheetMaxScale);
        TResult<FRgbaImage> image = ReadPngFile(picturePath, limits);
        if (!image)
        {
            LogUnreadableFontFile(picturePath);
            return nullptr;
        }
        picture = std::move(*image);
    }

    const FTextWarningSink sink = [](const std::string& warning) { LogWarning("Font sheet: " + warning); };
    TResult<std::shared_ptr<const FMesFontSheet>> sheet =
        ReadMesFontSheet(table, picture ? &*picture : nullptr, sink);
    if (!sheet)
    {
        LogWarning(JoinText("Font sheet: ", sheet.Error()));
        return nullptr;
    }
    LogInfo(JoinText("Font sheet found: ", static_cast<std::uint64_t>((*sheet)->Glyphs.size()),
                     " glyphs drawn, ", (*sheet)->Scale, "x"));
    return std::move(*sheet);
}

std::shared_ptr<const FMessageOverrides> FindMessageOverrides(const fs::path& folder,
                                                              const FMesFontSheet* fontSheet)
{
    const FGlyphCharacterMap& characters = fontSheet ? fontSheet->CharacterMap : GetGlyphCharacterMap();
    FGlyphWidthMap widths = fontSheet ? fontSheet->Widths : FGlyphWidthMap{};
    FTextWarningSink sink = [](const std::string& warning) { LogWarning("Text overrides: " + warning); };
    TResult<std::shared_ptr<const FMessageOverrides>> overrides =
        ReadMessageOverrides(folder, characters, std::move(sink), std::move(widths));
    if (!overrides)
    {
        LogWarning(JoinText("Text overrides: ", overrides.Error()));
        return nullptr;
    }
    const std::uint64_t count = (*overrides)->Count();
    if (count == 0)
        return nullptr;
    LogInfo(JoinText("Text overrides found: ", count, " messages"));
    return std::move(*overrides);
}

} // namespace Varnoth
