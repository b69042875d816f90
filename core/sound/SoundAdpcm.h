#pragma once

// Decoding of the sound processor's 4-bit ADPCM blocks. Each sample is its nibble, placed in the top four
// bits of a 16-bit value and shifted right by the block's shift, plus a prediction from the two samples
// decoded before it by one of five filters; the two samples carry from block to block.

#include "core/sound/SoundRam.h"

#include <cstdint>
#include <span>

namespace Varnoth
{

// The decoder's filter state: the last and the second-to-last decoded samples.
struct FAdpcmHistory
{
    std::int16_t Last = 0;
    std::int16_t SecondToLast = 0;

    friend bool operator==(const FAdpcmHistory&, const FAdpcmHistory&) = default;
};

// The filter pairs (positive, negative), in 64ths; filters 5 to 7 act as filter 4.
inline constexpr std::int32_t AdpcmFilterPositive[5] = {0, 60, 115, 98, 122};
inline constexpr std::int32_t AdpcmFilterNegative[5] = {0, 0, -52, -55, -60};

// The filter and shift a block's byte 0 selects, as the processor reads them: filters above 4 act as 4,
// shifts 13 to 15 as 9.
constexpr std::uint32_t AdpcmBlockFilter(std::uint8_t header) noexcept
{
    const std::uint32_t filter = (header >> 4) & 7;
    return filter > 4 ? 4 : filter;
}
constexpr std::uint32_t AdpcmBlockShift(std::uint8_t header) noexcept
{
    const std::uint32_t shift = header & 0xF;
    return shift > 12 ? 9 : shift;
}

// Decodes the 28 samples of one block into `out`, carrying `history`.
void DecodeAdpcmBlock(const FSoundBlock& block, FAdpcmHistory& history,
                      std::span<std::int16_t, SoundBlockSamples> out) noexcept;

} // namespace Varnoth
