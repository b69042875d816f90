#include "core/gear/BoneMatrices.h"

#include "core/graphics/FixedAngle.h"
#include "core/graphics/GeometryTables.h"

namespace Varnoth
{
namespace
{

// p >> 12, rounding towards minus infinity, as the rotation builders shift each product.
constexpr std::int32_t Fx(std::int32_t product) noexcept
{
    return ShiftRightArithmetic(product, 12);
}

// The sine of |a| negated for a negative angle, and the cosine of |a| (MakeRotationMatrixYxz's).
void MagnitudeSinCos(std::int32_t angle, std::int32_t& s, std::int32_t& c) noexcept
{
    const std::int32_t magnitude = (angle < 0 ? -angle : angle) & 0xFFF;
    const std::int32_t sine = SineTable()[static_cast<std::size_t>(magnitude)];
    s = angle < 0 ? -sine : sine;
    c = CosFixed(magnitude);
}

void SetEntries(FFixedTransform& out, std::int32_t m00, std::int32_t m01, std::int32_t m02, std::int32_t m10,
                std::int32_t m11, std::int32_t m12, std::int32_t m20, std::int32_t m21,
                std::int32_t m22) noexcept
{
    out.At(0, 0) = Wrap16(m00);
    out.At(0, 1) = Wrap16(m01);
    out.At(0, 2) = Wrap16(m02);
    out.At(1, 0) = Wrap16(m10);
    out.At(1, 1) = Wrap16(m11);
    out.At(1, 2) = Wrap16(m12);
    out.At(2, 0) = Wrap16(m20);
    out.At(2, 1) = Wrap16(m21);
    out.At(2, 2) = Wrap16(m22);
}

} // namespace

void SetBoneRotation(const FShortVector& angles, std::uint8_t order, FFixedTransform& out) noexcept
{
    if (order == 0)
    {
        // Rx . Ry . Rz, every product shifted on its own as MakeRotationMatrixXyz does.
        const std::int32_t sx = SinFixed(angles.X), cx = CosFixed(angles.X);
        const std::int32_t sy = SinFixed(angles.Y), cy = CosFixed(angles.Y);
        const std::int32_t sz = SinFixed(angles.Z), cz = CosFixed(angles.Z);
        const std::int32_t t1 = Wrap16(Fx(-(cz * sy)));
        const std::int32_t t2 = Wrap16(Fx(-(sz * sy)));
        SetEntries(out, Fx(cz * cy), Fx(-(sz * cy)), sy, Fx(sz * cx) - Fx(t1 * sx), Fx(cz * cx) + Fx(t2 * sx),
                   Fx(-(cy * sx)), Fx(t1 * cx) + Fx(sz * sx), Fx(cz * sx) - Fx(t2 * cx), Fx(cy * cx));
        return;
    }
    // Ry . Rx . Rz as MakeRotationMatrixYxz builds it.
    std::int32_t sx = 0, cx = 0, sy = 0, cy = 0, sz = 0, cz = 0;
    MagnitudeSinCos(angles.X, sx, cx);
    MagnitudeSinCos(angles.Y, sy, cy);
    MagnitudeSinCos(angles.Z, sz, cz);
    const std::int32_t u = Wrap16(Fx(sy * sx));
    const std::int32_t w = Wrap16(Fx(cy * sx));
    SetEntries(out, Fx(cz * cy) + Fx(sz * u), Fx(cz * u) - Fx(sz * cy), Fx(sy * cx), Fx(sz * cx), Fx(cz * cx),
               -sx, Fx(sz * w) - Fx(cz * sy), Fx(sz * sy) + Fx(cz * w), Fx(cy * cx));
}

} // namespace Varnoth
