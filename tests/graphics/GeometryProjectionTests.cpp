/*
 * Checks the path of a vertex to the screen: transform to view space, clamp the depth, divide the
 * projection distance by it through a reciprocal table, then scale, offset and clamp the position
 * and derive a depth cue factor. Each step reports trouble in a flag bit, and bit 31 sums up those
 * that count as errors. Worked values cover single steps, and ReferenceProject repeats the whole
 * path with 128-bit sums for random states. Further tests cover quads, depth cueing, average depth
 * and the two facing tests.
 */
#include "GeometryTestSupport.h"

#include "core/graphics/GeometryFlags.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/GeometryTables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Varnoth
{
namespace
{

using namespace GeometryTest;

constexpr std::uint32_t Bit(int n)
{
    return 1u << n;
}

// The offsets have 16 fraction bits, so the screen centre is (160, 120). The identity matrix makes
// the view position simply the vertex plus the translation.
FGeometryState MakeState(std::uint16_t h, FLongVector translation = {})
{
    FGeometryState state;
    state.Transform = FFixedTransform::Identity();
    state.Transform.Translation = translation;
    state.ScreenOffsetX = 160 << 16;
    state.ScreenOffsetY = 120 << 16;
    state.ProjectionDistance = h;
    return state;
}

TEST(ReciprocalTable, MatchesItsRuleInDoublePrecision)
{
    const auto table = ReciprocalTable();
    for (int i = 0; i < 257; ++i)
    {
        // For i = 1, 262144 / 257 floors to 1020, 1021 / 2 floors to 510, and 510 - 257 = 253. The
        // last entry would come out as -1, so it is held at 0.
        const double half = std::floor((std::floor(262144.0 / (i + 256.0)) + 1.0) / 2.0);
        EXPECT_EQ(table[static_cast<std::size_t>(i)], static_cast<std::uint16_t>(std::max(0.0, half - 257.0)))
            << i;
    }
    EXPECT_EQ(table[0], 255);
    EXPECT_EQ(table[1], 253);
    EXPECT_EQ(table[2], 251);
    EXPECT_EQ(table[256], 0);
}

TEST(PerspectiveQuotient, WorkedValues)
{
    // Q is H / D with 16 fraction bits. The division overflows as soon as H >= 2 * D, giving
    // 0x1FFFF and the flag: 511 / 256 still fits, 512 / 256 does not. A D of 0 therefore overflows
    // even when H is 0.
    const struct
    {
        std::uint16_t H, D;
        std::uint32_t Q;
        bool Overflow;
    } cases[] = {
        {256, 512, 0x8000, false}, {1024, 512, 0x1FFFF, true}, {300, 1000, 19661, false},
        {0, 0, 0x1FFFF, true},     {256, 0, 0x1FFFF, true},    {511, 256, 0x1FF00, false},
        {512, 256, 0x1FFFF, true}, {0, 1, 0, false},           {65535, 65535, 0xFFFF, false},
    };
    for (const auto& c : cases)
    {
        std::uint32_t flags = 0;
        EXPECT_EQ(PerspectiveQuotient(c.H, c.D, flags), c.Q) << c.H << " / " << c.D;
        EXPECT_EQ(flags, c.Overflow ? GeometryFlag::DivideOverflow : 0u) << c.H << " / " << c.D;
    }
}

// The table division differs from an exact one in the low bits, by at most a few units.
TEST(PerspectiveQuotient, StaysWithinThreeUnitsOfTheExactQuotient)
{
    int differing = 0;
    for (std::uint32_t d = 1; d < 65536; ++d)
    {
        for (int k = 0; k < 8; ++k)
        {
            // k == 0 takes the largest H that does not overflow. From d = 32769 on that value no
            // longer fits 16 bits and is skipped.
            const std::uint32_t h = k == 0 ? 2 * d - 1 : static_cast<std::uint32_t>(RandomInt(0, 2 * d - 1));
            if (h > 65535)
                continue;
            std::uint32_t flags = 0;
            const std::int64_t q =
                PerspectiveQuotient(static_cast<std::uint16_t>(h), static_cast<std::uint16_t>(d), flags);
            const std::int64_t exact = std::min<std::int64_t>((std::int64_t{h} << 16) / d, 0x1FFFF);
            ASSERT_EQ(flags, 0u);
            ASSERT_GE(q - exact, -2) << h << " / " << d;
            ASSERT_LE(q - exact, 3) << h << " / " << d;
            differing += q != exact;
        }
    }
    EXPECT_GT(differing, 1000); // the differences are real, and part of the result
}

TEST(ProjectToScreen, AVertexAtTheEyeOverflowsTheDivision)
{
    const FProjectedVertex p = ProjectToScreen(MakeState(256), {0, 0, 0});
    // Depth 0 makes the quotient overflow, yet x and y are 0, so the point still lands on the
    // screen centre. Bit 17 reports the division.
    EXPECT_EQ(p.Depth, 0);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(17));
    EXPECT_EQ(p.ScreenX, 160);
    EXPECT_EQ(p.ScreenY, 120);
}

TEST(ProjectToScreen, WorkedValues)
{
    // H = 256, D = 512: half scale.
    FProjectedVertex p = ProjectToScreen(MakeState(256), {100, -50, 512});
    EXPECT_EQ(p.ScreenX, 160 + 50);
    EXPECT_EQ(p.ScreenY, 120 - 25);
    EXPECT_EQ(p.Depth, 512);
    EXPECT_EQ(p.Flags, 0u);
    EXPECT_EQ(p.View, (FLongVector{100, -50, 512}));

    // H = 300, D = 1,000: Q = 19,661, one more than the exact quotient.
    // (with 19,660 the point would land on 459)
    p = ProjectToScreen(MakeState(300), {1000, 0, 1000});
    EXPECT_EQ(p.ScreenX, 460);
    EXPECT_EQ(p.Flags, 0u);

    // The translation takes part, and the view-space values are kept unsaturated.
    p = ProjectToScreen(MakeState(256, {1000, 2000, 40000}), {-1000, -2000, 0});
    EXPECT_EQ(p.View, (FLongVector{0, 0, 40000}));
    EXPECT_EQ(p.Depth, 40000);
    EXPECT_EQ(p.Flags, Bit(22)); // z beyond 16 bits alone is no error
}

TEST(ProjectToScreen, ScreenPositionsAreClampedToTheDrawingArea)
{
    FProjectedVertex p = ProjectToScreen(MakeState(256), {3000, 0, 200});
    // The quotient is 256 / 200 = 1.28, so x would be 160 + 3840 = 4000. Bit 14 reports a clamped
    // x, bit 13 a clamped y.
    EXPECT_EQ(p.ScreenX, 1023);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(14));
    p = ProjectToScreen(MakeState(256), {-3000, 0, 200});
    EXPECT_EQ(p.ScreenX, -1024);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(14));
    p = ProjectToScreen(MakeState(256), {0, 3000, 200});
    EXPECT_EQ(p.ScreenY, 1023);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(13));

    // A sum past 32 bits sets bit 16 (15 below) besides the clamp.
    FGeometryState state = MakeState(256);
    // The clamp must see the true sum, not a wrapped one: the positions end at 1023 and -1024,
    // each on the side where its sum overflowed.
    state.ScreenOffsetX = INT32_MAX;
    state.ScreenOffsetY = INT32_MIN;
    p = ProjectToScreen(state, {100, -100, 512});
    EXPECT_EQ(p.ScreenX, 1023);
    EXPECT_EQ(p.ScreenY, -1024);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(16) | Bit(15) | Bit(14) | Bit(13));
}

