#include "core/input/StickMovement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace Varnoth
{
namespace
{

// Game pad word direction bits: up 12, right 13, down 14, left 15.
constexpr std::uint16_t Up = 0x1000;
constexpr std::uint16_t Right = 0x2000;
constexpr std::uint16_t Down = 0x4000;

TEST(StickMovementTest, ReadsAngleAndMagnitudeOfTheStick)
{
    struct FCase
    {
        std::uint8_t X, Y;
        std::int16_t Angle;
        std::int32_t Magnitude;
    };
    const FCase cases[] = {
        {255, 128, 0, 4096},                           // right, fully deflected
        {0, 128, 2048, 4096},                          // left
        {128, 255, 1024, 4096},                        // down: the angle grows towards down
        {128, 0, 3072, 4096},                          // up
        {154, 128, 0, 18},                             // 26 units: just past the dead zone
        {128, 102, 3072, 18},   {178, 178, 512, 2062}, // half way round to down, 70.7 units out
        {78, 178, 1536, 2062},  {243, 128, 0, 4087},   // 115 units: not quite full
        {244, 128, 0, 4096},                           // 116 units: past 115.2, full
        {200, 60, 3603, 3357},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stick " << int(c.X) << ", " << int(c.Y));
        const FStickMovement movement = ReadStickMovement(Right, Right, c.X, c.Y);
        EXPECT_TRUE(movement.Valid);
        EXPECT_EQ(movement.Angle, c.Angle);
        EXPECT_EQ(movement.Magnitude, c.Magnitude);
    }
}

TEST(StickMovementTest, IsNotValidInsideTheDeadZone)
{
    EXPECT_FALSE(ReadStickMovement(Right, Right, 153, 128).Valid); // 25 units
    EXPECT_FALSE(ReadStickMovement(Right, Right, 128, 128).Valid);
    EXPECT_TRUE(ReadStickMovement(Right, Right, 154, 128).Valid);
}

TEST(StickMovementTest, ADigitalDirectionWins)
{
    // The d-pad holds up while the stick points right: the held word has a direction the stick lacks.
    EXPECT_FALSE(ReadStickMovement(Up | Right, Right, 255, 128).Valid);
    // No direction from the stick at all.
    EXPECT_FALSE(ReadStickMovement(0, 0, 255, 128).Valid);
    EXPECT_FALSE(ReadStickMovement(Right, 0, 255, 128).Valid);
    // Bits outside the directions do not count.
    EXPECT_TRUE(ReadStickMovement(Down | 0x0020, Down | 0x0040, 128, 255).Valid);
    const FStickMovement none = ReadStickMovement(Up, Right, 255, 128);
    EXPECT_EQ(none, FStickMovement{});
}

TEST(StickMovementTest, SpeedRatioStaysBetweenAThirdAndFull)
{
    struct FCase
    {
        std::int32_t Magnitude, FullSpeed, Ratio;
    };
    const FCase cases[] = {
        {0, 4096, 1365},
        {100, 4096, 1365},
        {2048, 4096, 2048},
        {4096, 4096, 4096},
        {4096, 2048, 4096},
        {1000, 2000, 2048},
        {1, 3, 1365},
        // A full-speed magnitude of 0 would divide by zero; it walks at full speed instead.
        {2048, 0, 4096},
        {0, 0, 4096},
        // A negative one gives a ratio below zero, raised to the slowest pace like any other.
        {2048, -5, 1365},
        {4096, -1, 1365},
        {0, -4096, 1365},
        {4096, std::numeric_limits<std::int32_t>::min(), 1365},
    };
    for (const FCase& c : cases)
    {
        FStickMovement movement;
        movement.Magnitude = c.Magnitude;
        movement.Valid = true;
        EXPECT_EQ(movement.SpeedRatio(c.FullSpeed), c.Ratio) << c.Magnitude << " of " << c.FullSpeed;
    }
}

TEST(StickMovementTest, SensitivitiesAreClampedToOneToTen)
{
    EXPECT_FLOAT_EQ(SensitivityScale(5), 0.585f);
    EXPECT_FLOAT_EQ(SensitivityScale(9), 0.585f * 3.0f);
    EXPECT_FLOAT_EQ(SensitivityScale(1), 0.585f / 3.0f);
    EXPECT_EQ(SensitivityScale(0), SensitivityScale(1));
    EXPECT_EQ(SensitivityScale(-100), SensitivityScale(1));
    EXPECT_EQ(SensitivityScale(11), SensitivityScale(10));
    EXPECT_LT(SensitivityScale(4), SensitivityScale(5));

    EXPECT_EQ(StickSensitivityScale(5), 1.0f);
    EXPECT_FLOAT_EQ(StickSensitivityScale(9), 2.0f);
    EXPECT_FLOAT_EQ(StickSensitivityScale(1), 0.5f);
    EXPECT_EQ(StickSensitivityScale(0), StickSensitivityScale(1));
    EXPECT_EQ(StickSensitivityScale(11), StickSensitivityScale(10));
}

} // namespace
} // namespace Varnoth
