// Square roots and normalisation by the console's two 192-entry tables: the value is shifted by an even
// count until its top bits index the table (64..255), and the entry is shifted back by half that count.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryTables.h"

namespace Varnoth
{
namespace
{

struct FTableStep
{
    std::size_t Index; // 0..191 (table index 64..255)
    unsigned Shift;    // (31 - n) >> 1
};

// For a value of at least 1: n = its leading zero bits rounded down to even, and the table index.
constexpr FTableStep TableStep(std::uint32_t value) noexcept
{
    const unsigned n = LeadingZeros32(value) & ~1u;
    const std::uint32_t index = n < 24 ? value >> (24 - n) : value << (n - 24);
    return {static_cast<std::size_t>(index) - SquareRootTableFirstIndex, (31 - n) >> 1};
}

} // namespace

std::int32_t SquareRootFixed(std::int32_t value) noexcept
{
    if (value < 1)
        return 0;
    const FTableStep step = TableStep(static_cast<std::uint32_t>(value));
    const std::uint32_t root = static_cast<std::uint32_t>(SquareRootTable()[step.Index]) << step.Shift;
    return static_cast<std::int32_t>(root >> 12);
}

FLongVector NormalizeVector(const FLongVector& v) noexcept
{
    const std::int32_t x = Wrap16(v.X);
    const std::int32_t y = Wrap16(v.Y);
    const std::int32_t z = Wrap16(v.Z);
    const std::uint32_t d = static_cast<std::uint32_t>(x * x) + static_cast<std::uint32_t>(y * y) +
                            static_cast<std::uint32_t>(z * z);
    if (d == 0)
        return {};
    const FTableStep step = TableStep(d);
    const std::int32_t e = InverseSquareRootTable()[step.Index];
    return {ShiftRightArithmetic(x * e, step.Shift), ShiftRightArithmetic(y * e, step.Shift),
            ShiftRightArithmetic(z * e, step.Shift)};
}

FShortVector NormalizeVectorShort(const FLongVector& v) noexcept
{
    const FLongVector n = NormalizeVector(v);
    return {Wrap16(n.X), Wrap16(n.Y), Wrap16(n.Z)};
}

FShortVector ComputeTriangleNormal(const FShortVector& p0, const FShortVector& p1,
                                   const FShortVector& p2) noexcept
{
    const std::int32_t ux = Sub16(p1.X, p0.X), uy = Sub16(p1.Y, p0.Y), uz = Sub16(p1.Z, p0.Z);
    const std::int32_t vx = Sub16(p2.X, p0.X), vy = Sub16(p2.Y, p0.Y), vz = Sub16(p2.Z, p0.Z);
    const FLongVector n{Sub32(Mul32(vy, uz), Mul32(vz, uy)), Sub32(Mul32(vz, ux), Mul32(vx, uz)),
                        Sub32(Mul32(vx, uy), Mul32(vy, ux))};

    const std::int32_t g = LargestComponent(n);
    const std::int32_t w = (g == 0 || g == INT32_MIN) ? 0 : SquareRootFixed(g < 0 ? -g : g);

    const auto scale = [w](std::int32_t c) { return w != 0 ? ConsoleDivide(c, w) : (c < 0 ? 1 : -1); };
    return NormalizeVectorShort({scale(n.X), scale(n.Y), scale(n.Z)});
}

} // namespace Varnoth
