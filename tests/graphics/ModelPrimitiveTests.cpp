// The classification of model primitives over their projected vertices (DrawModelPrimitive): the sort
// depth and zero flag of each sort mode, the off-screen and back-face bits, and bit 24, the 3-D facing
// test with the signed all-beyond-one-edge rule.

#include "core/graphics/GeometryState.h"
#include "core/graphics/Mdl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

constexpr std::uint32_t ZeroDepthFlag = 0x10;
constexpr std::uint32_t BackFaceFlag = 0x08;
constexpr std::uint32_t OffScreenFlag = 0x04;
constexpr std::uint32_t FacingBit = 0x1000000;
constexpr std::int32_t Right = 320;
constexpr std::int32_t Bottom = 239;

constexpr std::uint8_t FlatTriangle = 4; // untextured, 3 vertices
constexpr std::uint8_t ColouredTriangle = 0;
constexpr std::uint8_t FlatQuad = 12; // untextured, 4 vertices

// The field's depth averaging: 0x155 for three depths, 0x100 for four.
FGeometryState AveragingState()
{
    FGeometryState state;
    state.AverageZFactor3 = 0x155;
    state.AverageZFactor4 = 0x100;
    return state;
}

// A vertex on the screen at (x, y) with its depth; its view-space point lies in the plane z = 1,000 under
// its screen point, so that the 3-D facing agrees with the screen winding unless a test sets View.
FProjectedVertex ScreenVertex(std::int16_t x, std::int16_t y, std::uint16_t depth = 1000)
{
    FProjectedVertex v;
    v.ScreenX = x;
    v.ScreenY = y;
    v.Depth = depth;
    v.View = {x - 160, y - 112, 1000};
    return v;
}

FMdlPrimitive PrimitiveOver(std::uint8_t kind)
{
    FMdlPrimitive primitive;
    primitive.Kind = kind;
    primitive.Indices = {0, 1, 2, 3};
    return primitive;
}

// Four corners of a front-facing square in the console's quad order (0-1 the top edge, 2-3 the bottom).
std::vector<FProjectedVertex> Square(std::array<std::uint16_t, 4> depths)
{
    return {ScreenVertex(100, 100, depths[0]), ScreenVertex(140, 100, depths[1]),
            ScreenVertex(100, 140, depths[2]), ScreenVertex(140, 140, depths[3])};
}

TEST(DrawModelPrimitiveTest, SortModesChooseTheDepthAndTheZeroFlag)
{
    struct FCase
    {
        const char* Name;
        std::uint8_t Kind;
        std::int32_t SortMode;
        std::array<std::uint16_t, 4> Depths;
        std::int32_t Shift;
        std::uint32_t Depth;
        bool Zero;
    };
    const std::vector<FCase> cases = {
        // One zero depth at one vertex: the averages are not zero; a triangle's deepest vertex is not
        // either; its nearest is, and a quad is zero in both vertex modes.
        {"triangle, mode 0: (1,200 x 0x155) >> 12 = 99, >> 2",
         FlatTriangle,
         0,
         {0, 400, 800, 0},
         2,
         24,
         false},
        {"triangle, mode 1", FlatTriangle, 1, {0, 400, 800, 0}, 2, 24, false},
        {"triangle, mode 2: 800 >> 4", FlatTriangle, 2, {0, 400, 800, 0}, 2, 50, false},
        {"triangle, mode 3: the nearest is 0", FlatTriangle, 3, {0, 400, 800, 0}, 2, 0, true},
        {"quad, mode 0: (2,400 x 0x100) >> 12 = 150, >> 2", FlatQuad, 0, {0, 400, 800, 1200}, 2, 37, false},
        {"quad, mode 1", FlatQuad, 1, {0, 400, 800, 1200}, 2, 37, false},
        {"quad, mode 2: 1,200 >> 4, zero by its zero vertex", FlatQuad, 2, {0, 400, 800, 1200}, 2, 75, true},
        {"quad, mode 3", FlatQuad, 3, {0, 400, 800, 1200}, 2, 0, true},
        // A triangle's fourth depth is not read.
        {"triangle, mode 2 ignores a fourth depth", FlatTriangle, 2, {16, 400, 800, 60000}, 2, 50, false},
        {"triangle, mode 3 ignores a fourth zero", FlatTriangle, 3, {16, 400, 800, 0}, 2, 1, false},
        // Modes below 0 average as 0 does, modes above 3 take the nearest as 3 does.
        {"mode -1 averages", FlatQuad, -1, {0, 400, 800, 1200}, 2, 37, false},
        {"mode 7 takes the nearest", FlatTriangle, 7, {16, 400, 800, 0}, 2, 1, false},
        // A zero average: zero in mode 0; in mode 1 only for a kind other than 0.
        {"zero average, mode 0, kind 0", ColouredTriangle, 0, {0, 0, 0, 0}, 2, 0, true},
        {"zero average, mode 1, kind 0", ColouredTriangle, 1, {0, 0, 0, 0}, 2, 0, false},
        {"zero average, mode 1, kind 4", FlatTriangle, 1, {0, 0, 0, 0}, 2, 0, true},
        {"an average rounded down to 0 is zero", FlatTriangle, 0, {1, 2, 3, 0}, 2, 0, true},
        {"an average of 1 shifted to 0 is not", FlatTriangle, 0, {4, 4, 5, 0}, 2, 0, false},
        // The deepest values still fit 12 bits with shift 2.
        {"quad at 65,535: 16,383 >> 2", FlatQuad, 0, {65535, 65535, 65535, 65535}, 2, 4095, false},
        {"triangle at 65,535: 16,367 >> 2", FlatTriangle, 0, {65535, 65535, 65535, 0}, 2, 4091, false},
        {"mode 2 at 65,535 >> 4", FlatQuad, 2, {65535, 1, 1, 1}, 2, 4095, false},
        // Another caller's shift.
        {"shift 0", FlatQuad, 0, {0, 400, 800, 1200}, 0, 150, false},
        {"shift 0 in mode 2 still drops 2 bits", FlatQuad, 2, {1, 400, 800, 1200}, 0, 300, false},
    };
    const FGeometryState state = AveragingState();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<FProjectedVertex> vertices = Square(c.Depths);
        const std::uint32_t word =
            DrawModelPrimitive(PrimitiveOver(c.Kind), vertices, c.SortMode, state, c.Shift, Bottom, Right);
        EXPECT_EQ(word & 0xFFFF, c.Depth);
        EXPECT_EQ((word >> 16 & ZeroDepthFlag) != 0, c.Zero);
        // An on-screen front face: no other flag, and bit 24.
        EXPECT_EQ(word >> 16 & (BackFaceFlag | OffScreenFlag), 0u);
        EXPECT_NE(word & FacingBit, 0u);
    }
}

