#include "core/sound/MdecInverseDct.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define VARNOTH_MDEC_SSE2 1
#else
#define VARNOTH_MDEC_SSE2 0
#endif

// The 256-bit form is compiled for AVX2 function by function and chosen at run time, so that the program
// still runs on processors without it.
#if VARNOTH_MDEC_SSE2 && (defined(__GNUC__) || defined(__clang__)) &&                                        \
    (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VARNOTH_MDEC_AVX2 1
#define VARNOTH_MDEC_AVX2_TARGET __attribute__((target("avx2")))
#else
#define VARNOTH_MDEC_AVX2 0
#endif

namespace Varnoth
{

namespace
{

constexpr std::int32_t LargestClampedCoefficient = 1024;
constexpr std::int32_t LowBits = 14;
constexpr std::int32_t LowHalf = 1 << (LowBits - 1);
constexpr std::int64_t Rounding = std::int64_t{1} << 27;

std::int16_t FinalSample(std::int64_t sum) noexcept
{
    return static_cast<std::int16_t>(
        Clamp<std::int64_t>(ShiftRightArithmetic64(sum + Rounding, 28), -0x8000, 0x7FFF));
}

// floor((sum + 2^27) / 2^28) clamped to 16 bits, for an exact sum held in a double. After the clamp and the
// offset the value is positive and below 2^17, so truncation is the floor; every step is exact.
inline std::int16_t FinalSample(double sum) noexcept
{
    double q = (sum + 134217728.0) * (1.0 / 268435456.0);
    q = q < -32768.0 ? -32768.0 : q;
    q = q > 32767.5 ? 32767.5 : q;
    return static_cast<std::int16_t>(static_cast<std::int32_t>(q + 65536.0) - 65536);
}

void FillRows(std::int16_t* destination, std::size_t stride, const std::int16_t* row) noexcept
{
    for (std::size_t y = 0; y < 8; ++y)
        std::memcpy(destination + y * stride, row, 8 * sizeof(std::int16_t));
}

#if VARNOTH_MDEC_SSE2
// The second pass over the pairs of rows in Pairs (bit q for rows 2q and 2q + 1), unrolled, from the high
// and the low parts of the first pass's sums: out(y, x) = (A + ((B + 2^27) >> 14)) >> 14 with A and B the
// sums of M(v, y) times the high and the low parts.
template <std::uint32_t Pairs>
void SecondPass(const __m128i* high, const __m128i* low, const __m128i* matrixPairs,
                std::int16_t* destination, std::size_t stride) noexcept
{
    // The lanes of each pair of rows interleaved, for the multiply-adds over v: x = 0..3, then 4..7.
    __m128i highPairs[4][2] = {};
    __m128i lowPairs[4][2] = {};
    for (std::uint32_t q = 0; q < 4; ++q)
        if ((Pairs >> q & 1) != 0)
        {
            highPairs[q][0] = _mm_unpacklo_epi16(high[2 * q], high[2 * q + 1]);
            highPairs[q][1] = _mm_unpackhi_epi16(high[2 * q], high[2 * q + 1]);
            lowPairs[q][0] = _mm_unpacklo_epi16(low[2 * q], low[2 * q + 1]);
            lowPairs[q][1] = _mm_unpackhi_epi16(low[2 * q], low[2 * q + 1]);
        }
    const __m128i rounding = _mm_set1_epi32(1 << 27);
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        __m128i aLeft = _mm_setzero_si128();
        __m128i aRight = _mm_setzero_si128();
        __m128i bLeft = rounding;
        __m128i bRight = rounding;
        for (std::uint32_t q = 0; q < 4; ++q)
            if ((Pairs >> q & 1) != 0)
            {
                const __m128i m = _mm_load_si128(matrixPairs + y * 4 + q);
                aLeft = _mm_add_epi32(aLeft, _mm_madd_epi16(highPairs[q][0], m));
                aRight = _mm_add_epi32(aRight, _mm_madd_epi16(highPairs[q][1], m));
                bLeft = _mm_add_epi32(bLeft, _mm_madd_epi16(lowPairs[q][0], m));
                bRight = _mm_add_epi32(bRight, _mm_madd_epi16(lowPairs[q][1], m));
            }
        const __m128i outLeft = _mm_srai_epi32(_mm_add_epi32(aLeft, _mm_srai_epi32(bLeft, LowBits)), LowBits);
        const __m128i outRight =
            _mm_srai_epi32(_mm_add_epi32(aRight, _mm_srai_epi32(bRight, LowBits)), LowBits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + y * stride),
                         _mm_packs_epi32(outLeft, outRight));
    }
}

using FSecondPass = void (*)(const __m128i*, const __m128i*, const __m128i*, std::int16_t*,
                             std::size_t) noexcept;

constexpr FSecondPass SecondPasses[16] = {
    &SecondPass<0>,  &SecondPass<1>,  &SecondPass<2>,  &SecondPass<3>,  &SecondPass<4>,  &SecondPass<5>,
    &SecondPass<6>,  &SecondPass<7>,  &SecondPass<8>,  &SecondPass<9>,  &SecondPass<10>, &SecondPass<11>,
    &SecondPass<12>, &SecondPass<13>, &SecondPass<14>, &SecondPass<15>,
};

// Bit q set when row 2q or row 2q + 1 is set in the row mask.
constexpr std::uint32_t PairBits(std::uint32_t rowMask) noexcept
{
    const std::uint32_t even = (rowMask | rowMask >> 1) & 0x55;
    return (even & 1) | (even >> 1 & 2) | (even >> 2 & 4) | (even >> 3 & 8);
}
#endif

#if VARNOTH_MDEC_AVX2
// The same arithmetic eight lanes of 32 bits wide: a row of the first pass, or a row of the output, is one
// register. The first pass covers rows 0 to 2 x PairCount - 1 (those past the last row in the mask, and
// any zero row among them, give zeros); with Upper false the last four coefficients of those rows are 0.
// With OneRow (the first row alone under a matrix whose first row is constant) every output row is the
// first.
// F(v, 2p) M(2p, x) + F(v, 2p + 1) M(2p + 1, x) for x = 0..7, row being F(v, 0..7).
VARNOTH_MDEC_AVX2_TARGET inline __m256i PairProducts(const std::int16_t* row, const __m256i* firstPairs,
                                                     std::uint32_t p) noexcept
{
    std::int32_t pair;
    std::memcpy(&pair, row + 2 * p, sizeof pair);
    return _mm256_madd_epi16(_mm256_set1_epi32(pair), _mm256_load_si256(firstPairs + p));
}

// Output row y for x = 0..7 as 32-bit lanes, m being the second pass's pairs of row y.
template <std::uint32_t PairCount>
VARNOTH_MDEC_AVX2_TARGET inline __m256i OutputRow(const __m256i* highPairs, const __m256i* lowPairs,
                                                  const __m256i* m) noexcept
{
    __m256i a = _mm256_madd_epi16(highPairs[0], _mm256_load_si256(m));
    __m256i b =
        _mm256_add_epi32(_mm256_set1_epi32(1 << 27), _mm256_madd_epi16(lowPairs[0], _mm256_load_si256(m)));
    for (std::uint32_t q = 1; q < PairCount; ++q)
    {
        a = _mm256_add_epi32(a, _mm256_madd_epi16(highPairs[q], _mm256_load_si256(m + q)));
        b = _mm256_add_epi32(b, _mm256_madd_epi16(lowPairs[q], _mm256_load_si256(m + q)));
    }
    return _mm256_srai_epi32(_mm256_add_epi32(a, _mm256_srai_epi32(b, LowBits)), LowBits);
}

// Two output rows, y in the first half and 7 - y in the second, packed as 16-bit samples and stored.
VARNOTH_MDEC_AVX2_TARGET inline void StoreRowPair(__m256i top, __m256i bottom, std::int16_t* first,
                                                  std::int16_t* second) noexcept
{
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(top, bottom), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(first), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(second), _mm256_extracti128_si256(packed, 1));
}

