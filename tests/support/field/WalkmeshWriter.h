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

// Layers stacked over one square, layer i at height base + step x i, with attribute words 0x100 + i.
FWalkmesh MakeStackedWalkmesh(std::size_t layers, std::int16_t base = -100, std::int16_t step = -200);

} // namespace Varnoth::Test
