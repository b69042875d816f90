/*
 * Turns a patch's list of replacements into a table keyed by start sector, and loads a
 * replacement's bytes when a lookup hits that table. MakeModFileMap resolves record numbers once,
 * while the disc's index is at hand. A lookup then runs from Find through ReadModFile to
 * ReadModFileRange, with PlaceModScripts joining in when a scripts file is named. The table holds
 * paths and ranges, not file contents, so a vanished or cut file shows up as an error at lookup
 * and not when the map is built.
 */
#include "core/assets/ModFileMap.h"

#include "core/base/ByteSource.h"
#include "core/base/CdSectorGeometry.h"
#include "core/base/Path.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint64_t MaxModFileBytes = std::uint64_t{512} << 20;

// The field map header's words that bound its scripts place, and the size a map needs to hold them.
constexpr std::uint64_t ScriptsStartOffset = 324;
constexpr std::uint64_t ScriptsEndOffset = 328;
// The end word starts at byte 328 and takes 4 bytes, so a map of 332 bytes is the shortest from
// which both words can be loaded.
constexpr std::uint64_t MinMapBytes = 332;

// Record numbers of the second disc's index lie this many below the first disc's.
constexpr std::int64_t SecondDiscRecordShift = 5;

} // namespace

FModFileMap::FModFileMap(std::unordered_map<std::uint32_t, FModFile> replacements, FOptionBytes optionBytes)
    : Replacements(std::move(replacements)), OptionBytes(optionBytes)
{
}

TResult<std::optional<FFileOverride>> FModFileMap::Find(std::uint32_t startSector) const
{
    const auto found = Replacements.find(startSector);
    if (found == Replacements.end())
        return std::optional<FFileOverride>();
    TResult<FFileOverride> replacement = ReadModFile(found->second);
    if (replacement.HasError())
        return std::move(replacement).Error();
    return std::optional<FFileOverride>(std::move(replacement).Value());
}

TResult<std::optional<FFileOverride>> FModFileMap::FindForIndexRecord(const FDiscFileRecord& record) const
{
    // Without this test an empty record whose start sector equals that of a replaced file would be
    // given that file's bytes.
    if (record.Size <= 0)
        return std::optional<FFileOverride>();
    return Find(record.StartSector);
}

std::shared_ptr<const FModFileMap> MakeModFileMap(std::span<const FDiscFileRecord> records, int discNumber,
                                                  std::span<const FModFile> files,
                                                  FModFileMap::FOptionBytes optionBytes)
{
    std::unordered_map<std::uint32_t, FModFile> replacements;
    for (const FModFile& file : files)
    {
        // Widened to 64 bits before the shift, so that lowering even the smallest 32-bit number
        // cannot overflow. On disc 2, record 30 becomes 25, while record 3 becomes -2 and is
        // skipped below.
        std::int64_t record = file.RecordNumber;
        if (discNumber == 2)
            record -= SecondDiscRecordShift;
        if (record < 0 || static_cast<std::uint64_t>(record) >= records.size())
            continue;
        const FDiscFileRecord& target = records[static_cast<std::size_t>(record)];
        if (target.Size <= 0)
            continue;
        replacements.insert_or_assign(target.StartSector, file);
    }
    return std::make_shared<const FModFileMap>(std::move(replacements), optionBytes);
}