template <std::uint32_t PairCount, bool Upper, bool OneRow, bool Mirrored = false>
VARNOTH_MDEC_AVX2_TARGET void TransformWide(const std::int16_t* coefficients, const __m256i* firstPairs,
                                            const __m256i* secondPairs, std::int16_t* destination,
                                            std::size_t stride, std::int16_t* clear) noexcept
{
    const __m256i half = _mm256_set1_epi32(LowHalf);
    // Row v's high parts in the lower four lanes of 16 bits of each half, its low parts in the upper four:
    // x = 0..3 in the first half, 4..7 in the second.
    __m256i parts[2 * PairCount];
    if constexpr (OneRow)
        parts[1] = _mm256_setzero_si256();
    for (std::uint32_t v = 0; v < (OneRow ? 1 : 2 * PairCount); ++v)
    {
        const std::int16_t* row = coefficients + v * 8;
        __m256i sum = _mm256_add_epi32(PairProducts(row, firstPairs, 0), PairProducts(row, firstPairs, 1));
        if constexpr (Upper)
            sum = _mm256_add_epi32(
                sum, _mm256_add_epi32(PairProducts(row, firstPairs, 2), PairProducts(row, firstPairs, 3)));
        const __m256i high = _mm256_srai_epi32(_mm256_add_epi32(sum, half), LowBits);
        const __m256i low = _mm256_sub_epi32(sum, _mm256_slli_epi32(high, LowBits));
        parts[v] = _mm256_packs_epi32(high, low);
    }
    if constexpr (Mirrored)
    {
        // A mirrored matrix (FMdecInverseDct::SecondPairsWide): M(v, 7 - y) = M(v, y) for even v and
        // -M(v, y) - c for odd v, so that with E and O the sums over the even and the odd rows for output
        // row y, row 7 - y is E - O - c (the sum of the odd rows). Each half of the output rows then costs
        // the multiply-adds of one. The sums wrap as 32-bit integers do, and the two rows' sums are those
        // of the plain second pass, which fit 32 bits, so the wrapping leaves them exact before the shifts.
        constexpr std::uint32_t RowCount = 2 * PairCount;
        constexpr std::uint32_t EvenPairs = (PairCount + 1) / 2; // rows (4j, 4j + 2), and (4j + 1, 4j + 3)
        const __m256i zero = _mm256_setzero_si256();
        __m256i evenHigh[EvenPairs];
        __m256i evenLow[EvenPairs];
        __m256i oddHigh[EvenPairs];
        __m256i oddLow[EvenPairs];
        for (std::uint32_t j = 0; j < EvenPairs; ++j)
        {
            const __m256i even2 = 4 * j + 2 < RowCount ? parts[4 * j + 2] : zero;
            const __m256i odd2 = 4 * j + 3 < RowCount ? parts[4 * j + 3] : zero;
            evenHigh[j] = _mm256_unpacklo_epi16(parts[4 * j], even2);
            evenLow[j] = _mm256_unpackhi_epi16(parts[4 * j], even2);
            oddHigh[j] = _mm256_unpacklo_epi16(parts[4 * j + 1], odd2);
            oddLow[j] = _mm256_unpackhi_epi16(parts[4 * j + 1], odd2);
        }
        const __m256i correction = _mm256_load_si256(secondPairs + 48);
        __m256i oddHighSum = _mm256_madd_epi16(oddHigh[0], correction);
        __m256i oddLowSum = _mm256_madd_epi16(oddLow[0], correction);
        for (std::uint32_t j = 1; j < EvenPairs; ++j)
        {
            oddHighSum = _mm256_add_epi32(oddHighSum, _mm256_madd_epi16(oddHigh[j], correction));
            oddLowSum = _mm256_add_epi32(oddLowSum, _mm256_madd_epi16(oddLow[j], correction));
        }
        const __m256i rounding = _mm256_set1_epi32(1 << 27);
        for (std::uint32_t y = 0; y < 4; ++y)
        {
            const __m256i* m = secondPairs + 32 + 4 * y;
            __m256i evenA = _mm256_madd_epi16(evenHigh[0], _mm256_load_si256(m));
            __m256i evenB = _mm256_add_epi32(rounding, _mm256_madd_epi16(evenLow[0], _mm256_load_si256(m)));
            __m256i oddA = _mm256_madd_epi16(oddHigh[0], _mm256_load_si256(m + 2));
            __m256i oddB = _mm256_madd_epi16(oddLow[0], _mm256_load_si256(m + 2));
            for (std::uint32_t j = 1; j < EvenPairs; ++j)
            {
                evenA = _mm256_add_epi32(evenA, _mm256_madd_epi16(evenHigh[j], _mm256_load_si256(m + j)));
                evenB = _mm256_add_epi32(evenB, _mm256_madd_epi16(evenLow[j], _mm256_load_si256(m + j)));
                oddA = _mm256_add_epi32(oddA, _mm256_madd_epi16(oddHigh[j], _mm256_load_si256(m + 2 + j)));
                oddB = _mm256_add_epi32(oddB, _mm256_madd_epi16(oddLow[j], _mm256_load_si256(m + 2 + j)));
            }
            const __m256i topA = _mm256_add_epi32(evenA, oddA);
            const __m256i topB = _mm256_add_epi32(evenB, oddB);
            const __m256i bottomA = _mm256_sub_epi32(_mm256_sub_epi32(evenA, oddA), oddHighSum);
            const __m256i bottomB = _mm256_sub_epi32(_mm256_sub_epi32(evenB, oddB), oddLowSum);
            StoreRowPair(
                _mm256_srai_epi32(_mm256_add_epi32(topA, _mm256_srai_epi32(topB, LowBits)), LowBits),
                _mm256_srai_epi32(_mm256_add_epi32(bottomA, _mm256_srai_epi32(bottomB, LowBits)), LowBits),
                destination + y * stride, destination + (7 - y) * stride);
        }
        if (clear != nullptr)
            for (std::uint32_t q = 0; q < PairCount; ++q)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(clear + 16 * q), _mm256_setzero_si256());
        return;
    }
    // The lanes of each pair of rows interleaved for the multiply-adds over v, x = 0..7 in order.
    __m256i highPairs[PairCount];
    __m256i lowPairs[PairCount];
    for (std::uint32_t q = 0; q < PairCount; ++q)
    {
        highPairs[q] = _mm256_unpacklo_epi16(parts[2 * q], parts[2 * q + 1]);
        lowPairs[q] = _mm256_unpackhi_epi16(parts[2 * q], parts[2 * q + 1]);
    }
    if constexpr (OneRow)
    {
        const __m256i row = OutputRow<PairCount>(highPairs, lowPairs, secondPairs);
        const __m128i packed = _mm_packs_epi32(_mm256_castsi256_si128(row), _mm256_extracti128_si256(row, 1));
        for (std::uint32_t y = 0; y < 8; ++y)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + y * stride), packed);
    }
    else
        for (std::uint32_t y = 0; y < 8; y += 2)
        {
            // Packing two rows keeps x = 0..3 of each in the first half and 4..7 in the second.
            const __m256i packed = _mm256_permute4x64_epi64(
                _mm256_packs_epi32(OutputRow<PairCount>(highPairs, lowPairs, secondPairs + y * 4),
                                   OutputRow<PairCount>(highPairs, lowPairs, secondPairs + (y + 1) * 4)),
                0xD8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + y * stride),
                             _mm256_castsi256_si128(packed));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + (y + 1) * stride),
                             _mm256_extracti128_si256(packed, 1));
        }
    // The rows read, which are all the rows that may hold a value, cleared for the next block.
    if (clear != nullptr)
        for (std::uint32_t q = 0; q < PairCount; ++q)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(clear + 16 * q), _mm256_setzero_si256());
}

