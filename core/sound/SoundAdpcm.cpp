#include "core/sound/SoundAdpcm.h"

#include "core/base/ConsoleMath.h"

#include <array>

namespace Varnoth
{

void DecodeAdpcmBlock(const FSoundBlock& block, FAdpcmHistory& history,
                      std::span<std::int16_t, SoundBlockSamples> out) noexcept
{
    const std::uint32_t filter = AdpcmBlockFilter(block[0]);
    const std::uint32_t shift = AdpcmBlockShift(block[0]);
    const std::int32_t positive = AdpcmFilterPositive[filter];
    const std::int32_t negative = AdpcmFilterNegative[filter];
    // Each nibble's value (placed in bits 12-15 of a signed 16-bit value and shifted arithmetically) in
    // 64ths, with the prediction's rounding half: raw + ((x + 32) >> 6) is (x + 32 + 64 raw) >> 6, one add
    // less on the chain from one sample to the next.
    std::array<std::int32_t, 16> raw;
    for (std::uint32_t nibble = 0; nibble < 16; ++nibble)
        raw[nibble] = ShiftRightArithmetic(static_cast<std::int16_t>(nibble << 12), shift) * 64 + 32;
    std::int32_t last = history.Last;
    std::int32_t secondToLast = history.SecondToLast;
    const auto decode = [&](std::uint32_t nibble) noexcept
    {
        // |last| and |secondToLast| stay within 16 bits, so the sum fits in 32.
        const std::int32_t sample =
            Clamp(ShiftRightArithmetic(last * positive + secondToLast * negative + raw[nibble], 6), -0x8000,
                  0x7FFF);
        secondToLast = last;
        last = sample;
        return static_cast<std::int16_t>(sample);
    };
    for (std::size_t k = 0; k < SoundBlockSamples / 2; ++k)
    {
        const std::uint8_t byte = block[2 + k];
        out[2 * k] = decode(byte & 0xF);
        out[2 * k + 1] = decode(byte >> 4);
    }
    history.Last = static_cast<std::int16_t>(last);
    history.SecondToLast = static_cast<std::int16_t>(secondToLast);
}

} // namespace Varnoth
