#include "core/menu/SlotRecords.h"

namespace Varnoth
{

FSlotRecordLookup GetSlotRecord(const FEncounterTable& table, std::int32_t n) noexcept
{
    FSlotRecordLookup lookup;
    if (n < 0 || static_cast<std::size_t>(n) >= table.size())
        return lookup;
    lookup.Record = table[static_cast<std::size_t>(n)];
    lookup.Found = true;
    return lookup;
}

} // namespace Varnoth