using FTransformWide = void (*)(const std::int16_t*, const __m256i*, const __m256i*, std::int16_t*,
                                std::size_t, std::int16_t*) noexcept;

// By the number of pairs of rows (1 to 4) and whether any of their rows has a coefficient in its upper half.
constexpr FTransformWide TransformsWide[4][2] = {
    {&TransformWide<1, false, false>, &TransformWide<1, true, false>},
    {&TransformWide<2, false, false>, &TransformWide<2, true, false>},
    {&TransformWide<3, false, false>, &TransformWide<3, true, false>},
    {&TransformWide<4, false, false>, &TransformWide<4, true, false>},
};
constexpr FTransformWide TransformsWideOneRow[2] = {&TransformWide<1, false, true>,
                                                    &TransformWide<1, true, true>};

// The same forms taking the matrix's pairs untyped, for FMdecInverseDct's table by compact shape.
template <std::uint32_t PairCount, bool Upper, bool Mirrored = false>
VARNOTH_MDEC_AVX2_TARGET void TransformWideUntyped(const std::int16_t* coefficients, const void* firstPairs,
                                                   const void* secondPairs, std::int16_t* destination,
                                                   std::size_t stride, std::int16_t* clear) noexcept
{
    TransformWide<PairCount, Upper, false, Mirrored>(coefficients, static_cast<const __m256i*>(firstPairs),
                                                     static_cast<const __m256i*>(secondPairs), destination,
                                                     stride, clear);
}

