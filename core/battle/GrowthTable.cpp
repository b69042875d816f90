// The growth table's reader.

#include "core/battle/GrowthTable.h"

#include "core/disc/GameFile.h"
#include "core/formats/SectionedFile.h"

#include <utility>

namespace Varnoth
{

TResult<FBytes> ReadGrowthTable(const FIso9660& disc, const FDiscFileIndex& index)
{
    // A record that holds no file (a size of 0 or less) counts as absent.
    const TResult<FBytes> file =
        ReadGameFileSectors(disc, index, GrowthTableLayout::Directory, GrowthTableLayout::File,
                            "the disc lacks the growth table's file");
    if (!file)
        return file.Error();
    TResult<FBytes> table = ReadLzssSection(*file, GrowthTableLayout::Section);
    if (!table)
        return table;
    if (table->size() < GrowthTableLayout::MinimumBytes)
        return FError("the growth table is too short");
    return table;
}

} // namespace Varnoth
