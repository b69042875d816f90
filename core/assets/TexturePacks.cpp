/*
 * Holds the process-wide texture pack state and rebuilds its lookup tables whenever the
 * configuration changes. ConfigureTexturePacks first lets the background jobs run out, then stores
 * the settings, moves the generation on and fills or empties the tables. A scan takes single
 * pictures before sheets, so a single picture wins over a sheet entry with the same key, and fills
 * the outside layout's separate table last. ListTexturePackFiles hands each of these passes a
 * sorted list, which is what makes "the first by path" a repeatable choice. A file system error
 * ends a walk with the files gathered so far.
 */
#include "core/assets/TexturePacks.h"

#include "core/assets/BackgroundWaits.h"
#include "core/assets/ReplacementPictures.h"
#include "core/base/Checksums.h"
#include "core/base/FileHelpers.h"
#include "core/base/Log.h"
#include "core/base/Path.h"
#include "core/graphics/ContentKeys.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

// The largest sheet index that is read.
constexpr std::uint64_t MaxSheetIndexBytes = 16u << 20;

char LowerAscii(char c) noexcept
{
    // Bytes outside 'A' to 'Z' pass through unchanged, so the bytes of multi-byte UTF-8 letters
    // stay intact and the result does not depend on the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) noexcept
{
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) noexcept
{
    // Without the size test the subtraction would wrap around for a text shorter than the suffix.
    return text.size() >= suffix.size() &&
           EqualIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string LowerAsciiText(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), LowerAscii);
    return lowered;
}

// "*.*" takes every name with a dot; "*<suffix>" the names ending in it; anything else the one name.
bool MatchesWildcard(std::string_view name, std::string_view wildcard) noexcept
{
    if (wildcard == "*.*")
        return name.find('.') != std::string_view::npos;
    // For "*.png" the suffix handed on is ".png", which "A.PNG" matches as well.
    if (!wildcard.empty() && wildcard.front() == '*')
        return EndsWithIgnoringAsciiCase(name, wildcard.substr(1));
    return EqualIgnoringAsciiCase(name, wildcard);
}

// A regular file, or a link to one; a link to a folder is neither listed nor entered.
bool IsListedFile(const fs::directory_entry& entry, std::string_view wildcard)
{
    std::error_code error;
    return entry.is_regular_file(error) && MatchesWildcard(PathToText(entry.path().filename()), wildcard);
}

bool IsRealFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    // is_directory follows links, so the second test is what keeps a linked folder out, and with
    // it a walk that could lead back into itself.
    return entry.is_directory(error) && !entry.is_symlink(error);
}

// The files at any depth below the folder; an error ends the walk with what was read.
void ListFilesBelow(const fs::path& folder, std::string_view wildcard, std::vector<fs::path>& files)
{
    std::error_code error;
    // A subfolder that cannot be read is passed over; the walk goes on with the rest.
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    for (const fs::recursive_directory_iterator end; entries != end;)
    {
        if (IsListedFile(*entries, wildcard))
            files.push_back(entries->path());
        // The error_code form reports a failure here instead of throwing, which a range-based for
        // loop over the iterator would do.
        entries.increment(error);
        if (error)
            return;
    }
}

// The path below the folder with "/" separators and a leading "/".
std::string RelativePackText(const fs::path& folder, const fs::path& path)
{
    // The relation is worked out from the text alone, without touching the disc. The file "b.png"
    // in the subfolder "a" gives "/a/b.png"; the leading "/" lets the searches for "/." and the
    // depth count treat the first element like those after it.
    const std::u8string relative = path.lexically_relative(folder).generic_u8string();
    std::string text = "/";
    text.append(relative.begin(), relative.end());
    return text;
}

std::string BaseNameText(const fs::path& path)
{
    return PathToText(path.stem());
}

} // namespace

bool FTexturePackTables::HasPackPicture(std::uint64_t key) const
{
    return Pictures.contains(key) || SheetEntries.contains(key);
}