TEST(ProjectToScreen, DepthsOutsideSixteenBitsAreClamped)
{
    FProjectedVertex p = ProjectToScreen(MakeState(256, {0, 0, 70000}), {0, 0, 0});
    EXPECT_EQ(p.Depth, 65535);
    EXPECT_EQ(p.View.Z, 70000);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(22) | Bit(18));
    p = ProjectToScreen(MakeState(256), {0, 0, -5});
    // -5 fits 16 bits, so bit 22 stays clear. Clamping the depth to 0 sets bit 18, and dividing by
    // that 0 sets bit 17.
    EXPECT_EQ(p.Depth, 0);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(18) | Bit(17));
    // x and y enter the screen sums clamped to 16 bits.
    p = ProjectToScreen(MakeState(256, {40000, -40000, 512}), {0, 0, 0});
    EXPECT_EQ(p.View, (FLongVector{40000, -40000, 512}));
    EXPECT_EQ(p.ScreenX, std::min(1023, 160 + ((0x8000 * 32767) >> 16)));
    EXPECT_EQ(p.Flags & (Bit(24) | Bit(23)), Bit(24) | Bit(23));
}

TEST(ProjectToScreen, TheDepthCueFactor)
{
    FGeometryState state = MakeState(256);
    // The factor is (Q * A + B) / 4096. With Q = 32768 the sum is -327680 + 1000000 = 672320,
    // which gives 164.
    state.DepthCueA = -10;
    state.DepthCueB = 1000000;
    FProjectedVertex p = ProjectToScreen(state, {0, 0, 512}); // Q = 0x8000
    EXPECT_EQ(p.DepthCueFactor, (-10 * 0x8000 + 1000000) >> 12);
    EXPECT_EQ(p.Flags, 0u);
    // Clamped at 0 and 4,096; bit 12 alone is no error.
    state.DepthCueA = -100;
    p = ProjectToScreen(state, {0, 0, 512});
    EXPECT_EQ(p.DepthCueFactor, 0);
    EXPECT_EQ(p.Flags, Bit(12));
    state.DepthCueA = 0;
    state.DepthCueB = 5000 << 12;
    p = ProjectToScreen(state, {0, 0, 512});
    EXPECT_EQ(p.DepthCueFactor, 4096);
    EXPECT_EQ(p.Flags, Bit(12));
    state.DepthCueA = 32767;
    state.DepthCueB = INT32_MAX;
    p = ProjectToScreen(state, {0, 0, 512});
    EXPECT_EQ(p.DepthCueFactor, 4096);
    EXPECT_EQ(p.Flags, Bit(31) | Bit(16) | Bit(12));
}

