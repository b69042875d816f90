// The growth table's reader.

#include "core/battle/GrowthTable.h"

namespace Varnoth
{

TResult<FBytes> ReadGrowthTable(const FIso9660& disc, const FDiscFileIndex& index)
{
    (void)disc;
    (void)index;
    return FError("the disc lacks the growth table's file");
}

} // namespace Varnoth
