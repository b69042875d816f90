/*
 * Checks how lists of screen primitives become the vertices and draw calls of a pass, mostly
 * through ExpandScreenDrawRange, with separate tests of AddDrawBatch, ComputeScreenDrawExtent and
 * PackTexelBounds. A test builds primitives with Quad, Triangle, Textured and Blended, puts them
 * in a range view and compares the expansion with values taken from the same primitives. Both
 * Expand overloads use LookUp and the Extent constant, so a change to either alters what several
 * tests expect. The lists behind the views have to live until the expansion is done.
 */
#include "core/graphics/ScreenDrawVertices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

// A quad whose corners differ in every value, so that a vertex shows which corner it came from: corner c
// at (x + 10c, y + 100c), uv (2c, 3c), colour (10 + c, 20 + c, 30 + c).
FScreenPrimitive Quad(float x = 0, float y = 0)
{
    FScreenPrimitive primitive;
    primitive.VertexCount = 4;
    for (std::size_t c = 0; c < 4; ++c)
    {
        FScreenVertex& vertex = primitive.Vertices[c];
        const auto n = static_cast<float>(c);
        // The four corners lie on one line and enclose no area, which does not matter here because
        // nothing is rasterised.
        vertex.X = x + 10 * n;
        vertex.Y = y + 100 * n;
        vertex.U = 2 * n;
        vertex.V = 3 * n;
        vertex.Red = static_cast<std::uint8_t>(10 + c);
        vertex.Green = static_cast<std::uint8_t>(20 + c);
        vertex.Blue = static_cast<std::uint8_t>(30 + c);
    }
    primitive.Shaded = 1;
    // Clip is x, y, width and height, while the expanded vertices carry edges: 4 + 60 and 5 + 70
    // give the 64 and 75 that later tests expect.
    primitive.Clip = {4, 5, 60, 70};
    return primitive;
}

FScreenPrimitive Triangle()
{
    FScreenPrimitive primitive = Quad();
    // Corner 3 keeps its data; the count alone says that it is no longer a vertex.
    primitive.VertexCount = 3;
    return primitive;
}

// The flag decides how the primitive is drawn: 0 gives one opaque draw, 1 gives two draws in
// passes 1 and 2, and 2 gives one blended draw in pass 3. For 1 and 2 the blend mode is pageMode,
// not SemiMode.
FScreenPrimitive Textured(FScreenPrimitive primitive, std::uint8_t semiTransparent = 0,
                          std::uint8_t pageMode = 0)
{
    primitive.Textured = 1;
    primitive.Texture.Page = {128, 256, ColourDepthIndex8, pageMode};
    primitive.Texture.Palette = {32, 480};
    primitive.SemiTransparent = semiTransparent;
    return primitive;
}

// Meant for untextured primitives, whose blend mode is read from SemiMode.
FScreenPrimitive Blended(FScreenPrimitive primitive, std::uint8_t semiMode)
{
    primitive.SemiTransparent = 1;
    primitive.SemiMode = semiMode;
    return primitive;
}

// Texture source 9 stands for a texture missing from the table.
constexpr std::uint16_t MissingSource = 9;
// A slot of -1 makes the expansion drop the primitive, so it leaves neither vertices nor a batch.
// The other textures are expected to get slot 0 and the key encoded from their page and palette.
FScreenDrawTexture LookUp(const FScreenPrimitive& primitive)
{
    if (primitive.Texture.Source == MissingSource)
    {
        return {-1, 0};
    }
    return VramTextureOf(primitive);
}

// Left, top, right and bottom of the target in source units, then the sideways shift of marked
// primitives. All five differ, so that a mixed-up edge shows.
const FScreenDrawExtent Extent{-20, -10, 340, 234, 5};

// EXPECT is used because gtest's fatal assertions can only stand in functions that return void.
// After an error the caller still gets whatever the expansion left in the output.
FScreenDrawExpansion Expand(const FScreenDrawRangeView& range)
{
    FScreenDrawExpansion out;
    const FOptionalError error = ExpandScreenDrawRange(range, Extent, LookUp, out);
    EXPECT_FALSE(error) << error.ErrorText();
    return out;
}

// The view's other fields keep their defaults, which take in the whole list, keep marked
// primitives and give no partners.
FScreenDrawExpansion Expand(std::span<const FScreenPrimitive> primitives)
{
    FScreenDrawRangeView range;
    range.Primitives = primitives;
    return Expand(range);
}

