/*
 * Tests the fixed-point 3x3 matrix and translation routines: rotation builders, products, scaling,
 * vector transforms, cross products and the pick of the largest component. Small cases with
 * hand-worked numbers pin down rounding, wrapping and saturation. Random inputs are then compared
 * with wider arithmetic: doubles within a tolerance for rotations, and mostly 128-bit integers
 * with exact equality for the rest. ReferenceRow from the support header carries most of those
 * comparisons, taking a row, an offset already scaled by 4096 and three factors. RotateTranslate
 * is also checked for the flag word it reports.
 */
#include "GeometryTestSupport.h"

#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

// Takes the nine entries row by row. The translation defaults to zero, so comparing a result with
// FromRows(m) also checks that its translation is zero.
FFixedTransform FromRows(std::array<std::int16_t, 9> m, FLongVector t = {})
{
    FFixedTransform out;
    out.Matrix = m;
    out.Translation = t;
    return out;
}

// Rotation matrices in double precision, 4,096 = 1.0.
struct FDoubleMatrix
{
    double M[3][3];
};
// Plain row-by-column product. With column vectors, b acts first and a second, so the nesting in
// the rotation tests fixes the order of the axes.
FDoubleMatrix Multiply(const FDoubleMatrix& a, const FDoubleMatrix& b)
{
    FDoubleMatrix out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.M[r][c] = a.M[r][0] * b.M[0][c] + a.M[r][1] * b.M[1][c] + a.M[r][2] * b.M[2][c];
    return out;
}
double Radians(int angle)
{
    // A full turn is 4096 units, so 2048 is pi and 1024 a quarter turn.
    return angle * std::numbers::pi / 2048.0;
}
FDoubleMatrix RotationX(int a)
{
    const double s = std::sin(Radians(a)), c = std::cos(Radians(a));
    return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
FDoubleMatrix RotationY(int a)
{
    const double s = std::sin(Radians(a)), c = std::cos(Radians(a));
    return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
FDoubleMatrix RotationZ(int a)
{
    const double s = std::sin(Radians(a)), c = std::cos(Radians(a));
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// Scales the reference by 4096 before comparing. EXPECT is used so that one failure still lets the
// other entries be reported, and the translation must be exactly zero.
void ExpectNear(const FFixedTransform& t, const FDoubleMatrix& m, double tolerance, const char* what)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(t.At(r, c), m.M[r][c] * 4096.0, tolerance) << what << " entry " << r << c;
    EXPECT_EQ(t.Translation, FLongVector{});
}

TEST(RotationBuilders, ZeroAnglesGiveTheIdentity)
{
    EXPECT_EQ(MakeRotationMatrixXyz({}), FFixedTransform::Identity());
    EXPECT_EQ(MakeRotationMatrixYxz({}), FFixedTransform::Identity());
    EXPECT_EQ(MakeRotationMatrixZyx({}), FFixedTransform::Identity());
    EXPECT_EQ(MakeRotationX(0), FFixedTransform::Identity());
    // A whole turn either way must come back to exactly zero, without a leftover unit in sine or
    // cosine.
    EXPECT_EQ(MakeRotationY(4096), FFixedTransform::Identity());
    EXPECT_EQ(MakeRotationZ(-4096), FFixedTransform::Identity());
}

TEST(RotationBuilders, SingleAxisQuarterTurns)
{
    // These fix the sense of rotation: a positive quarter turn takes y to z about X, z to x about
    // Y, and x to y about Z. A transposed matrix would flip the signs.
    EXPECT_EQ(ApplyMatrix(MakeRotationX(1024), {0, 4096, 0}), (FLongVector{0, 0, 4096}));
    EXPECT_EQ(ApplyMatrix(MakeRotationY(1024), {0, 0, 4096}), (FLongVector{4096, 0, 0}));
    EXPECT_EQ(ApplyMatrix(MakeRotationZ(1024), {4096, 0, 0}), (FLongVector{0, 4096, 0}));
    EXPECT_EQ(MakeRotationX(1024), FromRows({4096, 0, 0, 0, 0, -4096, 0, 4096, 0}));
    EXPECT_EQ(MakeRotationY(1024), FromRows({0, 0, 4096, 0, 4096, 0, -4096, 0, 0}));
    EXPECT_EQ(MakeRotationZ(1024), FromRows({0, -4096, 0, 4096, 0, 0, 0, 0, 4096}));
}

TEST(RotationBuilders, EveryProductIsShiftedOnItsOwn)
{
    // At 512 (an eighth of a turn) sine and cosine are 2,896: 2,896^2 >> 12 = 2,047, while the negated
    // product rounds down to -2,048.
    EXPECT_EQ(MakeRotationMatrixXyz({512, 512, 512}),
              FromRows({2047, -2048, 2896, 3495, 599, -2048, 599, 3495, 2047}));
    // The order of shifts and negations shows in the last unit. 2047 * 2896 >> 12 = 1447 gives
    // 2047 + 1447 = 3494 here, while -2048 * 2896 >> 12 = -1448 accounts for 2047 - 1448 = 599 and
    // 2047 + 1448 = 3495 above.
    EXPECT_EQ(MakeRotationMatrixYxz({512, 512, 512}),
              FromRows({3494, -600, 2047, 2047, 2047, -2896, -600, 3494, 2047}));
    EXPECT_EQ(MakeRotationMatrixZyx({512, 512, 512}),
              FromRows({2047, -600, 3494, 2047, 3494, -600, -2896, 2047, 2047}));
}

TEST(RotationBuilders, MatchTheDoublePrecisionRotations)
{
    for (int i = 0; i < 3000; ++i)
    {
        const FShortVector a = RandomShortVector();
        // A single-axis matrix holds only sines, cosines, 0 and 4096, so half a unit of rounding
        // is all the tolerance has to cover. The combined matrices below add up products that are
        // each rounded down, hence the wider 4.0.
        ExpectNear(MakeRotationX(a.X), RotationX(a.X), 0.51, "x");
        ExpectNear(MakeRotationY(a.Y), RotationY(a.Y), 0.51, "y");
        ExpectNear(MakeRotationZ(a.Z), RotationZ(a.Z), 0.51, "z");
        ExpectNear(MakeRotationMatrixXyz(a),
                   Multiply(Multiply(RotationX(a.X), RotationY(a.Y)), RotationZ(a.Z)), 4.0, "xyz");
        ExpectNear(MakeRotationMatrixYxz(a),
                   Multiply(Multiply(RotationY(a.Y), RotationX(a.X)), RotationZ(a.Z)), 4.0, "yxz");
        ExpectNear(MakeRotationMatrixZyx(a),
                   Multiply(Multiply(RotationZ(a.Z), RotationY(a.Y)), RotationX(a.X)), 4.0, "zyx");
    }
}

TEST(RotationBuilders, NegativeAnglesTurnTheOtherWay)
{
    // Exact equality is expected because only one angle is non-zero. With three angles the
    // transpose would also reverse the order of the axes, so negating them would not give it.
    for (int a = 1; a < 4096; a += 37)
    {
        const FShortVector forward{static_cast<std::int16_t>(a), 0, 0};
        const FShortVector backward{static_cast<std::int16_t>(-a), 0, 0};
        // About one axis the magnitude route gives the transposed matrix.
        EXPECT_EQ(MakeRotationMatrixYxz(backward), TransposeMatrix(MakeRotationMatrixYxz(forward))) << a;
        EXPECT_EQ(MakeRotationMatrixZyx(backward), TransposeMatrix(MakeRotationMatrixZyx(forward))) << a;
    }
}

TEST(MultiplyMatrix, SaturatesAndRoundsDown)
{
    const FFixedTransform big = FromRows({32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767});
    // Each sum is 3 * 32767^2, which already passes 2^31; shifted it is about 786384 and is
    // clamped to 32767. A sum wrapped in 32 bits would come out wrong here.
    const FFixedTransform product = MultiplyMatrix(big, big);
    for (std::int16_t m : product.Matrix)
        EXPECT_EQ(m, 32767);
    const FFixedTransform negativeBig = FromRows({-32768, -32768, -32768, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(MultiplyMatrix(negativeBig, big).At(0, 0), -32768);
    // (-1 . 1) >> 12 = -1
    EXPECT_EQ(MultiplyMatrix(FromRows({-1, 0, 0, 0, 0, 0, 0, 0, 0}), FromRows({1, 0, 0, 0, 0, 0, 0, 0, 0}))
                  .At(0, 0),
              -1);
    // The positive counterpart of the case above: 1 >> 12 is 0, so the shift rounds towards minus
    // infinity and not towards zero.
    EXPECT_EQ(
        MultiplyMatrix(FromRows({1, 0, 0, 0, 0, 0, 0, 0, 0}), FromRows({1, 0, 0, 0, 0, 0, 0, 0, 0})).At(0, 0),
        0);
}

TEST(MultiplyMatrix, KeepsTheFirstTranslation)
{
    const FFixedTransform a = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {7, -8, 9});
    const FFixedTransform b = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9}, {100, 200, 300});
    // The translation of b plays no part in the product; ComposeTransforms is the routine that
    // uses it.
    EXPECT_EQ(MultiplyMatrix(a, b).Translation, (FLongVector{7, -8, 9}));
    EXPECT_EQ(MultiplyMatrix(FFixedTransform::Identity(), b).Matrix, b.Matrix);
}

TEST(MultiplyMatrix, MatchesA128BitReference)
{
    for (int i = 0; i < 5000; ++i)
    {
        const FFixedTransform a = RandomTransform();
        const FFixedTransform b = RandomTransform();
        const FFixedTransform out = MultiplyMatrix(a, b);
        // Entry (r, c) is row r of a times column c of b. The sum is shifted first and clamped to
        // 16 bits afterwards.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(out.At(r, c), Clamp16(ReferenceRow(a, r, 0, b.At(0, c), b.At(1, c), b.At(2, c))));
        ASSERT_EQ(out.Translation, a.Translation);
    }
}

TEST(ComposeTransforms, TakesTheLow16BitsOfTheSecondTranslation)
{
    const FFixedTransform a = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {10, 20, 30});
    const FFixedTransform b = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {70000, 40000, -5});
    const FFixedTransform out = ComposeTransforms(a, b);
    // 70000 - 65536 = 4464 and 40000 - 65536 = -25536, while -5 already fits. Only b's translation
    // is cut to 16 bits; a's is added at full width.
    EXPECT_EQ(out.Translation, (FLongVector{4464 + 10, -25536 + 20, -5 + 30}));
    EXPECT_EQ(out.Matrix, FFixedTransform::Identity().Matrix);
}

