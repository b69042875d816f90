#pragma once

// The module's own fixed pipeline states, as data: made once, used by the passes that name them.

#include "platform/Gpu/GpuTypes.h"

namespace Varnoth
{

// The console's subtractive semi-transparency (background minus primitive) on render target 0: red,
// green and blue written as destination - source; alpha is the source's and is not written.
const Gpu::FBlendState& SubtractiveBlendState() noexcept;

} // namespace Varnoth