using FTransformUntyped = void (*)(const std::int16_t*, const void*, const void*, std::int16_t*, std::size_t,
                                   std::int16_t*) noexcept;

constexpr FTransformUntyped TransformsUntyped[4][2] = {
    {&TransformWideUntyped<1, false>, &TransformWideUntyped<1, true>},
    {&TransformWideUntyped<2, false>, &TransformWideUntyped<2, true>},
    {&TransformWideUntyped<3, false>, &TransformWideUntyped<3, true>},
    {&TransformWideUntyped<4, false>, &TransformWideUntyped<4, true>},
};

// The same with the second pass of a mirrored matrix, for two pairs of rows or more (for one it would cost
// more than the plain pass).
constexpr FTransformUntyped TransformsMirroredUntyped[4][2] = {
    {&TransformWideUntyped<1, false>, &TransformWideUntyped<1, true>},
    {&TransformWideUntyped<2, false, true>, &TransformWideUntyped<2, true, true>},
    {&TransformWideUntyped<3, false, true>, &TransformWideUntyped<3, true, true>},
    {&TransformWideUntyped<4, false, true>, &TransformWideUntyped<4, true, true>},
};

template <bool Upper>
VARNOTH_MDEC_AVX2_TARGET void
TransformWideOneRowUntyped(const std::int16_t* coefficients, const void* firstPairs, const void* secondPairs,
                           std::int16_t* destination, std::size_t stride, std::int16_t* clear) noexcept
{
    TransformWide<1, Upper, true>(coefficients, static_cast<const __m256i*>(firstPairs),
                                  static_cast<const __m256i*>(secondPairs), destination, stride, clear);
}

