#pragma once

// The list behind the menu screen in which the player picks a memory-card file to import saves from: one
// folder at a time, with an entry that goes up, the sub-folders and the memory-card files recognised by
// their extension, or, above the top, the list of drives. The screen shows the entries in the game's own
// font, so every name is made display text first (MakeDisplayText).
//
// This platform has no drive letters: the "drives" are the file system's root "/" and the player's home
// folder. It has no stream names either, so a colon is part of a file name.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Varnoth
{

enum class EImportEntryKind : std::uint8_t
{
    Up = 0,
    Folder = 1, // a folder or a drive
    CardFile = 2,
};

struct FImportEntry
{
    EImportEntryKind Kind = EImportEntryKind::Up;
    // The display text of the name.
    std::string Name;
    std::filesystem::path Path;

    friend bool operator==(const FImportEntry&, const FImportEntry&) = default;
};

// The folders the drive list shows: "/" and the home folder ($HOME), when they exist.
std::vector<std::filesystem::path> DefaultDriveRoots();

class FImportBrowser
{
  public:
    explicit FImportBrowser(std::vector<std::filesystem::path> driveRoots = DefaultDriveRoots())
        : DriveRoots(std::move(driveRoots))
    {
    }

    // A browser showing the nearest existing folder of the path, or the drive list when there is none.
    static FImportBrowser Open(const std::filesystem::path& path,
                               std::vector<std::filesystem::path> driveRoots = DefaultDriveRoots());

    // Shows a folder: the up entry, then its sub-folders and then its memory-card files, each sorted by
    // CompareImportEntries; names beginning with a dot are left out, and so is whatever cannot be read.
    // An empty path shows the drive list, which has no up entry.
    void List(const std::filesystem::path& folder);

    // The up entry and folders show their folder and give nothing; a file entry gives its path; an index
    // outside the entries gives nothing.
    std::optional<std::filesystem::path> Choose(std::size_t index);

    // The display text of the folder's last name, of the whole path for a root, "Drives" for the drives.
    std::string GetTitle() const;

    const std::filesystem::path& GetFolder() const noexcept { return Folder; }
    const std::vector<FImportEntry>& GetEntries() const noexcept { return Entries; }

  private:
    std::vector<std::filesystem::path> DriveRoots;
    std::filesystem::path Folder;
    std::vector<FImportEntry> Entries;
};

// The path when it is an existing folder, else its nearest parent that is; empty when none.
std::filesystem::path FindNearestFolder(const std::filesystem::path& path);

// The 17 memory-card file extensions, compared on the display text lower-cased. A name whose only dot
// is its first character has none, and neither have "." and "..".
bool IsMemoryCardFileName(const std::filesystem::path& path);

// Whether the first entry's name, lower-cased byte by byte, sorts before the second's.
bool CompareImportEntries(const FImportEntry& a, const FImportEntry& b);

// UTF-8 text as the game's font can show it: a multi-byte character becomes one '?' (its continuation
// bytes are dropped), an underscore a blank, and a character without a glyph '?'. Bytes that are not
// UTF-8 are taken the same way: a stray continuation byte is dropped, any other non-ASCII byte is '?'.
std::string MakeDisplayText(std::string_view text);

// The display text, cut to its first width - 2 characters followed by ".." when longer than the width.
std::string ShortenText(std::string_view text, std::size_t width);

} // namespace Varnoth
