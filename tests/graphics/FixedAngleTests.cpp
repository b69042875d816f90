/*
 * Checks the fixed-point angle functions, in which a full turn is 4096 units and a sine of 1 is
 * 4096. The sine table is compared with the library sine first, and the sine and cosine functions
 * then with that table. The arctangent takes its table as an argument, so its expected angles are
 * mostly written in terms of the same generated table, with a comparison against the
 * double-precision angle beside them. The last tests read the arctangent table out of small
 * executables built in memory, and fail to where the text does not cover it.
 */
#include "GeometryTestSupport.h"

#include "core/disc/BootExecutable.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

TEST(SineTable, EveryEntryIsTheRoundedSineInDoublePrecision)
{
    const auto table = SineTable();
    const double step = 0.0015339807878856412; // the double nearest 2 pi / 4096
    // The literal and the computed quotient must be the same double, or the exact comparison below
    // would rest on a different step.
    ASSERT_EQ(step, 2.0 * std::numbers::pi / 4096.0);
    for (int i = 0; i < 4096; ++i)
    {
        // Entry 1 is about 6.28 and rounds to 6; entry 512, an eighth of a turn, is about 2896.31
        // and rounds to 2896.
        const double exact = std::sin(i * step) * 4096.0;
        // lround: halves away from zero.
        const double rounded = exact < 0 ? -std::floor(-exact + 0.5) : std::floor(exact + 0.5);
        EXPECT_EQ(table[static_cast<std::size_t>(i)], static_cast<std::int16_t>(rounded)) << "entry " << i;
        // And within half a unit of the sine in extended precision.
        const long double precise =
            std::sin(static_cast<long double>(i) * std::numbers::pi_v<long double> / 2048.0L);
        // The extra 1e-9 leaves room for rounding in the reference itself.
        EXPECT_LE(std::fabs(static_cast<long double>(table[static_cast<std::size_t>(i)]) - precise * 4096.0L),
                  0.5L + 1e-9L)
            << "entry " << i;
    }
}

TEST(SineTable, QuarterTurnsAreExact)
{
    const auto table = SineTable();
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1024], 4096);
    EXPECT_EQ(table[2048], 0);
    EXPECT_EQ(table[3072], -4096);
}

struct FAngleCase
{
    std::int32_t Angle;
    std::int32_t Sine;
    std::int32_t Cosine;
};

TEST(SinFixed, WorkedValues)
{
    // The angle wraps at 4096 in both directions: -1024 reads as 3072. INT32_MIN has its low
    // twelve bits clear and reads as 0; INT32_MAX reads as 4095, one step short of a full turn,
    // where the sine is -6 and the cosine still rounds to 4096.
    const FAngleCase cases[] = {
        {0, 0, 4096},         {1024, 4096, 0},       {2048, 0, -4096},
        {3072, -4096, 0},     {-1024, -4096, 0},     {4096, 0, 4096},
        {-4096, 0, 4096},     {512, 2896, 2896},     {65536 + 1024, 4096, 0},
        {INT32_MIN, 0, 4096}, {INT32_MAX, -6, 4096},
    };
    for (const FAngleCase& c : cases)
    {
        EXPECT_EQ(SinFixed(c.Angle), c.Sine) << c.Angle;
        EXPECT_EQ(CosFixed(c.Angle), c.Cosine) << c.Angle;
    }
    EXPECT_EQ(SinFixed(4096 + 5), SinFixed(5));
    EXPECT_EQ(CosFixed(-1024), 0);
}

TEST(SinFixed, OnlyTheLowTwelveBitsCount)
{
    for (int i = 0; i < 2000; ++i)
    {
        const std::int32_t a = RandomInt(INT32_MIN, INT32_MAX);
        // Masking works for negative angles too: -1 & 0xFFF is 4095.
        EXPECT_EQ(SinFixed(a), SineTable()[static_cast<std::size_t>(a & 0xFFF)]);
        EXPECT_EQ(CosFixed(a), SineTable()[static_cast<std::size_t>((a + 1024) & 0xFFF)]);
    }
}

