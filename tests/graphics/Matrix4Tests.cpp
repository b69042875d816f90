// The 4 x 4 matrix of the camera corrections: the order of a product in row-vector form, the inverse and
// its refusal of flat or broken matrices, and the two conversions of 3 x 4 transforms.

#include "core/graphics/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

FMatrix4 Translation(float x, float y, float z)
{
    FMatrix4 m;
    m.M[3] = {x, y, z, 1};
    return m;
}

FMatrix4 Scale(float x, float y, float z)
{
    FMatrix4 m;
    m.M[0][0] = x;
    m.M[1][1] = y;
    m.M[2][2] = z;
    return m;
}

void ExpectNear(const FMatrix4& actual, const FMatrix4& expected, float tolerance)
{
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.M[r][c], expected.M[r][c], tolerance) << "entry " << r << ", " << c;
}

TEST(Matrix4, ProductAppliesTheLeftMatrixFirst)
{
    const std::array<float, 3> p{1, 2, 3};
    // Moved by (10, 0, 0), then doubled.
    const std::array<float, 3> moveThenScale = TransformPointRow(Translation(10, 0, 0) * Scale(2, 2, 2), p);
    EXPECT_EQ(moveThenScale, (std::array<float, 3>{22, 4, 6}));
    // Doubled, then moved.
    const std::array<float, 3> scaleThenMove = TransformPointRow(Scale(2, 2, 2) * Translation(10, 0, 0), p);
    EXPECT_EQ(scaleThenMove, (std::array<float, 3>{12, 4, 6}));
    // Entries of a general product against the sums written out.
    FMatrix4 a;
    FMatrix4 b;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
        {
            a.M[r][c] = static_cast<float>(r * 4 + c + 1);
            b.M[r][c] = static_cast<float>((r + 2) * (c + 1) % 7) - 3.0f;
        }
    const FMatrix4 ab = a * b;
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
        {
            float sum = 0;
            for (std::size_t k = 0; k < 4; ++k)
                sum += a.M[r][k] * b.M[k][c];
            EXPECT_EQ(ab.M[r][c], sum);
        }
}

TEST(Matrix4, InverseUndoesTheMatrixOnBothSides)
{
    // A turn, an uneven scale, a shear and a translation, with a non-affine fourth column.
    FMatrix4 m;
    m.M = {{{0.8f, -0.6f, 0.1f, 0.0f}, {0.6f, 0.8f, 0.0f, 0.02f}, {0.2f, 0.0f, 3.0f, 0.0f}, {120, -45, 9000, 1}}};
    const std::optional<FMatrix4> inverse = Inverse(m);
    ASSERT_TRUE(inverse.has_value());
    ExpectNear(m * *inverse, FMatrix4::Identity(), 1e-4f);
    ExpectNear(*inverse * m, FMatrix4::Identity(), 1e-4f);
    EXPECT_NEAR(Determinant(m) * Determinant(*inverse), 1.0, 1e-5);
    EXPECT_NEAR(Determinant(Scale(2, 3, 4)), 24.0, 0.0);
}

TEST(Matrix4, InverseRefusesFlatAndBrokenMatrices)
{
    struct FCase
    {
        std::string Name;
        FMatrix4 Matrix;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<FCase> cases;
    cases.push_back({"all zero", FMatrix4{{}}});
    FMatrix4 repeated = Translation(1, 2, 3);
    repeated.M[1] = repeated.M[0];
    cases.push_back({"two equal rows", repeated});
    cases.push_back({"determinant below 1e-8", Scale(1e-3f, 1e-3f, 1e-3f)});
    FMatrix4 withNan;
    withNan.M[2][1] = nan;
    cases.push_back({"a NaN entry", withNan});
    cases.push_back({"an infinite entry", Translation(inf, 0, 0)});
    cases.push_back({"an inverse beyond floats", Scale(1e-39f, 1e30f, 1e30f)});
    for (const FCase& c : cases)
        EXPECT_FALSE(Inverse(c.Matrix).has_value()) << c.Name;

    // Just above the threshold is still inverted, and the threshold can be set.
    EXPECT_TRUE(Inverse(Scale(1e-2f, 1e-2f, 1.1e-4f)).has_value());
    EXPECT_FALSE(Inverse(Scale(0.5f, 1, 1), 0.6).has_value());
}

TEST(Matrix4, RowVectorFormsOfThreeByFourTransforms)
{
    // Rows (m_r0, m_r1, m_r2, t_r) of p' = R p + t: a quarter turn about z and a translation.
    const std::array<float, 12> rows{0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
    const FMatrix4 m = RowVectorForm(rows);
    FMatrix4 expected;
    expected.M = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
    EXPECT_EQ(m, expected);
    // (1, 2, 3) -> R p = (-2, 1, 3), plus t.
    EXPECT_EQ(TransformPointRow(m, {1, 2, 3}), (std::array<float, 3>{3, 7, 10}));

    // The console's form: 4,096 is 1.0 in the rotation, the translation stays in whole units.
    FFixedTransform fixed{};
    fixed.Matrix = {0, -4096, 0, 4096, 0, 0, 0, 0, 2048};
    fixed.Translation = {5, -6, 70000};
    FMatrix4 fromFixed;
    fromFixed.M = {{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0.5f, 0}, {5, -6, 70000, 1}}};
    EXPECT_EQ(RowVectorForm(fixed), fromFixed);
}

} // namespace
} // namespace Varnoth
