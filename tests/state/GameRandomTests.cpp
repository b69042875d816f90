#include "core/state/GameRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace Varnoth
{
namespace
{

TEST(GameRandomTest, TheSeedFollowsTheGeneratorModuloTwoToTheThirtyTwo)
{
    std::uint32_t seed = 0;
    const std::uint32_t expected[] = {12345, 3554416254u, 2802067423u, 3596950572u, 229283573};
    for (const std::uint32_t value : expected)
    {
        EXPECT_EQ(AdvanceRandomSeed(seed), value);
        EXPECT_EQ(seed, value);
    }
}

TEST(GameRandomTest, RandomBetweenDrawsBitsSixteenToTwentyThree)
{
    struct FCase
    {
        std::uint32_t Seed;
        std::uint8_t Lo;
        std::uint8_t Hi;
        std::uint8_t Result;
        std::uint32_t SeedAfter;
    };
    const FCase cases[] = {
        {0, 0, 9, 0, 12345},           // bits 16 to 23 of 12,345 are 0
        {1, 0, 255, 198, 1103527590},  // the whole range gives the byte itself
        {1, 3, 7, 6, 1103527590},      // 3 + 198 mod 5
        {1, 1, 1, 1, 1},               // no draw when lo equals hi
        {1, 255, 255, 255, 1},         // no draw for lo 255
        {1, 255, 0, 255, 1},           // lo 255 comes first
        {1, 0, 0, 0, 1},               // no draw for hi 0
        {1, 40, 0, 0, 1},              // hi 0 below lo still gives 0
        {7, 9, 8, 8, 3429651764u},     // hi below lo: one draw, 8 + 108 mod 2
        {7, 200, 3, 111, 3429651764u}, // 3 + 108 mod 198
        {7, 254, 1, 109, 3429651764u}, // 1 + 108 mod 254
    };
    for (const FCase& c : cases)
    {
        std::uint32_t seed = c.Seed;
        EXPECT_EQ(RandomBetween(seed, c.Lo, c.Hi), c.Result)
            << c.Seed << " " << int(c.Lo) << "-" << int(c.Hi);
        EXPECT_EQ(seed, c.SeedAfter) << c.Seed << " " << int(c.Lo) << "-" << int(c.Hi);
    }
}

TEST(GameRandomTest, ASequenceOfDrawsAdvancesTheSeedOnceEach)
{
    std::uint32_t seed = 1;
    std::vector<std::uint8_t> draws;
    for (int i = 0; i < 6; ++i)
        draws.push_back(RandomBetween(seed, 3, 7));
    EXPECT_EQ(draws, (std::vector<std::uint8_t>{6, 4, 7, 5, 3, 4}));
    EXPECT_EQ(seed, 2516284547u);

    // The draws that return at once leave the sequence where it was.
    std::uint32_t mixed = 1;
    EXPECT_EQ(RandomBetween(mixed, 3, 7), 6);
    EXPECT_EQ(RandomBetween(mixed, 5, 5), 5);
    EXPECT_EQ(RandomBetween(mixed, 255, 9), 255);
    EXPECT_EQ(RandomBetween(mixed, 3, 7), 4);

    // Every pair of bounds stays within them.
    for (int lo = 0; lo < 256; ++lo)
        for (int hi = 0; hi < 256; ++hi)
        {
            std::uint32_t s = static_cast<std::uint32_t>(lo * 256 + hi);
            const std::uint8_t r =
                RandomBetween(s, static_cast<std::uint8_t>(lo), static_cast<std::uint8_t>(hi));
            if (lo == 255)
                ASSERT_EQ(r, 255);
            else if (hi == 0)
                ASSERT_EQ(r, 0);
            else
                ASSERT_TRUE(r >= std::min(lo, hi) && r <= std::max(lo, hi))
                    << lo << "-" << hi << ": " << int(r);
        }
}

} // namespace
} // namespace Varnoth
