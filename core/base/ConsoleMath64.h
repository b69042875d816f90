#pragma once

// Wide console arithmetic. The console's geometry coprocessor sums its products in 44-bit accumulators:
// every addition is made in full and then cut back to 44 bits, the sign taken from bit 43, and the
// coprocessor notes in a flag word when a running sum left the 44-bit range. These helpers hold that rule
// and the saturations that follow it, so that every caller cuts and saturates in the same way.

#include "core/base/ConsoleMath.h"

#include <bit>
#include <cstdint>

namespace Varnoth
{

// Sign-extends the low `bits` bits of v (1 to 64).
constexpr std::int64_t SignExtend64(std::uint64_t v, unsigned bits) noexcept
{
    if (bits == 0 || bits >= 64)
        return static_cast<std::int64_t>(v);
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    const std::uint64_t sign = std::uint64_t{1} << (bits - 1);
    v &= mask;
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

// A value cut to the 44 bits of a geometry accumulator (bit 43 the sign).
constexpr std::int64_t Wrap44(std::int64_t v) noexcept
{
    return SignExtend64(static_cast<std::uint64_t>(v), 44);
}

inline constexpr std::int64_t Accumulator44Max = (std::int64_t{1} << 43) - 1;
inline constexpr std::int64_t Accumulator44Min = -(std::int64_t{1} << 43);

// Bits 12 to 43 of a 44-bit accumulator as a signed 32-bit value: the sum shifted down by 12, which
// always fits.
constexpr std::int32_t Accumulator44Shift12(std::int64_t wrapped) noexcept
{
    return static_cast<std::int32_t>(ShiftRightArithmetic64(Wrap44(wrapped), 12));
}

// Saturation of a wide value to 16 bits (signed and unsigned) and to 32-bit ranges (signed and unsigned).
constexpr std::int16_t Saturate16(std::int64_t v) noexcept
{
    return static_cast<std::int16_t>(Clamp<std::int64_t>(v, -32768, 32767));
}
constexpr std::uint16_t SaturateU16(std::int64_t v) noexcept
{
    return static_cast<std::uint16_t>(Clamp<std::int64_t>(v, 0, 65535));
}
constexpr std::int32_t Saturate32(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(Clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}
constexpr std::uint32_t SaturateU32(std::int64_t v) noexcept
{
    return static_cast<std::uint32_t>(Clamp<std::int64_t>(v, 0, UINT32_MAX));
}

// Leading zero bits of a 32- or 16-bit pattern (32 or 16 for zero), as the console's count instruction
// gives them.
constexpr unsigned LeadingZeros32(std::uint32_t v) noexcept
{
    return static_cast<unsigned>(std::countl_zero(v));
}
constexpr unsigned LeadingZeros16(std::uint16_t v) noexcept
{
    return static_cast<unsigned>(std::countl_zero(v));
}

// The magnitude of a signed 32-bit value without overflow: 2^31 for the most negative value.
constexpr std::uint32_t Magnitude32(std::int32_t v) noexcept
{
    return v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
}

} // namespace Varnoth
