// The opening's screen effects: the screen wave's frames, the shatter shards' making, building and ticks.

#include "core/battle/ScreenEffectGrid.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/state/GameRandom.h"
#include "tests/support/graphics/ArctangentFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace Varnoth
{
namespace
{

// Checks two full-screen effects by their numbers: a wave drawn as a grid of triangles, and a
// picture broken into shards. The wave tests follow the path of a frame: Begin sets the state,
// Step moves it on for one of two parities, BuildQuads lays out the triangles and ProjectCell
// turns one into screen points. The shard tests fill a grid with Build or InitCells, whose shards
// equal MakeCell's, and move it with StepCells or StepCell. The caller's seed is advanced in
// place, so the number and order of draws are checked too. Apart from one speed check, expected
// values are exact.
struct FWaveValues
{
    std::int32_t Distance;
    std::int32_t Brightness;
    std::int32_t Phase;
    std::int32_t Amplitude;
    // In mode 2 this is also the distance lost in the step. Modes 3 and 4 raise it by 1 a step,
    // yet their distance falls by a fixed 60 or 30.
    std::int32_t Acceleration;
};

// Steps counts the calls of Step after a fresh Begin, so the expected values are running totals
// and not the change made by the last step.
struct FWaveCase
{
    std::uint8_t Mode;
    int Steps;
    FWaveValues Expected;
};

TEST(ScreenEffectGridTests, BeginSetsTheWaveOfTheMode)
{
    FScreenEffectGrid wave;
    // One step in mode 0 leaves the frame count, the distance and Colour[0] changed. The second
    // Begin has to put all of them back, or an effect started after another one would open partly
    // faded and too near.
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
    // Mode 2 raises the acceleration by 10 before it subtracts it: the first step takes 74 from
    // 8,192, and 24 steps take 74 + 84 + ... + 304 = 4,536, which leaves 3,656. The pairs 24 and
    // 25, and 66 and 67, straddle the step where the brightness starts to fall. In mode 4 the
    // phase gains 144 in each of the first two steps, but 101 steps give 1,250 more than 101 x
    // 144, so its gain grows later. Mode 9 has no rule of its own here: the listed values stay as
    // Begin set them.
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
        // The frame count goes up in each tested mode, including mode 9, whose other listed values
        // stand still.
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
    // Mode 0 also moves the grid nearer while mode 1 keeps its distance, but the two share the
    // same fade.
    for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}})
    {
        FScreenEffectGrid wave;
        wave.Begin(mode);
        wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 125);
        EXPECT_EQ(wave.Colour[0], 128);
        // 41 more steps make 42 in all: 128 - 42 x 3 = 2, the last value above black.
        for (int i = 1; i < 42; ++i)
            wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 2);
        // 2 - 3 would be negative, and in an unsigned byte it would come out as 255, a flash of
        // white. The value has to stop at 0 and stay there in the steps that follow.
        wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 0);
        wave.Step(1);
        wave.Step(1);
        EXPECT_EQ(wave.Colour[1], 0);
        EXPECT_EQ(wave.Colour[0], 128);
    }
}

// Googletest makes a new fixture object for each test, so the tests share no changes to the table.
// MakeCell needs it to find the angle from the centre to the shard.
class ScreenEffectShatterTest : public testing::Test
{
  protected:
    FArctangentTable Table = Varnoth::Test::MakeTestArctangentTable();
};

// Repeats the draw the shard code is expected to make: bits 16 to 30 of the advanced seed, a value
// from 0 to 32,767. The seed is changed in place, so successive calls walk the same sequence as
// the code under test.
std::int32_t Draw(std::uint32_t& seed)
{
    return static_cast<std::int32_t>((AdvanceRandomSeed(seed) >> 16) & 0x7FFF);
}

