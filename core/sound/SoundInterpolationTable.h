#pragma once

// The console sound processor's 512-entry gaussian interpolation table. A voice's sample between source
// samples is a weighted sum of four of them, the weights taken from this table by the fraction's top eight
// bits (see FSoundVoice::Step).

#include <array>
#include <cstddef>
#include <cstdint>

namespace Varnoth
{

inline constexpr std::size_t SoundInterpolationTableSize = 512;

const std::array<std::int32_t, SoundInterpolationTableSize>& SoundInterpolationTable();

} // namespace Varnoth
