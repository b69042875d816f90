#pragma once

// The skeleton's matrix composition in its first, plain form, through the geometry library's matrix
// products and rotation builders. ComposeSkeletonMatrices must give exactly what this gives.

#include "core/gear/Skeleton.h"

#include <cstdint>

namespace Varnoth::Test
{

void ComposeSkeletonMatricesPlain(FSkeleton& skeleton, std::int16_t modelScale) noexcept;

} // namespace Varnoth::Test
