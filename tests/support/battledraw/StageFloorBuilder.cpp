/*
 * Builds triangle floors for tests and turns their vertices and triangles into fixed-size records
 * and back. Vertices are added first, since triangles name them by index, and LinkNeighbours runs
 * once all triangles are in, because it searches the whole list. MakeGridFloor does these steps
 * for a grid and leaves only Build to the caller. The write and parse functions share one set of
 * offsets, so a change to either side must be made to both.
 */
#include "tests/support/battledraw/StageFloorBuilder.h"

#include <cstdlib>

namespace Varnoth::Test
{

namespace
{

// Both directions count, because two triangles wound the same way run along their common edge in
// opposite directions.
bool SharesEdge(const FFloorTriangle& triangle, std::int16_t from, std::int16_t to)
{
    for (std::size_t edge = 0; edge < 3; ++edge)
    {
        const std::int16_t a = triangle.Vertices[edge];
        const std::int16_t b = triangle.Vertices[(edge + 1) % 3];
        if ((a == from && b == to) || (a == to && b == from))
            return true;
    }
    return false;
}

} // namespace

// Returns the new vertex's index, the value AddTriangle takes for a corner. As a 16-bit signed
// number it can go up to 32767.
std::int16_t FStageFloorBuilder::AddVertex(std::int16_t x, std::int16_t y, std::int16_t z)
{
    Vertices.push_back({x, y, z});
    return static_cast<std::int16_t>(Vertices.size() - 1);
}

std::int16_t FStageFloorBuilder::AddTriangle(std::int16_t a, std::int16_t b, std::int16_t c,
                                             std::uint8_t attribute)
{
    FFloorTriangle triangle;
    triangle.Vertices = {a, b, c};
    triangle.Attribute = attribute;
    Triangles.push_back(triangle);
    return static_cast<std::int16_t>(Triangles.size() - 1);
}

// Edge k runs from corner k to corner (k + 1) % 3, and Neighbours[k] is the triangle across it, or
// -1 at the border. If several triangles share an edge, the lowest index is taken. Every link is
// worked out afresh, so this can be called again after more triangles are added.
FStageFloorBuilder& FStageFloorBuilder::LinkNeighbours()
{
    for (std::size_t t = 0; t < Triangles.size(); ++t)
    {
        for (std::size_t edge = 0; edge < 3; ++edge)
        {
            const std::int16_t from = Triangles[t].Vertices[edge];
            const std::int16_t to = Triangles[t].Vertices[(edge + 1) % 3];
            std::int16_t neighbour = -1;
            for (std::size_t other = 0; other < Triangles.size() && neighbour < 0; ++other)
                if (other != t && SharesEdge(Triangles[other], from, to))
                    neighbour = static_cast<std::int16_t>(other);
            Triangles[t].Neighbours[edge] = neighbour;
        }
    }
    return *this;
}

FStageFloor FStageFloorBuilder::Build() const
{
    FStageFloor floor;
    if (!floor.Assign(Vertices, Triangles))
        std::abort(); // a fixture's mistake, not a case under test
    return floor;
}

FStageFloorBuilder MakeGridFloor(std::int32_t columns, std::int32_t rows, std::int16_t side, std::int16_t y)
{
    FStageFloorBuilder builder;
    // Row by row, with columns + 1 vertices in each, is the order the index formula below relies
    // on.
    for (std::int32_t j = 0; j <= rows; ++j)
        for (std::int32_t i = 0; i <= columns; ++i)
            builder.AddVertex(static_cast<std::int16_t>(i * side), y, static_cast<std::int16_t>(j * side));
    const auto vertex = [columns](std::int32_t i, std::int32_t j)
    { return static_cast<std::int16_t>(j * (columns + 1) + i); };
    for (std::int32_t j = 0; j < rows; ++j)
    {
        for (std::int32_t i = 0; i < columns; ++i)
        {
            // Taken before the two triangles are added, so each one's attribute is its own index,
            // cut to eight bits: triangle 256 gets 0 again.
            const auto first = static_cast<std::uint8_t>(builder.Triangles.size());
            // Each cell is split along the diagonal from (i, j + 1) to (i + 1, j). With 2 columns
            // and 1 row, cell (1, 0) becomes triangles 2 and 3 with corners 1, 4, 2 and 4, 5, 2,
            // which share the edge between 4 and 2.
            builder.AddTriangle(vertex(i, j), vertex(i, j + 1), vertex(i + 1, j), first);
            builder.AddTriangle(vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j),
                                static_cast<std::uint8_t>(first + 1));
        }
    }
    builder.LinkNeighbours();
    return builder;
}

