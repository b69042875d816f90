/*
 * Hands out fixed blend states by reference to function-local statics, so a returned reference
 * stays valid and no caller owns it. The console table takes its subtractive entry from the
 * subtractive state, and the opaque state has blending switched off. Each state masks its writes
 * to red, green and blue, so the target's alpha survives whatever alpha the shader puts out.
 */
#include "Private/Rendering/PipelineStates.h"

namespace Varnoth
{

const Gpu::FBlendState& SubtractiveBlendState() noexcept
{
    static constexpr Gpu::FBlendState state{
        true,
        Gpu::EBlendOperation::ReverseSubtract,
        Gpu::EBlendFactor::One,
        Gpu::EBlendFactor::One,
        Gpu::EBlendOperation::Add,
        Gpu::EBlendFactor::One,
        Gpu::EBlendFactor::Zero,
        Gpu::ColourWriteRgb,
    };
    return state;
}

const FConsoleBlend& ConsoleSemiTransparencyBlend(std::uint8_t mode) noexcept
{
    // The shader's output alpha is the weight of the mix: at 0.5, a primitive of 200 over a
    // background of 100 gives 100 + 50 = 150.
    static constexpr Gpu::FBlendState mix{true,
                                          Gpu::EBlendOperation::Add,
                                          Gpu::EBlendFactor::SourceAlpha,
                                          Gpu::EBlendFactor::InverseSourceAlpha,
                                          Gpu::EBlendOperation::Add,
                                          Gpu::EBlendFactor::One,
                                          Gpu::EBlendFactor::Zero,
                                          Gpu::ColourWriteRgb};
    static constexpr Gpu::FBlendState sum{true,
                                          Gpu::EBlendOperation::Add,
                                          Gpu::EBlendFactor::One,
                                          Gpu::EBlendFactor::One,
                                          Gpu::EBlendOperation::Add,
                                          Gpu::EBlendFactor::One,
                                          Gpu::EBlendFactor::Zero,
                                          Gpu::ColourWriteRgb};
    // Mode 3 shares the plain sum and gets its quarter from the colour scale: 200 x 0.25 + 100 =
    // 150.
    static const FConsoleBlend modes[4] = {
        {mix, 1.0f, 0.5f},
        {sum, 1.0f, 1.0f},
        {SubtractiveBlendState(), 1.0f, 1.0f},
        {sum, 0.25f, 1.0f},
    };
    // The two low bits choose the mode, which keeps the index inside the table; 6 selects mode 2.
    return modes[mode & 3];
}

const Gpu::FBlendState& OpaqueRgbBlendState() noexcept
{
    static constexpr Gpu::FBlendState state{false,
                                            Gpu::EBlendOperation::Add,
                                            Gpu::EBlendFactor::One,
                                            Gpu::EBlendFactor::Zero,
                                            Gpu::EBlendOperation::Add,
                                            Gpu::EBlendFactor::One,
                                            Gpu::EBlendFactor::Zero,
                                            Gpu::ColourWriteRgb};
    return state;
}

} // namespace Varnoth
