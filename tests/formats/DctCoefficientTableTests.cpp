#include "core/formats/DctCoefficientTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace Varnoth
{
namespace
{

std::string Bits(std::uint32_t code, unsigned length)
{
    std::string out;
    for (unsigned i = length; i-- > 0;)
        out.push_back(((code >> i) & 1) ? '1' : '0');
    return out;
}

TEST(DctCoefficientTable, HoldsTheHundredAndElevenCodes)
{
    const auto& codes = DctCoefficientCodes();
    ASSERT_EQ(codes.size(), 111u);
    EXPECT_EQ(Bits(codes[0].Code, codes[0].Length), "11");
    EXPECT_EQ(codes[0].Run, 0);
    EXPECT_EQ(codes[0].Level, 1);
    std::set<std::pair<int, int>> pairs;
    for (const FDctCoefficientCode& code : codes)
    {
        EXPECT_GE(code.Length, 2);
        EXPECT_LE(code.Length, 16);
        EXPECT_LT(std::uint32_t{code.Code}, 1u << code.Length) << "a code wider than its length";
        EXPECT_GE(code.Level, 1);
        EXPECT_TRUE(pairs.insert({code.Run, code.Level}).second)
            << "run " << int(code.Run) << " level " << int(code.Level);
    }
}

TEST(DctCoefficientTable, LevelsOfEachRunAsInMpeg1)
{
    // Run 0 has levels 1 to 40, run 1 1 to 18, run 2 1 to 5, run 3 1 to 4, runs 4 to 6 1 to 3, runs 7 to 16
    // 1 and 2, runs 17 to 31 level 1 only.
    std::map<int, std::set<int>> levels;
    for (const FDctCoefficientCode& code : DctCoefficientCodes())
        levels[code.Run].insert(code.Level);
    ASSERT_EQ(levels.size(), 32u);
    for (const auto& [run, set] : levels)
    {
        const int expected = run == 0    ? 40
                             : run == 1  ? 18
                             : run == 2  ? 5
                             : run == 3  ? 4
                             : run <= 6  ? 3
                             : run <= 16 ? 2
                                         : 1;
        EXPECT_EQ(static_cast<int>(set.size()), expected) << "run " << run;
        EXPECT_EQ(*set.rbegin(), expected) << "run " << run;
    }
}

TEST(DctCoefficientTable, PrefixFreeWithEndOfBlockAndEscape)
{
    std::vector<std::string> all;
    for (const FDctCoefficientCode& code : DctCoefficientCodes())
        all.push_back(Bits(code.Code, code.Length));
    all.push_back("10");     // end of block
    all.push_back("000001"); // escape
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size(); ++j)
        {
            if (i != j)
            {
                EXPECT_NE(all[j].rfind(all[i], 0), 0u) << all[i] << " is a prefix of " << all[j];
            }
        }

    // The codes fill the whole code space but for the one pattern of twelve zero bits (Kraft's sum
    // 4,095/4,096): every other bit pattern begins with a code.
    std::uint64_t sum = 0; // in units of 2^-16
    for (const std::string& code : all)
        sum += std::uint64_t{1} << (16 - code.size());
    EXPECT_EQ(sum, 65536u - 16u);
}

} // namespace
} // namespace Varnoth
