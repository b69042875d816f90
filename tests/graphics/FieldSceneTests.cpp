#include "core/graphics/FieldScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Varnoth
{
namespace
{

FFloatTransform MakeTransform(std::array<float, 9> matrix, FFloatVector translation)
{
    FFloatTransform transform;
    transform.Matrix = matrix;
    transform.Translation = translation;
    return transform;
}

// The object's three rows read back as a transform.
FFloatTransform ObjectTransform(const FFieldSceneFrame& frame, std::size_t object)
{
    FFloatTransform transform;
    for (std::size_t row = 0; row < 3; ++row)
    {
        const FFieldObjectRow& values = frame.Objects.at(3 * object + row);
        for (std::size_t column = 0; column < 3; ++column)
            transform.Matrix[3 * row + column] = values[column];
        transform.Translation[row] = values[3];
    }
    return transform;
}

float ColumnLength(const FFloatTransform& transform, int column)
{
    const float x = transform.At(0, column), y = transform.At(1, column), z = transform.At(2, column);
    return std::sqrt(x * x + y * y + z * z);
}

TEST(FieldSceneTransformTest, RowsHoldTheMatrixRowAndItsTranslation)
{
    FFieldSceneFrame frame;
    AppendTransform(frame, MakeTransform({1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12}));
    ASSERT_EQ(frame.Objects.size(), 3u);
    EXPECT_EQ(frame.Objects[0], (FFieldObjectRow{1, 2, 3, 10}));
    EXPECT_EQ(frame.Objects[1], (FFieldObjectRow{4, 5, 6, 11}));
    EXPECT_EQ(frame.Objects[2], (FFieldObjectRow{7, 8, 9, 12}));
}

// The ends of the blend are the two transforms themselves, compared exactly: the rescaling of a column
// that already has its target length multiplies by exactly 1.
TEST(FieldSceneTransformTest, FractionZeroAndOneGiveTheTransformsExactly)
{
    const FFloatTransform from = MakeTransform({0.1f, -0.3f, 3.0f, 0.7f, 0.2f, -1.5f, 0.01f, 2.5f, 0.3f},
                                               {3.0f, -7.1f, 1e5f});
    const FFloatTransform to = MakeTransform({-0.9f, 0.4f, 0.33f, 0.05f, 1.7f, -0.2f, 0.6f, 0.6f, 4.0f},
                                             {0.1f, 12.3f, -2e4f});
    FFieldSceneFrame frame;
    AppendBlendedTransform(frame, from, to, 0.0f);
    AppendBlendedTransform(frame, from, to, 1.0f);
    EXPECT_EQ(ObjectTransform(frame, 0), from);
    EXPECT_EQ(ObjectTransform(frame, 1), to);
}

// A quarter turn about z blended halfway: the two turning columns keep length 1 and point between the
// ends; the axis of the turn and the translation follow linearly.
TEST(FieldSceneTransformTest, HalfAQuarterTurnKeepsUnitColumns)
{
    const FFloatTransform from = MakeTransform({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
    const FFloatTransform to = MakeTransform({0, -1, 0, 1, 0, 0, 0, 0, 1}, {10, -20, 30});
    FFieldSceneFrame frame;
    AppendBlendedTransform(frame, from, to, 0.5f);
    const FFloatTransform blend = ObjectTransform(frame, 0);
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(blend.At(0, 0), half, 1e-6f);
    EXPECT_NEAR(blend.At(1, 0), half, 1e-6f);
    EXPECT_NEAR(blend.At(0, 1), -half, 1e-6f);
    EXPECT_NEAR(blend.At(1, 1), half, 1e-6f);
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(ColumnLength(blend, column), 1.0f, 1e-6f) << "column " << column;
    EXPECT_EQ(blend.At(2, 2), 1.0f);
    EXPECT_EQ(blend.Translation, (FFloatVector{5, -10, 15}));
}

// Columns of different lengths come out at the interpolated length; a column whose ends point apart
// and meet in zero stays zero (no division by its length).
TEST(FieldSceneTransformTest, ColumnsTakeTheInterpolatedLength)
{
    // Column 0 from (2, 0, 0) to (0, 4, 0); column 1 from (0, 1, 0) to (0, -1, 0); column 2 from (0, 0, 1)
    // to (0, 0, 3).
    const FFloatTransform from = MakeTransform({2, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
    const FFloatTransform to = MakeTransform({0, 0, 0, 4, -1, 0, 0, 0, 3}, {0, 0, 0});
    FFieldSceneFrame frame;
    AppendBlendedTransform(frame, from, to, 0.25f);
    AppendBlendedTransform(frame, from, to, 0.5f);
    const FFloatTransform quarter = ObjectTransform(frame, 0);
    const FFloatTransform half = ObjectTransform(frame, 1);
    EXPECT_NEAR(ColumnLength(quarter, 0), 2.5f, 1e-6f);
    EXPECT_NEAR(quarter.At(1, 0) / quarter.At(0, 0), 1.0f / 1.5f, 1e-6f); // the direction of the plain blend
    EXPECT_NEAR(ColumnLength(half, 0), 3.0f, 1e-6f);
    EXPECT_EQ(quarter.At(2, 2), 1.5f);
    EXPECT_EQ(half.At(1, 1), 0.0f);
    EXPECT_EQ(ColumnLength(half, 1), 0.0f);
}

TEST(FieldSceneTransformTest, FixedTransformsBlendAsTheirFloatForms)
{
    FFixedTransform from = FFixedTransform::Identity();
    from.Translation = {100, -50, 4000};
    FFixedTransform to;
    to.Matrix = {0, -4096, 0, 4096, 0, 0, 0, 0, 8192};
    to.Translation = {-300, 70, 4100};
    FFieldSceneFrame fixed;
    FFieldSceneFrame floats;
    for (const float fraction : {0.0f, 0.3f, 1.0f})
    {
        AppendBlendedFixedTransform(fixed, from, to, fraction);
        AppendBlendedTransform(floats, ToFloatMatrix(from), ToFloatMatrix(to), fraction);
    }
    EXPECT_EQ(fixed.Objects, floats.Objects);
    EXPECT_EQ(ObjectTransform(fixed, 2), ToFloatMatrix(to));
}

} // namespace
} // namespace Varnoth
