/*
 * Checks the lighting arithmetic, in which 4096 stands for 1.0. A normal goes through the light
 * matrix to give three intensities, these go through the colour matrix, the back colour is added,
 * and the sums become 8-bit colours, either directly or multiplied by an input colour. Worked
 * values fix the scale, and ReferenceLightSums repeats the sums in 128 bits for random and extreme
 * inputs. The LightSetup tests check how the matrices are filled and then loaded into a geometry
 * state.
 */
#include "GeometryTestSupport.h"

#include "core/graphics/GeometryState.h"

#include <gtest/gtest.h>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

FGeometryState MakeLitState()
{
    // One light along +z, red 1.0 and green 0.5; no ambient light.
    FGeometryState state;
    state.LightMatrix.At(0, 2) = 4096;
    state.ColourMatrix.At(0, 0) = 4096;
    state.ColourMatrix.At(1, 0) = 2048;
    return state;
}

TEST(ComputeNormalColour, WorkedValues)
{
    const FGeometryState state = MakeLitState();
    // Intensity 4096 with red 4096 gives a level of 4096, and 4096 / 16 = 256 is clamped to 255.
    // Green gives 2048 / 16 = 128.
    EXPECT_EQ(ComputeNormalColour(state, {0, 0, 4096}), (FRgbCode{255, 128, 0, 0}));
    EXPECT_EQ(ComputeNormalColour(state, {0, 0, 2048}), (FRgbCode{128, 64, 0, 0}));
    // Facing away: the light's intensity is clamped at 0.
    EXPECT_EQ(ComputeNormalColour(state, {0, 0, -4096}), (FRgbCode{0, 0, 0, 0}));
    EXPECT_EQ(ComputeNormalColour(state, {4096, 0, 0}), (FRgbCode{0, 0, 0, 0}));
}

TEST(ComputeNormalColour, AnAllZeroLightMatrixGivesTheBackColour)
{
    FGeometryState state = MakeLitState();
    // Without any intensity only the back colour counts, whatever the normal: 160 / 16 = 10, 15 /
    // 16 floors to 0, and -16 / 16 = -1 is clamped to 0.
    state.LightMatrix = {};
    state.BackColour = {4080, 160, -16};
    EXPECT_EQ(ComputeNormalColour(state, {0, 0, 4096}), (FRgbCode{255, 10, 0, 0}));
    state.BackColour = {40000, 15, 4096};
    EXPECT_EQ(ComputeNormalColour(state, {123, -4, 99}), (FRgbCode{255, 0, 255, 0}));
}

TEST(ComputeLitColour, ScalesTheColourByTheLight)
{
    const FGeometryState state = MakeLitState();
    EXPECT_EQ(ComputeLitColour(state, {0, 0, 4096}, {100, 200, 50, 0x34}), (FRgbCode{100, 100, 0, 0x34}));
    EXPECT_EQ(ComputeLitColour(state, {0, 0, -4096}, {100, 200, 50, 0x34}), (FRgbCode{0, 0, 0, 0x34}));
    // Light beyond 1.0 brightens, up to 255.
    FGeometryState bright = state;
    // Red reaches a level of 8192 + 4096 = 12288, three times full light, so 100 becomes 300 and
    // is clamped to 255.
    bright.BackColour = {8192, 4096 * 7, 0};
    EXPECT_EQ(ComputeLitColour(bright, {0, 0, 4096}, {100, 200, 50, 0}), (FRgbCode{255, 255, 0, 0}));
    bright.BackColour = {4096, 0, 0};
    EXPECT_EQ(ComputeLitColour(bright, {0, 0, 0}, {100, 200, 50, 7}), (FRgbCode{100, 0, 0, 7}));
}

struct FReferenceSums
{
    std::int64_t S[3];
};

// Returns the sums before the division by 4096, so 1.0 is 4096 * 4096 here; that is why the back
// colour is multiplied by 4096 before it joins the products. The intensities are clamped to
// 0..32767 first, so a light behind the surface takes nothing away.
FReferenceSums ReferenceLightSums(const FGeometryState& state, const FShortVector& n)
{
    Int128 intensity[3];
    for (int k = 0; k < 3; ++k)
    {
        const std::int64_t i = ReferenceRow(state.LightMatrix, k, 0, n.X, n.Y, n.Z);
        intensity[k] = i < 0 ? 0 : (i > 32767 ? 32767 : i);
    }
    FReferenceSums out{};
    for (int c = 0; c < 3; ++c)
    {
        FReferenceAccumulator acc;
        acc.Add(Int128{state.BackColour[static_cast<std::size_t>(c)]} * 4096);
        for (int k = 0; k < 3; ++k)
            acc.Add(Int128{state.ColourMatrix.At(c, k)} * intensity[k]);
        out.S[c] = static_cast<std::int64_t>(acc.Value);
    }
    return out;
}

