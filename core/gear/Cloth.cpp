#include "core/gear/Cloth.h"

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// value x scale / 4096 in the console's wrapping 32-bit product and truncating division.
std::int32_t Scaled(std::int32_t scale, std::int32_t value) noexcept
{
    return Mul32(scale, value) / 4096;
}

std::uint8_t LowByte(std::int32_t v) noexcept
{
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) & 0xFF);
}

std::int32_t SquaredLength(std::int32_t x, std::int32_t y, std::int32_t z) noexcept
{
    return Add32(Add32(Mul32(x, x), Mul32(y, y)), Mul32(z, z));
}

// B = A + unit(direction) x len x scale / 0x100000 per component, the unit 256 long (none for a zero
// direction, which puts B on A).
void PlaceAlong(const FClothPoint& a, FClothPoint& b, std::int32_t dx, std::int32_t dy, std::int32_t dz,
                std::int32_t length, std::int32_t scale) noexcept
{
    const std::int32_t g = SquareRootFixed(SquaredLength(dx, dy, dz));
    const auto place = [&](std::int16_t from, std::int32_t d)
    {
        const std::int32_t unit = g != 0 ? Mul32(d, 256) / g : 0;
        return Add16(from, Mul32(Mul32(unit, length), scale) / 0x100000);
    };
    b.X = place(a.X, dx);
    b.Y = place(a.Y, dy);
    b.Z = place(a.Z, dz);
}

} // namespace

std::optional<FCloth> BuildCloth(const FGearClothDescription& d, const FGearClothMesh& mesh, std::int32_t tx,
                                 std::int32_t ty, std::int32_t cx, std::int32_t cy)
{
    const std::size_t strands = std::min(mesh.Anchors.size(), mesh.StrandLengths.size());
    std::uint64_t pointCount = 0;
    for (std::size_t s = 0; s < strands; ++s)
        pointCount += std::uint64_t{mesh.StrandLengths[s]} + 1;
    if (pointCount > MaxClothPoints)
        return std::nullopt;

    FCloth cloth;
    cloth.Bone = d.Bone;
    cloth.ColourA = d.ColourA;
    cloth.ColourB = d.ColourB;
    for (std::size_t s = 0; s < strands; ++s)
    {
        // Anchor coordinates are unsigned: a stored -1 counts as 65,535.
        const FShortVector& m = mesh.Anchors[s];
        cloth.Anchors.push_back({Wrap16(Scaled(d.Scale, d.OffsetX + static_cast<std::uint16_t>(m.X))),
                                 Wrap16(Scaled(d.Scale, d.OffsetY + static_cast<std::uint16_t>(m.Y))),
                                 Wrap16(Scaled(d.Scale, d.OffsetZ + static_cast<std::uint16_t>(m.Z)))});
    }
    cloth.Points.reserve(static_cast<std::size_t>(pointCount));
    std::size_t segment = 0;
    for (std::size_t s = 0; s < strands; ++s)
    {
        cloth.StrandStarts.push_back(static_cast<std::uint16_t>(cloth.Points.size()));
        const FShortVector& anchor = cloth.Anchors[s];
        for (std::uint32_t k = 0; k < mesh.StrandLengths[s]; ++k, ++segment)
        {
            if (segment >= mesh.SegmentLengths.size() || segment >= mesh.SegmentValues.size())
                return std::nullopt;
            FClothPoint point;
            point.SegmentLength = Wrap16(Scaled(d.Scale, mesh.SegmentLengths[segment]));
            point.Pull = Add16(mesh.SegmentValues[segment], d.Pull);
            point.X = anchor.X;
            point.Y = anchor.Y;
            point.Z = anchor.Z;
            cloth.Points.push_back(point);
        }
        FClothPoint last;
        last.X = anchor.X;
        last.Y = anchor.Y;
        last.Z = anchor.Z;
        cloth.Points.push_back(last);
    }

    if (strands >= 2)
    {
        const std::int32_t uStep = d.USpan / static_cast<std::int32_t>(strands - 1);
        const std::uint8_t uBase = LowByte(Mul32(tx, 4));
        const std::uint8_t vBase = LowByte(ty);
        for (std::size_t j = 0; j + 1 < strands; ++j)
        {
            const std::uint32_t lengthJ = mesh.StrandLengths[j];
            const std::uint32_t n = std::min<std::uint32_t>(lengthJ, mesh.StrandLengths[j + 1]);
            if (n == 0)
                return std::nullopt;
            const std::int32_t vStep = d.VSpan / static_cast<std::int32_t>(n);
            const std::uint8_t uA = LowByte(Mul32(uStep, static_cast<std::int32_t>(j)) + uBase);
            const std::uint8_t uB = LowByte(Mul32(uStep, static_cast<std::int32_t>(j + 1)) + uBase);
            for (std::uint32_t k = 0; k < n; ++k)
            {
                const std::uint16_t e = static_cast<std::uint16_t>(cloth.StrandStarts[j] + k);
                const std::uint16_t h = static_cast<std::uint16_t>(e + lengthJ + 1);
                const std::uint8_t vA = LowByte(Mul32(vStep, static_cast<std::int32_t>(k)) + vBase);
                const std::uint8_t vB = LowByte(Mul32(vStep, static_cast<std::int32_t>(k + 1)) + vBase);
                const std::uint16_t e1 = static_cast<std::uint16_t>(e + 1);
                const std::uint16_t h1 = static_cast<std::uint16_t>(h + 1);
                cloth.Triangles.push_back({{e, h, e1}, {{{uA, vA}, {uB, vA}, {uA, vB}}}});
                cloth.Triangles.push_back({{h, h1, e1}, {{{uB, vA}, {uB, vB}, {uA, vB}}}});
            }
        }
    }
    if (cloth.Triangles.size() != 2u * mesh.QuadCount)
        return std::nullopt;

    for (const FGearClothSphere& s : d.Spheres)
        cloth.Spheres.push_back({s.X, s.Y, s.Z, s.Bone, 0, 0, 0, s.Radius});
    // Bit 11 of the page word marks a page in the extra rows 512-1023.
    const std::int32_t pageRow = ty / 256;
    cloth.Texpage =
        static_cast<std::uint16_t>(0x20 | ((tx / 64) & 15) | ((pageRow & 1) << 4) | ((pageRow & 2) << 10));
    cloth.Clut = static_cast<std::uint16_t>(((cx >> 4) & 0x3F) | (static_cast<std::uint32_t>(cy) << 6));
    return cloth;
}

