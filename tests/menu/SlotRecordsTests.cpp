#include "core/menu/SlotRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Varnoth
{
namespace
{

TEST(SlotRecordsTest, OnlyTheSixteenRecordsOfTheTableAreFound)
{
    FEncounterTable table{};
    for (std::size_t r = 0; r < table.size(); ++r)
        for (std::size_t b = 0; b < EncounterRecordBytes; ++b)
            table[r][b] = static_cast<std::uint8_t>(r * 32 + b);

    for (const std::int32_t n : {0, 7, 15})
    {
        const FSlotRecordLookup found = GetSlotRecord(table, n);
        EXPECT_TRUE(found.Found) << n;
        EXPECT_EQ(found.Record, table[static_cast<std::size_t>(n)]) << n;
    }
    for (const std::int32_t n : {-1, 16, 255, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(GetSlotRecord(table, n), FSlotRecordLookup{}) << n;
}

} // namespace
} // namespace Varnoth
