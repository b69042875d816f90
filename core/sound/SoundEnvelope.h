#pragma once

// The sound processor's envelope arithmetic, shared by the voices' ADSR envelopes and the volume sweeps:
// one step per output sample moves a level linearly or exponentially, up or down, at a rate given by a
// shift and a step, with a counter that lets the slow rates move only every so many samples.

#include <cstdint>

namespace Varnoth
{

struct FEnvelopeStepState
{
    bool Exponential = false;
    bool Decreasing = false;
    bool Negative = false;
    std::uint8_t Shift = 0; // 0 to 31
    std::uint8_t Step = 0;  // 0 to 3
    bool Fastest = false;   // the rate field is all ones: the counter may advance by nothing

    friend bool operator==(const FEnvelopeStepState&, const FEnvelopeStepState&) = default;
};

// One output sample's envelope step: returns the new level and advances the counter.
std::int16_t StepEnvelope(std::int16_t level, const FEnvelopeStepState& state,
                          std::int32_t& counter) noexcept;

// A volume register's level: fixed, or sweeping by the envelope rule from the next tick on.
struct FVolumeSweep
{
    std::int16_t Level = 0;
    bool Sweeping = false;
    FEnvelopeStepState Step;
    std::int32_t Counter = 0;

    // Bit 15 clear: a fixed level of value × 2 (0x4000-0x7FFF read as negative, phase-inverted levels).
    // Bit 15 set: a sweep (bit 14 exponential, 13 decreasing, 12 negative, bits 2-6 shift, 0-1 step).
    void Write(std::uint16_t value) noexcept;
    void Tick() noexcept
    {
        if (Sweeping)
            Level = StepEnvelope(Level, Step, Counter);
    }
};

} // namespace Varnoth
