/*
 * Finds the player's wave files that stand in for songs and loads one by its song key.
 * ListMusicReplacements walks the folder tree, sorts the paths it took and takes each key from the
 * file name; ReadMusicReplacement later looks a key up in that map. The map holds paths alone, so
 * a file's size and readability are tested when its song is asked for, and one bad file does not
 * spoil the listing.
 */
#include "core/assets/MusicReplacements.h"

#include "core/base/ByteSource.h"
#include "core/base/Checksums.h"
#include "core/base/Path.h"
#include "core/base/Text.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Varnoth
{

namespace
{

namespace fs = std::filesystem;

FError ListingError(const std::error_code& error)
{
    return MakeError("cannot list the music replacements: ", SystemErrorText(error));
}

bool IsDotName(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

} // namespace

bool IsWaveFileName(const fs::path& path)
{
    return ToLowerAscii(path.extension().string()) == ".wav";
}

TResult<std::shared_ptr<const FMusicReplacementMap>> ListMusicReplacements(const fs::path& folder)
{
    auto map = std::make_shared<FMusicReplacementMap>();
    std::error_code error;
    // A folder that is missing or cannot be examined gives an empty map, not an error.
    if (!fs::is_directory(fs::status(folder, error)) || error)
        return std::shared_ptr<const FMusicReplacementMap>(std::move(map));

    std::vector<fs::path> taken;
    const fs::path exported = folder / "original";
    fs::recursive_directory_iterator walk(folder, error);
    if (error)
        return ListingError(error);
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error))
    {
        if (error)
            return ListingError(error);
        const fs::directory_entry& entry = *walk;
        // Kept apart from the walk's own error code: an entry that cannot be inspected counts as
        // no regular file and is passed over, and the walk goes on.
        std::error_code inspect;
        // Links are neither entered nor taken.
        const bool link = entry.is_symlink(inspect);
        const bool directory = !link && entry.is_directory(inspect);
        // Dot entries and the export's own folder are not entered.
        if (IsDotName(entry.path()) || (directory && walk.depth() == 0 && entry.path() == exported))
        {
            // Skipping the entry alone would not be enough, as the next step would still descend
            // into the directory.
            if (directory)
                walk.disable_recursion_pending();
            continue;
        }
        if (!link && entry.is_regular_file(inspect) && IsWaveFileName(entry.path()))
            taken.push_back(entry.path());
    }
    // A step that fails turns the iterator into the end iterator, so the loop stops without
    // reaching the test inside it. Without this check a partly read folder would pass for a
    // complete listing.
    if (error)
        return ListingError(error);

    // The same order on every system: by the UTF-8 bytes of the paths.
    std::sort(taken.begin(), taken.end(),
              [](const fs::path& a, const fs::path& b) { return a.u8string() < b.u8string(); });
    for (fs::path& path : taken)
    {
        // Files whose name yields no key are left out silently. If "a/x.wav" and "b/x.wav" yield
        // the same key, the one in "a" is kept.
        const std::optional<std::uint64_t> key = ParseHexSuffix64(path.stem().string());
        if (key && !map->contains(*key))
            map->emplace(*key, std::move(path)); // the first in sorted order wins
    }
    return std::shared_ptr<const FMusicReplacementMap>(std::move(map));
}

TResult<std::optional<FBytes>> ReadMusicReplacement(const FMusicReplacementMap& map, std::uint64_t songKey)
{
    const auto found = map.find(songKey);
    // A song without a replacement gives an empty value, which callers can tell apart from the
    // errors below for a replacement that exists but cannot be used.
    if (found == map.end())
        return std::optional<FBytes>();
    const fs::path& path = found->second;
    TResult<std::unique_ptr<FFileByteSource>> opened = OpenFileByteSource(path);
    if (opened.HasError())
        return std::move(opened).Error();
    const std::unique_ptr<FFileByteSource>& source = opened.Value();
    const std::uint64_t size = source->Size();
    // Checked before anything is allocated: the file is the player's and may be of any size.
    if (size == 0 || size > MaxMusicReplacementBytes)
        return MakeError("music replacement has an invalid size: ", PathToText(path));
    FBytes bytes(static_cast<std::size_t>(size));
    if (source->ReadAt(0, bytes))
        return MakeError("cannot read music replacement: ", PathToText(path));
    return std::optional<FBytes>(std::move(bytes));
}

} // namespace Varnoth
