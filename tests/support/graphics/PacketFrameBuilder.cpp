/*
 * Starts from a default FGpuPacket and fills in what the caller gives, so a field no argument
 * covers keeps its default. Screen-space polygons, lines and polylines share one bounded copy of
 * their vertex records, and the camera-space builder extends the polygon one. Packets are returned
 * by value, which lets WithTexture wrap a builder's result directly.
 */
#include "tests/support/graphics/PacketFrameBuilder.h"

#include <cstddef>

namespace Varnoth::Test
{
namespace
{

// Records past the packet's array are dropped, and slots with no record keep their default, so a
// list of three leaves the fourth slot untouched.
void PutVertices(FGpuPacket& packet, std::initializer_list<FGpuVertex> vertices)
{
    std::size_t i = 0;
    for (const FGpuVertex& vertex : vertices)
    {
        if (i == packet.Vertices.size())
            break;
        packet.Vertices[i++] = vertex;
    }
}

} // namespace

FGpuVertex PacketVertex(std::int16_t x, std::int16_t y, std::uint8_t u, std::uint8_t v, FPacketColour colour)
{
    FGpuVertex vertex;
    vertex.X = x;
    vertex.Y = y;
    vertex.U = u;
    vertex.V = v;
    vertex.Red = colour.Red;
    vertex.Green = colour.Green;
    vertex.Blue = colour.Blue;
    return vertex;
}

FGpuPacket MakeDrawModePacket(std::uint32_t word)
{
    FGpuPacket packet;
    packet.Code = GpuCode::DrawMode;
    packet.DrawMode = word;
    return packet;
}

FGpuPacket MakePolygonPacket(std::uint8_t code, std::initializer_list<FGpuVertex> vertices,
                             std::uint32_t interpolationId)
{
    FGpuPacket packet;
    packet.Code = code;
    packet.InterpolationId = interpolationId;
    PutVertices(packet, vertices);
    return packet;
}

FGpuPacket MakeCameraPolygonPacket(std::uint8_t code, std::uint8_t space,
                                   std::initializer_list<std::array<std::int16_t, 3>> points,
                                   std::uint32_t interpolationId, std::initializer_list<FGpuVertex> vertices)
{
    // The vertex records may be empty here: the camera points go to their own array, with the same
    // cut-off at its size.
    FGpuPacket packet = MakePolygonPacket(code, vertices, interpolationId);
    packet.Space = space;
    std::size_t i = 0;
    for (const std::array<std::int16_t, 3>& point : points)
    {
        if (i == packet.CameraVertices.size())
            break;
        packet.CameraVertices[i++] = point;
    }
    return packet;
}

FGpuPacket WithTexture(FGpuPacket packet, std::uint16_t texpage, std::uint16_t clut)
{
    packet.Texpage = texpage;
    packet.Clut = clut;
    return packet;
}

FGpuPacket MakeLinePacket(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1,
                          FPacketColour colour, std::uint8_t extraBits)
{
    FGpuPacket packet;
    // The OR works on promoted integers, hence the cast back to the 8-bit code.
    packet.Code = static_cast<std::uint8_t>(GpuCode::LineFirst | extraBits);
    PutVertices(packet, {PacketVertex(x0, y0, 0, 0, colour), PacketVertex(x1, y1, 0, 0, colour)});
    return packet;
}

FGpuPacket MakePolylinePacket(std::initializer_list<FGpuVertex> points, std::uint8_t pointCount)
{
    FGpuPacket packet;
    packet.Code = GpuCode::LineFirst | GpuCode::FourVertices;
    // Stored as given and not taken from the list's length, so a test can make the two disagree.
    packet.PolylineCount = pointCount;
    PutVertices(packet, points);
    return packet;
}

FGpuPacket MakeRectanglePacket(std::uint8_t code, std::int16_t x, std::int16_t y, std::int16_t width,
                               std::int16_t height, std::uint8_t u, std::uint8_t v, FPacketColour colour)
{
    FGpuPacket packet;
    packet.Code = code;
    // Only the corner record is written; the extent travels in the width and height fields.
    packet.Vertices[0] = PacketVertex(x, y, u, v, colour);
    packet.RectWidth = width;
    packet.RectHeight = height;
    return packet;
}

} // namespace Varnoth::Test
