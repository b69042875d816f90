/*
 * Turns the bytes of a walkmesh section into layers of triangles and finds the floor under a point
 * of such a layer. ParseWalkmesh loads the attribute words before any layer, because
 * ParseWalkmeshLayer checks each triangle's attribute index against their count. Within a layer
 * the triangles come before the vertices, whose number follows from the indices used.
 * FindWalkmeshFloor tests containment first and works out a plane only for the triangle that
 * passes.
 */
#include "core/field/Walkmesh.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/GeometryState.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// Subtracts in 32 bits because two 16-bit coordinates can lie further apart than 16 bits hold:
// 32767 - (-32768) is 65535.
FLongVector Difference(const FShortVector& a, const FShortVector& b) noexcept
{
    return {Sub32(a.X, b.X), Sub32(a.Y, b.Y), Sub32(a.Z, b.Z)};
}

} // namespace

std::int32_t WalkmeshWinding(const FWalkmeshPoint& a, const FWalkmeshPoint& b,
                             const FWalkmeshPoint& p) noexcept
{
    // Z goes in as the first screen axis and X as the second; swapping them would flip the sign
    // that the inside tests rely on.
    return ScreenWinding(a.Z, a.X, b.Z, b.X, p.Z, p.X);
}

TResult<FWalkmeshLayer> ParseWalkmeshLayer(FByteSpan section, std::uint64_t triangleOffset,
                                           std::uint64_t triangleCount, std::uint64_t vertexOffset,
                                           std::uint64_t attributeCount)
{
    const std::uint64_t size = section.size();
    // The count comes from a 32-bit size / 14, so the product stays far inside 64 bits.
    if (!RangeInside(size, triangleOffset, triangleCount * WalkmeshTriangleBytes))
        return MakeError("walkmesh triangles run past the section");

    FWalkmeshLayer layer;
    layer.Triangles.resize(static_cast<std::size_t>(triangleCount));
    // Grows to the highest index plus one, so a layer without triangles reads no vertices.
    std::uint32_t vertexCount = 0;
    for (std::uint64_t t = 0; t < triangleCount; ++t)
    {
        const std::uint8_t* p = section.data() + triangleOffset + t * WalkmeshTriangleBytes;
        FWalkmeshTriangle& triangle = layer.Triangles[static_cast<std::size_t>(t)];
        for (std::size_t j = 0; j < 3; ++j)
        {
            triangle.Vertices[j] = LoadU16Le(p + 2 * j);
            triangle.Neighbours[j] = LoadI16Le(p + 6 + 2 * j);
            // With 10 triangles, -1 and 0 to 9 pass while -2 and 10 fail.
            if (triangle.Neighbours[j] < -1 ||
                (triangle.Neighbours[j] >= 0 &&
                 static_cast<std::uint64_t>(triangle.Neighbours[j]) >= triangleCount))
                return MakeError("walkmesh triangle ", t, " names a neighbour its layer lacks");
            // The sum is 32-bit, so index 65535 gives 65536 vertices instead of wrapping to 0.
            vertexCount = std::max<std::uint32_t>(vertexCount, std::uint32_t{triangle.Vertices[j]} + 1);
        }
        triangle.Attribute = p[12];
        triangle.Extra = p[13];
        if (triangle.Attribute >= attributeCount)
            return MakeError("walkmesh triangle ", t, " uses an attribute word the section lacks");
    }

    if (!RangeInside(size, vertexOffset, std::uint64_t{vertexCount} * WalkmeshVertexBytes))
        return MakeError("walkmesh vertices run past the section");
    layer.Vertices.resize(vertexCount);
    for (std::uint32_t v = 0; v < vertexCount; ++v)
    {
        const std::uint8_t* p = section.data() + vertexOffset + std::uint64_t{v} * WalkmeshVertexBytes;
        layer.Vertices[v] = {LoadI16Le(p), LoadI16Le(p + 2), LoadI16Le(p + 4)};
    }
    return layer;
}