// Every step restated with 128-bit sums; the quotient comes from PerspectiveQuotient, checked on its own.
FProjectedVertex ReferenceProject(const FGeometryState& s, const FShortVector& v)
{
    const std::int32_t t[3] = {s.Transform.Translation.X, s.Transform.Translation.Y,
                               s.Transform.Translation.Z};
    std::int64_t view[3];
    std::uint32_t flags = 0;
    for (int r = 0; r < 3; ++r)
    {
        bool positive = false, negative = false;
        // The translation is multiplied by 4096 to match the scale of the matrix products. For x,
        // y and z in turn, bits 30, 29, 28 report a positive overflow, 27, 26, 25 a negative one,
        // and 24, 23, 22 a value outside 16 bits.
        view[r] = ReferenceRow(s.Transform, r, Int128{t[r]} * 4096, v.X, v.Y, v.Z, &positive, &negative);
        if (positive)
            flags |= Bit(30 - r);
        if (negative)
            flags |= Bit(27 - r);
        if (view[r] < -32768 || view[r] > 32767)
            flags |= Bit(24 - r);
    }
    FProjectedVertex out;
    out.View = {static_cast<std::int32_t>(view[0]), static_cast<std::int32_t>(view[1]),
                static_cast<std::int32_t>(view[2])};
    if (view[2] < 0 || view[2] > 65535)
        flags |= Bit(18);
    out.Depth = static_cast<std::uint16_t>(std::clamp<std::int64_t>(view[2], 0, 65535));
    // flags goes in with the bits gathered so far, so PerspectiveQuotient has to add its own bit
    // without clearing them.
    const Int128 q = PerspectiveQuotient(s.ProjectionDistance, out.Depth, flags);
    // Only records that the sum passed 32 bits. The value goes on at full width, so the later
    // clamps work on the true sum.
    const auto sum = [&](Int128 value)
    {
        if (value > INT32_MAX)
            flags |= Bit(16);
        if (value < INT32_MIN)
            flags |= Bit(15);
        return value;
    };
    const auto screen = [&](Int128 value, int bit)
    {
        const Int128 pixel = FloorDivide(value, 65536);
        if (pixel < -1024 || pixel > 1023)
            flags |= Bit(bit);
        return static_cast<std::int16_t>(pixel < -1024 ? -1024 : (pixel > 1023 ? 1023 : pixel));
    };
    out.ScreenX = screen(sum(q * Clamp16(view[0]) + s.ScreenOffsetX), 14);
    out.ScreenY = screen(sum(q * Clamp16(view[1]) + s.ScreenOffsetY), 13);
    const Int128 factor = FloorDivide(sum(q * s.DepthCueA + s.DepthCueB), 4096);
    if (factor < 0 || factor > 4096)
        flags |= Bit(12);
    out.DepthCueFactor = static_cast<std::int16_t>(factor < 0 ? 0 : (factor > 4096 ? 4096 : factor));
    // The mask holds bits 30 to 23 and 18 to 13. Bits 22 and 12 are left out, so a z beyond 16
    // bits or a clamped depth cue factor does not by itself set the error bit. This has to follow
    // every step that sets a flag.
    if (flags & 0x7F87E000u)
        flags |= Bit(31);
    out.Flags = flags;
    return out;
}

