#pragma once

// The coprocessor's rotate-and-translate step, shared inline by RotateTranslate and the projection, which
// run it once per vertex.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"

namespace Varnoth::Detail
{

// With 16-bit inputs the three products of a row add up to at most 3 . 2^30 in magnitude. While a
// translation lies this far inside the 32-bit range, no running sum of its row can leave the 44-bit range:
// the sum is exact, never wraps and sets no accumulator bit, and the general path would give the same.
inline constexpr std::int32_t QuietTranslationLimit = INT32_MAX - (1 << 20);

constexpr bool IsQuietTranslation(const FLongVector& t) noexcept
{
    const auto inside = [](std::int32_t v)
    { return v > -QuietTranslationLimit && v < QuietTranslationLimit; };
    return inside(t.X) && inside(t.Y) && inside(t.Z);
}

// (t . 4096 + m . v) >> 12 per component; flags collects the accumulator bits and the 16-bit range bits
// of the three results, without bit 31.
constexpr FLongVector RotateTranslateRaw(const FFixedTransform& a, const FShortVector& v,
                                         std::uint32_t& flags) noexcept
{
    using namespace GeometryFlag;
    const std::int64_t x = v.X, y = v.Y, z = v.Z;
    const std::int32_t t[3] = {a.Translation.X, a.Translation.Y, a.Translation.Z};
    std::int64_t sums[3];
    if (IsQuietTranslation(a.Translation))
    {
        for (int r = 0; r < 3; ++r)
            sums[r] = std::int64_t{t[r]} * 4096 + a.At(r, 0) * x + a.At(r, 1) * y + a.At(r, 2) * z;
    }
    else
    {
        constexpr std::uint32_t positive[3] = {AccumulatorXPositive, AccumulatorYPositive,
                                               AccumulatorZPositive};
        constexpr std::uint32_t negative[3] = {AccumulatorXNegative, AccumulatorYNegative,
                                               AccumulatorZNegative};
        for (int r = 0; r < 3; ++r)
        {
            std::int64_t sum = Accumulate44(0, std::int64_t{t[r]} * 4096, flags, positive[r], negative[r]);
            sum = Accumulate44(sum, a.At(r, 0) * x, flags, positive[r], negative[r]);
            sum = Accumulate44(sum, a.At(r, 1) * y, flags, positive[r], negative[r]);
            sum = Accumulate44(sum, a.At(r, 2) * z, flags, positive[r], negative[r]);
            sums[r] = sum;
        }
    }
    const FLongVector out{Accumulator44Shift12(sums[0]), Accumulator44Shift12(sums[1]),
                          Accumulator44Shift12(sums[2])};
    const auto outside16 = [](std::int32_t value) { return value < -32768 || value > 32767; };
    if (outside16(out.X))
        flags |= ResultX;
    if (outside16(out.Y))
        flags |= ResultY;
    if (outside16(out.Z))
        flags |= ResultZ;
    return out;
}

} // namespace Varnoth::Detail
