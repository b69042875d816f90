#pragma once

// The mixer's inner loop: one voice over a run of output samples in which its envelope level, volumes,
// gain and pitch step stay as they are and it stays within one block, so that no sample needs more than
// the interpolation and the scaling. The mixer cuts a voice's samples into such runs (each may end with
// the sample whose step changes something) and takes the steps between them as the voice would.

#include <cstddef>
#include <cstdint>

namespace Varnoth
{

struct FVoiceRun
{
    const std::int16_t* Samples = nullptr; // the voice's window: the previous block's last 3, then 28
    const std::int16_t* Noise = nullptr;   // the noise generator's level for every sample, or null
    std::uint32_t PitchCounter = 0;        // at the first sample; below 28 << 12 at every sample of the run
    std::uint32_t PitchStep = 0;
    std::int32_t Level = 0; // the envelope's
    std::int32_t VolumeLeft = 0;
    std::int32_t VolumeRight = 0;
    std::int32_t Gain = 0;
    // The voice's output for every sample, for the next voice's modulation. The vector loops may write up
    // to 7 entries past the run (the noise levels are read as far): the mixer's arrays leave room.
    std::int32_t* Output = nullptr;
    std::int32_t* Left = nullptr; // sums the scaled outputs are added to
    std::int32_t* Right = nullptr;
    std::size_t Count = 0;
};

// The instruction sets the inner loops are written for; each gives the same result.
enum class ESoundVectorUnit : std::uint8_t
{
    Plain, // any processor
    Avx2,  // x86-64 with AVX2, where the processor running the program has it
};

bool SoundVectorUnitAvailable(ESoundVectorUnit unit) noexcept;

// Writes the run's outputs and adds its scaled outputs to the sums, with the best unit available or the one
// named (which must be available).
void MixVoiceRun(const FVoiceRun& run) noexcept;
void MixVoiceRun(const FVoiceRun& run, ESoundVectorUnit unit) noexcept;

} // namespace Varnoth
