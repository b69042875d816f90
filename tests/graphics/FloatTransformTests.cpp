#include "GeometryTestSupport.h"

#include "core/graphics/FloatTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

// Float results follow the formulas but are not bit-exact: they are compared with a double-precision
// computation within this relative tolerance.
constexpr double Tolerance = 1e-4;

// Row-major matrix and translation, applied to a column vector as M * p + T. Compose and Invert
// below depend on that order.
struct FDoubleTransform
{
    double M[3][3];
    double T[3];
};

FDoubleTransform ToDouble(const FFloatTransform& a)
{
    FDoubleTransform out{};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.M[r][c] = a.At(r, c);
        out.T[r] = a.Translation[static_cast<std::size_t>(r)];
    }
    return out;
}

// Applies b first and a second, so b's translation passes through a's matrix before a's own is
// added. If a doubles and then shifts by 1, and b shifts by 3, the result shifts by 2 * 3 + 1 = 7.
FDoubleTransform Compose(const FDoubleTransform& a, const FDoubleTransform& b)
{
    FDoubleTransform out{};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.M[r][c] = a.M[r][0] * b.M[0][c] + a.M[r][1] * b.M[1][c] + a.M[r][2] * b.M[2][c];
        out.T[r] = a.M[r][0] * b.T[0] + a.M[r][1] * b.T[1] + a.M[r][2] * b.T[2] + a.T[r];
    }
    return out;
}

// Gauss-Jordan elimination with partial pivoting: a different road to the inverse than the cofactors.
bool Invert(const FDoubleTransform& a, FDoubleTransform& out)
{
    // The left three columns start as a.M and the right three as the identity. The row operations
    // that turn the left half into the identity leave the inverse in the right half.
    double m[3][6];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 6; ++c)
            m[r][c] = c < 3 ? a.M[r][c] : (c - 3 == r ? 1.0 : 0.0);
    for (int col = 0; col < 3; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        // Without a usable pivot the matrix is singular. The return comes before out is written,
        // so the caller's object keeps what it held.
        if (std::fabs(m[pivot][col]) < 1e-12)
            return false;
        for (int c = 0; c < 6; ++c)
            std::swap(m[col][c], m[pivot][c]);
        // p is a copy because the loop overwrites m[col][col] with 1 when c reaches col; dividing
        // by the live entry would leave the later columns unscaled. The same reason holds for f
        // below.
        const double p = m[col][col];
        for (int c = 0; c < 6; ++c)
            m[col][c] /= p;
        for (int r = 0; r < 3; ++r)
            if (r != col)
            {
                const double f = m[r][col];
                for (int c = 0; c < 6; ++c)
                    m[r][c] -= f * m[col][c];
            }
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.M[r][c] = m[r][c + 3];
    // From q = M * p + T follows p = inverse(M) * q - inverse(M) * T, so this needs the finished
    // out.M. Each row reads all of a.T, so out must not be the same object as a.
    for (int r = 0; r < 3; ++r)
        out.T[r] = -(out.M[r][0] * a.T[0] + out.M[r][1] * a.T[1] + out.M[r][2] * a.T[2]);
    return true;
}

// Matrix entries get an absolute tolerance, translations a relative one once they exceed 1. With
// scale 10, a matrix entry may be off by 0.001 and an expected translation of 500 by 1e-4 * 10 *
// 500 = 0.5. A failure prints r and c side by side: 12 means row 1, column 2.
void ExpectNear(const FFloatTransform& got, const FDoubleTransform& expected, double scale = 1.0)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got.At(r, c), expected.M[r][c], Tolerance * scale) << r << c;
        EXPECT_NEAR(got.Translation[static_cast<std::size_t>(r)], expected.T[r],
                    Tolerance * scale * std::max(1.0, std::fabs(expected.T[r])))
            << r;
    }
}

float RandomFloat(double lo, double hi)
{
    return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(Random()));
}