FTexturePackState& GetTexturePackState()
{
    // Built on the first call. The cache is made here because a default-constructed shared pointer
    // is null, and the tables are to have a cache even before the first configuration.
    static FTexturePackState state = []
    {
        FTexturePackState made;
        made.Tables.PictureCache = std::make_shared<FTexturePackPictureCache>();
        return made;
    }();
    return state;
}

void ConfigureTexturePacks(std::filesystem::path folder, bool packsOn, bool captureOn, std::uint8_t kindMask)
{
    FTexturePackState& state = GetTexturePackState();
    // A first call with an empty folder, both switches off and mask 0xFF equals the starting state
    // and returns here, leaving the tables empty.
    if (EqualIgnoringAsciiCase(PathToText(folder), PathToText(state.TexturesFolder)) &&
        packsOn == state.PacksOn && captureOn == state.CaptureOn && kindMask == state.KindMask)
        return;

    // Nothing may read the tables or write below the old folder while they change.
    WaitForTextureCaptures();
    WaitForPendingTasks(-1);

    state.TexturesFolder = std::move(folder);
    // Made from the stored path, because the parameter has just been moved from.
    state.CanonicalFolder = MakeCanonicalPath(state.TexturesFolder);
    // FTextureReplacementMatcher compares this number with the one it last saw and drops its
    // remembered textures when they differ.
    ++state.Generation;
    state.PacksOn = packsOn;
    state.CaptureOn = captureOn;
    state.KindMask = kindMask;
    // The tables carry their own copy of the mask, and resetting them does not touch it, so it can
    // be set before the scan.
    state.Tables.KindMask = kindMask;
    ClearPictureTable();

    // Skipping "original" keeps exported and captured pictures from being taken as replacements
    // for themselves.
    if (packsOn)
        ScanTexturePacks(state.Tables, state.TexturesFolder, state.CanonicalFolder, "original");
    else
        ResetTexturePackTables(state.Tables);
    if (captureOn)
        state.OriginalKeys = ScanCapturedOriginals(state.TexturesFolder);
    else
        state.OriginalKeys.clear();
}

// KindMask and CanonicalFolder are left as they are: the mask is set by ConfigureTexturePacks
// before this runs, and ScanTexturePacks sets the folder right after it.
void ResetTexturePackTables(FTexturePackTables& tables)
{
    tables.Pictures.clear();
    tables.Sheets.clear();
    tables.SheetEntries.clear();
    tables.BeetlePictures.clear();
    tables.PicturesInUse.clear();
    tables.PictureCache = std::make_shared<FTexturePackPictureCache>();
}

