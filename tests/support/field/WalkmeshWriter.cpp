/*
 * Turns an in-memory walkmesh into the bytes of an archive section, and builds small layers whose
 * triangles, neighbours and attributes are known in advance. The writer reserves the header and
 * layer records first, then appends the data and patches each offset in as its block begins. The
 * shape builders share one convention: neighbour slot n belongs to the edge from vertex n to the
 * next one round, and -1 marks a wall.
 */
#include "tests/support/field/WalkmeshWriter.h"

namespace Varnoth::Test
{

FBytes WriteWalkmeshSection(const FWalkmesh& walkmesh)
{
    const std::size_t layers = walkmesh.Layers.size();
    const std::size_t records = std::min<std::size_t>(layers, WalkmeshMaxLayers);
    // The fixed area is sized for the clamped record count and zero-filled, so the appended data
    // starts right behind the last record and the offsets of absent layers read 0.
    FBytes out(WalkmeshHeaderBytes + WalkmeshLayerRecordBytes * records, 0);
    StoreU32Le(out.data(), static_cast<std::uint32_t>(layers));
    for (std::size_t i = 0; i < records; ++i)
    {
        const FWalkmeshLayer& layer = walkmesh.Layers[i];
        // Each store takes out.data() afresh, since the appends below may reallocate the buffer.
        // The loop appends 14 bytes a triangle (six halfwords and two bytes), which
        // WalkmeshTriangleBytes has to equal for this size to be true.
        StoreU32Le(out.data() + WalkmeshLayerBytesAt(i),
                   static_cast<std::uint32_t>(layer.Triangles.size() * WalkmeshTriangleBytes));
        StoreU32Le(out.data() + WalkmeshTriangleOffsetAt(i), static_cast<std::uint32_t>(out.size()));
        for (const FWalkmeshTriangle& triangle : layer.Triangles)
        {
            for (const std::uint16_t vertex : triangle.Vertices)
                AppendU16Le(out, vertex);
            for (const std::int16_t neighbour : triangle.Neighbours)
                AppendU16Le(out, static_cast<std::uint16_t>(neighbour));
            AppendU8(out, triangle.Attribute);
            AppendU8(out, triangle.Extra);
        }
        StoreU32Le(out.data() + WalkmeshVertexOffsetAt(i), static_cast<std::uint32_t>(out.size()));
        for (const FShortVector& vertex : layer.Vertices)
        {
            AppendU16Le(out, static_cast<std::uint16_t>(vertex.X));
            AppendU16Le(out, static_cast<std::uint16_t>(vertex.Y));
            AppendU16Le(out, static_cast<std::uint16_t>(vertex.Z));
            // A fourth halfword pads each vertex to 8 bytes.
            AppendU16Le(out, 0);
        }
    }
    // No count is stored for the attribute words, so they have to be the last block.
    StoreU32Le(out.data() + WalkmeshAttributeOffsetAt, static_cast<std::uint32_t>(out.size()));
    for (const std::uint32_t word : walkmesh.Attributes)
        AppendU32Le(out, word);
    return out;
}

FWalkmeshLayer MakeSquareLayer(std::int16_t x0, std::int16_t z0, std::int16_t x1, std::int16_t z1,
                               std::array<std::int16_t, 4> heights, std::uint8_t attribute)
{
    FWalkmeshLayer layer;
    layer.Vertices = {{x0, heights[0], z0}, {x0, heights[1], z1}, {x1, heights[2], z1}, {x1, heights[3], z0}};
    FWalkmeshTriangle first;
    first.Vertices = {0, 1, 3};
    // Edge 1 runs from vertex 1 to vertex 3, the diagonal; the second triangle meets it in its
    // slot 2, from vertex 3 back to vertex 1.
    first.Neighbours = {-1, 1, -1};
    first.Attribute = attribute;
    FWalkmeshTriangle second;
    second.Vertices = {1, 2, 3};
    second.Neighbours = {-1, -1, 0};
    second.Attribute = attribute;
    layer.Triangles = {first, second};
    return layer;
}

FWalkmeshLayer MakeTriangleLayer(const FShortVector& v0, const FShortVector& v1, const FShortVector& v2,
                                 std::uint8_t attribute)
{
    FWalkmeshLayer layer;
    layer.Vertices = {v0, v1, v2};
    // Neighbours keep their default, on which the walls along all three edges depend.
    FWalkmeshTriangle triangle;
    triangle.Vertices = {0, 1, 2};
    triangle.Attribute = attribute;
    layer.Triangles = {triangle};
    return layer;
}

FWalkmeshLayer MakeStripLayer(std::size_t squares, std::int16_t side, std::int16_t y, std::uint8_t attribute)
{
    FWalkmeshLayer layer;
    // One more column than squares closes the strip, so 3 squares give 8 vertices, and 0 squares
    // give 2 vertices and no triangle. The product squares x side has to fit 16 signed bits: with
    // side 100 the limit is 327 squares.
    for (std::size_t k = 0; k <= squares; ++k)
    {
        const auto x = static_cast<std::int16_t>(static_cast<std::int32_t>(k) * side);
        layer.Vertices.push_back({x, y, 0});
        layer.Vertices.push_back({x, y, side});
    }
    const auto index = [](std::size_t i) { return static_cast<std::uint16_t>(i); };
    const auto neighbour = [](std::size_t i) { return static_cast<std::int16_t>(i); };
    const std::size_t triangles = 2 * squares;
    for (std::size_t k = 0; k < squares; ++k)
    {
        FWalkmeshTriangle lower;
        lower.Vertices = {index(2 * k), index(2 * k + 1), index(2 * k + 2)};
        // For k = 1 this is triangle 2 with vertices 2, 3, 4 and neighbours 1, 3, -1. Its partner,
        // triangle 3, has vertices 3, 5, 4 and neighbours -1, 4, 2, with -1 in place of 4 when the
        // strip ends there.
        lower.Neighbours = {k == 0 ? std::int16_t{-1} : neighbour(2 * k - 1), neighbour(2 * k + 1), -1};
        lower.Attribute = attribute;
        FWalkmeshTriangle upper;
        upper.Vertices = {index(2 * k + 1), index(2 * k + 3), index(2 * k + 2)};
        upper.Neighbours = {-1, 2 * k + 2 < triangles ? neighbour(2 * k + 2) : std::int16_t{-1},
                            neighbour(2 * k)};
        upper.Attribute = attribute;
        layer.Triangles.push_back(lower);
        layer.Triangles.push_back(upper);
    }
    return layer;
}

FWalkmesh MakeStackedWalkmesh(std::size_t layers, std::int16_t base, std::int16_t step)
{
    FWalkmesh walkmesh;
    for (std::size_t i = 0; i < layers; ++i)
    {
        // Base -100 and step -200 put the layers at -100, -300, -500. Layer i's triangles carry
        // attribute i, which selects the word 0x100 + i pushed beside it.
        const auto y = static_cast<std::int16_t>(base + step * static_cast<std::int32_t>(i));
        walkmesh.Layers.push_back(
            MakeFlatSquareLayer(-1000, -1000, 1000, 1000, y, static_cast<std::uint8_t>(i)));
        walkmesh.Attributes.push_back(0x100u + static_cast<std::uint32_t>(i));
    }
    return walkmesh;
}

} // namespace Varnoth::Test
