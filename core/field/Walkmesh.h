#pragma once

// The ground of a field map: one to four layers of triangles over which actors walk, each triangle
// linked to its neighbours across its edges and carrying the index of an attribute word that says who
// may step on it and how. The map's archive carries it as the walkmesh section (little-endian, offsets
// from the section's start):
//
//   0        4   the layer count, 1 to 4
//   4 + 4i   4   the byte size of layer i's triangles (i = 0 to 3); its triangle count is this / 14
//   20       4   the offset of the attribute words, which run to the section's end (at most 256)
//   24 + 8i  4   the offset of layer i's triangles
//   28 + 8i  4   the offset of layer i's vertices; only as many layer records as layers are read
//
// A triangle is 14 bytes: vertex indices V0, V1, V2 (16-bit), the neighbours across V0-V1, V1-V2 and
// V2-V0 (signed 16-bit, -1 a wall), the attribute word's index and a byte carried along. A vertex is 8
// bytes: x, y, z (signed 16-bit) and two bytes that are skipped; a layer has one more vertex than the
// highest index its triangles use. The section comes from a disc or a mod's map, so every count and
// offset is checked against the section before it is used.
//
// Floor queries take a point (x, z) of 16-bit map units as the 2-D pair (z, x'), x' being x - 1 (in 16
// bits) when z is negative, as the console packs the point into one word x * 65536 + z; a point on an
// edge is inside.

#include "core/base/Bytes.h"
#include "core/base/ConsoleMath.h"
#include "core/base/Result.h"
#include "core/graphics/FixedTransform.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Varnoth
{

inline constexpr std::uint32_t WalkmeshHeaderBytes = 24;
inline constexpr std::uint32_t WalkmeshLayerRecordBytes = 8;
inline constexpr std::uint32_t WalkmeshMaxLayers = 4;
inline constexpr std::uint32_t WalkmeshMaxAttributes = 256;
inline constexpr std::uint32_t WalkmeshTriangleBytes = 14;
inline constexpr std::uint32_t WalkmeshVertexBytes = 8;

struct FWalkmeshTriangle
{
    std::array<std::uint16_t, 3> Vertices{};
    std::array<std::int16_t, 3> Neighbours{-1, -1, -1}; // across V0-V1, V1-V2, V2-V0; -1 a wall
    std::uint8_t Attribute = 0;                         // index of the attribute word
    std::uint8_t Extra = 0;                             // carried along, not read here

    friend bool operator==(const FWalkmeshTriangle&, const FWalkmeshTriangle&) = default;
};

struct FWalkmeshLayer
{
    std::vector<FShortVector> Vertices;
    std::vector<FWalkmeshTriangle> Triangles;

    friend bool operator==(const FWalkmeshLayer&, const FWalkmeshLayer&) = default;
};

// The parsed section, owned by the loaded map and read-only afterwards but for single bytes of its
// attribute words, which the scripts' SetWalkAttrByte replaces. Layers holds the real layers only.
struct FWalkmesh
{
    std::vector<FWalkmeshLayer> Layers;
    std::vector<std::uint32_t> Attributes;

    friend bool operator==(const FWalkmesh&, const FWalkmesh&) = default;
};

// The floor under a point of one layer: the first triangle (in order) that holds it, the floor's height
// there and the triangle's 4.12 normal; all zero when no triangle holds the point.
struct FFloorHit
{
    std::int32_t Triangle = 0;
    std::int16_t Height = 0;
    FLongVector Normal;

    friend bool operator==(const FFloorHit&, const FFloorHit&) = default;
};

// A point (x, z) in the console's packed form (z, x'), x' being x - 1 (in 16 bits) when z is negative: the
// two halves of the word x * 65536 + z. The floor queries and the walk step test points in this form.
struct FWalkmeshPoint
{
    std::int32_t Z = 0;
    std::int32_t X = 0;

    friend constexpr bool operator==(const FWalkmeshPoint&, const FWalkmeshPoint&) = default;
};

constexpr FWalkmeshPoint PackWalkmeshPoint(std::int16_t x, std::int16_t z) noexcept
{
    return {z, z < 0 ? Wrap16(std::int32_t{x} - 1) : x};
}

// ScreenWinding of (a, b, p) in the packed form: not negative when p lies on the inner side of the edge
// a-b of a triangle wound as the walkmesh's are, or on the edge.
std::int32_t WalkmeshWinding(const FWalkmeshPoint& a, const FWalkmeshPoint& b,
                             const FWalkmeshPoint& p) noexcept;

// The section parsed, the first failure ending it: "walkmesh section is shorter than its header",
// "walkmesh has N layers" (a count outside 1 to 4, or too few bytes for its layer records), "walkmesh
// attribute words lie past the section", and a layer's failure behind "layer I: ".
TResult<FWalkmesh> ParseWalkmesh(FByteSpan section);

// One layer: "walkmesh triangles run past the section", "walkmesh triangle T names a neighbour its layer
// lacks", "walkmesh triangle T uses an attribute word the section lacks", "walkmesh vertices run past the
// section".
TResult<FWalkmeshLayer> ParseWalkmeshLayer(FByteSpan section, std::uint64_t triangleOffset,
                                           std::uint64_t triangleCount, std::uint64_t vertexOffset,
                                           std::uint64_t attributeCount);

// The plane of a triangle at a point: the normal CrossProductFixed(NormalizeVector(V1 - V0),
// NormalizeVector(V2 - V0)) into `normal`, and the height y0 - ((z - z0) nz + (x - x0) nx) / ny in 32-bit
// console arithmetic, cut to 16 bits (0 when ny is 0).
std::int16_t WalkmeshTrianglePlane(const FShortVector& v0, const FShortVector& v1, const FShortVector& v2,
                                   std::int16_t x, std::int16_t z, FLongVector& normal) noexcept;

// Whether a triangle holds the point, edges included. A triangle that names a vertex its layer lacks
// (only a walkmesh built by hand can) holds none.
bool WalkmeshTriangleHolds(const FWalkmeshLayer& layer, const FWalkmeshTriangle& triangle, std::int16_t x,
                           std::int16_t z) noexcept;

// The floor of the layer at the point: the first triangle in order that holds it.
FFloorHit FindWalkmeshFloor(const FWalkmeshLayer& layer, std::int16_t x, std::int16_t z) noexcept;

} // namespace Varnoth
