#include "core/sound/SoundEnvelope.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{

FEnvelopeStepState FEnvelopeStepState::Make(bool exponential, bool decreasing, bool negative,
                                            std::uint32_t shift, std::uint32_t step, bool fastest) noexcept
{
    FEnvelopeStepState s;
    s.Exponential = exponential;
    s.Decreasing = decreasing;
    s.Negative = negative;
    s.Shift = static_cast<std::uint8_t>(shift & 0x1F);
    s.Step = static_cast<std::uint8_t>(step & 3);
    s.Fastest = fastest;

    // The counter's increment: 0x8000 >> (shift - 11) for the slow rates; an exponential increase above
    // 0x6000 halves it at shift 10 and quarters it above. Only the fastest setting may leave it at 0.
    const int sh = s.Shift;
    s.Increment = 0x8000 >> std::max(0, sh - 11);
    s.SlowedIncrement = sh == 10 ? s.Increment >> 1 : sh > 10 ? s.Increment >> 2 : s.Increment;
    if (!fastest)
    {
        s.Increment = std::max(s.Increment, 1);
        s.SlowedIncrement = std::max(s.SlowedIncrement, 1);
    }
    // The step: 7 - step up, step - 8 down (the other way round with negative), << (11 - shift) for the
    // fast rates; slowed, a quarter of it below shift 10 and half of it at 10.
    const std::int32_t base = s.Decreasing == s.Negative ? 7 - s.Step : s.Step - 8;
    s.BaseStep = ShiftLeft32(base, static_cast<unsigned>(std::max(0, 11 - sh)));
    s.SlowedStep = sh < 10    ? ShiftRightArithmetic(s.BaseStep, 2)
                   : sh == 10 ? ShiftRightArithmetic(s.BaseStep, 1)
                              : s.BaseStep;
    return s;
}

namespace
{

// The counter's increment at this level, or -1 where it lies outside 0 to 0x8000 (no rate made by Make).
std::int32_t QuietIncrement(std::int16_t level, const FEnvelopeStepState& state) noexcept
{
    const std::int32_t increment = EnvelopeSlowed(level, state) ? state.SlowedIncrement : state.Increment;
    return increment >= 0 && increment <= 0x8000 ? increment : -1;
}

bool FiringKeepsLevel(std::int16_t level, const FEnvelopeStepState& state) noexcept
{
    return EnvelopeFiredLevel(level, state, EnvelopeSlowed(level, state)) == level;
}

} // namespace

std::uint32_t QuietEnvelopeSteps(std::int16_t level, const FEnvelopeStepState& state, std::int32_t counter,
                                 std::uint32_t limit) noexcept
{
    const std::int32_t increment = QuietIncrement(level, state);
    if (increment < 0 || limit == 0)
        return 0;
    const bool keeps = FiringKeepsLevel(level, state);
    if (increment == 0)
        // The counter stays; with bit 15 set the first step fires and clears it.
        return (counter & 0x8000) == 0 || keeps ? limit : 0;
    if (counter < 0 || counter > 0x7FFF)
        return 0;
    if (keeps)
        return limit;
    // The step that takes the counter past 0x7FFF fires.
    const auto before = static_cast<std::uint32_t>((0x7FFF - counter) / increment);
    return std::min(limit, before);
}

std::int32_t CounterAfterQuietSteps(std::int16_t level, const FEnvelopeStepState& state, std::int32_t counter,
                                    std::uint32_t steps) noexcept
{
    const std::int32_t increment = QuietIncrement(level, state);
    if (steps == 0)
        return counter;
    if (increment == 0)
        return (counter & 0x8000) == 0 ? counter : 0;
    // 0 <= counter <= 0x7FFF here. The first firing step, then one every `period` steps from 0.
    const std::uint32_t first = static_cast<std::uint32_t>((0x7FFF - counter) / increment) + 1;
    if (steps < first)
        return counter + static_cast<std::int32_t>(steps) * increment;
    const std::uint32_t period = static_cast<std::uint32_t>(0x7FFF / increment) + 1;
    return static_cast<std::int32_t>((steps - first) % period) * increment;
}

void FVolumeSweep::Write(std::uint16_t value) noexcept
{
    if ((value & 0x8000) == 0)
    {
        Level = Wrap16(std::int32_t{value} * 2);
        Sweeping = false;
        return;
    }
    Sweeping = true;
    Step = FEnvelopeStepState::Make((value & 0x4000) != 0, (value & 0x2000) != 0, (value & 0x1000) != 0,
                                    (value >> 2) & 0x1F, value & 3, (value & 0x7F) == 0x7F);
    Counter = 0;
}

} // namespace Varnoth
