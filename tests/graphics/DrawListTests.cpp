// Draw lists: the back-to-front counting sort against a stable-sort oracle, instances and their keys,
// the tail sort with NaN keys, float points, terrain cells and triangles, and the game screen's quads.

#include "core/graphics/DrawList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace Varnoth
{
namespace
{

// Primitives carry an id in their first texel u and v, so that their order can be read back.
std::uint16_t IdOf(const FDrawListPrimitive& p)
{
    // The low byte of the id sits in U and the high byte in V, so id 300 (0x012C) is stored as U
    // 0x2C and V 0x01.
    return static_cast<std::uint16_t>(p.TexelU[0] | (p.TexelV[0] << 8));
}

// Writes just the first texel, so the depth, instance and positions a test has set stay as they
// were. Tagging has to come before the sort, since the id then travels with the primitive.
void Tag(FDrawListPrimitive& p, std::uint16_t id)
{
    p.TexelU[0] = static_cast<std::uint8_t>(id);
    p.TexelV[0] = static_cast<std::uint8_t>(id >> 8);
}

TEST(DrawListTest, FinishPutsLargerDepthsAndLaterPrimitivesFirst)
{
    FDrawList list;
    FDrawListBuilder builder;
    builder.Begin(list);
    // The one 9 comes out first, then the two 5s with the later-added ahead: ids 1, 2, 0.
    const std::uint16_t depths[] = {5, 9, 5};
    for (std::uint16_t i = 0; i < 3; ++i)
        Tag(builder.AddPrimitive(depths[i]), i);
    builder.Finish();
    ASSERT_EQ(list.Primitives.size(), 3u);
    EXPECT_EQ(IdOf(list.Primitives[0]), 1);
    EXPECT_EQ(IdOf(list.Primitives[1]), 2);
    EXPECT_EQ(IdOf(list.Primitives[2]), 0);
    // Finish leaves the builder with no primitives of its own; they are now found in the list
    // alone.
    EXPECT_TRUE(builder.Primitives().empty());
}

TEST(DrawListTest, FinishMatchesAStableSortOracle)
{
    // A fixed seed gives the same depths on each run, so a failure can be repeated.
    std::mt19937 random(17);
    // Range 1 makes all depths equal and so tests nothing but the order of ties; 256 leaves the
    // high byte of the depth zero; 65536 uses both bytes. Counts 0 and 1 are the lists with
    // nothing to sort.
    for (const std::uint32_t range : {1u, 256u, 65536u})
        for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2000}})
        {
            FDrawList list;
            FDrawListBuilder builder;
            builder.Begin(list);
            std::vector<std::pair<std::uint16_t, std::uint16_t>> added; // depth, id
            for (std::size_t i = 0; i < count; ++i)
            {
                const std::uint16_t depth = static_cast<std::uint16_t>(random() % range);
                Tag(builder.AddPrimitive(depth), static_cast<std::uint16_t>(i));
                added.emplace_back(depth, static_cast<std::uint16_t>(i));
            }
            builder.Finish();
            // The console's order: the later-added first among equal depths, so a stable sort of the list
            // reversed, deepest first.
            std::reverse(added.begin(), added.end());
            // The comparison looks at the depth alone. Comparing whole pairs would order ties by
            // id and lose the reversed order of adding that the oracle stands for.
            std::stable_sort(added.begin(), added.end(),
                             [](const auto& a, const auto& b) { return a.first > b.first; });
            // The sizes must agree before the loop below indexes both lists with the same i.
            ASSERT_EQ(list.Primitives.size(), count);
            for (std::size_t i = 0; i < count; ++i)
            {
                ASSERT_EQ(list.Primitives[i].Depth, added[i].first) << range << " " << i;
                ASSERT_EQ(IdOf(list.Primitives[i]), added[i].second) << range << " " << i;
            }
        }
}

