#include "core/sound/MovieDeblocking.h"

#include "core/sound/MdecPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

namespace Varnoth
{
namespace
{

using FTen = std::array<std::int16_t, 10>;

struct FEdgeCase
{
    const char* Name;
    std::int32_t Strength;
    FTen Samples;
    FTen Expected;
};

TEST(DeblockMovieEdge, FiltersTheTenSamplesByTheirMode)
{
    const FEdgeCase cases[] = {
        // Nine flat pairs and a range of 20 below 2S: the low-pass filter, each sample within S, the outer
        // ones padding the filter and left as they are.
        {"smooth, small range", 16, {0, 0, 0, 0, 0, 20, 20, 20, 20, 20}, {0, 1, 3, 5, 8, 13, 15, 18, 19, 20}},
        // A ramp of 10: the range of 70 is 2S or more, but the step at the edge is below S and the ramp has
        // no curvature; its ends are bent by the padding.
        {"smooth, straight ramp",
         16,
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 90},
         {0, 14, 22, 31, 40, 50, 59, 68, 76, 90}},
        {"smooth refused: the edge's step is S or more",
         16,
         {0, 0, 0, 0, 0, 31, 62, 62, 62, 62},
         {0, 0, 0, 0, 0, 31, 62, 62, 62, 62}},
        {"smooth refused: a curvature of 32 or more",
         16,
         {0, 0, 0, 0, 10, 20, 50, 20, 20, 20},
         {0, 0, 0, 0, 10, 20, 50, 20, 20, 20}},
        // No flat pairs: a0 = 2 (50 - 110) + 5 (60 - 0) = 180, a1 = 350, a2 = -50; x = 5 (50 - 180) = -650,
        // d = -((650 + 32) >> 6) = -10 within h = -30.
        {"edge", 32, {0, 50, 0, 50, 0, 60, 110, 160, 210, 260}, {0, 50, 0, 50, 10, 50, 110, 160, 210, 260}},
        // a0 = 2 x 200 + 5 x 3 = 415, a1 = 0: d = -((2075 + 32) >> 6) = -32, clamped to h = -3 / 2 = -1.
        {"edge, clamped to half the step",
         64,
         {200, 0, 100, 100, 0, 3, -100, -100, -100, -100},
         {200, 0, 100, 100, 1, 2, -100, -100, -100, -100}},
        {"edge refused: |a0| is 8S or more",
         16,
         {0, 50, 0, 50, 0, 60, 110, 160, 210, 260},
         {0, 50, 0, 50, 0, 60, 110, 160, 210, 260}},
        {"strength 0, smooth", 0, {0, 0, 0, 0, 0, 20, 20, 20, 20, 20}, {0, 0, 0, 0, 0, 20, 20, 20, 20, 20}},
        {"strength 0, edge",
         0,
         {0, 50, 0, 50, 0, 60, 110, 160, 210, 260},
         {0, 50, 0, 50, 0, 60, 110, 160, 210, 260}},
        // The largest steps of 16-bit samples stay in range.
        {"extremes",
         1008,
         {-32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767},
         {-32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767}},
    };
    for (const FEdgeCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FTen samples = c.Samples;
        DeblockMovieEdge(samples.data(), 1, c.Strength);
        EXPECT_EQ(samples, c.Expected);

        // The same ten samples as a column of a plane, every fourth sample.
        std::vector<std::int16_t> column(40, 7);
        for (int k = 0; k < 10; ++k)
            column[4 * k] = c.Samples[k];
        DeblockMovieEdge(column.data(), 4, c.Strength);
        for (int k = 0; k < 10; ++k)
        {
            EXPECT_EQ(column[4 * k], c.Expected[k]);
            EXPECT_EQ(column[4 * k + 1], 7);
        }
    }
}

TEST(DeblockMovieEdge, SmoothingNeverChangesTheOuterSamples)
{
    std::mt19937 random(1111);
    for (int trial = 0; trial < 5000; ++trial)
    {
        FTen samples;
        const int base = static_cast<int>(random() % 4000) - 2000;
        for (auto& s : samples)
            s = static_cast<std::int16_t>(base + static_cast<int>(random() % 40)); // mostly flat pairs
        const FTen before = samples;
        const std::int32_t strength = 16 * static_cast<std::int32_t>(1 + random() % 63);
        DeblockMovieEdge(samples.data(), 1, strength);
        ASSERT_EQ(samples[0], before[0]);
        ASSERT_EQ(samples[9], before[9]);
        for (int k = 1; k < 9; ++k)
            ASSERT_LE(std::abs(samples[k] - before[k]), strength);
    }
}

std::vector<std::int16_t> RandomSamples(std::size_t count, std::uint32_t seed, int spread)
{
    std::mt19937 random(seed);
    std::vector<std::int16_t> samples(count);
    int value = 0;
    for (auto& s : samples)
    {
        value = std::clamp(value + static_cast<int>(random() % (2 * spread + 1)) - spread, -2000, 2000);
        s = static_cast<std::int16_t>(value);
    }
    return samples;
}

TEST(MoviePlane, FiltersVerticalEdgesRowByRowThenHorizontalOnesInPlace)
{
    constexpr int W = 32;
    constexpr int H = 24;
    constexpr std::int32_t S = 48;
    const std::vector<std::int16_t> original = RandomSamples(W * H, 1200, 30);

    std::vector<std::int16_t> expected = original;
    for (int row = 0; row < H; ++row)
        for (int e = 8; e + 5 <= W; e += 8)
            DeblockMovieEdge(expected.data() + row * W + e - 5, 1, S);
    for (int e = 8; e + 5 <= H; e += 8)
        for (int column = 0; column < W; ++column)
            DeblockMovieEdge(expected.data() + (e - 5) * W + column, W, S);

    std::vector<std::int16_t> samples = original;
    FMoviePlane{samples, W, H}.DeblockEdges(S);
    EXPECT_EQ(samples, expected);
    EXPECT_NE(samples, original);

    // The other order gives another picture here, so the order is what the comparison checks.
    std::vector<std::int16_t> swapped = original;
    for (int e = 8; e + 5 <= H; e += 8)
        for (int column = 0; column < W; ++column)
            DeblockMovieEdge(swapped.data() + (e - 5) * W + column, W, S);
    for (int row = 0; row < H; ++row)
        for (int e = 8; e + 5 <= W; e += 8)
            DeblockMovieEdge(swapped.data() + row * W + e - 5, 1, S);
    EXPECT_NE(swapped, expected);
}

TEST(MoviePlane, FiltersNoEdgesAcrossADirectionOfTwelveSamplesOrFewer)
{
    struct FCase
    {
        int Width;
        int Height;
        bool Vertical;   // the step between columns 7 and 8 is smoothed
        bool Horizontal; // the step between rows 7 and 8 is smoothed
    };
    const FCase cases[] = {{8, 24, false, true}, {12, 16, false, true}, {13, 16, true, true},
                           {24, 8, true, false}, {16, 12, true, false}, {16, 13, true, true}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height);
        for (bool vertical : {true, false})
        {
            std::vector<std::int16_t> samples(std::size_t(c.Width) * c.Height);
            for (int r = 0; r < c.Height; ++r)
                for (int col = 0; col < c.Width; ++col)
                    samples[r * c.Width + col] = (vertical ? col : r) >= 8 ? 20 : 0;
            const auto before = samples;
            FMoviePlane{samples, c.Width, c.Height}.DeblockEdges(16);
            EXPECT_EQ(samples != before, vertical ? c.Vertical : c.Horizontal)
                << (vertical ? "columns" : "rows");
        }
    }
}

