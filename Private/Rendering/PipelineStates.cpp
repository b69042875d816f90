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

} // namespace Varnoth