TEST_F(ScreenEffectShatterTest, MakeCellPlacesTheShardAndDrawsSevenTimes)
{
    std::uint32_t seed = 0x2468ACE1u;
    std::uint32_t draws = seed;
    // The order of these seven lines is the order in which MakeCell uses its draws: speed, z
    // angle, y angle, gravity, then the three spins. Swapping two of them would leave the final
    // seed right but give the values to the wrong fields.
    const std::int32_t speedDraw = Draw(draws);
    const std::int32_t zDraw = Draw(draws);
    const std::int32_t yDraw = Draw(draws);
    const std::int32_t gravityDraw = Draw(draws);
    const std::int32_t spinX = Draw(draws);
    const std::int32_t spinY = Draw(draws);
    const std::int32_t spinZ = Draw(draws);

    const FScreenEffectQuad shard = FScreenEffectGrid::MakeCell(0, 0, 0, seed, Table);
    // Equal seeds show that exactly seven draws were made. One more or one less would shift the
    // random values of the shards made after this one.
    EXPECT_EQ(seed, draws);
    // The 20 by 14 cells of 512 units are centred on the origin, so the grid's corner is at
    // (-5,120, -3,584). A layer 0 triangle has its origin 160 units inside its cell, which gives
    // (-4,960, -3,424).
    EXPECT_EQ(shard.Position, (std::array<std::int32_t, 3>{-4960, -3424, 16384}));
    // About 6,027 units from the centre.
    EXPECT_EQ(shard.Delay, 5);
    EXPECT_EQ(shard.Angle[0], 0);
    // The low six bits of the draw vary this angle by -32 to +31 around 61, so it lies from 29 to
    // 92.
    EXPECT_EQ(shard.Angle[1], 61 + (yDraw & 0x3F) - 32);
    EXPECT_EQ(shard.Angle[2], Atan2Fixed(-3424, -4960, Table) + 1536 + (zDraw & 0x3FF));
    // The remainder is 0 to 1,599, which keeps the gravity between 201 x 256 and 1,800 x 256. It
    // is never zero or negative, so it pulls toward positive y.
    EXPECT_EQ(shard.Gravity, (1800 - gravityDraw % 1600) * 256);
    // The x and y spins run from -127 to 128 and the z spin from -255 to 256, so a shard can turn
    // either way or, on one draw value, not turn about an axis.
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
    // A layer 1 triangle has its origin 352 units into the cell instead of 160: column 19 gives 19
    // x 512 - 5,120 + 352 = 4,960. Columns -15 and 34 lie outside the picture's 20 and follow the
    // same formula, so the shards beyond the edges join on without a gap.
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
    // Values left over from an earlier run. Build has to overwrite them, because a grid may be
    // used again.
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

    // Replays the draws layer by layer, row by row and column by column. Each MakeCell call
    // advances the seed for the next one, so shards built in another order would get different
    // random values even if they landed in the right slots.
    std::uint32_t main = start;
    for (std::int32_t layer = 0; layer < 2; ++layer)
        for (std::int32_t row = 0; row < 14; ++row)
            for (std::int32_t column = 0; column < 20; ++column)
                ASSERT_EQ(grid.Pieces[static_cast<std::size_t>(column + 20 * row + 280 * layer)],
                          FScreenEffectGrid::MakeCell(layer, row, column, main, Table));
    // 2 layers x 14 rows x 20 columns are 560 shards of seven draws, 3,920 in all. The extra
    // shards must not show up in the caller's seed, or drawing them would change the random
    // numbers that follow.
    std::uint32_t counted = start;
    for (int i = 0; i < 560 * 7; ++i)
        AdvanceRandomSeed(counted);
    EXPECT_EQ(seed, counted);

    ASSERT_EQ(grid.Extra.size(), FScreenShatterGrid::ExtraCount);
    // The extra shards go on from the seed as the main ones left it, but on a copy.
    std::uint32_t copy = seed;
    for (std::int32_t layer = 0; layer < 2; ++layer)
        for (std::int32_t row = 0; row < 14; ++row)
            for (std::int32_t column = -15; column < 35; ++column)
            {
                if (column >= 0 && column < 20)
                    continue;
                // Closes the gap left by the 20 main columns: -15 to -1 go to slots 0 to 14, and
                // 20 to 34 go to slots 15 to 29. A row therefore takes 30 slots and a layer 14 x
                // 30 = 420.
                const std::int32_t slot = column < 0 ? column + 15 : column - 5;
                ASSERT_EQ(grid.Extra[static_cast<std::size_t>(420 * layer + 30 * row + slot)],
                          FScreenEffectGrid::MakeCell(layer, row, column, copy, Table));
            }
    // Slot 15 of the first row is column 20, the first one right of the picture: 20 x 512 - 5,120
    // + 160 = 5,280.
    EXPECT_EQ(grid.Extra[15].Position[0], 5280);
}

