#pragma once

// The sound processor's noise generator: a 16-bit shift register that the noise clock (control bits 8-13)
// shifts at a rate of 0x20000 >> (clock >> 2) timer units, the timer counting down by 4 to 7 a sample.

#include <cstdint>

namespace Varnoth
{

struct FNoiseGenerator
{
    std::uint16_t Level = 0;
    std::int32_t Timer = 0;

    // Once per output sample, after the voices; `clock` is 0 to 63.
    void Step(std::uint32_t clock) noexcept
    {
        const std::uint32_t shift = (clock >> 2) & 0xF;
        const std::int32_t step = static_cast<std::int32_t>(clock & 3);
        Timer -= step + 4;
        if (Timer >= 0)
            return;
        const std::uint32_t feedback = 1u ^ (Level >> 15) ^ (Level >> 12) ^ (Level >> 11) ^ (Level >> 10);
        Level = static_cast<std::uint16_t>((Level << 1) | (feedback & 1));
        Timer += 0x20000 >> shift;
        if (Timer < 0)
            Timer += 0x20000 >> shift;
    }
};

} // namespace Varnoth
