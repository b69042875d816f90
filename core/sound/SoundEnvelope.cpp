#include "core/sound/SoundEnvelope.h"

#include "core/base/ConsoleMath.h"

#include <algorithm>

namespace Varnoth
{

std::int16_t StepEnvelope(std::int16_t level, const FEnvelopeStepState& state, std::int32_t& counter) noexcept
{
    const int shift = state.Shift;
    std::int32_t increment = 0x8000 >> std::max(0, shift - 11);
    const std::int32_t base = state.Decreasing == state.Negative ? 7 - state.Step : state.Step - 8;
    std::int32_t step = ShiftLeft32(base, static_cast<unsigned>(std::max(0, 11 - shift)));
    if (state.Exponential)
    {
        if (state.Decreasing)
            step = ShiftRightArithmetic(step * level, 15); // |step| <= 0x4000, so the product fits
        else if (level > 0x6000)
        {
            if (shift < 10)
                step = ShiftRightArithmetic(step, 2);
            else if (shift == 10)
            {
                step = ShiftRightArithmetic(step, 1);
                increment >>= 1;
            }
            else
                increment >>= 2;
        }
    }
    if (!state.Fastest)
        increment = std::max(increment, 1);
    counter = Add32(counter, increment);
    if ((counter & 0x8000) == 0)
        return level;
    counter = 0;
    const std::int32_t next = level + step;
    if (!state.Decreasing)
        return static_cast<std::int16_t>(Clamp(next, -0x8000, 0x7FFF));
    if (state.Negative)
        return static_cast<std::int16_t>(Clamp(next, -0x8000, 0));
    return Wrap16(std::max(next, 0));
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
    Step.Exponential = (value & 0x4000) != 0;
    Step.Decreasing = (value & 0x2000) != 0;
    Step.Negative = (value & 0x1000) != 0;
    Step.Shift = static_cast<std::uint8_t>((value >> 2) & 0x1F);
    Step.Step = static_cast<std::uint8_t>(value & 3);
    Step.Fastest = (value & 0x7F) == 0x7F;
    Counter = 0;
}

} // namespace Varnoth