TEST(MoviePlane, LeavesAPlaneWhoseSamplesAreFewerThanItsSizeAlone)
{
    std::vector<std::int16_t> samples = RandomSamples(32 * 32 - 1, 1300, 300);
    const auto before = samples;
    FMoviePlane plane{samples, 32, 32};
    plane.DeblockEdges(400);
    plane.Dering(400);
    EXPECT_EQ(samples, before);
}

// An 8 x 8 plane: zeros, the right half 320, one sample of 20 at row 3, column 1.
std::vector<std::int16_t> HalfAndHalf()
{
    std::vector<std::int16_t> samples(64, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 4; c < 8; ++c)
            samples[r * 8 + c] = 320;
    samples[3 * 8 + 1] = 20;
    return samples;
}

TEST(MoviePlaneDering, SmoothsFlatSidesOfABlockByAtMostHalfTheStrength)
{
    // Threshold (0 + 320 + 1) >> 1 = 160. The lone 20 moves towards its weighted mean (20 x 4 / 16 = 5,
    // within S / 2) and its neighbours on the flat side towards theirs (20 x 2 / 16 = 3 beside it, 20 / 16 =
    // 1 at its corners, after rounding); samples whose 3 x 3 neighbourhood crosses the threshold (column 3)
    // and the flat 320 side stay.
    const std::pair<int, int> neighbours[] = {{2 * 8 + 0, 1}, {2 * 8 + 1, 3}, {2 * 8 + 2, 1}, {3 * 8 + 0, 3},
                                              {3 * 8 + 2, 3}, {4 * 8 + 0, 1}, {4 * 8 + 1, 3}, {4 * 8 + 2, 1}};
    struct FCase
    {
        std::int32_t Strength;
        int Centre; // the lone sample's new value; -1: the block is left alone
    };
    const FCase cases[] = {
        {32, 5},
        {16, 12}, // S / 2 = 8 bounds the change of the 20
        // A range of 320 is not below 2 x 160, but is below 2 x 161: that block is left alone.
        {160, 5},
        {161, -1},
        {0, -1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "strength " << c.Strength);
        std::vector<std::int16_t> samples = HalfAndHalf();
        std::vector<std::int16_t> expected = samples;
        if (c.Centre >= 0)
        {
            expected[3 * 8 + 1] = static_cast<std::int16_t>(c.Centre);
            for (auto [index, value] : neighbours)
                expected[index] = static_cast<std::int16_t>(value);
        }
        FMoviePlane{samples, 8, 8}.Dering(c.Strength);
        EXPECT_EQ(samples, expected);
    }
}

