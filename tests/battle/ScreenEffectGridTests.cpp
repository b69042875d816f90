// The opening's screen effects: the screen wave's frames, the shatter shards' making, building and ticks.

#include "core/battle/ScreenEffectGrid.h"
#include "core/graphics/FixedAngle.h"
#include "core/state/GameRandom.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace Varnoth
{
namespace
{

struct FWaveValues
{
    std::int32_t Distance;
    std::int32_t Brightness;
    std::int32_t Phase;
    std::int32_t Amplitude;
    std::int32_t Acceleration;
};

struct FWaveCase
{
    std::uint8_t Mode;
    int Steps;
    FWaveValues Expected;
};

TEST(ScreenEffectGridTests, BeginSetsTheWaveOfTheMode)
{
    FScreenEffectGrid wave;
    wave.Begin(0);
    wave.Step(0);
    wave.Begin(3);
    EXPECT_EQ(wave.Mode, 3);
    EXPECT_EQ(wave.Frame, 0);
    EXPECT_EQ(wave.Distance, 8192);
    EXPECT_EQ(wave.Colour[0], 128);
    EXPECT_EQ(wave.Colour[1], 128);
    EXPECT_EQ(wave.Brightness, 128);
    EXPECT_EQ(wave.Acceleration, 64);
    EXPECT_EQ(wave.Phase, 1792);
    EXPECT_EQ(wave.Amplitude, 1024);

    wave.Begin(0);
    EXPECT_EQ(wave.Mode, 0);
    EXPECT_EQ(wave.Phase, 0);
    EXPECT_EQ(wave.Amplitude, 0);
}

TEST(ScreenEffectGridTests, StepFollowsEachModesTable)
{
    const FWaveCase cases[] = {
        {0, 1, {8128, 128, 0, 0, 64}},          {0, 10, {7552, 128, 0, 0, 64}},
        {1, 10, {8192, 128, 0, 0, 64}},         {2, 1, {8118, 128, 0, 1536, 74}},
        {2, 24, {3656, 128, 0, 36864, 304}},    {2, 25, {3342, 108, 0, 38400, 314}},
        {3, 1, {8132, 128, 1952, 1152, 65}},    {3, 66, {4232, 128, 12352, 9472, 130}},
        {3, 67, {4172, 104, 12512, 9472, 131}}, {4, 1, {8162, 128, 144, 64, 65}},
        {4, 2, {8132, 128, 288, 128, 66}},      {4, 101, {5162, 124, 15794, 6464, 165}},
        {9, 3, {8192, 128, 0, 0, 64}},
    };
    for (const FWaveCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.Mode} << " after " << c.Steps);
        FScreenEffectGrid wave;
        wave.Begin(c.Mode);
        for (int i = 0; i < c.Steps; ++i)
            wave.Step(1);
        EXPECT_EQ(wave.Frame, c.Steps);
        EXPECT_EQ(wave.Distance, c.Expected.Distance);
        EXPECT_EQ(wave.Brightness, c.Expected.Brightness);
        EXPECT_EQ(wave.Phase, c.Expected.Phase);
        EXPECT_EQ(wave.Amplitude, c.Expected.Amplitude);
        EXPECT_EQ(wave.Acceleration, c.Expected.Acceleration);
    }
}

TEST(ScreenEffectGridTests, FadingModesDarkenOnlyTheGivenParityDownToBlack)
{
    for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}})
    {
        FScreenEffectGrid wave;
        wave.Begin(mode);
        wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 125);
        EXPECT_EQ(wave.Colour[0], 128);
        for (int i = 1; i < 42; ++i)
            wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 2);
        wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 0);
        wave.Step(1);
        wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 0);
        EXPECT_EQ(wave.Colour[0], 128);
    }
}

class ScreenEffectShatterTest : public testing::Test
{
  protected:
    FArctangentTable Table = Varnoth::Test::MakeTestArctangentTable();
};

std::int32_t Draw(std::uint32_t& seed)
{
    return static_cast<std::int32_t>((AdvanceRandomSeed(seed) >> 16) & 0x7FFF);
}