// By compact shape (see FMdecInverseDct::ApplyClampedAndClearCompact): the pairs of rows up to the last row,
// and whether the upper columns may hold a value; the first row alone by its own form when the matrix's
// first row is constant.
constexpr std::array<FTransformUntyped, 256> MakeCompactTransforms(bool firstRowConstant,
                                                                   bool mirrored) noexcept
{
    std::array<FTransformUntyped, 256> transforms{};
    for (std::uint32_t shape = 0; shape < 256; ++shape)
    {
        const bool upper = (shape & 0x80) != 0;
        const std::uint32_t rows = (shape & 0x7F) << 1 | 1;
        const std::uint32_t pairCount = static_cast<std::uint32_t>(std::bit_width(rows) + 1) / 2;
        if (rows == 1 && firstRowConstant)
            transforms[shape] =
                upper ? &TransformWideOneRowUntyped<true> : &TransformWideOneRowUntyped<false>;
        else
            transforms[shape] =
                (mirrored ? TransformsMirroredUntyped : TransformsUntyped)[pairCount - 1][upper];
    }
    return transforms;
}

// By whether the matrix is mirrored, then whether its first row is constant.
constexpr std::array<FTransformUntyped, 256> CompactTransformTables[2][2] = {
    {MakeCompactTransforms(false, false), MakeCompactTransforms(true, false)},
    {MakeCompactTransforms(false, true), MakeCompactTransforms(true, true)},
};

bool ProcessorHasAvx2() noexcept
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#endif

} // namespace

FMdecInverseDct::FMdecInverseDct(const std::array<std::int16_t, 64>& matrix, EMdecVectorWidth width) noexcept
    : Matrix(matrix)
{
#if VARNOTH_MDEC_AVX2
    Wide = width == EMdecVectorWidth::Widest && ProcessorHasAvx2();
#else
    (void)width;
#endif
    for (std::size_t p = 0; p < 4; ++p)
        for (std::size_t x = 0; x < 8; ++x)
        {
            FirstPairsWide[p][2 * x] = matrix[(2 * p) * 8 + x];
            FirstPairsWide[p][2 * x + 1] = matrix[(2 * p + 1) * 8 + x];
        }
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t q = 0; q < 4; ++q)
            SecondPairsWide[4 * y + q].fill(
                static_cast<std::uint16_t>(matrix[(2 * q) * 8 + y]) |
                std::uint32_t{static_cast<std::uint16_t>(matrix[(2 * q + 1) * 8 + y])} << 16);
    for (std::size_t i = 0; i < 64; ++i)
        MatrixDoubles[i] = matrix[i];
    for (std::size_t p = 0; p < 4; ++p)
        for (std::size_t half = 0; half < 2; ++half)
            for (std::size_t x = 0; x < 4; ++x)
            {
                FirstPairs[p][half][2 * x] = matrix[(2 * p) * 8 + 4 * half + x];
                FirstPairs[p][half][2 * x + 1] = matrix[(2 * p + 1) * 8 + 4 * half + x];
            }
    for (std::size_t y = 0; y < 8; ++y)
        for (std::size_t q = 0; q < 4; ++q)
            SecondPairs[y][q].fill(static_cast<std::uint16_t>(matrix[(2 * q) * 8 + y]) |
                                   std::uint32_t{static_cast<std::uint16_t>(matrix[(2 * q + 1) * 8 + y])}
                                       << 16);

    // The bounds of the integer form: with C the largest column sum of magnitudes, first-pass sums stay
    // within 1,024 C, their high parts within (1,024 C + 8,192) >> 14 and their low parts within 8,192.
    std::int64_t columnSum = 0;
    for (std::size_t x = 0; x < 8; ++x)
    {
        std::int64_t sum = 0;
        for (std::size_t u = 0; u < 8; ++u)
            sum += std::abs(std::int64_t{matrix[u * 8 + x]});
        columnSum = std::max(columnSum, sum);
    }
    const std::int64_t high = (LargestClampedCoefficient * columnSum + LowHalf) >> LowBits;
    const std::int64_t low = columnSum * LowHalf + Rounding;
    const std::int64_t limit = std::int64_t{1} << 31;
    IntegersExact = LargestClampedCoefficient * columnSum < limit && high < 0x8000 &&
                    columnSum * high + (low >> LowBits) + 1 < limit && low < limit;
    FirstRowConstant =
        std::all_of(matrix.begin(), matrix.begin() + 8, [&](std::int16_t m) { return m == matrix[0]; });