TEST(ProjectToScreen, MatchesA128BitReference)
{
    for (int i = 0; i < 50000; ++i)
    {
        FGeometryState state;
        // Half the cases are scenes of the usual size, half are anything at all.
        const bool usual = i % 2 == 0;
        state.Transform = usual ? RandomTransform(20000) : RandomTransform();
        if (usual)
        {
            for (auto& m : state.Transform.Matrix)
                m = static_cast<std::int16_t>(RandomInt(-4096, 4096));
            state.Transform.Translation.Z = RandomInt(0, 30000);
        }
        state.ScreenOffsetX = usual ? 160 << 16 : RandomInt(INT32_MIN, INT32_MAX);
        state.ScreenOffsetY = usual ? 112 << 16 : RandomInt(INT32_MIN, INT32_MAX);
        state.ProjectionDistance =
            static_cast<std::uint16_t>(usual ? RandomInt(128, 1024) : RandomInt(0, 65535));
        state.DepthCueA = usual ? -4194 : RandomShort();
        state.DepthCueB = usual ? 0x1400000 : RandomInt(INT32_MIN, INT32_MAX);
        const FShortVector v = usual ? FShortVector{static_cast<std::int16_t>(RandomInt(-2000, 2000)),
                                                    static_cast<std::int16_t>(RandomInt(-2000, 2000)),
                                                    static_cast<std::int16_t>(RandomInt(-2000, 2000))}
                                     : RandomShortVector();
        const FProjectedVertex expected = ReferenceProject(state, v);
        ASSERT_EQ(ProjectToScreen(state, v), expected) << i;
    }
}

TEST(BuildQuadPrimitive, ProjectsTheFourVerticesInOrder)
{
    const FGeometryState state = MakeState(256);
    // The second vertex has its x clamped and the third lies behind the eye, and the quad's flags
    // are the OR of all four. The depths are 512, 200, 0 and 1001; a quarter of their sum would be
    // 428, so the order depth of 250 comes from 1001 and not from the average.
    const std::array<FShortVector, 4> vertices = {FShortVector{0, 0, 512}, FShortVector{3000, 0, 200},
                                                  FShortVector{0, 0, -5}, FShortVector{10, 10, 1001}};
    const FProjectedQuad quad = BuildQuadPrimitive(state, vertices);
    std::uint32_t flags = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(quad.Vertices[i], ProjectToScreen(state, vertices[i]));
        flags |= quad.Vertices[i].Flags;
    }
    EXPECT_EQ(quad.Flags, flags);
    EXPECT_EQ(quad.Flags, Bit(31) | Bit(18) | Bit(17) | Bit(14));
    EXPECT_EQ(quad.OrderDepth, 1001u >> 2);
}