// The expectations use pass 0 for opaque, 1 and 2 for the two draws of a twice-drawn primitive,
// and 3 for blended.
FScreenDrawBatch Batch(std::int32_t first, std::int32_t count, std::int32_t pass, std::uint8_t mode,
                       std::uint8_t mergeable)
{
    return {first, count, pass, mode, mergeable, 0};
}

// A quad counts 6 vertices and a triangle 3, so quad, triangle, quad makes 6 + 3 + 6 = 15 in one
// opaque call. A dropped primitive leaves no gap in the vertices, which is why its neighbours can
// still share a call.
TEST(ScreenDrawVerticesTest, PrimitivesFormTheirDrawCalls)
{
    FScreenPrimitive missing = Textured(Quad());
    missing.Texture.Source = MissingSource;
    FScreenPrimitive marked = Quad();
    marked.Marked = 1;
    // Untextured but with a page blend mode, and textured with a semi-transparency mode: neither is read.
    FScreenPrimitive untexturedOfMode3 = Blended(Quad(), 3);
    untexturedOfMode3.Texture.Page.BlendMode = 1;
    // The page says mode 2 and SemiMode says 0, so the mode in the batch tells which of the two
    // was read.
    FScreenPrimitive wholeOfMode2 = Textured(Quad(), 2, 2);
    wholeOfMode2.SemiMode = 0;

    struct FCase
    {
        const char* Name;
        std::vector<FScreenPrimitive> Primitives;
        bool SkipMarked;
        std::vector<FScreenDrawBatch> Batches;
    };
    // Twice-drawn primitives are not mergeable. If two of them shared calls, both would be drawn
    // in pass 1 before either was drawn in pass 2, and the list order that passes 1, 2, 1, 2 keep
    // would be lost.
    const std::vector<FCase> cases = {
        {"a semi-transparent textured quad is drawn twice",
         {Textured(Quad(), 1, 1)},
         false,
         {Batch(0, 6, 1, 1, 0), Batch(0, 6, 2, 1, 0)}},
        {"two of them four times",
         {Textured(Quad(), 1, 1), Textured(Quad(), 1, 1)},
         false,
         {Batch(0, 6, 1, 1, 0), Batch(0, 6, 2, 1, 0), Batch(6, 6, 1, 1, 0), Batch(6, 6, 2, 1, 0)}},
        {"opaque, blended, opaque",
         {Quad(), Blended(Quad(), 0), Quad()},
         false,
         {Batch(0, 6, 0, 0, 1), Batch(6, 6, 3, 0, 1), Batch(12, 6, 0, 0, 1)}},
        {"an opaque quad and triangle share one call",
         {Quad(), Triangle(), Textured(Quad())},
         false,
         {Batch(0, 15, 0, 0, 1)}},
        {"blended primitives of one mode share one call",
         {Blended(Quad(), 1), Blended(Triangle(), 1)},
         false,
         {Batch(0, 9, 3, 1, 1)}},
        {"blended primitives of two modes do not",
         {Blended(Quad(), 1), Blended(Quad(), 2)},
         false,
         {Batch(0, 6, 3, 1, 1), Batch(6, 6, 3, 2, 1)}},
        {"flag 2 blends once by the texture's mode", {wholeOfMode2}, false, {Batch(0, 6, 3, 2, 1)}},
        {"untextured blends by the primitive's mode", {untexturedOfMode3}, false, {Batch(0, 6, 3, 3, 1)}},
        {"an opaque primitive after a twice-drawn one starts a call",
         {Quad(), Textured(Quad(), 1, 0), Quad()},
         false,
         {Batch(0, 6, 0, 0, 1), Batch(6, 6, 1, 0, 0), Batch(6, 6, 2, 0, 0), Batch(12, 6, 0, 0, 1)}},
        {"a texture missing from the table adds nothing",
         {Quad(), missing, Quad()},
         false,
         {Batch(0, 12, 0, 0, 1)}},
        {"a missing texture between two blended ones",
         {Blended(Quad(), 2), missing, Blended(Quad(), 2)},
         false,
         {Batch(0, 12, 3, 2, 1)}},
        {"marked primitives are drawn", {Quad(), marked, Quad()}, false, {Batch(0, 18, 0, 0, 1)}},
        {"or left out when asked", {Quad(), marked, Quad()}, true, {Batch(0, 12, 0, 0, 1)}},
        {"all left out", {marked, missing}, true, {}},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FScreenDrawRangeView range;
        range.Primitives = test.Primitives;
        range.SkipMarked = test.SkipMarked;
        const FScreenDrawExpansion out = Expand(range);
        EXPECT_EQ(out.Batches, test.Batches);
        // The furthest batch end has to equal the vertex count, so that no batch reads past the
        // vertices and none are left over at the end. It is a maximum and not a sum because a
        // twice-drawn quad has two batches over the same vertices: (0, 6) and (0, 6) end at 6, not
        // 12. Without batches the vertex list has to be empty.
        std::int32_t drawn = 0;
        for (const FScreenDrawBatch& batch : out.Batches)
        {
            drawn = std::max(drawn, batch.FirstVertex + batch.VertexCount);
        }
        EXPECT_EQ(static_cast<std::size_t>(drawn), out.Vertices.size());
    }
}

