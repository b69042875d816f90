#pragma once

// The sound processor's envelope arithmetic, shared by the voices' ADSR envelopes and the volume sweeps:
// one step per output sample moves a level linearly or exponentially, up or down, at a rate given by a
// shift and a step, with a counter that lets the slow rates move only every so many samples.

#include "core/base/ConsoleMath.h"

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

    // Worked out by Make from the fields above, once, for the step of every sample: the counter's
    // increment and the level's step, plain and as an exponential increase above 0x6000 slows them.
    std::int32_t Increment = 0x8000;
    std::int32_t SlowedIncrement = 0x8000;
    std::int32_t BaseStep = 7 << 11;
    std::int32_t SlowedStep = 7 << 9;

    static FEnvelopeStepState Make(bool exponential, bool decreasing, bool negative, std::uint32_t shift,
                                   std::uint32_t step, bool fastest) noexcept;

    friend bool operator==(const FEnvelopeStepState&, const FEnvelopeStepState&) = default;
};

// Whether an exponential increase above 0x6000 (not at it) moves more slowly at this level.
inline bool EnvelopeSlowed(std::int16_t level, const FEnvelopeStepState& state) noexcept
{
    return state.Exponential && !state.Decreasing && level > 0x6000;
}

// The level after a step whose counter reached bit 15.
inline std::int16_t EnvelopeFiredLevel(std::int16_t level, const FEnvelopeStepState& state,
                                       bool slowed) noexcept
{
    std::int32_t step = slowed ? state.SlowedStep : state.BaseStep;
    if (state.Exponential && state.Decreasing)
        step = ShiftRightArithmetic(step * level, 15); // |step| <= 0x4000, so the product fits
    const std::int32_t next = level + step;
    if (!state.Decreasing)
        return static_cast<std::int16_t>(Clamp(next, -0x8000, 0x7FFF));
    if (state.Negative)
        return static_cast<std::int16_t>(Clamp(next, -0x8000, 0));
    return Wrap16(next > 0 ? next : 0);
}

// One output sample's envelope step: returns the new level and advances the counter. Inline: the mixer
// runs it for every voice and every output sample.
inline std::int16_t StepEnvelope(std::int16_t level, const FEnvelopeStepState& state,
                                 std::int32_t& counter) noexcept
{
    const bool slowed = EnvelopeSlowed(level, state);
    counter = Add32(counter, slowed ? state.SlowedIncrement : state.Increment);
    // Most samples only advance the counter.
    if ((counter & 0x8000) == 0)
        return level;
    counter = 0;
    return EnvelopeFiredLevel(level, state, slowed);
}

// Runs of steps that leave the level where it is, for the mixer to pass over in one go: the counter does
// not reach bit 15, or it does and the level stays (a sweep at its end, a released voice at 0). Of the next
// `limit` steps, how many in a row from the first leave `level` unchanged; 0 where the counter holds a
// value no step of the processor's own leaves in it, so that its steps are taken one by one.
std::uint32_t QuietEnvelopeSteps(std::int16_t level, const FEnvelopeStepState& state, std::int32_t counter,
                                 std::uint32_t limit) noexcept;
// The counter after `steps` such steps (no more than QuietEnvelopeSteps gave).
std::int32_t CounterAfterQuietSteps(std::int16_t level, const FEnvelopeStepState& state, std::int32_t counter,
                                    std::uint32_t steps) noexcept;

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
    // Of the next `limit` ticks, how many in a row leave the level as it is; and `ticks` of them taken.
    std::uint32_t QuietTicks(std::uint32_t limit) const noexcept
    {
        return Sweeping ? QuietEnvelopeSteps(Level, Step, Counter, limit) : limit;
    }
    void TickQuietly(std::uint32_t ticks) noexcept
    {
        if (Sweeping)
            Counter = CounterAfterQuietSteps(Level, Step, Counter, ticks);
    }
};

} // namespace Varnoth
