#pragma once

// The console's integer rules, in one place. The console's processor wraps 32-bit arithmetic, shifts
// signed values arithmetically and gives defined results where C++ would not: a division by zero gives
// -1 for a non-negative dividend and +1 for a negative one (the remainder is the dividend), and the most
// negative value divided by -1 gives itself (remainder 0). Call these helpers instead of writing a rule
// again at the place that needs it; the build's -fwrapv is only a net.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Varnoth
{

// Conversions to narrower types keep the low bits (two's complement).
constexpr std::int32_t Wrap32(std::int64_t v) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
constexpr std::int16_t Wrap16(std::int64_t v) noexcept
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
}
constexpr std::int8_t Wrap8(std::int64_t v) noexcept
{
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v)));
}

// Sign-extends the low `bits` bits of v (1 to 32).
constexpr std::int32_t SignExtend(std::uint32_t v, unsigned bits) noexcept
{
    if (bits == 0 || bits >= 32)
        return static_cast<std::int32_t>(v);
    const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
    const std::uint32_t sign = std::uint32_t{1} << (bits - 1);
    v &= mask;
    return static_cast<std::int32_t>((v ^ sign) - sign);
}

// 32-bit wrapping arithmetic.
constexpr std::int32_t Add32(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
constexpr std::int32_t Sub32(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
constexpr std::int32_t Mul32(std::int32_t a, std::int32_t b) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
constexpr std::int32_t Neg32(std::int32_t a) noexcept
{
    return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a));
}

// 16-bit wrapping arithmetic.
constexpr std::int16_t Add16(std::int32_t a, std::int32_t b) noexcept
{
    return Wrap16(std::int64_t{a} + b);
}
constexpr std::int16_t Sub16(std::int32_t a, std::int32_t b) noexcept
{
    return Wrap16(std::int64_t{a} - b);
}
constexpr std::int16_t Mul16(std::int32_t a, std::int32_t b) noexcept
{
    return Wrap16(std::int64_t{a} * b);
}

// Arithmetic right shift; a count of 32 or more leaves only the sign.
constexpr std::int32_t ShiftRightArithmetic(std::int32_t v, unsigned count) noexcept
{
    if (count >= 32)
        return v < 0 ? -1 : 0;
    return v >> count; // defined as arithmetic since C++20
}

// The integer part of a 16.16 value: its high 16 bits, as the console's arithmetic shift takes them.
constexpr std::int32_t FixedIntegerPart(std::int32_t fixed) noexcept
{
    return ShiftRightArithmetic(fixed, 16);
}

constexpr std::int64_t ShiftRightArithmetic64(std::int64_t v, unsigned count) noexcept
{
    if (count >= 64)
        return v < 0 ? -1 : 0;
    return v >> count;
}
// Left shift that wraps in 32 bits; a count of 32 or more gives 0.
constexpr std::int32_t ShiftLeft32(std::int32_t v, unsigned count) noexcept
{
    if (count >= 32)
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << count);
}
// Logical right shift of the 32-bit pattern.
constexpr std::uint32_t ShiftRightLogical(std::uint32_t v, unsigned count) noexcept
{
    return count >= 32 ? 0u : v >> count;
}

// The console processor's signed division, truncating toward zero.
constexpr std::int32_t ConsoleDivide(std::int32_t dividend, std::int32_t divisor) noexcept
{
    if (divisor == 0)
        return dividend >= 0 ? -1 : 1;
    if (dividend == std::numeric_limits<std::int32_t>::min() && divisor == -1)
        return dividend;
    return dividend / divisor;
}
constexpr std::int32_t ConsoleRemainder(std::int32_t dividend, std::int32_t divisor) noexcept
{
    if (divisor == 0)
        return dividend;
    if (dividend == std::numeric_limits<std::int32_t>::min() && divisor == -1)
        return 0;
    return dividend % divisor;
}
// The unsigned division: a zero divisor gives all bits set and leaves the dividend as the remainder.
constexpr std::uint32_t ConsoleDivideUnsigned(std::uint32_t dividend, std::uint32_t divisor) noexcept
{
    return divisor == 0 ? 0xFFFFFFFFu : dividend / divisor;
}
constexpr std::uint32_t ConsoleRemainderUnsigned(std::uint32_t dividend, std::uint32_t divisor) noexcept
{
    return divisor == 0 ? dividend : dividend % divisor;
}

template <class T> constexpr T Clamp(T v, T lo, T hi) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}

// Float-to-integer conversion with a defined result everywhere: truncation toward zero, NaN gives 0 and
// values outside the target's range saturate at its ends.
template <class TInt> constexpr TInt FloatToInt(double v) noexcept
{
    static_assert(std::numeric_limits<TInt>::is_integer);
    if (v != v)
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<TInt>::min());
    // The largest value as a double may round up past the maximum (64-bit types); compare against 2^bits.
    constexpr double hiExclusive = static_cast<double>(std::numeric_limits<TInt>::max() / 2 + 1) * 2.0;
    if (v <= lo)
        return std::numeric_limits<TInt>::min();
    if (v >= hiExclusive)
        return std::numeric_limits<TInt>::max();
    return static_cast<TInt>(v);
}
constexpr std::int32_t FloatToInt32(double v) noexcept
{
    return FloatToInt<std::int32_t>(v);
}
constexpr std::int16_t FloatToInt16(double v) noexcept
{
    return FloatToInt<std::int16_t>(v);
}
constexpr std::uint8_t FloatToUInt8(double v) noexcept
{
    return FloatToInt<std::uint8_t>(v);
}

// Rounds half away from zero, then converts as FloatToInt does.
template <class TInt> inline TInt RoundToInt(double v) noexcept
{
    if (v != v)
        return 0;
    return FloatToInt<TInt>(std::round(v));
}
inline std::int32_t RoundToInt32(double v) noexcept
{
    return RoundToInt<std::int32_t>(v);
}

} // namespace Varnoth
