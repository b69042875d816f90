#include "core/gear/Cloth.h"

#include "core/base/ConsoleMath.h"
#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/GeometryTables.h"
#include "core/graphics/RotateTranslateKernel.h"

#include <algorithm>
#include <emmintrin.h>
#include <limits>
#include <span>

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

// The console's table square root (SquareRootFixed), inline for the cloth's inner loops.
std::int32_t TableSquareRoot(std::int32_t value) noexcept
{
    if (value < 1)
        return 0;
    const std::uint32_t v = static_cast<std::uint32_t>(value);
    const unsigned n = LeadingZeros32(v) & ~1u;
    const std::uint32_t index = n < 24 ? v >> (24 - n) : v << (n - 24);
    const std::uint32_t root =
        static_cast<std::uint32_t>(SquareRootTable()[index - SquareRootTableFirstIndex]) << ((31 - n) >> 1);
    return static_cast<std::int32_t>(root >> 12);
}

// dividend / divisor truncated, for a divisor of at least 1. Both fit a double exactly and the quotient
// of two 32-bit integers lies too far from the next integer for the double's rounding to reach it, so
// the truncated double quotient is the integer quotient; it is quicker than the integer division.
std::int32_t ExactQuotient(std::int32_t dividend, std::int32_t divisor) noexcept
{
    return static_cast<std::int32_t>(static_cast<double>(dividend) / static_cast<double>(divisor));
}

// B = A + unit(direction) x len x scale / 0x100000 per component, the unit 256 long (none for a zero
// direction, which puts B on A).
[[gnu::always_inline]] inline void PlaceAlong(const FClothPoint& a, FClothPoint& b, std::int32_t dx,
                                              std::int32_t dy, std::int32_t dz, std::int32_t length,
                                              std::int32_t scale) noexcept
{
    const std::int32_t g = TableSquareRoot(SquaredLength(dx, dy, dz));
    std::int32_t unit[3] = {0, 0, 0};
    if (g != 0)
    {
        // ExactQuotient for x and y in one SSE2 division (the same correctly rounded quotients), z alone.
        const __m128d dividends = _mm_set_pd(Mul32(dy, 256), Mul32(dx, 256));
        const __m128i xy = _mm_cvttpd_epi32(_mm_div_pd(dividends, _mm_set1_pd(g)));
        unit[0] = _mm_cvtsi128_si32(xy);
        unit[1] = _mm_cvtsi128_si32(_mm_srli_si128(xy, 4));
        unit[2] = ExactQuotient(Mul32(dz, 256), g);
    }
    const auto place = [&](std::int16_t from, std::int32_t u)
    { return Add16(from, Mul32(Mul32(u, length), scale) / 0x100000); };
    b.X = place(a.X, unit[0]);
    b.Y = place(a.Y, unit[1]);
    b.Z = place(a.Z, unit[2]);
}

// A sphere as one step sees it: its place, its radius at the step's scale, and the least squared length
// whose table square root reaches that radius. TableSquareRoot never falls as its argument grows (its table
// rises and each range's last root lies below the next range's first), so a point lies inside exactly
// when its squared length is below that bound, and the root is only taken for a point inside.
struct FStepSphere
{
    std::int32_t X = 0, Y = 0, Z = 0;
    std::int32_t Radius = 0;
    std::int64_t InsideBelow = 0;
};

FStepSphere PrepareSphere(const FClothSphere& sphere, std::int32_t scale) noexcept
{
    FStepSphere out;
    out.X = sphere.WorldX;
    out.Y = sphere.WorldY;
    out.Z = sphere.WorldZ;
    out.Radius = Wrap16(Scaled(scale, sphere.Radius));
    if (out.Radius <= 0)
        out.InsideBelow = std::numeric_limits<std::int32_t>::min(); // every root reaches it
    else if (TableSquareRoot(std::numeric_limits<std::int32_t>::max()) < out.Radius)
        out.InsideBelow = std::int64_t{1} << 31; // no root reaches it
    else
    {
        // The least v in [1, 2^31 - 1] whose root reaches the radius.
        std::int32_t low = 1, high = std::numeric_limits<std::int32_t>::max();
        while (low < high)
        {
            const std::int32_t middle = low + (high - low) / 2;
            if (TableSquareRoot(middle) >= out.Radius)
                high = middle;
            else
                low = middle + 1;
        }
        out.InsideBelow = low;
    }
    return out;
}