TEST(SetDepthCueRange, WorkedValues)
{
    // The results fit A = -(Near * Far / (Far - Near)) * 256 / H and B = (Far * 4096 / (Far -
    // Near)) << 12. For 100 to 1100 with H = 256 that is -110, and 4505.6 cut to 4505. In the
    // wrapping case 20000000000 becomes -1474836480 in 32 bits, and dividing by 100000 and
    // changing the sign gives 14748.
    const struct
    {
        std::int32_t Near, Far, H;
        bool Result;
        std::int16_t A;
        std::int32_t B;
    } cases[] = {
        {100, 1100, 256, true, -110, 4505 << 12},
        {100, 199, 256, true, 7, 9},                    // a range of 99 changes nothing
        {500, 100, 256, true, 7, 9},                    // nor does a reversed one
        {100, 1100, 0, false, 7, 9},                    // a zero projection distance fails
        {10000, 20000, 1, true, -32768, 8192 << 12},    // A saturates
        {100000, 200000, 256, true, 14748, 8192 << 12}, // near . far wraps in 32 bits
        {0, 1 << 20, 256, true, 0, 0},                  // far << 12 wraps to 0
        {-1000, 1000, 100, true, 1280, 2048 << 12},
    };
    for (const auto& c : cases)
    {
        FGeometryState state;
        // Starting at 7 and 9 shows whether a call left A and B alone or wrote 0.
        state.DepthCueA = 7;
        state.DepthCueB = 9;
        EXPECT_EQ(SetDepthCueRange(state, c.Near, c.Far, c.H), c.Result) << c.Near << " " << c.Far;
        EXPECT_EQ(state.DepthCueA, c.A) << c.Near << " " << c.Far;
        EXPECT_EQ(state.DepthCueB, c.B) << c.Near << " " << c.Far;
        // H only enters the calculation; the call does not store it in the state.
        EXPECT_EQ(state.ProjectionDistance, 0);
    }
}

TEST(DepthCueColour, BlendsTowardsTheFarColour)
{
    FGeometryState state;
    state.FarColour = {4080, 0, 0};
    const FRgbCode colours[] = {{0, 0, 0, 0x20}, {10, 200, 100, 0x3C}, {255, 255, 255, 0}};
    for (const FRgbCode& c : colours)
    {
        EXPECT_EQ(DepthCueColour(state, c, 0), c);
        EXPECT_EQ(DepthCueColour(state, c, 4096), (FRgbCode{255, 0, 0, c.Code}));
        EXPECT_EQ(DepthCueColour(state, c, 65536 + 4096), (FRgbCode{255, 0, 0, c.Code})); // low 16 bits
    }
    // The far colour is on a scale 16 times finer, 4080 being 16 * 255. Here 2048 * 4080 / 65536 =
    // 127.5 is floored to 127.
    EXPECT_EQ(DepthCueColour(state, {0, 0, 0, 0}, 2048), (FRgbCode{127, 0, 0, 0}));

    for (int i = 0; i < 20000; ++i)
    {
        state.FarColour = {RandomInt(-70000, 70000), RandomInt(0, 4096), RandomInt(INT32_MIN, INT32_MAX)};
        const FRgbCode c{
            static_cast<std::uint8_t>(RandomInt(0, 255)), static_cast<std::uint8_t>(RandomInt(0, 255)),
            static_cast<std::uint8_t>(RandomInt(0, 255)), static_cast<std::uint8_t>(RandomInt(0, 255))};
        const std::int32_t factor = RandomInt(INT32_MIN, INT32_MAX);
        // The low 16 bits are read as signed, so a factor can be negative and push the colour away
        // from the far colour.
        const std::int64_t f = static_cast<std::int16_t>(factor);
        const auto channel = [f](std::uint8_t v, std::int64_t far)
        {
            // The distance is taken at 16 times the colour's scale and clamped to 16 bits before
            // the factor multiplies it. The division by 65536 then undoes both that 16 and the
            // 4096 of a full factor.
            const std::int64_t towards = std::clamp<std::int64_t>(far - 16 * v, -32768, 32767);
            return static_cast<std::uint8_t>(std::clamp<std::int64_t>(
                v + static_cast<std::int64_t>(FloorDivide(f * towards, 65536)), 0, 255));
        };
        ASSERT_EQ(DepthCueColour(state, c, factor),
                  (FRgbCode{channel(c.R, state.FarColour[0]), channel(c.G, state.FarColour[1]),
                            channel(c.B, state.FarColour[2]), c.Code}));
    }
}

