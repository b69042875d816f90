/*
 * Sorts each packet by its code and turns it into rasteriser calls. Draw-mode packets paint
 * nothing but change the paint state, which later rectangles, lines and untextured polygons read,
 * so the order of the packets affects the picture. Textured polygons carry their own page word and
 * don't depend on that state. The offset is added to the vertices as they are converted, after
 * which the rasteriser does the clipping.
 */
#include "tests/support/graphics/PacketPainter.h"

#include "core/graphics/TextureKey.h"

#include <algorithm>
#include <array>

namespace Varnoth::Test
{

namespace
{

FRasterVertex RasterVertex(const FGpuVertex& from, std::int32_t dx, std::int32_t dy) noexcept
{
    return {from.X + dx, from.Y + dy, from.Red, from.Green, from.Blue, from.U, from.V};
}

// Gouraud stays unset because the four corners share the one record's colour.
void PaintRectangle(FSoftwareRasteriser& raster, const FVram& vram, const FGpuPacket& packet,
                    const FPacketPaintState& paint, std::int32_t dx, std::int32_t dy)
{
    const std::uint8_t code = packet.Code;
    FRasterState state;
    state.Textured = (code & GpuCode::Textured) != 0;
    state.RawTexture = state.Textured && (code & GpuCode::RawTexture) != 0;
    state.SemiTransparent = (code & GpuCode::SemiTransparent) != 0;
    state.BlendMode = paint.BlendMode;
    if (state.Textured)
    {
        // The page comes from the paint state and the CLUT from the packet, so a rectangle painted
        // before any draw-mode packet uses the state's initial page word, 0.
        state.Page = DecodeTexpageWordExtended(paint.Texpage);
        state.Clut = DecodeClutWordExtended(packet.Clut);
    }
    const FGpuVertex& corner = packet.Vertices[0];
    const std::int32_t width = packet.RectWidth;
    const std::int32_t height = packet.RectHeight;
    std::array<FRasterVertex, 4> v{};
    // Corner order is top left, top right, bottom left, bottom right, as DrawQuad needs to split
    // it into triangles 0-1-2 and 1-2-3.
    const std::array<std::array<std::int32_t, 2>, 4> at{{{0, 0}, {width, 0}, {0, height}, {width, height}}};
    for (std::size_t k = 0; k < 4; ++k)
    {
        // Texels advance one per pixel: a corner at U 32 with width 16 puts the right-hand corners
        // 16 pixels on, at U 48.
        v[k] = RasterVertex(corner, dx + at[k][0], dy + at[k][1]);
        v[k].U = static_cast<std::uint8_t>(corner.U + at[k][0]);
        v[k].V = static_cast<std::uint8_t>(corner.V + at[k][1]);
    }
    raster.DrawQuad(vram, state, v);
}

} // namespace

void PaintGpuPacket(FSoftwareRasteriser& raster, const FVram& vram, const FGpuPacket& packet,
                    FPacketPaintState& paint, std::int32_t dx, std::int32_t dy)
{
    const std::uint8_t code = packet.Code;
    if (code == GpuCode::DrawMode)
    {
        paint.Texpage = static_cast<std::uint16_t>(packet.DrawMode & DrawModeTexpageMask);
        paint.BlendMode = static_cast<std::uint8_t>((packet.DrawMode >> DrawModeBlendShift) & 3);
        return;
    }
    if (code >= GpuCode::RectangleFirst && code <= GpuCode::RectangleLast)
    {
        PaintRectangle(raster, vram, packet, paint, dx, dy);
        return;
    }
    if (code >= GpuCode::LineFirst && code <= GpuCode::LineLast)
    {
        FRasterState line;
        line.Gouraud = (code & GpuCode::Gouraud) != 0;
        line.SemiTransparent = (code & GpuCode::SemiTransparent) != 0;
        line.BlendMode = paint.BlendMode;
        // The clamp keeps the loop inside the vertex array: a count of 0 or 1 still draws one
        // segment, and a count beyond the array stops at its last record.
        const std::size_t points =
            (code & GpuCode::FourVertices) != 0
                ? std::clamp<std::size_t>(packet.PolylineCount, 2, packet.Vertices.size())
                : 2;
        for (std::size_t k = 0; k + 1 < points; ++k)
            raster.DrawLine(line, RasterVertex(packet.Vertices[k], dx, dy),
                            RasterVertex(packet.Vertices[k + 1], dx, dy));
        return;
    }
    if (code < GpuCode::PolygonFirst || code > GpuCode::PolygonLast)
        return;
    FRasterState state;
    state.Gouraud = (code & GpuCode::Gouraud) != 0;
    state.Textured = (code & GpuCode::Textured) != 0;
    state.RawTexture = state.Textured && (code & GpuCode::RawTexture) != 0;
    state.SemiTransparent = (code & GpuCode::SemiTransparent) != 0;
    state.BlendMode = paint.BlendMode;
    if (state.Textured)
    {
        state.Page = DecodeTexpageWordExtended(packet.Texpage);
        state.Clut = DecodeClutWordExtended(packet.Clut);
        // This replaces the draw-mode blending set above, which stands for untextured polygons.
        state.BlendMode = state.Page.BlendMode;
    }
    std::array<FRasterVertex, 4> v{};
    // Four records are converted even for a triangle, which then passes on just the first three.
    for (std::size_t k = 0; k < 4; ++k)
        v[k] = RasterVertex(packet.Vertices[k], dx, dy);
    if ((code & GpuCode::FourVertices) != 0)
        raster.DrawQuad(vram, state, v);
    else
        raster.DrawTriangle(vram, state, {v[0], v[1], v[2]});
}

void PaintGpuPackets(FSoftwareRasteriser& raster, const FVram& vram, std::span<const FGpuPacket> packets,
                     std::int32_t dx, std::int32_t dy)
{
    // The state starts afresh on each call. To carry a page from one list to the next, call
    // PaintGpuPacket with a state kept by the caller.
    FPacketPaintState paint;
    for (const FGpuPacket& packet : packets)
        PaintGpuPacket(raster, vram, packet, paint, dx, dy);
}

} // namespace Varnoth::Test
