/*
 * Checks the 512-entry interpolation table at its ends and middle, that it never falls from one
 * entry to the next, and what the four entries picked for each fraction add up to.
 */
#include "core/sound/SoundInterpolationTable.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

TEST(SoundInterpolationTable, RisesFromMinusOneToItsPeak)
{
    const auto& g = SoundInterpolationTable;
    ASSERT_EQ(g.size(), 512u);
    EXPECT_EQ(g[0], -1);
    EXPECT_EQ(g[255], 4807);
    EXPECT_EQ(g[256], 4871);
    EXPECT_EQ(g[511], 22963);
    for (std::size_t i = 0; i + 1 < g.size(); ++i)
        EXPECT_LE(g[i], g[i + 1]) << "entry " << i;
}

TEST(SoundInterpolationTable, TheFourWeightsOfEveryFractionAddUpToAboutOne)
{
    const auto& g = SoundInterpolationTable;
    for (std::size_t f = 0; f < 256; ++f)
    {
        // At f = 0 the entries are 4,807, 22,963, 4,871 and -1: 32,640 in all.
        const std::int32_t sum = g[255 - f] + g[511 - f] + g[256 + f] + g[f];
        EXPECT_GE(sum, 32639) << "fraction " << f;
        EXPECT_LE(sum, 32641) << "fraction " << f;
    }
}

} // namespace
} // namespace Varnoth
