/*
 * Checks an integer square root, a vector normalisation and a triangle normal, all in fixed point
 * with 4096 as 1.0, against double-precision arithmetic. The two lookup tables are first compared
 * entry by entry with their rules. The reference functions then restate scaling and lookup over
 * real numbers, so root and normalised vector must match them exactly, rounding included. Separate
 * bounds on size and direction would catch a mistake shared by code and reference. Triangle
 * normals have no exact reference here and are held to worked values and a double-precision cross
 * product.
 */
#include "GeometryTestSupport.h"

#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

TEST(SquareRootTables, MatchTheirRulesInDoublePrecision)
{
    const auto roots = SquareRootTable();
    const auto inverse = InverseSquareRootTable();
    for (int i = 64; i <= 255; ++i)
    {
        // Entry n belongs to index n + 64. Lower indices need no entry, because scaling a positive
        // value by powers of four can always bring it into 64..255.
        const std::size_t n = static_cast<std::size_t>(i - 64);
        EXPECT_EQ(roots[n], static_cast<std::int16_t>(std::floor(std::sqrt(static_cast<double>(i)) * 512.0)))
            << i;
        EXPECT_EQ(inverse[n],
                  static_cast<std::int16_t>(std::floor(32768.0 / std::sqrt(static_cast<double>(i)))))
            << i;
    }
    // Both rules give exactly 4096 at index 64, whose root is 8. At index 255 they give about
    // 8175.98 and 2052.01, which are cut down, not rounded.
    EXPECT_EQ(roots.front(), 4096);
    EXPECT_EQ(roots.back(), 8175);
    EXPECT_EQ(inverse.front(), 4096);
    EXPECT_EQ(inverse.back(), 2052);
}

// The table rule restated over real numbers: scale a by an even power of two 2^e into 64..255, look the
// index up, and scale the root back by 2^(e / 2).
std::int64_t ReferenceSquareRoot(std::int64_t a)
{
    if (a < 1)
        return 0;
    // At e = -6 the smallest input, 1, already becomes 64. Each step divides by four, so a
    // quotient of 256 or more never falls below 64, and e stays even so that e / 2 is exact. For a
    // = 100 the quotients are 6400, 1600, 400 and 100; e ends at 0 and the root is 5120 / 512 =
    // 10.
    int e = -6;
    while (static_cast<double>(a) / std::ldexp(1.0, e) >= 256.0)
        e += 2;
    const double index = std::floor(static_cast<double>(a) / std::ldexp(1.0, e));
    const double root = std::floor(std::sqrt(index) * 512.0);
    return static_cast<std::int64_t>(std::floor(root * std::ldexp(1.0, e / 2) / 512.0));
}

TEST(SquareRootFixed, WorkedValues)
{
    // INT32_MAX shows the loss: e = 24, index 127, table root 5769, and 5769 * 4096 / 512 = 46152,
    // where the true root is about 46341.
    const struct
    {
        std::int32_t In, Out;
    } cases[] = {
        {0, 0},     {-5, 0},          {INT32_MIN, 0},     {1, 1}, {2, 1}, {3, 1}, {4, 2}, {100, 10},
        {4096, 64}, {16777216, 4096}, {INT32_MAX, 46152},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SquareRootFixed(c.In), c.Out) << c.In;
}

TEST(SquareRootFixed, FollowsTheTableRuleAndStaysCloseToTheRoot)
{
    // A failed ASSERT leaves only this lambda, so the loops below still go on to the next value.
    const auto check = [](std::int32_t a)
    {
        const std::int32_t root = SquareRootFixed(a);
        ASSERT_EQ(root, ReferenceSquareRoot(a)) << a;
        // The index keeps the top seven or eight bits: the root is low by less than 1 part in 128, plus the
        // final truncation.
        const double exact = std::sqrt(static_cast<double>(a));
        ASSERT_LE(root, exact + 1e-9) << a;
        ASSERT_GE(root, exact * (1.0 - 1.0 / 128.0) - 1.0) << a;
    };
    // This run crosses the scale changes at 4, 16, 64 and so on up to 65536, where an off-by-one
    // in the shift would show.
    for (std::int32_t a = 1; a <= 70000; ++a)
        check(a);
    for (int i = 0; i < 100000; ++i)
        check(RandomInt(1, INT32_MAX));
}

// The normalisation restated over real numbers, as for the square root.
FLongVector ReferenceNormalize(const FLongVector& v)
{
    const std::int64_t x = static_cast<std::int16_t>(v.X), y = static_cast<std::int16_t>(v.Y),
                       z = static_cast<std::int16_t>(v.Z);
    // The sum can reach 3 * 2^30, which is more than a signed 32-bit integer holds.
    const std::int64_t d = x * x + y * y + z * z;
    if (d == 0)
        return {};
    int e = -6;
    while (static_cast<double>(d) / std::ldexp(1.0, e) >= 256.0)
        e += 2;
    const double index = std::floor(static_cast<double>(d) / std::ldexp(1.0, e));
    const double inverse = std::floor(32768.0 / std::sqrt(index));
    // The table value is 32768 / sqrt(index), eight times the 4096 wanted, hence the extra 3. For
    // (3, 4, 0), d = 25, e = -2, index 100 and inverse 3276; the scale is 4, giving 2457 and 3276.
    const double scale = std::ldexp(1.0, e / 2 + 3);
    const auto component = [&](std::int64_t c)
    { return static_cast<std::int32_t>(std::floor(static_cast<double>(c) * inverse / scale)); };
    return {component(x), component(y), component(z)};
}

