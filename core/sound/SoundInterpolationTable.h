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

extern const std::array<std::int32_t, SoundInterpolationTableSize> SoundInterpolationTable;

// The table rearranged by fraction g (0 to 255): the four weights in the order of the samples they weigh,
// oldest first: G[255 - g], G[511 - g], G[256 + g], G[g].
extern const std::array<std::array<std::int32_t, 4>, 256> SoundInterpolationWeights;
// The same as 16-bit values (every entry fits), two pairs to a fraction, for the vector loops.
extern const std::array<std::array<std::int16_t, 4>, 256> SoundInterpolationWeights16;

} // namespace Varnoth
