#pragma once

// Walkmesh sections for tests: a parsed walkmesh written back in the archive's form, and layers of the
// shapes the tests stand actors on.

#include "core/field/Walkmesh.h"

#include <cstdint>

namespace Varnoth::Test
{

// The section of a walkmesh of one to four layers (more are written as the count says, without records
// for them): the header and layer records, then each layer's triangles and vertices, then the attribute
// words to the end.
FBytes WriteWalkmeshSection(const FWalkmesh& walkmesh);

// Where WriteWalkmeshSection put things, for tests that break a section on purpose.
inline constexpr std::size_t WalkmeshAttributeOffsetAt = 20;
constexpr std::size_t WalkmeshTriangleOffsetAt(std::size_t layer)
{
    return 24 + 8 * layer;
}
constexpr std::size_t WalkmeshVertexOffsetAt(std::size_t layer)
{
    return 28 + 8 * layer;
}
constexpr std::size_t WalkmeshLayerBytesAt(std::size_t layer)
{
    return 4 + 4 * layer;
}

// A square from (x0, z0) to (x1, z1) of two triangles, (x0 z0, x0 z1, x1 z0) and (x0 z1, x1 z1, x1 z0),
// neighbours of each other; corner heights in the order (x0 z0, x0 z1, x1 z1, x1 z0).
FWalkmeshLayer MakeSquareLayer(std::int16_t x0, std::int16_t z0, std::int16_t x1, std::int16_t z1,
                               std::array<std::int16_t, 4> heights, std::uint8_t attribute = 0);
inline FWalkmeshLayer MakeFlatSquareLayer(std::int16_t x0, std::int16_t z0, std::int16_t x1, std::int16_t z1,
                                          std::int16_t y, std::uint8_t attribute = 0)
{
    return MakeSquareLayer(x0, z0, x1, z1, {y, y, y, y}, attribute);
}

// A layer of one triangle (v0, v1, v2) walled on every edge.
FWalkmeshLayer MakeTriangleLayer(const FShortVector& v0, const FShortVector& v1, const FShortVector& v2,
                                 std::uint8_t attribute = 0);

// A strip of `squares` squares of side `side` at height y along +x from x = 0, between z = 0 and z = side,
// each split as MakeSquareLayer splits its square: triangle 2k is (x_k z0, x_k z1, x_k+1 z0) and 2k + 1
// is (x_k z1, x_k+1 z1, x_k+1 z0), each the neighbour of the triangles beside it, walls along z = 0,
// z = side and the two ends. Vertex 2k is (x_k, y, 0) and 2k + 1 is (x_k, y, side).
FWalkmeshLayer MakeStripLayer(std::size_t squares, std::int16_t side, std::int16_t y = 0,
                              std::uint8_t attribute = 0);

// Layers stacked over one square, layer i at height base + step x i, with attribute words 0x100 + i.
FWalkmesh MakeStackedWalkmesh(std::size_t layers, std::int16_t base = -100, std::int16_t step = -200);

} // namespace Varnoth::Test