TEST(Atan2Fixed, WorkedValues)
{
    const FArctangentTable table = MakeArctangentTable();
    ASSERT_EQ(table[0], 0);
    // The table is indexed by the smaller magnitude over the larger in 1024ths. Index 1024 is the
    // ratio 1, an eighth of a turn, which is 512 units.
    ASSERT_EQ(table[1024], 512);
    struct FCase
    {
        std::int32_t Y, X, Angle;
    };
    // When y is at least as large as x in magnitude the ratio is turned over and the angle taken
    // from 1024; a negative x then takes it from 2048, and a negative y negates the result. So (5,
    // -5) gives 2048 - (1024 - 512) = 1536. In the large cases 1 << 22 times 1024 would not fit 32
    // bits, while (1 << 22) / 8192 gives the same index, 512.
    const FCase cases[] = {
        {0, 0, 0},
        {0, 1, table[0]},
        {1, 0, 1024 - table[0]},
        {0, -1, 2048 - table[0]},
        {5, -5, 2048 - (1024 - table[1024])},
        {-3, 0, -(1024 - table[0])},
        {1, 1, 1024 - table[1024]},
        {-1, 1, -(1024 - table[1024])},
        {1, 2, table[512]},
        {2, 1, 1024 - table[512]},
        // Large inputs divide by the shifted divisor instead of shifting the dividend.
        {1 << 22, 1 << 23, table[(1 << 22) / ((1 << 23) >> 10)]},
        {1 << 23, 1 << 22, 1024 - table[(1 << 22) / ((1 << 23) >> 10)]},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(Atan2Fixed(c.Y, c.X, table), c.Angle) << c.Y << ", " << c.X;
}

TEST(Atan2Fixed, FollowsTheDoublePrecisionAngle)
{
    const FArctangentTable table = MakeArctangentTable();
    for (int i = 0; i < 20000; ++i)
    {
        // Small, 16-bit and 16.16-sized components alike.
        const std::int64_t range = i % 3 == 0 ? 100 : (i % 3 == 1 ? 32767 : INT32_MAX);
        const std::int32_t y = RandomInt(-range, range);
        const std::int32_t x = RandomInt(-range, range);
        // The zero vector has no direction to compare; its result of 0 is fixed in the worked
        // values.
        if (x == 0 && y == 0)
            continue;
        const double expected =
            std::atan2(static_cast<double>(y), static_cast<double>(x)) * 2048.0 / std::numbers::pi;
        const std::int32_t angle = Atan2Fixed(y, x, table);
        // Two units allow for the ratio being cut to a whole index and the table entry being
        // rounded.
        EXPECT_LE(std::fabs(angle - expected), 2.0) << y << ", " << x;
        // Both ends are allowed: half a turn may come out as 2048 or -2048, depending on the sign
        // of y.
        EXPECT_GE(angle, -2048);
        EXPECT_LE(angle, 2048);
    }
}

// The console program negated the most negative value in 32 bits, which leaves it negative; the
// magnitudes are taken without overflow, so the angle is the direction's.
TEST(Atan2Fixed, MostNegativeComponentsGiveTheirDirection)
{
    const FArctangentTable table = MakeArctangentTable();
    struct FCase
    {
        std::int32_t Y, X, Angle;
    };
    // The magnitude of INT32_MIN is 1 << 31, so the shifted divisor is 1 << 21. INT32_MAX over
    // that is 1023, just short of the ratio 1, and 1 << 30 gives 512.
    const FCase cases[] = {
        {INT32_MIN, 5, -(1024 - table[0])},
        {INT32_MIN, 0, -(1024 - table[0])},
        {INT32_MIN, -5, -(2048 - (1024 - table[0]))},
        {0, INT32_MIN, 2048 - table[0]},
        {5, INT32_MIN, 2048 - table[0]},
        {INT32_MIN, INT32_MIN, -(2048 - (1024 - table[1024]))},
        {INT32_MIN, INT32_MAX, -(1024 - table[INT32_MAX / (1 << 21)])},
        {INT32_MAX, INT32_MIN, 2048 - table[INT32_MAX / (1 << 21)]},
        {1 << 30, INT32_MIN, 2048 - table[(1 << 30) / (1 << 21)]},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(Atan2Fixed(c.Y, c.X, table), c.Angle) << c.Y << ", " << c.X;
    // These three compare with plain angles, so they do not depend on what the table holds being
    // right.
    EXPECT_NEAR(Atan2Fixed(INT32_MIN, 5, table), -1024, 1);
    EXPECT_NEAR(Atan2Fixed(INT32_MIN, INT32_MAX, table), -512, 1);
    EXPECT_NEAR(Atan2Fixed(0, INT32_MIN, table), 2048, 1);
}

// Lays out a zeroed header followed by the text. LoadAddress is the address of the first text
// byte, and LoadedLength counts the text without the header.
FBootExecutable MakeExecutable(std::uint32_t loadAddress, const FBytes& text)
{
    FBootExecutable executable;
    executable.Bytes.assign(FBootExecutable::HeaderBytes, 0);
    executable.Bytes.insert(executable.Bytes.end(), text.begin(), text.end());
    executable.LoadAddress = loadAddress;
    executable.LoadedLength = static_cast<std::uint32_t>(text.size());
    return executable;
}

TEST(ReadArctangentTable, ReadsTheLittleEndianEntriesAtTheTablesAddress)
{
    const FArctangentTable generated = MakeArctangentTable();
    const std::uint32_t load = 0x80010000;
    // The filler before and after the table makes a read at a wrong offset show up as 0xEEEE
    // entries.
    FBytes text(ArctangentTableAddress - load + ArctangentTableBytes + 16, 0xEE);
    for (std::size_t k = 0; k < generated.size(); ++k)
        StoreU16Le(text.data() + (ArctangentTableAddress - load) + 2 * k,
                   static_cast<std::uint16_t>(generated[k]));
    // A negative entry too, to show the entries are signed.
    StoreU16Le(text.data() + (ArctangentTableAddress - load) + 2, 0xFFFE);

    const TResult<FArctangentTable> table = ReadArctangentTable(MakeExecutable(load, text));
    ASSERT_TRUE(table.HasValue()) << table.ErrorText();
    FArctangentTable expected = generated;
    expected[1] = -2;
    EXPECT_EQ(*table, expected);
}

TEST(ReadArctangentTable, ExactlyCoveringTextIsEnough)
{
    // The text starts at the table's first byte and ends with its last. The final two bytes, 0x00
    // and 0x02, are entry 1024 in little-endian order: 0x0200 = 512.
    FBytes text(ArctangentTableBytes, 0);
    text[ArctangentTableBytes - 2] = 0x00;
    text[ArctangentTableBytes - 1] = 0x02;
    const TResult<FArctangentTable> table = ReadArctangentTable(MakeExecutable(ArctangentTableAddress, text));
    ASSERT_TRUE(table.HasValue()) << table.ErrorText();
    EXPECT_EQ((*table)[1024], 512);
}

TEST(ReadArctangentTable, FailsWhenTheTextDoesNotCoverTheTable)
{
    // Missing a single byte at the end or the first entry at the start is enough to fail; no
    // partly filled table is returned.
    const struct
    {
        std::uint32_t Load;
        std::size_t Length;
    } cases[] = {
        {ArctangentTableAddress, ArctangentTableBytes - 1}, // one byte short
        {ArctangentTableAddress + 2, ArctangentTableBytes}, // starts after the table
        {0x80010000, 0x1000},                               // ends long before it
        {ArctangentTableAddress, 0},                        // no text at all
    };
    for (const auto& c : cases)
    {
        const TResult<FArctangentTable> table =
            ReadArctangentTable(MakeExecutable(c.Load, FBytes(c.Length, 1)));
        ASSERT_TRUE(table.HasError());
        EXPECT_EQ(table.ErrorText(), "the executable holds no arctangent table");
    }
}

} // namespace
} // namespace Varnoth
