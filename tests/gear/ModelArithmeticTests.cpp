// Model arithmetic against values worked by hand: divisions with the console's two faulting cases,
// distances at the 31-bit limit of their sum of squares, the target distance, the arctangent through the
// module's table, and plane distances whose products wrap in 32 bits.

#include "core/gear/ModelArithmetic.h"
#include "core/graphics/FixedAngle.h"
#include "tests/support/gear/TestModelModule.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;

constexpr std::int32_t Min32 = std::numeric_limits<std::int32_t>::min();
const std::string DivideFault =
    "the gears' models: a model's arithmetic divides by zero, which stops the original";
const std::string DistanceFault =
    "the gears' models: a model's distance has squares past 31 bits, whose root the "
    "original takes of a wrapped sum";

TEST(ModelArithmeticTest, DivisionsTruncateAndTheConsolesFaultsGiveZero)
{
    struct FCase
    {
        std::int32_t A, B, Expected;
        bool Faults;
    };
    const FCase cases[] = {
        {7, -2, -3, false},
        {-7, 2, -3, false},
        {-7, -2, 3, false},
        {Min32, 1, Min32, false},
        {Min32, 2, -1073741824, false},
        {Min32, -1, 0, true},
        {0, 0, 0, true},
        {5, 0, 0, true},
        {-5, 0, 0, true},
    };
    for (const FCase& c : cases)
    {
        Support::FTestModelModule module;
        EXPECT_EQ(ModelDivide(module, c.A, c.B), c.Expected) << c.A << " / " << c.B;
        EXPECT_EQ(module.Fault().value_or(""), c.Faults ? DivideFault : "") << c.A << " / " << c.B;
    }
}

TEST(ModelArithmeticTest, DistancesFaultFromTwoToThe31)
{
    struct FCase
    {
        std::int32_t X, Y, Z, Expected;
        bool Faults;
    };
    const FCase cases[] = {
        {0, 0, 0, 0, false},
        {3, 4, 12, 13, false},
        {-3, -4, -12, 13, false},
        // The console's table root keeps the top bits of the sum: 2,147,395,600 gives 46,152, not 46,340.
        {46340, 0, 0, 46152, false}, // 2,147,395,600
        {0, -46340, 0, 46152, false},
        {46341, 0, 0, 0, true},              // 2,147,488,281
        {26754, 26754, 26754, 46152, false}, // 2,147,321,748: three squares just below
        {26755, 26755, 26755, 0, true},
        {65536, 0, 0, 0, true},         // 2^32, which a 32-bit sum would wrap to 0
        {Min32, Min32, Min32, 0, true}, // three squares of 2^62 do not wrap the 64-bit sum
    };
    for (const FCase& c : cases)
    {
        Support::FTestModelModule module;
        EXPECT_EQ(ModelDistance(module, c.X, c.Y, c.Z), c.Expected) << c.X << ", " << c.Y << ", " << c.Z;
        EXPECT_EQ(module.Fault().value_or(""), c.Faults ? DistanceFault : "")
            << c.X << ", " << c.Y << ", " << c.Z;
    }
}

TEST(ModelArithmeticTest, TheTargetDistanceMeasuresFromTheRootBone)
{
    Support::FTestModelModule module;
    FSequencedModel model;
    model.TargetPoint = {103, 4, -12};
    EXPECT_EQ(ModelTargetDistance(module, model), 103); // no bones: from 0
    model.Skeleton.resize(2);
    model.Skeleton[0].Translation = {100, 0, 0};
    model.Skeleton[1].Translation = {1000, 1000, 1000}; // only the root counts
    EXPECT_EQ(ModelTargetDistance(module, model), 13);
    model.Skeleton[0].Translation = {-46300, 0, 0};
    EXPECT_EQ(ModelTargetDistance(module, model), 0); // 46,403 along x
    EXPECT_EQ(module.Fault().value_or(""), DistanceFault);
}

TEST(ModelArithmeticTest, TheArctangentNeedsTheModulesTable)
{
    Support::FTestModelModule module;
    EXPECT_EQ(ModelAtan2(module, 100, 100), 0);
    EXPECT_EQ(module.Fault().value_or(""), "the gears' models: the models have no arctangent table");

    const FArctangentTable table = Support::MakeTestArctangentTable();
    Support::FTestModelModule withTable;
    withTable.ArctangentTable = &table;
    EXPECT_EQ(ModelAtan2(withTable, 100, 100), 512); // an eighth of a turn
    EXPECT_EQ(ModelAtan2(withTable, 0, 5), 0);
    for (const auto& [a, b] : {std::pair{-7, 300}, std::pair{0, -5}, std::pair{Min32, 1}})
        EXPECT_EQ(ModelAtan2(withTable, a, b), Atan2Fixed(a, b, table)) << a << ", " << b;
    EXPECT_FALSE(withTable.HasFault());
}

TEST(ModelArithmeticTest, PlaneDistancesWrapTheirProductsIn32Bits)
{
    struct FCase
    {
        const char* Name;
        FLongVector Point, U, V;
        std::int32_t Scale, Expected;
        bool Faults;
    };
    // n = (0, 0, 4096), length 4,096: ((4096 z << 4) / 4097 << 8) / scale.
    const FLongVector x{4096, 0, 0}, y{0, 4096, 0};
    const FCase cases[] = {
        {"a point above the plane", {7, -9, 100}, x, y, 4096, 99, false}, // 6,553,600 / 4,097 = 1,599
        {"below it", {0, 0, -100}, x, y, 4096, -99, false},
        {"the other winding", {0, 0, 100}, y, x, 4096, -99, false},
        {"a scale of 2", {0, 0, 100}, x, y, 8192, 49, false},
        {"a dot product that wraps to 0", {0, 0, 1 << 20}, x, y, 4096, 0, false},
        {"a shift that wraps", {0, 0, 1 << 16}, x, y, 4096, 0, false}, // 2^28 << 4 wraps to 0
        {"a scale of 0", {0, 0, 100}, x, y, 0, 0, true},
    };
    for (const FCase& c : cases)
    {
        Support::FTestModelModule module;
        EXPECT_EQ(ModelPlaneDistance(module, c.Point, c.U, c.V, c.Scale), c.Expected) << c.Name;
        EXPECT_EQ(module.Fault().value_or(""), c.Faults ? DivideFault : "") << c.Name;
    }
}

} // namespace
} // namespace Varnoth
