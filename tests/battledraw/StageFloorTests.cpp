#include "core/battledraw/StageFloor.h"

#include "tests/support/battledraw/StageFloorBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace Varnoth
{
namespace
{

using Test::FStageFloorBuilder;
using Test::MakeGridFloor;

// A strip of squares of side 100 along +x: triangle 2k is the lower-left half of square k, 2k + 1 the
// upper-right half, and each triangle's neighbours are the triangles before and after it in the chain.
constexpr std::int16_t Side = 100;
FStageFloor MakeStrip(std::int32_t squares)
{
    return MakeGridFloor(squares, 1, Side).Build();
}
// A point well inside triangle 2k (k < squares) of the strip.
FShortVector InLowerHalf(std::int32_t square)
{
    return {static_cast<std::int16_t>(square * Side + 10), 0, 10};
}

bool AllMarksClear(const FStageFloor& floor)
{
    return std::all_of(floor.Marks().begin(), floor.Marks().end(), [](std::uint8_t m) { return m == 0; });
}

TEST(StageFloorTests, FloorWithoutTrianglesAnswersNothingAndDropsItsVertices)
{
    FStageFloor floor;
    EXPECT_TRUE(floor.Assign({{0, 0, 0}, {0, 0, 100}, {100, 0, 0}}, {}));
    EXPECT_TRUE(floor.Vertices().empty());
    EXPECT_TRUE(floor.Marks().empty());

    FShortVector point{10, 77, 10};
    EXPECT_EQ(floor.Locate(point, 0, 4), (FFloorLocation{-1, true}));
    EXPECT_EQ(floor.FindTriangle(point), -1);
    EXPECT_EQ(floor.FindFrom(point, 0), -1);
    EXPECT_EQ(floor.Walk(point, 0, 4), -1);
    EXPECT_FALSE(floor.Contains(0, point));
    EXPECT_EQ(floor.PlaceOnTriangle(point, 0), -1);
    EXPECT_EQ(point.Y, 77);
    EXPECT_EQ(floor.Generation(), 1);
}

TEST(StageFloorTests, AssignRefusesCornersAndNeighboursOutsideTheLists)
{
    struct FCase
    {
        const char* Name;
        std::array<std::int16_t, 3> Vertices;
        std::array<std::int16_t, 3> Neighbours;
        bool Accepted;
    };
    // Two triangles over three vertices; the second one's records vary.
    const FCase cases[] = {
        {"sound", {0, 1, 2}, {0, -1, -1}, true},
        {"corner past the vertices", {0, 1, 3}, {-1, -1, -1}, false},
        {"negative corner", {-1, 1, 2}, {-1, -1, -1}, false},
        {"neighbour past the triangles", {0, 1, 2}, {-1, 2, -1}, false},
        {"neighbour below -1, none as -1 is", {0, 1, 2}, {-1, -1, -2}, true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageFloorBuilder builder;
        builder.AddVertex(0, 0, 0);
        builder.AddVertex(0, 0, 100);
        builder.AddVertex(100, 0, 0);
        builder.AddTriangle(0, 1, 2);
        builder.Triangles.push_back({c.Vertices, c.Neighbours, 5, 0});

        FStageFloor floor = MakeStrip(2);
        floor.Locate(InLowerHalf(0), 0, 4); // leaves marks and a later generation behind
        EXPECT_EQ(floor.Assign(builder.Vertices, builder.Triangles), c.Accepted);
        EXPECT_EQ(floor.Generation(), 1);
        EXPECT_EQ(floor.Triangles().size(), c.Accepted ? 2u : 0u);
        EXPECT_EQ(floor.Vertices().size(), c.Accepted ? 3u : 0u);
        EXPECT_EQ(floor.Marks().size(), floor.Triangles().size());
        EXPECT_TRUE(AllMarksClear(floor));
        EXPECT_EQ(floor.FindTriangle({10, 0, 10}), c.Accepted ? 0 : -1);
    }
}

TEST(StageFloorTests, ContainsTakesEdgesAsSixteenBitDifferences)
{
    struct FCase
    {
        const char* Name;
        FFloorVertex A, B, C;
        FShortVector Point;
        bool Inside;
    };
    const FCase cases[] = {
        {"interior", {0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {20, 0, 30}, true},
        {"on the long edge", {0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {50, 0, 50}, true},
        {"on a corner", {0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {100, 0, 0}, true},
        {"just past the long edge", {0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {50, 0, 51}, false},
        {"behind the first edge", {0, 0, 0}, {0, 0, 100}, {100, 0, 0}, {-1, 0, 10}, false},
        {"y plays no part", {0, 500, 0}, {0, -500, 100}, {100, 9, 0}, {20, -3000, 30}, true},
        {"the other winding holds nothing", {0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {20, 0, 30}, false},
        // Spans of 32,767: products near 2^30 with small differences.
        {"far corner of a wide triangle",
         {-16384, 0, -16384},
         {-16384, 0, 16383},
         {16383, 0, -16384},
         {16000, 0, -16380},
         true},
        {"on a wide triangle's long edge",
         {-16384, 0, -16384},
         {-16384, 0, 16383},
         {16383, 0, -16384},
         {0, 0, -1},
         true},
        {"just past a wide triangle's long edge",
         {-16384, 0, -16384},
         {-16384, 0, 16383},
         {16383, 0, -16384},
         {0, 0, 0},
         false},
        // Spans of 40,000 wrap to -25,536: the middle of the triangle is outside, and a point far outside
        // it is inside.
        {"wrapped spans lose the middle",
         {-20000, 0, -20000},
         {-20000, 0, 20000},
         {20000, 0, -20000},
         {-100, 0, -100},
         false},
        {"wrapped spans gain a far point",
         {-20000, 0, -20000},
         {-20000, 0, 20000},
         {20000, 0, -20000},
         {-21000, 0, 30000},
         true},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageFloorBuilder builder;
        builder.Vertices = {c.A, c.B, c.C};
        builder.AddTriangle(0, 1, 2);
        const FStageFloor floor = builder.Build();
        EXPECT_EQ(floor.Contains(0, c.Point), c.Inside);
        EXPECT_EQ(floor.FindTriangle(c.Point), c.Inside ? 0 : -1);
        EXPECT_FALSE(floor.Contains(1, c.Point));
        EXPECT_FALSE(floor.Contains(-1, c.Point));
    }
}

TEST(StageFloorTests, PointOnASharedEdgeGoesToTheTriangleTestedFirst)
{
    // The diagonal of square 0 is shared by triangles 0 and 1.
    const FShortVector onDiagonal{50, 0, 50};
    FStageFloor floor = MakeStrip(2);
    ASSERT_TRUE(floor.Contains(0, onDiagonal));
    ASSERT_TRUE(floor.Contains(1, onDiagonal));
    EXPECT_EQ(floor.FindTriangle(onDiagonal), 0);
    EXPECT_EQ(floor.Locate(onDiagonal, 1, 4).Triangle, 1);
    EXPECT_EQ(floor.Locate(onDiagonal, 0, 4).Triangle, 0);
    EXPECT_EQ(floor.FindFrom(onDiagonal, 1), 1);
    // From triangle 2 the chain runs back through 1 (its first neighbour) before 0.
    EXPECT_EQ(floor.Locate(onDiagonal, 2, 4).Triangle, 1);
    EXPECT_EQ(floor.FindFrom(onDiagonal, 3), 1);
}

TEST(StageFloorTests, WalkGoesDepthFirstThroughNeighboursInOrder)
{
    // Triangles 1, 2 and 3 cover the point; 0 and 4 lie elsewhere. Neighbours are set by hand.
    struct FCase
    {
        const char* Name;
        std::array<std::int16_t, 3> StartNeighbours;
        std::array<std::int16_t, 3> FourNeighbours;
        std::int32_t Depth;
        std::int32_t Found;
    };
    const FCase cases[] = {
        {"first neighbour", {1, 2, -1}, {-1, -1, -1}, 1, 1},
        {"order decides", {2, 1, -1}, {-1, -1, -1}, 1, 2},
        {"a gap is skipped", {-1, -1, 3}, {-1, -1, -1}, 1, 3},
        {"deep in the first branch before the second", {4, 2, -1}, {3, -1, -1}, 2, 3},
        {"the first branch too shallow", {4, 2, -1}, {3, -1, -1}, 1, 2},
        {"nothing within reach", {4, -1, -1}, {3, -1, -1}, 1, -1},
        {"no depth: the start only", {1, 2, 3}, {-1, -1, -1}, 0, -1},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageFloorBuilder builder;
        builder.AddVertex(0, 0, 0);
        builder.AddVertex(0, 0, 100);
        builder.AddVertex(100, 0, 0);
        builder.AddVertex(1000, 0, 1000);
        builder.AddVertex(1000, 0, 1100);
        builder.AddVertex(1100, 0, 1000);
        builder.AddTriangle(3, 4, 5);
        builder.AddTriangle(0, 1, 2);
        builder.AddTriangle(0, 1, 2);
        builder.AddTriangle(0, 1, 2);
        builder.AddTriangle(3, 4, 5);
        builder.Triangles[0].Neighbours = c.StartNeighbours;
        builder.Triangles[4].Neighbours = c.FourNeighbours;
        FStageFloor floor = builder.Build();
        EXPECT_EQ(floor.Locate({10, 0, 10}, 0, c.Depth).Triangle, c.Found);
        FStageFloor fresh = builder.Build();
        EXPECT_EQ(fresh.Walk({10, 0, 10}, 0, c.Depth), c.Found);
    }
}

TEST(StageFloorTests, LocateReachesAsManyTrianglesAwayAsItHasTries)
{
    struct FCase
    {
        std::int32_t Start;
        std::int32_t Square;
        std::int32_t Tries;
        std::int32_t Found;
    };
    // The strip's chain: triangle 2k is 2k steps from triangle 0.
    const FCase cases[] = {
        {0, 1, 2, 2}, {0, 1, 1, -1}, {0, 2, 4, 4}, {0, 2, 3, -1}, {5, 1, 3, 2}, {5, 1, 2, -1}, {2, 2, 5, 4},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.Start << " to square " << c.Square << " in " << c.Tries);
        FStageFloor floor = MakeStrip(3);
        EXPECT_EQ(floor.Locate(InLowerHalf(c.Square), c.Start, c.Tries), (FFloorLocation{c.Found, true}));
        EXPECT_EQ(floor.Generation(), 2);
        // FindFrom reaches 4 deep and falls back to the scan.
        EXPECT_EQ(floor.FindFrom(InLowerHalf(c.Square), c.Start), 2 * c.Square);
    }
}

TEST(StageFloorTests, FindFromWalksFourDeepBeforeItScans)
{
    // A strip of four squares whose triangle 0 is stretched over the whole strip: the scan always answers
    // 0, so only the walk from the far end (triangle 7, triangle t lying 7 - t steps away) answers more.
    FStageFloorBuilder builder = MakeGridFloor(4, 1, Side);
    builder.Triangles[0].Vertices = {builder.AddVertex(-1000, 0, -1000), builder.AddVertex(-1000, 0, 3000),
                                     builder.AddVertex(3000, 0, -1000)};
    FStageFloor floor = builder.Build();
    const FShortVector inTriangle3{2 * Side - 10, 0, Side - 10}; // 4 steps from 7
    const FShortVector inTriangle2 = InLowerHalf(1);             // 5 steps from 7
    ASSERT_EQ(floor.FindTriangle(inTriangle3), 0);
    EXPECT_EQ(floor.FindFrom(inTriangle3, 7), 3);
    EXPECT_EQ(floor.FindFrom(inTriangle2, 7), 0);
}

TEST(StageFloorTests, MarkedTriangleIsPassedThroughButNotTestedAgain)
{
    FStageFloor floor = MakeStrip(2);
    // Within one generation: the first walk marks triangles 0 and 1.
    EXPECT_EQ(floor.Walk(InLowerHalf(1), 0, 1), -1);
    EXPECT_EQ(floor.Walk(InLowerHalf(0), 0, 3), -1);
    EXPECT_EQ(floor.Walk(InLowerHalf(1), 0, 2), -1); // 2 was marked by the second walk

    FStageFloor other = MakeStrip(2);
    EXPECT_EQ(other.Walk(InLowerHalf(0), 1, 0), -1);
    EXPECT_EQ(other.Walk(InLowerHalf(1), 0, 2), 2); // through marked 1 to unmarked 2
    EXPECT_EQ(other.Generation(), 1);
    // This Locate still walks in generation 1, past the marks the walks left (-1), then moves on; the
    // next search tests them again.
    EXPECT_EQ(other.Locate(InLowerHalf(0), 3, 3).Triangle, -1);
    EXPECT_EQ(other.Locate(InLowerHalf(0), 1, 1).Triangle, 0);
}

TEST(StageFloorTests, UnanswerableLocateKeepsTheGeneration)
{
    struct FCase
    {
        std::int32_t Start;
        std::int32_t Tries;
        std::uint8_t Generation;
    };
    // The strip has 4 triangles; a negative start walks nowhere but still ends its generation.
    const FCase cases[] = {{4, 4, 1}, {40, 4, 1}, {0, 0, 1}, {0, -3, 1}, {-1, 4, 2}, {-1, 0, 1}};
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.Start << " tries " << c.Tries);
        FStageFloor floor = MakeStrip(2);
        EXPECT_EQ(floor.Locate(InLowerHalf(0), c.Start, c.Tries), (FFloorLocation{-1, true}));
        EXPECT_EQ(floor.Generation(), c.Generation);
        EXPECT_TRUE(AllMarksClear(floor));
    }
    FStageFloor floor = MakeStrip(2);
    EXPECT_EQ(floor.FindFrom(InLowerHalf(1), 4), 2); // the scan, no generation
    EXPECT_EQ(floor.Generation(), 1);
    EXPECT_EQ(floor.FindFrom(InLowerHalf(1), -1), 2);
    EXPECT_EQ(floor.Generation(), 2);
}

TEST(StageFloorTests, TwoHundredFiftyFifthSearchWrapsTheGenerationAndClearsMarks)
{
    // Two triangles that are not neighbours: searches from triangle 1 never mark triangle 0.
    FStageFloorBuilder builder;
    builder.AddVertex(0, 0, 0);
    builder.AddVertex(0, 0, 100);
    builder.AddVertex(100, 0, 0);
    builder.AddVertex(1000, 0, 1000);
    builder.AddVertex(1000, 0, 1100);
    builder.AddVertex(1100, 0, 1000);
    builder.AddTriangle(0, 1, 2);
    builder.AddTriangle(3, 4, 5);
    FStageFloor floor = builder.Build();
    const FShortVector inFirst{10, 0, 10};

    EXPECT_EQ(floor.Locate(inFirst, 0, 4).Triangle, 0); // marks triangle 0 with generation 1
    for (int search = 2; search <= 254; ++search)
        floor.Locate(inFirst, 1, 4);
    EXPECT_EQ(floor.Generation(), 255);
    EXPECT_EQ(floor.Marks()[0], 1);
    EXPECT_EQ(floor.Marks()[1], 254);

    EXPECT_EQ(floor.FindFrom({1010, 0, 1010}, 1), 1); // the 255th search
    EXPECT_EQ(floor.Generation(), 1);
    EXPECT_TRUE(AllMarksClear(floor));
    // Without the clearing, triangle 0 would still carry this generation's mark and be skipped.
    EXPECT_EQ(floor.Locate(inFirst, 0, 4), (FFloorLocation{0, true}));
    EXPECT_EQ(floor.Generation(), 2);
}

TEST(StageFloorTests, PlaceOnTriangleSetsTheHeightOfThePlane)
{
    struct FCase
    {
        const char* Name;
        FFloorVertex A, B, C;
        FShortVector Point;
        std::int16_t Y;
    };
    // Slopes of one in three. Where the quotient is negative ("rising along x", "outside the triangle")
    // -10 / 3 truncates to -3 where flooring would give -4.
    const FCase cases[] = {
        {"flat", {0, 40, 0}, {0, 40, 300}, {300, 40, 0}, {120, 9, 70}, 40},
        {"falling along x", {0, 50, 0}, {0, 50, 300}, {300, -50, 0}, {10, 0, 30}, 47},
        {"falling along x, further", {0, 50, 0}, {0, 50, 300}, {300, -50, 0}, {20, 0, 200}, 44},
        {"the other winding", {0, 50, 0}, {300, -50, 0}, {0, 50, 300}, {10, 0, 30}, 47},
        {"rising along x", {0, 50, 0}, {0, 50, 300}, {300, 150, 0}, {10, 0, 30}, 53},
        {"falling along z", {0, 50, 0}, {0, -50, 300}, {300, 50, 0}, {30, 0, 10}, 47},
        {"outside the triangle, on its plane", {0, 50, 0}, {0, 50, 300}, {300, -50, 0}, {-10, 0, 30}, 53},
        {"kept to 16 bits", {0, 32600, 0}, {0, 32600, 300}, {300, 32700, 0}, {1000, 0, 30}, -32603},
        {"vertical", {0, 0, 0}, {100, 0, 0}, {0, -100, 0}, {30, 77, 0}, 0},
        {"degenerate", {5, 60, 5}, {5, 60, 5}, {5, 60, 5}, {30, 77, 0}, 0},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FStageFloorBuilder builder;
        builder.Vertices = {c.A, c.B, c.C};
        builder.AddTriangle(0, 1, 2, 0xA5);
        const FStageFloor floor = builder.Build();
        FShortVector point = c.Point;
        EXPECT_EQ(floor.PlaceOnTriangle(point, 0), 0xA5);
        EXPECT_EQ(point, (FShortVector{c.Point.X, c.Y, c.Point.Z}));
        for (std::int32_t outside : {-1, 1})
        {
            FShortVector untouched = c.Point;
            EXPECT_EQ(floor.PlaceOnTriangle(untouched, outside), -1);
            EXPECT_EQ(untouched, c.Point);
        }
    }
}

TEST(StageFloorTests, DiscRecordsAreLittleEndianAndRoundTrip)
{
    FStageFloorBuilder grid = MakeGridFloor(2, 1, Side, -300);
    grid.Triangles[3].Spare = 0x7E;
    const FBytes vertexBytes = Varnoth::Test::WriteFloorVertexRecords(grid.Vertices);
    const FBytes triangleBytes = Varnoth::Test::WriteFloorTriangleRecords(grid.Triangles);
    ASSERT_EQ(vertexBytes.size(), 6u * 6);
    ASSERT_EQ(triangleBytes.size(), 4u * 14);
    // Vertex 1 at (100, -300, 0); triangle 1: corners 3, 4, 1, neighbours -1, 2, 0, attribute 1.
    EXPECT_EQ(FBytes(vertexBytes.begin() + 6, vertexBytes.begin() + 12), (FBytes{100, 0, 0xD4, 0xFE, 0, 0}));
    EXPECT_EQ(FBytes(triangleBytes.begin() + 14, triangleBytes.begin() + 28),
              (FBytes{3, 0, 4, 0, 1, 0, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0}));

    FBytes withTail = triangleBytes;
    withTail.resize(withTail.size() + 13, 0x55);
    EXPECT_EQ(Varnoth::Test::ParseFloorVertexRecords(vertexBytes), grid.Vertices);
    EXPECT_EQ(Varnoth::Test::ParseFloorTriangleRecords(withTail), grid.Triangles);
}

} // namespace
} // namespace Varnoth