TEST(DrawModelPrimitiveTest, TheScreenEdgesSetTheOffScreenBitAndBit24BySignedEdgeTests)
{
    struct FCase
    {
        const char* Name;
        std::array<std::array<std::int16_t, 2>, 3> Points;
        bool OffScreen;
        bool Facing;
    };
    const std::vector<FCase> cases = {
        {"inside", {{{100, 100}, {140, 100}, {140, 140}}}, false, true},
        // x = -1 is outside (unsigned), but not beyond the left edge with the others right of the screen.
        {"one x at -1, the others at 320 and past", {{{-1, 100}, {330, 100}, {330, 150}}}, true, false},
        {"all x at 320 and past", {{{320, 100}, {360, 100}, {360, 150}}}, true, true},
        {"all x negative", {{{-50, 100}, {-1, 100}, {-1, 150}}}, true, true},
        {"x 319 is inside", {{{319, 100}, {360, 100}, {360, 150}}}, false, true},
        {"all y negative", {{{100, -50}, {140, -50}, {140, -1}}}, true, true},
        // The bottom limit 239: y 239 is outside, 238 inside.
        {"all y at 239 and past", {{{100, 239}, {140, 239}, {140, 300}}}, true, true},
        {"y 238 is inside", {{{100, 238}, {140, 238}, {140, 300}}}, false, true},
        {"one y at -1, the others at 239 and past", {{{100, -1}, {140, 239}, {100, 260}}}, true, false},
        // One vertex inside in x and another inside in y: not off screen, though none is inside in both.
        {"x inside at one vertex, y at another", {{{10, -50}, {400, -50}, {400, 100}}}, false, true},
        // Mixed edges: left and above, but not all beyond one of them.
        {"all left, one also above", {{{-50, -50}, {-10, -50}, {-10, 100}}}, true, true},
        {"all above, one also left", {{{-50, -50}, {10, -50}, {10, -10}}}, true, true},
        // Straddling the screen from left to right: off screen, yet beyond no single edge.
        {"from left of the screen to right of it", {{{-50, 100}, {400, 100}, {400, 150}}}, true, false},
    };
    const FGeometryState state = AveragingState();
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        std::vector<FProjectedVertex> vertices;
        for (const auto& p : c.Points)
            vertices.push_back(ScreenVertex(p[0], p[1]));
        const std::uint32_t word =
            DrawModelPrimitive(PrimitiveOver(FlatTriangle), vertices, 0, state, 2, Bottom, Right);
        EXPECT_EQ((word >> 16 & OffScreenFlag) != 0, c.OffScreen);
        EXPECT_EQ((word & FacingBit) != 0, c.Facing);
    }
}