// The step's spheres, kept per thread between calls.
std::span<const FStepSphere> PrepareSpheres(const std::vector<FClothSphere>& spheres, std::int32_t scale)
{
    thread_local std::vector<FStepSphere> prepared;
    prepared.clear();
    for (const FClothSphere& sphere : spheres)
        prepared.push_back(PrepareSphere(sphere, scale));
    return prepared;
}

// Point b moved to the segment's length from point a along the pushed direction, kept above the floor
// and out of the spheres (FCloth::StepSegment).
inline void MoveSegmentEnd(const FClothPoint& a, FClothPoint& b, std::span<const FStepSphere> spheres,
                           const FShortVector& push, std::int32_t scale, std::int16_t floor) noexcept
{
    const std::int32_t length = a.SegmentLength;
    const std::int32_t dx = b.X - a.X + push.X;
    const std::int32_t dy = b.Y - a.Y + push.Y + a.Pull;
    const std::int32_t dz = b.Z - a.Z + push.Z;
    PlaceAlong(a, b, dx, dy, dz, length, scale);
    // y grows downward: points stay above the floor.
    if (floor < b.Y)
        b.Y = floor;
    for (const FStepSphere& sphere : spheres)
    {
        const std::int32_t ox = b.X - sphere.X;
        const std::int32_t oy = b.Y - sphere.Y;
        const std::int32_t oz = b.Z - sphere.Z;
        const std::int32_t squared = SquaredLength(ox, oy, oz);
        if (squared >= sphere.InsideBelow)
            continue;
        const std::int32_t r = sphere.Radius;
        const std::int32_t j = TableSquareRoot(squared);
        // Out along the direction from the near point to the sphere's surface past the point.
        const auto out = [&](std::int32_t centre, std::int16_t from, std::int32_t offset)
        { return Add32(centre - from, j != 0 ? ExactQuotient(Mul32(offset, r), j) : 0); };
        PlaceAlong(a, b, out(sphere.X, a.X, ox), out(sphere.Y, a.Y, oy), out(sphere.Z, a.Z, oz), length,
                   scale);
    }
}

// The segments of one strand: Start up to End, each moving the point after it.
struct FStrandRange
{
    std::uint32_t Start = 0;
    std::uint32_t End = 0;
};

// A triangle's unit normal: NormalizeVector(CrossProductRaw(p0 - p1, p0 - p2) / 8) in the same
// arithmetic. Each difference is cut to 16 bits, so each product fits 32 bits and the cross product's
// components are their wrapped 32-bit differences.
FLongVector FaceNormal(const FClothPoint& p0, const FClothPoint& p1, const FClothPoint& p2) noexcept
{
    const std::int32_t ax = Wrap16(p0.X - p1.X), ay = Wrap16(p0.Y - p1.Y), az = Wrap16(p0.Z - p1.Z);
    const std::int32_t bx = Wrap16(p0.X - p2.X), by = Wrap16(p0.Y - p2.Y), bz = Wrap16(p0.Z - p2.Z);
    const std::int32_t x = Wrap16(Sub32(ay * bz, az * by) / 8);
    const std::int32_t y = Wrap16(Sub32(az * bx, ax * bz) / 8);
    const std::int32_t z = Wrap16(Sub32(ax * by, ay * bx) / 8);
    const std::uint32_t d = static_cast<std::uint32_t>(x * x) + static_cast<std::uint32_t>(y * y) +
                            static_cast<std::uint32_t>(z * z);
    if (d == 0)
        return {};
    const unsigned n = LeadingZeros32(d) & ~1u;
    const std::uint32_t index = n < 24 ? d >> (24 - n) : d << (n - 24);
    const std::int32_t e = InverseSquareRootTable()[index - SquareRootTableFirstIndex];
    const unsigned shift = (31 - n) >> 1;
    return {(x * e) >> shift, (y * e) >> shift, (z * e) >> shift};
}

// The normal sums divided by the triangle count (ConsoleDivide); the common counts by a constant, which
// the compiler turns into a multiplication.
template <std::int32_t Count> void DivideNormal(FClothPoint& point) noexcept
{
    point.NormalX /= Count;
    point.NormalY /= Count;
    point.NormalZ /= Count;
}

void MeanNormal(FClothPoint& point) noexcept
{
    switch (point.TriangleCount)
    {
    case 1:
        return;
    case 2:
        return DivideNormal<2>(point);
    case 3:
        return DivideNormal<3>(point);
    case 4:
        return DivideNormal<4>(point);
    case 5:
        return DivideNormal<5>(point);
    case 6:
        return DivideNormal<6>(point);
    default:
        point.NormalX = ConsoleDivide(point.NormalX, point.TriangleCount);
        point.NormalY = ConsoleDivide(point.NormalY, point.TriangleCount);
        point.NormalZ = ConsoleDivide(point.NormalZ, point.TriangleCount);
    }
}

