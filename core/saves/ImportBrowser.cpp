/*
 * Lets a player walk the file system to a memory card file. List rebuilds the folder and its
 * entries together, and an empty folder stands for the list of drives. Choose feeds a picked
 * folder back into List or hands out a card file's path. Entries keep the real path beside a
 * display name, so the text shown never has to lead back to a file.
 */
#include "core/saves/ImportBrowser.h"

#include "core/base/Path.h"
#include "core/base/Text.h"
#include "core/text/GlyphCharacterMap.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <system_error>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// Lower case with the leading dot, as IsMemoryCardFileName compares them.
constexpr std::array<std::string_view, 17> CardFileExtensions = {
    ".mcr", ".mcd", ".mc",  ".mem", ".vgs", ".gme", ".vm1", ".ps",  ".psm",
    ".ddf", ".srm", ".mcb", ".psv", ".mcs", ".psx", ".ps1", ".xps",
};

// A folder without a trailing separator (but a root stays a root), so that its parent is the folder
// above it.
fs::path TidyFolder(const fs::path& folder)
{
    fs::path tidy = folder.lexically_normal();
    // "/cards/" ends in an empty file name, so its parent is "/cards"; "/" has no relative part
    // and stays.
    if (!tidy.has_filename() && tidy.has_relative_path())
        tidy = tidy.parent_path();
    return tidy;
}

bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

std::vector<fs::path> DefaultDriveRoots()
{
    std::vector<fs::path> roots = {fs::path("/")};
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    {
        const fs::path folder = TidyFolder(fs::path(home));
        // A home of "/" would otherwise be listed twice.
        if (folder != roots.front())
            roots.push_back(folder);
    }
    return roots;
}

FImportBrowser FImportBrowser::Open(const fs::path& path, std::vector<fs::path> driveRoots)
{
    FImportBrowser browser(std::move(driveRoots));
    browser.List(FindNearestFolder(path));
    return browser;
}

void FImportBrowser::List(const fs::path& folder)
{
    Folder = folder.empty() ? fs::path() : TidyFolder(folder);
    Entries.clear();

    if (Folder.empty())
    {
        for (const fs::path& root : DriveRoots)
        {
            std::error_code error;
            // Doesn't follow links, so a root that is itself a symbolic link is left out.
            const fs::file_status link = fs::symlink_status(root, error);
            if (!error && fs::is_directory(link))
                Entries.push_back({EImportEntryKind::Folder, MakeDisplayText(PathToText(root)), root});
        }
        return;
    }

    Entries.push_back({EImportEntryKind::Up, "..", Folder.parent_path()});
    std::vector<FImportEntry> folders;
    std::vector<FImportEntry> files;
    std::error_code error;
    fs::directory_iterator it(Folder, fs::directory_options::skip_permission_denied, error);
    // A folder that cannot be read shows nothing more; an error while reading stops the reading.
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        const std::string name = PathToText(it->path().filename());
        if (name.starts_with('.'))
            continue;
        // Kept apart from the loop's error: an entry whose kind can't be read is skipped and the
        // reading goes on.
        std::error_code kindError;
        if (it->is_directory(kindError))
            folders.push_back({EImportEntryKind::Folder, MakeDisplayText(name), it->path()});
        else if (it->is_regular_file(kindError) && IsMemoryCardFileName(it->path()))
            files.push_back({EImportEntryKind::CardFile, MakeDisplayText(name), it->path()});
    }
    std::sort(folders.begin(), folders.end(), CompareImportEntries);
    std::sort(files.begin(), files.end(), CompareImportEntries);
    Entries.insert(Entries.end(), folders.begin(), folders.end());
    Entries.insert(Entries.end(), files.begin(), files.end());
}

// An empty result can still mean a new listing, after which earlier indices no longer hold; an
// index past the end changes nothing.
std::optional<fs::path> FImportBrowser::Choose(std::size_t index)
{
    if (index >= Entries.size())
        return std::nullopt;
    // A copy, since List clears the entries.
    const FImportEntry entry = Entries[index];
    switch (entry.Kind)
    {
    case EImportEntryKind::Up:
    {
        const fs::path parent = Folder.parent_path();
        // From "/cards/a" this lists "/cards"; "/" is its own parent, so going up from there shows
        // the drives.
        List(!Folder.empty() && parent != Folder ? parent : fs::path());
        return std::nullopt;
    }
    case EImportEntryKind::Folder:
        List(entry.Path);
        return std::nullopt;
    case EImportEntryKind::CardFile:
        return entry.Path;
    }
    return std::nullopt;
}

std::string FImportBrowser::GetTitle() const
{
    if (Folder.empty())
        return "Drives";
    // A root has no file name and is shown whole.
    const fs::path last = Folder.filename();
    return MakeDisplayText(PathToText(last.empty() ? Folder : last));
}

// Climbs until a folder exists: "/cards/gone/a.mcr" gives "/cards" when "gone" is missing. Empty
// when nothing on the way up is a folder, which List shows as the drives.
fs::path FindNearestFolder(const fs::path& path)
{
    fs::path at = path;
    while (!at.empty())
    {
        if (IsFolder(at))
            return at;
        const fs::path parent = at.parent_path();
        if (parent == at)
            return {};
        at = parent;
    }
    return {};
}

bool IsMemoryCardFileName(const fs::path& path)
{
    const std::string name = ToLowerAscii(MakeDisplayText(PathToText(path.filename())));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "..")
        return false;
    const std::string_view extension = std::string_view(name).substr(dot);
    return std::find(CardFileExtensions.begin(), CardFileExtensions.end(), extension) !=
           CardFileExtensions.end();
}

// Names that differ only in case count as equal, and std::sort leaves their order open.
bool CompareImportEntries(const FImportEntry& a, const FImportEntry& b)
{
    return ToLowerAscii(a.Name) < ToLowerAscii(b.Name);
}

std::string MakeDisplayText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text)
    {
        // Plain char may be signed, which would make bytes from 0x80 up negative and defeat the
        // range tests.
        const auto byte = static_cast<std::uint8_t>(c);
        // UTF-8 continuation bytes are dropped and the lead byte becomes one "?", so a two-byte
        // letter takes one place and the size counts characters.
        if (byte >= 0x80 && byte <= 0xBF)
            continue;
        if (byte >= 0xC0)
            shown.push_back('?');
        else if (c == '_')
            shown.push_back(' ');
        else
            shown.push_back(CharacterToGlyphCode(c) ? c : '?');
    }
    return shown;
}

std::string ShortenText(std::string_view text, std::size_t width)
{
    std::string shown = MakeDisplayText(text);
    if (shown.size() > width)
    {
        // Leaves room for the two dots: at width 10, eleven characters become eight and "..". The
        // test keeps the unsigned subtraction from wrapping.
        shown.resize(width < 2 ? 0 : width - 2);
        shown += "..";
    }
    return shown;
}

} // namespace Varnoth
