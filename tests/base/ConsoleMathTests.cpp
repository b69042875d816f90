/*
 * Pins fixed-width integer arithmetic and float conversion at the edges where plain C++ may be
 * undefined: signed overflow, oversized shifts, division by zero and values out of range. The
 * tests pass constants straight to the helpers and share no state, so each expectation can be read
 * alone.
 */
#include "core/base/ConsoleMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace Varnoth
{
namespace
{

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max32 = std::numeric_limits<std::int32_t>::max();

TEST(ConsoleMathTest, WrapsLikeTheConsole)
{
    EXPECT_EQ(Wrap32(0x1'0000'0005LL), 5);
    EXPECT_EQ(Wrap32(0x8000'0000LL), Min32);
    EXPECT_EQ(Wrap16(0x8000), -32768);
    EXPECT_EQ(Wrap16(-32769), 32767);
    EXPECT_EQ(Wrap8(0x1FF), -1);
    EXPECT_EQ(Add32(Max32, 1), Min32);
    EXPECT_EQ(Sub32(Min32, 1), Max32);
    EXPECT_EQ(Mul32(0x10000, 0x10000), 0);
    // Twice 2^31 - 1 is 2^32 - 2, whose low 32 bits read as -2.
    EXPECT_EQ(Mul32(Max32, 2), -2);
    EXPECT_EQ(Neg32(Min32), Min32);
    EXPECT_EQ(Add16(32767, 1), -32768);
    EXPECT_EQ(Mul16(256, 256), 0);
    // Bit 11 is the sign of a 12-bit value, so 0x800 becomes 2048 - 4096 = -2048.
    EXPECT_EQ(SignExtend(0x800, 12), -2048);
    EXPECT_EQ(SignExtend(0x7FF, 12), 2047);
    EXPECT_EQ(SignExtend(0xFFFFFFFFu, 32), -1);
}

TEST(ConsoleMathTest, ShiftsAreArithmeticAndDefinedForLargeCounts)
{
    EXPECT_EQ(ShiftRightArithmetic(-1, 4), -1);
    EXPECT_EQ(ShiftRightArithmetic(-16, 2), -4);
    EXPECT_EQ(ShiftRightArithmetic(-17, 2), -5); // rounds toward minus infinity, as the console's sra
    // The count is not cut to its low five bits: 40 would then act as 8 and give -8388608. From 32
    // on, only copies of the sign are left.
    EXPECT_EQ(ShiftRightArithmetic(Min32, 40), -1);
    EXPECT_EQ(ShiftRightArithmetic(5, 32), 0);
    EXPECT_EQ(ShiftLeft32(1, 31), Min32);
    EXPECT_EQ(ShiftLeft32(-1, 40), 0);
    EXPECT_EQ(ShiftRightLogical(0x80000000u, 31), 1u);
    EXPECT_EQ(ShiftRightArithmetic64(-256, 4), -16);
}

TEST(ConsoleMathTest, DivisionFollowsTheConsolesRules)
{
    struct FCase
    {
        std::int32_t Dividend, Divisor, Quotient, Remainder;
    };
    // Division by zero gives -1 for a dividend of zero or more and 1 for a negative one, with the
    // dividend as remainder. Min32 / -1 wraps back to Min32 with remainder 0.
    const FCase cases[] = {
        {7, 2, 3, 1},   {-7, 2, -3, -1},       {7, -2, -3, 1},       {0, 0, -1, 0},          {5, 0, -1, 5},
        {-5, 0, 1, -5}, {Min32, -1, Min32, 0}, {Min32, 1, Min32, 0}, {Max32, -1, -Max32, 0},
    };
    for (const FCase& c : cases)
    {
        EXPECT_EQ(ConsoleDivide(c.Dividend, c.Divisor), c.Quotient) << c.Dividend << " / " << c.Divisor;
        EXPECT_EQ(ConsoleRemainder(c.Dividend, c.Divisor), c.Remainder) << c.Dividend << " % " << c.Divisor;
    }
    EXPECT_EQ(ConsoleDivideUnsigned(9, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ConsoleRemainderUnsigned(9, 0), 9u);
    EXPECT_EQ(ConsoleDivideUnsigned(0xFFFFFFFFu, 2), 0x7FFFFFFFu);
}

TEST(ConsoleMathTest, FloatToIntegerHasADefinedResultEverywhere)
{
    EXPECT_EQ(FloatToInt32(1.9), 1);
    EXPECT_EQ(FloatToInt32(-1.9), -1);
    EXPECT_EQ(FloatToInt32(std::nan("")), 0);
    EXPECT_EQ(FloatToInt32(1e20), Max32);
    EXPECT_EQ(FloatToInt32(-1e20), Min32);
    EXPECT_EQ(FloatToInt32(2147483647.0), Max32);
    // 2^31 is the first value past the range and is held at Max32 rather than wrapped to Min32.
    EXPECT_EQ(FloatToInt32(2147483648.0), Max32);
    EXPECT_EQ(FloatToInt32(-2147483648.0), Min32);
    EXPECT_EQ(FloatToInt32(std::numeric_limits<double>::infinity()), Max32);
    EXPECT_EQ(FloatToInt16(40000.0), 32767);
    EXPECT_EQ(FloatToInt16(-40000.0), -32768);
    EXPECT_EQ(FloatToUInt8(-3.0), 0);
    EXPECT_EQ(FloatToUInt8(300.0), 255);
    // 9.3e18 lies just above the 64-bit maximum of about 9.22e18.
    EXPECT_EQ(FloatToInt<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(FloatToInt<std::uint32_t>(4294967295.0), 4294967295u);
    // Halves round away from zero, on both sides.
    EXPECT_EQ(RoundToInt32(2.5), 3);
    EXPECT_EQ(RoundToInt32(-2.5), -3);
    EXPECT_EQ(RoundToInt32(std::nan("")), 0);
}

TEST(ConsoleMathTest, ClampKeepsTheRange)
{
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-5, 0, 3), 0);
    EXPECT_EQ(Clamp(2, 0, 3), 2);
    EXPECT_EQ(Clamp(1.5f, 0.0f, 1.0f), 1.0f);
}

} // namespace
} // namespace Varnoth
