// The span forms (RotateTranslateSpan, ProjectToScreenSpan, ComputeLitColourSpan) against the single-vertex
// forms that document the coprocessor's rule: every field and flag of every vertex, over the geometry
// benchmark's scene and over seeded random states and vertices that reach the extremes (16-bit limits,
// zero and negative depths, translations and offsets that overflow or saturate), in spans of lengths that
// leave every kind of partial block.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometrySpanLanes.h"
#include "core/graphics/GeometryState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace Varnoth
{
namespace
{

using FRandom = std::mt19937_64;

// Draws one value from lo to hi, both ends included, so lo must not exceed hi and both must fit in
// 32 bits. The bounds are 64-bit so that callers can pass expressions such as a table size less
// one without a cast.
std::int32_t Between(FRandom& random, std::int64_t lo, std::int64_t hi)
{
    return static_cast<std::int32_t>(std::uniform_int_distribution<std::int64_t>(lo, hi)(random));
}

// A 16-bit value that is often one of the edges.
std::int16_t EdgyShort(FRandom& random)
{
    // The limits of 16 bits with their inner neighbours, the values around zero, and plus and
    // minus 4,096, which is 1.0 in a 4.12 matrix.
    static constexpr std::int16_t Edges[] = {INT16_MIN, INT16_MIN + 1, -4096,         -1,       0,
                                             1,         4096,          INT16_MAX - 1, INT16_MAX};
    // One draw in four picks from the nine edges, so a given edge turns up at least once in 36
    // draws on average. The other draws cover the whole range evenly.
    if (Between(random, 0, 3) == 0)
        return Edges[Between(random, 0, std::size(Edges) - 1)];
    return static_cast<std::int16_t>(Between(random, INT16_MIN, INT16_MAX));
}

// A 32-bit value from one of several ranges: small, model sized, near the quiet limit, near the 32-bit
// limits, or anywhere.
std::int32_t EdgyLong(FRandom& random)
{
    // Cases 0 to 3 take a sixth of the draws each. The numbers 4 and 5 both fall to the default,
    // so a third of the values come from the full range.
    switch (Between(random, 0, 5))
    {
    case 0:
        return Between(random, -64, 64);
    case 1:
        return Between(random, -40000, 40000);
    case 2:
        // The magnitude runs from 2,145,386,495 to 2,146,959,359, so it lands on both sides of
        // INT32_MAX - 2^20, the value that the extremes test below also straddles.
        return (Between(random, 0, 1) != 0 ? 1 : -1) *
               Between(random, INT32_MAX - (1 << 21), INT32_MAX - (1 << 19));
    case 3:
        // One of the last 101 values at either end of the range, where adding even a small rotated
        // coordinate can pass the limit.
        return Between(random, 0, 1) != 0 ? Between(random, INT32_MAX - 100, INT32_MAX)
                                          : Between(random, INT32_MIN, INT32_MIN + 100);
    default:
        return Between(random, INT32_MIN, INT32_MAX);
    }
}

FShortVector EdgyVector(FRandom& random)
{
    // Braces evaluate their items from left to right, so X, Y and Z take their draws in that
    // order. Function arguments would leave the order to the compiler, and with it the sequence
    // that a seed gives.
    return {EdgyShort(random), EdgyShort(random), EdgyShort(random)};
}

// A matrix either of rotation size (entries within +-4,096, as models use) or of any 16-bit entries.
std::array<std::int16_t, 9> RandomMatrix(FRandom& random)
{
    std::array<std::int16_t, 9> m{};
    // One coin decides for the whole matrix. Tossed per entry, it would almost never give a matrix
    // whose nine entries all have rotation size.
    const bool small = Between(random, 0, 1) != 0;
    for (auto& entry : m)
        entry = small ? static_cast<std::int16_t>(Between(random, -4096, 4096)) : EdgyShort(random);
    return m;
}

// Builds a state field by field, with ordinary and extreme values chosen separately for most
// fields, so that an extreme in one often meets ordinary values in the others. The order of the
// draws is part of the seeded sequence: moving or adding one changes the states and vertices drawn
// after it.
FGeometryState RandomState(FRandom& random)
{
    FGeometryState state;
    state.Transform.Matrix = RandomMatrix(random);
    state.Transform.Translation = {EdgyLong(random), EdgyLong(random), EdgyLong(random)};
    if (Between(random, 0, 1) != 0) // a camera-like depth, so that many points fall in front of the eye
        state.Transform.Translation.Z = Between(random, 0, 40000);
    // The ordinary choice is a whole pixel position in the upper 16 bits: 160 becomes 10,485,760.
    // The other choice may lie near the 32-bit limits, where adding a projected coordinate can
    // overflow.
    state.ScreenOffsetX = Between(random, 0, 1) != 0 ? Between(random, 0, 320) << 16 : EdgyLong(random);
    state.ScreenOffsetY = Between(random, 0, 1) != 0 ? Between(random, 0, 240) << 16 : EdgyLong(random);
    // Zero, one, some ordinary distances, and the largest signed and unsigned 16-bit values. The
    // last has its top bit set, so it would turn negative if it were read as signed.
    static constexpr std::uint16_t Distances[] = {0, 1, 256, 512, 1024, 0x7FFF, 0xFFFF};
    state.ProjectionDistance = Between(random, 0, 2) == 0
                                   ? Distances[Between(random, 0, std::size(Distances) - 1)]
                                   : static_cast<std::uint16_t>(Between(random, 0, 0xFFFF));
    state.DepthCueA = EdgyShort(random);
    state.DepthCueB = EdgyLong(random);
    state.LightMatrix.Matrix = RandomMatrix(random);
    state.ColourMatrix.Matrix = RandomMatrix(random);
    // Drawn per channel, so that one state can hold an ordinary red beside a blue close to the
    // 32-bit limit.
    for (auto& back : state.BackColour)
        back = Between(random, 0, 2) == 0 ? EdgyLong(random) : Between(random, 0, 8192);
    return state;
}

// Vertices mixing the edges with points of model size.
std::vector<FShortVector> RandomVertices(FRandom& random, std::size_t count)
{
    std::vector<FShortVector> vertices(count);
    for (auto& v : vertices)
    {
        // The choice is made per vertex, not per list, so extreme and ordinary points stand side
        // by side in one block and a lane that overflows has quiet neighbours. A count of zero
        // gives an empty list.
        if (Between(random, 0, 1) != 0)
            v = EdgyVector(random);
        else
            v = {static_cast<std::int16_t>(Between(random, -2000, 2000)),
                 static_cast<std::int16_t>(Between(random, -2000, 2000)),
                 static_cast<std::int16_t>(Between(random, -2000, 2000))};
    }
    return vertices;
}

// Runs the three span forms (the SSE2 build, the AVX2 build where the processor has AVX2, or the public
// forms) over vertices (also taken as normals) into outputs one entry longer than the input, and checks
// every entry against the single forms and the extra entry untouched.
enum class ESpanBuild
{
    Public,
    Sse2,
    // Pass this only after Detail::HasAvx2Lanes() has answered true, because a processor without
    // AVX2 stops on such instructions.
    Avx2,
};

// The assertion inside the loop returns from this function alone, so a caller that loops must ask
// HasFatalFailure() before it goes on.
void ExpectSpansMatchSingle(const FGeometryState& state, const std::vector<FShortVector>& vertices,
                            const FRgbCode& colour, ESpanBuild build)
{
    const std::size_t n = vertices.size();
    // The outputs start out filled with these values. An entry that a span form skips therefore
    // shows up as a mismatch, and a write past the end shows up in the guard entry.
    const FProjectedVertex projectedSentinel{-7, 7, 77, -77, 0xDEADBEEF, {1, 2, 3}};
    const FLongVector longSentinel{-9, 9, -99};
    const FRgbCode colourSentinel{1, 2, 3, 4};

    // Each output has one entry more than there are vertices, so the span forms must stop at the
    // length of the input. With no vertices the guard entry is all there is, and the loop below
    // does not run.
    std::vector<FProjectedVertex> projected(n + 1, projectedSentinel);
    std::vector<FLongVector> placed(n + 1, longSentinel);
    std::vector<std::uint32_t> flags(n + 1, 0xA5A5A5A5u);
    std::vector<FRgbCode> lit(n + 1, colourSentinel);
    if (build == ESpanBuild::Public)
    {
        ProjectToScreenSpan(state, vertices, projected);
        RotateTranslateSpan(state.Transform, vertices, placed, flags);
        ComputeLitColourSpan(state, vertices, colour, lit);
    }
    else
    {
        const auto lanes = build == ESpanBuild::Avx2 ? Detail::ESpanLanes::Avx2 : Detail::ESpanLanes::Sse2;
        Detail::ProjectToScreenSpan(lanes, state, vertices, projected);
        Detail::RotateTranslateSpan(lanes, state.Transform, vertices, placed, flags);
        Detail::ComputeLitColourSpan(lanes, state, vertices, colour, lit);
    }

    for (std::size_t i = 0; i < n; ++i)
    {
        const FProjectedVertex single = ProjectToScreen(state, vertices[i]);
        // Cleared for each vertex, so that no bit of the vertex before can reach the comparison.
        std::uint32_t singleFlags = 0;
        const FLongVector singlePlaced = RotateTranslate(state.Transform, vertices[i], &singleFlags);
        const FRgbCode singleLit = ComputeLitColour(state, vertices[i], colour);
        // All four results go into one condition so that a single message can show them together.
        // Some compared fields, such as the placed position, are not printed, so the printed pairs
        // can agree although the check failed.
        const bool same = projected[i] == single && placed[i] == singlePlaced && flags[i] == singleFlags &&
                          lit[i] == singleLit;
        // Stops at the first bad vertex, since a broken lane could otherwise report thousands.
        // Pairs read span form first, single form second. The flags are in hexadecimal, and the
        // int casts keep 8-bit colours from being printed as characters.
        ASSERT_TRUE(same) << "vertex " << i << " of " << n << " (" << vertices[i].X << ", " << vertices[i].Y
                          << ", " << vertices[i].Z << "): screen " << projected[i].ScreenX << "/"
                          << single.ScreenX << ", " << projected[i].ScreenY << "/" << single.ScreenY
                          << ", depth " << projected[i].Depth << "/" << single.Depth << ", cue "
                          << projected[i].DepthCueFactor << "/" << single.DepthCueFactor << ", flags "
                          << std::hex << projected[i].Flags << "/" << single.Flags << ", placed flags "
                          << flags[i] << "/" << singleFlags << std::dec << ", lit " << int{lit[i].R} << ","
                          << int{lit[i].G} << "," << int{lit[i].B} << "/" << int{singleLit.R} << ","
                          << int{singleLit.G} << "," << int{singleLit.B};
    }
    EXPECT_EQ(projected[n], projectedSentinel);
    EXPECT_EQ(placed[n], longSentinel);
    EXPECT_EQ(flags[n], 0xA5A5A5A5u);
    EXPECT_EQ(lit[n], colourSentinel);
}

// Every build this processor can run.
std::vector<ESpanBuild> Builds()
{
    // SSE2 needs no question to the processor, as it belongs to the base instruction set of
    // x86-64.
    std::vector<ESpanBuild> builds = {ESpanBuild::Public, ESpanBuild::Sse2};
    if (Detail::HasAvx2Lanes())
        builds.push_back(ESpanBuild::Avx2);
    return builds;
}

// Repeats the comparison for each build on the same input and stops at the first build that fails.
void ExpectSpansMatchSingle(const FGeometryState& state, const std::vector<FShortVector>& vertices,
                            const FRgbCode& colour)
{
    for (const ESpanBuild build : Builds())
    {
        // The number in the trace is the enumerator's value: 0 for the public forms, 1 for SSE2
        // and 2 for AVX2.
        SCOPED_TRACE(testing::Message() << "build " << static_cast<int>(build));
        ExpectSpansMatchSingle(state, vertices, colour, build);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(GeometrySpans, MatchSingleFormsOverTheBenchmarkScene)
{
    // The geometry benchmark's scene, built the same way.
    std::mt19937 random(7);
    // The order of the draws makes the scene: three for a vertex, then three for its normal, 4,096
    // times over. Drawing all vertices first would give other points from the same seed.
    std::uniform_int_distribution<int> coordinate(-1500, 1500);
    std::vector<FShortVector> vertices;
    std::vector<FShortVector> normals;
    for (int i = 0; i < 4096; ++i)
    {
        vertices.push_back({static_cast<std::int16_t>(coordinate(random)),
                            static_cast<std::int16_t>(coordinate(random)),
                            static_cast<std::int16_t>(coordinate(random))});
        normals.push_back(NormalizeVectorShort({coordinate(random), coordinate(random), coordinate(random)}));
    }
    FFixedTransform model = MakeRotationMatrixYxz({100, 700, -300});
    model.Translation = {200, -100, 300};
    FGeometryState geometry;
    geometry.Transform = MakeRotationMatrixXyz({-200, 150, 0});
    // A vertex lies at most about 2,598 from the model's origin (1,500 times the root of 3), and
    // the model's own translation adds about 374. With 6,000 added, depths stay between roughly
    // 3,000 and 9,000, in front of the eye and inside the cue range of 1,000 to 12,000.
    geometry.Transform.Translation = {0, 0, 6000};
    geometry.ScreenOffsetX = 160 << 16;
    geometry.ScreenOffsetY = 112 << 16;
    geometry.ProjectionDistance = 512;
    SetDepthCueRange(geometry, 1000, 12000, 512);
    FLightSetup lights;
    lights.SetLight(0, {1000, -3000, 2000}, {3000, 2800, 2400});
    lights.SetBackColour({1024, 1024, 1280});
    // Comes after the light and the back colour are set, since it carries the setup as it stands
    // at this moment into the state.
    lights.LoadIntoGeometry(geometry, model);

    std::vector<FLongVector> world(vertices.size());
    std::vector<std::uint32_t> worldFlags(vertices.size());
    RotateTranslateSpan(model, vertices, world, worldFlags);
    std::vector<FShortVector> placed;
    // The projection takes 16-bit vertices, so the 32-bit world positions are narrowed. In this
    // scene they stay within about 3,000 of zero, so nothing is clamped.
    for (const FLongVector& w : world)
        placed.push_back({Saturate16(w.X), Saturate16(w.Y), Saturate16(w.Z)});
    std::vector<FProjectedVertex> projected(vertices.size());
    ProjectToScreenSpan(geometry, placed, projected);
    std::vector<FRgbCode> lit(vertices.size());
    const FRgbCode colour{200, 160, 120, 0x34};
    ComputeLitColourSpan(geometry, normals, colour, lit);
    // Checks the public forms along the path a renderer would take: model to world, world to
    // screen, and lighting from real normals.
    for (std::size_t i = 0; i < vertices.size(); ++i)
    {
        std::uint32_t flags = 0;
        ASSERT_EQ(world[i], RotateTranslate(model, vertices[i], &flags)) << i;
        ASSERT_EQ(worldFlags[i], flags) << i;
        ASSERT_EQ(projected[i], ProjectToScreen(geometry, placed[i])) << i;
        ASSERT_EQ(lit[i], ComputeLitColour(geometry, normals[i], colour)) << i;
    }
    // Runs the same state through each build as well. Here the placed points also stand in for
    // normals.
    ExpectSpansMatchSingle(geometry, placed, colour);
}

TEST(GeometrySpans, MatchSingleFormsOverRandomStatesAndVertices)
{
    FRandom random(0x5BA11);
    // Lengths around the block size and an odd long one, then random lengths.
    std::vector<std::size_t> lengths = {0, 1, 3, 7, 31, 32, 33, 65, 4097};
    // Up to 70 vertices means at most two whole blocks and a rest of six, which keeps 3,000 cases
    // quick while still reaching the possible sizes of a partial block.
    while (lengths.size() < 3000)
        lengths.push_back(static_cast<std::size_t>(Between(random, 0, 70)));
    for (std::size_t c = 0; c < lengths.size(); ++c)
    {
        SCOPED_TRACE(testing::Message() << "case " << c);
        const FGeometryState state = RandomState(random);
        const FRgbCode colour{static_cast<std::uint8_t>(Between(random, 0, 255)),
                              static_cast<std::uint8_t>(Between(random, 0, 255)),
                              static_cast<std::uint8_t>(Between(random, 0, 255)),
                              static_cast<std::uint8_t>(Between(random, 0, 255))};
        // State, colour and vertices all come from the one generator, so a failing case can be
        // reached again only by drawing the cases before it in the same order.
        ExpectSpansMatchSingle(state, RandomVertices(random, lengths[c]), colour);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(GeometrySpans, MatchSingleFormsAtTheExtremes)
{
    // Every combination of the 16-bit edges as vertices, under states that push each sum over its limit.
    std::vector<FShortVector> vertices;
    // Five values on three axes give 125 vertices: three blocks of 32 and a rest of 29.
    for (const std::int16_t x : {INT16_MIN, -1, 0, 1, INT16_MAX})
        for (const std::int16_t y : {INT16_MIN, -1, 0, 1, INT16_MAX})
            for (const std::int16_t z : {INT16_MIN, -1, 0, 1, INT16_MAX})
                vertices.push_back({x, y, z});
    struct FCase
    {
        // Fills all nine entries of the transform, light and colour matrices alike.
        std::int16_t Entry;
        FLongVector Translation;
        std::int32_t Offset;
        std::uint16_t Distance;
        std::int16_t CueA;
        std::int32_t CueB;
        std::int32_t Back;
    };
    // With entries and coordinates of -32,768, one product is 2^30 and a row's three sum to
    // 3,221,225,472, already past 32 bits before the shift by 12. The two rows with 4,096 and a
    // translation near INT32_MAX use 2,146,435,070 and 2,146,435,071, one on either side of
    // INT32_MAX - 2^20.
    const FCase cases[] = {
        {INT16_MIN, {0, 0, 0}, 0, 0xFFFF, INT16_MIN, INT32_MIN, 0},
        {INT16_MAX, {0, 0, 1}, INT32_MAX, 0xFFFF, INT16_MAX, INT32_MAX, INT32_MAX},
        {INT16_MIN, {INT32_MAX, INT32_MIN, INT32_MAX}, INT32_MIN, 1, INT16_MIN, INT32_MAX, INT32_MIN},
        {4096, {INT32_MAX - (1 << 20) - 1, -(INT32_MAX - (1 << 20) - 1), 0}, 160 << 16, 512, -1, 0, 4096},
        {4096, {INT32_MAX - (1 << 20), 0, 100}, 160 << 16, 512, -1, 0, INT32_MAX - (1 << 20)},
        {-4096, {0, 0, 65535}, -(1 << 30), 0, 0, 0, -(INT32_MAX - (1 << 20) - 1)},
        {1, {0, 0, -1}, 0x7FFF0000, 0x8000, 1, -1, 1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "entry " << c.Entry << ", translation " << c.Translation.X);
        FGeometryState state;
        // Equal entries make the rotated part of all three rows the same. With 4,096 a row gives x
        // + y + z, so (1, 1, 1) adds 3 to each translation.
        state.Transform.Matrix.fill(c.Entry);
        state.Transform.Translation = c.Translation;
        state.ScreenOffsetX = c.Offset;
        state.ScreenOffsetY = -c.Offset;
        state.ProjectionDistance = c.Distance;
        state.DepthCueA = c.CueA;
        state.DepthCueB = c.CueB;
        state.LightMatrix.Matrix.fill(c.Entry);
        state.ColourMatrix.Matrix.fill(c.Entry);
        state.BackColour = {c.Back, -c.Back, c.Back / 2};
        ExpectSpansMatchSingle(state, vertices, {255, 128, 1, 0x3C});
        // The second round keeps the lights, offsets and distance but lets each coordinate through
        // by itself. Depth is then z plus the translation, so a translation of zero gives depths
        // of exactly -1, 0 and 1.
        state.Transform = FFixedTransform::Identity();
        state.Transform.Translation = c.Translation;
        ExpectSpansMatchSingle(state, vertices, {255, 255, 255, 0});
    }
}

TEST(GeometrySpans, WriteOnlyAsFarAsTheShorterSpan)
{
    FGeometryState state;
    state.Transform = FFixedTransform::Identity();
    state.Transform.Translation = {0, 0, 1000};
    state.ProjectionDistance = 256;
    // Identical vertices give identical results, so what matters below is which entries were
    // written, not what they hold.
    const std::vector<FShortVector> vertices(40, FShortVector{10, 20, 30});
    const FProjectedVertex sentinel{1, 2, 3, 4, 5, {6, 7, 8}};
    std::vector<FProjectedVertex> out(35, sentinel);
    // 33 entries are one block and one vertex more, so the stop has to hold in the rest after the
    // block. The vector itself has 35, which means a write too far still lands in owned memory,
    // where the sentinel shows it.
    ProjectToScreenSpan(state, vertices, std::span(out).first(33));
    EXPECT_EQ(out[32], ProjectToScreen(state, vertices[32]));
    EXPECT_EQ(out[33], sentinel);

    std::vector<FLongVector> placed(40);
    // The flags span is shorter than the positions. All 40 positions must still be written, while
    // the flags stop after three.
    std::vector<std::uint32_t> flags(5, 0xFFFFFFFFu);
    RotateTranslateSpan(state.Transform, vertices, placed, std::span(flags).first(3));
    EXPECT_EQ(placed[39], RotateTranslate(state.Transform, vertices[39]));
    // Nothing overflows for this small vertex, so the old 0xFFFFFFFF must have been replaced by
    // zero, not merged with it.
    EXPECT_EQ(flags[2], 0u);
    EXPECT_EQ(flags[3], 0xFFFFFFFFu);
    // The flags may be left out altogether.
    RotateTranslateSpan(state.Transform, vertices, placed);

    std::vector<FRgbCode> lit(2, FRgbCode{9, 9, 9, 9});
    // Here the input is the shorter side: one normal and room for two colours, so the second
    // colour must survive.
    ComputeLitColourSpan(state, std::span(vertices).first(1), {100, 100, 100, 7}, lit);
    EXPECT_EQ(lit[0], ComputeLitColour(state, vertices[0], {100, 100, 100, 7}));
    EXPECT_EQ(lit[1], (FRgbCode{9, 9, 9, 9}));
}

} // namespace
} // namespace Varnoth
