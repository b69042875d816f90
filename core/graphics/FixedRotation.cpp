// Rotation builders. The console game builds its matrices from the sine table with every product shifted
// down on its own and sums formed from already shifted terms, so the rounding of each entry is part of the
// result; the formulas below keep that order.

#include "core/base/ConsoleMath.h"
#include "core/graphics/FixedAngle.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryTables.h"

namespace Varnoth
{
namespace
{

// p >> 12, rounding towards minus infinity.
constexpr std::int32_t Fx(std::int32_t product) noexcept
{
    // The place of a minus sign matters: Fx(-5000) is -2, while -Fx(5000) is -1. Moving a negation
    // into or out of Fx can change an entry by one.
    return ShiftRightArithmetic(product, 12);
}

constexpr std::int16_t Store(std::int32_t v) noexcept
{
    return Wrap16(v);
}

struct FSinCos
{
    std::int32_t S;
    std::int32_t C;
};

// The builders that work on the angle's magnitude: the sine of |a| negated for a negative angle, and the
// cosine of |a|.
FSinCos MagnitudeSinCos(std::int32_t angle) noexcept
{
    // The sign is removed before the mask, so -1 reads table entry 1, where SinFixed would read
    // entry 4,095. An angle of -1,024 gives S = -4,096 and C = 0. Callers pass 16-bit angles, so
    // the negation cannot overflow.
    const std::int32_t magnitude = (angle < 0 ? -angle : angle) & 0xFFF;
    const std::int32_t s = SineTable()[static_cast<std::size_t>(magnitude)];
    return {angle < 0 ? -s : s, CosFixed(magnitude)};
}

FFixedTransform FromEntries(std::int32_t m00, std::int32_t m01, std::int32_t m02, std::int32_t m10,
                            std::int32_t m11, std::int32_t m12, std::int32_t m20, std::int32_t m21,
                            std::int32_t m22) noexcept
{
    FFixedTransform t;
    t.Matrix = {Store(m00), Store(m01), Store(m02), Store(m10), Store(m11),
                Store(m12), Store(m20), Store(m21), Store(m22)};
    return t;
}

} // namespace

// At 1,024, a quarter turn, s is 4,096 and c is 0, which takes +Y to +Z.
FFixedTransform MakeRotationX(int angle) noexcept
{
    const std::int32_t s = SinFixed(angle);
    const std::int32_t c = CosFixed(angle);
    return FromEntries(4096, 0, 0, 0, c, -s, 0, s, c);
}

// A quarter turn takes +Z to +X; the minus sign therefore sits in the bottom row, unlike in the X
// and Z builders.
FFixedTransform MakeRotationY(int angle) noexcept
{
    const std::int32_t s = SinFixed(angle);
    const std::int32_t c = CosFixed(angle);
    return FromEntries(c, 0, s, 0, 4096, 0, -s, 0, c);
}

// A quarter turn takes +X to +Y.
FFixedTransform MakeRotationZ(int angle) noexcept
{
    const std::int32_t s = SinFixed(angle);
    const std::int32_t c = CosFixed(angle);
    return FromEntries(c, -s, 0, s, c, 0, 0, 0, 4096);
}

// Equals X times Y times Z rotation up to rounding, so a vector is turned about Z first, then Y,
// then X.
FFixedTransform MakeRotationMatrixXyz(const FShortVector& angles) noexcept
{
    const std::int32_t sx = SinFixed(angles.X), cx = CosFixed(angles.X);
    const std::int32_t sy = SinFixed(angles.Y), cy = CosFixed(angles.Y);
    const std::int32_t sz = SinFixed(angles.Z), cz = CosFixed(angles.Z);

    const std::int32_t m00 = Fx(cz * cy);
    const std::int32_t m01 = Fx(-(sz * cy));
    const std::int32_t m02 = sy;
    // t1 and t2 are brought back to 4.12 before a third factor multiplies them; three factors of
    // 4,096 at once would reach 2^36 and overflow 32 bits.
    const std::int32_t t1 = Wrap16(Fx(-(cz * sy)));
    const std::int32_t t2 = Wrap16(Fx(-(sz * sy)));
    // Each term is shifted before the sum: products of 7,000 and 7,000 give 1 + 1 = 2, while
    // shifting their sum would give 3.
    const std::int32_t m10 = Fx(sz * cx) - Fx(t1 * sx);
    const std::int32_t m11 = Fx(cz * cx) + Fx(t2 * sx);
    const std::int32_t m12 = Fx(-(cy * sx));
    const std::int32_t m20 = Fx(t1 * cx) + Fx(sz * sx);
    const std::int32_t m21 = Fx(cz * sx) - Fx(t2 * cx);
    const std::int32_t m22 = Fx(cy * cx);
    return FromEntries(m00, m01, m02, m10, m11, m12, m20, m21, m22);
}

// Equals Y times X times Z rotation up to rounding: a vector is turned about Z first, then X, then
// Y. The sines come from MagnitudeSinCos, not SinFixed.
FFixedTransform MakeRotationMatrixYxz(const FShortVector& angles) noexcept
{
    const auto [sx, cx] = MagnitudeSinCos(angles.X);
    const auto [sy, cy] = MagnitudeSinCos(angles.Y);
    const auto [sz, cz] = MagnitudeSinCos(angles.Z);

    const std::int32_t u = Wrap16(Fx(sy * sx));
    const std::int32_t w = Wrap16(Fx(cy * sx));
    const std::int32_t m00 = Fx(cz * cy) + Fx(sz * u);
    const std::int32_t m01 = Fx(cz * u) - Fx(sz * cy);
    const std::int32_t m02 = Fx(sy * cx);
    const std::int32_t m10 = Fx(sz * cx);
    const std::int32_t m11 = Fx(cz * cx);
    const std::int32_t m12 = -sx;
    const std::int32_t m20 = Fx(sz * w) - Fx(cz * sy);
    const std::int32_t m21 = Fx(sz * sy) + Fx(cz * w);
    const std::int32_t m22 = Fx(cy * cx);
    return FromEntries(m00, m01, m02, m10, m11, m12, m20, m21, m22);
}

// Equals Z times Y times X rotation up to rounding, so the turn about X comes first and the one
// about Z last.
FFixedTransform MakeRotationMatrixZyx(const FShortVector& angles) noexcept
{
    const auto [sx, cx] = MagnitudeSinCos(angles.X);
    const auto [sy, cy] = MagnitudeSinCos(angles.Y);
    const auto [sz, cz] = MagnitudeSinCos(angles.Z);

    const std::int32_t u = Wrap16(Fx(sx * sy));
    const std::int32_t t = Wrap16(Fx(cx * sy));
    const std::int32_t m00 = Fx(cy * cz);
    const std::int32_t m01 = Fx(cz * u) - Fx(cx * sz);
    const std::int32_t m02 = Fx(sx * sz) + Fx(cz * t);
    const std::int32_t m10 = Fx(cy * sz);
    const std::int32_t m11 = Fx(cx * cz) + Fx(sz * u);
    const std::int32_t m12 = Fx(sz * t) - Fx(sx * cz);
    // A lone sine is already in 4.12, so it is negated without Fx.
    const std::int32_t m20 = -sy;
    const std::int32_t m21 = Fx(sx * cy);
    const std::int32_t m22 = Fx(cx * cy);
    return FromEntries(m00, m01, m02, m10, m11, m12, m20, m21, m22);
}

} // namespace Varnoth