#if VARNOTH_MDEC_AVX2
    // Mirrored: M(v, 7 - y) = M(v, y) for even v and -M(v, y) - c for odd v, one c for all (1 for the
    // console's floored cosines).
    const std::int32_t c = -std::int32_t{matrix[8 + 7]} - matrix[8];
    bool mirrored = c >= -0x8000 && c <= 0x7FFF;
    for (std::size_t v = 0; v < 8; ++v)
        for (std::size_t y = 0; y < 4; ++y)
            mirrored =
                mirrored && std::int32_t{matrix[v * 8 + 7 - y]} ==
                                (v % 2 == 0 ? matrix[v * 8 + y] : -std::int32_t{matrix[v * 8 + y]} - c);
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t j = 0; j < 2; ++j)
            for (std::size_t odd = 0; odd < 2; ++odd)
                SecondPairsWide[32 + 4 * y + 2 * odd + j].fill(
                    static_cast<std::uint16_t>(matrix[(4 * j + odd) * 8 + y]) |
                    std::uint32_t{static_cast<std::uint16_t>(matrix[(4 * j + odd + 2) * 8 + y])} << 16);
    SecondPairsWide[48].fill(static_cast<std::uint16_t>(c) | std::uint32_t{static_cast<std::uint16_t>(c)}
                                                                 << 16);
    if (Wide && IntegersExact)
        CompactTransforms = CompactTransformTables[mirrored][FirstRowConstant].data();
#endif
}

std::uint32_t FMdecInverseDct::RowMask(const std::int16_t* coefficients) noexcept
{
    std::uint32_t mask = 0;
    for (std::uint32_t v = 0; v < 8; ++v)
    {
        std::int32_t any = 0;
        for (std::uint32_t u = 0; u < 8; ++u)
            any |= coefficients[v * 8 + u];
        if (any != 0)
            mask |= 1u << v;
    }
    return mask;
}

void FMdecInverseDct::Apply(const std::int16_t* coefficients, std::uint32_t rowMask,
                            std::int16_t* destination, std::size_t stride) const noexcept
{
    const bool clamped = std::all_of(
        coefficients, coefficients + 64,
        [](std::int16_t c) { return c >= -LargestClampedCoefficient && c <= LargestClampedCoefficient; });
    if (clamped)
        ApplyClamped(coefficients, rowMask, destination, stride);
    else
        ApplyDoubles(coefficients, rowMask, destination, stride);
}

bool FMdecInverseDct::ApplyConstant(const std::int16_t* coefficients, std::uint32_t rowMask,
                                    std::int16_t* destination, std::size_t stride) const noexcept
{
    // No coefficients: (0 + 2^27) >> 28 is 0 everywhere. The DC alone under a matrix whose first row is
    // constant: M(0, y) is the same for every y and so is every sample.
    std::int16_t sample = 0;
    if (rowMask != 0)
    {
        if (rowMask != 1 || !FirstRowConstant)
            return false;
        std::uint64_t low;
        std::uint64_t high;
        std::memcpy(&low, coefficients, sizeof low);
        std::memcpy(&high, coefficients + 4, sizeof high);
        if ((low >> 16 | high) != 0)
            return false;
        sample = FinalSample(std::int64_t{Matrix[0]} * (std::int64_t{coefficients[0]} * Matrix[0]));
    }
    std::int16_t row[8];
    std::fill_n(row, 8, sample);
    FillRows(destination, stride, row);
    return true;
}

void FMdecInverseDct::ApplyClamped(const std::int16_t* coefficients, std::uint32_t rowMask,
                                   std::int16_t* destination, std::size_t stride) const noexcept
{
    ApplyClampedClearing(coefficients, rowMask & 0xFF, destination, stride, nullptr, false);
}

void FMdecInverseDct::ApplyClampedAndClear(std::int16_t* coefficients, std::uint32_t rowMask,
                                           std::int16_t* destination, std::size_t stride) const noexcept
{
    ApplyClampedClearing(coefficients, rowMask & 0xFF, destination, stride, coefficients, false);
}