TEST(ComputeLightColourSums, MatchA128BitReference)
{
    for (int i = 0; i < 30000; ++i)
    {
        FGeometryState state;
        state.LightMatrix = RandomTransform();
        state.ColourMatrix = RandomTransform();
        // Back colours of every size: those near the 32-bit ends push the sums past 44 bits.
        for (auto& b : state.BackColour)
            b = i % 2 == 0 ? RandomInt(0, 65520) : RandomInt(INT32_MIN, INT32_MAX);
        const FShortVector n = RandomShortVector();
        const FReferenceSums expected = ReferenceLightSums(state, n);
        const std::array<std::int64_t, 3> sums = ComputeLightColourSums(state, n);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(sums[static_cast<std::size_t>(c)], expected.S[c]) << i;

        const FRgbCode colour{static_cast<std::uint8_t>(RandomInt(0, 255)),
                              static_cast<std::uint8_t>(RandomInt(0, 255)),
                              static_cast<std::uint8_t>(RandomInt(0, 255)), static_cast<std::uint8_t>(i)};
        const std::uint8_t in[3] = {colour.R, colour.G, colour.B};
        std::uint8_t normal[3], lit[3];
        for (int c = 0; c < 3; ++c)
        {
            // FloorDivide rounds negative sums down instead of towards zero. The level is clamped
            // to 0..32767 before it multiplies the input colour, while the plain colour is clamped
            // only after its division by 16.
            const std::int64_t level = FloorDivide(expected.S[c], 4096);
            normal[c] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(FloorDivide(level, 16), 0, 255));
            const std::int64_t j = std::clamp<std::int64_t>(level, 0, 32767);
            lit[c] =
                static_cast<std::uint8_t>(std::clamp<std::int64_t>(FloorDivide(in[c] * j, 4096), 0, 255));
        }
        ASSERT_EQ(ComputeNormalColour(state, n), (FRgbCode{normal[0], normal[1], normal[2], 0}));
        ASSERT_EQ(ComputeLitColour(state, n, colour), (FRgbCode{lit[0], lit[1], lit[2], colour.Code}));
    }
}

TEST(ComputeLightColourSums, BackColoursNearTheEndsOfTheRangeMatchTheReference)
{
    // Three full lights add about 3 * 32767 * 32767 / 4096 = 786384 to the back colour. That is
    // less than 1 << 20, so the first three edges stay inside the 32-bit range and the last two
    // can leave it.
    const std::int32_t edges[] = {INT32_MAX - (1 << 20) - 1, INT32_MAX - (1 << 20), INT32_MAX - (1 << 20) + 1,
                                  INT32_MAX - 100000, INT32_MAX};
    for (std::int32_t edge : edges)
        for (int sign = 0; sign < 2; ++sign)
            for (std::int16_t c : {std::int16_t{-32768}, std::int16_t{32767}})
            {
                FGeometryState state;
                state.LightMatrix.Matrix.fill(32767);
                state.ColourMatrix.Matrix.fill(c);
                // Mirrors the edge to the negative end; INT32_MAX becomes INT32_MIN without an
                // overflow on the way.
                const std::int32_t back = sign == 0 ? edge : -edge - 1;
                state.BackColour = {back, back, back};
                const FShortVector n{32767, 32767, 32767};
                const FReferenceSums expected = ReferenceLightSums(state, n);
                const std::array<std::int64_t, 3> sums = ComputeLightColourSums(state, n);
                for (std::size_t k = 0; k < 3; ++k)
                    ASSERT_EQ(sums[k], expected.S[k]) << back << " " << c;
            }
}

TEST(ComputeLightColourSums, IntensitiesSaturateAt32767)
{
    FGeometryState state;
    state.LightMatrix.Matrix = {32767, 32767, 32767, 0, 0, 0, 0, 0, 0};
    state.ColourMatrix.At(0, 0) = 1;
    // The row sum is 786384 after the division by 4096 and is cut to 32767 before the colour entry
    // of 1 multiplies it.
    const std::array<std::int64_t, 3> sums = ComputeLightColourSums(state, {32767, 32767, 32767});
    EXPECT_EQ(sums[0], 32767);
    EXPECT_EQ(sums[1], 0);
}