// What the emission needs of a point's projection (ProjectToScreen): the screen position, the depth and
// whether the depth left 0..65,535.
struct FScreenPoint
{
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::uint16_t Depth = 0;
    std::uint8_t Saturated = 0;
};

// The coprocessor's perspective quotient as PerspectiveQuotient computes it, without the flag word.
std::uint32_t Quotient(std::uint32_t h, std::uint16_t depth) noexcept
{
    if (h >= 2u * depth)
        return 0x1FFFF;
    const unsigned z = LeadingZeros16(depth);
    const std::uint32_t n = h << z;
    const std::uint32_t d = static_cast<std::uint32_t>(depth) << z;
    const std::uint32_t u = ReciprocalTable()[(d - 0x7FC0) >> 7] + 0x101u;
    const std::uint32_t e = (0x2000080u - d * u) >> 8;
    const std::uint32_t g = (u * e + 0x80u) >> 8;
    const std::uint64_t q = (static_cast<std::uint64_t>(n) * g + 0x8000u) >> 16;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(q, 0x1FFFF));
}

// ProjectToScreen's screen position and depth of one point whose view-space point is `v`.
void ProjectViewPoint(const FGeometryState& state, const FLongVector& v, FScreenPoint& out) noexcept
{
    const std::uint16_t depth = SaturateU16(v.Z);
    const std::int64_t q = Quotient(state.ProjectionDistance, depth);
    const auto coordinate = [q](std::int32_t c, std::int32_t offset)
    {
        const std::int64_t sum = q * Saturate16(c) + offset;
        return static_cast<std::int16_t>(Clamp<std::int64_t>(sum >> 16, -1024, 1023));
    };
    out.X = coordinate(v.X, state.ScreenOffsetX);
    out.Y = coordinate(v.Y, state.ScreenOffsetY);
    out.Depth = depth;
    out.Saturated = v.Z < 0 || v.Z > 65535 ? 1 : 0;
}

// Every point projected as ProjectToScreen does it: the screen positions and depths into `screen`, the
// view-space points into `views`. With a translation inside the accumulator's quiet range (the usual
// case) no sum of a row can wrap or saturate, so each view-space component is the plain 64-bit sum
// shifted down by 12; otherwise ProjectToScreen itself runs.
void ProjectPoints(const FGeometryState& state, std::span<const FClothPoint> points, FScreenPoint* screen,
                   FLongVector* views) noexcept
{
    const FFixedTransform& m = state.Transform;
    if (!Detail::IsQuietTranslation(m.Translation))
    {
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            const FProjectedVertex v = ProjectToScreen(state, {points[i].X, points[i].Y, points[i].Z});
            views[i] = v.View;
            screen[i].X = v.ScreenX;
            screen[i].Y = v.ScreenY;
            screen[i].Depth = v.Depth;
            screen[i].Saturated = (v.Flags & GeometryFlag::DepthRange) != 0 ? 1 : 0;
        }
        return;
    }
    const std::int64_t t[3] = {std::int64_t{m.Translation.X} * 4096, std::int64_t{m.Translation.Y} * 4096,
                               std::int64_t{m.Translation.Z} * 4096};
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const std::int64_t x = points[i].X, y = points[i].Y, z = points[i].Z;
        const auto row = [&](int r) {
            return static_cast<std::int32_t>((t[r] + m.At(r, 0) * x + m.At(r, 1) * y + m.At(r, 2) * z) >> 12);
        };
        const FLongVector v{row(0), row(1), row(2)};
        views[i].X = v.X;
        views[i].Y = v.Y;
        views[i].Z = v.Z;
        ProjectViewPoint(state, v, screen[i]);
    }
}

// ScreenWinding of three screen points already in 16 bits.
std::int32_t Winding(const FScreenPoint& a, const FScreenPoint& b, const FScreenPoint& c) noexcept
{
    const std::int32_t bx = b.X - a.X, by = b.Y - a.Y;
    const std::int32_t cx = c.X - a.X, cy = c.Y - a.Y;
    return Sub32(bx * cy, cx * by);
}

// AverageZ3 inline.
std::uint16_t AverageDepth(const FGeometryState& state, std::uint16_t z0, std::uint16_t z1,
                           std::uint16_t z2) noexcept
{
    const std::int64_t sum = std::int64_t{z0} + z1 + z2;
    return SaturateU16((sum * state.AverageZFactor3) >> 12);
}