TEST(DrawListTest, InstancesAndTheirKeys)
{
    FDrawList list;
    // Four leftover primitives go in before Begin. The count of 2 checked after Finish shows that
    // they don't survive into the new list.
    list.Primitives.resize(4);
    FDrawListBuilder builder;
    builder.Begin(list);
    // A primitive takes the index of the instance added last, and before the first instance there
    // is none to take.
    EXPECT_EQ(builder.AddPrimitive(1).Instance, NoDrawInstance);
    // The key has the group in its top byte and the low 24 bits of the second argument below it:
    // group 2 with 0x12345678 gives 0x02345678, the 0x12 being cut off.
    builder.AddInstance(2, 0x12345678, FFixedTransform::Identity(), {1, 2, 3});
    // The low 24 bits of -1 are 0xFFFFFF, so a negative value fills its own part of the key and
    // does not spill into the group.
    builder.AddInstance(255, -1, FFixedTransform::Identity(), {});
    // Two instances exist by now, and the primitive belongs to the later one, index 1.
    EXPECT_EQ(builder.AddPrimitive(1).Instance, 1);
    FFloatTransform floats;
    floats.Translation = {7, 8, 9};
    // With a float transform given, the flag is set and the transform is kept whole, while
    // Position stays zero: the translation (7, 8, 9) is not copied into it.
    builder.AddInstanceTwoTransforms(1, 5, FFixedTransform::Identity(), floats);
    builder.Finish();
    ASSERT_EQ(list.Instances.size(), 3u);
    EXPECT_EQ(list.Instances[0].Key, 0x02345678u);
    EXPECT_EQ(list.Instances[0].Position, (FFloatVector{1, 2, 3}));
    EXPECT_EQ(list.Instances[0].HasFloatTransform, 0);
    EXPECT_EQ(list.Instances[1].Key, 0xFFFFFFFFu);
    EXPECT_EQ(list.Instances[1].Group(), 255u);
    EXPECT_EQ(list.Instances[2].HasFloatTransform, 1);
    EXPECT_EQ(list.Instances[2].FloatTransform, floats);
    EXPECT_EQ(list.Instances[2].Position, (FFloatVector{}));
    EXPECT_EQ(list.Primitives.size(), 2u);

    // Without primitives the list gets none, and the instances all the same.
    builder.Begin(list);
    builder.AddInstance(0, 1, FFixedTransform::Identity(), {});
    builder.Finish();
    // The two primitives of the previous round are gone, so reusing a list replaces its contents
    // instead of adding to them.
    EXPECT_TRUE(list.Primitives.empty());
    EXPECT_EQ(list.Instances.size(), 1u);

    // Past 65,535 instances a primitive belongs to none.
    builder.Begin(list);
    // These take the indices 0 to 65,535. The primitive after them gets no instance, and neither
    // does the one after a further instance: its index 65,536 cut to 16 bits would be 0 and would
    // name the first instance.
    for (int i = 0; i < 65536; ++i)
        builder.AddInstance(0, i, FFixedTransform::Identity(), {});
    EXPECT_EQ(builder.AddPrimitive(0).Instance, NoDrawInstance);
    builder.AddInstance(0, 0, FFixedTransform::Identity(), {});
    EXPECT_EQ(builder.AddPrimitive(0).Instance, NoDrawInstance);
}

TEST(DrawListTest, BlankPrimitivesHaveTheirDefaults)
{
    FDrawList list;
    // The primitive is added straight to the list, without a builder. It counts as a triangle, yet
    // its fourth colour is filled in too, so that raising VertexCount to 4 does not expose an
    // unset colour.
    const FDrawListPrimitive& p = list.AddBlankPrimitive();
    EXPECT_EQ(p.VertexCount, 3);
    EXPECT_EQ(p.Colours[3], (FRgb{128, 128, 128}));
    EXPECT_EQ(p.Instance, NoDrawInstance);
    EXPECT_EQ(p.Depth, 0);
}