TEST(MoviePlaneDering, ReadsTheUnfilteredPlaneAndKeepsWithinItsLimits)
{
    constexpr int W = 48;
    constexpr int H = 32;
    for (std::int32_t strength : {16, 160, 1008})
    {
        SCOPED_TRACE(testing::Message() << "strength " << strength);
        const std::vector<std::int16_t> original = RandomSamples(W * H, 1400 + strength, 200);
        std::vector<std::int16_t> samples = original;
        FMoviePlane{samples, W, H}.Dering(strength);
        EXPECT_NE(samples, original);
        for (int by = 0; by < H / 8; ++by)
            for (int bx = 0; bx < W / 8; ++bx)
            {
                int lowest = 32767, highest = -32768;
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c)
                    {
                        const int v = original[(8 * by + r) * W + 8 * bx + c];
                        lowest = std::min(lowest, v);
                        highest = std::max(highest, v);
                    }
                for (int r = 0; r < 8; ++r)
                    for (int c = 0; c < 8; ++c)
                    {
                        const std::size_t i = std::size_t(8 * by + r) * W + 8 * bx + c;
                        if (highest - lowest < 2 * strength)
                        {
                            ASSERT_EQ(samples[i], original[i]) << "a block of small range is left alone";
                        }
                        ASSERT_LE(std::abs(samples[i] - original[i]), strength / 2);
                    }
            }
    }
}

TEST(MovieFrameDeblock, LeavesAPictureOfScaleZeroUnchanged)
{
    FMovieFrame picture;
    picture.Width = 64;
    picture.Height = 48;
    picture.Y = RandomSamples(64 * 48, 1500, 400);
    picture.Cb = RandomSamples(32 * 24, 1501, 400);
    picture.Cr = RandomSamples(32 * 24, 1502, 400);
    const FMovieFrame before = picture;
    picture.Deblock();
    EXPECT_EQ(picture.Y, before.Y);
    EXPECT_EQ(picture.Cb, before.Cb);
    EXPECT_EQ(picture.Cr, before.Cr);
}

TEST(MovieFrameDeblock, FiltersEachPlaneEdgesFirstThenDeringing)
{
    FMovieFrame picture;
    picture.Width = 64;
    picture.Height = 48;
    picture.LargestScale = 3;
    picture.Y = RandomSamples(64 * 48, 1600, 60);
    picture.Cb = RandomSamples(32 * 24, 1601, 60);
    picture.Cr = RandomSamples(32 * 24, 1602, 60);

    FMovieFrame expected = picture;
    for (auto [plane, width, height] : {std::tuple{&expected.Y, 64, 48}, std::tuple{&expected.Cb, 32, 24},
                                        std::tuple{&expected.Cr, 32, 24}})
    {
        FMoviePlane view{*plane, width, height};
        view.DeblockEdges(48);
        view.Dering(48);
    }
    picture.Deblock();
    EXPECT_EQ(picture.Y, expected.Y);
    EXPECT_EQ(picture.Cb, expected.Cb);
    EXPECT_EQ(picture.Cr, expected.Cr);

    // A scale from outside the decoder saturates instead of overflowing.
    picture.LargestScale = 0x7FFFFFFF;
    picture.Deblock();
    picture.LargestScale = -5;
    const FMovieFrame unchanged = picture;
    picture.Deblock();
    EXPECT_EQ(picture.Y, unchanged.Y);
}

} // namespace
} // namespace Varnoth