// ComputeLitColour for one state's lights. While every back colour lies far enough inside 32 bits (the
// usual case) no sum can leave the 44-bit accumulator, so the sums are plain 64-bit sums shifted down;
// otherwise the library's form runs.
class FLighting
{
  public:
    explicit FLighting(const FGeometryState& state) noexcept : State(state)
    {
        Quiet = std::all_of(state.BackColour.begin(), state.BackColour.end(),
                            [](std::int32_t back) {
                                return back > -Detail::QuietTranslationLimit &&
                                       back < Detail::QuietTranslationLimit;
                            });
    }

    FRgbCode Lit(const FShortVector& normal, const std::array<std::uint8_t, 3>& colour) const noexcept
    {
        if (!Quiet)
            return ComputeLitColour(State, normal, {colour[0], colour[1], colour[2], 0x34});
        const std::int64_t nx = normal.X, ny = normal.Y, nz = normal.Z;
        std::int64_t intensity[3];
        for (int k = 0; k < 3; ++k)
        {
            const FFixedTransform& l = State.LightMatrix;
            const std::int64_t sum = l.At(k, 0) * nx + l.At(k, 1) * ny + l.At(k, 2) * nz;
            intensity[k] = Clamp<std::int64_t>(sum >> 12, 0, 32767);
        }
        std::uint8_t channels[3];
        for (int c = 0; c < 3; ++c)
        {
            const FFixedTransform& m = State.ColourMatrix;
            const std::int64_t sum = std::int64_t{State.BackColour[static_cast<std::size_t>(c)]} * 4096 +
                                     m.At(c, 0) * intensity[0] + m.At(c, 1) * intensity[1] +
                                     m.At(c, 2) * intensity[2];
            const std::int64_t light = Clamp<std::int64_t>(sum >> 12, 0, 32767);
            const std::int32_t scaled =
                static_cast<std::int32_t>((colour[static_cast<std::size_t>(c)] * light) >> 8);
            channels[c] = static_cast<std::uint8_t>(Clamp(scaled >> 4, 0, 255));
        }
        return {channels[0], channels[1], channels[2], 0x34};
    }

  private:
    const FGeometryState& State;
    bool Quiet = false;
};

// The emission's work arrays, kept per thread between calls.
struct FEmitScratch
{
    std::vector<FScreenPoint> Screen;
    std::vector<FLongVector> Views;
    // Per face and point: red, green and blue in bits 0-23 and bit 24 once worked out, kept as one word
    // so that it is stored and read back whole.
    std::array<std::vector<std::uint32_t>, 2> Colours;

    void Prepare(std::size_t count)
    {
        Screen.resize(count);
        Views.resize(count);
        for (auto& face : Colours)
            face.assign(count, 0);
    }
    FProjectedVertex ViewOf(std::size_t i) const noexcept
    {
        FProjectedVertex v;
        v.View = Views[i];
        return v;
    }
};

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
    MoveSegmentEnd(Points[i], Points[i + 1], PrepareSpheres(Spheres, scale), push, scale, floor);
}