TEST(ComposeTransforms, TheFinalAdditionWraps)
{
    const FFixedTransform a = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {INT32_MAX, INT32_MIN, 0});
    const FFixedTransform b = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {1, -1, 0});
    // Neither end saturates: INT32_MAX + 1 becomes INT32_MIN, and INT32_MIN - 1 becomes INT32_MAX.
    EXPECT_EQ(ComposeTransforms(a, b).Translation, (FLongVector{INT32_MIN, INT32_MAX, 0}));
}

TEST(ComposeTransforms, MatchesA128BitReference)
{
    for (int i = 0; i < 5000; ++i)
    {
        const FFixedTransform a = RandomTransform();
        const FFixedTransform b = RandomTransform();
        const FFixedTransform out = ComposeTransforms(a, b);
        EXPECT_EQ(out.Matrix, MultiplyMatrix(a, b).Matrix);
        const Int128 bx = static_cast<std::int16_t>(b.Translation.X);
        const Int128 by = static_cast<std::int16_t>(b.Translation.Y);
        const Int128 bz = static_cast<std::int16_t>(b.Translation.Z);
        const std::int32_t own[3] = {a.Translation.X, a.Translation.Y, a.Translation.Z};
        const std::int32_t got[3] = {out.Translation.X, out.Translation.Y, out.Translation.Z};
        for (int r = 0; r < 3; ++r)
        {
            // a's translation is added after the shift, so the offset passed to ReferenceRow is 0.
            // The cast through an unsigned type then keeps the low 32 bits, matching the wrapping
            // addition.
            const Int128 sum = ReferenceRow(a, r, 0, bx, by, bz) + own[r];
            ASSERT_EQ(got[r], static_cast<std::int32_t>(static_cast<std::uint32_t>(sum)));
        }
    }
}