void FMdecInverseDct::ApplyClampedAndClearShaped(std::int16_t* coefficients, std::uint32_t shape,
                                                 std::int16_t* destination, std::size_t stride) const noexcept
{
#if VARNOTH_MDEC_AVX2
    // The common case straight to its transform: rows beyond the first under the AVX2 integer form. The
    // same choice of transform as ApplyIntegersWide makes for them, without its tests for the cases of one
    // row or none.
    const std::uint32_t rows = shape & 0xFF;
    if (Wide && IntegersExact && rows > 1) [[likely]]
    {
        const std::uint32_t pairCount = static_cast<std::uint32_t>(std::bit_width(rows) + 1) / 2;
        TransformsWide[pairCount - 1][(shape & UpperColumnsBit) != 0](
            coefficients, reinterpret_cast<const __m256i*>(FirstPairsWide.data()),
            reinterpret_cast<const __m256i*>(SecondPairsWide.data()), destination, stride, coefficients);
        return;
    }
#endif
    ApplyClampedClearing(coefficients, shape & (0xFF | UpperColumnsBit), destination, stride, coefficients,
                         true);
}

void FMdecInverseDct::ApplyClampedClearing(const std::int16_t* coefficients, std::uint32_t rowMask,
                                           std::int16_t* destination, std::size_t stride, std::int16_t* clear,
                                           bool upperKnown) const noexcept
{
#if VARNOTH_MDEC_AVX2
    if (Wide && IntegersExact)
    {
        ApplyIntegersWide(coefficients, rowMask, destination, stride, clear, upperKnown);
        return;
    }
#else
    (void)upperKnown;
#endif
    rowMask &= 0xFF;
    ApplyClampedNarrow(coefficients, rowMask, destination, stride);
    if (clear != nullptr)
        for (std::uint32_t mask = rowMask & 0xFF; mask != 0; mask &= mask - 1)
            std::fill_n(clear + 8 * std::countr_zero(mask), 8, std::int16_t{0});
}

void FMdecInverseDct::ApplyClampedNarrow(const std::int16_t* coefficients, std::uint32_t rowMask,
                                         std::int16_t* destination, std::size_t stride) const noexcept
{
    rowMask &= 0xFF;
    if (ApplyConstant(coefficients, rowMask, destination, stride))
        return;
    if (rowMask == 1 && FirstRowConstant)
    {
        // Only the first row of coefficients: M(0, y) is the same for every y, so are the output rows.
        std::int16_t row[8];
        for (std::size_t x = 0; x < 8; ++x)
        {
            std::int64_t t = 0;
            for (std::size_t u = 0; u < 8; ++u)
                t += std::int64_t{coefficients[u]} * Matrix[u * 8 + x];
            row[x] = FinalSample(std::int64_t{Matrix[0]} * t);
        }
        FillRows(destination, stride, row);
        return;
    }
    if (IntegersExact)
        ApplyIntegers(coefficients, rowMask, destination, stride);
    else
        ApplyDoubles(coefficients, rowMask, destination, stride);
}

void FMdecInverseDct::ApplyIntegersWide(const std::int16_t* coefficients, std::uint32_t rowMask,
                                        std::int16_t* destination, std::size_t stride, std::int16_t* clear,
                                        bool upperKnown) const noexcept
{
#if VARNOTH_MDEC_AVX2
    // Whether any row the first pass reads has a coefficient in its upper half, when the caller knows.
    std::uint64_t upper = rowMask & UpperColumnsBit;
    rowMask &= 0xFF;
    if (ApplyConstant(coefficients, rowMask, destination, stride))
    {
        if (clear != nullptr)
            clear[0] = 0;
        return;
    }
    const std::uint32_t pairCount = static_cast<std::uint32_t>(std::bit_width(rowMask) + 1) / 2;
    if (!upperKnown)
        for (std::uint32_t v = 0; v < 2 * pairCount; ++v)
        {
            std::uint64_t half;
            std::memcpy(&half, coefficients + v * 8 + 4, sizeof half);
            upper |= half;
        }
    const auto* first = reinterpret_cast<const __m256i*>(FirstPairsWide.data());
    const auto* second = reinterpret_cast<const __m256i*>(SecondPairsWide.data());
    if (rowMask == 1 && FirstRowConstant)
        TransformsWideOneRow[upper != 0](coefficients, first, second, destination, stride, clear);
    else
        TransformsWide[pairCount - 1][upper != 0](coefficients, first, second, destination, stride, clear);
#else
    (void)clear;
    (void)upperKnown;
    ApplyIntegers(coefficients, rowMask & 0xFF, destination, stride);
#endif
}

