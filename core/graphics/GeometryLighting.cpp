// The coprocessor's lighting of normals: the light matrix gives how much each light falls on a normal,
// the colour matrix mixes the lights' colours, and the back colour adds the ambient light.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/GeometrySpanLanes.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/RotateTranslateKernel.h"

#include <algorithm>

namespace Varnoth
{

std::array<std::int64_t, 3> ComputeLightColourSums(const FGeometryState& state,
                                                   const FShortVector& normal) noexcept
{
    // Three 16-bit products never leave the 44-bit range, so the intensities need no cutting.
    const std::int64_t nx = normal.X, ny = normal.Y, nz = normal.Z;
    std::int64_t intensity[3];
    for (int k = 0; k < 3; ++k)
    {
        const std::int64_t sum = state.LightMatrix.At(k, 0) * nx + state.LightMatrix.At(k, 1) * ny +
                                 state.LightMatrix.At(k, 2) * nz;
        intensity[k] = Clamp<std::int64_t>(Accumulator44Shift12(sum), 0, 32767);
    }
    std::array<std::int64_t, 3> sums{};
    for (std::size_t c = 0; c < 3; ++c)
    {
        const std::int32_t back = state.BackColour[c];
        const int row = static_cast<int>(c);
        if (back > -Detail::QuietTranslationLimit && back < Detail::QuietTranslationLimit)
        {
            // The back colour lies far enough inside 32 bits for the sum to stay inside 44 bits.
            sums[c] = std::int64_t{back} * 4096 + state.ColourMatrix.At(row, 0) * intensity[0] +
                      state.ColourMatrix.At(row, 1) * intensity[1] +
                      state.ColourMatrix.At(row, 2) * intensity[2];
            continue;
        }
        std::int64_t sum = Wrap44(std::int64_t{back} * 4096);
        for (int k = 0; k < 3; ++k)
            sum = Accumulate44(sum, state.ColourMatrix.At(row, k) * intensity[k]);
        sums[c] = sum;
    }
    return sums;
}

FRgbCode ComputeNormalColour(const FGeometryState& state, const FShortVector& normal) noexcept
{
    const std::array<std::int64_t, 3> sums = ComputeLightColourSums(state, normal);
    const auto channel = [](std::int64_t sum)
    { return static_cast<std::uint8_t>(Clamp(ShiftRightArithmetic(Accumulator44Shift12(sum), 4), 0, 255)); };
    return {channel(sums[0]), channel(sums[1]), channel(sums[2]), 0};
}

FRgbCode ComputeLitColour(const FGeometryState& state, const FShortVector& normal,
                          const FRgbCode& colour) noexcept
{
    const std::array<std::int64_t, 3> sums = ComputeLightColourSums(state, normal);
    const auto channel = [](std::int64_t sum, std::uint8_t c)
    {
        const std::int64_t light = Clamp(Accumulator44Shift12(sum), 0, 32767);
        const std::int32_t scaled = static_cast<std::int32_t>(ShiftRightArithmetic64(c * light, 8));
        return static_cast<std::uint8_t>(Clamp(ShiftRightArithmetic(scaled, 4), 0, 255));
    };
    return {channel(sums[0], colour.R), channel(sums[1], colour.G), channel(sums[2], colour.B), colour.Code};
}

namespace
{

// The quiet path of ComputeLitColourSpan, built once for SSE2 lanes and once for AVX2 lanes.
[[gnu::always_inline]] inline void ComputeLitColourSpanQuiet(const FGeometryState& state,
                                                             std::span<const FShortVector> normals,
                                                             const FRgbCode& colour, std::span<FRgbCode> out,
                                                             std::size_t count) noexcept
{
    // The single form's sums in 32-bit lanes: the intensities are 16-bit products' sums shifted down by 12
    // and clamped to 0..32767, and so fit 16 bits again for the colour matrix's products; with a quiet back
    // colour b, (b . 4096 + sum) >> 12 is b + (sum >> 12). Every product is of two 16-bit values, so the
    // compiler can form it from 16-bit vector lanes.
    const FFixedTransform& l = state.LightMatrix;
    const FFixedTransform& m = state.ColourMatrix;
    const std::int16_t l00 = l.At(0, 0), l01 = l.At(0, 1), l02 = l.At(0, 2);
    const std::int16_t l10 = l.At(1, 0), l11 = l.At(1, 1), l12 = l.At(1, 2);
    const std::int16_t l20 = l.At(2, 0), l21 = l.At(2, 1), l22 = l.At(2, 2);
    const std::int16_t m00 = m.At(0, 0), m01 = m.At(0, 1), m02 = m.At(0, 2);
    const std::int16_t m10 = m.At(1, 0), m11 = m.At(1, 1), m12 = m.At(1, 2);
    const std::int16_t m20 = m.At(2, 0), m21 = m.At(2, 1), m22 = m.At(2, 2);
    const std::int32_t backR = state.BackColour[0], backG = state.BackColour[1], backB = state.BackColour[2];
    const std::int16_t baseR = colour.R, baseG = colour.G, baseB = colour.B;
    // A light sum clamped to 0..32767, scaled by a colour channel and brought to 0..255.
    const auto channel = [](std::int32_t light, std::int16_t base)
    {
        const auto clamped = static_cast<std::int16_t>(std::clamp(light, 0, 32767));
        return static_cast<std::uint8_t>(std::min((std::int32_t{base} * clamped) >> 12, 255));
    };

    Detail::FVertexBlock block;
    alignas(16) std::int16_t i0[Detail::SpanBlock];
    alignas(16) std::int16_t i1[Detail::SpanBlock];
    alignas(16) std::int16_t i2[Detail::SpanBlock];
    alignas(16) std::uint8_t red[Detail::SpanBlock];
    alignas(16) std::uint8_t green[Detail::SpanBlock];
    alignas(16) std::uint8_t blue[Detail::SpanBlock];
    for (std::size_t start = 0; start < count; start += Detail::SpanBlock)
    {
        const std::size_t n = std::min(Detail::SpanBlock, count - start);
        block.Load(normals.data() + start, n);
        for (std::size_t i = 0; i < Detail::SpanBlock; ++i)
        {
            const std::int32_t nx = block.X[i], ny = block.Y[i], nz = block.Z[i];
            i0[i] = static_cast<std::int16_t>(
                std::clamp(Detail::SumShift12(l00 * nx, l01 * ny, l02 * nz), 0, 32767));
            i1[i] = static_cast<std::int16_t>(
                std::clamp(Detail::SumShift12(l10 * nx, l11 * ny, l12 * nz), 0, 32767));
            i2[i] = static_cast<std::int16_t>(
                std::clamp(Detail::SumShift12(l20 * nx, l21 * ny, l22 * nz), 0, 32767));
        }
        for (std::size_t i = 0; i < Detail::SpanBlock; ++i)
        {
            const std::int32_t a = i0[i], b = i1[i], c = i2[i];
            red[i] = channel(backR + Detail::SumShift12(m00 * a, m01 * b, m02 * c), baseR);
            green[i] = channel(backG + Detail::SumShift12(m10 * a, m11 * b, m12 * c), baseG);
            blue[i] = channel(backB + Detail::SumShift12(m20 * a, m21 * b, m22 * c), baseB);
        }
        for (std::size_t i = 0; i < n; ++i)
            out[start + i] = {red[i], green[i], blue[i], colour.Code};
    }
}

void ComputeLitColourSpanQuietSse2(const FGeometryState& state, std::span<const FShortVector> normals,
                                   const FRgbCode& colour, std::span<FRgbCode> out,
                                   std::size_t count) noexcept
{
    ComputeLitColourSpanQuiet(state, normals, colour, out, count);
}

VARNOTH_SPAN_AVX2_TARGET void ComputeLitColourSpanQuietAvx2(const FGeometryState& state,
                                                            std::span<const FShortVector> normals,
                                                            const FRgbCode& colour, std::span<FRgbCode> out,
                                                            std::size_t count) noexcept
{
    ComputeLitColourSpanQuiet(state, normals, colour, out, count);
}

} // namespace

void Detail::ComputeLitColourSpan(Detail::ESpanLanes lanes, const FGeometryState& state,
                                  std::span<const FShortVector> normals, const FRgbCode& colour,
                                  std::span<FRgbCode> out) noexcept
{
    const std::size_t count = std::min(normals.size(), out.size());
    const auto quiet = [](std::int32_t back)
    { return back > -Detail::QuietTranslationLimit && back < Detail::QuietTranslationLimit; };
    if (!quiet(state.BackColour[0]) || !quiet(state.BackColour[1]) || !quiet(state.BackColour[2]))
    {
        // A back colour near the 32-bit limits may wrap the colour sums: the single form's full path.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = ComputeLitColour(state, normals[i], colour);
        return;
    }
    if (lanes == Detail::ESpanLanes::Avx2 && Detail::HasAvx2Lanes())
        ComputeLitColourSpanQuietAvx2(state, normals, colour, out, count);
    else
        ComputeLitColourSpanQuietSse2(state, normals, colour, out, count);
}

void ComputeLitColourSpan(const FGeometryState& state, std::span<const FShortVector> normals,
                          const FRgbCode& colour, std::span<FRgbCode> out) noexcept
{
    Detail::ComputeLitColourSpan(Detail::BestSpanLanes(), state, normals, colour, out);
}

void FLightSetup::SetLight(int index, const FLongVector& direction,
                           const std::array<std::int16_t, 3>& colour) noexcept
{
    if (index < 0 || index > 2)
        return;
    // The matrix holds the direction towards the light, the opposite of the direction it shines in.
    const FShortVector row =
        NormalizeVectorShort({Neg32(direction.X), Neg32(direction.Y), Neg32(direction.Z)});
    LightMatrix.At(index, 0) = row.X;
    LightMatrix.At(index, 1) = row.Y;
    LightMatrix.At(index, 2) = row.Z;
    for (int c = 0; c < 3; ++c)
        ColourMatrix.At(c, index) = colour[static_cast<std::size_t>(c)];
}

void FLightSetup::SetBackColour(const std::array<std::uint16_t, 3>& colour) noexcept
{
    for (std::size_t c = 0; c < 3; ++c)
        BackColour[c] = colour[c] & 0xFFF0;
}

void FLightSetup::LoadIntoGeometry(FGeometryState& state, const FFixedTransform& modelRotation) const noexcept
{
    // Model-space normals are lit in the lights' frame; the translation slot keeps this setup's.
    state.LightMatrix = MultiplyMatrix(LightMatrix, modelRotation);
    state.ColourMatrix = ColourMatrix;
    state.BackColour = BackColour;
}

} // namespace Varnoth
