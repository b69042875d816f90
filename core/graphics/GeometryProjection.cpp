// Perspective projection, depth cueing and depth averaging of the console's geometry coprocessor.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/GeometrySpanLanes.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/GeometryTables.h"
#include "core/graphics/RotateTranslateKernel.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// A screen or depth-cue sum that leaves the signed 32-bit range sets bit 16 (above) or 15 (below).
constexpr void TestSum32(std::int64_t sum, std::uint32_t& flags) noexcept
{
    if (sum > INT32_MAX)
        flags |= GeometryFlag::SumPositive;
    else if (sum < INT32_MIN)
        flags |= GeometryFlag::SumNegative;
}

// A 16.16 screen sum to a pixel coordinate in -1,024..1,023, setting bit when it had to be clamped.
constexpr std::int16_t ScreenCoordinate(std::int64_t sum, std::uint32_t& flags, std::uint32_t bit) noexcept
{
    const std::int64_t pixel = ShiftRightArithmetic64(sum, 16);
    if (pixel < -1024 || pixel > 1023)
        flags |= bit;
    return static_cast<std::int16_t>(Clamp<std::int64_t>(pixel, -1024, 1023));
}

} // namespace

std::uint32_t PerspectiveQuotient(std::uint16_t projectionDistance, std::uint16_t depth,
                                  std::uint32_t& flags) noexcept
{
    const std::uint32_t h = projectionDistance;
    const std::uint32_t d0 = depth;
    if (h >= 2 * d0)
    {
        flags |= GeometryFlag::DivideOverflow;
        return 0x1FFFF;
    }
    // The coprocessor's division: normalise the divisor to 0x8000..0xFFFF, take a first reciprocal from
    // the table and refine it by one Newton step; its low bits differ from an exact division.
    const unsigned z = LeadingZeros16(depth);
    const std::uint32_t n = h << z;
    const std::uint32_t d = d0 << z;
    const std::uint32_t u = ReciprocalTable()[(d - 0x7FC0) >> 7] + 0x101u;
    const std::uint32_t e = (0x2000080u - d * u) >> 8;
    const std::uint32_t g = (u * e + 0x80u) >> 8;
    const std::uint64_t q = (static_cast<std::uint64_t>(n) * g + 0x8000u) >> 16;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(q, 0x1FFFF));
}

namespace
{

// ProjectToScreen after the rotation and translation: `out.View` holds the view-space point and `flags`
// the bits that step set.
[[gnu::always_inline]] inline void ProjectView(const FGeometryState& state, FProjectedVertex& out,
                                               std::uint32_t flags) noexcept
{
    const std::int64_t ix = Saturate16(out.View.X);
    const std::int64_t iy = Saturate16(out.View.Y);

    if (out.View.Z < 0 || out.View.Z > 65535)
        flags |= GeometryFlag::DepthRange;
    out.Depth = SaturateU16(out.View.Z);

    const std::int64_t q = PerspectiveQuotient(state.ProjectionDistance, out.Depth, flags);

    const std::int64_t sx = q * ix + state.ScreenOffsetX;
    TestSum32(sx, flags);
    const std::int64_t sy = q * iy + state.ScreenOffsetY;
    TestSum32(sy, flags);
    out.ScreenX = ScreenCoordinate(sx, flags, GeometryFlag::ScreenX);
    out.ScreenY = ScreenCoordinate(sy, flags, GeometryFlag::ScreenY);

    const std::int64_t p = std::int64_t{state.DepthCueA} * q + state.DepthCueB;
    TestSum32(p, flags);
    const std::int64_t factor = ShiftRightArithmetic64(p, 12);
    if (factor < 0 || factor > 4096)
        flags |= GeometryFlag::DepthCue;
    out.DepthCueFactor = static_cast<std::int16_t>(Clamp<std::int64_t>(factor, 0, 4096));

    out.Flags = WithErrorSummary(flags);
}

// ProjectToScreen under a quiet translation, one vertex: no row's sum can leave the 44-bit accumulator, so
// no accumulator bit is set and each component is the plain sum shifted down by 12; only the 16-bit range
// bits remain to test. For the few vertices that do not fill a block of lanes.
[[gnu::always_inline]] inline void ProjectQuietVertex(const FGeometryState& state, const FShortVector& vertex,
                                                      FProjectedVertex& out) noexcept
{
    const FFixedTransform& m = state.Transform;
    const std::int64_t x = vertex.X, y = vertex.Y, z = vertex.Z;
    const auto row = [&](int r, std::int32_t t)
    {
        return static_cast<std::int32_t>(
            (std::int64_t{t} * 4096 + m.At(r, 0) * x + m.At(r, 1) * y + m.At(r, 2) * z) >> 12);
    };
    out.View.X = row(0, m.Translation.X);
    out.View.Y = row(1, m.Translation.Y);
    out.View.Z = row(2, m.Translation.Z);
    const auto outside16 = [](std::int32_t value) { return value < -32768 || value > 32767; };
    std::uint32_t flags = 0;
    if (outside16(out.View.X))
        flags |= GeometryFlag::ResultX;
    if (outside16(out.View.Y))
        flags |= GeometryFlag::ResultY;
    if (outside16(out.View.Z))
        flags |= GeometryFlag::ResultZ;
    ProjectView(state, out, flags);
}

} // namespace

