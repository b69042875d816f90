// Matrix and vector products of the console's geometry arithmetic: sums of 16-bit products accumulated
// in 44 bits, shifted down by 12, and saturated or wrapped as the console does it.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/FixedTransform.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/GeometrySpanLanes.h"
#include "core/graphics/RotateTranslateKernel.h"

#include <algorithm>

namespace Varnoth
{
namespace
{

// start + row . (x, y, z), each addition cut to 44 bits.
constexpr std::int64_t RowSum(const FFixedTransform& a, int row, std::int64_t start, std::int64_t x,
                              std::int64_t y, std::int64_t z) noexcept
{
    // The components arrive as 64-bit values, so each product is formed in 64 bits before
    // Accumulate44 cuts the running sum. The sum still carries the 12 fraction bits of the matrix
    // entries, and callers scale it themselves.
    std::int64_t sum = Wrap44(start);
    sum = Accumulate44(sum, a.At(row, 0) * x);
    sum = Accumulate44(sum, a.At(row, 1) * y);
    sum = Accumulate44(sum, a.At(row, 2) * z);
    return sum;
}

constexpr FShortVector SaturateEach(const FLongVector& v) noexcept
{
    return {Saturate16(v.X), Saturate16(v.Y), Saturate16(v.Z)};
}

} // namespace

// Entry (r, c) is row r of a times column c of b, so the product applies b first. Both factors are
// 4.12: 4,096 x 4,096 is 2^24, which the shift by 12 brings back to 4,096. b's translation plays
// no part.
FFixedTransform MultiplyMatrix(const FFixedTransform& a, const FFixedTransform& b) noexcept
{
    FFixedTransform out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.At(r, c) =
                Saturate16(Accumulator44Shift12(RowSum(a, r, 0, b.At(0, c), b.At(1, c), b.At(2, c))));
    out.Translation = a.Translation;
    return out;
}

// Builds the transform that applies b, then a: b's translation is rotated by a's matrix and added
// to a's. A component of 70,000 in b's translation counts as 4,464 (70,000 - 65,536), so only
// offsets from -32,768 to 32,767 come through unchanged.
FFixedTransform ComposeTransforms(const FFixedTransform& a, const FFixedTransform& b) noexcept
{
    FFixedTransform out = MultiplyMatrix(a, b);
    // b's translation enters through 16-bit registers: only its low 16 bits count.
    const std::int64_t bx = Wrap16(b.Translation.X);
    const std::int64_t by = Wrap16(b.Translation.Y);
    const std::int64_t bz = Wrap16(b.Translation.Z);
    const std::int32_t tx = Accumulator44Shift12(RowSum(a, 0, 0, bx, by, bz));
    const std::int32_t ty = Accumulator44Shift12(RowSum(a, 1, 0, bx, by, bz));
    const std::int32_t tz = Accumulator44Shift12(RowSum(a, 2, 0, bx, by, bz));
    // Replaces the copy of a's translation that MultiplyMatrix left. Translations hold whole units
    // without fraction bits, so a's is added after the shift by 12, not inside RowSum.
    out.Translation = {Add32(tx, a.Translation.X), Add32(ty, a.Translation.Y), Add32(tz, a.Translation.Z)};
    return out;
}

// For a pure rotation the transpose is the inverse, up to rounding. a's translation is not carried
// over, so this alone does not undo a transform that also moves points.
FFixedTransform TransposeMatrix(const FFixedTransform& a) noexcept
{
    FFixedTransform out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.At(r, c) = a.At(c, r);
    return out;
}

// Factor r scales row r, 4,096 standing for 1.0, so the scaling acts along the output axes. Unlike
// MultiplyMatrix, an entry too large wraps: 4,096 x 32,768 >> 12 is 32,768, stored as -32,768. The
// translation is copied unscaled.
FFixedTransform ScaleMatrixRows(const FFixedTransform& a, const FLongVector& s) noexcept
{
    const std::int32_t factors[3] = {s.X, s.Y, s.Z};
    FFixedTransform out = a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.At(r, c) = Wrap16(ShiftRightArithmetic(Mul32(a.At(r, c), factors[r]), 12));
    return out;
}

// Factor c scales column c, so the scaling acts on the input vector before the matrix turns it.
// The result equals that of ScaleMatrixRows when the three factors are equal, but generally not
// otherwise.
FFixedTransform ScaleMatrixColumns(const FFixedTransform& a, const FLongVector& s) noexcept
{
    const std::int32_t factors[3] = {s.X, s.Y, s.Z};
    FFixedTransform out = a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.At(r, c) = Wrap16(ShiftRightArithmetic(Mul32(a.At(r, c), factors[c]), 12));
    return out;
}

FLongVector ApplyMatrix(const FFixedTransform& a, const FShortVector& v) noexcept
{
    return {Accumulator44Shift12(RowSum(a, 0, 0, v.X, v.Y, v.Z)),
            Accumulator44Shift12(RowSum(a, 1, 0, v.X, v.Y, v.Z)),
            Accumulator44Shift12(RowSum(a, 2, 0, v.X, v.Y, v.Z))};
}

// The clamp follows the whole sum: a row (2,896, 2,896, 0) with v = (30,000, 30,000, 0) sums to
// 173,760,000, shifts down to 42,421 and is returned as 32,767.
FShortVector ApplyMatrixShort(const FFixedTransform& a, const FShortVector& v) noexcept
{
    return SaturateEach(ApplyMatrix(a, v));
}

// With an identity matrix, 100,000 splits into 3 and 1,696. The high sum 3 x 4,096 = 12,288
// shifted left by 3 is 98,304, the low sum comes back as 1,696, and together they give 100,000.
// a's translation is not applied.
FLongVector ApplyMatrixToLongVector(const FFixedTransform& a, const FLongVector& v) noexcept
{
    // Each component enters as a high part (|v| >> 15, a 16-bit register) and a low part (|v| & 0x7FFF),
    // both carrying v's sign; the high sums are scaled back by 2^15 / 2^12 = 8.
    std::int64_t high[3];
    std::int64_t low[3];
    const std::int32_t components[3] = {v.X, v.Y, v.Z};
    for (int k = 0; k < 3; ++k)
    {
        const std::uint32_t magnitude = Magnitude32(components[k]);
        const std::int32_t sign = components[k] < 0 ? -1 : 1;
        // Magnitudes below 2^30 keep the high part within 16 bits. A component of 2^30 has the
        // high part 32,768, which wraps to -32,768 and flips its sign.
        high[k] = Wrap16(sign * static_cast<std::int32_t>(magnitude >> 15));
        low[k] = sign * static_cast<std::int32_t>(magnitude & 0x7FFF);
    }
    std::int32_t out[3];
    for (int r = 0; r < 3; ++r)
    {
        const std::int64_t h = RowSum(a, r, 0, high[0], high[1], high[2]);
        const std::int64_t l = RowSum(a, r, 0, low[0], low[1], low[2]);
        out[r] = Add32(Accumulator44Shift12(l), ShiftLeft32(Wrap32(h), 3));
    }
    return {out[0], out[1], out[2]};
}

// flags may be null. Otherwise it is overwritten, not combined with its old value, so a caller
// gathering flags over several vertices must merge them itself.
FLongVector RotateTranslate(const FFixedTransform& a, const FShortVector& v, std::uint32_t* flags) noexcept
{
    std::uint32_t f = 0;
    const FLongVector out = Detail::RotateTranslateRaw(a, v, f);
    if (flags != nullptr)
        *flags = WithErrorSummary(f);
    return out;
}

bool Detail::HasAvx2Lanes() noexcept
{
#if VARNOTH_SPAN_AVX2
    // The processor is asked once, on the first call; the function-local static keeps the answer
    // and is initialized thread-safely.
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
#else
    return false;
#endif
}

Detail::ESpanLanes Detail::BestSpanLanes() noexcept
{
    return HasAvx2Lanes() ? ESpanLanes::Avx2 : ESpanLanes::Sse2;
}

namespace
{

// The quiet path of RotateTranslateSpan, built once for SSE2 lanes and once for AVX2 lanes.
[[gnu::always_inline]] inline void RotateTranslateSpanQuiet(const FFixedTransform& a,
                                                            std::span<const FShortVector> vertices,
                                                            std::span<FLongVector> out,
                                                            std::span<std::uint32_t> flags, std::size_t count,
                                                            std::size_t flagCount) noexcept
{
    // Callers must have checked IsQuietTranslation first. Because this function is always inlined,
    // its body is compiled inside each wrapper below with that wrapper's instruction set.
    Detail::FVertexBlock block;
    alignas(16) std::int32_t x[Detail::SpanBlock];
    alignas(16) std::int32_t y[Detail::SpanBlock];
    alignas(16) std::int32_t z[Detail::SpanBlock];
    alignas(16) std::uint32_t f[Detail::SpanBlock];
    for (std::size_t start = 0; start < count; start += Detail::SpanBlock)
    {
        const std::size_t n = std::min(Detail::SpanBlock, count - start);
        block.Load(vertices.data() + start, n);
        Detail::RotateTranslateQuietBlock(a, block, x, y, z, f);
        // The last block may be partly filled, so only its first n results are copied and out is
        // not written past count.
        for (std::size_t i = 0; i < n; ++i)
            out[start + i] = {x[i], y[i], z[i]};
        // When flags ends before this block, the bound lies at or below start and the loop does
        // nothing.
        for (std::size_t i = start; i < std::min(start + n, flagCount); ++i)
            flags[i] = WithErrorSummary(f[i - start]);
    }
}

void RotateTranslateSpanQuietSse2(const FFixedTransform& a, std::span<const FShortVector> vertices,
                                  std::span<FLongVector> out, std::span<std::uint32_t> flags,
                                  std::size_t count, std::size_t flagCount) noexcept
{
    RotateTranslateSpanQuiet(a, vertices, out, flags, count, flagCount);
}

VARNOTH_SPAN_AVX2_TARGET void RotateTranslateSpanQuietAvx2(const FFixedTransform& a,
                                                           std::span<const FShortVector> vertices,
                                                           std::span<FLongVector> out,
                                                           std::span<std::uint32_t> flags, std::size_t count,
                                                           std::size_t flagCount) noexcept
{
    RotateTranslateSpanQuiet(a, vertices, out, flags, count, flagCount);
}

} // namespace

void Detail::RotateTranslateSpan(Detail::ESpanLanes lanes, const FFixedTransform& a,
                                 std::span<const FShortVector> vertices, std::span<FLongVector> out,
                                 std::span<std::uint32_t> flags) noexcept
{
    // The shorter of vertices and out sets the count, and flags may be shorter still or empty: 10
    // vertices, 8 outputs and 3 flag words transform 8 vertices and report on the first 3.
    const std::size_t count = std::min(vertices.size(), out.size());
    const std::size_t flagCount = std::min(count, flags.size());
    if (!Detail::IsQuietTranslation(a.Translation))
    {
        // A translation near the 32-bit limits may wrap the accumulators: the single form's full path.
        for (std::size_t i = 0; i < count; ++i)
        {
            std::uint32_t f = 0;
            out[i] = Detail::RotateTranslateRaw(a, vertices[i], f);
            if (i < flagCount)
                flags[i] = WithErrorSummary(f);
        }
        return;
    }
    // The lanes are the caller's choice, so the processor is checked again here: running AVX2
    // instructions without support would stop the program with an illegal instruction.
    if (lanes == Detail::ESpanLanes::Avx2 && Detail::HasAvx2Lanes())
        RotateTranslateSpanQuietAvx2(a, vertices, out, flags, count, flagCount);
    else
        RotateTranslateSpanQuietSse2(a, vertices, out, flags, count, flagCount);
}

void RotateTranslateSpan(const FFixedTransform& a, std::span<const FShortVector> vertices,
                         std::span<FLongVector> out, std::span<std::uint32_t> flags) noexcept
{
    Detail::RotateTranslateSpan(Detail::BestSpanLanes(), a, vertices, out, flags);
}

FShortVector RotateTranslateShort(const FFixedTransform& a, const FShortVector& v) noexcept
{
    return SaturateEach(RotateTranslate(a, v, nullptr));
}

namespace
{

// a x b over the low 16 bits of each component: every product and difference cut to 44 bits.
constexpr std::int64_t CrossTerm(std::int32_t a1, std::int32_t b2, std::int32_t a2, std::int32_t b1) noexcept
{
    const std::int64_t p = Wrap44(std::int64_t{Wrap16(a1)} * Wrap16(b2));
    const std::int64_t q = Wrap44(std::int64_t{Wrap16(a2)} * Wrap16(b1));
    return Wrap44(p - q);
}

} // namespace

// The full products are returned without a shift. Each is at most 2^30 in magnitude and their
// difference fits 32 bits, so Wrap32 loses nothing; only the cut of the inputs to 16 bits can.
FLongVector CrossProductRaw(const FLongVector& a, const FLongVector& b) noexcept
{
    return {Wrap32(CrossTerm(a.Y, b.Z, a.Z, b.Y)), Wrap32(CrossTerm(a.Z, b.X, a.X, b.Z)),
            Wrap32(CrossTerm(a.X, b.Y, a.Y, b.X))};
}

// For 4.12 inputs the shift keeps the result in 4.12: (4,096, 0, 0) x (0, 4,096, 0) has Z = 4,096,
// where CrossProductRaw gives 16,777,216.
FLongVector CrossProductFixed(const FLongVector& a, const FLongVector& b) noexcept
{
    return {Accumulator44Shift12(CrossTerm(a.Y, b.Z, a.Z, b.Y)),
            Accumulator44Shift12(CrossTerm(a.Z, b.X, a.X, b.Z)),
            Accumulator44Shift12(CrossTerm(a.X, b.Y, a.Y, b.X))};
}

// Compares magnitudes but returns the component with its sign: (3, -7, 5) gives -7. On a tie the
// earlier component wins, so (-5, 5, 2) gives -5.
std::int32_t LargestComponent(const FLongVector& v) noexcept
{
    const std::uint32_t ax = Magnitude32(v.X);
    const std::uint32_t ay = Magnitude32(v.Y);
    const std::uint32_t az = Magnitude32(v.Z);
    if (ax < ay)
        return ay < az ? v.Z : v.Y;
    return ax < az ? v.Z : v.X;
}

} // namespace Varnoth