TEST_F(ScreenEffectShatterTest, StepCellsCountsPhasesTimerAndFades)
{
    FScreenShatterGrid grid;
    std::uint32_t seed = 7;
    FScreenEffectGrid::Build(grid, seed, Table);
    // The return value names the opening ticks 1 to 4 and is 0 from the fifth on, while the Phase
    // field itself comes to rest at 5, as the end of this test shows.
    const std::int32_t expected[] = {1, 2, 3, 4, 0, 0};
    for (const std::int32_t phase : expected)
        EXPECT_EQ(FScreenEffectGrid::StepCells(grid), phase);
    EXPECT_EQ(grid.Frame, 6);
    EXPECT_EQ(grid.Timer, 80);
    EXPECT_EQ(grid.Parity, 0);

    FScreenShatterGrid fresh;
    FScreenEffectGrid::Build(fresh, seed, Table);
    // Delays depend on the shard's distance from the centre, so they are read from the built grid
    // instead of being written here as numbers.
    const std::int32_t farDelay = fresh.Pieces[0].Delay;
    const std::int32_t extraDelay = fresh.Extra[0].Delay;
    ASSERT_EQ(fresh.Pieces[150].Delay, 0); // the shard beside the centre moves at once
    FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.Parity, 1);
    // The parity flips from 0 to 1 before the fade, so the first tick darkens entry 1, by 12, and
    // leaves entry 0 white.
    EXPECT_EQ(fresh.FadeColour[1], (std::array<std::uint8_t, 3>{243, 243, 243}));
    EXPECT_EQ(fresh.FadeColour[0], (std::array<std::uint8_t, 3>{255, 255, 255}));
    // A moving shard loses 6 in the colour of the tick's parity, half of what the grid's own fade
    // colour loses.
    EXPECT_EQ(fresh.Pieces[150].Colour[1], (std::array<std::uint8_t, 3>{249, 249, 249}));
    EXPECT_EQ(fresh.Pieces[150].Colour[0], (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(fresh.Pieces[0].Delay, farDelay - 1);
    EXPECT_EQ(fresh.Extra[0].Delay, extraDelay - 1);

    // With the tick above this makes 43. Parity 1 had 22 of them, and 22 x 12 = 264 takes 255 down
    // to the stop at 0; parity 0 had 21, which leaves 255 - 252 = 3.
    for (int tick = 1; tick < 43; ++tick)
        FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.FadeColour[1], (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(fresh.FadeColour[0], (std::array<std::uint8_t, 3>{3, 3, 3}));
    for (int tick = 43; tick < 86; ++tick)
        FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.FadeColour[0], (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(fresh.Timer, 0);
    // One tick past the end: the timer stays at 0 instead of going negative, so a caller may go on
    // ticking a finished grid.
    FScreenEffectGrid::StepCells(fresh);
    EXPECT_EQ(fresh.Timer, 0);
    EXPECT_EQ(fresh.Phase, 5);
}

// A shard whose values sit on rounding and wrapping edges: an angle at the top of its 16-bit
// range, velocities of -1 and -17 that are less than a unit a tick, and colour bytes just below
// and just at the fade step of 6.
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
    // The whole record is compared, so a shard that still waits must not move, turn, slow down or
    // fade; its delay is the one field that changes.
    FScreenEffectQuad expected = shard;
    expected.Delay = 1;
    FScreenEffectGrid::StepCell(shard, 0);
    EXPECT_EQ(shard, expected);
}

TEST(ScreenEffectGridTests, StepCellMovesSpinsSlowsAndFadesTheShard)
{
    FScreenEffectQuad shard = MovingShard();
    // The position uses the velocity from before the slowing. In y, 196,625 / 65,536 gives 3 and
    // so -97; with the slowed value of 184,592 it would give 2 and -98. The x angle goes from
    // 32,767 to -32,768 by 16-bit wrapping, which is harmless for an angle of 4,096 units a turn.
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

using FTexturePoints = std::array<std::array<std::int32_t, 2>, 3>;

// An unrotated placement, which is what BuildQuads gives the wave's triangles.
FFixedTransform Placed(std::int32_t x, std::int32_t y, std::int32_t z)
{
    FFixedTransform transform = FFixedTransform::Identity();
    transform.Translation = {x, y, z};
    return transform;
}

TEST(ScreenEffectGridTests, BuildQuadsMakesTwoLayersOfEveryRowAndColumnIntoAnEmptiedList)
{
    struct FCase
    {
        std::uint8_t Mode;
        std::int32_t First, End;
        std::size_t Count;
    };
    // Both end columns count: -8 to 17 are 26 columns. Modes 0 and 1 use 7 rows of large cells,
    // the rippling modes 14 rows of cells half as wide and high. An end before the first column
    // gives an empty list, not an error.
    const FCase cases[] = {
        {0, -8, 17, 2 * 7 * 26}, {1, 0, 0, 2 * 7}, {3, -15, 34, 2 * 14 * 50}, {4, 5, 4, 0}, {2, 3, -3, 0},
    };
    for (const FCase& c : cases)
    {
        FScreenEffectGrid wave;
        wave.Begin(c.Mode);
        // Starts with three entries, so a BuildQuads that appended to the list would miss the
        // count.
        std::vector<FScreenEffectDrawQuad> quads(3);
        wave.BuildQuads(0, c.First, c.End, quads);
        EXPECT_EQ(quads.size(), c.Count) << int{c.Mode} << " " << c.First << " " << c.End;
    }

    // The largest end column still ends the loop; the texture x of its cell wraps (32 x (2^31 - 1)).
    FScreenEffectGrid wave;
    wave.Begin(0);
    std::vector<FScreenEffectDrawQuad> quads;
    // A 32-bit loop counter that runs while it is at most the end column could not get past this
    // value: the increment would overflow.
    const std::int32_t last = std::numeric_limits<std::int32_t>::max();
    wave.BuildQuads(0, last - 1, last, quads);
    ASSERT_EQ(quads.size(), 2u * 7u * 2u);
    EXPECT_EQ(quads[1].TexturePoints[0][0], -32);
}

TEST(ScreenEffectGridTests, BuildQuadsPlacesTheFlatModesCellsAtTheDistanceWithTheParitysGrey)
{
    FScreenEffectGrid wave;
    wave.Begin(0);
    wave.Step(1);
    wave.Step(1);
    std::vector<FScreenEffectDrawQuad> quads;
    wave.BuildQuads(1, -8, 17, quads);
    ASSERT_EQ(quads.size(), 364u);

    // Layer 0, row 0, column -8: the upper-left triangle, 512 units a cell.
    FScreenEffectDrawQuad first;
    // The flat grid is 10 by 7 cells of 512 units, so column -8 starts at -8 x 512 - 2,560 and the
    // triangle's origin lies 160 further, at -6,496. Two steps of 64 bring the distance from 8,192
    // to 8,064.
    first.Transform = Placed(-6496, -1632, 8064);
    first.Vertices = {{{-160, -160, 0}, {352, -160, 0}, {-160, 352, 0}}};
    // Two steps of 3 for parity 1: 128 - 6 = 122.
    first.Grey = {122, 122, 122};
    first.TexturePoints = {{{-256, 0}, {-224, 0}, {-256, 32}}};
    first.Visible = 1;
    EXPECT_EQ(quads.front(), first);

    // Layer 1, row 6, column 17: the lower-right triangle.
    FScreenEffectDrawQuad last;
    last.Transform = Placed(6496, 1632, 8064);
    last.Vertices = {{{160, -352, 0}, {160, 160, 0}, {-352, 160, 0}}};
    last.Grey = {122, 122, 122};
    last.TexturePoints = {{{576, 192}, {576, 224}, {544, 224}}};
    last.Visible = 1;
    EXPECT_EQ(quads.back(), last);

    // Layer 0 comes first, row by row, column by column; the other parity keeps its grey.
    EXPECT_EQ(quads[26].Transform.Translation, (FLongVector{-6496, -1120, 8064}));
    EXPECT_EQ(quads[182].Transform.Translation, (FLongVector{-6304, -1440, 8064}));
    wave.BuildQuads(0, 0, 0, quads);
    EXPECT_EQ(quads[0].Grey, (std::array<std::uint8_t, 3>{128, 128, 128}));
}

TEST(ScreenEffectGridTests, BuildQuadsRipplesTheVerticesOfTheRipplingModes)
{
    FScreenEffectGrid wave;
    wave.Begin(3);
    wave.Step(0);
    wave.Step(0); // phase 2,112, amplitude 1,280, distance 8,072
    std::vector<FScreenEffectDrawQuad> quads;
    wave.BuildQuads(0, -15, 34, quads);
    ASSERT_EQ(quads.size(), 1400u);

    // Layer 0, row 0, column -15, centred at (-6,320, -1,712): the root table's radii 6,636, 6,394 and
    // 6,576 lie near the wave's trough and give heights -1,279, -974 and -1,266.
    FScreenEffectDrawQuad first;
    // Rippling cells keep their place in the vertices, and the transform holds just the distance.
    // The height at each vertex depends on its radius from the centre, which needs whole-grid
    // coordinates.
    first.Transform = Placed(0, 0, 8072);
    // The z values are the heights shifted right by two: -974 gives -243.5 and so -244.
    first.Vertices = {{{-6400, -1792, -320}, {-6144, -1792, -244}, {-6400, -1536, -317}}};
    // The greys add the height shifted right by seven to the brightness: -974 gives -8 and so 120.
    // Troughs are darker as well as displaced.
    first.Grey = {118, 120, 118};
    first.TexturePoints = {{{-240, 0}, {-224, 0}, {-240, 16}}};
    first.Visible = 1;
    EXPECT_EQ(quads.front(), first);

    // Layer 1, row 13, column 34, centred at (6,320, 1,712): the same radii mirrored.
    FScreenEffectDrawQuad last;
    last.Transform = Placed(0, 0, 8072);
    last.Vertices = {{{6400, 1536, -317}, {6400, 1792, -320}, {6144, 1792, -244}}};
    last.Grey = {118, 118, 120};
    last.TexturePoints = {{{560, 208}, {560, 224}, {544, 224}}};
    last.Visible = 1;
    EXPECT_EQ(quads.back(), last);
}

TEST(ScreenEffectGridTests, RippleHeightRoundsTowardZeroThenShiftsAndClampsTheGrey)
{
    // The first vertex of layer 0, row 0, column 0 lies at (-2,560, -1,792), radius 3,124. Mode 2's wave
    // there is CosFixed(1,874) = -3,951.
    struct FCase
    {
        std::uint8_t Mode;
        std::int32_t Amplitude, Brightness, Phase;
        std::int16_t Z;
        std::uint8_t Grey;
    };
    const FCase cases[] = {
        // -1,280.02 rounds to -1,280 (not -1,281): z -320, grey 128 - 10.
        {2, 1327, 128, 0, -320, 118},
        // -1,481.6 gives -1,481: z and grey by arithmetic shift (-371, -12).
        {2, 1536, 128, 0, -371, 116},
        {2, 0, 128, 0, 0, 128},
        // A bright wave clamps at 255, a dark one at 0.
        {2, 1536, 300, 0, -371, 255},
        {2, 1536, 5, 0, -371, 0},
        // Modes 3 and 4: SinFixed(2 x 3,124 + phase); phase 1,856 gives SinFixed(8,104) = the sine of
        // 4,008 = -551, and with amplitude 40,960 t = -5,510.
        {3, 40960, 128, 1856, -1378, 84},
        {4, 40960, 128, 1856, -1378, 84},
        // Phase 1,904: the sine of 4,056 = -251, t = -2,510.
        {4, 40960, 128, 1904, -628, 108},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int{c.Mode} << " amplitude " << c.Amplitude);
        FScreenEffectGrid wave;
        wave.Begin(c.Mode);
        // Set by hand after Begin, so that the expected numbers rest on the height formula alone
        // and not on the step tables.
        wave.Amplitude = c.Amplitude;
        wave.Brightness = c.Brightness;
        wave.Phase = c.Phase;
        std::vector<FScreenEffectDrawQuad> quads;
        wave.BuildQuads(0, 0, 0, quads);
        ASSERT_EQ(quads.size(), 28u);
        EXPECT_EQ(quads[0].Vertices[0], (FShortVector{-2560, -1792, c.Z}));
        EXPECT_EQ(quads[0].Grey[0], c.Grey);
    }
}

TEST(ScreenEffectGridTests, FlatModesHideEveryQuadOnceTheDistanceIsAt63OrLess)
{
    for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{3}})
        for (const std::int32_t distance : {64, 63, -500})
        {
            FScreenEffectGrid wave;
            wave.Begin(mode);
            wave.Distance = distance;
            std::vector<FScreenEffectDrawQuad> quads;
            wave.BuildQuads(0, -2, 2, quads);
            // For modes 0 and 1 the limit lies between 64 and 63. Mode 3 has no such limit: its
            // quads stay visible even at a distance of -500.
            const std::uint8_t expected = mode == 3 || distance > 63 ? 1 : 0;
            for (const FScreenEffectDrawQuad& quad : quads)
            {
                ASSERT_EQ(quad.Visible, expected) << int{mode} << " " << distance;
                ASSERT_EQ(wave.ProjectCell(quad).Visible, expected != 0) << int{mode} << " " << distance;
            }
        }
}