TEST(TransposeMatrix, SwapsRowsAndColumnsAndDropsTheTranslation)
{
    const FFixedTransform a = FromRows({1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 2, 3});
    EXPECT_EQ(TransposeMatrix(a), FromRows({1, 4, 7, 2, 5, 8, 3, 6, 9}));
}

TEST(ScaleMatrix, RowsAndColumnsWrapIn32BitsAndStoreTheLow16Bits)
{
    const FFixedTransform a = FromRows({4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, -4096}, {5, 6, 7});
    const FLongVector s{2048, 8192, 40000};
    // Row r is multiplied by component r here, and column c by component c in the next check. 4096
    // * 40000 >> 12 = 40000 is stored as -25536, not clamped to 32767, and the translation passes
    // through unscaled.
    EXPECT_EQ(ScaleMatrixRows(a, s),
              FromRows({2048, 2048, 2048, 8192, 8192, 8192, Wrap16(40000), Wrap16(40000), Wrap16(-40000)},
                       {5, 6, 7}));
    EXPECT_EQ(ScaleMatrixColumns(a, s),
              FromRows({2048, 8192, Wrap16(40000), 2048, 8192, Wrap16(40000), 2048, 8192, Wrap16(-40000)},
                       {5, 6, 7}));
    for (int i = 0; i < 5000; ++i)
    {
        const FFixedTransform m = RandomTransform();
        const FLongVector f{RandomInt(INT32_MIN, INT32_MAX), RandomInt(-70000, 70000),
                            RandomInt(-4096, 4096)};
        const std::int32_t fs[3] = {f.X, f.Y, f.Z};
        const FFixedTransform rows = ScaleMatrixRows(m, f);
        const FFixedTransform columns = ScaleMatrixColumns(m, f);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
            {
                const auto expected = [&](std::int32_t factor)
                {
                    // The product is formed in 64 bits, where it fits, and then cut to 32. After
                    // the division by 4096 and the last cast, bits 12 to 27 of the product are
                    // what remains.
                    const std::int32_t wrapped = static_cast<std::int32_t>(
                        static_cast<std::uint32_t>(static_cast<std::int64_t>(m.At(r, c)) * factor));
                    return static_cast<std::int16_t>(FloorDivide(wrapped, 4096));
                };
                ASSERT_EQ(rows.At(r, c), expected(fs[r]));
                ASSERT_EQ(columns.At(r, c), expected(fs[c]));
            }
    }
}