// Only the last batch can grow. The first two calls touch at 6 and join as 0 to 9; the third
// starts at 12, past that end, and so opens a new batch.
TEST(ScreenDrawVerticesTest, ABatchIsExtendedOnlyWhenItEndsWhereTheNextBegins)
{
    std::vector<FScreenDrawBatch> batches;
    AddDrawBatch(batches, 0, 6, ScreenDrawBlended, 1, true);
    AddDrawBatch(batches, 6, 3, ScreenDrawBlended, 1, true);
    AddDrawBatch(batches, 12, 6, ScreenDrawBlended, 1, true); // a gap
    // This one starts at 18, just where the previous batch ends, so the false flag alone keeps it
    // apart.
    AddDrawBatch(batches, 18, 6, ScreenDrawBlended, 1, false);
    AddDrawBatch(batches, 24, 6, ScreenDrawBlended, 1, true); // after one that is not mergeable
    AddDrawBatch(batches, 30, 6, ScreenDrawOpaque, 1, true);  // another pass
    EXPECT_EQ(batches, (std::vector<FScreenDrawBatch>{Batch(0, 9, 3, 1, 1), Batch(12, 6, 3, 1, 1),
                                                      Batch(18, 6, 3, 1, 0), Batch(24, 6, 3, 1, 1),
                                                      Batch(30, 6, 0, 1, 1)}));
}

// First and End are indices of primitives, with End exclusive. An End past the list is cut to its
// size, and a range that is empty, reversed or wholly past the list gives an empty result, not an
// error.
TEST(ScreenDrawVerticesTest, TheRangeIsClampedToTheList)
{
    const std::vector<FScreenPrimitive> list = {Quad(0), Triangle(), Quad(1000)};
    struct FCase
    {
        std::size_t First, End, Vertices;
        float FirstX;
    };
    // From 1 to 100 leaves the triangle and the last quad, 3 + 6 = 9 vertices. FirstX is not
    // compared when no vertices are expected.
    const FCase cases[] = {
        {0, static_cast<std::size_t>(-1), 15, 0},
        {1, 100, 9, 0},
        {2, 3, 6, 1000},
        {2, 1, 0, 0},
        {5, 10, 0, 0},
        {1, 1, 0, 0},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.First << " to " << test.End);
        FScreenDrawRangeView range;
        range.Primitives = list;
        range.First = test.First;
        range.End = test.End;
        FScreenDrawExpansion out;
        // Stale entries go in first, so the size checks also show that the expansion replaces the
        // output and does not append to it.
        out.Vertices.resize(2);
        out.Batches.resize(2);
        ASSERT_FALSE(ExpandScreenDrawRange(range, Extent, LookUp, out));
        ASSERT_EQ(out.Vertices.size(), test.Vertices);
        EXPECT_EQ(out.Batches.size(), test.Vertices == 0 ? 0u : 1u);
        if (test.Vertices != 0)
        {
            EXPECT_EQ(out.Vertices[0].X, test.FirstX);
        }
    }
    EXPECT_TRUE(Expand(std::span<const FScreenPrimitive>()).Vertices.empty());
}