TEST_F(ScreenEffectShatterTest, MakeCellPlacesTheShardAndDrawsSevenTimes)
{
    std::uint32_t seed = 0x2468ACE1u;
    std::uint32_t draws = seed;
    const std::int32_t speedDraw = Draw(draws);
    const std::int32_t zDraw = Draw(draws);
    const std::int32_t yDraw = Draw(draws);
    const std::int32_t gravityDraw = Draw(draws);
    const std::int32_t spinX = Draw(draws);
    const std::int32_t spinY = Draw(draws);
    const std::int32_t spinZ = Draw(draws);

    const FScreenEffectQuad shard = FScreenEffectGrid::MakeCell(0, 0, 0, seed, Table);
    EXPECT_EQ(seed, draws);
    EXPECT_EQ(shard.Position, (std::array<std::int32_t, 3>{-4960, -3424, 16384}));
    // About 6,027 units from the centre.
    EXPECT_EQ(shard.Delay, 5);
    EXPECT_EQ(shard.Angle[0], 0);
    EXPECT_EQ(shard.Angle[1], 61 + (yDraw & 0x3F) - 32);
    EXPECT_EQ(shard.Angle[2], Atan2Fixed(-3424, -4960, Table) + 1536 + (zDraw & 0x3FF));
    EXPECT_EQ(shard.Gravity, (1800 - gravityDraw % 1600) * 256);
    EXPECT_EQ(shard.Spin[0], (spinX & 0xFF) - 127);
    EXPECT_EQ(shard.Spin[1], (spinY & 0xFF) - 127);
    EXPECT_EQ(shard.Spin[2], (spinZ & 0x1FF) - 255);
    EXPECT_EQ(shard.Colour, (std::array<std::array<std::uint8_t, 3>, 2>{{{255, 255, 255}, {255, 255, 255}}}));

    // The speed is spread over the three axes by the rotation and keeps its length, away from the viewer.
    const double speed = (500.0 + speedDraw % 1000) * 65536.0;
    const double length = std::sqrt(std::pow(shard.Velocity[0], 2.0) + std::pow(shard.Velocity[1], 2.0) +
                                    std::pow(shard.Velocity[2], 2.0));
    EXPECT_NEAR(length / speed, 1.0, 0.01);
    EXPECT_LT(shard.Velocity[2], 0);
}

TEST_F(ScreenEffectShatterTest, MakeCellPlacesEachLayerAndColumn)
{
    struct FCase
    {
        std::int32_t Layer, Row, Column, X, Y;
    };
    const FCase cases[] = {
        {1, 13, 19, 4960, 3424},
        {0, 7, 10, 160, 160},
        {1, 0, -15, -12448, -3232},
        {0, 13, 34, 12448, 3232},
    };
    for (const FCase& c : cases)
    {
        std::uint32_t seed = 99;
        const FScreenEffectQuad shard = FScreenEffectGrid::MakeCell(c.Layer, c.Row, c.Column, seed, Table);
        EXPECT_EQ(shard.Position, (std::array<std::int32_t, 3>{c.X, c.Y, 16384}))
            << c.Layer << " " << c.Row << " " << c.Column;
    }
}

TEST_F(ScreenEffectShatterTest, BuildDrawsTheMainShardsFromTheSeedAndTheExtraFromACopy)
{
    FScreenShatterGrid grid;
    grid.Timer = 3;
    grid.Phase = 5;
    grid.Parity = 1;
    grid.Frame = 40;
    grid.FadeColour[1] = {0, 0, 0};
    std::uint32_t seed = 0x13572468u;
    const std::uint32_t start = seed;
    FScreenEffectGrid::Build(grid, seed, Table);

    EXPECT_EQ(grid.Timer, 86);
    EXPECT_EQ(grid.Phase, 1);
    EXPECT_EQ(grid.Parity, 0);
    EXPECT_EQ(grid.Frame, 0);
    EXPECT_EQ(grid.FadeColour[1], (std::array<std::uint8_t, 3>{255, 255, 255}));

    std::uint32_t main = start;
    for (std::int32_t layer = 0; layer < 2; ++layer)
        for (std::int32_t row = 0; row < 14; ++row)
            for (std::int32_t column = 0; column < 20; ++column)
                ASSERT_EQ(grid.Pieces[static_cast<std::size_t>(column + 20 * row + 280 * layer)],
                          FScreenEffectGrid::MakeCell(layer, row, column, main, Table));
    std::uint32_t counted = start;
    for (int i = 0; i < 560 * 7; ++i)
        AdvanceRandomSeed(counted);
    EXPECT_EQ(seed, counted);

    ASSERT_EQ(grid.Extra.size(), FScreenShatterGrid::ExtraCount);
    std::uint32_t copy = seed;
    for (std::int32_t layer = 0; layer < 2; ++layer)
        for (std::int32_t row = 0; row < 14; ++row)
            for (std::int32_t column = -15; column < 35; ++column)
            {
                if (column >= 0 && column < 20)
                    continue;
                const std::int32_t slot = column < 0 ? column + 15 : column - 5;
                ASSERT_EQ(grid.Extra[static_cast<std::size_t>(420 * layer + 30 * row + slot)],
                          FScreenEffectGrid::MakeCell(layer, row, column, copy, Table));
            }
    EXPECT_EQ(grid.Extra[15].Position[0], 5280);
}