TEST(NormalizeVector, WorkedValues)
{
    // A result may exceed 4096: (100, 0, 0) has index 156.25 cut to 156, so the inverse is
    // slightly large and x becomes 4098.
    const struct
    {
        FLongVector In, Out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 0, -3}, {0, 0, -4095}},
        {{3, 4, 0}, {2457, 3276, 0}},
        {{100, 0, 0}, {4098, 0, 0}},
        {{4096, 0, 0}, {4096, 0, 0}},
        {{-1, -1, -1}, {-2364, -2364, -2364}},
        {{65536, 0, 0}, {0, 0, 0}}, // only the low 16 bits count
        {{65536 + 3, 4, 0}, {2457, 3276, 0}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NormalizeVector(c.In), c.Out) << c.In.X << " " << c.In.Y << " " << c.In.Z;
        EXPECT_EQ(NormalizeVectorShort(c.In),
                  (FShortVector{static_cast<std::int16_t>(c.Out.X), static_cast<std::int16_t>(c.Out.Y),
                                static_cast<std::int16_t>(c.Out.Z)}));
    }
}

TEST(NormalizeVector, FollowsTheTableRuleAndGivesLength4096)
{
    for (int i = 0; i < 50000; ++i)
    {
        const std::int64_t range = i % 2 == 0 ? 32767 : 300;
        const FLongVector v{RandomInt(-range, range), RandomInt(-range, range), RandomInt(-range, range)};
        // A zero vector has no direction, and the cosine below would divide by zero.
        if (v == FLongVector{})
            continue;
        const FLongVector n = NormalizeVector(v);
        ASSERT_EQ(n, ReferenceNormalize(v)) << v.X << " " << v.Y << " " << v.Z;
        const double length = std::sqrt(double(n.X) * n.X + double(n.Y) * n.Y + double(n.Z) * n.Z);
        ASSERT_NEAR(length, 4096.0, 4096.0 / 64.0);
        const double vl = std::sqrt(double(v.X) * v.X + double(v.Y) * v.Y + double(v.Z) * v.Z);
        ASSERT_GT((n.X * double(v.X) + n.Y * double(v.Y) + n.Z * double(v.Z)) / (length * vl), 0.9999);
    }
}

TEST(ComputeTriangleNormal, WorkedValues)
{
    // Three equal points: a zero normal, each component taken as -1.
    EXPECT_EQ(ComputeTriangleNormal({5, 5, 5}, {5, 5, 5}, {5, 5, 5}), (FShortVector{-2364, -2364, -2364}));
    // n = (p2 - p0) x (p1 - p0): (0, 10, 0) x (10, 0, 0) = (0, 0, -100); w = sqrt(100) = 10.
    EXPECT_EQ(ComputeTriangleNormal({0, 0, 0}, {10, 0, 0}, {0, 10, 0}), NormalizeVectorShort({0, 0, -10}));
    EXPECT_EQ(ComputeTriangleNormal({0, 0, 0}, {10, 0, 0}, {0, 10, 0}), (FShortVector{0, 0, -4095}));
    EXPECT_EQ(ComputeTriangleNormal({0, 0, 0}, {0, 10, 0}, {10, 0, 0}), (FShortVector{0, 0, 4095}));
    // The differences wrap in 16 bits.
    EXPECT_EQ(ComputeTriangleNormal({-32768, 0, 0}, {32767, 0, 0}, {-32768, 10, 0}),
              ComputeTriangleNormal({0, 0, 0}, {-1, 0, 0}, {0, 10, 0}));
}

TEST(ComputeTriangleNormal, PointsAlongTheDoublePrecisionNormal)
{
    for (int i = 0; i < 20000; ++i)
    {
        const auto point = []
        {
            // Differences stay within 16000, so the 16-bit wrap never takes part here.
            return FShortVector{static_cast<std::int16_t>(RandomInt(-8000, 8000)),
                                static_cast<std::int16_t>(RandomInt(-8000, 8000)),
                                static_cast<std::int16_t>(RandomInt(-8000, 8000))};
        };
        const FShortVector p0 = point(), p1 = point(), p2 = point();
        const double u[3] = {double(p1.X - p0.X), double(p1.Y - p0.Y), double(p1.Z - p0.Z)};
        const double v[3] = {double(p2.X - p0.X), double(p2.Y - p0.Y), double(p2.Z - p0.Z)};
        // This is v x u, the order the worked values use; u x v would turn the expected direction
        // round.
        const double n[3] = {v[1] * u[2] - v[2] * u[1], v[2] * u[0] - v[0] * u[2], v[0] * u[1] - v[1] * u[0]};
        const double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (nl < 1e6)
            continue; // nearly degenerate: the console's rounding dominates
        const FShortVector r = ComputeTriangleNormal(p0, p1, p2);
        const double rl = std::sqrt(double(r.X) * r.X + double(r.Y) * r.Y + double(r.Z) * r.Z);
        ASSERT_NEAR(rl, 4096.0, 4096.0 / 50.0);
        ASSERT_GT((r.X * n[0] + r.Y * n[1] + r.Z * n[2]) / (rl * nl), 0.999);
    }
}

} // namespace
} // namespace Varnoth
