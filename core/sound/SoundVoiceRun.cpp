/*
 * Mixes one voice's run into the left and right sums, with a plain loop or an AVX2 loop that takes
 * eight samples at a time. MixVoiceRun deals with silence first, then picks one of four template
 * instances by noise and unity gain, which keeps those tests out of the sample loop. Both loops
 * scale in the same order, by level, volume and gain, with a shift after each product, so that
 * their rounding agrees.
 */
#include "core/sound/SoundVoiceRun.h"

#include "core/base/ConsoleMath.h"
#include "core/sound/SoundVoice.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
// Left undefined on other processors, where #if reads the name as 0 and the vector code drops out.
#define VARNOTH_SOUND_AVX2 1
#endif

namespace Varnoth
{

namespace
{

// Multiplies by a factor in which 0x8000 stands for 1: a level of 0x4000 turns 1000 into 500. The
// shift rounds down, so the same level turns -1 into -1, not 0.
constexpr std::int32_t Scale(std::int32_t level, std::int32_t sample) noexcept
{
    return ShiftRightArithmetic(level * sample, 15);
}

template <bool Noise, bool UnityGain> void MixRunPlain(const FVoiceRun& run) noexcept
{
    std::uint32_t pitchCounter = run.PitchCounter;
    for (std::size_t j = 0; j < run.Count; ++j)
    {
        // A counter of 0x1800 reads from window entry 1 with interpolation index 0x80, halfway
        // between source samples.
        const std::int32_t sample =
            Noise ? run.Noise[j]
                  : InterpolateSamples(run.Samples + (pitchCounter >> 12), (pitchCounter >> 4) & 0xFF);
        pitchCounter += run.PitchStep;
        const std::int32_t output = Scale(run.Level, sample);
        // Stored before volume and gain, because the next voice's modulation follows the enveloped
        // sample alone.
        run.Output[j] = output;
        std::int32_t left = Scale(output, run.VolumeLeft);
        std::int32_t right = Scale(output, run.VolumeRight);
        if (!UnityGain)
        {
            left = Scale(left, run.Gain);
            right = Scale(right, run.Gain);
        }
        run.Left[j] += left;
        run.Right[j] += right;
    }
}

#if VARNOTH_SOUND_AVX2

// The 16 products of 16-bit lanes, each shifted right by 15, summed in pairs into 32-bit lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i ShiftedProductPairs(__m256i a,
                                                                                  __m256i b) noexcept
{
    // Joins bits 15 to 30 of the product: 0x4000 * 3 = 0xC000 has high half 0 and a low half whose
    // top bit is 1, giving 1. The left shift loses the product's top bit, so the result holds only
    // while product >> 15 fits in 16 signed bits.
    const __m256i high = _mm256_slli_epi16(_mm256_mulhi_epi16(a, b), 1);
    const __m256i low = _mm256_srli_epi16(_mm256_mullo_epi16(a, b), 15);
    return _mm256_madd_epi16(_mm256_or_si256(high, low), _mm256_set1_epi16(1));
}

// Eight samples a step. The interpolation's products are 16 bits by 16 (every weight fits in 16 bits), and
// each shifted on its own fits in 16 bits again (|w| <= 22,963): the high and low halves of the products
// give product >> 15, and pairs of them are summed into 32 bits.
template <bool Noise, bool UnityGain>
__attribute__((target("avx2"))) void MixRunAvx2(const FVoiceRun& run) noexcept
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // Lane k starts k steps on: counter 0x2000 with step 0x1000 gives 0x2000 to 0x9000, and each
    // round then adds eight steps.
    __m256i pitchCounter = _mm256_add_epi32(
        _mm256_set1_epi32(static_cast<std::int32_t>(run.PitchCounter)),
        _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<std::int32_t>(run.PitchStep))));
    const __m256i pitchStep = _mm256_set1_epi32(static_cast<std::int32_t>(run.PitchStep * 8));
    // Index 27 reads window entries 27 to 30, the last of its 31, so the gathers stay inside the
    // window.
    const __m256i lastIndex = _mm256_set1_epi32(SoundBlockSamples - 1);
    const __m256i fraction = _mm256_set1_epi32(0xFF);
    const __m256i level = _mm256_set1_epi32(run.Level);
    const __m256i volumeLeft = _mm256_set1_epi32(run.VolumeLeft);
    const __m256i volumeRight = _mm256_set1_epi32(run.VolumeRight);
    const __m256i gain = _mm256_set1_epi32(run.Gain);
    const auto* weights = reinterpret_cast<const int*>(SoundInterpolationWeights16.data());
    const auto* samples = reinterpret_cast<const int*>(run.Samples);
    const auto* samplesFrom2 = reinterpret_cast<const int*>(run.Samples + 2);
    for (std::size_t j = 0; j < run.Count; j += 8)
    {
        __m256i sample;
        if (Noise)
            sample = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run.Noise + j)));
        else
        {
            // Past the run the counter may leave the block: its index is held at the last sample there.
            const __m256i index = _mm256_min_epu32(_mm256_srli_epi32(pitchCounter, 12), lastIndex);
            const __m256i g = _mm256_and_si256(_mm256_srli_epi32(pitchCounter, 4), fraction);
            // Samples i, i + 1 and i + 2, i + 3 as pairs; weights 0, 1 and 2, 3 as pairs.
            const __m256i s01 = _mm256_i32gather_epi32(samples, index, 2);
            const __m256i s23 = _mm256_i32gather_epi32(samplesFrom2, index, 2);
            // The scale of 8 bytes is one row of four 16-bit weights; adding one int to the base
            // reaches the row's second pair.
            const __m256i w01 = _mm256_i32gather_epi32(weights, g, 8);
            const __m256i w23 = _mm256_i32gather_epi32(weights + 1, g, 8);
            sample = _mm256_add_epi32(ShiftedProductPairs(s01, w01), ShiftedProductPairs(s23, w23));
            pitchCounter = _mm256_add_epi32(pitchCounter, pitchStep);
        }
        const __m256i output = _mm256_srai_epi32(_mm256_mullo_epi32(level, sample), 15);
        // Stores all eight lanes even when fewer samples remain, which is why Output needs room
        // past the run.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(run.Output + j), output);
        __m256i left = _mm256_srai_epi32(_mm256_mullo_epi32(output, volumeLeft), 15);
        __m256i right = _mm256_srai_epi32(_mm256_mullo_epi32(output, volumeRight), 15);
        if (!UnityGain)
        {
            left = _mm256_srai_epi32(_mm256_mullo_epi32(left, gain), 15);
            right = _mm256_srai_epi32(_mm256_mullo_epi32(right, gain), 15);
        }
        if (run.Count - j < 8)
        {
            // With a Count of 11 the second round has 3 samples left, so lanes 0 to 2 pass and the
            // others add 0. The sums are still loaded and stored eight wide and need the same room
            // as Output.
            const __m256i inside =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<std::int32_t>(run.Count - j)), lanes);
            left = _mm256_and_si256(left, inside);
            right = _mm256_and_si256(right, inside);
        }
        auto* sumLeft = reinterpret_cast<__m256i*>(run.Left + j);
        auto* sumRight = reinterpret_cast<__m256i*>(run.Right + j);
        _mm256_storeu_si256(sumLeft, _mm256_add_epi32(_mm256_loadu_si256(sumLeft), left));
        _mm256_storeu_si256(sumRight, _mm256_add_epi32(_mm256_loadu_si256(sumRight), right));
    }
}