TEST(ApplyMatrix, MatchesA128BitReferenceWithoutSaturation)
{
    for (int i = 0; i < 5000; ++i)
    {
        const FFixedTransform a = RandomTransform();
        const FShortVector v = RandomShortVector();
        const FLongVector out = ApplyMatrix(a, v);
        const FShortVector shortOut = ApplyMatrixShort(a, v);
        const std::int32_t got[3] = {out.X, out.Y, out.Z};
        const std::int16_t gotShort[3] = {shortOut.X, shortOut.Y, shortOut.Z};
        for (int r = 0; r < 3; ++r)
        {
            // The sum is at most 3 * 2^30, or 786432 after the shift, so the long result fits in
            // 32 bits without clamping. The short form clamps each component on its own.
            const std::int64_t expected = ReferenceRow(a, r, 0, v.X, v.Y, v.Z);
            ASSERT_EQ(got[r], expected);
            ASSERT_EQ(gotShort[r], Clamp16(expected));
        }
    }
}

TEST(ApplyMatrixToLongVector, IsTheExactProductForComponentsBelow2To30)
{
    for (int i = 0; i < 5000; ++i)
    {
        const FFixedTransform a = RandomTransform();
        // With |v| below 2^30, |v| >> 15 is at most 32767 and fits a signed 16-bit register. Odd
        // rounds use small values, where the low part carries more of the result.
        const std::int64_t limit = (i % 2 == 0) ? (1 << 30) - 1 : 100000;
        const FLongVector v{RandomInt(-limit, limit), RandomInt(-limit, limit), RandomInt(-limit, limit)};
        const FLongVector out = ApplyMatrixToLongVector(a, v);
        const std::int32_t got[3] = {out.X, out.Y, out.Z};
        for (int r = 0; r < 3; ++r)
        {
            const Int128 exact = FloorDivide(
                Int128{a.At(r, 0)} * v.X + Int128{a.At(r, 1)} * v.Y + Int128{a.At(r, 2)} * v.Z, 4096);
            // The shifted sum can still pass 32 bits, since three products of up to 2^45 are
            // added, so "exact" means exact in the low 32 bits.
            ASSERT_EQ(got[r], static_cast<std::int32_t>(static_cast<std::uint32_t>(exact)))
                << v.X << " " << v.Y << " " << v.Z;
        }
    }
}

