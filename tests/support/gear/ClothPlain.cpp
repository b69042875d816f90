/*
 * Moves a cloth's points strand by strand, rebuilds their normals and turns the cloth into lit
 * triangles. A step walks down each strand, so a segment starts from the point that the call
 * before it placed; after that the normals are summed from the triangles and averaged. Emission
 * reads those points and normals, so it belongs after a step, and it keeps projections and lit
 * colours per point because triangles share points.
 */
#include "tests/support/gear/ClothPlain.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"

#include <array>

namespace Varnoth::Test
{
namespace
{

// Fixed-point product in which 4096 is one: a scale of 2048 turns 100 into 50. The division
// truncates toward zero.
std::int32_t Scaled(std::int32_t scale, std::int32_t value) noexcept
{
    return Mul32(scale, value) / 4096;
}

std::int32_t SquaredLength(std::int32_t x, std::int32_t y, std::int32_t z) noexcept
{
    return Add32(Add32(Mul32(x, x), Mul32(y, y)), Mul32(z, z));
}

// The direction is first scaled so that 256 is one, then multiplied by length and scale; 0x100000
// is 256 × 4096 and takes both factors out again. For d = 30, g = 50, length 100 and scale 4096,
// unit is 153 and the offset 59 instead of the exact 60, because both divisions truncate.
void PlaceAlong(const FClothPoint& a, FClothPoint& b, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                std::int32_t length, std::int32_t scale) noexcept
{
    const std::int32_t g = SquareRootFixed(SquaredLength(dx, dy, dz));
    const auto place = [&](std::int16_t from, std::int32_t d)
    {
        // Without a direction b lands on a, and a division by zero is avoided.
        const std::int32_t unit = g != 0 ? Mul32(d, 256) / g : 0;
        return Add16(from, Mul32(Mul32(unit, length), scale) / 0x100000);
    };
    b.X = place(a.X, dx);
    b.Y = place(a.Y, dy);
    b.Z = place(a.Z, dz);
}

} // namespace

void StepClothSegmentPlain(FCloth& cloth, std::size_t i, const FShortVector& push, std::int32_t scale,
                           std::int16_t floor)
{
    if (i + 1 >= cloth.Points.size())
        return;
    const FClothPoint& a = cloth.Points[i];
    FClothPoint& b = cloth.Points[i + 1];
    const std::int32_t length = a.SegmentLength;
    const std::int32_t dx = b.X - a.X + push.X;
    // Pull acts on Y alone. Y grows downwards, as the floor test below shows, so a positive Pull
    // drags the point down.
    const std::int32_t dy = b.Y - a.Y + push.Y + a.Pull;
    const std::int32_t dz = b.Z - a.Z + push.Z;
    PlaceAlong(a, b, dx, dy, dz, length, scale);
    if (floor < b.Y)
        b.Y = floor;
    for (const FClothSphere& sphere : cloth.Spheres)
    {
        const std::int32_t r = Wrap16(Scaled(scale, sphere.Radius));
        const std::int32_t ox = b.X - sphere.WorldX;
        const std::int32_t oy = b.Y - sphere.WorldY;
        const std::int32_t oz = b.Z - sphere.WorldZ;
        const std::int32_t j = SquareRootFixed(SquaredLength(ox, oy, oz));
        if (j >= r)
            continue;
        // Offset from a to the point once pushed out to the sphere's surface: with radius 10, an
        // offset of 3 at distance 5 becomes 6. At distance zero the target is the centre itself.
        // PlaceAlong then restores the segment's length, so the result gives b a direction rather
        // than its final place.
        const auto out = [&](std::int32_t centre, std::int16_t from, std::int32_t offset)
        { return Add32(centre - from, j != 0 ? Mul32(offset, r) / j : 0); };
        PlaceAlong(a, b, out(sphere.WorldX, a.X, ox), out(sphere.WorldY, a.Y, oy),
                   out(sphere.WorldZ, a.Z, oz), length, scale);
    }
}

bool StepClothPlain(FCloth& cloth, const FShortVector& push, std::int32_t scale, std::int16_t floor)
{
    std::vector<FClothPoint>& points = cloth.Points;
    // A segment length of zero ends the strand. The walk must go upwards, because point i has to
    // be in place before point i + 1 hangs from it; the strand's first point is not moved by its
    // own walk.
    for (std::uint16_t start : cloth.StrandStarts)
        for (std::size_t i = start; i < points.size() && points[i].SegmentLength != 0; ++i)
            StepClothSegmentPlain(cloth, i, push, scale, floor);
    for (FClothPoint& point : points)
    {
        point.TriangleCount = 0;
        point.NormalX = point.NormalY = point.NormalZ = 0;
    }
    for (const FClothTriangle& t : cloth.Triangles)
    {
        // A skipped triangle does not count for its valid points either, so they can end with a
        // count of zero.
        if (t.Points[0] >= points.size() || t.Points[1] >= points.size() || t.Points[2] >= points.size())
            continue;
        const FClothPoint& p0 = points[t.Points[0]];
        const FClothPoint& p1 = points[t.Points[1]];
        const FClothPoint& p2 = points[t.Points[2]];
        const FLongVector cross =
            CrossProductRaw({p0.X - p1.X, p0.Y - p1.Y, p0.Z - p1.Z}, {p0.X - p2.X, p0.Y - p2.Y, p0.Z - p2.Z});
        const FLongVector n = NormalizeVector({cross.X / 8, cross.Y / 8, cross.Z / 8});
        for (std::uint16_t index : t.Points)
        {
            FClothPoint& point = points[index];
            point.NormalX = Add32(point.NormalX, n.X);
            point.NormalY = Add32(point.NormalY, n.Y);
            point.NormalZ = Add32(point.NormalZ, n.Z);
            point.TriangleCount = Add16(point.TriangleCount, 1);
        }
    }
    for (FClothPoint& point : points)
    {
        // This also keeps zero out of the divisions below. On this return the earlier points are
        // averaged and the later ones still hold sums.
        if (point.TriangleCount == 0)
            return false;
        point.NormalX = ConsoleDivide(point.NormalX, point.TriangleCount);
        point.NormalY = ConsoleDivide(point.NormalY, point.TriangleCount);
        point.NormalZ = ConsoleDivide(point.NormalZ, point.TriangleCount);
    }
    return true;
}

void EmitClothTrianglesPlain(const FCloth& cloth, const FGeometryState& state, std::uint8_t overflowTest,
                             std::uint16_t depthLimit, std::uint32_t depthShift, std::uint8_t object,
                             std::uint8_t clothNumber, std::vector<FLitTriangle>& out)
{
    const std::size_t count = cloth.Points.size();
    std::vector<FProjectedVertex> projections(count);
    std::vector<std::uint8_t> projected(count, 0);
    // Colours are kept per face as well as per point, since the two sides differ in base colour
    // and in the sign of the normal.
    std::array<std::vector<FRgbCode>, 2> colours{std::vector<FRgbCode>(count), std::vector<FRgbCode>(count)};
    std::array<std::vector<std::uint8_t>, 2> lit{std::vector<std::uint8_t>(count, 0),
                                                 std::vector<std::uint8_t>(count, 0)};
    for (std::size_t t = 0; t < cloth.Triangles.size(); ++t)
    {
        const FClothTriangle& triangle = cloth.Triangles[t];
        if (triangle.Points[0] >= count || triangle.Points[1] >= count || triangle.Points[2] >= count)
            continue;
        std::array<const FProjectedVertex*, 3> screen{};
        bool saturated = false;
        for (int v = 0; v < 3; ++v)
        {
            const std::uint16_t i = triangle.Points[v];
            if (projected[i] == 0)
            {
                const FClothPoint& p = cloth.Points[i];
                projections[i] = ProjectToScreen(state, {p.X, p.Y, p.Z});
                projected[i] = 1;
            }
            screen[v] = &projections[i];
            saturated = saturated || (screen[v]->Flags & GeometryFlag::DepthRange) != 0;
        }
        bool back = false;
        if (saturated)
        {
            // This ends the whole cloth, not just the triangle; what was appended before stays in
            // out.
            if (overflowTest == 0)
                return;
            back = !IsFrontFacing3d(*screen[0], *screen[1], *screen[2]);
        }
        else
            back = ScreenWinding(screen[0]->ScreenX, screen[0]->ScreenY, screen[1]->ScreenX,
                                 screen[1]->ScreenY, screen[2]->ScreenX, screen[2]->ScreenY) < 0;
        // Shifting by 32 or more is undefined in C++, hence the mask: 33 shifts by 1.
        const std::uint32_t depth =
            AverageZ3(state, screen[0]->Depth, screen[1]->Depth, screen[2]->Depth) >> (depthShift & 31);
        // A depth equal to the limit is kept. The limit has 16 bits, so the narrowing cast to
        // Depth below loses nothing.
        if (depth > depthLimit)
            continue;
        const std::array<std::uint8_t, 3>& colour = back ? cloth.ColourA : cloth.ColourB;
        const std::size_t face = back ? 1 : 0;
        FLitTriangle emitted;
        for (int v = 0; v < 3; ++v)
        {
            const std::uint16_t i = triangle.Points[v];
            const FClothPoint& p = cloth.Points[i];
            if (lit[face][i] == 0)
            {
                // The front face is lit from the other side (negated in wrapping arithmetic).
                const auto signed16 = [back](std::int32_t v) { return Wrap16(back ? v : Neg32(v)); };
                const FShortVector normal{signed16(p.NormalX), signed16(p.NormalY), signed16(p.NormalZ)};
                colours[face][i] = ComputeLitColour(state, normal, {colour[0], colour[1], colour[2], 0x34});
                lit[face][i] = 1;
            }
            const FRgbCode& c = colours[face][i];
            emitted.Vertices[v] = {p.X, p.Y, p.Z};
            emitted.Colours[v] = {c.R, c.G, c.B};
            // Point in the low 16 bits, cloth in the next eight, object in the top eight: object
            // 2, cloth 1 and point 5 give 0x02010005.
            emitted.Ids[v] = i | std::uint32_t{clothNumber} << 16 | std::uint32_t{object} << 24;
        }
        emitted.Uvs = triangle.Uvs;
        emitted.Texpage = cloth.Texpage;
        emitted.Clut = cloth.Clut;
        emitted.Depth = static_cast<std::uint16_t>(depth);
        emitted.Object = object;
        emitted.ClothNumber = clothNumber;
        // The index in the cloth's own list, so skipped triangles leave gaps.
        emitted.Triangle = static_cast<std::uint16_t>(t);
        out.push_back(emitted);
    }
}

} // namespace Varnoth::Test
