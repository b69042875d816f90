/*
 * Turns a scene number into checked graphics data: the number gives a file number in one disc
 * directory, the index finds its record, the record gives the bytes, and the parser checks those
 * before passing them on. The result owns the whole file beside copies of its entries, so the
 * entries' offsets count from the start of those bytes. The scene listing walks the same numbering
 * through the index alone and reads no file.
 */
#include "core/battle/BattleSceneGraphics.h"

#include "core/battle/BattleScene.h"
#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"

#include <algorithm>
#include <limits>

namespace Varnoth
{

TResult<FBattleSceneGraphics> ParseBattleSceneGraphics(FBytes file)
{
    const std::uint64_t size = file.size();
    // Has to come before byte 0 and the word at byte 4 are read, since both lie in the header.
    if (size < FBattleSceneGraphics::HeaderBytes)
        return FError("a scene's graphics file is shorter than its header");
    const std::uint64_t count = file[0];
    // The count is one byte, so the table ends at 12 * 255 + 8 = 3068 at most. Two entries end at
    // byte 32, and the kept data may then end no earlier than that.
    const std::uint64_t entriesEnd =
        FBattleSceneGraphicsEntry::Bytes * count + FBattleSceneGraphics::HeaderBytes;
    const std::uint32_t kept = LoadU32Le(file.data() + 4);
    if (entriesEnd > size || kept < entriesEnd || kept > size)
        return FError("a scene's graphics entries or kept data run past the file");

    FBattleSceneGraphics graphics;
    graphics.KeptDataEnd = kept;
    graphics.Entries.resize(count);
    for (std::uint64_t i = 0; i < count; ++i)
    {
        FBattleSceneGraphicsEntry& entry = graphics.Entries[i];
        const auto from = file.begin() + static_cast<std::ptrdiff_t>(FBattleSceneGraphics::HeaderBytes +
                                                                     FBattleSceneGraphicsEntry::Bytes * i);
        std::copy_n(from, FBattleSceneGraphicsEntry::Bytes, entry.Record.begin());
        const std::uint32_t data = entry.DataOffset();
        const std::uint32_t images = entry.ImageSetOffset();
        // The data runs up to the kept-data end, so it has to start before it: with entries ending
        // at 32 and kept data at 100, offset 32 passes and 100 fails.
        const bool dataOutside =
            data > FBattleSceneGraphicsEntry::NoOffset && (data < entriesEnd || data >= kept);
        const bool imagesOutside = images > FBattleSceneGraphicsEntry::NoOffset && images >= size;
        if (dataOutside || imagesOutside)
            return MakeError("a scene's graphics entry ", i, " points past the file");
    }
    // The move comes last because the loop above still copies the entries out of the file.
    graphics.Bytes = std::move(file);
    return graphics;
}

TResult<FBattleSceneGraphics> ReadBattleSceneGraphics(const FIso9660& disc, const FDiscFileIndex& index,
                                                      std::int32_t scene)
{
    // 2N + 3 in 64 bits: a scene number near the 32-bit limit names no file rather than a wrapped one.
    const std::int64_t file = 2 * std::int64_t{scene} + 3;
    const FDiscFileRecord* record = scene >= 0 && file <= std::numeric_limits<std::int32_t>::max()
                                        ? index.Find(BattleSceneDirectory, static_cast<std::int32_t>(file))
                                        : nullptr;
    if (!record || record->Size <= 0)
        return MakeError("the disc lacks scene ", scene, "'s graphics");
    TResult<FBytes> bytes = ReadIndexedFile(disc, *record);
    if (!bytes)
        return std::move(bytes).Error();
    return ParseBattleSceneGraphics(std::move(*bytes));
}

std::vector<std::uint16_t> ListBattleScenes(const FDiscFileIndex& index)
{
    std::vector<std::uint16_t> scenes;
    // Scene numbers are 16-bit, so 2N + 3 stays far below the 32-bit limit; the index ends the scan long
    // before (each number moves two records on).
    for (std::int32_t scene = 0; scene <= std::numeric_limits<std::uint16_t>::max(); ++scene)
    {
        const FDiscFileRecord* record = index.Find(BattleSceneDirectory, 2 * scene + 3);
        if (!record)
            break;
        // Past directory 13's last record the numbers run on into the next directory's records.
        const auto place = index.Locate(static_cast<std::uint64_t>(record - index.Records.data()));
        if (!place || place->first != BattleSceneDirectory)
            break;
        // An empty record is passed over without ending the scan, so the list can have gaps in its
        // numbers.
        if (record->Size > 0)
            scenes.push_back(static_cast<std::uint16_t>(scene));
    }
    return scenes;
}

} // namespace Varnoth
