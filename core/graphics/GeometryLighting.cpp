// The coprocessor's lighting of normals: the light matrix gives how much each light falls on a normal,
// the colour matrix mixes the lights' colours, and the back colour adds the ambient light.

#include "core/base/ConsoleMath64.h"
#include "core/graphics/GeometryFlags.h"
#include "core/graphics/GeometryState.h"
#include "core/graphics/RotateTranslateKernel.h"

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
