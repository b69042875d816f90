#pragma once

// The block transform at speed, with the sums of the exact integer formula
//   T(v, x) = sum over u of F(v, u) M(u, x),  out(y, x) = clamp((sum over v of M(v, y) T(v, x) + 2^27) >>
//   28).
//
// Two forms give the same 16-bit results:
// - In 32-bit integers, eight at a time, for coefficients within -1,024..1,024 (the decoder clamps them so)
//   and a matrix whose column sums of magnitudes stay below about 185,000 (the console's is 173,136).
//   First-pass sums then stay below 2^28; each is split as T = 2^14 H + L with L in -8,192..8,191, so that
//   the second pass's sums A = sum M H and B = sum M L fit 32 bits, and
//   (2^14 A + B + 2^27) >> 28 = (A + ((B + 2^27) >> 14)) >> 14, because the low 14 bits of B + 2^27 cannot
//   carry into the result.
// - In doubles for any coefficients and matrix: every product and every sum of eight of them is an integer
//   below 2^52 in magnitude, which a double holds exactly in any order of addition, and the final shift is
//   the floor of an exact quotient by 2^28.
// Rows of coefficients that are all zero are skipped; a block of the DC alone, or of its first row alone,
// under a matrix whose first row is constant (as the console's is), has equal output rows.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

// The widest vectors the integer form may use: AVX2 where the processor has it, or SSE2 alone.
enum class EMdecVectorWidth : std::uint8_t
{
    Widest,
    Sse2,
};

class FMdecInverseDct
{
  public:
    explicit FMdecInverseDct(const std::array<std::int16_t, 64>& matrix,
                             EMdecVectorWidth width = EMdecVectorWidth::Widest) noexcept;

    // rowMask: bit v set when row v of the coefficients may hold a value other than 0 (a clear bit
    // promises a zero row). Writes 8 rows of 8 samples at destination + y x stride.
    void Apply(const std::int16_t* coefficients, std::uint32_t rowMask, std::int16_t* destination,
               std::size_t stride) const noexcept;

    // The same for coefficients known to lie within -1,024..1,024.
    void ApplyClamped(const std::int16_t* coefficients, std::uint32_t rowMask, std::int16_t* destination,
                      std::size_t stride) const noexcept;

    // The same, leaving the coefficients all 0 (only rows in rowMask are written).
    void ApplyClampedAndClear(std::int16_t* coefficients, std::uint32_t rowMask, std::int16_t* destination,
                              std::size_t stride) const noexcept;

    // The same, shape holding the row mask in bits 0-7 and UpperColumnsBit set when a coefficient of columns
    // 4 to 7 may be other than 0 (a clear bit promises zeros there), so that the block need not be looked at.
    static constexpr std::uint32_t UpperColumnsBit = 0x100;
    void ApplyClampedAndClearShaped(std::int16_t* coefficients, std::uint32_t shape,
                                    std::int16_t* destination, std::size_t stride) const noexcept;

    // The same, the shape given in one byte as a decoding loop gathers it: bit v - 1 set for rows v = 1..7
    // up to the last that may hold a value (row 0 always may), and CompactUpperColumns when columns 4 to 7
    // may. Every row up to the last is transformed (a row of zeros gives zeros). Under the AVX2 integer form
    // every shape goes straight to its transform through a table.
    static constexpr std::uint32_t CompactUpperColumns = 0x80;
    void ApplyClampedAndClearCompact(std::int16_t* coefficients, std::uint32_t compactShape,
                                     std::int16_t* destination, std::size_t stride) const noexcept
    {
        compactShape &= 0xFF;
        if (CompactTransforms != nullptr) [[likely]]
            CompactTransforms[compactShape](coefficients, FirstPairsWide.data(), SecondPairsWide.data(),
                                            destination, stride, coefficients);
        else
            ApplyClampedAndClearShaped(coefficients, ExpandCompactShape(compactShape), destination, stride);
    }
    // A compact shape as the row mask and UpperColumnsBit of ApplyClampedAndClearShaped.
    static constexpr std::uint32_t ExpandCompactShape(std::uint32_t compactShape) noexcept
    {
        return ((compactShape & 0x7F) << 1 | 1) |
               ((compactShape & CompactUpperColumns) != 0 ? UpperColumnsBit : 0);
    }