TEST(ScreenDrawVerticesTest, VerticesFollowTheCornersAndCarryTheTexture)
{
    FScreenPrimitive flat = Textured(Quad());
    flat.Shaded = 0;
    flat.Modulate = 1;
    const std::vector<FScreenPrimitive> list = {flat, Triangle()};
    const FScreenDrawExpansion out = Expand(list);
    ASSERT_EQ(out.Vertices.size(), 9u);

    // A quad becomes the triangles 0, 1, 2 and 1, 3, 2, which share the edge between corners 1 and
    // 2. The last three entries belong to the triangle, so i / 6 is 0 for the quad's vertices and
    // 1 for the triangle's.
    const std::int32_t corners[] = {0, 1, 2, 1, 3, 2, 0, 1, 2};
    const std::uint32_t key = EncodeTextureKey(flat.Texture.Page, flat.Texture.Palette);
    for (std::size_t i = 0; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const FScreenDrawVertex& vertex = out.Vertices[i];
        const FScreenVertex& source = list[i / 6].Vertices[static_cast<std::size_t>(corners[i])];
        EXPECT_EQ(vertex.X, source.X);
        EXPECT_EQ(vertex.Y, source.Y);
        EXPECT_EQ(vertex.U, source.U);
        EXPECT_EQ(vertex.V, source.V);
        // The flat quad takes corner 0's colour everywhere; the triangle is shaded.
        const FScreenVertex& colour = i < 6 ? flat.Vertices[0] : source;
        EXPECT_EQ(vertex.R, colour.Red);
        EXPECT_EQ(vertex.G, colour.Green);
        EXPECT_EQ(vertex.B, colour.Blue);
        EXPECT_EQ(vertex.A, 255.0f);
        EXPECT_EQ(vertex.ClipX0, 4.0f);
        EXPECT_EQ(vertex.ClipY0, 5.0f);
        EXPECT_EQ(vertex.ClipX1, 64.0f);
        EXPECT_EQ(vertex.ClipY1, 75.0f);
        // The slot tells an untextured vertex, not the key, since a lookup may also give key 0, as
        // the one below does.
        EXPECT_EQ(vertex.TextureSlot, i < 6 ? 0 : ScreenDrawUntextured);
        EXPECT_EQ(vertex.TextureKey, i < 6 ? key : 0u);
        EXPECT_EQ(vertex.Modulate, i < 6 ? 1 : 0);
    }

    // The lookup is asked about textured primitives only, and gives their slot and key.
    std::vector<const FScreenPrimitive*> asked;
    // Recording addresses shows that the lookup ran once and was given the list's own element, not
    // a copy.
    const FScreenDrawTextureLookup slotSeven = [&asked](const FScreenPrimitive& primitive)
    {
        asked.push_back(&primitive);
        return FScreenDrawTexture{7, 0};
    };
    FScreenDrawRangeView range;
    range.Primitives = list;
    FScreenDrawExpansion fromTable;
    ASSERT_FALSE(ExpandScreenDrawRange(range, Extent, slotSeven, fromTable));
    EXPECT_EQ(asked, std::vector<const FScreenPrimitive*>{&list[0]});
    EXPECT_EQ(fromTable.Vertices[0].TextureSlot, 7);
    EXPECT_EQ(fromTable.Vertices[0].TextureKey, 0u);
    // Without a lookup no textured primitive is drawn.
    ASSERT_FALSE(ExpandScreenDrawRange(range, Extent, {}, fromTable));
    // The quad drops out and the triangle's three vertices remain.
    EXPECT_EQ(fromTable.Vertices.size(), 3u);
}