FProjectedVertex ProjectToScreen(const FGeometryState& state, const FShortVector& vertex) noexcept
{
    FProjectedVertex out;
    std::uint32_t flags = 0;
    // The view-space point with the accumulator bits and the 16-bit range bits of x, y and z.
    out.View = Detail::RotateTranslateRaw(state.Transform, vertex, flags);
    ProjectView(state, out, flags);
    return out;
}

namespace
{

// Runs of fewer vertices than this are projected one by one.
constexpr std::size_t ShortRun = 16;

// The quiet path of ProjectToScreenSpan, built once for SSE2 lanes and once for AVX2 lanes.
[[gnu::always_inline]] inline void ProjectToScreenSpanQuiet(const FGeometryState& state,
                                                            std::span<const FShortVector> vertices,
                                                            std::span<FProjectedVertex> out,
                                                            std::size_t count) noexcept
{
    using namespace GeometryFlag;
    // The single form's 64-bit sums in 32-bit lanes. The quotient q (0..0x1FFFF) is split into its bit 16
    // and its low 16 bits, so that q . x + offset is formed as parts whose sum, shifted down by 16, is the
    // pixel coordinate; that coordinate is at least 2^15 exactly when the sum passed 2^31 - 1 and below
    // -2^15 exactly when the sum fell below -2^31. The depth-cue sum A . q + B is taken the same way,
    // shifted down by 12 (limits 2^19).
    const std::int32_t offsetXHigh = state.ScreenOffsetX >> 16, offsetXLow = state.ScreenOffsetX & 0xFFFF;
    const std::int32_t offsetYHigh = state.ScreenOffsetY >> 16, offsetYLow = state.ScreenOffsetY & 0xFFFF;
    const std::int32_t cueA = state.DepthCueA;
    const std::int32_t cueBHigh = state.DepthCueB >> 12, cueBLow = state.DepthCueB & 0xFFF;
    const std::uint16_t h = state.ProjectionDistance;

    Detail::FVertexBlock block;
    alignas(16) std::int32_t x[Detail::SpanBlock];
    alignas(16) std::int32_t y[Detail::SpanBlock];
    alignas(16) std::int32_t z[Detail::SpanBlock];
    alignas(16) std::uint32_t flags[Detail::SpanBlock];
    alignas(16) std::uint16_t depth[Detail::SpanBlock];
    alignas(16) std::int32_t quotient[Detail::SpanBlock];
    alignas(16) std::int16_t screenX[Detail::SpanBlock];
    alignas(16) std::int16_t screenY[Detail::SpanBlock];
    alignas(16) std::int16_t cue[Detail::SpanBlock];
    for (std::size_t start = 0; start < count; start += Detail::SpanBlock)
    {
        const std::size_t n = std::min(Detail::SpanBlock, count - start);
        if (n < ShortRun)
        {
            // Too few to pay for a block of lanes (a model part is often a handful of vertices).
            for (std::size_t i = start; i < count; ++i)
                ProjectQuietVertex(state, vertices[i], out[i]);
            break;
        }
        block.Load(vertices.data() + start, n);
        Detail::RotateTranslateQuietBlock(state.Transform, block, x, y, z, flags);
        for (std::size_t i = 0; i < Detail::SpanBlock; ++i)
        {
            const std::int32_t d = z[i];
            flags[i] |= (d < 0 || d > 65535) ? DepthRange : 0u;
            depth[i] = static_cast<std::uint16_t>(std::clamp(d, 0, 65535));
        }
        // The quotient is a scalar rule: taken for the block's vertices only (a model part is often far
        // shorter than a block), the padding lanes given 0.
        for (std::size_t i = 0; i < n; ++i)
            quotient[i] = static_cast<std::int32_t>(PerspectiveQuotient(h, depth[i], flags[i]));
        std::fill(quotient + n, quotient + Detail::SpanBlock, 0);
        for (std::size_t i = 0; i < Detail::SpanBlock; ++i)
        {
            const std::int32_t q = quotient[i];
            const std::int32_t qHigh = q >> 16, qLow = q & 0xFFFF;
            const std::int32_t ix = std::clamp(x[i], -32768, 32767);
            const std::int32_t iy = std::clamp(y[i], -32768, 32767);
            const std::int32_t px = qLow * ix, py = qLow * iy, pc = qLow * cueA;
            const std::int32_t sx =
                qHigh * ix + (px >> 16) + offsetXHigh + (((px & 0xFFFF) + offsetXLow) >> 16);
            const std::int32_t sy =
                qHigh * iy + (py >> 16) + offsetYHigh + (((py & 0xFFFF) + offsetYLow) >> 16);
            const std::int32_t sc =
                qHigh * cueA * 16 + (pc >> 12) + cueBHigh + (((pc & 0xFFF) + cueBLow) >> 12);
            std::uint32_t f = flags[i];
            f |= (sx > 32767 || sy > 32767 || sc > 524287) ? SumPositive : 0u;
            f |= (sx < -32768 || sy < -32768 || sc < -524288) ? SumNegative : 0u;
            f |= (sx < -1024 || sx > 1023) ? ScreenX : 0u;
            f |= (sy < -1024 || sy > 1023) ? ScreenY : 0u;
            f |= (sc < 0 || sc > 4096) ? DepthCue : 0u;
            flags[i] = (f & ErrorMask) != 0 ? f | Error : f;
            screenX[i] = static_cast<std::int16_t>(std::clamp(sx, -1024, 1023));
            screenY[i] = static_cast<std::int16_t>(std::clamp(sy, -1024, 1023));
            cue[i] = static_cast<std::int16_t>(std::clamp(sc, 0, 4096));
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            FProjectedVertex& v = out[start + i];
            v.ScreenX = screenX[i];
            v.ScreenY = screenY[i];
            v.Depth = depth[i];
            v.DepthCueFactor = cue[i];
            v.Flags = flags[i];
            v.View = {x[i], y[i], z[i]};
        }
    }
}

void ProjectToScreenSpanQuietSse2(const FGeometryState& state, std::span<const FShortVector> vertices,
                                  std::span<FProjectedVertex> out, std::size_t count) noexcept
{
    ProjectToScreenSpanQuiet(state, vertices, out, count);
}

VARNOTH_SPAN_AVX2_TARGET void ProjectToScreenSpanQuietAvx2(const FGeometryState& state,
                                                           std::span<const FShortVector> vertices,
                                                           std::span<FProjectedVertex> out,
                                                           std::size_t count) noexcept
{
    ProjectToScreenSpanQuiet(state, vertices, out, count);
}

} // namespace

