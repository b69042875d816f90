// A battle stage floor from arbitrary bytes, assigned as the show's set-up assigns it, then a thousand
// searches and placements at points and start triangles drawn from the input. Every answer is -1 or a
// triangle of the floor, a found triangle holds the point, the scan finds the first such triangle, and a
// refused mesh leaves an empty floor.
//
// Input: 4 control bytes, then the vertex and triangle records.
//   0      the vertex count (0 to 63); bit 6: fold the records' indices into range so the mesh is sound
//   1      the triangle count (0 to 63)
//   2-3    the seed of the query generator (with every byte after the records mixed in)

#include "core/battledraw/StageFloor.h"
#include "fuzz/FuzzReader.h"
#include "tests/support/battledraw/StageFloorBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Varnoth;

namespace
{

constexpr int Queries = 1000;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A small generator for the queries (xorshift).
struct FQueryGenerator
{
    std::uint32_t State;

    std::uint32_t Next()
    {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    std::int32_t Between(std::int32_t low, std::int32_t high)
    {
        return low + static_cast<std::int32_t>(Next() % static_cast<std::uint32_t>(high - low + 1));
    }
};

void Fold(std::vector<FFloorTriangle>& triangles, std::size_t vertexCount)
{
    for (FFloorTriangle& triangle : triangles)
    {
        for (std::int16_t& vertex : triangle.Vertices)
            vertex = vertexCount == 0
                         ? 0
                         : static_cast<std::int16_t>(static_cast<std::uint16_t>(vertex) % vertexCount);
        for (std::int16_t& neighbour : triangle.Neighbours)
            neighbour = static_cast<std::int16_t>(
                static_cast<std::int32_t>(static_cast<std::uint16_t>(neighbour) % (triangles.size() + 1)) -
                1);
    }
}

bool IsSound(const std::vector<FFloorVertex>& vertices, const std::vector<FFloorTriangle>& triangles)
{
    for (const FFloorTriangle& triangle : triangles)
        for (std::size_t k = 0; k < 3; ++k)
            if (triangle.Vertices[k] < 0 ||
                static_cast<std::size_t>(triangle.Vertices[k]) >= vertices.size() ||
                triangle.Neighbours[k] >= static_cast<std::int64_t>(triangles.size())) // negative: none
                return false;
    return true;
}

// -1, or a triangle of the floor that holds the point.
void CheckFound(const FStageFloor& floor, std::int32_t found, const FShortVector& point)
{
    Check(found == -1 || (found >= 0 && static_cast<std::size_t>(found) < floor.Triangles().size()));
    Check(found == -1 || floor.Contains(found, point));
}

FShortVector PointFor(const FStageFloor& floor, FQueryGenerator& generator)
{
    const std::uint32_t choice = generator.Next();
    if ((choice & 3) != 0 && !floor.Vertices().empty())
    {
        const FFloorVertex& near = floor.Vertices()[generator.Next() % floor.Vertices().size()];
        const std::int32_t spread = (choice & 4) != 0 ? 3 : 200;
        return {static_cast<std::int16_t>(near.X + generator.Between(-spread, spread)),
                static_cast<std::int16_t>(generator.Next()),
                static_cast<std::int16_t>(near.Z + generator.Between(-spread, spread))};
    }
    return {static_cast<std::int16_t>(generator.Next()), static_cast<std::int16_t>(generator.Next()),
            static_cast<std::int16_t>(generator.Next())};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FFuzzReader reader{data, size};
    const std::uint32_t counts = reader.Byte();
    const std::size_t vertexCount = counts & 63;
    const bool fold = (counts & 64) != 0;
    const std::size_t triangleCount = reader.Byte() & 63;
    std::uint32_t seed = reader.Word() | 0x10000u;

    const std::size_t vertexBytes = vertexCount * Test::FloorVertexRecordSize;
    const std::size_t triangleBytes = triangleCount * Test::FloorTriangleRecordSize;
    const std::size_t vertexAt = reader.At < size ? reader.At : size;
    const std::size_t vertexEnd = vertexAt + vertexBytes < size ? vertexAt + vertexBytes : size;
    const std::size_t triangleEnd = vertexEnd + triangleBytes < size ? vertexEnd + triangleBytes : size;
    std::vector<FFloorVertex> vertices =
        Test::ParseFloorVertexRecords(FByteSpan(data + vertexAt, vertexEnd - vertexAt));
    std::vector<FFloorTriangle> triangles =
        Test::ParseFloorTriangleRecords(FByteSpan(data + vertexEnd, triangleEnd - vertexEnd));
    if (fold)
        Fold(triangles, vertices.size());
    for (std::size_t at = triangleEnd; at < size; ++at)
        seed = seed * 31 + data[at];

    const bool sound = IsSound(vertices, triangles);
    const bool hasTriangles = !triangles.empty();
    FStageFloor floor;
    Check(floor.Assign(vertices, triangles) == sound);
    Check(floor.Generation() == 1);
    Check(floor.Marks().size() == floor.Triangles().size());
    if (!sound || !hasTriangles)
        Check(floor.Triangles().empty() && floor.Vertices().empty());
    else
        Check(floor.Triangles() == triangles && floor.Vertices() == vertices);

    const auto count = static_cast<std::int32_t>(floor.Triangles().size());
    FQueryGenerator generator{seed | 1};
    for (int query = 0; query < Queries; ++query)
    {
        const FShortVector point = PointFor(floor, generator);
        const std::int32_t start = generator.Between(-2, count + 1);

        const std::int32_t scanned = floor.FindTriangle(point);
        CheckFound(floor, scanned, point);
        for (std::int32_t t = 0; t < (scanned < 0 ? count : scanned); ++t)
            Check(!floor.Contains(t, point));

        const FFloorLocation located = floor.Locate(point, start, generator.Between(-1, 6));
        Check(located.Answered);
        CheckFound(floor, located.Triangle, point);

        const std::int32_t from = floor.FindFrom(point, start);
        CheckFound(floor, from, point);
        Check((from == -1) == (scanned == -1));

        CheckFound(floor, floor.Walk(point, start, generator.Between(-1, 4)), point);

        for (std::int32_t t : {located.Triangle, from, start})
        {
            FShortVector placed = point;
            const std::int32_t attribute = floor.PlaceOnTriangle(placed, t);
            const bool usable = t >= 0 && t < count;
            Check(usable ? attribute == floor.Triangles()[static_cast<std::size_t>(t)].Attribute
                         : attribute == -1);
            Check(placed.X == point.X && placed.Z == point.Z && (usable || placed.Y == point.Y));
        }
        Check(floor.Generation() >= 1 && floor.Marks().size() == floor.Triangles().size());
    }
    return 0;
}
