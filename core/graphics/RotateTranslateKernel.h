#pragma once

// The coprocessor's rotate-and-translate step, shared inline by RotateTranslate and the projection, which
// run it once per vertex, and its block form for the span forms, which run it over many vertices at once.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"

#include <cstddef>
#include <cstdint>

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

namespace Varnoth::Detail
{

// The span forms work through their vertices in blocks of this many, laid out component by component so
// that the compiler can run the block's loops in vector lanes; a block past the end of a span is padded
// with zero vertices whose results are dropped.
inline constexpr std::size_t SpanBlock = 32;

// floor((p0 + p1 + p2) / 4096) for three products of 16-bit values (each within +-2^30) in 32-bit
// arithmetic: the sum itself may need 33 bits, so each product is split into its multiple of 4,096 and its
// low 12 bits. This is the coprocessor's 44-bit sum shifted down by 12 whenever that sum cannot wrap.
constexpr std::int32_t SumShift12(std::int32_t p0, std::int32_t p1, std::int32_t p2) noexcept
{
    return (p0 >> 12) + (p1 >> 12) + (p2 >> 12) + (((p0 & 0xFFF) + (p1 & 0xFFF) + (p2 & 0xFFF)) >> 12);
}

// One block of vertices, component by component.
struct FVertexBlock
{
    alignas(16) std::int16_t X[SpanBlock];
    alignas(16) std::int16_t Y[SpanBlock];
    alignas(16) std::int16_t Z[SpanBlock];

    // Copies up to SpanBlock vertices in and pads the rest with zeros.
    void Load(const FShortVector* vertices, std::size_t count) noexcept
    {
        if (count >= SpanBlock)
        {
            for (std::size_t i = 0; i < SpanBlock; ++i)
            {
                X[i] = vertices[i].X;
                Y[i] = vertices[i].Y;
                Z[i] = vertices[i].Z;
            }
            return;
        }
        for (std::size_t i = 0; i < SpanBlock; ++i)
        {
            const FShortVector v = i < count ? vertices[i] : FShortVector{};
            X[i] = v.X;
            Y[i] = v.Y;
            Z[i] = v.Z;
        }
    }
};

// RotateTranslateRaw over one block for a transform whose translation IsQuietTranslation accepts: no sum
// can leave the 44-bit range, so the results follow from 32-bit lanes and only the 16-bit range bits of
// the results are set (flags are assigned, not collected).
inline void RotateTranslateQuietBlock(const FFixedTransform& a, const FVertexBlock& in, std::int32_t* outX,
                                      std::int32_t* outY, std::int32_t* outZ, std::uint32_t* flags) noexcept
{
    using namespace GeometryFlag;
    const std::int32_t m00 = a.At(0, 0), m01 = a.At(0, 1), m02 = a.At(0, 2);
    const std::int32_t m10 = a.At(1, 0), m11 = a.At(1, 1), m12 = a.At(1, 2);
    const std::int32_t m20 = a.At(2, 0), m21 = a.At(2, 1), m22 = a.At(2, 2);
    const std::int32_t tx = a.Translation.X, ty = a.Translation.Y, tz = a.Translation.Z;
    for (std::size_t i = 0; i < SpanBlock; ++i)
    {
        const std::int32_t x = in.X[i], y = in.Y[i], z = in.Z[i];
        const std::int32_t rx = tx + SumShift12(m00 * x, m01 * y, m02 * z);
        const std::int32_t ry = ty + SumShift12(m10 * x, m11 * y, m12 * z);
        const std::int32_t rz = tz + SumShift12(m20 * x, m21 * y, m22 * z);
        outX[i] = rx;
        outY[i] = ry;
        outZ[i] = rz;
        flags[i] = ((rx < -32768 || rx > 32767) ? ResultX : 0u) |
                   ((ry < -32768 || ry > 32767) ? ResultY : 0u) |
                   ((rz < -32768 || rz > 32767) ? ResultZ : 0u);
    }
}

} // namespace Varnoth::Detail