std::optional<std::vector<FCloth>> BuildGearCloths(const FGearModelPack& pack,
                                                   const std::optional<FModelPlacement>& placement)
{
    const FModelPlacement at = placement.value_or(FModelPlacement{});
    std::vector<FCloth> cloths;
    for (std::size_t i = 0; i < pack.Header.ClothCount; ++i)
    {
        if (i >= pack.ClothDescriptions.size() || i >= pack.ClothMeshes.size())
            return std::nullopt;
        const FGearClothDescription& d = pack.ClothDescriptions[i];
        std::optional<FCloth> cloth = BuildCloth(d, pack.ClothMeshes[i], d.TextureX + at.ImageX,
                                                 d.TextureY + at.ImageY, d.ClutX + at.ClutX, at.ClutY);
        if (!cloth)
            return std::nullopt;
        cloths.push_back(std::move(*cloth));
    }
    return cloths;
}

void FCloth::StepSegment(std::size_t i, const FShortVector& push, std::int32_t scale, std::int16_t floor)
{
    if (i + 1 >= Points.size())
        return;
    const FClothPoint& a = Points[i];
    FClothPoint& b = Points[i + 1];
    const std::int32_t length = a.SegmentLength;
    const std::int32_t dx = b.X - a.X + push.X;
    const std::int32_t dy = b.Y - a.Y + push.Y + a.Pull;
    const std::int32_t dz = b.Z - a.Z + push.Z;
    PlaceAlong(a, b, dx, dy, dz, length, scale);
    // y grows downward: points stay above the floor.
    if (floor < b.Y)
        b.Y = floor;
    for (const FClothSphere& sphere : Spheres)
    {
        const std::int32_t r = Wrap16(Scaled(scale, sphere.Radius));
        const std::int32_t ox = b.X - sphere.WorldX;
        const std::int32_t oy = b.Y - sphere.WorldY;
        const std::int32_t oz = b.Z - sphere.WorldZ;
        const std::int32_t j = SquareRootFixed(SquaredLength(ox, oy, oz));
        if (j >= r)
            continue;
        // Out along the direction from the near point to the sphere's surface past the point.
        const auto out = [&](std::int32_t centre, std::int16_t from, std::int32_t offset)
        { return Add32(centre - from, j != 0 ? Mul32(offset, r) / j : 0); };
        PlaceAlong(a, b, out(sphere.WorldX, a.X, ox), out(sphere.WorldY, a.Y, oy),
                   out(sphere.WorldZ, a.Z, oz), length, scale);
    }
}