TEST(ScreenEffectGridTests, ProjectCellProjectsAtTheCentreWithTheLastVertexsDepth)
{
    FScreenEffectGrid wave;
    wave.Begin(0);
    std::vector<FScreenEffectDrawQuad> quads;
    wave.BuildQuads(0, 0, 0, quads);
    // At 8,192 the picture plane shows a 512-unit cell as 32 pixels; column 0, row 0 is the picture's
    // top-left cell.
    FScreenEffectProjection topLeft;
    // The first vertex lies at (-2,560, -1,792), and at this distance 16 units make a pixel, so it
    // is 160 pixels left of the centre and 112 above it. That puts the screen centre at (160,
    // 112).
    topLeft.Points = {{{0, 0}, {32, 0}, {0, 32}}};
    topLeft.Depth = 32;
    topLeft.Visible = true;
    EXPECT_EQ(wave.ProjectCell(quads[0]), topLeft);
    FScreenEffectProjection lowerRight;
    lowerRight.Points = {{{32, 0}, {32, 32}, {0, 32}}};
    lowerRight.Depth = 32;
    lowerRight.Visible = true;
    // With one column and seven rows, layer 0 fills indices 0 to 6, so index 7 is the lower-right
    // half of the same cell. Its points share the diagonal with the first triangle, which leaves
    // no seam.
    EXPECT_EQ(wave.ProjectCell(quads[7]), lowerRight);

    // Only the last vertex gives the depth byte, saturated at 65,535.
    FScreenEffectDrawQuad quad = quads[0];
    // A large depth on the first vertex would show up in the result if the vertices were averaged
    // or the greatest one taken.
    quad.Vertices[0].Z = 30000;
    quad.Transform.Translation.Z = 2000;
    quad.Vertices[2].Z = 767;
    EXPECT_EQ(wave.ProjectCell(quad).Depth, 10); // 2,767 / 256
    quad.Transform.Translation.Z = 70000;
    EXPECT_EQ(wave.ProjectCell(quad).Depth, 255);
}