void Detail::ProjectToScreenSpan(Detail::ESpanLanes lanes, const FGeometryState& state,
                                 std::span<const FShortVector> vertices,
                                 std::span<FProjectedVertex> out) noexcept
{
    const std::size_t count = std::min(vertices.size(), out.size());
    if (!Detail::IsQuietTranslation(state.Transform.Translation))
    {
        // A translation near the 32-bit limits may wrap the accumulators: the single form's full path.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = ProjectToScreen(state, vertices[i]);
        return;
    }
    if (lanes == Detail::ESpanLanes::Avx2 && Detail::HasAvx2Lanes())
        ProjectToScreenSpanQuietAvx2(state, vertices, out, count);
    else
        ProjectToScreenSpanQuietSse2(state, vertices, out, count);
}

void ProjectToScreenSpan(const FGeometryState& state, std::span<const FShortVector> vertices,
                         std::span<FProjectedVertex> out) noexcept
{
    Detail::ProjectToScreenSpan(Detail::BestSpanLanes(), state, vertices, out);
}

FProjectedQuad BuildQuadPrimitive(const FGeometryState& state,
                                  const std::array<FShortVector, 4>& vertices) noexcept
{
    FProjectedQuad quad;
    for (std::size_t i = 0; i < 4; ++i)
    {
        quad.Vertices[i] = ProjectToScreen(state, vertices[i]);
        quad.Flags |= quad.Vertices[i].Flags;
    }
    quad.OrderDepth = quad.Vertices[3].Depth >> 2;
    return quad;
}

