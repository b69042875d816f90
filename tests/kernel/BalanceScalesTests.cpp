// The status words' effect on a stat byte.

#include "core/kernel/BalanceScales.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

TEST(BalanceScalesTest, StatusToStatDoublesModuloAByteThenHalvesRoundingUp)
{
    struct FCase
    {
        std::uint8_t Value;
        std::uint16_t First;
        std::uint16_t Second;
        std::uint8_t Result;
    };
    const FCase cases[] = {
        {200, 0x2000, 0, 144},      // 400 keeps its low byte
        {7, 0, 0x4000, 4},          // (7 + 1) / 2
        {200, 0x2000, 0x4000, 72},  // 144, then 72
        {255, 0x2000, 0x4000, 127}, // 254, then 127
        {255, 0, 0x4000, 128},      // rounding up does not wrap
        {9, 0xDFFF, 0xBFFF, 9},     // only the two bits count
        {9, 0x4000, 0x2000, 9},     // each word has its own bit
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ApplyStatusToStat(c.Value, c.First, c.Second), c.Result) << int(c.Value);
}

} // namespace
} // namespace Varnoth