FFloatTransform RandomFloatTransform(double translation = 1000.0)
{
    FFloatTransform t;
    for (auto& m : t.Matrix)
        m = RandomFloat(-2.0, 2.0);
    for (auto& v : t.Translation)
        v = RandomFloat(-translation, translation);
    return t;
}

// A rotation about an axis through a unit quaternion, scaled.
FFloatTransform RandomRotation(double scale = 1.0)
{
    double q[4];
    double length = 0;
    for (double& v : q)
    {
        v = std::uniform_real_distribution<double>(-1.0, 1.0)(Random());
        length += v * v;
    }
    length = std::sqrt(length);
    for (double& v : q)
        v /= length;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // Row by row, with w as the scalar part. For w = z = sqrt(0.5) and x = y = 0, m[1] is -1 and
    // m[3] is 1, a quarter turn that takes x to y. Each column has length 1, so the factor below
    // becomes the length of the axes.
    const double m[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                         2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                         2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    FFloatTransform t;
    for (std::size_t i = 0; i < 9; ++i)
        t.Matrix[i] = static_cast<float>(m[i] * scale);
    for (auto& v : t.Translation)
        v = RandomFloat(-500.0, 500.0);
    return t;
}

TEST(ToFloatMatrix, ScalesTheRotationAndKeepsTheTranslation)
{
    FFixedTransform fixed = FFixedTransform::Identity();
    fixed.Translation = {100, -5, 7};
    const FFloatTransform t = ToFloatMatrix(fixed);
    EXPECT_EQ(t.Matrix, (std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(t.Translation, (FFloatVector{100.0f, -5.0f, 7.0f}));

    // The matrix counts 4096 as 1.0, so -32768 becomes -8 and 2048 becomes 0.5, while the
    // translation is not divided. INT32_MAX needs 31 bits and a float holds 24, so it rounds to
    // 2147483648, as does the literal it is compared with.
    fixed.Matrix = {-32768, 32767, 1, -1, 2048, 0, 0, 0, 0};
    fixed.Translation = {INT32_MAX, INT32_MIN, 0};
    const FFloatTransform u = ToFloatMatrix(fixed);
    EXPECT_EQ(u.At(0, 0), -8.0f);
    EXPECT_FLOAT_EQ(u.At(0, 1), 32767.0f / 4096.0f);
    EXPECT_EQ(u.At(0, 2), 1.0f / 4096.0f);
    EXPECT_EQ(u.At(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(u.Translation[0], 2147483647.0f);
    EXPECT_EQ(u.Translation[1], -2147483648.0f);
}

TEST(FloatTransform, ComposeAppliesTheSecondFirst)
{
    for (int i = 0; i < 2000; ++i)
    {
        const FFloatTransform a = RandomFloatTransform();
        const FFloatTransform b = RandomFloatTransform();
        ExpectNear(FFloatTransform::Compose(a, b), Compose(ToDouble(a), ToDouble(b)), 10.0);
        // A point through the composition lands where it lands through b, then a.
        const FFloatVector p{RandomFloat(-100, 100), RandomFloat(-100, 100), RandomFloat(-100, 100)};
        const FFloatVector direct =
            TransformPoint(FFloatTransform::ToMatrix3x4(FFloatTransform::Compose(a, b)), p);
        const FFloatVector stepped = TransformPoint(FFloatTransform::ToMatrix3x4(a),
                                                    TransformPoint(FFloatTransform::ToMatrix3x4(b), p));
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(direct[k], stepped[k], 1e-3 * std::max(1.0f, std::fabs(stepped[k])));
    }
}

TEST(FloatTransform, InvertMatchesGaussJordanElimination)
{
    int inverted = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const FFloatTransform a = RandomFloatTransform();
        FFloatTransform out;
        FDoubleTransform expected;
        const double det = a.At(0, 0) * (double(a.At(1, 1)) * a.At(2, 2) - double(a.At(1, 2)) * a.At(2, 1)) -
                           a.At(0, 1) * (double(a.At(1, 0)) * a.At(2, 2) - double(a.At(1, 2)) * a.At(2, 0)) +
                           a.At(0, 2) * (double(a.At(1, 0)) * a.At(2, 1) - double(a.At(1, 1)) * a.At(2, 0));
        if (std::fabs(det) < 0.05)
            continue; // ill-conditioned: float rounding would dominate the comparison
        ASSERT_TRUE(FFloatTransform::Invert(a, out));
        ASSERT_TRUE(Invert(ToDouble(a), expected));
        // Entries of the inverse are cofactors divided by the determinant, so rounding errors grow
        // as it shrinks. At a determinant of 0.05 the scale is 400 and a matrix entry may differ
        // by 0.04; at 4 the scale is 5 and the limit 0.0005.
        ExpectNear(out, expected, 1.0 / std::fabs(det) * 20.0);
        ++inverted;
    }
    EXPECT_GT(inverted, 1000);
}

TEST(FloatTransform, InvertOfARotationIsItsTranspose)
{
    for (int i = 0; i < 500; ++i)
    {
        // The scale has to stay 1 here: with a scale s the inverse would be the transpose divided
        // by s squared.
        const FFloatTransform a = RandomRotation();
        FFloatTransform out;
        ASSERT_TRUE(FFloatTransform::Invert(a, out));
        FDoubleTransform expected{};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                expected.M[r][c] = a.At(c, r);
        for (int r = 0; r < 3; ++r)
            expected.T[r] = -(expected.M[r][0] * a.Translation[0] + expected.M[r][1] * a.Translation[1] +
                              expected.M[r][2] * a.Translation[2]);
        ExpectNear(out, expected, 10.0);
    }
}

// A refusal must leave out as it was, which the comparisons with before check. The determinants
// 5e-7 and 2e-6 put the cut-off between them.
TEST(FloatTransform, InvertRefusesSingularMatrices)
{
    FFloatTransform a;
    a.Matrix = {5e-7f, 0, 0, 0, 1, 0, 0, 0, 1};
    FFloatTransform out;
    out.Translation = {1, 2, 3};
    const FFloatTransform before = out;
    EXPECT_FALSE(FFloatTransform::Invert(a, out));
    EXPECT_EQ(out, before);
    a.Matrix = {1, 2, 3, 2, 4, 6, 0, 0, 1}; // two equal rows up to scale
    EXPECT_FALSE(FFloatTransform::Invert(a, out));
    // Ordering comparisons with NaN are false, so a test of the form |det| < limit would let this
    // matrix through.
    a.Matrix = {NAN, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_FALSE(FFloatTransform::Invert(a, out));
    EXPECT_EQ(out, before);
    a.Matrix = {2e-6f, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_TRUE(FFloatTransform::Invert(a, out));
}

TEST(FloatTransform, RotateVectorAndTheMatrix3x4)
{
    FFloatTransform a;
    a.Matrix = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    a.Translation = {10, 20, 30};
    // The rows give 1 - 3, 4 - 6 and 7 - 9, all -2. TransformPoint below adds the translation to
    // the same products and reaches 8, 18 and 28.
    EXPECT_EQ(FFloatTransform::RotateVector(a, {1, 0, -1}), (FFloatVector{-2, -2, -2}));
    const FFloatMatrix3x4 m = FFloatTransform::ToMatrix3x4(a);
    EXPECT_EQ(m.M, (std::array<float, 12>{1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30}));
    EXPECT_EQ(TransformPoint(m, {1, 0, -1}), (FFloatVector{8, 18, 28}));
    EXPECT_EQ(FFloatMatrix3x4::Identity().M, (std::array<float, 12>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
}

// The column blend restated in double precision.
bool ReferenceBlend(const FFloatTransform& a, const FFloatTransform& b, double f, FDoubleTransform& out)
{
    // Column j is the image of axis j. Its direction and length are blended separately, because a
    // straight blend of two vectors at an angle is shorter than the blend of their lengths.
    for (int j = 0; j < 3; ++j)
    {
        double ac[3], bc[3], c[3];
        double dot = 0, la = 0, lb = 0, lc = 0;
        for (int r = 0; r < 3; ++r)
        {
            ac[r] = a.At(r, j);
            bc[r] = b.At(r, j);
            dot += ac[r] * bc[r];
            la += ac[r] * ac[r];
            lb += bc[r] * bc[r];
        }
        // Axes more than 90 degrees apart stop the blend, while exactly 90 degrees, where dot is
        // 0, is accepted. By then the columns before j are already in out, but T is not.
        if (dot < 0)
            return false;
        for (int r = 0; r < 3; ++r)
        {
            c[r] = ac[r] + (bc[r] - ac[r]) * f;
            lc += c[r] * c[r];
        }
        // c has the right direction and is rescaled from its own length sqrt(lc) to this one. The
        // lc test below avoids 0 / 0 for an axis that blended to nothing.
        const double target = std::sqrt(la) + (std::sqrt(lb) - std::sqrt(la)) * f;
        for (int r = 0; r < 3; ++r)
            out.M[r][j] = lc > 0 ? c[r] * target / std::sqrt(lc) : 0.0;
    }
    for (int r = 0; r < 3; ++r)
        out.T[r] =
            a.Translation[static_cast<std::size_t>(r)] +
            (b.Translation[static_cast<std::size_t>(r)] - a.Translation[static_cast<std::size_t>(r)]) * f;
    return true;
}

TEST(BlendFloatTransforms, MatchesADoublePrecisionBlend)
{
    int blended = 0, refused = 0;
    for (int i = 0; i < 3000; ++i)
    {
        const FFloatTransform a = i % 2 == 0 ? RandomRotation(RandomFloat(0.5, 2.0)) : RandomFloatTransform();
        const FFloatTransform b = i % 2 == 0 ? RandomRotation(RandomFloat(0.5, 2.0)) : RandomFloatTransform();
        const float f = RandomFloat(0.0, 1.0);
        FFloatTransform out;
        FDoubleTransform expected{};
        const bool ok = ReferenceBlend(a, b, f, expected);
        ASSERT_EQ(BlendFloatTransforms(a, b, f, out), ok);
        if (ok)
        {
            ExpectNear(out, expected, 10.0);
            ++blended;
        }
        else
            ++refused;
    }
    EXPECT_GT(blended, 100);
    EXPECT_GT(refused, 100);
}

TEST(BlendFloatTransforms, EndsAndLengths)
{
    const FFloatTransform a = RandomRotation(2.0);
    FFloatTransform b = a;
    b.Translation = {0, 0, 0};
    FFloatTransform out;
    ASSERT_TRUE(BlendFloatTransforms(a, b, 0.0f, out));
    ExpectNear(out, ToDouble(a));
    ASSERT_TRUE(BlendFloatTransforms(a, b, 1.0f, out));
    ExpectNear(out, ToDouble(b));
    ASSERT_TRUE(BlendFloatTransforms(a, b, 0.25f, out));
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(out.Translation[static_cast<std::size_t>(r)],
                    a.Translation[static_cast<std::size_t>(r)] * 0.75, 1e-3);

    // Axes of lengths 1 and 3 at right angles blend to length 2 halfway.
    FFloatTransform p, q;
    p.Matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // Column 0 is now (0, 3, 0). Halfway the plain blend is (0.5, 1.5, 0) with a length of about
    // 1.58, which is stretched to 2 while its parts keep their ratio of 1 to 3.
    q.Matrix = {0, 0, 0, 3, 3, 0, 0, 0, 3};
    ASSERT_TRUE(BlendFloatTransforms(p, q, 0.5f, out));
    EXPECT_NEAR(std::hypot(out.At(0, 0), out.At(1, 0)), 2.0, 1e-6);
    EXPECT_NEAR(out.At(1, 0), 3.0f * out.At(0, 0), 1e-6); // along (0.5, 1.5, 0)
    // Opposite axes refuse; the columns before the failing one stay written.
    q.Matrix = {1, 0, 0, 0, -1, 0, 0, 0, 1};
    // The 9s mark entries that were never written. Column 0 agrees and becomes 1; column 1 has a
    // dot product of -1 and keeps its 9.
    out = FFloatTransform{};
    out.Matrix.fill(9.0f);
    EXPECT_FALSE(BlendFloatTransforms(p, q, 0.5f, out));
    EXPECT_EQ(out.At(0, 0), 1.0f);
    EXPECT_EQ(out.At(0, 1), 9.0f);
    // A zero blended axis stays zero.
    p.Matrix = {0, 0, 0, 0, 1, 0, 0, 0, 1};
    q.Matrix = {0, 0, 0, 0, 1, 0, 0, 0, 1};
    ASSERT_TRUE(BlendFloatTransforms(p, q, 0.5f, out));
    EXPECT_EQ(out.At(0, 0), 0.0f);
    EXPECT_EQ(out.At(1, 0), 0.0f);
}

TEST(InterpolateFloatTransforms, AtTheEndIsTheIdentity)
{
    for (int i = 0; i < 500; ++i)
    {
        const FFloatTransform b = RandomRotation(RandomFloat(0.5, 2.0));
        // With equal matrices the blend cannot be refused, so the result has to come from the
        // blend times b's inverse. At 1 the blend is b itself, which that inverse cancels.
        FFloatTransform a = b;
        a.Translation = {RandomFloat(-100, 100), RandomFloat(-100, 100), RandomFloat(-100, 100)};
        const FFloatMatrix3x4 m = InterpolateFloatTransforms(a, b, 1.0f);
        for (std::size_t k = 0; k < 12; ++k)
            EXPECT_NEAR(m.M[k], FFloatMatrix3x4::Identity().M[k], 1e-3);
    }
}

TEST(InterpolateFloatTransforms, CarriesGeometryPlacedByTheSecondToTheBlend)
{
    for (int i = 0; i < 1000; ++i)
    {
        const FFloatTransform a = RandomRotation(RandomFloat(0.5, 2.0));
        const FFloatTransform b = RandomRotation(RandomFloat(0.5, 2.0));
        const float f = RandomFloat(0.0, 1.0);
        FDoubleTransform blend{};
        FDoubleTransform inverse{};
        if (!ReferenceBlend(a, b, f, blend) || !Invert(ToDouble(b), inverse))
        {
            EXPECT_EQ(InterpolateFloatTransforms(a, b, f), FFloatMatrix3x4::Identity());
            continue;
        }
        // delta undoes b and then applies the blend, so a vertex already placed by b ends up where
        // the blend would have placed it.
        const FDoubleTransform delta = Compose(blend, inverse);
        const FFloatMatrix3x4 m = InterpolateFloatTransforms(a, b, f);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(m.M[static_cast<std::size_t>(r * 4 + c)], delta.M[r][c], 1e-3);
            EXPECT_NEAR(m.M[static_cast<std::size_t>(r * 4 + 3)], delta.T[r],
                        1e-3 * std::max(1.0, std::fabs(delta.T[r])));
        }
    }
}

TEST(InterpolateFloatTransforms, FallsBackToTheIdentity)
{
    // Half a turn apart about z: the x and y axes point apart.
    FFloatTransform a, b;
    b.Matrix = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    b.Translation = {5, 6, 7};
    EXPECT_EQ(InterpolateFloatTransforms(a, b, 0.5f), FFloatMatrix3x4::Identity());
    // b without an inverse.
    FFloatTransform singular;
    // Against an identity a the axis dot products are 1, 0 and 1, so the blend alone would go
    // through. The zero column, which denies b an inverse, has to cause the fallback.
    singular.Matrix = {1, 0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(InterpolateFloatTransforms(a, singular, 0.5f), FFloatMatrix3x4::Identity());
}

} // namespace
} // namespace Varnoth
