// The balance settings' scales of encounter values and battle rewards, and the status words' effect on a
// character's stat bytes and power.

#include "core/state/BalanceScales.h"

#include <gtest/gtest.h>

#include <limits>

namespace Varnoth
{
namespace
{

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

TEST(BalanceScalesTest, EncounterValuesScaleByOptionAndWrapIn32Bits)
{
    struct FCase
    {
        std::int32_t Value;
        std::int32_t Option;
        std::int32_t Result;
    };
    const FCase cases[] = {
        {100, 1, 400},     {100, 2, 200}, {100, 4, 50},       {100, 0, 100},
        {100, 3, 100},     {100, 5, 100}, {1, 4, 1},          {0, 4, 1},
        {-5, 4, 1},        {7, 4, 3},     {0x40000000, 1, 0}, {0x40000001, 2, Min32 + 2},
        {Max32, 2, -2},    {Min32, 4, 1}, {-3, 1, -12},       {100, 0x104, 50},
        {100, 0x1FF, 100}, // the low byte counts
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ScaleEncounterValue(c.Value, c.Option), c.Result) << c.Value << " by " << c.Option;
}

TEST(BalanceScalesTest, BattleRewardsScaleIn64BitsRoundDownAndSaturate)
{
    struct FCase
    {
        std::uint32_t Reward;
        std::int32_t Option;
        std::uint32_t Result;
    };
    const FCase cases[] = {
        {3, 1, 4},
        {100, 1, 150},
        {100, 2, 200},
        {100, 3, 300},
        {100, 4, 400},
        {0xFFFFFFFF, 4, 0xFFFFFFFF},
        {0x80000000, 2, 0xFFFFFFFF},
        {0x7FFFFFFF, 2, 0xFFFFFFFE},
        {0xAAAAAAAA, 1, 0xFFFFFFFF},
        {0xAAAAAAAB, 1, 0xFFFFFFFF},
        {0xAAAAAAA9, 1, 0xFFFFFFFD},
        {12345, 0, 12345},
        {12345, 7, 12345},
        {0xFFFFFFFF, 5, 0xFFFFFFFF},
        {0, 4, 0},
        {100, 0x100, 100},
        {100, 0x202, 200}, // the low byte counts
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ScaleBattleReward(c.Reward, c.Option), c.Result) << c.Reward << " by " << c.Option;
}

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

TEST(BalanceScalesTest, StatusToPowerTakesTenthsOfTheSigned16BitProduct)
{
    struct FCase
    {
        std::uint8_t First;
        std::uint8_t Second;
        std::uint16_t FirstStatus;
        std::uint16_t SecondStatus;
        std::int32_t Result;
    };
    const FCase cases[] = {
        {10, 10, 0, 0, 100},
        {10, 10, 0, 0x100, 70},
        {10, 10, 0, 0x200, 130},
        {10, 10, 0, 0x300, 91}, // 70, then 91
        {10, 10, 0x2000, 0, 200},
        {10, 10, 0x2000, 0x300, 182},
        {255, 255, 0, 0, 65025},           // unsigned without the tenths
        {255, 255, 0, 0x200, -664},        // 65,025 reads as -511: -6,643 / 10
        {255, 255, 0, 0x100, 65179},       // -357 kept in 16 bits
        {200, 200, 0x2000, 0, 14464},      // 80,000 wraps to 14,464
        {128, 128, 0x2000, 0, 32768},      // 32,768, taken unsigned
        {128, 128, 0x2000, 0x200, -42598}, // -32,768 x 13 / 10 in full 32 bits
        {3, 1, 0, 0x200, 3},               // 39 / 10 truncated
        {10, 10, 0xDFFF, 0xFCFF, 100},     // only the three bits count
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ApplyStatusToPower(c.First, c.Second, c.FirstStatus, c.SecondStatus), c.Result)
            << int(c.First) << " x " << int(c.Second) << " with " << c.FirstStatus << ", " << c.SecondStatus;
}

} // namespace
} // namespace Varnoth