// Fraction 1 gives this frame's primitive, 0 gives its partner, and values between them mix
// position, texture coordinates and colour linearly. MatchMap holds, at a primitive's index, the
// index of its partner in OtherPrimitives.
TEST(ScreenDrawVerticesTest, PartnersAreDrawnByTheFraction)
{
    FScreenPrimitive now = Quad(1000, 2000);
    now.Shaded = 0;
    now.Clip = {1, 2, 3, 4};
    FScreenPrimitive before = Quad(3000, 4000);
    for (FScreenVertex& vertex : before.Vertices)
    {
        vertex.U += 40;
        vertex.V += 80;
        vertex.Red = static_cast<std::uint8_t>(vertex.Red + 100);
    }
    before.Clip = {100, 100, 100, 100};
    const std::vector<FScreenPrimitive> list(2, now);
    const std::vector<FScreenPrimitive> other = {Quad(), before};

    const auto first = [&](const std::vector<std::int32_t>& map, float fraction)
    {
        FScreenDrawRangeView range;
        range.Primitives = list;
        range.OtherPrimitives = other;
        range.MatchMap = map;
        range.Fraction = fraction;
        const FScreenDrawExpansion out = Expand(range);
        // A fatal assertion cannot stand in a lambda that returns a value, so a wrong size is
        // reported here and a default vertex returned, which avoids reading past the end. Index 10
        // is entry 4 of the second quad, and entry 4 of 0, 1, 2, 1, 3, 2 is corner 3.
        EXPECT_EQ(out.Vertices.size(), 12u);
        return out.Vertices.size() == 12 ? out.Vertices[10] : FScreenDrawVertex{}; // second quad, corner 3
    };
    const FScreenVertex& p = now.Vertices[3];
    const FScreenVertex& q = before.Vertices[3];

    const FScreenDrawVertex whole = first({1, 1}, 1.0f);
    EXPECT_EQ(whole.X, p.X);
    EXPECT_EQ(whole.Y, p.Y);
    EXPECT_EQ(whole.U, p.U);
    EXPECT_EQ(whole.R, now.Vertices[0].Red);

    // The partner is shaded though this one is not: its own corner's colour.
    const FScreenDrawVertex partner = first({1, 1}, 0.0f);
    EXPECT_EQ(partner.X, q.X);
    EXPECT_EQ(partner.Y, q.Y);
    EXPECT_EQ(partner.U, q.U);
    EXPECT_EQ(partner.V, q.V);
    EXPECT_EQ(partner.R, q.Red);
    EXPECT_EQ(partner.G, q.Green);
    EXPECT_EQ(partner.B, q.Blue);
    EXPECT_EQ(partner.ClipX0, 1.0f); // the clip rectangle is this frame's
    EXPECT_EQ(partner.ClipY1, 6.0f);

    // X is (1030 + 3030) / 2 = 2030 and v is (9 + 89) / 2 = 49. Red mixes the flat 10 of corner 0
    // with the partner's 113 into 61.5, so colours are not rounded to whole steps.
    const FScreenDrawVertex half = first({1, 1}, 0.5f);
    EXPECT_FLOAT_EQ(half.X, (p.X + q.X) / 2);
    EXPECT_FLOAT_EQ(half.V, (p.V + q.V) / 2);
    EXPECT_FLOAT_EQ(half.R, (now.Vertices[0].Red + q.Red) / 2.0f);

    // No partner: -1, an index past the other list, an entry past the map's end.
    for (const std::vector<std::int32_t>& map :
         {std::vector<std::int32_t>{1, -1}, std::vector<std::int32_t>{1, 2}, std::vector<std::int32_t>{1}})
    {
        SCOPED_TRACE(map.size() == 1 ? std::string("short map") : std::to_string(map[1]));
        // At fraction 0 a partner would replace every value, so finding this frame's values shows
        // that none was used.
        const FScreenDrawVertex alone = first(map, 0.0f);
        EXPECT_EQ(alone.X, p.X);
        EXPECT_EQ(alone.U, p.U);
        EXPECT_EQ(alone.R, now.Vertices[0].Red);
    }
}