TEST(ApplyMatrixToLongVector, TheHighPartIsA16BitRegister)
{
    // |v| >> 15 = 32,768 does not fit: it enters as -32,768.
    const FFixedTransform identity = FFixedTransform::Identity();
    EXPECT_EQ(ApplyMatrixToLongVector(identity, {1 << 30, -(1 << 30), 5}),
              (FLongVector{-(1 << 30), -(1 << 30), 5}));
    // INT32_MAX splits into 65535, held as -1 in 16 bits, and 32767: -32768 + 32767 = -1. For
    // INT32_MIN the high part is 65536, whose low 16 bits are 0, and the low part is 0 too.
    EXPECT_EQ(ApplyMatrixToLongVector(identity, {INT32_MAX, INT32_MIN, -1}), (FLongVector{-1, 0, -1}));
    EXPECT_EQ(ApplyMatrixToLongVector(identity, {123456789, -123456789, 0}),
              (FLongVector{123456789, -123456789, 0}));
}

// The expected vector before any clamping to 16 bits, with the flag word that goes with it.
struct FRotateTranslateReference
{
    FLongVector Result;
    std::uint32_t Flags;
};

// Works out each row with its translation, lets ReferenceRow report overflow in either direction,
// and builds the flag word from that. The vector returned is not clamped, even where a range bit
// is set.
FRotateTranslateReference ReferenceRotateTranslate(const FFixedTransform& a, const FShortVector& v)
{
    const std::int32_t t[3] = {a.Translation.X, a.Translation.Y, a.Translation.Z};
    // Index r picks the bit for x, y or z. Bits 30 to 28 mark overflow past the positive end of
    // the accumulator, 27 to 25 past the negative end, and 24 to 22 a result outside 16 bits.
    const std::uint32_t positiveBits[3] = {1u << 30, 1u << 29, 1u << 28};
    const std::uint32_t negativeBits[3] = {1u << 27, 1u << 26, 1u << 25};
    const std::uint32_t rangeBits[3] = {1u << 24, 1u << 23, 1u << 22};
    std::int64_t out[3];
    std::uint32_t flags = 0;
    for (int r = 0; r < 3; ++r)
    {
        bool positive = false, negative = false;
        // The translation is scaled by 4096 to line up with the products, so it goes through the
        // same shift and takes part in the overflow checks.
        out[r] = ReferenceRow(a, r, Int128{t[r]} * 4096, v.X, v.Y, v.Z, &positive, &negative);
        if (positive)
            flags |= positiveBits[r];
        if (negative)
            flags |= negativeBits[r];
        if (out[r] < -32768 || out[r] > 32767)
            flags |= rangeBits[r];
    }
    // The mask covers bits 30 to 23 and 18 to 13. Bit 22, the range bit for z, is left out, so z
    // out of range alone leaves bit 31 clear.
    if (flags & 0x7F87E000u)
        flags |= 1u << 31;
    return {{static_cast<std::int32_t>(out[0]), static_cast<std::int32_t>(out[1]),
             static_cast<std::int32_t>(out[2])},
            flags};
}