bool FCloth::Step(const FShortVector& push, std::int32_t scale, std::int16_t floor)
{
    // Each strand's segments run in order, each moving the point after it. Strands that share no point
    // do not touch each other's points (the spheres are only read), so when every strand starts past the
    // end of the one before, the strands' k-th segments run side by side, which gives the same points as
    // one strand after another and lets the processor overlap their independent arithmetic.
    const std::size_t count = Points.size();
    thread_local std::vector<FStrandRange> strands;
    strands.clear();
    bool apart = true;
    std::size_t longest = 0;
    for (std::uint16_t start : StrandStarts)
    {
        std::size_t end = start;
        while (end < count && Points[end].SegmentLength != 0)
            ++end;
        // Segment i moves point i + 1, so a strand whose segments run to the last point moves one less.
        end = std::min(end, count == 0 ? 0 : count - 1);
        if (end <= start)
            continue; // moves nothing
        if (!strands.empty() && start <= strands.back().End)
            apart = false;
        strands.push_back({start, static_cast<std::uint32_t>(end)});
        longest = std::max<std::size_t>(longest, end - start);
    }
    FClothPoint* const points = Points.data();
    const std::span<const FStepSphere> spheres = PrepareSpheres(Spheres, scale);
    if (apart)
    {
        for (std::size_t k = 0; k < longest; ++k)
            for (const FStrandRange& strand : strands)
                if (strand.Start + k < strand.End)
                {
                    const std::size_t i = strand.Start + k;
                    MoveSegmentEnd(points[i], points[i + 1], spheres, push, scale, floor);
                }
    }
    else
    {
        for (const FStrandRange& strand : strands)
            for (std::size_t i = strand.Start; i < strand.End; ++i)
                MoveSegmentEnd(points[i], points[i + 1], spheres, push, scale, floor);
    }
    for (FClothPoint& point : Points)
    {
        point.TriangleCount = 0;
        point.NormalX = point.NormalY = point.NormalZ = 0;
    }
    for (const FClothTriangle& t : Triangles)
    {
        if (t.Points[0] >= count || t.Points[1] >= count || t.Points[2] >= count)
            continue;
        const FClothPoint& p0 = points[t.Points[0]];
        const FClothPoint& p1 = points[t.Points[1]];
        const FClothPoint& p2 = points[t.Points[2]];
        const FLongVector n = FaceNormal(p0, p1, p2);
        for (std::uint16_t index : t.Points)
        {
            FClothPoint& point = points[index];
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
        MeanNormal(point);
    }
    return true;
}

void EmitClothTriangles(const FCloth& cloth, const FGeometryState& state, std::uint8_t overflowTest,
                        std::uint16_t depthLimit, std::uint32_t depthShift, std::uint8_t object,
                        std::uint8_t clothNumber, std::vector<FLitTriangle>& out)
{
    // Every point is projected once up front (a projection has no side effect, so projecting a point no
    // triangle reaches changes nothing); a point's two faces' colours are worked out the first time a
    // triangle needs them and reused, which gives the same values as working them out anew. The work
    // arrays are kept per thread between calls.
    const std::size_t count = cloth.Points.size();
    thread_local FEmitScratch scratch;
    scratch.Prepare(count);
    FScreenPoint* const screen = scratch.Screen.data();
    const FClothPoint* const points = cloth.Points.data();
    ProjectPoints(state, cloth.Points, screen, scratch.Views.data());

    const FLighting lighting(state);
    const std::uint32_t idBase = std::uint32_t{clothNumber} << 16 | std::uint32_t{object} << 24;
    const unsigned shift = depthShift & 31;
    for (std::size_t t = 0; t < cloth.Triangles.size(); ++t)
    {
        const FClothTriangle& triangle = cloth.Triangles[t];
        if (triangle.Points[0] >= count || triangle.Points[1] >= count || triangle.Points[2] >= count)
            continue;
        const FScreenPoint& s0 = screen[triangle.Points[0]];
        const FScreenPoint& s1 = screen[triangle.Points[1]];
        const FScreenPoint& s2 = screen[triangle.Points[2]];
        bool back = false;
        if ((s0.Saturated | s1.Saturated | s2.Saturated) != 0)
        {
            if (overflowTest == 0)
                return;
            back = !IsFrontFacing3d(scratch.ViewOf(triangle.Points[0]), scratch.ViewOf(triangle.Points[1]),
                                    scratch.ViewOf(triangle.Points[2]));
        }
        else
            back = Winding(s0, s1, s2) < 0;
        const std::uint32_t depth = AverageDepth(state, s0.Depth, s1.Depth, s2.Depth) >> shift;
        if (depth > depthLimit)
            continue;
        const std::array<std::uint8_t, 3>& colour = back ? cloth.ColourA : cloth.ColourB;
        const std::size_t face = back ? 1 : 0;
        FLitTriangle& emitted = out.emplace_back();
        for (int v = 0; v < 3; ++v)
        {
            const std::uint16_t i = triangle.Points[v];
            const FClothPoint& p = points[i];
            std::uint32_t& c = scratch.Colours[face][i];
            if (c == 0)
            {
                // The front face is lit from the other side.
                const auto signed16 = [back](std::int32_t n) { return Wrap16(back ? n : Neg32(n)); };
                const FShortVector normal{signed16(p.NormalX), signed16(p.NormalY), signed16(p.NormalZ)};
                const FRgbCode lit = lighting.Lit(normal, colour);
                c = lit.R | std::uint32_t{lit.G} << 8 | std::uint32_t{lit.B} << 16 | 1u << 24;
            }
            emitted.Vertices[v] = {p.X, p.Y, p.Z};
            emitted.Colours[v] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                  static_cast<std::uint8_t>(c >> 16)};
            emitted.Ids[v] = i | idBase;
        }
        emitted.Uvs = triangle.Uvs;
        emitted.Texpage = cloth.Texpage;
        emitted.Clut = cloth.Clut;
        emitted.Depth = static_cast<std::uint16_t>(depth);
        emitted.Object = object;
        emitted.ClothNumber = clothNumber;
        emitted.Triangle = static_cast<std::uint16_t>(t);
    }
}

} // namespace Varnoth