#endif

template <bool Noise, bool UnityGain> void MixRun(const FVoiceRun& run, ESoundVectorUnit unit) noexcept
{
#if VARNOTH_SOUND_AVX2
    if (unit == ESoundVectorUnit::Avx2)
        return MixRunAvx2<Noise, UnityGain>(run);
#endif
    (void)unit;
    MixRunPlain<Noise, UnityGain>(run);
}

} // namespace

bool SoundVectorUnitAvailable(ESoundVectorUnit unit) noexcept
{
    switch (unit)
    {
    case ESoundVectorUnit::Plain:
        return true;
    case ESoundVectorUnit::Avx2:
#if VARNOTH_SOUND_AVX2
        // Needed before the feature query if this can run ahead of the program's constructors.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

void MixVoiceRun(const FVoiceRun& run, ESoundVectorUnit unit) noexcept
{
    // A silent voice's output is 0 whatever its sample.
    if (run.Level == 0)
    {
        // The sums stay untouched since they would gain 0, but Output must be cleared for the
        // voice that is modulated by it.
        std::fill_n(run.Output, run.Count, 0);
        return;
    }
    // Unity gain (0x8000) leaves a 17-bit value as it is.
    const bool unity = run.Gain == 0x8000;
    if (run.Noise)
        unity ? MixRun<true, true>(run, unit) : MixRun<true, false>(run, unit);
    else
        unity ? MixRun<false, true>(run, unit) : MixRun<false, false>(run, unit);
}

void MixVoiceRun(const FVoiceRun& run) noexcept
{
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const ESoundVectorUnit best =
        SoundVectorUnitAvailable(ESoundVectorUnit::Avx2) ? ESoundVectorUnit::Avx2 : ESoundVectorUnit::Plain;
    MixVoiceRun(run, best);
}

} // namespace Varnoth