TEST(ScreenEffectGridTests, ProjectCellHidesAnOverflowingProjectionOnlyInTheRipplingModes)
{
    FScreenEffectGrid wave;
    wave.Begin(3);
    std::vector<FScreenEffectDrawQuad> quads;
    wave.BuildQuads(0, 0, 0, quads);
    FScreenEffectDrawQuad quad = quads[0];
    EXPECT_TRUE(wave.ProjectCell(quad).Visible);

    // Pushed far left and close to the eye, the screen sum of x falls below -2^31.
    quad.Transform.Translation = {-30000, 0, 100};
    EXPECT_FALSE(wave.ProjectCell(quad).Visible);
    for (const std::uint8_t mode : {std::uint8_t{2}, std::uint8_t{4}})
    {
        // Changes the mode alone: Begin would also reset the rest of the wave. ProjectCell reads
        // the mode when it is called, not when the quad was built.
        wave.Mode = mode;
        EXPECT_FALSE(wave.ProjectCell(quad).Visible) << int{mode};
    }
    // Far right only saturates the screen x; the flat modes never look at the flags.
    wave.Mode = 3;
    quad.Transform.Translation = {30000, 0, 100};
    EXPECT_TRUE(wave.ProjectCell(quad).Visible);
    quad.Transform.Translation = {-30000, 0, 100};
    wave.Mode = 0;
    EXPECT_TRUE(wave.ProjectCell(quad).Visible);
    wave.Mode = 3;
    // A quad marked hidden by BuildQuads stays hidden even where its projection would be fine.
    quad.Visible = 0;
    quad.Transform.Translation = {0, 0, 8192};
    EXPECT_FALSE(wave.ProjectCell(quad).Visible);
}