TEST(AverageZ, ScalesTheSumOfTheDepths)
{
    FGeometryState state;
    // 0x155 is 341, just under 4096 / 12, so 36 * 341 = 12276 floors to 2 where an exact twelfth
    // would give 3. 0x100 is exactly a sixteenth: 400 / 16 = 25.
    state.AverageZFactor3 = 0x155;
    state.AverageZFactor4 = 0x100;
    EXPECT_EQ(AverageZ3(state, 12, 12, 12), (36 * 341) >> 12);
    EXPECT_EQ(AverageZ3(state, 12, 12, 12), 2);
    EXPECT_EQ(AverageZ4(state, 100, 100, 100, 100), 25);
    EXPECT_EQ(AverageZ3(state, 65535, 65535, 65535), (3 * 65535 * 0x155) >> 12);
    // 3 * 65535 * 0x7FFF does not fit 32 bits and still has to end at the clamp of 65535. With a
    // factor of -1 the result falls below zero and is held at 0.
    state.AverageZFactor3 = 0x7FFF;
    state.AverageZFactor4 = -1;
    EXPECT_EQ(AverageZ3(state, 65535, 65535, 65535), 65535);
    EXPECT_EQ(AverageZ4(state, 1, 2, 3, 4), 0);
}

TEST(ScreenWinding, TheSignIsTheWinding)
{
    // The value is twice the signed area: 10 * 10 - 0 * 0 = 100. Taking the corners in the other
    // order flips the sign, and points on one line give 0.
    EXPECT_EQ(ScreenWinding(0, 0, 10, 0, 0, 10), 100);
    EXPECT_EQ(ScreenWinding(0, 0, 0, 10, 10, 0), -100);
    EXPECT_EQ(ScreenWinding(0, 0, 5, 5, 10, 10), 0);
    EXPECT_EQ(ScreenWinding(65536, 0, 65546, 0, 65536, 10), 100); // the low 16 bits count
    for (int i = 0; i < 20000; ++i)
    {
        std::int32_t c[6];
        for (auto& v : c)
            v = RandomInt(INT32_MIN, INT32_MAX);
        std::int64_t s[6];
        for (int k = 0; k < 6; ++k)
            s[k] = static_cast<std::int16_t>(c[k]);
        // Differences of 16-bit values reach 65535, so a product can pass 32 bits. The expected
        // result is the low 32 bits of this value, wrapped and not clamped.
        const std::int64_t exact = (s[2] - s[0]) * (s[5] - s[1]) - (s[4] - s[0]) * (s[3] - s[1]);
        ASSERT_EQ(ScreenWinding(c[0], c[1], c[2], c[3], c[4], c[5]),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(exact)));
    }
}

TEST(IsFrontFacing3d, UsesTheViewSpacePoints)
{
    FProjectedVertex a, b, c;
    a.View = {1, 0, 0};
    b.View = {0, 1, 0};
    c.View = {0, 0, 1};
    // The answers follow the sign of a . (b x c): the unit axes give 1, swapping two gives -1, and
    // a repeated point gives 0, which does not count as front facing.
    EXPECT_TRUE(IsFrontFacing3d(a, b, c));
    EXPECT_FALSE(IsFrontFacing3d(a, c, b));
    EXPECT_FALSE(IsFrontFacing3d(a, a, b));
    // Values that would overflow 32-bit products are still right.
    a.View = {INT32_MAX, 0, 0};
    // That triple product is now near 2^93, beyond 64 bits as well, so its sign must not be read
    // from a wrapped value.
    b.View = {0, INT32_MAX, 0};
    c.View = {0, 0, INT32_MAX};
    EXPECT_TRUE(IsFrontFacing3d(a, b, c));
    c.View = {0, 0, INT32_MIN};
    EXPECT_FALSE(IsFrontFacing3d(a, b, c));
}

} // namespace
} // namespace Varnoth
