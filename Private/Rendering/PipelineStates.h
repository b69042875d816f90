#pragma once

// The module's own fixed pipeline states, as data: made once, used by the passes that name them.

#include "platform/Gpu/GpuTypes.h"

#include <cstdint>

namespace Varnoth
{

// The console's subtractive semi-transparency (background minus primitive) on render target 0: red,
// green and blue written as destination - source; alpha is the source's and is not written.
const Gpu::FBlendState& SubtractiveBlendState() noexcept;

// The console's four semi-transparency modes on render target 0 (red, green and blue written, alpha
// kept), with what the pixel shader multiplies its colour by and the alpha it writes: 0 half background
// plus half primitive (an even mix by source alpha 0.5), 1 background plus primitive, 2 background minus
// primitive, 3 background plus a quarter of the primitive.
struct FConsoleBlend
{
    Gpu::FBlendState Blend;
    float ColorScale = 1.0f;
    float OutputAlpha = 1.0f;
};
const FConsoleBlend& ConsoleSemiTransparencyBlend(std::uint8_t mode) noexcept;
// No blending: the source replaces red, green and blue; alpha kept.
const Gpu::FBlendState& OpaqueRgbBlendState() noexcept;

} // namespace Varnoth
