/*
 * Checks two functions against fixed expectations: the lookup of an encounter record by its
 * number, and the choice of the next program from a battle's result. The first test fills a table
 * with known bytes and compares whole lookups, found and refused. The second runs a table of
 * cases, each with a fresh request and state, and checks both what the call changed and what it
 * left alone.
 */
#include "core/menu/SlotRecords.h"

#include "core/kernel/GameProgram.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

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
    // 16 is the first number past the table. Each refused number has to equal a default lookup,
    // not merely have Found unset.
    for (const std::int32_t n :
         {-1, 16, 255, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()})
        EXPECT_EQ(GetSlotRecord(table, n), FSlotRecordLookup{}) << n;
}

TEST(SlotRecordsTest, TheProgramAfterABattleFollowsItsResult)
{
    struct FCase
    {
        // 0x81 leads to program 1 even with movie 1 or map 0x405, which lead elsewhere under other
        // codes. Codes 2 and 0 leave the starting 9 in place.
        std::uint8_t Code;
        std::uint8_t Movie;
        std::uint8_t Pending;
        std::uint16_t Map;
        std::uint8_t Program;
        // Expected to be 1 in the rows where Pending is 0, and 0 in the rest, whatever the code.
        std::uint8_t SceneSelect;
        std::uint32_t FirstReturn;
    };
    // The request starts with program 9, scene select 0 and the first field return 7.
    const std::vector<FCase> cases = {
        {1, 1, 4, 0x405, 6, 0, 7},    {33, 1, 0, 5, 6, 1, 7},     {64, 0, 4, 0x405, 2, 0, 7},
        {1, 0, 0, 0x405, 3, 1, 7},    {33, 0, 0, 0x3FF, 1, 1, 7}, {64, 0, 0, 5, 1, 1, 7},
        {0x81, 1, 0, 0x405, 1, 1, 0}, {0x81, 0, 2, 5, 1, 0, 0},   {2, 1, 0, 5, 9, 1, 7},
        {0, 0, 3, 5, 9, 0, 7},
    };
    for (const FCase& c : cases)
    {
        FProgramRequest request;
        request.ProgramCode = 9;
        request.PendingBattleSet = c.Pending;
        request.FirstFieldReturn = 7;
        FGameState state;
        SetLocation(state, c.Map, 1, 2, 3);
        const std::array<std::uint8_t, 2> result{c.Code, c.Movie};
        ChooseProgramAfterBattle(request, result, state);
        EXPECT_EQ(request.ProgramCode, c.Program)
            << int{c.Code} << " " << int{c.Movie} << " " << int{c.Pending};
        EXPECT_EQ(request.SceneSelect, c.SceneSelect) << int{c.Code} << " " << int{c.Pending};
        EXPECT_EQ(request.FirstFieldReturn, c.FirstReturn) << int{c.Code};
        EXPECT_EQ(request.PendingBattleSet, c.Pending);
        if (c.Code == 0x81)
        {
            EXPECT_EQ(GetLocationParam(state), 0);
        }
        // The battle that ends the game sends it back to the title screen's map, the other words 0.
        EXPECT_EQ(GetLocationMap(state), c.Code == 0x81 ? TitleScreenMap : c.Map) << int{c.Code};
    }
}

} // namespace
} // namespace Varnoth