    // The bits of the rows that hold a value other than 0.
    static std::uint32_t RowMask(const std::int16_t* coefficients) noexcept;

  private:
    void ApplyDoubles(const std::int16_t* coefficients, std::uint32_t rowMask, std::int16_t* destination,
                      std::size_t stride) const noexcept;
    // ApplyClamped, clearing the rows of clear (when not null) that may hold a value; with upperKnown,
    // rowMask's UpperColumnsBit tells whether the upper columns may hold a value.
    void ApplyClampedClearing(const std::int16_t* coefficients, std::uint32_t rowMask,
                              std::int16_t* destination, std::size_t stride, std::int16_t* clear,
                              bool upperKnown) const noexcept;
    // ApplyClamped without the AVX2 form.
    void ApplyClampedNarrow(const std::int16_t* coefficients, std::uint32_t rowMask,
                            std::int16_t* destination, std::size_t stride) const noexcept;
    // A block whose samples are all the same (no coefficients, or the DC alone under a matrix whose first
    // row is constant) written at once; false, writing nothing, for any other.
    bool ApplyConstant(const std::int16_t* coefficients, std::uint32_t rowMask, std::int16_t* destination,
                       std::size_t stride) const noexcept;
    void ApplyIntegers(const std::int16_t* coefficients, std::uint32_t rowMask, std::int16_t* destination,
                       std::size_t stride) const noexcept;
    // The AVX2 form of ApplyClamped for a matrix the integers hold; rows of clear (when not null) that may
    // hold a value are cleared after the transform.
    void ApplyIntegersWide(const std::int16_t* coefficients, std::uint32_t rowMask, std::int16_t* destination,
                           std::size_t stride, std::int16_t* clear, bool upperKnown) const noexcept;

    std::array<std::int16_t, 64> Matrix{}; // (u, x) at u x 8 + x
    alignas(32) std::array<double, 64> MatrixDoubles{};
    // For the integer form: the first pass's pairs of matrix rows, interleaved (M(2p, x), M(2p + 1, x)) for
    // x = 0..3 and 4..7, and the second pass's pairs (M(2q, y), M(2q + 1, y)) as 32-bit words.
    alignas(16) std::array<std::array<std::array<std::int16_t, 8>, 2>, 4> FirstPairs{};
    alignas(16) std::array<std::array<std::array<std::uint32_t, 4>, 4>, 8> SecondPairs{}; // [y][q], 4 copies
    // The same for AVX2: the first pass's pairs (M(2p, x), M(2p + 1, x)) for x = 0..7, and the second
    // pass's (M(2q, y), M(2q + 1, y)) at [4y + q], in 8 copies. After them, for a mirrored matrix (M(v, 7 -
    // y) = M(v, y) for even v, -M(v, y) - c for odd v), the pairs of even rows (M(4j, y), M(4j + 2, y)) at
    // [32 + 4y + j] and of odd rows (M(4j + 1, y), M(4j + 3, y)) at [32 + 4y + 2 + j] for y = 0..3, and (c,
    // c) at [48].
    alignas(32) std::array<std::array<std::int16_t, 16>, 4> FirstPairsWide{};
    alignas(32) std::array<std::array<std::uint32_t, 8>, 32 + 17> SecondPairsWide{};
    // The AVX2 integer form's transform for each compact shape, when the processor and the matrix allow it
    // (null otherwise).
    using FCompactTransform = void (*)(const std::int16_t*, const void*, const void*, std::int16_t*,
                                       std::size_t, std::int16_t*) noexcept;
    const FCompactTransform* CompactTransforms = nullptr;
    bool Wide = false;
    bool IntegersExact = false;
    bool FirstRowConstant = false;
};

} // namespace Varnoth
