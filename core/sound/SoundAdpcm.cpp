#include "core/sound/SoundAdpcm.h"

#include "core/base/ConsoleMath.h"

namespace Varnoth
{

void DecodeAdpcmBlock(const FSoundBlock& block, FAdpcmHistory& history,
                      std::span<std::int16_t, SoundBlockSamples> out) noexcept
{
    const std::uint32_t filter = AdpcmBlockFilter(block[0]);
    const std::uint32_t shift = AdpcmBlockShift(block[0]);
    const std::int32_t positive = AdpcmFilterPositive[filter];
    const std::int32_t negative = AdpcmFilterNegative[filter];
    std::int32_t last = history.Last;
    std::int32_t secondToLast = history.SecondToLast;
    for (std::size_t i = 0; i < SoundBlockSamples; ++i)
    {
        const std::uint32_t nibble = (block[2 + i / 2] >> ((i & 1) * 4)) & 0xF;
        // The nibble in bits 12-15 of a signed 16-bit value, shifted arithmetically.
        const std::int32_t raw = ShiftRightArithmetic(static_cast<std::int16_t>(nibble << 12), shift);
        // |last| and |secondToLast| stay within 16 bits, so the prediction fits in 32.
        const std::int32_t prediction =
            ShiftRightArithmetic(last * positive + secondToLast * negative + 32, 6);
        const std::int32_t sample = Clamp(raw + prediction, -0x8000, 0x7FFF);
        secondToLast = last;
        last = sample;
        out[i] = static_cast<std::int16_t>(sample);
    }
    history.Last = static_cast<std::int16_t>(last);
    history.SecondToLast = static_cast<std::int16_t>(secondToLast);
}

} // namespace Varnoth