void ScanTexturePacks(FTexturePackTables& tables, const std::filesystem::path& folder,
                      const std::filesystem::path& canonicalFolder, std::string_view skipName)
{
    ResetTexturePackTables(tables);
    tables.CanonicalFolder = canonicalFolder;
    std::int32_t repeats = 0;

    for (const fs::path& path : ListTexturePackFiles(folder, skipName, "*.png"))
    {
        // The PNG of a sheet is in this list too; it becomes a single picture only if its own name
        // ends in a key.
        const std::optional<std::uint64_t> key = ParseHexSuffix64(BaseNameText(path));
        if (!key)
            continue;
        // try_emplace leaves an existing entry alone, so the path that sorts first keeps the key.
        // If "a" and "b" both hold a picture for one key, the one in "a" stays and repeats goes up
        // by 1.
        if (!tables.Pictures.try_emplace(*key, path).second)
            ++repeats;
    }

    for (const fs::path& indexPath : ListTexturePackFiles(folder, skipName, "*.tsv"))
    {
        fs::path pngPath = indexPath;
        pngPath.replace_extension(".png");
        std::error_code error;
        // A layout with no PNG of the same name beside it is passed over without a message, as is
        // one that does not lie inside the canonical folder.
        if (!fs::is_regular_file(pngPath, error) || !IsPathInsideFolder(indexPath, canonicalFolder))
            continue;
        const TResult<std::optional<FBytes>> text = ReadWholeFile(indexPath, MaxSheetIndexBytes);
        if (!text || !text.Value())
            continue;
        // Read as text: a byte-order mark that an editor put at the start is not part of the index.
        FByteSpan indexText = *text.Value();
        if (indexText.size() >= 3 && indexText[0] == 0xEF && indexText[1] == 0xBB && indexText[2] == 0xBF)
            indexText = indexText.subspan(3);
        TResult<FTextureSheet> index = ReadTextureSheetIndex(indexText);
        if (!index)
        {
            LogWarning("Texture sheet layout " + PathToText(indexPath) + ": " + index.Error().What());
            continue;
        }
        // The number this sheet will have once it is pushed below. Layouts that were passed over
        // take no number: a good, a bad and another good one give sheets 0 and 1.
        const std::size_t sheetNumber = tables.Sheets.size();
        auto sheet = std::make_shared<FTexturePackSheet>();
        sheet->PngPath = std::move(pngPath);
        sheet->Index = std::move(index).Value();
        for (std::size_t entry = 0; entry < sheet->Index.Pictures.size(); ++entry)
        {
            const std::uint64_t key = sheet->Index.Pictures[entry].Key;
            // A key that has a single picture is not entered here, so no key stands in both
            // tables. A key listed twice, on one sheet or on two, keeps its first place and counts
            // as a repeat.
            if (tables.Pictures.contains(key) ||
                !tables.SheetEntries.try_emplace(key, FSheetEntryPlace{sheetNumber, entry}).second)
                ++repeats;
        }
        // Pushed once it is filled in, because the vector holds pointers to const sheets. Copies
        // of the tables share the sheet instead of duplicating its index.
        tables.Sheets.push_back(std::move(sheet));
    }

    LogInfo("Texture replacements found in " + PathToText(folder) + ": " +
            std::to_string(tables.Pictures.size()) + ", and " + std::to_string(tables.SheetEntries.size()) +
            " on " + std::to_string(tables.Sheets.size()) + " sheets");
    if (repeats > 0)
        LogWarning(std::to_string(repeats) +
                   " texture replacements repeat another's key; the first by path is used");

    ScanBeetleTexturePacks(tables, folder, skipName);
}

void ScanBeetleTexturePacks(FTexturePackTables& tables, const std::filesystem::path& folder,
                            std::string_view skipName)
{
    std::int32_t pages = 0;
    std::int32_t unreadable = 0;
    std::int32_t farther = 0;
    for (const fs::path& path : ListTexturePackFiles(folder, skipName, "*.*"))
    {
        const auto halves = ParseTextureNameHash(BaseNameText(path));
        if (!halves)
            continue;
        const std::string extension = LowerAsciiText(PathToText(path.extension()));
        if (extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".bmp" ||
            extension == ".tga")
        {
            const std::string relative = RelativePackText(folder, path);
            // Tested before the name is entered, so a picture of a whole page cannot take a key
            // from an ordinary one. The "/" at the end of the searched text makes it match
            // folders, not file names.
            if (LowerAsciiText(relative).find("-texture-replacements-pages/") != std::string::npos)
            {
                ++pages;
                continue;
            }
            // "/x.png" has depth 1 and "/pack/x.png" depth 2.
            const auto depth = static_cast<std::int32_t>(std::count(relative.begin(), relative.end(), '/'));
            // Widened before the shift so that the first number keeps its bits: 0x12345678 and
            // 0x9ABCDEF0 give 0x123456789ABCDEF0.
            const std::uint64_t key = (static_cast<std::uint64_t>(halves->first) << 32) | halves->second;
            const auto [place, added] =
                tables.BeetlePictures.try_emplace(key, FBeetlePicturePlace{path, depth});
            if (!added)
            {
                ++farther;
                // The picture nearest the textures folder wins, and among equals the first by
                // path, as the comparison is strict. Depths 3, 2, 2 in list order leave the second
                // picture in place, and farther ends at 2.
                if (depth < place->second.Depth)
                    place->second = FBeetlePicturePlace{path, depth};
            }
        }
        else if (extension == ".webp" || extension == ".dds")
        {
            // Reached only when the name parsed as a pair of hashes, so other files of these types
            // do not raise the warning.
            ++unreadable;
        }
    }

    if (!tables.BeetlePictures.empty() || farther > 0)
        LogInfo("Texture pack pictures found: " + std::to_string(tables.BeetlePictures.size()) + ", and " +
                std::to_string(farther) + " more of the same names in folders farther in, not used");
    if (unreadable > 0)
        LogWarning(std::to_string(unreadable) +
                   " texture pack pictures are WEBP or DDS, which are not read: convert them to PNG");
    if (pages > 0)
        LogWarning(
            std::to_string(pages) +
            " texture pack pictures name whole VRAM pages (a -texture-replacements-pages folder), which are "
            "not read");
}