void FMdecInverseDct::ApplyIntegers(const std::int16_t* coefficients, std::uint32_t rowMask,
                                    std::int16_t* destination, std::size_t stride) const noexcept
{
#if VARNOTH_MDEC_SSE2
    const __m128i* first = reinterpret_cast<const __m128i*>(FirstPairs.data());
    const __m128i half = _mm_set1_epi32(LowHalf);
    // First pass, row by row: T(v, x) in 32 bits, split into its high and low parts as 16-bit lanes.
    __m128i high[8];
    __m128i low[8];
    // Only the rows of the pairs that hold something are read by the second pass; the empty row of such a
    // pair reads as zeros.
    const std::uint32_t pairRows = ((rowMask | rowMask >> 1) & 0x55) * 3;
    for (std::uint32_t rows = pairRows; rows != 0; rows &= rows - 1)
    {
        const std::uint32_t v = static_cast<std::uint32_t>(std::countr_zero(rows));
        if ((rowMask >> v & 1) == 0)
        {
            high[v] = low[v] = _mm_setzero_si128();
            continue;
        }
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + v * 8));
        const __m128i f0 = _mm_shuffle_epi32(row, 0x00);
        const __m128i f1 = _mm_shuffle_epi32(row, 0x55);
        __m128i left = _mm_add_epi32(_mm_madd_epi16(f0, _mm_load_si128(first + 0)),
                                     _mm_madd_epi16(f1, _mm_load_si128(first + 2)));
        __m128i right = _mm_add_epi32(_mm_madd_epi16(f0, _mm_load_si128(first + 1)),
                                      _mm_madd_epi16(f1, _mm_load_si128(first + 3)));
        // The upper four coefficients of a row are mostly 0.
        std::uint64_t upper;
        std::memcpy(&upper, coefficients + v * 8 + 4, sizeof upper);
        if (upper != 0)
        {
            const __m128i f2 = _mm_shuffle_epi32(row, 0xAA);
            const __m128i f3 = _mm_shuffle_epi32(row, 0xFF);
            left = _mm_add_epi32(left, _mm_add_epi32(_mm_madd_epi16(f2, _mm_load_si128(first + 4)),
                                                     _mm_madd_epi16(f3, _mm_load_si128(first + 6))));
            right = _mm_add_epi32(right, _mm_add_epi32(_mm_madd_epi16(f2, _mm_load_si128(first + 5)),
                                                       _mm_madd_epi16(f3, _mm_load_si128(first + 7))));
        }
        const __m128i leftHigh = _mm_srai_epi32(_mm_add_epi32(left, half), LowBits);
        const __m128i rightHigh = _mm_srai_epi32(_mm_add_epi32(right, half), LowBits);
        high[v] = _mm_packs_epi32(leftHigh, rightHigh);
        low[v] = _mm_packs_epi32(_mm_sub_epi32(left, _mm_slli_epi32(leftHigh, LowBits)),
                                 _mm_sub_epi32(right, _mm_slli_epi32(rightHigh, LowBits)));
    }

    SecondPasses[PairBits(rowMask)](high, low, reinterpret_cast<const __m128i*>(SecondPairs.data()),
                                    destination, stride);
#else
    ApplyDoubles(coefficients, rowMask, destination, stride);
#endif
}

void FMdecInverseDct::ApplyDoubles(const std::int16_t* coefficients, std::uint32_t rowMask,
                                   std::int16_t* destination, std::size_t stride) const noexcept
{
    rowMask &= 0xFF;
    // First pass, for the rows that hold something: T(v, x) = sum over u of F(v, u) M(u, x).
    alignas(32) double rows[8][8];
    alignas(32) double weights[8][8]; // weights[y][i]: M(v_i, y) for the i-th row kept
    std::uint32_t count = 0;
    for (std::uint32_t mask = rowMask; mask != 0; mask &= mask - 1)
    {
        const std::uint32_t v = static_cast<std::uint32_t>(std::countr_zero(mask));
        double* t = rows[count];
        std::fill_n(t, 8, 0.0);
        const std::int16_t* f = coefficients + v * 8;
        for (std::uint32_t u = 0; u < 8; ++u)
        {
            if (f[u] == 0)
                continue;
            const double c = f[u];
            const double* m = MatrixDoubles.data() + u * 8;
            for (std::uint32_t x = 0; x < 8; ++x)
                t[x] += c * m[x];
        }
        for (std::uint32_t y = 0; y < 8; ++y)
            weights[y][count] = MatrixDoubles[v * 8 + y];
        ++count;
    }

    // Second pass: out(y, x) = sum over the kept rows of M(v, y) T(v, x), then the final shift.
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        alignas(32) double sum[8] = {};
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const double w = weights[y][i];
            const double* t = rows[i];
            for (std::uint32_t x = 0; x < 8; ++x)
                sum[x] += w * t[x];
        }
        std::int16_t* out = destination + y * stride;
        for (std::uint32_t x = 0; x < 8; ++x)
            out[x] = FinalSample(sum[x]);
    }
}

} // namespace Varnoth