bool FCloth::Step(const FShortVector& push, std::int32_t scale, std::int16_t floor)
{
    for (std::uint16_t start : StrandStarts)
        for (std::size_t i = start; i < Points.size() && Points[i].SegmentLength != 0; ++i)
            StepSegment(i, push, scale, floor);
    for (FClothPoint& point : Points)
    {
        point.TriangleCount = 0;
        point.NormalX = point.NormalY = point.NormalZ = 0;
    }
    for (const FClothTriangle& t : Triangles)
    {
        if (t.Points[0] >= Points.size() || t.Points[1] >= Points.size() || t.Points[2] >= Points.size())
            continue;
        const FClothPoint& p0 = Points[t.Points[0]];
        const FClothPoint& p1 = Points[t.Points[1]];
        const FClothPoint& p2 = Points[t.Points[2]];
        const FLongVector cross =
            CrossProductRaw({p0.X - p1.X, p0.Y - p1.Y, p0.Z - p1.Z}, {p0.X - p2.X, p0.Y - p2.Y, p0.Z - p2.Z});
        const FLongVector n = NormalizeVector({cross.X / 8, cross.Y / 8, cross.Z / 8});
        for (std::uint16_t index : t.Points)
        {
            FClothPoint& point = Points[index];
            point.NormalX = Add32(point.NormalX, n.X);
            point.NormalY = Add32(point.NormalY, n.Y);
            point.NormalZ = Add32(point.NormalZ, n.Z);
            point.TriangleCount = Add16(point.TriangleCount, 1);
        }
    }
    for (FClothPoint& point : Points)
    {
        if (point.TriangleCount == 0)
            return false;
        point.NormalX = ConsoleDivide(point.NormalX, point.TriangleCount);
        point.NormalY = ConsoleDivide(point.NormalY, point.TriangleCount);
        point.NormalZ = ConsoleDivide(point.NormalZ, point.TriangleCount);
    }
    return true;
}

void EmitClothTriangles(const FCloth& cloth, const FGeometryState& state, std::uint8_t overflowTest,
                        std::uint16_t depthLimit, std::uint32_t depthShift, std::uint8_t object,
                        std::uint8_t clothNumber, std::vector<FLitTriangle>& out)
{
    // A point lies in up to six triangles: its projection and its two faces' colours are worked out the
    // first time a triangle needs them and reused, which gives the same values as working them out anew.
    const std::size_t count = cloth.Points.size();
    std::vector<FProjectedVertex> projections(count);
    std::vector<std::uint8_t> projected(count, 0);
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
            if (overflowTest == 0)
                return;
            back = !IsFrontFacing3d(*screen[0], *screen[1], *screen[2]);
        }
        else
            back = ScreenWinding(screen[0]->ScreenX, screen[0]->ScreenY, screen[1]->ScreenX,
                                 screen[1]->ScreenY, screen[2]->ScreenX, screen[2]->ScreenY) < 0;
        const std::uint32_t depth =
            AverageZ3(state, screen[0]->Depth, screen[1]->Depth, screen[2]->Depth) >> (depthShift & 31);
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
                const std::int32_t sign = back ? 1 : -1; // the front face is lit from the other side
                const FShortVector normal{Wrap16(sign * p.NormalX), Wrap16(sign * p.NormalY),
                                          Wrap16(sign * p.NormalZ)};
                colours[face][i] = ComputeLitColour(state, normal, {colour[0], colour[1], colour[2], 0x34});
                lit[face][i] = 1;
            }
            const FRgbCode& c = colours[face][i];
            emitted.Vertices[v] = {p.X, p.Y, p.Z};
            emitted.Colours[v] = {c.R, c.G, c.B};
            emitted.Ids[v] = i | std::uint32_t{clothNumber} << 16 | std::uint32_t{object} << 24;
        }
        emitted.Uvs = triangle.Uvs;
        emitted.Texpage = cloth.Texpage;
        emitted.Clut = cloth.Clut;
        emitted.Depth = static_cast<std::uint16_t>(depth);
        emitted.Object = object;
        emitted.ClothNumber = clothNumber;
        emitted.Triangle = static_cast<std::uint16_t>(t);
        out.push_back(emitted);
    }
}

} // namespace Varnoth