std::unordered_set<std::uint64_t> ScanCapturedOriginals(const std::filesystem::path& texturesFolder)
{
    std::unordered_set<std::uint64_t> keys;
    if (texturesFolder.empty())
        return keys;
    // The capture's folder is "original"; one named so in another letter case is the same folder to a
    // player, and read as well.
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator entries(texturesFolder, error);
    if (error)
        return keys;
    for (const fs::directory_iterator end; entries != end;)
    {
        // Each matching folder adds to the same list, and a key found in several of them ends up
        // in the set once.
        if (IsRealFolder(*entries) &&
            EqualIgnoringAsciiCase(PathToText(entries->path().filename()), "original"))
            ListFilesBelow(entries->path(), "*.png", files);
        entries.increment(error);
        if (error)
            break;
    }
    for (const fs::path& path : files)
    {
        if (const std::optional<std::uint64_t> key = ParseHexSuffix64(BaseNameText(path)))
            keys.insert(*key);
    }
    return keys;
}

std::vector<std::filesystem::path> ListTexturePackFiles(const std::filesystem::path& folder,
                                                        std::string_view skipName, std::string_view wildcard)
{
    std::vector<fs::path> files;
    if (folder.empty())
        return files;
    // Kept aside and walked afterwards, so skipName is compared only with the folders directly
    // inside. With "original" skipped, "pack/original" is still listed.
    std::vector<fs::path> subfolders;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return files;
    for (const fs::directory_iterator end; entries != end;)
    {
        if (IsListedFile(*entries, wildcard))
            files.push_back(entries->path());
        else if (IsRealFolder(*entries) &&
                 !EqualIgnoringAsciiCase(PathToText(entries->path().filename()), skipName))
            subfolders.push_back(entries->path());
        entries.increment(error);
        if (error)
            break;
    }
    for (const fs::path& subfolder : subfolders)
        ListFilesBelow(subfolder, wildcard, files);

    std::erase_if(files, [&folder](const fs::path& path) { return IsHiddenPackPath(folder, path); });
    // Directory iteration promises no order, and the scans let the first path win, so the list has
    // to be sorted before it is returned.
    std::sort(files.begin(), files.end(), PackPathLess);
    return files;
}

bool IsHiddenPackPath(const std::filesystem::path& folder, const std::filesystem::path& path)
{
    // Only the part below the folder is looked at, so a "." name higher up hides nothing.
    // "/.x/a.png" and "/a/.b.png" are hidden, "/a/b.c.png" is not.
    return RelativePackText(folder, path).find("/.") != std::string::npos;
}

bool PackPathLess(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const std::u8string left = a.generic_u8string();
    const std::u8string right = b.generic_u8string();
    const auto lowered = [](char8_t c)
    { return static_cast<unsigned char>(LowerAscii(static_cast<char>(c))); };
    const auto [leftAt, rightAt] =
        std::mismatch(left.begin(), left.end(), right.begin(), right.end(),
                      [&](char8_t x, char8_t y) { return lowered(x) == lowered(y); });
    // Compared as unsigned bytes, so the bytes of non-ASCII letters sort after the ASCII ones
    // whatever the sign of char.
    if (leftAt != left.end() && rightAt != right.end())
        return lowered(*leftAt) < lowered(*rightAt);
    // One path is the beginning of the other, and the shorter comes first: the result is true when
    // a ran out.
    if (leftAt != left.end() || rightAt != right.end())
        return rightAt != right.end();
    // Equal but for letter case. The plain comparison decides, so "A.png" comes before "a.png"; as
    // equals, their order after std::sort would be unspecified.
    return left < right;
}

} // namespace Varnoth