TEST(RotateTranslate, WorkedValues)
{
    std::uint32_t flags = 0;
    const FFixedTransform a = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {INT32_MAX, 0, 0});
    const FLongVector wrapped = RotateTranslate(a, {4096, 0, 0}, &flags);
    // 2^43 - 4096 + 2^24 passes the 44-bit range and wraps round to the negative end.
    EXPECT_EQ(wrapped.X, INT32_MIN + 4095);
    EXPECT_EQ(flags, (1u << 31) | (1u << 30) | (1u << 24));

    const FFixedTransform b = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {40000, 0, 0});
    // 40000 fits in 32 bits but not in 16: the long result keeps it and sets the range bit, and
    // the short form clamps it to 32767.
    EXPECT_EQ(RotateTranslate(b, {0, 0, 0}, &flags), (FLongVector{40000, 0, 0}));
    EXPECT_EQ(flags, (1u << 31) | (1u << 24));
    EXPECT_EQ(RotateTranslateShort(b, {0, 0, 0}), (FShortVector{32767, 0, 0}));

    // z out of range sets bit 22, which alone does not set bit 31.
    const FFixedTransform c = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, -40000, 40000});
    EXPECT_EQ(RotateTranslate(c, {1, 2, 3}, &flags), (FLongVector{1, -39998, 40003}));
    EXPECT_EQ(flags, (1u << 31) | (1u << 23) | (1u << 22));
    const FFixedTransform d = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, 0, 40000});
    RotateTranslate(d, {0, 0, 0}, &flags);
    EXPECT_EQ(flags, 1u << 22);
    EXPECT_EQ(RotateTranslateShort(c, {1, 2, 3}), (FShortVector{1, -32768, 32767}));

    // The negative end: -2^43 is still inside; one below is not.
    const FFixedTransform e = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {0, INT32_MIN, 0});
    RotateTranslate(e, {0, 0, 0}, &flags);
    EXPECT_EQ(flags, (1u << 31) | (1u << 23));
    // -2^43 - 4096 wraps round to 2^43 - 4096, which shifts down to INT32_MAX. The wrapped value
    // is still outside 16 bits, so bit 23 is set beside the overflow bit 26.
    EXPECT_EQ(RotateTranslate(e, {0, -1, 0}, &flags).Y, INT32_MAX);
    EXPECT_EQ(flags, (1u << 31) | (1u << 26) | (1u << 23));
}

TEST(RotateTranslate, TheFlagWordIsOnlyWrittenWhenGiven)
{
    const FFixedTransform a = FromRows({4096, 0, 0, 0, 4096, 0, 0, 0, 4096}, {5, 6, 7});
    // Starting from a non-zero word shows that the flags are overwritten, not merged into what was
    // there.
    std::uint32_t flags = 0xDEADBEEF;
    EXPECT_EQ(RotateTranslate(a, {1, 1, 1}, &flags), (FLongVector{6, 7, 8}));
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(RotateTranslate(a, {1, 1, 1}), (FLongVector{6, 7, 8}));
}

TEST(RotateTranslate, MatchesA128BitReferenceWithItsFlags)
{
    int overflowed = 0;
    for (int i = 0; i < 50000; ++i)
    {
        // Translations of every size, and some close to the 44-bit ends where the products tip them over.
        FFixedTransform a = RandomTransform(i % 4 == 0 ? 40000 : INT32_MAX);
        if (i % 4 == 1)
            a.Translation.X = RandomInt(INT32_MAX - 40000, INT32_MAX);
        if (i % 4 == 2)
            a.Translation.Z = RandomInt(INT32_MIN, INT32_MIN + 40000);
        const FShortVector v = RandomShortVector();
        std::uint32_t flags = 0;
        const FLongVector out = RotateTranslate(a, v, &flags);
        const FRotateTranslateReference expected = ReferenceRotateTranslate(a, v);
        ASSERT_EQ(out, expected.Result) << i;
        ASSERT_EQ(flags, expected.Flags) << i;
        ASSERT_EQ(RotateTranslate(a, v), expected.Result);
        // These are bits 30 to 25, the overflow bits alone. The count below makes sure the random
        // inputs really reached them, as the comparisons would pass without a single overflow.
        if (flags & 0x7E000000u)
            ++overflowed;
    }
    EXPECT_GT(overflowed, 100); // the accumulator's own bits were exercised
}

