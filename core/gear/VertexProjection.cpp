#include "core/gear/VertexProjection.h"

#include "core/base/ConsoleMath64.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/RotateTranslateKernel.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// TestSum32 and ScreenCoordinate of the projection: a sum leaving the signed 32-bit range sets bit 16
// (above) or 15 (below); a 16.16 sum becomes a pixel clamped to -1,024..1,023, setting `bit` if cut.
void TestSum32(std::int64_t sum, std::uint32_t& flags) noexcept
{
    if (sum > INT32_MAX)
        flags |= GeometryFlag::SumPositive;
    else if (sum < INT32_MIN)
        flags |= GeometryFlag::SumNegative;
}

std::int16_t ScreenCoordinate(std::int64_t sum, std::uint32_t& flags, std::uint32_t bit) noexcept
{
    const std::int64_t pixel = sum >> 16;
    if (pixel < -1024 || pixel > 1023)
        flags |= bit;
    return static_cast<std::int16_t>(Clamp<std::int64_t>(pixel, -1024, 1023));
}

// ProjectToScreen after the rotation and translation: `out.View` holds the view-space point and `flags`
// the bits that step set.
void ProjectView(const FGeometryState& state, FProjectedVertex& out, std::uint32_t flags) noexcept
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
    const std::int64_t factor = p >> 12;
    if (factor < 0 || factor > 4096)
        flags |= GeometryFlag::DepthCue;
    out.DepthCueFactor = static_cast<std::int16_t>(Clamp<std::int64_t>(factor, 0, 4096));
    out.Flags = WithErrorSummary(flags);
}

} // namespace

void ProjectVertices(const FGeometryState& state, std::span<const FShortVector> vertices,
                     std::span<FProjectedVertex> out) noexcept
{
    const std::size_t count = std::min(vertices.size(), out.size());
    const FFixedTransform& m = state.Transform;
    if (!Detail::IsQuietTranslation(m.Translation))
    {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = ProjectToScreen(state, vertices[i]);
        return;
    }
    // Inside the quiet range no row's sum can leave the 44-bit accumulator: no accumulator bit is set and
    // each component is the plain sum shifted down by 12; only the 16-bit range bits remain to test.
    const std::int64_t t[3] = {std::int64_t{m.Translation.X} * 4096, std::int64_t{m.Translation.Y} * 4096,
                               std::int64_t{m.Translation.Z} * 4096};
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::int64_t x = vertices[i].X, y = vertices[i].Y, z = vertices[i].Z;
        const auto row = [&](int r) {
            return static_cast<std::int32_t>((t[r] + m.At(r, 0) * x + m.At(r, 1) * y + m.At(r, 2) * z) >> 12);
        };
        FProjectedVertex& v = out[i];
        v.View.X = row(0);
        v.View.Y = row(1);
        v.View.Z = row(2);
        const auto outside16 = [](std::int32_t value) { return value < -32768 || value > 32767; };
        std::uint32_t flags = 0;
        if (outside16(v.View.X))
            flags |= GeometryFlag::ResultX;
        if (outside16(v.View.Y))
            flags |= GeometryFlag::ResultY;
        if (outside16(v.View.Z))
            flags |= GeometryFlag::ResultZ;
        ProjectView(state, v, flags);
    }
}

} // namespace Varnoth