TResult<FFileOverride> ReadModFile(const FModFile& file)
{
    FBytes bytes;
    if (file.Bytes)
    {
        // Copied, not shared: placing scripts and padding both change the buffer, and the entry's
        // own bytes must stay as they are for the next lookup. Offset and Length play no part on
        // this path.
        bytes = *file.Bytes;
    }
    else
    {
        TResult<FBytes> read = ReadModFileRange(file.FilePath, file.Offset, file.Length);
        if (read.HasError())
            return std::move(read).Error();
        bytes = std::move(read).Value();
    }

    if (!file.ScriptsPath.empty())
    {
        // Offset 0 with length 0 takes the whole scripts file. An empty scripts file therefore
        // fails here and does not blank the map's scripts.
        TResult<FBytes> scripts = ReadModFileRange(file.ScriptsPath, 0, 0);
        if (scripts.HasError())
            return std::move(scripts).Error();
        if (FOptionalError placed = PlaceModScripts(bytes, scripts.Value(), file.FilePath))
            return std::move(*placed);
    }

    FFileOverride replacement;
    // The true size must be taken before the padding below enlarges the buffer. With 2,048-byte
    // sectors, 5,000 bytes round up to 3 sectors, or 6,144 bytes, while Size stays 5,000; a size
    // that is already a whole number of sectors gains nothing.
    replacement.Size = bytes.size();
    const std::uint64_t padded = (replacement.Size + CdUserDataBytes - 1) / CdUserDataBytes * CdUserDataBytes;
    bytes.resize(static_cast<std::size_t>(padded), 0);
    replacement.Bytes = std::move(bytes);
    return replacement;
}

TResult<FBytes> ReadModFileRange(const std::filesystem::path& path, std::uint64_t offset,
                                 std::uint64_t length)
{
    // Every mod file lies in the player's Mods folder: a link put there is not followed.
    TResult<std::unique_ptr<FFileByteSource>> opened = OpenFileByteSource(path, EFileLinks::Refuse);
    if (opened.HasError())
        return std::move(opened).Error();
    const std::unique_ptr<FFileByteSource>& source = opened.Value();
    const std::uint64_t size = source->Size();

    // A length of 0 takes the rest of the file; at or past its end there is no rest to take.
    bool valid = true;
    // In a file of 1,000 bytes, offset 200 with length 0 becomes length 800. Offset 1,000 is
    // refused, which also keeps the unsigned subtraction from wrapping and makes an empty file an
    // error.
    if (length == 0)
    {
        if (offset >= size)
            valid = false;
        else
            length = size - offset;
    }
    if (!valid || length > MaxModFileBytes || !RangeInside(size, offset, length))
        return MakeError("a mod's file has an invalid size: ", PathToText(path));

    // Allocated only after the length has passed both the limit and the range check, so a wrong
    // entry cannot ask for a huge buffer.
    FBytes bytes(static_cast<std::size_t>(length));
    if (FOptionalError error = source->ReadAt(offset, bytes))
        return MakeError("cannot read a mod's file: ", PathToText(path), ": ", *error);
    return bytes;
}

FOptionalError PlaceModScripts(FMutableByteSpan map, FByteSpan scripts, const std::filesystem::path& mapPath)
{
    if (map.size() < MinMapBytes)
        return MakeError("a mod's map is too short for its sections: ", PathToText(mapPath));
    const std::uint64_t start = LoadU32Le(map.data() + ScriptsStartOffset);
    const std::uint64_t end = LoadU32Le(map.data() + ScriptsEndOffset);
    // Both words count from the start of the map. The two tests together give start <= end <=
    // size, so start needs no check of its own and the subtraction below cannot wrap.
    if (end < start || end > map.size())
        return MakeError("a mod's map has no place for its scripts: ", PathToText(mapPath));

    // A scripts file longer than the place is cut to it; a shorter one leaves zeros behind it.
    const std::uint64_t place = end - start;
    // For a place from 1,000 to 1,600, a 400-byte file is copied whole and followed by 200 zeros,
    // and a 900-byte file gives its first 600 bytes. The map's length does not change.
    const std::uint64_t copied = std::min<std::uint64_t>(place, scripts.size());
    std::uint8_t* const target = map.data() + start;
    // An empty span may have a null data pointer, which memcpy must not be given even for a count
    // of 0.
    if (copied > 0)
        std::memcpy(target, scripts.data(), static_cast<std::size_t>(copied));
    std::fill(target + copied, target + place, std::uint8_t{0});
    return std::nullopt;
}

} // namespace Varnoth