TResult<FWalkmesh> ParseWalkmesh(FByteSpan section)
{
    const std::uint64_t size = section.size();
    if (size < WalkmeshHeaderBytes)
        return MakeError("walkmesh section is shorter than its header");
    const std::uint32_t layers = LoadU32Le(section.data());
    // The layer limit also keeps the size loads of the loop below, at 4 + 4i, clear of the
    // attribute offset at 20. Two layers need 24 + 2 * 8 = 40 bytes.
    if (layers < 1 || layers > WalkmeshMaxLayers ||
        size < WalkmeshHeaderBytes + std::uint64_t{WalkmeshLayerRecordBytes} * layers)
        return MakeError("walkmesh has ", layers, " layers");
    const std::uint32_t attributeOffset = LoadU32Le(section.data() + 20);
    // An offset equal to the size passes and gives no words; any triangle then fails its attribute
    // check.
    if (attributeOffset > size)
        return MakeError("walkmesh attribute words lie past the section");

    FWalkmesh walkmesh;
    // The check above keeps the subtraction from wrapping. A partial last word is dropped: 10
    // remaining bytes give 2 words.
    const std::uint64_t attributes =
        std::min<std::uint64_t>((size - attributeOffset) / 4, WalkmeshMaxAttributes);
    walkmesh.Attributes.resize(static_cast<std::size_t>(attributes));
    for (std::uint64_t k = 0; k < attributes; ++k)
        walkmesh.Attributes[static_cast<std::size_t>(k)] =
            LoadU32Le(section.data() + attributeOffset + 4 * k);

    for (std::uint32_t i = 0; i < layers; ++i)
    {
        // A remainder below one triangle is ignored: 30 bytes give 2 triangles.
        const std::uint32_t bytes = LoadU32Le(section.data() + 4 + 4 * i);
        const std::uint8_t* record = section.data() + WalkmeshHeaderBytes + WalkmeshLayerRecordBytes * i;
        TResult<FWalkmeshLayer> layer = ParseWalkmeshLayer(
            section, LoadU32Le(record), bytes / WalkmeshTriangleBytes, LoadU32Le(record + 4), attributes);
        if (!layer)
            return MakeError("layer ", i, ": ", layer.Error());
        walkmesh.Layers.push_back(std::move(layer).Value());
    }
    return walkmesh;
}

std::int16_t WalkmeshTrianglePlane(const FShortVector& v0, const FShortVector& v1, const FShortVector& v2,
                                   std::int16_t x, std::int16_t z, FLongVector& normal) noexcept
{
    normal = CrossProductFixed(NormalizeVector(Difference(v1, v0)), NormalizeVector(Difference(v2, v0)));
    // Such a plane has no single height at (x, z), and the division below would be by zero. The
    // normal has already been handed back.
    if (normal.Y == 0)
        return 0;
    // The normal's scale cancels in the division. With v0 at x 0 and y 100, a normal of (1000,
    // -2000, 0) and x 40, rise is 40000, the quotient -20 and the height 120.
    const std::int32_t rise = Add32(Mul32(Sub32(z, v0.Z), normal.Z), Mul32(Sub32(x, v0.X), normal.X));
    return Wrap16(Sub32(v0.Y, ConsoleDivide(rise, normal.Y)));
}

bool WalkmeshTriangleHolds(const FWalkmeshLayer& layer, const FWalkmeshTriangle& triangle, std::int16_t x,
                           std::int16_t z) noexcept
{
    std::array<FWalkmeshPoint, 3> corners;
    for (std::size_t j = 0; j < 3; ++j)
    {
        if (triangle.Vertices[j] >= layer.Vertices.size())
            return false;
        const FShortVector& v = layer.Vertices[triangle.Vertices[j]];
        corners[j] = PackWalkmeshPoint(v.X, v.Z);
    }
    const FWalkmeshPoint p = PackWalkmeshPoint(x, z);
    // Zero counts as inside, so a point on a shared edge is held by both triangles.
    return WalkmeshWinding(corners[0], corners[1], p) >= 0 &&
           WalkmeshWinding(corners[1], corners[2], p) >= 0 && WalkmeshWinding(corners[2], corners[0], p) >= 0;
}

FFloorHit FindWalkmeshFloor(const FWalkmeshLayer& layer, std::int16_t x, std::int16_t z) noexcept
{
    // Where triangles overlap or share an edge, the lowest index wins, whatever the heights.
    for (std::size_t t = 0; t < layer.Triangles.size(); ++t)
    {
        const FWalkmeshTriangle& triangle = layer.Triangles[t];
        if (!WalkmeshTriangleHolds(layer, triangle, x, z))
            continue;
        FFloorHit hit;
        hit.Triangle = static_cast<std::int32_t>(t);
        // These vertex lookups need no bounds check, since WalkmeshTriangleHolds refuses a
        // triangle with an index past the layer's vertices.
        hit.Height =
            WalkmeshTrianglePlane(layer.Vertices[triangle.Vertices[0]], layer.Vertices[triangle.Vertices[1]],
                                  layer.Vertices[triangle.Vertices[2]], x, z, hit.Normal);
        return hit;
    }
    // A miss also carries triangle index 0, so the index alone does not tell it from a hit on the
    // first triangle.
    return {};
}

} // namespace Varnoth
