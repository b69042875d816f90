#pragma once

// The flag word of the console's geometry operations, and the 44-bit accumulation that sets most of its
// bits. A flag word starts at 0 and collects these bits; bit 31 summarises the serious ones.

#include "core/base/ConsoleMath64.h"

#include <cstdint>

namespace Varnoth
{

namespace GeometryFlag
{
inline constexpr std::uint32_t AccumulatorXPositive = 1u << 30;
inline constexpr std::uint32_t AccumulatorYPositive = 1u << 29;
inline constexpr std::uint32_t AccumulatorZPositive = 1u << 28;
inline constexpr std::uint32_t AccumulatorXNegative = 1u << 27;
inline constexpr std::uint32_t AccumulatorYNegative = 1u << 26;
inline constexpr std::uint32_t AccumulatorZNegative = 1u << 25;
inline constexpr std::uint32_t ResultX = 1u << 24;        // x result outside -32,768..32,767
inline constexpr std::uint32_t ResultY = 1u << 23;        // y result outside -32,768..32,767
inline constexpr std::uint32_t ResultZ = 1u << 22;        // z result outside -32,768..32,767
inline constexpr std::uint32_t DepthRange = 1u << 18;     // projected depth outside 0..65,535
inline constexpr std::uint32_t DivideOverflow = 1u << 17; // perspective division overflowed
inline constexpr std::uint32_t SumPositive = 1u << 16;    // screen or depth-cue sum above 2^31 - 1
inline constexpr std::uint32_t SumNegative = 1u << 15;    // screen or depth-cue sum below -2^31
inline constexpr std::uint32_t ScreenX = 1u << 14;        // screen x outside -1,024..1,023
inline constexpr std::uint32_t ScreenY = 1u << 13;        // screen y outside -1,024..1,023
inline constexpr std::uint32_t DepthCue = 1u << 12;       // depth-cue factor outside 0..4,096
inline constexpr std::uint32_t Error = 1u << 31;          // any of ErrorMask
inline constexpr std::uint32_t ErrorMask = 0x7F87E000u;   // bits 30..23 and 18..13
} // namespace GeometryFlag

// Bit 31 when any of the serious bits is set.
constexpr std::uint32_t WithErrorSummary(std::uint32_t flags) noexcept
{
    return (flags & GeometryFlag::ErrorMask) != 0 ? flags | GeometryFlag::Error : flags;
}

// One term added to a 44-bit accumulator: the running sum is formed in full, tested against the 44-bit
// range (setting positiveBit or negativeBit), then cut back to 44 bits.
constexpr std::int64_t Accumulate44(std::int64_t running, std::int64_t term, std::uint32_t& flags,
                                    std::uint32_t positiveBit, std::uint32_t negativeBit) noexcept
{
    const std::int64_t sum = running + term;
    if (sum > Accumulator44Max)
        flags |= positiveBit;
    else if (sum < Accumulator44Min)
        flags |= negativeBit;
    return Wrap44(sum);
}

// The same without flags.
constexpr std::int64_t Accumulate44(std::int64_t running, std::int64_t term) noexcept
{
    return Wrap44(running + term);
}

} // namespace Varnoth