bool SetDepthCueRange(FGeometryState& state, std::int32_t nearDepth, std::int32_t farDepth,
                      std::int32_t projectionDistance) noexcept
{
    const std::int32_t range = Sub32(farDepth, nearDepth);
    if (range <= 99)
        return true;
    if (projectionDistance == 0)
        return false;
    const std::int32_t meanDepth = ConsoleDivide(Mul32(nearDepth, farDepth), range);
    state.DepthCueA = Saturate16(ConsoleDivide(ShiftLeft32(Neg32(meanDepth), 8), projectionDistance));
    state.DepthCueB = ShiftLeft32(ConsoleDivide(ShiftLeft32(farDepth, 12), range), 12);
    return true;
}

FRgbCode DepthCueColour(const FGeometryState& state, const FRgbCode& colour, std::int32_t factor) noexcept
{
    const std::int32_t f = Wrap16(factor);
    const auto channel = [f](std::uint8_t c, std::int32_t farChannel)
    {
        const std::int32_t towards = Saturate16(std::int64_t{farChannel} - 16 * c);
        const std::int32_t moved = c + ShiftRightArithmetic(f * towards, 16);
        return static_cast<std::uint8_t>(Clamp(moved, 0, 255));
    };
    return {channel(colour.R, state.FarColour[0]), channel(colour.G, state.FarColour[1]),
            channel(colour.B, state.FarColour[2]), colour.Code};
}

std::uint16_t AverageZ3(const FGeometryState& state, std::uint16_t z0, std::uint16_t z1,
                        std::uint16_t z2) noexcept
{
    const std::int64_t sum = std::int64_t{z0} + z1 + z2;
    return SaturateU16(ShiftRightArithmetic64(sum * state.AverageZFactor3, 12));
}

std::uint16_t AverageZ4(const FGeometryState& state, std::uint16_t z0, std::uint16_t z1, std::uint16_t z2,
                        std::uint16_t z3) noexcept
{
    const std::int64_t sum = std::int64_t{z0} + z1 + z2 + z3;
    return SaturateU16(ShiftRightArithmetic64(sum * state.AverageZFactor4, 12));
}

std::int32_t ScreenWinding(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                           std::int32_t x2, std::int32_t y2) noexcept
{
    const std::int32_t ax = Wrap16(x0), ay = Wrap16(y0);
    const std::int32_t bx = Sub32(Wrap16(x1), ax), by = Sub32(Wrap16(y1), ay);
    const std::int32_t cx = Sub32(Wrap16(x2), ax), cy = Sub32(Wrap16(y2), ay);
    return Sub32(Mul32(bx, cy), Mul32(cx, by));
}

bool IsFrontFacing3d(const FProjectedVertex& a, const FProjectedVertex& b, const FProjectedVertex& c) noexcept
{
    const double bx = b.View.X, by = b.View.Y, bz = b.View.Z;
    const double cx = c.View.X, cy = c.View.Y, cz = c.View.Z;
    const double nx = by * cz - bz * cy;
    const double ny = bz * cx - bx * cz;
    const double nz = bx * cy - by * cx;
    return a.View.X * nx + a.View.Y * ny + a.View.Z * nz > 0.0;
}

} // namespace Varnoth
