// The field's sprite files: the map's sprite section split at its offsets, each distinct offset parsed
// once, and single sprite files read from the disc, unpacked when they are not plain.

#include "core/fielddraw/SpriteSection.h"

#include "core/disc/GameFile.h"
#include "core/formats/Lzss.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace Varnoth
{

namespace
{

// Sprite bytes become parsed files by two routes that both end in ParseSpriteFile. The section
// route reads a count and a table of offsets, sorts the distinct offsets to find where each file
// ends, then walks the table in its own order, so the answer's indices match the table's. The disc
// route reads one file's sectors and lets the first word decide whether to unpack before parsing.
// Neither route keeps state between calls, and the first failure ends the call with an error
// instead of a partial answer.
constexpr std::uint32_t PlainSpriteFileWord = 3;
constexpr std::size_t NotParsed = std::numeric_limits<std::size_t>::max();

} // namespace

bool IsPlainSpriteFile(FByteSpan bytes) noexcept
{
    // The size test comes first so that the load never reads past a shorter span.
    return bytes.size() >= 4 && LoadU32Le(bytes.data()) == PlainSpriteFileWord;
}

TResult<std::vector<FSpriteFile>> ParseSpriteSection(FByteSpan section)
{
    const std::uint64_t length = section.size();
    if (length < 4)
        return FError("sprite section is shorter than its count");
    const std::uint32_t count = LoadU32Le(section.data());
    // The sum is taken in 64 bits: a count of 0x40000000 would wrap to 4 in 32 bits and pass.
    // Passing here also bounds the allocations below by the section's length.
    if (4 * std::uint64_t{count} + 4 > length)
        return MakeError("sprite section names ", count, " files its ", length, " bytes cannot hold");

    std::vector<std::uint32_t> offsets(count);
    for (std::uint32_t i = 0; i < count; ++i)
        offsets[i] = LoadU32Le(section.data() + 4 + 4 * std::size_t{i});
    // Every distinct offset in order: a file ends at the next one or at the section's end. Each remembers
    // the first file parsed there, which the files that name it again copy.
    std::vector<std::uint32_t> starts(offsets);
    std::sort(starts.begin(), starts.end());
    // unique drops only neighbouring equals, so it relies on the sort.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<std::size_t> parsedAt(starts.size(), NotParsed);

    const std::uint64_t copyLimit = SpriteSectionCopyLimit * length;
    std::uint64_t copied = 0;
    std::vector<FSpriteFile> files;
    files.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const std::uint64_t offset = offsets[i];
        if (offset >= length)
            return MakeError("sprite file ", i, " starts past its section");
        const std::size_t start = static_cast<std::size_t>(
            std::lower_bound(starts.begin(), starts.end(), offsets[i]) - starts.begin());
        // With length 100 and offsets 16, 60, 16, the files end at 60, 100 and 60, and copied
        // grows to 44, 84 and 128. The min matters when the next offset lies past the section.
        const std::uint64_t end =
            start + 1 < starts.size() ? std::min<std::uint64_t>(starts[start + 1], length) : length;
        copied += end - offset;
        if (copied > copyLimit)
            return MakeError("sprite file ", i, " brings the sprite section's copies to ", copied,
                             " bytes, more than ", SpriteSectionCopyLimit, " times its ", length, " bytes");
        if (parsedAt[start] != NotParsed)
        {
            files.push_back(files[parsedAt[start]]);
            continue;
        }
        TResult<FSpriteFile> file = ParseSpriteFile(
            section.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(end - offset)));
        if (!file)
            return MakeError("sprite file ", i, ": ", file.ErrorText());
        // Taken before the push, the size is the index this file is about to get.
        parsedAt[start] = files.size();
        files.push_back(std::move(*file));
    }
    return files;
}

TResult<FSpriteFile> LoadSpriteFile(const FIso9660& disc, const FDiscFileIndex& index, std::int32_t directory,
                                    std::int32_t file)
{
    TResult<FBytes> bytes =
        ReadGameFileSectors(disc, index, directory, file,
                            JoinText("sprite file ", directory, "/", file, " is not in the file index"));
    if (!bytes)
        return std::move(bytes).Error();
    if (IsPlainSpriteFile(*bytes))
        return ParseSpriteFile(*bytes);
    // The unpacked bytes go straight to the parser; their first word is not tested for plainness
    // again.
    TResult<FBytes> unpacked = DecompressLzss(*bytes);
    if (!unpacked)
        return std::move(unpacked).Error();
    return ParseSpriteFile(*unpacked);
}

} // namespace Varnoth