// The tail is ordered by the z of the first position, smallest first, then by instance. NaN
// compares false with everything, so a plain less-than would give the sort an inconsistent order;
// here NaN keys come after all numbers and are ordered by instance among themselves.
TEST(DrawListTest, SortTailPutsNotANumberLast)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round)
    {
        FDrawList list;
        FDrawListBuilder builder;
        builder.Begin(list);
        // Entries before this index must stay where they are, whatever their keys.
        const std::size_t head = 3;
        for (std::size_t i = 0; i < 300; ++i)
        {
            FDrawListPrimitive& p = builder.AddPrimitive(0);
            const std::uint32_t r = random();
            // About a fifth of the keys are NaN and the rest are whole numbers from -3 to 3, so
            // that ties are frequent. For r = 12 the key is 12 % 7 - 3 = 2.
            p.Positions[0][2] = r % 5 == 0 ? nan : static_cast<float>(r % 7) - 3.0f;
            // Overwrites the instance the builder gave with one from 0 to 8, taken from other bits
            // of r, so that equal keys meet with different instances.
            p.Instance = static_cast<std::uint16_t>((r >> 8) % 9);
            Tag(p, static_cast<std::uint16_t>(i));
        }
        builder.SortTail(head);
        const std::vector<FDrawListPrimitive>& sorted = builder.Primitives();
        for (std::size_t i = 0; i < head; ++i)
            EXPECT_EQ(IdOf(sorted[i]), i);
        // Starts one past the head so that both members of each pair lie in the tail; the last
        // head entry need not be in order with the first sorted one.
        for (std::size_t i = head + 1; i < sorted.size(); ++i)
        {
            const float a = sorted[i - 1].Positions[0][2];
            const float b = sorted[i].Positions[0][2];
            // After a NaN the next key must be NaN as well. Checked pair by pair, this proves that
            // no number follows the first NaN. A number followed by NaN is the border between the
            // two runs and needs no check.
            if (std::isnan(a))
            {
                ASSERT_TRUE(std::isnan(b)) << i;
                ASSERT_LE(sorted[i - 1].Instance, sorted[i].Instance) << i;
            }
            else if (!std::isnan(b))
            {
                ASSERT_LE(a, b) << i;
                // Instances have to be in order just where the keys are equal.
                ASSERT_TRUE(a < b || sorted[i - 1].Instance <= sorted[i].Instance) << i;
            }
        }
    }
    FDrawList list;
    FDrawListBuilder builder;
    builder.Begin(list);
    builder.AddPrimitive(0).Positions[0][2] = 2;
    builder.AddPrimitive(0).Positions[0][2] = 1;
    builder.SortTail(5); // beyond the count: nothing
    EXPECT_EQ(builder.Primitives()[0].Positions[0][2], 2);
    // From index 0 the whole list is the tail, and the keys 2, 1 become 1, 2.
    builder.SortTail(0);
    EXPECT_EQ(builder.Primitives()[0].Positions[0][2], 1);
}

TEST(DrawListTest, FloatPointsAndQuadVertices)
{
    FFixedTransform t = MakeRotationZ(1024); // a quarter turn: x to y
    t.Translation = {100, -200, 7};
    // The rotation comes before the translation: (40, 0, 8) turns to (0, 40, 8), and adding (100,
    // -200, 7) gives (100, -160, 15).
    const FFloatVector p = TransformPointToFloat(t, {40, 0, 8});
    EXPECT_FLOAT_EQ(p[0], 100.0f);
    EXPECT_FLOAT_EQ(p[1], -160.0f);
    EXPECT_FLOAT_EQ(p[2], 15.0f);

    FDrawListPrimitive primitive;
    std::array<FProjectedVertex, 4> projected{};
    for (std::int16_t i = 0; i < 4; ++i)
    {
        // Each vertex gets its own screen position, so a swapped or repeated index would show:
        // vertex 3 is at (30, -3).
        projected[static_cast<std::size_t>(i)].ScreenX = static_cast<std::int16_t>(10 * i);
        projected[static_cast<std::size_t>(i)].ScreenY = static_cast<std::int16_t>(-i);
    }
    FillQuadVertices(primitive, FFixedTransform::Identity(),
                     {FShortVector{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 1, 1}}, projected);
    EXPECT_EQ(primitive.VertexCount, 4);
    EXPECT_EQ(primitive.Positions[2], (FFloatVector{7, 8, 9}));
    EXPECT_EQ(primitive.ScreenX[3], 30);
    EXPECT_EQ(primitive.ScreenY[3], -3);
}

