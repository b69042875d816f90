/*
 * Two table-driven tests cover turning text into an integer and an integer into text. ParseNumber
 * either accepts the whole text or gives nullopt, while AppendPaddedInteger adds to the end of a
 * string the caller already holds. Each failing row prints its input, and the loop goes on to the
 * next.
 */
#include "core/base/NumberText.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace Varnoth
{
namespace
{

TEST(NumberTextTest, ParseNumberReadsWholeWords)
{
    struct FCase
    {
        std::string_view Text;
        std::optional<std::int64_t> Value;
    };
    // The limit is on the magnitude, not on the length of the text: 4294967295 passes with either
    // sign and 4294967296 does not, yet a long run of zeros before a 1 still gives 1.
    const FCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"-0", 0},
        {"0x1F", 31},
        {"0X1f", 31},
        {"-0x10", -16},
        {"007", 7},
        {"4294967295", 4294967295LL},
        {"0xFFFFFFFF", 4294967295LL},
        {"-4294967295", -4294967295LL},
        {"4294967296", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"00000000000000000000000001", 1},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"0x", std::nullopt},
        {"-0x", std::nullopt},
        {"+5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"12a", std::nullopt},
        {"0x1G", std::nullopt},
        {"--5", std::nullopt},
        {"1e3", std::nullopt},
        {"0b101", std::nullopt},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ParseNumber(c.Text), c.Value) << c.Text;
}

TEST(NumberTextTest, AppendPaddedIntegerWritesUpperCaseDigits)
{
    struct FCase
    {
        std::int64_t Value;
        int Base;
        int Digits;
        std::string Text;
    };
    // Digits is a minimum that leaves out the sign: -7 padded to 3 gives "-007", and 0xABCDEF
    // keeps its six digits when asked for 2.
    const FCase cases[] = {
        {0x1A, 16, 4, "001A"},
        {-7, 10, 1, "-7"},
        {-7, 10, 3, "-007"},
        {0, 10, 0, "0"},
        {0, 16, 4, "0000"},
        {0xABCDEF, 16, 2, "ABCDEF"},
        {5, 2, 8, "00000101"},
        {35, 36, 1, "Z"},
        {255, 16, -3, "FF"},
        {12, 1, 1, "12"}, // a base it cannot write in is taken as decimal
        {12, 37, 1, "12"},
        {std::numeric_limits<std::int64_t>::min(), 16, 1, "-8000000000000000"},
        {std::numeric_limits<std::int64_t>::max(), 10, 1, "9223372036854775807"},
    };
    for (const FCase& c : cases)
    {
        std::string text = "n=";
        AppendPaddedInteger(text, c.Value, c.Base, c.Digits);
        EXPECT_EQ(text, "n=" + c.Text) << c.Value << " base " << c.Base;
    }
}

} // namespace
} // namespace Varnoth
