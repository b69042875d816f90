#include "core/fielddraw/ScenerySeams.h"

#include "tests/support/base/SmallStack.h"
#include "tests/support/fielddraw/SceneryFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace Varnoth
{
namespace
{

namespace Support = Varnoth::Test;
using namespace SeamDetail;

// A model part of flat-colour polygons: triangles (kind 0) of three vertex indices, quads (kind 8) of four
// in the console's order (0-1 then 2-3).
FMdlPart ModelPart(std::vector<FShortVector> vertices,
                   const std::vector<std::vector<std::uint16_t>>& polygons)
{
    FMdlPart part;
    part.Vertices = std::move(vertices);
    for (const std::vector<std::uint16_t>& corners : polygons)
    {
        FMdlPrimitive primitive;
        primitive.Kind = corners.size() == 4 ? 8 : 0;
        std::copy(corners.begin(), corners.end(), primitive.Indices.begin());
        part.Primitives.push_back(primitive);
    }
    part.LightData = 1;
    return part;
}

// One quad over the rectangle's corners (x0, y0), (x1, y0), (x0, y1), (x1, y1) in the plane z = 0: its
// edges run x0 to x1 at y0, x1 from y0 to y1, x1 to x0 at y1 and x0 from y1 to y0.
FMdlPart Rectangle(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1)
{
    return ModelPart({{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}}, {{0, 1, 2, 3}});
}

// A transform of `scale` on the diagonal (4,096 = 1.0) and the translation given.
FFixedTransform Placed(std::int32_t x, std::int32_t y, std::int32_t z, std::int16_t scale = 4096)
{
    FFixedTransform t;
    t.Matrix = {scale, 0, 0, 0, scale, 0, 0, 0, scale};
    t.Translation = {x, y, z};
    return t;
}

// The part appended to the scenery with a model of its own; its index.
std::size_t AddPart(FSceneryModel& model, const FMdlPart& modelPart, const FFixedTransform& transform)
{
    FSceneryPart part;
    part.Transform = transform;
    TResult<std::size_t> index = Support::AppendSceneryPart(model, modelPart, part);
    EXPECT_TRUE(index.HasValue()) << index.ErrorText();
    return index.HasValue() ? *index : 0;
}

std::string Entry(std::uint16_t part, std::uint16_t vertex, std::uint16_t owner, double x, double y, double z)
{
    char text[128];
    std::snprintf(text, sizeof text, "part %u vertex %u follows part %u at (%.3f, %.3f, %.3f)", part, vertex,
                  owner, x + 0.0, y + 0.0, z + 0.0);
    return text;
}

std::vector<std::string> Described(const std::vector<FSeamEntry>& entries)
{
    std::vector<std::string> out;
    for (const FSeamEntry& e : entries)
        out.push_back(Entry(e.Part, e.Vertex, e.Owner, e.X, e.Y, e.Z));
    return out;
}

// Scenery part 0: the square 0-10 in x and y; part 1: the same square, one unit below it (its top edge at y =
// -1) under a translation, so that its top corners (vertices 2 and 3) snap onto part 0's bottom corners.
FSceneryModel SquareOverSquare()
{
    FSceneryModel model;
    AddPart(model, Rectangle(0, 0, 10, 10), Placed(0, 0, 0));
    AddPart(model, Rectangle(-5, -11, 5, -1), Placed(5, 0, 0));
    return model;
}
const std::vector<std::string> SquareOverSquareEntries = {Entry(1, 2, 0, 0, 0, 0), Entry(1, 3, 0, 10, 0, 0)};

TEST(ScenerySeams, FewerThanTwoPartsThatTakePartGetNoEntries)
{
    FSceneryModel none;
    FSceneryModel one;
    AddPart(one, Rectangle(0, 0, 10, 10), Placed(0, 0, 0));
    FSceneryModel alignedMover = SquareOverSquare();
    alignedMover.Parts[1].CameraAligned = 1;
    FSceneryModel alignedTarget = SquareOverSquare();
    alignedTarget.Parts[0].CameraAligned = 1;
    for (const FSceneryModel* model : {&none, &one, &alignedMover, &alignedTarget})
        EXPECT_TRUE(CloseScenerySeams(*model).empty());
    EXPECT_EQ(Described(CloseScenerySeams(SquareOverSquare())), SquareOverSquareEntries);
}

// Scenery part 0 is turned a quarter about z and moved to (100, 200): its model edge from (10, 0) to (10, 10)
// lies in the world from (100, 210) to (90, 210). Scenery part 1's bottom edge runs along it from x0 to x1: a
// corner within 1.5 of one of the edge's ends snaps onto that vertex, one further inside onto the edge;
// either way the entry holds the place in part 0's model coordinates.
TEST(ScenerySeams, SnappedVerticesTakeTheirPlaceInTheOwnersModel)
{
    FFixedTransform turned = Placed(100, 200, 0);
    turned.Matrix = {0, -4096, 0, 4096, 0, 0, 0, 0, 4096};
    struct FCase
    {
        const char* Name;
        std::int16_t X0, X1;
        std::int32_t Lift; // part 1 moved along z
        std::vector<std::string> Expected;
    };
    const FCase cases[] = {
        {"onto the edge", 93, 97, 0, {Entry(1, 0, 0, 10, 7, 0), Entry(1, 1, 0, 10, 3, 0)}},
        {"onto both vertices", 91, 99, 0, {Entry(1, 0, 0, 10, 10, 0), Entry(1, 1, 0, 10, 0, 0)}},
        {"onto the edge and a vertex", 93, 99, 0, {Entry(1, 0, 0, 10, 7, 0), Entry(1, 1, 0, 10, 0, 0)}},
        {"a unit above the edge", 93, 97, 1, {Entry(1, 0, 0, 10, 7, 0), Entry(1, 1, 0, 10, 3, 0)}},
        {"two units above the edge", 93, 97, 2, {}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        AddPart(model, Rectangle(0, 0, 10, 10), turned);
        AddPart(model, Rectangle(c.X0, 210, c.X1, 214), Placed(0, 0, c.Lift));
        EXPECT_EQ(Described(CloseScenerySeams(model)), c.Expected);
    }
}

TEST(ScenerySeams, PartsOfOneTransformThatMeetExactlyGetNoEntries)
{
    struct FCase
    {
        const char* Name;
        FMdlPart Lower;
        FFixedTransform LowerPlace;
        std::vector<std::string> Expected;
    };
    const FCase cases[] = {
        {"the same transform, meeting exactly", Rectangle(0, -10, 10, 0), Placed(0, 0, 0), {}},
        {"another transform, meeting exactly",
         Rectangle(-5, -10, 5, 0),
         Placed(5, 0, 0),
         {Entry(1, 2, 0, 0, 0, 0), Entry(1, 3, 0, 10, 0, 0)}},
        {"the same transform, a unit apart",
         Rectangle(0, -11, 10, -1),
         Placed(0, 0, 0),
         {Entry(1, 2, 0, 0, 0, 0), Entry(1, 3, 0, 10, 0, 0)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        AddPart(model, Rectangle(0, 0, 10, 10), Placed(0, 0, 0));
        AddPart(model, c.Lower, c.LowerPlace);
        EXPECT_EQ(Described(CloseScenerySeams(model)), c.Expected);
    }
}

// The square over the square, beside a third square far away so that two parts always take part: a part
// that turns with the camera, has no polygons, carries vertex-morph data or names a model the scenery
// lacks neither moves nor is moved onto, and a primitive of an unknown kind or with a vertex past its
// model's list has no edges.
TEST(ScenerySeams, PartsLeftOutNeitherMoveNorServeAsTargets)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FSceneryModel&, std::size_t part);
    };
    const FCase cases[] = {
        {"camera-aligned", [](FSceneryModel& m, std::size_t p) { m.Parts[p].CameraAligned = 1; }},
        {"without polygons", [](FSceneryModel& m, std::size_t p) { m.Parts[p].PolygonCount = 0; }},
        {"with vertex-morph data",
         [](FSceneryModel& m, std::size_t p) { m.Models[m.Parts[p].ModelIndex][0].Mime = FMdlMime{}; }},
        {"naming a model the scenery lacks",
         [](FSceneryModel& m, std::size_t p) { m.Parts[p].ModelIndex = 99; }},
        {"naming a model without parts",
         [](FSceneryModel& m, std::size_t p) { m.Models[m.Parts[p].ModelIndex].clear(); }},
        {"of a primitive of an unknown kind",
         [](FSceneryModel& m, std::size_t p) { m.Models[m.Parts[p].ModelIndex][0].Primitives[0].Kind = 17; }},
        {"of a primitive past its vertices", [](FSceneryModel& m, std::size_t p)
         { m.Models[m.Parts[p].ModelIndex][0].Primitives[0].Indices[3] = 4; }},
    };
    for (const FCase& c : cases)
        for (const std::size_t part : {0u, 1u})
        {
            SCOPED_TRACE(std::string(part == 0 ? "target " : "mover ") + c.Name);
            FSceneryModel model = SquareOverSquare();
            AddPart(model, Rectangle(1000, 1000, 1010, 1010), Placed(0, 0, 0));
            ASSERT_EQ(Described(CloseScenerySeams(model)), SquareOverSquareEntries);
            c.Change(model, part);
            EXPECT_TRUE(CloseScenerySeams(model).empty());
        }
}

// Scenery part 1 (at half scale) holds two quads: the lower one's top edge lies a unit below part 0's bottom
// edge and half a unit below its own upper quad's bottom edge. Its corners snap onto part 0, never onto the
// nearer edge of their own part.
TEST(ScenerySeams, EdgesOfOnePartNeverSnapOntoEachOther)
{
    FSceneryModel model;
    AddPart(model,
            ModelPart({{0, 0, 0}, {5, 0, 0}, {0, 10, 0}, {5, 10, 0}, {10, 0, 0}, {10, 10, 0}},
                      {{0, 1, 2, 3}, {1, 4, 3, 5}}),
            Placed(0, 0, 0));
    AddPart(model,
            ModelPart({{0, -22, 0},
                       {20, -22, 0},
                       {0, -2, 0},
                       {20, -2, 0},
                       {0, -1, 0},
                       {20, -1, 0},
                       {0, 6, 0},
                       {20, 6, 0}},
                      {{0, 1, 2, 3}, {4, 5, 6, 7}}),
            Placed(0, 0, 0, 2048));
    EXPECT_EQ(Described(CloseScenerySeams(model)),
              (std::vector<std::string>{Entry(1, 2, 0, 0, 0, 0), Entry(1, 3, 0, 10, 0, 0)}));
}

// Two faces side by side that overlap in the same half-plane (inward normals the same way) stay apart;
// the same face mirrored across part 0's bottom edge snaps.
TEST(ScenerySeams, FacesOnTheSameSideOfAnEdgeDoNotSnap)
{
    FSceneryModel sameSide;
    AddPart(sameSide, Rectangle(0, 0, 10, 10), Placed(0, 0, 0));
    AddPart(sameSide, Rectangle(-100, 1, -90, 11), Placed(100, 0, 0));
    EXPECT_TRUE(CloseScenerySeams(sameSide).empty());
    FSceneryModel mirrored;
    AddPart(mirrored, Rectangle(0, 0, 10, 10), Placed(0, 0, 0));
    AddPart(mirrored, Rectangle(-100, -11, -90, -1), Placed(100, 0, 0));
    EXPECT_EQ(Described(CloseScenerySeams(mirrored)),
              (std::vector<std::string>{Entry(1, 2, 0, 0, 0, 0), Entry(1, 3, 0, 10, 0, 0)}));
}

// Scenery part 1 lies right of part 0 with its left edge on part 0's right edge; the overlap must reach a
// third of the shorter edge and at least one unit.
TEST(ScenerySeams, ShortOverlapsDoNotSnap)
{
    struct FCase
    {
        const char* Name;
        std::int16_t Size; // part 0: the square 0 to Size
        FMdlPart Right;
        FFixedTransform RightPlace;
        std::vector<std::string> Expected;
    };
    const FCase cases[] = {
        // Edges of 10 and 30: 3 is short of a third of 10.
        {"3 along edges of 10 and 30", 10, Rectangle(0, 7, 10, 37), Placed(10, 0, 0), {}},
        {"4 along edges of 10 and 30",
         10,
         Rectangle(0, 6, 10, 36),
         Placed(10, 0, 0),
         {Entry(1, 0, 0, 10, 6, 0)}},
        // Edges of 2: a third is less than one unit, so one unit is needed (part 1 at half scale).
        {"half a unit along edges of 2", 2, Rectangle(0, 3, 4, 7), Placed(2, 0, 0, 2048), {}},
        {"a unit along edges of 2",
         2,
         Rectangle(0, 2, 4, 6),
         Placed(2, 0, 0, 2048),
         {Entry(1, 0, 0, 2, 0, 0), Entry(1, 2, 0, 2, 2, 0)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        AddPart(model, Rectangle(0, 0, c.Size, c.Size), Placed(0, 0, 0));
        AddPart(model, c.Right, c.RightPlace);
        EXPECT_EQ(Described(CloseScenerySeams(model)), c.Expected);
    }
}

// An edge from p0 to p1 of seam part `part` with the inward normal given.
FBoundaryEdge Edge(FSeamPoint p0, FSeamPoint p1, FSeamPoint normal, std::uint32_t part = 0)
{
    FBoundaryEdge edge;
    edge.SeamPart = part;
    edge.Q0 = 0;
    edge.Q1 = 1;
    edge.P0 = p0;
    edge.P1 = p1;
    const FSeamPoint d{p1.X - p0.X, p1.Y - p0.Y, p1.Z - p0.Z};
    edge.Length = std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z);
    edge.Direction = {d.X / edge.Length, d.Y / edge.Length, d.Z / edge.Length};
    edge.Normal = normal;
    edge.Min = {std::min(p0.X, p1.X), std::min(p0.Y, p1.Y), std::min(p0.Z, p1.Z)};
    edge.Max = {std::max(p0.X, p1.X), std::max(p0.Y, p1.Y), std::max(p0.Z, p1.Z)};
    return edge;
}

// The mover runs from (0, 0) to (9, 0) with its inward normal up; each target at the rule's bounds.
TEST(SeamEdges, CoincideUpToTheRulesBounds)
{
    const FBoundaryEdge mover = Edge({0, 0, 0}, {9, 0, 0}, {0, 1, 0});
    const FSeamPoint down{0, -1, 0};
    struct FCase
    {
        const char* Name;
        FBoundaryEdge Mover;
        FBoundaryEdge Target;
        bool Coincide;
    };
    const FCase cases[] = {
        {"reversed on the same line", mover, Edge({9, 0, 0}, {0, 0, 0}, down), true},
        {"normals at 60 degrees", mover, Edge({9, 0, 0}, {0, 0, 0}, {0, 0.5, 0.75}), true},
        {"normals within 60 degrees", mover, Edge({9, 0, 0}, {0, 0, 0}, {0, 0.5000001, 0.75}), false},
        {"normals the same way", mover, Edge({9, 0, 0}, {0, 0, 0}, {0, 1, 0}), false},
        // A third of the shorter edge (6): 2.
        {"overlap of a third", mover, Edge({7, 0, 0}, {13, 0, 0}, down), true},
        {"overlap short of a third", mover, Edge({7.25, 0, 0}, {13.25, 0, 0}, down), false},
        // Edges of 2: one unit.
        {"overlap of a unit", Edge({0, 0, 0}, {2, 0, 0}, {0, 1, 0}), Edge({1, 0, 0}, {3, 0, 0}, down), true},
        {"overlap short of a unit", Edge({0, 0, 0}, {2, 0, 0}, {0, 1, 0}),
         Edge({1.25, 0, 0}, {3.25, 0, 0}, down), false},
        {"ends 1.5 apart", mover, Edge({9, 1.5, 0}, {0, 1.5, 0}, down), true},
        {"ends further apart", mover, Edge({9, 1.5, 0.25}, {0, 1.5, 0}, down), false},
        // Only the overlap's ends are measured: the target lies 3 away at its end past the mover's start.
        {"apart only past the overlap", mover, Edge({-9, 3, 0}, {9, 0, 0}, down), true},
        {"drifting apart inside the overlap", mover, Edge({0, 0, 0}, {9, 2, 0}, down), false},
    };
    for (const FCase& c : cases)
        EXPECT_EQ(EdgesCoincide(c.Mover, c.Target), c.Coincide) << c.Name;
}

// The target edge runs from (0, 0) to (10, 0) in seam part 3, between its unique vertices 0 and 1.
TEST(SeamCandidates, VertexWithinReachOfAnEndElseOntoTheEdgeInside)
{
    const FBoundaryEdge target = Edge({0, 0, 0}, {10, 0, 0}, {0, 1, 0}, 3);
    struct FCase
    {
        FSeamPoint At;
        std::optional<FSnapCandidate> Expected;
    };
    const FCase cases[] = {
        {{1.5, 0, 0}, FSnapCandidate{7, SnapKind::OntoVertex, 3, 0, 0, 0, 1.5}},
        {{8.5, 0, 0}, FSnapCandidate{7, SnapKind::OntoVertex, 3, 1, 0, 0, 1.5}},
        {{1.6, 0, 0}, FSnapCandidate{7, SnapKind::OntoEdge, 3, 0, 1, 0.16, 0}},
        {{5, 1.5, 0}, FSnapCandidate{7, SnapKind::OntoEdge, 3, 0, 1, 0.5, 1.5}},
        {{5, 1.5, 0.5}, std::nullopt},
        {{-2, 0, 0}, std::nullopt},
        {{12, 0, 0}, std::nullopt},
    };
    for (const FCase& c : cases)
    {
        std::vector<FSnapCandidate> candidates;
        AddSnapCandidate(7, c.At, target, candidates);
        ASSERT_EQ(candidates.size(), c.Expected ? 1u : 0u) << c.At.X << ", " << c.At.Y;
        if (!c.Expected)
            continue;
        EXPECT_EQ(candidates[0].Kind, c.Expected->Kind);
        EXPECT_EQ(candidates[0].TargetPart, 3u);
        EXPECT_EQ(candidates[0].Q0, c.Expected->Q0);
        EXPECT_EQ(candidates[0].Q1, c.Expected->Q1);
        EXPECT_DOUBLE_EQ(candidates[0].T, c.Expected->T);
        EXPECT_DOUBLE_EQ(candidates[0].Distance, c.Expected->Distance);
    }
    // At the same distance from both ends of a short edge: onto its first end.
    std::vector<FSnapCandidate> middle;
    AddSnapCandidate(7, {1, 0.5, 0}, Edge({0, 0, 0}, {2, 0, 0}, {0, 1, 0}, 3), middle);
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(middle[0].Q0, 0);
}

// Seam parts of the given unique vertices' model positions, one transform each (world positions the model
// positions).
std::vector<FSeamPart> HandSeamParts(const std::vector<std::vector<FShortVector>>& positions,
                                     const std::vector<FFixedTransform>& transforms)
{
    std::vector<FSeamPart> parts;
    std::size_t first = 0;
    for (std::size_t k = 0; k < positions.size(); ++k)
    {
        FSeamPart part;
        part.PartIndex = static_cast<std::uint32_t>(k);
        part.PolygonCount = 1;
        part.Transform = transforms[k];
        part.FirstUnique = first;
        part.ModelPositions = positions[k];
        for (std::size_t v = 0; v < positions[k].size(); ++v)
        {
            part.UniqueOfVertex.push_back(static_cast<std::uint16_t>(v));
            part.WorldPositions.push_back(
                {double(positions[k][v].X), double(positions[k][v].Y), double(positions[k][v].Z)});
        }
        first += positions[k].size();
        parts.push_back(std::move(part));
    }
    return parts;
}

FSnapCandidate OntoVertex(std::uint16_t vertex, std::uint32_t part, std::uint16_t target, double distance)
{
    return {vertex, SnapKind::OntoVertex, part, target, 0, 0, distance};
}
FSnapCandidate OntoEdge(std::uint16_t vertex, std::uint32_t part, std::uint16_t q0, std::uint16_t q1,
                        double t, double distance)
{
    return {vertex, SnapKind::OntoEdge, part, q0, q1, t, distance};
}
FSeamSnap VertexSnap(std::uint32_t part, std::uint16_t target)
{
    return {SnapKind::OntoVertex, part, target, 0, 0};
}
FSeamSnap EdgeSnap(std::uint32_t part, std::uint16_t q0, std::uint16_t q1, double t)
{
    return {SnapKind::OntoEdge, part, q0, q1, t};
}

// Three seam parts of three vertices each; the candidates of parts 0 and 1 as given, the snaps of parts
// 0 and 1 (six vertices) expected.
TEST(SeamChoice, VertexSnapsFirstAndEachTargetVertexOncePerPart)
{
    const std::vector<FShortVector> three = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<FSeamPart> parts =
        HandSeamParts({three, three, three}, {Placed(0, 0, 0), Placed(1, 0, 0), Placed(2, 0, 0)});
    const FSeamSnap none;
    struct FCase
    {
        const char* Name;
        std::vector<FSnapCandidate> Part0;
        std::vector<FSnapCandidate> Part1;
        std::vector<FSeamSnap> Expected;
    };
    const FCase cases[] = {
        {"a vertex snap before a closer edge snap",
         {OntoEdge(0, 1, 0, 1, 0.5, 0), OntoVertex(0, 1, 2, 1)},
         {},
         {VertexSnap(1, 2), none, none, none, none, none}},
        {"the closer mover vertex takes the target, the other its next",
         {OntoVertex(0, 2, 0, 0.5), OntoVertex(1, 2, 0, 0.25), OntoVertex(0, 1, 1, 1)},
         {},
         {VertexSnap(1, 1), VertexSnap(2, 0), none, none, none, none}},
        {"at one distance the lower vertex takes it, the other stays",
         {OntoVertex(1, 2, 0, 1), OntoVertex(0, 2, 0, 1)},
         {},
         {VertexSnap(2, 0), none, none, none, none, none}},
        {"a taken target vertex leaves the edge snap",
         {OntoVertex(1, 2, 0, 1), OntoVertex(0, 2, 0, 0.5), OntoEdge(1, 2, 1, 2, 0.25, 1.25)},
         {},
         {VertexSnap(2, 0), EdgeSnap(2, 1, 2, 0.25), none, none, none, none}},
        {"at one distance the lower target part, then vertex",
         {OntoVertex(0, 2, 0, 1), OntoVertex(0, 1, 2, 1), OntoVertex(0, 1, 1, 1)},
         {},
         {VertexSnap(1, 1), none, none, none, none, none}},
        {"the closest edge snap, and one edge for two vertices",
         {OntoEdge(0, 2, 0, 1, 0.5, 1), OntoEdge(0, 1, 0, 1, 0.25, 0.5), OntoEdge(1, 1, 0, 1, 0.75, 1)},
         {},
         {EdgeSnap(1, 0, 1, 0.25), EdgeSnap(1, 0, 1, 0.75), none, none, none, none}},
        {"one target vertex for a vertex of each part",
         {OntoVertex(0, 2, 0, 1)},
         {OntoVertex(2, 2, 0, 1)},
         {VertexSnap(2, 0), none, none, none, none, VertexSnap(2, 0)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        const std::vector<FSeamSnap> snaps = ChooseSeamSnaps(parts, {c.Part0, c.Part1, {}});
        ASSERT_EQ(snaps.size(), 9u);
        EXPECT_EQ(std::vector<FSeamSnap>(snaps.begin(), snaps.begin() + 6), c.Expected);
    }
}

// Vertex a of a triangle (part 0) has four target vertices in order; the other two vertices take the first
// two, so a reaches its third, as many as its part has vertices. Dropping what can never be taken leaves
// the choice alone while it keeps, per vertex, no more vertex candidates than that and one edge candidate.
TEST(SeamChoice, DroppingTheUnreachableKeepsTheLastReachableCandidate)
{
    const std::vector<FShortVector> three = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    const std::vector<FSeamPart> parts =
        HandSeamParts({three, three, three}, {Placed(0, 0, 0), Placed(1, 0, 0), Placed(2, 0, 0)});
    const std::vector<FSnapCandidate> candidates = {
        OntoVertex(0, 2, 0, 0.6), OntoVertex(0, 1, 2, 0.5),        OntoEdge(0, 1, 0, 1, 0.5, 0.7),
        OntoVertex(0, 1, 0, 0.3), OntoVertex(1, 1, 0, 0.1),        OntoVertex(0, 1, 1, 0.4),
        OntoVertex(0, 1, 0, 0.3), OntoEdge(0, 2, 1, 2, 0.25, 0.8), OntoVertex(2, 1, 1, 0.2),
    };
    const std::vector<FSeamSnap> expected = ChooseSeamSnaps(parts, {candidates, {}, {}});
    ASSERT_EQ(expected[0], VertexSnap(1, 2));
    std::vector<FSnapCandidate> compacted = candidates;
    CompactCandidates(compacted, 3);
    EXPECT_EQ(ChooseSeamSnaps(parts, {compacted, {}, {}}), expected);
    EXPECT_EQ(compacted.size(), 6u); // a: three vertex candidates and the closer edge one; b and c one each
}

// Scenery part 0 is the square A at the origin, part 1 the square C reaching far left and right along the x
// axis (translated, its bottom edge from x -20 to 20), part 2 the quad B under A's bottom-left corner (0, 0)
// with its top corners W (-1, 0) and L (1, 0) both a unit from it. The first of them in candidate order (at
// one distance: the lower vertex) snaps onto the corner; the other takes its next candidate, a snap onto C's
// edge.
TEST(ScenerySeams, OneTargetVertexTakesOneVertexOfAMover)
{
    struct FCase
    {
        const char* Name;
        bool LFirst;
        std::vector<std::string> Expected;
    };
    const FCase cases[] = {
        {"W first", false, {Entry(2, 0, 0, 0, 0, 0), Entry(2, 1, 1, -9, 0, 0)}},
        {"L first", true, {Entry(2, 0, 0, 0, 0, 0), Entry(2, 1, 1, -11, 0, 0)}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        AddPart(model, Rectangle(0, 0, 5, 5), Placed(0, 0, 0));
        AddPart(model, Rectangle(-30, 0, 10, 10), Placed(10, 0, 0));
        const std::int16_t first = c.LFirst ? 1 : -1;
        AddPart(model, Rectangle(first, 0, static_cast<std::int16_t>(-first), -5), Placed(0, 0, 0));
        EXPECT_EQ(Described(CloseScenerySeams(model)), c.Expected);
    }
}

TEST(SeamResolution, ASnapChainBackToItsOwnPartStays)
{
    const std::vector<FShortVector> two = {{0, 0, 0}, {4, 0, 0}};
    const std::vector<FSeamPart> parts =
        HandSeamParts({two, two, two}, {Placed(0, 0, 0), Placed(10, 0, 0), Placed(20, 0, 0)});
    const FSeamSnap none;
    const FResolvedVertex stays0{false, 0, {0, 0, 0}};
    struct FCase
    {
        const char* Name;
        std::vector<FSeamSnap> Snaps;
        std::vector<FResolvedVertex> Expected;
    };
    const FCase cases[] = {
        // (0, 0) meets itself while in progress: (1, 0) takes its place and part; (0, 0) got its own part.
        {"through one other part",
         {VertexSnap(1, 0), none, VertexSnap(0, 0), none, none, none},
         {stays0,
          {false, 0, {4, 0, 0}},
          {true, 0, {0, 0, 0}},
          {false, 1, {4, 0, 0}},
          {false, 2, {0, 0, 0}},
          {false, 2, {4, 0, 0}}}},
        {"onto another vertex of its part",
         {VertexSnap(1, 0), none, VertexSnap(2, 1), none, none, VertexSnap(0, 1)},
         {stays0,
          {false, 0, {4, 0, 0}},
          {true, 0, {4, 0, 0}},
          {false, 1, {4, 0, 0}},
          {false, 2, {0, 0, 0}},
          {true, 0, {4, 0, 0}}}},
        // An edge whose ends end up in two parts: not snapped.
        {"an edge with ends in two parts",
         {EdgeSnap(1, 0, 1, 0.5), none, VertexSnap(2, 0), none, none, none},
         {stays0,
          {false, 0, {4, 0, 0}},
          {true, 2, {0, 0, 0}},
          {false, 1, {4, 0, 0}},
          {false, 2, {0, 0, 0}},
          {false, 2, {4, 0, 0}}}},
        {"an edge with both ends in one part",
         {EdgeSnap(1, 0, 1, 0.25), none, VertexSnap(2, 0), VertexSnap(2, 1), none, none},
         {{true, 2, {1, 0, 0}},
          {false, 0, {4, 0, 0}},
          {true, 2, {0, 0, 0}},
          {true, 2, {4, 0, 0}},
          {false, 2, {0, 0, 0}},
          {false, 2, {4, 0, 0}}}},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ResolveSeamVertices(parts, c.Snaps), c.Expected);
    }
}

// The resolution as its rule reads, one call level per snap followed: the reference for small graphs.
struct FRecursiveResolution
{
    std::span<const FSeamPart> Parts;
    std::span<const FSeamSnap> Snaps;
    std::vector<FResolvedVertex> Results = std::vector<FResolvedVertex>(Snaps.size());
    std::vector<int> States = std::vector<int>(Snaps.size(), 0);

    FResolvedVertex Own(std::uint32_t k, std::uint16_t v) const
    {
        const FShortVector& p = Parts[k].ModelPositions[v];
        return {false, k, {double(p.X), double(p.Y), double(p.Z)}};
    }

    FResolvedVertex Resolve(std::uint32_t k, std::uint16_t v)
    {
        const std::size_t g = Parts[k].FirstUnique + v;
        if (States[g] == 2)
            return Results[g];
        if (States[g] == 1)
            return Own(k, v);
        States[g] = 1;
        const FSeamSnap& snap = Snaps[g];
        std::optional<FResolvedVertex> took;
        if (snap.Kind == SnapKind::OntoVertex)
            took = Resolve(snap.TargetPart, snap.Q0);
        else if (snap.Kind == SnapKind::OntoEdge)
        {
            const FResolvedVertex end0 = Resolve(snap.TargetPart, snap.Q0);
            const FResolvedVertex end1 = Resolve(snap.TargetPart, snap.Q1);
            if (end0.Owner == end1.Owner)
            {
                const FSeamPoint& a = end0.Position;
                const FSeamPoint& b = end1.Position;
                took = FResolvedVertex{
                    true,
                    end0.Owner,
                    {a.X + (b.X - a.X) * snap.T, a.Y + (b.Y - a.Y) * snap.T, a.Z + (b.Z - a.Z) * snap.T}};
            }
        }
        FResolvedVertex result = Own(k, v);
        if (took && took->Owner != k)
        {
            const FSeamPoint d{took->Position.X - result.Position.X, took->Position.Y - result.Position.Y,
                               took->Position.Z - result.Position.Z};
            const bool samePlace = Parts[took->Owner].Transform == Parts[k].Transform &&
                                   std::sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z) <= 0.001;
            if (!samePlace)
                result = {true, took->Owner, took->Position};
        }
        Results[g] = result;
        States[g] = 2;
        return result;
    }
};

// Random snap graphs with cycles, snaps onto their own part, edges and parts of one transform and
// equal positions: the explicit stack resolves every vertex as the one-level-per-snap rule does.
TEST(SeamResolution, TheExplicitStackResolvesAsTheRuleReads)
{
    std::mt19937 random(66);
    const auto pick = [&](std::uint32_t below) { return static_cast<std::uint32_t>(random() % below); };
    for (int graph = 0; graph < 300; ++graph)
    {
        std::vector<std::vector<FShortVector>> positions(5);
        for (std::size_t k = 0; k < positions.size(); ++k)
            for (int v = 0; v < 6; ++v)
                positions[k].push_back(
                    {static_cast<std::int16_t>(pick(3)), static_cast<std::int16_t>(pick(2)), 0});
        positions[1] = positions[0];
        const std::vector<FSeamPart> parts = HandSeamParts(
            positions, {Placed(0, 0, 0), Placed(0, 0, 0), Placed(1, 0, 0), Placed(2, 0, 0), Placed(0, 0, 0)});
        std::vector<FSeamSnap> snaps(30);
        for (FSeamSnap& snap : snaps)
        {
            snap.Kind = static_cast<std::uint8_t>(pick(3));
            snap.TargetPart = pick(5);
            snap.Q0 = static_cast<std::uint16_t>(pick(6));
            snap.Q1 = static_cast<std::uint16_t>(pick(6));
            snap.T = pick(5) * 0.25;
        }
        FRecursiveResolution reference{parts, snaps};
        for (std::uint32_t k = 0; k < parts.size(); ++k)
            for (std::uint16_t v = 0; v < 6; ++v)
                reference.Resolve(k, v);
        ASSERT_EQ(ResolveSeamVertices(parts, snaps), reference.Results) << "graph " << graph;
    }
}

// 30,000 triangles, each with its base along the x axis from x = i to i + 3 and its apex 50 up for even i,
// 50 down for odd ones, so that each base lies on its neighbours' with the inward normals opposed. Polygon
// counts grow with the index, so each part moves onto the next: the base corners of part i snap onto part
// i + 1's, whose snap goes on to part i + 2... and all follow the last part.
TEST(ScenerySeams, ASnapChainOfThirtyThousandPartsResolvesOnASmallStack)
{
    constexpr std::size_t Chain = 30000;
    FSceneryModel model;
    const FMdlPart up = ModelPart({{0, 0, 0}, {3, 0, 0}, {1, 50, 0}}, {{0, 1, 2}});
    const FMdlPart down = ModelPart({{0, 0, 0}, {3, 0, 0}, {1, -50, 0}}, {{0, 1, 2}});
    for (std::size_t i = 0; i < Chain; ++i)
    {
        AddPart(model, i % 2 == 0 ? up : down, Placed(static_cast<std::int32_t>(i), 0, 0));
        model.Parts[i].PolygonCount = static_cast<std::uint32_t>(i + 1);
    }
    std::vector<FSeamEntry> entries;
    ASSERT_TRUE(Support::RunOnSmallStack([&] { entries = CloseScenerySeams(model); }));
    std::vector<FSeamEntry> expected;
    for (std::size_t i = 0; i + 1 < Chain; ++i)
    {
        const auto part = static_cast<std::uint16_t>(i);
        expected.push_back({part, 0, static_cast<std::uint16_t>(Chain - 1), 0, 0, 0});
        expected.push_back({part, 1, static_cast<std::uint16_t>(Chain - 1), 3, 0, 0});
    }
    EXPECT_EQ(entries, expected);
}

// The square A (part 0, at 1/32 scale: model 0 to 320) over the square B (part 1) that meets it exactly
// under another transform, so that B's top corners (at world (0, 0, 0) and (10, 0, 0)) snap onto A's bottom
// corners (A's model (0, 0, 0) and (320, 0, 0)).
FSceneryModel SquareMeetingScaledSquare(FMdlPart a = Rectangle(0, 0, 320, 320))
{
    FSceneryModel model;
    AddPart(model, a, Placed(0, 0, 0, 128));
    AddPart(model, Rectangle(-5, -10, 5, 0), Placed(5, 0, 0));
    return model;
}
const std::vector<std::string> SquareMeetingScaledSquareEntries = {Entry(1, 2, 0, 0, 0, 0),
                                                                   Entry(1, 3, 0, 320, 0, 0)};

// A triangle whose corner V lies at B's top-left corner, hanging from there away from both squares, is
// added to a third part or to A.
TEST(ScenerySeams, FollowersTakeTheRecordOfASnappedVertexNearby)
{
    struct FCase
    {
        const char* Name;
        bool InA;
        std::int16_t Scale; // of the triangle's part
        FShortVector V;     // in its model
        bool Follows;
    };
    const FCase cases[] = {
        {"a third part's vertex on the same place", false, 4096, {0, 0, 0}, true},
        {"just closer than 1/16", false, 1, {255, 0, 0}, true},
        {"1/16 away", false, 1, {256, 0, 0}, false},
        {"on the owner's transform, on the snapped place", false, 128, {0, 0, 0}, false},
        {"on the owner's transform, off the snapped place", false, 128, {1, 0, 0}, true},
        {"a vertex of the owner itself", true, 128, {1, 0, 0}, false},
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        // The triangle's other corners 4 left and right of V and 7 back along -z, in its model's units.
        const auto units = [&](int world) { return static_cast<std::int16_t>(world * 4096 / c.Scale); };
        const std::vector<FShortVector> triangle = {
            c.V,
            {static_cast<std::int16_t>(c.V.X - units(4)), c.V.Y, static_cast<std::int16_t>(c.V.Z - units(7))},
            {static_cast<std::int16_t>(c.V.X + units(4)), c.V.Y,
             static_cast<std::int16_t>(c.V.Z - units(7))}};
        FMdlPart a = Rectangle(0, 0, 320, 320);
        if (c.InA)
        {
            a.Vertices.insert(a.Vertices.end(), triangle.begin(), triangle.end());
            a.Primitives.push_back(ModelPart(triangle, {{4, 5, 6}}).Primitives[0]);
        }
        FSceneryModel model = SquareMeetingScaledSquare(a);
        if (!c.InA)
            AddPart(model, ModelPart(triangle, {{0, 1, 2}}), Placed(0, 0, 0, c.Scale));
        std::vector<std::string> expected = SquareMeetingScaledSquareEntries;
        if (c.Follows)
            expected.push_back(Entry(2, 0, 0, 0, 0, 0));
        EXPECT_EQ(Described(CloseScenerySeams(model)), expected);
    }
}

// Beside them, in the plane y = 0 and hanging away along -z: the triangle C (part 2) with its corner T at B's
// snapped corner, and the triangle D (part 3) whose edge lies on C's edge from T, a unit off, so that D's
// corners snap onto T and C's next corner. T is a snap's target and so does not follow B's corner.
TEST(ScenerySeams, ASnapsTargetVertexNeverFollows)
{
    FSceneryModel model = SquareMeetingScaledSquare();
    AddPart(model, ModelPart({{0, 0, 0}, {-5, 0, -5}, {-8, 0, 0}}, {{0, 1, 2}}), Placed(0, 0, 0));
    AddPart(model, ModelPart({{0, 0, -1}, {-5, 0, -6}, {-2, 0, -9}}, {{0, 1, 2}}), Placed(0, 0, 0));
    std::vector<std::string> expected = SquareMeetingScaledSquareEntries;
    expected.push_back(Entry(3, 0, 2, 0, 0, 0));
    expected.push_back(Entry(3, 1, 2, -5, 0, -5));
    EXPECT_EQ(Described(CloseScenerySeams(model)), expected);
}

// The vertex V of part 0 at the origin, and snapped vertices of part 1 near it: 0.05 and 0.02 along x, 0.02
// along y (as close as the one before it), 0.5 along x. V takes the record of the closest, the first of two
// alike; a target vertex takes none.
TEST(SeamFollowers, TheFirstOfTheClosestSnappedVerticesWithinReach)
{
    std::vector<FSeamPart> parts =
        HandSeamParts({{{0, 0, 0}}, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {{0, 0, 0}}},
                      {Placed(0, 0, 0), Placed(1, 0, 0), Placed(2, 0, 0)});
    parts[1].WorldPositions = {{0.05, 0, 0}, {0.02, 0, 0}, {0, 0.02, 0}, {0.5, 0, 0}};
    const std::vector<FResolvedVertex> snapped = {{false, 0, {0, 0, 0}}, {true, 2, {1, 1, 1}},
                                                  {true, 2, {2, 2, 2}},  {true, 0, {3, 3, 3}},
                                                  {true, 2, {4, 4, 4}},  {false, 2, {0, 0, 0}}};
    std::vector<FSeamSnap> snaps(6);
    std::vector<FResolvedVertex> resolved = snapped;
    SnapFollowers(parts, snaps, resolved);
    std::vector<FResolvedVertex> expected = snapped;
    expected[0] = snapped[2];
    EXPECT_EQ(resolved, expected);

    snaps[5] = VertexSnap(0, 0); // V is a target
    resolved = snapped;
    SnapFollowers(parts, snaps, resolved);
    EXPECT_EQ(resolved, snapped);
}

// Both faces of a double-sided square count once, so its edges stay boundary edges; vertices of equal
// positions are one vertex, so the diagonal between two triangles is no boundary, and every vertex record
// of a snapped position has its entry.
TEST(ScenerySeams, DoubleSidedFacesAndRepeatedPositions)
{
    FSceneryModel doubleSided;
    AddPart(doubleSided, ModelPart(Rectangle(0, 0, 10, 10).Vertices, {{0, 1, 2, 3}, {1, 0, 3, 2}}),
            Placed(0, 0, 0));
    AddPart(doubleSided, Rectangle(-5, -11, 5, -1), Placed(5, 0, 0));
    EXPECT_EQ(Described(CloseScenerySeams(doubleSided)), SquareOverSquareEntries);

    FSceneryModel repeated;
    AddPart(repeated,
            ModelPart({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                      {{0, 1, 2}, {3, 4, 5}}),
            Placed(0, 0, 0));
    AddPart(repeated,
            ModelPart({{-5, -11, 0}, {5, -11, 0}, {-5, -1, 0}, {5, -11, 0}, {5, -1, 0}, {-5, -1, 0}},
                      {{0, 1, 2}, {3, 4, 5}}),
            Placed(5, 0, 0));
    EXPECT_EQ(Described(CloseScenerySeams(repeated)),
              (std::vector<std::string>{Entry(1, 2, 0, 0, 0, 0), Entry(1, 4, 0, 10, 0, 0),
                                        Entry(1, 5, 0, 0, 0, 0)}));
}

// A crowded scenery: rectangles of 2 to 6 units (some split into two triangles) strewn over 16 x 16 units
// with corners jittered by a unit, under translations of a few units (many alike), some turned a quarter,
// some at half scale and some a unit up.
FSceneryModel CrowdedScenery(std::uint32_t seed, int count)
{
    std::mt19937 random(seed);
    const auto pick = [&](int low, int high)
    { return low + static_cast<int>(random() % static_cast<std::uint32_t>(high - low + 1)); };
    // A third of the corners moved a unit either way.
    const auto jittered = [&](int v, int half)
    {
        const int by = pick(-1, 1);
        return static_cast<std::int16_t>((v + (pick(0, 2) == 0 ? by : 0)) * half);
    };
    FSceneryModel model;
    for (int i = 0; i < count; ++i)
    {
        const int half = pick(0, 3) == 0 ? 2 : 1; // model units per world unit
        const int x0 = pick(0, 12);
        const int y0 = pick(0, 12);
        const int x1 = x0 + pick(2, 6);
        const int y1 = y0 + pick(2, 6);
        const auto z = static_cast<std::int16_t>(pick(0, 3) == 0 ? half : 0);
        const std::vector<FShortVector> corners = {{jittered(x0, half), jittered(y0, half), z},
                                                   {jittered(x1, half), jittered(y0, half), z},
                                                   {jittered(x0, half), jittered(y1, half), z},
                                                   {jittered(x1, half), jittered(y1, half), z}};
        const FMdlPart part =
            pick(0, 1) == 0 ? ModelPart(corners, {{0, 1, 2, 3}}) : ModelPart(corners, {{0, 1, 2}, {1, 3, 2}});
        const auto scale = static_cast<std::int16_t>(4096 / half);
        const int tx = pick(0, 2) == 0 ? 0 : pick(-2, 2);
        const int ty = pick(0, 2) == 0 ? 0 : pick(-2, 2);
        FFixedTransform place = Placed(tx, ty, 0, scale);
        if (pick(0, 4) == 0)
        {
            place.Matrix = {0, static_cast<std::int16_t>(-scale), 0, scale, 0, 0, 0, 0, scale};
            place.Translation.X += 16;
        }
        AddPart(model, part, place);
    }
    return model;
}

TEST(ScenerySeams, EntriesComeSortedOncePerVertexOwnedByAnotherPart)
{
    const FSceneryModel model = []
    {
        FSceneryModel crowded = CrowdedScenery(7, 120);
        crowded.SeamEntries = CloseScenerySeams(crowded);
        return crowded;
    }();
    const std::vector<FSeamEntry>& entries = model.SeamEntries;
    ASSERT_GT(entries.size(), 20u);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_NE(entries[i].Owner, entries[i].Part) << i;
        if (i > 0)
        {
            EXPECT_LT(std::pair(entries[i - 1].Part, entries[i - 1].Vertex),
                      std::pair(entries[i].Part, entries[i].Vertex))
                << i;
        }
    }
    // Every pair of the scenery, with or without an entry, and past its parts and vertices.
    for (std::uint16_t part = 0; part <= model.Parts.size(); ++part)
        for (std::uint16_t vertex = 0; vertex <= 4; ++vertex)
        {
            const auto listed =
                std::find_if(entries.begin(), entries.end(),
                             [&](const FSeamEntry& e) { return e.Part == part && e.Vertex == vertex; });
            const FSeamEntry* found = model.FindSeamEntry(part, vertex);
            EXPECT_EQ(found, listed == entries.end() ? nullptr : &*listed) << part << ", " << vertex;
        }
}

TEST(SceneryModel, FindSeamEntryFindsOnlyItsOwnPair)
{
    FSceneryModel model;
    EXPECT_EQ(model.FindSeamEntry(0, 0), nullptr);
    model.SeamEntries = {{0, 3, 1, 1, 2, 3}, {2, 1, 0, 4, 5, 6}, {2, 5, 7, 0, 0, 0}, {7, 0, 2, 0, 0, 0}};
    struct FCase
    {
        std::uint16_t Part, Vertex;
        int Expected; // index in the entries, -1 for none
    };
    const FCase cases[] = {{0, 3, 0},  {2, 1, 1},  {2, 5, 2},  {7, 0, 3},  {0, 0, -1}, {0, 4, -1},
                           {1, 3, -1}, {2, 3, -1}, {2, 6, -1}, {3, 1, -1}, {7, 1, -1}, {0xFFFF, 0xFFFF, -1}};
    for (const FCase& c : cases)
        EXPECT_EQ(model.FindSeamEntry(c.Part, c.Vertex),
                  c.Expected < 0 ? nullptr : &model.SeamEntries[static_cast<std::size_t>(c.Expected)])
            << c.Part << ", " << c.Vertex;
}

// Every pair of boundary edges of different parts whose boxes lie within 1.5 of each other, as the mover
// and target the rule makes of them: every candidate, none left out.
std::vector<std::vector<FSnapCandidate>> EveryCandidate(std::span<const FSeamPart> parts,
                                                        std::span<const FBoundaryEdge> edges)
{
    std::vector<std::vector<FSnapCandidate>> candidates(parts.size());
    const auto near = [](double aMin, double aMax, double bMin, double bMax)
    { return bMin <= aMax + 1.5 && aMin <= bMax + 1.5; };
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (std::size_t j = i + 1; j < edges.size(); ++j)
        {
            const FBoundaryEdge& a = edges[i];
            const FBoundaryEdge& b = edges[j];
            if (a.SeamPart == b.SeamPart || !near(a.Min.X, a.Max.X, b.Min.X, b.Max.X) ||
                !near(a.Min.Y, a.Max.Y, b.Min.Y, b.Max.Y) || !near(a.Min.Z, a.Max.Z, b.Min.Z, b.Max.Z))
                continue;
            const FSeamPart& pa = parts[a.SeamPart];
            const FSeamPart& pb = parts[b.SeamPart];
            const bool aMoves = pa.PolygonCount != pb.PolygonCount ? pa.PolygonCount < pb.PolygonCount
                                                                   : pa.PartIndex > pb.PartIndex;
            const FBoundaryEdge& mover = aMoves ? a : b;
            const FBoundaryEdge& target = aMoves ? b : a;
            if (!EdgesCoincide(mover, target))
                continue;
            AddSnapCandidate(mover.Q0, mover.P0, target, candidates[mover.SeamPart]);
            AddSnapCandidate(mover.Q1, mover.P1, target, candidates[mover.SeamPart]);
        }
    return candidates;
}

// On crowded sceneries, where vertices have more candidate target vertices than their part has vertices
// and mover vertices compete for targets: the sweep along any axis, over all edges or bucket by bucket
// along another, dropping what can never be taken as it goes (after every candidate, or not before
// thousands), leaves the choice of the whole list unchanged.
TEST(SeamCandidates, AnySweepAxisAndDroppingTheUnreachableChooseAsEveryCandidate)
{
    for (const std::uint32_t seed : {7u, 8u, 9u})
    {
        SCOPED_TRACE(seed);
        const FSceneryModel model = CrowdedScenery(seed, 120);
        const std::vector<FSeamPart> parts = CollectSeamParts(model);
        const std::vector<FBoundaryEdge> edges = CollectBoundaryEdges(model, parts);
        const std::vector<std::vector<FSnapCandidate>> every = EveryCandidate(parts, edges);
        bool crowded = false;
        for (std::size_t k = 0; k < parts.size(); ++k)
            for (std::uint16_t v = 0; v < parts[k].ModelPositions.size(); ++v)
            {
                std::vector<std::pair<std::uint32_t, std::uint16_t>> targets;
                for (const FSnapCandidate& c : every[k])
                    if (c.Vertex == v && c.Kind == SnapKind::OntoVertex)
                        targets.emplace_back(c.TargetPart, c.Q0);
                std::sort(targets.begin(), targets.end());
                crowded = crowded || std::unique(targets.begin(), targets.end()) - targets.begin() >
                                         static_cast<std::ptrdiff_t>(parts[k].ModelPositions.size());
            }
        ASSERT_TRUE(crowded) << "the scenery is too sparse to drop candidates";
        const std::vector<FSeamSnap> expected = ChooseSeamSnaps(parts, every);
        ASSERT_GT(std::count_if(expected.begin(), expected.end(),
                                [](const FSeamSnap& s) { return s.Kind == SnapKind::OntoEdge; }),
                  0);
        for (int sweep = 0; sweep < 3; ++sweep)
            for (int bucket = -1; bucket < 3; ++bucket)
                for (const std::size_t compaction : {std::size_t{1}, SeamCandidatesBeforeCompaction})
                {
                    if (bucket == sweep)
                        continue;
                    EXPECT_EQ(
                        ChooseSeamSnaps(parts, FindSeamCandidates(parts, edges, {sweep, bucket}, compaction)),
                        expected)
                        << "sweep " << sweep << ", buckets " << bucket << ", compacting from " << compaction;
                }
    }
}

// Scenery part 1 (at half scale) faces part 0's edge exactly 1.5 away along x, y or z: the pair is met
// whichever axis the sweep runs along, over all edges or in buckets, and its corners snap.
TEST(SeamCandidates, EdgesExactlyAtReachMeetAlongEveryAxis)
{
    struct FCase
    {
        const char* Name;
        std::int16_t X0, Y0, X1, Y1; // part 1's rectangle, in its half-scale model
        std::int16_t Z;              // its plane in the model, a unit up in the world
    };
    const FCase cases[] = {
        {"along x", 23, 0, 43, 20, -2},  // its left edge at x = 11.5, z = 0
        {"along y", 0, -23, 20, -3, -2}, // its top edge at y = -1.5, z = 0
        {"along z", 0, -20, 20, 0, 1},   // its top edge at y = 0, z = 1.5
    };
    for (const FCase& c : cases)
    {
        SCOPED_TRACE(c.Name);
        FSceneryModel model;
        AddPart(model, Rectangle(0, 0, 10, 10), Placed(0, 0, 0));
        FMdlPart lower = Rectangle(c.X0, c.Y0, c.X1, c.Y1);
        for (FShortVector& v : lower.Vertices)
            v.Z = c.Z;
        AddPart(model, lower, Placed(0, 0, 1, 2048));
        const std::vector<FSeamPart> parts = CollectSeamParts(model);
        const std::vector<FBoundaryEdge> edges = CollectBoundaryEdges(model, parts);
        const std::vector<FSeamSnap> expected = ChooseSeamSnaps(parts, EveryCandidate(parts, edges));
        ASSERT_GT(std::count_if(expected.begin(), expected.end(),
                                [](const FSeamSnap& snap) { return snap.Kind != SnapKind::None; }),
                  0);
        for (int sweep = 0; sweep < 3; ++sweep)
            for (int bucket = -1; bucket < 3; ++bucket)
                if (bucket != sweep)
                {
                    EXPECT_EQ(ChooseSeamSnaps(parts, FindSeamCandidates(parts, edges, {sweep, bucket})),
                              expected)
                        << "sweep " << sweep << ", buckets " << bucket;
                }
        EXPECT_FALSE(CloseScenerySeams(model).empty());
    }
}

} // namespace
} // namespace Varnoth