TEST(DrawModelPrimitiveTest, WindingSetsTheBackFaceBitAndThe3dTestBit24)
{
    struct FCase
    {
        const char* Name;
        std::array<std::array<std::int16_t, 2>, 3> Points;
        std::array<FLongVector, 3> View;
        bool BackFace;
        bool Facing;
    };
    const FLongVector a{-10, -10, 1000}, b{10, -10, 1000}, c{10, 10, 1000};
    const std::vector<FCase> cases = {
        {"front in both", {{{100, 100}, {140, 100}, {140, 140}}}, {a, b, c}, false, true},
        {"reversed on screen, front in view space",
         {{{100, 100}, {140, 140}, {140, 100}}},
         {a, b, c},
         true,
         true},
        {"front on screen, reversed in view space",
         {{{100, 100}, {140, 100}, {140, 140}}},
         {a, c, b},
         false,
         false},
        {"a line on screen: winding 0", {{{100, 100}, {120, 120}, {140, 140}}}, {a, b, c}, true, true},
        {"a point on screen", {{{100, 100}, {100, 100}, {100, 100}}}, {a, b, c}, true, true},
        {"flat in view space: triple product 0",
         {{{100, 100}, {140, 100}, {140, 140}}},
         {FLongVector{0, 0, 0}, b, c},
         false,
         false},
    };
    const FGeometryState state = AveragingState();
    for (const FCase& k : cases)
    {
        SCOPED_TRACE(k.Name);
        std::vector<FProjectedVertex> vertices;
        for (std::size_t i = 0; i < 3; ++i)
        {
            vertices.push_back(ScreenVertex(k.Points[i][0], k.Points[i][1]));
            vertices.back().View = k.View[i];
        }
        const std::uint32_t word =
            DrawModelPrimitive(PrimitiveOver(FlatTriangle), vertices, 0, state, 2, Bottom, Right);
        EXPECT_EQ((word >> 16 & BackFaceFlag) != 0, k.BackFace);
        EXPECT_EQ((word & FacingBit) != 0, k.Facing);
    }
}

TEST(DrawModelPrimitiveTest, TheWordHoldsTheDepthAndTheFlagsAbove)
{
    // A back-facing quad left of the screen with one zero depth in mode 2, deepest 2,000:
    // 2,000 >> 4 = 125, flags 0x10 | 0x08 | 0x04; in view space it faces front and lies beyond the left edge.
    std::vector<FProjectedVertex> vertices = {ScreenVertex(-100, 100, 0), ScreenVertex(-100, 140, 2000),
                                              ScreenVertex(-60, 100, 500), ScreenVertex(-60, 140, 500)};
    const FLongVector views[4] = {{-10, -10, 1000}, {10, -10, 1000}, {-10, 10, 1000}, {10, 10, 1000}};
    for (std::size_t i = 0; i < 4; ++i)
        vertices[i].View = views[i];
    EXPECT_EQ(DrawModelPrimitive(PrimitiveOver(FlatQuad), vertices, 2, AveragingState(), 2, Bottom, Right),
              125u | (0x1Cu << 16) | FacingBit);
}

TEST(DrawModelPrimitiveTest, AnIndexPastTheVerticesReadsAZeroVertex)
{
    // Vertex 2 names index 9 of three vertices: it reads as (0, 0) at depth 0 with a zero view point, so
    // the nearest depth is 0 and the triple product is 0.
    const std::vector<FProjectedVertex> vertices = {ScreenVertex(100, 100, 800), ScreenVertex(140, 100, 800),
                                                    ScreenVertex(140, 140, 800)};
    FMdlPrimitive primitive = PrimitiveOver(FlatTriangle);
    primitive.Indices = {0, 1, 9, 0};
    const std::uint32_t word = DrawModelPrimitive(primitive, vertices, 3, AveragingState(), 2, Bottom, Right);
    EXPECT_EQ(word & 0xFFFF, 0u);
    EXPECT_NE(word >> 16 & ZeroDepthFlag, 0u);
    EXPECT_EQ(word & FacingBit, 0u);
    // Without any vertex every index reads the zero vertex.
    EXPECT_EQ(DrawModelPrimitive(PrimitiveOver(FlatQuad), {}, 0, AveragingState(), 2, Bottom, Right),
              (ZeroDepthFlag | BackFaceFlag) << 16);
}

} // namespace
} // namespace Varnoth
