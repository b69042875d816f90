/*
 * Answers which floor triangle lies under a point and how high its plane is there. Assign checks
 * the mesh's indices before storing it, and the later lookups index corners and neighbours on that
 * promise. Locate and FindFrom run Walk, which spreads from a start triangle through its
 * neighbours, and both then move the generation on so that the next search sees no triangle as
 * tested. FindFrom falls back to the plain list scan, which neither reads nor writes marks.
 */
#include "core/battledraw/StageFloor.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Varnoth
{

namespace
{

constexpr std::uint8_t LastGeneration = 255;
// The walk FindFrom makes from each neighbour of its start.
constexpr std::int32_t NeighbourWalkDepth = 3;

bool IsIndexBelow(std::int32_t index, std::size_t count) noexcept
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// With no vertices, a triangle fails here on its first corner, so a sound mesh with triangles also
// has vertices.
bool IsMeshSound(const std::vector<FFloorVertex>& vertices, const std::vector<FFloorTriangle>& triangles)
{
    for (const FFloorTriangle& triangle : triangles)
    {
        for (std::int16_t vertex : triangle.Vertices)
            if (!IsIndexBelow(vertex, vertices.size()))
                return false;
        for (std::int16_t neighbour : triangle.Neighbours)
            if (neighbour >= 0 && !IsIndexBelow(neighbour, triangles.size()))
                return false;
    }
    return true;
}

// Whether the point lies on the inner side of the edge (or on it), in x and z as 16-bit values.
bool IsInsideEdge(const FFloorVertex& from, const FFloorVertex& to, const FShortVector& point) noexcept
{
    const std::int32_t edgeX = Sub16(to.X, from.X);
    const std::int32_t edgeZ = Sub16(to.Z, from.Z);
    const std::int32_t offsetX = Sub16(point.X, from.X);
    const std::int32_t offsetZ = Sub16(point.Z, from.Z);
    // The sign depends on the corner order. From (0, 0) to (x 0, z 10), the point (5, 5) gives 10
    // x 5 - 0 x 5 = 50, inside; the reversed edge gives -50, outside.
    return Sub32(Mul32(edgeZ, offsetX), Mul32(edgeX, offsetZ)) >= 0;
}

FLongVector Difference(const FFloorVertex& to, const FFloorVertex& from) noexcept
{
    return {Sub32(to.X, from.X), Sub32(to.Y, from.Y), Sub32(to.Z, from.Z)};
}

} // namespace

bool FStageFloor::Assign(std::vector<FFloorVertex> vertices, std::vector<FFloorTriangle> triangles)
{
    const bool sound = IsMeshSound(vertices, triangles);
    // An empty triangle list is sound, so it empties the floor yet still answers true.
    if (!sound || triangles.empty())
    {
        vertices.clear();
        triangles.clear();
    }
    VertexList = std::move(vertices);
    TriangleList = std::move(triangles);
    // One mark per triangle, under the same index. 0 is never a current generation, so it means
    // not yet tested.
    MarkList.assign(TriangleList.size(), 0);
    CurrentGeneration = 1;
    return sound;
}

FFloorLocation FStageFloor::Locate(const FShortVector& point, std::int32_t start, std::int32_t tries)
{
    if (!HasFloor() || (start >= 0 && !IsTriangle(start)) || tries <= 0)
        return {-1, true};
    // With `tries` 1 the start and its direct neighbours are tested; each further try reaches one
    // neighbour deeper.
    const std::int32_t found = Walk(point, start, tries);
    NextGeneration();
    return {found, true};
}

std::int32_t FStageFloor::FindTriangle(const FShortVector& point) const
{
    if (!HasFloor())
        return -1;
    for (std::size_t t = 0; t < TriangleList.size(); ++t)
        if (Contains(static_cast<std::int32_t>(t), point))
            return static_cast<std::int32_t>(t);
    return -1;
}

std::int32_t FStageFloor::FindFrom(const FShortVector& point, std::int32_t start)
{
    if (!HasFloor() || (start >= 0 && !IsTriangle(start)))
        return FindTriangle(point);
    // Testing the start and then walking 3 deep from each neighbour in order is a walk of 4 from the start.
    const std::int32_t found = start >= 0 ? Walk(point, start, NeighbourWalkDepth + 1) : -1;
    NextGeneration();
    return found >= 0 ? found : FindTriangle(point);
}

std::int32_t FStageFloor::PlaceOnTriangle(FShortVector& point, std::int32_t triangle) const
{
    if (!HasFloor() || !IsTriangle(triangle))
        return -1;
    const FFloorTriangle& corners = TriangleList[static_cast<std::size_t>(triangle)];
    const FFloorVertex& a = VertexList[static_cast<std::size_t>(corners.Vertices[0])];
    const FFloorVertex& b = VertexList[static_cast<std::size_t>(corners.Vertices[1])];
    const FFloorVertex& c = VertexList[static_cast<std::size_t>(corners.Vertices[2])];
    // The normal's length and direction do not matter below, since both cancel in the division.
    const FLongVector normal =
        CrossProductFixed(NormalizeVector(Difference(b, a)), NormalizeVector(Difference(c, a)));
    if (normal.Y == 0)
    {
        point.Y = 0;
    }
    else
    {
        const std::int32_t rise =
            Add32(Mul32(Sub32(point.Z, a.Z), normal.Z), Mul32(Sub32(point.X, a.X), normal.X));
        // Solves the plane through corner a for y. With a normal of (1000, -2000, 0) and a point
        // 10 further in x, rise is 10000, the quotient -5 and y is a.Y + 5. The point is not
        // tested against the edges, so outside the triangle the plane is simply extended.
        point.Y = Wrap16(Sub32(a.Y, ConsoleDivide(rise, normal.Y)));
    }
    return corners.Attribute;
}

bool FStageFloor::Contains(std::int32_t triangle, const FShortVector& point) const
{
    if (!IsTriangle(triangle))
        return false;
    const FFloorTriangle& corners = TriangleList[static_cast<std::size_t>(triangle)];
    const FFloorVertex& a = VertexList[static_cast<std::size_t>(corners.Vertices[0])];
    const FFloorVertex& b = VertexList[static_cast<std::size_t>(corners.Vertices[1])];
    const FFloorVertex& c = VertexList[static_cast<std::size_t>(corners.Vertices[2])];
    return IsInsideEdge(a, b, point) && IsInsideEdge(b, c, point) && IsInsideEdge(c, a, point);
}

// A second walk in the same generation can miss a triangle the first one found, because it is
// already marked.
std::int32_t FStageFloor::Walk(const FShortVector& point, std::int32_t triangle, std::int32_t depth)
{
    // Entering a triangle: test it unless marked; with depth left, its neighbours are walked next. The
    // stack holds the triangles whose neighbours are still being walked, each with the depth it was
    // entered with, so a neighbour is entered with one less.
    WalkStack.clear();
    const auto enter = [this, &point](std::int32_t t, std::int32_t d) -> bool
    {
        if (!IsTriangle(t))
            return false;
        if (TestUnmarked(t, point))
            return true;
        // Pushed even when it was already marked: an earlier path may have reached it with no
        // depth left, while this one can still go on to its neighbours.
        if (d > 0)
            WalkStack.push_back({t, d, 0});
        return false;
    };
    if (enter(triangle, depth))
        return triangle;
    // Depth first: everything reachable through the first neighbour is tried before the second, so
    // the answer is the first hit in that order, not necessarily the nearest.
    while (!WalkStack.empty())
    {
        FWalkLevel& level = WalkStack.back();
        if (level.NextNeighbour >= 3)
        {
            WalkStack.pop_back();
            continue;
        }
        const std::int32_t neighbour =
            TriangleList[static_cast<std::size_t>(level.Triangle)].Neighbours[level.NextNeighbour];
        // Advanced before entering, so the walk resumes at the following neighbour once this one's
        // levels are popped.
        ++level.NextNeighbour;
        // `level` may move when enter pushes; nothing reads it after this call.
        if (enter(neighbour, level.Depth - 1))
        {
            WalkStack.clear();
            return neighbour;
        }
    }
    return -1;
}

bool FStageFloor::IsTriangle(std::int32_t triangle) const noexcept
{
    return IsIndexBelow(triangle, TriangleList.size()) && !VertexList.empty();
}

bool FStageFloor::TestUnmarked(std::int32_t triangle, const FShortVector& point)
{
    std::uint8_t& mark = MarkList[static_cast<std::size_t>(triangle)];
    if (mark == CurrentGeneration)
        return false;
    // Marked before the test, so a miss is not tested again in this generation.
    mark = CurrentGeneration;
    return Contains(triangle, point);
}

void FStageFloor::NextGeneration()
{
    if (CurrentGeneration == LastGeneration)
    {
        // Without the clearing, marks of 1 left from the previous round would make untested
        // triangles look tested.
        CurrentGeneration = 1;
        std::fill(MarkList.begin(), MarkList.end(), std::uint8_t{0});
        return;
    }
    ++CurrentGeneration;
}

} // namespace Varnoth
