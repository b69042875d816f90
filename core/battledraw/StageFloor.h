#pragma once

// A battle stage's walkable ground: a triangle mesh seen from above (x and z), whose triangles name their
// neighbours across each edge. The battle objects and the sprite actors ask which floor triangle lies under
// a point and how high the floor is there. Searches walk from the triangle found last and mark the
// triangles they test with a generation number, so that a walk tests each triangle once without clearing
// the marks; the marks are cleared only when the generation wraps after 255 searches.

#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

// 6 bytes on the disc: x, y, z; y grows downward.
struct FFloorVertex
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t Z = 0;

    friend constexpr bool operator==(const FFloorVertex&, const FFloorVertex&) = default;
};

// 14 bytes on the disc: the corners' vertex indices, the neighbours across the edges 0-1, 1-2 and 2-0
// (negative: none), the attribute byte and one more byte.
struct FFloorTriangle
{
    std::array<std::int16_t, 3> Vertices{};
    std::array<std::int16_t, 3> Neighbours{-1, -1, -1};
    std::uint8_t Attribute = 0;
    std::uint8_t Spare = 0;

    friend constexpr bool operator==(const FFloorTriangle&, const FFloorTriangle&) = default;
};

// A search's result: the triangle (-1 none) and whether the search was answered.
struct FFloorLocation
{
    std::int32_t Triangle = -1;
    bool Answered = false;

    friend constexpr bool operator==(const FFloorLocation&, const FFloorLocation&) = default;
};

class FStageFloor
{
  public:
    // Replaces both lists and clears the marks (generation 1). Every corner must name a vertex and every
    // neighbour a triangle or be negative (a walk takes any negative neighbour as none, as the stage record's
    // reader does); a mesh that breaks this is refused: the floor is left empty and the answer is false. With
    // no triangles the vertices are emptied too.
    bool Assign(std::vector<FFloorVertex> vertices, std::vector<FFloorTriangle> triangles);

    // Walks from triangle `start` up to `tries` levels of neighbours, then moves to the next generation. A
    // start not below the count, no floor, or `tries` of 0 or less gives (-1, answered) without a walk or a
    // new generation. A negative start (below the count) walks nowhere but still moves the generation on.
    FFloorLocation Locate(const FShortVector& point, std::int32_t start, std::int32_t tries);
    // The first triangle in list order that holds the point; -1 when none.
    std::int32_t FindTriangle(const FShortVector& point) const;
    // The start triangle, then walks of 3 from each of its neighbours, then the next generation; a full scan
    // when those miss or the start is unusable (negative or not below the count).
    std::int32_t FindFrom(const FShortVector& point, std::int32_t start);
    // Sets the point's y to the height of the triangle's plane there; the triangle's attribute byte, or -1
    // (y untouched) without a floor or for a triangle outside the list.
    std::int32_t PlaceOnTriangle(FShortVector& point, std::int32_t triangle) const;

    // The search's two steps: whether the triangle holds the point in x and z (points on an edge are
    // inside; false for a triangle outside the list), and a walk of the given depth. The walk tests the
    // triangle unless it is marked with the current generation (marking it), then walks on through each
    // neighbour in order with one level less; a marked triangle is passed through, not skipped. It keeps
    // its own stack, so its cost grows as 3^depth but its memory only with the depth (callers walk 3 to 5
    // deep); it does not move the generation on.
    bool Contains(std::int32_t triangle, const FShortVector& point) const;
    std::int32_t Walk(const FShortVector& point, std::int32_t triangle, std::int32_t depth);

    const std::vector<FFloorVertex>& Vertices() const noexcept { return VertexList; }
    const std::vector<FFloorTriangle>& Triangles() const noexcept { return TriangleList; }
    const std::vector<std::uint8_t>& Marks() const noexcept { return MarkList; }
    std::uint8_t Generation() const noexcept { return CurrentGeneration; }

  private:
    // One level of a walk in progress: the triangle and the depth it was entered with, and the next of its
    // neighbours to walk into.
    struct FWalkLevel
    {
        std::int32_t Triangle = -1;
        std::int32_t Depth = 0;
        std::uint8_t NextNeighbour = 0;
    };

    bool HasFloor() const noexcept { return !VertexList.empty() && !TriangleList.empty(); }
    bool IsTriangle(std::int32_t triangle) const noexcept;
    // Marks the triangle with the generation and tests it, unless it was marked already.
    bool TestUnmarked(std::int32_t triangle, const FShortVector& point);
    void NextGeneration();

    std::vector<FFloorVertex> VertexList;
    std::vector<FFloorTriangle> TriangleList;
    std::vector<std::uint8_t> MarkList;
    std::uint8_t CurrentGeneration = 1;
    std::vector<FWalkLevel> WalkStack; // kept between walks to spare the allocations
};

} // namespace Varnoth