TEST_F(ScreenEffectShatterTest, StepCellsCountsPhasesTimerAndFades)
{
    FScreenShatterGrid grid;
    std::uint32_t seed = 7;
    FScreenEffectGrid::Build(grid, seed, Table);
    const std::int32_t expected[] = {1, 2, 3, 4, 0, 0};
    for (const std::int32_t phase : expected)
        EXPECT_EQ(FScreenEffectGrid::StepCells(grid), phase);
    EXPECT_EQ(grid.Frame, 6);
    EXPECT_EQ(grid.Timer, 80);
    EXPECT_EQ(grid.Parity, 0);

    FScreenShatterGrid fresh;
    FScreenEffectGrid::Build(fresh, seed, Table);
    const std::int32_t farDelay = fresh.Pieces[0].Delay;
    const std::int32_t extraDelay = fresh.Extra[0].Delay;
    ASSERT_EQ(fresh.Pieces[150].Delay, 0); // the shard beside the centre moves at once
    FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.Parity, 1);
    EXPECT_EQ(fresh.FadeColour[1], (std::array<std::uint8_t, 3>{243, 243, 243}));
    EXPECT_EQ(fresh.FadeColour[0], (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(fresh.Pieces[150].Colour[1], (std::array<std::uint8_t, 3>{249, 249, 249}));
    EXPECT_EQ(fresh.Pieces[150].Colour[0], (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(fresh.Pieces[0].Delay, farDelay - 1);
    EXPECT_EQ(fresh.Extra[0].Delay, extraDelay - 1);

    for (int tick = 1; tick < 43; ++tick)
        FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.FadeColour[1], (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(fresh.FadeColour[0], (std::array<std::uint8_t, 3>{3, 3, 3}));
    for (int tick = 43; tick < 86; ++tick)
        FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.FadeColour[0], (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(fresh.Timer, 0);
    FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.Timer, 0);
    EXPECT_EQ(fresh.Phase, 5);
}

FScreenEffectQuad MovingShard()
{
    FScreenEffectQuad shard;
    shard.Angle = {32767, 10, -5};
    shard.Spin = {1, -20, 7};
    shard.Position = {100, -100, 16384};
    shard.Velocity = {-1, 3 * 65536 + 17, -17};
    shard.Gravity = 256;
    shard.Colour = {{{5, 6, 200}, {255, 255, 255}}};
    return shard;
}

TEST(ScreenEffectGridTests, StepCellWithADelayOnlyCountsDown)
{
    FScreenEffectQuad shard = MovingShard();
    shard.Delay = 2;
    FScreenEffectQuad expected = shard;
    expected.Delay = 1;
    FScreenEffectGrid::StepCell(shard, 0);
    EXPECT_EQ(shard, expected);
}

TEST(ScreenEffectGridTests, StepCellMovesSpinsSlowsAndFadesTheShard)
{
    FScreenEffectQuad shard = MovingShard();
    FScreenEffectGrid::StepCell(shard, 0);
    // Velocity / 65,536 by arithmetic shift: -1 moves by -1, -17 by -1.
    EXPECT_EQ(shard.Position, (std::array<std::int32_t, 3>{99, -97, 16383}));
    EXPECT_EQ(shard.Angle, (std::array<std::int16_t, 3>{-32768, -10, 2}));
    // Each component loses a sixteenth, rounded toward zero; the y component then gains the gravity.
    EXPECT_EQ(shard.Velocity, (std::array<std::int32_t, 3>{-1, 3 * 65536 + 17 - 12289 + 256, -16}));
    EXPECT_EQ(shard.Colour[0], (std::array<std::uint8_t, 3>{0, 0, 194}));
    EXPECT_EQ(shard.Colour[1], (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(shard.Delay, 0);
}

} // namespace
} // namespace Varnoth
