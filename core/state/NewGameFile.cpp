#include "core/state/NewGameFile.h"

#include "core/disc/DiscFileIndex.h"
#include "core/disc/Iso9660.h"
#include "core/state/StateNames.h"
#include "core/text/MessageTable.h"

#include <algorithm>

namespace Varnoth
{

namespace
{

// The first `limit` bytes of an indexed file as ReadIndexedFile delivers it, reading no more of the
// disc and allocating no more: an index record or a replacement may claim up to 2 GiB for a file whose
// start alone is used.
TResult<FBytes> ReadIndexedFileStart(const FIso9660& disc, const FDiscFileRecord& record, std::uint32_t limit)
{
    if (record.Size <= 0)
        return ReadIndexedFile(disc, record); // its fault for a record without a file
    TResult<std::optional<FFileOverride>> replacement = disc.FindRecordOverride(record);
    if (replacement.HasError())
        return std::move(replacement).Error();
    if (replacement->has_value())
    {
        // A replacement delivers its reported size, cut or zero-filled.
        FFileOverride& file = **replacement;
        file.Bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size, limit)));
        return std::move(file.Bytes);
    }
    return disc.ReadSectors(record.StartSector,
                            std::min<std::uint64_t>(static_cast<std::uint64_t>(record.Size), limit));
}

} // namespace

TResult<FGameRecord> ReadNewGameFile(const FIso9660& disc, const FDiscFileIndex& index,
                                     const FMessageTableSet& glyphMap)
{
    const FDiscFileRecord* entry = index.Find(NewGameFileDirectory, NewGameFileNumber);
    if (!entry)
        return FError("the disc lacks the new-game file");
    TResult<FBytes> file = ReadIndexedFileStart(disc, *entry, StateLayout::BlockBytes);
    if (file.HasError())
        return std::move(file).Error();
    if (file->size() < StateLayout::BlockBytes)
        return FError("the new-game file is too short");

    FGameRecord game;
    const FMutableByteSpan block = game.State.Block();
    std::copy_n(file->begin(), StateLayout::BlockBytes, block.begin());
    const FMutableByteSpan record = game.State.Record();
    for (std::uint32_t name = 0; name < StateLayout::NameCount; ++name)
    {
        const FMutableByteSpan field =
            record.subspan(StateLayout::Names + StateLayout::NameBytes * name, StateLayout::NameBytes);
        TResult<FStateName> text = GlyphsToText(field, NewGameNameEndCode, glyphMap);
        if (text.HasError())
            return std::move(text).Error();
        std::copy(text->begin(), text->end(), field.begin());
    }
    SetHeaderByte(game.State, NewGameHeaderByte);
    return game;
}

} // namespace Varnoth
