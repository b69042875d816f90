#pragma once

// Builds stage floors for tests: vertices and triangles added by hand, neighbours linked across shared
// edges, grids of squares for walks, and the floor's disc records (6-byte vertices, 14-byte triangles).

#include "core/base/Bytes.h"
#include "core/battledraw/StageFloor.h"

#include <cstdint>
#include <vector>

namespace Varnoth::Test
{

inline constexpr std::size_t FloorVertexRecordSize = 6;
inline constexpr std::size_t FloorTriangleRecordSize = 14;

class FStageFloorBuilder
{
  public:
    std::vector<FFloorVertex> Vertices;
    std::vector<FFloorTriangle> Triangles;

    // Both answer the new record's index.
    std::int16_t AddVertex(std::int16_t x, std::int16_t y, std::int16_t z);
    // Corners a, b, c; no neighbours until LinkNeighbours.
    std::int16_t AddTriangle(std::int16_t a, std::int16_t b, std::int16_t c, std::uint8_t attribute = 0);
    // Sets every triangle's neighbours: across edge 0 (corners 0-1), 1 (1-2) and 2 (2-0) the lowest other
    // triangle that has the same two corners (in either order), -1 when none.
    FStageFloorBuilder& LinkNeighbours();

    // A floor assigned the lists (which must be sound).
    FStageFloor Build() const;
};

// A grid of `columns` x `rows` squares of side `side` at height y, from (0, 0) towards +x and +z. Vertex
// (i, j) at (i side, y, j side) has index j (columns + 1) + i. Square (i, j) (k = j columns + i) is split
// into triangle 2k = ((i, j), (i, j+1), (i+1, j)) and 2k + 1 = ((i, j+1), (i+1, j+1), (i+1, j)), neighbours
// linked; the attribute of triangle t is t (low 8 bits).
FStageFloorBuilder MakeGridFloor(std::int32_t columns, std::int32_t rows, std::int16_t side,
                                 std::int16_t y = 0);

// The disc records, little-endian: x, y, z; and corners, neighbours, attribute, spare.
FBytes WriteFloorVertexRecords(const std::vector<FFloorVertex>& vertices);
FBytes WriteFloorTriangleRecords(const std::vector<FFloorTriangle>& triangles);
// Reads whole records from the bytes; a partial record at the end is left out.
std::vector<FFloorVertex> ParseFloorVertexRecords(FByteSpan bytes);
std::vector<FFloorTriangle> ParseFloorTriangleRecords(FByteSpan bytes);

} // namespace Varnoth::Test