TEST(DrawListTest, TerrainCellsAgainstPlanes)
{
    // Planes with the inside on their positive side: x >= 0, x <= 1000 (as -x + ...), z >= 0 and y
    // anything (0, 0, 0 is never negative).
    const std::array<std::array<std::int32_t, 3>, 4> planes{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}}};
    FFixedTransform view = FFixedTransform::Identity();
    struct FCase
    {
        const char* Name;
        std::array<std::array<std::int16_t, 2>, 4> Corners;
        // 1 when no plane has an edge of the cell wholly behind it, 0 when some edge but not the
        // whole cell is behind a plane, -1 when all four corners are behind one. A result of 1
        // therefore does not promise that every corner is inside.
        std::int32_t Result;
    };
    const FCase cases[] = {
        {"inside", {{{10, 10}, {20, 10}, {10, 20}, {20, 20}}}, 1},
        {"behind x = 0", {{{-10, 10}, {-20, 10}, {-10, 20}, {-20, 20}}}, -1},
        {"crossed by x = 0", {{{-10, 10}, {20, 10}, {-10, 20}, {20, 20}}}, 0},
        {"one corner behind: no edge wholly behind", {{{-10, 10}, {20, 10}, {10, 20}, {20, 20}}}, 1},
        {"corners taken as 16-bit values", {{{-32768, 5}, {-32768, 6}, {-32768, 7}, {-32768, 8}}}, -1},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(ClassifyTerrainCell(view, planes, c.Corners), c.Result) << c.Name;
}

// A terrain drawer set up to draw one triangle. Drawer points at this object's own Builder, so a
// copied FTerrain would go on drawing into the original's; each test makes its own in place.
struct FTerrain
{
    FDrawList List;
    FDrawListBuilder Builder;
    FTerrainTriangleDrawer Drawer;
    std::vector<FShortVector> Vertices = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};

    FTerrain()
    {
        Builder.Begin(List);
        Drawer.Builder = &Builder;
        // Far beyond the greatest depth in OnScreen, 3000, so the limit drops nothing unless a
        // case lowers it.
        Drawer.FarLimit = 60000;
        Drawer.WorldToView = FFixedTransform::Identity();
    }

    // A triangle that passes all the tests for dropping. Its depths differ, with the greatest at
    // vertex 1, to show which one is used, and vertex 2 alone has a depth-cue factor.
    static std::array<FProjectedVertex, 3> OnScreen()
    {
        std::array<FProjectedVertex, 3> p{};
        p[0].ScreenX = 10, p[0].ScreenY = 10, p[0].Depth = 1000;
        p[1].ScreenX = 100, p[1].ScreenY = 10, p[1].Depth = 3000;
        p[2].ScreenX = 10, p[2].ScreenY = 100, p[2].Depth = 2000, p[2].DepthCueFactor = 1000;
        return p;
    }

    // Returns the number of primitives in the builder so far, not the number this call added; the
    // two agree for the first triangle of a fresh FTerrain.
    std::size_t Add(const std::array<FProjectedVertex, 3>& projected, std::int32_t attribute = 0,
                    std::array<std::int32_t, 3> indices = {0, 1, 2})
    {
        AddTerrainTriangle(Drawer, attribute, projected, indices, {0x0201, 0x0A10, 0x0305}, Vertices);
        return Builder.Primitives().size();
    }
};