TEST(LightSetup, SetBackColourClearsTheLowFourBits)
{
    FLightSetup setup;
    setup.SetBackColour({0x0FFF, 0x10, 0x7});
    EXPECT_EQ(setup.BackColour, (std::array<std::int32_t, 3>{0x0FF0, 0x10, 0}));
    // 0x8001 becomes 0x8000 and stays positive, so the stored values are not read as signed 16-bit
    // numbers.
    setup.SetBackColour({0xFFFF, 0x8001, 0});
    EXPECT_EQ(setup.BackColour, (std::array<std::int32_t, 3>{65520, 0x8000, 0}));
}

TEST(LightSetup, SetLightStoresTheReversedUnitDirectionAndTheColourColumn)
{
    FLightSetup setup;
    setup.SetLight(0, {0, 0, 100}, {4096, 2048, 1024});
    // The direction has length 5, so the reversed unit vector is (-2457.6, 3276.8, 0) in units of
    // 1 / 4096, cut towards zero. Light i fills row i of the light matrix but column i of the
    // colour matrix, and the unset light 1 stays zero in both.
    setup.SetLight(2, {3, -4, 0}, {-1, 2, 3});
    const FShortVector row0 = NormalizeVectorShort({0, 0, -100});
    const FShortVector row2 = NormalizeVectorShort({-3, 4, 0});
    EXPECT_EQ(row2, (FShortVector{-2457, 3276, 0}));
    EXPECT_EQ(setup.LightMatrix.Matrix,
              (std::array<std::int16_t, 9>{row0.X, row0.Y, row0.Z, 0, 0, 0, row2.X, row2.Y, row2.Z}));
    EXPECT_EQ(setup.ColourMatrix.Matrix, (std::array<std::int16_t, 9>{4096, 0, -1, 2048, 0, 2, 1024, 0, 3}));

    // Indexes outside 0..2 change nothing.
    const FLightSetup before = setup;
    setup.SetLight(3, {1, 1, 1}, {1, 1, 1});
    setup.SetLight(-1, {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(setup.LightMatrix, before.LightMatrix);
    EXPECT_EQ(setup.ColourMatrix, before.ColourMatrix);
}

TEST(LightSetup, LoadIntoGeometryTurnsTheLightsIntoTheModelsFrame)
{
    FLightSetup setup;
    setup.SetLight(0, {0, 0, -4096}, {4096, 4096, 4096});
    setup.SetBackColour({256, 512, 1024});
    setup.LightMatrix.Translation = {1, 2, 3};

    FGeometryState state;
    state.Transform.Translation = {9, 9, 9};
    state.ProjectionDistance = 300;
    const FFixedTransform rotation = MakeRotationX(1024);
    setup.LoadIntoGeometry(state, rotation);
    // The product applies the rotation to a normal first and the lights second, so model normals
    // can be passed in without turning each one.
    EXPECT_EQ(state.LightMatrix, MultiplyMatrix(setup.LightMatrix, rotation));
    EXPECT_EQ(state.LightMatrix.Translation, (FLongVector{1, 2, 3}));
    EXPECT_EQ(state.ColourMatrix, setup.ColourMatrix);
    EXPECT_EQ(state.BackColour, setup.BackColour);
    EXPECT_EQ(state.Transform.Translation, (FLongVector{9, 9, 9}));
    EXPECT_EQ(state.ProjectionDistance, 300);

    // A light shining down -z lights a model normal that the rotation turns onto +z.
    const FShortVector upNormal{0, 4096, 0};
    const FShortVector modelNormal{0, -4096, 0};
    EXPECT_EQ(ApplyMatrix(rotation, upNormal), (FLongVector{0, 0, 4096}));
    EXPECT_EQ(ComputeNormalColour(state, upNormal), (FRgbCode{255, 255, 255, 0}));
    // Facing away, the intensity is 0 and the back colour alone remains: 256 / 16, 512 / 16 and
    // 1024 / 16.
    EXPECT_EQ(ComputeNormalColour(state, modelNormal), (FRgbCode{16, 32, 64, 0}));
}

} // namespace
} // namespace Varnoth
