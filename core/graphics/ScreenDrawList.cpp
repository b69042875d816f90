/*
 * Turns a frame's GPU packets into screen primitives with float coordinates, blending polygons
 * with their counterparts in the previous frame. BuildScreenDrawList first indexes the previous
 * frame's packets by interpolation id and makes the camera matrices, then walks the packets in
 * order. Draw mode packets add nothing themselves but set the blend mode and texture page that
 * later packets take, so the order of the walk matters. The walk also notes where each packet's
 * primitives start when the frame has button pictures, and their packet numbers are translated
 * through that map at the end. The lists in the builder are working state and side results that
 * each call clears and refills.
 */
#include "core/graphics/ScreenDrawList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

// The float arithmetic below keeps the order of its expressions on purpose, and the library is built
// without fused multiply-adds, so that a picture blended between two frames comes out the same on every
// build.

namespace Varnoth
{
namespace
{

// 2 pi / 4,096: radians in one angle unit.
constexpr float RadiansPerAngleUnit = 0.0015339808f;

// The fixed camera of packets whose vertices are in neither the screen nor the frame camera's space.
constexpr FPacketCamera FixedCamera{{0, 0, 0}, {0, 0, 512}};

// The area reaches 8,192 units past a 320 by 224 picture on every side: 320 + 8,192 is 8,512 and
// 224 + 8,192 is 8,416.
constexpr float WholeAreaLeft = -8192.0f;
constexpr float WholeAreaTop = -8192.0f;
constexpr float WholeAreaRight = 8512.0f;
constexpr float WholeAreaBottom = 8416.0f;

// Vertex records of a packet.
constexpr std::size_t PacketVertexCount = 4;

// Takes over the colour only; position and texture coordinates stay at the defaults of
// FScreenVertex.
FScreenVertex ColouredVertex(const FGpuVertex& colour) noexcept
{
    FScreenVertex vertex;
    vertex.Red = colour.Red;
    vertex.Green = colour.Green;
    vertex.Blue = colour.Blue;
    return vertex;
}

FScreenVertex VertexAt(float x, float y, const FGpuVertex& colour) noexcept
{
    FScreenVertex vertex = ColouredVertex(colour);
    vertex.X = x;
    vertex.Y = y;
    return vertex;
}

// A polyline's segments, or a line's one: a band one unit thick for each pair of consecutive points, drawn
// right or down along its major axis, the end point taken in.
void AddLinePrimitives(const FGpuPacket& packet, std::uint8_t semiMode, const FScreenClipRect& clip,
                       std::vector<FScreenPrimitive>& out)
{
    // For line codes the four-vertices bit marks a polyline rather than a quad.
    const bool polyline = (packet.Code & GpuCode::FourVertices) != 0;
    // The count is held to the records a packet has, so the loop cannot read past them. A polyline
    // of 0 or 1 points adds no primitive.
    const std::size_t points = polyline ? std::min<std::size_t>(packet.PolylineCount, PacketVertexCount) : 2;
    // All segments take the colour of the first record.
    const FGpuVertex& colour = packet.Vertices[0];
    for (std::size_t i = 1; i < points; ++i)
    {
        std::int32_t x0 = packet.Vertices[i - 1].X;
        std::int32_t y0 = packet.Vertices[i - 1].Y;
        std::int32_t x1 = packet.Vertices[i].X;
        std::int32_t y1 = packet.Vertices[i].Y;
        const std::int32_t dx = std::abs(x1 - x0);
        const std::int32_t dy = std::abs(y1 - y0);
        const bool across = dx >= dy;
        // The ends are put in rising order along the major axis because the extra unit below is
        // added to the second one; without the swap it would shorten a line that runs left or up.
        if ((across && x1 < x0) || (!across && y1 < y0))
        {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        // The end pixel belongs to the line. From (10, 5) to (4, 5) the ends are swapped and x1
        // becomes 11, so the band covers the seven pixels 4 to 10. A line whose two points
        // coincide counts as across and covers one pixel.
        if (across)
            ++x1;
        else
            ++y1;
        // The band is thickened along the minor axis: downwards for a line that runs across, to
        // the right for one that runs down.
        const std::int32_t ox = across ? 0 : 1;
        const std::int32_t oy = across ? 1 : 0;

        FScreenPrimitive primitive;
        primitive.Vertices[0] = VertexAt(static_cast<float>(x0), static_cast<float>(y0), colour);
        primitive.Vertices[1] = VertexAt(static_cast<float>(x0 + ox), static_cast<float>(y0 + oy), colour);
        primitive.Vertices[2] = VertexAt(static_cast<float>(x1), static_cast<float>(y1), colour);
        primitive.Vertices[3] = VertexAt(static_cast<float>(x1 + ox), static_cast<float>(y1 + oy), colour);
        primitive.VertexCount = 4;
        primitive.Modulate = 1;
        primitive.SemiTransparent = (packet.Code & GpuCode::SemiTransparent) != 0 ? 1 : 0;
        primitive.SemiMode = semiMode;
        primitive.Clip = clip;
        out.push_back(primitive);
    }
}

// A variable-size rectangle at its first vertex, textured from the texture page of the last draw mode.
void AddRectanglePrimitive(const FGpuPacket& packet, std::uint32_t texpageWord, std::uint8_t semiMode,
                           const FScreenClipRect& clip, std::vector<FScreenPrimitive>& out)
{
    const FGpuVertex& corner = packet.Vertices[0];
    const std::int32_t x = corner.X;
    const std::int32_t y = corner.Y;
    const std::int32_t u = corner.U;
    const std::int32_t v = corner.V;
    const std::int32_t w = packet.RectWidth;
    const std::int32_t h = packet.RectHeight;
    const auto at = [&corner](std::int32_t px, std::int32_t py, std::int32_t pu, std::int32_t pv)
    {
        FScreenVertex vertex = VertexAt(static_cast<float>(px), static_cast<float>(py), corner);
        vertex.U = static_cast<float>(pu);
        vertex.V = static_cast<float>(pv);
        return vertex;
    };

    FScreenPrimitive primitive;
    // The corners go top left, top right, bottom left, bottom right. The texture runs one texel
    // per unit, and the sums are made in 32 bits, so u = 250 with a width of 16 reaches 266 and
    // does not wrap to 10.
    primitive.Vertices = {at(x, y, u, v), at(x + w, y, u + w, v), at(x, y + h, u, v + h),
                          at(x + w, y + h, u + w, v + h)};
    primitive.VertexCount = 4;
    primitive.Modulate = (packet.Code & GpuCode::RawTexture) == 0 ? 1 : 0;
    primitive.SemiTransparent = (packet.Code & GpuCode::SemiTransparent) != 0 ? 1 : 0;
    primitive.SemiMode = semiMode;
    primitive.Clip = clip;
    if ((packet.Code & GpuCode::Textured) != 0)
    {
        primitive.Texture.Page = DecodeTexpageWord(static_cast<std::uint16_t>(texpageWord));
        primitive.Texture.Palette = DecodeClutWord(packet.Clut);
        primitive.Textured = 1;
    }
    // A full-screen rectangle keeps its own corners and only has its clip widened, unlike a
    // full-screen polygon, whose corners are replaced.
    if (packet.FullScreen != 0)
    {
        primitive.Unbounded = 1;
        primitive.Clip = WholeAreaClipRect;
    }
    out.push_back(primitive);
}

struct FScreenPoint
{
    float X = 0;
    float Y = 0;
};

// The lowest and highest texel a coordinate may reach, given the half-texel offset it was moved by.
void TexelRange(std::int32_t low, std::int32_t high, float offset, std::uint8_t& outLow,
                std::uint8_t& outHigh)
{
    // An offset above one half means that the coordinate falls across the screen, as in a mirrored
    // picture. Coordinates 0 to 16 read texels 0 to 15 when they rise, but 1 to 16 when they fall.
    const bool moved = offset > 0.5f;
    // Held to 255 because the results are stored in bytes: 255 + 1 would otherwise wrap to 0.
    const std::int32_t first = std::min(moved ? low + 1 : low, 255);
    // The last texel is never below the first, so a coordinate that is the same at all vertices
    // still leaves a range of one texel.
    const std::int32_t last = std::min(std::max(moved ? high : high - 1, first), 255);
    outLow = static_cast<std::uint8_t>(first);
    outHigh = static_cast<std::uint8_t>(last);
}

// Moves the texture coordinates by the offset that makes a sample at a pixel centre read the texel the
// console reads at the pixel's corner (from the texture's gradients across the first three points), and
// records the texels the polygon may read. A polygon of no area on screen keeps its coordinates.
void FixTexelCentres(const FGpuPacket& packet, const std::array<FScreenPoint, 3>& points,
                     FScreenPrimitive& primitive)
{
    const float a = points[1].X - points[0].X;
    const float b = points[1].Y - points[0].Y;
    const float c = points[2].X - points[0].X;
    const float d = points[2].Y - points[0].Y;
    // Twice the signed area of the triangle, and the divisor of both gradients below. On the early
    // return HasTexelBounds is not set here either.
    const float det = a * d - c * b;
    if (det == 0.0f || std::isnan(det))
        return;

    // Solves for the change of the coordinate per unit of x and of y. A sample at the pixel centre
    // has moved by half of each; taking that off and adding half a texel lands in the middle of
    // the texel read at the corner. An unscaled picture has gradients 1 and 0 and needs no offset;
    // a mirrored one has -1 and 0 and is moved by 1.
    const auto offset = [&](std::int32_t first, std::int32_t second, std::int32_t third)
    {
        const auto delta1 = static_cast<float>(second - first);
        const auto delta2 = static_cast<float>(third - first);
        const float alongX = (delta1 * d - delta2 * b) / det;
        const float alongY = (delta2 * a - delta1 * c) / det;
        return (1.0f - alongX - alongY) * 0.5f;
    };
    const std::array<FGpuVertex, 4>& records = packet.Vertices;
    const float ou = offset(records[0].U, records[1].U, records[2].U);
    const float ov = offset(records[0].V, records[1].V, records[2].V);
    // The offset found from the first three points is applied to a quad's fourth vertex too.
    for (std::size_t i = 0; i < primitive.VertexCount; ++i)
    {
        primitive.Vertices[i].U += ou;
        primitive.Vertices[i].V += ov;
    }

    // The bounds come from the vertex records the polygon uses: a triangle's fourth record is not part of it.
    std::int32_t lowU = 255, highU = 0, lowV = 255, highV = 0;
    for (std::size_t i = 0; i < primitive.VertexCount; ++i)
    {
        lowU = std::min<std::int32_t>(lowU, records[i].U);
        highU = std::max<std::int32_t>(highU, records[i].U);
        lowV = std::min<std::int32_t>(lowV, records[i].V);
        highV = std::max<std::int32_t>(highV, records[i].V);
    }
    // The bounds are stored as low U, low V, high U, high V.
    TexelRange(lowU, highU, ou, primitive.TexelBounds[0], primitive.TexelBounds[2]);
    TexelRange(lowV, highV, ov, primitive.TexelBounds[1], primitive.TexelBounds[3]);
    primitive.HasTexelBounds = 1;
}

// The previous frame's packet of the same interpolation id and vertex space that the polygon is blended
// with, or none.
const FGpuPacket* FindMatch(const FScreenDrawListBuilder& builder, const FPacketFrame* previous,
                            const FGpuPacket& packet, std::size_t vertexCount)
{
    // Id 0 marks a packet that takes no part in blending; such packets are not in the index
    // either.
    if (previous == nullptr || packet.InterpolationId == 0)
        return nullptr;
    const auto& ids = builder.PreviousIds;
    // The index is sorted by id and then by packet number, so searching for the id with number 0
    // finds the earliest packet if several share the id.
    const auto found = std::lower_bound(ids.begin(), ids.end(),
                                        std::pair<std::uint32_t, std::uint32_t>{packet.InterpolationId, 0});
    if (found == ids.end() || found->first != packet.InterpolationId)
        return nullptr;
    // The stored number is a position in the previous frame's packets, so the index must have been
    // built from this same frame.
    const FGpuPacket& match = previous->Packets[found->second];
    // Positions in different spaces cannot be blended with each other.
    if (match.Space != packet.Space)
        return nullptr;
    const float limit = builder.MaxInterpolationDistance;
    // A limit of 0 or less turns the distance test off. Otherwise a single vertex that moved
    // further than the limit on either axis drops the whole match: with a limit of 32, a move of
    // 40 makes the polygon appear at its new place at once instead of sliding there.
    if (limit > 0.0f && packet.Space == GpuSpace::Screen)
    {
        for (std::size_t i = 0; i < vertexCount; ++i)
        {
            const auto dx = static_cast<float>(std::abs(packet.Vertices[i].X - match.Vertices[i].X));
            const auto dy = static_cast<float>(std::abs(packet.Vertices[i].Y - match.Vertices[i].Y));
            if (!(dx <= limit) || !(dy <= limit))
                return nullptr;
        }
    }
    return &match;
}

// Fraction 0 gives from and 1 gives to. The fraction is not clamped, so a value outside that range
// extrapolates.
float Blend(float from, float to, float fraction) noexcept
{
    return from + (to - from) * fraction;
}

// What stays the same for the polygons of one frame, apart from the blend mode. It holds
// references to the caller's objects and must not outlive the call it is made for.
struct FPolygonContext
{
    const FScreenDrawListBuilder& Builder;
    const FPacketFrame* Previous;
    float Fraction;
    const std::array<float, 12>& FrameMatrix;
    const std::array<float, 12>& FixedMatrix;
    std::uint8_t SemiMode;
    const FScreenClipRect& Clip;
};

// Adds exactly one primitive per packet. Positions are blended and, outside screen space,
// projected; colours and texture coordinates come from the current packet alone.
void AddPolygonPrimitive(const FPolygonContext& context, const FGpuPacket& packet,
                         std::vector<FGlyphCodeRecord>& glyphCodes, std::vector<FScreenPrimitive>& out)
{
    const std::uint8_t code = packet.Code;
    const std::size_t count = (code & GpuCode::FourVertices) != 0 ? 4 : 3;
    const bool shaded = (code & GpuCode::Gouraud) != 0;
    const bool textured = (code & GpuCode::Textured) != 0;
    const FGpuPacket* match = FindMatch(context.Builder, context.Previous, packet, count);

    FScreenPrimitive primitive;
    // Covers all four vertices, so the unused fourth one of a triangle has a defined colour.
    for (FScreenVertex& vertex : primitive.Vertices)
        vertex.Red = vertex.Green = vertex.Blue = 128;
    primitive.VertexCount = static_cast<std::uint8_t>(count);
    primitive.Shaded = shaded ? 1 : 0;
    primitive.Modulate = (code & GpuCode::RawTexture) == 0 ? 1 : 0;
    primitive.SemiTransparent = (code & GpuCode::SemiTransparent) != 0 ? 1 : 0;
    primitive.SemiMode = context.SemiMode;
    primitive.Clip = context.Clip;
    primitive.InterpolationId = packet.InterpolationId;
    if (textured)
    {
        primitive.Texture.Source = 0;
        primitive.Texture.Page = DecodeTexpageWord(packet.Texpage);
        primitive.Texture.Palette = DecodeClutWord(packet.Clut);
        primitive.Textured = 1;
    }

    // Screen-space polygons do not use the matrix chosen here.
    const std::array<float, 12>& m =
        packet.Space == GpuSpace::Camera ? context.FrameMatrix : context.FixedMatrix;
    const float t = context.Fraction;
    for (std::size_t i = 0; i < count; ++i)
    {
        const FGpuVertex& record = packet.Vertices[i];
        // A flat polygon spreads the colour of its first record over all vertices.
        const FGpuVertex& colour = shaded ? record : packet.Vertices[0];
        FScreenVertex& vertex = primitive.Vertices[i];
        vertex.Red = colour.Red;
        vertex.Green = colour.Green;
        vertex.Blue = colour.Blue;
        vertex.U = static_cast<float>(record.U);
        vertex.V = static_cast<float>(record.V);
        if (packet.Space == GpuSpace::Screen)
        {
            vertex.X = static_cast<float>(record.X);
            vertex.Y = static_cast<float>(record.Y);
            if (match != nullptr)
            {
                vertex.X = Blend(static_cast<float>(match->Vertices[i].X), vertex.X, t);
                vertex.Y = Blend(static_cast<float>(match->Vertices[i].Y), vertex.Y, t);
            }
            continue;
        }
        const std::array<std::int16_t, 3>& point = packet.CameraVertices[i];
        float x = static_cast<float>(point[0]);
        float y = static_cast<float>(point[1]);
        float z = static_cast<float>(point[2]);
        if (match != nullptr)
        {
            // Blended before the projection, so that the point moves in a straight line through
            // space and its perspective follows the blended depth.
            const std::array<std::int16_t, 3>& from = match->CameraVertices[i];
            x = Blend(static_cast<float>(from[0]), x, t);
            y = Blend(static_cast<float>(from[1]), y, t);
            z = Blend(static_cast<float>(from[2]), z, t);
        }
        float depth = m[6] * x + m[7] * y + m[8] * z + m[11];
        // Keeps the divisor positive: a vertex at or behind the eye is projected as if at depth 1.
        // The negated test also catches a depth that is not a number.
        if (!(depth > 1.0f))
            depth = 1.0f;
        // The picture's centre is (160, 112) and the projection distance is 512. Under the fixed
        // camera, which has no rotation and a depth offset of 512, the point (10, 0, 0) lands at x
        // = 160 + 512 * 10 / 512 = 170, so one unit at z = 0 is one pixel.
        vertex.X = 160.0f + 512.0f * (m[0] * x + m[1] * y + m[2] * z + m[9]) / depth;
        vertex.Y = 112.0f + 512.0f * (m[3] * x + m[4] * y + m[5] * z + m[10]) / depth;
    }

    if (textured)
    {
        std::array<FScreenPoint, 3> points;
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            // Screen-space polygons use the packet's own unblended positions, so their texel
            // offsets do not change with the fraction. The others have no screen position but the
            // projected one.
            if (packet.Space == GpuSpace::Screen)
                points[i] = {static_cast<float>(packet.Vertices[i].X),
                             static_cast<float>(packet.Vertices[i].Y)};
            else
                points[i] = {primitive.Vertices[i].X, primitive.Vertices[i].Y};
        }
        FixTexelCentres(packet, points, primitive);
    }

    // Done after the texel offsets, which for projected polygons are worked out from the vertices
    // that are overwritten here.
    if (packet.FullScreen != 0)
    {
        primitive.Unbounded = 1;
        primitive.Clip = WholeAreaClipRect;
        const std::array<FScreenPoint, 4> corners{{{WholeAreaLeft, WholeAreaTop},
                                                   {WholeAreaRight, WholeAreaTop},
                                                   {WholeAreaLeft, WholeAreaBottom},
                                                   {WholeAreaRight, WholeAreaBottom}}};
        for (std::size_t i = 0; i < corners.size(); ++i)
        {
            primitive.Vertices[i].X = corners[i].X;
            primitive.Vertices[i].Y = corners[i].Y;
        }
    }

    // Must come before the push below: the size of the list is then the index this polygon is
    // about to get.
    if (packet.GlyphCode != 0 && textured)
        glyphCodes.push_back({static_cast<std::uint32_t>(out.size()),
                              static_cast<std::uint16_t>(packet.GlyphCode), packet.ShoulderButton});
    out.push_back(primitive);
}

// A 32-bit packet number of a button picture read as a map index, beyond the packets the end.
std::uint32_t MapIndex(const std::vector<std::uint32_t>& map, std::uint32_t index) noexcept
{
    // The map's last entry stands for the end of the list. The map must not be empty, or the
    // subtraction would wrap; the one caller runs only when it has been filled.
    const std::size_t end = map.size() - 1;
    return map[std::min<std::size_t>(index, end)];
}

// Copies each record and replaces its three packet numbers by primitive numbers. It needs the
// finished map, the end entry included. A negative number turns into a large unsigned one and so
// maps to the end.
void TranslateButtonPictures(FScreenDrawListBuilder& builder, const FPacketFrame& current)
{
    const std::vector<std::uint32_t>& map = builder.PacketToPrimitive;
    for (const FButtonPictureRecord& record : current.ButtonPictures)
    {
        FButtonPictureRecord translated = record;
        const auto first = static_cast<std::uint32_t>(record.Entry);
        const auto groupEnd = static_cast<std::uint32_t>(record.SecondEntry);
        const auto shiftEnd = static_cast<std::uint32_t>(record.OwnerValue);
        translated.Entry = static_cast<std::int32_t>(MapIndex(map, first));
        // 0 is kept as 0 here and for the next value, rather than being looked up as the first
        // packet.
        translated.SecondEntry = groupEnd == 0 ? 0 : static_cast<std::int32_t>(MapIndex(map, groupEnd));
        // This number is one past a packet, so that packet is looked up and 1 added to its
        // primitive: 5 reads entry 4, and if that holds 3 the result is 4.
        translated.OwnerValue =
            shiftEnd == 0 ? 0 : static_cast<std::int32_t>(MapIndex(map, shiftEnd - 1) + 1);
        builder.ButtonPictures.push_back(translated);
    }
}

} // namespace

// The first nine values are the rotation, row by row, and the last three the translation. The
// rotation turns a point about z first, then y, then x. Angles and translation are each blended by
// t before the matrix is made, so it stays a pure rotation at every fraction.
std::array<float, 12> MakeFrameCameraMatrix(const FPacketCamera& from, const FPacketCamera& to,
                                            float t) noexcept
{
    std::array<float, 3> sines{};
    std::array<float, 3> cosines{};
    for (std::size_t axis = 0; axis < 3; ++axis)
    {
        // The short way round: the difference taken into -2,048 to 2,047.
        const std::int32_t turn = to.Angles[axis] - from.Angles[axis];
        // From 4,000 to 100 the turn is -3,900, which becomes 196: the camera goes on through
        // 4,096 instead of turning almost all the way back. The blended angle may pass 4,096,
        // which sine and cosine accept.
        const std::int32_t d = ((turn + 2048) & 4095) - 2048;
        const float angle =
            (static_cast<float>(from.Angles[axis]) + static_cast<float>(d) * t) * RadiansPerAngleUnit;
        sines[axis] = std::sin(angle);
        cosines[axis] = std::cos(angle);
    }
    const float sx = sines[0], cx = cosines[0];
    const float sy = sines[1], cy = cosines[1];
    const float sz = sines[2], cz = cosines[2];

    std::array<float, 12> m{};
    m[0] = cy * cz;
    m[1] = -cy * sz;
    m[2] = sy;
    m[3] = sx * sy * cz + cx * sz;
    m[4] = cx * cz - sx * sy * sz;
    m[5] = -sx * cy;
    m[6] = sx * sz - cx * sy * cz;
    m[7] = sx * cz + cx * sy * sz;
    m[8] = cx * cy;
    for (std::size_t axis = 0; axis < 3; ++axis)
        m[9 + axis] =
            Blend(static_cast<float>(from.Translation[axis]), static_cast<float>(to.Translation[axis]), t);
    return m;
}

// A null previous frame is allowed and gives the current frame without blending. The output list
// is replaced, not appended to.
void BuildScreenDrawList(FScreenDrawListBuilder& builder, const FPacketFrame& current,
                         const FPacketFrame* previous, float fraction, std::vector<FScreenPrimitive>& out)
{
    out.clear();
    builder.GlyphCodes.clear();
    builder.ButtonPictures.clear();
    builder.PreviousIds.clear();
    builder.PacketToPrimitive.clear();
    const bool mapped = !current.ButtonPictures.empty();
    // One entry more than there are packets, so that a number one past the last packet can be
    // looked up as well.
    if (mapped)
        builder.PacketToPrimitive.assign(current.Packets.size() + 1, 0);

    if (previous != nullptr)
    {
        for (std::size_t i = 0; i < previous->Packets.size(); ++i)
            if (previous->Packets[i].InterpolationId != 0)
                builder.PreviousIds.emplace_back(previous->Packets[i].InterpolationId,
                                                 static_cast<std::uint32_t>(i));
        // FindMatch searches this list by halving and depends on the order.
        std::sort(builder.PreviousIds.begin(), builder.PreviousIds.end());
    }

    // Without a previous frame the current camera is blended with itself, which gives that camera
    // at any fraction.
    const std::array<float, 12> frameMatrix = MakeFrameCameraMatrix(
        previous != nullptr ? previous->Camera : current.Camera, current.Camera, fraction);
    const std::array<float, 12> fixedMatrix = MakeFrameCameraMatrix(FixedCamera, FixedCamera, fraction);

    const FScreenClipRect clip = builder.WholeArea
                                     ? WholeAreaClipRect
                                     : FScreenClipRect{0, 0, static_cast<std::int16_t>(builder.ClipWidth),
                                                       static_cast<std::int16_t>(builder.ClipHeight)};

    // Packets ahead of the first draw mode are drawn with blend mode 0 and texture page word 0.
    std::uint32_t texpageWord = 0;
    std::uint8_t semiMode = 0;
    for (std::size_t i = 0; i < current.Packets.size(); ++i)
    {
        // Noted before the packet is handled, so it is the first primitive the packet adds. A
        // packet that adds none, such as a draw mode or an unknown code, maps to whatever comes
        // next.
        if (mapped)
            builder.PacketToPrimitive[i] = static_cast<std::uint32_t>(out.size());
        const FGpuPacket& packet = current.Packets[i];
        const std::uint8_t code = packet.Code;
        if (code == GpuCode::DrawMode)
        {
            // The blend mode is a two-bit field, 0 to 3, and stays in force until the next draw
            // mode packet.
            semiMode = static_cast<std::uint8_t>((packet.DrawMode >> DrawModeBlendShift) & 3);
            texpageWord = packet.DrawMode & DrawModeTexpageMask;
        }
        else if (code >= GpuCode::RectangleFirst && code <= GpuCode::RectangleLast)
            AddRectanglePrimitive(packet, texpageWord, semiMode, clip, out);
        else if (code >= GpuCode::LineFirst && code <= GpuCode::LineLast)
            AddLinePrimitives(packet, semiMode, clip, out);
        else if (code >= GpuCode::PolygonFirst && code <= GpuCode::PolygonLast)
            AddPolygonPrimitive({builder, previous, fraction, frameMatrix, fixedMatrix, semiMode, clip},
                                packet, builder.GlyphCodes, out);
    }

    if (mapped)
    {
        // The end entry is the total number of primitives and can only be set once the walk is
        // over; the translation reads it for numbers beyond the packets.
        builder.PacketToPrimitive[current.Packets.size()] = static_cast<std::uint32_t>(out.size());
        TranslateButtonPictures(builder, current);
    }
}

} // namespace Varnoth