TEST(DrawListTest, TerrainTrianglesThatAreDropped)
{
    struct FCase
    {
        const char* Name;
        std::function<void(std::array<FProjectedVertex, 3>&, FTerrainTriangleDrawer&)> Change;
        std::size_t Added;
    };
    const FCase cases[] = {
        {"on screen", [](auto&, auto&) {}, 1},
        {"every x negative", [](auto& p, auto&) { p[0].ScreenX = p[1].ScreenX = p[2].ScreenX = -5; }, 0},
        {"every x negative without culling",
         [](auto& p, auto& d)
         {
             // All three vertices are left of the screen as in the case above, but NoCull keeps
             // the triangle.
             p[0].ScreenX = p[1].ScreenX = p[2].ScreenX = -5;
             d.NoCull = 1;
         },
         1},
        {"every y at 216 or below", [](auto& p, auto&) { p[0].ScreenY = p[1].ScreenY = p[2].ScreenY = 216; },
         0},
        {"one x on screen", [](auto& p, auto&) { p[0].ScreenX = 400, p[1].ScreenX = 500; }, 1},
        {"at the far limit", [](auto& p, auto& d) { d.FarLimit = p[1].Depth; }, 0},
        {"just before the far limit", [](auto& p, auto& d) { d.FarLimit = p[1].Depth + 1; }, 1},
        {"facing away", [](auto& p, auto&) { std::swap(p[1], p[2]); }, 0},
        {"facing away without culling",
         [](auto& p, auto& d)
         {
             // Swapping two vertices reverses the winding, which is what makes the triangle face
             // away.
             std::swap(p[1], p[2]);
             d.NoCull = 1;
         },
         1},
        {"on a line", [](auto& p, auto&) { p[2].ScreenX = 55, p[2].ScreenY = 10; }, 0},
    };
    for (const FCase& c : cases)
    {
        // A fresh terrain for each case keeps the primitive and triangle counts starting from
        // zero.
        FTerrain terrain;
        std::array<FProjectedVertex, 3> projected = FTerrain::OnScreen();
        c.Change(projected, terrain.Drawer);
        EXPECT_EQ(terrain.Add(projected), c.Added) << c.Name;
        // A dropped triangle must not be counted either.
        EXPECT_EQ(terrain.Drawer.TriangleCount, static_cast<std::int32_t>(c.Added)) << c.Name;
    }
    FTerrain outside;
    // There are three vertices, so 3 is the first index past the end and -1 lies before the start.
    // One bad index drops the whole triangle.
    EXPECT_EQ(outside.Add(FTerrain::OnScreen(), 0, {0, 1, 3}), 0u);
    EXPECT_EQ(outside.Add(FTerrain::OnScreen(), 0, {-1, 1, 2}), 0u);
}

TEST(DrawListTest, ATerrainTrianglesPrimitive)
{
    FTerrain terrain;
    terrain.Drawer.DepthBase = 200;
    terrain.Drawer.WorldToView.Translation = {0, 0, 50};
    ASSERT_EQ(terrain.Add(FTerrain::OnScreen(), (5 << 8) | (1 << 11)), 1u);
    const FDrawListPrimitive& p = terrain.Builder.Primitives()[0];
    // The greatest vertex depth, less the base, in units of 16: 2800 >> 4 = 175.
    EXPECT_EQ(p.Depth, (3000 - 200) >> 4);
    EXPECT_EQ(p.Textured, 1);
    EXPECT_EQ(p.VertexCount, 3);
    EXPECT_EQ(p.FurtherFlags[0], 0);
    EXPECT_EQ(p.Texpage, 152);
    // The factor 1000 gives level 7, and this attribute adds 0x20: row 39, so 39 * 64 + 0x6C00 =
    // 30144.
    EXPECT_EQ(p.Clut, (0x20 + (1000 >> 7)) * 64 + 0x6C00);
    // Vertex 2 is (0, 0, 100), moved into view space by the translation of 50.
    EXPECT_EQ(p.Positions[2], (FFloatVector{0, 0, 150}));
    EXPECT_EQ(p.ScreenX[1], 100);
    // Each packed texel has U in its low byte and V in its high byte: 0x0A10 is U 0x10, V 0x0A.
    // The fourth entry stays zero for a triangle.
    EXPECT_EQ(p.TexelU, (std::array<std::uint8_t, 4>{0x01, 0x10, 0x05, 0}));
    EXPECT_EQ(p.TexelV, (std::array<std::uint8_t, 4>{0x02, 0x0A, 0x03, 0}));
    // Texture coordinates are in texels, not scaled to 0..1.
    EXPECT_FLOAT_EQ(p.TextureCoordinates[1][0], 16.0f);
    // Least U, least V, greatest U, greatest V over the three texels.
    EXPECT_EQ(p.TextureWindow, (std::array<std::uint8_t, 4>{0x01, 0x02, 0x10, 0x0A}));

    // Depths clamp to 0..65,535 below the base, in 64 bits: a base far below does not wrap round.
    struct FCase
    {
        std::int32_t Base;
        std::uint16_t Depth;
    };
    // The clamp comes before the shift, so the largest depth is 65535 >> 4 = 4095. With base
    // -2147483600 the difference is 2147486600, more than 32 signed bits hold.
    const FCase cases[] = {{5000, 0}, {-2147483600, 65535 >> 4}, {2147483647, 0}, {0, 3000 >> 4}};
    for (const FCase& c : cases)
    {
        FTerrain t;
        t.Drawer.DepthBase = c.Base;
        t.Drawer.NoCull = 1;
        ASSERT_EQ(t.Add(FTerrain::OnScreen(), 0x0F00), 1u);
        EXPECT_EQ(t.Builder.Primitives()[0].Depth, c.Depth) << c.Base;
        EXPECT_EQ(t.Builder.Primitives()[0].FurtherFlags[0], 1);
        EXPECT_EQ(t.Builder.Primitives()[0].Texpage, 136);
    }
    // The CLUT row stops at the last depth-cue level.
    std::array<FProjectedVertex, 3> far = FTerrain::OnScreen();
    // 4096 >> 7 is 32, one past the last level, 31.
    far[2].DepthCueFactor = 4096;
    FTerrain last;
    last.Add(far);
    EXPECT_EQ(last.Builder.Primitives()[0].Clut, 31 * 64 + 0x6C00);
}