FBytes WriteFloorVertexRecords(const std::vector<FFloorVertex>& vertices)
{
    // The buffer starts as zeros, so a record byte not stored below is 0.
    FBytes bytes(vertices.size() * FloorVertexRecordSize);
    for (std::size_t v = 0; v < vertices.size(); ++v)
    {
        std::uint8_t* record = bytes.data() + v * FloorVertexRecordSize;
        StoreU16Le(record, static_cast<std::uint16_t>(vertices[v].X));
        StoreU16Le(record + 2, static_cast<std::uint16_t>(vertices[v].Y));
        StoreU16Le(record + 4, static_cast<std::uint16_t>(vertices[v].Z));
    }
    return bytes;
}

FBytes WriteFloorTriangleRecords(const std::vector<FFloorTriangle>& triangles)
{
    FBytes bytes(triangles.size() * FloorTriangleRecordSize);
    for (std::size_t t = 0; t < triangles.size(); ++t)
    {
        std::uint8_t* record = bytes.data() + t * FloorTriangleRecordSize;
        for (std::size_t k = 0; k < 3; ++k)
        {
            // Corners go to offsets 0, 2 and 4, neighbours to 6, 8 and 10. A neighbour of -1 is
            // stored as FFFF, which the signed load in ParseFloorTriangleRecords turns back into
            // -1.
            StoreU16Le(record + 2 * k, static_cast<std::uint16_t>(triangles[t].Vertices[k]));
            StoreU16Le(record + 6 + 2 * k, static_cast<std::uint16_t>(triangles[t].Neighbours[k]));
        }
        record[12] = triangles[t].Attribute;
        record[13] = triangles[t].Spare;
    }
    return bytes;
}

std::vector<FFloorVertex> ParseFloorVertexRecords(FByteSpan bytes)
{
    // The division rounds down, so a partial record at the end is ignored and empty input gives no
    // vertices.
    std::vector<FFloorVertex> vertices(bytes.size() / FloorVertexRecordSize);
    for (std::size_t v = 0; v < vertices.size(); ++v)
    {
        const std::uint8_t* record = bytes.data() + v * FloorVertexRecordSize;
        vertices[v] = {LoadI16Le(record), LoadI16Le(record + 2), LoadI16Le(record + 4)};
    }
    return vertices;
}

std::vector<FFloorTriangle> ParseFloorTriangleRecords(FByteSpan bytes)
{
    // Only whole records are read here too. Neighbours are taken as stored and not linked again.
    std::vector<FFloorTriangle> triangles(bytes.size() / FloorTriangleRecordSize);
    for (std::size_t t = 0; t < triangles.size(); ++t)
    {
        const std::uint8_t* record = bytes.data() + t * FloorTriangleRecordSize;
        for (std::size_t k = 0; k < 3; ++k)
        {
            triangles[t].Vertices[k] = LoadI16Le(record + 2 * k);
            triangles[t].Neighbours[k] = LoadI16Le(record + 6 + 2 * k);
        }
        triangles[t].Attribute = record[12];
        triangles[t].Spare = record[13];
    }
    return triangles;
}

} // namespace Varnoth::Test