TEST(ScreenEffectGridTests, MakeEffectCellRectGivesEachLayersCorners)
{
    struct FCase
    {
        std::int32_t Layer, Row, Column;
        FTexturePoints Points;
    };
    // Texture cells are 16 texels wide and high, so row 13, column 19 ends at (320, 224). Columns
    // left of the picture give negative texture x values, which are passed on unclamped.
    const FCase cases[] = {
        {0, 0, 0, {{{0, 0}, {16, 0}, {0, 16}}}},
        {1, 0, 0, {{{16, 0}, {16, 16}, {0, 16}}}},
        {0, 13, 19, {{{304, 208}, {320, 208}, {304, 224}}}},
        {1, 13, 19, {{{320, 208}, {320, 224}, {304, 224}}}},
        {0, 2, -15, {{{-240, 32}, {-224, 32}, {-240, 48}}}},
        {7, 1, 1, {{{32, 16}, {32, 32}, {16, 32}}}}, // any other layer is the lower-right triangle
    };
    for (const FCase& c : cases)
        EXPECT_EQ(MakeEffectCellRect(c.Layer, c.Row, c.Column), c.Points)
            << c.Layer << " " << c.Row << " " << c.Column;
}

TEST(ScreenEffectGridTests, CellTransformTurnsInXyzOrderAndPlacesTheShard)
{
    FScreenEffectQuad shard;
    shard.Position = {-4960, 3424, 16000};
    shard.Angle = {0, 0, 1024}; // a quarter turn about z
    const FFixedTransform quarter = FScreenEffectGrid::CellTransform(shard);
    EXPECT_EQ(quarter.Translation, (FLongVector{-4960, 3424, 16000}));
    // A full turn is 4,096, so 1,024 takes (x, y) to (-y, x): (352, -160) becomes (160, 352), and
    // the position is added after the turn.
    EXPECT_EQ(RotateTranslate(quarter, {352, -160, 0}), (FLongVector{-4960 + 160, 3424 + 352, 16000}));

    // The order matters once two axes turn: x, y, z is Rx . Ry . Rz, not Rz . Ry . Rx.
    shard.Angle = {300, -700, 1500};
    const FFixedTransform turned = FScreenEffectGrid::CellTransform(shard);
    EXPECT_EQ(turned.Matrix, MakeRotationMatrixXyz({300, -700, 1500}).Matrix);
    EXPECT_NE(turned.Matrix, MakeRotationMatrixZyx({300, -700, 1500}).Matrix);
    EXPECT_EQ(turned.Translation, quarter.Translation);
}