TEST(DrawListTest, ScreenQuads)
{
    FScreenPrimitive gouraud;
    // Page.X and InterpolationId get values beforehand to show what the initialiser leaves alone
    // and what it resets: the page stays 9, the id returns to 0.
    gouraud.Texture.Page.X = 9;
    gouraud.InterpolationId = 5;
    // The rectangle is left, top, width, height, so the right edge is -4 + 20 = 16 and the bottom
    // 6 + 10 = 16. Corners run top left, top right, bottom left, bottom right.
    InitGouraudQuad(gouraud, {-4, 6, 20, 10},
                    {FRgb{1, 2, 3}, FRgb{4, 5, 6}, FRgb{7, 8, 9}, FRgb{10, 11, 12}});
    const float xs[4] = {-4, 16, -4, 16};
    const float ys[4] = {6, 6, 16, 16};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(gouraud.Vertices[i].X, xs[i]);
        EXPECT_EQ(gouraud.Vertices[i].Y, ys[i]);
        EXPECT_EQ(gouraud.Vertices[i].Red, 1 + 3 * i);
        EXPECT_EQ(gouraud.Vertices[i].Blue, 3 + 3 * i);
        EXPECT_EQ(gouraud.Vertices[i].U, 0);
    }
    EXPECT_EQ(gouraud.VertexCount, 4);
    EXPECT_EQ(gouraud.Shaded, 1);
    EXPECT_EQ(gouraud.Textured, 0);
    EXPECT_EQ(gouraud.Texture.Page.X, 9); // not written
    EXPECT_EQ(gouraud.TexelBounds, (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(gouraud.HasTexelBounds, 0);
    EXPECT_EQ(gouraud.Modulate, 1);
    EXPECT_EQ(gouraud.SemiTransparent, 0);
    EXPECT_EQ(gouraud.SemiMode, 0);
    EXPECT_EQ(gouraud.Clip, VramClipRect);
    EXPECT_EQ(gouraud.Unbounded, 0);
    EXPECT_EQ(gouraud.Marked, 0);
    EXPECT_EQ(gouraud.InterpolationId, 0u);

    FScreenPrimitive textured;
    FScreenTextureAttributes attributes;
    attributes.Source = 1;
    attributes.Page = {768, 256, ColourDepthIndex8, 3};
    attributes.Palette = {16, 496};
    // Texels advance one for one with the screen: 32 wide from U 100 ends at 132, 8 high from V 50
    // ends at 58. One colour serves all four corners, hence Shaded 0.
    InitScreenQuad(textured, 10, 20, 32, 8, attributes, 100, 50, {9, 8, 7});
    EXPECT_EQ(textured.Vertices[0].U, 100);
    EXPECT_EQ(textured.Vertices[1].U, 132);
    EXPECT_EQ(textured.Vertices[1].X, 42);
    EXPECT_EQ(textured.Vertices[2].V, 58);
    EXPECT_EQ(textured.Vertices[3].Green, 8);
    EXPECT_EQ(textured.Shaded, 0);
    EXPECT_EQ(textured.Textured, 1);
    EXPECT_EQ(textured.Texture, attributes);
}

} // namespace
} // namespace Varnoth