TEST(RotateTranslate, TranslationsNearTheEndsOfTheRangeMatchTheReference)
{
    // Translations from well inside to the very ends, with the largest products of either sign.
    const std::int32_t edges[] = {INT32_MAX - (1 << 20) - 2,
                                  INT32_MAX - (1 << 20) - 1,
                                  INT32_MAX - (1 << 20),
                                  INT32_MAX - (1 << 20) + 1,
                                  INT32_MAX - 786432,
                                  INT32_MAX - 786431,
                                  INT32_MAX - 1,
                                  INT32_MAX};
    const std::int16_t extremes[] = {-32768, 32767};
    for (std::int32_t edge : edges)
        for (int sign = 0; sign < 2; ++sign)
            for (std::int16_t m : extremes)
                for (std::int16_t v : extremes)
                {
                    // -edge - 1 mirrors the value to the negative end: INT32_MAX becomes
                    // INT32_MIN, with no overflow on the way.
                    const std::int32_t t = sign == 0 ? edge : -edge - 1;
                    FFixedTransform a;
                    // Three equal rows and equal translations make x, y and z overflow together,
                    // so the bits of all three components are checked at once.
                    a.Matrix.fill(m);
                    a.Translation = {t, t, t};
                    const FShortVector point{v, v, v};
                    std::uint32_t flags = 0;
                    const FRotateTranslateReference expected = ReferenceRotateTranslate(a, point);
                    ASSERT_EQ(RotateTranslate(a, point, &flags), expected.Result)
                        << t << " " << m << " " << v;
                    ASSERT_EQ(flags, expected.Flags) << t << " " << m << " " << v;
                }
}

TEST(CrossProduct, UsesTheLow16BitsAndMatchesA128BitReference)
{
    EXPECT_EQ(CrossProductRaw({4096, 0, 0}, {0, 4096, 0}), (FLongVector{0, 0, 4096 * 4096}));
    EXPECT_EQ(CrossProductFixed({4096, 0, 0}, {0, 4096, 0}), (FLongVector{0, 0, 4096}));
    // Both operands reduce to 4096 in their low 16 bits, so the result equals the line above. The
    // next case shows -1 >> 12 staying at -1.
    EXPECT_EQ(CrossProductFixed({65536 + 4096, 0, 0}, {0, 4096 - 65536, 0}), (FLongVector{0, 0, 4096}));
    EXPECT_EQ(CrossProductFixed({-1, 0, 0}, {0, 1, 0}), (FLongVector{0, 0, -1}));
    for (int i = 0; i < 20000; ++i)
    {
        // Full 32-bit values in some components prove that the upper halves are ignored.
        const FLongVector a{RandomInt(INT32_MIN, INT32_MAX), RandomInt(-32768, 32767),
                            RandomInt(INT32_MIN, INT32_MAX)};
        const FLongVector b{RandomInt(-32768, 32767), RandomInt(INT32_MIN, INT32_MAX),
                            RandomInt(INT32_MIN, INT32_MAX)};
        const Int128 ax = static_cast<std::int16_t>(a.X), ay = static_cast<std::int16_t>(a.Y),
                     az = static_cast<std::int16_t>(a.Z);
        const Int128 bx = static_cast<std::int16_t>(b.X), by = static_cast<std::int16_t>(b.Y),
                     bz = static_cast<std::int16_t>(b.Z);
        const Int128 x = ay * bz - az * by, y = az * bx - ax * bz, z = ax * by - ay * bx;
        // Two products of 16-bit values differ by at most 2^31 - 2^15, so this only narrows the
        // type and loses nothing.
        const auto low32 = [](Int128 v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); };
        ASSERT_EQ(CrossProductRaw(a, b), (FLongVector{low32(x), low32(y), low32(z)}));
        ASSERT_EQ(CrossProductFixed(a, b),
                  (FLongVector{low32(FloorDivide(x, 4096)), low32(FloorDivide(y, 4096)),
                               low32(FloorDivide(z, 4096))}));
    }
}

TEST(LargestComponent, TiesGoToTheEarlierComponent)
{
    // The component is picked by magnitude but returned with its sign. INT32_MIN must beat
    // INT32_MAX from either position; its magnitude, 2^31, does not fit in a signed 32-bit
    // integer, so a plain negation there would overflow.
    const struct
    {
        FLongVector V;
        std::int32_t Expected;
    } cases[] = {
        {{3, -3, 2}, 3},
        {{1, -3, 3}, -3},
        {{1, 2, 3}, 3},
        {{-5, 2, 3}, -5},
        {{0, 0, 0}, 0},
        {{2, 2, 2}, 2},
        {{-2, 2, -2}, -2},
        {{INT32_MIN, INT32_MAX, 0}, INT32_MIN},
        {{0, INT32_MAX, INT32_MIN}, INT32_MIN},
        {{7, -9, 9}, -9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargestComponent(c.V), c.Expected) << c.V.X << " " << c.V.Y << " " << c.V.Z;
}

} // namespace
} // namespace Varnoth