// The three quads start from the same corners and take six vertices each, from 0, 6 and 12. The
// plain one in the middle shows that the shift is not applied to its neighbours.
TEST(ScreenDrawVerticesTest, MarkedPrimitivesMoveAndUnboundedOnesCoverTheTarget)
{
    FScreenPrimitive marked = Quad(50, 60);
    marked.Marked = 1;
    FScreenPrimitive unbounded = Quad(50, 60);
    unbounded.Unbounded = 1;
    const std::vector<FScreenPrimitive> list = {marked, Quad(50, 60), unbounded};
    const FScreenDrawExpansion out = Expand(list);
    ASSERT_EQ(out.Vertices.size(), 18u);

    const std::size_t quadCorners[] = {0, 1, 2, 1, 3, 2};
    for (std::size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const FScreenVertex& corner = marked.Vertices[quadCorners[i]];
        // The clip rectangle's x edges move along with the corners; if they stayed, part of the
        // moved primitive could be cut off. Corner 0 goes from 50 to 55 and the clip edges from 4
        // and 64 to 9 and 69, while y stays.
        EXPECT_EQ(out.Vertices[i].X, corner.X + Extent.Shift);
        EXPECT_EQ(out.Vertices[i].Y, corner.Y);
        EXPECT_EQ(out.Vertices[i].ClipX0, 4.0f + Extent.Shift);
        EXPECT_EQ(out.Vertices[i].ClipX1, 64.0f + Extent.Shift);
        EXPECT_EQ(out.Vertices[i].ClipY0, 5.0f);
        EXPECT_EQ(out.Vertices[6 + i].X, corner.X);
        EXPECT_EQ(out.Vertices[6 + i].ClipX0, 4.0f);
    }

    // Corners 0 to 3 go to the extent's top left, top right, bottom left and bottom right, listed
    // here in the quad's drawing order.
    const float expected[6][2] = {{Extent.Left, Extent.Top},     {Extent.Right, Extent.Top},
                                  {Extent.Left, Extent.Bottom},  {Extent.Right, Extent.Top},
                                  {Extent.Right, Extent.Bottom}, {Extent.Left, Extent.Bottom}};
    for (std::size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(out.Vertices[12 + i].X, expected[i][0]);
        EXPECT_EQ(out.Vertices[12 + i].Y, expected[i][1]);
        // Positions alone are replaced; the texture coordinates still follow the corners.
        EXPECT_EQ(out.Vertices[12 + i].U, unbounded.Vertices[quadCorners[i]].U);
    }
}

// Target edges are measured from the rectangle's first corner and scaled by source size over
// rectangle size. In the second case 320 units fill 640 pixels, a scale of 1/2: left is -40 / 2 =
// -20, right is (720 - 40) / 2 = 340 and the shift is 10 / 2 = 5.
TEST(ScreenDrawVerticesTest, TheExtentMapsTheTargetIntoSourceUnits)
{
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    struct FCase
    {
        std::int32_t X0, Y0, X1, Y1, Sw, Sh, Tw, Th, XShift;
        FScreenDrawExtent Expected;
    };
    const FCase cases[] = {
        {0, 0, 320, 224, 320, 224, 320, 224, 0, {0, 0, 320, 224, 0}},
        {40, 16, 680, 464, 320, 224, 720, 480, 10, {-20, -8, 340, 232, 5}},
        // A rectangle of width 0, or turned over, counts as 1 wide; likewise its height.
        {10, 4, 10, 4, 320, 224, 100, 8, 2, {-3200, -896, 28800, 896, 640}},
        {10, 0, 5, 224, 320, 224, 100, 224, -1, {-3200, 0, 28800, 224, -320}},
    };
    // With the width raised to 1 the scale is 320, so left is -10 * 320 = -3200 and right is (100
    // - 10) * 320 = 28800. The raised size keeps the division from meeting 0.
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.X0 << "," << test.Y0 << " to " << test.X1 << "," << test.Y1);
        const FScreenDrawExtent extent = ComputeScreenDrawExtent(test.X0, test.Y0, test.X1, test.Y1, test.Sw,
                                                                 test.Sh, test.Tw, test.Th, test.XShift);
        EXPECT_FLOAT_EQ(extent.Left, test.Expected.Left);
        EXPECT_FLOAT_EQ(extent.Top, test.Expected.Top);
        EXPECT_FLOAT_EQ(extent.Right, test.Expected.Right);
        EXPECT_FLOAT_EQ(extent.Bottom, test.Expected.Bottom);
        EXPECT_FLOAT_EQ(extent.Shift, test.Expected.Shift);
    }
    // The widest rectangle does not overflow.
    const FScreenDrawExtent widest = ComputeScreenDrawExtent(Min, Min, Max, Max, 320, 224, 640, 448, Max);
    EXPECT_TRUE(std::isfinite(widest.Left) && std::isfinite(widest.Right) && std::isfinite(widest.Shift));
    // The width is 2^32 - 1, which a signed 32-bit integer cannot hold. Left is 2^31 * 320 / (2^32
    // - 1), about 160.
    EXPECT_NEAR(widest.Left, 160.0f, 0.01f);
}