TEST(ScreenEffectGridTests, CellShadeIsTheThirdCornersDepthClampedToAByte)
{
    struct FCase
    {
        std::array<std::int16_t, 3> Angle;
        std::int32_t Z;
        std::int32_t Layer;
        std::int32_t Shade;
    };
    // The shade is the corner's depth divided by 256, from 0 to 255, so 65,535 is the last depth
    // that needs no clamp.
    const FCase cases[] = {
        {{0, 0, 0}, 16384, 0, 64},
        {{0, 0, 0}, -100000, 0, 0},
        {{0, 0, 0}, 1000000, 1, 255},
        {{0, 0, 0}, 65535, 1, 255},
        // A quarter turn about x tips the corner's y into z: layer 0's (-160, 352) lies 352 deeper,
        // layer 1's (-352, 160) 160 deeper.
        {{1024, 0, 0}, 16384, 0, (16384 + 352) / 256},
        {{1024, 0, 0}, 16384, 1, (16384 + 160) / 256},
        {{-1024, 0, 0}, 16384, 0, (16384 - 352) / 256},
        // An eighth turn back: 352 x -2,896 / 4,096 = -248.9 rounds toward zero, to -248, keeping the
        // corner at 16,384.
        {{-512, 0, 0}, 16632, 0, 64},
        // A quarter turn about y tips its x: layer 1's -352 lies deeper.
        {{0, 1024, 0}, 16000, 1, (16000 + 352) / 256},
        {{0, 0, 0}, std::numeric_limits<std::int32_t>::max(), 0, 255},
    };
    for (const FCase& c : cases)
    {
        FScreenEffectQuad shard;
        shard.Angle = c.Angle;
        // An x and y unlike zero, to show that the place on the screen has no part in the shade.
        shard.Position = {123, -456, c.Z};
        EXPECT_EQ(FScreenEffectGrid::CellShade(shard, c.Layer), c.Shade)
            << c.Angle[0] << " " << c.Angle[1] << " " << c.Z << " layer " << c.Layer;
    }
}

TEST_F(ScreenEffectShatterTest, InitCellsMakesTheHostsMainShardsFromTheSeed)
{
    FScreenEffectCells cells;
    cells.Frame = 9;
    std::uint32_t seed = 0x0BADF00Du;
    const std::uint32_t start = seed;
    FScreenEffectGrid::InitCells(cells, seed, Table);
    EXPECT_EQ(cells.Frame, 0);
    EXPECT_EQ(cells.Pieces[0].Position, (std::array<std::int32_t, 3>{-4960, -3424, 16384}));
    EXPECT_EQ(cells.Pieces[559].Position, (std::array<std::int32_t, 3>{4960, 3424, 16384}));

    // Build adds extra shards and InitCells does not, yet from one seed both must give the same
    // 560 shards and leave the same seed behind. That holds because Build draws its extra shards
    // from a copy.
    FScreenShatterGrid grid;
    std::uint32_t hostSeed = start;
    FScreenEffectGrid::Build(grid, hostSeed, Table);
    EXPECT_EQ(cells.Pieces, grid.Pieces);
    EXPECT_EQ(seed, hostSeed);
}

} // namespace
} // namespace Varnoth