// The packed value holds, from the lowest byte up, the least u, least v, greatest u and greatest
// v. The greatest ones are inclusive: the coordinate is rounded up and lowered by 1, so 16 gives
// 0x0F and 256 still fits a byte as 0xFF.
TEST(ScreenDrawVerticesTest, TexelBoundsArePackedFromTheStoredOnesOrTheCoordinates)
{
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        float U0, V0, U1, V1; // corners 0 and 3; corners 1 and 2 lie between
        std::uint32_t Expected;
    };
    // In the second case u runs from 0 to 17 - 1 = 16 and v from 1 to 21 - 1 = 20, packed as
    // 0x14100100. Coordinates that do not fit the page give 255, a least u of 255 with a greatest
    // u of 0. Computed bounds cannot otherwise look like that, because the maximum is raised to
    // the minimum.
    const FCase cases[] = {
        {"a whole 16 x 16 window", 0, 0, 16, 16, 0x0F0F0000},
        {"fractions round outwards", 0.5f, 1.5f, 16.5f, 20.25f, 0x14100100},
        {"no width: the maximum raised to the minimum", 10, 10, 10, 10, 0x0A0A0A0A},
        {"the whole page", 0, 0, 256, 256, 0xFFFF0000},
        {"below 0", -0.5f, 0, 16, 16, 255},
        {"v below 0", 0, -1, 16, 16, 255},
        {"past 256", 0, 0, 256.5f, 16, 255},
        {"v past 256", 0, 0, 16, 300, 255},
        {"not a number", 0, NaN, 16, 16, 255},
    };
    for (const FCase& test : cases)
    {
        SCOPED_TRACE(test.Name);
        FScreenPrimitive quad = Quad();
        quad.Vertices[0].U = quad.Vertices[2].U = test.U0;
        quad.Vertices[1].U = quad.Vertices[3].U = test.U1;
        quad.Vertices[0].V = quad.Vertices[1].V = test.V0;
        quad.Vertices[2].V = quad.Vertices[3].V = test.V1;
        EXPECT_EQ(PackTexelBounds(quad), test.Expected);
    }

    FScreenPrimitive stored = Quad();
    // Computed bounds would give 255 for this coordinate, so the result shows that stored bounds
    // are taken without looking at the corners.
    stored.Vertices[0].U = -5;
    stored.TexelBounds = {1, 2, 3, 4};
    stored.HasTexelBounds = 1;
    EXPECT_EQ(PackTexelBounds(stored), 0x04030201u);

    // A triangle's fourth corner is not one of its vertices.
    FScreenPrimitive triangle = Triangle();
    // 400 is past 256 and would turn the result into 255 if this corner were read.
    triangle.Vertices[3].U = 400;
    EXPECT_EQ(PackTexelBounds(triangle), 0x05030000u); // u 0 to 4, v 0 to 6
    // Vertices of an untextured primitive carry the bounds too. The temporary list lives to the
    // end of the full expression, long enough for the span over it.
    EXPECT_EQ(Expand(std::vector<FScreenPrimitive>{triangle}).Vertices[0].TexelBounds, 0x05030000u);
}

// The list needs 6 + 6 + 3 = 15 vertices. The limit is inclusive, so 14 refuses it and 15 takes
// it, and a refusal also empties the output so that stale batches cannot be drawn.
TEST(ScreenDrawVerticesTest, ATooLongListIsRefusedBeforeAnythingIsDrawn)
{
    const std::vector<FScreenPrimitive> list = {Quad(), Quad(), Triangle()};
    FScreenDrawRangeView range;
    range.Primitives = list;
    FScreenDrawExpansion out;
    out.Vertices.resize(1);
    out.Batches.resize(1);

    const FOptionalError refused = ExpandScreenDrawRange(range, Extent, LookUp, out, 14);
    EXPECT_EQ(refused.ErrorText(), "the screen draw list needs 15 vertices, more than the 14 a pass takes");
    EXPECT_TRUE(out.Vertices.empty());
    EXPECT_TRUE(out.Batches.empty());

    ASSERT_FALSE(ExpandScreenDrawRange(range, Extent, LookUp, out, 15));
    EXPECT_EQ(out.Vertices.size(), 15u);
    // The count is of the range, not the list.
    range.End = 2;
    // The first two quads need exactly the 12 allowed.
    EXPECT_FALSE(ExpandScreenDrawRange(range, Extent, LookUp, out, 12));
}

} // namespace
} // namespace Varnoth
